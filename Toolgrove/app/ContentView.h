#pragma once

#include "LibraryState.h"
#include "scope/ScanScopeView.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>

#include <optional>

class CatalogPane;
class DetailPlaceholder;
class GroveStore;
class InspectorView;
class QAction;

class QStackedWidget;

class SidebarView;

// The main window: sidebar, catalog pane and detail column side by side, the two menu commands,
// and the window's dialogs (group editor, delete confirmation, scan scope, error alert).
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    explicit ContentView(GroveStore& store, QWidget* parent = nullptr);

    // Draws most icons of the window's first frame into the icon cache, for screens of
    // `devicePixelRatio`; done while the interface thread waits for the font configuration, the
    // first frame then only copies them. Needs the icons' drawings (Icons::adopt), or parses them.
    static void prepareIcons(qreal devicePixelRatio);

    // Moves the keyboard focus into the search field ("搜索命令").
    void focusSearch();
    // Opens the scan scope view above the sidebar's button; it stays open when it already is.
    void showScope();

    QAction* searchAction() const { return m_searchAction; }
    QAction* rescanAction() const { return m_rescanAction; }
    // The open error alert, or null.
    QMessageBox* errorAlert() const { return m_errorAlert; }
    ScanScopeView* scopeView() const { return m_scope; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildMenus();
    void showDetail();
    void showError();
    QMessageBox* makeAlert(const QString& title, const QString& message);
    void openGroupEditor(const std::optional<QUuid>& group);
    void confirmGroupDeletion(const QUuid& group);

    GroveStore& m_store;
    SidebarView* m_sidebar = nullptr;
    CatalogPane* m_catalog = nullptr;
    QStackedWidget* m_detail = nullptr;
    DetailPlaceholder* m_placeholder = nullptr;
    InspectorView* m_inspector = nullptr;
    // The detail column while the inspector waits for the first frame.
    QWidget* m_detailPending = nullptr;
    QAction* m_searchAction = nullptr;
    QAction* m_rescanAction = nullptr;
    // Set with the first paint, which lets the store start what it held back for it.
    bool m_painted = false;
    // Set once that first frame is done; the inspector is made from then on.
    bool m_firstFramePainted = false;
    QPointer<QMessageBox> m_errorAlert;
    QPointer<ScanScopeView> m_scope;
    // The group the open delete confirmation is about.
    std::optional<CommandGroup> m_deleting;
};
