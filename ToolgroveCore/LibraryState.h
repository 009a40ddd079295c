#pragma once

#include "CommandCategory.h"
#include "Json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

struct DescriptionExport;

// One named group of commands (the interface calls it a toolbox). Names need not be unique.
struct CommandGroup {
    QUuid id;
    QString name;
    QSet<QString> members;

    bool operator==(const CommandGroup&) const = default;
};

// Everything the user adds to the scanned catalog. Every datum refers to commands by name.
struct LibraryState {
    QList<CommandGroup> groups;
    QSet<QString> favorites;
    QHash<QString, QString> notes;
    QHash<QString, CommandCategory> categories;
    QStringList additionalDirectories;

    bool operator==(const LibraryState&) const = default;

    // Appends a group with a new id and the trimmed name; the caller refuses blank names.
    QUuid createGroup(const QString& name);
    void toggleMembership(const QString& command, const QUuid& group);
    void deleteGroup(const QUuid& id);
    // A name that trims to nothing keeps the old name.
    void renameGroup(const QUuid& id, const QString& name);

    // The user's notes and category overrides as a description package (indented, keys sorted),
    // holding only what importDescriptions() accepts.
    DescriptionExport exportDescriptions() const;
    // Validates the whole package, then merges it; on any failure throws and changes nothing.
    void importDescriptions(const QByteArray& data);
};

QJsonObject toJson(const LibraryState& library);
template <> LibraryState fromJson<LibraryState>(const QJsonObject& object);
