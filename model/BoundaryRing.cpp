#include "model/BoundaryRing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/ItemPool.h"
#include "foundation/MarkupText.h"
#include "foundation/NumberFormat.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "model/ModelRecords.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsModel.h"

namespace {

struct BoundaryCache {
    CItemPool nodes{sizeof(CMeshNode)};
    CItemPool edgeNodes{sizeof(CEdgeNode)};  // scratch: one edge's nodes
    CModelBlock* block = nullptr;
    int count = 0;
};

BoundaryCache& Cache()
{
    // One per thread: a solving thread checks model files while the
    // interface thread edits its own.
    static thread_local BoundaryCache cache;
    return cache;
}

CMeshNode* AppendNode(CItemPool& list, float x, float y)
{
    auto* node = static_cast<CMeshNode*>(list.Alloc());
    node->x = x;
    node->y = y;
    return node;
}

}  // namespace

CItemPool& BoundaryNodeList() { return Cache().nodes; }
const CModelBlock* BoundaryNodesBlock() { return Cache().block; }

int CollectBlockBoundaryNodes(CModelBlock* block)
{
    BoundaryCache& cache = Cache();
    if (!block) {
        cache.block = nullptr;
        return 0;
    }
    if (block == cache.block)
        return cache.count;
    cache.block = nullptr;
    cache.count = 0;
    cache.nodes.Reset();

    CEdgeSide* const start = block->pStart;
    CEdgeSide* s = start;
    for (int n = 0;; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        const CModelVertex* o = Origin(s);
        AppendNode(cache.nodes, o->x, o->y);
        cache.edgeNodes.Reset();
        if (CountEdgeNodes(EdgeOf(s), &cache.edgeNodes) < 0) {
            block->pMeshEdges->Reset();
            cache.nodes.Reset();
            return -1;
        }
        CItemPoolCursor cur;
        if (s->nSide == 0) {
            for (void* p = cur.First(cache.edgeNodes); p; p = cur.Next())
                AppendNode(cache.nodes, static_cast<CEdgeNode*>(p)->x, static_cast<CEdgeNode*>(p)->y);
        } else {
            for (void* p = cur.Last(cache.edgeNodes); p; p = cur.Prev())
                AppendNode(cache.nodes, static_cast<CEdgeNode*>(p)->x, static_cast<CEdgeNode*>(p)->y);
        }
        s = NextInContour(s);
        if (s == start)
            break;
    }
    cache.edgeNodes.Reset();

    // Pair entry i with side 0 of mesh edge i.  A pool without elements is
    // reset first so that its allocations come in ascending storage order.
    CItemPool& edges = *block->pMeshEdges;
    const bool hadNone = edges.GetCount() == 0;
    if (hadNone)
        edges.Reset();
    CItemPoolCursor nodeCur;
    CItemPoolCursor edgeCur;
    void* e = edgeCur.First(edges);
    for (void* p = nodeCur.First(cache.nodes); p; p = nodeCur.Next()) {
        auto* meshEdge = static_cast<CMeshEdge*>(e ? e : edges.Alloc());
        static_cast<CMeshNode*>(p)->pSide = &meshEdge->side[0];
        if (e)
            e = edgeCur.Next();
    }
    if (hadNone)
        edges.Reset();

    cache.block = block;
    cache.count = cache.nodes.GetCount();
    return cache.count;
}

void ThrowContourNotDiscretised(const CModelDoc& doc, CModelBlock* block)
{
    bool noSpacing = false;
    float smallest = 0.0f;
    ForEachChainItem(block, [&](CModelBlock* b) {
        ForEachContourSide(b, [&](CEdgeSide* s) {
            const CModelEdge* e = EdgeOf(s);
            if (CountEdgeNodes(e, nullptr) >= 0)
                return;
            if (!(StartVertex(e)->fSpacing > 0.0f) || !(EndVertex(e)->fSpacing > 0.0f))
                noSpacing = true;
            else
                smallest = std::max(smallest, SmallestEdgeSpacing(e));
        });
    });
    if (noSpacing || !(smallest > 0.0f))
        throw fw::IdError(IDS_BLOCK_NO_SPACING);
    // Rounded up, so that the spacing shown is itself accepted.
    const double unit = std::pow(10.0, std::floor(std::log10(double(smallest))) - 3.0);
    const double shown = std::ceil(double(smallest) / unit) * unit;
    throw fw::TextError(fw::FormatId(IDS_SPACING_TOO_SMALL, {FormatNumber(shown, -16, 4),
                                                             MarkupPlainText(LengthUnitName(doc.m_nUnit)),
                                                             std::to_string(kMaxEdgeNodes)}));
}

int BuildBoundaryRing(CModelBlock* block)
{
    const int count = CollectBlockBoundaryNodes(block);
    // The block's mesh-edge count is a 16-bit field.
    if (count > 0xFFFF) {
        CollectBlockBoundaryNodes(nullptr);
        block->pMeshEdges->Reset();
    }
    if (count < 0 || count > 0xFFFF) {
        block->nMeshEdges = 0;
        return -1;
    }
    CItemPool& edges = *block->pMeshEdges;
    CItemPool& list = BoundaryNodeList();
    const bool allocate = edges.GetCount() == 0;
    // Entry i's paired mesh edge m(i); the entries in storage order.
    CItemPoolCursor cur;
    CMeshNode* first = nullptr;
    CMeshEdge* prevEdge = nullptr;
    for (void* p = cur.First(list); p; p = cur.Next()) {
        auto* node = static_cast<CMeshNode*>(p);
        // Paired with side 0 of m(i) (the element may still be free, so its
        // side number cannot be read).
        auto* m = reinterpret_cast<CMeshEdge*>(reinterpret_cast<char*>(node->pSide) - offsetof(CMeshEdge, side));
        if (allocate && edges.Alloc() != m)
            ThrowDamagedModel();  // the pairing promised these very elements
        m->side[0].nSide = 0;
        m->side[1].nSide = 1;
        m->side[1].pNode = node;  // side 1 of m(i) ends at e(i)
        if (prevEdge) {
            prevEdge->side[0].pNode = node;  // side 0 of m(i-1) ends at e(i)
            // The ring of e(i): side 0 of m(i) and side 1 of m(i-1).
            m->side[0].pNext = &prevEdge->side[1];
            prevEdge->side[1].pNext = &m->side[0];
        } else {
            first = node;
        }
        prevEdge = m;
    }
    if (first) {
        CMeshEdge* m0 = MeshEdgeOf(first->pSide);  // allocated by now
        prevEdge->side[0].pNode = first;
        m0->side[0].pNext = &prevEdge->side[1];
        prevEdge->side[1].pNext = &m0->side[0];
        for (void* p = cur.First(list); p; p = cur.Next()) {
            auto* node = static_cast<CMeshNode*>(p);
            node->pSide = node->pSide->pNext;
        }
    }
    block->nMeshEdges = static_cast<std::uint16_t>(count);
    return count;
}
