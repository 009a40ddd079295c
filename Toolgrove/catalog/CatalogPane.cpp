#include "catalog/CatalogPane.h"

#include "store/GroveStore.h"
#include "theme/Theme.h"

#include <QLineEdit>
#include <QVBoxLayout>

CatalogPane::CatalogPane(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    Theme::setBackground(this, Theme::paper());
    auto* layout = new QVBoxLayout(this);
    auto* search = new QLineEdit(this);
    search->setAccessibleName(QStringLiteral("搜索命令"));
    connect(search, &QLineEdit::textEdited, this, [this](const QString& text) { m_store.setQuery(text); });
    layout->addWidget(search);
    layout->addStretch(1);
    m_search = search;
}

void CatalogPane::focusSearch() {
    m_search->setFocus(Qt::ShortcutFocusReason);
}
