/*
 * Finds what lies under a point in the field picture: a vertex, an edge, a block or a mesh
 * triangle, and interpolates node values there. The lower helpers turn an edge into points,
 * directions, sectors and rectangles; the block tests walk a boundary ring through
 * ForEachBoundarySegment, and the two pick functions and ShowDoc::HitTest combine these results.
 * Distances are compared in model units, mostly squared, and computed in double although the
 * coordinates are stored as float. The orientation tests rest on the sign of Cross, so triangles
 * must run counter-clockwise. FindElementInBlock and TriangleCornerValues write marks into the
 * mesh halves, while the geometry helpers leave the document unchanged.
 */
#include "postproc/core/Picking.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/NumericHelpers.h"
#include "postproc/core/ShowDoc.h"

namespace {

constexpr double kTwoPiD = 6.283185307179586;

bool IsActive(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }
bool IsCut(const CResultEdge* e) { return e->flags & CResultEdge::Cut; }

// Positive when b lies counter-clockwise of a, zero when the two are parallel or one is null; its
// size is twice the area of the triangle they span.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

const CResultNode* Corner(const CResultMeshSide* h) { return h->end; }

}  // namespace

// Indexes an edge as one polyline: -1 is the start vertex, 0 to nodeCount - 1 are the inner nodes
// and nodeCount is the end vertex. Without nodes every index from 0 up gives the end vertex, so a
// loop over pairs (i, i + 1) from -1 yields one straight segment; with 3 nodes it yields 4.
CPointD EdgePoint(const CResultEdge& e, int i)
{
    if (i < 0)
        return {e.StartVertex()->x, e.StartVertex()->y};
    if (i >= e.nodeCount || !e.HasNodes())
        return {e.EndVertex()->x, e.EndVertex()->y};
    const CResultEdgeNode& n = e.Node(i);
    return {n.x, n.y};
}

// Goes round the ring of sides leaving one vertex and gives the next one whose edge is not cut. It
// answers s itself when there is no next side or the ring comes back to s, which callers use to
// recognise that there is no other way on.
const CResultSide* NextUncut(const CResultSide* s, int edgeCount)
{
    const CResultSide* t = s->next;
    // An edge has two sides, so the step limit covers the whole ring and ends the walk if the
    // links never lead back to s.
    for (int steps = 0; t && t != s && (t->edge->flags & CResultEdge::Cut) && steps < 2 * edgeCount + 2; ++steps)
        t = t->next;
    return t ? t : s;
}

// --- edges and blocks ------------------------------------------------------------

CEdgeDirection EdgeDirectionAt(const CResultSide* side, const CResultVertex* vertex)
{
    const CResultEdge& e = *side->edge;
    CEdgeDirection d;
    if (e.radius != 0.0f) {
        // The tangent is the radius vector turned by 90 degrees: counter-clockwise for side 0,
        // clockwise for side 1. With the centre at (0, 0), radius 2 and the vertex at (2, 0), side
        // 0 leaves along (0, 1) with curvature 0.5 and side 1 along (0, -1) with -0.5. The signed
        // curvature lets PickAtPoint order edges that share a tangent.
        const double rx = static_cast<double>(vertex->x) - e.cx, ry = static_cast<double>(vertex->y) - e.cy;
        if (side->side == 0) {
            d.dx = -ry;
            d.dy = rx;
            d.curvature = 1.0 / e.radius;
        } else {
            d.dx = ry;
            d.dy = -rx;
            d.curvature = -1.0 / e.radius;
        }
    } else {
        d.dx = static_cast<double>(side->end->x) - vertex->x;
        d.dy = static_cast<double>(side->end->y) - vertex->y;
    }
    // Unit length matters to PickAtPoint, which adds two directions to find the middle between
    // them. A zero-length edge keeps its null direction.
    const double len = std::hypot(d.dx, d.dy);
    if (len > 0.0) {
        d.dx /= len;
        d.dy /= len;
    }
    return d;
}

// Tests only the span of the edge, not the distance from it: for a straight edge the foot of the
// perpendicular must fall between the ends, for an arc the point must lie in the sector swept
// counter-clockwise from start to end. Both limits are included.
bool ArcSectorContains(const CResultEdge& e, double x, double y)
{
    const CResultVertex* a = e.StartVertex();
    const CResultVertex* b = e.EndVertex();
    if (e.radius == 0.0f) {
        const double dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
        const double t = dx * (x - a->x) + dy * (y - a->y);
        return t >= 0.0 && t <= dx * dx + dy * dy;
    }
    const double ax = a->x - static_cast<double>(e.cx), ay = a->y - static_cast<double>(e.cy);
    const double bx = b->x - static_cast<double>(e.cx), by = b->y - static_cast<double>(e.cy);
    const double qx = x - e.cx, qy = y - e.cy;
    const bool afterStart = Cross(ax, ay, qx, qy) >= 0.0;
    const bool beforeEnd = Cross(qx, qy, bx, by) >= 0.0;
    // A positive cross product means a sweep below 180 degrees, where both conditions must hold.
    // For a larger sweep one is enough: from (1, 0) to (0, -1), 270 degrees, the point (-1, 0)
    // passes, while (1, -1) fails both and is outside.
    if (Cross(ax, ay, bx, by) > 0.0)
        return afterStart && beforeEnd;
    return afterStart || beforeEnd;
}

CRect2f EdgeBoundingRect(const CResultEdge& e)
{
    const CResultVertex* a = e.StartVertex();
    const CResultVertex* b = e.EndVertex();
    CRect2f r(std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x), std::max(a->y, b->y));
    if (e.radius != 0.0f) {
        const float rad = std::fabs(e.radius);
        // An arc can bulge beyond the box of its ends, but only at the circle's leftmost,
        // rightmost, lowest or highest point. For the half circle from (1, 0) to (-1, 0) about the
        // origin the box of the ends is flat; (0, 1) lies in the sector and raises y1 to 1, while
        // (0, -1) is rejected.
        const CPointF extremes[4] = {{e.cx - rad, e.cy}, {e.cx + rad, e.cy}, {e.cx, e.cy - rad}, {e.cx, e.cy + rad}};
        for (const CPointF& p : extremes)
            if (ArcSectorContains(e, p.x, p.y)) {
                r.x0 = std::min(r.x0, p.x);
                r.y0 = std::min(r.y0, p.y);
                r.x1 = std::max(r.x1, p.x);
                r.y1 = std::max(r.y1, p.y);
            }
    }
    return r;
}

// Sums twice the signed area with the shoelace formula over the chords and corrects each arc by
// its circular segment. The sign follows the direction of the boundary walk, so a caller that
// compares sizes has to take the absolute value.
long double BlockArea(const CResultBlock& block, int edgeCount)
{
    long double sum = 0.0L;
    ForEachBoundarySide(block, edgeCount, [&](const CResultSide* s) {
        const CResultVertex* a = StartVertex(s);
        const CResultVertex* b = s->end;
        sum += Cross(a->x, a->y, b->x, b->y);
        const CResultEdge& e = *s->edge;
        if (e.radius != 0.0f) {
            const double wx = a->x - static_cast<double>(e.cx), wy = a->y - static_cast<double>(e.cy);
            const double ux = b->x - static_cast<double>(e.cx), uy = b->y - static_cast<double>(e.cy);
            double t = AngleOf(wx * ux + wy * uy, Cross(wx, wy, ux, uy));
            // Side 1 runs the arc clockwise, so its sweep is the negative remainder of the full
            // turn.
            if (s->side == 1)
                t -= kTwoPiD;
            const double r = e.radius;
            // Twice the sector minus twice the triangle under the chord. A half disc of radius 1
            // about the origin gets 0 from its chords and pi from the arc, so the area is pi / 2.
            sum += r * r * t - Cross(wx, wy, ux, uy);
        }
        return true;
    });
    return sum / 2.0L;
}

// Follows an edge past auxiliary vertices in both directions, so that pieces divided by such
// vertices appear as one edge with its two real ends.
CMergedEdge MergedEdge(const CResultEdge& edge, int edgeCount)
{
    CMergedEdge m;
    m.edge = &edge;
    for (int i = 0; i < 2; ++i) {
        const CResultSide* s = &edge.side[i];
        // The step limit ends the walk on a closed loop made up of auxiliary vertices only.
        for (int steps = 0; s->end && (s->end->flags & CResultVertex::Auxiliary) && steps < edgeCount; ++steps) {
            // The twin leaves the vertex just reached, so its uncut neighbour in the ring is the
            // side that carries on.
            const CResultSide* twin = Twin(s);
            const CResultSide* t = NextUncut(twin, edgeCount);
            if (t == twin)
                break;  // no way on round the vertex
            s = t;
        }
        m.end[i] = s->end;
        // The twin of the last side starts at end[i] and leads back towards the edge; it is stored
        // under the opposite index.
        m.back[1 - i] = const_cast<CResultSide*>(Twin(s));
    }
    return m;
}

namespace {

// Calls f(p, q) for each segment of the block's boundary ring (the node
// polylines of its active edges) until f answers false.  Nothing, and false,
// for a block without boundary or, when the block has results, for a point
// farther than `margin` outside its rectangle.
template <typename F>
bool ForEachBoundarySegment(const CResultBlock& block, double x, double y, double margin, int edgeCount, F f)
{
    if (!block.start || (block.owner && !block.owner->start))
        return false;
    // The rectangle is used only for an active block with a non-empty one. The margin keeps points
    // just outside it in play for a distance query; a containment query passes 0.
    if (IsActive(&block) && !block.rect.IsEmpty() &&
        (x < block.rect.x0 - margin || x > block.rect.x1 + margin || y < block.rect.y0 - margin ||
         y > block.rect.y1 + margin))
        return false;
    ForEachBoundarySide(block, edgeCount, [&](const CResultSide* s) {
        const CResultEdge& e = *s->edge;
        if (!(e.flags & CResultEdge::Active))
            return true;
        const int inner = e.HasNodes() ? e.nodeCount : 0;
        for (int i = -1; i < inner; ++i)
            if (!f(EdgePoint(e, i), EdgePoint(e, i + 1)))
                return false;
        return true;
    });
    // True says that the ring was walked, even if f stopped it early; callers learn the reason for
    // a stop from their own captured variables.
    return true;
}

}  // namespace

// Answers 1 inside, 0 on the boundary and -1 outside or when there is no ring to walk. It moves
// the point to the origin and counts the segments that cross the ray towards +x; an odd count
// means inside.
int BlockContainsPoint(const CResultBlock& block, double x, double y, int edgeCount)
{
    int crossings = 0;
    bool onBoundary = false;
    const bool walked = ForEachBoundarySegment(block, x, y, 0.0, edgeCount, [&](const CPointD& p, const CPointD& q) {
        CPointD a{p.x - x, p.y - y}, b{q.x - x, q.y - y};
        // With a as the lower end, the sign of c below depends only on which side of the point the
        // crossing lies.
        if (b.y < a.y)
            std::swap(a, b);
        if (a.y * b.y > 0.0)
            return true;
        // A segment whose lower end is level with the point is not counted, one whose upper end is
        // level is. A ring passing upwards through a vertex on the ray is thus counted once, and a
        // peak touching the ray twice, which leaves the parity unchanged.
        if (a.y == 0.0) {
            if (a.x == 0.0 || (b.y == 0.0 && a.x * b.x <= 0.0)) {
                onBoundary = true;
                return false;
            }
            return true;
        }
        // The crossing lies at x = c / (b.y - a.y) with a positive divisor, so the sign of c is
        // enough. For a = (2, -1) and b = (2, 3), c is 8 and the crossing is at x = 2, to the
        // right of the point.
        const double c = b.y * a.x - b.x * a.y;
        if (c > 0.0) {
            ++crossings;
        } else if (c == 0.0) {
            onBoundary = true;
            return false;
        }
        return true;
    });
    if (!walked)
        return -1;
    if (onBoundary)
        return 0;
    return crossings % 2 ? 1 : -1;
}

// Measures to the node polylines, not to the exact arcs. The result is infinity when no segment
// was visited, which includes a point more than the tolerance outside an active block's rectangle.
double BlockBoundaryDistance(const CResultBlock& block, double x, double y, int edgeCount, double tolerance)
{
    double best2 = std::numeric_limits<double>::infinity();  // squared
    ForEachBoundarySegment(block, x, y, tolerance, edgeCount, [&](const CPointD& p, const CPointD& q) {
        const CPointD n = NearestOnSegment(p.x, p.y, q.x, q.y, x, y);
        best2 = std::min(best2, (n.x - x) * (n.x - x) + (n.y - y) * (n.y - y));
        return true;
    });
    return std::sqrt(best2);
}

CPointD NearestOnSegment(double ax, double ay, double bx, double by, double x, double y)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // The negated test also catches a not-a-number length, so the division below never sees a zero
    // or invalid divisor.
    if (!(len2 > 0.0))
        return {ax, ay};
    // For the segment (0, 0) to (4, 0) and the point (6, 3), t is 24 / 16 = 1.5, clamped to 1,
    // which gives the end (4, 0).
    const double t = std::clamp((dx * (x - ax) + dy * (y - ay)) / len2, 0.0, 1.0);
    return {ax + t * dx, ay + t * dy};
}

bool SegmentNearPoint(CPointF& point, float x1, float y1, float x2, float y2, double tolerance, bool snap)
{
    const double d1x = static_cast<double>(x1) - point.x, d1y = static_cast<double>(y1) - point.y;
    const double d2x = static_cast<double>(x2) - point.x, d2y = static_cast<double>(y2) - point.y;
    if ((d1x > tolerance && d2x > tolerance) || (d1x < -tolerance && d2x < -tolerance) ||
        (d1y > tolerance && d2y > tolerance) || (d1y < -tolerance && d2y < -tolerance))
        return false;
    // Passes only points inside or on the circle that has the segment as its diameter. The
    // accepted band therefore narrows towards the ends: on a segment of length 10, a point above x
    // = 1 may be at most 3 away whatever the tolerance.
    if (d1x * d2x + d1y * d2y > 0.0)
        return false;
    const double ex = d2x - d1x, ey = d2y - d1y;
    const double h = ey * d1x - ex * d1y;
    const double e2 = ex * ex + ey * ey;
    // h squared over e2 is the squared distance from the line; multiplying out avoids dividing by
    // zero for a segment of no length.
    if (h * h > e2 * tolerance * tolerance)
        return false;
    // The circle test above already puts the foot between the ends, so t needs no clamping.
    if (snap && e2 > 0.0) {
        const double t = ((point.x - static_cast<double>(x1)) * ex + (point.y - static_cast<double>(y1)) * ey) / e2;
        point = CPointF(static_cast<float>(x1 + t * ex), static_cast<float>(y1 + t * ey));
    }
    return true;
}

// Takes the first segment within tolerance, counted from the start vertex, not the nearest one.
// The point is moved only on a hit with snap set.
bool EdgeNearPoint(const CResultEdge& e, CPointF& point, double tolerance, bool snap)
{
    const int inner = e.HasNodes() ? e.nodeCount : 0;
    for (int i = -1; i < inner; ++i) {
        const CPointD a = EdgePoint(e, i), b = EdgePoint(e, i + 1);
        if (SegmentNearPoint(point, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                             static_cast<float>(b.y), tolerance, snap))
            return true;
    }
    // The segment test narrows towards segment ends, so points beside an inner node can slip
    // through; this second pass catches them.
    if (e.HasNodes())
        for (int i = 0; i < e.nodeCount; ++i) {
            const CResultEdgeNode& n = e.Node(i);
            if (std::hypot(static_cast<double>(n.x) - point.x, static_cast<double>(n.y) - point.y) < tolerance) {
                if (snap)
                    point = CPointF(n.x, n.y);
                return true;
            }
        }
    return false;
}

// --- mesh elements ---------------------------------------------------------------

CResultMeshSide* FindElementInBlock(ShowDoc& doc, CResultBlock& block, double x, double y)
{
    if (block.meshEdges.empty())
        return nullptr;
    // The corner coordinates are read below, so the geometry has to be loaded first.
    doc.LoadElementGeometry(block);
    // The marks live in the mesh itself and may be left from an earlier search, so both halves of
    // every edge are reset before use.
    for (CResultMeshEdge& e : block.meshEdges) {
        e.half[0].flags &= static_cast<std::uint8_t>(~kHalfVisitMark);
        e.half[1].flags &= static_cast<std::uint8_t>(~kHalfVisitMark);
    }
    const std::size_t boundary = std::min<std::size_t>(block.meshEdges.size(), static_cast<std::size_t>(std::max<int>(block.boundaryCount, 0)));
    // The second half of each of the first boundaryCount edges is excluded beforehand, so that no
    // element walk starts from it.
    for (std::size_t i = 0; i < boundary; ++i)
        block.meshEdges[i].half[1].flags |= kHalfVisitMark;
    for (CResultMeshEdge& e : block.meshEdges)
        for (CResultMeshSide& h : e.half) {
            if (h.flags & kHalfVisitMark)
                continue;
            CResultMeshSide* h1 = NextInElement(&h);
            CResultMeshSide* h2 = NextInElement(h1);
            // Marking all three halves makes sure that each triangle is tested once, not once per
            // side.
            h.flags |= kHalfVisitMark;
            h1->flags |= kHalfVisitMark;
            h2->flags |= kHalfVisitMark;
            const CResultNode* c[3] = {Corner(&h), Corner(h1), Corner(h2)};
            double d[3][2];
            for (int k = 0; k < 3; ++k) {
                d[k][0] = c[k]->x - x;
                d[k][1] = c[k]->y - y;
            }
            // Points on a side count as inside, so on a shared side the triangle met first wins.
            // PointInTriangle settles that case differently.
            if (Cross(d[0][0], d[0][1], d[1][0], d[1][1]) >= 0.0 && Cross(d[1][0], d[1][1], d[2][0], d[2][1]) >= 0.0 &&
                Cross(d[2][0], d[2][1], d[0][0], d[0][1]) >= 0.0)
                return &h;
        }
    return nullptr;
}

// Strict inside test with a rule for the sides, so that a point within a side shared by two
// triangles belongs to just one of them.
bool PointInTriangle(const CResultMeshSide* element, double x, double y)
{
    const CResultMeshSide* h1 = NextInElement(element);
    const CResultMeshSide* h2 = NextInElement(h1);
    const CResultNode* c[3] = {Corner(element), Corner(h1), Corner(h2)};
    double d[3][2];
    for (int k = 0; k < 3; ++k) {
        d[k][0] = c[k]->x - x;
        d[k][1] = c[k]->y - y;
    }
    double cr[3];
    for (int k = 0; k < 3; ++k)
        cr[k] = Cross(d[k][0], d[k][1], d[(k + 1) % 3][0], d[(k + 1) % 3][1]);
    if (cr[0] < 0.0 || cr[1] < 0.0 || cr[2] < 0.0)
        return false;
    if (cr[0] > 0.0 && cr[1] > 0.0 && cr[2] > 0.0)
        return true;
    for (int k = 0; k < 3; ++k)
        if (cr[k] == 0.0) {
            const CResultNode* a = c[k];
            const CResultNode* b = c[(k + 1) % 3];
            // A side belongs to the triangle in which it runs towards smaller x, or towards
            // smaller y when vertical. The side from (2, 0) to (0, 0) is accepted; the neighbour
            // runs it from (0, 0) to (2, 0) and refuses.
            return a->x > b->x || (a->x == b->x && a->y > b->y);
        }
    return false;  // NaN coordinates
}

std::array<CTriangleCorner, 3> TriangleCornerValues(const ShowDoc& doc, const CEvaluation& ev, CResultMeshSide* element,
                                                    int slot)
{
    std::array<CTriangleCorner, 3> corners;
    CResultMeshSide* h = element;
    for (CTriangleCorner& c : corners) {
        // All three halves are marked as drawn, so whichever half a caller reaches next shows that
        // this triangle was handled.
        h->flags |= kHalfDrawnMark;
        const CResultNode& n = *Corner(h);
        c = {n.x, n.y, static_cast<float>(doc.GetQuantity(ev, slot, n))};
        h = NextInElement(h);
    }
    return corners;
}

// Sorts exactly three corners by ascending value. The first two swaps bring the smallest to the
// front, the last orders the rest: 3, 1, 2 becomes 2, 1, 3 and then 1, 2, 3.
void SortTriangleByValue(CTriangleCorner* c)
{
    if (c[0].value > c[2].value)
        std::swap(c[0], c[2]);
    if (c[0].value > c[1].value)
        std::swap(c[0], c[1]);
    if (c[1].value > c[2].value)
        std::swap(c[1], c[2]);
}

// Interpolates every node float linearly from the three corners. A point outside the triangle is
// not refused; its values are extrapolated.
CResultNode InterpolateInTriangle(const CResultMeshSide* element, double x, double y)
{
    const CResultMeshSide* h1 = NextInElement(element);
    const CResultMeshSide* h2 = NextInElement(h1);
    const CResultNode& n0 = *Corner(element);
    const CResultNode& n1 = *Corner(h1);
    const CResultNode& n2 = *Corner(h2);
    const double ax = static_cast<double>(n1.x) - n0.x, ay = static_cast<double>(n1.y) - n0.y;
    const double bx = static_cast<double>(n2.x) - n0.x, by = static_cast<double>(n2.y) - n0.y;
    const double qx = x - n0.x, qy = y - n0.y;
    const double det = Cross(ax, ay, bx, by);
    CResultNode r;
    r.x = static_cast<float>(x);
    r.y = static_cast<float>(y);
    // A triangle without area has no weights, so the values of the first corner are taken as they
    // are.
    if (!(det != 0.0) || !std::isfinite(det)) {
        for (int i = 0; i < kNodeFloats; ++i)
            r.f[i] = n0.f[i];
        return r;
    }
    // Barycentric weights of corners 1 and 2.
    const double w2 = Cross(ax, ay, qx, qy) / det, w1 = -Cross(bx, by, qx, qy) / det;
    for (int i = 0; i < kNodeFloats; ++i)
        r.f[i] = static_cast<float>(n0.f[i] + w2 * (static_cast<double>(n2.f[i]) - n0.f[i]) +
                                    w1 * (static_cast<double>(n1.f[i]) - n0.f[i]));
    return r;
}

// --- picking ----------------------------------------------------------------------

CResultEdge* PickAtPoint(ShowDoc& doc, double x, double y, double tolerance)
{
    // Holds a squared distance shared by the edge and vertex passes, so a vertex replaces an edge
    // only when it is strictly closer.
    double best = std::numeric_limits<double>::max();
    CResultEdge* result = nullptr;
    for (int i = 0; i < doc.EdgeCount(); ++i) {
        CResultEdge& e = *doc.EdgeAt(i);
        if (IsCut(&e) || !e.StartVertex() || !e.EndVertex())
            continue;
        double d2;
        if (e.radius == 0.0f) {
            const CResultVertex* s = e.StartVertex();
            const CResultVertex* t = e.EndVertex();
            const double dx = static_cast<double>(t->x) - s->x, dy = static_cast<double>(t->y) - s->y;
            const double vx = x - s->x, vy = y - s->y;
            const double dot = dx * vx + dy * vy, len2 = dx * dx + dy * dy;
            // Beyond its ends an edge is left to the vertex pass, since its infinite line could be
            // closer than the edge itself.
            if (!(dot >= 0.0 && dot <= len2) || len2 == 0.0)
                continue;
            const double c = vx * dy - vy * dx;
            d2 = c * c / len2;
        } else {
            if (!ArcSectorContains(e, x, y))
                continue;
            const double r = std::hypot(x - e.cx, y - e.cy) - std::fabs(static_cast<double>(e.radius));
            d2 = r * r;
        }
        if (d2 < best) {
            best = d2;
            result = &e;
        }
    }
    CResultVertex* nearest = nullptr;
    for (CResultVertex& v : doc.Vertices()) {
        if (!v.side || IsCut(v.side->edge))
            continue;
        const double d2 = (x - v.x) * (x - v.x) + (y - v.y) * (y - v.y);
        if (d2 < best) {
            best = d2;
            nearest = &v;
        }
    }
    if (nearest) {
        const double vx = x - nearest->x, vy = y - nearest->y;
        const CResultSide* first = nearest->side;
        const CResultSide* prev = first;
        const CResultSide* next = NextUncut(prev, doc.EdgeCount());
        CEdgeDirection p = EdgeDirectionAt(prev, nearest), n = EdgeDirectionAt(next, nearest);
        // Steps on while the next side lies less than 180 degrees clockwise of the previous one,
        // and stops at the wide gap. The point lies in that gap, because otherwise it would be
        // closer to an edge than to the vertex. With equal or opposite directions the curvature
        // decides.
        for (int steps = 0; steps < 2 * doc.EdgeCount() + 2; ++steps) {
            const double turn = p.dy * n.dx - p.dx * n.dy;
            if (next == first || !(turn > 0.0 || (turn == 0.0 && n.curvature < p.curvature)))
                break;
            prev = next;
            p = n;
            next = NextUncut(prev, doc.EdgeCount());
            n = EdgeDirectionAt(next, nearest);
        }
        // Compares the point with the middle of the gap to choose the bordering edge at the
        // smaller angle. With p = (1, 0), n = (0, 1) and the point at (-1, -2) from the vertex,
        // the sum is 2 - 1 = 1, so the edge along p is taken.
        const double side = (p.dy * vx - p.dx * vy) + (n.dy * vx - n.dx * vy);
        result = side > 0.0 ? prev->edge : next->edge;
    }
    // A tolerance of 0 means no limit: the closest edge is returned however far away it is.
    if (tolerance != 0.0 && tolerance * tolerance < best)
        return nullptr;
    return result;
}

// Active blocks come first, and the first one that contains the point or has it on its boundary
// wins. Only if there is none are the inactive blocks searched.
CResultBlock* PickBlockAtPoint(ShowDoc& doc, double x, double y)
{
    for (int i = 0; i < doc.BlockCount(); ++i) {
        CResultBlock* b = doc.BlockAt(i);
        if (IsActive(b) && BlockContainsPoint(*b, x, y, doc.EdgeCount()) != -1)
            return b;
    }
    CResultBlock* smallest = nullptr;
    long double area = 0.0L;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        CResultBlock* b = doc.BlockAt(i);
        if (IsActive(b) || !b->start || b->owner == doc.OuterBlock())
            continue;
        if (BlockContainsPoint(*b, x, y, doc.EdgeCount()) == -1)
            continue;
        // Inactive blocks may lie inside one another, so the smallest area picks the innermost;
        // the absolute value removes the effect of the walking direction.
        const long double a = std::fabs(BlockArea(*b, doc.EdgeCount()));
        if (!smallest || a < area) {
            smallest = b;
            area = a;
        }
    }
    return smallest;
}

// Tries vertices, edges, active blocks and then inactive blocks without owner, and returns the
// first match in storage order rather than the nearest. Snapping moves the point for vertices and
// edges only. Unlike PickAtPoint it also accepts cut edges, with their own tolerance.
CHitResult ShowDoc::HitTest(CPointF& point, double tolerance, double auxTolerance, bool snap)
{
    CHitResult hit;
    for (CResultVertex& v : m_pVertices) {
        if (!(v.flags & CResultVertex::Active))
            continue;
        const double tol = (v.flags & CResultVertex::Auxiliary) ? auxTolerance : tolerance;
        // The doubled radius lets a vertex win over the edges that meet in it, which would
        // otherwise cover it.
        if (std::hypot(static_cast<double>(point.x) - v.x, static_cast<double>(point.y) - v.y) < 2.0 * tol) {
            if (snap)
                point = CPointF(v.x, v.y);
            return {CHitResult::Vertex, &v};
        }
    }
    for (int i = 0; i < m_nEdges; ++i) {
        CResultEdge& e = *EdgeAt(i);
        if (!(e.flags & CResultEdge::Active))
            continue;
        if (EdgeNearPoint(e, point, IsCut(&e) ? auxTolerance : tolerance, snap))
            return {CHitResult::Edge, &e};
    }
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock* b = BlockAt(i);
        if (IsActive(b) && BlockContainsPoint(*b, point.x, point.y, m_nEdges) >= 0)
            return {CHitResult::Block, b};
    }
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock* b = BlockAt(i);
        if (!IsActive(b) && b->start && !b->owner && BlockContainsPoint(*b, point.x, point.y, m_nEdges) >= 0)
            return {CHitResult::Block, b};
    }
    return hit;
}
