// CModelDoc::Load and CModelDoc::Save: the model file (ModelFileFormat.h).
#include "model/ModelFile.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/ModelDoc.h"
#include "model/ModelFileFormat.h"
#include "model/ModelFileReader.h"
#include "model/SideRings.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "problem/ProblemTypes.h"
#include "problem/StatusText.h"
#include "resources/ids/StringsModel.h"

namespace {

// A progress text in the status bar for the length of a load or save; the
// idle text comes back however the operation ends.
class StatusScope {
public:
    StatusScope(int id, const std::string& path) { ShowStatusText(id, path.c_str()); }
    ~StatusScope() { ShowStatusText(0); }
    // A copy would put the idle text back when it was destroyed, while the operation was still
    // running.
    StatusScope(const StatusScope&) = delete;
    StatusScope& operator=(const StatusScope&) = delete;
};

// The document's extents become their intersection with the model's own
// extents; a model lying wholly outside the stored extents keeps them.
void FitExtentsToModel(CModelDoc& doc)
{
    // GetExtent is the stored area and GetExtents the one computed from the model. An empty
    // intersection is not stored, since it would leave the document without a usable area.
    CRect2f r;
    r.Intersect(doc.GetExtent(), doc.GetExtents());
    if (!r.IsEmpty())
        doc.SetExtent(r);
}

// ---------------------------------------------------------------------------
// Packing the lists

// Ordinal range of a pool: every ordinal GetAt can answer.
std::size_t OrdinalRange(const CItemPool& pool)
{
    return static_cast<std::size_t>(pool.GetChunkCount()) * static_cast<std::size_t>(pool.GetElementsPerChunk());
}

// Labels that some vertex, edge or block refers to, by ordinal.  A hole keeps
// the label it had when its region was relabelled; that label has no usage
// bit but must stay, or the hole's ordinal would dangle.
std::vector<bool> ReferencedLabels(const CModelDoc& doc)
{
    std::vector<bool> referenced(OrdinalRange(doc.m_labels), false);
    // A negative ordinal means no label and is passed over, as is one beyond the pool.
    auto mark = [&](int label) {
        if (label >= 0 && static_cast<std::size_t>(label) < referenced.size())
            referenced[static_cast<std::size_t>(label)] = true;
    };
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next())
        mark(static_cast<CModelVertex*>(p)->nLabel);
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next())
        mark(static_cast<CModelEdge*>(p)->nLabel);
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next())
        mark(static_cast<CModelBlock*>(p)->nLabel);
    return referenced;
}

// Calls fn(label, keep) for every label after the usage bits are updated.
template <class Fn> void ForEachLabelToKeep(CModelDoc& doc, Fn&& fn)
{
    doc.UpdateLabelUsage();
    // Collected before the walk starts, so that freeing labels in fn cannot affect the decision
    // for later ones.
    const std::vector<bool> referenced = ReferencedLabels(doc);
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_labels); p; p = cur.Next()) {
        auto* label = static_cast<CModelLabel*>(p);
        const auto ordinal = static_cast<std::size_t>(doc.m_labels.IndexOf(label));
        fn(label, label->nUsage != 0 || (ordinal < referenced.size() && referenced[ordinal]));
    }
}

// Rewrites every label reference through the map from old to new ordinal. It must run exactly once
// per map: if label 4 went to 1 and the map were applied again, the references would be looked up
// under their new ordinals. Negative references mean no label and stay as they are.
void RenumberLabels(CModelDoc& doc, const std::vector<int>& newOrdinal)
{
    auto renumber = [&](std::int16_t& label) {
        if (label >= 0 && static_cast<std::size_t>(label) < newOrdinal.size())
            label = static_cast<std::int16_t>(newOrdinal[static_cast<std::size_t>(label)]);
    };
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next())
        renumber(static_cast<CModelVertex*>(p)->nLabel);
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next())
        renumber(static_cast<CModelEdge*>(p)->nLabel);
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next())
        renumber(static_cast<CModelBlock*>(p)->nLabel);
}

// ---------------------------------------------------------------------------
// Writing

std::string Count(int n) { return std::to_string(n); }

[[noreturn]] void Refuse(int id, const std::string& path, int count, int most)
{
    throw fw::TextError(fw::FormatId(id, {path, Count(count), Count(most)}));
}

// Refuses, before anything is changed, a model whose counts do not fit the
// file's fields.
void CheckFileLimits(CModelDoc& doc, const std::string& path)
{
    // Only labels that will be kept count, because DefragmentModel frees the others before the
    // file is written; m_nLabels may still be larger here.
    int labels = 0;
    ForEachLabelToKeep(doc, [&](CModelLabel*, bool keep) { labels += keep ? 1 : 0; });
    if (doc.m_nEdges > kMaxFileEdges)
        Refuse(IDS_MODEL_TOO_MANY_EDGES, path, doc.m_nEdges, kMaxFileEdges);
    if (doc.m_nVertices > kMaxFileVertices)
        Refuse(IDS_MODEL_TOO_MANY_VERTICES, path, doc.m_nVertices, kMaxFileVertices);
    if (doc.m_nBlocks > kMaxFileBlocks)
        Refuse(IDS_MODEL_TOO_MANY_BLOCKS, path, doc.m_nBlocks, kMaxFileBlocks);
    if (labels > kMaxFileLabels)
        Refuse(IDS_MODEL_TOO_MANY_LABELS, path, labels, kMaxFileLabels);
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        const auto* b = static_cast<const CModelBlock*>(p);
        if (!(b->nFlags & BF_MESHED))
            continue;
        if (b->nMeshEdges > kMaxFileMeshEdges)
            Refuse(IDS_MODEL_BLOCK_TOO_MANY_MESH_EDGES, path, b->nMeshEdges, kMaxFileMeshEdges);
        if (b->nInnerNodes > kMaxFileInnerNodes)
            Refuse(IDS_MODEL_BLOCK_TOO_MANY_INNER_NODES, path, b->nInnerNodes, kMaxFileInnerNodes);
    }
}

// Dense ordinals of one block's mesh edges (a mesh pool may have holes).
class MeshEdgeIndex {
public:
    explicit MeshEdgeIndex(const CItemPool& pool) : m_pool(pool)
    {
        // Without holes the pool's ordinals are already dense; m_dense stays empty, and Of takes
        // that as the sign to use them directly.
        if (!pool.HasHoles())
            return;
        m_dense.assign(OrdinalRange(pool), -1);
        int k = 0;
        CItemPoolCursor cur;
        for (void* p = cur.First(pool); p; p = cur.Next())
            m_dense[static_cast<std::size_t>(pool.IndexOf(p))] = k++;
    }
    // -1 for a pointer that is not a used mesh edge of the pool.
    int Of(const CMeshEdge* e) const
    {
        const int ordinal = m_pool.IndexOf(e);
        if (ordinal < 0)
            return -1;
        if (m_dense.empty())
            return ordinal < m_pool.GetCount() ? ordinal : -1;
        return m_dense[static_cast<std::size_t>(ordinal)];
    }

private:
    const CItemPool& m_pool;
    std::vector<int> m_dense;
};

// Writes a defragmented document to the archive. References are written as pool ordinals, which
// match an item's position in the file only when its pool has no holes, so DefragmentModel must
// run first. Lengths are divided by the units per metre on the way out, so the file holds metres
// whatever unit the document uses.
class ModelWriter {
public:
    ModelWriter(CModelDoc& doc, fw::ArchiveWriter& ar, const std::string& path) : m_doc(doc), m_ar(ar), m_path(path) {}

    // The order of the calls is the file's layout. CountMeshNodes comes first because the header
    // needs the total and WriteEdges needs the count per edge. The label table's offset is known
    // only after the meshes are written, so the header goes out with 0 and is patched at the end.
    void Write(std::uint32_t stamp)
    {
        CountMeshNodes();
        CModelFileHeader h = Header(stamp);
        // The label offset is measured from the signature, not from the start of the archive, so
        // it holds even if the archive already contains something.
        const std::size_t start = m_ar.Position();
        WriteSignatureAndHeader(m_ar, h);
        WriteEdges();
        WriteVertices();
        WriteBlocks();
        WriteEdgeNodes();
        WriteBlockMeshes();
        const std::size_t labelTable = m_ar.Position() - start;
        // The offset is stored as a signed 32-bit number, and this is the largest value it can
        // take.
        if (labelTable > 0x7FFFFFFF)
            throw fw::TextError(fw::FormatId(IDS_MODEL_FILE_TOO_LARGE, {m_path}));
        WriteLabels();
        // The header again, now with the label table's offset.
        h.labelOffset = static_cast<std::int32_t>(labelTable);
        // Built in a separate writer so that the main archive's position stays at its end; only
        // the finished bytes are laid over the first header.
        fw::ArchiveWriter again;
        WriteSignatureAndHeader(again, h);
        m_ar.PatchBytes(start, again.Data().data(), again.Data().size());
    }

private:
    [[noreturn]] void Inconsistent() const
    {
        throw fw::TextError(fw::FormatId(IDS_MODEL_MESH_INCONSISTENT, {m_path}));
    }

    static void WriteSignatureAndHeader(fw::ArchiveWriter& ar, const CModelFileHeader& h)
    {
        ar.Bytes(kModelFileMagic, 2);
        ar.Bytes(kModelFileVersion, 4);
        h.Write(ar);
    }

    // With 1000 units per metre, 25 becomes 0.025. The division is done in double and rounded to
    // float once. A zero radius stays zero, which keeps a straight edge straight.
    float Metres(double v) const { return static_cast<float>(v / m_doc.m_dUnitsPerMetre); }

    // Packs a side as 2 * edge + side number: side 1 of edge 5 becomes 11. A side whose edge is
    // not in the pool stops the save, since -1 would otherwise turn into a plausible reference.
    std::uint16_t SideRef(const CEdgeSide* s) const
    {
        const int edge = m_doc.m_edges.IndexOf(EdgeOf(s));
        if (edge < 0)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        return static_cast<std::uint16_t>(2 * edge + s->nSide);
    }

    template <class T> std::uint16_t Ordinal(const CItemPool& pool, const T* p) const
    {
        const int ordinal = pool.IndexOf(p);
        if (ordinal < 0)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        return static_cast<std::uint16_t>(ordinal);
    }

    // Inner nodes of every edge (-1 when it carries none) and the total of
    // mesh nodes that the file will hold.
    void CountMeshNodes()
    {
        // Edges without mesh nodes keep this 0, and WriteEdges writes it as their node count. The
        // index i follows the pool walk, which gives the edge's ordinal once the pool is
        // defragmented.
        m_edgeNodes.assign(static_cast<std::size_t>(m_doc.m_nEdges), 0);
        m_meshNodes = 0;
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_vertices); p; p = cur.Next())
            if (static_cast<CModelVertex*>(p)->nFlags & VF_MESHNODE)
                ++m_meshNodes;
        std::size_t i = 0;
        for (void* p = cur.First(m_doc.m_edges); p; p = cur.Next(), ++i) {
            const auto* e = static_cast<const CModelEdge*>(p);
            if (!(e->nFlags & EF_MESHNODES))
                continue;
            // A null list asks for the number only; WriteEdgeNodes makes the same call with a list
            // to get the points. A negative answer means the nodes cannot be worked out, and the
            // save stops.
            const int n = CountEdgeNodes(e, nullptr);
            if (n < 0)
                Inconsistent();
            m_edgeNodes[i] = n;
            m_meshNodes += n;
        }
        for (void* p = cur.First(m_doc.m_blocks); p; p = cur.Next()) {
            const auto* b = static_cast<const CModelBlock*>(p);
            if (b->nFlags & BF_MESHED)
                m_meshNodes += b->nInnerNodes;
        }
    }

    CModelFileHeader Header(std::uint32_t stamp) const
    {
        CModelFileHeader h;
        h.stamp = stamp;
        h.modelClass = static_cast<std::int16_t>(m_doc.m_nClass);
        h.edges = static_cast<std::uint16_t>(m_doc.m_nEdges);
        h.vertices = static_cast<std::uint16_t>(m_doc.m_nVertices);
        h.blocks = static_cast<std::uint16_t>(m_doc.m_nBlocks);
        h.labels = static_cast<std::uint16_t>(m_doc.m_nLabels);
        h.labelOffset = 0;
        // The extents made square by growing the shorter side upwards or to
        // the right.
        const CRect2f r = m_doc.GetExtents();
        const double w = double(r.x1) - r.x0;
        const double ht = double(r.y1) - r.y0;
        double x1 = r.x1;
        double y1 = r.y1;
        if (w > ht)
            y1 += w - ht;
        else
            x1 += ht - w;
        h.extents[0] = Metres(r.x0);
        h.extents[1] = Metres(r.y0);
        h.extents[2] = Metres(static_cast<float>(x1));
        h.extents[3] = Metres(static_cast<float>(y1));
        h.unitsPerMetre = m_doc.m_dUnitsPerMetre;
        h.meshNodes = static_cast<std::int32_t>(m_meshNodes);
        return h;
    }

    void WriteEdges()
    {
        CItemPoolCursor cur;
        std::size_t i = 0;
        for (void* p = cur.First(m_doc.m_edges); p; p = cur.Next(), ++i) {
            const auto* e = static_cast<const CModelEdge*>(p);
            CModelFileEdge r;
            r.flags = static_cast<std::uint16_t>(((e->nFlags & EF_MESHNODES) ? MFE_MESHNODES : 0) |
                                                 ((e->nFlags & EF_CUT) ? MFE_CUT : 0));
            r.radius = Metres(e->fRadius);
            r.cx = Metres(e->cx);
            r.cy = Metres(e->cy);
            // WriteEdgeNodes later writes this many points for the edge, in the same edge order;
            // readers use the count to find where the next edge's points begin.
            r.nodes = static_cast<std::int16_t>(m_edgeNodes[i]);
            r.label = e->nLabel;
            r.next[0] = SideRef(e->side[0].pNext);
            r.next[1] = SideRef(e->side[1].pNext);
            WriteModelFileEdge(m_ar, r);
        }
    }

    void WriteVertices()
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_vertices); p; p = cur.Next()) {
            const auto* v = static_cast<const CModelVertex*>(p);
            CModelFileVertex r;
            r.flags = static_cast<std::uint16_t>(((v->nFlags & VF_MESHNODE) ? MFV_MESHNODE : 0) |
                                                 ((v->nFlags & VF_USERSPACING) ? MFV_USERSPACING : 0) |
                                                 ((v->nFlags & VF_AUX) ? MFV_AUX : 0));
            r.x = Metres(v->x);
            r.y = Metres(v->y);
            // A point vertex lies on no edge and so has no side to refer to; the test on the flag
            // keeps SideRef from being called for it.
            r.side = (v->nFlags & VF_POINT) ? kModelNoRef : SideRef(v->pSide);
            r.spacing = Metres(v->fSpacing);
            r.label = v->nLabel;
            WriteModelFileVertex(m_ar, r);
        }
    }

    // Sum over the contour of (edge nodes + 1).
    int BoundaryNodeCount(const CModelBlock* b) const
    {
        long long count = 0;
        const CEdgeSide* s = b->pStart;
        for (int n = 0;; ++n) {
            // A contour has at most two sides per edge, so a longer walk means links that never
            // lead back to pStart.
            if (n > 2 * m_doc.m_nEdges)
                throw fw::IdError(IDS_INTERNAL_ERROR);
            const int nodes = CountEdgeNodes(EdgeOf(s), nullptr);
            if (nodes < 0 || !(EdgeOf(s)->nFlags & EF_MESHNODES))
                Inconsistent();
            count += nodes + 1;
            // The next side of the contour is the one that follows the twin in its ring, the same
            // step that CountFaces takes through a mesh.
            s = Twin(s)->pNext;
            if (s == b->pStart)
                break;
        }
        // The boundary segments are the block's first mesh edges.
        if (count > b->nMeshEdges)
            Inconsistent();
        return static_cast<int>(count);
    }

    // Blocks without a mesh leave the three counts at the record's defaults. For meshed ones the
    // counts are compared with the pools first, because WriteBlockMeshes writes whatever the pools
    // hold and a reader trusts the counts to find the next block.
    void WriteBlocks()
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_blocks); p; p = cur.Next()) {
            const auto* b = static_cast<const CModelBlock*>(p);
            CModelFileBlock r;
            r.flags = static_cast<std::uint16_t>(((b->nFlags & BF_FILEFLAG) ? MFB_FILEFLAG : 0) |
                                                 ((b->nFlags & BF_MESHED) ? MFB_MESHED : 0) |
                                                 ((b->nFlags & BF_POINT) ? MFB_POINT : 0));
            if (b->nFlags & BF_MESHED) {
                // The counts describe the mesh data that follows.
                if (b == m_doc.m_pOuterBlock || (b->nFlags & BF_POINT) || !b->pStart ||
                    b->pMeshEdges->GetCount() != b->nMeshEdges || b->pMeshNodes->GetCount() != b->nInnerNodes)
                    Inconsistent();
                r.innerNodes = b->nInnerNodes;
                r.meshEdges = b->nMeshEdges;
                r.boundaryNodes = static_cast<std::int16_t>(BoundaryNodeCount(b));
            }
            r.owner = b->pOwner ? Ordinal(m_doc.m_blocks, b->pOwner) : kModelNoRef;
            // The meaning of start depends on the flag: a vertex ordinal for a point block, a side
            // reference for a block with a contour, and no reference where pStart is null.
            if (b->nFlags & BF_POINT)
                r.start = Ordinal(m_doc.m_vertices, b->pVertex);
            else
                r.start = b->pStart ? SideRef(b->pStart) : kModelNoRef;
            r.label = b->nLabel;
            WriteModelFileBlock(m_ar, r);
        }
    }

    // Writes the points inside the edges, in edge order and without any separator; WriteEdges has
    // already recorded how many belong to each. The list is reused and emptied for each edge, or
    // an edge would repeat the points of those before it.
    void WriteEdgeNodes()
    {
        CItemPool list(sizeof(CEdgeNode));
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_edges); p; p = cur.Next()) {
            const auto* e = static_cast<const CModelEdge*>(p);
            if (!(e->nFlags & EF_MESHNODES))
                continue;
            list.Reset();
            CountEdgeNodes(e, &list);
            CItemPoolCursor nodes;
            for (void* q = nodes.First(list); q; q = nodes.Next()) {
                m_ar.F32(Metres(static_cast<CEdgeNode*>(q)->x));
                m_ar.F32(Metres(static_cast<CEdgeNode*>(q)->y));
            }
        }
    }

    std::uint16_t MeshSideRef(const MeshEdgeIndex& index, const CMeshSide* s) const
    {
        // Tested before the pointer arithmetic below, which steps back by nSide and would leave
        // the edge for any number above 1.
        if (!s || s->nSide > 1)
            Inconsistent();
        // Stepping back by nSide reaches side 0. This relies on the side array being the first
        // member of CMeshEdge, so that the address of side 0 is also that of the edge.
        const int edge = index.Of(reinterpret_cast<const CMeshEdge*>(s - s->nSide));
        if (edge < 0)
            Inconsistent();
        return static_cast<std::uint16_t>(2 * edge + s->nSide);
    }

    // For each meshed block: two side references per mesh edge, then x, y and a side reference per
    // inner node. The edges must be walked in the order MeshEdgeIndex numbered them, since the
    // references name edges by that position.
    void WriteBlockMeshes()
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_blocks); p; p = cur.Next()) {
            const auto* b = static_cast<const CModelBlock*>(p);
            if (!(b->nFlags & BF_MESHED))
                continue;
            const MeshEdgeIndex index(*b->pMeshEdges);
            CItemPoolCursor mc;
            for (void* q = mc.First(*b->pMeshEdges); q; q = mc.Next()) {
                const auto* m = static_cast<const CMeshEdge*>(q);
                m_ar.U16(MeshSideRef(index, m->side[0].pNext));
                m_ar.U16(MeshSideRef(index, m->side[1].pNext));
            }
            for (void* q = mc.First(*b->pMeshNodes); q; q = mc.Next()) {
                const auto* node = static_cast<const CMeshNode*>(q);
                m_ar.F32(Metres(node->x));
                m_ar.F32(Metres(node->y));
                m_ar.U16(MeshSideRef(index, node->pSide));
            }
        }
    }

    void WriteLabels()
    {
        // A part (a meshed piece of a split block) is a region with a mesh of
        // its own: readers must resolve its label even when no whole region
        // carries it any more.
        std::vector<bool> meshedLabel(static_cast<std::size_t>(m_doc.m_nLabels), false);
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_blocks); p; p = cur.Next()) {
            const auto* b = static_cast<const CModelBlock*>(p);
            if ((b->nFlags & BF_MESHED) && b->nLabel >= 0 && b->nLabel < m_doc.m_nLabels)
                meshedLabel[static_cast<std::size_t>(b->nLabel)] = true;
        }
        // Counts along with the walk and matches the label ordinals held by the blocks, because
        // the label pool has no holes left after DefragmentModel.
        std::size_t ordinal = 0;
        for (void* p = cur.First(m_doc.m_labels); p; p = cur.Next(), ++ordinal) {
            const auto* l = static_cast<const CModelLabel*>(p);
            CModelFileLabel r;
            r.usage = static_cast<std::uint16_t>(((l->nUsage & LU_BLOCK) || meshedLabel[ordinal] ? MFL_BLOCK : 0) |
                                                 ((l->nUsage & LU_EDGE) ? MFL_EDGE : 0) |
                                                 ((l->nUsage & LU_VERTEX) ? MFL_VERTEX : 0));
            // The length is bounded because a name that fills the whole field has no terminating
            // zero.
            r.name.assign(l->szName, strnlen(l->szName, kModelLabelNameBytes));
            WriteModelFileLabel(m_ar, r);
        }
    }

    CModelDoc& m_doc;
    fw::ArchiveWriter& m_ar;
    const std::string& m_path;
    std::vector<int> m_edgeNodes;  // by edge ordinal
    long long m_meshNodes = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Relocation

void MoveVertexItem(CModelDoc& doc, void* newPlace, void* oldPlace)
{
    auto* v = static_cast<CModelVertex*>(newPlace);
    std::memcpy(newPlace, oldPlace, sizeof(CModelVertex));
    if (v->nFlags & VF_POINT) {
        if (v->pPointBlock)
            v->pPointBlock->pVertex = v;
        return;
    }
    CEdgeSide* s = v->pSide;
    for (int n = 0; s; ++n) {
        // A ring holds at most two sides per edge, so a longer walk never closes and the model is
        // reported as damaged.
        if (n > 2 * doc.m_nEdges)
            ThrowDamagedModel();
        Twin(s)->pVertex = v;
        s = s->pNext;
        if (s == v->pSide)
            break;
    }
}

// Redirects all references while the old record is still intact and copies it last. If a
// predecessor is the edge's own other side, its pNext is changed in the old record, and the late
// copy carries that change along.
void MoveEdgeItem(CModelDoc& doc, void* newPlace, void* oldPlace)
{
    auto* from = static_cast<CModelEdge*>(oldPlace);
    auto* to = static_cast<CModelEdge*>(newPlace);
    // Both predecessors first: one may be the edge's other side.
    CEdgeSide* prev[2] = {PrevSideInRing(&from->side[0]), PrevSideInRing(&from->side[1])};
    for (int k = 0; k < 2; ++k) {
        CEdgeSide* s = &from->side[k];
        // The vertex a side starts from is held by its twin. It needs a change only if it names
        // this very side as its entry into the ring, and the same holds for the block's pStart
        // below.
        CModelVertex* origin = Twin(s)->pVertex;
        if (origin && !(origin->nFlags & VF_POINT) && origin->pSide == s)
            origin->pSide = &to->side[k];
        CModelBlock* b = s->pBlock;
        if (b && !(b->nFlags & BF_POINT) && b->pStart == s)
            b->pStart = &to->side[k];
        prev[k]->pNext = &to->side[k];
    }
    if (doc.m_pTrackedEdge == from)
        doc.m_pTrackedEdge = to;
    std::memcpy(newPlace, oldPlace, sizeof(CModelEdge));
}

// Three kinds of reference lead to a block: from the document or its contour or vertex, from the
// chain of holes, and from its holes' pOwner. Each is redirected here, as the next block to move
// may already follow them.
void MoveBlockItem(CModelDoc& doc, void* newPlace, void* oldPlace)
{
    auto* from = static_cast<CModelBlock*>(oldPlace);
    auto* b = static_cast<CModelBlock*>(newPlace);
    // The mesh pools move with the record: they hold no pointer into it.
    std::memcpy(newPlace, oldPlace, sizeof(CModelBlock));
    if (doc.m_pOuterBlock == from) {
        doc.m_pOuterBlock = b;
    } else if (b->nFlags & BF_POINT) {
        b->pVertex->pPointBlock = b;
    } else if (b->pStart) {
        CEdgeSide* s = b->pStart;
        for (int n = 0;; ++n) {
            if (n > 2 * doc.m_nEdges)
                ThrowDamagedModel();
            s->pBlock = b;
            s = NextInContour(s);
            if (s == b->pStart)
                break;
        }
    }
    // A hole is found by walking its owner's chain up to the link that still names the old place.
    // The chain starts at the owner's own pNext, so the first hole needs no special case.
    if (b->pOwner) {
        CModelBlock* p = b->pOwner;
        for (int n = 0; p->pNext != from; ++n) {
            if (!p->pNext || n > doc.m_nBlocks)
                ThrowDamagedModel();
            p = p->pNext;
        }
        p->pNext = b;
    } else {
        // A block without an owner heads its own chain, and every hole on it names the block as
        // owner.
        int n = 0;
        for (CModelBlock* h = b->pNext; h; h = h->pNext) {
            if (++n > doc.m_nBlocks)
                ThrowDamagedModel();
            h->pOwner = b;
        }
    }
}

// Drops unneeded labels and closes the holes in all four pools, so that ordinals become positions
// in the file. The move functions repair pointers after each single move, because the next move
// may follow them. Labels are referred to by number and can be fixed together at the end.
void DefragmentModel(CModelDoc& doc)
{
    ForEachLabelToKeep(doc, [&](CModelLabel* label, bool keep) {
        if (!keep) {
            doc.m_labels.Free(label);
            --doc.m_nLabels;
        }
    });
    // The cached boundary nodes name a block by its place.
    CollectBlockBoundaryNodes(nullptr);
    doc.m_vertices.Defragment([&](void* to, void* from) { MoveVertexItem(doc, to, from); });
    doc.m_edges.Defragment([&](void* to, void* from) { MoveEdgeItem(doc, to, from); });
    doc.m_blocks.Defragment([&](void* to, void* from) { MoveBlockItem(doc, to, from); });
    // Labels: the references are renumbered in one pass afterwards (a moved
    // label's old place is never filled again, so the map is final).
    std::vector<int> newOrdinal(OrdinalRange(doc.m_labels));
    // Starts as the identity, so labels that stay keep their ordinal. If the label at 4 moves to
    // 1, only entry 4 changes, to 1.
    for (std::size_t i = 0; i < newOrdinal.size(); ++i)
        newOrdinal[i] = static_cast<int>(i);
    bool moved = false;
    doc.m_labels.Defragment([&](void* to, void* from) {
        std::memcpy(to, from, sizeof(CModelLabel));
        newOrdinal[static_cast<std::size_t>(doc.m_labels.IndexOf(from))] = doc.m_labels.IndexOf(to);
        moved = true;
    });
    if (moved)
        RenumberLabels(doc, newOrdinal);
}

// ---------------------------------------------------------------------------
// CModelDoc

bool CModelDoc::OnSaveDocument(const std::string& path)
{
    // Save is handed only an archive, so the target path is left here for it; its messages then
    // name the file being written rather than GetPathName().
    m_savingPath = path;
    const bool ok = CFloatDoc::OnSaveDocument(path);
    m_savingPath.clear();
    return ok;
}

void CModelDoc::CheckFile(fw::ArchiveReader& ar)
{
    CheckModelFile(ar);
}

bool CModelDoc::ReloadFromFile()
{
    if (!CFloatDoc::ReloadFromFile())
        return false;
    // Done only after a successful reload, so that the problems are brought up to date with the
    // new contents.
    RefreshProblems(GetPathName(), 0, nullptr);
    return true;
}

// The order matters: the limits are checked before anything is rearranged, and the writer needs
// the pools without holes. The stamp is renewed only for a modified document; saving an unchanged
// one writes the stamp it had.
void CModelDoc::Save(fw::ArchiveWriter& ar)
{
    const std::string path = m_savingPath.empty() ? GetPathName() : m_savingPath;
    CheckFileLimits(*this, path);
    DefragmentModel(*this);
    const StatusScope status(IDS_SAVING_MODEL, path);
    if (IsModified())
        m_tStamp = static_cast<std::uint32_t>(std::time(nullptr));
    ModelWriter(*this, ar, path).Write(m_tStamp);
    FitExtentsToModel(*this);
}

namespace {

// Reads the model file into an empty document, in the file's own unit or in
// the unit of the settings that `attach` answers (after the records passed).
template <class Attach> void ReadModel(CModelDoc& doc, fw::ArchiveReader& ar, Attach&& attach)
{
    CModelFileRecords rec;
    // Reads and checks the records before attach is called, so a file that fails here never
    // reaches the open problems.
    rec.Read(ar);
    const CModelFileHeader& h = rec.header;
    doc.m_tStamp = h.stamp;
    doc.m_dUnitsPerMetre = h.unitsPerMetre;
    const int unit = LengthUnitFromUnitsPerMetre(h.unitsPerMetre);
    if (unit >= 0)
        doc.m_nUnit = unit;  // a factor of no known unit keeps the unit index
    doc.m_nClass = h.modelClass;
    // A problem that names the file decides: a model written in another unit
    // is converted while it is read.
    if (std::optional<CModelProblemSettings> settings = attach();
        settings && IsValidLengthUnit(settings->nUnit)) {
        doc.m_nUnit = settings->nUnit;
        doc.m_nClass = settings->nClass;
        doc.m_bPolar = settings->bPolar;
        doc.m_dUnitsPerMetre = UnitsPerMetre(settings->nUnit);
    }
    // The file holds metres, so lengths are multiplied by the factor chosen above. It has to be
    // final before ReadModelBody, which converts the rest of the model by the document's unit.
    const double f = doc.m_dUnitsPerMetre;
    doc.SetExtent(static_cast<float>(h.extents[0] * f), static_cast<float>(h.extents[1] * f),
                  static_cast<float>(h.extents[2] * f), static_cast<float>(h.extents[3] * f));
    ReadModelBody(doc, ar, rec);
}

}  // namespace

void CModelDoc::Load(fw::ArchiveReader& ar)
{
    const StatusScope status(IDS_LOADING_MODEL, ar.Name());
    // ReadModel expects an empty document. A failure later in the load therefore leaves the old
    // model gone.
    DeleteContents();
    ReadModel(*this, ar, [&] { return AttachToOpenProblems(ar.Name()); });
    FitExtentsToModel(*this);
}

// Reads the whole model into a throwaway document and lets any exception through. On success the
// archive is back at its starting position, so the caller can read the file again from there, as
// DumpModelFile does.
void CheckModelFile(fw::ArchiveReader& ar)
{
    const std::size_t start = ar.Position();
    {
        // A private document: it tells no problem and no view, and may be
        // made on a solving thread.
        CModelDoc doc;
        doc.SetAutoDelete(false);
        ReadModel(doc, ar, [] { return std::optional<CModelProblemSettings>(); });
        // The block whose boundary nodes are cached belongs to this document.
        CollectBlockBoundaryNodes(nullptr);
    }
    ar.Seek(start);
}

// Leaves the document empty but usable for the next load. The cache of boundary nodes is dropped
// first because it names a block that is about to go.
void CModelDoc::DeleteContents()
{
    CollectBlockBoundaryNodes(nullptr);
    CItemPoolCursor cur;
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        auto* b = static_cast<CModelBlock*>(p);
        // The block records hold their mesh pools by plain pointer, so the pools are deleted here,
        // while the records can still be reached. Blocks without a mesh hold null, which delete
        // accepts.
        delete b->pMeshNodes;
        delete b->pMeshEdges;
        b->pMeshNodes = nullptr;
        b->pMeshEdges = nullptr;
    }
    m_vertices.FreeAll();
    m_edges.FreeAll();
    m_blocks.FreeAll();
    m_pendingEdges.FreeAll();
    m_labels.FreeAll();
    // The counts are kept apart from the pools and have to be reset by hand, as do the pointers
    // and selection counts below.
    m_nVertices = m_nEdges = m_nBlocks = m_nLabels = 0;
    m_nMeshNodes = 0;
    m_pOuterBlock = nullptr;
    m_pTrackedEdge = nullptr;
    m_nSelVertices = m_nSelEdges = m_nSelBlocks = 0;
}
