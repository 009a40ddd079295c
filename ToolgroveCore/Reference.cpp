/*
 * Answers what a command is for and which category it belongs to, from tables built into the
 * program. bundled() unpacks the entries into a table of descriptions, and purpose() looks a name
 * up there, then tries the name prefixes of known tool families. classify() takes the category
 * from purpose() when it gives one and otherwise searches the name and text for keywords. The
 * unpacked tables and the keyword index are function-local statics, built on first use and only
 * read afterwards.
 */
#include "Reference.h"

#include "BundledLibrary.h"

#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace Reference {

namespace {

// A fallback for names missing from the table: a name that starts with `prefix`, in the same case,
// gets `text`, the name and a full stop as its summary.
struct FamilyRule {
    QStringView prefix;
    QStringView text;
    CommandCategory category;
};

constexpr std::array<FamilyRule, 6> familyRules{{
    {u"git-", u"Git 的配套命令：", CommandCategory::development},
    {u"llvm-", u"LLVM 编译工具链组件：", CommandCategory::development},
    {u"python3.", u"Python 3 版本工具：", CommandCategory::development},
    {u"pip3.", u"Python 软件包管理工具：", CommandCategory::packages},
    {u"clang-", u"Clang 编译工具链组件：", CommandCategory::development},
    {u"jupyter-", u"Jupyter 交互式计算组件：", CommandCategory::development},
}};

// Keywords must be lower case and not empty, since the haystack is lowered and the index reads
// each one's first byte. They match inside words too: "text" is found in "context", while the
// blank in " dns" ties it to the start of a word.
struct KeywordGroup {
    CommandCategory category;
    std::initializer_list<std::string_view> keywords;
};

// Order matters: the first group with any keyword in the haystack decides.
const std::array<KeywordGroup, 9> keywordGroups{{
    {CommandCategory::network, {"network", "socket", "http", " dns", "internet", "tcp", "ftp"}},
    {CommandCategory::security, {"encrypt", "password", "certificate", "authentication", "crypto", "permission"}},
    {CommandCategory::development, {"compile", "debugger", "linker", "developer", "source code", "llvm", "xcode"}},
    {CommandCategory::packages, {"package manager", "package install"}},
    {CommandCategory::media, {"image", "video", "audio", "pixel", "codec", "font"}},
    {CommandCategory::text, {"text", "string", "json", "xml", "regular expression", "encoding"}},
    {CommandCategory::files, {"file", "directory", "archive", "compress", "filesystem"}},
    {CommandCategory::shell, {"shell", "environment variable", "terminal"}},
    {CommandCategory::system, {"process", "system", "daemon", "disk", "memory", "kernel", "device"}},
}};

} // namespace

namespace {

// The string points into `texts` without copying, so that storage has to outlive every string made
// here and every copy sharing it.
QString bundledText(BundledLibrary::Text text) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(BundledLibrary::texts + text.offset), text.length);
}

} // namespace

const Table& bundled() {
    static const Table table = [] {
        Table entries;
        entries.reserve(static_cast<qsizetype>(BundledLibrary::entryCount));
        for (std::size_t i = 0; i < BundledLibrary::entryCount; ++i) {
            const BundledLibrary::Entry& entry = BundledLibrary::entries[i];
            Description description{bundledText(entry.summary), static_cast<CommandCategory>(entry.category)};
            description.keywords.reserve(entry.keywordCount);
            for (std::uint32_t k = entry.firstKeyword; k < entry.firstKeyword + entry.keywordCount; ++k)
                description.keywords.append(bundledText(BundledLibrary::keywords[k]));
            description.examples.reserve(entry.exampleCount);
            // Examples lie in pairs, so with firstExample 10 and exampleCount 3 the loop reads
            // indexes 10 to 15, two at a time.
            for (std::uint32_t e = entry.firstExample; e < entry.firstExample + 2u * entry.exampleCount; e += 2)
                description.examples.append(
                    {bundledText(BundledLibrary::examples[e]), bundledText(BundledLibrary::examples[e + 1])});
            entries.emplace(bundledText(entry.name), std::move(description));
        }
        return entries;
    }();
    return table;
}

qsizetype bundledCount() {
    return static_cast<qsizetype>(BundledLibrary::entryCount);
}

// Looks up by the summary's full text, not by command name, so a summary that differs by one
// character gives nothing. Entries with the same summary share one slot, and the last one's pinyin
// stays.
std::optional<QString> bundledSummaryPinyin(const QString& summary) {
    static const QHash<QString, QString> pinyinOfSummary = [] {
        QHash<QString, QString> entries;
        entries.reserve(static_cast<qsizetype>(BundledLibrary::entryCount));
        for (std::size_t i = 0; i < BundledLibrary::entryCount; ++i) {
            const BundledLibrary::Entry& entry = BundledLibrary::entries[i];
            entries.insert(bundledText(entry.summary), bundledText(entry.summaryPinyin));
        }
        return entries;
    }();
    if (const auto found = pinyinOfSummary.constFind(summary); found != pinyinOfSummary.cend())
        return *found;
    return std::nullopt;
}

std::optional<Description> purpose(const QString& name, const Table& table) {
    if (const auto it = table.constFind(name); it != table.constEnd())
        return *it;
    // Reached only without an exact entry. "python3.11" then matches "python3." and becomes
    // "Python 3 版本工具：python3.11。" in the development category.
    for (const FamilyRule& rule : familyRules) {
        if (name.startsWith(rule.prefix))
            return Description{rule.text.toString() + name + u"。"_s, rule.category};
    }
    return std::nullopt;
}

std::optional<Description> purpose(const QString& name) {
    return purpose(name, bundled());
}

namespace {

// The lower-cased "name text" in UTF-8. Plain ASCII, the usual case, is lowered byte by byte; any
// other text takes the full Unicode mapping, under which a few letters (the Kelvin sign, the dotted
// capital I) turn into ASCII.
QByteArray haystackOf(const QString& name, const QString& text) {
    const auto ascii = [](const QString& s) {
        return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
    };
    // Both strings have to be ASCII: the fast path below sets aside one byte per character, 3 + 1
    // + 4 = 8 for "Git" and "Text".
    if (!ascii(name) || !ascii(text))
        return (name + u' ' + text).toLower().toUtf8();
    QByteArray haystack(name.size() + 1 + text.size(), Qt::Uninitialized);
    char* out = haystack.data();
    const auto lower = [&out](const QString& s) {
        for (QChar c : s) {
            const char16_t u = c.unicode();
            *out++ = static_cast<char>(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u);
        }
    };
    lower(name);
    *out++ = ' ';
    lower(text);
    return haystack;
}

struct Keyword {
    std::string_view text;
    int group;
};

// The keywords grouped by their first byte, so one pass over a haystack finds every group it holds.
const std::array<std::vector<Keyword>, 256>& keywordsByFirstByte() {
    static const auto table = [] {
        std::array<std::vector<Keyword>, 256> byFirst;
        // The group's index doubles as the bit number classifyByKeywords() sets, so a lower bit
        // means an earlier group.
        for (size_t group = 0; group < keywordGroups.size(); ++group) {
            for (std::string_view keyword : keywordGroups[group].keywords)
                byFirst[static_cast<unsigned char>(keyword.front())].push_back({keyword, static_cast<int>(group)});
        }
        return byFirst;
    }();
    return table;
}

} // namespace

// For "cc" with the text "compile a file", "compile" sets bit 2 and "file" bit 6; `found` is 68,
// its lowest set bit is 2, and the result is development.
CommandCategory classifyByKeywords(const QString& name, const QString& text) {
    const QByteArray haystack = haystackOf(name, text);
    const auto& byFirst = keywordsByFirstByte();
    const auto* bytes = haystack.constData();
    const auto size = static_cast<size_t>(haystack.size());
    unsigned found = 0; // bit g: group g has a keyword in the haystack
    // Group 0 outranks the rest, so the scan ends once its bit is set; after any other group, a
    // later byte could still bring an earlier one.
    for (size_t i = 0; i < size && !(found & 1u); ++i) {
        for (const Keyword& keyword : byFirst[static_cast<unsigned char>(bytes[i])]) {
            if (keyword.text.size() <= size - i &&
                std::memcmp(bytes + i, keyword.text.data(), keyword.text.size()) == 0)
                found |= 1u << keyword.group;
        }
    }
    // Group order alone breaks ties: the first group found anywhere decides.
    return found ? keywordGroups[static_cast<size_t>(std::countr_zero(found))].category : CommandCategory::other;
}

CommandCategory classify(const QString& name, const QString& text, const Table& table) {
    // A table entry or family rule settles the category, and `text` is then ignored.
    if (const auto known = purpose(name, table))
        return known->category;
    return classifyByKeywords(name, text);
}

CommandCategory classify(const QString& name, const QString& text) {
    return classify(name, text, bundled());
}

} // namespace Reference
