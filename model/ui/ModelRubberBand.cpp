/*
 * Paints temporary feedback over the model picture and takes it away again without a full repaint.
 * Two techniques work side by side: markers save the pixels they cover and copy them back, while
 * the edge shape is drawn in XOR and vanishes when drawn a second time. DrawShape combines them,
 * so the order of its steps matters. The start marker is the view's own and the end marker is the
 * band's. The band also borrows status pane 1 from construction to destruction.
 */
#include "model/ui/ModelRubberBand.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "foundation/DrawStyles.h"
#include "foundation/NumericHelpers.h"
#include "model/ui/ModelView.h"
#include "shell/ui/MainFrame.h"

namespace {

// The colour of the marker in the current pen-and-brush set.
constexpr int kMarkerColor = 2;

}  // namespace

// ---------------------------------------------------------------------------
// CViewMarker

int CViewMarker::HalfSize()
{
    // At least 1, so the diamond never shrinks to nothing; 2 applies while there is no current
    // style set.
    return g_pCurrentDrawStyles ? std::max(1, g_pCurrentDrawStyles->ThickWidth()) : 2;
}

void CViewMarker::Move(CFloatView& view, bool restore, bool draw)
{
    const int a = HalfSize();
    // With a = 2 the patch is 6 by 5 pixels. The diamond fills at most columns 0 to 4, so the last
    // column is saved and restored but not painted by it.
    const int w = 2 * a + 2, h = 2 * a + 1;
    fw::DrawSurface& dc = view.GetDrawDC();
    const int saved = dc.Save();
    dc.SetRasterOp(fw::RasterOp::Copy);
    dc.SelectNoClip();
    // Rows of the patch run from the top (logical y + a) down.
    if (restore && !m_patch.isNull()) {
        // Restoring comes before saving, so where the old and new places overlap the new patch
        // takes up the picture and not the old diamond.
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const QRgb c = m_patch.pixel(col, row);
                dc.SetPixel(m_old.x - a + col, m_old.y + a - row,
                            fw::Color{static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                                      static_cast<std::uint8_t>(qBlue(c))});
            }
    }
    if (draw) {
        const QImage& image = view.BackingImage();
        const int height = view.Mapping().ClientHeight();
        m_patch = QImage(w, h, QImage::Format_RGB32);
        // Pixels that fall outside the backing image are not copied below and stay white in the
        // patch.
        m_patch.fill(Qt::white);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const int x = m_new.x - a + col;
                // Logical y runs up from the bottom: with a height of 400, y = 0 is image row 399.
                const int y = height - 1 - (m_new.y + a - row);  // image rows run down
                if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
                    m_patch.setPixel(col, row, image.pixel(x, y));
            }
        const fw::Color red = g_pCurrentDrawStyles ? g_pCurrentDrawStyles->GetColor(kMarkerColor) : fw::Color{255, 0, 0};
        // Row k above and below the centre reaches a - k pixels to each side, so a = 2 gives rows
        // of 1, 3, 5, 3 and 1 pixels. The middle row has no mirror image, hence the test for k.
        for (int k = 0; k <= a; ++k)
            for (int x = m_new.x - (a - k); x <= m_new.x + (a - k); ++x) {
                dc.SetPixel(x, m_new.y + k, red);
                if (k != 0)
                    dc.SetPixel(x, m_new.y - k, red);
            }
        m_old = m_new;
    }
    dc.Restore(saved);
}

// ---------------------------------------------------------------------------
// The line or arc of a new edge

bool EdgePreviewArc(CPointF& s, CPointF& e, double angle, CPointD& center, double& radius)
{
    // The arc always runs from s to e with a positive angle after this; a negative one swaps the
    // caller's points, which callers must use afterwards in their new order.
    double t = angle;
    if (t < 0) {
        std::swap(s, e);
        t = -t;
    }
    if (t == 0)
        return false;
    // The centre lies on the perpendicular through the middle of the chord, at half the chord
    // times cot(t/2). From (0,0) to (2,0) with t = pi/2: hx = 1, hy = 0, c = 1, so the centre is
    // (1,1) and the radius sqrt(2). At t = pi, c is 0 and the centre is the chord's middle.
    const double hx = (double(e.x) - s.x) / 2, hy = (double(e.y) - s.y) / 2;
    const double c = std::tan(std::numbers::pi / 2 - t / 2);
    const double dx = hx - hy * c, dy = hy + hx * c;
    center = CPointD(s.x + dx, s.y + dy);
    radius = std::hypot(dx, dy);
    return true;
}

// ---------------------------------------------------------------------------
// CModelRubberBand

CModelRubberBand::CModelRubberBand(CModelView& view, const CViewGrid* grid, bool snap)
    : CRubberBand(grid, snap), m_view(view)
{
    // Without a main window m_savedPaneWidth stays -1, which tells the destructor that there is
    // nothing to give back.
    if (CMainFrame* main = GetMainFrame()) {
        m_savedPaneWidth = main->PaneWidth(1);
        main->SetPaneWidth(1, 2 * m_savedPaneWidth);
    }
}

CModelRubberBand::~CModelRubberBand()
{
    if (CMainFrame* main = GetMainFrame(); main && m_savedPaneWidth >= 0) {
        main->SetPaneText(1, QString());
        main->SetPaneWidth(1, m_savedPaneWidth);
    }
}

void CModelRubberBand::Ends(const fw::Rect& r, CPointF& s, CPointF& e) const
{
    // The start is not snapped here because the view's insert handlers already snap it before they
    // start tracking.
    const fw::Point a = m_view.LogicalFromClient(r.left, r.top);
    s = m_view.ClientToWorld(a.x, a.y);
    e = m_view.SnapCursorPoint(m_view.LogicalFromClient(r.right, r.bottom));
}

void CModelRubberBand::DrawEdgeShape(fw::DrawSurface& dc, CPointF s, CPointF e) const
{
    CPointD c;
    double r = 0;
    if (EdgePreviewArc(s, e, m_view.ArcAngle(), c, r)) {
        const CRect2f box(static_cast<float>(c.x - r), static_cast<float>(c.y - r), static_cast<float>(c.x + r),
                          static_cast<float>(c.y + r));
        // Converted after EdgePreviewArc, since that call may have swapped s and e.
        const CPointI a = m_view.WorldToClient(s), b = m_view.WorldToClient(e);
        dc.SetBrush(fw::Brush::Hollow());
        dc.Arc(m_view.WorldRectToClient(box), fw::Point{a.x, a.y}, fw::Point{b.x, b.y});
    } else {
        const CPointI a = m_view.WorldToClient(s), b = m_view.WorldToClient(e);
        dc.Line(a.x, a.y, b.x, b.y);
    }
}

void CModelRubberBand::DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent)
{
    // Pane 1: the corners of the tracked rectangle, snapped.
    {
        const CViewGrid& grid = m_view.SnapGrid();
        const CRect2f visible = m_view.GetVisibleRect();
        const fw::Point p0 = m_view.LogicalFromClient(m_rectTracked.left, m_rectTracked.top);
        const fw::Point p1 = m_view.LogicalFromClient(m_rectTracked.right, m_rectTracked.bottom);
        const CPointF c0 = SnapToGrid(grid, m_view.ClientToWorld(p0.x, p0.y), visible);
        const CPointF c1 = SnapToGrid(grid, m_view.ClientToWorld(p1.x, p1.y), visible);
        // In insert mode the corners keep their order, so the text reads from start to end;
        // otherwise they are sorted into a proper rectangle.
        CRect2f r(c0.x, c0.y, c1.x, c1.y);
        if (!m_view.m_bInsertMode)
            r.Normalize();
        char text[160];
        std::snprintf(text, sizeof text, "%.*f, %.*f : %.*f, %.*f", m_view.m_nDecimalsX,
                      r.x0 * m_view.m_dReadoutScaleX, m_view.m_nDecimalsY, r.y0 * m_view.m_dReadoutScaleY,
                      m_view.m_nDecimalsX, r.x1 * m_view.m_dReadoutScaleX, m_view.m_nDecimalsY,
                      r.y1 * m_view.m_dReadoutScaleY);
        if (CMainFrame* main = GetMainFrame())
            main->SetPaneText(1, QString::fromUtf8(text));
    }
    if (!m_view.m_bInsertMode) {
        CRubberBand::DrawShape(dc, previous, erasePrevious, drawCurrent);
        return;
    }
    const int saved = dc.Save();
    dc.SetPen(fw::Pen::Solid(fw::kWhite));
    // Drawing the same shape again in XOR cancels it, which needs the same ends, angle and pen as
    // before. The shape goes before the marker's patch returns, the reverse of the drawing order
    // below.
    if (erasePrevious) {
        CPointF s, e;
        Ends(previous, s, e);
        dc.SetRasterOp(fw::RasterOp::Xor);
        DrawEdgeShape(dc, s, e);
        m_marker.Move(m_view, true, false);
        if (!drawCurrent) {
            m_view.m_marker.Move(m_view, m_view.m_bMarkerShown != 0, false);
            m_view.m_bMarkerShown = 0;
        }
    }
    if (drawCurrent) {
        CPointF s, e;
        Ends(m_rectTracked, s, e);
        const CPointI ps = m_view.WorldToClient(s), pe = m_view.WorldToClient(e);
        // No erase means the first drawing of a track: the start marker is painted once here and
        // taken away by the last call, the one that erases without drawing.
        if (!erasePrevious) {
            m_view.m_marker.m_new = fw::Point{ps.x, ps.y};
            m_view.m_marker.Move(m_view, false, true);
            m_view.m_bMarkerShown = 1;
        }
        m_marker.m_new = fw::Point{pe.x, pe.y};
        // The marker saves its patch before the XOR shape is drawn, so the patch holds no part of
        // the line.
        m_marker.Move(m_view, false, true);
        dc.SetRasterOp(fw::RasterOp::Xor);
        DrawEdgeShape(dc, s, e);
    }
    dc.Restore(saved);
}
