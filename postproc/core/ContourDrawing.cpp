// Contour drawing: segments with direction marks, regions, XOR erasing.
#include "postproc/core/ContourDrawing.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "postproc/core/Picking.h"

namespace {

// Turns contour geometry into lines, polygons and fills on the view's surface. DrawContourXor
// picks the form for the whole contour, DrawContourPart then draws one part as a fill or segment
// by segment, and CLineStyle works out the direction mark in world units before anything is mapped
// to the device. Arcs become polylines whose step depends on the view's scale. Since a second XOR
// pass must hit the same pixels, erasing needs the same geometry, form, pen and view mapping as
// the drawing did.
constexpr double kFullTurn = 6.283185307179586;

fw::Point Client(const CFieldDrawView& view, CPointD p)
{
    const CPointI c = view.ViewMapping().WorldToClient(CPointF(static_cast<float>(p.x), static_cast<float>(p.y)));
    return {c.x, c.y};
}

// The mapping's scale may be negative; step sizes and pen widths need its magnitude.
double ViewScale(const CFieldDrawView& view) { return std::fabs(static_cast<double>(view.ViewMapping().ScaleX())); }

// Rotates v by angle.
CPointD Turn(CPointD v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// The swept angle of an arc from `from` to `to` in its sense, in [0, 2 pi).
double Sweep(CPointD from, CPointD to, CPointD centre, bool clockwise)
{
    const double fx = from.x - centre.x, fy = from.y - centre.y;
    const double tx = to.x - centre.x, ty = to.y - centre.y;
    // Cross and dot product give the angle. From (1, 0) to (0, 1) round the origin they are 1 and
    // 0, a quarter turn; clockwise the cross product becomes -1, three quarters. Coinciding ends
    // give 0, which callers replace by a full turn.
    double cr = fx * ty - fy * tx;
    if (clockwise)
        cr = -cr;
    return AngleOf(fx * tx + fy * ty, cr);
}

// The surface set up for contour drawing: pen, raster operation by device;
// restored on leaving.
class DrawScope {
public:
    // m_dc is declared before m_level and so is bound before Save() uses it. Saving comes before
    // the pen and raster operation change, so the destructor brings back the caller's settings.
    DrawScope(CFieldDrawView& view, const fw::Pen& pen) : m_dc(view.DrawDC()), m_level(m_dc.Save())
    {
        m_dc.SetPen(pen);
        m_dc.SetRasterOp(m_dc.IsPrinting() ? fw::RasterOp::Copy : fw::RasterOp::Xor);
    }
    ~DrawScope() { m_dc.Restore(m_level); }
    // A copy would restore the same saved level a second time.
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;
    fw::DrawSurface& dc() { return m_dc; }

private:
    fw::DrawSurface& m_dc;
    int m_level;
};

}  // namespace

// --- the direction mark ------------------------------------------------------

void CLineStyle::SetArrowSize(double d)
{
    // Lengths count in pen widths u. With u = 1, d = 100 gives a 15, w 6, s 86; d = 20 gives 10,
    // 6, 11; d = 4 gives 2, 4, 3. At d = 1 half the length is below u, so a and w become 0,
    // meaning no mark.
    const double u = unit;
    if (d > 30.0 * u) {
        a = 15.0 * u;
        w = 6.0 * u;
        s = d - 15.0 * u + u;
        return;
    }
    a = d / 2.0;
    if (a >= 5.0 * u) {
        w = 6.0 * u;
        s = d - a + u;
    } else if (a >= u) {
        w = std::max(0.8 * a, 4.0 * u);
        s = d >= 4.0 * u ? d - a + u : d - a;
    } else {
        a = 0.0;
        w = 0.0;
        s = std::max(d, u);
    }
}

bool CLineStyle::PlaceArrow(const CContourSegment& piece)
{
    if (!piece.IsArc()) {
        const double dx = double(piece.x1) - piece.x0, dy = double(piece.y1) - piece.y0;
        const double length = std::hypot(dx, dy);
        // A zero length keeps the zero vector instead of dividing by it; the size computed next
        // then refuses the mark.
        const CPointD e = length > 0.0 ? CPointD{dx / length, dy / length} : CPointD{dx, dy};
        SetArrowSize(length);
        if (a == 0.0 || w == 0.0 || 1.3 * a > factor * length)
            return false;
        // Puts the tip at factor times the length. A line of 100 with unit 1 has its tip at 75,
        // its base at 60 and its notch at 61. On false the vectors stay as they were.
        P = {piece.x0 + e.x * (factor * length - a), piece.y0 + e.y * (factor * length - a)};
        A = {a * e.x, a * e.y};
        T = {(s + a - length) * e.x, (s + a - length) * e.y};
        W = {-w * e.y, w * e.x};
        return true;
    }
    const CPointD c{piece.cx, piece.cy};
    const CPointD from{piece.x0, piece.y0}, to{piece.x1, piece.y1};
    const bool cw = piece.IsClockwise();
    double sweep = Sweep(from, to, c, cw);
    if (sweep == 0.0)
        sweep = kFullTurn;
    const double r = piece.radius;
    const double length = sweep * r;
    // For an arc the size comes from the stretch up to the tip, not from the whole arc, so the
    // notch offset below subtracts d.
    const double d = factor * length;
    SetArrowSize(d);
    if (a == 0.0 || w == 0.0 || 1.3 * a > factor * d)
        return false;
    const double sense = cw ? -1.0 : 1.0;
    const CPointD rs{from.x - c.x, from.y - c.y};
    const CPointD tipR = Turn(rs, sense * factor * sweep);
    // Steps back from the tip by the angle whose tangent is a / r, in the sense opposite to the
    // arc. The mark itself is straight and follows the chord between these two points.
    const CPointD baseR = Turn(tipR, -sense * AngleOf(r, a));
    P = {c.x + baseR.x, c.y + baseR.y};
    const CPointD chord{tipR.x - baseR.x, tipR.y - baseR.y};
    const double n = std::hypot(chord.x, chord.y);
    const CPointD e = n > 0.0 ? CPointD{chord.x / n, chord.y / n} : chord;
    A = {a * e.x, a * e.y};
    T = {(s + a - d) * e.x, (s + a - d) * e.y};
    W = {-w * e.y, w * e.x};
    return true;
}

std::vector<CPointD> CLineStyle::Polygon() const
{
    return {{P.x + T.x, P.y + T.y}, {P.x + W.x / 2, P.y + W.y / 2}, {P.x + A.x, P.y + A.y}, {P.x - W.x / 2, P.y - W.y / 2}};
}

// --- arcs ----------------------------------------------------------------------

std::vector<CPointD> ArcPolylinePoints(CPointD from, CPointD to, CPointD centre, bool clockwise, double scale)
{
    const CPointD rf{from.x - centre.x, from.y - centre.y};
    const double r = std::hypot(rf.x, rf.y);
    // With scale times radius 112 the step is 1 / sqrt(225), or 1/15 radian, and a quarter turn
    // gets 23 inner points. A zero scale gives steps of one radian; the lower bound of 0 keeps the
    // root real.
    const double step = 1.0 / std::sqrt(1.0 + 2.0 * std::max(scale, 0.0) * r);
    double sweep = Sweep(from, to, centre, clockwise);
    const CPointD rt{to.x - centre.x, to.y - centre.y};
    if (rf.x == rt.x && rf.y == rt.y)
        sweep = kFullTurn;
    std::vector<CPointD> points;
    // A bound on the count keeps a degenerate scale from asking for millions of points.
    const int n = static_cast<int>(std::min(sweep / step, 1e6));
    const double turn = clockwise ? -step : step;
    points.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        // Each point is turned from the start vector, not from its predecessor, so rounding does
        // not add up along the arc.
        const CPointD v = Turn(rf, turn * i);
        points.push_back({centre.x + v.x, centre.y + v.y});
    }
    // The given end is added as it is, so the next segment starts on the same pixel.
    points.push_back(to);
    return points;
}

void DrawArcPolyline(CFieldDrawView& view, CPointD from, CPointD to, CPointD centre, bool clockwise)
{
    // The caller must have moved the current position to `from`, since that point is not among the
    // arc's points.
    fw::DrawSurface& dc = view.DrawDC();
    for (const CPointD& p : ArcPolylinePoints(from, to, centre, clockwise, ViewScale(view))) {
        const fw::Point q = Client(view, p);
        dc.LineTo(q.x, q.y);
    }
}

// --- segments, parts, the contour ---------------------------------------------------

void DrawContourSegment(const CContourSegment& segment, CFieldDrawView& view, const fw::Pen& pen)
{
    DrawScope scope(view, pen);
    fw::DrawSurface& dc = scope.dc();
    CLineStyle mark;
    const double scale = ViewScale(view);
    // A pen width of 0 counts as 1. Width 2 at scale 0.5 makes a unit of 4 world units; a zero
    // scale gives unit 0, for which no mark is placed.
    mark.unit = scale > 0.0 ? std::max(pen.width, 1) / scale : 0.0;
    // The piece: a picked segment stands for its whole chain.
    CContourSegment piece = segment;
    // Walks both ways to the chain's flagged ends, stopping early at a neighbour without a side.
    // Only the copy gets the outer end points; centre, radius and arc sense stay those of the
    // given segment.
    if (segment.m_pSide) {
        const CContourSegment* first = &segment;
        while (!(first->m_nFlags & CContourSegment::ChainStart) && first->m_pPrev && first->m_pPrev->m_pSide)
            first = first->m_pPrev;
        const CContourSegment* last = &segment;
        while (!(last->m_nFlags & CContourSegment::ChainEnd) && last->m_pNext && last->m_pNext->m_pSide)
            last = last->m_pNext;
        piece.x0 = first->x0;
        piece.y0 = first->y0;
        piece.x1 = last->x1;
        piece.y1 = last->y1;
    }
    const CPointD start{piece.x0, piece.y0}, end{piece.x1, piece.y1};
    const fw::Point s = Client(view, start);
    dc.MoveTo(s.x, s.y);
    const bool marked = mark.PlaceArrow(piece);
    const auto fillMark = [&]() {
        std::vector<fw::Point> poly;
        for (const CPointD& p : mark.Polygon())
            poly.push_back(Client(view, p));
        dc.SetBrush(fw::Brush::Solid(pen.color));
        dc.Polygon(poly);
    };
    // Computed in either case but meaningful only when marked is true.
    const CPointD notch{mark.P.x + mark.T.x, mark.P.y + mark.T.y};
    const CPointD tip{mark.P.x + mark.A.x, mark.P.y + mark.A.y};
    if (piece.IsArc()) {
        const CPointD c{piece.cx, piece.cy};
        const bool cw = piece.IsClockwise();
        // The line stops at the notch and resumes at the tip, because under XOR a line running
        // through the filled mark would cancel part of it.
        if (marked) {
            DrawArcPolyline(view, start, mark.P, c, cw);
            const fw::Point p = Client(view, mark.P), n = Client(view, notch);
            dc.MoveTo(p.x, p.y);
            dc.LineTo(n.x, n.y);
            fillMark();
            const fw::Point t = Client(view, tip);
            dc.MoveTo(t.x, t.y);
            DrawArcPolyline(view, tip, end, c, cw);
        } else {
            DrawArcPolyline(view, start, end, c, cw);
        }
        return;
    }
    if (marked) {
        const fw::Point n = Client(view, notch);
        dc.LineTo(n.x, n.y);
        fillMark();
        const fw::Point t = Client(view, tip);
        dc.MoveTo(t.x, t.y);
    }
    const fw::Point e = Client(view, end);
    dc.LineTo(e.x, e.y);
}

void DrawContourRegion(const CContourPart& part, CFieldDrawView& view, const fw::Pen& pen)
{
    if (!part.m_pFirst)
        return;
    const double scale = ViewScale(view);
    std::vector<fw::Point> outline;
    const auto add = [&](CPointD p) { outline.push_back(Client(view, p)); };
    add({part.m_pFirst->x0, part.m_pFirst->y0});
    // Visits each segment, without the chain skipping of the segment form, so the outline follows
    // the mesh edges themselves.
    for (const CContourSegment* s = part.m_pFirst; s; s = s->m_pNext) {
        const CPointD from{s->x0, s->y0}, to{s->x1, s->y1};
        if (!s->IsArc()) {
            add(to);
        } else if (!s->m_pSide) {
            for (const CPointD& p : ArcPolylinePoints(from, to, {s->cx, s->cy}, s->IsClockwise(), scale))
                add(p);
        } else {
            // A picked arc edge: through its mesh nodes in the side's direction.
            const CResultEdge& e = *s->m_pSide->edge;
            const int inner = e.HasNodes() ? e.nodeCount : 0;
            // Side 0 takes the nodes in stored order, the other side backwards: three nodes are
            // visited as 2, 1, 0.
            for (int k = 0; k < inner; ++k)
                add(EdgePoint(e, s->m_pSide->side == 0 ? k : inner - 1 - k));
            add(to);
        }
    }
    fw::DrawSurface& dc = view.DrawDC();
    const int level = dc.Save();
    // The outline is intersected with the clip already in force, so the fill stays inside the area
    // being painted. The rectangle filled below is cut to this shape.
    dc.SelectClipRegion(dc.PolygonRegion(outline), fw::DrawSurface::ClipOp::And);
    dc.SetPen(fw::Pen::Null());
    dc.SetRasterOp(dc.IsPrinting() ? fw::RasterOp::Copy : fw::RasterOp::Xor);
    fw::Rect box = dc.GetClipBox().Normalized();
    // The margin makes the rectangle cover the clip's border pixels; the clip cuts off the excess.
    box.left -= 2;
    box.top -= 2;
    box.right += 2;
    box.bottom += 2;
    dc.FillRect(box, fw::Brush::Solid(pen.color));
    dc.Restore(level);
}

void DrawContourPart(const CContourPart& part, CFieldDrawView& view, const fw::Pen& pen, bool asRegion)
{
    if (asRegion || (part.IsClosed() && part.m_dArea > 0.0)) {
        DrawContourRegion(part, view, pen);
        return;
    }
    for (const CContourSegment* s = part.m_pFirst; s; s = s->m_pNext) {
        DrawContourSegment(*s, view, pen);
        // The call above drew the whole chain, so its other segments are skipped. Drawing a chain
        // of two once per segment would XOR it away again.
        if (s->m_pSide)
            while (!(s->m_nFlags & CContourSegment::ChainEnd) && s->m_pNext && s->m_pNext->m_pSide)
                s = s->m_pNext;
    }
}

void SwitchContourPartForm(CContourPart& part, CFieldDrawView& view, const fw::Pen& pen)
{
    // Erase the form the part had before its closed flag changed, then draw
    // the form it has now.
    part.m_nFlags ^= CContourPart::Closed;
    // The caller has already set the new closed flag and area; the flag is flipped only for this
    // draw and put back below. Without a positive area both draws have the same form and cancel
    // out on screen.
    DrawContourPart(part, view, pen, false);
    part.m_nFlags ^= CContourPart::Closed;
    DrawContourPart(part, view, pen, false);
}

void DrawContourXor(const CContour& contour, CFieldDrawView& view, const fw::Pen& pen)
{
    if (contour.m_nParts == 0)
        return;
    // Once a part is closed and the total area is positive, all parts are filled, those with
    // negative area too. On screen a hole is thereby XORed a second time inside its outer part and
    // appears empty.
    const bool allRegions = (contour.m_nFlags & CContour::SomeClosed) && contour.m_dArea > 0.0;
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p))
        DrawContourPart(*p, view, pen, allRegions);
}
