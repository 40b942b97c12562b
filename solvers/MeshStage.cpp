// The shared mesh model of the scalar and stress stages: reading the model
// file's planar map and the first, common part of the label checks.
#include "solvers/MeshStage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "data/LabelList.h"
#include "foundation/ItemPool.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ModelReading.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// Turns the model file's 16-bit codes into linked records and carries each block from raw mesh
// bytes to its factor. Loading builds edges, vertices and blocks in that order, each step
// following pointers that the one before it set, and sizes the interior area which the blocks then
// share out. Once labels are resolved, activity spreads from blocks to edges to vertices. For a
// block taking part, TakeBlockMesh reserves slots and bytes, ParseBlockMesh rebuilds and checks
// the node rings, PrepareElimination separates the boundary from the interior, and FactorizeBlock
// eliminates the interior. Slots are handed out by a running counter, so the order in which blocks
// take them decides which nodes they own.
const CLabelItem& FindMeshLabel(const CSolveInput& input, const CMeshLabel& label, int kind)
{
    const CLabelItem* item = FindLabelIn(input.m_pData.get(), input.m_pLibrary.get(), kind, label.name);
    if (!item) {
        const int unresolvedId = kind == LabelBlock  ? IDS_UNRESOLVED_BLOCK_LABEL
                                 : kind == LabelEdge ? IDS_UNRESOLVED_EDGE_LABEL
                                                     : IDS_UNRESOLVED_VERTEX_LABEL;
        throw fw::TextError(fw::LoadString(unresolvedId) + fw::PrintableText(label.name));
    }
    return *item;
}

template <class T> void TMeshStage<T>::CheckRadius(float y) const
{
    // Written as a negated comparison so that a NaN radius is refused too; `y < 0` would let it
    // pass.
    if (IsAxisymmetric() && !(y >= 0.0f))
        throw fw::IdError(IDS_NEGATIVE_RADIUS);
}

template <class T> void TMeshStage<T>::LoadMesh(fw::ArchiveReader& model)
{
    if (Input().checkModelFile)
        CheckModelFile(model);
    ReadMeshRecords(model);
}

template <class T> void TMeshStage<T>::LoadMeshCheckingBeside(fw::ArchiveReader& model)
{
    // Reading goes on without waiting for the check's verdict, so ReadMeshRecords can't lean on it
    // and makes its own tests of rings and counts.
    if (Input().checkModelFile)
        m_modelCheck.Start(model, CModelCheckBeside::Beside(Input()));
    ReadMeshRecords(model);
}

template <class T> void TMeshStage<T>::ReadMeshRecords(fw::ArchiveReader& model)
{
    // Signature, header, the fixed records and the label table; the reader
    // is left at the start of the mesh data.
    CModelFileRecords records;
    records.Read(model);
    m_nEdges = records.header.edges;
    m_nVertices = records.header.vertices;
    m_nBlocks = records.header.blocks;
    m_nLabels = records.header.labels;
    m_nTotalMeshNodes = records.header.meshNodes;
    // Set before the vertices are read, because AxisRadius consults it for each of them.
    m_axis = CModelAxis(records.header, IsAxisymmetric());

    // Every side reference names one of the edges' sides (the records are checked).
    auto sideOf = [&](std::uint16_t code) -> HalfSide* {
        // The low bit picks the side and the rest the edge: code 7 is side 1 of edge 3.
        return code == kModelNoRef ? nullptr : &m_edges[code >> 1].side[code & 1];
    };
    const std::int32_t sideCodes = 2 * m_nEdges;

    // Allocated at full size before the first sideOf call, since sides, vertices and blocks all
    // keep plain pointers into this array. It must not be reallocated while they are in use.
    m_edges = std::make_unique<Edge[]>(static_cast<std::size_t>(m_nEdges));
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        const CModelFileEdge& record = records.edges[static_cast<std::size_t>(i)];
        Edge& edge = m_edges[i];
        if (record.radius == 0.0f)
            edge.flags |= T::StraightEdge;
        edge.innerCount = record.nodes;
        edge.label = record.label;
        for (int s = 0; s < 2; ++s) {
            edge.side[s].side = static_cast<std::uint8_t>(s);
            edge.side[s].edge = &edge;
            // This may point at an edge that the loop has not filled yet; only its address is
            // taken here.
            edge.side[s].next = sideOf(record.next[s]);
        }
    }

    // Vertices; each walks its ring of sides and tells every side's twin
    // where it ends.  A side may belong to one ring only, and a ring must close.
    m_vertices = std::make_unique<Vertex[]>(static_cast<std::size_t>(m_nVertices));
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        const CModelFileVertex& record = records.vertices[static_cast<std::size_t>(i)];
        Vertex& v = m_vertices[i];
        v.x = record.x;
        v.y = AxisRadius(record.y);
        v.side = sideOf(record.side);
        v.label = record.label;
        // The test follows AxisRadius, so a vertex that the axis rule puts at 0 passes.
        CheckRadius(v.y);
        // A vertex without edges has no ring to walk; it keeps its position and label only.
        if (!v.side)
            continue;
        HalfSide* s = v.side;
        std::int32_t steps = 0;
        do {
            HalfSide* twin = Twin(s);
            // An `end` already set means that this side was met before, in this ring or another.
            // That also stops a walk that runs into a loop which never comes back to its first
            // side.
            if (twin->end || ++steps > sideCodes)
                ThrowDamagedModel(model);
            twin->end = &v;
            s = s->next;
        } while (s != v.side);
    }
    // A side that no ring holds leaves its twin without an end. Later code may therefore take it
    // that both ends of an edge exist.
    for (std::int32_t i = 0; i < m_nEdges; ++i)
        if (!m_edges[i].side[0].end || !m_edges[i].side[1].end)
            ThrowDamagedModel(model);

    // Blocks; each walks its boundary and claims its sides.
    m_blocks = std::make_unique<Block[]>(static_cast<std::size_t>(m_nBlocks));
    std::int64_t interiorTotal = 0;
    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        const CModelFileBlock& record = records.blocks[static_cast<std::size_t>(i)];
        Block& block = m_blocks[i];
        block.interiorCount = record.innerNodes;
        block.meshEdgeCount = record.meshEdges;
        block.label = record.label;
        block.pointBlock = (record.flags & MFB_POINT) != 0;
        // A point block has no boundary, so its count stays 0 and the test below refuses it if it
        // claims mesh edges.
        block.boundaryStart = block.pointBlock ? nullptr : sideOf(record.start);
        interiorTotal += block.interiorCount;

        std::int32_t count = 0;
        if (HalfSide* s = block.boundaryStart) {
            std::int32_t steps = 0;
            do {
                if (s->block || ++steps > sideCodes)
                    ThrowDamagedModel(model);
                s->block = &block;
                // Each side adds its edge's inner nodes and one vertex: sides with 4, 0 and 2
                // inner nodes give 5 + 1 + 3 = 9 boundary nodes. An edge with the block on both
                // sides is counted once for each side.
                count += s->edge->innerCount + 1;
                // The twin leaves the vertex where `s` ends, and the next side in that vertex's
                // ring carries the boundary on.
                s = Twin(s)->next;
            } while (s != block.boundaryStart);
        }
        block.boundaryCount = count;
        // A mesh must start from the block's boundary ring: one boundary
        // segment per boundary node, and a boundary to start from.
        if (block.meshEdgeCount > 0 &&
            (count == 0 || record.boundaryNodes != count || block.meshEdgeCount < count))
            ThrowDamagedModel(model);
    }

    // The mesh data must hold every edge node and every block's mesh before
    // anything is sized from these counts.
    std::uint64_t meshBytes = 10 * static_cast<std::uint64_t>(interiorTotal);
    // The sum is kept in 64 bits so that large counts can't wrap. With 100 interior nodes, 20 edge
    // nodes and 330 mesh edges it is 1000 + 160 + 1320 = 2480 bytes.
    for (std::int32_t i = 0; i < m_nEdges; ++i)
        meshBytes += 8 * static_cast<std::uint64_t>(m_edges[i].innerCount);
    for (std::int32_t i = 0; i < m_nBlocks; ++i)
        meshBytes += 4 * static_cast<std::uint64_t>(m_blocks[i].meshEdgeCount);
    NeedModelRecords(model, 1, meshBytes);
    m_nInteriorSize = static_cast<std::int32_t>(interiorTotal);
    m_interior.Allocate(static_cast<std::size_t>(m_nInteriorSize));
    m_nInteriorUsed = 0;

    m_labels = MeshLabelsOf(records);
    // Comes last because it reads the label index of every record. ResolveMeshLabels sets a
    // property index only for marked uses, and TakeLabelProperties later uses that index without a
    // test.
    MarkLabelUsage(m_labels, Vertices(), Edges(), Blocks());
}

template <class T> void TMeshStage<T>::FreeMeshLabels()
{
    // Clearing alone would keep the capacity, hence the request to shrink. Records point at the
    // property vectors and not at the labels, so their properties stay valid, but
    // TakeLabelProperties must have run by now.
    m_labels.clear();
    m_labels.shrink_to_fit();
}

// The three loops depend on their order: edges read the block flags, and vertices read the edge
// flags. The records keep pointers into the property vectors, so ResolveMeshLabels must come
// before this and the vectors must not grow or be refilled afterwards.
template <class T>
void TMeshStage<T>::TakeLabelProperties(std::uint16_t blockFlags, std::uint16_t Vertex::* vertexFlags,
                                        std::uint16_t vertexActive)
{
    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        Block& block = m_blocks[i];
        if (block.label < 0)
            continue;
        const CMeshLabel& label = m_labels[static_cast<std::size_t>(block.label)];
        block.property = &m_blockProperties[static_cast<std::size_t>(label.blockProperty)];
        // The record's flags have the block's bit values; material makes it active.
        block.flags = static_cast<std::uint16_t>(block.property->flags & blockFlags);
        if ((block.flags & Block::Active) && block.meshEdgeCount == 0)
            Fail(IDS_BLOCK_HAS_NO_MESH, fw::PrintableText(label.name));
    }

    auto isActive = [](const Block* b) { return b && (b->flags & Block::Active); };
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        Edge& edge = m_edges[i];
        // One active neighbour is enough, and a side on the outside of the model has no block at
        // all. The bit is added with |= to keep the straight-edge flag from loading.
        if (isActive(edge.side[0].block) || isActive(edge.side[1].block))
            edge.flags |= Edge::Active;
        if (edge.label >= 0) {
            const CMeshLabel& label = m_labels[static_cast<std::size_t>(edge.label)];
            edge.property = &m_edgeProperties[static_cast<std::size_t>(label.edgeProperty)];
        }
    }

    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        Vertex& v = m_vertices[i];
        // This also moves `v.side`, so later walks of the ring start at an active edge. The member
        // pointer lets the caller choose which vertex field receives the bit.
        if (TurnToActiveSide(v, [](const Edge& e) { return (e.flags & Edge::Active) != 0; }))
            v.*vertexFlags |= vertexActive;
        if (v.label >= 0) {
            const CMeshLabel& label = m_labels[static_cast<std::size_t>(v.label)];
            v.property = &m_vertexProperties[static_cast<std::size_t>(label.vertexProperty)];
        }
    }
}

template <class T> void TMeshStage<T>::CheckSomeBlockActive() const
{
    // Meaningful only after TakeLabelProperties, which sets the flags tested here.
    for (std::int32_t i = 0; i < m_nBlocks; ++i)
        if (m_blocks[i].flags & Block::Active)
            return;
    throw fw::IdError(IDS_NO_LABELLED_BLOCK);
}

// --- the block build ---

template <class T> void TMeshStage<T>::TakeInteriorSlots(Block& block)
{
    // The area holds the sum of all blocks' interior counts, so one pass over the blocks always
    // fits. A further pass must first set m_nInteriorUsed back to 0.
    if (m_nInteriorUsed + block.interiorCount > m_nInteriorSize)
        throw fw::IdError(IDS_INTERNAL_ERROR);
    block.interior = &m_interior[static_cast<std::size_t>(m_nInteriorUsed)];
    m_nInteriorUsed += block.interiorCount;
}

namespace {

std::size_t BlockMeshBytes(std::int32_t meshEdges, std::int32_t interior)
{
    // The mesh edges precede the interior nodes in a block's data, the order in which
    // ParseBlockMesh reads them.
    return kModelMeshEdgeBytes * static_cast<std::size_t>(meshEdges) +
           kModelInnerNodeBytes * static_cast<std::size_t>(interior);
}

}  // namespace

template <class T> fw::ArchiveReader TMeshStage<T>::TakeBlockMesh(Block& block, fw::ArchiveReader& model)
{
    TakeInteriorSlots(block);
    const std::size_t size = BlockMeshBytes(block.meshEdgeCount, block.interiorCount);
    return model.Slice(std::min(size, model.Remaining()));
}

template <class T> void TMeshStage<T>::SkipBlockMesh(const Block& block, fw::ArchiveReader& model)
{
    const std::size_t size = BlockMeshBytes(block.meshEdgeCount, block.interiorCount);
    NeedModelRecords(model, 1, size);
    // No interior slots are taken here, so the blocks that do take part lie next to each other in
    // the area.
    model.Skip(size);
}

template <class T>
void TMeshStage<T>::ParseBlockMesh(Block& block, fw::ArchiveReader& model, std::vector<Coupling*>& entries,
                                   bool imports)
{
    const std::int32_t boundary = block.boundaryCount;
    const std::int32_t meshEdges = block.meshEdgeCount;
    const std::int32_t interior = block.interiorCount;

    NeedModelRecords(model, static_cast<std::uint64_t>(meshEdges), kModelMeshEdgeBytes);
    // The first `boundary` entries are the caller's boundary segments, so an entry's index equals
    // its ordinal in the file. All entries must exist before the first code is read, because a
    // code may name a later one.
    for (std::int32_t i = boundary; i < meshEdges; ++i) {
        auto* entry = static_cast<Coupling*>(block.couplings.Alloc());
        entry->half[0].side = 0;
        entry->half[1].side = 1;
        entries.push_back(entry);
    }
    const std::int32_t halfCodes = 2 * meshEdges;
    auto halfOf = [&](std::uint16_t code) -> Half* {
        // With 6 mesh edges the valid codes are 0 to 11; code 11 is half 1 of entry 5, and 12 is
        // refused.
        if (code == kModelNoRef || code >= halfCodes)
            ThrowDamagedModel(model);
        return &entries[code >> 1]->half[code & 1];
    };
    for (Coupling* entry : entries) {
        entry->half[0].next = halfOf(model.U16());
        entry->half[1].next = halfOf(model.U16());
    }
    NeedModelRecords(model, static_cast<std::uint64_t>(interior), kModelInnerNodeBytes);
    for (std::int32_t i = 0; i < interior; ++i) {
        Node& node = block.interior[i];
        const typename Values::Vector u = node.u;  // kept from pass to pass by the nonlinear solver
        // Slots are used again on a later pass, so links, sums and flags from the earlier one must
        // go. The kept `u` belongs to the same node only if blocks take their slots in the same
        // order each time.
        node = Node{};
        node.u = u;
        node.x = model.F32();
        node.y = AxisRadius(model.F32());
        node.ring = halfOf(model.U16());
        // These values come in sequence from the one results file, so blocks parsed with imports
        // must be handled one after another in file order.
        if (imports)
            ReadImportedValue(node.b);
    }

    // Every half leaves the node whose ring holds it: tell its twin.  Each
    // half must lie in exactly one ring, and each ring must close.
    auto claimRing = [&](Node& node) {
        Half* start = node.ring;
        Half* h = start;
        std::int32_t steps = 0;
        do {
            Half* twin = TwinOf(h);
            if (twin->other || ++steps > halfCodes)
                ThrowDamagedModel(model);
            twin->other = &node;
            h = h->next;
        } while (h != start);
        // Counts the neighbours on the block's boundary too; PrepareElimination counts again once
        // those couplings are gone.
        node.degree = steps;
    };
    for (std::int32_t i = 0; i < boundary; ++i)
        claimRing(block.boundary[static_cast<std::size_t>(i)]);
    for (std::int32_t i = 0; i < interior; ++i)
        claimRing(block.interior[i]);
    // A half without `other` has a twin that no ring holds, and equal ends would couple a node to
    // itself.
    for (Coupling* entry : entries)
        if (!entry->half[0].other || !entry->half[1].other || entry->half[0].other == entry->half[1].other)
            ThrowDamagedModel(model);
    // The boundary segments must join consecutive boundary nodes.
    for (std::int32_t i = 0; i < boundary; ++i) {
        const Coupling* entry = entries[static_cast<std::size_t>(i)];
        // Half 0 leaves node i towards node i + 1, so half 1 points back to node i. The remainder
        // closes the ring: with 5 boundary nodes, segment 4 joins node 4 to node 0.
        if (entry->half[1].other != &block.boundary[static_cast<std::size_t>(i)] ||
            entry->half[0].other != &block.boundary[static_cast<std::size_t>((i + 1) % boundary)])
            ThrowDamagedModel(model);
    }
    // An interior node couples to each neighbour once (the elimination
    // relies on it).
    for (std::int32_t i = 0; i < interior; ++i) {
        Node& node = block.interior[i];
        bool twice = false;
        ForEachRingHalf(node, [&](Half* h) {
            twice = twice || (h->other->flags & kElimCoupled);
            h->other->flags |= kElimCoupled;
        });
        // The marks must go before the next node is tested, which is why a repeat is only noted
        // above and thrown below. The whole field is set to 0, so neighbours can't carry other
        // flags at this stage.
        ForEachRingHalf(node, [&](Half* h) { h->other->flags = 0; });
        if (twice)
            ThrowDamagedModel(model);
    }
}

template <class T> void TMeshStage<T>::PrepareElimination(Block& block, const std::vector<Coupling*>& entries) const
{
    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    // 1. The boundary segments have done their work (in cM and cN).
    for (std::size_t i = 0; i < boundary; ++i) {
        Coupling* entry = entries[i];
        // The arguments look crossed because a half's `other` is the far node: half 0 lies in the
        // ring of the node that half 1 points to. Both halves leave their rings before the entry
        // is freed, or a ring would run through freed memory.
        UnlinkHalf(entry->half[1].other, &entry->half[0]);
        UnlinkHalf(entry->half[0].other, &entry->half[1]);
        block.couplings.Free(entry);
    }
    // 2. The couplings of the boundary become boundary couplings.
    for (std::size_t i = 0; i < boundary; ++i) {
        auto& record = block.boundary[i];
        // Each pass takes the first half off this ring and its twin off the other node's, so the
        // loop ends when the ring is empty. A coupling between two boundary nodes is met once,
        // from whichever record comes first.
        while (Half* h = record.ring) {
            Node* other = h->other;
            if (!record.fixed) {
                const bool interior = IsInteriorOf(block, other);
                // The cast holds only for a node outside the interior slots, which in this block
                // is a boundary record; the interior test must stay first.
                if (interior || !static_cast<TInterfaceNode<Values>*>(other)->fixed) {
                    auto* coupling = static_cast<BoundaryCoupling*>(
                        (interior ? block.boundaryToInterior : block.boundaryToBoundary).Alloc());
                    coupling->boundary = &record;
                    coupling->other = other;
                    coupling->a = ValueFrom(h);
                }
            }
            UnlinkHalf<Values>(&record, h);
            UnlinkHalf(other, TwinOf(h));
            // Freed last, since the value, the twin and both unlinks still need `h`.
            block.couplings.Free(EntryOf(h));
        }
    }
    // 3. The interior nodes, in order, make the ring to eliminate.
    InitList(block.ringHead);
    InitList(block.eliminatedHead);
    for (std::int32_t i = 0; i < block.interiorCount; ++i) {
        Node& node = block.interior[i];
        node.flags = 0;
        // Minimum-degree elimination needs the count of couplings still present: a node with 6
        // neighbours, 2 of them on the boundary, now has degree 4.
        std::int32_t degree = 0;
        ForEachRingHalf(node, [&](Half*) { ++degree; });
        node.degree = degree;
        AppendToList(block.ringHead, &node);
    }
}

template <class T> void TMeshStage<T>::FactorizeBlock(Block& block)
{
    EliminateMinimumDegree(block.ringHead, block.eliminatedHead, block.couplings, block.factors);
    // No ring or half pointer of this block may be followed after this, so it must come after the
    // elimination.
    block.couplings.Reset();
    block.couplings.Compact();
    TakeBlockFactor(block);
}

template <class T> float TMeshStage<T>::ReadImportedFloat()
{
    std::uint8_t bytes[4];
    ResultsFile()->Read(bytes, sizeof bytes);
    // Puts the value together from its lowest byte up, whatever the machine's byte order: 00 00 80
    // 3F gives 0x3F800000, which is 1.0. The copy through memcpy avoids reading an integer through
    // a float pointer.
    const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                               (static_cast<std::uint32_t>(bytes[2]) << 16) |
                               (static_cast<std::uint32_t>(bytes[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The member definitions live in this source file, so a stage with another type list needs its own
// line here to link.
template class TMeshStage<CScalarMeshTypes>;
template class TMeshStage<CStressMeshTypes>;
