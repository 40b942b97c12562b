// The build of the linear scalar system, block by block: every block's mesh is
// read from the model file, its element equations are built on a copy of its
// boundary (its boundary records), and its interior is condensed onto that
// boundary by minimum-degree elimination; the factor and the boundary
// couplings stay with the block.  Blocks are condensed on the stage's workers
// while the solving thread reads the next ones.  Then the interface preconditioner M is factorised: every
// edge chain onto its two vertices, and the vertex system at the macro level.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/FileSignature.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ModelReading.h"
#include "solvers/PartTimes.h"
#include "solvers/ScalarSolver.h"

void CScalarSolver::BuildAndFactorize(fw::ArchiveReader& model)
{
    BuildBlocks(model);
    CPartTimes times;
    FinishInterface();
    times.Part("b-iface");
}

void CScalarSolver::BuildBlocks(fw::ArchiveReader& model)
{
    CPartTimes times;
    // 2, 3. Imported sources, then the edges' inner nodes.  A build after
    // the first (a Newton pass) hands out the same interior slots again.
    m_nInteriorUsed = 0;
    if (m_nOptions & OptionImportsHeat)
        ReadImportedValues();
    ReadEdgeNodes(model);
    times.Part("b-edges");

    // 4. The blocks in file order: their bytes taken on this thread, read
    // and condensed on the workers, their boundaries added back in block
    // order.  Imported values come from the results file in file order: a
    // build that imports reads its blocks on this thread.
    SetProgress(0);
    const bool imports = (m_nOptions & OptionImportsHeat) != 0;
    std::vector<std::optional<fw::ArchiveReader>> bytes(static_cast<std::size_t>(m_nBlocks));
    CWorkerPool::Loop loop;
    loop.prepare = [&](std::size_t i) {
        CSolverBlock& block = m_blocks[i];
        if (block.flags & CSolverBlock::Active) {
            if (imports)
                ReadBlock(block, model);
            else
                bytes[i].emplace(TakeBlockMesh(block, model));
        } else {
            SkipBlockMesh(block, model);
        }
    };
    loop.work = [&](std::size_t i, int) {
        CSolverBlock& block = m_blocks[i];
        if (!(block.flags & CSolverBlock::Active))
            return;
        if (bytes[i]) {
            GatherBoundary(block);
            ReadBlockMeshFrom(block, *bytes[i]);
            bytes[i].reset();
        }
        CondenseBlock(block);
    };
    loop.finish = [&](std::size_t i) {
        const CSolverBlock& block = m_blocks[i];
        if (block.flags & CSolverBlock::Active)
            ScatterBoundary(block);
        const std::int32_t done = static_cast<std::int32_t>(i) + 1;
        ShowBuildProgress(100 * done / m_nBlocks, static_cast<int>(std::lround(100.0 * done / m_nBlocks)));
    };
    RunLoop(static_cast<std::size_t>(m_nBlocks), std::move(loop));
    times.Part("b-blocks");
}

void CScalarSolver::ShowBuildProgress(int percent, int bar)
{
    if (percent < 0) {
        ShowStatus(IDS_BUILDING_MACRO_LEVEL);
        return;
    }
    ShowStatus(IDS_BUILDING_PROGRESS, percent, '%');
    SetProgress(bar);
}

void CScalarSolver::ResetFactors()
{
    for (std::int32_t i = 0; i < m_nBlocks; ++i) {
        CSolverBlock& block = m_blocks[i];
        block.factors.Reset();
        block.boundaryToInterior.Reset();
        block.boundaryToBoundary.Reset();
    }
    InitList(m_macroEliminated);
    m_macroFactors.Reset();
}

void CScalarSolver::FinishInterface()
{
    ShowBuildProgress(-1, 0);
    // The diagonals already sit where the conditions expect them: the
    // preconditioning part in `diagonal` (dM), the rest in dN.
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        EdgeConditions(edge);
        if (!(edge.flags & (CSolverEdge::Prescribed | CSolverEdge::EqualPotential)))
            FactorEdgeChain(edge);
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        if ((v.vflags & CSolverVertex::Active) && (v.fixed || (v.vflags & CSolverVertex::PointSource)))
            VertexConditions(v);
    }
    const std::uint16_t startsGroup = CSolverVertex::Active | CSolverVertex::GroupMember | CSolverVertex::Representative;
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        if ((v.vflags & startsGroup) == startsGroup)
            MergeConstNodes(v);
    }
    CheckAbort();
    BuildMacroLevel();
}

// --- imported heat ---

void CScalarSolver::ReadImportedValues()
{
    fw::BinaryFile& results = *ResultsFile();
    results.Seek(0);
    CFileSignature signature("ER", " 310");
    ReadFileSignature(results, signature);
    std::uint8_t header[38];
    results.Read(header, sizeof header);
    for (std::int32_t i = 0; i < m_nVertices; ++i)
        if (m_vertices[i].vflags & CSolverVertex::Active)
            m_vertices[i].b = ReadImportedFloat();
}

// --- edges ---

void CScalarSolver::ReadEdgeNodes(fw::ArchiveReader& model)
{
    const bool imports = (m_nOptions & OptionImportsHeat) != 0;
    // The first build allocates the nodes, all in one area; a later one (a
    // Newton pass) clears them, keeping the solution u and the work value w.
    if (!m_edgeNodes) {
        std::size_t count = 0;
        for (std::int32_t i = 0; i < m_nEdges; ++i)
            if (m_edges[i].flags & CSolverEdge::Active)
                count += static_cast<std::size_t>(m_edges[i].innerCount);
        m_edgeNodes.Allocate(count);
        std::size_t at = 0;
        for (std::int32_t i = 0; i < m_nEdges; ++i) {
            CSolverEdge& edge = m_edges[i];
            if (edge.flags & CSolverEdge::Active) {
                edge.nodes = m_edgeNodes.Data() + at;
                at += static_cast<std::size_t>(edge.innerCount);
            }
        }
    }
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        const std::size_t n = static_cast<std::size_t>(edge.innerCount);
        NeedModelRecords(model, n, kModelEdgeNodeBytes);
        if (!(edge.flags & CSolverEdge::Active)) {
            model.Skip(n * kModelEdgeNodeBytes);
            continue;
        }
        const int fixed = (edge.flags & CSolverEdge::Prescribed) ? 1 : 0;
        for (std::size_t k = 0; k < n; ++k) {
            CEdgeNode& node = edge.nodes[k];
            const double u = node.u, w = node.w;
            node = CEdgeNode{};
            node.u = u;
            node.w = w;
            node.x = model.F32();
            node.y = AxisRadius(model.F32());
            CheckRadius(node.y);
            if (imports)
                node.b = ReadImportedFloat();
            node.fixed = fixed;
        }
        if (fixed)
            PrescribedEdgeValues(edge);
    }
}

void CScalarSolver::PrescribedEdgeValues(CSolverEdge& edge)
{
    for (std::int32_t k = 0; k < edge.innerCount; ++k) {
        CEdgeNode& node = edge.nodes[k];
        node.w = node.u = EdgeFormula(edge, node.x, node.y);
    }
}

// --- one block ---

void CScalarSolver::ReadBlock(CSolverBlock& block, fw::ArchiveReader& model)
{
    GatherBoundary(block);
    ReadBlockMesh(block, model);
}

void CScalarSolver::CondenseBlock(CSolverBlock& block)
{
    // PrepareElimination and the elimination leave the boundary records'
    // sums as ElementMatrices and MoveFixedColumns made them: ScatterBoundary
    // may come after.
    BlockEquations(block);
    PrepareElimination(block, block.entries);
    FactorizeBlock(block);
    std::vector<CCouplingEntry*>().swap(block.entries);
}

void CScalarSolver::BlockEquations(CSolverBlock& block)
{
    ElementMatrices(block);
    MoveFixedColumns(block);
}

std::vector<CBoundarySlot> CScalarSolver::WalkBoundary(const CSolverBlock& block) const
{
    std::vector<CBoundarySlot> slots;
    CHalfSide* start = block.boundaryStart;
    if (!start)
        return slots;
    CHalfSide* s = start;
    std::int32_t steps = 0;
    do {
        if (++steps > 2 * m_nEdges)
            throw fw::IdError(IDS_INTERNAL_ERROR);  // the load checked that every contour closes
        CSolverEdge& edge = *s->edge;
        const std::int32_t n = edge.innerCount;
        CSolverVertex* origin = Origin(s);
        if (s->side == 0) {
            // Start vertex, then the inner nodes from start to end.
            slots.push_back({origin, origin, &edge.condensed, &edge.remainder});
            for (std::int32_t k = 0; k < n; ++k)
                slots.push_back({&edge.nodes[k], nullptr, &edge.nodes[k].cM, &edge.nodes[k].cN});
        } else {
            // End vertex, then the inner nodes backwards; each couples to the
            // node before it in the edge's order.
            if (n > 0)
                slots.push_back({origin, origin, &edge.nodes[n - 1].cM, &edge.nodes[n - 1].cN});
            else
                slots.push_back({origin, origin, &edge.condensed, &edge.remainder});
            for (std::int32_t k = n - 1; k >= 0; --k) {
                if (k > 0)
                    slots.push_back({&edge.nodes[k], nullptr, &edge.nodes[k - 1].cM, &edge.nodes[k - 1].cN});
                else
                    slots.push_back({&edge.nodes[0], nullptr, &edge.condensed, &edge.remainder});
            }
        }
        s = Twin(s)->next;
    } while (s != start);
    return slots;
}

void CScalarSolver::GatherBoundary(CSolverBlock& block)
{
    block.boundarySlots = WalkBoundary(block);
    const std::vector<CBoundarySlot>& slots = block.boundarySlots;
    if (static_cast<std::int32_t>(slots.size()) != block.boundaryCount)
        throw fw::IdError(IDS_INTERNAL_ERROR);
    // Each record copies what the block reads (place, fixed flag, value) and
    // starts its sums at zero; ScatterBoundary adds the sums back, so two
    // copies of one node (a contour along both sides of a slit) both count.
    block.boundary = std::make_unique<CEdgeNode[]>(slots.size());
    block.entries.clear();
    block.entries.reserve(static_cast<std::size_t>(block.meshEdgeCount));
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const CInterfaceNode& source = *slots[i].source;
        CEdgeNode& record = block.boundary[i];
        record.x = source.x;
        record.y = source.y;
        record.fixed = source.fixed;
        record.w = source.w;
        record.u = source.u;
        // The boundary segment that leaves this record: its half 0 starts the ring.
        auto* entry = static_cast<CCouplingEntry*>(block.couplings.Alloc());
        entry->half[0].side = 0;
        entry->half[1].side = 1;
        record.ring = &entry->half[0];
        block.entries.push_back(entry);
    }
}

void CScalarSolver::ReadBlockMesh(CSolverBlock& block, fw::ArchiveReader& model)
{
    TakeInteriorSlots(block);
    ParseBlockMesh(block, model, block.entries, (m_nOptions & OptionImportsHeat) != 0);
}

void CScalarSolver::ReadBlockMeshFrom(CSolverBlock& block, fw::ArchiveReader& bytes)
{
    ParseBlockMesh(block, bytes, block.entries, false);
}

void CScalarSolver::ScatterBoundary(const CSolverBlock& block)
{
    if (block.boundarySlots.size() != static_cast<std::size_t>(block.boundaryCount) || (block.boundaryCount && !block.boundary))
        throw fw::IdError(IDS_INTERNAL_ERROR);
    for (std::size_t i = 0; i < block.boundarySlots.size(); ++i) {
        const CEdgeNode& record = block.boundary[i];
        const CBoundarySlot& slot = block.boundarySlots[i];
        // A fixed vertex keeps its own equation; its chain coupling still
        // belongs to the edge.
        if (!slot.vertex || !slot.vertex->fixed) {
            slot.source->diagonal += record.diagonal;
            slot.source->dN += record.dN;
            slot.source->b += record.b;
        }
        *slot.cM += record.cM;
        *slot.cN += record.cN;
    }
}

// --- the interface preconditioner ---

void CScalarSolver::FactorEdgeChain(CSolverEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    if (n == 0)
        return;  // the condensed coupling is the start coupling as it stands
    CSolverVertex* start = edge.StartVertex();
    CSolverVertex* end = edge.EndVertex();
    double c = edge.condensed;  // coupling of node i with the start vertex
    for (std::int32_t i = 0; i < n; ++i) {
        CEdgeNode& node = edge.nodes[i];
        const double d = node.diagonal;
        if (!CRealValues::IsUsablePivot(d))
            throw fw::IdError(IDS_SINGULAR_SYSTEM);
        const double f = node.cM;
        node.diagonal = 1.0 / d;
        node.s = c / d;
        node.cM = f / d;
        start->diagonal -= c * c / d;
        if (i < n - 1) {
            edge.nodes[i + 1].diagonal -= f * f / d;
            c = -f * c / d;  // the fill coupling of the next node with the start vertex
        } else {
            end->diagonal -= f * f / d;
            edge.condensed = -f * c / d;
        }
    }
}

void CScalarSolver::BuildMacroLevel()
{
    // The vertices that carry a value of their own: not fixed, not a member
    // standing for its representative.
    CSolverNode ring{};
    InitList(ring);
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CSolverVertex& v = m_vertices[i];
        v.ring = nullptr;
        v.degree = 0;
        v.flags = 0;
        if ((v.vflags & CSolverVertex::Active) && !v.fixed && RepresentativeOf(&v) == &v)
            AppendToList(ring, static_cast<CSolverNode*>(&v));
    }
    CItemPool couplings(sizeof(CCouplingEntry));
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CSolverEdge& edge = m_edges[i];
        if (!(edge.flags & CSolverEdge::Active) || edge.StartVertex()->fixed || edge.EndVertex()->fixed)
            continue;
        CSolverVertex* a = RepresentativeOf(edge.StartVertex());
        CSolverVertex* b = RepresentativeOf(edge.EndVertex());
        if (a == b) {
            // A plain edge inside one group couples the group value to itself.
            if (!(edge.flags & CSolverEdge::EqualPotential)) {
                a->diagonal += 2 * edge.condensed;
                edge.condensed = 0;
            }
            continue;
        }
        CHalf* found = nullptr;
        ForEachRingHalf(*a, [&](CHalf* h) {
            if (h->other == b)
                found = h;
        });
        if (found)
            EntryOf(found)->a += edge.condensed;
        else
            AddCoupling<CRealValues>(couplings, a, b, edge.condensed);
    }
    EliminateMinimumDegree(ring, m_macroEliminated, couplings, m_macroFactors);
}
