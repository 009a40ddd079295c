/*
 * Answers questions about the command line from two constant tables, one of options and one of
 * subcommands. Both are built at first use and live until the program ends, so references and
 * pointers into them stay valid. Subcommand rows name their options by enum value, and syntaxOf()
 * leads from such a value to its spellings and help. No input is parsed here; nearest() only
 * measures how close a word comes to the candidates it is given.
 */
#include "cli/ConsoleSyntax.h"

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace ConsoleSyntax {

namespace {

// Shared by `search` and `list`, so both take the same filters. subcommands() copies it when it is
// first called, so that call must not come from another file's static initializer, which might run
// before this list exists.
const QList<Option> listingOptions{Option::json,   Option::names,     Option::limit, Option::category,
                                   Option::source, Option::favorites, Option::group, Option::order};

// Edits that turn one word into the other: a letter inserted, removed, changed, or two neighbours
// swapped (the usual slips of typing).
qsizetype editDistance(const QString& a, const QString& b) {
    // Cell (i, j) holds the edits between the first i letters of `a` and the first j of `b`. The
    // extra row and column stand for the empty prefix, so an empty word is as far away as the
    // other word is long.
    const qsizetype rows = a.size() + 1;
    const qsizetype columns = b.size() + 1;
    std::vector<qsizetype> d(static_cast<size_t>(rows * columns));
    const auto at = [&](qsizetype i, qsizetype j) -> qsizetype& { return d[static_cast<size_t>(i * columns + j)]; };
    for (qsizetype i = 0; i < rows; ++i)
        at(i, 0) = i;
    for (qsizetype j = 0; j < columns; ++j)
        at(0, j) = j;
    for (qsizetype i = 1; i < rows; ++i) {
        for (qsizetype j = 1; j < columns; ++j) {
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            // A swap of neighbours counts as one edit on top of the prefixes before the pair. For
            // "lsit" and "list", cell (3, 3) sees "si" against "is" and takes cell (1, 1), which
            // is 0, plus 1; the equal last letters keep the result at 1. Without this step it
            // would be 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(rows - 1, columns - 1);
}

} // namespace

const QList<OptionSyntax>& options() {
    static const QList<OptionSyntax> table{
        {Option::help, u'h', u"help"_s, Value::none, {}, u"显示此帮助"_s},
        {Option::version, u'V', u"version"_s, Value::none, {}, u"显示版本"_s},
        {Option::json, {}, u"json"_s, Value::none, {}, u"以一个 JSON 文档输出（键名固定）"_s},
        {Option::longForm, u'l', u"long"_s, Value::none, {}, u"另列路径、分组、收藏、手册位置和用法示例"_s},
        {Option::names, {}, u"names"_s, Value::none, {}, u"只输出命令名，每行一个"_s},
        {Option::limit, u'n', u"limit"_s, Value::count, u"数量"_s, u"最多列出这么多个"_s},
        {Option::category, {}, u"category"_s, Value::category, u"分类"_s,
         u"只列此分类：files、network、development、system、text、packages、security、media、shell、"
         "other，或它的中文名称"_s},
        {Option::source, {}, u"source"_s, Value::text, u"文本"_s,
         u"只列来源含此文本的命令，如 “系统命令”、“Homebrew”"_s},
        {Option::favorites, {}, u"favorites"_s, Value::none, {}, u"只列收藏的命令"_s},
        {Option::group, {}, u"group"_s, Value::group, u"名称"_s, u"只列此分组的命令"_s},
        {Option::order, {}, u"order"_s, Value::order, u"顺序"_s,
         u"recommended（默认，常用优先）或 used（按我的使用次数，需先在窗口的“扫描范围与状态”中开启“我常用的”）"_s},
        {Option::gone, {}, u"gone"_s, Value::none, {}, u"改列最近 30 天移除的命令"_s},
    };
    return table;
}

const OptionSyntax& syntaxOf(Option option) {
    const auto& table = options();
    // The search result is dereferenced without a test for the end, so every Option value must
    // have its row in options(). Add the row together with the enum value.
    return *std::find_if(table.cbegin(), table.cend(), [&](const OptionSyntax& entry) { return entry.option == option; });
}

QStringList spellings(Option option) {
    const OptionSyntax& entry = syntaxOf(option);
    QStringList result;
    // An option without a short form has a null character in the table, written {} there, and
    // yields its long spelling alone.
    if (!entry.shortName.isNull())
        result.append(u"-"_s + entry.shortName);
    result.append(u"--"_s + entry.longName);
    return result;
}

QList<Option> programOptions() {
    return {Option::help, Option::version};
}

// The numbers closing a row are the fewest and the most arguments: 1, -1 asks for at least one, 0,
// 0 forbids them. `hidden` is false where a row leaves it out. The row order is the order of the
// help and of visibleSubcommandNames().
const QList<SubcommandSyntax>& subcommands() {
    static const QList<SubcommandSyntax> table{
        {Subcommand::what, u"what"_s, u"名称..."_s, u"每个命令的中文用途、分类、来源和说明来源，一行一个"_s,
         {Option::json, Option::longForm}, Value::commandName, 1, -1},
        {Subcommand::examples, u"eg"_s, u"名称..."_s,
         u"每个命令的用法示例：一句中文说明和一行可复制的命令（只显示，不执行）"_s, {Option::json}, Value::commandName,
         1, -1},
        {Subcommand::search, u"search"_s, u"词..."_s,
         u"按名称、用途、分类、来源或路径搜索，每个词都须出现；常用的排在前面"_s, listingOptions, Value::word, 1, -1},
        {Subcommand::list, u"list"_s, QString(), u"列出命令，可按分类、来源、收藏或分组筛选"_s, listingOptions,
         Value::none, 0, 0},
        {Subcommand::scan, u"scan"_s, QString(), u"立即扫描本机命令，并保存窗口读取的命令索引"_s, {}, Value::none, 0,
         0},
        {Subcommand::newCommands, u"new"_s, QString(), u"列出最近 30 天新出现的命令（比较前后两次扫描）"_s,
         {Option::json, Option::names, Option::gone}, Value::none, 0, 0},
        {Subcommand::exportPackage, u"export"_s, u"文件"_s,
         u"把自己写的说明、分类和示例导出为说明库（文件写 - 则输出到标准输出）"_s, {}, Value::file, 1, 1},
        {Subcommand::importPackage, u"import"_s, u"文件"_s, u"把说明库合并进自己的说明（文件写 - 则读标准输入）"_s,
         {}, Value::file, 1, 1},
        {Subcommand::completion, u"completion"_s, u"bash|zsh|fish"_s, u"输出 bash、zsh 或 fish 的命令补全脚本"_s, {},
         Value::shell, 1, 1},
        {Subcommand::help, u"help"_s, u"[子命令]"_s, u"显示此帮助，或一个子命令的帮助"_s, {}, Value::subcommand, 0,
         1},
        {Subcommand::words, u"__words"_s, u"groups"_s, u"每行一个补全用的词"_s, {}, Value::wordList, 1, 1, true},
    };
    return table;
}

const SubcommandSyntax* subcommandNamed(const QString& name) {
    const auto& table = subcommands();
    const auto found =
        std::find_if(table.cbegin(), table.cend(), [&](const SubcommandSyntax& entry) { return entry.name == name; });
    // Points into the static table, so the caller must not delete it; null means an unknown name.
    // Hidden subcommands are found too, which lets the completion scripts call `__words`. The
    // match is exact, including case.
    return found == table.cend() ? nullptr : &*found;
}

QList<Option> optionsOf(const SubcommandSyntax& subcommand) {
    // The sum is a new list, so the row in the table stays without --help and general callers can
    // still tell whether a subcommand has options of its own.
    return subcommand.options + QList<Option>{Option::help};
}

QStringList visibleSubcommandNames() {
    QStringList names;
    for (const SubcommandSyntax& entry : subcommands()) {
        if (!entry.hidden)
            names.append(entry.name);
    }
    return names;
}

QStringList shells() {
    return {u"bash"_s, u"zsh"_s, u"fish"_s};
}

QStringList orders() {
    return {u"recommended"_s, u"used"_s};
}

QStringList wordLists() {
    return {u"groups"_s};
}

std::optional<QString> nearest(const QString& typed, const QStringList& candidates) {
    // Words of up to four letters may be off by one edit, longer ones by two; with two allowed, a
    // short word would match nearly unrelated ones, such as any other word of two letters.
    const qsizetype allowed = typed.size() <= 4 ? 1 : 2;
    std::optional<QString> best;
    qsizetype bestDistance = allowed + 1;
    for (const QString& candidate : candidates) {
        // Only the typed word is lowered, so a candidate with capitals counts each of them as a
        // change.
        const qsizetype distance = editDistance(typed.toLower(), candidate);
        // Starting one above the allowed distance lets this single test also reject words that are
        // too far off: "scna" allows 1, so the bound is 2 and "scan", one swap away, passes. On a
        // tie the earlier candidate stays, so the order of the candidates matters.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace ConsoleSyntax
