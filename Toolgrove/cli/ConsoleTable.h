#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rows of text in aligned columns, padded by terminal cells so that Chinese and Latin text line up.
// When the lines may not be wider than the terminal, the last column takes the room that is left
// and continues on further lines under itself; the first column (the name) is at most a share of
// the line, and a name wider than that takes a line of its own above the rest of its row; the
// columns between keep their natural width unless even they do not fit, in which case the widest of
// them are cut with "…".
class ConsoleTable {
public:
    // `styles` holds one SGR parameter list per column ("1" bold, "2" faint, "" plain); it is used
    // only when the table is rendered with colour.
    explicit ConsoleTable(QStringList styles);

    void addRow(const QStringList& cells);
    bool isEmpty() const { return m_rows.isEmpty(); }
    // How much of the line the first column may take, in percent (a fifth unless set).
    void setFirstColumnShare(int percent) { m_firstColumnShare = percent; }

    // The lines, each ending with a line feed. `maxWidth` 0 means no limit: every row on one line.
    QString render(int maxWidth, bool colour) const;

    static constexpr int gap = 2;
    // The last column never gets narrower than this while another column can still give way.
    static constexpr int minimumLastWidth = 12;
    // On a narrow terminal the first column's share may be less than this; it still gets this much
    // (a short name, a label of four Chinese characters) unless the other columns need it.
    static constexpr int minimumFirstCap = 10;

private:
    QStringList m_styles;
    QList<QStringList> m_rows;
    int m_firstColumnShare = 20;
};
