// TMeshStage: the part of a solver stage that holds the stage's own mesh
// model (SolverRecords.h) - the model file's vertices, edges and blocks as a
// planar map, the interior-node area, and the labels while they are resolved
// - written once for the scalar and the stress stage.  The two differ only in
// their record types, named by a type list:
//
//   struct CScalarMeshTypes {
//       using Values = CRealValues;         // the value kind (EliminationValues.h)
//       using Node = CSolverNode;           // an interior node of a block
//       using Vertex = CSolverVertex;       // a model vertex (an interface node)
//       using Edge = CSolverEdge;
//       using Block = CSolverBlock;
//       using HalfSide = CHalfSide;
//       using BlockProperty = CBlockProperty;
//       using EdgeProperty = CEdgeProperty;
//       using VertexProperty = CVertexProperty;
//       // The edge flag of a straight edge (0: the stage keeps none).
//       static constexpr std::uint16_t StraightEdge = CSolverEdge::Straight;
//   };
//
// The stage derives from TMeshStage<its types> and reads the records by the
// names it always used (m_vertices, m_nEdges, ...).  Its own rules (which
// tags a label holds, which flags a property sets) stay in the stage and
// reach the shared walks as functions.  The member functions are built once
// per stage in MeshStage.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "solvers/PartTimes.h"
#include "data/LabelKind.h"
#include "model/ModelAxis.h"
#include "platform/core/Archive.h"
#include "platform/core/HugePages.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ModelCheckBeside.h"
#include "solvers/SolverRecords.h"
#include "solvers/StageFrame.h"

class CLabelItem;

// The data snapshot's (else the library's) label of `kind` named as `label`
// is; throws "Unresolved ... label" with the name made printable.
const CLabelItem& FindMeshLabel(const CSolveInput& input, const CMeshLabel& label, int kind);

// Each used label of `labels` resolved: its item found (FindMeshLabel) and
// read into a fresh property record of its use, whose index the label keeps:
// readBlock(item, label, BlockProperty&), likewise readEdge and readVertex.
template <class BP, class EP, class VP, class RB, class RE, class RV>
void ResolveMeshLabels(const CSolveInput& input, std::vector<CMeshLabel>& labels, std::vector<BP>& blocks,
                       std::vector<EP>& edges, std::vector<VP>& vertices, RB&& readBlock, RE&& readEdge,
                       RV&& readVertex)
{
    std::size_t blockCount = 0, edgeCount = 0, vertexCount = 0;
    for (const CMeshLabel& label : labels) {
        blockCount += (label.usage & CMeshLabel::Block) ? 1 : 0;
        edgeCount += (label.usage & CMeshLabel::Edge) ? 1 : 0;
        vertexCount += (label.usage & CMeshLabel::Vertex) ? 1 : 0;
    }
    blocks.clear();
    edges.clear();
    vertices.clear();
    blocks.reserve(blockCount);
    edges.reserve(edgeCount);
    vertices.reserve(vertexCount);
    for (CMeshLabel& label : labels) {
        if (label.usage & CMeshLabel::Block) {
            const CLabelItem& item = FindMeshLabel(input, label, LabelBlock);
            label.blockProperty = static_cast<int>(blocks.size());
            readBlock(item, label, blocks.emplace_back());
        }
        if (label.usage & CMeshLabel::Edge) {
            const CLabelItem& item = FindMeshLabel(input, label, LabelEdge);
            label.edgeProperty = static_cast<int>(edges.size());
            readEdge(item, label, edges.emplace_back());
        }
        if (label.usage & CMeshLabel::Vertex) {
            const CLabelItem& item = FindMeshLabel(input, label, LabelVertex);
            label.vertexProperty = static_cast<int>(vertices.size());
            readVertex(item, label, vertices.emplace_back());
        }
    }
}

// A label that an item uses is resolved for that use even when the file's
// usage bits forget it (every item then finds its record).
template <class Vertices, class Edges, class Blocks>
void MarkLabelUsage(std::vector<CMeshLabel>& labels, const Vertices& vertices, const Edges& edges, const Blocks& blocks)
{
    for (const auto& b : blocks)
        if (b.label >= 0)
            labels[static_cast<std::size_t>(b.label)].usage |= CMeshLabel::Block;
    for (const auto& e : edges)
        if (e.label >= 0)
            labels[static_cast<std::size_t>(e.label)].usage |= CMeshLabel::Edge;
    for (const auto& v : vertices)
        if (v.label >= 0)
            labels[static_cast<std::size_t>(v.label)].usage |= CMeshLabel::Vertex;
}

// The halves of a node's ring; fn(half) for each (fn may unlink the half it
// is given).  The caller has checked that the ring closes.
template <class V, class Fn> void ForEachRingHalf(TSolverNode<V>& node, Fn&& fn)
{
    if (THalf<V>* start = node.ring) {
        THalf<V>* h = start;
        do {
            THalf<V>* next = h->next;
            fn(h);
            h = next;
        } while (h != start);
    }
}

// fn(side) for each side leaving `v`, in ring order from its stored side.
// More than `cap` sides is an internal error (the load checked that every
// ring closes).
template <class Vertex, class Fn> void ForEachVertexSide(Vertex& v, std::int32_t cap, Fn&& fn)
{
    auto* first = v.side;
    if (!first)
        return;
    auto* s = first;
    std::int32_t steps = 0;
    do {
        if (++steps > cap)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        fn(s);
        s = s->next;
    } while (s != first);
}

// Turns `v.side` to the first side, in ring order from the stored one, of an
// edge that `isActive` accepts; false (the side kept) when there is none.
template <class Vertex, class IsActive> bool TurnToActiveSide(Vertex& v, IsActive&& isActive)
{
    auto* s = v.side;
    if (!s)
        return false;
    do {
        if (isActive(*s->edge)) {
            v.side = s;
            return true;
        }
        s = s->next;
    } while (s != v.side);
    return false;
}

// The blocks of a derivative stage's walk over the solution of `mesh` (a
// TMeshStage read through the stage): every active block's mesh bytes and
// the bytes of its interior values (`valueBytes` a node) are taken on the
// solving thread in file order; read(i, block, meshBytes, values) then runs
// on `stage`'s workers, and finish(i, block) on the solving thread in block
// order, with the walk's progress shown.  A file cut short gives a reader
// fewer bytes, and reading them fails as reading the file would.
//
// During read the block's couplings pool is one of the worker's own, emptied
// (its chunks kept) when read returns: read uses the couplings and leaves
// nothing in them, and the next block on that worker takes the same memory
// again rather than fresh chunks from the shared slabs.
template <class Mesh, class Read, class Finish>
void WalkSolutionBlocks(CSolverStage& stage, Mesh& mesh, fw::ArchiveReader& model, fw::ArchiveReader& results,
                        std::size_t valueBytes, Read&& read, Finish&& finish)
{
    auto blocks = mesh.Blocks();
    auto isActive = [](const auto& block) { return (block.flags & Mesh::Block::Active) != 0; };
    std::vector<std::optional<fw::ArchiveReader>> meshBytes(blocks.size());
    std::vector<std::optional<fw::ArchiveReader>> values(blocks.size());
    CWorkerPool::Loop loop;
    loop.prepare = [&](std::size_t i) {
        auto& block = blocks[i];
        if (isActive(block)) {
            meshBytes[i].emplace(mesh.TakeBlockMesh(block, model));
            const std::size_t size = valueBytes * static_cast<std::size_t>(block.interiorCount);
            values[i].emplace(results.Slice(std::min(size, results.Remaining())));
        } else {
            mesh.SkipBlockMesh(block, model);
        }
    };
    std::vector<CItemPool> scratch;
    for (int w = 0; w < stage.Workers().Workers(); ++w)
        scratch.emplace_back(blocks.empty() ? sizeof(typename Mesh::Coupling) : blocks[0].couplings.GetElementSize());
    loop.work = [&](std::size_t i, int worker) {
        auto& block = blocks[i];
        if (!isActive(block))
            return;
        CItemPool& pool = scratch[static_cast<std::size_t>(worker)];
        std::swap(block.couplings, pool);
        struct GiveBack {
            CItemPool& block;
            CItemPool& pool;
            ~GiveBack()
            {
                std::swap(block, pool);
                pool.Reset();
            }
        } giveBack{block.couplings, pool};
        read(i, block, *meshBytes[i], *values[i]);
        meshBytes[i].reset();
        values[i].reset();
    };
    loop.finish = [&](std::size_t i) {
        auto& block = blocks[i];
        if (isActive(block))
            finish(i, block);
        const int percent = static_cast<int>(100 * (i + 1) / blocks.size());
        stage.SetProgress(
            static_cast<int>(std::lround(100.0 * static_cast<double>(i + 1) / static_cast<double>(blocks.size()))));
        stage.ShowStatus(IDS_DERIVATIVES_PROGRESS, percent, '%');
    };
    stage.RunLoop(blocks.size(), std::move(loop));
}

// A large array of node records, allocated once and zeroed.  A node type
// without constructors comes zeroed from the allocator: a large area comes as
// fresh zero pages, advised for huge pages, which the threads that fill its
// parts touch first, rather than the allocating thread writing every byte.
template <class Node> class TNodeArea {
public:
    // `count` zeroed nodes (any earlier ones are freed).
    void Allocate(std::size_t count)
    {
        if constexpr (kCalloc) {
            m_nodes.reset(static_cast<Node*>(std::calloc(std::max<std::size_t>(1, count), sizeof(Node))));
            if (!m_nodes)
                throw std::bad_alloc();
        } else {
            m_nodes.reset(new Node[count]());
        }
        fw::AdviseHugePages(m_nodes.get(), count * sizeof(Node));
    }
    Node* Data() const { return m_nodes.get(); }
    Node& operator[](std::size_t i) const { return m_nodes[i]; }
    explicit operator bool() const { return m_nodes != nullptr; }

private:
    static constexpr bool kCalloc =
        std::is_trivially_default_constructible_v<Node> && std::is_trivially_destructible_v<Node>;
    struct Free {
        void operator()(Node* p) const
        {
            if constexpr (kCalloc)
                std::free(p);
            else
                delete[] p;
        }
    };
    std::unique_ptr<Node[], Free> m_nodes;
};

template <class T> class TMeshStage : public CSolverStage {
public:
    using Values = typename T::Values;
    using Coupling = TCouplingEntry<Values>;
    using BoundaryCoupling = TBoundaryCoupling<Values>;
    using Half = THalf<Values>;
    using Node = typename T::Node;
    using Vertex = typename T::Vertex;
    using Edge = typename T::Edge;
    using Block = typename T::Block;
    using HalfSide = typename T::HalfSide;
    using BlockProperty = typename T::BlockProperty;
    using EdgeProperty = typename T::EdgeProperty;
    using VertexProperty = typename T::VertexProperty;

    using CSolverStage::CSolverStage;

    // Header, edges, vertices, blocks and labels of the model file; leaves
    // the reader at the start of the mesh data.  Every count, code and index
    // is checked: a damaged file throws the framework's file or archive error.
    // The whole file passes the check that the model document makes first,
    // so the stage solves the model that the document shows or none at all.
    void LoadMesh(fw::ArchiveReader& model);
    // LoadMesh with the whole-file check run beside the stage's own work
    // (ModelCheckBeside.h); the stage runs its work through WithModelCheck.
    void LoadMeshCheckingBeside(fw::ArchiveReader& model);
    // body(), then write() once the check has passed; a failed check is the
    // stage's failure, also when body fails.
    template <class Body, class Write> void WithModelCheck(Body&& body, Write&& write)
    {
        m_modelCheck.Around(std::forward<Body>(body), std::forward<Write>(write));
    }
    void FreeMeshLabels();

    std::span<Vertex> Vertices() { return {m_vertices.get(), static_cast<std::size_t>(m_nVertices)}; }
    std::span<Edge> Edges() { return {m_edges.get(), static_cast<std::size_t>(m_nEdges)}; }
    std::span<Block> Blocks() { return {m_blocks.get(), static_cast<std::size_t>(m_nBlocks)}; }
    // The block's interior slots and a reader over its mesh bytes, taken in
    // file order on the solving thread, so that the mesh may be read on a
    // worker.  A file cut short gives the reader fewer bytes, and reading
    // them fails as reading the file would.
    fw::ArchiveReader TakeBlockMesh(Block& block, fw::ArchiveReader& model);
    // Passes over the mesh bytes of a block that takes no part.
    static void SkipBlockMesh(const Block& block, fw::ArchiveReader& model);
    // The block's mesh from `model`: `entries` holds the entries of its
    // boundary segments (one per boundary record, GatherBoundary) and gets
    // the others, so that it lists every coupling entry by ordinal; the
    // interior nodes (their solution u kept, for the Newton passes) with
    // their imported values when `imports`.  Every ring, code and segment is
    // checked: a damaged mesh throws the damaged-model error.
    void ParseBlockMesh(Block& block, fw::ArchiveReader& model, std::vector<Coupling*>& entries, bool imports);
    // work(block) on the workers and then finish(block) on this thread in
    // block order, for every active block (StageFrame.h, RunLoop).
    template <class Work, class Finish> void ForEachActiveBlock(Work&& work, Finish&& finish)
    {
        CWorkerPool::Loop loop;
        loop.work = [&](std::size_t i, int) {
            if (m_blocks[i].flags & Block::Active)
                work(m_blocks[i]);
        };
        loop.finish = [&](std::size_t i) {
            if (m_blocks[i].flags & Block::Active)
                finish(m_blocks[i]);
        };
        RunLoop(static_cast<std::size_t>(m_nBlocks), std::move(loop));
    }
    // An interior node of this block?
    static bool IsInteriorOf(const Block& block, const Node* node)
    {
        return node >= block.interior && node < block.interior + block.interiorCount;
    }

protected:
    // The whole run of a linear solver stage (`self`, the stage itself):
    // the results file opened (created; or, after an import stage, reopened
    // in place), the mesh read and checked with the model check beside it,
    // the conditions, the build, the iteration, and the results written once
    // the check has passed.  0, or -1 when the stage failed or was stopped.
    template <class Stage> int RunSolve(Stage& self)
    {
        CPartTimes times;
        if (!OpenResultsFile(Settings().m_nLinks != 0 ? UpdateResults : CreateResults))
            return -1;
        return RunReportingFailures([&] {
            fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
            ShowStatus(IDS_STAGE_LOADING_MODEL);
            times.Part("open");
            WithModelCheck(
                [&] {
                    LoadCheckedMesh(self, model);
                    self.PrescribedVertexValues();
                    self.CheckBoundaryConditions();
                    times.Part("load");
                    self.BuildAndFactorize(model);
                    times.Part("build");
                    self.Iterate();
                    times.Part("iterate");
                },
                [&] {
                    times.Part("check");  // waiting for the model check beside
                    self.WriteResults();
                    times.Part("write");
                });
        });
    }

    // The labels' property records from the data (ResolveMeshLabels) with
    // the stage's readers of the three uses.
    template <class RB, class RE, class RV> void ResolveMeshLabels(RB&& readBlock, RE&& readEdge, RV&& readVertex)
    {
        ::ResolveMeshLabels(Settings(), m_labels, m_blockProperties, m_edgeProperties, m_vertexProperties,
                            std::forward<RB>(readBlock), std::forward<RE>(readEdge), std::forward<RV>(readVertex));
    }
    // The first part of CheckBlockMeshes: every labelled block takes its
    // property and the property's flags (within `blockFlags`), and one with
    // material (Active) but no mesh is refused; an edge next to an active
    // block is Active; a vertex on an active edge turns to the first such
    // side and gets `vertexActive` in its flags.  Labelled edges and
    // vertices take their properties.
    void TakeLabelProperties(std::uint16_t blockFlags, std::uint16_t Vertex::* vertexFlags, std::uint16_t vertexActive);
    // Is any block active?  (Else the stage refuses "None labelled block".)
    void CheckSomeBlockActive() const;
    // A node's radius in an axisymmetric problem may not be negative.
    void CheckRadius(float y) const;
    // The radius of a node read from the model file: 0 on the axis of an
    // axisymmetric model (ModelAxis.h), else as read.
    float AxisRadius(float y) const { return m_axis.Radius(y); }

    // --- the parts of a block's build that the stages share ---

    // The block's interior nodes: the next interiorCount slots of the
    // interior area (blocks take them in file order).
    void TakeInteriorSlots(Block& block);
    // After the block's equations: the boundary segments have done their
    // work (in the records' chain couplings) and go; the couplings of the
    // boundary records become boundary couplings (none for a fixed record,
    // nor between two fixed ones); the interior nodes, in order, make the
    // ring to eliminate.  The records' sums stay as the equations made them.
    void PrepareElimination(Block& block, const std::vector<Coupling*>& entries) const;
    // The interior eliminated in minimum-degree order into the block's
    // factor; every coupling became a factor entry, so their chunks go back.
    static void FactorizeBlock(Block& block);

    // The next float of the imported values in the results file; a value
    // of the node kind (one float, or a pair).
    float ReadImportedFloat();
    void ReadImportedValue(double& value) { value = ReadImportedFloat(); }
    void ReadImportedValue(CPair2D& value)
    {
        const float x = ReadImportedFloat();
        const float y = ReadImportedFloat();
        value = {x, y};
    }

    // Counts of the model.
    std::int32_t m_nVertices = 0;
    std::int32_t m_nEdges = 0;
    std::int32_t m_nBlocks = 0;
    std::int32_t m_nLabels = 0;
    std::int32_t m_nTotalMeshNodes = 0;  // as the model header says
    std::int32_t m_nInteriorUsed = 0;    // interior-node slots handed out

    // The interior-node area: blocks take their interior nodes in load order.
    TNodeArea<Node> m_interior;
    std::int32_t m_nInteriorSize = 0;

    std::unique_ptr<Vertex[]> m_vertices;
    std::unique_ptr<Edge[]> m_edges;
    std::unique_ptr<Block[]> m_blocks;

    std::vector<CMeshLabel> m_labels;
    std::vector<BlockProperty> m_blockProperties;
    std::vector<EdgeProperty> m_edgeProperties;
    std::vector<VertexProperty> m_vertexProperties;

    CModelCheckBeside m_modelCheck;  // LoadMeshCheckingBeside's check
    CModelAxis m_axis;               // the axis of an axisymmetric model (none: plane)

private:
    // LoadMesh after the check.
    void ReadMeshRecords(fw::ArchiveReader& model);
};
