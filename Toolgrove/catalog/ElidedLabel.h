#pragma once

#include <QLabel>

// A one-line label that cuts its text short with "…" when it is narrower than the text, so a
// long title or status line never widens the window.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
