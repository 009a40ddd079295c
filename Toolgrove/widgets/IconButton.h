#pragma once

#include "widgets/FocusRing.h"

#include <QAbstractButton>
#include <QColor>

// A button that shows one tinted icon centred in a fixed frame. Plain (no bezel) by default;
// bordered draws a light rounded button face behind the icon. Callers set the tooltip and the
// accessible name.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(const QString& symbol, int iconSize, const QColor& color, const QSize& frame,
               QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setBordered(bool bordered);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_symbol;
    int m_iconSize;
    QColor m_color;
    QSize m_frame;
    bool m_bordered = false;
    bool m_hovered = false;
    FocusRing m_focusRing;
};
