/*
 * Shows the commands in a list and turns mouse, keyboard and menu input into signals; favourites
 * and groups are not changed here, the results come back through setRows(). The selection the
 * owner knows, m_selectedName, is kept apart from the highlight on screen: applySelection()
 * derives the highlight from it after each refresh, and m_updating stops such changes from being
 * reported as the user's picks. Presses on a star are handled before the base view sees them, so
 * they never move the highlight.
 */
#include "catalog/CommandTable.h"

#include "catalog/CommandListModel.h"
#include "catalog/CommandRowDelegate.h"
#include "platform/Clipboard.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

using namespace Qt::Literals::StringLiterals;

// The model and the delegate are children of the table because setModel() and setItemDelegate()
// don't take ownership.
CommandTable::CommandTable(QWidget* parent)
    : QListView(parent), m_model(new CommandListModel(this)), m_delegate(new CommandRowDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setAccessibleName(u"命令列表"_s);
    setAccessibleDescription(u"空格键收藏或取消收藏当前命令"_s);

    setViewMode(QListView::ListMode);
    // Lets the view measure one row for all; setRows() turns it off while a heading is shown.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    // A slim bar without arrows that stays out of the rows' way.
    verticalScrollBar()->setStyleSheet(
        u"QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(46, 51, 46, 0.22); border-radius: 3px; min-height: 32px;"
        " margin: 2px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(46, 51, 46, 0.4); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"_s);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    // The pane's paper shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and the star could not react to
    // hovering.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CommandTable::setRows(const QList<CommandRecord>& commands, const LibraryState& library,
                           qsizetype matchedCount) {
    // What the view selects or drops while the rows are exchanged is not the user's doing, so
    // selectionChanged() has to stay silent.
    m_updating = true;
    const CommandListModel::Change change = m_model->setContents(commands, library, matchedCount);
    // Only a short list has related commands, whose heading makes one row taller.
    setUniformItemSizes(m_model->relatedRow() < 0);
    m_updating = false;
    if (change == CommandListModel::Change::rows) {
        // After a reset the old indexes mean nothing. A press under way is dropped with them, so
        // its release toggles no star.
        m_hoveredStar = QPersistentModelIndex();
        m_pressedStar = QPersistentModelIndex();
        m_delegate->setStarState({}, false);
    }
    // Runs even when nothing changed: the highlight is found again by name, as its row may have
    // moved, and one the user had cleared comes back.
    applySelection();
}

void CommandTable::setNewNames(const QSet<QString>& names) {
    m_model->setNewNames(names);
}

// Emits no selectionPicked(), so the owner can call this in answer to that signal without starting
// a loop.
void CommandTable::setSelectedName(const std::optional<QString>& name) {
    m_selectedName = name;
    applySelection();
}

std::optional<QString> CommandTable::highlightedName() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() != 1)
        return std::nullopt;
    return nameAt(rows.constFirst());
}

void CommandTable::applySelection() {
    // A name missing from the list clears only the highlight. m_selectedName stays, so the command
    // is highlighted again once a later list contains it.
    const int row = m_selectedName ? m_model->rowOf(*m_selectedName) : -1;
    m_updating = true;
    if (row < 0) {
        selectionModel()->clearSelection();
    } else {
        const QModelIndex index = m_model->index(row);
        const QModelIndexList selected = selectionModel()->selectedRows();
        // A row that is already highlighted is left alone; otherwise each refresh would scroll the
        // list back to it while the user is reading elsewhere.
        if (selected.size() != 1 || selected.constFirst() != index) {
            // Moves the current row together with the highlight, so the arrow keys carry on from
            // here.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            scrollTo(index);
        }
    }
    m_updating = false;
}

void CommandTable::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    if (m_updating)
        return;
    // An empty highlight writes nothing: the owner keeps its selection.
    if (const std::optional<QString> name = highlightedName(); name && name != m_selectedName) {
        m_selectedName = name;
        emit selectionPicked(*name);
    }
}

QString CommandTable::nameAt(const QModelIndex& index) const {
    return index.data(CommandListModel::NameRole).toString();
}

// Uses the rectangle the delegate paints the star in, with the heading cut off first. The result
// is invalid beside a star as well as below the last row.
QModelIndex CommandTable::starAt(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (index.isValid() &&
        CommandRowDelegate::starRect(CommandRowDelegate::commandRect(visualRect(index), index)).contains(position))
        return index;
    return {};
}

void CommandTable::setHoveredStar(const QModelIndex& index) {
    // Mouse moves are frequent, and most stay on the same star or on none; those cost no repaint.
    if (m_hoveredStar == index)
        return;
    // The old index is kept before it is overwritten, because both the row left and the row
    // entered need repainting.
    const QPersistentModelIndex previous = m_hoveredStar;
    m_hoveredStar = index;
    m_delegate->setStarState(m_hoveredStar, m_pressedStar.isValid() && m_pressedStar == m_hoveredStar);
    viewport()->setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (previous.isValid())
        viewport()->update(visualRect(previous));
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void CommandTable::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (const QModelIndex star = starAt(position); star.isValid()) {
            // The star is a button of its own: pressing it leaves the highlight alone.
            m_pressedStar = star;
            m_delegate->setStarState(m_hoveredStar, true);
            viewport()->update(visualRect(star));
            event->accept();
            return;
        }
        if (!indexAt(position).isValid()) {
            // Below the last row: the highlight goes, the owner's selection stays.
            setFocus(Qt::MouseFocusReason);
            // This reaches selectionChanged() as a change by the user, but with no row highlighted
            // there is no name to emit.
            selectionModel()->clearSelection();
            event->accept();
            return;
        }
    }
    QListView::mousePressEvent(event);
}

void CommandTable::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex star = starAt(event->position().toPoint());
    setHoveredStar(star);
    // While a star is held, the base view gets no moves, so dragging from it can't select other
    // rows.
    if (m_pressedStar.isValid()) {
        // Dragging away from a pressed star shows it released; it toggles only over itself.
        m_delegate->setStarState(m_hoveredStar, m_pressedStar == m_hoveredStar);
        viewport()->update(visualRect(m_pressedStar));
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void CommandTable::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressedStar.isValid()) {
        // The press is over before the signal goes out, since a receiver may call setRows() and
        // replace the rows. Releasing another button ends the press too, but only the left one
        // toggles.
        const QPersistentModelIndex pressed = m_pressedStar;
        m_pressedStar = QPersistentModelIndex();
        m_delegate->setStarState(m_hoveredStar, false);
        viewport()->update(visualRect(pressed));
        if (event->button() == Qt::LeftButton && starAt(event->position().toPoint()) == pressed)
            emit favoriteToggled(nameAt(pressed));
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void CommandTable::mouseDoubleClickEvent(QMouseEvent* event) {
    // A quick second click on a star is a second toggle, not a double click on the row.
    if (starAt(event->position().toPoint()).isValid()) {
        mousePressEvent(event);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void CommandTable::keyPressEvent(QKeyEvent* event) {
    // The keys act on the current row, not on the highlight. After a click below the last row the
    // highlight is gone but the current row remains, so Space and Copy still work on it.
    const QModelIndex current = currentIndex();
    // Taken before the base view, which would use Space to select the row.
    if (current.isValid() && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit favoriteToggled(nameAt(current));
        event->accept();
        return;
    }
    if (current.isValid() && event->matches(QKeySequence::Copy)) {
        Clipboard::copyText(nameAt(current));
        event->accept();
        return;
    }
    // Shift+F10 is the menu key of keyboards without one.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The positions can stay empty because contextMenuEvent() works out its own for the
        // keyboard. The event may live on the stack, as it is handled before the call returns.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
        contextMenuEvent(&menuKey);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

// The actions keep copies of the name and the group id instead of the index: the menu stays open
// after this returns, and a refresh in the meantime could leave the index stale. The labels and
// check marks show the library as it was when the menu was built.
QMenu* CommandTable::menuFor(const QModelIndex& index) {
    const QString name = nameAt(index);
    const LibraryState& library = m_model->library();
    auto* menu = new QMenu(this);
    menu->setObjectName(u"commandMenu"_s);
    menu->addAction(u"复制命令名称"_s, this, [name] { Clipboard::copyText(name); });
    menu->addAction(library.favorites.contains(name) ? u"取消收藏"_s : u"收藏命令"_s, this,
                    [this, name] { emit favoriteToggled(name); });
    if (!library.groups.isEmpty()) {
        QMenu* groups = menu->addMenu(u"加入 / 移出分组"_s);
        for (const CommandGroup& group : library.groups) {
            // The group's name is shown as it stands, marked when the command is a member.
            QAction* item = groups->addAction(group.members.contains(name) ? u"✓ "_s + group.name : group.name);
            connect(item, &QAction::triggered, this, [this, id = group.id, name] { emit membershipToggled(id, name); });
        }
    }
    return menu;
}

void CommandTable::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard's menu key the menu is about the current row, shown beside it.
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = fromKeyboard ? currentIndex() : indexAt(event->pos());
    if (!index.isValid()) {
        // Leaves the event to the parent widget when no command is meant.
        event->ignore();
        return;
    }
    QPoint position = event->globalPos();
    if (fromKeyboard) {
        const QRect row = CommandRowDelegate::commandRect(visualRect(index), index);
        // 46 pixels in is where the icon slot ends (14 + 32), so the menu opens beside the icon at
        // mid-height of the command, not of its heading.
        position = viewport()->mapToGlobal(QPoint(row.left() + 46, row.center().y()));
    }
    QMenu* menu = menuFor(index);
    // popup() returns at once, so the menu has to outlive this call and delete itself on closing;
    // otherwise each one would stay with the table.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(position);
    event->accept();
}

bool CommandTable::viewportEvent(QEvent* event) {
    // No mouse move follows once the pointer has left, so the star would stay lit without this.
    if (event->type() == QEvent::Leave)
        setHoveredStar({});
    return QListView::viewportEvent(event);
}
