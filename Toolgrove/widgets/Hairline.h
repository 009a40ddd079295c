#pragma once

#include <QWidget>

// A one-pixel divider in the theme's rule colour: horizontal (1 high, full width) or vertical
// (1 wide, full height).
class Hairline : public QWidget {
    Q_OBJECT

public:
    explicit Hairline(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
