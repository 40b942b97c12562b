// CRubberBand: the one modal mouse tracker of the float views (and of any
// widget with a drawing surface, such as the graph control of dialogs).  Selecting
// a rectangle, zooming into one, dragging a point and moving it with the
// keyboard all go through Track: it captures the mouse, runs its own event
// loop until the gesture ends, draws the shape with XOR feedback through the
// virtual DrawShape, scrolls the view while the pointer rests near an edge
// (timer 239, every 200 ms) and moves the point by grid steps or pixels with
// the arrow keys.
//
// Rectangles are in Qt client pixels (y down): left and top are the anchor,
// right and bottom the moving corner.  Callers turn them into world
// coordinates with CFloatView::LogicalFromClient and ClientRectToWorld.
//
//   CRubberBand band(&grid, snap);
//   if (band.Track(view, x, y, false))
//       Select(band.m_rectTracked);
#pragma once

#include <QObject>

#include "foundation/Geometry.h"
#include "platform/core/DrawSurface.h"

class CFloatView;
class QWidget;

// The auto-scroll zones near a view's edges (bit values).
enum AutoScrollZoneBits : unsigned { ZoneTop = 1, ZoneBottom = 2, ZoneRight = 4, ZoneLeft = 8 };
// The zones at client point (x, y): twice a scroll bar's thickness deep,
// top and bottom only with a vertical bar, left and right only with a
// horizontal one.
unsigned AutoScrollZone(const CFloatView* view, int x, int y);

class CRubberBand {
public:
    explicit CRubberBand(const CViewGrid* grid = nullptr, bool snap = false);
    virtual ~CRubberBand();
    CRubberBand(const CRubberBand&) = delete;
    CRubberBand& operator=(const CRubberBand&) = delete;

    // 1 when the gesture ended normally (button released, or Shift released
    // in keyboard-only mode); 0 when cancelled (Esc, the other button) or
    // when another window holds the mouse.  A press and release within 2
    // pixels leaves a single point: the click.
    int Track(CFloatView* view, int x, int y, bool keyboardOnly);
    // The same gesture in any widget that draws through `surface` and shows
    // what is drawn into it (the graph control of dialogs): the mouse only,
    // no scrolling; Esc or the other button cancels.
    int Track(QWidget* widget, fw::DrawSurface& surface, int x, int y);

    // Draws the shape: the base inverts the tracked rectangle's one-pixel
    // frame (and first the previous one's when `erasePrevious`).  Trackers
    // that drag lines or markers override it.
    virtual void DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent);

    fw::Rect m_rectLimit;    // when not empty the moving corner stays inside it
    fw::Rect m_rectTracked;  // anchor (left, top) and moving corner (right, bottom)
    const CViewGrid* m_pGrid;
    bool m_bSnap;

    static constexpr int kTimerId = 239;
    static constexpr int kTimerPeriodMs = 200;

private:
    friend class RubberBandLoop;
    // A press and release within two pixels leaves one point.
    int Finish(int result);
};
