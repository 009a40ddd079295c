#include "cli/ExampleText.h"

#include "cli/DisplayWidth.h"

using namespace Qt::Literals::StringLiterals;

namespace ExampleText {

namespace {

const QString continuation = u" \\"_s;
// How much deeper than its first line a continued command line is indented.
constexpr int continuationIndent = 2;

// The line cut at its blanks outside quotes; the pieces keep their quotes.
QStringList piecesOf(const QString& line) {
    QStringList pieces;
    QString piece;
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quote.isNull() && c == u' ') {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
            continue;
        }
        piece += c;
        if (c == u'\\' && quote != u'\'' && i + 1 < line.size()) {
            piece += line[++i];
        } else if (quote.isNull() && (c == u'\'' || c == u'"')) {
            quote = c;
        } else if (c == quote) {
            quote = QChar();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

QString styled(const QString& text, const char* style, bool colour) {
    return colour ? u"\x1b["_s + QLatin1StringView(style) + u'm' + text + u"\x1b[0m"_s : text;
}

} // namespace

QStringList brokenLine(const QString& line, int cells) {
    const QString text = DisplayWidth::printable(line);
    if (cells <= 0 || DisplayWidth::of(text) <= cells)
        return {text};
    const QString indent(continuationIndent, u' ');
    const int reserve = DisplayWidth::of(continuation);
    QStringList lines;
    QString current;
    for (const QString& piece : piecesOf(text)) {
        const QString candidate = current.isEmpty() ? piece : current + u' ' + piece;
        // Room for the " \" that a continued line ends with; the last line needs none, but which
        // line is last is not known yet, so every line keeps the room.
        if (!current.isEmpty() && DisplayWidth::of(candidate) + reserve > cells) {
            lines.append(current + continuation);
            current = indent + piece;
        } else {
            current = candidate;
        }
    }
    lines.append(current);
    return lines;
}

QString render(const QList<CommandExamples::Shown>& examples, int width, bool colour, int indent) {
    const QString summaryIndent(indent, u' ');
    const QString lineIndent(indent + 2, u' ');
    const auto room = [width](const QString& before) { return width > 0 ? qMax(width - int(before.size()), 1) : 0; };
    QString text;
    for (const CommandExamples::Shown& shown : examples) {
        QString summary = DisplayWidth::printable(shown.example.summary);
        if (shown.own)
            summary += u"（我的示例）"_s;
        for (const QString& line : DisplayWidth::wrapped(summary, room(summaryIndent)))
            text += summaryIndent + line + u'\n';
        for (const QString& line : brokenLine(shown.example.line, room(lineIndent)))
            text += lineIndent + styled(line, "32", colour) + u'\n';
    }
    return text;
}

} // namespace ExampleText
