// The time-harmonic derivative stage: complex flux density at the nodes and
// the final results body.
#include "solvers/HarmonicDerivatives.h"

#include <cmath>
#include <optional>

#include "foundation/FileSignature.h"
#include "foundation/NumericHelpers.h"
#include "model/ModelFileFormat.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ActiveSectors.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"

// The base is initialised before the members, so it sees the input before the move hands it to the
// solver.
CHarmonicDerivatives::CHarmonicDerivatives(CStageInput input, fw::Progress& progress)
    : CSolverStage(input, progress), m_solver(std::make_unique<CHarmonicSolver>(std::move(input), progress))
{
}

CHarmonicDerivatives::~CHarmonicDerivatives() = default;

// Each edge owns two neighbouring slots, one per side: side 1 of edge 3 is slot 7. The reference
// is used both to read and to overwrite the slot.
CHarmonicDerivatives::SideData& CHarmonicDerivatives::Side(const CHalfSide* s)
{
    const std::size_t code = 2 * static_cast<std::size_t>(s->edge - m_solver->Mesh().Edges().data()) + s->side;
    return m_sides[code];
}

// Answers -1 when the results file cannot be opened; failures thrown later are turned into the
// return value by RunReportingFailures.
int CHarmonicDerivatives::Run()
{
    ShowStatus(IDS_CALCULATING_DERIVATIVES);
    SetProgress(0);
    if (!OpenResultsFile(UpdateResults))
        return -1;
    // The order matters. Both LoadMesh and ReadSolution draw on the one model reader, so the
    // second goes on where the first stopped. ClassifyItems comes before ReadSolution because it
    // sizes the side and node tables and sets the jump bits by which the gradients are gathered.
    // The results are read in full before WriteDerivatives writes over them.
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        fw::ArchiveReader results = ReadResultsBack();
        CHarmonicSolver& solver = *m_solver;
        solver.LoadMesh(model);
        solver.ResolveLabels();
        solver.CheckBlockMeshes();
        solver.CheckLabelling();
        ClassifyItems();
        ReadSolution(model, results);
        WriteDerivatives();
    });
}

// --- classes ---

bool CHarmonicDerivatives::IsMaterialJump(std::size_t e) const
{
    const CSolverEdge& edge = m_solver->Mesh().Edges()[e];
    const int edgeProperty = m_solver->EdgePropertyOf(e);
    // One of the four low flag bits is enough to make the edge a jump, even between equal
    // materials, so that its two sides keep separate gradients.
    const bool conditions =
        edgeProperty >= 0 && (m_solver->EdgeProperties()[static_cast<std::size_t>(edgeProperty)].flags & 0xF) != 0;
    if (conditions)
        return true;
    const CSolverBlock* blocks = m_solver->Mesh().Blocks().data();
    const int p = m_solver->BlockPropertyOf(static_cast<std::size_t>(edge.side[0].block - blocks));
    const int q = m_solver->BlockPropertyOf(static_cast<std::size_t>(edge.side[1].block - blocks));
    if (p == q)
        return false;
    const CHarmonicBlockProperty& a = m_solver->BlockProperties()[static_cast<std::size_t>(p)];
    const CHarmonicBlockProperty& b = m_solver->BlockProperties()[static_cast<std::size_t>(q)];
    // The Polar flag has to match as well: equal nu1 and nu2 mean different things when one block
    // measures them along x and y and the other along and across the radius.
    const bool agree = (a.flags & CHarmonicBlockProperty::Polar) == (b.flags & CHarmonicBlockProperty::Polar) &&
                       MaterialValuesAgree(a.nu1, b.nu1) && MaterialValuesAgree(a.nu2, b.nu2);
    return !agree;
}

// Edges are classed before vertices, because RingOf copies the edge classes into the list from
// which ClassifyVertex works. Inactive vertices keep class 0.
void CHarmonicDerivatives::ClassifyItems()
{
    std::span<CSolverEdge> edges = m_solver->Mesh().Edges();
    std::span<CSolverVertex> vertices = m_solver->Mesh().Vertices();
    m_edgeClass.assign(edges.size(), 0);
    m_vertexClass.assign(vertices.size(), 0);
    m_sides.assign(2 * edges.size(), SideData{});
    m_nodes.assign(edges.size(), {});
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const CSolverEdge& edge = edges[i];
        const CSolverBlock* b0 = edge.side[0].block;
        const CSolverBlock* b1 = edge.side[1].block;
        // The labels are compared only once both blocks are known to be active, so an inactive or
        // absent block is not looked into here.
        if (IsInterfaceEdge((edge.flags & CSolverEdge::Active) != 0, IsActive(b0), IsActive(b1), edge.label >= 0,
                            IsActive(b0) && IsActive(b1) && b0->label != b1->label)) {
            m_edgeClass[i] = kEdgeInterface;
            // The jump bit is set only on top of the interface bit, so jump edges are a subset of
            // interface edges. WriteDerivatives depends on this when it picks one record per
            // interface sector.
            if (IsMaterialJump(i))
                m_edgeClass[i] |= kEdgeJump;
        }
    }
    std::vector<CHalfSide*> ring;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (vertices[i].vflags & CSolverVertex::Active)
            m_vertexClass[i] = ClassifyVertex(RingOf(vertices[i], ring));
}

// Fills two parallel lists, going round the vertex from v.side: ring[k] is the half side and the
// k-th returned item its edge class and block state. Sector ends found in the one can therefore
// index the other. A vertex without a side gives two empty lists.
std::vector<CRingSide> CHarmonicDerivatives::RingOf(CSolverVertex& v, std::vector<CHalfSide*>& ring)
{
    std::span<CSolverEdge> edges = m_solver->Mesh().Edges();
    ring.clear();
    std::vector<CRingSide> sides;
    CHalfSide* first = v.side;
    if (!first)
        return sides;
    CHalfSide* s = first;
    std::size_t steps = 0;
    do {
        // A ring cannot hold more than the two half sides of every edge, so the bound turns a
        // chain that misses its start into an error instead of an endless loop.
        if (++steps > 2 * edges.size() + 2)
            throw fw::IdError(IDS_INTERNAL_ERROR);  // the load checked that every ring closes
        ring.push_back(s);
        sides.push_back({m_edgeClass[static_cast<std::size_t>(s->edge - edges.data())], IsActive(s->block)});
        s = s->next;
    } while (s != first);
    return sides;
}

// --- least squares ---

CHarmonicDerivatives::Sums CHarmonicDerivatives::LeastSquaresRingSums(const CSolverNode& node,
                                                                        const CSolverBlock& block,
                                                                        std::int32_t firstInterior) const
{
    // Interior values lie in one run from firstInterior: with 120 there, the third interior node
    // is value 122. Vertices and edge nodes, shared between blocks, carry their index in w
    // instead, put there by ReadSolution.
    auto valueOf = [&](const CSolverNode* n) -> const CPhasor& {
        const std::int32_t body = CScalarSolver::IsInteriorOf(block, n)
                                      ? firstInterior + static_cast<std::int32_t>(n - block.interior)
                                      : static_cast<std::int32_t>(n->w);
        return m_value[static_cast<std::size_t>(body)];
    };
    Sums s{};
    const CHalf* first = node.ring;
    if (!first)
        return s;
    const CPhasor& a0 = valueOf(&node);
    const CHalf* h = first;
    do {
        const CSolverNode& other = *h->other;
        const double dx = static_cast<double>(other.x) - node.x;
        const double dy = static_cast<double>(other.y) - node.y;
        const CPhasor du = valueOf(&other) - a0;
        const double l = std::sqrt(dx * dx + dy * dy);
        // A neighbour at the same place has no direction and would divide by zero.
        if (l > 0) {
            // Normal equations of a weighted least-squares fit of du = gx dx + gy dy. s[0..2] are
            // the matrix, s[3..4] the real and s[5..6] the imaginary right-hand side. With the
            // weight 1/l^3 a neighbour straight along x at distance 1 adds 1 to s[0], one at
            // distance 2 adds 4/8 = 0.5. The sums are additive, so the parts of a node's
            // neighbourhood in several blocks can be added before solving.
            const double g = 1.0 / (l * l * l);
            s[0] += g * dx * dx;
            s[1] += g * dy * dy;
            s[2] += g * dx * dy;
            s[3] += g * du.real() * dx;
            s[4] += g * du.real() * dy;
            s[5] += g * du.imag() * dx;
            s[6] += g * du.imag() * dy;
        }
        h = h->next;
    } while (h != first);
    return s;
}

CHarmonicDerivatives::Record CHarmonicDerivatives::SolveComplexGradient(const Sums& s, double r,
                                                                        const CPhasor& value) const
{
    // Cramer's rule for the 2 by 2 system, once for each part of the value. With sums {2, 2, 0, 4,
    // 6, ...} det is 4, gx = 2 and gy = 3.
    const double det = s[0] * s[1] - s[2] * s[2];
    // A degenerate neighbourhood (all neighbours on one line) gives no
    // field, as the scalar stage does.
    if (det == 0.0 || !std::isfinite(det))
        return {};
    const double gxRe = (s[1] * s[3] - s[2] * s[4]) / det;
    const double gyRe = (s[0] * s[4] - s[2] * s[3]) / det;
    const double gxIm = (s[1] * s[5] - s[2] * s[6]) / det;
    const double gyIm = (s[0] * s[6] - s[2] * s[5]) / det;
    // The field is the curl of the potential, (dA/dy, -dA/dx), real pair first and imaginary pair
    // second: the gradient (2, 3) becomes (3, -2).
    Record b{gyRe, -gxRe, gyIm, -gxIm};
    // The axial component is dA/dr + A/r, with y as the radius. On the axis A/r tends to dA/dr,
    // hence the doubling: for A = 3r both branches give 6. The value must be A itself, not r A,
    // which readValue sees to.
    if (IsAxisymmetric()) {
        if (r == 0.0) {
            b[0] *= 2;
            b[2] *= 2;
        } else {
            b[0] += value.real() / r;
            b[2] += value.imag() / r;
        }
    }
    return b;
}

// --- reading ---

void CHarmonicDerivatives::ReadSolution(fw::ArchiveReader& model, fw::ArchiveReader& results)
{
    // Values are read in the body's order: active vertices, inner nodes of active edges, then the
    // interiors of active blocks. WriteDerivatives keeps the same order.
    CScalarSolver& mesh = m_solver->Mesh();
    CFileSignature signature("ER", " 310");
    ReadFileSignature(results, signature);
    if (results.Remaining() < kResultsHeaderBytes)
        throw fw::FileError(fw::FileError::EndOfFile, results.Name(), -1);
    results.Skip(kResultsHeaderBytes);
    // The body is preceded by 8 bytes for every block property with TotalCurrent. They are skipped
    // here and m_bodyStart points past them, so the final write leaves them as they are.
    std::size_t conductors = 0;
    for (const CHarmonicBlockProperty& p : m_solver->BlockProperties())
        if (p.flags & CHarmonicBlockProperty::TotalCurrent)
            ++conductors;
    if (results.Remaining() < 8 * conductors)
        throw fw::FileError(fw::FileError::EndOfFile, results.Name(), -1);
    results.Skip(8 * conductors);
    m_bodyStart = kResultsBodyStart + 8 * conductors;

    const bool axisymmetric = IsAxisymmetric();
    // An axisymmetric file holds r A, so the radius is divided out; on the axis the quotient would
    // be 0/0 and the value is set to zero. The test for 16 bytes comes before both reads, so a
    // short file ends in an error.
    auto readValue = [&](float y) {
        if (results.Remaining() < 16)
            throw fw::FileError(fw::FileError::EndOfFile, results.Name(), -1);
        const double re = results.F64();
        const double im = results.F64();
        CPhasor a{re, im};
        if (axisymmetric)
            a = y == 0.0f ? CPhasor{} : a / static_cast<double>(y);
        m_value.push_back(a);
    };

    // The edge nodes must be in place before the values are read, because readValue needs their y.
    mesh.ReadEdgeNodes(model);
    std::span<CSolverVertex> vertices = mesh.Vertices();
    std::span<CSolverEdge> edges = mesh.Edges();
    std::span<CSolverBlock> blocks = mesh.Blocks();
    m_value.clear();
    m_vertexBody.assign(vertices.size(), -1);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        m_vertexBody[i] = static_cast<std::int32_t>(m_value.size());
        // From here on w is no solution value but the node's index in m_value, by which
        // LeastSquaresRingSums finds it. A double holds such an integer exactly.
        v.w = static_cast<double>(m_value.size());
        readValue(v.y);
    }
    m_edgeBody.assign(edges.size(), -1);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        m_edgeBody[e] = static_cast<std::int32_t>(m_value.size());
        // Sized to the edge's inner nodes and zeroed, since BlockGradients adds into these sums
        // from either side.
        m_nodes[e].assign(static_cast<std::size_t>(edge.innerCount), NodeData{});
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            edge.nodes[k].w = static_cast<double>(m_value.size());
            readValue(edge.nodes[k].y);
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        CSolverBlock& block = blocks[i];
        if (IsActive(&block)) {
            // The block's mesh comes first: it brings the interior nodes whose y the values need.
            mesh.ReadBlock(block, model);
            const std::int32_t first = static_cast<std::int32_t>(m_value.size());
            for (std::int32_t k = 0; k < block.interiorCount; ++k)
                readValue(block.interior[k].y);
            BlockGradients(block, first);
            // Nothing after BlockGradients needs the block's couplings or boundary list, so they
            // are released before the next block is read and do not pile up over the mesh.
            block.couplings.Reset();
            block.couplings.Compact();
            std::vector<CCouplingEntry*>().swap(block.entries);
            block.boundary.reset();
        } else {
            // An inactive block has no values in the results, but its mesh records still stand in
            // the model and must be passed to reach the next block. The size is computed in 64
            // bits so that large counts do not overflow.
            const std::uint64_t bytes = kModelMeshEdgeBytes * static_cast<std::uint64_t>(block.meshEdgeCount) +
                                        kModelInnerNodeBytes * static_cast<std::uint64_t>(block.interiorCount);
            NeedModelRecords(model, 1, bytes);
            model.Skip(static_cast<std::size_t>(bytes));
        }
        CheckAbort();
        const std::size_t done = i + 1;
        SetProgress(static_cast<int>(std::lround(100.0 * static_cast<double>(done) / static_cast<double>(blocks.size()))));
        ShowStatus(IDS_DERIVATIVES_PROGRESS, static_cast<int>(100 * done / blocks.size()), '%');
    }
    // The intermediate body must end here: it belongs to this model.
    if (!results.AtEnd())
        throw fw::ArchiveError(fw::ArchiveError::BadIndex, results.Name());
    // Only now has every active block added its share to the vertices and edge nodes.
    SharedNodeGradients();
}

// Walks the block's boundary and block.boundary in step: each side contributes its starting vertex
// and then the edge's inner nodes, and `at` counts through them. Shared nodes only collect sums
// here, except on jump edges; interior nodes are finished at once.
void CHarmonicDerivatives::BlockGradients(CSolverBlock& block, std::int32_t firstInterior)
{
    CScalarSolver& mesh = m_solver->Mesh();
    const CSolverEdge* edges = mesh.Edges().data();
    const bool axisymmetric = IsAxisymmetric();
    std::int32_t at = 0;
    if (CHalfSide* start = block.boundaryStart) {
        CHalfSide* s = start;
        std::size_t steps = 0;
        do {
            // Stops both a boundary that does not close and a node list shorter than the sides
            // call for, before the list is read past its end.
            if (++steps > 2 * mesh.Edges().size() || at >= block.boundaryCount)
                throw fw::IdError(IDS_INTERNAL_ERROR);
            Side(s).sums = LeastSquaresRingSums(block.boundary[at++], block, firstInterior);
            CSolverEdge& edge = *s->edge;
            const std::size_t e = static_cast<std::size_t>(&edge - edges);
            const bool jump = (m_edgeClass[e] & kEdgeJump) != 0;
            const std::int32_t n = edge.innerCount;
            for (std::int32_t j = 0; j < n; ++j) {
                if (at >= block.boundaryCount)
                    throw fw::IdError(IDS_INTERNAL_ERROR);
                // Side 1 runs along the edge backwards: with n = 4 its first node is number 3.
                // Both blocks thus meet at the same stored node.
                const std::int32_t k = s->side == 0 ? j : n - 1 - j;
                const Sums sums = LeastSquaresRingSums(block.boundary[at++], block, firstInterior);
                NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
                // Across a jump the gradient is not continuous, so each block's sums are solved
                // alone and kept per side. On other edges the sums of both blocks are added, and
                // SharedNodeGradients solves them together.
                if (jump) {
                    const CEdgeNode& record = edge.nodes[k];
                    node.record[s->side] =
                        SolveComplexGradient(sums, record.y, m_value[static_cast<std::size_t>(m_edgeBody[e] + k)]);
                } else {
                    for (std::size_t q = 0; q < sums.size(); ++q)
                        node.sums[q] += sums[q];
                }
            }
            // next turns about a side's starting vertex, and the twin starts where s ends, so this
            // steps to the side that continues the boundary.
            s = Twin(s)->next;
        } while (s != start);
    }
    for (std::int32_t i = 0; i < block.interiorCount; ++i) {
        const CSolverNode& node = block.interior[i];
        const CPhasor& a = m_value[static_cast<std::size_t>(firstInterior + i)];
        const Record b = SolveComplexGradient(LeastSquaresRingSums(node, block, firstInterior), node.y, a);
        // Brings back r A, the form the file keeps, from the A used for the field.
        const CPhasor stored = axisymmetric ? a * static_cast<double>(node.y) : a;
        // Six floats per node, value and field record, gathered apart because the vertices and
        // edge nodes that precede them in the file are not ready yet.
        m_interiorBody.F32(static_cast<float>(stored.real()));
        m_interiorBody.F32(static_cast<float>(stored.imag()));
        for (double c : b)
            m_interiorBody.F32(static_cast<float>(c));
    }
}

void CHarmonicDerivatives::SharedNodeGradients()
{
    CScalarSolver& mesh = m_solver->Mesh();
    std::span<CSolverVertex> vertices = mesh.Vertices();
    std::span<CSolverEdge> edges = mesh.Edges();
    auto add = [](Sums& to, const Sums& from) {
        for (std::size_t q = 0; q < to.size(); ++q)
            to[q] += from[q];
    };
    std::vector<CHalfSide*> ring;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        const std::vector<CRingSide> sides = RingOf(v, ring);
        const CPhasor& a = m_value[static_cast<std::size_t>(m_vertexBody[i])];
        // With no division by jumps the whole ring is one smooth neighbourhood: all sums are
        // added, solved once, and every side gets the same record. VertexInterfaceCorrection
        // counts on that when it starts from the record of v.side.
        if (!(m_vertexClass[i] & kSeveralJumpSectors)) {
            Sums sums{};
            for (CHalfSide* s : ring)
                add(sums, Side(s).sums);
            const Record b = SolveComplexGradient(sums, v.y, a);
            for (CHalfSide* s : ring)
                Side(s).record = b;
            continue;
        }
        // Sectors between the sides where the material jumps (ActiveSectors.h).
        const std::vector<std::size_t> ends = SectorEnds(sides, kEdgeJump);
        // Begins just after the last sector end, so the first sector may wrap round the list. In a
        // ring of 6 with ends 1 and 4 it starts at 5 and takes 5, 0, 1; the second sector takes 2,
        // 3, 4.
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
            // One gradient per sector, stored on each of its sides, so any side of the sector can
            // later stand for it.
            const Record b = SolveComplexGradient(sums, v.y, a);
            for (CHalfSide* r : run)
                Side(r).record = b;
        }
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CSolverEdge& edge = edges[e];
        // Jump edges got their two records in BlockGradients; solving their empty sums here would
        // wipe them out.
        if (!(edge.flags & CSolverEdge::Active) || (m_edgeClass[e] & kEdgeJump))
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
            node.record[0] = node.record[1] =
                SolveComplexGradient(node.sums, edge.nodes[k].y, m_value[static_cast<std::size_t>(m_edgeBody[e] + k)]);
        }
    }
}

// --- corrections at interfaces and at the border of the active region ---

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two values agree when they differ by at most 5 % of their sizes.
bool Agree(double a, double b) { return std::abs(a - b) <= 0.05 * (std::abs(a) + std::abs(b)); }

// Normal flux density and tangential field of one part (0 real, 1
// imaginary) of a record, in the frame (n, m).
struct Frame {
    // n is the unit normal. m is the tangent multiplied by the material's reluctivities
    // (TangentOf), so its product with the flux density is directly the tangential field.
    CPointD n, m;
    double Bn(const CHarmonicDerivatives::Record& b, int part) const
    {
        return n.x * b[static_cast<std::size_t>(2 * part)] + n.y * b[static_cast<std::size_t>(2 * part + 1)];
    }
    double Ht(const CHarmonicDerivatives::Record& b, int part) const
    {
        return m.x * b[static_cast<std::size_t>(2 * part)] + m.y * b[static_cast<std::size_t>(2 * part + 1)];
    }
    // The record back from (Bn, Ht) of both parts; unchanged when the frame
    // is degenerate.
    void Set(CHarmonicDerivatives::Record& b, const double bn[2], const double ht[2]) const
    {
        // Solves n.b = bn and m.b = ht by Cramer's rule. With n = (1, 0), m = (0, 2), bn = 3 and
        // ht = 4, det is 2 and the record becomes (3, 2).
        const double det = n.x * m.y - n.y * m.x;
        if (det == 0.0 || !std::isfinite(det))
            return;
        for (int part = 0; part < 2; ++part) {
            b[static_cast<std::size_t>(2 * part)] = (m.y * bn[part] - n.y * ht[part]) / det;
            b[static_cast<std::size_t>(2 * part + 1)] = (n.x * ht[part] - m.x * bn[part]) / det;
        }
    }
};

CPhasor Phasor(double value, double phase) { return PhaseToComplex(value, phase); }
double Part(const CPhasor& z, int part) { return part == 0 ? z.real() : z.imag(); }

}  // namespace

// Null for an edge without a property, so callers test the result before using it.
const CHarmonicEdgeProperty* CHarmonicDerivatives::EdgePropertyOf(std::size_t edge) const
{
    const int index = m_solver->EdgePropertyOf(edge);
    return index >= 0 ? &m_solver->EdgeProperties()[static_cast<std::size_t>(index)] : nullptr;
}

// Gives m = nu t. As nu is symmetric, m.b equals t.(nu b), the tangential field. When the block or
// its property is absent it answers false and leaves m alone, so the caller can choose a
// substitute.
bool CHarmonicDerivatives::TangentOf(const CSolverBlock* block, double x, double y, const CPointD& t, CPointD& m) const
{
    if (!block)
        return false;
    const int index = m_solver->BlockPropertyOf(static_cast<std::size_t>(block - m_solver->Mesh().Blocks().data()));
    if (index < 0)
        return false;
    const CHarmonicBlockProperty& p = m_solver->BlockProperties()[static_cast<std::size_t>(index)];
    double nxx = p.nu1, nyy = p.nu2, nxy = 0;
    const double r2 = x * x + y * y;
    // nu1 acts along the radius and nu2 across it; the tensor is turned into x and y at this
    // point. At (0, r) this gives nxx = nu2 and nyy = nu1. At the origin the radius has no
    // direction, so the values are used unturned.
    if ((p.flags & CHarmonicBlockProperty::Polar) && p.nu1 != p.nu2 && r2 > 0) {
        const double c2 = x * x / r2, s2 = y * y / r2, cs = x * y / r2;
        nxx = p.nu1 * c2 + p.nu2 * s2;
        nyy = p.nu1 * s2 + p.nu2 * c2;
        nxy = (static_cast<double>(p.nu1) - p.nu2) * cs;
    }
    m = {nxx * t.x + nxy * t.y, nxy * t.x + nyy * t.y};
    return true;
}

// Unit direction in which the side leaves its vertex. On an arc it is the tangent at the vertex
// rather than the chord, which would understate the angle between strongly curved edges. Zero
// length gives (0, 0).
CPointD CHarmonicDerivatives::SideDirection(const CHalfSide* s) const
{
    const CSolverEdge& edge = *s->edge;
    const CSolverVertex* from = Origin(s);
    const std::size_t e = static_cast<std::size_t>(&edge - m_solver->Mesh().Edges().data());
    CPointD d{static_cast<double>(s->end->x) - from->x, static_cast<double>(s->end->y) - from->y};
    if (const CPointD* c = m_solver->ArcCentre(e)) {
        // The radius vector turned by +90 degrees leaving the start vertex
        // (side 0), by -90 degrees leaving the end vertex (side 1).
        const CPointD radius{from->x - c->x, from->y - c->y};
        // With the centre at the origin and the vertex at (1, 0), side 0 leaves along (0, 1).
        d = s->side == 0 ? CPointD{-radius.y, radius.x} : CPointD{radius.y, -radius.x};
    }
    const double l = std::hypot(d.x, d.y);
    return l > 0 ? CPointD{d.x / l, d.y / l} : CPointD{0, 0};
}

// Unit normal at inner node k: radial on an arc, otherwise the chord turned by -90 degrees. Either
// way the tangent (-n.y, n.x) that callers build points from the edge's start to its end, which
// fixes the sign of the surface field. A degenerate edge gives (0, 0).
CPointD CHarmonicDerivatives::EdgeNormal(std::size_t e, std::int32_t k) const
{
    const CSolverEdge& edge = m_solver->Mesh().Edges()[e];
    const CEdgeNode& node = edge.nodes[k];
    CPointD n;
    if (const CPointD* c = m_solver->ArcCentre(e)) {
        n = {node.x - c->x, node.y - c->y};
    } else {
        const CSolverVertex* start = edge.StartVertex();
        const CSolverVertex* end = edge.EndVertex();
        n = {static_cast<double>(end->y) - start->y, static_cast<double>(start->x) - end->x};
    }
    const double l = std::hypot(n.x, n.y);
    return l > 0 ? CPointD{n.x / l, n.y / l} : CPointD{0, 0};
}

void CHarmonicDerivatives::EdgeInterfaceCorrection(std::size_t e)
{
    const CSolverEdge& edge = m_solver->Mesh().Edges()[e];
    const bool jump = (m_edgeClass[e] & kEdgeJump) != 0;
    // Edges inside one material, with active blocks on both sides, already have a continuous field
    // and are left as computed.
    const bool inactiveSide = !IsActive(edge.side[0].block) || !IsActive(edge.side[1].block);
    if (!(edge.flags & CSolverEdge::Active) || (!jump && !inactiveSide))
        return;
    // The conditions as the solver applied them: an edge on the axis of an
    // axisymmetric problem is prescribed (r A = 0) with or without a label.
    const CHarmonicEdgeProperty* p = EdgePropertyOf(e);
    // Prescribed takes precedence over zero flux, so the two branches below exclude each other.
    const bool prescribed = (edge.flags & CSolverEdge::Prescribed) != 0;
    const bool zeroFlux = !prescribed && (edge.flags & CHarmonicSolver::EdgeZeroFlux);
    const CPhasor k =
        p && (edge.flags & CHarmonicSolver::EdgeTangentialField) ? Phasor(p->ht, p->htPhase) : CPhasor{};
    const std::int32_t n = edge.innerCount;
    const bool axisymmetric = IsAxisymmetric();
    for (std::int32_t i = 0; i < n; ++i) {
        const CEdgeNode& node = edge.nodes[i];
        Frame f[2];
        f[0].n = f[1].n = EdgeNormal(e, i);
        if (f[0].n.x == 0.0 && f[0].n.y == 0.0)
            continue;
        const CPointD t{-f[0].n.y, f[0].n.x};
        const bool has0 = TangentOf(edge.side[0].block, node.x, node.y, t, f[0].m);
        const bool has1 = TangentOf(edge.side[1].block, node.x, node.y, t, f[1].m);
        // A side without a material borrows the other side's m; if neither has one, the plain
        // tangent serves for both, and Set still gets a usable frame.
        if (!has0)
            f[0].m = has1 ? f[1].m : t;
        if (!has1)
            f[1].m = f[0].m;
        NodeData& data = m_nodes[e][static_cast<std::size_t>(i)];
        double bn[2][2], ht[2][2];
        for (int s = 0; s < 2; ++s)
            for (int part = 0; part < 2; ++part) {
                bn[s][part] = f[s].Bn(data.record[s], part);
                ht[s][part] = f[s].Ht(data.record[s], part);
            }
        // A potential with the slopes a along x and b along y has the flux density (b, -a), hence
        // the normal part b n.x - a n.y: for a = 2, b = 5 and n = (1, 0) it is 5. A prescribed
        // edge without such a property, as on the axis, gets zero.
        const bool formula = prescribed && p && (p->flags & CHarmonicEdgeProperty::Prescribed);
        const CPhasor linear = formula ? Phasor(static_cast<double>(p->b) * f[0].n.x - static_cast<double>(p->a) * f[0].n.y, p->phase)
                                       : CPhasor{};
        for (int part = 0; part < 2; ++part) {
            const double kp = Part(k, part);
            if (jump) {
                if (prescribed) {
                    bn[0][part] = bn[1][part] = Part(linear, part);
                } else if (zeroFlux) {
                    bn[0][part] = bn[1][part] = 0;
                } else {
                    // Averaged only if the sides nearly agree, since a large difference is not
                    // evened out: 1.00 and 1.08 differ by 0.08, within 0.104, and both become
                    // 1.04; 1.00 and 1.20 stay.
                    if (Agree(bn[0][part], bn[1][part]))
                        bn[0][part] = bn[1][part] = (bn[0][part] + bn[1][part]) / 2;
                    // The tangential field must rise by kp from side 0 to side 1. Both forms are
                    // tested because the tolerance depends on the size of the values. With 2.0,
                    // 3.1 and kp = 1 the mean is 2.55, and the sides become 2.05 and 3.05.
                    if (Agree(ht[0][part] + kp, ht[1][part]) && Agree(ht[0][part], ht[1][part] - kp)) {
                        const double mean = (ht[0][part] + ht[1][part]) / 2;
                        ht[0][part] = mean - kp / 2;
                        ht[1][part] = mean + kp / 2;
                    }
                }
            } else if (prescribed) {
                const double v = axisymmetric && node.y == 0.0f ? 0.0 : Part(linear, part);
                bn[0][part] = bn[1][part] = v;
            } else if (zeroFlux) {
                bn[0][part] = bn[1][part] = 0;
            } else {
                // The inactive side counts as free of field, so the rise of kp from side 0 to side
                // 1 leaves -kp if side 0 is the active one and kp if side 1 is.
                const double v = IsActive(edge.side[0].block) ? -kp : kp;
                ht[0][part] = ht[1][part] = v;
            }
        }
        // Each side goes back through its own frame, so components that no branch changed return
        // as they were, up to rounding.
        for (int s = 0; s < 2; ++s)
            f[s].Set(data.record[s], bn[s], ht[s]);
    }
}

void CHarmonicDerivatives::VertexInterfaceCorrection(std::size_t i)
{
    CSolverVertex& v = m_solver->Mesh().Vertices()[i];
    const std::uint8_t cls = m_vertexClass[i];
    const bool several = (cls & kSeveralJumpSectors) != 0, border = (cls & kTouchesInactive) != 0;
    if (!(v.vflags & CSolverVertex::Active) || (!several && !border))
        return;
    const int vp = m_solver->VertexPropertyOf(i);
    // The field of a point current has no finite value at its vertex, so there is nothing to make
    // continuous.
    if (vp >= 0 && (m_solver->VertexProperties()[static_cast<std::size_t>(vp)].flags & CHarmonicVertexProperty::PointCurrent))
        return;
    std::vector<CHalfSide*> ring;
    const std::vector<CRingSide> sides = RingOf(v, ring);
    const bool onAxis = IsAxisymmetric() && v.y == 0.0f;
    // By symmetry the radial component vanishes on the axis, in both parts. This is done before
    // the return below, so it also holds where several sectors meet the border.
    if (onAxis)
        for (CHalfSide* s : ring) {
            Side(s).record[1] = 0;
            Side(s).record[3] = 0;
        }
    if (several && border)
        return;
    const CSolverEdge* edges = m_solver->Mesh().Edges().data();
    auto edgeOf = [&](const CHalfSide* s) { return static_cast<std::size_t>(s->edge - edges); };
    auto surfaceCurrent = [&](const CHalfSide* s) {
        const CHarmonicEdgeProperty* p = EdgePropertyOf(edgeOf(s));
        return p && (p->flags & CHarmonicEdgeProperty::TangentialField) ? Phasor(p->ht, p->htPhase) : CPhasor{};
    };
    auto has = [&](const CHalfSide* s, std::uint16_t flag) {
        const CHarmonicEdgeProperty* p = EdgePropertyOf(edgeOf(s));
        return p && (p->flags & flag);
    };
    // Uses the property without testing for null: call it only after has(s, Prescribed) has
    // answered true for the same side.
    auto linear = [&](const CHalfSide* s, const CPointD& n) {
        const CHarmonicEdgeProperty* p = EdgePropertyOf(edgeOf(s));
        return Phasor(static_cast<double>(p->b) * n.x - static_cast<double>(p->a) * n.y, p->phase);
    };
    const std::size_t count = ring.size();

    if (several) {
        // Two interface edges nearly in line through the vertex.
        std::vector<std::size_t> jumps;
        for (std::size_t k = 0; k < count; ++k)
            if (sides[k].edgeClass & kEdgeJump)
                jumps.push_back(k);
        if (jumps.size() < 2)
            return;
        // Finds the smallest angle between successive jump sides, wrapping from the last to the
        // first.
        double smallest = 2 * kPi;
        for (std::size_t k = 0; k < jumps.size(); ++k) {
            const CPointD p = SideDirection(ring[jumps[k]]);
            const CPointD q = SideDirection(ring[jumps[(k + 1) % jumps.size()]]);
            smallest = std::min(smallest, AngleOf(q.x * p.x + q.y * p.y, q.x * p.y - q.y * p.x));
        }
        // Three or more sides leave some gap of at most 120 degrees, so passing 135 degrees means
        // exactly two jump sides remain, nearly in line. At a sharper corner no single normal
        // describes the interface and the computed records stay.
        if (smallest <= 0.75 * kPi)
            return;
        CHalfSide* s1 = ring[jumps[0]];
        CHalfSide* s2 = ring[jumps[1]];
        const CPointD d1 = SideDirection(s1), d2 = SideDirection(s2);
        const double l = std::hypot(d2.y - d1.y, d1.x - d2.x);
        if (l == 0)
            return;
        Frame f[2];
        // The normal is taken across the line joining the two directions, which evens out a slight
        // bend. For d1 = (-1, 0) and d2 = (1, 0) it is (0, -1), and the tangent (1, 0) points from
        // s1 towards s2.
        f[0].n = f[1].n = {(d2.y - d1.y) / l, (d1.x - d2.x) / l};
        const CPointD t{-f[0].n.y, f[0].n.x};
        if (!TangentOf(s2->block, v.x, v.y, t, f[0].m))
            f[0].m = t;
        if (!TangentOf(s1->block, v.x, v.y, t, f[1].m))
            f[1].m = t;
        // A sector's record lies on every side up to its closing jump side, so s2 stands for the
        // sector between s1 and s2 and s1 for the rest. The frames above pair the blocks in the
        // same way.
        Record rec[2] = {Side(s2).record, Side(s1).record};
        // The mean of both edges; one without a surface field counts as zero.
        const CPhasor k = (surfaceCurrent(s1) + surfaceCurrent(s2)) / 2.0;
        double bn[2][2], ht[2][2];
        for (int s = 0; s < 2; ++s)
            for (int part = 0; part < 2; ++part) {
                bn[s][part] = f[s].Bn(rec[s], part);
                ht[s][part] = f[s].Ht(rec[s], part);
            }
        for (int part = 0; part < 2; ++part) {
            const double kp = Part(k, part);
            // The axis comes first, then conditions that both edges share. If only one edge is
            // prescribed or zero-flux, the vertex is treated like a plain interface and merely
            // averaged where the sides agree.
            if (onAxis) {
                bn[0][part] = bn[1][part] = 0;
            } else if (has(s1, CHarmonicEdgeProperty::Prescribed) && has(s2, CHarmonicEdgeProperty::Prescribed)) {
                bn[0][part] = bn[1][part] = (Part(linear(s1, f[0].n), part) + Part(linear(s2, f[0].n), part)) / 2;
            } else if (has(s1, CHarmonicEdgeProperty::ZeroFlux) && has(s2, CHarmonicEdgeProperty::ZeroFlux)) {
                bn[0][part] = bn[1][part] = 0;
            } else {
                if (Agree(bn[0][part], bn[1][part]))
                    bn[0][part] = bn[1][part] = (bn[0][part] + bn[1][part]) / 2;
                if (Agree(ht[0][part] + kp, ht[1][part]) && Agree(ht[0][part], ht[1][part] - kp)) {
                    const double mean = (ht[0][part] + ht[1][part]) / 2;
                    ht[0][part] = mean - kp / 2;
                    ht[1][part] = mean + kp / 2;
                }
            }
        }
        for (int s = 0; s < 2; ++s)
            f[s].Set(rec[s], bn[s], ht[s]);
        // The sides after s1 up to s2 take the side-0 record, the others the side-1 one.
        for (std::size_t k2 = jumps[0] + 1;; ++k2) {
            Side(ring[k2 % count]).record = rec[0];
            if (k2 % count == jumps[1])
                break;
        }
        // With 6 sides and jumps at 1 and 4, the loop above covers 2, 3, 4 and this one 5, 0, 1,
        // so each side is set once.
        for (std::size_t k2 = jumps[1] + 1;; ++k2) {
            Side(ring[k2 % count]).record = rec[1];
            if (k2 % count == jumps[0])
                break;
        }
        return;
    }

    // On the border of the active region.
    CHalfSide* a = nullptr;
    CHalfSide* b = nullptr;
    // a is the first side with an active block whose successor's is inactive, b the first where
    // the change is the other way. The successor index wraps, so a change between the last and
    // first side is found too.
    for (std::size_t k = 0; k < count; ++k) {
        const bool here = sides[k].activeBlock, after = sides[(k + 1) % count].activeBlock;
        if (!a && here && !after)
            a = ring[k];
        if (!b && !here && after)
            b = ring[k];
    }
    if (!a || !b)
        return;
    const CPointD da = SideDirection(a), db = SideDirection(b);
    const double angle = AngleOf(db.x * da.x + db.y * da.y, db.x * da.y - db.y * da.x);
    // Within 45 degrees of a straight border one normal can stand for both edges; at sharper
    // corners the computed field is kept.
    if (angle <= 0.75 * kPi || angle >= 1.25 * kPi)
        return;
    const double l = std::hypot(da.y - db.y, db.x - da.x);
    if (l == 0)
        return;
    Frame f;
    f.n = {(da.y - db.y) / l, (db.x - da.x) / l};
    const CPointD t{-f.n.y, f.n.x};
    if (!TangentOf(a->block, v.x, v.y, t, f.m))
        f.m = t;
    // Any side would do: without several jump sectors they all hold one record.
    Record rec = Side(v.side).record;
    const CPhasor k = surfaceCurrent(a) + surfaceCurrent(b);
    double bn[2], ht[2];
    for (int part = 0; part < 2; ++part) {
        bn[part] = f.Bn(rec, part);
        ht[part] = f.Ht(rec, part);
        // The axis wins, then a condition common to both edges fixes the normal part. Otherwise
        // the tangential part is set to minus the mean of the two surface fields, as on a border
        // edge whose side 0 is active, because n is laid so that the active region is on that
        // side.
        if (onAxis)
            bn[part] = 0;
        else if (has(a, CHarmonicEdgeProperty::Prescribed) && has(b, CHarmonicEdgeProperty::Prescribed))
            bn[part] = (Part(linear(a, f.n), part) + Part(linear(b, f.n), part)) / 2;
        else if (has(a, CHarmonicEdgeProperty::ZeroFlux) && has(b, CHarmonicEdgeProperty::ZeroFlux))
            bn[part] = 0;
        else
            ht[part] = -Part(k, part) / 2;
    }
    f.Set(rec, bn, ht);
    for (CHalfSide* s : ring)
        Side(s).record = rec;
}

// --- writing ---

void CHarmonicDerivatives::WriteDerivatives()
{
    CScalarSolver& mesh = m_solver->Mesh();
    std::span<CSolverVertex> vertices = mesh.Vertices();
    std::span<CSolverEdge> edges = mesh.Edges();
    const bool axisymmetric = IsAxisymmetric();
    // The body is built in memory and written in one piece, so an error during the corrections
    // leaves the file's values untouched.
    fw::ArchiveWriter out;
    // Multiplies the radius back in, undoing the division in readValue, so the file again holds r
    // A.
    auto value = [&](std::int32_t body, float y) {
        CPhasor a = m_value[static_cast<std::size_t>(body)];
        if (axisymmetric)
            a *= static_cast<double>(y);
        out.F32(static_cast<float>(a.real()));
        out.F32(static_cast<float>(a.imag()));
    };
    auto record = [&](const Record& b) {
        for (double c : b)
            out.F32(static_cast<float>(c));
    };
    std::vector<CHalfSide*> ring;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        // The correction must run before this vertex's records are written, as it changes them in
        // place.
        VertexInterfaceCorrection(i);
        value(m_vertexBody[i], v.y);
        // A vertex in a single sector has one record. Otherwise one follows for every interface
        // sector, so three sectors make 2 + 3 * 4 = 14 floats.
        if (!(m_vertexClass[i] & kSeveralSectors)) {
            record(Side(v.side).record);
            continue;
        }
        const std::vector<CRingSide> sides = RingOf(v, ring);
        // Sectors are cut at interface edges here, not just at jumps. Every jump edge is an
        // interface edge, so no written sector spans two different records, though neighbouring
        // ones may be equal.
        for (std::size_t end : SectorEnds(sides, kEdgeInterface))
            record(Side(ring[end]).record);
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        EdgeInterfaceCorrection(e);
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            const NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
            value(m_edgeBody[e] + k, edge.nodes[k].y);
            record(node.record[0]);
            // Interface edges store both sides even when the material does not jump and the
            // records are equal, so the layout follows from the interface class alone.
            if (m_edgeClass[e] & kEdgeInterface)
                record(node.record[1]);
        }
    }
    out.Bytes(m_interiorBody.Data().data(), m_interiorBody.Data().size());
    fw::BinaryFile& file = *ResultsFile();
    // Goes back to the start of the intermediate values and replaces them; the header and the
    // conductor records before that point remain.
    file.Seek(m_bodyStart);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

int CalcHarmonicDerivatives(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CHarmonicDerivatives>(problem, progress);
}
