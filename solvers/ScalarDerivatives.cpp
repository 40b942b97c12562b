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

// The classes are those of the shared module.
static_assert(CScalarDerivatives::EdgeInterface == kEdgeInterface && CScalarDerivatives::EdgeJump == kEdgeJump);
static_assert(CScalarDerivatives::SeveralSectors == kSeveralSectors &&
              CScalarDerivatives::SeveralJumpSectors == kSeveralJumpSectors &&
              CScalarDerivatives::TouchesInactive == kTouchesInactive);

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two numbers agree when they differ by at most 5 percent of their sizes:
// only then are the two sides of an interface made continuous, so that real
// jumps stay.
bool Agree(double p, double q)
{
    return std::abs(p - q) <= 0.05 * (std::abs(p) + std::abs(q));
}

CPointD Normalized(double x, double y)
{
    const double l = std::hypot(x, y);
    return l > 0 ? CPointD{x / l, y / l} : CPointD{0, 0};
}

// The direction in which side s leaves its start vertex: towards the first
// node along it (the chord for a straight edge, nearly the tangent for an arc).
CPointD EdgeDirection(const CHalfSide* s)
{
    const CSolverEdge& edge = *s->edge;
    const CSolverVertex* from = Origin(s);
    const std::int32_t n = edge.innerCount;
    const CSolverNode* to = s->end;
    if (n > 0 && edge.nodes)
        to = s->side == 0 ? static_cast<const CSolverNode*>(&edge.nodes[0]) : &edge.nodes[n - 1];
    return {static_cast<double>(to->x) - from->x, static_cast<double>(to->y) - from->y};
}

// The unit normal of an edge at inner node k: the chord of the node's two
// chain neighbours turned by -90 degrees, (dy, -dx) for the direction from
// the start vertex towards the end vertex.  For a straight edge this is the
// normal of the whole chord.
CPointD EdgeNormalAt(const CSolverEdge& edge, std::int32_t k)
{
    const CSolverNode* a = edge.StartVertex();
    const CSolverNode* b = edge.EndVertex();
    if (!(edge.flags & CSolverEdge::Straight)) {
        if (k > 0)
            a = &edge.nodes[k - 1];
        if (k + 1 < edge.innerCount)
            b = &edge.nodes[k + 1];
    }
    return Normalized(static_cast<double>(b->y) - a->y, static_cast<double>(a->x) - b->x);
}

template <class Fn> void ForEachSide(CSolverVertex& v, std::int32_t cap, Fn&& fn)
{
    CHalfSide* first = v.side;
    if (!first)
        return;
    CHalfSide* s = first;
    std::int32_t steps = 0;
    do {
        if (++steps > cap)
            throw fw::IdError(IDS_INTERNAL_ERROR);  // the load checked that every ring closes
        fn(s);
        s = s->next;
    } while (s != first);
}

}  // namespace

// The matrix P of one side of an interface: it maps the field vector g to the
// pair (a, b) of its normal flux and its tangential field.
struct CScalarDerivatives::Frame {
    double m[2][2] = {};
    CPointD Apply(CPointD g) const { return {m[0][0] * g.x + m[0][1] * g.y, m[1][0] * g.x + m[1][1] * g.y}; }
    CPointD Inverse(CPointD ab, CPointD fallback) const
    {
        const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        if (det == 0.0 || !std::isfinite(det))
            return fallback;
        return {(m[1][1] * ab.x - m[0][1] * ab.y) / det, (m[0][0] * ab.y - m[1][0] * ab.x) / det};
    }
};

CScalarDerivatives::CScalarDerivatives(CStageInput input, fw::Progress& progress)
    : CSolverStage(input, progress), m_mesh(std::make_unique<CScalarSolver>(std::move(input), progress))
{
    m_mesh->SetOptions(0);  // the solution, not imported values, is read here
}

CScalarDerivatives::~CScalarDerivatives() = default;

bool CScalarDerivatives::Magnetic() const { return ProblemType() == ProblemMagnetostatics; }
bool CScalarDerivatives::AxisymmetricMagnetic() const { return Magnetic() && IsAxisymmetric(); }
bool CScalarDerivatives::IsActive(const CSolverBlock* block) const
{
    return block && (block->flags & CSolverBlock::Active);
}
CScalarDerivatives::SideData& CScalarDerivatives::Side(const CHalfSide* s)
{
    const std::size_t code = 2 * static_cast<std::size_t>(s->edge - m_mesh->Edges().data()) + s->side;
    return m_sides[code];
}

int CScalarDerivatives::Run()
{
    ShowStatus(IDS_CALCULATING_DERIVATIVES);
    SetProgress(0);
    if (!OpenResultsFile(UpdateResults))
        return -1;
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        fw::ArchiveReader results = ReadResultsBack();
        CScalarSolver& mesh = *m_mesh;
        mesh.WithModelCheck(
            [&] {
                LoadCheckedMesh(mesh, model);
                Classify();
                ReadSolution(model, results);
            },
            [&] { WriteDerivatives(); });
    });
}

// --- flags ---

namespace {

// The heat flux an edge gives off at temperature t: convection and radiation.
double ConvectedAndRadiated(const CEdgeProperty& p, double t)
{
    const double tr = p.radiationAmbient;
    return p.alpha * (t - p.ambient) + p.beta * (t * t * t * t - tr * tr * tr * tr);
}

}  // namespace

bool CScalarDerivatives::IsMaterialJump(const CSolverEdge& edge) const
{
    const std::uint16_t conditions =
        CSolverEdge::Prescribed | CSolverEdge::SurfaceSource | CSolverEdge::Convection | CSolverEdge::EqualPotential;
    if (edge.flags & conditions)
        return true;
    const CBlockProperty* p = edge.side[0].block->property;
    const CBlockProperty* q = edge.side[1].block->property;
    if (p == q || !p || !q)
        return p != q;
    // A material that depends on the solution is compared with nothing.
    if ((p->flags | q->flags) & CBlockProperty::MaterialCurve)
        return true;
    auto same = [](float u, float v) { return std::abs(u - v) <= 0.001 * (std::abs(u) + std::abs(v)); };
    if ((p->flags & CBlockProperty::Polar) != (q->flags & CBlockProperty::Polar) || !same(p->k1, q->k1) ||
        !same(p->k2, q->k2))
        return true;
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
    m_nodes.assign(edges.size(), {});
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const CSolverEdge& edge = edges[i];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        const CSolverBlock* b0 = edge.side[0].block;
        const CSolverBlock* b1 = edge.side[1].block;
        if (IsInterfaceEdge(true, IsActive(b0), IsActive(b1), edge.label >= 0,
                            IsActive(b0) && IsActive(b1) && b0->label != b1->label)) {
            m_edgeClass[i] = EdgeInterface;
            if (IsMaterialJump(edge))
                m_edgeClass[i] |= EdgeJump;
        }
    }
    const std::int32_t cap = 2 * static_cast<std::int32_t>(edges.size()) + 2;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        std::vector<CRingSide> ring;
        ForEachSide(v, cap, [&](CHalfSide* s) {
            ring.push_back({EdgeClass(static_cast<std::int32_t>(s->edge - edges.data())), IsActive(s->block)});
        });
        const std::uint8_t c = ClassifyVertex(ring);
        m_vertexClass[i] = c;
    }
}

// --- least squares ---

CScalarDerivatives::Sums CScalarDerivatives::LeastSquaresSums(const CSolverNode& node)
{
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
    const double det = s[0] * s[1] - s[2] * s[2];
    // A node whose neighbours all lie on one line through it (which a valid
    // triangulation does not produce) gets no field rather than infinities.
    if (det == 0.0 || !std::isfinite(det))
        return {0, 0};
    const double gx = (s[3] * s[1] - s[4] * s[2]) / det;
    const double gy = (s[4] * s[0] - s[3] * s[2]) / det;
    if (!Magnetic())
        return {-gx, -gy};
    if (IsAxisymmetric())
        return {r == 0.0 ? 2 * gy : gy + u / r, -gx};
    return {gy, -gx};
}

// --- reading the solution and the gradients block by block ---

void CScalarDerivatives::ReadSolution(fw::ArchiveReader& model, fw::ArchiveReader& results)
{
    CScalarSolver& mesh = *m_mesh;
    CFileSignature signature("ER", " 310");
    ReadFileSignature(results, signature);
    results.Skip(kResultsHeaderBytes);

    const bool axisMS = AxisymmetricMagnetic();
    auto valueOf = [&](double stored, float y) { return axisMS ? (y == 0.0f ? 0.0 : stored / y) : stored; };

    mesh.ReadEdgeNodes(model);
    for (CSolverVertex& v : mesh.Vertices())
        if (v.vflags & CSolverVertex::Active)
            v.w = valueOf(results.F64(), v.y);
    std::span<CSolverEdge> edges = mesh.Edges();
    for (std::size_t i = 0; i < edges.size(); ++i) {
        CSolverEdge& edge = edges[i];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        m_nodes[i].assign(static_cast<std::size_t>(edge.innerCount), NodeData{});
        for (std::int32_t k = 0; k < edge.innerCount; ++k)
            edge.nodes[k].w = valueOf(results.F64(), edge.nodes[k].y);
    }

    // The bytes of every block are taken here in file order; the blocks are
    // read and their sums computed on the workers, and their results added
    // and written in block order.
    std::span<CSolverBlock> blocks = mesh.Blocks();
    std::vector<BlockPart> parts(blocks.size());
    std::vector<std::optional<fw::ArchiveReader>> meshBytes(blocks.size());
    std::vector<std::optional<fw::ArchiveReader>> valueBytes(blocks.size());
    CWorkerPool::Loop loop;
    loop.prepare = [&](std::size_t i) {
        CSolverBlock& block = blocks[i];
        if (IsActive(&block)) {
            meshBytes[i].emplace(mesh.TakeBlockMesh(block, model));
            // The solution's values of its interior nodes (a body cut short
            // fails when they are read, as reading the body would).
            const std::size_t size = 8 * static_cast<std::size_t>(block.interiorCount);
            valueBytes[i].emplace(results.Bytes(std::min(size, results.Remaining())), results.Name());
        } else {
            const std::uint64_t bytes = kModelMeshEdgeBytes * static_cast<std::uint64_t>(block.meshEdgeCount) +
                                        kModelInnerNodeBytes * static_cast<std::uint64_t>(block.interiorCount);
            NeedModelRecords(model, 1, bytes);
            model.Skip(bytes);
        }
    };
    loop.work = [&](std::size_t i, int) {
        CSolverBlock& block = blocks[i];
        if (!IsActive(&block))
            return;
        mesh.GatherBoundary(block);
        mesh.ReadBlockMeshFrom(block, *meshBytes[i]);
        meshBytes[i].reset();
        for (std::int32_t k = 0; k < block.interiorCount; ++k)
            block.interior[k].w = valueOf(valueBytes[i]->F64(), block.interior[k].y);
        valueBytes[i].reset();
        BlockSums(block, parts[i]);
        block.couplings.Reset();
        block.couplings.Compact();
        std::vector<CCouplingEntry*>().swap(block.entries);
    };
    loop.finish = [&](std::size_t i) {
        CSolverBlock& block = blocks[i];
        if (IsActive(&block)) {
            BlockGradients(block, parts[i]);
            parts[i] = BlockPart{};
            block.boundary.reset();
        }
        const int percent = static_cast<int>(100 * (i + 1) / blocks.size());
        SetProgress(static_cast<int>(std::lround(100.0 * static_cast<double>(i + 1) / static_cast<double>(blocks.size()))));
        ShowStatus(IDS_DERIVATIVES_PROGRESS, percent, '%');
    };
    RunLoop(blocks.size(), std::move(loop));
    CheckAbort();
    SmoothGradients();
}

void CScalarDerivatives::BlockSums(const CSolverBlock& block, BlockPart& part) const
{
    const std::size_t n = block.boundarySlots.size();
    if (n != static_cast<std::size_t>(block.boundaryCount) || (n && !block.boundary))
        throw fw::IdError(IDS_INTERNAL_ERROR);
    part.boundary.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        part.boundary[i] = LeastSquaresSums(block.boundary[i]);
    const bool axisMS = AxisymmetricMagnetic();
    part.interior.resize(3 * static_cast<std::size_t>(block.interiorCount));
    for (std::int32_t i = 0; i < block.interiorCount; ++i) {
        const CSolverNode& node = block.interior[i];
        const CPointD g = SolveGradient(LeastSquaresSums(node), node.y, node.w);
        float* out = &part.interior[3 * static_cast<std::size_t>(i)];
        out[0] = static_cast<float>(axisMS ? node.w * node.y : node.w);
        out[1] = static_cast<float>(g.x);
        out[2] = static_cast<float>(g.y);
    }
}

void CScalarDerivatives::BlockGradients(const CSolverBlock& block, const BlockPart& part)
{
    const std::vector<Sums>& work = part.boundary;
    const CSolverEdge* edges = m_mesh->Edges().data();
    std::size_t at = 0;
    if (CHalfSide* start = block.boundaryStart) {
        CHalfSide* s = start;
        std::int32_t steps = 0;
        do {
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
                const std::int32_t k = s->side == 0 ? j : n - 1 - j;
                const Sums& sums = work[at++];
                NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
                if (jump) {
                    node.g[s->side] = SolveGradient(sums, edge.nodes[k].y, edge.nodes[k].w);
                } else {
                    for (int q = 0; q < 5; ++q)
                        node.sums[static_cast<std::size_t>(q)] += sums[static_cast<std::size_t>(q)];
                }
            }
            s = Twin(s)->next;
        } while (s != start);
    }
    for (float value : part.interior)
        m_interiorBody.F32(value);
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
        ForEachSide(v, cap, [&](CHalfSide* s) { ring.push_back(s); });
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
        if (!(edge.flags & CSolverEdge::Active) || (m_edgeClass[e] & EdgeJump))
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
            node.g[0] = node.g[1] = SolveGradient(node.sums, edge.nodes[k].y, edge.nodes[k].w);
        }
    }
}

// --- corrections at interfaces and boundaries ---

CScalarDerivatives::Frame CScalarDerivatives::SideFrame(const CSolverBlock* block, const CSolverBlock* other,
                                                        CPointD n, double x, double y, CPointD g, double value) const
{
    if (!IsActive(block))
        block = other;
    double kxx = 1, kyy = 1, kxy = 0;
    if (IsActive(block) && block->property) {
        const CBlockProperty& p = *block->property;
        kxx = p.k1;
        kyy = p.k2;
        const double rr = x * x + y * y;
        if (p.HasMaterialCurve()) {
            kxx = kyy = Magnetic() ? p.materialCurve.Secant(g) : p.materialCurve.Value(value);
        } else if ((p.flags & CBlockProperty::Polar) && p.k1 != p.k2 && rr > 0) {
            const double c = x * x / rr, s = y * y / rr;
            kxx = p.k1 * c + p.k2 * s;
            kyy = p.k1 * s + p.k2 * c;
            kxy = (static_cast<double>(p.k1) - p.k2) * x * y / rr;
        }
    }
    const CPointD t{-n.y, n.x};
    Frame f;
    if (!Magnetic()) {
        f.m[0][0] = kxx * n.x + kxy * n.y;  // (K g).n
        f.m[0][1] = kxy * n.x + kyy * n.y;
        f.m[1][0] = t.x;                    // g.t
        f.m[1][1] = t.y;
    } else {
        f.m[0][0] = n.x;                    // g.n
        f.m[0][1] = n.y;
        f.m[1][0] = kxx * t.x + kxy * t.y;  // (K g).t
        f.m[1][1] = kxy * t.x + kyy * t.y;
    }
    return f;
}

double CScalarDerivatives::SurfaceSigma(const CSolverEdge& edge, double value) const
{
    double sigma = 0;
    if (!edge.property)
        return sigma;
    if (edge.flags & CSolverEdge::SurfaceSource)
        sigma = edge.property->surfaceSource;
    if (edge.flags & CSolverEdge::Convection)
        sigma -= ConvectedAndRadiated(*edge.property, value);
    return sigma;
}

double CScalarDerivatives::Tangential(const CSolverEdge& edge, CPointD n) const
{
    // The prescribed formula's derivative along t = (-n.y, n.x); 0 on the
    // axis of an axisymmetric magnetostatic problem (no prescribed label).
    const CEdgeProperty* p = edge.property;
    if (!p || !(p->flags & CEdgeProperty::Prescribed))
        return 0.0;
    return p->b * n.x - p->a * n.y;
}

CPointD CScalarDerivatives::CoerciveOf(const CSolverBlock* block, double x, double y) const
{
    if (!IsActive(block) || !block->property || !(block->property->flags & CBlockProperty::Coercive))
        return {0, 0};
    const CBlockProperty& p = *block->property;
    const double r = std::hypot(x, y);
    if ((p.flags & CBlockProperty::Polar) && r > 0) {
        const double c = x / r, s = y / r;
        return {p.c1 * c - p.c2 * s, p.c1 * s + p.c2 * c};
    }
    return {p.c1, p.c2};
}

namespace {

// The jump rules between two sides of an interface, on the pairs (a, b) of
// side 0 and side 1: n points from the side-0 block into the side-1 block.
void ApplyJumpRules(bool magnetic, bool prescribed, bool equal, double d, double sigma, CPointD& ab0, CPointD& ab1)
{
    if (magnetic) {
        if (prescribed)
            ab0.x = ab1.x = d;
        else if (equal)
            ab0.x = ab1.x = 0;
        else if (Agree(ab0.x, ab1.x))
            ab0.x = ab1.x = (ab0.x + ab1.x) / 2;
        if (Agree(sigma + ab0.y, ab1.y) && Agree(ab0.y, ab1.y - sigma)) {
            const double m = (ab0.y + ab1.y) / 2;
            ab1.y = m + sigma / 2;
            ab0.y = m - sigma / 2;
        }
        return;
    }
    if (prescribed) {
        ab0.y = ab1.y = -d;
    } else if (equal) {
        ab0.y = ab1.y = 0;
    } else {
        if (Agree(ab0.y, ab1.y))
            ab0.y = ab1.y = (ab0.y + ab1.y) / 2;
        if (Agree(sigma + ab0.x, ab1.x) && Agree(ab0.x, ab1.x - sigma)) {
            const double m = (ab0.x + ab1.x) / 2;
            ab1.x = m + sigma / 2;
            ab0.x = m - sigma / 2;
        }
    }
}

}  // namespace

void CScalarDerivatives::CorrectEdgeNodes(std::int32_t e)
{
    CSolverEdge& edge = m_mesh->Edges()[static_cast<std::size_t>(e)];
    const bool jump = (EdgeClass(e) & EdgeJump) != 0;
    const CSolverBlock* b0 = edge.side[0].block;
    const CSolverBlock* b1 = edge.side[1].block;
    const bool active0 = IsActive(b0), active1 = IsActive(b1);
    if (!(edge.flags & CSolverEdge::Active) || (!jump && active0 && active1))
        return;
    const bool magnetic = Magnetic();
    const bool prescribed = (edge.flags & CSolverEdge::Prescribed) != 0;
    const bool equal = (edge.flags & CSolverEdge::EqualPotential) != 0;
    for (std::int32_t k = 0; k < edge.innerCount; ++k) {
        const CEdgeNode& node = edge.nodes[k];
        NodeData& data = m_nodes[static_cast<std::size_t>(e)][static_cast<std::size_t>(k)];
        const CPointD n = EdgeNormalAt(edge, k);
        const Frame p0 = SideFrame(b0, b1, n, node.x, node.y, data.g[0], node.w);
        const Frame p1 = SideFrame(b1, b0, n, node.x, node.y, data.g[1], node.w);
        CPointD ab0 = p0.Apply(data.g[0]);
        CPointD ab1 = p1.Apply(data.g[1]);
        double sigma = SurfaceSigma(edge, node.w);
        const double d = Tangential(edge, n);
        if (!jump) {
            if (prescribed) {
                if (magnetic)
                    ab0.x = ab1.x = d;
                else
                    ab0.y = ab1.y = -d;
            } else if (equal) {
                if (magnetic)
                    ab0.x = ab1.x = 0;
                else
                    ab0.y = ab1.y = 0;
            } else if (magnetic) {
                double b;
                if (active1) {
                    const CPointD c = CoerciveOf(b1, node.x, node.y);
                    b = sigma + (c.y * n.x - c.x * n.y);
                } else {
                    const CPointD c = CoerciveOf(b0, node.x, node.y);
                    b = -(sigma + c.x * n.y - c.y * n.x);
                }
                ab0.y = ab1.y = b;
            } else if ((edge.flags & CSolverEdge::Convection) && edge.property) {
                double a = ConvectedAndRadiated(*edge.property, node.w);
                if (active1)
                    a = -a;
                ab0.x = ab1.x = a;
            } else {
                ab0.x = ab1.x = active0 ? -sigma : sigma;
            }
        } else {
            if (magnetic) {
                const CPointD c0 = CoerciveOf(b0, node.x, node.y);
                const CPointD c1 = CoerciveOf(b1, node.x, node.y);
                sigma += (c0.x * n.y - c0.y * n.x) - (c1.x * n.y - c1.y * n.x);
            }
            ApplyJumpRules(magnetic, prescribed, equal, d, sigma, ab0, ab1);
        }
        data.g[0] = p0.Inverse(ab0, data.g[0]);
        data.g[1] = p1.Inverse(ab1, data.g[1]);
    }
}

void CScalarDerivatives::CorrectVertex(std::int32_t vi)
{
    CSolverVertex& v = m_mesh->Vertices()[static_cast<std::size_t>(vi)];
    const std::uint8_t cls = VertexClass(vi);
    if (v.vflags & CSolverVertex::PointSource)
        return;
    std::span<CSolverEdge> edges = m_mesh->Edges();
    std::vector<CHalfSide*> ring;
    ForEachSide(v, 2 * static_cast<std::int32_t>(edges.size()) + 2, [&](CHalfSide* s) { ring.push_back(s); });
    const bool onAxis = AxisymmetricMagnetic() && v.y == 0.0f;
    if (onAxis)
        for (CHalfSide* s : ring)
            Side(s).g.y = 0;
    if ((cls & SeveralJumpSectors) && (cls & TouchesInactive))
        return;
    const std::size_t count = ring.size();
    auto at = [&](std::size_t i) { return ring[i % count]; };
    auto edgeIndex = [&](const CHalfSide* s) { return static_cast<std::int32_t>(s->edge - edges.data()); };
    // The normal of edge `s` pointing out of the block of its side `side`.
    auto outwardNormal = [&](const CHalfSide* s, int side) {
        const CPointD n = EdgeNormalAt(*s->edge, 0 < s->edge->innerCount ? (s->side == 0 ? 0 : s->edge->innerCount - 1) : 0);
        return side == 0 ? n : CPointD{-n.x, -n.y};
    };
    auto sigmaOf = [&](const CHalfSide* s) { return SurfaceSigma(*s->edge, v.w); };
    auto angleBetween = [](CPointD d1, CPointD d2) {
        return AngleOf(d1.x * d2.x + d1.y * d2.y, d1.x * d2.y - d1.y * d2.x);
    };
    const bool magnetic = Magnetic();

    if (cls & TouchesInactive) {
        // One run of sides in active blocks, bounded by the side before it
        // and its last side.
        std::size_t runs = 0, first = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (!IsActive(at(i + count - 1)->block) && IsActive(at(i)->block)) {
                ++runs;
                first = i;
            }
        if (runs != 1)
            return;
        std::size_t last = first;
        while (IsActive(at(last + 1)->block) && last + 1 < first + count)
            ++last;
        const CHalfSide* s1 = at(first + count - 1);
        const CHalfSide* s2 = at(last);
        const double angle = angleBetween(EdgeDirection(s1), EdgeDirection(s2));
        if (!(angle > 3 * kPi / 4 && angle < 5 * kPi / 4))
            return;
        const CSolverBlock* block = at(first)->block;
        const int side1 = IsActive(s1->edge->side[0].block) ? 0 : 1;
        const int side2 = IsActive(s2->edge->side[0].block) ? 0 : 1;
        const CPointD o1 = outwardNormal(s1, side1), o2 = outwardNormal(s2, side2);
        const CPointD n = Normalized(o1.x + o2.x, o1.y + o2.y);
        const CPointD g = Side(at(first)).g;
        const Frame p = SideFrame(block, block, n, v.x, v.y, g, v.w);
        CPointD ab = p.Apply(g);
        const double sigma = (sigmaOf(s1) + sigmaOf(s2)) / 2;
        const bool bothPrescribed = (s1->edge->flags & s2->edge->flags & CSolverEdge::Prescribed) != 0;
        const bool bothEqual = (s1->edge->flags & s2->edge->flags & CSolverEdge::EqualPotential) != 0;
        const double d = (Tangential(*s1->edge, n) + Tangential(*s2->edge, n)) / 2;
        if (magnetic) {
            if (onAxis) {
                ab.x = 0;
            } else if (bothPrescribed) {
                ab.x = d;
            } else if (bothEqual) {
                ab.x = 0;
            } else {
                const CPointD c = CoerciveOf(block, v.x, v.y);
                ab.y = -(sigma + c.x * n.y - c.y * n.x);
            }
        } else if (bothPrescribed) {
            ab.y = -d;
        } else if (bothEqual) {
            ab.y = 0;
        } else {
            ab.x = -sigma;
        }
        const CPointD corrected = p.Inverse(ab, g);
        for (CHalfSide* s : ring)
            Side(s).g = corrected;
        return;
    }

    // Several jump sectors: only two jump edges nearly in line.
    std::vector<std::size_t> jumps;
    for (std::size_t i = 0; i < count; ++i)
        if (EdgeClass(edgeIndex(ring[i])) & EdgeJump)
            jumps.push_back(i);
    if (jumps.size() != 2)
        return;
    const CHalfSide* j1 = ring[jumps[0]];
    const CHalfSide* j2 = ring[jumps[1]];
    const double angle = angleBetween(EdgeDirection(j1), EdgeDirection(j2));
    if (!(angle > 3 * kPi / 4 && angle < 5 * kPi / 4))
        return;
    // Sector A: the sides after j1 up to j2; sector B: after j2 up to j1.
    std::vector<CHalfSide*> sectorA, sectorB;
    for (std::size_t i = jumps[0] + 1; i <= jumps[1]; ++i)
        sectorA.push_back(ring[i]);
    for (std::size_t i = jumps[1] + 1; i <= jumps[0] + count; ++i)
        sectorB.push_back(at(i));
    // Orient by j1's edge: its side-0 block is the "side 0" of the pair.
    const CSolverBlock* block0 = j1->edge->side[0].block;
    bool aIsSide0 = false;
    for (CHalfSide* s : sectorA)
        aIsSide0 = aIsSide0 || s->block == block0;
    const CPointD n1 = outwardNormal(j1, 0);
    CPointD n2 = outwardNormal(j2, 0);
    if (n1.x * n2.x + n1.y * n2.y < 0)
        n2 = {-n2.x, -n2.y};
    const CPointD n = Normalized(n1.x + n2.x, n1.y + n2.y);
    std::vector<CHalfSide*>& side0 = aIsSide0 ? sectorA : sectorB;
    std::vector<CHalfSide*>& side1 = aIsSide0 ? sectorB : sectorA;
    const CSolverBlock* blockOf0 = side0.back()->block;
    const CSolverBlock* blockOf1 = side1.back()->block;
    for (CHalfSide* s : side0)
        if (IsActive(s->block))
            blockOf0 = s->block;
    for (CHalfSide* s : side1)
        if (IsActive(s->block))
            blockOf1 = s->block;
    const CPointD g0 = Side(side0.back()).g, g1 = Side(side1.back()).g;
    const Frame p0 = SideFrame(blockOf0, blockOf1, n, v.x, v.y, g0, v.w);
    const Frame p1 = SideFrame(blockOf1, blockOf0, n, v.x, v.y, g1, v.w);
    CPointD ab0 = p0.Apply(g0), ab1 = p1.Apply(g1);
    double sigma = (sigmaOf(j1) + sigmaOf(j2)) / 2;
    if (magnetic) {
        const CPointD c0 = CoerciveOf(blockOf0, v.x, v.y);
        const CPointD c1 = CoerciveOf(blockOf1, v.x, v.y);
        sigma += (c0.x * n.y - c0.y * n.x) - (c1.x * n.y - c1.y * n.x);
    }
    const bool bothPrescribed = (j1->edge->flags & j2->edge->flags & CSolverEdge::Prescribed) != 0;
    const bool bothEqual = (j1->edge->flags & j2->edge->flags & CSolverEdge::EqualPotential) != 0;
    const double d = (Tangential(*j1->edge, n) + Tangential(*j2->edge, n)) / 2;
    ApplyJumpRules(magnetic, bothPrescribed, bothEqual, d, sigma, ab0, ab1);
    const CPointD c0 = p0.Inverse(ab0, g0), c1 = p1.Inverse(ab1, g1);
    for (CHalfSide* s : side0)
        Side(s).g = c0;
    for (CHalfSide* s : side1)
        Side(s).g = c1;
}

// --- the final body ---

void CScalarDerivatives::WriteDerivatives()
{
    CScalarSolver& mesh = *m_mesh;
    const bool axisMS = AxisymmetricMagnetic();
    std::span<CSolverVertex> vertices = mesh.Vertices();
    std::span<CSolverEdge> edges = mesh.Edges();
    const std::int32_t cap = 2 * static_cast<std::int32_t>(edges.size()) + 2;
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
        ForEachSide(v, cap, [&](CHalfSide* s) { ring.push_back(s); });
        std::vector<CRingSide> sides;
        for (CHalfSide* s : ring)
            sides.push_back({m_edgeClass[static_cast<std::size_t>(s->edge - edges.data())], IsActive(s->block)});
        for (std::size_t end : SectorEnds(sides, kEdgeInterface))
            pair(Side(ring[end]).g);
    }
    for (std::size_t e = 0; e < edges.size(); ++e) {
        CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        CorrectEdgeNodes(static_cast<std::int32_t>(e));
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            const NodeData& node = m_nodes[e][static_cast<std::size_t>(k)];
            const CEdgeNode& record = edge.nodes[k];
            out.F32(static_cast<float>(axisMS ? record.w * record.y : record.w));
            pair(node.g[0]);
            if (m_edgeClass[e] & EdgeInterface)
                pair(node.g[1]);
        }
    }
    out.Bytes(m_interiorBody.Data().data(), m_interiorBody.Data().size());
    fw::BinaryFile& file = *ResultsFile();
    file.Seek(kResultsBodyStart);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

int CalcScalarDerivatives(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CScalarDerivatives>(problem, progress);
}
