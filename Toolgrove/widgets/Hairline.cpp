#include "widgets/Hairline.h"

#include "theme/Theme.h"

#include <QPainter>

#include <algorithm>

Hairline::Hairline(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Hairline::paintEvent(QPaintEvent*) {
    // In bands shorter than the height from which the raster engine hands a fill to its painting
    // threads and waits for them: for a line one pixel wide that hand-over cost more than the line.
    constexpr int band = 64;
    QPainter painter(this);
    for (int top = 0; top < height(); top += band)
        painter.fillRect(0, top, width(), std::min(band, height() - top), Theme::rule());
}
