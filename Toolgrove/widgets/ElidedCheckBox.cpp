/*
 * Draws a check box whose title is elided to the room the style leaves for the check box contents.
 * Painting and the tooltip both take their text from shownTitle(), so the tooltip follows the same
 * cut as the drawing; it is worked out again when the title is set and on a resize.
 */
#include "widgets/ElidedCheckBox.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

using namespace Qt::Literals::StringLiterals;

ElidedCheckBox::ElidedCheckBox(QWidget* parent) : QCheckBox(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedCheckBox::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    updateToolTip();
}

QString ElidedCheckBox::shownTitle() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, titleWidth());
}

QSize ElidedCheckBox::minimumSizeHint() const {
    // The box and room for a character and the ellipsis.
    const QSize full = sizeHint();
    // sizeHint() counts the whole title, so a 200 wide title with a 24 wide sample gives up 176. A
    // title shorter than the sample gives up nothing.
    const int cut = qMax(0, fontMetrics().horizontalAdvance(text()) - fontMetrics().horizontalAdvance(u"字…"_s));
    return {full.width() - cut, full.height()};
}

void ElidedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownTitle();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

void ElidedCheckBox::resizeEvent(QResizeEvent* event) {
    QCheckBox::resizeEvent(event);
    updateToolTip();
}

int ElidedCheckBox::titleWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
}

void ElidedCheckBox::updateToolTip() {
    setToolTip(shownTitle() == text() ? QString() : text());
}
