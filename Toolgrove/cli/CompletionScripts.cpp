#include "cli/CompletionScripts.h"

#include "CommandCategory.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace CompletionScripts {

namespace {

QString categoryWords() {
    QStringList words;
    for (CommandCategory category : CommandCategories::allCases)
        words.append(rawValue(category));
    return words.join(u' ');
}

} // namespace

QString bash() {
    return uR"script(# bash completion for toolgrove
# Enable it with this line in ~/.bashrc:  eval "$(toolgrove completion bash)"
_toolgrove() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local filters="--json --names --limit --category --source --favorites --group --help"
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "what search list scan export import completion --help --version" -- "$cur")
        return
    fi
    case $prev in
    --category)
        mapfile -t COMPREPLY < <(compgen -W "@CATEGORIES@" -- "$cur")
        return ;;
    --limit | -n | --source | --group)
        return ;;
    esac
    case ${COMP_WORDS[1]} in
    what)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--long --json --help" -- "$cur")
        else
            local name
            while IFS= read -r name; do
                [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
            done < <(toolgrove list --names 2>/dev/null)
        fi ;;
    search | list)
        [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "$filters" -- "$cur") ;;
    export | import)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    completion)
        ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "bash zsh" -- "$cur") ;;
    esac
}
complete -F _toolgrove toolgrove
)script"_s.replace(u"@CATEGORIES@"_s, categoryWords());
}

QString zsh() {
    return uR"script(#compdef toolgrove
# zsh completion for toolgrove
# Enable it with this line in ~/.zshrc, after compinit:  source <(toolgrove completion zsh)
# or save the output as _toolgrove in a folder of $fpath.
_toolgrove() {
    local -a subcommands filters
    subcommands=(
        'what:每个命令的中文用途、分类和来源'
        'search:按名称、用途、分类、来源或路径搜索'
        'list:列出命令'
        'scan:立即扫描本机命令'
        'export:导出自己的命令说明'
        'import:导入说明库'
        'completion:输出命令补全脚本'
    )
    filters=(
        '--json[以 JSON 输出]'
        '--names[只输出命令名]'
        '(-n --limit)'{-n,--limit}'[最多列出的数量]:数量:'
        '--category[只列此分类]:分类:(@CATEGORIES@)'
        '--source[只列来源含此文本的命令]:来源:'
        '--favorites[只列收藏的命令]'
        '--group[只列此分组的命令]:分组:'
        '(- *)'{-h,--help}'[显示帮助]'
    )
    if (( CURRENT == 2 )); then
        _describe -t commands '子命令' subcommands
        return
    fi
    local subcommand=$words[2]
    shift 1 words
    (( CURRENT-- ))
    case $subcommand in
    what)
        _arguments -s \
            '(-l --long)'{-l,--long}'[另列路径、分组、收藏和手册位置]' \
            '--json[以 JSON 输出]' \
            '(- *)'{-h,--help}'[显示帮助]' \
            '*:命令:_toolgrove_names' ;;
    search)
        _arguments -s $filters '*:词:' ;;
    list)
        _arguments -s $filters ;;
    export | import)
        _arguments '1:说明库文件:_files' ;;
    completion)
        _arguments '1:shell:(bash zsh)' ;;
    esac
}
_toolgrove_names() {
    local -a names
    names=(${(f)"$(toolgrove list --names 2>/dev/null)"})
    compadd -a names
}
if [[ $zsh_eval_context[-1] == loadautofunc ]]; then
    _toolgrove "$@"
else
    compdef _toolgrove toolgrove
fi
)script"_s.replace(u"@CATEGORIES@"_s, categoryWords());
}

} // namespace CompletionScripts
