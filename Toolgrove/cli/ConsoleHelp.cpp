/*
 * Builds the help texts as finished strings and leaves printing to the caller. A table gets all
 * its rows before it is rendered, because the column widths depend on every row; usage forms,
 * subcommands and options are separate tables, so a long label in one does not push the text of
 * another aside. Prose goes through paragraph() and tables through rendered(), and both ask for
 * the terminal's width at that moment.
 */
#include "cli/ConsoleHelp.h"

#include "cli/ConsoleTable.h"
#include "cli/DisplayWidth.h"
#include "cli/Terminal.h"
#include "store/GroveStore.h"

using namespace Qt::Literals::StringLiterals;

namespace ConsoleHelp {

namespace {

using namespace ConsoleSyntax;

// "  -n, --limit <数量>"
QString optionLabel(Option option) {
    QString label = u"  "_s + spellings(option).join(u", "_s);
    if (const OptionSyntax& entry = syntaxOf(option); !entry.valueName.isEmpty())
        label += u" <"_s + entry.valueName + u'>';
    return label;
}

// Two columns, the first one (usage forms, option names) allowed more of the line than a name
// column of a listing, so that it stays beside its text on an ordinary terminal.
ConsoleTable helpTable() {
    // Two empty styles make two plain columns. With a share of 40 percent, an 80-cell line keeps
    // labels of up to 32 cells beside their text; a wider label takes a line of its own.
    ConsoleTable table({QString(), QString()});
    table.setFirstColumnShare(40);
    return table;
}

QString rendered(const ConsoleTable& table) {
    return table.render(Terminal::outputWidth(), false);
}

// Prose, wrapped to the terminal's width.
QString paragraph(const QString& text) {
    // The join puts line feeds only between the wrapped lines, so the last line gets its own here.
    return DisplayWidth::wrapped(text, Terminal::outputWidth()).join(u'\n') + u'\n';
}

} // namespace

QString general() {
    ConsoleTable usage = helpTable();
    usage.addRow({u"  toolgrove"_s, u"打开窗口"_s});
    usage.addRow({u"  toolgrove 子命令 [选项]"_s, u"在终端里回答"_s});
    ConsoleTable commands = helpTable();
    for (const SubcommandSyntax& command : subcommands()) {
        if (!command.hidden) {
            commands.addRow(
                {u"  "_s + command.name + (command.arguments.isEmpty() ? QString() : u' ' + command.arguments),
                 command.help});
        }
    }
    ConsoleTable options = helpTable();
    for (const Option option : programOptions())
        options.addRow({optionLabel(option), syntaxOf(option).help});
    return paragraph(u"工具林 Toolgrove：本机命令行程序的中文目录。"_s) + u"\n用法：\n"_s + rendered(usage) +
           u"\n子命令：\n"_s + rendered(commands) + u"\n选项：\n"_s + rendered(options) + u'\n' +
           paragraph(u"各子命令的选项见 “toolgrove help 子命令” 或 “toolgrove 子命令 --help”。"_s) +
           paragraph(u"退出码：0 找到了或已完成；1 没有匹配，或有命令未安装，或导出时有说明未能导出；"
                     "2 用法错误，或文件无法读取或写入。"_s) +
           paragraph(u"数据与窗口相同：%1 中的 catalog.json 和 library.json。"_s.arg(GroveStore::defaultRoot()));
}

QString of(const SubcommandSyntax& command) {
    ConsoleTable options = helpTable();
    for (const Option option : optionsOf(command))
        options.addRow({optionLabel(option), syntaxOf(option).help});
    QString usage = u"用法：toolgrove "_s + command.name;
    // Tests the command's own options, not optionsOf(), which always holds --help: `scan`
    // therefore shows no options placeholder in its usage line, though the table below it still
    // lists --help.
    if (!command.options.isEmpty())
        usage += u" [选项]"_s;
    if (!command.arguments.isEmpty())
        usage += u' ' + command.arguments;
    return paragraph(usage) + u'\n' + paragraph(command.help + u'。') + u"\n选项：\n"_s + rendered(options);
}

} // namespace ConsoleHelp
