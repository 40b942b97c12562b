/*
 * Draws field quantities as curves over the distance along the contour of the owner picture, and
 * handles the plot's legend, zoom, printing and export. SetOwner builds the curve groups;
 * RecalcCurves then takes the value ranges along the contour, merges them into each group and ends
 * in UpdateAxisTitles, which sets titles and visible rectangle. OnDraw stores no curve points: it
 * walks the contour at each paint and gets the pieces through PlotSink. Once CloseFrame has set
 * m_bClosing, painting and range computation stop, and the frame is destroyed later from the event
 * loop.
 */
#include "postproc/windows/XYPlotView.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

#include "foundation/DrawStyles.h"
#include "foundation/NumberFormat.h"
#include "foundation/ui/AxesFrame.h"
#include "foundation/ui/PictureExport.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "model/ui/ModelView.h"
#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "platform/qt/MenuUpdate.h"
#include "platform/qt/QtMainWindow.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/XYPlotDrawing.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWndXY.h"
#include "postproc/windows/XYCurvesDlg.h"
#include "postproc/windows/XYPlotFrame.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "resources/ids/XYPlotIds.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/MainFrame.h"

namespace {


// Draws the pieces of the walk into the plot.
class PlotSink : public CPlotCurveSink {
public:
    PlotSink(XYPlotView& view, fw::DrawSurface& dc) : m_view(view), m_dc(dc) {}
    // Markers lie on the piece itself: y is interpolated between the converted end points. From
    // (10, 100) to (20, 50) a marker at x 14 gets 100 + (-50 / 10 * 4) = 80.
    void Piece(int slot, int ordinal, double ds, double vs, double de, double ve) override
    {
        const CPointI a = m_view.WorldToClient(CPointF(static_cast<float>(ds), static_cast<float>(vs)));
        const CPointI b = m_view.WorldToClient(CPointF(static_cast<float>(de), static_cast<float>(ve)));
        m_dc.SetPen(CurvePen(slot));
        m_dc.Line(a.x, a.y, b.x, b.y);
        if (!(m_view.m_nAxesFlags & XYPlotView::kDrawMarkers))
            return;
        for (int x : MarkerPositions(a.x, b.x, ordinal, m_view.m_nShown, m_view.m_nLastMarker)) {
            // A vertical piece would divide by zero in the interpolation, so its marker sits at
            // the middle height.
            const int y = a.x == b.x ? (a.y + b.y) / 2
                                     : a.y + static_cast<int>(static_cast<double>(b.y - a.y) / (b.x - a.x) * (x - a.x));
            DrawCurveMarker(m_dc, x, y, slot, true);
        }
    }
    void Separator(double d, double top) override
    {
        const CPointI p = m_view.WorldToClient(CPointF(static_cast<float>(d), static_cast<float>(top)));
        if (p.x == 0)
            return;  // on the left edge
        m_dc.SetPen(fw::Pen::Solid(GetSystemColor(SystemColorRole::GrayText), 1));
        m_dc.Line(p.x, p.y, p.x, 0);
    }

private:
    XYPlotView& m_view;
    fw::DrawSurface& m_dc;
};

}  // namespace

XYPlotView::XYPlotView(QWidget* parent) : CAxesView(kInitialStyle, nullptr, nullptr, nullptr, nullptr, parent)
{
    setObjectName(QStringLiteral("XYPlotView"));
    // Without tracking Qt sends move events only while a button is down, and the coordinate
    // read-out would stand still.
    setMouseTracking(true);
    OnCommand(ID_XY_PLOT_CURVES, [this] { OnXYPlotCurves(); });
    OnCommandRange(ID_POST_LEGEND, ID_POST_LEGEND_CLOSE, [this](int id) { OnLegend(id); });
    OnUpdateRange(ID_POST_LEGEND, ID_POST_LEGEND_CLOSE, [this](fw::CommandUi& ui) { ui.SetCheck(m_pLegend ? 1 : 0); });
    OnCommand(ID_VIEW_ZOOM_IN, [this] { OnZoomIn(); });
    fw::CommandTarget::OnUpdate(ID_VIEW_ZOOM_IN, [this](fw::CommandUi& ui) { ui.SetCheck(m_bZoomMode ? 1 : 0); });
    OnCommand(ID_VIEW_ZOOM_OUT, [this] { OnZoomOut(); });
    fw::CommandTarget::OnUpdate(ID_VIEW_ZOOM_OUT, [this](fw::CommandUi& ui) { ui.Enable(ZoomHistoryCount() > 0); });
    OnCommand(ID_FILE_EXPORT_PICTURE, [this] { OnExportPicture(); });
    OnCommand(ID_POST_GRAY_SCALE, [this] { OnGrayScale(); });
    fw::CommandTarget::OnUpdate(ID_POST_GRAY_SCALE, [this](fw::CommandUi& ui) { ui.SetCheck(m_bGray ? 1 : 0); });
    // Table and Integral Values belong to the owner's picture.
    for (int id : {ID_POST_TABLE, ID_POST_INTEGRAL_VALUES}) {
        // The owner is looked up at each call instead of being captured, as it can be destroyed
        // before the plot is.
        OnCommand(id, [this, id] {
            if (FieldView* owner = Owner())
                owner->SendCommand(id);
        });
        fw::CommandTarget::OnUpdate(id, [this, id](fw::CommandUi& ui) {
            FieldView* owner = Owner();
            if (!owner) {
                ui.Enable(false);
                return;
            }
            // The owner's own update handler sets the state of the item; if the owner has none,
            // the item is disabled.
            fw::CommandMessage msg{fw::CommandMessage::Update, id, &ui};
            if (!owner->OnCmdMsg(msg))
                ui.Enable(false);
        });
    }
    // The arc angle of new contour lines means nothing here.
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_ANGLE, [](fw::CommandUi& ui) { ui.Enable(false); });
    // Nor does the model window's Select Objects; answering its update keeps
    // the main frame's fallback for it from hiding the read-out pane.
    fw::CommandTarget::OnUpdate(ID_MODEL_SELECT_MODE, [](fw::CommandUi& ui) { ui.Enable(false); });
}

// The legend was built with a pointer to this plot and can outlive it, so it is detached first.
XYPlotView::~XYPlotView()
{
    if (m_pLegend) {
        m_pLegend->DetachPlot();
        m_pLegend = nullptr;
    }
}

ShowDoc* XYPlotView::GetDocument() const { return dynamic_cast<ShowDoc*>(fw::View::GetDocument()); }

FieldView* XYPlotView::Owner() const { return m_pOwner.data(); }

CXYPlotFrame* XYPlotView::Frame() const { return dynamic_cast<CXYPlotFrame*>(GetParentFrame()); }

const CResultsFamily& XYPlotView::Family() const
{
    const ShowDoc* doc = GetDocument();
    return doc ? doc->Family() : ScalarResultsFamily();
}

// Group index and mask are taken from copyFrom only if both plots have the same number of groups;
// otherwise the group follows the owner's current quantity. The value kind is read from the
// owner's picture in either case.
void XYPlotView::SetOwner(FieldView* owner, const XYPlotView* copyFrom)
{
    m_pOwner = owner;
    // The plot is the connection's context object, so the connection ends with whichever of the
    // two goes first.
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { CloseFrame(); });
    m_bZoomMode = false;
    const ShowDoc* doc = GetDocument();
    const CResultsFamily& family = Family();
    m_groups = MakeCurveGroups(family, doc ? doc->ProblemType() : 0);
    m_nCurrent = 0;
    if (copyFrom && !copyFrom->m_groups.empty() && copyFrom->m_groups.size() == m_groups.size()) {
        m_nCurrent = std::clamp(copyFrom->m_nCurrent, 0, static_cast<int>(m_groups.size()) - 1);
        Current().mask = copyFrom->Current().mask;
        m_bGray = copyFrom->m_bGray;
        m_bMonoPicture = m_bGray;
        // Only the grid and marker bits come from the other plot; the remaining style bits keep
        // this view's values.
        m_nAxesFlags = (m_nAxesFlags & ~(kAxesGrid | kDrawMarkers)) |
                       (copyFrom->m_nAxesFlags & (kAxesGrid | kDrawMarkers));
    } else if (owner) {
        // In a family with value kinds the picture's index holds quantity and kind together and
        // has to be split before a group is looked up; in other families it is the quantity
        // itself.
        int quantity = owner->picture.quantity, kind = 0;
        if (family.HasValueKinds())
            SplitValueIndex(owner->picture.quantity, quantity, kind);
        m_nCurrent = InitialCurveGroup(m_groups, quantity);
    }
    if (family.HasValueKinds() && owner) {
        int quantity = 0;
        SplitValueIndex(owner->picture.quantity, quantity, m_nValueKind);
    }
}

// ---------------------------------------------------------------------------
// Updates

void XYPlotView::OnInitialUpdate()
{
    // Groups already built by SetOwner are kept, and with them a copied selection. The legend
    // opens before the calculation so that UpdateAxisTitles can expand the current group in it.
    if (m_groups.empty())
        SetOwner(Owner(), nullptr);
    OnLegend(ID_POST_LEGEND);
    RecalcCurves();
}

// A contour hint without a sender passes the first test, so a change not tied to one picture
// reaches the plot as well.
void XYPlotView::OnUpdate(fw::View* sender, long hint, const void*)
{
    // The plot follows its own picture's contour: another picture's change
    // does not concern it.
    if (hint == ShowDoc::kHintContour && sender && sender != static_cast<fw::View*>(Owner()))
        return;
    // A plot of RMS or peak values shows nothing that depends on the phase:
    // it keeps its axes and zoom.  Its contour ranges are taken again all the
    // same, so that momentary values chosen later (the curves dialog) get
    // their range at the document's phase.
    const bool phase = hint == ShowDoc::kHintPhase && Family().HasValueKinds();
    if (phase && m_nValueKind != 0) {
        ComputeContourRanges();
        return;
    }
    // Here phase can be true only for value kind 0; in a family without value kinds the phase hint
    // does nothing.
    if (hint == ShowDoc::kHintContour || hint == ShowDoc::kHintCoordinates || hint == ShowDoc::kHintLengthUnit ||
        phase)
        RecalcCurves();
    // Component names follow the coordinates.
    if (hint == ShowDoc::kHintCoordinates && m_pLegend)
        m_pLegend->RefreshNames();
}

// The length must be positive because it becomes the width of the horizontal axis. The owner is
// tested first, as its pointer turns null when the picture is destroyed.
bool XYPlotView::ContourFits() const
{
    const ShowDoc* doc = GetDocument();
    if (!doc || !Owner())
        return false;
    const CContour& contour = Owner()->m_Contour;
    const CContourPart* part = contour.FirstPart();
    return contour.m_nParts == 1 && part && part->m_dLength > 0.0;
}

bool XYPlotView::ComputeContourRanges()
{
    ShowDoc* doc = GetDocument();
    if (!doc || m_bClosing)
        return false;
    // Two floats per slot, minimum then maximum: slot 3 has elements 6 and 7. The minimum starts
    // at FLT_MAX and the maximum at -FLT_MAX, so the first value met replaces both, and a slot
    // without values stays recognizable by its minimum above its maximum.
    m_ranges.assign(2 * static_cast<std::size_t>(doc->Family().ContourSlotCount()), 0.0f);
    FillRangeArray(m_ranges.data(), static_cast<int>(m_ranges.size()), FLT_MAX);
    for (std::size_t i = 1; i < m_ranges.size(); i += 2)
        m_ranges[i] = -FLT_MAX;
    if (!ContourFits()) {
        // The ranges are already reset at this point, so no values of an earlier contour remain in
        // m_ranges.
        CloseFrame();
        return false;
    }
    doc->ComputeQuantityRanges(Owner()->m_Contour, m_ranges.data());
    return true;
}

// The order matters: the merge needs fresh contour ranges, and UpdateAxisTitles needs both the
// merged ranges and m_dLength. On failure the groups, the length and the zoom history stay as they
// were.
bool XYPlotView::RecalcCurves()
{
    if (!ComputeContourRanges())
        return false;
    const CContour& contour = Owner()->m_Contour;
    for (CurveGroup& g : m_groups)
        MergeGroupRange(g, m_ranges.data(), Family(), m_nValueKind);
    m_dLength = contour.FirstPart()->m_dLength;
    // The remembered zoom rectangles belong to the old axes and would lead back to ranges that no
    // longer fit the curves.
    ClearZoomHistory();
    UpdateAxisTitles();
    return true;
}

void XYPlotView::RecalcGroupRange(CurveGroup& group, int kind) const
{
    // Before the first calculation there are no ranges; null is passed explicitly because data()
    // of an empty vector need not be null.
    MergeGroupRange(group, m_ranges.empty() ? nullptr : m_ranges.data(), Family(), kind);
}

void XYPlotView::UpdateAxisTitles()
{
    const ShowDoc* doc = GetDocument();
    if (!doc || m_groups.empty() || !ContourFits())
        return;
    CurveGroup& g = Current();
    // PlotSink passes this count to MarkerPositions, so it has to follow each change of group or
    // mask.
    m_nShown = g.ShownCount();
    const std::string x = fw::LoadString(IDS_XY_X_TITLE);
    m_xName = GetListItem(x, 0);
    m_xUnit = ExpandCoordNames(GetListItem(x, 1), doc->ModelClass(), doc->IsPolar(), doc->LengthUnit());
    const std::string unit = doc->GetQuantityUnit(g.First());
    // The brackets are split over the two texts: the name "Potential" with the unit "V" gives
    // "Potential (" and "V)". Without a unit both brackets are left out.
    m_yUnit = unit.empty() ? std::string() : unit + ")";
    m_yName = doc->GetQuantityName(g.First()) + (unit.empty() ? "" : " (");
    // The axes hold bare pointers into these strings. An assignment can move a string's buffer, so
    // the pointers are set again after each change of the texts.
    m_axes[0].pszName = m_xName.c_str();
    m_axes[0].pszUnit = m_xUnit.c_str();
    m_axes[1].pszName = m_yName.c_str();
    m_axes[1].pszUnit = m_yUnit.c_str();
    // A group that has no value along the contour is the empty range at 0,
    // which NiceRange widens to a range the axis can show.
    if (!g.HasRange())
        g.minimum = g.maximum = 0.0f;
    NiceRange(g.minimum, g.maximum);
    SetVisibleRect(0.0f, g.minimum, static_cast<float>(m_dLength), g.maximum);
    if (m_pLegend)
        m_pLegend->ExpandCurrentGroup();
}

int XYPlotView::SetAxisCurves(int index, std::uint32_t mask)
{
    if (m_groups.empty())
        return 0;
    bool changed = false;
    // An index out of the family's range selects no group; the mask still counts.
    if (index >= 0 && index <= Family().PlotGroupIndexLimit())
        for (std::size_t i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].First() == index && static_cast<int>(i) != m_nCurrent) {
                m_nCurrent = static_cast<int>(i);
                changed = true;
            }
    // The group is chosen before this test, so the mask goes to the newly selected group, not to
    // the one shown before.
    if (mask != 0xFFFF && mask != Current().mask) {
        Current().mask = mask;
        changed = true;
    }
    if (changed) {
        // The group's range is merged again before UpdateAxisTitles, which takes the vertical axis
        // from it.
        RecalcGroupRange(Current(), m_nValueKind);
        UpdateAxisTitles();
        if (m_pLegend)
            m_pLegend->viewport()->update();
    }
    return 0;
}

void XYPlotView::CloseFrame()
{
    if (m_bClosing)
        return;
    // Nothing here resets the flag, so repeated calls post only one destruction. The frame is the
    // timer's context object: if it goes earlier by another way, the posted call is dropped.
    m_bClosing = true;
    // Closed once control is back in the event loop: the document may be
    // telling its views in a loop.
    if (auto* frame = Frame())
        QTimer::singleShot(0, frame, [frame] { frame->DestroyFrame(); });
}

// ---------------------------------------------------------------------------
// Drawing

void XYPlotView::OnDraw(fw::DrawSurface& dc)
{
    CAxesView::OnDraw(dc);
    ShowDoc* doc = GetDocument();
    FieldView* owner = Owner();
    if (!doc || !owner || m_groups.empty() || m_bClosing || !owner->m_Contour.FirstPart())
        return;
    // The optional keeps the screen styles in force until the method returns; when printing it
    // stays empty, and the styles set up for the page remain in use.
    std::optional<CDrawStylesScope> screen;
    if (!dc.IsPrinting())
        screen.emplace(ScreenDrawStyles(m_bGray));
    // Each paint starts its own marker spacing.
    m_nLastMarker = INT_MIN;
    const int level = dc.Save();
    PlotSink sink(*this, dc);
    // An error in the walk is reported here and does not leave the paint, so the surface is still
    // restored below.
    fw::RunReportingErrors([&] { WalkPlotCurves(*doc, owner->m_Contour, Current(), m_nValueKind, sink); });
    dc.Restore(level);
}

double XYPlotView::LegendShare() const
{
    const CXYPlotFrame* frame = Frame();
    if (!m_pLegend || !frame || frame->ClientWidth() <= 0)
        return 0.0;
    if (!m_pLegend->isVisible())
        return 0.25;
    // The upper limit leaves the plot at least a tenth of the width. A legend 200 wide in a frame
    // of 800 gives 0.25.
    return std::clamp(static_cast<double>(m_pLegend->width()) / frame->ClientWidth(), 0.0, 0.9);
}

// Plot and legend are printed side by side. With 600 dpi, an offset of 100, a width of 4800 and a
// share of 0.25, mx is 500, m is 3800 and w is 950; the plot loses 950 on the right and the legend
// starts at 3800 + 500 - 950 = 3350.
void XYPlotView::OnPrint(fw::DrawSurface& page, fw::PrintInfo& info)
{
    if (!m_pLegend) {
        CAxesView::OnPrint(page, info);
        return;
    }
    const fw::DeviceCaps caps = page.Caps();
    const fw::Color red = page.NearestColor(fw::Rgb(255, 0, 0));
    // On a device that reports no colour, pure red is the test: if its nearest colour has equal
    // red and blue parts, the page is treated as monochrome.
    const bool monochrome = m_bGray || (!caps.color && red.r == red.b);
    const bool keepMono = m_bMonoPicture;
    // The flag is changed only while the plot prints; the screen's own setting is put back
    // afterwards.
    m_bMonoPicture = monochrome;
    const int mx = std::max(0, caps.dpiX - caps.physicalOffsetX);
    const int my = std::max(0, caps.dpiY - caps.physicalOffsetY);
    const int m = info.drawRect.Width() - 2 * mx;
    const int w = static_cast<int>(LegendShare() * m);
    fw::PrintInfo plotInfo = info;
    plotInfo.drawRect.right -= w;
    const int level = page.Save();
    CAxesView::OnPrint(page, plotInfo);
    page.Restore(level);
    m_bMonoPicture = keepMono;
    std::shared_ptr<CDrawStyles> styles = UseDeviceDrawStyles(monochrome, caps.dpiX);
    const int legendLevel = page.Save();
    page.SetMapMode(fw::MapMode::Text);
    page.SetWindowOrg(0, 0);
    page.SetViewportOrg(m + mx - w, my);
    m_pLegend->Print(page, fw::Rect{0, 0, w, info.drawRect.Height() - 2 * my}, false);
    page.Restore(legendLevel);
}

// Sizes are in hundredths of a millimetre, 2540 to the inch. The 6 inch width is 15240; with a
// share of 0.25 the plot gets 11430, which at 96 dpi puts the legend at pixel 432 of 576.
void XYPlotView::RenderExport(fw::DrawSurface& surface)
{
    const int total = kPictureWidthHimetric, height = kPictureHeightHimetric;
    if (!m_pLegend) {
        DrawPicture(surface, total, height, m_bGray);
        return;
    }
    const int plotWidth = static_cast<int>(total * (1.0 - LegendShare()));
    const int level = surface.Save();
    DrawPicture(surface, plotWidth, height, m_bGray);
    surface.Restore(level);
    const fw::DeviceCaps caps = surface.Caps();
    const int x = static_cast<int>(std::lround(plotWidth * double(caps.dpiX) / 2540.0));
    const int cx = static_cast<int>(std::lround(total * double(caps.dpiX) / 2540.0));
    const int cy = static_cast<int>(std::lround(height * double(caps.dpiY) / 2540.0));
    std::shared_ptr<CDrawStyles> styles = UseDeviceDrawStyles(m_bGray, 2 * caps.dpiX);
    const int legendLevel = surface.Save();
    surface.SetMapMode(fw::MapMode::Text);
    surface.SetWindowOrg(0, 0);
    surface.SetViewportOrg(x, 0);
    // The legend's width is the difference of the two rounded positions, so rounding leaves no gap
    // or overlap at the right edge.
    m_pLegend->Print(surface, fw::Rect{0, 0, cx - x, cy}, true);
    surface.Restore(legendLevel);
}

bool XYPlotView::OnExportPicture()
{
    CPictureExport exp;
    exp.SetFrameSize(kPictureWidthHimetric, kPictureHeightHimetric);
    const fw::Document* doc = fw::View::GetDocument();
    fw::DrawSurface* surface = exp.Begin(doc ? doc->GetPathName() : std::string());
    if (!surface)
        return false;
    // If drawing fails, End is not called and the export returns false.
    if (!fw::RunReportingErrors([&] { RenderExport(*surface); }))
        return false;
    return exp.End();
}

// ---------------------------------------------------------------------------
// Commands

void XYPlotView::OnXYPlotCurves()
{
    if (m_groups.empty())
        return;
    CXYCurvesDlg dlg(*this);
    if (dlg.DoModal() == fw::IdOk)
        dlg.Apply();
}

void XYPlotView::OnLegend(int id)
{
    CXYPlotFrame* frame = Frame();
    if (m_pLegend) {
        CLegendWndXY* legend = m_pLegend;
        // The member is cleared before the window closes, so the onClosing handler set below finds
        // another value and does not detach a second time.
        m_pLegend = nullptr;
        legend->DetachPlot();
        if (auto* docked = qobject_cast<CDockingFrameChild*>(legend->parentWidget()))
            docked->CloseFrame();
        else
            legend->deleteLater();
        return;
    }
    if (id != ID_POST_LEGEND || !frame)
        return;
    auto* legend = new CLegendWndXY(this);
    if (!OpenDockingChild(*frame, IDR_XY_LEGEND_FRAME, 1, legend, true)) {
        // The legend is not yet stored in m_pLegend here, so a failed docking leaves the plot
        // simply without a legend.
        delete legend;
        return;
    }
    m_pLegend = legend;
    // This handles a legend closed from its own window. The guarded pointer covers a plot that has
    // gone before its legend.
    if (auto* docked = qobject_cast<CDockingFrameChild*>(legend->parentWidget()))
        docked->onClosing = [self = QPointer<XYPlotView>(this), legend] {
            if (self && self->m_pLegend == legend) {
                self->m_pLegend = nullptr;
                legend->DetachPlot();
            }
        };
    legend->Fill();
    frame->OnUpdateFrameTitle();
    legend->ExpandCurrentGroup();
}

void XYPlotView::OnGrayScale()
{
    m_bGray = !m_bGray;
    m_bMonoPicture = m_bGray;
    if (m_pLegend)
        m_pLegend->viewport()->update();
    InvalidateAll();
    UpdateNow();
}

void XYPlotView::OnZoomIn() { m_bZoomMode = !m_bZoomMode; setCursor(m_bZoomMode ? ZoomCursor() : Qt::ArrowCursor); }

void XYPlotView::OnZoomOut()
{
    m_bZoomMode = false;
    setCursor(Qt::ArrowCursor);
    Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
}

bool XYPlotView::SendCommand(int id)
{
    // The view's command route is tried first, then the application. The result stays false if
    // neither takes the command or an error interrupts the attempt.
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

void XYPlotView::OnActivateView(bool activate)
{
    if (activate)
        if (CMainFrame* main = GetMainFrame()) {
            if (QToolBar* model = main->ModelToolBar())
                model->hide();
            if (QToolBar* post = main->PostToolBar()) {
                post->show();
            }
            // Room for two numbers of ten characters each, the x and y of the read-out.
            const int width = 2 * QFontMetrics(font()).horizontalAdvance(QStringLiteral("1.2345678 "));
            main->SetPaneWidth(1, width);
        }
    CAxesView::OnActivateView(activate);
}

// ---------------------------------------------------------------------------
// Mouse

std::string XYPlotView::ReadoutText(int logicalX, int logicalY) const
{
    const CPointF w = ClientToWorld(logicalX, logicalY);
    // The number of digits follows the scales of the axes, so the read-out changes its precision
    // with the zoom.
    const CReadoutDigits d = ReadoutDigits(m_dScale[0], m_dScale[1]);
    return FormatReadout(d, w.x, w.y, false);
}

void XYPlotView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const fw::Point l = LogicalFromClient(p.x(), p.y());
    if (CMainFrame* main = GetMainFrame())
        main->SetPaneText(1, QString::fromStdString(ReadoutText(l.x, l.y)));
    CAxesView::mouseMoveEvent(event);
}

void XYPlotView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(p);
        return;
    }
    if (event->button() != Qt::LeftButton || !m_bZoomMode)
        return;
    // Pending painting is done before the band is drawn, as a later paint would otherwise go over
    // it.
    UpdateNow();
    CXYZoomTracker band(*this);
    // The limits are the last pixels inside the window: a width of 400 allows 0 to 399.
    band.m_rectLimit = fw::Rect{0, 0, m_nClientWidth - 1, m_nClientHeight - 1};
    if (!band.Track(this, GetDrawDC(), p.x(), p.y()))
        return;
    const fw::Rect& r = band.m_rectTracked;
    const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
    // The corners are sorted because a drag can run in any direction: x from 300 to 120 becomes
    // left 120 and right 300.
    Zoom(ID_VIEW_ZOOM_IN, fw::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
}

void XYPlotView::ShowContextMenu(const QPoint& client)
{
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_XY_PLOT_CONTEXT_MENU, nullptr, this, 0);
    if (!menu)
        return;
    fw::UpdateMenuItems(*this, *menu);
    const int id = CPopupMenuWnd::Run(*menu, mapToGlobal(client));
    // The menu is destroyed before the command runs, since a command may open a dialog or close
    // this frame. An id of 0 means nothing was chosen.
    menu.reset();
    if (id != 0)
        SendCommand(id);
}

// ---------------------------------------------------------------------------
// CXYZoomTracker

CXYZoomTracker::CXYZoomTracker(XYPlotView& view) : CRubberBand(nullptr, false), m_view(view)
{
    if (CMainFrame* main = GetMainFrame()) {
        // Without a main frame the saved width stays -1, which tells the destructor to leave the
        // pane alone.
        m_savedPaneWidth = main->PaneWidth(1);
        main->SetPaneWidth(1, 2 * m_savedPaneWidth);
    }
}

CXYZoomTracker::~CXYZoomTracker()
{
    if (CMainFrame* main = GetMainFrame(); main && m_savedPaneWidth >= 0) {
        main->SetPaneText(1, QString());
        main->SetPaneWidth(1, m_savedPaneWidth);
    }
}

void CXYZoomTracker::DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent)
{
    const fw::Rect& r = m_rectTracked;
    const fw::Point a = m_view.LogicalFromClient(r.left, r.top), b = m_view.LogicalFromClient(r.right, r.bottom);
    const CPointF p = m_view.ClientToWorld(a.x, a.y), q = m_view.ClientToWorld(b.x, b.y);
    const CReadoutDigits d = ReadoutDigits(m_view.m_dScale[0], m_view.m_dScale[1]);
    // The base class calls this for each change of the band, so the corner values follow the
    // mouse.
    if (CMainFrame* main = GetMainFrame())
        main->SetPaneText(1, QString::fromStdString(FormatTrackerReadout(d, p.x, p.y, q.x, q.y)));
    CRubberBand::DrawShape(dc, previous, erasePrevious, drawCurrent);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterXYPlotWindowKinds()
{
    fw::RegisterViewKind("XYPlotView", [](fw::Document* doc, QWidget* parent) {
        auto* view = new XYPlotView(parent);
        if (doc)
            doc->AddView(view);
        return fw::ViewParts{view, view};
    });
    fw::RegisterFrameKind("CXYPlotFrame", [](fw::DocTemplate& t, fw::Document* d, fw::Frame* other) -> fw::Frame* {
        fw::Application* app = fw::GetApp();
        auto* main = app ? dynamic_cast<fw::QtMainWindow*>(app->GetMainFrame()) : nullptr;
        if (!main)
            return nullptr;
        auto* frame = static_cast<CXYPlotFrame*>(fw::CreateFrameWithView<CXYPlotFrame>(main, t, d));
        XYPlotView* plot = frame->Plot();
        if (!plot)
            return frame;
        // The owner: the picture of the field frame it came from, or the
        // owner of the plot it copies (New Window).
        if (auto* source = dynamic_cast<CXYPlotFrame*>(other)) {
            // CXYPlotFrame is itself a FieldFrame, so it has to be tested first; the other branch
            // would look for a FieldView in a plot frame.
            const XYPlotView* copy = source->Plot();
            plot->SetOwner(copy ? copy->Owner() : nullptr, copy);
        } else if (auto* field = dynamic_cast<FieldFrame*>(other)) {
            plot->SetOwner(dynamic_cast<FieldView*>(field->GetActiveView()), nullptr);
        }
        return frame;
    });
}
