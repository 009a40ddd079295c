#pragma once

#include "groups/GroupEditor.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The sheet that names a new group or renames one. "保存" (Return) hands the name as typed to
// `save` and closes; it is disabled while the trimmed name is empty. "取消" (Escape) closes
// without saving.
class GroupEditorView : public QDialog {
    Q_OBJECT

public:
    GroupEditorView(const GroupEditor& item, std::function<void(const QString&)> save, QWidget* parent);

    const GroupEditor& item() const { return m_item; }

private:
    void commit();
    void updateSaveButton();

    GroupEditor m_item;
    std::function<void(const QString&)> m_save;
    QLineEdit* m_name = nullptr;
    QPushButton* m_saveButton = nullptr;
};
