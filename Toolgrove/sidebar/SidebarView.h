#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class GroveNavigation;
class GroveStore;
class NavRow;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The left column: the product's name, the navigation with live counts (all commands, favorites,
// the commands new on the machine while there are recent changes, the categories, the user's groups) and the scan status footer with the way to the scan scope.
// Group changes are asked of the window, which hosts the editor and the confirmation.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(GroveStore& store, QWidget* parent = nullptr);

    // Draws the icons of the sidebar as the window opens (on all commands) into the icon cache,
    // ahead of the sidebar.
    static void prepareIcons(qreal devicePixelRatio);

    // The footer button the scan scope view opens above.
    QWidget* scopeButton() const;
    // The navigation rows shown, from top to bottom: all commands, favorites, the new commands (while
    // shown), the categories, the groups.
    QList<NavRow*> rows() const;
    // The open context menu of a group row, or null.
    QMenu* groupMenu() const { return m_groupMenu; }

signals:
    void createGroupRequested();
    void renameGroupRequested(const QUuid& group);
    void deleteGroupRequested(const QUuid& group);
    void scopeRequested();

private:
    QWidget* buildHeader();
    QWidget* buildNavigation();
    QWidget* buildFooter();
    QWidget* sectionHeading(const QString& text, const QMargins& padding, QWidget* trailing);
    // The one way a navigation row is made; it chooses its destination when clicked.
    NavRow* navRow(const QString& title, const QString& symbol, qsizetype count, const GroveNavigation& destination);

    // Follows the store: counts, group rows, the active row, the status line.
    void refreshRows();
    void refreshGroups();
    void refreshActive();
    void refreshStatus();
    void step(NavRow* from, int delta);
    void openGroupMenu(const QUuid& group, const QPoint& globalPosition);

    GroveStore& m_store;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_groupLayout = nullptr;
    NavRow* m_allRow = nullptr;
    NavRow* m_favoritesRow = nullptr;
    NavRow* m_newRow = nullptr;
    QList<NavRow*> m_categoryRows;
    QList<NavRow*> m_groupRows;
    QWidget* m_firstGroupButton = nullptr;
    QLabel* m_statusDot = nullptr;
    QLabel* m_statusText = nullptr;
    QWidget* m_scopeButton = nullptr;
    QPointer<QMenu> m_groupMenu;
};
