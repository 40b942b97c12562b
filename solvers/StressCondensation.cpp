// The build of the stress system block by block, and the factorisation of the
// interface preconditioner M: every edge chain condensed onto its vertices,
// then the vertex system eliminated in minimum-degree order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/FileSignature.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"
#include "solvers/StressSolver.h"

namespace {

CGenTensor2D& operator+=(CGenTensor2D& a, const CGenTensor2D& b)
{
    a.m00 += b.m00;
    a.m01 += b.m01;
    a.m10 += b.m10;
    a.m11 += b.m11;
    return a;
}
CSymTensor2D& operator+=(CSymTensor2D& a, const CSymTensor2D& b)
{
    a.xx += b.xx;
    a.yy += b.yy;
    a.xy += b.xy;
    return a;
}
CSymTensor2D& operator-=(CSymTensor2D& a, const CSymTensor2D& b)
{
    a.xx -= b.xx;
    a.yy -= b.yy;
    a.xy -= b.xy;
    return a;
}

}  // namespace

// --- the stage ---

CStressSolver::CStressSolver(CStageInput input, fw::Progress& progress) : TMeshStage(std::move(input), progress)
{
    InitList(m_macroEliminated);
    const CProblemSettings& settings = Settings();
    // The second bound keeps the index inside the link array whatever count the settings give.
    for (int i = 0; i < settings.m_nLinks && i < kMaxLinks; ++i) {
        const int code = settings.m_Links[static_cast<std::size_t>(i)].m_nCode;
        if (code == LinkTemperature)
            m_nOptions |= OptionTemperature;
        else if (code == LinkForces)
            m_nOptions |= OptionForces;
    }
}

CStressSolver::~CStressSolver() = default;

CStressSolver::Setting CStressSolver::SettingKind() const
{
    // The axisymmetric class is tested first, so the plane strain flag has no effect on such a
    // problem.
    if (IsAxisymmetric())
        return Axisymmetric;
    return (Settings().m_nFlags & FlagPlaneStrain) ? PlaneStrain : PlaneStress;
}

int CStressSolver::Run()
{
    return RunSolve(*this);
}

// --- the build ---

void CStressSolver::BuildAndFactorize(fw::ArchiveReader& model)
{
    // The results file is read strictly forward: vertex values here, then edge node values, then
    // block values in the loop below. Changing the order of these steps would hand values to the
    // wrong nodes.
    if (m_nOptions != 0)
        ReadImportedValues();
    ReadEdgeNodes(model);

    // The blocks in file order: their mesh bytes taken on this thread, each
    // block read, built and condensed on a worker, and its boundary added
    // into the interface records in block order.  Imported loads come from
    // the results file in file order: a build that imports reads its blocks
    // on this thread.
    SetProgress(0);
    const bool imports = m_nOptions != 0;
    const std::size_t count = static_cast<std::size_t>(m_nBlocks);
    std::vector<std::optional<fw::ArchiveReader>> meshBytes(count);
    std::vector<std::vector<CStressCoupling*>> entries(count);
    CWorkerPool::Loop loop;
    // Takes the archive past each block in turn, active or not, so that the next block starts at
    // its own bytes. With imports the boundary is gathered here too, because parsing needs the
    // coupling entries, and meshBytes[i] stays empty.
    loop.prepare = [&](std::size_t i) {
        CStressBlock& block = m_blocks[i];
        if (block.flags & CStressBlock::Active) {
            if (imports) {
                WalkBoundary(block);
                GatherBoundary(block, entries[i]);
                ReadBlockMesh(block, model, entries[i]);
            } else {
                meshBytes[i].emplace(TakeBlockMesh(block, model));
            }
        } else {
            SkipBlockMesh(block, model);
        }
    };
    loop.work = [&](std::size_t i, int) {
        CStressBlock& block = m_blocks[i];
        if (!(block.flags & CStressBlock::Active))
            return;
        // Empty when prepare has already parsed the block; then only the condensation is left to
        // do.
        if (meshBytes[i]) {
            WalkBoundary(block);
            GatherBoundary(block, entries[i]);
            ParseBlockMesh(block, *meshBytes[i], entries[i], false);
            meshBytes[i].reset();
        }
        CondenseBlock(block, entries[i]);
        // The swap gives back the list's memory, which clear() would keep. The entries themselves
        // belong to the block's coupling pool and stay.
        std::vector<CStressCoupling*>().swap(entries[i]);
    };
    // Neighbouring blocks add into the same edge and vertex records, so this step must not run on
    // the workers. Adding in block order also keeps the rounding of the sums independent of which
    // worker finishes first.
    loop.finish = [&](std::size_t i) {
        CStressBlock& block = m_blocks[i];
        if (block.flags & CStressBlock::Active)
            ScatterBoundary(block);
        // The status text cuts the percentage off and the progress bar rounds it: after block 2 of
        // 3 the text says 66 and the bar stands at 67.
        const int percent = static_cast<int>(100 * (i + 1) / count);
        ShowStatus(IDS_BUILDING_PROGRESS, percent, '%');
        SetProgress(static_cast<int>(std::lround(100.0 * static_cast<double>(i + 1) / static_cast<double>(count))));
    };
    RunLoop(count, std::move(loop));

    ShowStatus(IDS_BUILDING_MACRO_LEVEL);
    for (std::int32_t i = 0; i < m_nEdges; ++i)
        if (m_edges[i].flags & CStressEdge::Active)
            FinishEdge(m_edges[i]);
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if ((edge.flags & CStressEdge::Active) && !(edge.flags & CStressEdge::BothFixed))
            FactorEdgeChain(edge);
    }
    // Must follow the chain condensation: it moves the vertex level the chains left in edge.cM and
    // the vertex diagonals into the remainder N, and puts the triangle stiffness in its place.
    if (SettingKind() != Axisymmetric && m_bCoarseWanted)
        BuildCoarseCouplings();
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CStressVertex& v = m_vertices[i];
        if ((v.state & CStressVertex::Active) &&
            ((v.conditions & (kStressBothFixed | kStressFirstFixed | kStressSecondFixed)) ||
             (v.state & (CStressVertex::PointForce | CStressVertex::Support))))
            ApplyVertexConditions(v);
    }
    // RunLoop polled while the blocks were built; this catches a stop before the vertex
    // elimination begins.
    CheckAbort();
    FactorizeMacroLevel();
}

// Leaves the file just behind the last vertex value, which is where ReadEdgeNodes goes on. Only
// active vertices take a value, so the active flags must be set by now.
void CStressSolver::ReadImportedValues()
{
    fw::BinaryFile& results = *ResultsFile();
    results.Seek(0);
    CFileSignature signature("ER", " 310");
    ReadFileSignature(results, signature);
    std::uint8_t header[kResultsHeaderBytes];
    results.Read(header, sizeof header);
    for (std::int32_t i = 0; i < m_nVertices; ++i)
        if (m_vertices[i].state & CStressVertex::Active)
            ReadImportedValue(m_vertices[i].b);
}

void CStressSolver::ReadEdgeNodes(fw::ArchiveReader& model)
{
    const bool imports = m_nOptions != 0;
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        const std::size_t n = static_cast<std::size_t>(edge.innerCount);
        NeedModelRecords(model, n, kModelEdgeNodeBytes);
        if (!(edge.flags & CStressEdge::Active)) {
            // The nodes of an inactive edge are still in the file, and passing over them keeps the
            // next edge aligned.
            model.Skip(n * kModelEdgeNodeBytes);
            continue;
        }
        edge.nodes = std::make_unique<CStressEdgeNode[]>(n);
        for (std::size_t k = 0; k < n; ++k) {
            CStressEdgeNode& node = edge.nodes[k];
            node = CStressEdgeNode{};
            node.x = model.F32();
            node.y = AxisRadius(model.F32());
            CheckRadius(node.y);
            if (imports)
                ReadImportedValue(node.b);
        }
        if (edge.flags & CStressEdge::BothFixed)
            PrescribedEdgeNodeValues(edge);
    }
}

// --- one block ---

void CStressSolver::BuildBlock(CStressBlock& block, fw::ArchiveReader& model)
{
    // The block's own scratch: its coupling entries by ordinal.
    std::vector<CStressCoupling*> entries;
    // Runs for one block, on the calling thread, the steps that BuildAndFactorize spreads over its
    // loop. The walk must come first, since the gathering copies from its slots, and the scatter
    // last, since it adds the finished sums.
    WalkBoundary(block);
    GatherBoundary(block, entries);
    ReadBlockMesh(block, model, entries);
    CondenseBlock(block, entries);
    ScatterBoundary(block);
}

void CStressSolver::CondenseBlock(CStressBlock& block, const std::vector<CStressCoupling*>& entries) const
{
    // The elimination leaves the boundary records' sums as ElementMatrices
    // and BoundaryConstraints made them (the boundary is unlinked from the
    // interior's rings first): ScatterBoundary may come after.
    ElementMatrices(block, entries);
    BoundaryConstraints(block);
    PrepareElimination(block, entries);
    FactorizeBlock(block);
}

// Lists the block's boundary records in contour order, each with the stored coupling to the record
// after it. A side gives its origin vertex and its inner nodes but not its far vertex, which the
// next side brings: three sides with two inner nodes each make 9 slots.
void CStressSolver::WalkBoundary(CStressBlock& block) const
{
    std::vector<CStressSlot>& slots = block.boundarySlots;
    slots.clear();
    CStressHalfSide* start = block.boundaryStart;
    if (!start)
        return;
    CStressHalfSide* s = start;
    std::int32_t steps = 0;
    do {
        // Each edge has two half sides, so a closed contour takes at most 2 * m_nEdges steps. More
        // means that the links never return to the start, and the loop would not end.
        if (++steps > 2 * m_nEdges)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        CStressEdge& edge = *s->edge;
        const std::int32_t n = edge.innerCount;
        CStressVertex* origin = Origin(s);
        // An edge stores its couplings from start to end: edge.cM joins the start vertex to node
        // 0, and nodes[k].cM joins node k to node k + 1, or the last node to the end vertex.
        // Walked this way, each record already has its rows at the nearer end.
        if (s->side == 0) {
            slots.push_back({origin, origin, &edge.cM, &edge.cN, false});
            for (std::int32_t k = 0; k < n; ++k)
                slots.push_back({&edge.nodes[k], nullptr, &edge.nodes[k].cM, &edge.nodes[k].cN, false});
        } else {
            // Against the edge: every stored coupling has its rows at the next record.
            if (n > 0)
                slots.push_back({origin, origin, &edge.nodes[n - 1].cM, &edge.nodes[n - 1].cN, true});
            else
                slots.push_back({origin, origin, &edge.cM, &edge.cN, true});
            // With three inner nodes the origin took nodes[2].cM above; now node 2 takes
            // nodes[1].cM, node 1 takes nodes[0].cM and node 0 takes edge.cM, the coupling to the
            // start vertex.
            for (std::int32_t k = n - 1; k >= 0; --k) {
                if (k > 0)
                    slots.push_back({&edge.nodes[k], nullptr, &edge.nodes[k - 1].cM, &edge.nodes[k - 1].cN, true});
                else
                    slots.push_back({&edge.nodes[0], nullptr, &edge.cM, &edge.cN, true});
            }
        }
        // The twin leaves from the far end of this side, so its next is the side on which the
        // contour continues.
        s = Twin(s)->next;
    } while (s != start);
}

// Gives the block private copies of its boundary records, in slot order. Position, conditions and
// prescribed data are copied, while the sums start at zero, so that ScatterBoundary later adds
// this block's share alone.
void CStressSolver::GatherBoundary(CStressBlock& block, std::vector<CStressCoupling*>& entries) const
{
    // The count kept with the block must agree with the walk, since everything after this pairs
    // records, slots and entries by index.
    if (static_cast<std::int32_t>(block.boundarySlots.size()) != block.boundaryCount)
        throw fw::IdError(IDS_INTERNAL_ERROR);
    block.boundary.assign(block.boundarySlots.size(), CStressEdgeNode{});
    entries.clear();
    for (std::size_t i = 0; i < block.boundarySlots.size(); ++i) {
        const CStressEdgeNode& source = *block.boundarySlots[i].source;
        CStressEdgeNode& record = block.boundary[i];
        record.x = source.x;
        record.y = source.y;
        record.conditions = source.conditions;
        record.fixed = source.fixed;
        record.w = source.w;
        auto* entry = static_cast<CStressCoupling*>(block.couplings.Alloc());
        *entry = CStressCoupling{};
        entry->half[0].side = 0;
        entry->half[1].side = 1;
        record.ring = &entry->half[0];
        entries.push_back(entry);
    }
}

void CStressSolver::ReadBlockMesh(CStressBlock& block, fw::ArchiveReader& model, std::vector<CStressCoupling*>& entries)
{
    TakeInteriorSlots(block);
    // The last argument asks for imported values as well. The worker path passes false, because it
    // is used only when no option is set.
    ParseBlockMesh(block, model, entries, m_nOptions != 0);
}

void CStressSolver::ScatterBoundary(CStressBlock& block)
{
    // Added, not copied: a contour along both sides of a slit holds two
    // copies of one node, and both count.
    for (std::size_t i = 0; i < block.boundarySlots.size(); ++i) {
        const CStressEdgeNode& record = block.boundary[i];
        const CStressSlot& slot = block.boundarySlots[i];
        // Inner nodes have no vertex pointer and always take their sums. A fixed vertex is no
        // unknown of the vertex system, so its own sums are left out, but the couplings below
        // belong to the edge and are added in either case.
        if (!slot.vertex || !slot.vertex->fixed) {
            slot.source->diagonal += record.diagonal;
            slot.source->dN += record.dN;
            slot.source->b.x += record.b.x;
            slot.source->b.y += record.b.y;
        }
        *slot.cM += slot.transposed ? CBlock2Values::Transpose(record.cM) : record.cM;
        *slot.cN += slot.transposed ? CBlock2Values::Transpose(record.cN) : record.cN;
    }
}

// --- the interface preconditioner ---

void CStressSolver::FactorEdgeChain(CStressEdge& edge)
{
    // Eliminates the inner nodes from start to end, carrying in c the coupling of the start vertex
    // with the current node. In scalars, one node with diagonal 4 and couplings -2 and -2 gives p
    // = 0.25 and s = -0.5; each end loses 1 and the ends are left coupled by -1. Two end diagonals
    // of 2 thus become 1, as for two springs of stiffness 2 in series.
    const std::int32_t n = edge.innerCount;
    // Without inner nodes edge.cM already couples the two vertices directly.
    if (n == 0)
        return;
    CStressVertex* start = edge.StartVertex();
    CStressVertex* end = edge.EndVertex();
    CGenTensor2D c = edge.cM;  // coupling of the start vertex with node i, rows at the start vertex
    CSymTensor2D startLoss{};
    for (std::int32_t i = 0; i < n; ++i) {
        CStressEdgeNode& node = edge.nodes[i];
        if (!CBlock2Values::IsUsablePivot(node.diagonal))
            throw fw::IdError(IDS_SINGULAR_SYSTEM);
        const CSymTensor2D p = InverseSym2x2(node.diagonal);
        // From here on the diagonal holds the inverse of the pivot, and s and cM hold the
        // couplings multiplied by it, so the chain must not be factored a second time.
        node.diagonal = p;
        node.s = MulGenSym2x2(c, p);
        startLoss += MulByTransposed2x2(c, node.s);
        // Copied because the next line overwrites node.cM, while the loss and the fill still need
        // the unscaled coupling.
        const CGenTensor2D f = node.cM;
        node.cM = MulSymGen2x2(p, f);
        const CSymTensor2D loss = MulTransposed2x2(f, node.cM);
        const CGenTensor2D fill = CBlock2Values::Negate(Mul2x2(node.s, f));
        if (i < n - 1) {
            edge.nodes[i + 1].diagonal -= loss;
            c = fill;
        } else {
            end->diagonal -= loss;
            edge.cM = fill;
        }
    }
    start->diagonal -= startLoss;
}

namespace {

// Adds `value` (rows at a) to the coupling of a and b in the vertex system,
// creating it when there is none.
void AddMacroCoupling(CItemPool& couplings, CStressVertex* a, CStressVertex* b, const CGenTensor2D& value)
{
    // Two edges can join the same pair of vertices, and a coarse coupling can fall on a pair that
    // an edge joins. Summing them keeps one coupling per pair.
    CStressHalf* found = nullptr;
    ForEachRingHalf(*a, [&](CStressHalf* h) {
        if (h->other == b)
            found = h;
    });
    if (found) {
        CGenTensor2D v = ValueFrom(found);
        v += value;
        StoreFrom(found, v);
    } else {
        AddCoupling<CBlock2Values>(couplings, a, b, value);
    }
}

}  // namespace

void CStressSolver::FactorizeMacroLevel()
{
    // The ring takes only active vertices that are not fixed; these are the unknowns to eliminate.
    // Links and degrees are reset for every vertex before the first coupling is added.
    CStressNode ring{};
    InitList(ring);
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CStressVertex& v = m_vertices[i];
        v.ring = nullptr;
        v.degree = 0;
        v.flags = 0;
        if ((v.state & CStressVertex::Active) && !v.fixed)
            AppendToList(ring, static_cast<CStressNode*>(&v));
    }
    // The pool lasts for this call only, whereas the elimination order and the factors go into
    // members.
    CItemPool couplings(sizeof(CStressCoupling));
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        CStressVertex* a = edge.StartVertex();
        CStressVertex* b = edge.EndVertex();
        if (!(edge.flags & CStressEdge::Active) || a->fixed || b->fixed)
            continue;
        if (a == b) {
            // An edge that leaves and reaches one vertex couples it to itself.
            const CGenTensor2D& c = edge.cM;
            // Both the coupling and its transpose fall on the vertex's own diagonal block, so c
            // plus its transpose is added. For c with rows (-3, 1) and (2, -4) that is xx = -6, yy
            // = -8 and xy = 3.
            a->diagonal += CSymTensor2D{2 * c.m00, 2 * c.m11, c.m01 + c.m10};
            edge.cM = {};
            continue;
        }
        AddMacroCoupling(couplings, a, b, edge.cM);
    }
    // Adds the third side of each coarse triangle, from P to R; the other two sides are already in
    // the cM of their edges. coarseR is null where a side has no active block.
    if (m_bCoarseUsed)
        for (std::int32_t i = 0; i < m_nEdges; ++i) {
            CStressEdge& edge = m_edges[i];
            if (!(edge.flags & CStressEdge::Active) || (edge.flags & CStressEdge::BothFixed))
                continue;
            for (int side = 0; side < 2; ++side) {
                CStressVertex* p = side == 0 ? edge.StartVertex() : edge.EndVertex();
                CStressVertex* r = edge.coarseR[side];
                if (!r || r == p || p->fixed || r->fixed)
                    continue;
                AddMacroCoupling(couplings, p, r, edge.coarse[side]);
            }
        }
    EliminateMinimumDegree(ring, m_macroEliminated, couplings, m_macroFactors);
}

int SolveStress(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CStressSolver>(problem, progress);
}
