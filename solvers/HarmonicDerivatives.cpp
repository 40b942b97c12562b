// The time-harmonic derivative stage: complex flux density at the nodes and
// the final results body.
#include "solvers/HarmonicDerivatives.h"

#include <cmath>
#include <optional>

#include "foundation/FileSignature.h"
#include "model/ModelFileFormat.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ActiveSectors.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"

CHarmonicDerivatives::CHarmonicDerivatives(CStageInput input, fw::Progress& progress)
    : CSolverStage(input, progress), m_solver(std::make_unique<CHarmonicSolver>(std::move(input), progress))
{
}

CHarmonicDerivatives::~CHarmonicDerivatives() = default;

CHarmonicDerivatives::SideData& CHarmonicDerivatives::Side(const CHalfSide* s)
{
    const std::size_t code = 2 * static_cast<std::size_t>(s->edge - m_solver->Mesh().Edges().data()) + s->side;
    return m_sides[code];
}

int CHarmonicDerivatives::Run()
{
    ShowStatus(IDS_CALCULATING_DERIVATIVES);
    SetProgress(0);
    if (!OpenResultsFile(UpdateResults))
        return -1;
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        fw::BinaryFile& file = *ResultsFile();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Length()));
        file.Seek(0);
        file.Read(bytes.data(), bytes.size());
        fw::ArchiveReader results(std::move(bytes), ResultsPath());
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
    const bool agree = (a.flags & CHarmonicBlockProperty::Polar) == (b.flags & CHarmonicBlockProperty::Polar) &&
                       MaterialValuesAgree(a.nu1, b.nu1) && MaterialValuesAgree(a.nu2, b.nu2);
    return !agree;
}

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
        if (IsInterfaceEdge((edge.flags & CSolverEdge::Active) != 0, IsActive(b0), IsActive(b1), edge.label >= 0,
                            IsActive(b0) && IsActive(b1) && b0->label != b1->label)) {
            m_edgeClass[i] = kEdgeInterface;
            if (IsMaterialJump(i))
                m_edgeClass[i] |= kEdgeJump;
        }
    }
    std::vector<CHalfSide*> ring;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (vertices[i].vflags & CSolverVertex::Active)
            m_vertexClass[i] = ClassifyVertex(RingOf(vertices[i], ring));
}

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
        if (l > 0) {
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
    const double det = s[0] * s[1] - s[2] * s[2];
    // A degenerate neighbourhood (all neighbours on one line) gives no
    // field, as the scalar stage does.
    if (det == 0.0 || !std::isfinite(det))
        return {};
    const double gxRe = (s[1] * s[3] - s[2] * s[4]) / det;
    const double gyRe = (s[0] * s[4] - s[2] * s[3]) / det;
    const double gxIm = (s[1] * s[5] - s[2] * s[6]) / det;
    const double gyIm = (s[0] * s[6] - s[2] * s[5]) / det;
    Record b{gyRe, -gxRe, gyIm, -gxIm};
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
    CScalarSolver& mesh = m_solver->Mesh();
    CFileSignature signature("ER", " 310");
    ReadFileSignature(results, signature);
    if (results.Remaining() < kResultsHeaderBytes)
        throw fw::FileError(fw::FileError::EndOfFile, results.Name(), -1);
    results.Skip(kResultsHeaderBytes);
    std::size_t conductors = 0;
    for (const CHarmonicBlockProperty& p : m_solver->BlockProperties())
        if (p.flags & CHarmonicBlockProperty::TotalCurrent)
            ++conductors;
    if (results.Remaining() < 8 * conductors)
        throw fw::FileError(fw::FileError::EndOfFile, results.Name(), -1);
    results.Skip(8 * conductors);
    m_bodyStart = kResultsBodyStart + 8 * conductors;

    const bool axisymmetric = IsAxisymmetric();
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
        v.w = static_cast<double>(m_value.size());
        readValue(v.y);
    }
    m_edgeBody.assign(edges.size(), -1);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        m_edgeBody[e] = static_cast<std::int32_t>(m_value.size());
        m_nodes[e].assign(static_cast<std::size_t>(edge.innerCount), NodeData{});
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            edge.nodes[k].w = static_cast<double>(m_value.size());
            readValue(edge.nodes[k].y);
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        CSolverBlock& block = blocks[i];
        if (IsActive(&block)) {
            mesh.ReadBlock(block, model);
            const std::int32_t first = static_cast<std::int32_t>(m_value.size());
            for (std::int32_t k = 0; k < block.interiorCount; ++k)
                readValue(block.interior[k].y);
            BlockGradients(block, first);
            block.couplings.Reset();
            block.couplings.Compact();
            std::vector<CCouplingEntry*>().swap(block.entries);
            block.boundary.reset();
        } else {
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
    SharedNodeGradients();
}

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
                const std::int32_t k = s->side == 0 ? j : n - 1 - j;
                const Sums sums = LeastSquaresRingSums(block.boundary[at++], block, firstInterior);
                NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
                if (jump) {
                    const CEdgeNode& record = edge.nodes[k];
                    node.record[s->side] =
                        SolveComplexGradient(sums, record.y, m_value[static_cast<std::size_t>(m_edgeBody[e] + k)]);
                } else {
                    for (std::size_t q = 0; q < sums.size(); ++q)
                        node.sums[q] += sums[q];
                }
            }
            s = Twin(s)->next;
        } while (s != start);
    }
    for (std::int32_t i = 0; i < block.interiorCount; ++i) {
        const CSolverNode& node = block.interior[i];
        const CPhasor& a = m_value[static_cast<std::size_t>(firstInterior + i)];
        const Record b = SolveComplexGradient(LeastSquaresRingSums(node, block, firstInterior), node.y, a);
        const CPhasor stored = axisymmetric ? a * static_cast<double>(node.y) : a;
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
            const Record b = SolveComplexGradient(sums, v.y, a);
            for (CHalfSide* r : run)
                Side(r).record = b;
        }
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active) || (m_edgeClass[e] & kEdgeJump))
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
            node.record[0] = node.record[1] =
                SolveComplexGradient(node.sums, edge.nodes[k].y, m_value[static_cast<std::size_t>(m_edgeBody[e] + k)]);
        }
    }
}

// --- writing ---

void CHarmonicDerivatives::WriteDerivatives()
{
    CScalarSolver& mesh = m_solver->Mesh();
    std::span<CSolverVertex> vertices = mesh.Vertices();
    std::span<CSolverEdge> edges = mesh.Edges();
    const bool axisymmetric = IsAxisymmetric();
    fw::ArchiveWriter out;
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
        value(m_vertexBody[i], v.y);
        if (!(m_vertexClass[i] & kSeveralSectors)) {
            record(Side(v.side).record);
            continue;
        }
        const std::vector<CRingSide> sides = RingOf(v, ring);
        for (std::size_t end : SectorEnds(sides, kEdgeInterface))
            record(Side(ring[end]).record);
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            const NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
            value(m_edgeBody[e] + k, edge.nodes[k].y);
            record(node.record[0]);
            if (m_edgeClass[e] & kEdgeInterface)
                record(node.record[1]);
        }
    }
    out.Bytes(m_interiorBody.Data().data(), m_interiorBody.Data().size());
    fw::BinaryFile& file = *ResultsFile();
    file.Seek(m_bodyStart);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

int CalcHarmonicDerivatives(CProblemDoc& problem, fw::Progress& progress)
{
    std::optional<CStageInput> input;
    if (!fw::RunReportingErrors([&] { input.emplace(TakeStageInput(problem)); }))
        return -1;
    CHarmonicDerivatives stage(std::move(*input), progress);
    return stage.Run();
}
