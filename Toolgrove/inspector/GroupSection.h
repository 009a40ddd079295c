#pragma once

#include "inspector/InspectorSection.h"

class GroveStore;
class PlainButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

// "加入我的分组": one box per group of the library, ticked when the command is a member, and the way
// to a new group (or a hint while there is none).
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
    QList<QCheckBox*> m_boxes;
    PlainButton* m_newGroup = nullptr;
};
