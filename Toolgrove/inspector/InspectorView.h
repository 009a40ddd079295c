#pragma once

#include "CommandRecord.h"

#include <QList>
#include <QTimer>
#include <QWidget>

class GrovePicker;
class GroveStore;
class IconButton;
class PlainButton;
class ProminentButton;
class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextBlock;

// The detail column for one command: what it is for, where it lives, the user's note, category and
// groups, a sample line and the way to its manual page. It edits the per-command parts of the
// user's library and never runs the command.
class InspectorView : public QWidget {
    Q_OBJECT

public:
    explicit InspectorView(GroveStore& store, QWidget* parent = nullptr);

    // Shows `command`; the view stays in place when the selection moves to another command.
    void setCommand(const CommandRecord& command);
    const CommandRecord& command() const { return m_command; }

    // While true, the copy button confirms the copied name.
    bool copied() const { return m_copied; }

private:
    QWidget* buildHeader();
    QWidget* buildSummary();
    QWidget* buildCategorySection();
    QWidget* buildGroupSection();
    QWidget* buildPathSection();
    QWidget* buildSampleSection();
    QWidget* buildManualLink();

    void showCommand();
    void showLibrary();
    void showGroups();
    void showPaths();
    void setCopied(bool copied);
    void keepTabOrder();

    void copyName();
    void openNoteEditor();
    void openManual();
    void openGroupEditor();

    GroveStore& m_store;
    CommandRecord m_command;

    IconButton* m_star = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_tile = nullptr;
    TextBlock* m_name = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_builtin = nullptr;
    TextBlock* m_purpose = nullptr;
    QLabel* m_summarySource = nullptr;
    PlainButton* m_noteButton = nullptr;
    ProminentButton* m_copy = nullptr;
    IconButton* m_book = nullptr;

    GrovePicker* m_category = nullptr;
    PlainButton* m_restoreCategory = nullptr;

    QLabel* m_groupsHint = nullptr;
    QWidget* m_groupList = nullptr;
    QVBoxLayout* m_groupLayout = nullptr;
    QList<QCheckBox*> m_groupBoxes;
    PlainButton* m_newGroup = nullptr;

    QLabel* m_pathsTitle = nullptr;
    QLabel* m_builtinAlso = nullptr;
    QLabel* m_builtinOnly = nullptr;
    QWidget* m_pathList = nullptr;
    QVBoxLayout* m_pathLayout = nullptr;
    QList<IconButton*> m_pathCopies;
    PlainButton* m_reveal = nullptr;
    QWidget* m_revealHolder = nullptr;
    // The paths the rows show, so a new record with the same paths keeps its rows.
    QStringList m_shownPaths;
    bool m_pathsShown = false;

    QWidget* m_sampleSection = nullptr;
    TextBlock* m_sample = nullptr;
    IconButton* m_sampleCopy = nullptr;

    PlainButton* m_manualButton = nullptr;
    QWidget* m_manualLink = nullptr;
    QWidget* m_noManual = nullptr;

    bool m_copied = false;
    QTimer m_copiedTimer;
};
