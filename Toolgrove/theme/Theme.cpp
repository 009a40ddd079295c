#include "theme/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace Theme {

QColor paper() {
    return QColor::fromRgbF(0.975f, 0.969f, 0.949f);
}
QColor rail() {
    return QColor::fromRgbF(0.941f, 0.93f, 0.90f);
}
QColor ink() {
    return QColor::fromRgbF(0.18f, 0.20f, 0.18f);
}
QColor muted() {
    return QColor::fromRgbF(0.40f, 0.42f, 0.39f);
}
QColor accentInk() {
    return QColor::fromRgbF(0.70f, 0.25f, 0.12f);
}
QColor selectionPaper() {
    return QColor::fromRgbF(0.95f, 0.89f, 0.82f);
}
QColor rule() {
    QColor color = ink();
    color.setAlphaF(0.1f);
    return color;
}

void apply(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    palette.setColor(QPalette::Window, paper());
    palette.setColor(QPalette::Base, paper());
    palette.setColor(QPalette::AlternateBase, rail());
    palette.setColor(QPalette::Button, rail());
    palette.setColor(QPalette::WindowText, ink());
    palette.setColor(QPalette::Text, ink());
    palette.setColor(QPalette::ButtonText, ink());
    palette.setColor(QPalette::PlaceholderText, muted());
    palette.setColor(QPalette::Highlight, selectionPaper());
    palette.setColor(QPalette::HighlightedText, ink());
    palette.setColor(QPalette::Link, accentInk());
    palette.setColor(QPalette::Disabled, QPalette::Text, muted());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, muted());
    application.setPalette(palette);
}

} // namespace Theme
