#pragma once

#include "CommandRecord.h"

#include <QDialog>

class GroveStore;
class QLabel;
class QPlainTextEdit;

// The sheet that shows a command's local manual page as plain, selectable text. Every opening
// asks the store to read the page; the text follows the store's manual text as it arrives, from
// the loading line to the rendered page. "完成" (Escape) closes it.
class ManualViewer : public QDialog {
    Q_OBJECT

public:
    ManualViewer(GroveStore& store, const CommandRecord& command, QWidget* parent);

    const CommandRecord& command() const { return m_command; }
    // The text shown in the scroll area.
    QString text() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showText();

    GroveStore& m_store;
    CommandRecord m_command;
    QPlainTextEdit* m_text = nullptr;
};
