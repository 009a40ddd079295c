/*
 * Carries out the subcommands that look up, list, scan, export and import, each turning a
 * ConsoleRequest into output and an exit status. Each starts by reading the user's library,
 * because its notes, categories, favourites and groups are laid over what the catalog says. Search
 * and list share one path and differ only in the query they pass. Failures that end a command here
 * leave as ConsoleError, while names that were not found are reported and show in the exit status.
 * Import and scan write stored data; the lookups take the library as it was read at their start.
 */
#include "cli/ConsoleCommands.h"

#include "CatalogPersistence.h"
#include "CatalogSearch.h"
#include "CommandExamples.h"
#include "CoreError.h"
#include "DataMessages.h"
#include "DescriptionPackage.h"
#include "Json.h"
#include "LibraryFile.h"
#include "ScanRecords.h"
#include "cli/CatalogLookup.h"
#include "cli/ConsoleData.h"
#include "cli/ConsoleError.h"
#include "cli/ConsoleTable.h"
#include "cli/DisplayWidth.h"
#include "cli/ExampleText.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "store/CatalogOrder.h"
#include "store/GroveStore.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace ConsoleCommands {

namespace {

const QString noteSource = u"我的中文说明"_s;

// What the inspector calls the description source: the user's note when there is one.
QString descriptionSource(const CommandRecord& record, const LibraryState& library) {
    // The mere presence of a note decides, so a stored note that is empty still counts as the
    // source.
    return library.notes.contains(record.name) ? noteSource : record.summarySource;
}

// An absent note and an empty one both give an empty string here, so neither is in force. With an
// empty note, descriptionSource still names the note, but printDetails adds no row for the
// original summary.
bool hasNoteInForce(const CommandRecord& record, const LibraryState& library) {
    return !library.notes.value(record.name).isEmpty();
}

// Names of the groups that hold the command, in the library's order.
QStringList groupsOf(const QString& name, const LibraryState& library) {
    // Two groups with the same name that both hold the command give that name twice.
    QStringList names;
    for (const CommandGroup& group : library.groups) {
        if (group.members.contains(name))
            names.append(group.name);
    }
    return names;
}

// A missing value becomes an explicit JSON null, which keeps the key in the object.
QJsonValue optionalText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Every key is always present, so a reader can rely on the shape of each record.
QJsonObject recordJson(const CommandRecord& record, const LibraryState& library) {
    const CommandCategory category = record.categoryIn(library);
    // Looking up the entry itself keeps two cases apart: no note gives null, a stored empty note
    // gives an empty string.
    const auto note = library.notes.constFind(record.name);
    return QJsonObject{
        {u"name"_s, record.name},
        {u"purpose"_s, record.purposeIn(library)},
        {u"summary"_s, record.summary},
        {u"summarySource"_s, record.summarySource},
        {u"note"_s, optionalText(note != library.notes.constEnd() ? std::optional(*note) : std::nullopt)},
        {u"descriptionSource"_s, descriptionSource(record, library)},
        {u"category"_s, rawValue(category)},
        {u"categoryTitle"_s, title(category)},
        {u"categoryOverridden"_s, library.categories.contains(record.name)},
        {u"source"_s, record.source()},
        {u"isBuiltin"_s, record.isBuiltin},
        {u"paths"_s, Json::toArray(record.paths)},
        {u"manualPath"_s, optionalText(record.manualPath)},
        {u"favorite"_s, library.favorites.contains(record.name)},
        {u"groups"_s, Json::toArray(groupsOf(record.name, library))},
    };
}

QJsonArray recordsJson(const QList<CommandRecord>& records, const LibraryState& library) {
    QJsonArray array;
    for (const CommandRecord& record : records)
        array.append(recordJson(record, library));
    return array;
}

void printJson(const QJsonObject& document) {
    // The text is made printable after encoding, and the closing newline is added last so that it
    // stays outside that step.
    Terminal::outBytes(DisplayWidth::printableJson(Json::encode(document)) + '\n');
}

void message(const QString& text) {
    Terminal::err(u"toolgrove："_s + text + u'\n');
}

// Callers cut or wrap names to the line width before calling this, because the escape sequences
// add characters that take up no columns.
QString bold(const QString& text, bool colour) {
    return colour ? u"\x1b[1m"_s + text + u"\x1b[0m"_s : text;
}

// The filters of search and list, checked before the catalog is read or scanned.
struct Filters {
    std::optional<CommandCategory> category;
    std::optional<QString> source;
    // Unset when neither favourites nor a group was asked for. Asking for favourites when none are
    // marked gives a set that is present but empty, which is a different state.
    std::optional<QSet<QString>> members;
};

// Turns the request into filters and throws when the named group does not exist. The favourites
// are copied out of the library, so narrowing them here leaves the library as it was.
Filters filtersOf(const ConsoleRequest& request, const LibraryState& library) {
    Filters filters{request.category, request.source, std::nullopt};
    if (request.favorites)
        filters.members = library.favorites;
    if (request.group) {
        // Group names need not be unique: every group of that name counts.
        QSet<QString> members;
        // Kept apart from members because a group may exist and be empty; only a name that no
        // group bears is an error.
        bool known = false;
        QStringList names;
        for (const CommandGroup& group : library.groups) {
            names.append(group.name);
            if (group.name == *request.group) {
                known = true;
                members.unite(group.members);
            }
        }
        if (!known) {
            throw ConsoleError(ExitStatus::failure,
                               names.isEmpty() ? u"没有名为 “%1” 的分组：还没有建立任何分组。"_s.arg(*request.group)
                                               : u"没有名为 “%1” 的分组。现有分组：%2。"_s.arg(
                                                     *request.group, names.join(u"、"_s)));
        }
        // Favourites and a group together mean both must hold: favourites {git, ls} with group
        // {ls, tar} leave {ls}.
        filters.members = filters.members ? filters.members->intersect(members) : members;
    }
    return filters;
}

// Shared by search and list. A blank query lists everything the filters let through; otherwise the
// ranking splits the records into matches, which come first, and related commands after them.
int listing(const ConsoleRequest& request, const QString& query) {
    const LibraryState library = ConsoleData::readLibrary(request.root);
    const Filters filters = filtersOf(request, library);
    // Read even without “--order used”, since the counts also shape the recommended order. Their
    // absence is an error only when that option asks for them.
    std::optional<UsageCounts> usage = ScanRecords::readUsage(request.root);
    if (request.orderUsed && !usage) {
        throw ConsoleError(ExitStatus::failure,
                           u"“--order used” 需要使用次数：请先在窗口的“扫描范围与状态”中开启“我常用的”。"_s);
    }
    // The user's own most used commands go ahead of the built-in priorities, which stand alone
    // when there are no counts.
    const QStringList priorities = usage ? usage->mostUsed() + GroveStore::priorities : GroveStore::priorities;
    const QList<CommandRecord> commands = ConsoleData::currentCommands(request.root, library);

    // The window's search and its recommended order: with words, the best answers first and, when
    // they are few, the related commands after them. Words are also matched through the keywords of
    // the bundled description library, which a listing without words does not need to load.
    const bool words = !query.trimmed().isEmpty();
    const CatalogSearch search = words ? CatalogSearch(commands, library) : CatalogSearch(commands, library, {});
    CatalogSearch::Ranking ranking;
    if (words) {
        ranking = search.rank(query, priorities, filters.category, filters.source, filters.members);
    } else {
        ranking.records = search.filter(query, filters.category, filters.source, filters.members);
        CatalogOrders::sort(ranking.records, CatalogOrder::recommended, priorities);
        // Without words every record that passes the filters is a match, so the related part is
        // empty.
        ranking.matched = ranking.records.size();
    }
    // Only the first matched records are sorted, so related commands cannot move in among the
    // matches. Counts a=3, b=5, c=3 give b, a, c. The check near the top guarantees that usage is
    // set here.
    if (request.orderUsed) {
        // The most used first; among equal counts the order above stays.
        std::stable_sort(ranking.records.begin(), ranking.records.begin() + ranking.matched,
                         [&](const CommandRecord& left, const CommandRecord& right) {
                             return usage->countOf(left.name) > usage->countOf(right.name);
                         });
    }
    // Taken before the limit is applied, so that the JSON and the closing message can give the
    // full number of matches.
    const qsizetype total = ranking.matched;
    // The split needs matched to lie between 0 and the number of records; when it equals that
    // number, the second list is simply empty.
    QList<CommandRecord> found = ranking.records.first(ranking.matched);
    QList<CommandRecord> related = ranking.records.sliced(ranking.matched);
    // The limit covers both lists together and matches are served first. With a limit of 10, 7
    // matches and 8 related commands leave 7 and 3; 12 matches leave 10 and no related ones.
    if (request.limit) {
        if (found.size() > *request.limit)
            found.resize(*request.limit);
        if (related.size() > *request.limit - found.size())
            related.resize(*request.limit - found.size());
    }

    if (request.json) {
        // Related commands stand at the end of the commands array, and the related count tells a
        // reader where they begin: 10 commands with related 3 means the first 7 are matches.
        printJson(QJsonObject{{u"total"_s, total},
                              {u"commands"_s, recordsJson(found + related, library)},
                              {u"related"_s, related.size()}});
    } else if (request.namesOnly) {
        // One a line; on a terminal a name wider than the line is cut rather than wrapped.
        const int width = Terminal::outputWidth();
        QString names;
        for (const CommandRecord& record : std::as_const(found)) {
            const QString name = DisplayWidth::printable(record.name);
            // A width of zero or less means no limit, and the name is written whole.
            names += (width > 0 ? DisplayWidth::clipped(name, width) : name) + u'\n';
        }
        Terminal::out(names);
    } else {
        const auto table = [&](const QList<CommandRecord>& records) {
            ConsoleTable rows({u"1"_s, u"36"_s, u"2"_s, QString()});
            for (const CommandRecord& record : records) {
                rows.addRow({record.name, title(record.categoryIn(library)), record.source(),
                             record.purposeIn(library)});
            }
            return rows.render(Terminal::outputWidth(), Terminal::colourFor(STDOUT_FILENO));
        };
        QString text = table(found);
        if (!related.isEmpty()) {
            const bool colour = Terminal::colourFor(STDOUT_FILENO);
            // The blank line separates the two tables, so it is left out when there are no matches
            // above the heading.
            text += (found.isEmpty() ? u""_s : u"\n"_s) + bold(u"相关命令"_s, colour) + u'\n' + table(related);
        }
        Terminal::out(text);
    }

    // Related commands do not count as a match: the exit status says nothing matched even when
    // some were listed.
    if (total == 0) {
        if (!request.json)
            message(related.isEmpty() ? u"没有匹配的命令。"_s : u"没有完全匹配的命令，列出了相关命令。"_s);
        return ExitStatus::nothing;
    }
    // Speaks only of matches that were cut: 40 matches under a limit of 10 report 40 and 10.
    // Shortening the related list alone gives no message.
    if (found.size() < total && !request.json)
        message(u"共 %1 个命令，只列出了前 %2 个。"_s.arg(total).arg(found.size()));
    return ExitStatus::done;
}

// Prints one block for each record, with a blank line between blocks. Every record has its own
// table, followed by its examples if there are any.
void printDetails(const QList<CommandRecord>& found, const LibraryState& library) {
    const int width = Terminal::outputWidth();
    const bool colour = Terminal::colourFor(STDOUT_FILENO);
    QString text;
    for (const CommandRecord& record : found) {
        if (!text.isEmpty())
            text += u'\n';
        const QString name = DisplayWidth::printable(record.name);
        text += bold(width > 0 ? DisplayWidth::clipped(name, width) : name, colour) + u'\n';

        ConsoleTable table({u"2"_s, QString()});
        table.addRow({u"  用途"_s, record.purposeIn(library)});
        // The original summary gets its own row only when a note stands in for it; otherwise the
        // purpose row is enough.
        if (hasNoteInForce(record, library))
            table.addRow({u"  原始说明"_s, record.summary});
        table.addRow({u"  说明来源"_s, descriptionSource(record, library)});
        const CommandCategory category = record.categoryIn(library);
        // An overridden category is shown beside record.category, the automatic one, so the user
        // can see what their choice replaced.
        table.addRow({u"  分类"_s, library.categories.contains(record.name)
                                        ? u"%1（自己指定，自动分类为%2）"_s.arg(title(category), title(record.category))
                                        : title(category)});
        // A builtin that also has a file on disk gets the suffix here. One without a file is
        // explained in the path row instead.
        const bool builtinWithFile = record.isBuiltin && !record.paths.isEmpty();
        table.addRow({u"  来源"_s, record.source() + (builtinWithFile ? u" · Shell 内建"_s : QString())});
        if (record.paths.isEmpty()) {
            table.addRow({u"  路径"_s, record.isBuiltin ? u"Shell 内建命令，无独立可执行文件。"_s : u"无"_s});
        } else {
            // Each path has its own row, but only the first carries the label, so further paths
            // line up beneath it.
            for (qsizetype i = 0; i < record.paths.size(); ++i)
                table.addRow({i == 0 ? u"  路径"_s : QString(), record.paths[i]});
        }
        const QStringList groups = groupsOf(record.name, library);
        table.addRow({u"  分组"_s, groups.isEmpty() ? u"无"_s : groups.join(u"、"_s)});
        table.addRow({u"  收藏"_s, library.favorites.contains(record.name) ? u"是"_s : u"否"_s});
        table.addRow({u"  手册"_s, record.manualPath.value_or(u"本机未找到此命令的手册。"_s)});
        text += table.render(width, colour);
        if (const auto examples = CommandExamples::of(record.name, library); !examples.isEmpty())
            text += (colour ? u"  \x1b[2m示例\x1b[0m\n"_s : u"  示例\n"_s) +
                    ExampleText::render(examples, width, colour, 4);
    }
    Terminal::out(text);
}

} // namespace

// Answers in the order the catalog lookup or the arguments give, choosing between a quick lookup
// in the cached bytes and a full load. A name that is missing does not stop the others from being
// shown.
int what(const ConsoleRequest& request) {
    const LibraryState library = ConsoleData::readLibrary(request.root);
    QList<CommandRecord> found;
    QStringList missing;
    // The usual question, about names the catalog holds, is answered without decoding all of it.
    const ConsoleData::CachedCatalog cached = ConsoleData::readCatalog(request.root);
    // An answer from the quick lookup is taken as complete, and missing stays empty. When there
    // are no cached bytes or the lookup gives no value, the full path below sorts out which names
    // are unknown.
    if (const auto quick = cached.bytes ? CatalogLookup::records(*cached.bytes, request.arguments) : std::nullopt) {
        found = *quick;
    } else {
        const QList<CommandRecord> commands = ConsoleData::commands(request.root, library, cached);
        // Maps each name to its index, so the catalog is walked once however many names were asked
        // for. Should a name occur twice in the catalog, the later record wins.
        QHash<QString, qsizetype> positions;
        positions.reserve(commands.size());
        for (qsizetype i = 0; i < commands.size(); ++i)
            positions.insert(commands[i].name, i);
        // Walking the arguments rather than the catalog keeps the user's order, and a name given
        // twice is answered twice.
        for (const QString& name : request.arguments) {
            const auto position = positions.constFind(name);
            if (position != positions.constEnd())
                found.append(commands[*position]);
            else
                missing.append(name);
        }
    }

    if (request.json) {
        printJson(QJsonObject{{u"commands"_s, recordsJson(found, library)}, {u"missing"_s, Json::toArray(missing)}});
    } else if (request.longForm) {
        printDetails(found, library);
    } else {
        ConsoleTable table({u"1"_s, u"36"_s, u"2"_s, u"2"_s, QString()});
        for (const CommandRecord& record : std::as_const(found)) {
            table.addRow({record.name, title(record.categoryIn(library)), record.source(),
                          descriptionSource(record, library), record.purposeIn(library)});
        }
        Terminal::out(table.render(Terminal::outputWidth(), Terminal::colourFor(STDOUT_FILENO)));
    }
    // JSON output already carries the missing names in its own key, so the messages are for the
    // other formats.
    if (!request.json) {
        for (const QString& name : std::as_const(missing))
            message(u"没有找到 “%1”：它不在命令索引中（刚安装的命令，请先运行 toolgrove scan）。"_s.arg(
                DisplayWidth::printable(name)));
    }
    // One missing name is enough for the “nothing” status, even when others were found and
    // printed.
    return missing.isEmpty() ? ExitStatus::done : ExitStatus::nothing;
}

// Works from the library and the bundled reference without reading the catalog, so a command need
// not be installed to have its examples shown.
int examples(const ConsoleRequest& request) {
    const LibraryState library = ConsoleData::readLibrary(request.root);
    const int width = Terminal::outputWidth();
    const bool colour = Terminal::colourFor(STDOUT_FILENO);
    QJsonArray commands;
    QStringList missing;
    QString text;
    for (const QString& name : request.arguments) {
        const QList<CommandExamples::Shown> shown = CommandExamples::of(name, library);
        if (shown.isEmpty()) {
            missing.append(name);
            continue;
        }
        // The purpose needs no catalog: the user's note, else the bundled library's.
        std::optional<QString> purpose;
        // A note made only of spaces is passed over in favour of the bundled summary. When neither
        // exists, purpose stays unset: null in JSON, and just the name in the text heading.
        if (const QString note = library.notes.value(name); !note.trimmed().isEmpty())
            purpose = note;
        else if (const auto known = Reference::purpose(name))
            purpose = known->summary;
        if (request.json) {
            QJsonArray list;
            for (const CommandExamples::Shown& example : shown)
                list.append(QJsonObject{{u"line"_s, example.example.line},
                                        {u"summary"_s, example.example.summary},
                                        {u"own"_s, example.own}});
            commands.append(
                QJsonObject{{u"name"_s, name}, {u"purpose"_s, optionalText(purpose)}, {u"examples"_s, list}});
            continue;
        }
        if (!text.isEmpty())
            text += u'\n';
        const QString shownName = DisplayWidth::printable(name);
        // The heading is wrapped while it is still plain text, so the escape sequences added below
        // cannot disturb the line breaks.
        QStringList head =
            DisplayWidth::wrapped(purpose ? shownName + u"  "_s + DisplayWidth::printable(*purpose) : shownName, width);
        // Only the name is made bold, and only if it survived wrapping in one piece. When a narrow
        // line has split it, the heading stays plain.
        if (head.first().startsWith(shownName))
            head.first() = bold(shownName, colour) + head.first().mid(shownName.size());
        text += head.join(u'\n') + u'\n' + ExampleText::render(shown, width, colour, 2);
    }
    if (request.json) {
        printJson(QJsonObject{{u"commands"_s, commands}, {u"missing"_s, Json::toArray(missing)}});
    } else {
        Terminal::out(text);
        for (const QString& name : std::as_const(missing))
            message(u"“%1” 还没有用法示例。"_s.arg(DisplayWidth::printable(name)));
    }
    return missing.isEmpty() ? ExitStatus::done : ExitStatus::nothing;
}

// Several arguments form one query, so the words need no quoting in the shell: “search foo bar”
// looks for “foo bar”.
int search(const ConsoleRequest& request) {
    return listing(request, request.arguments.join(u' '));
}

int list(const ConsoleRequest& request) {
    return listing(request, QString());
}

// Scans afresh, whatever catalog is already stored, and replaces it with the result.
int scan(const ConsoleRequest& request) {
    const LibraryState library = ConsoleData::readLibrary(request.root);
    const ScanResult result = ConsoleData::scan(library);
    // The catalog is saved before the scan is recorded. If saving fails, the throw leaves the scan
    // records untouched, so they do not get ahead of the stored catalog.
    if (const auto failure = ConsoleData::saveCatalog(request.root, result))
        throw ConsoleError(ExitStatus::failure, DataMessages::catalogSaveFailed + *failure);
    ConsoleData::recordScan(request.root, result, library);
    // Warnings are passed on to the user but do not change the exit status.
    for (const QString& warning : result.warnings)
        message(DisplayWidth::printable(warning));
    Terminal::out(u"%1 个目录 · %2 秒 · %3 个命令\n"_s.arg(result.directoryCount)
                      .arg(QString::asprintf("%.2f", result.elapsed))
                      .arg(result.commands.size()));
    return ExitStatus::done;
}

// Building the export and writing it share one try block, so a failure in either is reported with
// the same message and status.
int exportDescriptions(const ConsoleRequest& request) {
    const LibraryState library = ConsoleData::readLibrary(request.root);
    const QString path = request.arguments.value(0);
    // Only a bare “-” means standard output; a file of that name can still be reached as “./-”.
    const bool toOutput = path == u"-"_s;
    DescriptionExport exported;
    try {
        exported = library.exportDescriptions();
        // A destination the user names is never created nor replaced when it is not a regular file.
        if (!toOutput)
            CatalogPersistence::writeAtomically(path, exported.bytes, CatalogPersistence::Privacy::shared,
                                                CatalogPersistence::Folder::mustExist);
    } catch (const std::exception& failure) {
        throw ConsoleError(ExitStatus::failure, DataMessages::exportFailed + CoreError::describe(failure));
    }
    // The bytes are written as they are, and the confirmation further down is skipped, so nothing
    // else mixes with the package on that stream.
    if (toOutput)
        Terminal::outBytes(exported.bytes);
    // Left out is said, never silent: those descriptions did not reach the file.
    const QString notice = exported.notice();
    if (!notice.isEmpty())
        message(DataMessages::exportLeftOut + notice);
    if (!toOutput)
        Terminal::out(u"已导出自定义命令说明：%1\n"_s.arg(path));
    // An export that left something out has still been written, but its status differs from a
    // complete one, so a script can tell them apart.
    return notice.isEmpty() ? ExitStatus::done : ExitStatus::nothing;
}

namespace {

// The package, read to its end (a pipe, also one named like <(…), delivers it in parts) and never more
// than one byte past the limit, which the merge then refuses. A file's size is checked before anything is read.
QByteArray readPackage(const QString& path) {
    if (path == u"-"_s)
        return CatalogPersistence::readStream(STDIN_FILENO, u"标准输入"_s, DescriptionPackage::maxBytes + 1);
    const QFileInfo info(path);
    // A pipe is not a regular file and has no useful size, so it passes this check and is bounded
    // by the read below. A path that does not exist also goes on to the read.
    if (info.exists() && info.isFile() && info.size() > DescriptionPackage::maxBytes)
        throw DescriptionError::tooLarge();
    return CatalogPersistence::readFileOrPipe(path, DescriptionPackage::maxBytes + 1);
}

} // namespace

// Works in two stages with separate error messages: first read and check the package, then merge
// and save. The same bytes serve both stages, because a pipe or standard input can be read only
// once.
int importDescriptions(const ConsoleRequest& request) {
    // A library that cannot be read ends the import before anything else is read or written.
    const LibraryState current = ConsoleData::readLibrary(request.root);
    QByteArray data;
    try {
        data = readPackage(request.arguments.value(0));
        // The whole package is checked before the library file is touched; the merge into the newest
        // library below then cannot fail.
        LibraryState(current).importDescriptions(data);
    } catch (const std::exception& failure) {
        throw ConsoleError(ExitStatus::failure, DataMessages::importFailed + CoreError::describe(failure));
    }
    try {
        // Merged into the library as it is when the lock is held: another import or the window may
        // have saved since it was read above.
        LibraryFile(request.root).update([&](LibraryState& library) { library.importDescriptions(data); });
    } catch (const std::exception& failure) {
        throw ConsoleError(ExitStatus::failure, DataMessages::librarySaveFailed + CoreError::describe(failure));
    }
    // An open window takes the new file in at once.
    Terminal::out(DataMessages::imported + u'\n');
    return ExitStatus::done;
}

} // namespace ConsoleCommands
