// The geometry kernel's picking and insertion: finding the vertex, edge or
// block at a point, adding a vertex (which may split an edge), and adding an
// edge, which is split at every vertex it passes and every crossing with the
// existing edges before its pieces are linked into the rings and contours.
//
// AddEdge works on a queue of pending edges (m_pendingEdges): the new edge
// and the pieces it is split into, in the order they were made, so pieces
// made by a split are visited after the edges before them.  The queue is
// empty between calls.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "model/EdgeGeometry.h"
#include "model/ModelDoc.h"
#include "model/SideRings.h"
#include "platform/core/Ui.h"
#include "resources/ids/StringsModel.h"

namespace {

template <class T> T* At(void* p) { return static_cast<T*>(p); }

// The next side after s in its ring whose edge is not a cut edge; `first`
// when the walk comes round to it.
CEdgeSide* NextUncutSide(CEdgeSide* s, CEdgeSide* first, int cap)
{
    CEdgeSide* t = s->pNext;
    for (int n = 0; t != first && (EdgeOf(t)->nFlags & EF_CUT); ++n) {
        if (n > cap)
            ThrowDamagedModel();
        t = t->pNext;
    }
    return t;
}

bool EndsAt(const CModelEdge* e, const CModelVertex* v) { return StartVertex(e) == v || EndVertex(e) == v; }

// Normalised rectangles more than `margin` apart on either axis.
bool RectsApart(const CRect2f& a, const CRect2f& b, double margin)
{
    return a.x0 - margin > b.x1 || b.x0 - margin > a.x1 || a.y0 - margin > b.y1 || b.y0 - margin > a.y1;
}

}  // namespace

// --- picking ---

CModelVertex* CModelDoc::VertexAtPoint(float x, float y, double tol) const
{
    CModelVertex* best = nullptr;
    double bestD2 = DBL_MAX;
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        if (v->nFlags & VF_AUX)
            continue;
        const double dx = double(v->x) - x;
        const double dy = double(v->y) - y;
        if (tol != 0.0 && (std::fabs(dx) > tol || std::fabs(dy) > tol))
            continue;
        const double d2 = dx * dx + dy * dy;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = v;
        }
    }
    if (best && tol != 0.0 && bestD2 > tol * tol)
        return nullptr;
    return best;
}

CModelEdge* CModelDoc::EdgeAtPoint(float x, float y, double tol) const
{
    const CPointD p(x, y);
    double best = DBL_MAX;
    CModelEdge* found = nullptr;
    CItemPoolCursor cur;
    for (void* q = cur.First(m_edges); q; q = cur.Next()) {
        auto* e = At<CModelEdge>(q);
        if (e->nFlags & EF_CUT)
            continue;
        double score = DBL_MAX;
        if (IsArc(e)) {
            if (PointInEdgeSpan(e, x, y)) {
                const double d = std::sqrt(Norm2(p - CentreOf(e))) - e->fRadius;
                score = d * d;
            }
        } else {
            const CPointD A = PosOf(StartVertex(e));
            const CPointD B = PosOf(EndVertex(e));
            const double len2 = Norm2(A - B);
            const double t = Dot(p - B, A - B);
            if (t >= 0.0 && t <= len2 && len2 > 0.0) {
                const double c = Cross(p - B, A - B);
                score = c * c / len2;
            }
        }
        if (score < best) {
            best = score;
            found = e;
        }
    }
    // Beyond the ends of every edge's strip, the nearest vertex decides.
    CModelVertex* near = nullptr;
    for (void* q = cur.First(m_vertices); q; q = cur.Next()) {
        auto* v = At<CModelVertex>(q);
        if ((v->nFlags & VF_POINT) || !v->pSide || (EdgeOf(v->pSide)->nFlags & EF_CUT))
            continue;
        const double d2 = Norm2(p - PosOf(v));
        if (d2 < best) {
            best = d2;
            near = v;
        }
    }
    if (near) {
        // Find the gap of the ring (half a turn or more) that the point
        // faces, and take the nearer of its two sides.
        CEdgeSide* first = near->pSide;
        CEdgeSide* s1 = first;
        const int cap = 2 * m_nEdges + 2;
        for (int n = 0;; ++n) {
            if (n > cap)
                ThrowDamagedModel();
            CEdgeSide* next = NextUncutSide(s1, first, cap);
            if (next == first)
                break;
            const CSideDirection dc = SideDirection(s1, near);
            const CSideDirection dn = SideDirection(next, near);
            const double cr = double(dc.x) * dn.y - double(dc.y) * dn.x;
            if (cr < 0.0 || (cr == 0.0 && dn.curvature < dc.curvature))
                s1 = next;
            else
                break;
        }
        CEdgeSide* s2 = NextUncutSide(s1, first, cap);
        const CSideDirection d1 = SideDirection(s1, near);
        const CSideDirection d2 = SideDirection(s2, near);
        const CPointD q = p - PosOf(near);
        const double side = Cross(q, CPointD(d2.x, d2.y)) + Cross(q, CPointD(d1.x, d1.y));
        found = EdgeOf(side > 0.0 ? s1 : s2);
    }
    if (tol == 0.0 || tol * tol >= best)
        return found;
    return nullptr;
}

CModelBlock* CModelDoc::BlockAtPoint(float x, float y) const
{
    CItemPoolCursor cur;
    for (void* q = cur.First(m_blocks); q; q = cur.Next()) {
        auto* b = At<CModelBlock>(q);
        if (!(b->nFlags & BF_PART) && b->pOwner)
            continue;
        if (PointInContour(b, x, y) == 0)
            continue;
        if (b->nFlags & BF_PART)
            return b->pOwner ? b->pOwner : b;
        bool inIsland = false;
        int n = 0;
        for (const CModelBlock* h = b->pNext; h; h = h->pNext) {
            if (++n > m_nBlocks)
                ThrowDamagedModel();
            if (PointInContour(h, x, y) == 2) {
                inIsland = true;
                break;
            }
        }
        if (!inIsland)
            return b;
    }
    fw::ShowMessageId(IDS_INTERNAL_ERROR, fw::MbOk);
    return m_pOuterBlock;
}

int CModelDoc::IsSelectedAtPoint(float x, float y, double tol) const
{
    const CModelBlock* b = BlockAtPoint(x, y);
    if (b && (b->nFlags & BF_SELECTED))
        return 1;
    const CModelVertex* v = VertexAtPoint(x, y, 2.0 * tol);
    if (v && (v->nFlags & VF_SELECTED))
        return 1;
    const CModelEdge* e = EdgeAtPoint(x, y, tol);
    if (e && (e->nFlags & EF_SELECTED))
        return 1;
    return 0;
}

// --- inserting vertices ---

CModelVertex* CModelDoc::AddVertex(float x, float y, double tol)
{
    const CPointD p(x, y);
    CItemPoolCursor cur;
    for (void* q = cur.First(m_vertices); q; q = cur.Next()) {
        auto* v = At<CModelVertex>(q);
        if (!(v->nFlags & VF_AUX) && std::sqrt(Norm2(p - PosOf(v))) < 2.0 * tol)
            return v;
    }
    CModelVertex* v = NewVertex(x, y);
    m_bSpacingDirty = true;
    for (void* q = cur.First(m_edges); q; q = cur.Next()) {
        auto* e = At<CModelEdge>(q);
        if ((e->nFlags & EF_CUT) || !PointOnEdge(e, x, y, tol))
            continue;
        // Put the vertex exactly on the edge, then split the edge there.
        CPointD on;
        if (IsArc(e)) {
            const CPointD c = CentreOf(e);
            on = c + (p - c) * (double(e->fRadius) / std::sqrt(Norm2(p - c)));
        } else {
            const CPointD A = PosOf(StartVertex(e));
            const CPointD d = PosOf(EndVertex(e)) - A;
            on = A + d * (Dot(p - A, d) / Norm2(d));
        }
        v->x = static_cast<float>(on.x);
        v->y = static_cast<float>(on.y);
        SplitEdge(e, v);
        break;
    }
    if (v->nFlags & VF_POINT) {
        try {
            AttachPointBlock(v);
        } catch (...) {
            FreeVertex(v);
            throw;
        }
    }
    RedrawVertex(v, 0);
    v->nFlags &= ~VF_NEW;
    SetExtent(GetExtents());
    return v;
}

void CModelDoc::AttachPointBlock(CModelVertex* v)
{
    CModelBlock* b = NewBlock();
    b->nFlags = BF_POINT | BF_DEGENERATE;
    b->pVertex = v;
    v->pPointBlock = b;
    CModelBlock* owner = BlockAtPoint(v->x, v->y);
    RemoveMesh(owner);
    b->pOwner = owner;
    b->pNext = owner->pNext;
    owner->pNext = b;
}

// --- inserting edges ---

void CModelDoc::AddEdge(CModelVertex* a, CModelVertex* b, double angle, double tol)
{
    // Ends that coincide at the model's precision (a vertex far out raises
    // it) would make an edge whose crossings and ring order cannot be told
    // apart: nothing is added, as for an edge from a vertex to itself.
    if (a == b || std::sqrt(Norm2(PosOf(a) - PosOf(b))) < 2.0 * m_dTolerance)
        return;
    try {
        auto* e = static_cast<CModelEdge*>(m_pendingEdges.Alloc());
        e->nFlags = EF_PENDING;
        e->nLabel = -1;
        e->side[0].nSide = 0;
        e->side[1].nSide = 1;
        if (angle < 0.0) {
            std::swap(a, b);
            angle = -angle;
        }
        e->side[1].pVertex = a;  // side 0 runs from a to b
        e->side[0].pVertex = b;
        SetEdgeArc(e, angle);
        SplitPendingAtVertices(tol);
        if (SplitPendingAtCrossings())
            SplitAtNewVertices();
        InsertPendingEdges();
    } catch (...) {
        AbandonInsertion();
        throw;
    }
    EmptyPendingQueue();
    SetExtent(GetExtents());
}

// Phase 1: drop pending edges that duplicate existing ones, and split the
// others at every existing vertex they pass within tol.
void CModelDoc::SplitPendingAtVertices(double tol)
{
    CItemPoolCursor queue;
    for (void* q = queue.First(m_pendingEdges); q; q = queue.Next()) {
        auto* e = At<CModelEdge>(q);
        if (FindDuplicateEdge(e, tol) == -1)
            e->nFlags &= ~EF_PENDING;
        // Each split makes the edge shorter and the vertex one of its ends,
        // so at most one split per vertex.
        for (int splits = 0; (e->nFlags & EF_PENDING) && splits <= m_nVertices; ++splits) {
            CModelVertex* hit = nullptr;
            CItemPoolCursor cur;
            for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
                auto* v = At<CModelVertex>(p);
                if ((v->nFlags & VF_AUX) || EndsAt(e, v))
                    continue;
                if (VertexLiesOnEdge(e, v, tol)) {
                    hit = v;
                    break;
                }
            }
            if (!hit)
                break;
            SplitEdge(e, hit);
        }
    }
}

// Phase 2: a new vertex at every crossing of a pending edge with an existing
// edge as the user drew it.  True when any was made.
bool CModelDoc::SplitPendingAtCrossings()
{
    bool made = false;
    CItemPoolCursor queue;
    for (void* q = queue.First(m_pendingEdges); q; q = queue.Next()) {
        auto* e = At<CModelEdge>(q);
        if (!(e->nFlags & EF_PENDING))
            continue;
        // Crossings lie within the tolerance bands of both edges, so edges
        // whose rectangles are farther apart than that cannot cross.
        const CRect2f pendingRect = GetEdgeRect(e, false);
        CItemPoolCursor cur;
        for (void* p = cur.First(m_edges); p; p = cur.Next()) {
            auto* x = At<CModelEdge>(p);
            if ((x->nFlags & EF_CUT) || (StartVertex(x)->nFlags & VF_AUX))
                continue;
            CModelEdge drawn;
            if (EndVertex(x)->nFlags & VF_AUX)
                GetDrawnEdge(x, &drawn);
            else
                std::memcpy(static_cast<void*>(&drawn), x, sizeof drawn);
            if (RectsApart(pendingRect, GetEdgeRect(&drawn, false), 2.0 * m_dTolerance))
                continue;
            CPointF points[2];
            const int n = IntersectEdges(e, &drawn, points);
            for (int i = 0; i < n; ++i) {
                NewVertex(points[i].x, points[i].y);
                m_bSpacingDirty = true;
                made = true;
            }
        }
    }
    return made;
}

// Phase 3: split the existing and the pending edges at the new vertices.
void CModelDoc::SplitAtNewVertices()
{
    CItemPoolCursor vc;
    for (void* p = vc.First(m_vertices); p; p = vc.Next()) {
        auto* v = At<CModelVertex>(p);
        if (!(v->nFlags & VF_NEW))
            continue;
        CItemPoolCursor ec;
        for (void* q = ec.First(m_edges); q; q = ec.Next()) {
            auto* e = At<CModelEdge>(q);
            // Cut edges go with the mesh that any split here removes.
            if ((e->nFlags & EF_CUT) || EndsAt(e, v) || !PointOnEdge(e, v->x, v->y, m_dTolerance))
                continue;
            SplitEdge(e, v);
        }
        v->nFlags &= ~VF_NEW;
        bool onPending = false;
        CItemPoolCursor queue;
        for (void* q = queue.First(m_pendingEdges); q; q = queue.Next()) {
            auto* e = At<CModelEdge>(q);
            if (!(e->nFlags & EF_PENDING) || EndsAt(e, v) || !PointOnEdge(e, v->x, v->y, m_dTolerance))
                continue;
            SplitEdge(e, v);
            onPending = true;
        }
        // A crossing that rounding moved off every existing edge: it still
        // ends pending pieces (give it a point block for them to join), or
        // it is nothing and goes.
        if (v->nFlags & VF_POINT) {
            if (onPending) {
                AttachPointBlock(v);
            } else {
                FreeVertex(v);
            }
        }
    }
}

// Phase 4: the pending edges that are left become edges of the model.
void CModelDoc::InsertPendingEdges()
{
    CItemPoolCursor queue;
    for (void* q = queue.First(m_pendingEdges); q; q = queue.Next()) {
        auto* pe = At<CModelEdge>(q);
        if (!(pe->nFlags & EF_PENDING))
            continue;
        CModelEdge* e = NewEdge();
        std::memcpy(static_cast<void*>(e), pe, sizeof(CModelEdge));
        e->nFlags = static_cast<std::uint16_t>((e->nFlags & ~EF_PENDING) | EF_MATCHED);
        LinkEdge(e, false);
        SetModifiedFlag();
        CRect2f r;
        r.Union(GetExtent(), GetEdgeRect(e, false));
        SetExtent(r);
    }
}

void CModelDoc::EmptyPendingQueue()
{
    m_pendingEdges.Reset();
    m_pendingEdges.Compact();
}

void CModelDoc::AbandonInsertion()
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        if (!(v->nFlags & VF_NEW))
            continue;
        RedrawVertex(v, 2);
        FreeVertex(v);
    }
    EmptyPendingQueue();
    SetExtent(GetExtents());
}

int CModelDoc::FindDuplicateEdge(CModelEdge* e, double tol)
{
    const CModelVertex* a = StartVertex(e);
    const CModelVertex* b = EndVertex(e);
    const CPointD A = PosOf(a);
    const CPointD B = PosOf(b);
    std::vector<CModelEdge*> pieces;
    CItemPoolCursor cur;
    for (void* q = cur.First(m_edges); q; q = cur.Next()) {
        auto* x = At<CModelEdge>(q);
        if ((x->nFlags & EF_CUT) || (StartVertex(x)->nFlags & VF_AUX) || x == e)
            continue;
        if (StartVertex(x) != a && StartVertex(x) != b)
            continue;  // the drawn edge starts where x does
        CModelEdge drawn;
        GetDrawnEdge(x, &drawn, &pieces);
        const bool same = StartVertex(&drawn) == a && EndVertex(&drawn) == b;
        const bool opposite = StartVertex(&drawn) == b && EndVertex(&drawn) == a;
        if (!same && !opposite)
            continue;
        const bool arcE = IsArc(e);
        const bool arcP = IsArc(&drawn);
        bool duplicate = false;
        if (!arcE && !arcP) {
            duplicate = true;
        } else if (arcE && arcP) {
            const CPointD cE = CentreOf(e);
            const CPointD cP = CentreOf(&drawn);
            const double rE = e->fRadius;
            const double rP = drawn.fRadius;
            const double d = std::sqrt(Norm2(cE - cP));
            if (same) {
                // Circles through A and B: the gap between the arcs is d
                // less the difference of the radii on the minor side.
                const bool eLarger = rE >= rP;
                const CPointD C = eLarger ? cE : cP;
                const double diff = std::fabs(rE - rP);
                const double g = Cross(A - C, B - C) >= 0.0 ? diff : -diff;
                duplicate = d - g < tol;
            } else {
                // Opposite directions bulge opposite ways: only nearly straight arcs coincide.
                duplicate = rE + rP - d < tol && Cross(A - cE, B - cE) > 0.0 && Cross(B - cP, A - cP) > 0.0;
            }
        } else {
            // A chord and an arc whose sagitta is below tol / 2.
            const double K = Norm2(A - B) / (4.0 * tol);
            if (arcE) {
                const CPointD c = CentreOf(e);
                duplicate = e->fRadius > K && Cross(A - c, B - c) > 0.0;
            } else {
                const CPointD c = CentreOf(&drawn);
                const bool minor = Cross(A - c, B - c) > 0.0;
                duplicate = drawn.fRadius > K && (same ? minor : !minor);
            }
        }
        if (duplicate) {
            for (CModelEdge* piece : pieces)
                piece->nFlags |= EF_MATCHED;
            return -1;
        }
    }
    return 0;
}

void CModelDoc::SplitEdge(CModelEdge* e, CModelVertex* v)
{
    const bool pending = (e->nFlags & EF_PENDING) != 0;
    CModelEdge* n;
    if (pending) {
        n = static_cast<CModelEdge*>(m_pendingEdges.Alloc());
    } else {
        if (!(v->nFlags & VF_AUX)) {
            for (int k = 0; k < 2; ++k) {
                CModelBlock* blk = e->side[k].pBlock;
                if (blk && (blk->nFlags & BF_MESHED)) {
                    m_pTrackedEdge = e;
                    RemoveMesh(blk);
                    e = m_pTrackedEdge;
                }
            }
            RedrawEdge(e, 2);
        }
        try {
            n = NewEdge();
        } catch (...) {
            if (v->nFlags & VF_NEW)
                FreeVertex(v);
            throw;
        }
    }
    std::memcpy(static_cast<void*>(n), e, sizeof(CModelEdge));
    CModelVertex* a = StartVertex(e);
    CModelVertex* b = EndVertex(e);
    e->side[0].pVertex = v;  // e runs from a to v
    n->side[1].pVertex = v;  // n runs from v to b
    if (pending) {
        if (IsArc(e)) {
            const CPointD c = CentreOf(e);
            const CPointD ca = PosOf(a) - c;
            const CPointD cv = PosOf(v) - c;
            const CPointD cb = PosOf(b) - c;
            SetEdgeArc(e, AngleOf(Dot(ca, cv), Cross(ca, cv)));
            SetEdgeArc(n, AngleOf(Dot(cv, cb), Cross(cv, cb)));
        }
        for (CModelEdge* piece : {e, n})
            if (FindDuplicateEdge(piece, m_dTolerance) == -1)
                piece->nFlags &= ~EF_PENDING;
        return;
    }
    // The spacing along the edge is interpolated linearly.
    if (v->fSpacing == 0.0f && a->fSpacing != 0.0f && b->fSpacing != 0.0f) {
        const double l1 = EdgeLength(e);
        const double l2 = EdgeLength(n);
        v->fSpacing = static_cast<float>((l2 * a->fSpacing + l1 * b->fSpacing) / (l1 + l2));
    }
    // n's side 1 takes the place of e's side 1 in b's ring.
    CEdgeSide* old = &e->side[1];
    CEdgeSide* repl = &n->side[1];
    if (old->pNext == old) {
        repl->pNext = repl;
    } else {
        PrevSideInRing(old)->pNext = repl;
    }
    if (b->pSide == old)
        b->pSide = repl;
    if (old->pBlock && old->pBlock->pStart == old)
        old->pBlock->pStart = repl;
    // v's ring: e's side 1 (back to a) and n's side 0 (on to b).
    old->pNext = &n->side[0];
    n->side[0].pNext = old;
    v->pSide = old;
    v->nFlags &= ~VF_POINT;
    SetModifiedFlag();
    if (!(v->nFlags & VF_AUX)) {
        RedrawEdge(e, 0);
        RedrawEdge(n, 0);
    }
}
