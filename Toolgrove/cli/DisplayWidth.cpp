#include "cli/DisplayWidth.h"

#include "cli/DisplayWidthTable.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace DisplayWidth {

namespace {

constexpr char32_t emojiPresentation = 0xFE0F;

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The marks, embeddings, overrides and isolates of the bidirectional algorithm: printed, they would
// reorder what follows them on the line, so a stored name could show as something else.
bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isZeroWidth(char32_t c) {
    if (c == 0x00AD)
        return false; // the soft hyphen is drawn
    if ((c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF))
        return true; // Hangul vowels and finals join the syllable before them
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

// Plain Latin and its neighbours below the combining marks: one cell each, no lookup.
bool isPlainNarrow(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u < 0x300 && !(u >= 0x7F && u < 0xA0);
    });
}

struct Cluster {
    qsizetype start;
    qsizetype end;
    int cells;
    bool blank;
};

int clusterCells(QStringView cluster) {
    int cells = 0;
    bool emoji = false;
    for (const char32_t c : cluster.toUcs4()) {
        cells = std::max(cells, ofCodePoint(c));
        emoji = emoji || c == emojiPresentation;
    }
    return emoji && cells == 1 ? 2 : cells;
}

std::vector<Cluster> clusters(const QString& text) {
    std::vector<Cluster> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView piece = QStringView(text).sliced(start, end - start);
        result.push_back({start, end, clusterCells(piece), piece.size() == 1 && piece.front().isSpace()});
        start = end;
    }
    return result;
}

} // namespace

int ofCodePoint(char32_t c) {
    if (isControl(c))
        return 0;
    if (c < 0x300)
        return 1;
    if (isZeroWidth(c))
        return 0;
    const auto& wide = DisplayWidthTable::wide;
    const auto range = std::lower_bound(
        wide.begin(), wide.end(), c, [](const DisplayWidthTable::Range& r, char32_t value) { return r.last < value; });
    return range != wide.end() && range->first <= c ? 2 : 1;
}

int of(QStringView text) {
    if (isPlainNarrow(text))
        return static_cast<int>(text.size());
    int cells = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        cells += clusterCells(text.sliced(start, end - start));
        start = end;
    }
    return cells;
}

QString printable(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (isControl(u) || u == 0x2028 || u == 0x2029 || isBidiControl(u))
            c = u' ';
    }
    return result;
}

QByteArray printableJson(const QByteArray& json) {
    // Every one of these controls is three bytes in UTF-8, starting with 0xD8 (U+061C) or 0xE2.
    if (!json.contains('\xD8') && !json.contains('\xE2'))
        return json;
    const QString text = QString::fromUtf8(json);
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (isBidiControl(c.unicode()))
            result += QString::asprintf("\\u%04x", c.unicode());
        else
            result += c;
    }
    return result.toUtf8();
}

QString padded(const QString& text, int cells) {
    const int width = of(text);
    return width >= cells ? text : text + QString(cells - width, u' ');
}

QString clipped(const QString& text, int cells) {
    if (cells <= 0)
        return {};
    if (of(text) <= cells)
        return text;
    // Room for the ellipsis, which takes one cell.
    int used = 0;
    qsizetype end = 0;
    for (const Cluster& cluster : clusters(text)) {
        if (used + cluster.cells > cells - 1)
            break;
        used += cluster.cells;
        end = cluster.end;
    }
    return text.left(end) + u'…';
}

QStringList wrapped(const QString& text, int cells) {
    if (cells <= 0 || of(text) <= cells)
        return {text};
    const std::vector<Cluster> parts = clusters(text);
    // The line break opportunities of the Unicode line breaking rules: between Chinese characters,
    // after blanks and hyphens, but never before closing punctuation ("，", "）") nor after opening
    // punctuation.
    std::vector<bool> breakBefore(parts.size(), false);
    QTextBoundaryFinder lineBreaks(QTextBoundaryFinder::Line, text);
    size_t part = 0;
    for (qsizetype at = lineBreaks.toNextBoundary(); at != -1; at = lineBreaks.toNextBoundary()) {
        while (part < parts.size() && parts[part].start < at)
            ++part;
        if (part < parts.size() && parts[part].start == at)
            breakBefore[part] = true;
    }
    // The first part after the blanks from `at` on; blanks at the end of a line hang beyond it.
    const auto afterBlanks = [&](size_t at) {
        while (at < parts.size() && parts[at].blank)
            ++at;
        return at;
    };
    const auto breakableAt = [&](size_t at) {
        const size_t next = afterBlanks(at);
        return next == parts.size() || breakBefore[next];
    };

    QStringList lines;
    size_t lineStart = 0;
    while (lineStart < parts.size()) {
        int used = 0;
        size_t end = lineStart;
        while (end < parts.size() && (end == lineStart || used + parts[end].cells <= cells)) {
            used += parts[end].cells;
            ++end;
        }
        // The last opportunity that fits; without one (a word longer than a line) the line is cut
        // where it is full.
        if (end < parts.size()) {
            size_t at = end;
            while (at > lineStart + 1 && !breakableAt(at))
                --at;
            if (breakableAt(at))
                end = at;
        }
        const qsizetype from = parts[lineStart].start;
        const qsizetype to = parts[end - 1].end;
        const QString line = text.sliced(from, to - from).trimmed();
        if (!line.isEmpty())
            lines.append(line);
        lineStart = afterBlanks(end);
    }
    return lines;
}

} // namespace DisplayWidth
