/*
 * Paints a text button without a bezel, with an optional icon on either side in the same colour as
 * the text. sizeHint() adds up the parts that paintEvent() then places from both ends inwards, the
 * text taking what is left between them, so the two must be changed together. Hover, press and
 * focus events only update state and repaint.
 */
#include "widgets/PlainButton.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

PlainButton::PlainButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_color(color) {
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
}

void PlainButton::setSymbol(const QString& symbol, int iconSize, int spacing) {
    m_symbol = symbol;
    m_iconSize = iconSize;
    m_spacing = spacing;
    updateGeometry();
    update();
}

// The gap before this icon is the spacing last given to setSymbol(), or the member's default;
// there is no separate one.
void PlainButton::setTrailingSymbol(const QString& symbol, int iconSize) {
    m_trailingSymbol = symbol;
    m_trailingSize = iconSize;
    updateGeometry();
    update();
}

void PlainButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

void PlainButton::setPadding(const QMargins& padding) {
    m_padding = padding;
    updateGeometry();
}

// A title 50 wide with a 12 wide symbol and spacing 5 asks for 50 + 12 + 5 = 67 plus padding. With
// no text the leading symbol brings no gap.
QSize PlainButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!m_symbol.isEmpty()) {
        width += m_iconSize + (text().isEmpty() ? 0 : m_spacing);
        height = qMax(height, m_iconSize);
    }
    if (!m_trailingSymbol.isEmpty()) {
        width += m_trailingSize + m_spacing;
        height = qMax(height, m_trailingSize);
    }
    return {width + m_padding.left() + m_padding.right(), height + m_padding.top() + m_padding.bottom()};
}

QSize PlainButton::minimumSizeHint() const {
    return sizeHint();
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled wins over pressed, and pressed over hovered. The icons take the resulting colour
    // too, so they fade and darken with the text.
    QColor color = m_color;
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.4f);
    else if (isDown())
        color = color.darker(130);
    else if (m_hovered)
        color = color.darker(115);

    const QRect content = rect().marginsRemoved(m_padding);
    int x = content.left();
    const qreal ratio = devicePixelRatioF();
    if (!m_symbol.isEmpty()) {
        const QPixmap icon = Icons::pixmap(m_symbol, m_iconSize, color, ratio);
        painter.drawPixmap(x, content.top() + (content.height() - m_iconSize) / 2, icon);
        x += m_iconSize + (text().isEmpty() ? 0 : m_spacing);
    }
    int textRight = content.right();
    if (!m_trailingSymbol.isEmpty()) {
        // QRect::right() is the last pixel inside, hence the + 1: in content from 10 to 59 an icon
        // 8 wide starts at 52 and ends on 59.
        const int iconX = content.right() - m_trailingSize + 1;
        const QPixmap icon = Icons::pixmap(m_trailingSymbol, m_trailingSize, color, ratio);
        painter.drawPixmap(iconX, content.top() + (content.height() - m_trailingSize) / 2, icon);
        textRight = iconX - m_spacing;
    }
    painter.setPen(color);
    painter.setFont(font());
    // When the icons leave no room the width becomes 0, not negative.
    const QRect textRect(x, content.top(), qMax(0, textRight - x + 1), content.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));

    if (m_focusRing.isShown(this)) {
        QPen pen(Theme::accentInk());
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width so the whole ring stays inside the button.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
}

void PlainButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PlainButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PlainButton::focusInEvent(QFocusEvent* event) {
    m_focusRing.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

void PlainButton::focusOutEvent(QFocusEvent* event) {
    m_focusRing.focusOut(event);
    QAbstractButton::focusOutEvent(event);
}
