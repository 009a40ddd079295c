#pragma once

#include <QCheckBox>

// A check box whose title is cut short with "…" when the box is narrower than the title, so a
// long name never widens the column that holds it. The whole title stays its accessible name and,
// while it is cut, its tooltip.
class ElidedCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit ElidedCheckBox(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The title as drawn at the current width.
    QString shownTitle() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int titleWidth() const;
    void updateToolTip();
};
