#include "model/EdgeGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "model/MeshWalks.h"
#include "platform/core/Errors.h"
#include "resources/ids/StringsModel.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

int Sign(double v) { return (v > 0.0) - (v < 0.0); }

// Half-plane flag of the winding count: the upper half plane and the positive x axis.
int HalfPlane(const CPointD& p) { return (p.y > 0.0 || (p.y == 0.0 && p.x > 0.0)) ? 1 : 0; }

void AddPoint(CRect2f& r, double x, double y)
{
    r.Union(r, CRect2f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y)));
}

// The square of a vertex's user spacing, or the vertex alone.
CRect2f VertexRect(const CModelVertex* v, bool withSpacing)
{
    if (withSpacing && (v->nFlags & VF_USERSPACING)) {
        const float s = v->fSpacing;
        return CRect2f(v->x - s, v->y - s, v->x + s, v->y + s);
    }
    return CRect2f(v->x, v->y, v->x, v->y);
}

}  // namespace

void ThrowDamagedModel()
{
    throw fw::IdError(IDS_INTERNAL_ERROR);
}

bool InArcSpan(const CPointD& a, const CPointD& b, const CPointD& q)
{
    if (Cross(a, b) > 0.0)  // shorter than half a circle
        return Cross(a, q) >= 0.0 && Cross(q, b) >= 0.0;
    return Cross(a, q) >= 0.0 || Cross(q, b) >= 0.0;
}

double EdgeArcAngle(const CModelEdge* e)
{
    if (!IsArc(e))
        return 0.0;
    const CPointD c = CentreOf(e);
    const CPointD a = PosOf(StartVertex(e)) - c;
    const CPointD b = PosOf(EndVertex(e)) - c;
    return AngleOf(Dot(b, a), Cross(a, b));
}

double EdgeLength(const CModelEdge* e)
{
    if (!IsArc(e))
        return std::sqrt(Norm2(PosOf(EndVertex(e)) - PosOf(StartVertex(e))));
    return static_cast<double>(e->fRadius) * EdgeArcAngle(e);
}

bool PointInEdgeSpan(const CModelEdge* e, double x, double y)
{
    const CPointD p(x, y);
    const CPointD A = PosOf(StartVertex(e));
    const CPointD B = PosOf(EndVertex(e));
    if (IsArc(e)) {
        const CPointD c = CentreOf(e);
        return InArcSpan(A - c, B - c, p - c);
    }
    const double t = Dot(p - B, A - B);
    return t >= 0.0 && t <= Norm2(A - B);
}

int PointInContour(const CModelBlock* b, float x, float y)
{
    if (!b->pStart)
        return 2;
    if (b->nFlags & BF_DEGENERATE)
        return 0;
    const CPointD p(x, y);
    const CEdgeSide* start = b->pStart;
    CPointD P = PosOf(Origin(start)) - p;
    if (P.x == 0.0 && P.y == 0.0)
        return 1;
    int sum = 0;
    const CEdgeSide* s = start;
    for (int n = 0;; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        const CModelEdge* e = EdgeOf(s);
        const CPointD Q = PosOf(s->pVertex) - p;
        if (Q.x == 0.0 && Q.y == 0.0)
            return 1;
        // The sign of the turn from P to Q seen from p, the same for every
        // kind of side: counter-clockwise sweeps count positive.
        const int c = Sign(Cross(P, Q));
        const bool crosses = HalfPlane(P) != HalfPlane(Q);
        if (IsArc(e) && double(e->fRadius) * e->fRadius > Norm2(p - CentreOf(e))) {
            // p inside the arc's circle: the arc sweeps round p the way it
            // runs round its centre, possibly the long way; the chord alone
            // would miss a sweep of half a turn or more.
            const int k = s->nSide == 0 ? 1 : -1;
            if (c == 0) {
                sum += k;
            } else {
                if (c == -k)
                    sum += 2 * k;
                if (crosses)
                    sum += c;
            }
        } else if (!IsArc(e)) {
            if (crosses) {
                if (c == 0)
                    return 1;  // p lies on the segment
                sum += c;
            }
        } else if (crosses) {
            sum += c;
        }
        P = Q;
        s = Twin(s)->pNext;
        if (s == start)
            break;
    }
    return (sum == 2 || sum == -2) ? 2 : 0;
}

double ContourArea(const CModelBlock* b)
{
    double sum = 0.0;
    ForEachContourSide(b, [&](const CEdgeSide* s) {
        const CModelEdge* e = EdgeOf(s);
        const CPointD Q = PosOf(Origin(s));
        const CPointD R = PosOf(s->pVertex);
        sum += Cross(Q, R);
        if (IsArc(e)) {
            const CPointD c = CentreOf(e);
            const double r = e->fRadius;
            const CPointD q = Q - c;
            const CPointD rr = R - c;
            double theta = AngleOf(Dot(q, rr), Cross(q, rr));
            if (s->nSide == 1)
                theta -= kTwoPi;
            sum += r * r * theta - Cross(q, rr);
        }
    });
    return sum / 2.0;
}

double DistancePointEdge(const CModelEdge* e, const CPointD& p, CPointD* nearest)
{
    const CPointD A = PosOf(StartVertex(e));
    const CPointD B = PosOf(EndVertex(e));
    CPointD n;
    if (IsArc(e)) {
        const CPointD c = CentreOf(e);
        if (InArcSpan(A - c, B - c, p - c)) {
            const double d = std::sqrt(Norm2(p - c));
            if (d != 0.0) {
                n = c + (p - c) * (double(e->fRadius) / d);
                if (nearest)
                    *nearest = n;
                return std::fabs(d - e->fRadius);
            }
        }
    } else {
        const double len2 = Norm2(A - B);
        const double t = Dot(A - B, p - B);
        if (t >= 0.0 && t <= len2 && len2 > 0.0) {
            n = B + (A - B) * (t / len2);
            if (nearest)
                *nearest = n;
            return std::sqrt(Norm2(p - n));
        }
    }
    // Outside the span or the strip: the nearer end vertex.
    const double dA = std::sqrt(Norm2(p - A));
    const double dB = std::sqrt(Norm2(p - B));
    if (dB < dA) {
        if (nearest)
            *nearest = B;
        return dB;
    }
    if (nearest)
        *nearest = A;
    return dA;
}

double DistanceEdgeEdge(const CModelEdge* e1, const CModelEdge* e2, CPointD* p1, CPointD* p2)
{
    // U is straight or the arc of the larger radius; W the other.
    const bool swap = (IsArc(e1) && !IsArc(e2)) || (IsArc(e1) && IsArc(e2) && e1->fRadius < e2->fRadius);
    const CModelEdge* U = swap ? e2 : e1;
    const CModelEdge* W = swap ? e1 : e2;
    CPointD* pu = swap ? p2 : p1;
    CPointD* pw = swap ? p1 : p2;
    CPointD nu, nw;
    if (IsArc(W)) {
        const CPointD c = CentreOf(W);
        if (PointInEdgeSpan(U, c.x, c.y)) {
            const double d = DistancePointEdge(U, c, &nu);
            if (d > W->fRadius && PointInEdgeSpan(W, nu.x, nu.y)) {
                const double r = DistancePointEdge(W, nu, &nw);
                if (pu)
                    *pu = nu;
                if (pw)
                    *pw = nw;
                return r;
            }
        }
    }
    double best = 3.4028234663852886e38;
    // From the end vertices of each edge to the other edge; a strictly
    // smaller distance replaces the current one.
    auto consider = [&](const CModelVertex* v, const CModelEdge* to, bool fromIsU) {
        CPointD n;
        const double d = DistancePointEdge(to, PosOf(v), &n);
        if (d < best) {
            best = d;
            nu = fromIsU ? PosOf(v) : n;
            nw = fromIsU ? n : PosOf(v);
        }
    };
    consider(StartVertex(U), W, true);
    consider(EndVertex(U), W, true);
    consider(StartVertex(W), U, false);
    consider(EndVertex(W), U, false);
    if (pu)
        *pu = nu;
    if (pw)
        *pw = nw;
    return best;
}

CRect2f GetEdgeRect(const CModelEdge* e, bool withSpacing)
{
    const CModelVertex* a = StartVertex(e);
    const CModelVertex* b = EndVertex(e);
    CRect2f r(a->x, a->y, b->x, b->y);
    r.Normalize();
    if (IsArc(e)) {
        const CPointD c = CentreOf(e);
        const double rad = e->fRadius;
        const CPointD A = PosOf(a) - c;
        const CPointD B = PosOf(b) - c;
        const CPointD extremes[4] = {{-rad, 0.0}, {rad, 0.0}, {0.0, -rad}, {0.0, rad}};
        for (const CPointD& q : extremes)
            if (InArcSpan(A, B, q))
                AddPoint(r, c.x + q.x, c.y + q.y);
    }
    if (withSpacing) {
        r.Union(r, VertexRect(a, true));
        r.Union(r, VertexRect(b, true));
    }
    return r;
}

CRect2f GetContourRect(const CModelBlock* b, bool whole, bool withSpacing)
{
    if (whole && b->pOwner)
        b = b->pOwner;
    CRect2f r;
    if (!b->pStart)
        return r;
    const bool skipCut = whole && (b->nFlags & BF_MESHED);
    const CModelBlock* blk = b;
    for (int nb = 0; blk; ++nb) {
        if (nb > kMaxWalk)
            ThrowDamagedModel();
        if (blk->nFlags & BF_POINT) {
            r.Union(r, VertexRect(blk->pVertex, withSpacing));
        } else {
            ForEachContourSide(blk, [&](const CEdgeSide* s) {
                const CModelEdge* e = EdgeOf(s);
                if (!(skipCut && (e->nFlags & EF_CUT))) {
                    if (IsArc(e))
                        r.Union(r, GetEdgeRect(e, withSpacing));
                    else
                        r.Union(r, VertexRect(s->pVertex, withSpacing));
                }
            });
        }
        blk = (whole && (b->nFlags & BF_MESHED)) ? blk->pNext : nullptr;
    }
    return r;
}

void GetDrawnEdge(const CModelEdge* e, CModelEdge* copy, std::vector<CModelEdge*>* pieces)
{
    *copy = *e;
    if (pieces) {
        pieces->clear();
        pieces->push_back(const_cast<CModelEdge*>(e));
    }
    // For each end k (0: the end vertex B, 1: the start vertex A): `back` is
    // the side leaving the current end along the piece reached so far.
    for (int k = 0; k < 2; ++k) {
        CEdgeSide* back = const_cast<CEdgeSide*>(&e->side[1 - k]);
        CModelVertex* v = e->side[k].pVertex;
        for (int n = 0; (v->nFlags & VF_AUX) && !(v->nFlags & VF_POINT); ++n) {
            if (n > kMaxWalk)
                ThrowDamagedModel();
            CEdgeSide* t = NextUncutSideAt(back);
            if (!t)
                break;
            if (pieces)
                pieces->push_back(EdgeOf(t));
            v = t->pVertex;
            back = Twin(t);
        }
        copy->side[k].pVertex = v;
        copy->side[1 - k].pNext = back->pNext;
    }
}

CSideDirection SideDirection(const CEdgeSide* s, const CModelVertex* v)
{
    const CModelEdge* e = EdgeOf(s);
    double dx, dy, curvature = 0.0;
    if (IsArc(e)) {
        if (s->nSide == 0) {
            dx = double(e->cy) - v->y;
            dy = double(v->x) - e->cx;
            curvature = 1.0 / e->fRadius;
        } else {
            dx = double(v->y) - e->cy;
            dy = double(e->cx) - v->x;
            curvature = -1.0 / e->fRadius;
        }
    } else {
        dx = double(s->pVertex->x) - v->x;
        dy = double(s->pVertex->y) - v->y;
    }
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len != 0.0) {
        dx /= len;
        dy /= len;
    }
    return {static_cast<float>(dx), static_cast<float>(dy), curvature};
}

int PointOnEdge(const CModelEdge* e, double x, double y, double tol)
{
    const CModelVertex* a = StartVertex(e);
    const CModelVertex* b = EndVertex(e);
    const CPointD p(x, y);
    const CPointD A = PosOf(a);
    const CPointD B = PosOf(b);
    auto nearAuxEnd = [&]() {
        return ((b->nFlags & VF_AUX) && std::sqrt(Norm2(p - B)) < tol) ||
               ((a->nFlags & VF_AUX) && std::sqrt(Norm2(p - A)) < tol);
    };
    if (!IsArc(e)) {
        if ((A.x < x - tol && B.x < x - tol) || (A.x > x + tol && B.x > x + tol) ||
            (A.y < y - tol && B.y < y - tol) || (A.y > y + tol && B.y > y + tol))
            return 0;
        if (nearAuxEnd())
            return 1;
        if (Dot(A - p, B - p) > 0.0)
            return 0;
        const double c = Cross(A - p, B - A);
        return c * c <= Norm2(B - A) * tol * tol ? 1 : 0;
    }
    const CPointD c = CentreOf(e);
    if (tol < std::fabs(std::sqrt(Norm2(p - c)) - e->fRadius))
        return 0;
    if (nearAuxEnd())
        return 1;
    return InArcSpan(A - c, B - c, p - c) ? 1 : 0;
}

int VertexLiesOnEdge(const CModelEdge* e, const CModelVertex* v, double tol)
{
    const CPointD p = PosOf(v);
    const double dA = std::sqrt(Norm2(p - PosOf(StartVertex(e))));
    const double dB = std::sqrt(Norm2(p - PosOf(EndVertex(e))));
    return PointOnEdge(e, p.x, p.y, std::min(tol, 0.1 * std::min(dA, dB)));
}

void SetEdgeArc(CModelEdge* e, double angle)
{
    if (angle == 0.0) {
        e->fRadius = 0.0f;
        return;
    }
    const CPointD A = PosOf(StartVertex(e));
    const CPointD d = PosOf(EndVertex(e)) - A;
    // The centre lies on the chord's bisector, h/2 chord lengths to the left.
    const double h = std::tan(1.5707963267948966 - angle / 2.0);
    const CPointD c(A.x + (d.x - d.y * h) / 2.0, A.y + (d.y + d.x * h) / 2.0);
    e->cx = static_cast<float>(c.x);
    e->cy = static_cast<float>(c.y);
    e->fRadius = static_cast<float>(std::sqrt(Norm2(A - c)));
}
