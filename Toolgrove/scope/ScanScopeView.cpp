#include "scope/ScanScopeView.h"

#include "store/GroveStore.h"
#include "theme/Theme.h"

ScanScopeView::ScanScopeView(GroveStore& store, QWidget* parent) : QFrame(parent, Qt::Popup), m_store(store) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(QStringLiteral("扫描范围与状态"));
    Theme::setBackground(this, Theme::paper());
    setFixedSize(510, 400);
}

void ScanScopeView::showAbove(const QWidget* anchor) {
    const QPoint topLeft = anchor->mapToGlobal(QPoint(0, 0));
    move(topLeft.x(), topLeft.y() - height() - 6);
    show();
}
