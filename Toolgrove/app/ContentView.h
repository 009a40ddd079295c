#pragma once

#include <QMainWindow>

class CommandListModel;
class GroveStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QStackedWidget;

// The main window: sidebar, catalog pane and inspector, all drawn from the store.
class ContentView : public QMainWindow {
    Q_OBJECT

public:
    explicit ContentView(GroveStore& store, QWidget* parent = nullptr);

    void focusSearch();

private:
    QWidget* buildSidebar();
    QWidget* buildCatalogPane();
    QWidget* buildInspector();
    void buildMenus();

    void refreshSidebar();
    void highlightNavigation();
    void refreshCatalogHeader();
    void refreshSelection();
    void refreshInspector();
    void showError();
    void showManual();
    void askForNewGroup();

    GroveStore& m_store;
    CommandListModel* m_model = nullptr;

    QListWidget* m_sidebar = nullptr;
    QLabel* m_scanStatus = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_scanButton = nullptr;
    QLineEdit* m_search = nullptr;
    QListView* m_list = nullptr;

    QStackedWidget* m_detail = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_purpose = nullptr;
    QLabel* m_facts = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_note = nullptr;
    QPushButton* m_favorite = nullptr;
    QPushButton* m_manual = nullptr;
    QAction* m_rescanAction = nullptr;
    bool m_showingError = false;
};
