// CModelFrame: the child frame of model windows (a float frame holding one
// CModelView).  It handles what the window's activation means for the view:
// a left press over the view that activates the window only activates it
// (the view swallows that press), insert mode is left while the window is
// inactive and taken up again when it returns, and a resize hides the
// insert-mode cursor marker.
#pragma once

#include <functional>

#include "foundation/ui/FloatFrame.h"

class CModelView;

class CModelFrame : public CFloatFrame {
    Q_OBJECT

public:
    CModelFrame(fw::QtMainWindow* main, int menuId);

    CModelView* ModelView() const;

    // What the frame reads of the pointer when it is activated: whether the
    // left button is down and the widget under the pointer.  The default
    // asks Qt; tests that send synthetic presses install their own.
    struct PointerState {
        bool leftDown = false;
        QWidget* under = nullptr;
    };
    using PointerProbe = std::function<PointerState()>;
    static void SetPointerProbe(PointerProbe probe);

    // The frame became the active child window.
    void OnFrameActivated() override;
    // The frame stopped being the active child window.
    void OnFrameDeactivated();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Registers the view kind "CModelView" and the frame kind "CModelFrame"
// (child frames of the main window `main`).
void RegisterModelWindowKinds(fw::QtMainWindow* main);
