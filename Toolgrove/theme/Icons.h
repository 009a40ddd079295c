#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

class QSvgRenderer;

// The interface's icons by symbol name ("star.fill", "folder", …). Each name maps to one SVG of
// the bundled icon set through the table "icons.map"; icons are drawn in one colour, the tint.
namespace Icons {

// Whether the table maps `symbol` to an icon that renders.
bool has(const QString& symbol);
// Every symbol name of the table.
QStringList symbols();

// `symbol` drawn `size` logical pixels square in `tint`, for a screen of `devicePixelRatio`.
// An unknown symbol gives an empty pixmap.
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1.0);
// The same as an icon whose normal and disabled modes are tinted (disabled at 40 % opacity), drawn
// when it is first shown; `size` is its natural size.
QIcon icon(const QString& symbol, int size, const QColor& tint);

// The parsed drawings of icon files, by their resource path.
using Drawings = QHash<QString, std::shared_ptr<QSvgRenderer>>;
// Parses the drawing of every icon of the table, on any thread once the application object exists:
// parsing is most of what an icon first costs. The drawings belong to no thread until taken over.
Drawings parseAll();
// Takes over drawings that parseAll() made, for every later pixmap; on the interface thread.
void adopt(const Drawings& drawings);

} // namespace Icons
