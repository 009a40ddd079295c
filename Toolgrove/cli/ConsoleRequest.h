#pragma once

#include "CommandCategory.h"

#include <QString>
#include <QStringList>

#include <optional>

// One parsed console command line.
struct ConsoleRequest {
    QString command;         // the subcommand
    QStringList arguments;   // its positional arguments
    QString root;            // the data folder
    bool json = false;
    bool longForm = false;
    bool namesOnly = false;
    bool favorites = false;
    bool gone = false;      // `new`: the commands that went
    bool orderUsed = false; // listings: by the user's usage counts
    std::optional<qsizetype> limit;
    std::optional<CommandCategory> category;
    std::optional<QString> source;
    std::optional<QString> group;
};
