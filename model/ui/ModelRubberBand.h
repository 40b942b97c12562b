// The feedback of mouse and keyboard editing in the model view.
//
// CViewMarker: the small red diamond at the point an insert-mode click would
// use.  It saves the patch of the view's backing image that it covers and
// puts it back when it moves or goes, so the picture underneath survives.
//
// CModelRubberBand: the view's tracker.  In insert mode it drags the line or
// arc of the new edge (XOR, with a marker at each end); in the other modes
// the base's rectangle.  Either way status-bar pane 1 shows the tracked
// corners, snapped, as "x0, y0 : x1, y1"; the pane is twice as wide while
// the band lives.
#pragma once

#include <QImage>

#include "foundation/ui/RubberBand.h"

class CFloatView;
class CModelView;

class CViewMarker {
public:
    // restore: the saved patch goes back at the old position.  draw: the
    // patch at the new position is saved, the diamond painted there, and
    // the new position becomes the old one.  Positions are logical pixels.
    void Move(CFloatView& view, bool restore, bool draw);
    // The half-size of the diamond: the thick width of the current
    // pen-and-brush set.
    static int HalfSize();

    fw::Point m_new{};
    fw::Point m_old{-1, -1};

private:
    QImage m_patch;  // (2a + 2) x (2a + 1) pixels, top row first
};

class CModelRubberBand : public CRubberBand {
public:
    CModelRubberBand(CModelView& view, const CViewGrid* grid, bool snap);
    ~CModelRubberBand() override;

    void DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent) override;

private:
    // The line or arc of a new edge from s to e (world), XOR.
    void DrawEdgeShape(fw::DrawSurface& dc, CPointF s, CPointF e) const;
    // The start (as tracked) and snapped end of a client rectangle.
    void Ends(const fw::Rect& r, CPointF& s, CPointF& e) const;

    CModelView& m_view;
    CViewMarker m_marker;
    int m_savedPaneWidth = -1;
};

// The line or arc of a new edge from s to e subtending `angle` radians, as
// model arcs run (counter-clockwise round their centre; a negative angle
// runs from e to s).  Straight: center and radius untouched, false.
bool EdgePreviewArc(CPointF& s, CPointF& e, double angle, CPointD& center, double& radius);
