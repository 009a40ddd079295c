// Command names with their Chinese purposes at the prompt against the same shell completing the
// names alone, with 5,000 commands on PATH: zsh times each completion inside an interactive session
// (a widget around complete-word, driven through a pseudo-terminal), fish answers `complete -C` in a
// loop. Both modes alternate in the same run. bash's `compgen -c`, which cannot show descriptions,
// is printed beside them.
#include "BenchSupport.h"

#include "LibraryState.h"
#include "PromptPurposes.h"
#include "Reference.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

constexpr qsizetype commandCount = 5000;
constexpr int zshRounds = 15;
constexpr int fishRounds = 7;
constexpr int fishLoops = 20;
constexpr double goal = 2.0;
// Prefixes with many, some and few matches among the names.
const QStringList prefixes{u"gi"_s, u"py"_s, u"zs"_s, u"ls"_s, u"ap"_s, u"x"_s};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString output(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30 * 60 * 1000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Inside the measured zsh: the completion script, and Ctrl-T completing while it logs the time.
const QByteArray zshSetup = R"zsh(PS1='> '; LISTMAX=100000; COLUMNS=160; LINES=2000; setopt nobeep
zmodload zsh/datetime
autoload -Uz compinit && compinit -u -D
source $BENCH_SCRIPT
_bench_complete() {
    local started=$EPOCHREALTIME
    zle complete-word
    print -r -- "$BENCH_MODE $(( (EPOCHREALTIME - started) * 1000 ))" >> $BENCH_LOG
}
zle -N _bench_complete
bindkey '^T' _bench_complete
bench_mode() { BENCH_MODE=$1; zstyle ':toolgrove:*' describe-commands $2 }
)zsh";

// Drives the measured zsh through a pseudo-terminal: one completion at a time, read to its end.
const QByteArray zshDriver = R"zsh(zmodload zsh/zpty
local setup=$1 rounds=$2 out i=0
shift 2
zpty -b bench "/usr/bin/env -i HOME=$BENCH_HOME XDG_DATA_HOME=$BENCH_HOME PATH=$BENCH_PATH TERM=dumb LANG=C.UTF-8 BENCH_SCRIPT=$BENCH_SCRIPT BENCH_LOG=$BENCH_LOG $BENCH_ZSH -f -i"
zpty -w bench "source ${(q)setup}"
zpty -w bench 'print -r -- RE""ADY'
zpty -r bench out '*READY*'
for round in {1..$rounds}; do
    for prefix in "$@"; do
        local -a modes=(described plain)
        (( round % 2 )) && modes=(plain described)
        for mode in $modes; do
            (( i++ ))
            zpty -w bench "bench_mode $mode ${${mode:#plain}:+yes}${${mode:#described}:+no}"
            zpty -n -w bench "$prefix"$'\x14\x15'
            zpty -w bench "print -r -- M\"\"$i"
            zpty -r bench out "*M$i"$'\r*'
        done
    done
done
zpty -d bench
)zsh";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString toolgrove = QStringLiteral(TOOLGROVE_BINARY);
    const QString zsh = QStandardPaths::findExecutable(u"zsh"_s);
    const QString fish = QStandardPaths::findExecutable(u"fish"_s);
    const QString bash = QStandardPaths::findExecutable(u"bash"_s);
    if (zsh.isEmpty() || bash.isEmpty())
        qFatal("zsh and bash are needed (scripts/setup.sh)");
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");

    // 5,000 commands named and described as the bundled library describes them.
    const QString bin = folder.filePath(u"bin"_s);
    const QString data = folder.filePath(u"data"_s);
    QDir().mkpath(bin);
    QDir().mkpath(data + u"/Toolgrove"_s);
    QStringList names = Reference::bundled().keys();
    // Names that are files of their own (not ".", ":" or "[", which the shells know as builtins).
    names.removeIf([](const QString& name) {
        return !name.front().isLetterOrNumber() || name.contains(u'/') || name.contains(u':');
    });
    std::sort(names.begin(), names.end());
    names = names.first(std::min(commandCount, names.size()));
    QList<CommandRecord> catalog;
    for (const QString& name : std::as_const(names)) {
        writeFile(QDir(bin).filePath(name), "#!/bin/sh\n");
        QFile::setPermissions(QDir(bin).filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        catalog.append(CommandRecord::make(name, {bin + u'/' + name}, std::nullopt, std::nullopt, false));
    }
    const QByteArray purposes = PromptPurposes::render(catalog, LibraryState());
    writeFile(data + u"/Toolgrove/"_s + PromptPurposes::fileName, purposes);
    print(u"prompt: %1 commands on PATH, %2 of them described; prefixes %3"_s.arg(names.size())
              .arg(purposes.count('\n'))
              .arg(prefixes.join(u' ')));

    // zsh, each completion timed inside the session.
    const QString zshScript = folder.filePath(u"toolgrove.zsh"_s);
    writeFile(zshScript, output(toolgrove, {u"completion"_s, u"zsh"_s}).toUtf8());
    const QString setup = folder.filePath(u"setup.zsh"_s);
    const QString driver = folder.filePath(u"driver.zsh"_s);
    const QString log = folder.filePath(u"zsh.log"_s);
    writeFile(setup, zshSetup);
    writeFile(driver, zshDriver);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"BENCH_HOME"_s, data);
    environment.insert(u"BENCH_PATH"_s, bin);
    environment.insert(u"BENCH_SCRIPT"_s, zshScript);
    environment.insert(u"BENCH_LOG"_s, log);
    environment.insert(u"BENCH_ZSH"_s, zsh);
    output(zsh, QStringList{u"-f"_s, driver, setup, QString::number(zshRounds)} + prefixes, environment);
    QFile logFile(log);
    logFile.open(QIODevice::ReadOnly);
    QHash<QString, QList<double>> zshTimes;
    const QStringList entries = QString::fromUtf8(logFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The first round fills the caches of both modes.
    for (qsizetype i = 2 * prefixes.size(); i < entries.size(); ++i) {
        const QStringList parts = entries[i].split(u' ');
        zshTimes[parts.value(0)].append(parts.value(1).toDouble());
    }
    const double zshDescribed = median(zshTimes.value(u"described"_s));
    const double zshPlain = median(zshTimes.value(u"plain"_s));

    // bash cannot describe: its compgen -c over the same PATH, per completion.
    const int bashCalls = 200;
    qputenv("PATH", QFile::encodeName(bin));
    const QString bashLoop = u"for ((i = 0; i < %1; i++)); do for p in %2; do compgen -c $p >/dev/null; done; done"_s.arg(
        bashCalls / prefixes.size()).arg(prefixes.join(u' '));
    QList<double> bashTimes;
    for (int i = 0; i < 5; ++i)
        bashTimes.append(run({{bash, u"--norc"_s, u"-c"_s, bashLoop}}).wall * 1000 / bashCalls);
    print(u"  zsh: %1 ms with purposes, %2 ms names only (median per completion, %3 completions each); "
          "bash compgen -c: %4 ms"_s.arg(zshDescribed, 0, 'f', 2)
              .arg(zshPlain, 0, 'f', 2)
              .arg(zshTimes.value(u"plain"_s).size())
              .arg(median(bashTimes), 0, 'f', 2));
    printRatio(u"prompt"_s, u"zsh completion, 5,000 commands, with vs without purposes"_s, zshDescribed, zshPlain, goal,
               u"ms"_s);

    // fish: `complete -C` in a loop, whole processes; without purposes it describes nothing at all.
    if (!fish.isEmpty()) {
        const QString fishScript = folder.filePath(u"toolgrove.fish"_s);
        writeFile(fishScript, output(toolgrove, {u"completion"_s, u"fish"_s}).toUtf8());
        qputenv("HOME", QFile::encodeName(data));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(data));
        const QString loop =
            u"set -l n 0; while test $n -lt %1; set n (math $n + 1); for p in %2; complete -C $p >/dev/null; end; end"_s
                .arg(fishLoops)
                .arg(prefixes.join(u' '));
        const QString described = u"source %1; set -g toolgrove_describe_commands yes; %2"_s.arg(fishScript, loop);
        const QString plain = u"source %1; function __fish_describe_command; end; %2"_s.arg(fishScript, loop);
        QList<double> withPurposes, namesOnly;
        const double completions = fishLoops * prefixes.size();
        for (int i = 0; i < fishRounds; ++i) {
            withPurposes.append(run({{fish, u"-c"_s, described}}).wall * 1000 / completions);
            namesOnly.append(run({{fish, u"-c"_s, plain}}).wall * 1000 / completions);
        }
        print(u"  fish: %1 ms with purposes, %2 ms names only (per completion, whole processes)"_s
                  .arg(median(withPurposes), 0, 'f', 2)
                  .arg(median(namesOnly), 0, 'f', 2));
        printRatio(u"prompt"_s, u"fish completion, 5,000 commands, with vs without purposes"_s, median(withPurposes),
                   median(namesOnly), goal, u"ms"_s);
    } else {
        print(u"  fish is not installed: its figure is left out"_s);
    }
    return 0;
}
