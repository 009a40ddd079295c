#include "cli/ConsoleApp.h"

#include "cli/CompletionScripts.h"
#include "cli/ConsoleCommands.h"
#include "cli/ConsoleError.h"
#include "cli/ConsoleRequest.h"
#include "cli/ConsoleTable.h"
#include "cli/DisplayWidth.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "store/GroveStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace ConsoleApp {

namespace {

struct OptionEntry {
    QString key; // the long name
    QStringList names;
    QString valueName; // empty for a flag
    QString help;
};

struct Subcommand {
    QString name;
    QString arguments; // as shown in the usage line
    QString help;
    QStringList options;
    qsizetype minArguments;
    qsizetype maxArguments; // -1: any number
    std::function<int(const ConsoleRequest&)> run;
};

const QList<OptionEntry>& optionTable() {
    static const QList<OptionEntry> table{
        {u"json"_s, {u"json"_s}, {}, u"以一个 JSON 文档输出（键名固定）"_s},
        {u"long"_s, {u"l"_s, u"long"_s}, {}, u"另列路径、分组、收藏和手册位置"_s},
        {u"names"_s, {u"names"_s}, {}, u"只输出命令名，每行一个"_s},
        {u"limit"_s, {u"n"_s, u"limit"_s}, u"数量"_s, u"最多列出这么多个"_s},
        {u"category"_s, {u"category"_s}, u"分类"_s,
         u"只列此分类：files、network、development、system、text、packages、security、media、shell、"
         "other，或它的中文名称"_s},
        {u"source"_s, {u"source"_s}, u"文本"_s, u"只列来源含此文本的命令，如 “系统命令”、“Homebrew”"_s},
        {u"favorites"_s, {u"favorites"_s}, {}, u"只列收藏的命令"_s},
        {u"group"_s, {u"group"_s}, u"名称"_s, u"只列此分组的命令"_s},
        {u"help"_s, {u"h"_s, u"help"_s}, {}, u"显示此帮助"_s},
    };
    return table;
}

const QStringList listingOptions{u"json"_s,     u"names"_s,  u"limit"_s, u"category"_s,
                                 u"source"_s,   u"favorites"_s, u"group"_s};

int completion(const ConsoleRequest& request);

const QList<Subcommand>& subcommandTable() {
    static const QList<Subcommand> table{
        {u"what"_s, u"名称..."_s, u"每个命令的中文用途、分类、来源和说明来源，一行一个"_s, {u"json"_s, u"long"_s}, 1, -1,
         ConsoleCommands::what},
        {u"search"_s, u"词..."_s, u"按名称、用途、分类、来源或路径搜索，每个词都须出现；常用的排在前面"_s,
         listingOptions, 1, -1, ConsoleCommands::search},
        {u"list"_s, QString(), u"列出命令，可按分类、来源、收藏或分组筛选"_s, listingOptions, 0, 0,
         ConsoleCommands::list},
        {u"scan"_s, QString(), u"立即扫描本机命令，并保存窗口读取的命令索引"_s, {}, 0, 0, ConsoleCommands::scan},
        {u"export"_s, u"文件"_s, u"把自己写的说明和分类导出为说明库（文件写 - 则输出到标准输出）"_s, {}, 1, 1,
         ConsoleCommands::exportDescriptions},
        {u"import"_s, u"文件"_s, u"把说明库合并进自己的说明（文件写 - 则读标准输入）"_s, {}, 1, 1,
         ConsoleCommands::importDescriptions},
        {u"completion"_s, u"bash|zsh"_s, u"输出 bash 或 zsh 的命令补全脚本"_s, {}, 1, 1, completion},
    };
    return table;
}

int completion(const ConsoleRequest& request) {
    const QString shell = request.arguments.value(0);
    if (shell == u"bash"_s)
        Terminal::out(CompletionScripts::bash());
    else if (shell == u"zsh"_s)
        Terminal::out(CompletionScripts::zsh());
    else
        throw ConsoleError(ExitStatus::failure, u"不支持 “%1” 的补全：可选 bash 或 zsh。"_s.arg(shell));
    return ExitStatus::done;
}

[[noreturn]] void usageError(const QString& text, const QString& command = {}) {
    const QString help = command.isEmpty() ? u"toolgrove --help"_s : u"toolgrove %1 --help"_s.arg(command);
    throw ConsoleError(ExitStatus::failure, text + u"\n运行 “%1” 查看用法。"_s.arg(help));
}

QString optionLabel(const OptionEntry& option) {
    QStringList names;
    for (const QString& name : option.names)
        names.append((name.size() == 1 ? u"-"_s : u"--"_s) + name);
    QString label = u"  "_s + names.join(u", "_s);
    if (!option.valueName.isEmpty())
        label += u" <"_s + option.valueName + u'>';
    return label;
}

QString rendered(const ConsoleTable& table) {
    return table.render(Terminal::outputWidth(), false, ConsoleTable::Overflow::wrap);
}

// Prose, wrapped to the terminal's width.
QString paragraph(const QString& text) {
    return DisplayWidth::wrapped(text, Terminal::outputWidth()).join(u'\n') + u'\n';
}

QString generalHelp() {
    ConsoleTable usage({QString(), QString()});
    usage.addRow({u"  toolgrove"_s, u"打开窗口"_s});
    usage.addRow({u"  toolgrove 子命令 [选项]"_s, u"在终端里回答"_s});
    ConsoleTable commands({QString(), QString()});
    for (const Subcommand& command : subcommandTable())
        commands.addRow({u"  "_s + command.name + (command.arguments.isEmpty() ? QString() : u' ' + command.arguments),
                         command.help});
    ConsoleTable options({QString(), QString()});
    options.addRow({u"  -h, --help"_s, u"显示此帮助"_s});
    options.addRow({u"  -V, --version"_s, u"显示版本"_s});
    return paragraph(u"工具林 Toolgrove：本机命令行程序的中文目录。"_s) + u"\n用法：\n"_s + rendered(usage) +
           u"\n子命令：\n"_s + rendered(commands) + u"\n选项：\n"_s + rendered(options) + u'\n' +
           paragraph(u"各子命令的选项见 “toolgrove 子命令 --help”。"_s) +
           paragraph(u"退出码：0 找到了或已完成；1 没有匹配，或有命令未安装；2 用法错误，或文件无法读取或写入。"_s) +
           paragraph(u"数据与窗口相同：%1 中的 catalog.json 和 library.json。"_s.arg(GroveStore::defaultRoot()));
}

QString commandHelp(const Subcommand& command) {
    ConsoleTable options({QString(), QString()});
    for (const OptionEntry& option : optionTable()) {
        if (command.options.contains(option.key) || option.key == u"help"_s)
            options.addRow({optionLabel(option), option.help});
    }
    QString usage = u"用法：toolgrove "_s + command.name;
    if (!command.options.isEmpty())
        usage += u" [选项]"_s;
    if (!command.arguments.isEmpty())
        usage += u' ' + command.arguments;
    return paragraph(usage) + u'\n' + paragraph(command.help + u'。') + u"\n选项：\n"_s + rendered(options);
}

// QCommandLineParser words its errors in English; the user reads Chinese.
QString parserError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.constFirst();
        return u"未知选项 “%1”。"_s.arg((name.size() == 1 ? u"-"_s : u"--"_s) + name);
    }
    const QString text = parser.errorText();
    static const QRegularExpression quoted(u"'([^']*)'"_s);
    const QString option = quoted.match(text).captured(1);
    if (text.startsWith(u"Missing value"_s))
        return u"选项 “%1” 缺少取值。"_s.arg(option);
    if (text.startsWith(u"Unexpected value"_s))
        return u"选项 “%1” 不带取值。"_s.arg(option);
    return u"无法解析命令行：%1"_s.arg(text);
}

std::optional<CommandCategory> categoryNamed(const QString& text) {
    if (const auto category = CommandCategories::fromRawValue(text))
        return category;
    for (CommandCategory category : CommandCategories::allCases) {
        if (title(category) == text)
            return category;
    }
    return std::nullopt;
}

int runCommand(const Subcommand& command, const QStringList& arguments) {
    QCommandLineParser parser;
    for (const OptionEntry& option : optionTable()) {
        if (command.options.contains(option.key) || option.key == u"help"_s)
            parser.addOption(QCommandLineOption(option.names, option.help, option.valueName));
    }
    if (!parser.parse(arguments))
        usageError(parserError(parser), command.name);
    if (parser.isSet(u"help"_s)) {
        Terminal::out(commandHelp(command));
        return ExitStatus::done;
    }

    ConsoleRequest request;
    request.command = command.name;
    request.arguments = parser.positionalArguments();
    const qsizetype count = request.arguments.size();
    if (count < command.minArguments)
        usageError(u"“%1” 缺少参数：%2。"_s.arg(command.name, command.arguments), command.name);
    if (command.maxArguments >= 0 && count > command.maxArguments)
        usageError(u"“%1” 多出了参数 “%2”。"_s.arg(command.name, request.arguments.at(command.maxArguments)),
                   command.name);

    const auto isSet = [&](const QString& key) { return command.options.contains(key) && parser.isSet(key); };
    request.json = isSet(u"json"_s);
    request.longForm = isSet(u"long"_s);
    request.namesOnly = isSet(u"names"_s);
    request.favorites = isSet(u"favorites"_s);
    if (request.json && request.namesOnly)
        usageError(u"--json 与 --names 只能选一个。"_s, command.name);
    if (isSet(u"limit"_s)) {
        bool ok = false;
        const QString text = parser.value(u"limit"_s);
        const qlonglong limit = text.toLongLong(&ok);
        if (!ok || limit <= 0)
            usageError(u"--limit 需要一个正整数，“%1” 不是。"_s.arg(text), command.name);
        request.limit = limit;
    }
    if (isSet(u"category"_s)) {
        const QString text = parser.value(u"category"_s);
        request.category = categoryNamed(text);
        if (!request.category) {
            QStringList known;
            for (CommandCategory category : CommandCategories::allCases)
                known.append(u"%1（%2）"_s.arg(rawValue(category), title(category)));
            usageError(u"没有 “%1” 这个分类。可选：%2。"_s.arg(text, known.join(u"、"_s)), command.name);
        }
    }
    if (isSet(u"source"_s))
        request.source = parser.value(u"source"_s);
    if (isSet(u"group"_s))
        request.group = parser.value(u"group"_s);
    if (command.name == u"search"_s && request.arguments.join(u' ').trimmed().isEmpty())
        usageError(u"“search” 需要至少一个不是空白的词。"_s, command.name);
    request.root = GroveStore::defaultRoot();
    return command.run(request);
}

int dispatch(const QStringList& arguments) {
    const QString first = arguments.value(1);
    if (first == u"-h"_s || first == u"--help"_s) {
        Terminal::out(generalHelp());
        return ExitStatus::done;
    }
    if (first == u"-V"_s || first == u"--version"_s) {
        Terminal::out(u"toolgrove " TOOLGROVE_VERSION "\n"_s);
        return ExitStatus::done;
    }
    if (first.startsWith(u'-'))
        usageError(u"未知选项 “%1”。子命令写在最前，例如 “toolgrove what ls”。"_s.arg(first));
    const auto& table = subcommandTable();
    const auto command =
        std::find_if(table.cbegin(), table.cend(), [&](const Subcommand& entry) { return entry.name == first; });
    if (command == table.cend())
        usageError(u"没有 “%1” 这个子命令。"_s.arg(first));
    // The parser expects the program name first; the subcommand itself is not one of its arguments.
    return runCommand(*command, QStringList{arguments.value(0)} + arguments.mid(2));
}

} // namespace

int run(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"Toolgrove"_s);
    try {
        return dispatch(QCoreApplication::arguments());
    } catch (const ConsoleError& failure) {
        Terminal::err(u"toolgrove："_s + failure.message() + u'\n');
        return failure.status();
    }
}

} // namespace ConsoleApp
