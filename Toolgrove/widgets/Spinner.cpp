/*
 * Draws twelve spokes around the widget's centre, the darkest chosen by a step counter that a
 * repeating timer advances. The timer starts with a show event and stops with a hide event, so a
 * hidden spinner asks for no repaints and resumes at the step where it stopped.
 */
#include "widgets/Spinner.h"

#include "theme/Theme.h"

#include <QPainter>

Spinner::Spinner(Size size, QWidget* parent) : QWidget(parent), m_side(size == Size::small ? 12 : 24) {
    setFixedSize(m_side, m_side);
    setAccessibleName(QStringLiteral("正在进行"));
    // Twelve steps of 80 ms make one turn in just under a second.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

QSize Spinner::sizeHint() const {
    return {m_side, m_side};
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = m_side / 2.0 - 0.5;
    const qreal inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(m_side / 10.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // The spoke at the current step is the darkest; the ones behind it fade out.
        const int age = (m_step - spoke + 12) % 12;
        QColor color = Theme::muted();
        // Ages run from 0 to 11, so the alpha falls from 1.0 to 0.23 and the oldest spoke still
        // shows.
        color.setAlphaF(1.0f - age * 0.07f);
        pen.setColor(color);
        painter.setPen(pen);
        painter.save();
        painter.rotate(spoke * 30.0);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent*) {
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}
