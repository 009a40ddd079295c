#pragma once

#include "inspector/InspectorSection.h"

#include <QStringList>

class IconButton;
class PlainButton;
class QLabel;
class QVBoxLayout;

// "命令位置": every path of the command with a copy button each, a note for a shell builtin, and
// the way to the first path in the file manager.
class PathSection : public InspectorSection {
    Q_OBJECT

public:
    explicit PathSection(QWidget* parent = nullptr);

    void showCommand(const CommandRecord& command, const LibraryState& library) override;
    QList<QWidget*> focusChain() const override;

private:
    void showRows(const QStringList& paths);

    QLabel* m_builtinAlso = nullptr;
    QLabel* m_builtinOnly = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<IconButton*> m_copies;
    PlainButton* m_reveal = nullptr;
    QWidget* m_revealHolder = nullptr;
    // The paths the rows show, so a new record with the same paths keeps its rows.
    QStringList m_shownPaths;
    bool m_rowsShown = false;
};
