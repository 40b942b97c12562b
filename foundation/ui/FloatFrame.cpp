/*
 * Passes the main window and menu id to the base frame.
 */
#include "foundation/ui/FloatFrame.h"

CFloatFrame::CFloatFrame(fw::QtMainWindow* main, int menuId) : fw::QtChildFrame(main, menuId) {}
