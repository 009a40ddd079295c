/*
 * Draws one table row from the roles of its model index and answers tooltip requests for the same
 * row. Painting and tooltips first cut off the heading strip with commandRect(), then take their
 * rectangles from layout(), so a tooltip area always matches what was drawn. starRect() is the one
 * source of the star's place, and layout() builds on it. The hovered and pressed star comes in
 * through setStarState() and is only read while painting. Fonts, their metrics and rendered icons
 * are kept in the delegate between rows.
 */
#include "catalog/CommandRowDelegate.h"

#include "catalog/CommandListModel.h"
#include "CommandCategory.h"
#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace {

// Row geometry: content padding, the icon slot, the star slot and the gaps between them.
constexpr int sidePadding = 14;
// Leaves 50 of the 70 pixel row for content, enough for the 38 high icon slot and the 32 high star
// slot.
constexpr int verticalPadding = 10;
constexpr int columnSpacing = 13;
constexpr QSize iconSlot{32, 38};
constexpr QSize starSlot{24, 32};
constexpr int categoryIconSize = 16;
constexpr int starIconSize = 12;
constexpr int lineSpacing = 6;
constexpr int badgeSpacing = 8;
constexpr QMargins badgePadding{5, 2, 5, 2};

// The star of a command that is no favorite.
QColor faintStar() {
    QColor color = Theme::muted();
    color.setAlphaF(0.6f);
    return color;
}

} // namespace

// The returned pixmaps are dropped, as the calls matter only for filling the cache behind
// Icons::pixmap. Symbol, size, tint and ratio have to stay the same as in paint(), or the first
// rows would render their icons anew. The filled star is left to its first use.
void CommandRowDelegate::prepareIcons(qreal devicePixelRatio) {
    for (const CommandCategory category : CommandCategories::allCases)
        Icons::pixmap(symbol(category), categoryIconSize, Theme::accentInk(), devicePixelRatio);
    Icons::pixmap(u"star"_s, starIconSize, faintStar(), devicePixelRatio);
}

// The metrics are built from the font members, which works because the header declares the fonts
// before them. Fonts and the faint star colour are read from the theme once here, while paint()
// asks for the other colours each time.
CommandRowDelegate::CommandRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_nameFont(Theme::font(14, QFont::DemiBold, Theme::Design::monospaced)),
      m_badgeFont(Theme::font(9)), m_purposeFont(Theme::font(11)), m_headingFont(Theme::font(11, QFont::DemiBold)), m_nameMetrics(m_nameFont),
      m_badgeMetrics(m_badgeFont), m_purposeMetrics(m_purposeFont) {
    m_faintStar = faintStar();
}

// QRect::right() is the last pixel inside, hence the + 1 to reach the edge. For a row at 0,0 of
// 300 × 70 the content is 14,10 of 272 × 50, so the star starts at x = 286 - 24 = 262 and y = 34 +
// 1 - 16 = 19, with 19 pixels free above and below.
QRect CommandRowDelegate::starRect(const QRect& row) {
    const QRect content = row.adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    return {content.right() + 1 - starSlot.width(), content.center().y() + 1 - starSlot.height() / 2,
            starSlot.width(), starSlot.height()};
}

// Only stores the state and requests no repaint, so the caller has to update the rows affected.
// The persistent index follows its row when rows are inserted or removed above it.
void CommandRowDelegate::setStarState(const QPersistentModelIndex& hovered, bool pressed) {
    m_hoveredStar = hovered;
    m_starPressed = pressed;
}

CommandRowDelegate::Layout CommandRowDelegate::layout(const QRect& row) const {
    const QRect content = row.adjusted(sidePadding, verticalPadding, -sidePadding, -verticalPadding);
    Layout parts;
    parts.icon = QRect(content.left(), content.center().y() + 1 - iconSlot.height() / 2, iconSlot.width(),
                       iconSlot.height());
    parts.star = starRect(row);
    const int left = parts.icon.right() + 1 + columnSpacing;
    const int right = parts.star.left() - columnSpacing;
    const int firstHeight = m_nameMetrics.height();
    const int secondHeight = m_purposeMetrics.height();
    // Centres the two lines as one block, whatever heights the fonts have.
    const int top = content.top() + (content.height() - (firstHeight + lineSpacing + secondHeight)) / 2;
    // A row too narrow for any text gets width 0 instead of a negative one.
    parts.name = QRect(left, top, qMax(0, right - left), firstHeight);
    parts.purpose = QRect(left, top + firstHeight + lineSpacing, qMax(0, right - left), secondHeight);
    return parts;
}

// The key holds everything that changes the pixels. The tint includes its alpha, which keeps the
// faint star apart from an opaque one, and the ratio separates screens of different density.
QPixmap CommandRowDelegate::icon(const QString& symbol, int size, const QColor& tint, qreal ratio) const {
    const QString key = symbol + u'|' + QString::number(size) + u'|' + QString::number(tint.rgba(), 16) + u'|' +
                        QString::number(ratio);
    auto found = m_icons.constFind(key);
    if (found == m_icons.constEnd())
        found = m_icons.insert(key, Icons::pixmap(symbol, size, tint, ratio));
    return *found;
}

// Takes off the strip that sizeHint() added for the same role: a 100 high item yields the lower
// 70, any other item is returned whole.
QRect CommandRowDelegate::commandRect(const QRect& item, const QModelIndex& index) {
    return index.data(CommandListModel::RelatedHeadingRole).toBool() ? item.adjusted(0, headingHeight, 0, 0) : item;
}

void CommandRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view passes the same painter from row to row, so pen, brush, font and render hint must
    // be put back. Any early return added below would have to restore it too.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = commandRect(option.rect, index);
    if (row != option.rect) {
        // What follows matches only part of the search text.
        const QRect heading(option.rect.left() + 16, option.rect.top(), option.rect.width() - 32, headingHeight);
        painter->setPen(QPen(Theme::rule(), 1));
        painter->drawLine(heading.left(), heading.top() + 6, heading.right(), heading.top() + 6);
        painter->setFont(m_headingFont);
        painter->setPen(Theme::muted());
        painter->drawText(heading.adjusted(0, 8, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, u"相关命令"_s);
    }
    const qreal ratio = painter->device()->devicePixelRatioF();

    // The selection is a rounded plate in the same colours whether or not the list has focus.
    const QRectF plate = QRectF(row).adjusted(5, 3, -5, -3);
    if (option.state & QStyle::State_Selected) {
        QPainterPath path;
        path.addRoundedRect(plate, 7, 7);
        painter->fillPath(path, Theme::selectionPaper());
    } else if (option.state & QStyle::State_HasFocus) {
        // The keyboard's current row when nothing is highlighted.
        painter->setPen(QPen(Theme::rule(), 1));
        painter->setBrush(Qt::NoBrush);
        // The half pixel inset puts the 1 wide line on pixel centres, which keeps its straight
        // edges sharp.
        painter->drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }

    const Layout parts = layout(row);
    const QString symbol = index.data(CommandListModel::SymbolRole).toString();
    // Centres by the logical icon size, since QPixmap::width() counts device pixels and would be
    // twice as large at ratio 2.
    painter->drawPixmap(parts.icon.left() + (parts.icon.width() - categoryIconSize) / 2,
                        parts.icon.top() + (parts.icon.height() - categoryIconSize) / 2,
                        icon(symbol, categoryIconSize, Theme::accentInk(), ratio));

    // First line: name, the new and builtin badges, and the source at the trailing edge.
    const QString source = index.data(CommandListModel::SourceRole).toString();
    const bool builtin = index.data(CommandListModel::BuiltinRole).toBool();
    const bool isNew = index.data(CommandListModel::NewRole).toBool();
    const int sourceWidth = source.isEmpty() ? 0 : m_badgeMetrics.horizontalAdvance(source);
    const auto badgeSizeOf = [&](const QString& text) {
        return QSize(m_badgeMetrics.horizontalAdvance(text) + badgePadding.left() + badgePadding.right(),
                     m_badgeMetrics.height() + badgePadding.top() + badgePadding.bottom());
    };
    const QString badge = u"内建"_s;
    const QSize badgeSize = badgeSizeOf(badge);
    const QString newBadge = u"新"_s;
    const QSize newBadgeSize = badgeSizeOf(newBadge);
    // Source and badges reserve their space before the name is cut. With a 190 wide line, a 40
    // wide source and a 28 wide builtin badge, the name gets 190 - 48 - 36 = 106.
    int nameRoom = parts.name.width() - (sourceWidth > 0 ? sourceWidth + badgeSpacing : 0);
    if (builtin)
        nameRoom -= badgeSize.width() + badgeSpacing;
    if (isNew)
        nameRoom -= newBadgeSize.width() + badgeSpacing;
    const QString name =
        m_nameMetrics.elidedText(index.data(CommandListModel::NameRole).toString(), Qt::ElideRight, qMax(0, nameRoom));
    // Measured after eliding, so the badges follow the visible text and not the end of the column.
    const int nameWidth = m_nameMetrics.horizontalAdvance(name);
    painter->setFont(m_nameFont);
    painter->setPen(Theme::ink());
    // The spare pixel allows for an advance that was rounded down, as drawText() clips to its
    // rectangle.
    painter->drawText(QRect(parts.name.left(), parts.name.top(), nameWidth + 1, parts.name.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, name);

    painter->setFont(m_badgeFont);
    int badgeLeft = parts.name.left() + nameWidth + badgeSpacing;
    if (isNew) {
        // Filled, so it stands apart from the outlined builtin badge.
        const QRect newRect(badgeLeft, parts.name.center().y() + 1 - newBadgeSize.height() / 2, newBadgeSize.width(),
                            newBadgeSize.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(Theme::accentInk());
        painter->drawRoundedRect(QRectF(newRect), 3, 3);
        painter->setPen(Theme::paper());
        painter->drawText(newRect, Qt::AlignCenter, newBadge);
        // Moves on only when the new badge was drawn, so a lone builtin badge sits right after the
        // name.
        badgeLeft += newBadgeSize.width() + badgeSpacing;
    }
    if (builtin) {
        const QRect badgeRect(badgeLeft,
                              parts.name.center().y() + 1 - badgeSize.height() / 2, badgeSize.width(),
                              badgeSize.height());
        painter->setPen(QPen(Theme::rule(), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(badgeRect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->setPen(Theme::muted());
        painter->drawText(badgeRect, Qt::AlignCenter, badge);
    }
    if (sourceWidth > 0) {
        painter->setPen(Theme::muted());
        painter->drawText(parts.name, Qt::AlignRight | Qt::AlignVCenter, source);
    }

    painter->setFont(m_purposeFont);
    painter->setPen(Theme::muted());
    painter->drawText(parts.purpose, Qt::AlignLeft | Qt::AlignVCenter,
                      m_purposeMetrics.elidedText(index.data(CommandListModel::PurposeRole).toString(),
                                                  Qt::ElideRight, parts.purpose.width()));

    // The star: a bezel-less button that shows the pointer over it and the press.
    const bool hovered = m_hoveredStar.isValid() && m_hoveredStar == index;
    if (hovered) {
        QPainterPath path;
        // The plate is 23 × 27, lower than the 24 × 32 area that counts as the star.
        path.addRoundedRect(QRectF(parts.star).adjusted(0.5, 2.5, -0.5, -2.5), 5, 5);
        QColor fill = Theme::ink();
        // A press shows only together with hover, as a darker shade of the same plate.
        fill.setAlphaF(m_starPressed ? 0.16f : 0.08f);
        painter->fillPath(path, fill);
    }
    const bool favorite = index.data(CommandListModel::FavoriteRole).toBool();
    const QPixmap star = favorite ? icon(u"star.fill"_s, starIconSize, Theme::accentInk(), ratio)
                                  : icon(u"star"_s, starIconSize, m_faintStar, ratio);
    painter->drawPixmap(parts.star.left() + (parts.star.width() - starIconSize) / 2,
                        parts.star.top() + (parts.star.height() - starIconSize) / 2, star);
    painter->restore();
}

// Must agree with commandRect(): 70 normally, 100 for the row that carries the heading.
QSize CommandRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The list is as wide as its view; only the height counts.
    return {0, index.data(CommandListModel::RelatedHeadingRole).toBool() ? rowHeight + headingHeight : rowHeight};
}

// Event position and option.rect are both in viewport coordinates, so they compare directly.
// Returning true marks the tooltip as handled and keeps the base class from showing its own.
bool CommandRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (!event || !view || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Layout parts = layout(commandRect(option.rect, index));
    if (parts.star.contains(event->pos())) {
        // The rectangle passed last makes Qt hide the tip once the pointer leaves that part.
        QToolTip::showText(event->globalPos(), index.data(CommandListModel::StarToolTipRole).toString(),
                           view->viewport(), parts.star);
        return true;
    }
    const QString purpose = index.data(CommandListModel::PurposeRole).toString();
    // The same width test that decides whether paint() shortens the purpose, so text shown in full
    // gets no tooltip.
    if (parts.purpose.contains(event->pos()) &&
        m_purposeMetrics.horizontalAdvance(purpose) > parts.purpose.width()) {
        QToolTip::showText(event->globalPos(), purpose, view->viewport(), parts.purpose);
        return true;
    }
    // Removes a tip still open from another part of the row or list.
    QToolTip::hideText();
    event->ignore();
    return true;
}
