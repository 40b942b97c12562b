// Picked model edges and blocks in the contour: edge chains through
// auxiliary vertices, block boundaries that merge with the parts already
// picked, and the marks of the blocks a closed contour encloses.
#include "postproc/core/Contour.h"

#include "postproc/core/ShowDoc.h"

namespace {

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
    if (e->radius != 0.0f && side->side == 1)
        m_nFlags |= Clockwise;
    CResultVertex* a = StartVertex(side);
    CResultVertex* b = side->end;
    x0 = a->x;
    y0 = a->y;
    x1 = b->x;
    y1 = b->y;
    m_start = CHitResult{CHitResult::Vertex, a, nullptr};
    m_end = CHitResult{CHitResult::Vertex, b, nullptr};
    if (!IsAuxiliary(a))
        m_nFlags |= ChainStart;
    if (!IsAuxiliary(b))
        m_nFlags |= ChainEnd;
    m_pSide = side;
    e->flags |= kEdgeInContour;
}

bool CContourPart::ContainsEdge(const CResultEdge& edge) const
{
    const CMergedEdge m = MergedEdge(edge, m_pContour->EdgeCount());
    for (const CContourSegment* s = m_pFirst; s; s = s->m_pNext)
        if (s->m_pSide && (s->m_pSide == m.back[0] || s->m_pSide == m.back[1] || s->m_pSide == Twin(m.back[0]) ||
                           s->m_pSide == Twin(m.back[1])))
            return true;
    return false;
}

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
    if (!m_pFirst) {
        side = m.back[1];
    } else {
        const CContourSegment* last = GetLastSegment();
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
    const CContourSegment* last = GetLastSegment();
    if (last->x1 == m_pFirst->x0 && last->y1 == m_pFirst->y0) {
        m_nFlags |= Closed;
        m_pContour->m_nFlags |= CContour::SomeClosed;
    }
    return first;
}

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
    for (int i = 0; i < doc.m_nEdges; ++i)
        doc.EdgeAt(i)->flags &= static_cast<std::uint16_t>(~kEdgeInContour);
    for (const CContourPart* p = contour.FirstPart(); p; p = contour.NextPart(p))
        for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext)
            if (s->m_pSide)
                s->m_pSide->edge->flags |= kEdgeInContour;
}
