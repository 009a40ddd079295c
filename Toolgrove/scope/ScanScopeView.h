#pragma once

#include <QFrame>

class GroveStore;

// The popup about what the scan covers: the rules, every directory of the last scan with its
// outcome, the user's own directories, the description exchange and the data folder. It opens
// above the sidebar's footer button and closes on a click outside or Escape.
class ScanScopeView : public QFrame {
    Q_OBJECT

public:
    explicit ScanScopeView(GroveStore& store, QWidget* parent);

    // Places the popup above `anchor` and shows it.
    void showAbove(const QWidget* anchor);

private:
    GroveStore& m_store;
};
