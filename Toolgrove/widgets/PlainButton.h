#pragma once

#include "widgets/FocusRing.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// A button without a bezel: an optional icon and a text drawn in one colour, the whole rectangle
// clickable. Keyboard focus shows as a rounded accent outline; the pointer over it deepens the text.
class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    PlainButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    // The icon before the text (none when empty), `iconSize` pixels square, `spacing` between them.
    void setSymbol(const QString& symbol, int iconSize, int spacing = 4);
    // An icon after the text, pushed to the trailing edge when the button is wider than its content.
    void setTrailingSymbol(const QString& symbol, int iconSize);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    void setPadding(const QMargins& padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_color;
    QString m_symbol;
    int m_iconSize = 0;
    int m_spacing = 4;
    QString m_trailingSymbol;
    int m_trailingSize = 0;
    QMargins m_padding;
    bool m_hovered = false;
    FocusRing m_focusRing;
};
