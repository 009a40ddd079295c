#include "cli/ConsoleTable.h"

#include "cli/DisplayWidth.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::Literals::StringLiterals;

ConsoleTable::ConsoleTable(QStringList styles) : m_styles(std::move(styles)) {}

void ConsoleTable::addRow(const QStringList& cells) {
    QStringList row;
    row.reserve(m_styles.size());
    for (qsizetype column = 0; column < m_styles.size(); ++column)
        row.append(DisplayWidth::printable(cells.value(column)));
    m_rows.append(row);
}

namespace {

QString styled(const QString& text, const QString& style, bool colour) {
    if (!colour || style.isEmpty() || text.isEmpty())
        return text;
    return u"\x1b["_s + style + u'm' + text + u"\x1b[0m"_s;
}

} // namespace

QString ConsoleTable::render(int maxWidth, bool colour) const {
    const qsizetype count = m_styles.size();
    if (count == 0)
        return {};
    std::vector<int> widths(static_cast<size_t>(count), 0);
    for (const QStringList& row : m_rows) {
        for (qsizetype column = 0; column < count; ++column)
            widths[column] = std::max(widths[column], DisplayWidth::of(row[column]));
    }
    const size_t last = widths.size() - 1;
    if (maxWidth > 0 && last > 0) {
        // One long name must not take the room of every purpose: the first column is as wide as
        // its widest cell within its share of the line.
        const int cap = std::max(minimumFirstCap, maxWidth * m_firstColumnShare / 100);
        widths[0] = 0;
        for (const QStringList& row : m_rows) {
            const int width = DisplayWidth::of(row[0]);
            if (width <= cap)
                widths[0] = std::max(widths[0], width);
        }
    }
    // Columns that are empty in every row (or whose every cell takes a line of its own) take no room
    // and no gap.
    std::vector<bool> shown(widths.size());
    for (size_t column = 0; column < widths.size(); ++column)
        shown[column] = widths[column] > 0 || column == last;
    const auto gaps = [&] {
        return static_cast<int>(std::count(shown.begin(), shown.end(), true) - 1) * gap;
    };

    if (maxWidth > 0) {
        const auto fixedWidth = [&] { return std::accumulate(widths.begin(), widths.end() - 1, 0) + gaps(); };
        // The other columns give way, widest first, until the last one has its minimum or they
        // cannot give more.
        const int wantedLast = std::min(widths[last], minimumLastWidth);
        // First down to a few cells each, then, on a very narrow terminal, down to one.
        for (const int floor : {4, 1}) {
            while (fixedWidth() + (floor > 1 ? wantedLast : 1) > maxWidth) {
                const auto widest = std::max_element(widths.begin(), widths.end() - 1);
                if (widest == widths.end() - 1 || *widest <= floor)
                    break;
                --*widest;
            }
        }
        widths[last] = std::max(1, std::min(widths[last], maxWidth - fixedWidth()));
    }

    QString out;
    for (const QStringList& row : m_rows) {
        const bool nameAlone = maxWidth > 0 && last > 0 && DisplayWidth::of(row[0]) > widths[0];
        if (nameAlone)
            out += styled(DisplayWidth::clipped(row[0], maxWidth), m_styles[0], colour) + u'\n';
        const QStringList lastLines =
            maxWidth > 0 ? DisplayWidth::wrapped(row[last], widths[last]) : QStringList{row[last]};
        QString indent;
        QString line;
        for (size_t column = 0; column < last; ++column) {
            if (!shown[column])
                continue;
            QString text = row[column];
            if (column == 0 && nameAlone)
                text.clear();
            else if (maxWidth > 0)
                text = DisplayWidth::clipped(text, widths[column]);
            const int pad = widths[column] - DisplayWidth::of(text) + gap;
            line += styled(text, m_styles[column], colour) + QString(pad, u' ');
            indent += QString(widths[column] + gap, u' ');
        }
        for (qsizetype i = 0; i < lastLines.size(); ++i) {
            QString text = (i == 0 ? line : indent) + styled(lastLines[i], m_styles[last], colour);
            // No blanks at the end of a line, also when the last cell is empty.
            while (text.endsWith(u' '))
                text.chop(1);
            if (text.isEmpty() && nameAlone)
                continue; // the name was all there was
            out += text + u'\n';
        }
    }
    return out;
}
