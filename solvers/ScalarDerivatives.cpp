/*
 * Turns the solved potentials into field vectors in two passes over the mesh, then overwrites the
 * solution in the results file. Edges and vertices are classified first, because the classes
 * decide where sums from neighbouring blocks may be mixed. Workers then fit the nodes of each
 * block: interior results go straight into a preallocated body, while boundary sums wait to be
 * merged in block order on the solving thread. Once the blocks are merged, the shared sums are
 * solved into vectors kept per side or per edge node, corrected, and written ahead of the interior
 * body. The tables m_edgeClass, m_nodeAt and m_sides are shared by these steps and must be sized
 * before any block is read.
 */
#include "solvers/ScalarDerivatives.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/FileSignature.h"
#include "foundation/NumericHelpers.h"
#include "model/ModelFileFormat.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ActiveSectors.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarDerivativeRules.h"

using namespace scalar_derivatives;

// The classes are those of the shared module.
static_assert(CScalarDerivatives::EdgeInterface == kEdgeInterface && CScalarDerivatives::EdgeJump == kEdgeJump);
static_assert(CScalarDerivatives::SeveralSectors == kSeveralSectors &&
              CScalarDerivatives::SeveralJumpSectors == kSeveralJumpSectors &&
              CScalarDerivatives::TouchesInactive == kTouchesInactive);

// The base is initialised before m_mesh, so it sees input before std::move hands it on to the mesh
// solver.
CScalarDerivatives::CScalarDerivatives(CStageInput input, fw::Progress& progress)
    : CSolverStage(input, progress), m_mesh(std::make_unique<CScalarSolver>(std::move(input), progress))
{
    m_mesh->SetOptions(0);  // the solution, not imported values, is read here
}

CScalarDerivatives::~CScalarDerivatives() = default;

bool CScalarDerivatives::Magnetic() const { return ProblemType() == ProblemMagnetostatics; }
bool CScalarDerivatives::AxisymmetricMagnetic() const { return Magnetic() && IsAxisymmetric(); }
// A null block counts as inactive, so callers can pass either side of an edge without testing the
// pointer.
bool CScalarDerivatives::IsActive(const CSolverBlock* block) const
{
    return block && (block->flags & CSolverBlock::Active);
}
// The index comes from pointer arithmetic, so s->edge must point into the mesh's own edge array.
// Side 1 of edge 3 is entry 2 * 3 + 1 = 7.
CScalarDerivatives::SideData& CScalarDerivatives::Side(const CHalfSide* s)
{
    const std::size_t code = 2 * static_cast<std::size_t>(s->edge - m_mesh->Edges().data()) + s->side;
    return m_sides[code];
}

int CScalarDerivatives::Run()
{
    ShowStatus(IDS_CALCULATING_DERIVATIVES);
    SetProgress(0);
    CPartTimes times;
    // A failed open returns before the archives are touched. After this point, failures go through
    // RunReportingFailures.
    if (!OpenResultsFile(UpdateResults))
        return -1;
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        fw::ArchiveReader results = ReadResultsBack();
        times.Part("d-open");
        CScalarSolver& mesh = *m_mesh;
        mesh.WithModelCheck(
            [&] {
                LoadCheckedMesh(mesh, model);
                // Needs the loaded mesh for its table sizes, and must precede ReadSolution:
                // BlockGradients looks up edge classes and node slots while blocks are still
                // arriving.
                Classify();
                times.Part("d-load");
                ReadSolution(model, results, times);
            },
            [&] {
                times.Part("d-check");  // waiting for the model check beside
                WriteDerivatives();
                times.Part("d-write");
            });
    });
}

// --- flags ---

bool CScalarDerivatives::IsMaterialJump(const CSolverEdge& edge) const
{
    // A condition on the edge itself can make the field differ across it even between equal
    // materials, so any of these flags settles the answer. Without one, both side blocks must be
    // non-null, as they are dereferenced below.
    const std::uint16_t conditions =
        CSolverEdge::Prescribed | CSolverEdge::SurfaceSource | CSolverEdge::Convection | CSolverEdge::EqualPotential;
    if (edge.flags & conditions)
        return true;
    const CBlockProperty* p = edge.side[0].block->property;
    const CBlockProperty* q = edge.side[1].block->property;
    // One test serves two cases: the same property, or none on either side, is no jump; a property
    // on just one side is.
    if (p == q || !p || !q)
        return p != q;
    // A material that depends on the solution is compared with nothing.
    if ((p->flags | q->flags) & CBlockProperty::MaterialCurve)
        return true;
    // The tolerance is 0.1 percent of the summed sizes: 100 and 100.1 are the same (0.1 against
    // about 0.2), 100 and 100.3 are not. Two zeros agree, while zero never agrees with a non-zero
    // number.
    auto same = [](float u, float v) { return std::abs(u - v) <= 0.001 * (std::abs(u) + std::abs(v)); };
    if ((p->flags & CBlockProperty::Polar) != (q->flags & CBlockProperty::Polar) || !same(p->k1, q->k1) ||
        !same(p->k2, q->k2))
        return true;
    // A property without the Coercive flag counts as zero coercive force, whatever its c1 and c2
    // hold. A magnet beside an unmagnetised material of equal k1 and k2 is therefore still a jump.
    if (Magnetic() && ((p->flags | q->flags) & CBlockProperty::Coercive)) {
        const float pc1 = (p->flags & CBlockProperty::Coercive) ? p->c1 : 0.0f;
        const float pc2 = (p->flags & CBlockProperty::Coercive) ? p->c2 : 0.0f;
        const float qc1 = (q->flags & CBlockProperty::Coercive) ? q->c1 : 0.0f;
        const float qc2 = (q->flags & CBlockProperty::Coercive) ? q->c2 : 0.0f;
        if (!same(pc1, qc1) || !same(pc2, qc2))
            return true;
    }
    return false;
}

void CScalarDerivatives::Classify()
{
    std::span<CSolverEdge> edges = m_mesh->Edges();
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    m_edgeClass.assign(edges.size(), 0);
    m_vertexClass.assign(vertices.size(), 0);
    m_sides.assign(2 * edges.size(), SideData{});
    // Running totals of inner nodes, with inactive edges taking no room. Edges with 3 (active), 5
    // (inactive) and 2 (active) inner nodes give 0, 3, 3, 5, so the third edge starts at slot 3
    // and five slots are allocated.
    m_nodeAt.assign(edges.size() + 1, 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const bool active = (edges[i].flags & CSolverEdge::Active) != 0;
        m_nodeAt[i + 1] = m_nodeAt[i] + (active ? static_cast<std::size_t>(edges[i].innerCount) : 0);
    }
    m_nodes = fw::HugePageVector<NodeData>(m_nodeAt.back());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const CSolverEdge& edge = edges[i];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        const CSolverBlock* b0 = edge.side[0].block;
        const CSolverBlock* b1 = edge.side[1].block;
        if (IsInterfaceEdge(true, IsActive(b0), IsActive(b1), edge.label >= 0,
                            IsActive(b0) && IsActive(b1) && b0->label != b1->label)) {
            // EdgeJump is added only on top of EdgeInterface, so a jump edge is also an interface
            // edge and its nodes get two pairs in the file.
            m_edgeClass[i] = EdgeInterface;
            if (IsMaterialJump(edge))
                m_edgeClass[i] |= EdgeJump;
        }
    }
    const std::int32_t cap = 2 * static_cast<std::int32_t>(edges.size()) + 2;
    // Vertices come after the edges because a vertex's class is derived from the finished classes
    // of the edges in its ring.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        std::vector<CRingSide> ring;
        ForEachVertexSide(v, cap, [&](CHalfSide* s) {
            ring.push_back({EdgeClass(static_cast<std::int32_t>(s->edge - edges.data())), IsActive(s->block)});
        });
        const std::uint8_t c = ClassifyVertex(ring);
        m_vertexClass[i] = c;
    }
}

// --- least squares ---

CScalarDerivatives::Sums CScalarDerivatives::LeastSquaresSums(const CSolverNode& node)
{
    // The sums cover only the ring of this record. They are additive, so a node shared by several
    // blocks gets its full fit by adding the blocks' sums before solving. A node without a ring
    // keeps zero sums, which SolveGradient turns into a zero field.
    Sums s{};
    const CHalf* first = node.ring;
    if (!first)
        return s;
    const CHalf* h = first;
    do {
        const CSolverNode& other = *h->other;
        const double dx = static_cast<double>(other.x) - node.x;
        const double dy = static_cast<double>(other.y) - node.y;
        const double du = other.w - node.w;
        const double l = std::sqrt(dx * dx + dy * dy);
        // A neighbour at the same point has no direction and would divide by zero, so it is left
        // out.
        if (l > 0) {
            const double w = 1.0 / (l * l * l);
            s[0] += dx * dx * w;
            s[1] += dy * dy * w;
            s[2] += dx * dy * w;
            s[3] += dx * du * w;
            s[4] += dy * du * w;
        }
        h = h->next;
    } while (h != first);
    return s;
}

CPointD CScalarDerivatives::SolveGradient(const Sums& s, double r, double u) const
{
    // Solves the 2 by 2 normal equations by Cramer's rule. Neighbours at (1, 0) with du = 3 and
    // (0, 2) with du = 4 give sums 1, 0.5, 0, 3, 1, so det = 0.5 and the gradient is (3, 2). The
    // result is (-3, -2) for a non-magnetic problem and (2, -3) for planar magnetostatics.
    const double det = s[0] * s[1] - s[2] * s[2];
    // A node whose neighbours all lie on one line through it (which a valid
    // triangulation does not produce) gets no field rather than infinities.
    if (det == 0.0 || !std::isfinite(det))
        return {0, 0};
    const double gx = (s[3] * s[1] - s[4] * s[2]) / det;
    const double gy = (s[4] * s[0] - s[3] * s[2]) / det;
    if (!Magnetic())
        return {-gx, -gy};
    // Here y is the radius. On the axis u / r would be 0 / 0; its limit there is the radial
    // derivative gy, hence 2 * gy.
    if (IsAxisymmetric())
        return {r == 0.0 ? 2 * gy : gy + u / r, -gx};
    return {gy, -gx};
}

// --- reading the solution and the gradients block by block ---

void CScalarDerivatives::ReadSolution(fw::ArchiveReader& model, fw::ArchiveReader& results, CPartTimes& times)
{
    CScalarSolver& mesh = *m_mesh;
    CFileSignature signature("ER", " 310");
    ReadFileSignature(results, signature);
    results.Skip(kResultsHeaderBytes);

    const bool axisMS = AxisymmetricMagnetic();
    // The fit needs A itself, so the stored r A is divided by the radius, and a node on the axis
    // takes A = 0. The writers multiply by the radius again.
    auto valueOf = [&](double stored, float y) { return axisMS ? (y == 0.0f ? 0.0 : stored / y) : stored; };

    // The edge nodes must exist before their values are stored and their y is used. The values
    // then follow in one stream: active vertices, inner nodes of active edges, blocks. Reading one
    // for an inactive item would shift everything after it.
    mesh.ReadEdgeNodes(model);
    for (CSolverVertex& v : mesh.Vertices())
        if (v.vflags & CSolverVertex::Active)
            v.w = valueOf(results.F64(), v.y);
    std::span<CSolverEdge> edges = mesh.Edges();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        CSolverEdge& edge = edges[i];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k)
            edge.nodes[k].w = valueOf(results.F64(), edge.nodes[k].y);
    }

    // The blocks are read and their sums computed on the workers, which
    // store each interior node's record at its place in the body; the
    // boundary sums are added in block order.
    std::span<CSolverBlock> blocks = mesh.Blocks();
    // Byte offsets of the blocks in the interior body, fixed in advance so that workers write to
    // separate ranges in any order. Active blocks of 10 and 4 interior nodes with an inactive one
    // between them give 0, 120, 120, 168.
    std::vector<std::size_t> interiorAt(blocks.size() + 1, 0);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const bool active = (blocks[i].flags & CSolverBlock::Active) != 0;
        const std::size_t records = active ? static_cast<std::size_t>(blocks[i].interiorCount) : 0;
        interiorAt[i + 1] = interiorAt[i] + kInteriorRecordBytes * records;
    }
    m_interiorBody = std::make_unique<CResultsBody>(interiorAt.back());
    std::vector<BlockPart> parts(blocks.size());
    WalkSolutionBlocks(
        *this, mesh, model, results, 8,
        [&](std::size_t i, CSolverBlock& block, fw::ArchiveReader& meshBytes, fw::ArchiveReader& values) {
            mesh.GatherBoundary(block);
            mesh.ReadBlockMeshFrom(block, meshBytes);
            for (std::int32_t k = 0; k < block.interiorCount; ++k)
                block.interior[k].w = valueOf(values.F64(), block.interior[k].y);
            CResultsBody::Cursor out(*m_interiorBody, interiorAt[i]);
            BlockSums(block, parts[i], out);
            out.CheckEnd(interiorAt[i + 1]);
            // Swapping with an empty vector releases the storage, which clear() would keep. The
            // block's sums are finished by now.
            std::vector<CCouplingEntry*>().swap(block.entries);
        },
        [&](std::size_t i, CSolverBlock& block) {
            // The merged part and the boundary records are dropped at once, so they do not pile up
            // over the whole mesh.
            BlockGradients(block, parts[i]);
            parts[i] = BlockPart{};
            block.boundary.reset();
        });
    times.Part("d-blocks");
    CheckAbort();
    // Must wait for the last block, since a shared node's sums are complete only when the blocks
    // around it have been added.
    SmoothGradients();
    times.Part("d-smooth");
}

void CScalarDerivatives::BlockSums(const CSolverBlock& block, BlockPart& part, CResultsBody::Cursor& out) const
{
    const std::size_t n = block.boundarySlots.size();
    // BlockGradients pairs these records with the boundary walk by position alone, so a wrong
    // count must stop the stage here.
    if (n != static_cast<std::size_t>(block.boundaryCount) || (n && !block.boundary))
        throw fw::IdError(IDS_INTERNAL_ERROR);
    part.boundary.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        part.boundary[i] = LeastSquaresSums(block.boundary[i]);
    const bool axisMS = AxisymmetricMagnetic();
    for (std::int32_t i = 0; i < block.interiorCount; ++i) {
        const CSolverNode& node = block.interior[i];
        const CPointD g = SolveGradient(LeastSquaresSums(node), node.y, node.w);
        // The three floats written per node are the 12 bytes of kInteriorRecordBytes; the offsets
        // of the later blocks depend on that size.
        out.F32(static_cast<float>(axisMS ? node.w * node.y : node.w));
        out.F32(static_cast<float>(g.x));
        out.F32(static_cast<float>(g.y));
    }
}

void CScalarDerivatives::BlockGradients(const CSolverBlock& block, const BlockPart& part)
{
    // The records follow the boundary walk: for each side its start vertex, then the inner nodes
    // in walking direction. The index `at` runs through them in step with the sides.
    const std::vector<Sums>& work = part.boundary;
    const CSolverEdge* edges = m_mesh->Edges().data();
    std::size_t at = 0;
    if (CHalfSide* start = block.boundaryStart) {
        CHalfSide* s = start;
        std::int32_t steps = 0;
        do {
            // Stops a boundary chain that never returns to its start, or one longer than the
            // records available.
            if (++steps > 2 * static_cast<std::int32_t>(m_mesh->Edges().size()) || at >= work.size())
                throw fw::IdError(IDS_INTERNAL_ERROR);
            Side(s).sums = work[at++];
            CSolverEdge& edge = *s->edge;
            const std::size_t e = static_cast<std::size_t>(&edge - edges);
            const bool jump = (m_edgeClass[e] & EdgeJump) != 0;
            const std::int32_t n = edge.innerCount;
            for (std::int32_t j = 0; j < n; ++j) {
                if (at >= work.size())
                    throw fw::IdError(IDS_INTERNAL_ERROR);
                // Side 1 runs along the edge backwards, while the nodes are stored from the start
                // vertex. With n = 3, its first record belongs to node 2.
                const std::int32_t k = s->side == 0 ? j : n - 1 - j;
                const Sums& sums = work[at++];
                NodeData& node = EdgeNodeData(e, k);
                // Across a jump the two fits must not mix, so each side is solved at once from its
                // own block. Elsewhere the sums of both blocks accumulate and are solved in
                // SmoothGradients.
                if (jump) {
                    node.g[s->side] = SolveGradient(sums, edge.nodes[k].y, edge.nodes[k].w);
                } else {
                    for (int q = 0; q < 5; ++q)
                        node.sums[static_cast<std::size_t>(q)] += sums[static_cast<std::size_t>(q)];
                }
            }
            // The twin leaves from the vertex where s ends, and its successor in that vertex's
            // ring is the next boundary side.
            s = Twin(s)->next;
        } while (s != start);
    }
}

void CScalarDerivatives::SmoothGradients()
{
    std::span<CSolverEdge> edges = m_mesh->Edges();
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    const std::int32_t cap = 2 * static_cast<std::int32_t>(edges.size()) + 2;
    auto add = [](Sums& to, const Sums& from) {
        for (std::size_t q = 0; q < 5; ++q)
            to[q] += from[q];
    };
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        std::vector<CHalfSide*> ring;
        ForEachVertexSide(v, cap, [&](CHalfSide* s) { ring.push_back(s); });
        // Without several jump sectors, the whole ring is one fit and every side gets the same
        // vector.
        if (!(m_vertexClass[i] & SeveralJumpSectors)) {
            Sums sums{};
            for (CHalfSide* s : ring)
                add(sums, Side(s).sums);
            const CPointD g = SolveGradient(sums, v.y, v.w);
            for (CHalfSide* s : ring)
                Side(s).g = g;
            continue;
        }
        // Runs between jump sides (ActiveSectors.h).
        std::vector<CRingSide> sides;
        for (CHalfSide* s : ring)
            sides.push_back({m_edgeClass[static_cast<std::size_t>(s->edge - edges.data())], IsActive(s->block)});
        const std::vector<std::size_t> ends = SectorEnds(sides, kEdgeJump);
        // Starting just after the last end lets a run wrap past the end of the ring. With five
        // sides and ends 1 and 3, the walk starts at 4 and the runs are 4, 0, 1 and 2, 3.
        std::size_t at = ends.empty() ? 0 : (ends.back() + 1) % ring.size();
        for (std::size_t end : ends) {
            Sums sums{};
            std::vector<CHalfSide*> run;
            for (;; at = (at + 1) % ring.size()) {
                add(sums, Side(ring[at]).sums);
                run.push_back(ring[at]);
                if (at == end)
                    break;
            }
            at = (end + 1) % ring.size();
            const CPointD g = SolveGradient(sums, v.y, v.w);
            for (CHalfSide* r : run)
                Side(r).g = g;
        }
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        CSolverEdge& edge = edges[e];
        // Jump edges already have their vectors from BlockGradients and their shared sums are
        // still zero, so solving them here would overwrite both vectors with zero.
        if (!(edge.flags & CSolverEdge::Active) || (m_edgeClass[e] & EdgeJump))
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            NodeData& node = EdgeNodeData(e, k);
            node.g[0] = node.g[1] = SolveGradient(node.sums, edge.nodes[k].y, edge.nodes[k].w);
        }
    }
}

// --- the final body ---

void CScalarDerivatives::WriteDerivatives()
{
    CScalarSolver& mesh = *m_mesh;
    const bool axisMS = AxisymmetricMagnetic();
    std::span<CSolverVertex> vertices = mesh.Vertices();
    std::span<CSolverEdge> edges = mesh.Edges();
    const std::int32_t cap = 2 * static_cast<std::int32_t>(edges.size()) + 2;
    // Vertex and edge records are collected in memory first, so the file is not touched until
    // every correction has been made.
    fw::ArchiveWriter out;
    auto pair = [&](CPointD g) {
        out.F32(static_cast<float>(g.x));
        out.F32(static_cast<float>(g.y));
    };
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        const std::uint8_t cls = m_vertexClass[i];
        // The correction comes before the vertex's record is written, because the pairs below are
        // taken from the side vectors.
        if (cls & (SeveralJumpSectors | TouchesInactive))
            CorrectVertex(static_cast<std::int32_t>(i));
        out.F32(static_cast<float>(axisMS ? v.w * v.y : v.w));
        if (!(cls & SeveralSectors)) {
            pair(Side(v.side).g);
            continue;
        }
        // From the first interface side after the outgoing one: every
        // interface side, and the first side in an inactive block, give a pair.
        std::vector<CHalfSide*> ring;
        ForEachVertexSide(v, cap, [&](CHalfSide* s) { ring.push_back(s); });
        std::vector<CRingSide> sides;
        for (CHalfSide* s : ring)
            sides.push_back({m_edgeClass[static_cast<std::size_t>(s->edge - edges.data())], IsActive(s->block)});
        // Sectors are split here at every interface, not only at jumps as in SmoothGradients. Two
        // sectors parted by an interface without a jump therefore both write a pair, even when the
        // pairs are equal.
        for (std::size_t end : SectorEnds(sides, kEdgeInterface))
            pair(Side(ring[end]).g);
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        CorrectEdgeNodes(static_cast<std::int32_t>(e));
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            const NodeData& node = EdgeNodeData(e, k);
            const CEdgeNode& record = edge.nodes[k];
            out.F32(static_cast<float>(axisMS ? record.w * record.y : record.w));
            pair(node.g[0]);
            // The second pair depends on the interface class alone, not on whether the two vectors
            // differ, so the record size can be told from the mesh: 20 bytes on an interface edge,
            // 12 elsewhere.
            if (m_edgeClass[e] & EdgeInterface)
                pair(node.g[1]);
        }
    }
    fw::BinaryFile& file = *ResultsFile();
    // Overwrites the solution body, which has been read completely by now. The order of the two
    // writes is the file layout: vertices and edge nodes, then interior nodes block by block.
    file.Seek(kResultsBodyStart);
    file.Write(out.Data().data(), out.Data().size());
    file.Write(m_interiorBody->Data(), m_interiorBody->Size());
    file.Flush();
}

int CalcScalarDerivatives(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CScalarDerivatives>(problem, progress);
}
