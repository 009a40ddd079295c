#pragma once

#include <QWidget>

class CatalogEmptyState;
class CommandTable;
class ElidedLabel;
class GrovePicker;
class GroveStore;
class IconButton;
class PlainButton;
class QLabel;
class QStackedWidget;
class SearchField;
class Spinner;

// The middle column: heading with the rescan button, search field and scope, count with the source
// and order pickers, the command table or an empty state, and the scan footer.
class CatalogPane : public QWidget {
    Q_OBJECT

public:
    explicit CatalogPane(GroveStore& store, QWidget* parent = nullptr);

    // Puts the keyboard focus into the search field.
    void focusSearch();

    CommandTable* table() const { return m_table; }

private:
    QWidget* buildHeading();
    QWidget* buildSearch();
    QWidget* buildFilters();
    QWidget* buildFooter();

    void showHeading();
    void showSearch();
    void showFilters();
    void showList();
    void showFooter();

    GroveStore& m_store;
    ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    IconButton* m_rescan = nullptr;
    SearchField* m_search = nullptr;
    QWidget* m_scope = nullptr;
    PlainButton* m_everywhere = nullptr;
    PlainButton* m_here = nullptr;
    QLabel* m_count = nullptr;
    Spinner* m_filtering = nullptr;
    GrovePicker* m_source = nullptr;
    GrovePicker* m_order = nullptr;
    QStackedWidget* m_list = nullptr;
    QWidget* m_tablePage = nullptr;
    CommandTable* m_table = nullptr;
    CatalogEmptyState* m_empty = nullptr;
    Spinner* m_scanSpinner = nullptr;
    ElidedLabel* m_status = nullptr;
};
