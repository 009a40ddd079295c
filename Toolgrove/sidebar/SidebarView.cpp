#include "sidebar/SidebarView.h"

#include "store/GroveStore.h"
#include "theme/Theme.h"

#include <QPushButton>
#include <QVBoxLayout>

SidebarView::SidebarView(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    Theme::setBackground(this, Theme::rail());
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* scope = new QPushButton(QStringLiteral("扫描范围与状态"), this);
    connect(scope, &QPushButton::clicked, this, &SidebarView::scopeRequested);
    layout->addWidget(scope);
    m_scopeButton = scope;
}

QWidget* SidebarView::scopeButton() const {
    return m_scopeButton;
}
