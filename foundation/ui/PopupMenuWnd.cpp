// Popup menus that answer their command.
#include "foundation/ui/PopupMenuWnd.h"

#include <QAction>
#include <QMenu>

#include "platform/core/Command.h"
#include "platform/qt/ResourceScript.h"

namespace {

QString Qs(const std::string& s) { return QString::fromStdString(s); }

// Calls itself for each submenu with the same target, so an entry at any depth is asked for its
// state in the same way.
void Fill(QMenu& menu, const std::vector<fw::MenuEntry>& entries, fw::CommandTarget* target)
{
    for (const fw::MenuEntry& entry : entries) {
        switch (entry.kind) {
        case fw::MenuEntry::Separator:
            menu.addSeparator();
            break;
        case fw::MenuEntry::Popup:
            Fill(*menu.addMenu(Qs(entry.text)), entry.children, target);
            break;
        case fw::MenuEntry::Item: {
            QAction* action = menu.addAction(Qs(fw::MenuItemLabel(entry.text)));
            action->setData(entry.id);
            const std::string accel = fw::MenuItemAccelerator(entry.text);
            if (!accel.empty())
                action->setShortcut(QKeySequence(Qs(accel), QKeySequence::PortableText));
            // The state is asked once, while the menu is built; nothing here asks again while it
            // is open. Items with id 0 skip the question and stay as added.
            if (target && entry.id != 0) {
                const fw::CommandState state = target->QueryCommand(entry.id);
                action->setEnabled(state.enabled);
                // Any non-zero check value is shown as the same plain check mark.
                if (state.check != 0) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
                // A text from the target replaces the label only; the shortcut set above stays.
                if (state.text)
                    action->setText(Qs(*state.text));
            }
            break;
        }
        }
    }
}

}  // namespace

std::unique_ptr<QMenu> CPopupMenuWnd::BuildMenu(int resourceId, fw::CommandTarget* target, QWidget* parent,
                                                int popup)
{
    const fw::MenuResource* resource = fw::BuiltInResources().FindMenu(resourceId);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. A resource without popups fails even for popup 0, as 0 >= 0.
    if (!resource || popup < 0 || static_cast<std::size_t>(popup) >= resource->popups.size())
        return nullptr;
    const fw::MenuEntry& first = resource->popups[static_cast<std::size_t>(popup)];
    auto menu = std::make_unique<QMenu>(Qs(first.text), parent);
    Fill(*menu, first.children, target);
    return menu;
}

int CPopupMenuWnd::Run(QMenu& menu, const QPoint& globalPos)
{
    QAction* chosen = menu.exec(globalPos, menu.defaultAction());
    // exec answers null when the menu is dismissed. An action whose id is 0 cannot be told from
    // that by the caller.
    if (!chosen || !chosen->isEnabled())
        return 0;
    return chosen->data().toInt();
}
