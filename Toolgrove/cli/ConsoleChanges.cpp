/*
 * Tells which commands turned up or went away recently by holding the stored change record against
 * the catalog. Without a change record it says so and stops; otherwise it takes the names for the
 * side asked for, drops those the catalog contradicts, and prints JSON, bare names or a table.
 * That filter also makes the later record lookups valid, so it has to come before the output.
 * Results go through Terminal::out and outBytes, remarks through Terminal::err.
 */
#include "cli/ConsoleChanges.h"

#include "CatalogChanges.h"
#include "Json.h"
#include "ScanRecords.h"
#include "cli/ConsoleData.h"
#include "cli/ConsoleTable.h"
#include "cli/DisplayWidth.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ConsoleChanges {

namespace {

// The day is the reader's local one: a scan at 23:30 UTC shows as the next day at UTC+8, while
// isoTime keeps the UTC moment for JSON.
QString day(const QDateTime& when) {
    return when.toLocalTime().toString(u"yyyy-MM-dd"_s);
}

QString isoTime(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODate);
}

void message(const QString& text) {
    Terminal::err(u"toolgrove："_s + text + u'\n');
}

} // namespace

int newCommands(const ConsoleRequest& request) {
    const LibraryState library = ConsoleData::readLibrary(request.root);
    const QList<CommandRecord> commands =
        ConsoleData::commands(request.root, library, ConsoleData::readCatalog(request.root));
    const std::optional<CatalogChanges> changes = ScanRecords::readChanges(request.root);
    if (!changes) {
        message(u"还没有可比较的两次扫描：安装软件后运行 toolgrove scan，就能看到新出现的命令。"_s);
        return ExitStatus::nothing;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // The pointers refer to elements of commands, which is const and outlives the map, so they
    // stay valid to the end of the function.
    QHash<QString, const CommandRecord*> byName;
    byName.reserve(commands.size());
    for (const CommandRecord& record : commands)
        byName.insert(record.name, &record);

    QStringList names;
    if (request.gone) {
        for (const QString& name : changes->recentlyDisappeared(now)) {
            // A command that went and has since come back is in the catalog again, so it is not
            // listed as gone.
            if (!byName.contains(name))
                names.append(name);
        }
    } else {
        for (const QString& name : changes->recentlyAppeared(now)) {
            // A command that appeared and was removed again is left out. This check also
            // guarantees that the lookups in byName below find a record.
            if (byName.contains(name))
                names.append(name);
        }
    }
    const QHash<QString, QDateTime>& times = request.gone ? changes->disappeared : changes->appeared;

    if (request.json) {
        QJsonArray list;
        for (const QString& name : std::as_const(names)) {
            if (request.gone) {
                // Gone names have no catalog record, so this branch must finish before byName is
                // dereferenced; the value there would be a null pointer.
                list.append(QJsonObject{{u"name"_s, name}, {u"goneAt"_s, isoTime(times.value(name))}});
                continue;
            }
            const CommandRecord& record = *byName.value(name);
            const CommandCategory category = record.categoryIn(library);
            list.append(QJsonObject{{u"name"_s, name},
                                    {u"firstSeen"_s, isoTime(times.value(name))},
                                    {u"purpose"_s, record.purposeIn(library)},
                                    {u"category"_s, rawValue(category)},
                                    {u"categoryTitle"_s, title(category)},
                                    {u"source"_s, record.source()},
                                    {u"paths"_s, Json::toArray(record.paths)}});
        }
        Terminal::outBytes(Json::encode(QJsonObject{{u"commands"_s, list}}) + '\n');
    } else if (request.namesOnly) {
        QString text;
        for (const QString& name : std::as_const(names))
            text += DisplayWidth::printable(name) + u'\n';
        Terminal::out(text);
    } else {
        // The number of columns has to match the rows added below: two for gone commands, which
        // have only a name and a day, and four for new ones.
        ConsoleTable table(request.gone ? QStringList{u"1"_s, u"2"_s} : QStringList{u"1"_s, u"2"_s, u"36"_s, QString()});
        for (const QString& name : std::as_const(names)) {
            if (request.gone) {
                table.addRow({name, day(times.value(name))});
                continue;
            }
            const CommandRecord& record = *byName.value(name);
            table.addRow({name, day(times.value(name)), title(record.categoryIn(library)), record.purposeIn(library)});
        }
        Terminal::out(table.render(Terminal::outputWidth(), Terminal::colourFor(STDOUT_FILENO)));
    }
    // An empty result still prints its JSON document with an empty list, but the exit status is
    // the same as in the other formats.
    if (names.isEmpty()) {
        if (!request.json)
            message(request.gone ? u"最近 30 天没有移除的命令。"_s : u"最近 30 天没有新出现的命令。"_s);
        return ExitStatus::nothing;
    }
    return ExitStatus::done;
}

} // namespace ConsoleChanges
