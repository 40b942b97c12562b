/*
 * Keeps a picture of the axes in m_image and shows it by copying: Redraw marks the picture dirty,
 * and the next Paint event runs UpdateNow, which fits the image to the widget and calls OnPaint
 * before the result is drawn. Layout turns the value range and the graph area's size into margins,
 * scale and offset; the conversions, the frame and the mouse handling rely on these, so it must
 * run after a change of range or size and before drawing. Drawing for the screen goes through
 * m_surface, which is suspended before the image is replaced, copied or handed out.
 */
#include "foundation/ui/GraphCtrl.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>

#include "foundation/DrawStyles.h"
#include "foundation/ui/MarkupControls.h"
#include "foundation/ui/RubberBand.h"

namespace {

fw::Color ToColor(const QColor& c)
{
    return fw::Rgb(c.red(), c.green(), c.blue());
}

}  // namespace

void SetAxisResolutionFromScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // No screen, or a resolution of zero or less, counts as 96 dots per inch, which gives 96 / 72
    // = 1.333 pixels per point. The results are globals, so a later call changes them for every
    // graph.
    const double dpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const double dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    g_fPixPerPtX = static_cast<float>((dpiX > 0 ? dpiX : 96.0) / 72.0);
    g_fPixPerPtY = static_cast<float>((dpiY > 0 ? dpiY : 96.0) / 72.0);
}

CGraphCtrl::CGraphCtrl(int axesFlags, const char* xName, const char* xUnit, const char* yName, const char* yUnit)
    : m_nAxesFlags(axesFlags)
{
    m_axes[0].pszName = xName ? xName : "";
    m_axes[0].pszUnit = xUnit ? xUnit : "";
    m_axes[1].pszName = yName ? yName : "";
    m_axes[1].pszUnit = yUnit ? yUnit : "";
    // Drawing that arrives outside a paint reaches only the image; this callback schedules the
    // copy to the widget. The test is needed because no widget exists until the control is
    // subclassed.
    m_surface.SetOnDrawn([this] {
        if (QWidget* w = GetWidget())
            w->update();
    });
}

CGraphCtrl::~CGraphCtrl()
{
    m_surface.Suspend();
}

void CGraphCtrl::RegisterClass()
{
    fw::RegisterControlClass("GraphCtrl", [](QWidget* parent) {
        auto* w = new QWidget(parent);
        // The Paint handler covers the whole control with the image, so Qt need not erase the
        // background first, which would flicker.
        w->setAttribute(Qt::WA_OpaquePaintEvent);
        return w;
    });
}

void CGraphCtrl::PreSubclassWindow()
{
    QWidget* w = GetWidget();
    // The size is stored before the resize: the Resize handler compares the widget with m_nWidth +
    // 4 and m_nHeight + 4, and would otherwise take the grown size for a new template size and
    // grow it again.
    m_nWidth = w->width();
    m_nHeight = w->height();
    // The border grows the control by 4 pixels each way, its position kept:
    // the graph area inside keeps the template's size.
    w->resize(m_nWidth + 4, m_nHeight + 4);
    SetAxisResolutionFromScreen();
    // Eight pixels expressed in points and rounded: at 96 dots per inch, 8 / 1.333 + 0.5 = 6.5,
    // cut to 6. Layout takes these sizes as input, so they are set before it runs.
    m_nXTitleSize = m_nYTitleSize = static_cast<int>(0.5 + 8 / g_fPixPerPtY);
    Layout();
    Redraw();
}

void CGraphCtrl::Layout()
{
    SetAxisResolutionFromScreen();
    LayoutAxes(m_ptMin[0], m_ptMin[1], m_ptMax[0], m_ptMax[1], m_nWidth, m_nHeight, m_nXTitleSize, m_nYTitleSize,
               m_bLabels, m_axes, m_dScale, m_dOffset);
}

void CGraphCtrl::SetRange(float x1, float y1, float x2, float y2)
{
    m_ptMin[0] = x1;
    m_ptMin[1] = y1;
    m_ptMax[0] = x2;
    m_ptMax[1] = y2;
    Layout();
    // Must follow Layout, because ClientToGraph divides by the scale that Layout has just
    // computed.
    ClientToGraph(0, 0, m_rcVisible[0], m_rcVisible[1]);
    ClientToGraph(m_nWidth - 1, m_nHeight - 1, m_rcVisible[2], m_rcVisible[3]);
}

void CGraphCtrl::ClientToGraph(int px, int py, float& x, float& y) const
{
    // The half takes the pixel's centre, so that GraphToClient's floor leads back to the same
    // pixel. With scale 2 and offset 10, pixel 10 gives (10.5 - 10) / 2 = 0.25, and 0.25 * 2 + 10
    // = 10.5 floors to 10. A scale of zero is not allowed.
    x = static_cast<float>((px + 0.5 - m_dOffset[0]) / m_dScale[0]);
    y = static_cast<float>((py + 0.5 - m_dOffset[1]) / m_dScale[1]);
}

void CGraphCtrl::GraphToClient(float x, float y, int& px, int& py) const
{
    auto toPixel = [](double v) {
        // Far outside the plot a pixel is only a direction: keep it in int range.
        return static_cast<int>(std::clamp(std::floor(v), -1e8, 1e8));
    };
    px = toPixel(x * m_dScale[0] + m_dOffset[0]);
    py = toPixel(y * m_dScale[1] + m_dOffset[1]);
}

void CGraphCtrl::DrawFrame(fw::DrawSurface& dc)
{
    const int W = m_nWidth, H = m_nHeight;
    // A previous DrawFrame or SelectPlotClip leaves the surface clipped to the plot with its
    // origin moved; without this reset the border would be drawn in plot coordinates and cut off.
    dc.SelectNoClip();
    dc.SetMapMode(fw::MapMode::Text);
    dc.SetWindowOrg(0, 0);
    dc.SetViewportOrg(0, 0);
    // 1. The sunken border.
    const QPalette pal = GetWidget() ? GetWidget()->palette() : QGuiApplication::palette();
    dc.SetPen(fw::Pen::Solid(ToColor(pal.color(QPalette::Mid))));
    dc.MoveTo(0, H + 3);
    dc.LineTo(0, 0);
    dc.LineTo(W + 3, 0);
    dc.SetPen(fw::Pen::Solid(ToColor(pal.color(QPalette::Shadow))));
    dc.MoveTo(1, H + 2);
    dc.LineTo(1, 1);
    dc.LineTo(W + 2, 1);
    dc.SetPen(fw::Pen::Solid(ToColor(pal.color(QPalette::Button))));
    dc.MoveTo(1, H + 2);
    dc.LineTo(W + 2, H + 2);
    dc.LineTo(W + 2, 1);
    dc.SetPen(fw::Pen::Solid(ToColor(pal.color(QPalette::Light))));
    dc.MoveTo(0, H + 3);
    dc.LineTo(W + 3, H + 3);
    dc.LineTo(W + 3, -1);
    // 2. The background.
    dc.FillRect(fw::Rect{2, 2, W + 2, H + 2}, fw::Brush::Solid(GetSystemColor(SystemColorRole::Window)));
    // 3. Titles, y down from the graph area's bottom-left corner.
    dc.SetMapMode(fw::MapMode::Anisotropic);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(1, 1);
    dc.SetViewportOrg(2, H + 2);
    if (m_bLabels)
        DrawAxisTitles(m_axes, dc, W, H, MarkupScreenFontOf(GetWidget()));
    // 4. Labels, y up.
    dc.SetWindowExt(1000, 1000);
    // The extents have equal size, so one unit stays one pixel; the negative sign alone turns y
    // upwards.
    dc.SetViewportExt(1000, -1000);
    if (m_bLabels)
        DrawAxisLabels(dc, m_axes, W, H, MarkupScreenFontOf(GetWidget()));
    // 5. Axes and grid from the plot's origin; 6. the plot's inside.
    dc.SetViewportOrg(m_axes[0].nNearMargin + 2, H - m_axes[1].nNearMargin + 2);
    DrawAxesGrid(dc, m_bLabels, m_axes, m_nAxesFlags);
    SelectPlotClip(dc);
}

void CGraphCtrl::SelectPlotClip(fw::DrawSurface& dc) const
{
    const int xNear = m_axes[0].nNearMargin, yNear = m_axes[1].nNearMargin;
    const int H = m_nHeight;
    dc.SetYUpMapping(xNear + 2, H - yNear + 2);
    // The rectangle is in client pixels, y down, while the mapping set above has y up. With H =
    // 100, near margins 30 (x) and 20 (y) and axis lengths 150 and 70, the origin is (32, 82) and
    // the clip runs from (33, 13) to (182, 82). The added 2 is the border's width.
    const fw::Rect inside{xNear + 3, H - yNear - m_axes[1].nLength + 3, xNear + m_axes[0].nLength + 2, H - yNear + 2};
    dc.SelectClipRegion(fw::Region(inside));
}

void CGraphCtrl::OnPaint(fw::DrawSurface& dc)
{
    DrawFrame(dc);
}

void CGraphCtrl::EnsureImage()
{
    QWidget* w = GetWidget();
    if (!w)
        return;
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    const QSize size(std::max(w->width(), 1), std::max(w->height(), 1));
    if (m_image.size() == size)
        return;
    m_surface.Suspend();
    m_image = QImage(size, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    m_surface.SetImage(&m_image);
    m_dirty = true;
}

void CGraphCtrl::Redraw()
{
    m_dirty = true;
    if (QWidget* w = GetWidget())
        w->update();
}

void CGraphCtrl::UpdateNow()
{
    EnsureImage();
    if (!m_dirty || m_image.isNull())
        return;
    // Cleared before OnPaint, so a Redraw called while painting still leads to another paint.
    m_dirty = false;
    OnPaint(m_surface);
}

const QImage& CGraphCtrl::BackingImage()
{
    UpdateNow();
    m_surface.Suspend();
    return m_image;
}

bool CGraphCtrl::OnEvent(QEvent* event)
{
    QWidget* w = GetWidget();
    switch (event->type()) {
    case QEvent::Paint: {
        UpdateNow();
        m_surface.Suspend();
        QPainter p(w);
        p.drawImage(0, 0, m_image);
        return true;
    }
    case QEvent::Resize:
        // The template's geometry put back (a new dialog font): that size is
        // the graph area again, and the border grows it.
        if (w->width() != m_nWidth + 4 || w->height() != m_nHeight + 4) {
            m_nWidth = w->width();
            m_nHeight = w->height();
            // If the template sets 200 x 100, the graph area becomes 200 x 100 and the widget 204
            // x 104. The Resize event caused by this call then matches the stored size and ends
            // the recursion.
            w->resize(m_nWidth + 4, m_nHeight + 4);
            Layout();
            ClientToGraph(0, 0, m_rcVisible[0], m_rcVisible[1]);
            ClientToGraph(m_nWidth - 1, m_nHeight - 1, m_rcVisible[2], m_rcVisible[3]);
            Redraw();
        }
        return false;
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton)
            OnLButtonDown(p.x(), p.y());
        else if (e->button() == Qt::RightButton)
            OnRButtonDown(p.x(), p.y());
        return true;
    }
    default:
        return false;
    }
}

void CGraphCtrl::OnButtonDown(int x, int y, bool right)
{
    const int W = m_nWidth, H = m_nHeight;
    const int xNear = m_axes[0].nNearMargin, xFar = m_axes[0].nFarMargin;
    const int yNear = m_axes[1].nNearMargin, yFar = m_axes[1].nFarMargin;
    const fw::Rect limit{xNear + 2, yFar + 3, W - xFar + 2, H - yNear + 3};
    if (x < limit.left || x > limit.right || y < limit.top || y > limit.bottom)
        return;
    // Pending drawing goes into the image before the band does; left dirty, the next paint would
    // redraw the frame over the feedback.
    UpdateNow();
    CRubberBand band;
    band.m_rectLimit = limit;
    // The feedback is drawn in client pixels over the whole control.
    m_surface.Save();
    m_surface.SetMapMode(fw::MapMode::Text);
    m_surface.SetWindowOrg(0, 0);
    m_surface.SetViewportOrg(0, 0);
    m_surface.SelectNoClip();
    const int tracked = band.Track(GetWidget(), m_surface, x, y);
    // Brings back the plot mapping and clip that later drawing through GetDrawDC expects, also
    // when tracking was abandoned.
    m_surface.Restore();
    if (!tracked)
        return;
    const fw::Rect& r = band.m_rectTracked;
    m_notify.hdr.hwndFrom = GetWidget();
    m_notify.hdr.idFrom = GetDlgCtrlID();
    m_notify.hdr.code = right ? NM_RCLICK : NM_CLICK;
    // Takes off the border and near margin and turns y upwards. With H = 100 and near margins 30
    // and 20, a gesture starting at client (52, 73) gives left = 52 - 30 - 2 = 20 and top = 100 -
    // 20 + 3 - 73 = 10. All fields are filled before SendNotify, because the dialog's handler
    // reads them through LastNotify.
    m_notify.left = r.left - xNear - 2;
    m_notify.right = r.right - xNear - 2;
    m_notify.top = H - yNear + 3 - r.top;
    m_notify.bottom = H - yNear + 3 - r.bottom;
    if (fw::ControlHost* host = GetHost())
        host->SendNotify(m_notify.hdr.idFrom, right ? kNotifyGraphRClick : kNotifyGraphClick);
}
