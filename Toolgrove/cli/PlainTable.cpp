#include "cli/PlainTable.h"

#include "cli/PlainJson.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// Keep in step with ConsoleTable.
constexpr int gap = 2;
constexpr int minimumLastWidth = 12;
constexpr int minimumFirstCap = 10;
constexpr int firstColumnShare = 20;

struct Range {
    char32_t first;
    char32_t last;
    int cells;
};

// The characters this table measures, none of which combines with its neighbours: printable ASCII,
// Latin-1 letters and signs (not the no-break space or the soft hyphen), general punctuation (not
// its blanks, joiners and direction marks), Chinese punctuation (not the ideographic space or the
// tone marks), the unified Chinese characters and full-width forms.
constexpr std::array<Range, 11> measured{{
    {0x20, 0x7E, 1},
    {0xA1, 0xAC, 1},
    {0xAE, 0xFF, 1},
    {0x2010, 0x2027, 1},
    {0x2030, 0x205E, 1},
    {0x3001, 0x3029, 2},
    {0x3030, 0x303E, 2},
    {0x3400, 0x4DBF, 2},
    {0x4E00, 0x9FFF, 2},
    {0xFF01, 0xFF60, 2},
    {0xFFE0, 0xFFE6, 2},
}};

int cellsOf(char32_t c) {
    for (const Range& range : measured) {
        if (c >= range.first && c <= range.last)
            return range.cells;
    }
    return 0; // not measured: addRow() refuses it
}

int width(std::u32string_view text) {
    int cells = 0;
    for (const char32_t c : text)
        cells += cellsOf(c);
    return cells;
}

// The code points of valid UTF-8, control characters and line separators turned into blanks.
std::optional<std::u32string> decode(std::string_view bytes) {
    if (!PlainJson::isValidUtf8(bytes))
        return std::nullopt;
    std::u32string text;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += length;
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029)
            c = U' ';
        if (cellsOf(c) == 0)
            return std::nullopt;
        text += c;
    }
    return text;
}

void appendUtf8(std::string& out, std::u32string_view text) {
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

void appendStyled(std::string& out, std::u32string_view text, const std::string& style, bool colour) {
    const bool styled = colour && !style.empty() && !text.empty();
    if (styled)
        out += "\x1b[" + style + 'm';
    appendUtf8(out, text);
    if (styled)
        out += "\x1b[0m";
}

} // namespace

PlainTable::PlainTable(std::vector<std::string> styles) : m_styles(std::move(styles)) {}

bool PlainTable::addRow(const std::vector<std::string>& cells) {
    std::vector<std::u32string> row;
    for (size_t column = 0; column < m_styles.size(); ++column) {
        const auto text = decode(column < cells.size() ? cells[column] : std::string());
        if (!text)
            return false;
        row.push_back(*text);
    }
    m_rows.push_back(std::move(row));
    return true;
}

std::optional<std::string> PlainTable::render(int maxWidth, bool colour) const {
    const size_t count = m_styles.size();
    if (count == 0)
        return std::string();
    std::vector<int> widths(count, 0);
    for (const auto& row : m_rows) {
        for (size_t column = 0; column < count; ++column)
            widths[column] = std::max(widths[column], width(row[column]));
    }
    // Columns that are empty in every row take no room and no gap.
    std::vector<bool> shown(count);
    for (size_t column = 0; column < count; ++column)
        shown[column] = widths[column] > 0 || column + 1 == count;
    const int gaps = static_cast<int>(std::count(shown.begin(), shown.end(), true) - 1) * gap;
    const size_t last = count - 1;
    if (maxWidth > 0) {
        // Every row must stay on its line as it is: no name on a line of its own, no column cut, no
        // purpose continued on a further line.
        const int cap = std::max(minimumFirstCap, maxWidth * firstColumnShare / 100);
        const int fixedWidth = std::accumulate(widths.begin(), widths.end() - 1, 0) + gaps;
        if ((last > 0 && widths[0] > cap) || fixedWidth + std::min(widths[last], minimumLastWidth) > maxWidth ||
            widths[last] > maxWidth - fixedWidth)
            return std::nullopt;
    }

    std::string out;
    for (const auto& row : m_rows) {
        std::string line;
        for (size_t column = 0; column < last; ++column) {
            if (!shown[column])
                continue;
            appendStyled(line, row[column], m_styles[column], colour);
            line.append(static_cast<size_t>(widths[column] - width(row[column]) + gap), ' ');
        }
        appendStyled(line, row[last], m_styles[last], colour);
        // No blanks at the end of a line, also when the last cell is empty.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + '\n';
    }
    return out;
}
