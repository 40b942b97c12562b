/*
 * Turns mouse, keyboard and menu input over a model window into changes of the document, the
 * selection or the visible area. Pointer positions go from client to logical pixels (y up) to
 * world coordinates and are then snapped to a grid or a vertex. The mode flags choose what a press
 * or key does, and a CModelRubberBand tracks drags inside the handler that started them. The
 * insert-mode marker is painted straight into the picture, so handlers that change or scroll it
 * must hide the marker first. Drawing and scaling are shared with the base classes.
 */
#include "model/ui/ModelView.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <QToolBar>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/DrawStyles.h"
#include "foundation/NumericHelpers.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/qt/MenuUpdate.h"
#include "platform/qt/QtUi.h"
#include "model/MeshSpacing.h"
#include "model/ModelDoc.h"
#include "model/ui/AddVerticesDlg.h"
#include "model/ui/GridSettingsDlg.h"
#include "resources/CommandIds.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/MainFrame.h"

namespace {

constexpr int kFitIsotropic = 7;
constexpr double kZoomMargin = 0.1;
constexpr double kScrollMargin = 0.9;
// The model view's context menu: popup 0 in select and zoom mode, 1 in insert mode.
constexpr int kContextMenu = 171;

}  // namespace

QCursor ZoomCursor()
{
    // Drawn here rather than loaded: a lens with a plus, hot spot at the
    // lens's centre.
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the pixmap before the
        // cursor is made from it.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Wider white strokes go under the black ones, which keeps the lens visible on a dark
        // picture too.
        p.setPen(QPen(Qt::white, 4));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(18, 18), QPointF(28, 28));
        p.setPen(QPen(Qt::black, 2));
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(QPointF(18, 18), QPointF(28, 28));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
    }
    return QCursor(pixmap, 12, 12);
}

CModelView::CModelView(QWidget* parent) : CFloatView(parent, kFitIsotropic, kZoomMargin, true, kScrollMargin)
{
    // Without tracking, Qt reports moves only while a button is down, and neither the marker nor
    // the coordinate pane would follow the free pointer.
    viewport()->setMouseTracking(true);
    // Presses on the scroll bars go to the bars and not to this view's handlers; eventFilter
    // watches them to hide the marker in time.
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    OnCommand(ID_MODEL_SELECT_MODE, [this] { OnInsert(ID_MODEL_SELECT_MODE); });
    OnCommand(ID_MODEL_INSERT_MODE, [this] { OnInsert(ID_MODEL_INSERT_MODE); });
    OnCommand(ID_MODEL_INSERT_KEY, [this] { OnInsert(ID_MODEL_INSERT_KEY); });
    OnUpdateRange(ID_MODEL_SELECT_MODE, ID_MODEL_INSERT_MODE, [this](fw::CommandUi& ui) { OnUpdateInsert(ui); });
    // The model toolbar's angle box serves new edges: enabled in insert mode.
    fw::CommandTarget::OnUpdate(ID_MODEL_EDGE_ANGLE, [this](fw::CommandUi& ui) { ui.Enable(m_bInsertMode && !m_bZoomMode); });
    OnCommandRange(ID_MODEL_VIEW_MESH, ID_MODEL_VIEW_SPACING, [this](int id) { OnViewMesh(id); });
    OnUpdateRange(ID_MODEL_VIEW_MESH, ID_MODEL_VIEW_SPACING,
                  [this](fw::CommandUi& ui) { ui.SetCheck(IsViewFlagChecked(ui.Id()) ? 1 : 0); });
    OnCommandRange(ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_TO_FIT, [this](int id) { OnZoom(id); });
    OnCommand(ID_MODEL_ADD_VERTICES, [this] { OnAddVertices(); });
    OnCommand(ID_MODEL_GRID_SETTINGS, [this] { OnGridSettings(); });
    fw::CommandTarget::OnUpdate(ID_VIEW_ZOOM_IN, [this](fw::CommandUi& ui) { ui.SetCheck(m_bZoomMode ? 1 : 0); });
    // The postprocessor's Legend has nothing to do here.  Answering its
    // update keeps the main frame's fallback for it (which hides the
    // postprocessor toolbar and also pane 1) from taking away the
    // coordinate pane while a model window is active.
    fw::CommandTarget::OnUpdate(ID_POST_LEGEND, [](fw::CommandUi& ui) { ui.Enable(false); });
}

CModelView::~CModelView() = default;

CModelDoc* CModelView::GetDocument() const { return dynamic_cast<CModelDoc*>(fw::View::GetDocument()); }

void CModelView::SetVisibleRect(const CRect2f& r)
{
    // The old scale must be read before the base call replaces the mapping, because AdaptToScale
    // takes both the old and the new one.
    const double s0 = Mapping().ScaleX();
    CFloatView::SetVisibleRect(r);
    AdaptToScale(s0, Mapping().ScaleX(), Mapping().ScaleY());
}

void CModelView::OnInitialUpdate()
{
    CFloatView::OnInitialUpdate();
    const CFloatDoc* doc = GetFloatDoc();
    // Without a document the view starts on the unit square.
    InitialUpdate(doc ? doc->GetExtent() : CRect2f(0, 0, 1, 1), Mapping().ScaleX(), Mapping().ScaleY());
    UpdateCursor();
}

void CModelView::OnUpdate(fw::View* sender, long hint, const void* object)
{
    // Single items are drawn into the picture at once; a part still waiting
    // for its paint is drawn whole later (selected blocks erased and filled
    // again there), so the two never toggle one XOR fill twice.
    if (CModelDoc* doc = GetDocument())
        if (OnModelViewUpdate(*doc, *this, hint, object))
            return;
    CFloatView::OnUpdate(sender, hint, object);
}

void CModelView::OnDraw(fw::DrawSurface& dc)
{
    const fw::Rect clip = dc.GetClipBox().Normalized();
    if (clip.IsEmpty())
        return;
    CModelDoc* doc = GetDocument();
    if (!doc)
        return;
    // The grid goes first so that the model is drawn over it, and it is left out of printed pages.
    if (m_bShowGrid && !dc.IsPrinting())
        DrawGrid(dc, clip);
    DrawModel(*doc, *this);
}

void CModelView::OnActivateView(bool activate)
{
    if (!activate)
        HideMarker();
    // The toolbars and the pane width change only on activation; deactivation leaves them to
    // whichever view becomes active next.
    if (activate) {
        if (CMainFrame* main = GetMainFrame()) {
            if (QToolBar* post = main->PostToolBar())
                post->hide();
            if (QToolBar* model = main->ModelToolBar())
                model->show();
            // The coordinate pane: twice the width of a long coordinate.
            const int width = 2 * QFontMetrics(font()).horizontalAdvance(QStringLiteral("1.2345678 "));
            main->SetPaneWidth(1, width);
        }
    }
    CFloatView::OnActivateView(activate);
}

// ---------------------------------------------------------------------------
// Commands

void CModelView::OnInsert(int id)
{
    // The marker goes while the view is still in its old mode and before the unselect redraws
    // anything, since its saved patch matches only the present picture.
    HideMarker();
    // The selection goes (Unselect All, a command of the document).
    if (CModelDoc* doc = GetDocument()) {
        fw::CommandMessage unselect{fw::CommandMessage::Execute, ID_MODEL_UNSELECT_ALL, nullptr};
        (void)doc->OnCmdMsg(unselect);
    }
    // The qualified name calls the state class's function, which this one hides. A true result
    // asks for the spacing to be recalculated, which is left until the mode and cursor are
    // settled.
    const bool spacing = CModelViewState::OnInsert(id);
    UpdateCursor();
    if (spacing) {
        if (CModelDoc* doc = GetDocument())
            RecalcSpacing(*doc);
    }
}

void CModelView::OnUpdateInsert(fw::CommandUi& ui)
{
    // Zoom mode unchecks both buttons. Otherwise exactly one is checked: Insert while
    // m_bInsertMode is set, Select while it is not.
    if (m_bZoomMode)
        ui.SetCheck(0);
    else if (ui.Id() == ID_MODEL_INSERT_MODE)
        ui.SetCheck(m_bInsertMode ? 1 : 0);
    else
        ui.SetCheck(m_bInsertMode ? 0 : 1);
    // The update handler doubles as a clean-up: a marker still showing after insert mode ended or
    // the pointer left is removed at the next command update.
    if (!(m_bInsertMode && underMouse()))
        HideMarker();
}

void CModelView::OnViewMesh(int id)
{
    ToggleViewFlag(id);
    InvalidateAll();
}

void CModelView::OnAddVertices()
{
    HideMarker();
    CAddVerticesDlg dlg(*this);
    dlg.DoModal();
}

void CModelView::OnGridSettings()
{
    HideMarker();
    CGridSettingsDlg dlg(*this);
    if (dlg.DoModal() == fw::IdOk)
        ApplyGridSettings(dlg);
}

// Takes over the dialog's values and returns whether the picture had to be redrawn. That depends
// on the grid's visibility, steps and origin; a change of snapping or of scaling with zoom alone
// repaints nothing.
bool CModelView::ApplyGridSettings(const CGridSettingsDlg& dlg)
{
    // The comparisons must come before the assignments below, which overwrite the old values.
    bool repaint = (dlg.m_bShowGrid != 0) != (m_bShowGrid != 0);
    if (!repaint)
        repaint = dlg.m_steps[0] != m_userGrid.stepX || dlg.m_steps[1] != m_userGrid.stepY ||
                  dlg.m_origin[0] != m_userGrid.originX || dlg.m_origin[1] != m_userGrid.originY;
    m_userGrid.stepX = dlg.m_steps[0];
    m_userGrid.stepY = dlg.m_steps[1];
    m_userGrid.originX = dlg.m_origin[0];
    m_userGrid.originY = dlg.m_origin[1];
    // The user's grid catches points only while it is both shown and set to snap; otherwise the
    // fine grid does. KeyGrid recognises the choice by this pointer.
    m_pSnapGrid = dlg.m_bShowGrid && dlg.m_bSnap ? &m_userGrid : &m_fineGrid;
    m_bShowGrid = dlg.m_bShowGrid ? 1 : 0;
    m_bScaleGridWithZoom = dlg.m_bScaleWithZoom ? 1 : 0;
    if (repaint)
        InvalidateAll();
    return repaint;
}

// Zoom In only switches the mode; the enlargement itself happens when a band is dragged. The other
// commands act at once and end zoom mode first.
void CModelView::OnZoom(int id)
{
    if (id == ID_VIEW_ZOOM_IN) {
        ToggleZoomMode();
    } else {
        LeaveZoomMode();
        if (id == ID_VIEW_ZOOM_OUT)
            Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
        else
            ZoomToExtent();
    }
    UpdateCursor();
}

bool CModelView::PollEsc()
{
    // Whoever asks, the model is drawing: no other window paints meanwhile.
    const fw::DrawingScope drawing;
    return CModelDrawView::PollEsc();
}

std::string CModelView::ReadoutText(const CPointF& p) const
{
    const CModelDoc* doc = GetDocument();
    return FormatReadout(p.x, p.y, doc && doc->m_bPolar);
}

void CModelView::UpdateCursor()
{
    if (m_bInsertMode)
        viewport()->setCursor(Qt::CrossCursor);
    else if (m_bZoomMode)
        viewport()->setCursor(ZoomCursor());
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------
// Snapping, the marker and commands

CPointF CModelView::SnapCursorPoint(fw::Point logical, CModelVertex** vertex) const
{
    // A vertex competes with the nearest grid node. The search reaches one grid diagonal, so steps
    // of 3 and 4 give a radius of 5, and the vertex wins unless it is farther from the pointer
    // than the node. With unit steps from 0 and the pointer at (0.4, 0), a vertex at (0.6, 0) wins
    // over node (0, 0), but one at (0.9, 0) loses.
    const CPointF w = ClientToWorld(logical.x, logical.y);
    const CViewGrid& grid = SnapGrid();
    const CPointF g = SnapToGrid(grid, w, GetVisibleRect());
    CModelVertex* v = nullptr;
    if (const CModelDoc* doc = GetDocument()) {
        v = doc->VertexAtPoint(w.x, w.y, std::hypot(grid.stepX, grid.stepY));
        auto d2 = [&w](double x, double y) { return (x - w.x) * (x - w.x) + (y - w.y) * (y - w.y); };
        if (!v || d2(v->x, v->y) > d2(g.x, g.y))
            v = doc->VertexAtPoint(g.x, g.y, 2 * m_dPickDistance);
    }
    // Written even when no vertex was found: the caller then gets null and knows that the point is
    // free.
    if (vertex)
        *vertex = v;
    return v ? CPointF(v->x, v->y) : g;
}

double CModelView::ArcAngle() const
{
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    const CMainFrame* main = GetMainFrame();
    const CAngleToolBar* bar = main ? main->ModelToolBar() : nullptr;
    // The toolbar holds degrees while edges take radians. With no toolbar the angle is 0, which
    // means a straight edge.
    return bar ? bar->GetAngle() * kRadiansPerDegree : 0.0;
}

void CModelView::HideMarker()
{
    // The patch goes back only while a marker is showing, so repeated calls are harmless and
    // cannot paint stale pixels over a newer picture.
    if (m_bMarkerShown)
        m_marker.Move(*this, true, false);
    m_bMarkerShown = 0;
}

// The view's own command route is tried first and the application second. The result is false when
// neither takes the command.
bool CModelView::SendCommand(int id)
{
    bool handled = false;
    fw::RunReportingErrors([&] {
        fw::CommandMessage msg{fw::CommandMessage::Execute, id, nullptr};
        handled = OnCmdMsg(msg);
        if (!handled)
            if (fw::Application* app = fw::GetApp())
                handled = app->OnCmdMsg(msg);
    });
    return handled;
}

bool CModelView::PointerOverView() const
{
    const QPoint global = QCursor::pos();
    // widgetAt gives null when it finds none of the application's widgets at that place; the test
    // then falls back to the viewport's geometry.
    if (QWidget* under = QApplication::widgetAt(global))
        return under == viewport();
    return viewport()->isVisible() && viewport()->rect().contains(viewport()->mapFromGlobal(global));
}

// Keyboard steps follow the user's grid only while it is the snap grid. Otherwise they use the
// coarse grid, although mouse points then snap to the fine one.
const CViewGrid& CModelView::KeyGrid() const
{
    return m_pSnapGrid == &m_userGrid ? m_userGrid : m_coarseGrid;
}

// ---------------------------------------------------------------------------
// Mouse

void CModelView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        CFloatView::mousePressEvent(event);
        return;
    }
    // CModelFrame sets this flag on activation by a press over the view. It covers one press of
    // either button and is used up here.
    if (m_bSwallowClick) {
        // The press that activated the window does nothing else.
        m_bSwallowClick = 0;
        return;
    }
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), at);
    else
        OnRButtonDown(event->modifiers(), at);
}

void CModelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CFloatView::mouseDoubleClickEvent(event);
        return;
    }
    OnLButtonDblClk(event->modifiers(), event->position().toPoint());
}

void CModelView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->modifiers(), event->position().toPoint());
    CFloatView::mouseMoveEvent(event);
}

void CModelView::OnMouseMove(Qt::KeyboardModifiers, const QPoint& client)
{
    const fw::Point p = LogicalFromClient(client.x(), client.y());
    CPointF shown;
    if (m_bInsertMode && !m_bZoomMode) {
        shown = SnapCursorPoint(p);
        const CPointI d = WorldToClient(shown);
        // The diamond sits on the snapped point and not under the pointer, showing where a click
        // would take effect.
        m_marker.m_new = fw::Point{d.x, d.y};
        // Nothing is repainted while the pointer moves within the reach of the same snapped point.
        if (!m_bMarkerShown || m_marker.m_new != m_marker.m_old) {
            // A skipped round uses up the flag without marking the marker as shown, so the next
            // move paints it with nothing to restore.
            if (!m_bSkipMarker) {
                m_marker.Move(*this, m_bMarkerShown != 0, true);
                m_bMarkerShown = 1;
            }
            m_bSkipMarker = 0;
        }
    } else {
        shown = SnapToGrid(m_fineGrid, ClientToWorld(p.x, p.y), GetVisibleRect());
    }
    if (CMainFrame* main = GetMainFrame())
        main->SetPaneText(1, QString::fromStdString(ReadoutText(shown)));
}

void CModelView::OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& client)
{
    CModelDoc* doc = GetDocument();
    if (!doc)
        return;
    // Declared for the whole handler, so the status pane stays widened until the document has been
    // changed. Track returns true when the drag was completed and false when it was cancelled.
    CModelRubberBand band(*this, nullptr, false);
    if (m_bZoomMode) {
        if (band.Track(this, client.x(), client.y(), false)) {
            const fw::Rect& r = band.m_rectTracked;
            const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
            Zoom(ID_VIEW_ZOOM_IN, fw::Rect{a.x, a.y, b.x, b.y});
        }
        return;
    }
    if (m_bInsertMode) {
        // Must come before Track: the band uses the view's own marker for the start point and
        // would overwrite its saved patch.
        HideMarker();
        CModelVertex* vs = nullptr;
        const CPointF s = SnapCursorPoint(LogicalFromClient(client.x(), client.y()), &vs);
        // The band starts at the snapped point, because it takes its start as tracked and snaps
        // only the end.
        const QPoint start = ClientFromLogical([&] {
            const CPointI d = WorldToClient(s);
            return fw::Point{d.x, d.y};
        }());
        if (band.Track(this, start.x(), start.y(), false)) {
            CModelVertex* ve = nullptr;
            const CPointF e =
                SnapCursorPoint(LogicalFromClient(band.m_rectTracked.right, band.m_rectTracked.bottom), &ve);
            // Two existing vertices may be joined however close they lie. Otherwise the ends must
            // be more than the pick distance apart, so a click without a real drag adds nothing.
            if ((vs && ve) || std::hypot(double(e.x) - s.x, double(e.y) - s.y) > m_dPickDistance) {
                doc->OnUnselectAll();
                // Existing vertices are reused, and new ones are made only for free ends. Either
                // may come back null, in which case no edge is added.
                CModelVertex* a = vs ? vs : doc->AddVertex(s.x, s.y, m_dPickDistance);
                CModelVertex* b = ve ? ve : doc->AddVertex(e.x, e.y, m_dPickDistance);
                if (a && b)
                    doc->AddEdge(a, b, ArcAngle(), m_dPickDistance);
            }
        }
        // Cleared directly and not through HideMarker, which could copy an old patch over the edge
        // just drawn.
        m_bMarkerShown = 0;
        return;
    }
    // A plain press starts a new selection; with Shift or Ctrl held the old one stays.
    if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        doc->OnUnselectAll();
    if (band.Track(this, client.x(), client.y(), false)) {
        const fw::Rect& r = band.m_rectTracked;
        const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
        // The rectangle goes from logical pixels to world coordinates, and its corners are then
        // rounded to the fine grid whatever grid insert mode uses.
        CRect2f w = ClientRectToWorld(fw::Rect{a.x, a.y, b.x, b.y});
        const CPointF c0 = SnapToGrid(m_fineGrid, CPointF(w.x0, w.y0), GetVisibleRect());
        const CPointF c1 = SnapToGrid(m_fineGrid, CPointF(w.x1, w.y1), GetVisibleRect());
        doc->SelectInRect(CRect2f(c0.x, c0.y, c1.x, c1.y), m_dPickDistance, -1);
    }
}

void CModelView::OnLButtonDblClk(Qt::KeyboardModifiers, const QPoint& client)
{
    CModelDoc* doc = GetDocument();
    if (!doc || m_bZoomMode)
        return;
    // In select mode a double click opens the properties through the command route; in insert mode
    // it selects the vertex it hits or adds one.
    if (!m_bInsertMode) {
        SendCommand(ID_MODEL_PROPERTIES);
        return;
    }
    HideMarker();
    doc->OnUnselectAll();
    CModelVertex* v = nullptr;
    const CPointF p = SnapCursorPoint(LogicalFromClient(client.x(), client.y()), &v);
    if (v)
        doc->ToggleVertexSelection(v, 1);
    else
        doc->AddVertex(p.x, p.y, m_dPickDistance);
}

void CModelView::OnRButtonDown(Qt::KeyboardModifiers, const QPoint& client)
{
    CModelDoc* doc = GetDocument();
    if (!doc)
        return;
    if (!m_bInsertMode) {
        CModelRubberBand band(*this, nullptr, false);
        // Even a plain right click runs through the band, which tells a click from a drag by the
        // size of the tracked rectangle.
        if (!band.Track(this, client.x(), client.y(), false))
            return;  // cancelled: no menu
        const fw::Rect& r = band.m_rectTracked;
        const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
        if (r.left == r.right && r.top == r.bottom) {
            const CPointF p = SnapToGrid(m_fineGrid, ClientToWorld(a.x, a.y), GetVisibleRect());
            // A click on something already selected keeps the whole selection, so the menu applies
            // to all of it. A click elsewhere selects only what is there.
            if (!doc->IsSelectedAtPoint(p.x, p.y, m_dPickDistance)) {
                doc->OnUnselectAll();
                doc->SelectAtPoint(p.x, p.y, m_dPickDistance, 1);
            }
        } else {
            const CRect2f w = ClientRectToWorld(fw::Rect{a.x, a.y, b.x, b.y});
            const CPointF c0 = SnapToGrid(m_fineGrid, CPointF(w.x0, w.y0), GetVisibleRect());
            const CPointF c1 = SnapToGrid(m_fineGrid, CPointF(w.x1, w.y1), GetVisibleRect());
            doc->SelectInRect(CRect2f(c0.x, c0.y, c1.x, c1.y), m_dPickDistance, 1);
        }
    } else {
        HideMarker();
    }
    ShowContextMenu(client);
}

void CModelView::ShowContextMenu(const QPoint& client)
{
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(kContextMenu, nullptr, this, m_bInsertMode ? 1 : 0);
    if (!menu)
        return;
    // The items get their enabled and checked states before the menu opens, from the same update
    // handlers that serve the toolbar.
    fw::UpdateMenuItems(*this, *menu);
    const int id = CPopupMenuWnd::Run(*menu, viewport()->mapToGlobal(client));
    // The menu is destroyed before the command runs, since the command may open a dialog of its
    // own.
    menu.reset();
    if (id != 0)
        SendCommand(id);
}

void CModelView::leaveEvent(QEvent* event)
{
    HideMarker();
    CFloatView::leaveEvent(event);
}

void CModelView::resizeEvent(QResizeEvent* event)
{
    m_bMarkerShown = 0;  // the picture is drawn anew
    CFloatView::resizeEvent(event);
}

void CModelView::scrollContentsBy(int dx, int dy)
{
    // The patch is stored by pixel position, so it has to go back before the picture moves
    // underneath it.
    HideMarker();
    CFloatView::scrollContentsBy(dx, dy);
}

void CModelView::wheelEvent(QWheelEvent* event)
{
    HideMarker();
    CFloatView::wheelEvent(event);
}

bool CModelView::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: the marker is hidden before the bar can scroll the view, and the
    // event then takes its normal course.
    if (watched == horizontalScrollBar() || watched == verticalScrollBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            HideMarker();
            break;
        default:
            break;
        }
    }
    return CFloatView::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Keyboard

void CModelView::keyPressEvent(QKeyEvent* event)
{
    if (!OnKeyDown(event->key(), event->modifiers()))
        CFloatView::keyPressEvent(event);
}

// Returns true when the key was used; otherwise keyPressEvent hands it to the base. Keys act at
// the mouse pointer, so they count only while it is over the viewport and a document is present.
bool CModelView::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
    int dx = 0, dy = 0;  // y up
    bool edit = false;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = 1; break;
    case Qt::Key_Down: dy = -1; break;
    // Digits steer only from the keypad; on the main keyboard they leave dx and dy at 0 and are
    // passed on.
    case Qt::Key_4: dx = keypad ? -1 : 0; break;
    case Qt::Key_6: dx = keypad ? 1 : 0; break;
    case Qt::Key_8: dy = keypad ? 1 : 0; break;
    case Qt::Key_2: dy = keypad ? -1 : 0; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt+Enter is the main window's Properties of the whole selection,
        // never the view's pick at the pointer.
        edit = !(modifiers & Qt::AltModifier);
        break;
    case Qt::Key_Shift: edit = true; break;
    default: break;
    }
    if ((dx == 0 && dy == 0 && !edit) || !PointerOverView() || !GetDocument())
        return false;
    if (!edit) {
        OnArrowKey(dx, dy, (modifiers & Qt::ControlModifier) != 0);
        return true;
    }
    // Among the keys that set edit, only Shift is not an Enter key, so false here means that a
    // band is to be started.
    const bool enter = key != Qt::Key_Shift;
    CModelDoc* doc = GetDocument();
    const QPoint client = viewport()->mapFromGlobal(QCursor::pos());
    const fw::Point logical = LogicalFromClient(client.x(), client.y());
    if (m_bZoomMode) {
        // The last argument of Track is true for bands started from the keyboard and false for
        // those started by a button.
        CModelRubberBand band(*this, &m_coarseGrid, false);
        if (band.Track(this, client.x(), client.y(), true)) {
            const fw::Rect& r = band.m_rectTracked;
            // A band without extent would give an empty zoom area, so it is ignored.
            if (r.left != r.right || r.top != r.bottom) {
                const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
                Zoom(ID_VIEW_ZOOM_IN, fw::Rect{a.x, a.y, b.x, b.y});
            }
        }
        return true;
    }
    if (m_bInsertMode) {
        OnInsertKey(enter);
        return true;
    }
    // Select mode: Shift or Ctrl held adds to the selection, as at a click
    // (the Shift key itself is held while it starts a band).
    if (enter && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        doc->OnUnselectAll();
    if (enter) {
        const CPointF p = SnapToGrid(m_fineGrid, ClientToWorld(logical.x, logical.y), GetVisibleRect());
        // The pick comes before the command, so that Properties finds the item under the pointer
        // selected.
        doc->SelectAtPoint(p.x, p.y, m_dPickDistance, -1);
        SendCommand(ID_MODEL_PROPERTIES);
        return true;
    }
    CModelRubberBand band(*this, &m_coarseGrid, false);
    if (band.Track(this, client.x(), client.y(), true)) {
        const fw::Rect& r = band.m_rectTracked;
        if (r.left != r.right || r.top != r.bottom) {
            const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
            const CRect2f w = ClientRectToWorld(fw::Rect{a.x, a.y, b.x, b.y});
            const CPointF c0 = SnapToGrid(m_fineGrid, CPointF(w.x0, w.y0), GetVisibleRect());
            const CPointF c1 = SnapToGrid(m_fineGrid, CPointF(w.x1, w.y1), GetVisibleRect());
            doc->SelectInRect(CRect2f(c0.x, c0.y, c1.x, c1.y), m_dPickDistance, -1);
        }
    }
    return true;
}

// Expects a document: OnKeyDown has checked for one before calling. Enter places a vertex, while
// Shift starts the band of a new edge.
void CModelView::OnInsertKey(bool enter)
{
    CModelDoc* doc = GetDocument();
    const QPoint client = viewport()->mapFromGlobal(QCursor::pos());
    const fw::Point logical = LogicalFromClient(client.x(), client.y());
    CModelVertex* vs = nullptr;
    const CPointF s = SnapCursorPoint(logical, &vs);
    HideMarker();
    const CViewGrid& grid = SnapGrid();
    if (enter) {
        doc->OnUnselectAll();
        const CPointF p = SnapToGrid(grid, s, GetVisibleRect());
        // The new vertex is selected at once, provided that AddVertex returned one.
        if (CModelVertex* v = doc->AddVertex(p.x, p.y, m_dPickDistance))
            doc->ToggleVertexSelection(v, 1);
        return;
    }
    const CPointI sd = WorldToClient(s);
    const QPoint start = ClientFromLogical(fw::Point{sd.x, sd.y});
    // The band steps on the key grid, while its end is rounded below to the snap grid. The two
    // differ while the user's grid is not in use.
    CModelRubberBand band(*this, &KeyGrid(), true);
    if (!band.Track(this, start.x(), start.y(), true))
        return;
    const fw::Rect& r = band.m_rectTracked;
    const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
    CPointF e = SnapToGrid(grid, ClientToWorld(b.x, b.y), GetVisibleRect());
    // The tracker moves in whole steps; where rounding the end to the grid
    // takes it out of the tracked rectangle (in pixels), it comes one step back.
    const CPointI rounded = WorldToClient(e);
    const int lo[2] = {std::min(a.x, b.x), std::min(a.y, b.y)};
    const int hi[2] = {std::max(a.x, b.x), std::max(a.y, b.y)};
    const int at[2] = {rounded.x, rounded.y};
    const double step[2] = {grid.stepX, grid.stepY};
    float* coord[2] = {&e.x, &e.y};
    // Each axis is corrected by itself. If the tracked pixels end at x = 100 and the rounded point
    // lies at 103, e.x loses one grid step; below the lower bound it gains one.
    for (int k = 0; k < 2; ++k) {
        if (at[k] > hi[k])
            *coord[k] = static_cast<float>(*coord[k] - step[k]);
        else if (at[k] < lo[k])
            *coord[k] = static_cast<float>(*coord[k] + step[k]);
    }
    const CPointI ed = WorldToClient(e);
    // An end on the same pixel as the start is no edge. The test precedes the unselect, so the
    // selection survives.
    if (ed == sd)
        return;
    // An existing vertex within the pick distance of the end is reused, and a new one is added
    // only when there is none.
    CModelVertex* ve = doc->VertexAtPoint(e.x, e.y, m_dPickDistance);
    doc->OnUnselectAll();
    if (!vs) {
        const CPointF w = ClientToWorld(logical.x, logical.y);
        vs = doc->AddVertex(w.x, w.y, m_dPickDistance);
    }
    if (!ve)
        ve = doc->AddVertex(e.x, e.y, m_dPickDistance);
    if (vs && ve)
        doc->AddEdge(vs, ve, ArcAngle(), m_dPickDistance);
}

void CModelView::OnArrowKey(int dx, int dy, bool ctrl)
{
    const QPoint client = viewport()->mapFromGlobal(QCursor::pos());
    const fw::Point p = LogicalFromClient(client.x(), client.y());
    fw::Point target = p;
    // With Ctrl the pointer moves by one pixel and ignores the grid.
    if (ctrl) {
        target = fw::Point{p.x + dx, p.y + dy};
    } else {
        const CViewGrid& grid = KeyGrid();
        const CPointF w = ClientToWorld(p.x, p.y);
        const CPointF node = grid.Snap(w.x, w.y);
        const CPointI n = WorldToClient(node);
        // If the nearest node already lies ahead in the key's direction, it is the target;
        // otherwise the node one step further is. With nodes every 10 pixels and the Right key, a
        // pointer at 17 goes to node 20, and one at 13, whose nearest node is 10, also goes to 20.
        const bool beyond = (dx > 0 && n.x > p.x) || (dx < 0 && n.x < p.x) || (dy > 0 && n.y > p.y) ||
                            (dy < 0 && n.y < p.y);
        CPointI t = n;
        if (!beyond)
            t = WorldToClient(CPointF(static_cast<float>(node.x + dx * grid.stepX),
                                      static_cast<float>(node.y + dy * grid.stepY)));
        // On the user's grid the pointer lands on the node in both directions. On the coarse grid
        // only the pressed axis changes, so the other coordinate does not jump.
        if (m_pSnapGrid == &m_userGrid) {
            target = fw::Point{t.x, t.y};
        } else if (dx != 0) {
            target.x = t.x;
        } else {
            target.y = t.y;
        }
    }
    const QPoint to = ClientFromLogical(target);
    // A target outside the viewport scrolls the view by the same distance along the key's axis and
    // leaves the pointer where it is.
    if (!viewport()->rect().contains(to)) {
        HideMarker();
        OnScrollBy(dx != 0 ? target.x - p.x : 0, dy != 0 ? target.y - p.y : 0);
        return;
    }
    QCursor::setPos(viewport()->mapToGlobal(to));
}
