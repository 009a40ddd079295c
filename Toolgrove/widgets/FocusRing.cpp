#include "widgets/FocusRing.h"

#include <QFocusEvent>
#include <QWidget>

namespace {

// The focus left for a popup, a menu or another window and comes back the same way.
bool isPassing(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::MenuBarFocusReason || reason == Qt::NoFocusReason;
}

} // namespace

void FocusRing::focusIn(const QFocusEvent* event) {
    if (!isPassing(event->reason()))
        m_fromKeyboard = event->reason() != Qt::MouseFocusReason;
}

void FocusRing::focusOut(const QFocusEvent* event) {
    if (!isPassing(event->reason()))
        m_fromKeyboard = false;
}

bool FocusRing::isShown(const QWidget* widget) const {
    return m_fromKeyboard && widget->hasFocus();
}
