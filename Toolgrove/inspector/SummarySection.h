#pragma once

#include "inspector/InspectorSection.h"

#include <QTimer>

class IconButton;
class PlainButton;
class ProminentButton;
class QLabel;
class TextBlock;

// The top of the inspector: the category tile, the name, where the command comes from, its purpose
// and where that purpose comes from, the copy button and the way to the manual page.
class SummarySection : public InspectorSection {
    Q_OBJECT

public:
    explicit SummarySection(QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override;

    // While true, the copy button confirms the copied name; another command ends the confirmation.
    bool copied() const { return m_copied; }

signals:
    void noteEditRequested();
    void manualRequested();

private:
    void setCopied(bool copied);
    void copyName();

    QString m_name;
    QLabel* m_tile = nullptr;
    TextBlock* m_nameText = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_builtin = nullptr;
    TextBlock* m_purpose = nullptr;
    QLabel* m_summarySource = nullptr;
    PlainButton* m_noteButton = nullptr;
    ProminentButton* m_copy = nullptr;
    IconButton* m_book = nullptr;
    bool m_copied = false;
    QTimer m_copiedTimer;
};
