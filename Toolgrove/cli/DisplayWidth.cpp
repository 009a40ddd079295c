#include "cli/DisplayWidth.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <vector>

namespace DisplayWidth {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// East Asian Wide and Fullwidth characters, with the emoji that terminals draw two cells wide.
constexpr std::array<Range, 60> wideRanges{{
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CD5}, {0x1AFF0, 0x1B2FB},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F19A}, {0x1F1E6, 0x1F265}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x3FFFD},
}};

constexpr char32_t emojiPresentation = 0xFE0F;

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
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
    const auto range = std::lower_bound(wideRanges.begin(), wideRanges.end(), c,
                                        [](const Range& r, char32_t value) { return r.last < value; });
    return range != wideRanges.end() && range->first <= c ? 2 : 1;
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
        if (isControl(u) || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    return result;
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
    // A line may end beside a blank or a wide character; inside a Latin word only when the word
    // alone is longer than a line.
    const auto breakable = [&](size_t before) {
        const Cluster& left = parts[before - 1];
        const Cluster& right = parts[before];
        return left.blank || right.blank || left.cells == 2 || right.cells == 2;
    };
    QStringList lines;
    size_t lineStart = 0;
    while (lineStart < parts.size()) {
        // Blanks at the start of a continuation line would only push it right.
        while (!lines.isEmpty() && lineStart < parts.size() && parts[lineStart].blank)
            ++lineStart;
        if (lineStart == parts.size())
            break;
        int used = 0;
        size_t end = lineStart;
        while (end < parts.size() && (end == lineStart || used + parts[end].cells <= cells)) {
            used += parts[end].cells;
            ++end;
        }
        if (end < parts.size()) {
            size_t at = end;
            while (at > lineStart + 1 && !breakable(at))
                --at;
            if (breakable(at))
                end = at;
        }
        const qsizetype from = parts[lineStart].start;
        const qsizetype to = parts[end - 1].end;
        lines.append(text.sliced(from, to - from).trimmed());
        lineStart = end;
    }
    return lines;
}

} // namespace DisplayWidth
