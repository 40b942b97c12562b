#include "model/SideRings.h"

#include <algorithm>
#include <cmath>

#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"

namespace {

int Sign(double v) { return (v > 0.0) - (v < 0.0); }

// Takes a side out of the ring of its origin (which holds other sides too).
void RemoveFromRing(CEdgeSide* s)
{
    CEdgeSide* prev = PrevSideInRing(s);
    prev->pNext = s->pNext;
    CModelVertex* o = Origin(s);
    if (o->pSide == s)
        o->pSide = s->pNext;
}

}  // namespace

CDirectionKey DirectionKey(const CEdgeSide* s, bool meshDirections)
{
    const CModelEdge* e = EdgeOf(s);
    const CModelVertex* o = Origin(s);
    const CModelVertex* end = s->pVertex;
    const float origin = static_cast<float>(std::hypot(double(o->x), double(o->y)));
    const CDirectionKey chord{end->x - o->x, end->y - o->y, 0, 0.0f, origin};
    if (!IsArc(e))
        return chord;
    if (!meshDirections) {
        const float dx = e->cy - o->y;
        const float dy = o->x - e->cx;
        const float scale = std::max(origin, static_cast<float>(std::hypot(double(e->cx), double(e->cy))));
        if (s->nSide == 0)
            return {dx, dy, 1, e->fRadius, scale};
        return {-dx, -dy, -1, e->fRadius, scale};
    }
    // Towards the first mesh node from the origin: the nodes follow a
    // geometric progression of segment lengths from spacing a to spacing b.
    const int nodes = CountEdgeNodes(e, nullptr);
    if (nodes < 1)
        return chord;  // fewer than two segments
    const double n = nodes + 1;
    const double a = o->fSpacing;
    const double b = end->fSpacing;
    const double q = std::pow(b / a, 1.0 / n);
    const double f = q == 1.0 ? 1.0 / n : (1.0 - q) / (1.0 - std::pow(q, n));
    double angle = f * EdgeLength(e) / e->fRadius;
    if (s->nSide == 1)
        angle = -angle;
    const CMatrix2D turn(CPointD(std::cos(angle), std::sin(angle)), CPointD(-std::sin(angle), std::cos(angle)));
    const CPointD c = CentreOf(e);
    const CPointD node = c + turn * (PosOf(o) - c);
    return {static_cast<float>(node.x - o->x), static_cast<float>(node.y - o->y), 0, 0.0f, origin};
}

int CompareDirections(const CDirectionKey& k1, const CDirectionKey& k2, double tol)
{
    const CPointD v1(k1.dx, k1.dy);
    const CPointD v2(k2.dx, k2.dy);
    const double u = Cross(v1, v2);
    const int result = Sign(u);
    if (k1.k != 0 && k2.k != 0) {
        const double R1 = k1.r;
        const double R2 = k2.r;
        const double v = std::sqrt(Norm2(k1.k == k2.k ? v1 - v2 : v1 + v2));
        if (u * u > 2.0 * tol * R1 * R2 * v)
            return result;
        // Same tangent: the path that curves more to the left lies counter-clockwise.
        const int B = Sign(Dot(v1, v2));
        if (k1.k != k2.k)
            return k2.k * B;
        if (R1 < R2)
            return -(k2.k * B);
        if (R1 == R2)
            return 0;
        return k2.k * B;
    }
    if (k1.k == 0 && k2.k == 0)
        return result;
    // One arc, one straight key.  Seen from the arc: when the straight key is
    // exchanged with it, the arc's curvature sign flips (u keeps its value).
    const bool arcFirst = k1.k != 0;
    const CDirectionKey& arc = arcFirst ? k1 : k2;
    const CPointD line = arcFirst ? v2 : v1;
    const CPointD tangent = arcFirst ? v1 : v2;
    const int k = arcFirst ? arc.k : -arc.k;
    if (double(arc.r) * tol * Norm2(line) >= u * u) {
        const double d = Dot(tangent, line);
        if (d > 0.0)
            return -k;
        if (d == 0.0)
            return 0;
        return k;
    }
    return result;
}

double KeyTolerance(const CDirectionKey& k1, const CDirectionKey& k2)
{
    return CModelDoc::kToleranceFactor * std::max(double(k1.scale), double(k2.scale));
}

int CompareDirections(const CDirectionKey& k1, const CDirectionKey& k2)
{
    return CompareDirections(k1, k2, KeyTolerance(k1, k2));
}

CEdgeSide* PrevSideInRing(CEdgeSide* s)
{
    CEdgeSide* p = s;
    for (int n = 0; p->pNext != s; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        p = p->pNext;
    }
    return p;
}

int RingSize(const CEdgeSide* s, int cap)
{
    int n = 1;
    for (const CEdgeSide* p = s->pNext; p != s && n < cap; p = p->pNext)
        ++n;
    return n;
}

CEdgeSide* SetContourOwner(CModelBlock* b)
{
    CollectBlockBoundaryNodes(nullptr);
    b->nFlags &= ~BF_PART;
    if (b->nFlags & BF_POINT) {
        b->pVertex->pPointBlock = b;
        return nullptr;
    }
    ForEachContourSide(b, [b](CEdgeSide* s) {
        s->pBlock = b;
        if (EdgeOf(s)->nFlags & EF_CUT)
            b->nFlags |= BF_PART;
    });
    // Only now that every side carries b can the twins be compared.
    CEdgeSide* const start = b->pStart;
    CEdgeSide* open = nullptr;
    CEdgeSide* s = start;
    do {
        if (Twin(s)->pBlock != b) {
            open = s;
            break;
        }
        s = Twin(s)->pNext;
    } while (s != start);
    if (open) {
        b->nFlags &= ~BF_DEGENERATE;
        return open;
    }
    b->nFlags |= BF_DEGENERATE;
    return start;
}

void CModelDoc::InsertSideInRing(CEdgeSide* p, bool meshDirections)
{
    CModelVertex* o = Origin(p);
    // A mesh removal below may change the ring; each one removes a mesh, so
    // the restarts are bounded by the number of blocks.
    for (int attempt = 0; attempt <= m_nBlocks + 1; ++attempt) {
        p->pBlock = nullptr;
        if (o->nFlags & VF_POINT) {
            CModelBlock* pb = o->pPointBlock;
            p->pBlock = pb;
            if (pb)
                pb->pStart = p;
            p->pNext = p;
            o->nFlags &= ~VF_POINT;
            o->pSide = p;
            return;
        }
        CEdgeSide* first = o->pSide;
        CEdgeSide* r = first;
        CEdgeSide* s = first;
        if (first->pNext != first) {
            // Find the gap r -> s (clockwise) that p's direction falls into.
            const CDirectionKey kp = DirectionKey(p, meshDirections);
            r = first;
            for (int n = 0;; ++n) {
                if (n > 2 * m_nEdges + 2)
                    ThrowDamagedModel();
                s = r->pNext;
                const CDirectionKey ks = DirectionKey(s, meshDirections);
                const CDirectionKey kr = DirectionKey(r, meshDirections);
                const int cNew = CompareDirections(kp, ks);
                const int cOld = CompareDirections(kp, kr);
                const int cRs = CompareDirections(ks, kr);
                // A gap of less than half a turn holds p when p lies clockwise
                // from r and not clockwise from s; a wider gap when either holds.
                if ((cRs < 1 && (cNew <= 0 || cOld == 1)) || (cRs == 1 && cNew <= 0 && cOld == 1))
                    break;
                if (s == first)
                    break;
                r = s;
            }
        }
        if (!(EdgeOf(p)->nFlags & EF_CUT) && s->pBlock && (s->pBlock->nFlags & BF_MESHED)) {
            RemoveMesh(s->pBlock);
            continue;
        }
        p->pNext = s;
        r->pNext = p;
        p->pBlock = s->pBlock;
        return;
    }
    ThrowDamagedModel();
}

void CModelDoc::LinkEdge(CModelEdge* e, bool meshDirections)
{
    InsertSideInRing(&e->side[0], meshDirections);
    InsertSideInRing(&e->side[1], meshDirections);
    CModelBlock* b0 = e->side[0].pBlock;
    CModelBlock* b1 = e->side[1].pBlock;
    if (!b0 || !b1)
        ThrowDamagedModel();
    if (b0 == b1) {
        // Both ends on one contour: it is cut in two.
        CModelBlock* q;
        try {
            q = NewBlockCopy(b1);
        } catch (...) {
            RemoveFromRing(&e->side[0]);
            RemoveFromRing(&e->side[1]);
            FreeEdge(e);
            throw;
        }
        if (q->nFlags & BF_SELECTED)
            ++m_nSelBlocks;
        q->pStart = &e->side[0];
        b1->pStart = &e->side[1];
        CModelBlock* head = b1;
        if (CModelBlock* owner = b1->pOwner) {
            // A hole contour: the counter-clockwise piece is a new region
            // inside the owner, and takes the owner's label.
            if (ContourArea(q) < 0.0)
                std::swap(q->pStart, b1->pStart);
            q->nLabel = owner->nLabel;
            head = owner;
        }
        SetContourOwner(q);
        SetContourOwner(b1);
        // Holes that now lie inside the new region move to it.
        CModelBlock* prev = head;
        for (int n = 0; prev->pNext; ++n) {
            if (n > m_nBlocks)
                ThrowDamagedModel();
            CModelBlock* h = prev->pNext;
            if (h != b1) {
                const CModelVertex* v = (h->nFlags & BF_POINT) ? h->pVertex : h->pStart->pVertex;
                if (PointInContour(q, v->x, v->y) != 0) {
                    prev->pNext = h->pNext;
                    h->pNext = q->pNext;
                    q->pNext = h;
                    h->pOwner = q;
                    continue;
                }
            }
            prev = h;
        }
    } else if (b0->pOwner) {
        // Two contours joined: a hole or point block merges into the other.
        UnlinkBlock(b0);
        b1->nFlags &= ~BF_POINT;
        SetContourOwner(b1);
    } else {
        UnlinkBlock(b1);
        SetContourOwner(b0);
    }
    RedrawEdge(e, 0);
}
