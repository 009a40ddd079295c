#pragma once

#include "CommandCategory.h"
#include "Json.h"
#include "Reference.h"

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
    // Command name -> the user's own examples, shown before the bundled ones. They come in with
    // description packages; the library file holds the key only when there are any, so files of
    // earlier versions load as they are.
    QHash<QString, QList<Reference::Example>> examples;

    bool operator==(const LibraryState&) const = default;

    // Appends a group with a new id and the trimmed name; the caller refuses blank names.
    QUuid createGroup(const QString& name);
    void toggleMembership(const QString& command, const QUuid& group);
    void deleteGroup(const QUuid& id);
    // A name that trims to nothing keeps the old name.
    void renameGroup(const QUuid& id, const QString& name);

    // The user's notes, category overrides and examples as a description package (indented, keys
    // sorted), holding only what importDescriptions() accepts.
    DescriptionExport exportDescriptions() const;
    // Validates the whole package, then merges it; on any failure throws and changes nothing.
    void importDescriptions(const QByteArray& data);
};

QJsonObject toJson(const LibraryState& library);
template <> LibraryState fromJson<LibraryState>(const QJsonObject& object);
