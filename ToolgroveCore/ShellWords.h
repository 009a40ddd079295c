#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reads one command line the way a POSIX shell cuts it into words, without expanding or running
// anything: quotes and backslashes are taken away from the words, substitutions ($(...), `...`,
// ${...}, <(...)) stay inside their word as written, and operators are tokens of their own. Used to
// check the example lines of the description library, which are shown and copied, never run.
namespace ShellWords {

struct Token {
    enum class Kind {
        word,
        control,     // | || & && ; ;; |& ( )
        redirection, // < > >> << <<< <& >& <> >| &> &>>, with the file descriptor before it ("2>")
    };
    Kind kind = Kind::word;
    QString text; // a word without its quoting; an operator as written

    bool operator==(const Token&) const = default;
};

// The tokens of `line`, or nothing when the line is not a complete list of words: a quote or a
// substitution left open, a backslash at the very end, a parenthesis closed that was never opened or
// opened and never closed. A comment (a word starting with #) ends the line.
std::optional<QList<Token>> split(QStringView line);

// The simple commands of a split line in order: the words between control operators, with every
// redirection and the word it names left out.
QList<QStringList> commands(const QList<Token>& tokens);

} // namespace ShellWords
