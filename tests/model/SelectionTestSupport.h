// Checks of the selection bookkeeping, for tests that select and edit.
#pragma once

#include <string>

#include "model/ModelDoc.h"

namespace modeltest {

// "" when the three selected counts equal the flags (an edge split into
// pieces counts once, by its piece whose start vertex is not auxiliary),
// every piece of a split edge carries that piece's state, and nothing that
// cannot be selected is: auxiliary vertices, cut edges, the outer block,
// holes, parts and point blocks.
inline std::string SelectionProblems(const CModelDoc& doc)
{
    std::string out;
    int nv = 0, ne = 0, nb = 0;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        if (v->nFlags & VF_SELECTED) {
            if (v->nFlags & VF_AUX)
                out += "auxiliary vertex selected\n";
            else
                ++nv;
        }
    }
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        if (!(e->nFlags & EF_SELECTED))
            continue;
        if (e->nFlags & EF_CUT)
            out += "cut edge selected\n";
        else if (!(StartVertex(e)->nFlags & VF_AUX))
            ++ne;
    }
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next()) {
        // Across an auxiliary vertex the two non-cut pieces agree.
        const auto* e = static_cast<const CModelEdge*>(p);
        if ((e->nFlags & EF_CUT) || !(EndVertex(e)->nFlags & VF_AUX))
            continue;
        const CEdgeSide* first = Twin(&e->side[0]);
        const CEdgeSide* s = first->pNext;
        while (s != first && (EdgeOf(s)->nFlags & EF_CUT))
            s = s->pNext;
        if (s != first && ((EdgeOf(s)->nFlags ^ e->nFlags) & EF_SELECTED))
            out += "pieces of a split edge differ\n";
    }
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        const auto* b = static_cast<const CModelBlock*>(p);
        if (!(b->nFlags & BF_SELECTED))
            continue;
        if (b->pOwner || b == doc.m_pOuterBlock)
            out += "hole, part, point block or outer block selected\n";
        else
            ++nb;
    }
    if (nv != doc.m_nSelVertices)
        out += "vertex count " + std::to_string(doc.m_nSelVertices) + " but " + std::to_string(nv) + " flags\n";
    if (ne != doc.m_nSelEdges)
        out += "edge count " + std::to_string(doc.m_nSelEdges) + " but " + std::to_string(ne) + " flags\n";
    if (nb != doc.m_nSelBlocks)
        out += "block count " + std::to_string(doc.m_nSelBlocks) + " but " + std::to_string(nb) + " flags\n";
    return out;
}

}  // namespace modeltest
