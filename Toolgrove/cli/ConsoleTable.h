#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rows of text in aligned columns, padded by terminal cells so that Chinese and Latin text line up.
// The last column takes what room is left: when the lines may not be wider than the terminal, its
// text is cut with "…" or continued on further lines under itself; the other columns keep their
// natural width unless even they do not fit, in which case the widest of them are cut too.
class ConsoleTable {
public:
    enum class Overflow { clip, wrap };

    // `styles` holds one SGR parameter list per column ("1" bold, "2" faint, "" plain); it is used
    // only when the table is rendered with colour.
    explicit ConsoleTable(QStringList styles);

    void addRow(const QStringList& cells);
    bool isEmpty() const { return m_rows.isEmpty(); }

    // The lines, each ending with a line feed. `maxWidth` 0 means no limit.
    QString render(int maxWidth, bool colour, Overflow overflow) const;

    static constexpr int gap = 2;
    // The last column never gets narrower than this while another column can still give way.
    static constexpr int minimumLastWidth = 12;

private:
    QStringList m_styles;
    QList<QStringList> m_rows;
};
