/*
 * Lays a graph view inside an area that paints the margins round it, and puts that area into the
 * child window. On a resize the area hands its full size to the view, which lays out the axes,
 * writes m_rcGraph and m_bLabels back here and moves itself onto the plot. OnPaint then reads
 * those values and the view's margins, so it depends on that call having come first.
 */
#include "foundation/ui/AxesFrame.h"

#include <algorithm>

#include <QPainter>
#include <QPaintEvent>

#include "foundation/DrawStyles.h"
#include "foundation/ui/MarkupControls.h"
#include "foundation/ui/AxesView.h"
#include "foundation/ui/GraphCtrl.h"

// ---------------------------------------------------------------------------
// CAxesGraphArea

CAxesGraphArea::CAxesGraphArea(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CAxesGraphArea::~CAxesGraphArea()
{
    // The view goes with its parent: a picture still owed to the clipboard
    // is drawn now, while all of the view exists.
    if (m_view)
        m_view->OnDestroy();
    m_surface.Suspend();
}

void CAxesGraphArea::SetView(CAxesView* view)
{
    // A null view leaves the area empty: resizing then skips the layout and OnPaint returns at
    // once.
    m_view = view;
    if (!view)
        return;
    // The view finds its area through its parent, so this comes before the layout call below. Qt
    // hides a widget when its parent changes, hence the show().
    view->setParent(this);
    view->show();
    // An area that already has a size may get no further resize event, so the view is placed here.
    if (width() > 0 && height() > 0)
        view->OnGraphAreaChanged(0, 0, width(), height());
}

void CAxesGraphArea::resizeEvent(QResizeEvent*)
{
    if (m_view)
        m_view->OnGraphAreaChanged(0, 0, width(), height());
    update();
}

void CAxesGraphArea::OnPaint(fw::DrawSurface& dc)
{
    const int W = m_rcGraph[0], H = m_rcGraph[1];
    if (!m_view || W <= 0 || H <= 0)
        return;
    const CAxisLayout* axes = m_view->m_axes;
    const int xNear = axes[0].nNearMargin, xFar = axes[0].nFarMargin;
    const int yNear = axes[1].nNearMargin, yFar = axes[1].nFarMargin;
    dc.Save();
    SetAxisResolutionFromScreen();
    // y up from the bottom-left corner of the graph area.
    dc.SetYUpMapping(m_rcGraph[2], m_rcGraph[3] + H);
    const fw::Brush window = fw::Brush::Solid(GetSystemColor(SystemColorRole::Window));
    // The four strips meet without overlapping: the bottom at full width, the left above it, the
    // top from the left strip onwards, the right between top and bottom. The plot itself is left
    // to the view.
    dc.FillRect(fw::Rect{0, 0, W, yNear}, window);
    dc.FillRect(fw::Rect{0, yNear, xNear, H}, window);
    dc.FillRect(fw::Rect{xNear, H - yFar, W, H}, window);
    dc.FillRect(fw::Rect{W - xFar, yNear, W, H - yFar}, window);
    if (m_bLabels) {
        DrawAxisLabels(dc, axes, W, H, MarkupScreenFontOf(this));
        dc.SetViewportExt(1000, 1000);  // y down
        DrawAxisTitles(axes, dc, W, H, MarkupScreenFontOf(this));
    }
    dc.Restore();
}

void CAxesGraphArea::paintEvent(QPaintEvent*)
{
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    if (m_image.size() != size) {
        // The surface lets go of the old image before it is replaced, and again below before
        // another painter reads it.
        m_surface.Suspend();
        m_image = QImage(size, QImage::Format_RGB32);
        m_surface.SetImage(&m_image);
    }
    const fw::Color c = GetSystemColor(SystemColorRole::Window);
    m_image.fill(QColor(c.r, c.g, c.b));
    OnPaint(m_surface);
    m_surface.Suspend();
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

QImage CAxesGraphArea::Picture()
{
    return grab().toImage();
}

// ---------------------------------------------------------------------------
// CAxesFrame

CAxesFrame::CAxesFrame(fw::QtMainWindow* main, int menuId) : fw::QtChildFrame(main, menuId)
{
    setMinimumSize(100, 0);
}

void CAxesFrame::SetView(fw::ViewParts view)
{
    auto* axesView = dynamic_cast<CAxesView*>(view.widget);
    if (!axesView) {
        fw::QtChildFrame::SetView(view);
        return;
    }
    m_area = new CAxesGraphArea;
    m_area->SetView(axesView);
    // Only the widget is exchanged for the area; the frame still gets the original view interface.
    fw::QtChildFrame::SetView(fw::ViewParts{m_area, view.view});
}
