// The MDI child frame of data and postprocessor windows.
#include "shell/ui/ChildFrame.h"

CChildFrame::CChildFrame(fw::QtMainWindow* main, int menuId) : fw::QtChildFrame(main, menuId)
{
    // Resizing repaints only what is uncovered (no full redraw of the view).
    setAttribute(Qt::WA_StaticContents);
}
