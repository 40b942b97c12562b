#include "model/MeshBuilder.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/AdvancingFront.h"
#include "model/BlockSplitting.h"
#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/MeshSpacing.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/Ui.h"
#include "platform/core/View.h"
#include "problem/StatusText.h"
#include "resources/ids/StringsModel.h"

namespace {

template <class T> T* At(void* p) { return static_cast<T*>(p); }

// Zooms the active view of the main window to the block when it shows doc.
void ZoomToBlock(CModelDoc& doc, const CModelBlock* block)
{
    const CRect2f r = GetContourRect(block, false, false);
    if (r.IsEmpty())
        return;
    // The same centre, both half-sizes 1.2 times as large.
    const double cx = (double(r.x0) + r.x1) / 2;
    const double cy = (double(r.y0) + r.y1) / 2;
    const CRect2f zoom(static_cast<float>(cx + (r.x0 - cx) * 1.2), static_cast<float>(cy + (r.y0 - cy) * 1.2),
                       static_cast<float>(cx + (r.x1 - cx) * 1.2), static_cast<float>(cy + (r.y1 - cy) * 1.2));
    ZoomActiveViewTo(doc, zoom);
}

// What a region's meshing may change, taken before it starts: the region and
// its holes, and the edges and vertices of their contours.  Mesh removal
// gives the geometry back, but not the same records everywhere: bridging
// frees the hole blocks (removal makes new ones, unlabelled), and cuts move
// contour starts and first sides.  The journal puts every byte back.
class CMeshJournal {
public:
    CMeshJournal(CModelDoc& doc, CModelBlock* block) : m_doc(doc), m_block(block)
    {
        m_extent = doc.GetExtent();
        m_nMeshNodes = doc.m_nMeshNodes;
        std::unordered_set<const void*> seen;
        int n = 0;
        for (CModelBlock* b = block; b; b = b->pNext) {
            if (++n > doc.m_nBlocks + 1)
                ThrowDamagedModel();
            m_blocks.emplace_back(b, *b);
            if (b->nFlags & BF_POINT) {
                if (seen.insert(b->pVertex).second)
                    m_vertices.emplace_back(b->pVertex, *b->pVertex);
                continue;
            }
            ForEachContourSide(b, [&](CEdgeSide* s) {
                CModelEdge* e = EdgeOf(s);
                if (seen.insert(e).second)
                    m_edges.emplace_back(e, *e);
                CModelVertex* v = s->pVertex;
                if (seen.insert(v).second)
                    m_vertices.emplace_back(v, *v);
            });
        }
    }

    // After mesh removal: frees the hole records it made, takes back the
    // slots of the holes that bridging freed, and restores every byte.
    void Restore()
    {
        std::unordered_set<CModelBlock*> original;
        for (auto& [b, copy] : m_blocks)
            original.insert(b);
        std::vector<CModelBlock*> fresh;
        int n = 0;
        for (CModelBlock* h = m_block->pNext; h; h = h->pNext) {
            if (++n > m_doc.m_nBlocks)
                ThrowDamagedModel();
            if (!original.count(h) || m_freed.count(h))
                fresh.push_back(h);
        }
        for (CModelBlock* h : fresh)
            m_doc.FreeBlock(h);
        for (auto& [b, copy] : m_blocks) {
            if (!m_freed.count(b))
                continue;
            ClaimSlot(m_doc.m_blocks, b);
            m_doc.InitBlockMesh(b);
            ++m_doc.m_nBlocks;
        }
        for (auto& [b, copy] : m_blocks) {
            CItemPool* nodes = b->pMeshNodes;
            CItemPool* edges = b->pMeshEdges;
            std::memcpy(static_cast<void*>(b), &copy, sizeof copy);
            b->pMeshNodes = nodes;
            b->pMeshEdges = edges;
        }
        for (auto& [e, copy] : m_edges)
            std::memcpy(static_cast<void*>(e), &copy, sizeof copy);
        for (auto& [v, copy] : m_vertices)
            std::memcpy(static_cast<void*>(v), &copy, sizeof copy);
        m_doc.m_nMeshNodes = m_nMeshNodes;
        m_doc.SetExtent(m_extent);
        CollectBlockBoundaryNodes(nullptr);
    }

    // Bridging is about to free this hole record.
    void NoteFreed(CModelBlock* hole) { m_freed.insert(hole); }

private:
    // Allocates from the pool until the given free element comes out, then
    // gives the others back.
    static void ClaimSlot(CItemPool& pool, void* slot)
    {
        std::vector<void*> taken;
        const std::size_t cap = std::size_t(pool.GetChunkCount()) * pool.GetElementsPerChunk() + 1;
        for (;;) {
            void* p = pool.Alloc();
            if (p == slot)
                break;
            taken.push_back(p);
            if (taken.size() > cap)
                ThrowDamagedModel();
        }
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            pool.Free(*it);
    }

    CModelDoc& m_doc;
    CModelBlock* m_block;
    CRect2f m_extent;
    int m_nMeshNodes;
    std::vector<std::pair<CModelBlock*, CModelBlock>> m_blocks;
    std::vector<std::pair<CModelEdge*, CModelEdge>> m_edges;
    std::vector<std::pair<CModelVertex*, CModelVertex>> m_vertices;
    std::unordered_set<CModelBlock*> m_freed;
};

// The stages of one region, between the journal and the chain of parts.
void SplitAndTriangulate(CModelDoc& doc, CModelBlock* block, CMeshJournal& journal,
                         std::vector<CModelBlock*>& parts)
{
    ShowStatusText(IDS_SPLITTING_BLOCK);
    // Every hole in the chain now is freed by its bridge.
    for (CModelBlock* h = block->pNext; h; h = h->pNext)
        journal.NoteFreed(h);
    BridgeHoles(doc, block);
    parts.assign(1, block);
    CutIntoParts(doc, parts);
    ShowStatusText(IDS_BUILDING_MESH, doc.m_nMeshNodes);
    for (CModelBlock* part : parts)
        TriangulatePart(doc, part);
    ShowStatusText(IDS_BUILDING_MESH, doc.m_nMeshNodes);
    // The chain in list order, the region first; parts owned by the region.
    CModelBlock* after = nullptr;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        CModelBlock* part = *it;
        part->pOwner = part == block ? nullptr : block;
        part->pNext = after;
        after = part;
    }
}

}  // namespace

// --- the driver ---

int BuildMesh(CModelDoc& doc, CModelBlock* block, bool labelledOnly)
{
    fw::GetUi().EscPressed();   // an earlier key press must not cancel this run
    RecalcSpacing(doc);
    if (block)
        return MeshBlock(doc, block);
    // Meshing a region unselects it: whether only the selected regions are
    // meant is decided once, before the first of them is meshed.
    const bool selectedOnly = doc.m_nSelBlocks != 0;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        auto* b = At<CModelBlock>(p);
        if ((b->nFlags & BF_MESHED) || b->pOwner || b == doc.m_pOuterBlock)
            continue;
        if (selectedOnly && !(b->nFlags & BF_SELECTED))
            continue;
        if (labelledOnly && b->nLabel < 0)
            continue;
        if (MeshBlock(doc, b) != 0)
            return -1;
    }
    return 0;
}

int MeshBlock(CModelDoc& doc, CModelBlock* block)
{
    // A part stands for its region; holes, point blocks and the outside have
    // no area of their own to mesh.
    if (block->pOwner && ((block->nFlags & BF_PART) || (block->pOwner->nFlags & BF_MESHED)))
        block = block->pOwner;
    if (block->pOwner || block == doc.m_pOuterBlock || (block->nFlags & BF_POINT))
        return -1;
    doc.SetModifiedFlag();
    doc.SetBlockSelection(block, 0);
    if (block->nFlags & BF_MESHED) {
        doc.RemoveMesh(block);
        RecalcSpacing(doc);
    }
    CMeshJournal journal(doc, block);
    std::vector<CModelBlock*> parts;
    bool failed = false;
    std::string message;   // empty for Esc, which stops silently
    try {
        SplitAndTriangulate(doc, block, journal, parts);
    } catch (const fw::IdError& e) {
        failed = true;
        message = e.Message();
    } catch (const fw::TextError& e) {   // a failure formatted with its figures
        failed = true;
        message = e.Message();
    } catch (...) {
        // Not ours to report, but the model must not keep half a mesh.
        doc.RemoveMesh(block);
        journal.Restore();
        ShowStatusText(0);
        throw;
    }
    if (!failed) {
        doc.RedrawBlockOutline(block, true);
        ShowStatusText(0);
        return 0;
    }
    doc.RemoveMesh(block);
    journal.Restore();
    if (!message.empty()) {
        ZoomToBlock(doc, block);
        fw::ShowMessage(message, fw::MbOk | fw::MbIconWarning);
    }
    ShowStatusText(0);
    return -1;
}

// --- removal ---

void ClearBlockMesh(CModelDoc& doc, CModelBlock* block)
{
    CollectBlockBoundaryNodes(nullptr);
    block->nFlags &= ~BF_MESHED;
    ForEachContourSide(block, [&](CEdgeSide* s) {
        const CModelBlock* other = Twin(s)->pBlock;
        if (other && (other->nFlags & BF_MESHED))
            return;   // the neighbour still uses these nodes
        CModelEdge* e = EdgeOf(s);
        if (e->nFlags & EF_MESHNODES) {
            doc.m_nMeshNodes -= CountEdgeNodes(e, nullptr);
            e->nFlags &= ~EF_MESHNODES;
        }
        CModelVertex* v = Origin(s);
        if (!(v->nFlags & VF_MESHNODE))
            return;
        bool used = false;
        ForEachSideAt(v, [&](CEdgeSide* r) { used = used || (r->pBlock && (r->pBlock->nFlags & BF_MESHED)); });
        if (!used) {
            --doc.m_nMeshNodes;
            v->nFlags &= ~VF_MESHNODE;
            doc.m_bSpacingDirty = true;
        }
    });
    doc.RedrawBlockFill(block, false, 2);
    doc.m_nMeshNodes -= block->nInnerNodes;
    block->nInnerNodes = 0;
    block->nMeshEdges = 0;
    block->pMeshEdges->Reset();
    block->pMeshEdges->Compact();
    block->pMeshNodes->Reset();
    block->pMeshNodes->Compact();
}

int CModelDoc::RemoveMesh(CModelBlock* b)
{
    if (!(b->nFlags & (BF_MESHED | BF_PART)))
        return 0;
    CollectBlockBoundaryNodes(nullptr);
    SetModifiedFlag();
    if (b->nFlags & BF_MESHED) {
        if (b->pOwner)
            b = b->pOwner;
        // The parts leave the chain; each takes the region's selection.
        const bool selected = (b->nFlags & BF_SELECTED) != 0;
        CModelBlock* part = b->pNext;
        b->pNext = nullptr;
        for (int n = 0; part; ++n) {
            if (n > m_nBlocks)
                ThrowDamagedModel();
            CModelBlock* next = part->pNext;
            const bool was = (part->nFlags & BF_SELECTED) != 0;
            if (selected && !was)
                ++m_nSelBlocks;
            else if (!selected && was)
                --m_nSelBlocks;
            part->nFlags = static_cast<std::uint16_t>((part->nFlags & ~BF_SELECTED) | (selected ? BF_SELECTED : 0));
            part->pOwner = nullptr;
            part->pNext = nullptr;
            part = next;
        }
        ClearBlockMesh(*this, b);
    }
    // Merge the parts back, one cut edge at a time (each round deletes one).
    const int rounds = m_nEdges;
    for (int round = 0; b && (b->nFlags & BF_PART); ++round) {
        if (round > rounds)
            ThrowDamagedModel();
        CEdgeSide* cut = nullptr;
        ForEachContourSide(b, [&](CEdgeSide* s) {
            if (!cut && (EdgeOf(s)->nFlags & EF_CUT))
                cut = s;
        });
        if (!cut)
            ThrowDamagedModel();
        CModelEdge* e = EdgeOf(cut);
        CModelBlock* other = Twin(cut)->pBlock;
        if (other && other != b && (other->nFlags & BF_MESHED))
            ClearBlockMesh(*this, other);
        CModelVertex* ends[2] = {StartVertex(e), EndVertex(e)};
        // Deleting an edge between two blocks frees the one recorded on its
        // side 1 (unless that one is a hole); b must survive.
        if (!b->pOwner && e->side[0].pBlock != e->side[1].pBlock && e->side[1].pBlock == b)
            std::swap(e->side[0].pBlock, e->side[1].pBlock);
        DeleteEdge(e);
        for (CModelVertex* v : ends)
            if (v->nFlags & VF_AUX)
                RemoveAuxVertex(v);
        // On with the first block that is still a part: the region, or a
        // part in its chain.
        CModelBlock* head = b->pOwner ? b->pOwner : b;
        b = head;
        for (int n = 0; b && !(b->nFlags & BF_PART); ++n) {
            if (n > m_nBlocks)
                ThrowDamagedModel();
            b = b->pNext;
        }
        if (!b)
            b = head;
    }
    RedrawBlock(b->pOwner ? b->pOwner : b, true, 0);
    return 1;
}

void ZoomActiveViewTo(CModelDoc& doc, const CRect2f& rect)
{
    fw::Application* app = fw::GetApp();
    fw::MainFrame* main = app ? app->GetMainFrame() : nullptr;
    fw::View* view = main ? main->GetActiveView() : nullptr;
    if (!view || view->GetDocument() != &doc)
        return;
    CRect2f zoom = rect;
    view->OnUpdate(nullptr, kHintZoomToRect, &zoom);
}
