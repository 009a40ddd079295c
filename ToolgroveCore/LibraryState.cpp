/*
 * Edits the user's groups and converts the whole library to and from JSON. The editing methods
 * find a group by its id and leave the library alone when no group has it. Writing and reading
 * mirror each other key by key, with helpers for the parts that need more care: ids are checked as
 * text before QUuid sees them, and errors in the per-command maps are given the name of the
 * command. Saving to disk is left to the caller.
 */
#include "LibraryState.h"

#include "CoreError.h"

using namespace Qt::Literals::StringLiterals;

QUuid LibraryState::createGroup(const QString& name) {
    const QUuid id = QUuid::createUuid();
    // The group starts without members. A blank name is not refused here and would be stored as
    // empty text.
    groups.append(CommandGroup{id, name.trimmed(), {}});
    return id;
}

void LibraryState::toggleMembership(const QString& command, const QUuid& group) {
    for (CommandGroup& g : groups) {
        if (g.id != group)
            continue;
        // remove() tells whether the command was a member, so one lookup serves both directions: a
        // member is taken out, and any other command is put in. The name is not checked against
        // any catalog.
        if (!g.members.remove(command))
            g.members.insert(command);
        return;
    }
}

void LibraryState::deleteGroup(const QUuid& id) {
    groups.removeIf([&](const CommandGroup& g) { return g.id == id; });
}

// The name is trimmed once before the search; the id and the members stay as they are, and another
// group may already have the same name.
void LibraryState::renameGroup(const QUuid& id, const QString& name) {
    const QString trimmed = name.trimmed();
    for (CommandGroup& g : groups) {
        if (g.id != id)
            continue;
        if (!trimmed.isEmpty())
            g.name = trimmed;
        return;
    }
}

namespace {

QString uuidText(const QUuid& id) {
    // Without braces the text has the 36 characters that isUuidText() demands on reading; with
    // them, a saved group could not be loaded again.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject toJson(const CommandGroup& group) {
    return QJsonObject{
        {u"id"_s, uuidText(group.id)},
        {u"name"_s, group.name},
        {u"members"_s, Json::toArray(group.members)},
    };
}

// Exactly the 36-character form 8-4-4-4-12 of hexadecimal digits. QUuid alone cannot tell: it also
// takes braces, and it answers a malformed text with the nil UUID, which is itself a valid id.
bool isUuidText(const QString& text) {
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The hyphens follow 8, 4, 4 and 4 digits: the first stands at index 8, and each later one
        // five further on, at 13, 18 and 23. All other positions must hold a hexadecimal digit of
        // either case.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

// Builds one group and throws at the first fault, so no half-read group gets out. A member listed
// twice is kept once, since the members go into a set. The name is taken as it stands, without
// trimming.
CommandGroup groupFromJson(const QJsonValue& value) {
    const QJsonObject object = Json::asObject(value, u"groups"_s);
    const QString idText = Json::requireString(object, u"id"_s);
    if (!isUuidText(idText))
        throw CoreError(u"分组标识 “%1” 不是有效的 UUID。"_s.arg(idText));
    const QUuid id = QUuid::fromString(idText);
    const QStringList members = Json::requireStringList(object, u"members"_s);
    return CommandGroup{id, Json::requireString(object, u"name"_s), QSet<QString>(members.begin(), members.end())};
}

// Reads one command's value; a wrong one names the command as well as the key.
template <typename Read> auto namingCommand(const QString& command, const Read& read) {
    // Only a CoreError is rewritten, its own message kept as the second part; other exceptions
    // pass through unchanged.
    try {
        return read();
    } catch (const CoreError& error) {
        throw CoreError(u"命令 “%1” 的条目有误：%2"_s.arg(command, error.message()));
    }
}

} // namespace

// Groups keep their order because they are a list, and so do the additional directories. Favorites
// and group members come from sets, so their order in the file carries no meaning and may differ
// between two saves of equal libraries.
QJsonObject toJson(const LibraryState& library) {
    QJsonArray groups;
    for (const CommandGroup& group : library.groups)
        groups.append(toJson(group));
    QJsonObject notes;
    for (auto it = library.notes.cbegin(); it != library.notes.cend(); ++it)
        notes.insert(it.key(), it.value());
    QJsonObject categories;
    for (auto it = library.categories.cbegin(); it != library.categories.cend(); ++it)
        categories.insert(it.key(), rawValue(it.value()));
    QJsonObject object{
        {u"groups"_s, groups},
        {u"favorites"_s, Json::toArray(library.favorites)},
        {u"notes"_s, notes},
        {u"categories"_s, categories},
        {u"additionalDirectories"_s, Json::toArray(library.additionalDirectories)},
    };
    // Leaving the key out loses nothing, as the reader below takes a missing key for an empty map.
    if (!library.examples.isEmpty()) {
        QJsonObject examples;
        for (auto it = library.examples.cbegin(); it != library.examples.cend(); ++it)
            examples.insert(it.key(), Reference::toJson(it.value()));
        object.insert(u"examples"_s, examples);
    }
    return object;
}

// Each key may be missing or null; a present key must be right in every value.
template <> LibraryState fromJson<LibraryState>(const QJsonObject& object) {
    // Filled locally and returned only at the end: a fault in any key throws and the caller gets
    // no partial library. Keys not named below are ignored.
    LibraryState library;
    if (!Json::isAbsent(object, u"groups"_s)) {
        for (const QJsonValue& value : Json::requireArray(object, u"groups"_s))
            library.groups.append(groupFromJson(value));
    }
    if (!Json::isAbsent(object, u"favorites"_s)) {
        const QStringList favorites = Json::requireStringList(object, u"favorites"_s);
        // Repeated names collapse into one favorite.
        library.favorites = QSet<QString>(favorites.begin(), favorites.end());
    }
    if (!Json::isAbsent(object, u"notes"_s)) {
        const QJsonObject notes = Json::requireObject(object, u"notes"_s);
        // Each value is read inside namingCommand(), so the error points to the entry: for {"ls":
        // 5}, asString() complains about the key "notes" and the wrapper adds the command "ls".
        for (auto it = notes.begin(); it != notes.end(); ++it)
            library.notes.insert(it.key(),
                                 namingCommand(it.key(), [&] { return Json::asString(it.value(), u"notes"_s); }));
    }
    if (!Json::isAbsent(object, u"categories"_s)) {
        const QJsonObject categories = Json::requireObject(object, u"categories"_s);
        for (auto it = categories.begin(); it != categories.end(); ++it)
            library.categories.insert(
                it.key(), namingCommand(it.key(), [&] { return categoryFromJson(it.value(), u"categories"_s); }));
    }
    if (!Json::isAbsent(object, u"additionalDirectories"_s))
        library.additionalDirectories = Json::requireStringList(object, u"additionalDirectories"_s);
    // The same pattern as for notes and categories: one bad entry fails the whole load instead of
    // being skipped.
    if (!Json::isAbsent(object, u"examples"_s)) {
        const QJsonObject examples = Json::requireObject(object, u"examples"_s);
        for (auto it = examples.begin(); it != examples.end(); ++it)
            library.examples.insert(it.key(), namingCommand(it.key(), [&] {
                                        return Reference::examplesFromJson(it.value(), u"examples"_s);
                                    }));
    }
    return library;
}
