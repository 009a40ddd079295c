#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// How many terminal cells a text takes: East Asian wide and full-width characters two (the table in
// DisplayWidthTable.h, generated from the Unicode data by tools/display-width-table.py), combining
// marks and other zero-width characters none, everything else one; a character followed by the
// emoji presentation selector two. Terminals draw by these rules, so columns of mixed Chinese and
// Latin text line up only when padded by cells, not by characters.
namespace DisplayWidth {

// Cells of one code point; control characters count none.
int ofCodePoint(char32_t codePoint);
// Cells of a text, by user-perceived characters.
int of(QStringView text);

// The text with every control character (line breaks, tabs, escape sequences) and every
// bidirectional control (U+202E and its kin) replaced by a blank, so that a cell of a table stays on
// its line and a stored text can neither steer the terminal nor reorder what is shown after it.
QString printable(const QString& text);

// A JSON document with every bidirectional control written as an escape ("\u202e"): the same data
// for a reader, and nothing that reorders the line when the document is shown in a terminal. (The
// other control characters are escaped by every JSON writer already.)
QByteArray printableJson(const QByteArray& json);

// The text padded with blanks to `cells` (unchanged when it is already as wide).
QString padded(const QString& text, int cells);
// At most `cells` wide; a text that had to be cut ends with "…". Never splits a character.
QString clipped(const QString& text, int cells);
// Lines of at most `cells` each (one line when it fits). Breaks at the last blank that fits or
// beside a wide character (Chinese text has no blanks between words), and inside a Latin word
// only when the word alone is longer than a line.
QStringList wrapped(const QString& text, int cells);

} // namespace DisplayWidth
