// The two walks of the model that the mesher makes everywhere: round the
// contour of a block and round the ring of a vertex, each bounded so that a
// damaged structure stops with "Internal Error" instead of looping.
//
//   ForEachContourSide(block, [&](CEdgeSide* s) { ... });   // twin(s)->pNext order
//   ForEachSideAt(vertex, [&](CEdgeSide* s) { ... });        // the sides leaving it
//   FindSideAt(vertex, pred)   // the first side leaving it that pred accepts
//   NextSideAt(side, pred)     // the first side after `side` in its ring that pred accepts
//   NextUncutSideAt(side)      // ... that is not of a cut edge
//   ForEachChainItem(region, [&](CModelBlock* b) { ... });   // region, holes, parts
#pragma once

#include "model/EdgeGeometry.h"
#include "model/ModelRecords.h"

// Every side of a block's contour from its start side (nothing for a point
// block or the outer block).  fn may not re-link the contour.
template <class Fn> void ForEachContourSide(const CModelBlock* b, Fn&& fn)
{
    if ((b->nFlags & BF_POINT) || !b->pStart)
        return;
    CEdgeSide* s = b->pStart;
    for (int n = 0;; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        fn(s);
        s = NextInContour(s);
        if (s == b->pStart)
            break;
    }
}

// Every side leaving a vertex, from its first side (nothing for a point vertex).
template <class Fn> void ForEachSideAt(const CModelVertex* v, Fn&& fn)
{
    if (v->nFlags & VF_POINT)
        return;
    CEdgeSide* first = v->pSide;
    CEdgeSide* s = first;
    for (int n = 0;; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        fn(s);
        s = s->pNext;
        if (s == first)
            break;
    }
}

// The first side leaving a vertex, from its first side, that pred accepts;
// null when none does (or for a point vertex).  The walk stops there, so pred
// may change the side it accepts.
template <class Pred> CEdgeSide* FindSideAt(const CModelVertex* v, Pred&& pred)
{
    if (v->nFlags & VF_POINT)
        return nullptr;
    CEdgeSide* first = v->pSide;
    CEdgeSide* s = first;
    for (int n = 0;; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        if (pred(s))
            return s;
        s = s->pNext;
        if (s == first)
            return nullptr;
    }
}

// The first side after `from` in the ring of sides leaving its vertex that
// pred accepts; null when the walk comes back to `from` first.
template <class Pred> CEdgeSide* NextSideAt(const CEdgeSide* from, Pred&& pred)
{
    CEdgeSide* s = from->pNext;
    for (int n = 0; s != from; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        if (pred(s))
            return s;
        s = s->pNext;
    }
    return nullptr;
}

// At a vertex where a drawn edge was split, the side after `back` that is not
// of a cut edge: the one that continues the drawn edge; null when none does.
inline CEdgeSide* NextUncutSideAt(const CEdgeSide* back)
{
    return NextSideAt(back, [](const CEdgeSide* t) { return !(EdgeOf(t)->nFlags & EF_CUT); });
}

// Every item of a region: the region and its chain (holes, point blocks, parts).
template <class Fn> void ForEachChainItem(CModelBlock* region, Fn&& fn)
{
    int n = 0;
    for (CModelBlock* b = region; b; b = b->pNext) {
        if (++n > kMaxWalk)
            ThrowDamagedModel();
        fn(b);
    }
}
