/*
 * Runs one window on a results document: it draws the picture, follows document changes, and turns
 * mouse and menu input into zooms, read-outs and switches of layers. The constructor binds command
 * ids to handlers, and OnInitialUpdate then fills the picture state, either from the family's
 * defaults or from a source window. Steps and default ranges depend on the visible rectangle, so
 * the rectangle is set before the state that must survive it. The legend is a separate window that
 * may close by itself, so the view and the legend's frame both take care to clear the link between
 * them. CFieldTracker borrows the status pane while a zoom band is dragged.
 */
#include "postproc/windows/FieldView.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include "shell/ui/AngleToolBar.h"

#include <algorithm>
#include <cmath>

#include "foundation/DrawStyles.h"
#include "foundation/NumericHelpers.h"
#include "foundation/ui/PictureExport.h"
#include "foundation/ui/PopupMenuWnd.h"
#include "model/ui/ModelView.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/qt/MenuUpdate.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldViewDlg.h"
#include "postproc/windows/LegendWnd.h"
#include "postproc/windows/ValuesWnd.h"
#include "resources/CommandIds.h"
#include "shell/ui/MainFrame.h"

namespace {

constexpr double kZoomMargin = 0.1;
constexpr double kScrollMargin = 0.5;

}  // namespace

FieldView::FieldView(QWidget* parent)
    : CFloatView(parent, CFloatMapping::kFitIsotropic, kZoomMargin, true, kScrollMargin)
{
    setObjectName(QStringLiteral("FieldView"));
    // Qt sends move events without a pressed button only when tracking is on; the coordinate
    // read-out needs them while the pointer just hovers.
    viewport()->setMouseTracking(true);
    OnCommand(ID_POST_FIELD_PICTURE, [this] { OnFieldPicture(); });
    OnCommandRange(ID_VIEW_ZOOM_IN, ID_VIEW_ZOOM_TO_FIT, [this](int id) { OnZoom(id); });
    fw::CommandTarget::OnUpdate(ID_VIEW_ZOOM_IN, [this](fw::CommandUi& ui) { ui.SetCheck(m_bZoomMode ? 1 : 0); });
    OnCommandRange(ID_POST_LEGEND, ID_POST_LEGEND_CLOSE, [this](int id) { OnLegend(id); });
    // The legend commands are available only while the colour map is drawn, and their check mark
    // tells whether a legend is open.
    OnUpdateRange(ID_POST_LEGEND, ID_POST_LEGEND_CLOSE, [this](fw::CommandUi& ui) {
        ui.Enable((picture.plotFlags & PlotFlags::kColorMap) != 0);
        ui.SetCheck(m_pLegendWnd ? 1 : 0);
    });
    OnCommand(ID_POST_GRAY_SCALE, [this] { OnGrayScale(); });
    fw::CommandTarget::OnUpdate(ID_POST_GRAY_SCALE, [this](fw::CommandUi& ui) { ui.SetCheck(IsMonochrome() ? 1 : 0); });
    OnCommand(ID_FILE_EXPORT_PICTURE, [this] { OnExportPicture(); });
    RegisterSettingsCommands();
    // The contour's arc-angle box waits for the contour mode.
    fw::CommandTarget::OnUpdate(ID_POST_CONTOUR_ANGLE, [this](fw::CommandUi& ui) { ui.Enable(m_bContourMode != 0); });
    RegisterIntegralCommands();
    RegisterValuesCommands();
    RegisterPlotCommands();
    RegisterContourCommands();
    RegisterTableCommands();
    // The model window's Select Objects has nothing to do here.  Answering
    // its update keeps the main frame's fallback for it (which hides the
    // model toolbar and also pane 1) from taking away the read-out pane
    // while a field window is active.
    fw::CommandTarget::OnUpdate(ID_MODEL_SELECT_MODE, [](fw::CommandUi& ui) { ui.Enable(false); });
}

FieldView::~FieldView()
{
    // The legend's frame lives in the frame's bar; it must not reach back.
    if (m_pLegendWnd) {
        m_pLegendWnd->DetachView();
        m_pLegendWnd = nullptr;
    }
}

// Null when there is no document or it is of another type, so callers test the result before using
// it.
ShowDoc* FieldView::GetDocument() const { return dynamic_cast<ShowDoc*>(fw::View::GetDocument()); }

FieldFrame* FieldView::Frame() const { return dynamic_cast<FieldFrame*>(GetParentFrame()); }

const CResultsFamily& FieldView::GetFamily() const
{
    const ShowDoc* doc = GetDocument();
    return doc ? doc->Family() : ScalarResultsFamily();
}

// ---------------------------------------------------------------------------
// Visible rectangle, defaults, updates

void FieldView::SetVisibleRect(const CRect2f& r)
{
    // This must come before the base call: GetVisibleRect still returns the old rectangle here,
    // and the zoom ratio needs both the old and the new one.
    RescaleForZoom(picture.settings, GetFamily(), ZoomRatio(r, GetVisibleRect()));
    CFloatView::SetVisibleRect(r);
    const double sx = Mapping().ScaleX(), sy = Mapping().ScaleY();
    // Each step is the inverse of the mapping scale, with 1 standing in when a scale is not
    // positive. Scales of 4 and 5 pass steps of 0.25 and 0.2.
    m_Grid.SetSteps(sx > 0 ? 1.0 / sx : 1.0, sy > 0 ? 1.0 / sy : 1.0);
    // Twice the smaller step, so steps of 0.25 and 0.2 give a tolerance of 0.4. It shrinks as the
    // view zooms in, which keeps picking equally fine on the screen.
    m_dHitTol = 2.0 * std::min(m_Grid.stepX, m_Grid.stepY);
}

void FieldView::SetDefaultRanges(const float* minima, const float* maxima)
{
    const ShowDoc* doc = GetDocument();
    if (!doc)
        return;
    // The width of the visible rectangle goes into the defaults, with 0 passed when nothing is
    // visible yet. Callers that also change the rectangle therefore do that first.
    const CRect2f& visible = GetVisibleRect();
    ::SetDefaultRanges(picture.settings, *doc, minima, maxima,
                       visible.IsEmpty() ? 0.0 : std::fabs(static_cast<double>(visible.Width())));
}

void FieldView::SetDocumentDefaults()
{
    if (const ShowDoc* doc = GetDocument())
        SetDefaultRanges(doc->Minima().data(), doc->Maxima().data());
}

void FieldView::FollowDocumentDefaults()
{
    const ShowDoc* doc = GetDocument();
    if (!doc)
        return;
    FollowDefaultRanges(picture.settings, DocumentDefaults(picture.settings, *doc), GetFamily());
}

void FieldView::OnInitialUpdate()
{
    ShowDoc* doc = GetDocument();
    if (!doc) {
        CFloatView::OnInitialUpdate();
        return;
    }
    // A first tolerance of 0.5 % of the longer side, for example 1.0 for an extent of 200 by 100.
    // The next SetVisibleRect replaces it with one taken from the scale.
    const CRect2f extent = doc->GetExtent();
    if (!extent.IsEmpty())
        m_dHitTol = 0.005 * std::max(extent.Width(), extent.Height());
    // The contour starts empty and sized for this document's edges; a copied window takes over its
    // source's contour further down.
    m_Contour.Clear();
    m_Contour.SetEdgeCount(doc->EdgeCount());
    FieldView* source = m_pSourceView;
    // The float view decides here whether its first real size is still to
    // come (and fits the extent then); the picture decides with it, before
    // anything below can show the window (the local values activate their
    // frame), so that the fit at that size is always followed by the
    // picture's own: the defaults, or the source's rectangle and settings.
    m_bFirstFitPending = !isVisible();
    // A window without a source takes the family's defaults. They are set before the base call so
    // that the picture state is complete by the time the base class does its own first update.
    if (!source) {
        SetDefaultPicture(picture, *doc);
        SetDocumentDefaults();
        CFloatView::OnInitialUpdate();
        if (picture.plotFlags & PlotFlags::kColorMap)
            OnLegend(ID_POST_LEGEND);
        // Docking the legend can change the room left for the picture, so the fit is repeated, and
        // the defaults after it because they depend on the visible width.
        ZoomToExtent();
        SetDocumentDefaults();
        return;
    }
    const CRect2f rect = source->GetVisibleRect();
    // Rectangle and picture are kept by value, because resizeEvent may need them after
    // m_pSourceView has been cleared and must not depend on the source window.
    m_sourceRect = rect;
    m_sourcePicture = source->picture;
    CFloatView::OnInitialUpdate();
    SetVisibleRect(rect);
    // Assigned after SetVisibleRect, which rescales the steps and scales in the current picture;
    // the other order would change the copied settings.
    picture = source->picture;
    SetMonochrome(source->IsMonochrome());
    m_Contour.CopyFrom(source->m_Contour);
    if (source->m_pValuesWnd && !m_pValuesWnd)
        OnLocalValues(ID_POST_LOCAL_VALUES);
    if (source->m_pLegendWnd && !m_pLegendWnd)
        OnLegend(ID_POST_LEGEND);
    // The windows opened above may have taken room from this view, so the source's rectangle is
    // applied once more.
    SetVisibleRect(rect);
    // The source is needed only during this first update; dropping the pointer keeps it from
    // outliving that window.
    m_pSourceView = nullptr;
}

void FieldView::resizeEvent(QResizeEvent* event)
{
    CFloatView::resizeEvent(event);
    // Hidden windows and sizes of one pixel do not count as the first real size, so the flag stays
    // pending until a usable size arrives.
    if (m_bFirstFitPending && isVisible() && viewport()->width() > 1 && viewport()->height() > 1) {
        // The first real size of a new window.  Its frame's side bars take
        // their places in the same round of events (the legend), so the fit
        // holds until that round is over.
        m_bFirstFitPending = false;
        m_bHoldingFit = true;
        // A zero timer fires once the events already waiting have been handled. With this view as
        // its context, the callback is dropped if the view is destroyed first. Clearing the
        // rectangle ends the role of the source's picture.
        QTimer::singleShot(0, this, [this] {
            m_bHoldingFit = false;
            m_sourceRect.SetEmpty();
        });
    }
    // Outside the held round a resize is left to the base class, so later resizing by the user
    // does not reset the ranges or the zoom.
    if (!m_bHoldingFit)
        return;
    // A new picture fits the extent and takes its defaults for it; a copy
    // shows its source's rectangle with the source's settings.
    if (m_sourceRect.IsEmpty()) {
        // The fit comes first because the defaults are computed from the width it makes visible.
        ZoomToExtent();
        SetDocumentDefaults();
    } else {
        // The rectangle goes first, since setting it rescales the picture state that the next line
        // then restores from the copy.
        SetVisibleRect(m_sourceRect);
        picture = m_sourcePicture;
    }
    RefreshLegend();
}

void FieldView::OnUpdate(fw::View* sender, long hint, const void* object)
{
    ShowDoc* doc = GetDocument();
    // Another window's contour is none of this picture's business.
    if (hint == ShowDoc::kHintContour)
        return;
    RefreshValuesWnd();
    if (hint == ShowDoc::kHintCoordinates && doc) {
        SetDocumentDefaults();
        // A coordinate change forces a redraw here only if the mapped quantity itself depends on
        // coordinates; otherwise just the legend is refreshed.
        if ((picture.plotFlags & PlotFlags::kColorMap) && GetFamily().DependsOnCoordinates(picture.quantity))
            InvalidateAll();
        RefreshLegend();
        return;
    }
    // There is no return here: after the ranges have followed the phase, control runs on to the
    // common tail, which redraws everything.
    if (hint == ShowDoc::kHintPhase && doc)
        FollowDocumentDefaults();
    if (hint == ShowDoc::kHintLengthUnit && doc) {
        // A missing factor counts as 1. A factor of 1000 turns a rectangle from 0 to 0.2 into one
        // from 0 to 200. Factors that are zero, negative or not finite leave rectangle and contour
        // as they were.
        const double c = object ? *static_cast<const double*>(object) : 1.0;
        const CRect2f v = GetVisibleRect();
        if (!v.IsEmpty() && c > 0.0 && std::isfinite(c))
            SetVisibleRect(CRect2f(static_cast<float>(v.x0 * c), static_cast<float>(v.y0 * c),
                                   static_cast<float>(v.x1 * c), static_cast<float>(v.y1 * c)));
        // The contour is kept in the same units as the picture.
        if (c > 0.0 && std::isfinite(c))
            m_Contour.Scale(c);
        // The defaults are computed after the rectangle has its new units, because they take in
        // its width.
        SetDocumentDefaults();
        RefreshLegend();
        InvalidateAll();
        return;
    }
    CFloatView::OnUpdate(sender, hint, object);
    RefreshLegend();
    InvalidateAll();
}

void FieldView::RefreshLegend()
{
    if (m_pLegendWnd)
        m_pLegendWnd->DrawLegend();
}

void FieldView::OnDraw(fw::DrawSurface& dc)
{
    ShowDoc* doc = GetDocument();
    if (!doc || dc.GetClipBox().IsEmpty())
        return;
    // The scope object lives to the end of the function, so the screen styles cover the contour as
    // well as the picture. Printing and picture rendering skip it and keep the styles already in
    // force.
    std::optional<CDrawStylesScope> screen;
    if (!dc.IsPrinting() && !IsRenderingPicture())
        screen.emplace(ScreenDrawStyles(IsMonochrome()));
    // The contour goes on top, and only when DrawPicture reports success.
    if (doc->DrawPicture(*this))
        DrawContour();
}

bool FieldView::CanDrawNow() const
{
    // Without a document drawing is allowed, since OnDraw then returns at once.
    const ShowDoc* doc = GetDocument();
    return !doc || !doc->IsDrawing();
}

void FieldView::OnActivateView(bool activate)
{
    if (activate)
        if (CMainFrame* main = GetMainFrame()) {
            if (QToolBar* model = main->ModelToolBar())
                model->hide();
            if (QToolBar* post = main->PostToolBar())
                post->show();
            // Pane 1 gets room for two ten-character samples, one per coordinate, measured in this
            // view's font.
            const int width = 2 * QFontMetrics(font()).horizontalAdvance(QStringLiteral("1.2345678 "));
            main->SetPaneWidth(1, width);
        }
    CFloatView::OnActivateView(activate);
}

// ---------------------------------------------------------------------------
// Commands

void FieldView::OnFieldPicture()
{
    ShowDoc* doc = GetDocument();
    if (!doc)
        return;
    CFieldViewDlg dlg(*this);
    if (dlg.DoModal() == fw::IdOk)
        ApplyFieldViewDlg(dlg);
}

void FieldView::ApplyFieldViewDlg(const CFieldViewDlg& dlg)
{
    picture.quantity = dlg.m_nQuantity;
    picture.vectorKind = dlg.m_nVectorKind;
    picture.tensorKind = dlg.m_nTensorKind;
    // The dialog's settings replace the whole structure, so the raw cell size is taken out first
    // and put back afterwards.
    const float rawCell = picture.settings.rawCellSize;
    picture.settings = dlg.m_settings;
    // The cell keeps its unrounded value: the next zoom derives it from that.
    picture.settings.rawCellSize = rawCell;
    // The field-line step is treated the other way round: the value from the dialog becomes the
    // new raw step.
    if (GetFamily().HasFieldLines())
        picture.settings.rawLineStep = picture.settings.lineStep;
    // Settings and flags are in place before the phase is set, because the resulting notification
    // works on this picture state in OnUpdate.
    picture.plotFlags = dlg.PlotFlagsFromChecks();
    // A new phase tells every view, this one included (OnUpdate): the ranges
    // the user has not set follow it.
    if (GetFamily().HasValueKinds() && dlg.PhaseChanged())
        if (ShowDoc* doc = GetDocument())
            doc->SetPhase(CosDeg(dlg.m_fPhase), SinDeg(dlg.m_fPhase));
    // Switching the colour map off closes an open legend, as OnLegend acts as a toggle. Switching
    // it on here does not open one.
    if (m_pLegendWnd) {
        if (!(picture.plotFlags & PlotFlags::kColorMap))
            OnLegend(ID_POST_LEGEND);
        else
            RefreshLegend();
    }
    InvalidateAll();
    UpdateNow();
}

void FieldView::OnZoom(int id)
{
    // Zoom-in is a toggle, and both it and the contour mode use the left button. Contour mode 1 is
    // saved and set to 0 on entry, then put back to 1 when the command is given again.
    if (id == ID_VIEW_ZOOM_IN) {
        m_bZoomMode = !m_bZoomMode;
        if (m_bZoomMode) {
            m_bSavedContourMode = m_bContourMode;
            m_bContourMode = 0;
        } else {
            m_bContourMode = m_bSavedContourMode;
        }
    } else {
        // Zooming out or to fit also ends the zoom-in mode and gives the contour mode back, just
        // as a second zoom-in command would.
        if (m_bZoomMode) {
            m_bZoomMode = 0;
            m_bContourMode = m_bSavedContourMode;
        }
        if (id == ID_VIEW_ZOOM_OUT)
            Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
        else
            ZoomToExtent();
    }
    UpdateCursor();
}

void FieldView::UpdateCursor()
{
    // The order of the tests sets the priority. OnZoom clears the contour mode on entering zoom
    // mode, which lets the zoom cursor show.
    if (m_bContourMode)
        viewport()->setCursor(Qt::CrossCursor);
    else if (m_bZoomMode)
        viewport()->setCursor(ZoomCursor());
    else if (m_bPointMode)
        viewport()->setCursor(ValuesPickCursor());
    else
        viewport()->unsetCursor();
}

void FieldView::OnLegend(int id)
{
    FieldFrame* frame = Frame();
    // With a legend open, either command closes it. The member is cleared before the frame closes,
    // so the onClosing callback finds no match and does not detach a second time.
    if (m_pLegendWnd) {
        CLegendWnd* legend = m_pLegendWnd;
        m_pLegendWnd = nullptr;
        legend->DetachView();
        if (auto* docked = qobject_cast<CDockingFrameChild*>(legend->parentWidget()))
            docked->CloseFrame();
        else
            legend->deleteLater();
        return;
    }
    // Closing without a legend does nothing, and opening needs a FieldFrame to dock in.
    if (id != ID_POST_LEGEND || !frame)
        return;
    auto* legend = new CLegendWnd(this);
    // When docking fails the legend is still owned here and is deleted; m_pLegendWnd is set only
    // after success.
    if (!OpenDockingChild(*frame, IDR_LEGEND_FRAME, 1, legend, true)) {
        delete legend;
        return;
    }
    m_pLegendWnd = legend;
    // This covers the legend's frame being closed by other means than OnLegend. The QPointer
    // guards against a view that is already gone, and the comparison keeps an older legend from
    // clearing the link to a newer one.
    if (auto* docked = qobject_cast<CDockingFrameChild*>(legend->parentWidget()))
        docked->onClosing = [self = QPointer<FieldView>(this), legend] {
            if (self && self->m_pLegendWnd == legend) {
                self->m_pLegendWnd = nullptr;
                legend->DetachView();
            }
        };
    legend->DrawLegend();
    frame->OnUpdateFrameTitle();
}

void FieldView::OnGrayScale()
{
    SetMonochrome(!IsMonochrome());
    RefreshLegend();
    InvalidateAll();
    UpdateNow();
}

bool FieldView::SetPicture(const CPictureSwitch& sw)
{
    const bool changed = ApplyPictureSwitch(picture, GetFamily(), sw);
    // The legend is refreshed whenever the switch touches the colour map, even if the picture
    // state ends up unchanged; the picture is redrawn only on a real change.
    if (sw.mask & PlotFlags::kColorMap)
        RefreshLegend();
    if (changed) {
        InvalidateAll();
        UpdateNow();
    }
    return changed;
}

double FieldView::LegendShare() const
{
    const FieldFrame* frame = Frame();
    if (!m_pLegendWnd || !frame || frame->ClientWidth() <= 0)
        return 0.0;
    // A legend not visible on screen has no dependable width, so it is given a quarter.
    if (!m_pLegendWnd->isVisible())
        return 0.25;
    // A legend 200 wide in a frame of 1000 gives 0.2. The cap of 0.9 leaves the picture at least a
    // tenth.
    return std::clamp(static_cast<double>(m_pLegendWnd->width()) / frame->ClientWidth(), 0.0, 0.9);
}

void FieldView::OnPrint(fw::DrawSurface& page, fw::PrintInfo& info)
{
    if (!m_pLegendWnd) {
        CFloatView::OnPrint(page, info);
        return;
    }
    const fw::DeviceCaps caps = page.Caps();
    // Gives the legend a margin of one inch from the paper's edge, less the strip the printer
    // cannot reach: 600 dpi with an offset of 150 leaves 450 units. It does not go below zero.
    const int mx = std::max(0, caps.dpiX - caps.physicalOffsetX);
    const int my = std::max(0, caps.dpiY - caps.physicalOffsetY);
    const int w = info.drawRect.Width() - 2 * mx, h = info.drawRect.Height() - 2 * my;
    if (w < 2 || h < 2)
        return;
    // With a draw width of 4800 and margins of 450, w is 3900; a share of 0.25 gives the legend
    // 975, and the picture's rectangle loses that much on its right.
    const int l = static_cast<int>(LegendShare() * w);
    fw::PrintInfo pictureInfo = info;
    pictureInfo.drawRect.right -= l;
    // Saving and restoring keeps the picture's mapping and clipping from carrying over to the
    // legend.
    const int level = page.Save();
    CFloatView::OnPrint(page, pictureInfo);
    page.Restore(level);
    const fw::Color red = page.NearestColor(fw::Rgb(255, 0, 0));
    // A device without colour that turns pure red into equal red and blue parts can only show
    // grey, so the legend is printed with monochrome styles there too.
    const bool monochrome = IsMonochrome() || (!caps.color && red.r == red.b);
    // The returned styles are held to the end of the function, which spans the printing of the
    // legend.
    std::shared_ptr<CDrawStyles> styles = UseDeviceDrawStyles(monochrome, caps.dpiX);
    const int legendLevel = page.Save();
    page.SetMapMode(fw::MapMode::Text);
    page.SetWindowOrg(0, 0);
    // The legend draws from its own origin, so the viewport is moved to the left edge of its
    // strip, inside the margins.
    page.SetViewportOrg(mx + w - l, my);
    m_pLegendWnd->Print(page, fw::Rect{0, 0, l, h});
    page.Restore(legendLevel);
}

void FieldView::RenderExport(fw::DrawSurface& surface)
{
    const fw::DeviceCaps caps = surface.Caps();
    const int cx = caps.width, cy = caps.height;
    int pictureWidth = cx;
    if (m_pLegendWnd)
        pictureWidth = static_cast<int>(cx * (1.0 - LegendShare()));
    const int level = surface.Save();
    RenderPicture(surface, IsMonochrome(), pictureWidth);
    surface.Restore(level);
    if (!m_pLegendWnd)
        return;
    std::shared_ptr<CDrawStyles> styles = UseDeviceDrawStyles(IsMonochrome(), 2 * caps.dpiX);
    const int legendLevel = surface.Save();
    surface.SetMapMode(fw::MapMode::Text);
    surface.SetWindowOrg(0, 0);
    surface.SetViewportOrg(pictureWidth, 0);
    m_pLegendWnd->Print(surface, fw::Rect{0, 0, cx - pictureWidth, cy});
    surface.Restore(legendLevel);
}

bool FieldView::OnExportPicture()
{
    CPictureExport exp;
    fw::DrawSurface* surface = exp.Begin(this);
    if (!surface)
        return false;
    // An error while drawing is reported and ends the export as failed; End is reached only after
    // the whole picture has been rendered.
    if (!fw::RunReportingErrors([&] { RenderExport(*surface); }))
        return false;
    return exp.End();
}

// ---------------------------------------------------------------------------
// Mouse

CReadoutDigits FieldView::Digits() const { return ReadoutDigits(Mapping().ScaleX(), Mapping().ScaleY()); }

std::string FieldView::ReadoutText(const QPoint& client) const
{
    const fw::Point p = LogicalFromClient(client.x(), client.y());
    const CPointF w = ClientToWorld(p.x, p.y);
    // The distance from the grid origin is rounded, not the coordinate itself, so the values shown
    // lie whole steps away from that origin.
    const double x = m_Grid.originX + RoundToStep(w.x - m_Grid.originX, m_Grid.stepX);
    const double y = m_Grid.originY + RoundToStep(w.y - m_Grid.originY, m_Grid.stepY);
    const ShowDoc* doc = GetDocument();
    return FormatReadout(Digits(), x, y, doc && doc->IsPolar());
}

void FieldView::mouseMoveEvent(QMouseEvent* event)
{
    if (CMainFrame* main = GetMainFrame())
        main->SetPaneText(1, QString::fromStdString(ReadoutText(event->position().toPoint())));
    CFloatView::mouseMoveEvent(event);
}

void FieldView::mousePressEvent(QMouseEvent* event)
{
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(client);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        CFloatView::mousePressEvent(event);
        return;
    }
    // Zoom mode claims the left button for itself; point picking and the contour get it only while
    // zoom mode is off.
    if (m_bZoomMode) {
        CFieldTracker band(*this);
        if (band.Track(this, client.x(), client.y(), false)) {
            const fw::Rect& r = band.m_rectTracked;
            const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
            // Logical axes may run against the client axes, so the corners are sorted again after
            // conversion to make left and top the smaller values.
            fw::Rect logical{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            Zoom(ID_VIEW_ZOOM_IN, logical);
        }
    }
    if (!m_bZoomMode && m_bPointMode)
        OnValuesButtonDown(client);
    if (!m_bZoomMode && m_bContourMode)
        OnContourButtonDown(client);
}

void FieldView::ShowContextMenu(const QPoint& client)
{
    std::unique_ptr<QMenu> menu = CPopupMenuWnd::BuildMenu(IDR_FIELD_CONTEXT_MENU, nullptr, this, 0);
    if (!menu)
        return;
    // Runs the update handlers over the new menu, so that its checks and enabled items match the
    // view's present state.
    fw::UpdateMenuItems(*this, *menu);
    const int id = CPopupMenuWnd::Run(*menu, viewport()->mapToGlobal(client));
    // The menu is destroyed before the command runs; only the chosen id is needed from here on,
    // and 0 means nothing was chosen.
    menu.reset();
    if (id != 0)
        SendCommand(id);
}

bool FieldView::SendCommand(int id)
{
    bool handled = false;
    fw::RunReportingErrors([&] {
        fw::CommandMessage msg{fw::CommandMessage::Execute, id, nullptr};
        // The view's own route comes first and the application is asked only if that declines. If
        // a handler throws, the error is reported and handled keeps its last value, which is false
        // when this first call fails.
        handled = OnCmdMsg(msg);
        if (!handled)
            if (fw::Application* app = fw::GetApp())
                handled = app->OnCmdMsg(msg);
    });
    return handled;
}

// ---------------------------------------------------------------------------
// CFieldTracker

CFieldTracker::CFieldTracker(FieldView& view) : CRubberBand(nullptr, false), m_view(view), m_digits(view.Digits())
{
    // Without a main frame the saved width stays -1, which tells the destructor that there is
    // nothing to restore. A pane of 160 becomes 320 for the life of the band.
    if (CMainFrame* main = GetMainFrame()) {
        m_savedPaneWidth = main->PaneWidth(1);
        main->SetPaneWidth(1, 2 * m_savedPaneWidth);
    }
}

CFieldTracker::~CFieldTracker()
{
    // Clears the corner text and gives the pane its former width back, however the tracking ended.
    if (CMainFrame* main = GetMainFrame(); main && m_savedPaneWidth >= 0) {
        main->SetPaneText(1, QString());
        main->SetPaneWidth(1, m_savedPaneWidth);
    }
}

void CFieldTracker::DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent)
{
    const fw::Rect& r = m_rectTracked;
    // Takes a client pixel through logical to model coordinates and rounds it by the view's grid
    // steps, so the corners shown are no finer than the current zoom allows.
    auto world = [&](int x, int y) {
        const fw::Point p = m_view.LogicalFromClient(x, y);
        const CPointF w = m_view.ClientToWorld(p.x, p.y);
        return std::pair<double, double>{RoundToStep(w.x, m_view.m_Grid.stepX), RoundToStep(w.y, m_view.m_Grid.stepY)};
    };
    const auto [x0, y0] = world(r.left, r.top);
    const auto [x1, y1] = world(r.right, r.bottom);
    if (CMainFrame* main = GetMainFrame())
        main->SetPaneText(1, QString::fromStdString(FormatTrackerReadout(m_digits, x0, y0, x1, y1)));
    // The base class draws the band itself; this override only adds the read-out on each call.
    CRubberBand::DrawShape(dc, previous, erasePrevious, drawCurrent);
}
