#pragma once

#include <QWidget>

class GroveStore;
class QLabel;
class QPushButton;
class QStackedLayout;
class Spinner;

// What the catalog pane shows instead of the table when nothing is listed: a spinner while the
// scan discovers commands, otherwise why the list is empty and the way out of it.
class CatalogEmptyState : public QWidget {
    Q_OBJECT

public:
    explicit CatalogEmptyState(GroveStore& store, QWidget* parent = nullptr);

    // Follows the search text, source filter, navigation and scan state of the store.
    void refresh();

private:
    GroveStore& m_store;
    QStackedLayout* m_pages;
    QWidget* m_scanningPage;
    QWidget* m_messagePage;
    QLabel* m_icon;
    QLabel* m_heading;
    QLabel* m_message;
    QPushButton* m_clearFilters;
    QPushButton* m_showAll;
};
