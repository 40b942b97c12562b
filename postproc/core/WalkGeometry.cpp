// Walk geometry: distances, sweeps, directions and crossings.
#include "postproc/core/WalkGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Positive when b lies counter-clockwise from a, zero when they are parallel; the side and sweep
// tests below rest on this sign.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool SamePoint(float ax, float ay, float bx, float by) { return ax == bx && ay == by; }

}  // namespace

CContourSegment StraightSegment(CPointF a, CPointF b)
{
    CContourSegment s;
    s.x0 = a.x;
    s.y0 = a.y;
    s.x1 = b.x;
    s.y1 = b.y;
    return s;
}

double DistanceToSegment(double x, double y, const CContourSegment& s)
{
    if (s.IsArc()) {
        if (IsInArcSweep(x, y, s))
            return std::fabs(std::hypot(x - s.cx, y - s.cy) - s.radius);
        return std::min(std::hypot(x - s.x0, y - s.y0), std::hypot(x - s.x1, y - s.y1));
    }
    // Measured from the end point towards the start. For (0, 0) to (10, 0) and the point (4, 3),
    // dq is 60 and dd 100, so the foot lies inside and the distance is 30 / 10 = 3. A segment of
    // no length takes the end point, which avoids dividing by zero.
    const double dx = static_cast<double>(s.x0) - s.x1, dy = static_cast<double>(s.y0) - s.y1;
    const double qx = x - s.x1, qy = y - s.y1;
    const double dq = dx * qx + dy * qy, dd = dx * dx + dy * dy;
    if (dq < 0.0 || dd == 0.0)
        return std::hypot(qx, qy);
    if (dq > dd)
        return std::hypot(x - s.x0, y - s.y0);
    return std::fabs(Cross(dx, dy, qx, qy)) / std::sqrt(dd);
}

bool IsInArcSweep(double x, double y, const CContourSegment& arc)
{
    if (!arc.IsArc())
        return false;
    const double o = arc.IsClockwise() ? -1.0 : 1.0;
    const double sx = arc.x0 - arc.cx, sy = arc.y0 - arc.cy;
    const double ex = arc.x1 - arc.cx, ey = arc.y1 - arc.cy;
    const double qx = x - arc.cx, qy = y - arc.cy;
    const double a = Cross(sx, sy, qx, qy) * o, b = Cross(sx, sy, ex, ey) * o, d = Cross(qx, qy, ex, ey) * o;
    // A positive b is a sweep below half a turn, and the point must lie between start and end.
    // Otherwise only the wedge left out of the sweep is refused. The counter-clockwise quarter
    // from (1, 0) to (0, 1) about the origin holds the direction (1, 1); with the same ends run
    // clockwise, a, b and d are all -1 and it is outside. Coinciding ends act as a full circle.
    if (b > 0.0)
        return a >= 0.0 && d >= 0.0;
    return !(a < 0.0 && d < 0.0);
}

CWalkDirection SegmentDirectionAt(const CContourSegment& s, CPointF p)
{
    CWalkDirection d;
    if (!s.IsArc()) {
        d.dx = s.x1 - p.x;
        d.dy = s.y1 - p.y;
        return d;
    }
    const int sense = s.IsClockwise() ? -1 : 1;
    // The radius vector turned by a quarter: at (2, 0) on a circle about the origin this gives (0,
    // 2) counter-clockwise and (0, -2) clockwise.
    d.dx = static_cast<float>(sense * (s.cy - p.y));
    d.dy = static_cast<float>(sense * (p.x - s.cx));
    d.sign = sense;
    d.radius = s.radius;
    return d;
}

int LineIntersection(const CContourSegment& a, const CContourSegment& b, CPointD& out)
{
    if (a.IsArc() || b.IsArc())
        return 0;
    if (SamePoint(a.x0, a.y0, b.x0, b.y0) || SamePoint(a.x0, a.y0, b.x1, b.y1) || SamePoint(a.x1, a.y1, b.x0, b.y0) ||
        SamePoint(a.x1, a.y1, b.x1, b.y1))
        return 0;
    const double dx = double(a.x1) - a.x0, dy = double(a.y1) - a.y0;
    const double s0 = Cross(dx, dy, double(b.x0) - a.x0, double(b.y0) - a.y0);
    const double s1 = Cross(dx, dy, double(b.x1) - a.x0, double(b.y1) - a.y0);
    // An end of b that only touches a's line has side 0 and gives no crossing. For a from (0, 0)
    // to (10, 0) and b from (4, -2) to (4, 2) the sides are -20 and 20, and t becomes 16 / 40 =
    // 0.4.
    if (!((s0 > 0.0 && s1 < 0.0) || (s0 < 0.0 && s1 > 0.0)))
        return 0;
    const double ex = double(b.x1) - b.x0, ey = double(b.y1) - b.y0;
    const double den = Cross(dx, dy, ex, ey);
    if (den == 0.0)
        return 0;
    const double t = Cross(double(b.x0) - a.x0, double(b.y0) - a.y0, ex, ey) / den;
    if (!(t > 0.0 && t <= 1.0))
        return 0;
    out = {a.x0 + t * dx, a.y0 + t * dy};
    return 1;
}

int ArcLineIntersection(const CContourSegment& a, const CContourSegment& b, double tolerance, CPointD out[2])
{
    if (a.IsArc() == b.IsArc())
        return 0;
    const CContourSegment& arc = a.IsArc() ? a : b;
    const CContourSegment& line = a.IsArc() ? b : a;
    const bool startShared = SamePoint(line.x0, line.y0, arc.x0, arc.y0) || SamePoint(line.x0, line.y0, arc.x1, arc.y1);
    const bool endShared = SamePoint(line.x1, line.y1, arc.x0, arc.y0) || SamePoint(line.x1, line.y1, arc.x1, arc.y1);
    if (startShared && endShared)
        return 0;
    const double dx = double(line.x1) - line.x0, dy = double(line.y1) - line.y0;
    const double dd = dx * dx + dy * dy;
    if (dd == 0.0)
        return 0;
    const double wx = double(arc.cx) - line.x0, wy = double(arc.cy) - line.y0;
    const double r = arc.radius;
    const double cr = Cross(wx, wy, dx, dy);
    // The squared radius less the squared distance of the centre from the line. For a line (0, 0)
    // to (10, 0), centre (5, 3) and radius 5 it is 25 - 9 = 16; mid is then 0.5 and h 0.4, giving
    // x = 1 and 9.
    const double disc = r * r - cr * cr / dd;
    const double mid = (wx * dx + wy * dy) / dd;
    double roots[2];
    int n = 0;
    if (disc < -r * tolerance) {
        return 0;
    } else if (disc <= r * tolerance) {
        if (startShared || endShared)
            return 0;
        roots[n++] = mid;
    } else {
        const double h = std::sqrt(disc / dd);
        roots[n++] = mid - h;
        roots[n++] = mid + h;
        if (startShared) {
            roots[0] = roots[1];  // the root farther from t = 0
            n = 1;
        } else if (endShared) {
            n = 1;  // the root farther from t = 1
        }
    }
    int found = 0;
    for (int i = 0; i < n; ++i) {
        const double t = roots[i];
        if (t < 0.0 || t > 1.0)
            continue;
        const CPointD p{line.x0 + t * dx, line.y0 + t * dy};
        // The roots belong to the full circle, so hits outside the arc's sweep are dropped.
        if (!IsInArcSweep(p.x, p.y, arc))
            continue;
        out[found++] = p;
    }
    return found;
}

int SegmentPieceIntersections(const CContourSegment& s, const CContourSegment& piece, double tolerance, CPointD out[2])
{
    // Two arcs also come this way and give 0; the tolerance matters only for an arc with a line.
    if (s.IsArc() || piece.IsArc())
        return ArcLineIntersection(s, piece, tolerance, out);
    return LineIntersection(s, piece, out[0]);
}
