#pragma once

#include <QTimer>
#include <QWidget>

// An indeterminate progress spinner: twelve spokes that turn while it is visible. `small` is the
// size beside a line of text (12 pixels), otherwise the size of a regular control (24 pixels).
class Spinner : public QWidget {
    Q_OBJECT

public:
    enum class Size { small, regular };

    explicit Spinner(Size size = Size::small, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    int m_step = 0;
    QTimer m_timer;
};
