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
// Editing with the mouse and the keyboard: in select mode clicks and drags
// select (Shift or Ctrl adds), a double click or Enter opens the
// selection's properties; in insert mode a drag draws a new edge with the
// model toolbar's arc angle, a double click or Enter adds a vertex, and
// Shift with the arrow keys draws an edge from grid node to grid node; in
// zoom mode a click or drag zooms in.  A right click selects what lies
// there (or keeps the selection under it) and opens the context menu 171.
// Cursor points snap to nearby vertices and the snap grid; insert mode
// shows a diamond marker where a click would land.
#pragma once

#include "foundation/ui/FloatView.h"
#include "model/ModelDrawing.h"
#include "model/ui/ModelRubberBand.h"

class CGridSettingsDlg;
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

    // Edit/Add Vertices (32809): the Add Vertices dialog, modal; every Add
    // changes the model while it runs.
    void OnAddVertices();
    // Edit/Grid Settings (32808): the Grid Settings dialog; OK applies it.
    void OnGridSettings();
    // A closed Grid Settings dialog's fields to the user grid, Show Grid,
    // the snap grid (the user grid only while shown and snapped to, else
    // the fine grid) and Scale with Zoom.  The whole view is repainted when
    // Show Grid, a step or an origin changed; answers whether it was.
    bool ApplyGridSettings(const CGridSettingsDlg& dlg);

    // The text of the coordinate pane for a point in model units.
    std::string ReadoutText(const CPointF& p) const;
    // The cursor for the current mode: cross (insert), the program's zoom
    // cursor (zoom), the arrow (select).
    void UpdateCursor();

    // --- Editing (points are Qt client pixels) ------------------------------------
    // A cursor point (logical pixels) as insert mode uses it: the snap
    // grid's node, or a vertex near the point when it is nearer than the
    // node, or a vertex within twice the pick distance of the node.
    // *vertex: the vertex whose position is answered, else null.
    CPointF SnapCursorPoint(fw::Point logical, CModelVertex** vertex = nullptr) const;
    // The model toolbar's arc angle in radians; 0 without the toolbar.
    double ArcAngle() const;
    void OnMouseMove(Qt::KeyboardModifiers modifiers, const QPoint& client);
    // A left press that reached the view (not swallowed).
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& client);
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint& client);
    void OnRButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& client);
    // Enter, Shift, the arrows and the keypad's 2, 4, 6, 8 while the mouse
    // is over the view; true when the key was used.
    bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Puts back what the marker covers; the marker is hidden afterwards.
    void HideMarker();
    // Offers a command to the view and its document, then to the
    // application's route (frames, main frame, application).
    bool SendCommand(int id);

    CViewMarker m_marker;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    // The scroll bars: the marker goes before they move the picture.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pointer is over this view's window (keys act only then).
    bool PointerOverView() const;
    // The key grid of the keyboard: the user grid while snapping to it,
    // else the coarse grid.
    const CViewGrid& KeyGrid() const;
    void OnArrowKey(int dx, int dy, bool ctrl);
    void OnInsertKey(bool enter);
    // The context menu's popup for the mode, at a client point.
    void ShowContextMenu(const QPoint& client);
};

// The program's zoom cursor: a magnifying glass with a plus.
QCursor ZoomCursor();
