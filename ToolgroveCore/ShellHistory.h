#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <stop_token>

// Reads the shells' history files to learn which commands the user runs, and how often. Only the
// counts of command names leave this module; the lines themselves are never kept.
//
// A command word is the first word of every simple command of a line: at its start and after |,
// ||, &&, ;, &, a parenthesis, a backquote or $(, skipping variable assignments, reserved words
// (if, then, do, ! ...) and the runners sudo, env, time, nohup and exec with their options.
namespace ShellHistory {

enum class Format {
    // bash and zsh: one command a line. zsh's extended lines (": start:duration;command") and bash's
    // time stamps ("#1700000000") are understood; a line that ends in a backslash goes on in the next.
    lines,
    // fish: "- cmd: " entries whose newlines are written as \n.
    fish,
};

struct Source {
    QString path;
    Format format = Format::lines;
    // A file of zsh's: it writes some bytes of non-ASCII text as a marker byte and a changed byte,
    // and a line break inside an entry as a backslash before it.
    bool metafied = false;

    bool operator==(const Source&) const = default;
};

// The newest part of a file that is read: older entries beyond it are not counted.
inline constexpr qint64 maxBytesPerFile = 8 << 20;

// The history files of bash, zsh and fish, as the shells choose them: HISTFILE (for the user's
// login shell), ~/.bash_history, zsh's files in ZDOTDIR (else the home folder) and fish's file in
// the data folder. Each path once; files that do not exist are listed too.
QList<Source> sourcesFrom(const QString& home, const QString& histfile, const QString& zdotdir,
                          const QString& xdgDataHome, const QString& loginShell);
// sourcesFrom() with this process's environment.
QList<Source> defaultSources();

// The command words of one command (which may span lines), in order.
QStringList commandWords(QStringView command);

// The command words of every entry of a history file's content, in order.
QStringList commandWordsOf(const QByteArray& content, const Source& source);

// What reading the sources found: counts per wanted name and the files that were read.
struct Counts {
    QHash<QString, qint64> counts;
    QStringList readFiles;
};

// Counts the command words of the newest maxBytesPerFile of each source that name one of `wanted`.
// A missing or unreadable file, one that is not a regular file and one that looks binary are
// skipped; reading stops where the deadline passes or a stop is requested, with what was counted so far.
Counts count(const QList<Source>& sources, const QSet<QString>& wanted, const QDeadlineTimer& deadline,
             std::stop_token stop = {});

} // namespace ShellHistory
