/*
 * Turns requested value ranges into an axis layout, and that layout into drawings on the window, a
 * page or a picture. SetVisibleRect stores the ranges, has the axes laid out and the view placed,
 * then marks the backing image dirty; painting redraws the image when needed and copies it to the
 * window. Zoom works out new ranges and goes through the same path. Printing and pictures borrow
 * the same members: they save the layout, overwrite it with one for the device, call the same
 * OnDraw and put everything back. The resolution in g_fPixPerPtX and g_fPixPerPtY is global, so it
 * is saved and restored too.
 */
#include "foundation/ui/AxesView.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "foundation/DrawStyles.h"
#include "foundation/FloatMapping.h"
#include "foundation/ui/MarkupControls.h"
#include "foundation/ui/AxesFrame.h"
#include "foundation/ui/FloatView.h"
#include "foundation/ui/GraphCtrl.h"
#include "foundation/ui/PictureExport.h"
#include "foundation/ui/RubberBand.h"
#include "platform/core/Document.h"
#include "platform/core/Errors.h"
#include "resources/ids/CommandsFoundation.h"
#include "resources/ids/CommandsPlatform.h"

// ---------------------------------------------------------------------------
// CGraphDataSource

CGraphDataSource::CGraphDataSource(CAxesView* view)
    : fw::ClipboardPicture(CAxesView::kPictureWidthHimetric, CAxesView::kPictureHeightHimetric,
                           CFloatView::PictureDpi(),
                           [this](fw::DrawSurface& s) {
                               // Runs when the picture is rendered, not when it is copied, so it
                               // shows the ranges and the monochrome flag of that moment. After
                               // the view has let go it draws nothing.
                               if (m_view)
                                   m_view->DrawPicture(s, 0, 0, m_view->m_bMonoPicture);
                           }),
      m_view(view)
{
}

CGraphDataSource::~CGraphDataSource()
{
    // The view may already point to a newer source, which must stay.
    if (m_view && m_view->m_pClipSource == this)
        m_view->m_pClipSource = nullptr;
}

void CGraphDataSource::DetachView()
{
    Unlink();
    m_view = nullptr;
}

void CGraphDataSource::OnRendered()
{
    // Rendered once: the source holds the picture, the view may go.
    if (m_view && m_view->m_pClipSource == this)
        m_view->m_pClipSource = nullptr;
    m_view = nullptr;
}

// ---------------------------------------------------------------------------
// CAxesView

struct CAxesView::Saved {
    // Holds what a print or picture drawing overwrites in the view, in its graph area and in the
    // global resolution. A member newly changed by those drawings has to be added here, in
    // SaveLayout and in RestoreLayout.
    CAxisLayout axes[2];
    int titleX, titleY;
    int clientWidth, clientHeight;
    double scale[2], offset[2];
    float pixPerPtX, pixPerPtY;
    // Stays zero when no graph area holds the view, and is then not written back.
    int graph[4];
    int labels;
};

CAxesView::CAxesView(int axesFlags, const char* xName, const char* xUnit, const char* yName, const char* yUnit,
                     QWidget* parent)
    : QWidget(parent), m_nAxesFlags(axesFlags)
{
    // The static makes the text measurer go in once, with the first view, before any layout needs
    // it.
    [[maybe_unused]] static const bool measurer = (fw::InstallQtTextMeasurer(), true);
    m_axes[0].pszName = xName ? xName : "";
    m_axes[0].pszUnit = xUnit ? xUnit : "";
    m_axes[1].pszName = yName ? yName : "";
    m_axes[1].pszUnit = yUnit ? yUnit : "";
    // A new view reserves room for both titles.
    SetAxisResolutionFromScreen();
    // Divides by the resolution, so that must be set first. With 4/3 pixels per point, 8 / 1.333 +
    // 0.5 is 6.5, cut to 6.
    m_nXTitleSize = m_nYTitleSize = static_cast<int>(0.5 + 8 / g_fPixPerPtY);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    // Drawing done straight onto the surface, outside UpdateNow, has to reach the window, so it
    // asks for a repaint. Drawing from UpdateNow is left out, or each paint would request the
    // next.
    m_surface.SetOnDrawn([this] {
        if (!m_inPaint)
            update();
    });
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopyPicture(); });
    OnCommand(ID_FILE_EXPORT_PICTURE, [this] { OnFileExportPicture(); });
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    OnCommand(ID_VIEW_ZOOM_IN, [this] {
        // An empty rectangle at the centre counts as a click there: a 400 x 300 client gives (200,
        // 150), and the ranges are halved around it.
        const int cx = m_nClientWidth / 2, cy = m_nClientHeight / 2;
        Zoom(ID_VIEW_ZOOM_IN, fw::Rect{cx, cy, cx, cy});
    });
    OnCommand(ID_VIEW_ZOOM_OUT, [this] { Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{}); });
}

CAxesView::~CAxesView()
{
    // Too late to draw (a derived view is gone): the graph area flushed a
    // pending picture before its children went.
    if (m_pClipSource)
        m_pClipSource->DetachView();
    m_surface.Suspend();
}

CAxesGraphArea* CAxesView::GraphArea() const
{
    // Null for a view without a parent or with some other kind of parent; callers then fall back
    // on the view's own members.
    return qobject_cast<CAxesGraphArea*>(parentWidget());
}

int CAxesView::LabelsShown() const
{
    const CAxesGraphArea* area = GraphArea();
    return area ? area->m_bLabels : m_bLabelsAlone;
}

void CAxesView::OnGraphAreaChanged(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    CAxesGraphArea* area = GraphArea();
    // A reference, so the layout works directly on the flag that LabelsShown and the area's
    // OnPaint read.
    int& labels = area ? area->m_bLabels : m_bLabelsAlone;
    if (area) {
        area->m_rcGraph[0] = width;
        area->m_rcGraph[1] = height;
        area->m_rcGraph[2] = x;
        area->m_rcGraph[3] = y;
        area->update();
    }
    SetAxisResolutionFromScreen();
    LayoutAxes(m_ptMin[0], m_ptMin[1], m_ptMax[0], m_ptMax[1], width, height, m_nXTitleSize, m_nYTitleSize, labels,
               m_axes, m_dScale, m_dOffset);
    PlaceInArea(x, y, width, height);
}

void CAxesView::PlaceInArea(int x, int y, int width, int height)
{
    const int left = x + m_axes[0].nNearMargin;
    // Qt counts y downwards, so the far margin of the y axis lies on top. An area of 500 x 400
    // with x margins 60 and 20 and y margins 40 and 10 (near, far) puts the view at (60, 10) with
    // size 420 x 350.
    const int top = y + m_axes[1].nFarMargin;
    // At least one pixel is kept, even where the margins use up the whole area.
    const int w = std::max(width - m_axes[0].nNearMargin - m_axes[0].nFarMargin, 1);
    const int h = std::max(height - m_axes[1].nNearMargin - m_axes[1].nFarMargin, 1);
    if (geometry() != QRect(left, top, w, h))
        setGeometry(left, top, w, h);
    else
        InvalidateAll();  // same place, new axes
}

void CAxesView::SetVisibleRect(float x1, float y1, float x2, float y2)
{
    // A zoom leaves m_home alone, so the depth limit keeps referring to the graph's full ranges
    // and not to the part last zoomed to.
    if (!m_bZooming)
        m_home = {x1, y1, x2, y2};
    m_ptMin[0] = x1;
    m_ptMin[1] = y1;
    m_ptMax[0] = x2;
    m_ptMax[1] = y2;
    if (CAxesGraphArea* area = GraphArea())
        OnGraphAreaChanged(0, 0, area->width(), area->height());
    else
        OnGraphAreaChanged(x(), y(), width(), height());
    // New ranges change the scale even where the view keeps its size and gets no resize event, so
    // the visible values are worked out here as well.
    UpdateVisibleRect();
    if (CAxesGraphArea* area = GraphArea())
        area->update();
    InvalidateAll();
}

void CAxesView::UpdateVisibleRect()
{
    // The values at the centres of the bottom-left and top-right pixels.
    m_nClientWidth = width();
    m_nClientHeight = height();
    // With scale 10, offset 0.5 and 101 pixels, pixel 0 gives 0 and pixel 100 gives 10. Zoom
    // relies on these values, so they must be refreshed after every change of scale or size.
    const CPointF a = ClientToWorld(0, 0);
    const CPointF b = ClientToWorld(m_nClientWidth - 1, m_nClientHeight - 1);
    m_rcVisible[0] = a.x;
    m_rcVisible[1] = a.y;
    m_rcVisible[2] = b.x;
    m_rcVisible[3] = b.y;
}

CPointF CAxesView::ClientToWorld(int x, int y) const
{
    // Adding 0.5 takes the value at the pixel's centre. WorldToClient goes the other way: with
    // scale 10 and offset 0.5 the value 10 maps to 100.5, which lies in pixel 100.
    return CPointF(static_cast<float>((x + 0.5 - m_dOffset[0]) / m_dScale[0]),
                   static_cast<float>((y + 0.5 - m_dOffset[1]) / m_dScale[1]));
}

CRect2f CAxesView::ClientRectToWorld(const fw::Rect& r) const
{
    const CPointF a = ClientToWorld(r.left, r.top);
    const CPointF b = ClientToWorld(r.right, r.bottom);
    return CRect2f(a.x, a.y, b.x, b.y);
}

CPointI CAxesView::WorldToClient(const CPointF& p) const
{
    return CPointI{CFloatMapping::FloorToPixel(p.x * m_dScale[0] + m_dOffset[0]),
                   CFloatMapping::FloorToPixel(p.y * m_dScale[1] + m_dOffset[1])};
}

// ---------------------------------------------------------------------------
// Drawing

fw::DrawSurface& CAxesView::GetDrawDC()
{
    // OnPrint and DrawPicture set the pointer for the length of their drawing and RestoreLayout
    // clears it, so derived views can draw through here without knowing the target.
    return m_pDrawDC ? *m_pDrawDC : static_cast<fw::DrawSurface&>(m_surface);
}

void CAxesView::OnDraw(fw::DrawSurface& dc)
{
    DrawAxesGrid(dc, LabelsShown(), m_axes, m_nAxesFlags);
}

void CAxesView::InvalidateAll()
{
    m_dirty = true;
    update();
}

void CAxesView::EnsureImage()
{
    // A view without extent still gets a 1 x 1 image, so there is something to draw on.
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    if (m_image.size() == size)
        return;
    m_surface.Suspend();
    m_image = QImage(size, QImage::Format_RGB32);
    m_surface.SetImage(&m_image);
    // Logical y 0 is the bottom row: for a height of 350 that is image row 349.
    m_surface.SetYUpMapping(0, size.height() - 1);
    // The new image has no content yet, so it must be drawn before it is shown.
    m_dirty = true;
}

void CAxesView::UpdateNow()
{
    EnsureImage();
    if (!m_dirty)
        return;
    // Cleared before drawing, so an InvalidateAll made by OnDraw stays in force for the next
    // round.
    m_dirty = false;
    // The old value is kept for nested calls: an inner one must not clear the flag while an outer
    // one still draws.
    const bool wasInPaint = m_inPaint;
    m_inPaint = true;
    const fw::Color background = g_pCurrentDrawStyles ? g_pCurrentDrawStyles->Background() : fw::kWhite;
    // A clip left by earlier drawing would keep part of the background from being filled.
    m_surface.SelectNoClip();
    m_surface.FillRect(fw::Rect{0, 0, m_image.width(), m_image.height()}, fw::Brush::Solid(background));
    fw::RunReportingErrors([&] { OnDraw(m_surface); });
    m_inPaint = wasInPaint;
}

const QImage& CAxesView::BackingImage()
{
    UpdateNow();
    // The surface must let go of the image before the caller reads it.
    m_surface.Suspend();
    return m_image;
}

void CAxesView::paintEvent(QPaintEvent*)
{
    UpdateNow();
    m_surface.Suspend();
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

void CAxesView::resizeEvent(QResizeEvent*)
{
    EnsureImage();
    // EnsureImage sets the mapping only along with a new image, so it is set here for the case
    // where the size already matched.
    m_surface.SetYUpMapping(0, height() > 0 ? height() - 1 : 0);
    UpdateVisibleRect();
    InvalidateAll();
}

void CAxesView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        Zoom(ID_VIEW_ZOOM_OUT, fw::Rect{});
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // The rubber band is tracked on the backing surface, so the picture there has to be current
    // first.
    UpdateNow();
    CRubberBand band;
    band.m_rectLimit = fw::Rect{0, 0, m_nClientWidth - 1, m_nClientHeight - 1};
    if (!band.Track(this, m_surface, p.x(), p.y()))
        return;
    const fw::Rect& r = band.m_rectTracked;
    // Turning y over swaps top and bottom: in a height of 300, client row 0 becomes 299. Zoom
    // normalizes the rectangle, so the order does not matter here.
    const fw::Point a = LogicalFromClient(r.left, r.top), b = LogicalFromClient(r.right, r.bottom);
    Zoom(ID_VIEW_ZOOM_IN, fw::Rect{a.x, a.y, b.x, b.y});
}

// ---------------------------------------------------------------------------
// Zoom

void CAxesView::Zoom(int command, const fw::Rect& logical)
{
    const fw::Rect r = logical.Normalized();
    std::array<float, 4> next{};
    if (command == ID_VIEW_ZOOM_IN) {
        // One long side is enough for a drag. A flat drag of 200 x 0 pixels has no y range of its
        // own; the limit below widens it to the least span while x zooms in.
        if (r.Width() > 2 || r.Height() > 2) {
            const CRect2f w = ClientRectToWorld(r);
            next = {w.x0, w.y0, w.x1, w.y1};
        } else {
            // A click: half the visible ranges around it.
            const CPointF c = ClientToWorld((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            // A quarter of the range to each side: with 0 to 100 visible and a click at 40, the
            // new range is 15 to 65.
            const float hw = (m_rcVisible[2] - m_rcVisible[0]) / 4;
            const float hh = (m_rcVisible[3] - m_rcVisible[1]) / 4;
            next = {c.x - hw, c.y - hh, c.x + hw, c.y + hh};
        }
        // Each axis grows round its centre to the depth limit; held back by
        // it and no deeper than now on either axis, the zoom is none.
        bool limited = false, deeper = false;
        for (std::size_t i = 0; i < 2; ++i) {
            const int pixels = i == 0 ? m_nClientWidth : m_nClientHeight;
            // The largest magnitude in the ranges last set from outside, for instance 50 for -50
            // to 20. If it is not finite, 0 takes its place.
            double reach = std::max(std::fabs(double(m_home[i])), std::fabs(double(m_home[i + 2])));
            if (!std::isfinite(reach))
                reach = 0;
            double lo = std::min(next[i], next[i + 2]), hi = std::max(next[i], next[i + 2]);
            // N pixels have N - 1 steps between their centres, as in m_rcVisible. If the least
            // pixel were 0.01, 101 pixels would need a span of 1, and a request for 4.9 to 5.1
            // would become 4.5 to 5.5.
            const double span = CFloatMapping::LeastPixel(reach, (lo + hi) / 2, pixels) * std::max(pixels - 1, 1);
            if (hi - lo < span) {
                const double m = (lo + hi) / 2;
                lo = m - span / 2;
                hi = m + span / 2;
                limited = true;
            }
            // Compared with the ranges now requested. One axis that still gets clearly narrower is
            // enough for the zoom to go ahead, even if the other is held at its limit.
            deeper = deeper || hi - lo < CFloatMapping::kLeastZoom * (double(m_ptMax[i]) - m_ptMin[i]);
            next[i] = static_cast<float>(lo);
            next[i + 2] = static_cast<float>(hi);
        }
        // Leaves before the history is touched, so a zoom without effect adds no step to go back
        // through.
        if (limited && !deeper)
            return;
        // The views form a ring of ten slots: the eleventh zoom overwrites the oldest, and the
        // count stays at 10. The current values must be stored before SetVisibleRect replaces
        // them.
        m_zoomHistory[static_cast<std::size_t>(m_nZoomNext)] = {m_rcVisible[0], m_rcVisible[1], m_rcVisible[2],
                                                                m_rcVisible[3]};
        m_nZoomNext = (m_nZoomNext + 1) % 10;
        m_nZoomCount = std::min(m_nZoomCount + 1, 10);
        m_nZoomBack = 0;
    } else if (command == ID_VIEW_ZOOM_OUT) {
        if (m_nZoomCount <= 0)
            return;  // no zoom out beyond the first view
        --m_nZoomCount;
        ++m_nZoomBack;
        // Adding 9 modulo 10 steps one slot back without going negative: slot 0 leads to slot 9.
        m_nZoomNext = (m_nZoomNext + 9) % 10;
        next = m_zoomHistory[static_cast<std::size_t>(m_nZoomNext)];
    } else {
        return;
    }
    // Held during the call so that SetVisibleRect, overridden or not, can tell a zoom from ranges
    // set from outside.
    m_bZooming = true;
    SetVisibleRect(std::min(next[0], next[2]), std::min(next[1], next[3]), std::max(next[0], next[2]),
                   std::max(next[1], next[3]));
    m_bZooming = false;
}

// ---------------------------------------------------------------------------
// Printing and pictures

CAxesView::Saved CAxesView::SaveLayout() const
{
    Saved s{};
    // A full copy, since LayoutAxes writes the device's axes over the members.
    std::copy(m_axes, m_axes + 2, s.axes);
    s.titleX = m_nXTitleSize;
    s.titleY = m_nYTitleSize;
    s.clientWidth = m_nClientWidth;
    s.clientHeight = m_nClientHeight;
    std::copy(m_dScale, m_dScale + 2, s.scale);
    std::copy(m_dOffset, m_dOffset + 2, s.offset);
    s.pixPerPtX = g_fPixPerPtX;
    s.pixPerPtY = g_fPixPerPtY;
    const CAxesGraphArea* area = GraphArea();
    if (area)
        std::copy(area->m_rcGraph, area->m_rcGraph + 4, s.graph);
    s.labels = LabelsShown();
    return s;
}

void CAxesView::RestoreLayout(const Saved& s)
{
    std::copy(s.axes, s.axes + 2, m_axes);
    m_nXTitleSize = s.titleX;
    m_nYTitleSize = s.titleY;
    m_nClientWidth = s.clientWidth;
    m_nClientHeight = s.clientHeight;
    std::copy(s.scale, s.scale + 2, m_dScale);
    std::copy(s.offset, s.offset + 2, m_dOffset);
    g_fPixPerPtX = s.pixPerPtX;
    g_fPixPerPtY = s.pixPerPtY;
    if (CAxesGraphArea* area = GraphArea()) {
        std::copy(s.graph, s.graph + 4, area->m_rcGraph);
        area->m_bLabels = s.labels;
    } else {
        m_bLabelsAlone = s.labels;
    }
    // From here on GetDrawDC returns the window's surface again, not a page or picture that may be
    // about to go.
    m_pDrawDC = nullptr;
}

namespace {

// Puts the view's layout back however a drawing ends.
template <class Fn>
class OnExit {
public:
    explicit OnExit(Fn fn) : m_fn(std::move(fn)) {}
    ~OnExit() { m_fn(); }
    // A copy would run the function a second time.
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    Fn m_fn;
};

}  // namespace

void CAxesView::OnPrint(fw::DrawSurface& page, fw::PrintInfo& info)
{
    // The saved layout and the styles are declared before the guard, so both still exist when it
    // runs. It covers the early return and exceptions as well.
    const Saved saved = SaveLayout();
    std::shared_ptr<CDrawStyles> styles;
    OnExit restore([&] {
        styles.reset();
        RestoreLayout(saved);
    });
    m_pDrawDC = &page;
    const fw::DeviceCaps caps = page.Caps();
    // One inch from the paper's edge on every side.
    const int mx = std::max(0, caps.dpiX - caps.physicalOffsetX);
    const int my = std::max(0, caps.dpiY - caps.physicalOffsetY);
    const int W = info.drawRect.Width() - 2 * mx;
    const int H = info.drawRect.Height() - 2 * my;
    if (W < 2 || H < 2)
        return;  // a page smaller than its margins holds nothing
    // A point is 1/72 inch, so 600 dpi gives 8.33 dots per point.
    g_fPixPerPtX = caps.dpiX / 72.0f;
    g_fPixPerPtY = caps.dpiY / 72.0f;
    int labels = 1;
    // Overwrites scale and offset with those of the page, so WorldToClient yields page dots while
    // OnDraw runs and derived views need no code of their own for printing.
    LayoutAxes(m_ptMin[0], m_ptMin[1], m_ptMax[0], m_ptMax[1], W, H, m_nXTitleSize, m_nYTitleSize, labels, m_axes,
               m_dScale, m_dOffset);
    if (CAxesGraphArea* area = GraphArea()) {
        area->m_rcGraph[0] = W;
        area->m_rcGraph[1] = H;
        area->m_bLabels = labels;
    } else {
        m_bLabelsAlone = labels;
    }
    // Puts logical (0, 0) on the plot's lower-left dot, as in the window. With my = 225, H = 2700
    // and a near margin of 200, that is row 2724.
    page.SetYUpMapping(m_axes[0].nNearMargin + mx, my + H - m_axes[1].nNearMargin - 1);
    page.Save();
    // Keeps the curves out of the margins. The Restore below lifts the clip again, as the labels
    // are drawn there.
    page.IntersectClipRect(fw::Rect{0, -1, m_axes[0].nLength + 1, m_axes[1].nLength});
    styles = UseDeviceDrawStyles(m_bMonoPicture, caps.dpiX);
    OnDraw(page);
    page.Restore();
    if (labels) {
        // The labels count from the lower-left corner of the whole graph, margins included, so the
        // origin moves out from the plot; the titles after them are drawn y down.
        page.SetYUpMapping(mx, my + H - 1);
        DrawAxisLabels(page, m_axes, W, H, MarkupScreenFontOf(this));
        page.SetViewportExt(1000, 1000);
        DrawAxisTitles(m_axes, page, W, H, MarkupScreenFontOf(this));
    }
}

std::string CAxesView::PrintJobName() const
{
    const fw::Document* doc = GetDocument();
    return doc ? doc->GetTitle() : std::string();
}

void CAxesView::OnFilePrint()
{
    fw::PrintWithDialog(this, *this);
    InvalidateAll();
}

void CAxesView::OnFilePrintPreview()
{
    fw::PrintPreviewWithDialog(this, *this);
    InvalidateAll();
}

void CAxesView::DrawPicture(fw::DrawSurface& dc, int widthHimetric, int heightHimetric, bool monochrome)
{
    const Saved saved = SaveLayout();
    std::shared_ptr<CDrawStyles> styles;
    OnExit restore([&] {
        // The pen-and-brush set in force before comes back.
        styles.reset();
        RestoreLayout(saved);
    });
    // One missing size replaces both, so the default proportions are kept.
    if (widthHimetric <= 0 || heightHimetric <= 0) {
        widthHimetric = kPictureWidthHimetric;
        heightHimetric = kPictureHeightHimetric;
    }
    const fw::DeviceCaps caps = dc.Caps();
    // HIMETRIC is 1/100 mm, 2540 to the inch: the default 15240 x 10160 at 96 dpi gives 576 x 384
    // pixels.
    const int W = static_cast<int>(std::lround(widthHimetric * double(caps.dpiX) / 2540.0));
    const int H = static_cast<int>(std::lround(heightHimetric * double(caps.dpiY) / 2540.0));
    if (W < 2 || H < 2)
        return;
    // Type and margins half as large again as on the screen.
    g_fPixPerPtX = caps.dpiX / 48.0f;
    g_fPixPerPtY = caps.dpiY / 48.0f;
    int labels = 1;
    LayoutAxes(m_ptMin[0], m_ptMin[1], m_ptMax[0], m_ptMax[1], W, H, m_nXTitleSize, m_nYTitleSize, labels, m_axes,
               m_dScale, m_dOffset);
    if (CAxesGraphArea* area = GraphArea())
        area->m_bLabels = labels;
    else
        m_bLabelsAlone = labels;
    dc.SetYUpMapping(m_axes[0].nNearMargin, H - m_axes[1].nNearMargin - 1);
    dc.Save();
    dc.IntersectClipRect(fw::Rect{0, -1, m_axes[0].nLength + 1, m_axes[1].nLength});
    styles = UseDeviceDrawStyles(monochrome, 2 * caps.dpiX);
    // Must be set before OnDraw, or derived views that draw through GetDrawDC would draw into the
    // window's image.
    m_pDrawDC = &dc;
    OnDraw(dc);
    dc.Restore();
    if (labels) {
        dc.SetYUpMapping(0, H - 1);
        DrawAxisLabels(dc, m_axes, W, H, MarkupScreenFontOf(this));
        dc.SetViewportExt(1000, 1000);
        DrawAxisTitles(m_axes, dc, W, H, MarkupScreenFontOf(this));
    }
}

void CAxesView::OnEditCopyPicture()
{
    // Nothing is drawn yet: a zoom made between copying and the first request for the picture
    // shows in the result.
    auto* source = new CGraphDataSource(this);
    // The clipboard owns the source; an older source is deleted there and
    // lets go of this view.
    QGuiApplication::clipboard()->setMimeData(source);
    m_pClipSource = source;
}

bool CAxesView::OnFileExportPicture()
{
    CPictureExport exp;
    exp.SetFrameSize(kPictureWidthHimetric, kPictureHeightHimetric);
    const fw::Document* doc = GetDocument();
    fw::DrawSurface* surface = exp.Begin(doc ? doc->GetPathName() : std::string());
    if (!surface)
        return false;
    // After a failed drawing End is not called, and the caller gets false as for a cancelled
    // dialog.
    if (!fw::RunReportingErrors([&] { DrawPicture(*surface); }))
        return false;
    return exp.End();
}

bool CAxesView::ExportPictureTo(const std::string& path, int filterIndex)
{
    CPictureExport exp;
    fw::DrawSurface* surface = exp.BeginFile(path, filterIndex, kPictureWidthHimetric, kPictureHeightHimetric);
    if (!surface)
        return false;
    if (!fw::RunReportingErrors([&] { DrawPicture(*surface); }))
        return false;
    return exp.End();
}

void CAxesView::OnDestroy()
{
    // The pointer is null once the source has been rendered or deleted; then there is nothing left
    // to draw.
    if (m_pClipSource)
        m_pClipSource->Flush();
}
