#include "inspector/InspectorView.h"

#include "store/GroveStore.h"
#include "theme/Theme.h"

InspectorView::InspectorView(GroveStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    Theme::setBackground(this, Theme::paper());
}

void InspectorView::setCommand(const CommandRecord& command) {
    m_command = command;
}
