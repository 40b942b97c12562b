// UpdateMenuItems: the states of a popup menu's items from a command target,
// before the menu opens, as the menus on the menu bar get theirs.  Context
// menus (the model view's, the postprocessor's) call it on the popup they
// are about to show.
#pragma once

class QMenu;

namespace fw {

class CommandTarget;

// Runs the update handlers on `target`'s route for every item of `menu`: a
// separator is skipped, a submenu is processed recursively, any other item
// (its command id in the action's data) takes the state, check mark and
// text the handlers give it.  An item below 0xF000 that nothing on the
// route handles is disabled; one from 0xF000 up (the framework's own
// commands) keeps its state unless an update handler decides.
void UpdateMenuItems(CommandTarget& target, QMenu& menu);

}  // namespace fw
