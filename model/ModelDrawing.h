// Model drawing: the whole picture of a model and single vertices, edges and
// blocks, drawn through the view's drawing surface with the pens and brushes
// of the current pen-and-brush set (g_pCurrentDrawStyles).  One routine
// serves the window, the printer and every picture: the view hands out the
// surface, its mapping and its display state through CModelDrawView.
//
//   DrawModel(doc, view);                 // a paint or a printed page
//   DrawBlock(block, view, true, 1);      // a block highlighted (XOR)
//   DrawBlock(block, view, true, 2);      // ... and erased again
//
// Drawing modes of the single-item routines: 0 the item's own look, 1 drawn
// as selected, 2 erased in the background colour and its rectangle marked
// for the next paint (which draws what lies beneath).  Erasing never paints
// at once beyond the background.
//
// Every routine first tests the item's world rectangle against the visible
// rectangle and the surface's clip, so redrawing one item costs little
// however large the model.  Drawing never changes the model.
//
// Interface thread only.
#pragma once

#include <vector>

#include "foundation/FloatMapping.h"
#include "foundation/Geometry.h"
#include "model/ModelViewState.h"
#include "platform/core/DrawSurface.h"

class CModelDoc;
struct CModelBlock;
struct CModelEdge;
struct CModelVertex;

// A model view as the drawing routines see it: its state (grids, display
// bits) and what only the window can do.
class CModelDrawView : public CModelViewState {
public:
    // The surface to draw on now: the window's, or the printer's or the
    // picture's while the view prints or renders one.
    virtual fw::DrawSurface& DrawDC() = 0;
    // World to logical pixels (y up) of that surface.
    virtual const CFloatMapping& ViewMapping() const = 0;
    // Marks a logical rectangle for the next paint (erased items).
    virtual void InvalidateDrawn(const fw::Rect& r) = 0;
    // Shows another world rectangle (the view repaints).
    virtual void ShowWorldRect(const CRect2f& r) = 0;
    // Draws the user grid over a logical rectangle (the window's grid).
    virtual void DrawGrid(fw::DrawSurface& dc, const fw::Rect& rect);
    // True when Esc was pressed since the last poll (fw::Ui::EscPressed);
    // a window that is painting answers without painting anything else.
    virtual bool PollEsc();

protected:
    CModelDrawView() = default;
    ~CModelDrawView() = default;
};

// 1 when two float rectangles have no common point, else 0.
int RectsDisjoint(const CRect2f& a, const CRect2f& b);

// The user grid over a logical rectangle: nothing below 2 pixels between
// nodes, single pixels below 5, else dotted lines; nodes and lines on the
// coordinate axes dark red.
void DrawViewGrid(fw::DrawSurface& dc, const fw::Rect& rect, const CViewGrid& grid, const CFloatMapping& map);

void DrawModel(CModelDoc& doc, CModelDrawView& view);
void DrawVertex(const CModelVertex* v, CModelDrawView& view, int mode);
void DrawSpacingCircle(const CModelVertex* v, CModelDrawView& view, int mode);
void DrawEdge(const CModelEdge* e, CModelDrawView& view, int mode);
void DrawBlock(const CModelBlock* b, CModelDrawView& view, bool whole, int mode);
void DrawBlockOutline(const CModelBlock* b, CModelDrawView& view, bool whole);
void DrawBlockMesh(CModelBlock* b, CModelDrawView& view);
// The outline of one contour of a block (not a point block, not the outer
// block) in logical pixels, as DrawBlock fills it: side after side from its
// start side's origin, through the edge nodes where the view shows edges
// discretised and along arcs.
std::vector<fw::Point> BlockContourOutline(const CModelBlock* c, const CModelDrawView& view);
// Before and after a move of the selection.
void EraseMarkedInView(CModelDoc& doc, CModelDrawView& view);
void DrawMarkedInView(CModelDoc& doc, CModelDrawView& view);

// The part of a model view's update that every model view shares: the
// redraw requests of the document (kHintRedrawItem), the length-unit factor
// (CModelDoc::kHintUnitsScaled) and the mesher's zoom to a failed block
// (kHintZoomToRect).  True when the hint was one of them.
bool OnModelViewUpdate(CModelDoc& doc, CModelDrawView& view, long hint, const void* object);
