#pragma once

#include <QColor>

class QApplication;

// The window's colours; there is one light look whatever the system setting.
namespace Theme {

QColor paper();
QColor rail();
QColor ink();
QColor muted();
QColor accentInk();
QColor selectionPaper();
QColor rule(); // ink at 10 % opacity

// Fusion style with the colours above as the application palette.
void apply(QApplication& application);

} // namespace Theme
