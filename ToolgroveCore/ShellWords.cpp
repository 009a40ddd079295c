/*
 * Cuts a command line into word and operator tokens in one left-to-right pass, then groups those
 * tokens into simple commands. split() builds the current word piece by piece and closes it at a
 * blank, an operator or the end; commands() works only on the token list it returns. The skip
 * functions never build text: each takes an index just past an opening mark and returns the index
 * just past its closing one, or nothing when it is left open. split() uses them to copy a
 * substitution verbatim, and passes their failure on by giving no tokens for the whole line.
 */
#include "ShellWords.h"

#include <algorithm>
#include <array>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace ShellWords {

namespace {

// Longest first, so that ">>" is not read as two ">".
constexpr std::array<std::u16string_view, 21> operators{
    u"&>>", u"<<<", u"&&", u"||", u";;", u"|&", u">>", u"<<", u"<&", u">&", u"<>",
    u">|",  u"&>",  u"|",  u"&",  u";",  u"<",  u">",  u"(",  u")",  u"\n",
};

// A newline is not a blank here: it separates commands, so it has to come out as an operator
// token.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool startsOperator(QChar c) {
    return c == u'|' || c == u'&' || c == u';' || c == u'<' || c == u'>' || c == u'(' || c == u')' || c == u'\n';
}

// Looks anywhere in the operator, so "&>" and "&>>" count as redirections although they begin with
// "&".
bool isRedirection(std::u16string_view op) {
    return op.find(u'<') != std::u16string_view::npos || op.find(u'>') != std::u16string_view::npos;
}

// Declared ahead because quotes and substitutions nest in each other: skipNested() calls
// skipDoubleQuoted(), which comes back to it through substitutionEnd().
std::optional<qsizetype> skipDoubleQuoted(QStringView line, qsizetype i);
std::optional<qsizetype> skipBackquoted(QStringView line, qsizetype i);

// From just after an opening `open` to just after its matching `close`, quotes respected.
std::optional<qsizetype> skipNested(QStringView line, qsizetype i, QChar open, QChar close) {
    // The opening mark is already behind `i`, so counting starts at one: in "$(a (b) c)" the depth
    // goes 1, 2, 1, 0 and the last parenthesis ends it.
    int depth = 1;
    while (i < line.size()) {
        const QChar c = line[i];
        std::optional<qsizetype> next;
        if (c == u'\\') {
            // May step past the end after a final backslash; the loop then stops and the result is
            // nothing.
            next = i + 2;
        } else if (c == u'\'') {
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0)
                return std::nullopt;
            next = end + 1;
        } else if (c == u'"') {
            next = skipDoubleQuoted(line, i + 1);
        } else if (c == u'`') {
            next = skipBackquoted(line, i + 1);
        } else {
            if (c == open)
                ++depth;
            else if (c == close && --depth == 0)
                return i + 1;
            next = i + 1;
        }
        if (!next)
            return std::nullopt;
        i = *next;
    }
    return std::nullopt;
}

// From just after an opening backquote to just after the closing one.
std::optional<qsizetype> skipBackquoted(QStringView line, qsizetype i) {
    while (i < line.size()) {
        if (line[i] == u'\\')
            i += 2;
        else if (line[i] == u'`')
            return i + 1;
        else
            ++i;
    }
    return std::nullopt;
}

// Where a substitution starting at `i` ($(...), ${...}, `...`) ends, or nothing when none starts there
// or it is never closed; `started` tells which.
std::optional<qsizetype> substitutionEnd(QStringView line, qsizetype i, bool& started) {
    // `i` must be inside the line. Without `started`, a plain "$" as in "$HOME" could not be told
    // from a "$(" that is never closed, since both return nothing.
    started = true;
    if (line[i] == u'`')
        return skipBackquoted(line, i + 1);
    if (line[i] == u'$' && i + 1 < line.size() && line[i + 1] == u'(')
        return skipNested(line, i + 2, u'(', u')');
    if (line[i] == u'$' && i + 1 < line.size() && line[i + 1] == u'{')
        return skipNested(line, i + 2, u'{', u'}');
    started = false;
    return std::nullopt;
}

// From just after an opening double quote to just after the closing one.
std::optional<qsizetype> skipDoubleQuoted(QStringView line, qsizetype i) {
    while (i < line.size()) {
        bool started = false;
        // Substitutions are tried before the closing quote, so the inner quotes of "$(echo "a b")"
        // do not end the outer string.
        const auto end = substitutionEnd(line, i, started);
        if (started) {
            if (!end)
                return std::nullopt;
            i = *end;
        } else if (line[i] == u'\\') {
            i += 2;
        } else if (line[i] == u'"') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QList<Token>> split(QStringView line) {
    QList<Token> tokens;
    QString word;
    bool inWord = false;
    bool quoted = false; // the current word holds quoting, so it cannot be a file descriptor number
    int openParentheses = 0;
    const auto endWord = [&] {
        // Tests `inWord`, not the text, so that '' still yields an empty word.
        if (inWord)
            tokens.append({Token::Kind::word, word});
        word.clear();
        inWord = false;
        quoted = false;
    };

    qsizetype i = 0;
    const qsizetype size = line.size();
    while (i < size) {
        const QChar c = line[i];
        if (isBlank(c)) {
            endWord();
            ++i;
            continue;
        }
        // Only at the start of a word: "a#b" keeps its "#".
        if (c == u'#' && !inWord)
            break;
        if (c == u'\\') {
            if (i + 1 >= size)
                return std::nullopt;
            word += line[i + 1];
            inWord = quoted = true;
            i += 2;
            continue;
        }
        if (c == u'\'') {
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0)
                return std::nullopt;
            word += line.sliced(i + 1, end - i - 1);
            inWord = quoted = true;
            i = end + 1;
            continue;
        }
        if (c == u'"') {
            inWord = quoted = true;
            ++i;
            for (;;) {
                if (i >= size)
                    return std::nullopt;
                bool started = false;
                const auto end = substitutionEnd(line, i, started);
                if (started) {
                    if (!end)
                        return std::nullopt;
                    word += line.sliced(i, *end - i);
                    // Inside double quotes a backslash disappears only before $, `, " and another
                    // backslash; "a\tb" keeps it. Taking both characters at once also stops an
                    // escaped "$" from opening a substitution.
                    i = *end;
                } else if (line[i] == u'\\' && i + 1 < size && u"$`\"\\"_s.contains(line[i + 1])) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == u'"') {
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            continue;
        }
        bool started = false;
        std::optional<qsizetype> end = substitutionEnd(line, i, started);
        // Process substitution: <(...) and >(...) stand for a file name.
        if (!started && (c == u'<' || c == u'>') && i + 1 < size && line[i + 1] == u'(') {
            started = true;
            end = skipNested(line, i + 2, u'(', u')');
        }
        if (started) {
            if (!end)
                return std::nullopt;
            word += line.sliced(i, *end - i);
            inWord = quoted = true;
            i = *end;
            continue;
        }
        if (startsOperator(c)) {
            QString descriptor;
            // In "make 2>log" the 2 joins the operator as "2>". In "make 2 >log" the blank has
            // already closed the word, and in "make "2">log" it is quoted, so both keep 2 as a
            // word.
            const bool numberBefore = inWord && !quoted && std::all_of(word.cbegin(), word.cend(), [](QChar d) {
                                          return d >= u'0' && d <= u'9';
                                      });
            if ((c == u'<' || c == u'>') && numberBefore) {
                descriptor = word; // "2>": the number names the descriptor, it is not a word
                word.clear();
                inWord = false;
            } else {
                endWord();
            }
            const QStringView rest = line.sliced(i);
            // Every character startsOperator() accepts is also an entry by itself, so some entry
            // matches and `i` moves on.
            for (std::u16string_view op : operators) {
                const QStringView candidate(op.data(), qsizetype(op.size()));
                if (!rest.startsWith(candidate))
                    continue;
                if (op == u"(")
                    ++openParentheses;
                // Fails at once on a ")" with no partner, so ")(" is refused although its counts
                // balance.
                if (op == u")" && --openParentheses < 0)
                    return std::nullopt;
                tokens.append({isRedirection(op) ? Token::Kind::redirection : Token::Kind::control,
                               descriptor + candidate.toString()});
                i += candidate.size();
                break;
            }
            continue;
        }
        word += c;
        inWord = true;
        ++i;
    }
    // The last word has no blank or operator after it to close it; a comment's break also ends up
    // here.
    endWord();
    if (openParentheses != 0)
        return std::nullopt;
    return tokens;
}

// "a 2>x b | c" gives [a, b] and [c]: a redirection does not end the command around it.
QList<QStringList> commands(const QList<Token>& tokens) {
    QList<QStringList> result;
    QStringList current;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        switch (token.kind) {
        case Token::Kind::word:
            current.append(token.text);
            break;
        case Token::Kind::redirection:
            // When no word follows, as in "a > ; b", the next token is left for its own turn, so
            // the ";" still separates.
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Kind::word)
                ++i; // the file it names
            break;
        case Token::Kind::control:
            // Neighbouring control operators, as in "(a); b", leave nothing between them and add
            // no empty command.
            if (!current.isEmpty())
                result.append(current);
            current.clear();
            break;
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

} // namespace ShellWords
