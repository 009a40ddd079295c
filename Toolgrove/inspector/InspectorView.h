#pragma once

#include "CommandRecord.h"

#include <QWidget>

class GroveStore;

// The detail column for one command: what it is for, where it lives, the user's note, category and
// groups, a sample line and the way to its manual page. It edits the per-command parts of the
// user's library.
class InspectorView : public QWidget {
    Q_OBJECT

public:
    explicit InspectorView(GroveStore& store, QWidget* parent = nullptr);

    // Shows `command`; the view stays in place when the selection moves to another command.
    void setCommand(const CommandRecord& command);
    const CommandRecord& command() const { return m_command; }

private:
    GroveStore& m_store;
    CommandRecord m_command;
};
