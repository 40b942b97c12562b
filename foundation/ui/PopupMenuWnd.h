// CPopupMenuWnd: runs a popup menu and answers the chosen command at once,
// for code that must decide before it goes on (the move-or-copy menu after a
// right-button drop in the label trees).  QMenu's own loop does the waiting.
//
//   std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(202, nullptr);
//   const int id = CPopupMenuWnd::Run(*menu, QCursor::pos());  // 0: dismissed
//
// BuildMenu also serves the context menus of the trees: the first popup of a
// menu resource, each item's state asked of a command target first (a
// command without a handler on the target's route is disabled).
#pragma once

#include <memory>

#include <QPoint>

class QMenu;
class QWidget;

namespace fw {
class CommandTarget;
}

class CPopupMenuWnd {
public:
    // The first popup of menu resource `resourceId` as a menu of its own
    // (null when the resource has none).  Each action carries its command id
    // as data.  With `target`, every item with a non-zero id takes the state
    // that the target's route gives it; without one every item is enabled.
    // `popup` chooses another popup of the resource than the first.
    static std::unique_ptr<QMenu> BuildMenu(int resourceId, fw::CommandTarget* target, QWidget* parent = nullptr,
                                            int popup = 0);

    // Shows `menu` at the global position and waits until it closes.  The
    // chosen item's command id, 0 when the menu was dismissed (Esc, a click
    // elsewhere) or a disabled item could not be chosen.
    static int Run(QMenu& menu, const QPoint& globalPos);
};
