/*
 * Generates the completion scripts for bash, zsh and fish from the syntax tables in ConsoleSyntax,
 * so the scripts offer the same options and subcommands the parser accepts. Each shell has helpers
 * that turn a value kind into an action, an option into an entry and the visible subcommands into
 * a block; bash() and zsh() put those blocks into a template at @MARKERS@, while fish() appends
 * plain lines. Fixed words are written into the script when it is generated, whereas command and
 * group names are asked of the program each time the user completes.
 */
#include "cli/CompletionScripts.h"

#include "CommandCategory.h"
#include "cli/ConsoleSyntax.h"
#include "cli/PromptCompletion.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace CompletionScripts {

namespace {

using namespace ConsoleSyntax;

// The words a value of this kind is one of; nothing when it is free or comes from elsewhere (the
// library's groups, the catalog's names, files).
QStringList fixedWords(Value value) {
    // With no default label, a compiler that warns about unhandled enumerators points here when a
    // value kind is added.
    switch (value) {
    case Value::category: {
        QStringList words;
        for (CommandCategory category : CommandCategories::allCases)
            words.append(rawValue(category));
        return words;
    }
    case Value::shell:
        return shells();
    case Value::order:
        return orders();
    case Value::subcommand:
        return visibleSubcommandNames();
    case Value::wordList:
        return wordLists();
    case Value::group:
    case Value::commandName:
    case Value::file:
    case Value::none:
    case Value::count:
    case Value::text:
    case Value::word:
        break;
    }
    return {};
}

// The visible subcommands followed by --help and --version: what the first word can be.
QString firstWords() {
    QStringList words = visibleSubcommandNames();
    for (const Option option : programOptions())
        words.append(u"--"_s + syntaxOf(option).longName);
    return words.join(u' ');
}

// How each shell asks the program for the lines it completes: the catalog's command names, the
// library's group names. COLUMNS is dropped so that no name comes back cut to a terminal's width.
const QString commandNamesQuery = u"list --names"_s;
// Answered by words() in ConsoleApp.cpp, which accepts no list but `groups`; the two spellings
// must change together.
const QString groupNamesQuery = u"__words groups"_s;

// --- bash ---

QString bashWords(const QString& words) {
    // `$cur` is the local variable of _toolgrove in the script. compgen splits the list at
    // whitespace, so this suits single words; names that may hold spaces go through
    // _toolgrove_lines.
    return uR"(mapfile -t COMPREPLY < <(compgen -W "%1" -- "$cur"))"_s.arg(words);
}

// What completes a value of this kind, or nothing (no completion) for free text and numbers.
QString bashValue(Value value) {
    switch (value) {
    case Value::group:
        return u"_toolgrove_lines "_s + groupNamesQuery;
    case Value::commandName:
        return u"_toolgrove_lines "_s + commandNamesQuery;
    case Value::file:
        return uR"(compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$cur"))"_s;
    default:
        break;
    }
    const QStringList words = fixedWords(value);
    return words.isEmpty() ? QString() : bashWords(words.join(u' '));
}

// The arms of `case $prev in`, reached when the word before the cursor is an option that takes a
// value. An option spelled -n and --limit gets the pattern `-n | --limit)`. Each arm returns, so
// the subcommand's options are not offered in place of the value.
QString bashOptionValues() {
    QString cases;
    QStringList silent; // options whose value is free text or a number
    for (const OptionSyntax& option : options()) {
        if (option.value == Value::none)
            continue;
        const QString action = bashValue(option.value);
        if (action.isEmpty())
            silent += spellings(option.option);
        else
            cases += u"    %1)\n        %2\n        return ;;\n"_s.arg(spellings(option.option).join(u" | "_s), action);
    }
    // Free-text options share one arm that returns with COMPREPLY empty. It is left out when there
    // are none, because an arm without a pattern is a bash syntax error.
    if (!silent.isEmpty())
        cases += u"    %1)\n        return ;;\n"_s.arg(silent.join(u" | "_s));
    return cases;
}

// The arms of the case on COMP_WORDS[1]. They set `options` and do not return, since the
// template's last test uses that variable once the word starts with a dash. Hidden subcommands get
// no arm and end in the template's `*)`, which offers nothing.
QString bashSubcommands() {
    QString cases;
    for (const SubcommandSyntax& command : subcommands()) {
        if (command.hidden)
            continue;
        QStringList optionWords;
        for (const Option option : optionsOf(command))
            optionWords.append(u"--"_s + syntaxOf(option).longName);
        // An argument is completed where no option is being typed and, for a single argument, only
        // right after the subcommand.
        QString argument = bashValue(command.argument);
        // The braces hold an action of several commands together: the file action contains a `;`,
        // and without them its second half would run whatever the tests before it said.
        if (!argument.isEmpty())
            argument = (command.maxArguments == 1 ? u"[[ $cur == -* ]] || ((COMP_CWORD != 2)) || { %1; }"_s
                                                  : u"[[ $cur == -* ]] || { %1; }"_s)
                           .arg(argument);
        cases += u"    %1)\n        options=\"%2\"\n"_s.arg(command.name, optionWords.join(u' '));
        if (!argument.isEmpty())
            cases += u"        "_s + argument + u'\n';
        cases += u"        ;;\n"_s;
    }
    return cases;
}

// --- zsh ---

// Inside single quotes of a zsh script.
QString zshQuoted(QString text) {
    // Single quotes in zsh have no escape, so a quote closes the string, adds an escaped quote and
    // opens it again: it's becomes 'it'\''s'.
    return u'\'' + text.replace(u'\'', u"'\\''"_s) + u'\'';
}

// The explanation of an option in brackets, where "]" and ":" would end a part early.
QString zshExplained(QString text) {
    // Backslashes are doubled first; later, the ones just put before "]" and ":" would be doubled
    // too. The text a:b] becomes a\:b\].
    return text.replace(u'\\', u"\\\\"_s).replace(u']', u"\\]"_s).replace(u':', u"\\:"_s);
}

// The action part of an _arguments entry. The two _toolgrove_ functions are defined in the
// template of zsh(), and fixed words become a list such as (bash zsh fish). Free text gives an
// empty string.
QString zshAction(Value value) {
    switch (value) {
    case Value::group:
        return u"_toolgrove_groups"_s;
    case Value::commandName:
        return u"_toolgrove_names"_s;
    case Value::file:
        return u"_files"_s;
    default:
        break;
    }
    const QStringList words = fixedWords(value);
    return words.isEmpty() ? QString() : u'(' + words.join(u' ') + u')';
}

// What a positional argument is called in the completion list's heading.
QString zshArgumentName(Value value) {
    switch (value) {
    case Value::commandName:
        return u"命令"_s;
    case Value::word:
        return u"词"_s;
    case Value::file:
        return u"文件"_s;
    case Value::shell:
        return u"shell"_s;
    case Value::subcommand:
        return u"子命令"_s;
    default:
        return u"参数"_s;
    }
}

// One option or argument of zsh's _arguments, for example '(-n --limit)'{-n,--limit}'[最多列出这么多个]:数量:'.
QString zshOption(Option option) {
    const OptionSyntax& entry = syntaxOf(option);
    const QStringList names = spellings(option);
    QString rest = u'[' + zshExplained(entry.help) + u']';
    // For free text the action is empty and the entry ends with the colon after the value's name,
    // so zsh asks for a value without suggesting one.
    if (entry.value != Value::none)
        rest += u':' + entry.valueName + u':' + zshAction(entry.value);
    // The exclusion (- *) stops zsh from offering other options or arguments once --help or
    // --version is on the line.
    if (option == Option::help || option == Option::version)
        return zshQuoted(u"(- *)"_s) + u'{' + names.join(u',') + u'}' + zshQuoted(rest);
    if (names.size() == 1)
        return zshQuoted(names.constFirst() + rest);
    // The braces stay outside the quotes so that zsh expands them into one entry per spelling; the
    // list in parentheses keeps the other spelling from being offered after the first is used.
    return zshQuoted(u'(' + names.join(u' ') + u')') + u'{' + names.join(u',') + u'}' + zshQuoted(rest);
}

// Entries for the `subcommands` array, in the name:description form that _describe reads.
QString zshSubcommandList() {
    QString lines;
    for (const SubcommandSyntax& command : subcommands()) {
        if (!command.hidden)
            lines += u"        "_s + zshQuoted(command.name + u':' + command.help) + u'\n';
    }
    return lines;
}

// The arms of `case $words[1] in`. The `*::` entry of the outer _arguments call cuts `words` down
// to the part from the subcommand on, so position 1 here is the subcommand's first argument.
QString zshSubcommands() {
    QString cases;
    for (const SubcommandSyntax& command : subcommands()) {
        if (command.hidden)
            continue;
        QStringList zshArguments;
        for (const Option option : optionsOf(command))
            zshArguments.append(zshOption(option));
        if (command.argument != Value::none) {
            // "1" stands for a single argument and "*" for every remaining one. A lone space as
            // the action shows the heading but offers no matches.
            const QString position = command.maxArguments == 1 ? u"1"_s : u"*"_s;
            const QString action = zshAction(command.argument);
            zshArguments.append(zshQuoted(position + u':' + zshArgumentName(command.argument) + u':' +
                                   (action.isEmpty() ? u" "_s : action)));
        }
        cases += u"        %1)\n            _arguments -s \\\n                %2 ;;\n"_s.arg(
            command.name, zshArguments.join(u" \\\n                "_s));
    }
    return cases;
}

// --- fish ---

// Inside single quotes of a fish script, where only \\ and \' are escapes.
QString fishQuoted(QString text) {
    // Backslashes go first, or the one added before a quote would itself be doubled: it's becomes
    // 'it\'s'.
    return u'\'' + text.replace(u'\\', u"\\\\"_s).replace(u'\'', u"\\'"_s) + u'\'';
}

// The arguments of `complete` that offer a value of this kind; nothing for free text and numbers.
QString fishValue(Value value) {
    switch (value) {
    case Value::group:
        // The quotes keep the command substitution from running while the script loads; fish
        // evaluates it when completing and takes each output line as one candidate.
        return u"-a "_s + fishQuoted(u"(env -u COLUMNS toolgrove "_s + groupNamesQuery + u" 2>/dev/null)"_s);
    case Value::commandName:
        return u"-a "_s + fishQuoted(u"(env -u COLUMNS toolgrove "_s + commandNamesQuery + u" 2>/dev/null)"_s);
    case Value::file:
        return u"-F"_s;
    default:
        break;
    }
    const QStringList words = fixedWords(value);
    return words.isEmpty() ? QString() : u"-a "_s + fishQuoted(words.join(u' '));
}

// One `complete` line for an option, where `condition` says when it applies.
QString fishOption(Option option, const QString& condition) {
    // The condition is quoted as one word because it may contain a space, as in
    // `__fish_seen_subcommand_from list`.
    const OptionSyntax& entry = syntaxOf(option);
    QString line = u"complete -c toolgrove -n "_s + fishQuoted(condition);
    if (!entry.shortName.isNull())
        line += u" -s "_s + entry.shortName;
    line += u" -l "_s + entry.longName;
    if (entry.value != Value::none) {
        const QString values = fishValue(entry.value);
        // Both flags demand a value. -x also rules out file names, so the file kind takes -r
        // together with the -F from fishValue().
        line += entry.value == Value::file ? u" -r "_s + values : u" -x"_s + (values.isEmpty() ? QString() : u' ' + values);
    }
    return line + u" -d "_s + fishQuoted(entry.help) + u'\n';
}

// Subcommands and program options are offered while no subcommand has been typed; options and
// arguments of a subcommand apply once its name is on the line.
QString fishLines() {
    QString lines;
    for (const SubcommandSyntax& command : subcommands()) {
        if (!command.hidden) {
            lines += u"complete -c toolgrove -n __fish_use_subcommand -a %1 -d %2\n"_s.arg(command.name,
                                                                                         fishQuoted(command.help));
        }
    }
    for (const Option option : programOptions())
        lines += fishOption(option, u"__fish_use_subcommand"_s);
    for (const SubcommandSyntax& command : subcommands()) {
        if (command.hidden)
            continue;
        const QString condition = u"__fish_seen_subcommand_from "_s + command.name;
        for (const Option option : optionsOf(command))
            lines += fishOption(option, condition);
        const QString argument = fishValue(command.argument);
        if (!argument.isEmpty())
            lines += u"complete -c toolgrove -n %1 %2\n"_s.arg(fishQuoted(condition), argument);
    }
    return lines;
}

} // namespace

QString bash() {
    return uR"script(# bash completion for toolgrove
# Enable it with this line in ~/.bashrc:  eval "$(toolgrove completion bash)"
_toolgrove_lines() {
    # The lines that "toolgrove ARGUMENTS..." prints and that begin with the word being completed.
    local line quoted
    while IFS= read -r line; do
        printf -v quoted '%q' "$line"
        [[ $line == "$cur"* || $quoted == "$cur"* ]] && COMPREPLY+=("$quoted")
    done < <(env -u COLUMNS toolgrove "$@" 2>/dev/null)
}
_toolgrove() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} options
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        @FIRST@
        return
    fi
    case $prev in
@VALUES@    esac
    case ${COMP_WORDS[1]} in
@SUBCOMMANDS@    *)
        return ;;
    esac
    [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}
complete -F _toolgrove toolgrove
)script"_s.replace(u"@FIRST@"_s, bashWords(firstWords()))
        .replace(u"@VALUES@"_s, bashOptionValues())
        .replace(u"@SUBCOMMANDS@"_s, bashSubcommands());
}

// The outer _arguments call handles the first word and sets `state`; the argument state then runs
// the subcommand's own entries. The (f) flag splits the program's output at line ends only, which
// keeps names with spaces whole. At the end, a file autoloaded from $fpath runs the completion at
// once, while a sourced one registers it with compdef.
QString zsh() {
    QStringList programArguments;
    for (const Option option : programOptions())
        programArguments.append(zshOption(option));
    return uR"script(#compdef toolgrove
# zsh completion for toolgrove
# Enable it with this line in ~/.zshrc, after compinit:  source <(toolgrove completion zsh)
# or save the output as _toolgrove in a folder of $fpath.
_toolgrove() {
    local curcontext=$curcontext state state_descr line
    typeset -A opt_args
    local -a subcommands
    subcommands=(
@SUBCOMMAND_LIST@    )
    _arguments -C \
        @PROGRAM_OPTIONS@ \
        '1:子命令:->subcommand' \
        '*::参数:->argument'
    case $state in
    subcommand)
        _describe -t commands '子命令' subcommands ;;
    argument)
        curcontext=${curcontext%:*:*}:toolgrove-$words[1]:
        case $words[1] in
@SUBCOMMANDS@        esac ;;
    esac
}
# _arguments calls these with the options for compadd.
_toolgrove_names() {
    local -a names
    names=(${(f)"$(env -u COLUMNS toolgrove @NAMES@ 2>/dev/null)"})
    compadd "$@" -a names
}
_toolgrove_groups() {
    local -a groups
    groups=(${(f)"$(env -u COLUMNS toolgrove @GROUPS@ 2>/dev/null)"})
    compadd "$@" -a groups
}
@PROMPT_FUNCTIONS@if [[ $zsh_eval_context[-1] == loadautofunc ]]; then
    _toolgrove "$@"
else
    compdef _toolgrove toolgrove
@PROMPT_REGISTRATION@fi
)script"_s.replace(u"@SUBCOMMAND_LIST@"_s, zshSubcommandList())
        .replace(u"@PROGRAM_OPTIONS@"_s, programArguments.join(u" \\\n        "_s))
        .replace(u"@SUBCOMMANDS@"_s, zshSubcommands())
        .replace(u"@NAMES@"_s, commandNamesQuery)
        .replace(u"@GROUPS@"_s, groupNamesQuery)
        .replace(u"@PROMPT_FUNCTIONS@"_s, PromptCompletion::zshFunctions())
        .replace(u"@PROMPT_REGISTRATION@"_s, PromptCompletion::zshRegistration());
}

// The -f line turns file names off for the whole program; entries for file values bring them back
// with -F. The prompt completion lines come last.
QString fish() {
    return uR"script(# fish completion for toolgrove
# Enable it with this line in ~/.config/fish/config.fish:  toolgrove completion fish | source
# or save the output as ~/.config/fish/completions/toolgrove.fish
complete -c toolgrove -f
)script"_s + fishLines() + PromptCompletion::fish();
}

} // namespace CompletionScripts
