#pragma once

#include "CommandRecord.h"

#include <QList>
#include <QWidget>

class GroveStore;
class IconButton;
class InspectorSection;
class QScrollArea;
class SummarySection;

// The detail column for one command: what it is for, where it lives, the user's note, category and
// groups, a sample line and the way to its manual page. It edits the per-command parts of the
// user's library and never runs the command. Each part is a section of its own; the inspector
// stacks them under its header, keeps Tab in their order on screen and hosts their sheets.
class InspectorView : public QWidget {
    Q_OBJECT

public:
    explicit InspectorView(GroveStore& store, QWidget* parent = nullptr);

    // Shows `command`; the view stays in place when the selection moves to another command.
    void setCommand(const CommandRecord& command);
    const CommandRecord& command() const { return m_command; }

    // While true, the copy button confirms the copied name.
    bool copied() const;

private:
    QWidget* buildHeader();
    void showCommand();
    void keepTabOrder();

    void openNoteEditor();
    void openManual();
    void openGroupEditor();

    GroveStore& m_store;
    CommandRecord m_command;

    IconButton* m_star = nullptr;
    QScrollArea* m_scroll = nullptr;
    SummarySection* m_summary = nullptr;
    // Top to bottom.
    QList<InspectorSection*> m_sections;
};
