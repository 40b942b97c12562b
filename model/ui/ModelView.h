// CModelView: the window in which a model is drawn.  It shows its CModelDoc
// through the zooming float view (equal scales on both axes), draws the
// user grid and the model (model/ModelDrawing.h), shows the cursor's model
// coordinates in status-bar pane 1, and works in select, insert or zoom mode.
// Its grids, display bits and modes live in CModelViewState, so the drawing
// routines and tests read them without a window.
//
// The document's redraw requests (single items, erase and draw of a moved
// selection) are drawn at once into the view's backing image; the window's
// own paint draws whatever an erase uncovered.
//
// Mouse editing (inserting, selecting, the cursor marker, dragging a zoom
// rectangle) comes with the model editor; this view offers the seams: the
// swallowed activating click (m_bSwallowClick) and OnLeftButtonDown.
#pragma once

#include "foundation/ui/FloatView.h"
#include "model/ModelDrawing.h"

class CModelDoc;

class CModelView : public CFloatView, public CModelDrawView {
    Q_OBJECT

public:
    explicit CModelView(QWidget* parent = nullptr);
    ~CModelView() override;

    CModelDoc* GetDocument() const;

    // --- CModelDrawView ---------------------------------------------------------
    fw::DrawSurface& DrawDC() override { return GetDrawDC(); }
    const CFloatMapping& ViewMapping() const override { return Mapping(); }
    void InvalidateDrawn(const fw::Rect& r) override { InvalidateLogical(r); }
    void ShowWorldRect(const CRect2f& r) override { SetVisibleRect(r); }
    // Esc is looked for in the event queue; paints that the queue holds
    // meanwhile wait until the drawing is over (a paint inside a paint
    // would draw into a picture that is half drawn).
    bool PollEsc() override;

    // --- CFloatView ---------------------------------------------------------------
    // Shows the rectangle, then adapts grids, pick distance and read-out to
    // the new scale.
    void SetVisibleRect(const CRect2f& r) override;
    void OnInitialUpdate() override;
    void OnUpdate(fw::View* sender, long hint, const void* object) override;
    void OnDraw(fw::DrawSurface& dc) override;
    void OnActivateView(bool activate) override;

    // --- Commands -------------------------------------------------------------------
    // Back to Select Mode (32801), Insert Mode (32802), the Ins key (33001).
    void OnInsert(int id);
    void OnUpdateInsert(fw::CommandUi& ui);
    // View/Mesh, Domains, Breaking, Spacing (32831..32834).
    void OnViewMesh(int id);
    // Zoom In (32835), Zoom Out (32836), Zoom to Fit (32837).
    void OnZoom(int id);

    // The text of the coordinate pane for a point in model units.
    std::string ReadoutText(const CPointF& p) const;
    // The cursor for the current mode: cross (insert), the program's zoom
    // cursor (zoom), the arrow (select).
    void UpdateCursor();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A left press that reached the view (not swallowed).  In zoom mode a
    // click zooms in at the point.
    virtual void OnLeftButtonDown(const QPoint& client);
};

// The program's zoom cursor: a magnifying glass with a plus.
QCursor ZoomCursor();
