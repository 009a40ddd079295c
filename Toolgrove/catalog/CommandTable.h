#pragma once

#include "CommandRecord.h"
#include "LibraryState.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QUuid>

#include <optional>

class CommandListModel;
class CommandRowDelegate;
class QMenu;

// The list of commands: fixed-height rows painted by CommandRowDelegate over a CommandListModel,
// single selection kept in step with the owner's selected name, a star per row and a context menu.
// The table changes no state itself: the owner receives the picks and actions as signals and
// answers with setRows() and setSelectedName().
//
// Keyboard: the arrows move the selection, Space toggles the current row's favourite, the copy
// shortcut copies its name and the menu key opens its context menu.
class CommandTable : public QListView {
    Q_OBJECT

public:
    explicit CommandTable(QWidget* parent = nullptr);

    CommandListModel* listModel() const { return m_model; }

    // Brings the rows in line with `commands` and `library`; rows are rebuilt only when the list
    // or the library differs from the last call. The highlight then follows the selected name.
    // Rows from `matchedCount` on are related commands, listed under a heading (-1: none).
    void setRows(const QList<CommandRecord>& commands, const LibraryState& library, qsizetype matchedCount = -1);
    // The commands whose rows carry the "新" badge.
    void setNewNames(const QSet<QString>& names);
    // Highlights the first row named `name` and scrolls it into view when it was not the
    // highlighted row; clears the highlight when no row has that name.
    void setSelectedName(const std::optional<QString>& name);
    std::optional<QString> selectedName() const { return m_selectedName; }

    // The name of the highlighted row, or nothing.
    std::optional<QString> highlightedName() const;
    // The context menu of the row of `index`, not yet shown; the caller owns it.
    QMenu* menuFor(const QModelIndex& index);

signals:
    // The user highlighted the row of `name` (click or keyboard).
    void selectionPicked(const QString& name);
    // The star of a row, Space, or the menu's favourite item.
    void favoriteToggled(const QString& name);
    // A group item of the row menu.
    void membershipToggled(const QUuid& group, const QString& name);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Highlights the row of the selected name; `updating` keeps this from being echoed back.
    void applySelection();
    // The row whose star is at `position` of the viewport, or an invalid index.
    QModelIndex starAt(const QPoint& position) const;
    void setHoveredStar(const QModelIndex& index);
    QString nameAt(const QModelIndex& index) const;

    CommandListModel* m_model;
    CommandRowDelegate* m_delegate;
    std::optional<QString> m_selectedName;
    bool m_updating = false;
    QPersistentModelIndex m_hoveredStar;
    // The star the pointer went down on; the toggle happens when it comes up over the same star.
    QPersistentModelIndex m_pressedStar;
};
