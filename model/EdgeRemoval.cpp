// Removals that keep the planar subdivision consistent: deleting an edge
// (merging the regions on its two sides, or splitting a contour that ran
// along both of them), deleting an isolated vertex, gluing back the two
// pieces of an edge at an auxiliary vertex, and dropping a contour item.
#include "model/EdgeGeometry.h"
#include "model/ModelDoc.h"
#include "model/SideRings.h"

namespace {

// RemoveMesh does something to the block (it is meshed or a part).
bool RemovesMesh(const CModelBlock* b) { return b && (b->nFlags & (BF_MESHED | BF_PART)) != 0; }

}  // namespace

void CModelDoc::DeleteEdge(CModelEdge* e)
{
    const bool cut = (e->nFlags & EF_CUT) != 0;
    if (!cut) {
        if (m_bExtentsStale && (RemovesMesh(e->side[0].pBlock) || RemovesMesh(e->side[1].pBlock)))
            FlushHeldExtents();  // the mesh's vertices go too: the count may fall below three
        // Removing a mesh can glue this edge to a neighbouring piece and free
        // one of the two; the tracked pointer follows the survivor.
        m_pTrackedEdge = e;
        RemoveMesh(e->side[0].pBlock);
        RemoveMesh(m_pTrackedEdge->side[1].pBlock);
        e = m_pTrackedEdge;
    }
    CModelBlock* b0 = e->side[0].pBlock;
    CModelBlock* b1 = e->side[1].pBlock;
    CModelBlock* item[2];  // the item each side's origin falls to when it is isolated
    CModelBlock* split = nullptr;
    if (b0 == b1) {
        // The contour runs along both sides: it falls into two.  The copy is
        // chained right after the item; a region's copy is its hole.
        split = NewBlockCopy(b0);
        split->pNext = b0->pNext;
        b0->pNext = split;
        if (b0->pOwner) {
            split->pOwner = b0->pOwner;
        } else {
            split->pOwner = b0;
            split->nLabel = -1;
        }
        item[0] = b0;
        item[1] = split;
    } else {
        // Two regions merge.  A hole contour survives, so that the merged
        // contour stays in its owner's chain.
        CModelBlock* keep = b1->pOwner ? b1 : b0;
        CModelBlock* other = keep == b0 ? b1 : b0;
        if (!other->pOwner && other->pNext) {
            CModelBlock* newOwner = keep->pOwner ? keep->pOwner : keep;
            CModelBlock* last = keep;
            for (int n = 0; last->pNext; ++n) {
                if (n > m_nBlocks)
                    ThrowDamagedModel();
                last = last->pNext;
            }
            last->pNext = other->pNext;
            other->pNext = nullptr;
            int n = 0;
            for (CModelBlock* h = last->pNext; h; h = h->pNext) {
                if (++n > m_nBlocks)
                    ThrowDamagedModel();
                h->pOwner = newOwner;
            }
        }
        if (keep->nLabel != other->nLabel)
            keep->nLabel = -1;
        if (other->nFlags & BF_SELECTED)
            --m_nSelBlocks;
        UnlinkBlock(other);
        item[0] = item[1] = keep;
    }
    for (int k = 0; k < 2; ++k) {
        CEdgeSide* s = &e->side[k];
        CModelVertex* o = Origin(s);
        CModelBlock* b = item[k];
        if (s->pNext == s) {
            // The origin loses its last edge: it becomes a point vertex and
            // the item its point block.
            o->pPointBlock = b;
            o->nFlags |= VF_POINT;
            b->pVertex = o;
            b->nFlags |= BF_DEGENERATE | BF_POINT;
        } else {
            PrevSideInRing(s)->pNext = s->pNext;
            if (o->pSide == s)
                o->pSide = s->pNext;
            b->pStart = s->pNext;
        }
    }
    SetContourOwner(item[0]);
    if (split) {
        CModelBlock* b = item[0];
        if (b->pOwner) {
            SetContourOwner(split);
        } else {
            // The item that keeps no owner must be the enclosing contour.
            split->nFlags &= ~BF_SELECTED;
            const CModelVertex* end = e->side[0].pVertex;
            if (PointInContour(b, end->x, end->y) != 0) {
                SetContourOwner(split);
            } else {
                std::swap(b->pStart, split->pStart);
                split->nFlags = static_cast<std::uint16_t>((split->nFlags & ~(BF_POINT | BF_DEGENERATE)) |
                                                           (b->nFlags & (BF_POINT | BF_DEGENERATE)));
                b->nFlags &= ~BF_POINT;
                SetContourOwner(b);
                SetContourOwner(split);
            }
        }
    }
    if (!cut)
        RedrawEdge(e, 2);
    FreeEdge(e);
    SetModifiedFlag();
    RefreshExtents();
}

void CModelDoc::DeleteIsolatedVertex(CModelVertex* v)
{
    if (!(v->nFlags & VF_POINT))
        return;  // edges still end here
    if (!(v->nFlags & VF_AUX))
        m_bSpacingDirty = true;
    if (v->pPointBlock)
        UnlinkBlock(v->pPointBlock);
    RedrawVertex(v, 2);
    FreeVertex(v);
    SetModifiedFlag();
    RefreshExtents();
}

void CModelDoc::RefreshExtents()
{
    // Three vertices or more lie apart, so their bounding rectangle is
    // neither empty nor a point: the extents follow from the model alone.
    if (m_nExtentsHold > 0 && m_nVertices >= 3) {
        m_bExtentsStale = true;
        return;
    }
    FlushHeldExtents();
}

void CModelDoc::FlushHeldExtents()
{
    m_bExtentsStale = false;
    SetExtent(GetExtents());
}

CModelDoc::CExtentsHold::~CExtentsHold()
{
    if (--m_doc.m_nExtentsHold == 0 && m_doc.m_bExtentsStale)
        m_doc.FlushHeldExtents();
}

void CModelDoc::RemoveAuxVertex(CModelVertex* v)
{
    if (v->nFlags & VF_POINT) {
        DeleteIsolatedVertex(v);
        return;
    }
    CEdgeSide* p = v->pSide;
    CEdgeSide* q = p->pNext;
    if (q == p || q->pNext != p)
        return;  // not exactly two sides
    CModelEdge* e1 = EdgeOf(p);
    CModelEdge* e2 = EdgeOf(q);
    if ((e1->nFlags & EF_CUT) || (e2->nFlags & EF_CUT))
        return;
    // e1 takes e2's place: twin(p) now runs on to W, and p leaves W where
    // twin(q) did.
    CModelVertex* w = q->pVertex;
    CEdgeSide* tp = Twin(p);
    CEdgeSide* tq = Twin(q);
    if (q->pBlock && !(q->pBlock->nFlags & BF_POINT) && q->pBlock->pStart == q)
        q->pBlock->pStart = tp;
    if (tq->pBlock && !(tq->pBlock->nFlags & BF_POINT) && tq->pBlock->pStart == tq)
        tq->pBlock->pStart = p;
    tp->pVertex = w;
    if (tq->pNext == tq) {
        p->pNext = p;
    } else {
        PrevSideInRing(tq)->pNext = p;
        p->pNext = tq->pNext;
    }
    if (w->pSide == tq)
        w->pSide = p;
    FreeVertex(v);
    if (e2 == m_pTrackedEdge)
        m_pTrackedEdge = e1;
    FreeEdge(e2);
}

void CModelDoc::UnlinkBlock(CModelBlock* b)
{
    if (b->pOwner) {
        CModelBlock* prev = b->pOwner;
        for (int n = 0; prev && prev->pNext != b; ++n) {
            if (n > m_nBlocks)
                ThrowDamagedModel();
            prev = prev->pNext;
        }
        if (prev)
            prev->pNext = b->pNext;
    }
    FreeBlock(b);
}
