#pragma once

class QFocusEvent;
class QWidget;

// Whether a control draws its focus ring: only while the keyboard put the focus there (Tab, a
// shortcut, a call from code), not after a mouse click. When a popup or another window takes the
// focus and gives it back, the ring shows as it did before.
class FocusRing {
public:
    void focusIn(const QFocusEvent* event);
    void focusOut(const QFocusEvent* event);
    bool isShown(const QWidget* widget) const;

private:
    bool m_fromKeyboard = false;
};
