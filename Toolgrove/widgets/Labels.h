#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The window's plain text labels. A label is named for assistive tools (and found by tests) by its
// text; a label whose text changes with the state is named by its role by the caller instead.
namespace Labels {

// `text` in `font` and `color`, named by its text when there is one.
QLabel* make(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// `text` in the interface face at `pixelSize`, in the theme's muted colour.
QLabel* muted(const QString& text, int pixelSize, QWidget* parent);
// Shows `text` and names the label by it.
void setNamedText(QLabel* label, const QString& text);

} // namespace Labels
