#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class GroveStore;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The popup about what the scan covers: the rules, every directory of the last scan with its
// outcome, the user's own directories, the description exchange and the data folder. It opens
// above the sidebar's footer button and closes on a click outside it or Escape; a click on that
// button leaves it open (the button only ever opens). While open it follows the store.
class ScanScopeView : public QFrame {
    Q_OBJECT

public:
    explicit ScanScopeView(GroveStore& store, QWidget* parent);

    // Places the popup above `anchor`, within the screen, and shows it.
    void showAbove(const QWidget* anchor);

    // The list of scanned directories (170 high, scrolls inside).
    QScrollArea* coverageList() const { return m_coverage; }
    // The switch of the usage counting from the shell history.
    QCheckBox* usageSwitch() const { return m_usageSwitch; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshScan();
    void refreshLibrary();
    void refreshScanning();
    void refreshUsage();
    void fitHeight();
    // Runs a store operation that may show a modal file dialog: the popup steps aside meanwhile,
    // since a popup would swallow the first click into the dialog, and comes back when it is done.
    void withPanel(const std::function<void()>& operation);

    GroveStore& m_store;
    QPointer<const QWidget> m_anchor;
    QScrollArea* m_coverage = nullptr;
    QVBoxLayout* m_coverageRows = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_found = nullptr;
    QWidget* m_warnings = nullptr;
    QVBoxLayout* m_warningRows = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLabel* m_noteCount = nullptr;
    QCheckBox* m_usageSwitch = nullptr;
    QLabel* m_usageStatus = nullptr;
};
