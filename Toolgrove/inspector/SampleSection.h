#pragma once

#include "inspector/InspectorSection.h"

class IconButton;
class TextBlock;

// "用法一瞥": a sample command line for reading and copying (never run). The section hides itself
// for a command without a sample.
class SampleSection : public InspectorSection {
    Q_OBJECT

public:
    explicit SampleSection(QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override;

private:
    TextBlock* m_sample = nullptr;
    IconButton* m_copy = nullptr;
};
