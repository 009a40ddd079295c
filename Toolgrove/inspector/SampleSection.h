#pragma once

#include "inspector/InspectorSection.h"

#include "CommandExamples.h"

class IconButton;
class QVBoxLayout;

// "用法一瞥": up to five examples of the command, each a Chinese line saying what it does and the
// command line with its own copy button. Examples are for reading and copying, never run. The
// section hides itself for a command without examples.
class SampleSection : public InspectorSection {
    Q_OBJECT

public:
    explicit SampleSection(QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override;

private:
    void showExamples(const QList<CommandExamples::Shown>& examples);

    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<IconButton*> m_copies;
    QList<CommandExamples::Shown> m_shown;
};
