/*
 * Flags an action with a dynamic property and recolours the text of flagged entries when the menu
 * fills in their style options.
 */
#include "widgets/GroveMenu.h"

#include "theme/Theme.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {

constexpr char destructiveProperty[] = "groveDestructive";

} // namespace

void GroveMenu::markDestructive(QAction* action) {
    action->setProperty(destructiveProperty, true);
}

void GroveMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (!action || !action->property(destructiveProperty).toBool() || !action->isEnabled())
        return;
    // The Disabled group is left alone, and a disabled action has already returned above, so an
    // unavailable entry keeps its usual look.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        option->palette.setColor(group, QPalette::Text, Theme::accentInk());
        option->palette.setColor(group, QPalette::WindowText, Theme::accentInk());
        option->palette.setColor(group, QPalette::ButtonText, Theme::accentInk());
    }
}
