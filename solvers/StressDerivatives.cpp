/*
 * Turns the displacements in a stress results file into strains and rewrites the file's body with
 * both. Run loads the mesh, SetActiveFlags classifies edges and vertices, ReadSolution takes in
 * the displacements block by block, SolveSharedNodes finishes the nodes that blocks share, and
 * WriteDerivatives emits the body. Nodes inside a block are solved at once; vertices and edge
 * nodes first collect least-squares sums in m_sides and m_nodes, because their neighbours may lie
 * in several blocks. The order of these steps matters, as later ones use arrays that earlier ones
 * size or fill.
 */
#include "solvers/StressDerivatives.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "foundation/FileSignature.h"
#include "model/ModelFileFormat.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"

namespace {

// A null block counts as inactive, so an edge with a block on one side only needs no separate
// test.
bool IsActive(const CStressBlock* block) { return block && (block->flags & CStressBlock::Active); }

// Sums of one node from different blocks may be added term by term, since each term is a plain sum
// over neighbours. Strains may not, so adding comes before StrainFromSums.
void Add(CStressDerivatives::Sums& to, const CStressDerivatives::Sums& from)
{
    for (std::size_t q = 0; q < to.size(); ++q)
        to[q] += from[q];
}

}  // namespace

// The base class is initialized before m_mesh, so it gets input while that is still whole; the
// move into the mesh loader comes last.
CStressDerivatives::CStressDerivatives(CStageInput input, fw::Progress& progress)
    : CSolverStage(input, progress), m_mesh(std::make_unique<CStressSolver>(std::move(input), progress))
{
    m_mesh->SetOptions(0);  // the solution, not imported loads, is read here
}

CStressDerivatives::~CStressDerivatives() = default;

CStressDerivatives::SideData& CStressDerivatives::Side(const CStressHalfSide* s)
{
    // Two slots per edge: side 1 of edge 5 is slot 11. The index comes from pointer subtraction,
    // so s must belong to this mesh.
    return m_sides[2 * static_cast<std::size_t>(s->edge - m_mesh->Edges().data()) + s->side];
}

std::vector<CStressHalfSide*> CStressDerivatives::Ring(CStressVertex& v)
{
    std::vector<CStressHalfSide*> ring;
    // The mesh has two sides per edge, so this limit on the walk lies just above the number of
    // sides that exist.
    const std::int32_t cap = 2 * static_cast<std::int32_t>(m_mesh->Edges().size()) + 3;
    ForEachVertexSide(v, cap, [&](CStressHalfSide* s) { ring.push_back(s); });
    return ring;
}

// Keeps the order of the ring, so an index that SectorEnds returns for this list also selects the
// side in the ring itself. The edge classes must be set before the call.
std::vector<CRingSide> CStressDerivatives::RingInfo(const std::vector<CStressHalfSide*>& ring)
{
    std::vector<CRingSide> info;
    for (const CStressHalfSide* s : ring)
        info.push_back({m_edgeClass[static_cast<std::size_t>(s->edge - m_mesh->Edges().data())], IsActive(s->block)});
    return info;
}

int CStressDerivatives::Run()
{
    ShowStatus(IDS_CALCULATING_DERIVATIVES);
    SetProgress(0);
    if (!OpenResultsFile(UpdateResults))
        return -1;
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        fw::ArchiveReader results = ReadResultsBack();
        CStressSolver& mesh = *m_mesh;
        mesh.WithModelCheck(
            [&] {
                // The flags need the loaded mesh, and ReadSolution needs the arrays that
                // SetActiveFlags sizes.
                LoadCheckedMesh(mesh, model);
                SetActiveFlags();
                ReadSolution(model, results);
            },
            [&] { WriteDerivatives(); });
    });
}

// --- active sets ---

bool CStressDerivatives::IsMaterialJump(const CStressEdge& edge) const
{
    // Both blocks are dereferenced here, so the edge must have a block on each side.
    const CStressBlockProps* a = edge.side[0].block->property;
    const CStressBlockProps* b = edge.side[1].block->property;
    // Blocks that share one property record, or of which one has none, skip the comparison and are
    // judged by the edge's own conditions below.
    if (a != b && a && b) {
        if ((a->flags & CStressBlockProps::Polar) != (b->flags & CStressBlockProps::Polar))
            return true;
        for (int i = 0; i < 7; ++i)
            if (!MaterialValuesAgree(a->elastic[i], b->elastic[i]))
                return true;
        // Thermal values count as soon as one material is thermal; the other then stands at zero.
        // A thermal material whose values all agree with zero therefore makes no jump.
        if ((a->flags | b->flags) & CStressBlockProps::Thermal) {
            for (int i = 0; i < 5; ++i) {
                const double x = (a->flags & CStressBlockProps::Thermal) ? a->thermal[i] : 0.0;
                const double y = (b->flags & CStressBlockProps::Thermal) ? b->thermal[i] : 0.0;
                if (!MaterialValuesAgree(x, y))
                    return true;
            }
        }
    }
    // Equal materials: separate only where the edge carries a displacement or a load.
    const CStressEdgeProps* p = edge.property;
    return edge.label >= 0 && p &&
           (p->flags & (CStressEdgeProps::First | CStressEdgeProps::Second | CStressEdgeProps::Load));
}

void CStressDerivatives::SetActiveFlags()
{
    std::span<CStressEdge> edges = m_mesh->Edges();
    std::span<CStressVertex> vertices = m_mesh->Vertices();
    // Everything is reset to its size and to zero here, so a side or node that no block
    // contributes to later adds nothing to a sum.
    m_edgeClass.assign(edges.size(), 0);
    m_vertexClass.assign(vertices.size(), 0);
    m_sides.assign(2 * edges.size(), SideData{});
    m_nodes.assign(edges.size(), {});
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const CStressEdge& edge = edges[i];
        const CStressBlock* b0 = edge.side[0].block;
        const CStressBlock* b1 = edge.side[1].block;
        if (IsInterfaceEdge((edge.flags & CStressEdge::Active) != 0, IsActive(b0), IsActive(b1), edge.label >= 0,
                            IsActive(b0) && IsActive(b1) && b0->label != b1->label)) {
            // A jump is marked only on top of an interface. An interface without a jump still gets
            // two strain records in the file, but both hold the same strain.
            m_edgeClass[i] = kEdgeInterface;
            if (IsMaterialJump(edge))
                m_edgeClass[i] |= kEdgeJump;
        }
    }
    // This must follow the edge loop, because RingInfo reads the edge classes. Inactive vertices
    // keep class 0.
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (vertices[i].state & CStressVertex::Active)
            m_vertexClass[i] = ClassifyVertex(RingInfo(Ring(vertices[i])));
}

// --- least squares ---

CStressDerivatives::Sums CStressDerivatives::GradientSums(const CStressNode& node)
{
    Sums s{};
    const CStressHalf* first = node.ring;
    // A node without neighbours returns zero sums, which StrainFromSums turns into zero strain.
    if (!first)
        return s;
    const CStressHalf* h = first;
    do {
        const CStressNode& other = *h->other;
        const double dx = static_cast<double>(other.x) - node.x;
        const double dy = static_cast<double>(other.y) - node.y;
        const double du = other.w.x - node.w.x;
        const double dv = other.w.y - node.w.y;
        const double l2 = dx * dx + dy * dy;
        // A neighbour at the same position would divide by zero, so it is left out of the fit.
        if (l2 > 0) {
            // For a neighbour at (3, 4) from the node, l2 is 25 and w is 1/125 = 0.008, which adds
            // 0.072, 0.128 and 0.096 to the first three sums.
            const double w = 1.0 / (l2 * std::sqrt(l2));
            s[0] += w * dx * dx;
            s[1] += w * dy * dy;
            s[2] += w * dx * dy;
            s[3] += w * dx * du;
            s[4] += w * dy * du;
            s[5] += w * dx * dv;
            s[6] += w * dy * dv;
        }
        h = h->next;
    } while (h != first);
    return s;
}

CStrain CStressDerivatives::StrainFromSums(const Sums& s)
{
    // Determinant of the 2 x 2 normal equations, which both displacement components share; only
    // the right-hand sides differ.
    const double d = s[0] * s[1] - s[2] * s[2];
    // Neighbours on one line through the node (no valid triangulation makes
    // them) give no strain rather than infinities.
    if (d == 0.0 || !std::isfinite(d))
        return {};
    // Cramer's rule, with the shear as half the sum of the two cross gradients. Neighbours at (1,
    // 0) and (0, 1) with du = 0.001 and 0.004 and dv = 0 and 0.002 give sums 1, 1, 0, 0.001,
    // 0.004, 0, 0.002, so xx = 0.001, yy = 0.002 and xy = 0.002.
    return {(s[3] * s[1] - s[4] * s[2]) / d, (s[0] * s[6] - s[5] * s[2]) / d,
            (s[5] * s[1] + s[0] * s[4] - s[2] * (s[3] + s[6])) / (2 * d)};
}

// --- reading the solution block by block ---

void CStressDerivatives::ReadSolution(fw::ArchiveReader& model, fw::ArchiveReader& results)
{
    CStressSolver& mesh = *m_mesh;
    CFileSignature signature("ER", " 310");
    ReadFileSignature(results, signature);
    results.Skip(kResultsHeaderBytes);
    auto pair = [&] {
        const double x = results.F64();
        const double y = results.F64();
        return CPair2D{x, y};
    };

    mesh.ReadEdgeNodes(model);
    // The values have no index in the file, so they must be consumed in the order they are stored:
    // active vertices, inner nodes of active edges, then block interiors. An inactive vertex or
    // edge takes no bytes.
    for (CStressVertex& v : mesh.Vertices())
        if (v.state & CStressVertex::Active)
            v.w = pair();
    std::span<CStressEdge> edges = mesh.Edges();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        CStressEdge& edge = edges[i];
        if (!(edge.flags & CStressEdge::Active))
            continue;
        // BlockStrains indexes this list by inner node, so it must have its full length before the
        // blocks are walked.
        m_nodes[i].assign(static_cast<std::size_t>(edge.innerCount), NodeData{});
        for (std::int32_t k = 0; k < edge.innerCount; ++k)
            edge.nodes[k].w = pair();
    }

    // The blocks are read and their sums computed on the workers, and their
    // results added and written in block order.
    std::vector<BlockPart> parts(mesh.Blocks().size());
    std::vector<std::vector<CStressCoupling*>> entries(mesh.Blocks().size());
    WalkSolutionBlocks(
        *this, mesh, model, results, 16,
        [&](std::size_t i, CStressBlock& block, fw::ArchiveReader& meshBytes, fw::ArchiveReader& values) {
            mesh.WalkBoundary(block);
            mesh.GatherBoundary(block, entries[i]);
            mesh.ParseBlockMesh(block, meshBytes, entries[i], false);
            for (std::int32_t k = 0; k < block.interiorCount; ++k) {
                const double x = values.F64();
                const double y = values.F64();
                block.interior[k].w = CPair2D{x, y};
            }
            // BlockSums is static and writes only to this block's own part, so workers do not
            // touch the shared sides and edge nodes.
            BlockSums(block, parts[i]);
            // Swapping with an empty vector gives the memory back at once, which clear() would not
            // promise.
            std::vector<CStressCoupling*>().swap(entries[i]);
        },
        [&](std::size_t i, CStressBlock& block) {
            // This step changes shared sums and appends to m_interiorBody, so it has to run for
            // one block at a time and in block order.
            BlockStrains(block, parts[i]);
            parts[i] = BlockPart{};
            block.boundary = {};
        });
    CheckAbort();
    // Only after the last block are the sums of a shared node complete.
    SolveSharedNodes();
}

// Boundary records stay as raw sums, since neighbouring blocks may hold more neighbours of the
// same node. An interior node has its whole ring in this block and is solved right away.
void CStressDerivatives::BlockSums(const CStressBlock& block, BlockPart& part)
{
    part.boundary.resize(block.boundary.size());
    for (std::size_t j = 0; j < block.boundary.size(); ++j)
        part.boundary[j] = GradientSums(block.boundary[j]);
    part.interior.resize(static_cast<std::size_t>(block.interiorCount));
    for (std::int32_t i = 0; i < block.interiorCount; ++i)
        part.interior[static_cast<std::size_t>(i)] = StrainFromSums(GradientSums(block.interior[i]));
}

// Walks the block's outline in step with the boundary records: for each side one record for its
// start vertex, then one per inner node. Three sides with 4 inner nodes each use 15 records, with
// the vertices at 0, 5 and 10.
void CStressDerivatives::BlockStrains(CStressBlock& block, const BlockPart& part)
{
    const std::vector<Sums>& work = part.boundary;
    const CStressEdge* edges = m_mesh->Edges().data();
    std::size_t at = 0;
    if (CStressHalfSide* start = block.boundaryStart) {
        CStressHalfSide* s = start;
        std::int32_t steps = 0;
        do {
            // An outline that does not close, or that needs more records than there are, ends in
            // an internal error instead of an endless loop or a read past the end.
            if (++steps > 2 * static_cast<std::int32_t>(m_mesh->Edges().size()) || at >= work.size())
                throw fw::IdError(IDS_INTERNAL_ERROR);
            // The start vertex's sums within this block go to the side.
            Side(s).sums = work[at++];
            CStressEdge& edge = *s->edge;
            const std::size_t e = static_cast<std::size_t>(&edge - edges);
            // Across a jump the strain differs from side to side, so each side is solved alone
            // from its own sums and nothing is pooled.
            const bool jump = (m_edgeClass[e] & kEdgeJump) != 0;
            const std::int32_t n = edge.innerCount;
            for (std::int32_t j = 0; j < n; ++j) {
                if (at >= work.size())
                    throw fw::IdError(IDS_INTERNAL_ERROR);
                // Inner nodes are stored in the direction of side 0, and side 1 runs through them
                // backwards: with n = 4, its first node is k = 3.
                const std::int32_t k = s->side == 0 ? j : n - 1 - j;
                const Sums& sums = work[at++];
                NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
                // Both copies of a node on a slit add their sums.
                if (jump)
                    node.strain[s->side] = StrainFromSums(sums);
                else
                    Add(node.sums, sums);
            }
            // Moves on to the side that starts at the vertex where this one ends.
            s = Twin(s)->next;
        } while (s != start);
    }
    // These records are held back in a buffer because vertices and edge nodes precede them in the
    // file but are solved only after all blocks.
    for (std::int32_t i = 0; i < block.interiorCount; ++i) {
        const CStressNode& node = block.interior[i];
        const CStrain& strain = part.interior[static_cast<std::size_t>(i)];
        m_interiorBody.F32(static_cast<float>(node.w.x));
        m_interiorBody.F32(static_cast<float>(node.w.y));
        m_interiorBody.F32(static_cast<float>(strain.xx));
        m_interiorBody.F32(static_cast<float>(strain.yy));
        m_interiorBody.F32(static_cast<float>(strain.xy));
    }
}

void CStressDerivatives::SolveSharedNodes()
{
    std::span<CStressVertex> vertices = m_mesh->Vertices();
    std::span<CStressEdge> edges = m_mesh->Edges();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CStressVertex& v = vertices[i];
        if (!(v.state & CStressVertex::Active))
            continue;
        const std::vector<CStressHalfSide*> ring = Ring(v);
        if (ring.empty())
            continue;
        // Without several jump sectors the whole ring is one material region, so all its sums give
        // one strain. It is stored on every side, which lets the writer read it from whichever
        // side it picks.
        if (!(m_vertexClass[i] & kSeveralJumpSectors)) {
            Sums sums{};
            for (CStressHalfSide* s : ring)
                Add(sums, Side(s).sums);
            const CStrain strain = StrainFromSums(sums);
            for (CStressHalfSide* s : ring)
                Side(s).strain = strain;
            continue;
        }
        const std::vector<std::size_t> ends = SectorEnds(RingInfo(ring), kEdgeJump);
        // The first sector begins just after the last end and may wrap around the ring. With 6
        // sides and ends 1 and 4, at starts at 5, the first run is 5, 0, 1 and the second 2, 3, 4.
        std::size_t at = (ends.back() + 1) % ring.size();
        for (std::size_t end : ends) {
            Sums sums{};
            std::vector<CStressHalfSide*> run;
            for (;; at = (at + 1) % ring.size()) {
                Add(sums, Side(ring[at]).sums);
                run.push_back(ring[at]);
                if (at == end)
                    break;
            }
            at = (end + 1) % ring.size();
            const CStrain strain = StrainFromSums(sums);
            // Every side of the run gets the strain, because the writer splits the ring by
            // interfaces, not jumps, and may read several sides of one run.
            for (CStressHalfSide* s : run)
                Side(s).strain = strain;
        }
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CStressEdge& edge = edges[e];
        // Jump edges already have their two strains from BlockStrains; their pooled sums are empty
        // and would overwrite them with zeros.
        if (!(edge.flags & CStressEdge::Active) || (m_edgeClass[e] & kEdgeJump))
            continue;
        for (NodeData& node : m_nodes[e])
            node.strain[0] = node.strain[1] = StrainFromSums(node.sums);
    }
}

// --- the final body ---

std::size_t CStressDerivatives::VertexRecordCount(std::size_t vertex)
{
    // The test and the sector split must match those in WriteDerivatives, or the count will not
    // fit the records in the file.
    if (!(m_vertexClass[vertex] & kSeveralSectors))
        return 1;
    return SectorEnds(RingInfo(Ring(m_mesh->Vertices()[vertex])), kEdgeInterface).size();
}

void CStressDerivatives::WriteDerivatives()
{
    CStressSolver& mesh = *m_mesh;
    std::span<CStressVertex> vertices = mesh.Vertices();
    std::span<CStressEdge> edges = mesh.Edges();
    fw::ArchiveWriter out;
    auto displacement = [&](const CPair2D& u) {
        out.F32(static_cast<float>(u.x));
        out.F32(static_cast<float>(u.y));
    };
    auto strain = [&](const CStrain& s) {
        out.F32(static_cast<float>(s.xx));
        out.F32(static_cast<float>(s.yy));
        out.F32(static_cast<float>(s.xy));
    };
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CStressVertex& v = vertices[i];
        if (!(v.state & CStressVertex::Active))
            continue;
        displacement(v.w);
        // A vertex takes 8 bytes of displacement and 12 per strain, so one with three sectors
        // takes 44.
        if (!(m_vertexClass[i] & kSeveralSectors)) {
            strain(Side(v.side).strain);
            continue;
        }
        const std::vector<CStressHalfSide*> ring = Ring(v);
        for (std::size_t end : SectorEnds(RingInfo(ring), kEdgeInterface))
            strain(Side(ring[end]).strain);
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CStressEdge& edge = edges[e];
        if (!(edge.flags & CStressEdge::Active))
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            const NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
            displacement(edge.nodes[k].w);
            strain(node.strain[0]);
            // Tests for an interface, not a jump, so the length of a record does not depend on
            // whether the materials differ.
            if (m_edgeClass[e] & kEdgeInterface)
                strain(node.strain[1]);
        }
    }
    // Interior records come last, already in block order.
    out.Bytes(m_interiorBody.Data().data(), m_interiorBody.Data().size());
    fw::BinaryFile& file = *ResultsFile();
    // Writing starts at the body, which leaves the bytes before it as they were.
    file.Seek(kResultsBodyStart);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

int CalcStressDerivatives(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CStressDerivatives>(problem, progress);
}

// Enters both stages under their ids. The solving stage has to run first, as the derivative stage
// reads the displacements from its results file.
void RegisterStressSolverStages()
{
    SetSolverStage(kStageSolveStress, SolveStress);
    SetSolverStage(kStageCalcStressDerivatives, CalcStressDerivatives);
}
