/*
 * Produces the shell code that shows purposes beside command names while completing in zsh and
 * fish. The C++ side only fills the folder and file name into fixed scripts; reading, caching and
 * matching happen later in the user's shell. For zsh the work is split in two: the registration
 * remembers the completer already in place, and the functions fall back to it. Both shells keep
 * what they read in global variables until the file's stamp changes.
 */
#include "cli/PromptCompletion.h"

#include "PromptPurposes.h"

using namespace Qt::Literals::StringLiterals;

namespace PromptCompletion {

namespace {

// The data folder as the shell finds it, the same rule the program follows.
#ifdef Q_OS_MACOS
const QString zshFolder = u"$HOME/Library/Application Support/Toolgrove"_s;
// The tilde stands outside the quotes so that fish expands it, while the rest is quoted because of
// its blank.
const QString fishFolder = u"set -l folder ~/'Library/Application Support/Toolgrove'"_s;
#else
// The ":-" form takes the fallback when the variable is unset or empty. The script puts this text
// inside double quotes, so a blank in the path does no harm.
const QString zshFolder = u"${XDG_DATA_HOME:-$HOME/.local/share}/Toolgrove"_s;
// Two script lines, the second indented to match the place it is inserted. The "[1]" asks for an
// element, since fish would expand an empty list joined to a path to nothing.
const QString fishFolder =
    u"set -l folder ~/.local/share/Toolgrove\n    set -q XDG_DATA_HOME[1]; and set folder $XDG_DATA_HOME/Toolgrove"_s;
#endif

} // namespace

// The file is flattened into alternating names and purposes, so each line must hold exactly one
// tab: "ls<tab>x" and "cp<tab>y" become ls, x, cp, y. An extra tab would shift every later pair.
// The style is tested before the file is touched, so nothing is read while the feature is off.
// Before the previous completer runs, local tables hide the shell's own `commands` and `builtins`;
// without them, described names would be offered twice.
QString zshFunctions() {
    return uR"script(# Chinese purposes beside command names at the prompt. Off until asked for, in ~/.zshrc:
#     zstyle ':toolgrove:*' describe-commands yes
# They come from the purposes file that every scan writes; completing starts no program.
_toolgrove_read_purposes() {
    local file="@FOLDER@/@FILE@"
    zmodload -F zsh/stat b:zstat 2>/dev/null || return 1
    local -A file_status
    zstat -H file_status -- "$file" 2>/dev/null || return 1
    local stamp="$file_status[inode]:$file_status[mtime]:$file_status[size]"
    [[ $stamp == "$_toolgrove_purposes_stamp" ]] && return 0
    local -a lines
    lines=(${(f)"$(<$file)"})
    typeset -gA _toolgrove_purpose
    _toolgrove_purpose=("${(@ps:\t:)${(pj:\t:)lines}}")
    typeset -g _toolgrove_purposes_stamp=$stamp
}
_toolgrove_command_names() {
    local previous=${_toolgrove_previous_command_completion:-_autocd}
    if ! zstyle -t ':toolgrove:prompt' describe-commands || [[ $PREFIX == */* ]] || ! _toolgrove_read_purposes; then
        $previous "$@"
        return
    fi
    # The described names that this shell can run, and what else it can run; worked out again only
    # when the purposes or the shell's commands change.
    local key="$_toolgrove_purposes_stamp:${#commands}:${#builtins}"
    if [[ $key != "$_toolgrove_offered_key" ]]; then
        local -a available here
        available=(${(k)commands} ${(k)builtins})
        here=(${(k)_toolgrove_purpose:*available})
        typeset -ga _toolgrove_offered _toolgrove_other_commands _toolgrove_other_builtins
        _toolgrove_offered=()
        local name
        for name in $here; do
            _toolgrove_offered+=("$name:$_toolgrove_purpose[$name]")
        done
        _toolgrove_other_commands=(${(k)commands:|here})
        _toolgrove_other_builtins=(${(k)builtins:|here})
        typeset -g _toolgrove_offered_key=$key
    fi
    # Describing only the names that begin with what is typed keeps a short word quick. When
    # matchers, patterns or corrections may match more loosely, all of them go to the matching.
    local -a offered
    local matcher
    if [[ -n $_matcher$compstate[pattern_match]$_comp_correct ]] ||
        zstyle -s ":completion:${curcontext}:commands" matcher matcher; then
        offered=("${_toolgrove_offered[@]}")
    else
        offered=("${(M)_toolgrove_offered[@]:#${~${(b)${(Q)PREFIX}}}*}")
    fi
    local ret=1
    _describe -t commands '命令' offered && ret=0
    # Then everything else the shell offers here, without the names just described.
    local -hA commands builtins
    commands=(${_toolgrove_other_commands:^_toolgrove_other_commands})
    builtins=(${_toolgrove_other_builtins:^_toolgrove_other_builtins})
    $previous "$@" && ret=0
    return ret
}
)script"_s.replace(u"@FOLDER@"_s, zshFolder)
        .replace(u"@FILE@"_s, PromptPurposes::fileName);
}

// Does nothing until zsh's completion system has set up `_comps`. The second test makes repeated
// runs harmless: otherwise our function would be stored as its own predecessor and call itself
// without end.
QString zshRegistration() {
    return uR"script(    if (( $+_comps )) && [[ ${_comps[-command-]} != _toolgrove_command_names ]]; then
        typeset -g _toolgrove_previous_command_completion=${_comps[-command-]:-_autocd}
        compdef _toolgrove_command_names -command-
    fi
)script"_s;
}

// The original fish function is copied under another name before being replaced, and only once, so
// sourcing the script again cannot copy the replacement over it. Typing "git" loads just the lines
// starting with "g" into their own variable; a character without matches is remembered as an empty
// list. When the modification time changes, all these variables are erased first and the new stamp
// set afterwards, because the stamp's own name matches the erased pattern.
QString fish() {
    return uR"script(# Chinese purposes beside command names at the prompt. Off until asked for:
#     set -U toolgrove_describe_commands yes
# They come from the purposes file that every scan writes; completing starts no program.
if not functions -q __toolgrove_shell_describe_command; and functions -q __fish_describe_command
    functions --copy __fish_describe_command __toolgrove_shell_describe_command
end
function __fish_describe_command
    @FOLDER@
    set -l file $folder/@FILE@
    if not set -q toolgrove_describe_commands[1]; or not test -r $file
        functions -q __toolgrove_shell_describe_command; and __toolgrove_shell_describe_command $argv
        return
    end
    # The lines of each first character are kept once read, until the file changes.
    set -l stamp (path mtime -- $file)
    if test "$stamp" != "$__toolgrove_purposes_stamp"
        set -l kept (set -n | string match -- '__toolgrove_purposes_*')
        set -q kept[1]; and set -e $kept
        set -g __toolgrove_purposes_stamp $stamp
    end
    set -l first (string sub -l 1 -- "$argv[1]")
    set -l bucket __toolgrove_purposes_(string escape --style=var -- "$first")
    if not set -q $bucket
        set -g $bucket (string match -r -- '^'(string escape --style=regex -- "$first")'[^\t]*\t.+' <$file)
    end
    string match -r -- '^'(string escape --style=regex -- "$argv[1]")'[^\t]*\t.+' $$bucket
end
)script"_s.replace(u"@FOLDER@"_s, fishFolder)
        .replace(u"@FILE@"_s, PromptPurposes::fileName);
}

} // namespace PromptCompletion
