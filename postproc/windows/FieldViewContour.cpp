// The user contour in the field picture window: the Contour commands with
// their enabling and texts, the contour mode of the left button (lines and
// arcs dragged with the postprocessor toolbar's angle, edges and blocks
// picked with a click), and the contour over the picture.
//
// Each field window owns its contour: the window XOR-draws a change on its
// own picture and tells the document's other views (hint 1), of which only
// its own table and X-Y plot follow it.
#include "postproc/windows/FieldView.h"

#include <QMouseEvent>

#include <cmath>
#include <cstdlib>

#include "foundation/DrawStyles.h"
#include "platform/core/Frame.h"
#include "postproc/core/ContourDrawing.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"
#include "resources/CommandIds.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/MainFrame.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// The pen of the contour among the picture pens: the marker pen, which XOR
// shows in red over a white picture and which paper draws thick and red.
constexpr int kContourPenSlot = 8;
// A press and release closer than this (pixels, on both axes) is a click.
constexpr int kClickPixels = 2;

// The rubber band of contour input: the line or the arc of the toolbar's
// angle from the start point to the pointer, in XOR with a white pen; the
// status pane shows both ends as the field tracker does.
class CContourTracker : public CFieldTracker {
public:
    CContourTracker(FieldView& view, double degrees) : CFieldTracker(view), m_view(view), m_angle(degrees * kRadiansPerDegree) {}

    void DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent) override
    {
        CFieldTracker::DrawShape(dc, previous, false, false);   // the read-out only
        const int level = dc.Save();
        dc.SetPen(fw::Pen::Solid(fw::kWhite));
        dc.SetRasterOp(fw::RasterOp::Xor);
        if (erasePrevious)
            Shape(dc, previous);
        if (drawCurrent)
            Shape(dc, m_rectTracked);
        dc.Restore(level);
    }

private:
    void Shape(fw::DrawSurface& dc, const fw::Rect& r) const
    {
        const fw::Point a = m_view.LogicalFromClient(r.left, r.top);
        const fw::Point b = m_view.LogicalFromClient(r.right, r.bottom);
        if (a.x == b.x && a.y == b.y)
            return;
        dc.MoveTo(a.x, a.y);
        if (m_angle == 0.0) {
            dc.LineTo(b.x, b.y);
            return;
        }
        const CPointD c = ArcCentre(a.x, a.y, b.x, b.y, m_angle);
        for (const CPointD& p : ArcPolylinePoints({double(a.x), double(a.y)}, {double(b.x), double(b.y)}, c, m_angle < 0.0, 1.0))
            dc.LineTo(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
    }

    FieldView& m_view;
    double m_angle;
};

}  // namespace

// ---------------------------------------------------------------------------
// The host of the contour commands and of the Contour Editing dialog

ShowDoc& FieldView::ContourDocument() { return *GetDocument(); }

CContour& FieldView::EditedContour()
{
    // The closing distance is this window's pick tolerance.
    m_Contour.SetPickTolerance(m_dHitTol);
    if (const ShowDoc* doc = GetDocument())
        m_Contour.SetEdgeCount(doc->EdgeCount());
    return m_Contour;
}

CFieldDrawView* FieldView::ContourDrawView() { return GetDocument() ? this : nullptr; }

fw::Pen FieldView::ContourPen() const
{
    // Paper and pictures take the pen of their own set; the screen the set
    // the window paints with, so that a change erases what a paint drew.
    const bool device = IsRenderingPicture() || const_cast<FieldView*>(this)->GetDrawDC().IsPrinting();
    if (device && g_pCurrentDrawStyles)
        return g_pCurrentDrawStyles->GetPen(kContourPenSlot);
    return ScreenDrawStyles(IsMonochrome()).GetPen(kContourPenSlot);
}

void FieldView::ContourChanged()
{
    if (ShowDoc* doc = GetDocument())
        doc->NotifyFieldViews(this, ShowDoc::kHintContour, nullptr);
}

double FieldView::ArcAngle() const
{
    if (CMainFrame* main = GetMainFrame())
        if (CAngleToolBar* bar = main->PostToolBar())
            return bar->GetAngle();
    return m_dArcAngle;
}

void FieldView::SetArcAngle(double degrees)
{
    m_dArcAngle = degrees;
    if (CMainFrame* main = GetMainFrame())
        if (CAngleToolBar* bar = main->PostToolBar())
            bar->SetAngle(degrees);
}

void FieldView::EndPickMode()
{
    if (m_bContourMode)
        OnContourPickElements();
}

void FieldView::DrawContour()
{
    if (GetDocument())
        DrawContourXor(m_Contour, *this, ContourPen());
}

// ---------------------------------------------------------------------------
// Commands

void FieldView::RegisterContourCommands()
{
    OnCommand(ID_POST_CONTOUR_ADD_LINES, [this] { OnContourAddLines(); });
    OnCommand(ID_POST_CONTOUR_PICK, [this] { OnContourPickElements(); });
    OnCommand(ID_POST_CONTOUR_CLOSE, [this] { OnContourClose(); });
    OnCommand(ID_POST_CONTOUR_CHANGE_DIRECTION, [this] { OnContourChangeDirection(); });
    OnCommand(ID_POST_CONTOUR_DELETE_LAST, [this] { OnContourDeleteLast(); });
    OnCommand(ID_POST_CONTOUR_CLEAR, [this] { OnContourClear(); });

    // Each enabling asks the contour as it is now; without a document nothing is enabled.
    const auto contourUpdate = [this](bool (*enabled)(const CContour&)) {
        return [this, enabled](fw::CommandUi& ui) {
            const ShowDoc* doc = GetDocument();
            ui.Enable(doc && enabled(m_Contour));
        };
    };
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_ADD_LINES, contourUpdate(CanAddContourLines));
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_CLOSE, contourUpdate(CanCloseContour));
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_CLEAR, contourUpdate(CanClearContour));
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_CHANGE_DIRECTION, [this](fw::CommandUi& ui) { OnUpdateContourCommand(ui); });
    fw::CommandTarget::OnUpdate(ID_POST_XY_PLOT, [this](fw::CommandUi& ui) { OnUpdateContourCommand(ui); });
    fw::CommandTarget::OnUpdate(ID_POST_INTEGRAL_VALUES, [this](fw::CommandUi& ui) { OnUpdateIntegralValues(ui); });
    fw::CommandTarget::OnUpdate(ID_POST_TABLE, [this](fw::CommandUi& ui) { OnUpdateIntegralValues(ui); });
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_PICK, [this](fw::CommandUi& ui) {
        const ShowDoc* doc = GetDocument();
        if (!doc) {
            ui.Enable(false);
            return;
        }
        const CContourCommandState st = PickElementsState(m_Contour, m_bContourMode != 0, m_bZoomMode != 0);
        ui.Enable(st.enabled);
        ui.SetCheck(st.checked ? 1 : 0);
        ui.SetText(st.text);
    });
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_DELETE_LAST, [this](fw::CommandUi& ui) {
        const ShowDoc* doc = GetDocument();
        if (!doc) {
            ui.Enable(false);
            return;
        }
        const CContourCommandState st = DeleteLastState(m_Contour);
        ui.Enable(st.enabled);
        ui.SetText(st.text);
    });
}

void FieldView::OnUpdateContourCommand(fw::CommandUi& ui)
{
    const ShowDoc* doc = GetDocument();
    ui.Enable(doc && HasOnePart(m_Contour));
}

void FieldView::OnUpdateIntegralValues(fw::CommandUi& ui)
{
    const ShowDoc* doc = GetDocument();
    ui.Enable(doc && CanClearContour(m_Contour));
}

void FieldView::OnContourAddLines()
{
    if (!GetDocument())
        return;
    CContourEditDlg dlg(*this, this);
    dlg.DoModal();
}

void FieldView::OnContourPickElements()
{
    if (m_bZoomMode) {
        m_bZoomMode = 0;
        m_bContourMode = m_bSavedContourMode;
    }
    m_bContourMode = !m_bContourMode;
    // Contour input and the local-values point mode exclude each other: the
    // values window ends its point mode and stays open, and picks points
    // again when the contour input ends.
    if (m_bContourMode && m_bPointMode)
        SendCommand(ID_POST_VALUES_END);
    else if (!m_bContourMode && m_pValuesWnd)
        SendCommand(ID_POST_LOCAL_VALUES);
    m_bSavedContourMode = m_bContourMode;
    UpdateCursor();
}

void FieldView::OnContourClose()
{
    if (!GetDocument())
        return;
    if (ContourClose(EditedContour(), *this, ArcAngle())) {
        // The saved mode stays: a zoom ended later brings the input back.
        m_bContourMode = 0;
        UpdateCursor();
    }
}

void FieldView::OnContourChangeDirection()
{
    if (GetDocument())
        ContourChangeDirection(EditedContour(), *this);
}

void FieldView::OnContourDeleteLast()
{
    if (GetDocument())
        ContourDeleteLast(EditedContour(), *this);
}

void FieldView::OnContourClear()
{
    if (GetDocument())
        ContourClear(EditedContour(), *this);
}

// ---------------------------------------------------------------------------
// The left button in contour mode

void FieldView::OnContourButtonDown(const QPoint& client)
{
    ShowDoc* doc = GetDocument();
    // A press while a long drawing polls for Esc waits: the picture under
    // the contour is not finished.
    if (!doc || doc->IsDrawing())
        return;
    CContour& contour = EditedContour();
    const int state = contour.GetCloseState();
    const double tol = m_dHitTol;

    // The start: the end of the open part, or the pressed point (on a vertex when near one).
    CPointF start;
    CHitResult startRef;
    const CContourPart* open = (state == 2 || state == 3) ? contour.FirstPart() : nullptr;
    const CContourSegment* last = open ? open->GetLastSegment() : nullptr;
    if (last) {
        start = last->End();
        startRef = last->m_end;
    } else {
        const fw::Point p = LogicalFromClient(client.x(), client.y());
        start = ClientToWorld(p.x, p.y);
        startRef = doc->HitTest(start, tol, tol, true);
    }
    const CPointI s = Mapping().WorldToClient(start);
    const QPoint from = ClientFromLogical(fw::Point{s.x, s.y});

    CContourTracker band(*this, ArcAngle());
    if (!band.Track(this, from.x(), from.y(), false))
        return;   // Esc or the other button
    const QPoint to(band.m_rectTracked.right, band.m_rectTracked.bottom);
    const fw::Point e = LogicalFromClient(to.x(), to.y());
    CPointF end = ClientToWorld(e.x, e.y);
    const bool click = std::abs(to.x() - client.x()) <= kClickPixels && std::abs(to.y() - client.y()) <= kClickPixels;
    const fw::Pen pen = ContourPen();

    if (!click && state != 4) {
        // A line or an arc.
        if (state == 0 || std::hypot(double(end.x) - start.x, double(end.y) - start.y) < tol)
            return;
        const CHitResult endRef = doc->HitTest(end, tol, tol, true);
        if (std::hypot(double(end.x) - start.x, double(end.y) - start.y) <= tol)
            return;
        CContourPart* part = contour.FirstPart();
        if (!part)
            part = contour.AddPart();
        CContourSegment* seg =
            part->AddLineOrArc(start.x, start.y, startRef, end.x, end.y, endRef, ArcAngle() * kRadiansPerDegree);
        DrawContourSegment(*seg, *this, pen);
        contour.Recalculate();
        if (part->IsClosed()) {
            if (part->m_dArea > 0.0)
                SwitchContourPartForm(*part, *this, pen);
            OnContourPickElements();   // a closed part ends the input
        }
        contour.m_nLastAction = kActionLine;
        ContourChanged();
        return;
    }

    // A click: an edge that continues the part, else a block.
    CResultEdge* edge = (state == 1 || state == 2) ? PickAtPoint(*doc, end.x, end.y, 2.0 * tol) : nullptr;
    if (edge) {
        CContourPart* part = contour.FirstPart();
        if (part && part->ContainsEdge(*edge))
            return;
        if (!part)
            part = contour.AddPart();
        // Appending may reverse the part: it is drawn again whole.
        DrawContourXor(contour, *this, pen);
        const bool appended = part->CanAppendEdge(*edge);
        if (appended)
            part->AppendEdge(&edge->side[0]);
        contour.Recalculate();
        DrawContourXor(contour, *this, pen);
        if (appended) {
            contour.m_nLastAction = kActionEdge;
            ContourChanged();
        }
        return;
    }
    CResultBlock* block = (state == 1 || state == 4) ? PickBlockAtPoint(*doc, end.x, end.y) : nullptr;
    if (!block)
        return;
    DrawContourXor(contour, *this, pen);
    if (contour.m_nParts == 1 && contour.FirstPart()->m_dArea < 0.0)
        contour.FirstPart()->Reverse();
    contour.AddBlockBoundary(*doc, block);
    contour.Recalculate();
    DrawContourXor(contour, *this, pen);
    contour.m_nLastAction = kActionBlock;
    contour.m_pLastPickedBlock = block;
    ContourChanged();
}
