/*
 * Gives the interface one fixed look: a small set of colours, a few font sizes, and the palette
 * and style built from them. The start-up call installs the style, then the palette, then the base
 * font for the whole application. Single widgets can afterwards be recoloured, which copies their
 * current palette, changes a few roles and sets it back, so the remaining roles keep their values.
 * Colours are function-local statics, made when first asked for.
 */
#include "theme/Theme.h"

#include "theme/GroveStyle.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace Theme {

// Each colour is made once, on first use, and reused.
QColor paper() {
    static const QColor color = QColor::fromRgbF(0.975f, 0.969f, 0.949f);
    return color;
}
QColor rail() {
    static const QColor color = QColor::fromRgbF(0.941f, 0.93f, 0.90f);
    return color;
}
QColor ink() {
    static const QColor color = QColor::fromRgbF(0.18f, 0.20f, 0.18f);
    return color;
}
QColor muted() {
    static const QColor color = QColor::fromRgbF(0.40f, 0.42f, 0.39f);
    return color;
}
QColor accentInk() {
    static const QColor color = QColor::fromRgbF(0.70f, 0.25f, 0.12f);
    return color;
}
QColor selectionPaper() {
    static const QColor color = QColor::fromRgbF(0.95f, 0.89f, 0.82f);
    return color;
}
QColor rule() {
    // The same red, green and blue as the ink, at a tenth of its opacity, so a line tints whatever
    // background it crosses.
    static const QColor color = QColor::fromRgbF(0.18f, 0.20f, 0.18f, 0.1f);
    return color;
}
QColor ready() {
    static const QColor color = QColor::fromRgbF(0.30f, 0.46f, 0.32f);
    return color;
}

// Families are tried in the order listed, also for single characters that an earlier family lacks.
// The size is in pixels and must be above zero.
QFont font(int pixelSize, QFont::Weight weight, Design design) {
    QFont result;
    switch (design) {
    case Design::text:
        result.setFamilies({u"Noto Sans CJK SC"_s});
        break;
    case Design::serif:
        result.setFamilies({u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s});
        // The hint guides the choice of a substitute when none of the listed families is
        // installed.
        result.setStyleHint(QFont::Serif);
        break;
    case Design::monospaced:
        // Latin text takes the first family; Chinese characters, which it lacks, fall through to
        // the next ones.
        result.setFamilies({u"DejaVu Sans Mono"_s, u"Noto Sans Mono CJK SC"_s, u"Noto Sans CJK SC"_s});
        result.setStyleHint(QFont::Monospace);
        break;
    }
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

QFont title2() {
    return font(17, QFont::Bold);
}
QFont title3() {
    return font(15, QFont::Bold);
}
QFont headline() {
    return font(13, QFont::DemiBold);
}
QFont callout() {
    return font(12);
}
QFont caption() {
    return font(10);
}

void setForeground(QWidget* widget, const QColor& color) {
    // The disabled group keeps the theme's muted texts, so a disabled control inside still looks it.
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        // Labels, text views and buttons each read a different role, so all three must change
        // together.
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}

void setBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    // Without this a plain child widget leaves its background unpainted and the new colour would
    // not show.
    widget->setAutoFillBackground(true);
}

// The application takes ownership of the style.
void apply(QApplication& application) {
    // Fusion draws from the palette alone, so a dark desktop theme cannot reach the window.
    application.setStyle(new GroveStyle);
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, paper());
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, rail());
        palette.setColor(group, QPalette::Button, rail());
        // From here to Shadow the roles run from bright to dark, the shades from which the style
        // draws bevels and frames.
        palette.setColor(group, QPalette::Light, Qt::white);
        palette.setColor(group, QPalette::Midlight, rail());
        palette.setColor(group, QPalette::Mid, muted());
        palette.setColor(group, QPalette::Dark, muted());
        palette.setColor(group, QPalette::Shadow, ink());
        palette.setColor(group, QPalette::WindowText, ink());
        palette.setColor(group, QPalette::Text, ink());
        palette.setColor(group, QPalette::ButtonText, ink());
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, muted());
        palette.setColor(group, QPalette::Highlight, accentInk());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, accentInk());
        palette.setColor(group, QPalette::ToolTipBase, paper());
        palette.setColor(group, QPalette::ToolTipText, ink());
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, paper());
    // White in the other groups; here a disabled field takes the window's colour and recedes.
    palette.setColor(QPalette::Disabled, QPalette::Base, paper());
    palette.setColor(QPalette::Disabled, QPalette::Button, rail());
    palette.setColor(QPalette::Disabled, QPalette::Text, muted());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, muted());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, muted());
    // A selection in a disabled view loses the accent colour.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, muted());
    application.setPalette(palette);
    // The same size as the headline font, which therefore stands out by weight alone.
    application.setFont(font(13));
}

} // namespace Theme
