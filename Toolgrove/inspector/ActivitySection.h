#pragma once

#include "inspector/InspectorSection.h"

class GroveStore;
class QLabel;

// What the machine tells about the command beyond the catalog: when a command new on the machine was
// first seen, and how often the user ran it while the usage counting is on. Hidden when there is
// neither.
class ActivitySection : public InspectorSection {
    Q_OBJECT

public:
    explicit ActivitySection(GroveStore& store, QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override { return {}; }

private:
    GroveStore& m_store;
    QWidget* m_newRow = nullptr;
    QLabel* m_firstSeen = nullptr;
    QWidget* m_usageRow = nullptr;
    QLabel* m_usage = nullptr;
};
