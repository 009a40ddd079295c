#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints one command row of the table at its fixed height: the category icon, the name with the
// builtin badge and the source, the purpose, and the favourite star. Nothing is measured per row
// to lay the list out, and the icons are rendered once per symbol and colour.
class CommandRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int rowHeight = 70;
    // The heading "相关命令" above the first related command, inside that command's row.
    static constexpr int headingHeight = 30;

    explicit CommandRowDelegate(QObject* parent = nullptr);

    // Where the star button of a row drawn in `row` sits (24 × 32 at the trailing edge).
    static QRect starRect(const QRect& row);
    // Draws the icons of the rows (the categories' and the empty star) into the icon cache, ahead of
    // the first rows.
    static void prepareIcons(qreal devicePixelRatio);
    // The part of the item rectangle `item` that shows the command, below the heading if it has one.
    static QRect commandRect(const QRect& item, const QModelIndex& index);

    // The star under the pointer, and whether it is held down; painted as the button's states.
    void setStarState(const QPersistentModelIndex& hovered, bool pressed);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The star's tooltip over the star; the whole purpose over a purpose cut short.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The parts of one row, from its rectangle.
    struct Layout {
        QRect icon;
        QRect name;    // the first line, name to source
        QRect purpose; // the second line
        QRect star;
    };
    Layout layout(const QRect& row) const;
    QPixmap icon(const QString& symbol, int size, const QColor& tint, qreal ratio) const;

    QFont m_nameFont;
    QFont m_badgeFont;
    QFont m_purposeFont;
    QFont m_headingFont;
    QFontMetrics m_nameMetrics;
    QFontMetrics m_badgeMetrics;
    QFontMetrics m_purposeMetrics;
    QColor m_faintStar;
    mutable QHash<QString, QPixmap> m_icons;
    QPersistentModelIndex m_hoveredStar;
    bool m_starPressed = false;
};
