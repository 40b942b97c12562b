/*
 * Walks a popup depth first and writes each command's queried state onto its QAction, with the id
 * choosing between a plain query and an update message seeded from the item.
 */
#include "platform/qt/MenuUpdate.h"

#include <string>

#include <QAction>
#include <QMenu>

#include "platform/core/Command.h"

namespace fw {

namespace {

constexpr int kFirstFrameworkCommand = 0xF000;

void Apply(QAction& action, const CommandState& state)
{
    action.setEnabled(state.enabled);
    // An already checkable item enters even when check is 0, so a mark left from an earlier update
    // is cleared.
    if (state.check != 0 || action.isCheckable()) {
        action.setCheckable(state.check != 0);
        action.setChecked(state.check != 0);
    }
    if (state.text)
        action.setText(QString::fromStdString(*state.text));
}

// Bounded by the menu's own nesting.
void UpdateLevel(CommandTarget& target, QMenu& menu, int depth)
{
    // The top menu is depth 0, so 33 levels are updated and deeper ones stay as they were.
    if (depth > 32)
        return;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu()) {
            UpdateLevel(target, *sub, depth + 1);
            continue;
        }
        const int id = action->data().toInt();
        // toInt() gives 0 for absent or non-numeric data, so such items stay untouched.
        if (id == 0)
            continue;
        if (id < kFirstFrameworkCommand) {
            Apply(*action, QueryThrough(target, id));
            continue;
        }
        CommandUi ui(id);
        ui.Enable(action->isEnabled());
        CommandMessage msg{CommandMessage::Update, id, &ui};
        if (target.OnCmdMsg(msg))
            Apply(*action, ui.State());
    }
}

}  // namespace

void UpdateMenuItems(CommandTarget& target, QMenu& menu)
{
    UpdateLevel(target, menu, 0);
}

}  // namespace fw
