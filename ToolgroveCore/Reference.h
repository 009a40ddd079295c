#pragma once

#include "CommandCategory.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Chinese purposes and categories known without looking at the command: the bundled description
// library, family rules for whole tool families, and keyword rules over an English summary.
namespace Reference {

// A command line that shows the command at an everyday task, with one Chinese line saying what it does.
// Shown for reading and copying only, never run.
struct Example {
    QString line;
    QString summary;

    bool operator==(const Example&) const = default;
};

struct Description {
    QString summary;
    CommandCategory category;
    // Extra words the search matches for this command: Chinese words people use for the task, and
    // English words for a command whose manual page does not carry them. Never shown.
    QStringList keywords = {};
    QList<Example> examples = {};

    bool operator==(const Description&) const = default;
};

using Table = QHash<QString, Description>;

// Examples in their JSON form, an array of {"line": ..., "summary": ...} objects, as the library,
// the user's library file and description packages store them. Reading is strict: a wrong type or a
// missing key throws CoreError naming `key`.
QJsonArray toJson(const QList<Example>& examples);
QList<Example> examplesFromJson(const QJsonValue& value, const QString& key);

// Decodes a description library file; any fault anywhere gives the empty table.
Table parseLibrary(const QByteArray& bytes);

// Entries of the library compiled into the program, loaded once on first use from any thread.
const Table& bundled();
qsizetype bundledCount();
// The search pinyin (ChineseText::searchPinyin) of a summary of the bundled library, worked out when
// the program was built; nothing for any other text.
std::optional<QString> bundledSummaryPinyin(const QString& summary);

// The library entry, else the first family rule whose prefix begins the name.
std::optional<Description> purpose(const QString& name);
std::optional<Description> purpose(const QString& name, const Table& table);

// The known category, else the first keyword group found in the lower-cased "name text".
CommandCategory classify(const QString& name, const QString& text);
// The keyword rules alone, for a name that is known to have no purpose.
CommandCategory classifyByKeywords(const QString& name, const QString& text);
CommandCategory classify(const QString& name, const QString& text, const Table& table);

} // namespace Reference
