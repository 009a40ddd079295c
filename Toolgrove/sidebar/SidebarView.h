#pragma once

#include <QUuid>
#include <QWidget>

class GroveStore;

// The left column: the product's name, the navigation with live counts (all commands, favorites,
// the categories, the user's groups) and the scan status footer with the way to the scan scope.
// Group changes are asked of the window, which hosts the editor and the confirmation.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(GroveStore& store, QWidget* parent = nullptr);

    // The footer button the scan scope view opens above.
    QWidget* scopeButton() const;

signals:
    void createGroupRequested();
    void renameGroupRequested(const QUuid& group);
    void deleteGroupRequested(const QUuid& group);
    void scopeRequested();

private:
    GroveStore& m_store;
    QWidget* m_scopeButton = nullptr;
};
