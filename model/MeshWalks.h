// The two walks of the model that the mesher makes everywhere: round the
// contour of a block and round the ring of a vertex, each bounded so that a
// damaged structure stops with "Internal Error" instead of looping.
//
//   ForEachContourSide(block, [&](CEdgeSide* s) { ... });   // twin(s)->pNext order
//   ForEachSideAt(vertex, [&](CEdgeSide* s) { ... });        // the sides leaving it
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
