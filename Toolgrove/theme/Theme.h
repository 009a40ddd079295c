#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QWidget;

// The window's colours and type; there is one light look whatever the desktop's setting. Sizes are
// logical pixels.
namespace Theme {

QColor paper();
QColor rail();
QColor ink();
QColor muted();
QColor accentInk();
QColor selectionPaper();
QColor rule(); // ink at 10 % opacity
// The status dot of an idle, usable index.
QColor ready();

enum class Design { text, serif, monospaced };

// The interface face at `pixelSize`: Noto Sans CJK SC for text, Noto Serif CJK SC for the serif
// headings, DejaVu Sans Mono (with the CJK face for Chinese) for the monospaced design.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, Design design = Design::text);

// The named text styles of the design, as pixel sizes and weights.
QFont title2();   // 17, bold
QFont title3();   // 15, bold
QFont headline(); // 13, semibold
QFont callout();  // 12
QFont caption();  // 10

// Sets the text colour of `widget` (its WindowText, Text and ButtonText roles) while it is enabled;
// disabled, it keeps the theme's muted text.
void setForeground(QWidget* widget, const QColor& color);
// Gives `widget` a solid background of `color`.
void setBackground(QWidget* widget, const QColor& color);

// Fusion style, the light palette above (accentInk as the highlight) and the text face.
void apply(QApplication& application);

} // namespace Theme
