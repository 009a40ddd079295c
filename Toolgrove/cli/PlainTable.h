#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ConsoleTable without Qt, for the answers the executable gives before it loads any library (see
// QuickWhat): the same columns, padding and colours, for rows that each fit on their line, and for
// text whose terminal cells are known without Unicode tables. Such text is made of characters that
// each stand alone (no combining marks, no joiners) and take one cell (Latin and general
// punctuation) or two (the common Chinese characters, Chinese and full-width punctuation). A table
// that needs more (a cell with other characters, a row too wide for the line, which ConsoleTable
// cuts or continues by the Unicode line breaking rules) is refused, and the full table renders it.
class PlainTable {
public:
    // One SGR parameter list per column, as for ConsoleTable.
    explicit PlainTable(std::vector<std::string> styles);

    // False when a cell is not valid UTF-8 or holds a character outside the text this table measures.
    // Control characters become blanks, as in ConsoleTable.
    bool addRow(const std::vector<std::string>& cells);

    // The lines, each ending with a line feed, or nothing when a row does not fit in `maxWidth`
    // cells as it is. `maxWidth` 0 means no limit.
    std::optional<std::string> render(int maxWidth, bool colour) const;

private:
    std::vector<std::string> m_styles;
    std::vector<std::vector<std::u32string>> m_rows;
};
