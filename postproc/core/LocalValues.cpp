// The field at a point of the results: the block and element that hold it
// and the node floats interpolated there.
//
// A search without a hint tries the blocks with results in document order
// (their boundary rings, cheap against their rectangles first) and scans the
// elements of the block that holds the point.  A hint, the record of a point
// found before, starts a walk from that point's element: each step crosses
// the element side that has the point outside, so a neighbouring point costs
// a few steps instead of a scan.  The walk gives up (and the search runs)
// when it would leave the block, when the point lies on the block's
// boundary (where document order decides between two blocks) or after as
// many steps as the block has mesh edges (a walk that circles).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"

namespace {

bool HasResults(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Whether the half faces out of the block: the second half of one of its
// boundary mesh edges, which come first in its mesh-edge list.
bool FacesOut(const CResultBlock& block, const CResultMeshSide* h)
{
    if (!(h->flags & 1))
        return false;
    const std::size_t boundary =
        std::min<std::size_t>(block.meshEdges.size(), static_cast<std::size_t>(std::max<int>(block.boundaryCount, 0)));
    if (boundary == 0)
        return false;
    const std::less<const void*> less;
    const void* first = &block.meshEdges[0].half[0];
    const void* last = &block.meshEdges[boundary - 1].half[1];
    return !less(h, first) && !less(last, h);
}

// The element of the block holding (x, y), walking from `start`; null when
// the walk leaves the block or circles.  `onBoundary`: the point lies on (or
// within rounding of) a side of the block or a node of its boundary, which
// are the boundary buffer's nodes [`first`, `last`).  The side the walk came
// in by is never crossed back: when only that side has the point outside,
// the point lies on it within rounding.
CResultMeshSide* WalkToPoint(const CResultBlock& block, CResultMeshSide* start, double x, double y,
                             const void* first, const void* last, bool& onBoundary)
{
    const std::less<const void*> less;
    auto onBufferNode = [&](const void* node) { return !less(node, first) && less(node, last); };
    onBoundary = false;
    CResultMeshSide* h = start;
    const CResultMeshSide* entry = nullptr;
    for (std::size_t steps = 0; steps <= block.meshEdges.size() + 2; ++steps) {
        CResultMeshSide* sides[3] = {h, nullptr, nullptr};
        sides[1] = NextInElement(sides[0]);
        sides[2] = NextInElement(sides[1]);
        CResultMeshSide* exit = nullptr;
        double worst = 0.0;
        bool near[3] = {false, false, false};
        for (int k = 0; k < 3; ++k) {
            const CResultMeshSide* s = sides[k];
            const CResultNode* a = Twin(s)->end;
            const CResultNode* b = s->end;
            if (!a || !b)
                return nullptr;
            const double dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
            const double c = Cross(dx, dy, x - a->x, y - a->y);
            near[k] = std::fabs(c) <= 1e-9 * (dx * dx + dy * dy);
            if (c < worst && s != entry) {
                worst = c;
                exit = sides[k];
            }
        }
        if (!exit) {
            // Side k runs into corner sides[k]->end, which side k + 1 leaves.
            for (int k = 0; k < 3; ++k)
                if (near[k] && (FacesOut(block, Twin(sides[k])) ||
                                (near[(k + 1) % 3] && onBufferNode(sides[k]->end))))
                    onBoundary = true;
            return h;
        }
        CResultMeshSide* across = Twin(exit);
        if (FacesOut(block, across))
            return nullptr;
        entry = across;
        h = across;
    }
    return nullptr;
}

}  // namespace

bool ShowDoc::LocatePoint(double x, double y, PointRecord& point, CResultBlock* block, const PointRecord* hint)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    auto fill = [&](CResultBlock& b, CResultMeshSide* element) {
        m_pCurBlock = &b;
        point.block = &b;
        point.element = element;
        point.node = InterpolateInTriangle(element, x, y);
        return true;
    };
    // The block's boundary nodes in the shared buffer, unless they are there
    // already (its first node then points into the block's own mesh edges).
    auto lay = [&](CResultBlock& b) {
        const bool laid = b.boundaryCount > 0 && !b.meshEdges.empty() && !m_pBoundaryNodes.empty() &&
                          m_pBoundaryNodes[0].incident == &b.meshEdges[0].half[0];
        if (!laid)
            LoadElementGeometry(b);
    };
    auto walk = [&](CResultBlock& b, CResultMeshSide* from, bool boundaryCounts) -> CResultMeshSide* {
        lay(b);
        bool onBoundary = false;
        const CResultEdgeNode* buffer = m_pBoundaryNodes.data();
        CResultMeshSide* e = WalkToPoint(b, from, x, y, buffer, buffer + m_pBoundaryNodes.size(), onBoundary);
        return e && (!onBoundary || boundaryCounts) ? e : nullptr;
    };

    if (hint && HasResults(hint->block) && hint->element && (!block || block == hint->block))
        if (CResultMeshSide* e = walk(*hint->block, hint->element, block != nullptr))
            return fill(*hint->block, e);

    auto search = [&](CResultBlock& b) -> bool {
        if (b.meshEdges.empty())
            return false;
        m_pCurBlock = &b;
        if (CResultMeshSide* e = walk(b, &b.meshEdges[0].half[0], true))
            return fill(b, e);
        if (CResultMeshSide* e = FindElementInBlock(*this, b, x, y))
            return fill(b, e);
        return false;
    };
    if (block)
        return search(*block);
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock& b = *BlockAt(i);
        if (!HasResults(&b) || BlockContainsPoint(b, x, y, m_nEdges) < 0)
            continue;
        if (search(b))
            return true;
    }
    return false;
}

bool ShowDoc::GetValuesAt(CQuantityRecord& values, double x, double y, PointRecord* point, const PointRecord* hint)
{
    PointRecord found;
    if (!LocatePoint(x, y, found, nullptr, hint)) {
        values.fill(FLT_MAX);
        return false;
    }
    values = GetQuantities(found.node);
    if (point)
        *point = found;
    return true;
}
