/*
 * Paints one tinted icon in a fixed frame, with a face behind it that depends on the border, hover
 * and press state. Hover is tracked from enter and leave events, and the focus events feed the
 * focus ring helper that paintEvent() asks; the setters only store a value and repaint, as the
 * size cannot change.
 */
#include "widgets/IconButton.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QPainter>

IconButton::IconButton(const QString& symbol, int iconSize, const QColor& color, const QSize& frame, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_iconSize(iconSize), m_color(color), m_frame(frame) {
    setFixedSize(frame);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void IconButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void IconButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

void IconButton::setBordered(bool bordered) {
    m_bordered = bordered;
    update();
}

QSize IconButton::sizeHint() const {
    return m_frame;
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on whole pixels and inside the widget.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_bordered) {
        // Pressed wins over hovered; at rest the white is 204 / 255 = 80 % opaque.
        QColor fill = isDown() ? Theme::selectionPaper() : (m_hovered ? QColor(255, 255, 255) : QColor(255, 255, 255, 204));
        painter.setBrush(fill);
        painter.setPen(QPen(Theme::rule(), 1));
        painter.drawRoundedRect(face, 6, 6);
    } else if (m_hovered || isDown()) {
        painter.setBrush(isDown() ? Theme::selectionPaper() : Theme::rule());
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(face, 5, 5);
    }
    QColor color = m_color;
    // Scales the colour's own opacity, so a half-transparent icon goes from 0.5 to 0.2.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.4f);
    const QPixmap icon = Icons::pixmap(m_symbol, m_iconSize, color, devicePixelRatioF());
    painter.drawPixmap((width() - m_iconSize) / 2, (height() - m_iconSize) / 2, icon);
    if (m_focusRing.isShown(this)) {
        QPen pen(Theme::accentInk());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 wide pen, so the ring's outer edge meets the widget's edge and
        // is not clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }
}

void IconButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::focusInEvent(QFocusEvent* event) {
    m_focusRing.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void IconButton::focusOutEvent(QFocusEvent* event) {
    m_focusRing.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}
