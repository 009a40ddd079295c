#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The dialogs through which the store asks the user for files and folders. The application shows
// modal native panels; tests script the answers. Every call returns the user's choice, or nothing
// when the user cancels.
class Panels {
public:
    virtual ~Panels() = default;

    // An open panel for one JSON file.
    virtual std::optional<QString> openJsonFile(const QString& title) = 0;

    // A save panel for a JSON file that starts with `proposedName`.
    virtual std::optional<QString> saveJsonFile(const QString& title, const QString& proposedName) = 0;

    // A chooser for one or more folders (no files), in the order the panel lists them.
    virtual std::optional<QStringList> chooseFolders(const QString& title, const QString& confirmButton) = 0;
};
