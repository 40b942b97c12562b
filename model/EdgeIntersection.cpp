// CModelDoc::IntersectEdges: where two edges cross.
//
// Tolerance bands (tol = the document's coincidence tolerance): a line that
// misses a circle by less than tol, or two circles that miss or overlap each
// other by less than tol, touch in one point; farther apart they do not
// meet, deeper in they cross twice.  End vertices that the edges share are
// not crossings: the crossing nearest to a shared vertex is that vertex.
#include <cmath>

#include "model/EdgeGeometry.h"
#include "model/ModelDoc.h"

namespace {

bool SharesVertex(const CModelEdge* e, const CModelVertex* v)
{
    return StartVertex(e) == v || EndVertex(e) == v;
}

bool InSpanOf(const CModelEdge* arc, const CPointD& p)
{
    const CPointD c = CentreOf(arc);
    return InArcSpan(PosOf(StartVertex(arc)) - c, PosOf(EndVertex(arc)) - c, p - c);
}

int IntersectLines(const CModelEdge* e1, const CModelEdge* e2, CPointF points[2])
{
    if (SharesVertex(e2, StartVertex(e1)) || SharesVertex(e2, EndVertex(e1)))
        return 0;
    const CPointD A1 = PosOf(StartVertex(e1));
    const CPointD D1 = PosOf(EndVertex(e1)) - A1;
    const CPointD A2 = PosOf(StartVertex(e2)) - A1;
    const CPointD B2 = PosOf(EndVertex(e2)) - A1;
    const double o = Cross(A2, D1);
    const double t = Cross(B2, D1);
    if (!((o > 0.0 && t < 0.0) || (o < 0.0 && t > 0.0)))
        return 0;
    const double u = Cross(A2, B2) / (o - t);
    if (!(u > 0.0 && u < 1.0))
        return 0;
    points[0] = CPointF(A1 + D1 * u);
    return 1;
}

int IntersectLineArc(const CModelEdge* line, const CModelEdge* arc, double tol, CPointF points[2])
{
    const CModelVertex* a = StartVertex(line);
    const CModelVertex* b = EndVertex(line);
    const bool sharesA = SharesVertex(arc, a);
    const bool sharesB = SharesVertex(arc, b);
    if (sharesA && sharesB)
        return 0;
    const CPointD A = PosOf(a);
    const CPointD D = PosOf(b) - A;
    const CPointD c = CentreOf(arc);
    const double r = arc->fRadius;
    const double dd = Norm2(D);
    const double cr = Cross(c - A, D);
    const double g = r * r - cr * cr / dd;  // r^2 minus the squared distance centre-line
    const double m = Dot(c - A, D) / dd;    // parameter of the foot of the centre
    if (g < -r * tol)
        return 0;
    double first;
    int n = 0;
    if (g > r * tol) {
        const double s = std::sqrt(g / dd);
        if (sharesA || sharesB) {
            // Keep only the crossing farther from the shared end.
            const double at = sharesA ? 0.0 : 1.0;
            first = std::fabs(m - s - at) > std::fabs(m + s - at) ? m - s : m + s;
        } else {
            first = m - s;
            const double second = m + s;
            const CPointD p = A + D * second;
            if (second >= 0.0 && second <= 1.0 && InSpanOf(arc, p)) {
                points[1] = CPointF(p);
                n = 1;
            }
        }
    } else {
        if (sharesA || sharesB)
            return 0;
        first = m;  // tangent within the tolerance
    }
    const CPointD p = A + D * first;
    if (first >= 0.0 && first <= 1.0 && InSpanOf(arc, p)) {
        points[0] = CPointF(p);
        return n + 1;
    }
    if (n == 1)
        points[0] = points[1];
    return n;
}

int IntersectArcs(const CModelEdge* e1, const CModelEdge* e2, double tol, CPointF points[2])
{
    const CModelVertex* shared = nullptr;
    const bool sharesA = SharesVertex(e2, StartVertex(e1));
    const bool sharesB = SharesVertex(e2, EndVertex(e1));
    if (sharesA && sharesB)
        return 0;
    if (sharesA)
        shared = StartVertex(e1);
    else if (sharesB)
        shared = EndVertex(e1);
    const CPointD c1 = CentreOf(e1);
    const CPointD c2 = CentreOf(e2);
    const double r1 = e1->fRadius;
    const double r2 = e2->fRadius;
    const CPointD D = c2 - c1;
    const double L = Norm2(D);
    const double M = std::sqrt(L);
    if (M <= tol || M > r1 + r2 + tol || M < std::fabs(r1 - r2) - tol)
        return 0;  // concentric, apart, or nested
    CPointD first;
    int n = 0;
    if (M < r1 + r2 - tol && M > std::fabs(r1 - r2) + tol) {
        const double e = (r1 * r1 - r2 * r2 + L) / (2.0 * L);
        const CPointD mid = c1 + D * e;
        const double k = std::sqrt((L - (r1 - r2) * (r1 - r2)) * ((r1 + r2) * (r1 + r2) - L)) / (2.0 * L);
        const CPointD p1(mid.x - k * D.y, mid.y + k * D.x);
        const CPointD p2(mid.x + k * D.y, mid.y - k * D.x);
        if (shared) {
            const CPointD v = PosOf(shared);
            first = Norm2(p1 - v) > Norm2(p2 - v) ? p1 : p2;
        } else {
            first = p1;
            if (InSpanOf(e1, p2) && InSpanOf(e2, p2)) {
                points[1] = CPointF(p2);
                n = 1;
            }
        }
    } else {
        if (shared)
            return 0;
        // Tangent within the tolerance: one point on the line of centres.
        // Internally tangent circles take the smaller radius negative.
        double s1 = r1, s2 = r2;
        if (!(M > std::fabs(r1 - r2) + tol)) {
            if (r1 < r2)
                s1 = -r1;
            else
                s2 = -r2;
        }
        // A pending edge puts the point on the existing edge's circle.
        const double f = (e1->nFlags & EF_PENDING) ? 1.0 - s2 / M : s1 / M;
        first = c1 + D * f;
    }
    if (InSpanOf(e1, first) && InSpanOf(e2, first)) {
        points[0] = CPointF(first);
        return n + 1;
    }
    if (n == 1)
        points[0] = points[1];
    return n;
}

}  // namespace

int CModelDoc::IntersectEdges(const CModelEdge* e1, const CModelEdge* e2, CPointF points[2]) const
{
    const bool arc1 = IsArc(e1);
    const bool arc2 = IsArc(e2);
    if (!arc1 && !arc2)
        return IntersectLines(e1, e2, points);
    if (!arc1)
        return IntersectLineArc(e1, e2, m_dTolerance, points);
    if (!arc2)
        return IntersectLineArc(e2, e1, m_dTolerance, points);
    return IntersectArcs(e1, e2, m_dTolerance, points);
}
