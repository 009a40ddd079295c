#pragma once

#include "widgets/FocusRing.h"

#include <QPushButton>

// The bordered, prominent button of a view: white text (and an optional icon) on a rounded face
// of the accent colour. It stays a push button, so a dialog's Return reaches it as the default.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    ProminentButton(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // The icon before the text (none when empty), `size` pixels square.
    void setSymbol(const QString& symbol, int size);
    QString symbol() const { return m_symbol; }
    // Space between the face's edge and its content.
    void setPadding(const QMargins& padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_symbol;
    int m_symbolSize = 0;
    QMargins m_padding{14, 5, 14, 5};
    FocusRing m_focusRing;
};
