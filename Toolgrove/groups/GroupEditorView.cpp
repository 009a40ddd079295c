#include "groups/GroupEditorView.h"

GroupEditorView::GroupEditorView(const GroupEditor& item, std::function<void(const QString&)> save, QWidget* parent)
    : QDialog(parent), m_item(item), m_save(std::move(save)) {
    setWindowModality(Qt::WindowModal);
}
