/*
 * Turns the user's own notes, category overrides and examples into a JSON package and merges such
 * a package back into the library. Export gathers the names found in the three maps, drops what
 * fails the validity checks here, and then removes whole entries until the encoded bytes fit the
 * size limit. Import runs the same checks in the opposite direction, on size, shape, version and
 * content, before it changes anything. Because both directions share the checks, tightening one
 * changes what is written as well as what is accepted.
 */
#include "DescriptionPackage.h"

#include "LibraryState.h"
#include "Text.h"

#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The limits in these texts, and in notice() below, are written out by hand: a change to maxBytes,
// maxNameLength, maxSummaryLength or maxExamples needs the wording changed with it.
DescriptionError DescriptionError::tooLarge() {
    return DescriptionError(u"说明库不能超过 5 MB。"_s);
}
DescriptionError DescriptionError::unsupportedVersion() {
    return DescriptionError(u"不支持此说明库版本。"_s);
}
DescriptionError DescriptionError::invalidEntry() {
    return DescriptionError(u"说明库包含无效命令名或超过 2,000 字的说明。"_s);
}
DescriptionError DescriptionError::invalidExamples() {
    return DescriptionError(
        u"说明库包含无效的示例：每个命令最多 5 条，每条都要有一行命令和一句说明，且各不超过 2,000 字。"_s);
}

// Parts an entry lacks get no key, so reading the package back leaves them unset instead of empty.
QJsonObject toJson(const DescriptionPackage& package) {
    QJsonObject commands;
    for (auto it = package.commands.cbegin(); it != package.commands.cend(); ++it) {
        QJsonObject entry;
        if (it->summary)
            entry.insert(u"summary"_s, *it->summary);
        if (it->category)
            entry.insert(u"category"_s, rawValue(*it->category));
        if (!it->examples.isEmpty())
            entry.insert(u"examples"_s, Reference::toJson(it->examples));
        commands.insert(it.key(), entry);
    }
    return QJsonObject{{u"version"_s, package.version}, {u"commands"_s, commands}};
}

// Checks only the shape of the JSON. The version is read but not compared, and lengths and counts
// are not tested; importDescriptions does both afterwards.
template <> DescriptionPackage fromJson<DescriptionPackage>(const QJsonObject& object) {
    DescriptionPackage package;
    package.version = Json::requireInteger(object, u"version"_s);
    const QJsonObject commands = Json::requireObject(object, u"commands"_s);
    for (auto it = commands.begin(); it != commands.end(); ++it) {
        // A wrong value names the command it belongs to: a package holds thousands of entries.
        try {
            const QJsonObject entryObject = Json::asObject(it.value(), u"commands"_s);
            DescriptionEntry entry;
            if (!Json::isAbsent(entryObject, u"summary"_s))
                entry.summary = Json::requireString(entryObject, u"summary"_s);
            if (!Json::isAbsent(entryObject, u"category"_s))
                entry.category = categoryFromJson(entryObject.value(u"category"_s), u"category"_s);
            if (!Json::isAbsent(entryObject, u"examples"_s))
                entry.examples = Reference::examplesFromJson(entryObject.value(u"examples"_s), u"examples"_s);
            package.commands.insert(it.key(), entry);
        } catch (const CoreError& error) {
            throw CoreError(u"命令 “%1” 的条目有误：%2"_s.arg(it.key(), error.message()));
        }
    }
    return package;
}

namespace {

bool isValidName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\n') &&
           Text::graphemeCount(name) <= DescriptionPackage::maxNameLength;
}

// An empty or blank summary passes, as do line breaks; importDescriptions skips blank ones when it
// merges.
bool isValidSummary(const QString& summary) {
    return Text::graphemeCount(summary) <= DescriptionPackage::maxSummaryLength;
}

bool isValid(const QString& name, const DescriptionEntry& entry) {
    return isValidName(name) && (!entry.summary || isValidSummary(*entry.summary));
}

// A command line that fits one line and a line saying what it does, neither blank nor over the
// summary limit.
bool isValidExample(const Reference::Example& example) {
    // Trimming only decides whether the text is blank; the length is counted on the text as it
    // stands, outer spaces included.
    const auto filled = [](const QString& text) { return !text.trimmed().isEmpty() && isValidSummary(text); };
    return filled(example.line) && filled(example.summary) && !example.line.contains(u'\n') &&
           !example.line.contains(u'\r');
}

// An empty list is valid, so import can run this on entries without examples.
bool areValidExamples(const QList<Reference::Example>& examples) {
    return examples.size() <= DescriptionPackage::maxExamples &&
           std::all_of(examples.cbegin(), examples.cend(), isValidExample);
}

QByteArray encode(const DescriptionPackage& package) {
    return Json::encodeIndented(toJson(package));
}

// Leaves out the largest entries until the encoded package fits the import's size limit.
QByteArray encodeWithinLimit(DescriptionPackage& package, qsizetype& leftOut) {
    QByteArray bytes = encode(package);
    if (bytes.size() <= DescriptionPackage::maxBytes)
        return bytes;
    // What each entry adds to the package: its own one-entry package less the empty one.
    const qsizetype emptySize = encode(DescriptionPackage()).size();
    QList<std::pair<qsizetype, QString>> sizes;
    for (auto it = package.commands.cbegin(); it != package.commands.cend(); ++it) {
        DescriptionPackage single;
        single.commands.insert(it.key(), *it);
        sizes.append({encode(single).size() - emptySize, it.key()});
    }
    // Largest first, so that few entries have to go. Entries of equal size may go in either order.
    std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    qsizetype next = 0;
    while (bytes.size() > DescriptionPackage::maxBytes && next < sizes.size()) {
        // Drop enough at once to fit by the estimate, then encode again to be exact.
        qsizetype excess = bytes.size() - DescriptionPackage::maxBytes;
        // With 5,300,000 bytes the excess is 300,000; entries of 200,000 and 150,000 bring it to
        // 100,000 and then -50,000, so two go before the next encoding. At least one entry goes
        // per turn, which guarantees that the outer loop ends.
        do {
            excess -= sizes[next].first;
            package.commands.remove(sizes[next].second);
            ++leftOut;
            ++next;
        } while (excess > 0 && next < sizes.size());
        bytes = encode(package);
    }
    return bytes;
}

} // namespace

// Each counter above zero gives one clause; the clauses are joined by "；" and closed by a single
// "。".
QString DescriptionExport::notice() const {
    QStringList parts;
    if (invalidNames > 0)
        parts.append(u"%1 条说明的命令名无法导入（为空、含有 “/” 或换行，或超过 255 个字），未导出"_s.arg(invalidNames));
    if (longNotes > 0)
        parts.append(u"%1 条说明超过 2,000 字，未导出"_s.arg(longNotes));
    if (badExamples > 0)
        parts.append(
            u"%1 个命令的示例不合导入要求（多于 5 条，或有空白、换行或超过 2,000 字的），未导出"_s.arg(badExamples));
    if (overSize > 0)
        parts.append(u"为使说明库不超过 5 MB，另有 %1 条说明未导出"_s.arg(overSize));
    return parts.isEmpty() ? QString() : parts.join(u'；') + u'。';
}

DescriptionExport LibraryState::exportDescriptions() const {
    // A command may have only a category or only examples, so the names of all three maps are
    // united; the set keeps each name once.
    QSet<QString> names(notes.keyBegin(), notes.keyEnd());
    for (auto it = categories.keyBegin(); it != categories.keyEnd(); ++it)
        names.insert(*it);
    for (auto it = examples.keyBegin(); it != examples.keyEnd(); ++it)
        names.insert(*it);
    DescriptionExport result;
    DescriptionPackage package;
    for (const QString& name : names) {
        // Only what the import takes back: one refused entry would refuse the whole package.
        if (!isValidName(name)) {
            // Counts the name once, even when it has a note, a category and examples.
            ++result.invalidNames;
            continue;
        }
        DescriptionEntry entry;
        if (const auto note = notes.constFind(name); note != notes.constEnd()) {
            if (isValidSummary(*note))
                entry.summary = *note;
            else
                ++result.longNotes;
        }
        if (const auto category = categories.constFind(name); category != categories.constEnd())
            entry.category = *category;
        if (const auto own = examples.constFind(name); own != examples.constEnd() && !own->isEmpty()) {
            if (areValidExamples(*own))
                entry.examples = *own;
            else
                ++result.badExamples;
        }
        // A name whose only part was refused gets no entry: a lone note of 2,500 characters raises
        // longNotes and leaves nothing to write.
        if (entry.summary || entry.category || !entry.examples.isEmpty())
            package.commands.insert(name, entry);
    }
    result.bytes = encodeWithinLimit(package, result.overSize);
    return result;
}

// All or nothing: every check that can refuse the package runs before the first insert, so a
// refused package leaves the library as it was.
void LibraryState::importDescriptions(const QByteArray& data) {
    if (data.size() > DescriptionPackage::maxBytes)
        throw DescriptionError::tooLarge();
    const DescriptionPackage package = fromJson<DescriptionPackage>(Json::parseObject(data));
    if (package.version != DescriptionPackage::currentVersion)
        throw DescriptionError::unsupportedVersion();
    for (auto it = package.commands.cbegin(); it != package.commands.cend(); ++it) {
        if (!isValid(it.key(), *it))
            throw DescriptionError::invalidEntry();
    }
    // A separate pass, so a bad name or summary in any entry is reported ahead of bad examples.
    for (const DescriptionEntry& entry : package.commands) {
        if (!areValidExamples(entry.examples))
            throw DescriptionError::invalidExamples();
    }
    // Parts the package lacks keep their local value, and commands it does not mention stay
    // untouched.
    for (auto it = package.commands.cbegin(); it != package.commands.cend(); ++it) {
        // A blank summary must not overwrite an existing note.
        if (it->summary && !it->summary->trimmed().isEmpty())
            notes.insert(it.key(), *it->summary);
        if (it->category)
            categories.insert(it.key(), *it->category);
        // Replaces the whole list: three local examples and one imported leave one.
        if (!it->examples.isEmpty())
            examples.insert(it.key(), it->examples);
    }
}
