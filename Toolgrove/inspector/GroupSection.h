#pragma once

#include "inspector/InspectorSection.h"

class ElidedCheckBox;
class GroveStore;
class PlainButton;
class QLabel;
class QVBoxLayout;

// "加入我的分组": one box per group of the library, ticked when the command is a member, and the way
// to a new group (or a hint while there is none). A long group name is cut short in its box.
class GroupSection : public InspectorSection {
    Q_OBJECT

public:
    explicit GroupSection(GroveStore& store, QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override;

signals:
    void newGroupRequested();

private:
    GroveStore& m_store;
    QString m_name;
    QLabel* m_hint = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<ElidedCheckBox*> m_boxes;
    PlainButton* m_newGroup = nullptr;
};
