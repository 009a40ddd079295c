#pragma once

#include "inspector/InspectorSection.h"

class PlainButton;

// The end of the inspector: the way to the command's manual page, or a line saying that this
// computer has none.
class ManualLinkSection : public InspectorSection {
    Q_OBJECT

public:
    explicit ManualLinkSection(QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override;

signals:
    void manualRequested();

private:
    PlainButton* m_button = nullptr;
    QWidget* m_link = nullptr;
    QWidget* m_missing = nullptr;
};
