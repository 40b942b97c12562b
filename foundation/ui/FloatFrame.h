// CFloatFrame: the MDI child frame of float views (the model frame and the
// postprocessor's field frame derive from it).  It is a child frame like the
// data windows' (same command routing: nothing while the problem window is
// active); views find their size and place through Qt, so the frame adds
// nothing of its own yet.
#pragma once

#include "platform/qt/QtChildFrame.h"

class CFloatFrame : public fw::QtChildFrame {
    Q_OBJECT

public:
    CFloatFrame(fw::QtMainWindow* main, int menuId);
};
