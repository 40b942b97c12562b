// CChildFrame: the MDI child window of the property data documents and the
// base of the postprocessor's table, plot and picture frames.  While the
// problem window (a docking frame) is active it refuses every command, so an
// Edit command meant for the problem never reaches a data window (the
// framework's child-frame routing, fw::ChildFrame::OnCmdMsg).
#pragma once

#include "platform/qt/QtChildFrame.h"

class CChildFrame : public fw::QtChildFrame {
    Q_OBJECT

public:
    CChildFrame(fw::QtMainWindow* main, int menuId);
};

