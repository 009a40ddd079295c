/*
 * Paints a push button by hand: a rounded accent face, an optional square icon, white text and a
 * focus ring. sizeHint() and paintEvent() each add up icon, iconSpacing, text and padding, so a
 * change to that sum in one has to be made in the other as well. The focus handlers pass their
 * events to m_focusRing, which paintEvent() asks whether the ring is to be drawn.
 */
#include "inspector/ProminentButton.h"

#include "theme/Icons.h"
#include "theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int iconSpacing = 5;

} // namespace

ProminentButton::ProminentButton(const QString& text, const QFont& font, QWidget* parent) : QPushButton(text, parent) {
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaints as the pointer enters and leaves
    setAccessibleName(text);
}

void ProminentButton::setSymbol(const QString& symbol, int size) {
    m_symbol = symbol;
    m_symbolSize = size;
    updateGeometry();
    update();
}

void ProminentButton::setPadding(const QMargins& padding) {
    m_padding = padding;
    updateGeometry();
}

// With an 11 pixel icon, text 48 wide and side paddings of 10, the width is 48 + 11 + 5 + 20 = 84.
QSize ProminentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    int height = metrics.height();
    if (!m_symbol.isEmpty()) {
        width += m_symbolSize + iconSpacing;
        height = qMax(height, m_symbolSize);
    }
    return {width + m_padding.left() + m_padding.right(), height + m_padding.top() + m_padding.bottom()};
}

QSize ProminentButton::minimumSizeHint() const {
    return sizeHint();
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor face = Theme::accentInk();
    if (!isEnabled())
        face.setAlphaF(0.4f);
    else if (isDown())
        face = face.darker(125);
    else if (underMouse())
        face = face.darker(110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int contentWidth = textWidth + (m_symbol.isEmpty() ? 0 : m_symbolSize + iconSpacing);
    // Centres the content, but never starts it left of the padding: at width 200 with content 64
    // it starts at 68, while at width 60 the centred -2 becomes the padding, and the text is cut
    // on the right instead.
    int x = qMax(m_padding.left(), (width() - contentWidth) / 2);
    if (!m_symbol.isEmpty()) {
        painter.drawPixmap(x, (height() - m_symbolSize) / 2,
                           Icons::pixmap(m_symbol, m_symbolSize, Qt::white, devicePixelRatioF()));
        x += m_symbolSize + iconSpacing;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    const QRect textRect(x, 0, qMax(0, width() - m_padding.right() - x), height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textRect.width()));

    if (m_focusRing.isShown(this)) {
        // A light inner ring: the face already carries the accent colour.
        QPen pen(QColor(255, 255, 255, 200));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.25, 2.25, -2.25, -2.25), 4.5, 4.5);
    }
}

void ProminentButton::focusInEvent(QFocusEvent* event) {
    // The base handler requests the repaint that brings the ring's new state to the screen.
    m_focusRing.focusIn(event);
    QPushButton::focusInEvent(event);
}

void ProminentButton::focusOutEvent(QFocusEvent* event) {
    m_focusRing.focusOut(event);
    QPushButton::focusOutEvent(event);
}
