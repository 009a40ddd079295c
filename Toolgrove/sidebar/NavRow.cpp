/*
 * Draws one clickable navigation line by hand and turns keys and the mouse into signals for its
 * owner to act on. setContent and setActive store what paintEvent later reads, and return at once
 * when nothing changed, so callers may repeat them freely. The size hints are measured on first
 * request and kept until the content changes. Hover, press and keyboard focus alter only the
 * painting; a click does not make the row active, its owner has to call setActive.
 */
#include "sidebar/NavRow.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowHeight = 34;
constexpr int padding = 12;
constexpr int symbolSize = 13;
constexpr int iconSlot = 18;
constexpr int spacing = 10;
constexpr int minimumGap = 4;

QFont titleFont(bool active) {
    return Theme::font(12, active ? QFont::DemiBold : QFont::Normal);
}

QFont countFont() {
    return Theme::font(10, QFont::Normal, Theme::Design::monospaced);
}

QColor foregroundColor(bool active) {
    return active ? Theme::accentInk() : Theme::ink();
}

// The one place where a row's icon is asked for, so that prepareIcon and paintEvent request it
// with the same size, colour and ratio. If they differed, the icon prepared ahead would not be the
// one painted.
QPixmap rowIcon(const QString& symbol, bool active, qreal ratio) {
    return Icons::pixmap(symbol, symbolSize, foregroundColor(active), ratio);
}

} // namespace

NavRow::NavRow(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavRow::setContent(const QString& title, const QString& symbol, qsizetype count,
                        const GroveNavigation& destination) {
    // The title has no field of its own; it is the button's text. Leaving early also keeps the
    // measured sizes when an owner refreshes all its rows for a change in one of them.
    if (title == text() && symbol == m_symbol && count == m_count && destination == m_destination)
        return;
    setText(title);
    m_symbol = symbol;
    m_count = count;
    m_destination = destination;
    // Both sizes depend on the count, since sizeHint builds on minimumSizeHint. They are dropped
    // before updateGeometry, or a layout asking again would get the old measures.
    m_sizeHint.reset();
    m_minimumSizeHint.reset();
    updateAccessibleName();
    updateGeometry();
    update();
}

// A repaint is enough here: sizeHint measures the title in the active font whatever the state, so
// activation leaves the geometry alone.
void NavRow::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QString NavRow::countText() const {
    return QLocale().toString(qint64(m_count));
}

void NavRow::updateAccessibleName() {
    // Screen readers get the plain number, whatever the locale groups on screen.
    setAccessibleName(u"%1，%2 个命令"_s.arg(text()).arg(m_count));
}

QSize NavRow::sizeHint() const {
    if (!m_sizeHint) {
        // Measured in the heavier font of the active row, so that the title still fits when the
        // row is chosen.
        const int titleWidth = QFontMetrics(titleFont(true)).horizontalAdvance(text());
        m_sizeHint = QSize(minimumSizeHint().width() + titleWidth, rowHeight);
    }
    return *m_sizeHint;
}

void NavRow::prepareIcon(const QString& symbol, bool active, qreal devicePixelRatio) {
    rowIcon(symbol, active, devicePixelRatio);
}

QSize NavRow::minimumSizeHint() const {
    // The title gives way (it is elided), the count never does.
    if (!m_minimumSizeHint) {
        const int countWidth = QFontMetrics(countFont()).horizontalAdvance(countText());
        // The fixed parts add up to 12 + 18 + 10 + 4 + 12 = 56, so a count 20 wide gives a minimum
        // width of 76.
        m_minimumSizeHint = QSize(padding + iconSlot + spacing + minimumGap + countWidth + padding, rowHeight);
    }
    return *m_minimumSizeHint;
}

void NavRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect());
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::selectionPaper());
        painter.drawRoundedRect(face, 6, 6);
    } else if (m_hovered || isDown()) {
        // A pressed row already takes the background of an active one; mere hovering gets the rule
        // colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? Theme::selectionPaper() : Theme::rule());
        painter.drawRoundedRect(face, 6, 6);
    }

    const QColor foreground = foregroundColor(m_active);
    int x = padding;
    const QPixmap icon = rowIcon(m_symbol, m_active, devicePixelRatioF());
    // The icon is centred in its slot by integer division: (18 - 13) / 2 = 2, so it starts at x =
    // 14, and at y = 10 in a row 34 high.
    painter.drawPixmap(x + (iconSlot - symbolSize) / 2, (height() - symbolSize) / 2, icon);
    x += iconSlot + spacing;

    const QString count = countText();
    const QFontMetrics countMetrics(countFont());
    const int countWidth = countMetrics.horizontalAdvance(count);
    // The count is placed first, from the right, and the title gets what is left. In a row 200
    // wide with a count 20 wide, the count starts at 168 and the title at 40, with 168 - 4 - 40 =
    // 124 to fill.
    const int countLeft = width() - padding - countWidth;
    painter.setFont(countFont());
    painter.setPen(m_active ? Theme::accentInk() : Theme::muted());
    painter.drawText(QRect(countLeft, 0, countWidth, height()), Qt::AlignRight | Qt::AlignVCenter, count);

    const QFont font = titleFont(m_active);
    // Below its minimum width the row would yield a negative title width; zero is the floor.
    const int titleWidth = qMax(0, countLeft - minimumGap - x);
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, titleWidth));

    if (hasFocus() && m_keyboardFocus) {
        QPen pen(Theme::accentInk());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so that the 1.5 wide stroke lies wholly inside the widget
        // and is not clipped.
        painter.drawRoundedRect(face.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    }
}

void NavRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        emit stepRequested(-1);
        return;
    case Qt::Key_Down:
        emit stepRequested(1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Holding the key chooses the row once. The repeats are swallowed too, not passed to the
        // base class, which still handles Space.
        if (!event->isAutoRepeat())
            click();
        return;
    case Qt::Key_F10:
        // Shift must be the only modifier; other combinations with F10 go on to the base class.
        if (event->modifiers() == Qt::ShiftModifier) {
            emit menuRequested(mapToGlobal(QPoint(padding, height())));
            return;
        }
        break;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(event);
}

void NavRow::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu opens under the row, not at a pointer that may be anywhere.
    const QPoint at =
        event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(padding, height()));
    emit menuRequested(at);
}

void NavRow::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // OtherFocusReason counts as the keyboard because SidebarView::step passes it when an arrow
    // key moves the focus from row to row.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                      reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    QAbstractButton::focusInEvent(event);
}

void NavRow::focusOutEvent(QFocusEvent* event) {
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

void NavRow::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavRow::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
