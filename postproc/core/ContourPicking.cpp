// Picked model edges and blocks in the contour: edge chains through
// auxiliary vertices, block boundaries that merge with the parts already
// picked, and the marks of the blocks a closed contour encloses.
#include "postproc/core/Contour.h"

#include "postproc/core/ContourWalker.h"
#include "postproc/core/ShowDoc.h"

namespace {

// Turns picked model edges and blocks into contour segments and marks the blocks that closed parts
// enclose. A picked edge becomes a chain of segments that runs on through auxiliary vertices. A
// picked block is traced side by side into new parts, edges shared with the old contour are
// cancelled, and open remains are joined end to end. These steps pass their results on through
// flags on the document's edges and blocks, so order matters: edge marks are rebuilt before blocks
// are flooded, and the flood comes before the new region is marked as picked.
bool IsAuxiliary(const CResultVertex* v) { return v && (v->flags & CResultVertex::Auxiliary); }
CResultSide* MutableSide(const CResultSide* s) { return const_cast<CResultSide*>(s); }

}  // namespace

// --- edges -------------------------------------------------------------------

void CContourSegment::SetFromEdgeSide(CResultSide* side)
{
    CResultEdge* e = side->edge;
    radius = e->radius;
    cx = e->cx;
    cy = e->cy;
    m_nFlags &= ~(Clockwise | ChainStart | ChainEnd | EnteredBit | 2);
    // The edge stores one arc for both sides. Side 0 runs counter-clockwise, so side 1 of the same
    // arc is clockwise; a straight edge has radius 0 and no sense.
    if (e->radius != 0.0f && side->side == 1)
        m_nFlags |= Clockwise;
    CResultVertex* a = StartVertex(side);
    CResultVertex* b = side->end;
    x0 = a->x;
    y0 = a->y;
    x1 = b->x;
    y1 = b->y;
    m_start = CHitResult{CHitResult::Vertex, a};
    m_end = CHitResult{CHitResult::Vertex, b};
    // Only a real vertex bounds a chain. For an edge A-x-B with x auxiliary, the segment A-x gets
    // ChainStart, x-B gets ChainEnd, and both are later removed as one unit.
    if (!IsAuxiliary(a))
        m_nFlags |= ChainStart;
    if (!IsAuxiliary(b))
        m_nFlags |= ChainEnd;
    m_pSide = side;
    // The bit is set at once, whatever it was before. AddBlockBoundary, which needs the old value,
    // saves and restores it round the call.
    e->flags |= kEdgeInContour;
}

// Compares sides by identity and includes both twins, so the edge is found whichever way the part
// runs along it.
bool CContourPart::ContainsEdge(const CResultEdge& edge) const
{
    const CMergedEdge m = MergedEdge(edge, m_pContour->EdgeCount());
    for (const CContourSegment* s = m_pFirst; s; s = s->m_pNext)
        if (s->m_pSide && (s->m_pSide == m.back[0] || s->m_pSide == m.back[1] || s->m_pSide == Twin(m.back[0]) ||
                           s->m_pSide == Twin(m.back[1])))
            return true;
    return false;
}

// An empty part takes any edge. Otherwise an end of the merged edge must equal the part's end or
// start exactly, without tolerance. This is more than a query: a match at the start only reverses
// the part, so that AppendEdge can always add at the end.
bool CContourPart::CanAppendEdge(const CResultEdge& edge)
{
    if (!m_pFirst)
        return true;
    const CMergedEdge m = MergedEdge(edge, m_pContour->EdgeCount());
    const CContourSegment* last = GetLastSegment();
    const auto at = [&m](float x, float y) {
        for (const CResultVertex* v : m.end)
            if (v && v->x == x && v->y == y)
                return true;
        return false;
    };
    if (at(last->x1, last->y1))
        return true;
    if (at(m_pFirst->x0, m_pFirst->y0)) {
        Reverse();
        return true;
    }
    return false;
}

CContourSegment* CContourPart::AppendEdge(CResultSide* picked)
{
    const int edgeCount = m_pContour->EdgeCount();
    const CMergedEdge m = MergedEdge(*picked->edge, edgeCount);
    // back[k] leaves end[1 - k] and runs in side k's direction.
    CResultSide* side = nullptr;
    // With nothing to connect to, the chain runs in the direction of side 1.
    if (!m_pFirst) {
        side = m.back[1];
    } else {
        const CContourSegment* last = GetLastSegment();
        // If end[0] is where the part stops, back[1] is taken, because that side leaves end[0].
        // When both ends match, k = 0 wins.
        for (int k = 0; k < 2 && !side; ++k)
            if (m.end[k] && m.end[k]->x == last->x1 && m.end[k]->y == last->y1)
                side = m.back[1 - k];
    }
    if (!side)
        side = m.back[picked->side];
    if (!side)
        side = picked;
    CContourSegment* first = AddSegment();
    first->SetFromEdgeSide(side);
    // Marked even if the chain begins at an auxiliary vertex, so that a search back for the
    // chain's start stops here.
    first->m_nFlags |= CContourSegment::ChainStart;
    // On through auxiliary vertices; a chain can be no longer than the edge
    // count, which also ends a ring of auxiliary vertices.
    for (int steps = 0; IsAuxiliary(side->end) && steps < edgeCount; ++steps) {
        CResultSide* next = MutableSide(NextUncut(Twin(side), edgeCount));
        if (next == Twin(side))
            break;  // no way on round the vertex
        side = next;
        AddSegment()->SetFromEdgeSide(side);
    }
    // The chain may have come back to the part's first point. The test is exact equality, which
    // holds when both segments copied their coordinates from the same vertex.
    const CContourSegment* last = GetLastSegment();
    if (last->x1 == m_pFirst->x0 && last->y1 == m_pFirst->y0) {
        m_nFlags |= Closed;
        m_pContour->m_nFlags |= CContour::SomeClosed;
    }
    return first;
}

// Searches from the end backwards, so no segment behind the returned one carries both marks. The
// cancelling step in AddBlockBoundary relies on this when it splits off the tail.
CContourSegment* CContourPart::FindSharedSegment() const
{
    for (CContourSegment* s = GetLastSegment(); s; s = s->m_pPrev)
        if (s->m_pSide && (s->m_pSide->edge->flags & kEdgeInContour) && (s->m_pSide->edge->flags & kEdgeOnPickBoundary))
            return s;
    return nullptr;
}

// --- marks -------------------------------------------------------------------

void MarkContourEdges(ShowDoc& doc, const CContour& contour)
{
    // All marks are dropped first, so edges whose segments have gone from the contour do not keep
    // theirs.
    for (int i = 0; i < doc.EdgeCount(); ++i)
        doc.EdgeAt(i)->flags &= static_cast<std::uint16_t>(~kEdgeInContour);
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p))
        for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext)
            if (s->m_pSide)
                s->m_pSide->edge->flags |= kEdgeInContour;
}

namespace {

constexpr std::uint16_t kBlockPickMarks = kBlockPicked | kBlockInside | kBlockCrossed;

bool IsPickedBlock(const CResultBlock* b) { return b && (b->flags & kBlockPicked); }

// The records whose boundary rings make up a block: the block and its hole list.
template <class F>
void ForEachRegionRecord(CResultBlock* block, int blockCount, F f)
{
    // The step limit ends the walk even if the hole links form a ring that does not lead back to
    // the block.
    f(block);
    int steps = 0;
    for (CResultBlock* h = block->holeLink; h && h != block && steps < blockCount; h = h->holeLink, ++steps)
        f(h);
}

// Flood fill from `start` across edges that are not in the contour: every
// block reached gets kBlockInside.  The outer block is never entered.
void FloodInside(ShowDoc& doc, CResultBlock* start)
{
    std::vector<CResultBlock*> queue;
    const auto push = [&](CResultBlock* b) {
        // kBlockToVisit stays set after a block is taken from the queue, so a block enters it at
        // most once per fill and the loop must end.
        if (!b || b == doc.OuterBlock() || (b->flags & (kBlockToVisit | kBlockVisited)))
            return;
        b->flags |= kBlockToVisit;
        queue.push_back(b);
    };
    push(start);
    while (!queue.empty()) {
        CResultBlock* b = queue.back();
        queue.pop_back();
        b->flags |= kBlockInside | kBlockVisited;
        // From a hole record the fill also goes up to the owner; the owner's other holes follow
        // through its list.
        if (b->owner)
            push(b->owner);
        ForEachRegionRecord(b, doc.BlockCount(), [&](CResultBlock* record) {
            if (record != b)
                push(record);
            ForEachBoundarySide(*record, doc.EdgeCount(), [&](const CResultSide* s) {
                // A contour edge stops the fill here, so MarkContourEdges must have run for this
                // contour before.
                if (!(s->edge->flags & kEdgeInContour) && s->next)
                    push(s->next->block);
                return true;
            });
        });
    }
}

}  // namespace

// Clears the pick marks of all blocks, so callers must set kBlockPicked for a new region only
// after this call. The walk over the parts ends at the first one that is not closed.
void MarkBlocksInContour(ShowDoc& doc, const CContour& contour, const CResultBlock* picked)
{
    for (int i = 0; i < doc.EdgeCount(); ++i)
        doc.EdgeAt(i)->flags &= static_cast<std::uint16_t>(~kEdgeOnPickBoundary);
    const auto clearBlocks = [&doc](std::uint16_t marks) {
        for (int i = 0; i < doc.BlockCount(); ++i)
            doc.BlockAt(i)->flags &= static_cast<std::uint16_t>(~marks);
    };
    clearBlocks(kBlockPickMarks);
    for (const CContourPart* p = contour.FirstPart(); p && p->IsClosed(); p = contour.NextPart(p)) {
        if (p->m_nFlags & CContourPart::HasEntered) {
            // An entered part replaces the inside and crossed marks that earlier parts have set.
            clearBlocks(kBlockInside | kBlockCrossed);
            for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext) {
                if (s->m_pSide) {
                    s->m_pSide->block->flags |= kBlockInside;
                    continue;
                }
                CContourWalker w;
                // Mode 0 puts a piece along a model edge in the block of the side that runs with
                // the segment, with no switch to the other side when that block has no results.
                w.Init(doc, *s, 0);
                while (w.NextElement())
                    if (w.HasResults())
                        w.Block()->flags |= kBlockInside | kBlockCrossed;
            }
        } else if (p->m_dArea > 0.0) {
            // The visit marks are shared by all segments of one part, so a region is filled once
            // however many of its sides the part has. They are cleared between parts so that the
            // next fill can enter the same blocks again.
            clearBlocks(kBlockToVisit | kBlockVisited);
            for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext)
                if (s->m_pSide)
                    FloodInside(doc, s->m_pSide->block);
            clearBlocks(kBlockToVisit | kBlockVisited);
        }
    }
    // Picking the outer block marks the model's blocks instead. Records owned by the outer block
    // stay unmarked, so the pick state changes across the model's outline and the trace can find
    // it.
    if (picked && picked == doc.OuterBlock())
        for (int i = 0; i < doc.BlockCount(); ++i) {
            CResultBlock* b = doc.BlockAt(i);
            if (b->start && b->owner != doc.OuterBlock() && b != doc.OuterBlock())
                b->flags |= kBlockPicked;
        }
}

// Returns a side where tracing can start, or null when no boundary is left. Edges already traced
// carry kEdgeOnPickBoundary and are passed over, which is how repeated calls move on from ring to
// ring.
const CResultSide* FindRegionBoundarySide(ShowDoc& doc, CResultBlock* block)
{
    const CResultSide* found = nullptr;
    const auto search = [&](CResultBlock* record) {
        if (found)
            return;
        ForEachBoundarySide(*record, doc.EdgeCount(), [&](const CResultSide* s) {
            const CResultVertex* v = StartVertex(s);
            if (v && (v->flags & CResultVertex::Auxiliary))
                return true;
            if (s->edge->flags & kEdgeOnPickBoundary)
                return true;
            // Equal pick states on both sides mean the edge lies within the region or wholly
            // outside it. Two picked neighbours, for example, leave their common edge out of the
            // boundary.
            if (!s->next || IsPickedBlock(s->block) == IsPickedBlock(s->next->block))
                return true;
            found = s;
            return false;
        });
    };
    if (block == doc.OuterBlock()) {
        int steps = 0;
        // The outer block's own record is left out; only its hole list is searched.
        for (CResultBlock* h = block->holeLink; h && h != block && steps < doc.BlockCount(); h = h->holeLink, ++steps)
            search(h);
    } else {
        ForEachRegionRecord(block, doc.BlockCount(), search);
    }
    return found;
}

void CContour::SplitPartAfter(CContourPart* part, CContourSegment* segment)
{
    CContourPart* fresh = AddPart();
    fresh->m_pFirst = segment->m_pNext;
    segment->m_pNext = nullptr;
    if (fresh->m_pFirst)
        fresh->m_pFirst->m_pPrev = nullptr;
    fresh->Recalculate(false);
    // Without this mark FindSharedSegment cannot return the moved segments, so the new part is not
    // cut again.
    for (CContourSegment* s = fresh->m_pFirst; s; s = s->m_pNext)
        if (s->m_pSide)
            s->m_pSide->edge->flags &= static_cast<std::uint16_t>(~kEdgeOnPickBoundary);
    part->Recalculate(false);
    Recalculate();
}

void CContour::JoinParts()
{
    bool joined = true;
    for (int rounds = 0; joined && rounds <= m_nParts + 1; ++rounds) {
        joined = false;
        for (CContourPart* a = FirstPart(); a && !joined; a = NextPart(a)) {
            if (a->IsClosed() || !a->m_pFirst)
                continue;
            CContourSegment* last = a->GetLastSegment();
            for (CContourPart* b = FirstPart(); b && !joined; b = NextPart(b)) {
                if (b == a || b->IsClosed() || !b->m_pFirst)
                    continue;
                // Ends are matched by the picked object, not by coordinates. An end without an
                // object joins nothing.
                if (!last->m_end.object || last->m_end.object != b->m_pFirst->m_start.object)
                    continue;
                last->m_pNext = b->m_pFirst;
                b->m_pFirst->m_pPrev = last;
                // The segments belong to a now, so b gives them up before it is freed.
                b->m_pFirst = nullptr;
                FreePart(b);
                Recalculate();
                a->Recalculate(false);
                joined = true;
            }
        }
    }
}

void CContour::AddBlockBoundary(ShowDoc& doc, CResultBlock* block)
{
    if (!block)
        return;
    SetEdgeCount(doc.EdgeCount());
    // 1, 2: the contour's marks, the blocks already inside.
    MarkContourEdges(doc, *this);
    MarkBlocksInContour(doc, *this, block);
    // 3: the region: a hole record picks its owner, with all its records.
    const bool outer = block == doc.OuterBlock();
    if (!outer) {
        if (block->owner && block->owner != doc.OuterBlock())
            block = block->owner;
        ForEachRegionRecord(block, doc.BlockCount(), [](CResultBlock* r) { r->flags |= kBlockPicked; });
    }
    // 4: trace every boundary of the region into a closed part.
    for (int traced = 0; traced <= doc.EdgeCount(); ++traced) {
        // Each round marks the edges it traces, so the next search finds another ring or none.
        const CResultSide* first = FindRegionBoundarySide(doc, block);
        if (!first)
            break;
        CContourPart* part = AddPart();
        const CResultSide* s = first;
        for (int steps = 0; steps <= 2 * doc.EdgeCount(); ++steps) {
            // During steps 4 and 5 kEdgeInContour must mean "in the contour before this pick".
            // SetFromEdgeSide sets it for every edge, so the old value is put back; otherwise each
            // new edge would look shared and cancel.
            const std::uint16_t inContour = s->edge->flags & kEdgeInContour;
            part->AddSegment()->SetFromEdgeSide(MutableSide(s));
            s->edge->flags = static_cast<std::uint16_t>((s->edge->flags & ~kEdgeInContour) | inContour | kEdgeOnPickBoundary);
            // Turns round the end vertex of s, passing sides with the same pick state on both
            // hands, until it meets the next side on the region's border.
            const CResultSide* t = Twin(s)->next;
            for (int turns = 0; t && t->next && turns < 2 * doc.EdgeCount() &&
                                IsPickedBlock(t->block) == IsPickedBlock(t->next->block);
                 ++turns)
                t = t->next;
            if (!t || t == first)
                break;
            s = t;
        }
        if (outer)
            part->Reverse();
        part->Recalculate(true);
    }
    // 5: edges both in the old contour and on the new boundary cancel.
    CContourPart* prev = nullptr;
    CContourPart* p = FirstPart();
    for (int visits = 0; p && visits <= 4 * doc.EdgeCount() + m_nParts; ++visits) {
        CContourSegment* shared = p->FindSharedSegment();
        // With S shared, the closed part A S B C becomes B C A S. The ring is the same, but S is
        // now last and can be removed without leaving two loose pieces.
        if (shared && shared->m_pNext) {
            // Rotate: the segments after the shared one move to the front.
            CContourSegment* tail = shared->m_pNext;
            CContourSegment* last = p->GetLastSegment();
            shared->m_pNext = nullptr;
            tail->m_pPrev = nullptr;
            last->m_pNext = p->m_pFirst;
            p->m_pFirst->m_pPrev = last;
            p->m_pFirst = tail;
        }
        bool removed = false;
        for (int guard = 0; (shared = p->FindSharedSegment()) && guard <= 4 * doc.EdgeCount(); ++guard) {
            // Segments behind the last shared one are kept as a part of their own, which leaves
            // the shared one at the end for removal.
            if (shared->m_pNext) {
                SplitPartAfter(p, shared);
                continue;
            }
            // Delete Last takes the chain and clears its marks: the edges'
            // other occurrence must still be found.
            std::vector<CResultEdge*> chain;
            for (CContourSegment* c = shared; c && c->m_pSide; c = c->m_pPrev) {
                chain.push_back(c->m_pSide->edge);
                if (c->m_nFlags & CContourSegment::ChainStart)
                    break;
            }
            removed = RemovePart(p) == nullptr;
            for (CResultEdge* e : chain)
                e->flags |= kEdgeInContour;
            // The part went with its last chain, so p must not be used again.
            if (removed)
                break;
            p->Recalculate(false);
        }
        // prev is the last part that survived. The walk goes on from it, or from the front if
        // there is none.
        if (!removed)
            prev = p;
        p = prev ? NextPart(prev) : FirstPart();
    }
    // 6, 7: parts that start in a picked block already inside run the other way.
    MarkContourEdges(doc, *this);
    for (CContourPart* p = FirstPart(); p; p = NextPart(p)) {
        const CResultBlock* b = p->m_pFirst && p->m_pFirst->m_pSide ? p->m_pFirst->m_pSide->block : nullptr;
        // Picking a block that is already enclosed cuts it out: its boundary is reversed and
        // bounds a hole. kBlockInside still dates from step 2, before the new parts existed.
        if (b && (b->flags & kBlockPicked) && (b->flags & kBlockInside))
            p->Reverse();
    }
    // 8.
    JoinParts();
    MarkContourEdges(doc, *this);
}
