#pragma once

#include <QWidget>

class GroveStore;

// The middle column: heading with the rescan button, search field and scope, count with the source
// and order pickers, the command table or an empty state, and the scan footer.
class CatalogPane : public QWidget {
    Q_OBJECT

public:
    explicit CatalogPane(GroveStore& store, QWidget* parent = nullptr);

    // Puts the keyboard focus into the search field.
    void focusSearch();

private:
    GroveStore& m_store;
    QWidget* m_search = nullptr;
};
