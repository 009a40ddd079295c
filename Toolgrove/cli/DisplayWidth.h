#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// How many terminal cells a text takes: East Asian wide and full-width characters two, combining
// marks and other zero-width characters none, everything else one. Terminals draw by these rules,
// so columns of mixed Chinese and Latin text line up only when padded by cells, not by characters.
namespace DisplayWidth {

// Cells of one code point; control characters count none.
int ofCodePoint(char32_t codePoint);
// Cells of a text, by user-perceived characters.
int of(QStringView text);

// The text with every control character (line breaks, tabs, escape sequences) replaced by a blank,
// so that a cell of a table stays on its line and a stored text cannot steer the terminal.
QString printable(const QString& text);

// The text padded with blanks to `cells` (unchanged when it is already as wide).
QString padded(const QString& text, int cells);
// At most `cells` wide; a text that had to be cut ends with "…". Never splits a character.
QString clipped(const QString& text, int cells);
// Lines of at most `cells` each (one line when it fits). Breaks at the last blank that fits or
// beside a wide character (Chinese text has no blanks between words), and inside a Latin word
// only when the word alone is longer than a line.
QStringList wrapped(const QString& text, int cells);

} // namespace DisplayWidth
