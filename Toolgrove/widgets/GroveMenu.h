#pragma once

#include <QMenu>

// The window's context menu: an entry marked destructive (one that deletes something) is drawn in
// the accent colour, as the delete confirmation draws its destructive button.
class GroveMenu : public QMenu {
    Q_OBJECT

public:
    using QMenu::QMenu;

    static void markDestructive(QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
