/*
 * Runs the console program: run() sets up the streams and the application, dispatch() looks at the
 * first word, and runCommand() parses the rest against that subcommand's syntax into a
 * ConsoleRequest, which runSubcommand() hands to the code doing the work. Mistakes in the command
 * line are thrown as ConsoleError from wherever they are noticed, and run() turns them into a
 * message and an exit status. Options are thus checked before a subcommand starts, and handlers
 * find their values ready in the request.
 */
#include "cli/ConsoleApp.h"

#include "cli/CompletionScripts.h"
#include "cli/ConsoleChanges.h"
#include "cli/ConsoleCommands.h"
#include "cli/ConsoleData.h"
#include "cli/ConsoleError.h"
#include "cli/ConsoleHelp.h"
#include "cli/ConsoleRequest.h"
#include "cli/ConsoleSyntax.h"
#include "cli/DisplayWidth.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "store/GroveStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace ConsoleApp {

namespace {

using namespace ConsoleSyntax;

// Never returns, so callers may use a pointer or value right after the check that led here. The
// second line of the message names the help of `command`, or the general help when it is empty.
[[noreturn]] void usageError(const QString& text, const QString& command = {}) {
    const QString help = command.isEmpty() ? u"toolgrove --help"_s : u"toolgrove %1 --help"_s.arg(command);
    throw ConsoleError(ExitStatus::failure, text + u"\n运行 “%1” 查看用法。"_s.arg(help));
}

// " 你是不是想用 “search”？" when a known word is close to the mistyped one.
QString suggestion(const QString& typed, const QStringList& known) {
    const auto candidate = nearest(typed, known);
    return candidate ? u"你是不是想用 “%1”？"_s.arg(*candidate) : QString();
}

[[noreturn]] void unknownSubcommand(const QString& name) {
    usageError(u"没有 “%1” 这个子命令。"_s.arg(name) + suggestion(name, visibleSubcommandNames()));
}

// value(0) yields an empty string when there is no argument, which ends in the unsupported-shell
// error.
int completion(const ConsoleRequest& request) {
    const QString shell = request.arguments.value(0);
    if (shell == u"bash"_s)
        Terminal::out(CompletionScripts::bash());
    else if (shell == u"zsh"_s)
        Terminal::out(CompletionScripts::zsh());
    else if (shell == u"fish"_s)
        Terminal::out(CompletionScripts::fish());
    else
        throw ConsoleError(ExitStatus::failure, u"不支持 “%1” 的补全：可选 bash、zsh 或 fish。"_s.arg(shell));
    return ExitStatus::done;
}

int help(const ConsoleRequest& request) {
    if (request.arguments.isEmpty()) {
        Terminal::out(ConsoleHelp::general());
        return ExitStatus::done;
    }
    const QString name = request.arguments.constFirst();
    const SubcommandSyntax* command = subcommandNamed(name);
    // Hidden subcommands are reported as unknown here, although dispatch() does run them; the
    // completion scripts depend on that for `__words`.
    if (!command || command->hidden)
        unknownSubcommand(name);
    Terminal::out(ConsoleHelp::of(*command));
    return ExitStatus::done;
}

// The words the completion scripts offer that only the library knows: the group names, one a line.
int words(const ConsoleRequest& request) {
    const QString list = request.arguments.value(0);
    if (list != u"groups"_s)
        throw ConsoleError(ExitStatus::failure, u"没有 “%1” 这个词表。"_s.arg(list));
    QStringList names;
    for (const CommandGroup& group : ConsoleData::readLibrary(request.root).groups) {
        const QString name = DisplayWidth::printable(group.name);
        // Duplicates are looked for after printable(), since two different group names may come
        // out the same.
        if (!names.contains(name))
            names.append(name);
    }
    // Without groups nothing is printed, not even a line break: a blank line could be taken for a
    // name by the shell scripts.
    Terminal::out(names.isEmpty() ? QString() : names.join(u'\n') + u'\n');
    return ExitStatus::done;
}

// Each case returns, so the end is reached only by a value outside the enumeration.
int runSubcommand(Subcommand subcommand, const ConsoleRequest& request) {
    switch (subcommand) {
    case Subcommand::what:
        return ConsoleCommands::what(request);
    case Subcommand::examples:
        return ConsoleCommands::examples(request);
    case Subcommand::search:
        return ConsoleCommands::search(request);
    case Subcommand::list:
        return ConsoleCommands::list(request);
    case Subcommand::scan:
        return ConsoleCommands::scan(request);
    case Subcommand::newCommands:
        return ConsoleChanges::newCommands(request);
    case Subcommand::exportPackage:
        return ConsoleCommands::exportDescriptions(request);
    case Subcommand::importPackage:
        return ConsoleCommands::importDescriptions(request);
    case Subcommand::completion:
        return completion(request);
    case Subcommand::help:
        return help(request);
    case Subcommand::words:
        return words(request);
    }
    Q_UNREACHABLE();
    return ExitStatus::failure;
}

// QCommandLineParser words its errors in English; the user reads Chinese.
QString parserError(const QCommandLineParser& parser, const SubcommandSyntax& command) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString& name = unknown.constFirst();
        // The parser reports names without dashes, so they are put back: `x` becomes -x and `limt`
        // becomes --limt. The known names get theirs too, so the suggestion compares like with
        // like.
        const QString written = (name.size() == 1 ? u"-"_s : u"--"_s) + name;
        QStringList known;
        for (const Option option : optionsOf(command))
            known.append(u"--"_s + syntaxOf(option).longName);
        return u"未知选项 “%1”。"_s.arg(written) + suggestion(written, known);
    }
    // Relies on Qt's English wording, for example "Missing value after '--limit'.", from which the
    // pattern takes --limit. Under a Qt translation neither prefix would match and the last line
    // would quote the text whole.
    const QString text = parser.errorText();
    static const QRegularExpression quoted(u"'([^']*)'"_s);
    const QString option = quoted.match(text).captured(1);
    if (text.startsWith(u"Missing value"_s))
        return u"选项 “%1” 缺少取值。"_s.arg(option);
    if (text.startsWith(u"Unexpected value"_s))
        return u"选项 “%1” 不带取值。"_s.arg(option);
    return u"无法解析命令行：%1"_s.arg(text);
}

// Accepts the raw value first and then the displayed Chinese title, both compared exactly.
std::optional<CommandCategory> categoryNamed(const QString& text) {
    if (const auto category = CommandCategories::fromRawValue(text))
        return category;
    for (CommandCategory category : CommandCategories::allCases) {
        if (title(category) == text)
            return category;
    }
    return std::nullopt;
}

int runCommand(const SubcommandSyntax& command, const QStringList& arguments) {
    QCommandLineParser parser;
    const QList<Option> accepted = optionsOf(command);
    for (const Option option : accepted) {
        const OptionSyntax& entry = syntaxOf(option);
        QStringList names{entry.longName};
        if (!entry.shortName.isNull())
            names.prepend(QString(entry.shortName));
        // An empty value name makes Qt treat the option as a plain switch, so valueName decides
        // whether the parser expects a value.
        parser.addOption(QCommandLineOption(names, entry.help, entry.valueName));
    }
    if (!parser.parse(arguments))
        usageError(parserError(parser, command), command.name);
    // QCommandLineParser warns when asked about an option it was never given, so membership in
    // `accepted` is tested first. value() has no such test and is called only after isSet().
    const auto isSet = [&](Option option) { return accepted.contains(option) && parser.isSet(syntaxOf(option).longName); };
    const auto value = [&](Option option) { return parser.value(syntaxOf(option).longName); };
    // Comes before the argument counts, so --help works on a subcommand whose required arguments
    // are absent.
    if (isSet(Option::help)) {
        Terminal::out(ConsoleHelp::of(command));
        return ExitStatus::done;
    }

    ConsoleRequest request;
    request.command = command.name;
    request.arguments = parser.positionalArguments();
    const qsizetype count = request.arguments.size();
    if (count < command.minArguments)
        usageError(u"“%1” 缺少参数：%2。"_s.arg(command.name, command.arguments), command.name);
    // A negative maximum means no limit. The index maxArguments is the first surplus argument:
    // with a maximum of 1 and three arguments, the message quotes the second.
    if (command.maxArguments >= 0 && count > command.maxArguments)
        usageError(u"“%1” 多出了参数 “%2”。"_s.arg(command.name, request.arguments.at(command.maxArguments)),
                   command.name);

    request.json = isSet(Option::json);
    request.longForm = isSet(Option::longForm);
    request.namesOnly = isSet(Option::names);
    request.favorites = isSet(Option::favorites);
    request.gone = isSet(Option::gone);
    if (isSet(Option::order)) {
        const QString text = value(Option::order);
        if (!orders().contains(text))
            usageError(u"没有 “%1” 这种顺序。可选：recommended（常用优先）、used（我常用的）。"_s.arg(text), command.name);
        // The other accepted order leaves orderUsed false.
        request.orderUsed = text == u"used"_s;
    }
    if (request.json && request.namesOnly)
        usageError(u"--json 与 --names 只能选一个。"_s, command.name);
    if (isSet(Option::limit)) {
        bool ok = false;
        const QString text = value(Option::limit);
        const qlonglong limit = text.toLongLong(&ok);
        // `ok` is false for text that is no number and for one too large for 64 bits; 0 and
        // negatives fail the second test.
        if (!ok || limit <= 0)
            usageError(u"--limit 需要一个正整数，“%1” 不是。"_s.arg(text), command.name);
        request.limit = limit;
    }
    if (isSet(Option::category)) {
        const QString text = value(Option::category);
        request.category = categoryNamed(text);
        if (!request.category) {
            QStringList known;
            for (CommandCategory category : CommandCategories::allCases)
                known.append(u"%1（%2）"_s.arg(rawValue(category), title(category)));
            usageError(u"没有 “%1” 这个分类。可选：%2。"_s.arg(text, known.join(u"、"_s)), command.name);
        }
    }
    if (isSet(Option::source))
        request.source = value(Option::source);
    if (isSet(Option::group))
        request.group = value(Option::group);
    // The count alone does not catch blank words: two arguments "" and " " pass a minimum of 1,
    // but joined and trimmed they are empty.
    if (command.argument == Value::word && request.arguments.join(u' ').trimmed().isEmpty())
        usageError(u"“%1” 需要至少一个不是空白的词。"_s.arg(command.name), command.name);
    // The data folder is touched only from here on, so a rejected command line or a --help leaves
    // it alone.
    request.root = GroveStore::defaultRoot();
    ConsoleData::removeLeftovers(request.root);
    return runSubcommand(command.subcommand, request);
}

// Looks at the first word only, so program options count just there. value(1) is empty when
// nothing follows the program name.
int dispatch(const QStringList& arguments) {
    const QString first = arguments.value(1);
    if (spellings(Option::help).contains(first)) {
        Terminal::out(ConsoleHelp::general());
        return ExitStatus::done;
    }
    if (spellings(Option::version).contains(first)) {
        // TOOLGROVE_VERSION must expand to a string literal, as it is joined with its neighbours
        // at compile time.
        Terminal::out(u"toolgrove " TOOLGROVE_VERSION "\n"_s);
        return ExitStatus::done;
    }
    if (first.startsWith(u'-'))
        usageError(u"未知选项 “%1”。子命令写在最前，例如 “toolgrove what ls”。"_s.arg(first));
    const SubcommandSyntax* command = subcommandNamed(first);
    if (!command)
        unknownSubcommand(first);
    // The parser expects the program name first; the subcommand itself is not one of its arguments.
    return runCommand(*command, QStringList{arguments.value(0)} + arguments.mid(2));
}

// A message may quote what the user typed or what the library holds: printed as it is, it could
// steer the terminal. Its own line breaks stay.
QString printableMessage(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = DisplayWidth::printable(line);
    return lines.join(u'\n');
}

} // namespace

// The streams are guarded before anything can write, and the application object must exist before
// arguments() is called. finishOutput() sits inside the try so that a ConsoleError from it is
// reported like any other; other exception types are not caught here.
int run(int argc, char** argv) {
    Terminal::guardStandardStreams();
    const QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"Toolgrove"_s);
    try {
        const int status = dispatch(QCoreApplication::arguments());
        Terminal::finishOutput();
        return status;
    } catch (const ConsoleError& failure) {
        Terminal::err(u"toolgrove："_s + printableMessage(failure.message()) + u'\n');
        return failure.status();
    }
}

} // namespace ConsoleApp
