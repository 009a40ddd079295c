/*
 * Builds labels in the theme's colours and keeps their accessible names in step with their text.
 */
#include "widgets/Labels.h"

#include "theme/Theme.h"

#include <QLabel>

namespace Labels {

QLabel* make(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    // An empty label stays unnamed so the caller can name it by role; setNamedText() has no such
    // exception.
    if (!text.isEmpty())
        label->setAccessibleName(text);
    Theme::setForeground(label, color);
    return label;
}

QLabel* muted(const QString& text, int pixelSize, QWidget* parent) {
    return make(text, Theme::font(pixelSize), Theme::muted(), parent);
}

void setNamedText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

} // namespace Labels
