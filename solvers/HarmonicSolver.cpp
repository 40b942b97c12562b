// The time-harmonic solver stage: the complex element equations, the
// factorisation, the outer iteration over conductors with a given total
// current, and the intermediate results body (labels and checks:
// HarmonicMesh.cpp).
#include "solvers/HarmonicSolver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "foundation/NumericHelpers.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"

namespace {

// Single-precision geometry enters this code but the constants and sums are double, so rounding
// stays at the level of the mesh data.
constexpr double kPi = 3.14159265358979323846;
constexpr double kOneOverTwoPi = 0.15915494309189535;
// A triangle of area A has the consistent mass A/12 between two nodes and A/6 on a node. An edge's
// cross is 2A per triangle, so cross/24 gives A/12, and a node collects it from its two edges.
constexpr double kOneTwentyFourth = 0.041666666666666664;

// Targets of the outer iteration by precision level (draft, normal, high).
constexpr double kOuterTarget[3] = {1e-7, 1e-14, 1e-22};

CPhasor Mul(const CPhasor& a, const CPhasor& b) { return CComplexValues::Mul(a, b); }
// a / b as a conj(b) / |b|^2.
CPhasor Div(const CPhasor& a, const CPhasor& b)
{
    // The divisor is the squared magnitude of b, so b must not be zero; SolveConductors tests its
    // divisors with IsZero before it gets here.
    const double n = b.real() * b.real() + b.imag() * b.imag();
    return {(a.real() * b.real() + a.imag() * b.imag()) / n, (a.imag() * b.real() - a.real() * b.imag()) / n};
}
bool IsZero(const CPhasor& z) { return z.real() == 0.0 && z.imag() == 0.0; }
double Norm2(const CPhasor& z) { return z.real() * z.real() + z.imag() * z.imag(); }

// The triangle (A, B, H) of a mesh edge (A, B): twice its area and the
// stiffness weight of the edge, for reluctivities kx, ky acting on the
// gradient (rotated into the radial frame of polar material axes).
struct Triangle {
    double cross = 0;
    double weight = 0;
};
Triangle MakeTriangle(const CSolverNode& a, const CSolverNode& b, const CSolverNode& h, double kx, double ky,
                      bool rotate)
{
    // Both edge vectors start at h, the node opposite the edge, because the weight depends on the
    // angle there.
    CPointF e1{a.x - h.x, a.y - h.y};
    CPointF e2{b.x - h.x, b.y - h.y};
    if (rotate) {
        // The sum of the three corners is three times the centroid, so d points from the origin to
        // the middle of the triangle, which gives one radial frame for the whole element.
        const CPointF d{a.x + b.x + h.x, a.y + b.y + h.y};
        e1 = RotateVector(e1, d, 1);
        e2 = RotateVector(e2, d, 1);
    }
    Triangle t;
    // The sign follows the orientation of (a, b, h), so callers must pass the corners in a
    // consistent order for areas to add up.
    t.cross = static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x;
    // For unit reluctivities this is half the cotangent of the angle at h. With h = (0,0), a =
    // (1,0), b = (1,1), cross is 1 and the weight is 1/2; an obtuse angle gives a negative weight.
    t.weight = (ky * e1.x * e2.x + kx * e1.y * e2.y) / (2 * t.cross);
    return t;
}

// Inverse of the mean radius of an edge, with y as the radius. An edge lying on the axis gets 0
// rather than a division by zero, so its stiffness and eddy terms vanish.
double MeanRadiusFactor(const CSolverNode& a, const CSolverNode& b)
{
    const double rm = (static_cast<double>(a.y) + b.y) / 2;
    return rm == 0.0 ? 0.0 : 1.0 / rm;
}

}  // namespace

// Turns a magnitude and a phase in degrees into real and imaginary parts: 2 at 90 degrees becomes
// 0 + 2j.
CPhasor PhaseToComplex(double value, double phaseDegrees)
{
    return {value * CosDeg(phaseDegrees), value * SinDeg(phaseDegrees)};
}

// The base class is constructed before m_mesh, so input is still whole when the base receives it
// and may be moved from afterwards.
CHarmonicSolver::CHarmonicSolver(CStageInput input, fw::Progress& progress)
    : CSolverStage(input, progress), m_mesh(std::make_unique<CScalarSolver>(std::move(input), progress))
{
    m_mesh->SetOptions(0);
    // The angular frequency is kept in single precision, and both AssembleBlock and
    // ConductorIntegrals use this rounded value. They must agree, or the eddy currents computed
    // from a field would not match the matrix that produced it.
    m_omega = static_cast<float>(static_cast<double>(Settings().m_fFrequency) * 2.0 * kPi);
}

CHarmonicSolver::~CHarmonicSolver() = default;

// Runs the stage in a fixed order: the mesh and labels are settled before the equations are built,
// and the archive stays open until BuildAndFactorize has read the edge nodes and blocks from it.
// Returns -1 when the results file cannot be opened.
int CHarmonicSolver::Run()
{
    if (!OpenResultsFile(CreateResults))
        return -1;
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        ShowStatus(IDS_STAGE_LOADING_MODEL);
        LoadMesh(model);
        ResolveLabels();
        CheckBlockMeshes();
        CheckLabelling();
        // The labels are released once the checks are done, before the memory-heavy assembly
        // begins.
        m_labels.clear();
        // The prescribed vertex values must exist before BuildAndFactorize, which copies them into
        // m_fixedValue.
        PrescribedVertexValues();
        CheckBoundaryConditions();
        BuildAndFactorize(model);
        SolveConductors();
        WriteResults();
    });
}

// --- assembly ---

void CHarmonicSolver::AddDiagonal(std::int32_t p, const CPhasor& d)
{
    // A negative unknown marks a node without an equation of its own, so its diagonal term is
    // dropped. Otherwise the term goes to the current block's list while m_into is set, or is
    // summed straight into the global diagonal.
    const std::int32_t u = m_unknown[static_cast<std::size_t>(p)];
    if (u < 0)
        return;
    if (m_into)
        m_into->diagonal.push_back({static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u), d});
    else
        m_diagonal[static_cast<std::size_t>(u)] += d;
}

// Records a term of the preconditioning matrix M for the interface system. Such terms exist only
// while a block is assembled into its own equations; with one global factor m_into is null and the
// call does nothing.
void CHarmonicSolver::AddPreconditioner(std::int32_t p, std::int32_t q, const CPhasor& a)
{
    const std::int32_t up = m_unknown[static_cast<std::size_t>(p)];
    const std::int32_t uq = m_unknown[static_cast<std::size_t>(q)];
    // A fixed node has no row; its couplings went to the right-hand side
    // with the whole system's.
    if (!m_into || up < 0 || uq < 0)
        return;
    const auto i = static_cast<std::uint32_t>(up), j = static_cast<std::uint32_t>(uq);
    // Both ends in one zero-flux group: twice the coupling on its diagonal.
    m_into->preconditioner.push_back({i, j, (p != q && i == j) ? 2.0 * a : a});
}

// Adds a source term to the right-hand side. Nodes of a zero-flux group share an unknown, so their
// loads add up there; a load on a node without an unknown is dropped.
void CHarmonicSolver::AddLoad(std::int32_t p, const CPhasor& f)
{
    const std::int32_t u = m_unknown[static_cast<std::size_t>(p)];
    if (u >= 0)
        m_rhs[static_cast<std::size_t>(u)] += f;
}

// Adds the symmetric off-diagonal term a between two nodes, given once for both triangles of the
// matrix. With one end fixed, the known product a times its value moves to the other end's
// right-hand side, hence the minus sign; with both ends fixed there is no equation to change.
void CHarmonicSolver::AddCoupling(std::int32_t p, std::int32_t q, const CPhasor& a)
{
    const std::int32_t up = m_unknown[static_cast<std::size_t>(p)];
    const std::int32_t uq = m_unknown[static_cast<std::size_t>(q)];
    if (up < 0 && uq < 0)
        return;
    if (up < 0) {
        m_rhs[static_cast<std::size_t>(uq)] -= Mul(a, m_fixedValue[static_cast<std::size_t>(p)]);
    } else if (uq < 0) {
        m_rhs[static_cast<std::size_t>(up)] -= Mul(a, m_fixedValue[static_cast<std::size_t>(q)]);
    } else if (up == uq) {
        AddDiagonal(p, 2.0 * a);  // both ends in one zero-flux group
    } else if (m_into) {
        m_into->couplings.push_back({static_cast<std::uint32_t>(up), static_cast<std::uint32_t>(uq), a});
    } else {
        // The global list keeps the smaller unknown first, so a pair lands in the same triangle of
        // the matrix whichever way the edge runs.
        m_triplets.push_back({static_cast<std::uint32_t>(std::min(up, uq)), static_cast<std::uint32_t>(std::max(up, uq)), a});
    }
}

// Numbers the nodes and unknowns, assembles the blocks as they are read, adds the boundary
// sources, then factorises. Body order is active vertices, inner nodes of active edges, then block
// interiors. AssembleBlock, EdgeConditions and the results body all rely on this order.
void CHarmonicSolver::BuildAndFactorize(fw::ArchiveReader& model)
{
    CScalarSolver& mesh = *m_mesh;
    std::span<CSolverVertex> vertices = mesh.Vertices();
    std::span<CSolverEdge> edges = mesh.Edges();
    std::span<CSolverBlock> blocks = mesh.Blocks();

    // Body numbers of the vertices and edge nodes.  The mesh reader's w of a
    // vertex or edge node carries its body number, so that a block's
    // boundary records (copies of place, fixed flag and w) name their nodes.
    mesh.ReadEdgeNodes(model);
    m_at.clear();
    m_fixedValue.clear();
    std::vector<char> fixed;
    m_vertexBody.assign(vertices.size(), -1);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        CSolverVertex& v = vertices[i];
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        m_vertexBody[i] = static_cast<std::int32_t>(m_at.size());
        // The number is taken before the push, so w equals the node's own index in m_at.
        // AssembleBlock reads it back as the body number.
        v.w = static_cast<double>(m_at.size());
        m_at.push_back({v.x, v.y});
        fixed.push_back(v.fixed ? 1 : 0);
        m_fixedValue.push_back(v.fixed ? m_vertexValue[i] : CPhasor{});
    }
    m_edgeBody.assign(edges.size(), -1);
    for (std::size_t e = 0; e < edges.size(); ++e) {
        CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active))
            continue;
        // Inner nodes of an edge are numbered in sequence, so node k of edge e is m_edgeBody[e] +
        // k. The joins below and EdgeConditions depend on this.
        m_edgeBody[e] = static_cast<std::int32_t>(m_at.size());
        const bool prescribed = (edge.flags & CSolverEdge::Prescribed) != 0;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            CEdgeNode& node = edge.nodes[k];
            node.w = static_cast<double>(m_at.size());
            m_at.push_back({node.x, node.y});
            fixed.push_back(prescribed ? 1 : 0);
            m_fixedValue.push_back(prescribed ? EdgeValue(e, node.x, node.y) : CPhasor{});
        }
    }
    // Nodes below this number can be shared between blocks; those from here on belong to a single
    // block.
    const std::size_t interfaceNodes = m_at.size();
    std::int64_t interiorTotal = 0;
    for (const CSolverBlock& b : blocks)
        if (IsActive(&b))
            interiorTotal += b.interiorCount;
    const std::size_t bodyNodes = interfaceNodes + static_cast<std::size_t>(interiorTotal);
    // Interior nodes are free. Their positions are filled in later, when each block is read.
    fixed.resize(bodyNodes, 0);
    m_fixedValue.resize(bodyNodes);
    m_at.resize(bodyNodes);

    // Zero-normal-flux groups share one unknown.
    std::vector<std::int32_t> parent(bodyNodes);
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the representative of a node's group and shortens the path on the way by pointing
    // nodes at their grandparents.
    auto root = [&](std::int32_t p) {
        while (parent[static_cast<std::size_t>(p)] != p) {
            parent[static_cast<std::size_t>(p)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(p)])];
            p = parent[static_cast<std::size_t>(p)];
        }
        return p;
    };
    auto join = [&](std::int32_t p, std::int32_t q) {
        p = root(p);
        q = root(q);
        // The lower body number becomes the root. An edge from vertex 3 to vertex 7 with inner
        // nodes 12 and 13 ends up as one group under 3, so the group's unknown keeps its place
        // among the interface nodes.
        if (p != q)
            parent[static_cast<std::size_t>(std::max(p, q))] = std::min(p, q);
    };
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CSolverEdge& edge = edges[e];
        // An edge counts only if it is both active and zero-flux. A prescribed edge is left out
        // because its values are already given.
        const std::uint16_t wanted = CSolverEdge::Active | EdgeZeroFlux;
        if ((edge.flags & wanted) != wanted || (edge.flags & CSolverEdge::Prescribed))
            continue;
        const std::int32_t start = m_vertexBody[static_cast<std::size_t>(edge.StartVertex() - vertices.data())];
        const std::int32_t end = m_vertexBody[static_cast<std::size_t>(edge.EndVertex() - vertices.data())];
        join(start, end);
        for (std::int32_t k = 0; k < edge.innerCount; ++k)
            join(start, m_edgeBody[e] + k);
    }
    m_unknown.assign(bodyNodes, -1);
    m_nUnknowns = 0;
    // Unknowns are handed out in ascending body order, one to a group. Interior nodes are never
    // joined, so the interior of a block gets a gapless run of unknowns, which CondenseBlock needs
    // to tell interior from interface by a range test.
    for (std::size_t p = 0; p < bodyNodes; ++p) {
        if (fixed[p])
            continue;
        const std::int32_t r = root(static_cast<std::int32_t>(p));
        if (m_unknown[static_cast<std::size_t>(r)] < 0)
            m_unknown[static_cast<std::size_t>(r)] = m_nUnknowns++;
        m_unknown[p] = m_unknown[static_cast<std::size_t>(r)];
    }
    // Interface nodes come first in body order, and so do their unknowns.
    m_nInterface = 0;
    for (std::size_t p = 0; p < interfaceNodes; ++p)
        if (m_unknown[p] >= 0)
            m_nInterface = std::max(m_nInterface, static_cast<std::uint32_t>(m_unknown[p]) + 1);
    // With condensed blocks the diagonal travels in the block lists instead, so no global array is
    // needed.
    m_diagonal.assign(m_globalFactor ? static_cast<std::size_t>(m_nUnknowns) : 0, CPhasor{});
    m_rhs.assign(static_cast<std::size_t>(m_nUnknowns), CPhasor{});
    m_triplets.clear();
    // Weights and areas are kept by block property, so several blocks with the same property act
    // as one conductor. They accumulate during assembly and must start empty.
    m_weights.assign(m_blockProperties.size(), {});
    for (CHarmonicBlockProperty& p : m_blockProperties)
        p.area = 0;
    m_parts.clear();
    m_whole.clear();
    m_preconditioner.clear();

    // The blocks in file order: each is read and assembled on this thread
    // and its mesh let go; its interior is condensed on the workers, and its
    // interface rows are added in block order.
    SetProgress(0);
    std::vector<std::unique_ptr<BlockEquations>> equations(blocks.size());
    // Plain pointers stay valid while m_parts grows, because the vector moves its unique_ptrs and
    // not the parts they own.
    std::vector<CHarmonicBlockPart*> parts(blocks.size(), nullptr);
    std::int32_t nextInterior = static_cast<std::int32_t>(interfaceNodes);
    CWorkerPool::Loop loop;
    loop.prepare = [&](std::size_t i) {
        CSolverBlock& block = blocks[i];
        if (!IsActive(&block)) {
            // An inactive block still occupies space in the model. Its bytes are stepped over so
            // that the next block is read from its own beginning.
            const std::uint64_t bytes = kModelMeshEdgeBytes * static_cast<std::uint64_t>(block.meshEdgeCount) +
                                        kModelInnerNodeBytes * static_cast<std::uint64_t>(block.interiorCount);
            NeedModelRecords(model, 1, bytes);
            model.Skip(static_cast<std::size_t>(bytes));
            return;
        }
        mesh.ReadBlock(block, model);
        for (std::int32_t k = 0; k < block.interiorCount; ++k)
            m_at[static_cast<std::size_t>(nextInterior + k)] = {block.interior[k].x, block.interior[k].y};
        if (!m_globalFactor) {
            equations[i] = std::make_unique<BlockEquations>();
            BlockEquations& e = *equations[i];
            e.count = static_cast<std::uint32_t>(block.interiorCount);
            // The first interior node's unknown starts the block's run. A block without interior
            // nodes has an empty range, and first is then of no consequence.
            e.first = block.interiorCount > 0
                          ? static_cast<std::uint32_t>(m_unknown[static_cast<std::size_t>(nextInterior)])
                          : 0;
            m_parts.push_back(std::make_unique<CHarmonicBlockPart>());
            parts[i] = m_parts.back().get();
            // From here until the reset below, the Add functions write matrix terms into this
            // block's lists. Loads still go to m_rhs, which is why assembly stays on one thread.
            m_into = &e;
        }
        AssembleBlock(block, nextInterior);
        m_into = nullptr;
        // Advances past this block's interior, in the same order in which the unknowns were
        // numbered. Inactive blocks do not count, just as in interiorTotal.
        nextInterior += block.interiorCount;
        block.couplings.Reset();
        block.couplings.Compact();
        std::vector<CCouplingEntry*>().swap(block.entries);
        block.boundary.reset();
    };
    loop.work = [&](std::size_t i, int) {
        // Runs on a worker and touches only this block's equations and part. It reads
        // m_nInterface, which no longer changes.
        if (equations[i])
            CondenseBlock(*equations[i], *parts[i]);
    };
    loop.finish = [&](std::size_t i) {
        if (const std::unique_ptr<BlockEquations>& e = equations[i]) {
            // After condensation the lists hold only interface terms, so m_whole collects the
            // interface rows and the interiors live on in the parts.
            m_whole.insert(m_whole.end(), e->diagonal.begin(), e->diagonal.end());
            m_whole.insert(m_whole.end(), e->couplings.begin(), e->couplings.end());
            m_preconditioner.insert(m_preconditioner.end(), e->preconditioner.begin(), e->preconditioner.end());
            equations[i].reset();
        }
        const std::size_t done = i + 1;
        ShowStatus(IDS_BUILDING_PROGRESS, static_cast<int>(100 * done / blocks.size()), '%');
        SetProgress(static_cast<int>(std::lround(100.0 * static_cast<double>(done) / static_cast<double>(blocks.size()))));
    };
    RunLoop(blocks.size(), std::move(loop));

    // A conductor with a given total current needs an area to carry it.
    for (std::size_t k = 0; k < m_blockProperties.size(); ++k) {
        CHarmonicBlockProperty& p = m_blockProperties[k];
        if (!(p.flags & CHarmonicBlockProperty::TotalCurrent))
            continue;
        // The area is summed during assembly, so this test has to come after the loop over the
        // blocks.
        if (p.area == 0.0) {
            if (p.flags & CHarmonicBlockProperty::EddyConductor)
                Fail(IDS_CONDUCTOR_WITHOUT_AREA, fw::PrintableText(p.name));
            continue;  // no active block: nothing carries it
        }
        // Not an eddy conductor: a fixed source density I / S.
        if (!(p.flags & CHarmonicBlockProperty::EddyConductor)) {
            const CPhasor density = p.source / p.area;
            // In a plane problem the weights add up to the area, so the loads add up to the given
            // current: 10 over an area of 2 is a density of 5, spread by weights that sum to 2.
            for (const ConductorWeight& w : m_weights[k])
                AddLoad(w.node, w.weight * density);
        }
    }

    // These loads use the node numbers and positions set above and must be in m_rhs before the
    // first solution.
    EdgeConditions();
    CheckAbort();
    ShowStatus(IDS_BUILDING_MACRO_LEVEL);
    if (m_globalFactor) {
        Factorize();
    } else {
        m_interface.Build(m_nInterface, m_whole, m_preconditioner);
        std::vector<CPhasor>().swap(m_diagonal);
    }
}

// Splits a block's terms: those between interface unknowns stay in e for the interface system, and
// those touching the interior go to the part that eliminates it. The lists are compacted in place,
// which is sound because kept never overtakes the read position.
void CHarmonicSolver::CondenseBlock(BlockEquations& e, CHarmonicBlockPart& part) const
{
    const std::uint32_t first = e.first, end = e.first + e.count;
    auto interior = [&](std::uint32_t u) { return u >= first && u < end; };
    std::vector<CPhasor> diagonal(e.count);
    std::size_t kept = 0;
    for (const CHarmonicEntry& d : e.diagonal) {
        // Diagonal terms arrive once per mesh edge and are summed here. With first = 100, a term
        // of unknown 105 goes to slot 5.
        if (interior(d.i))
            diagonal[d.i - first] += d.a;
        else
            e.diagonal[kept++] = d;
    }
    e.diagonal.resize(kept);
    std::vector<CHarmonicEntry> inner;
    kept = 0;
    for (const CHarmonicEntry& c : e.couplings) {
        // Interface unknowns are numbered below m_nInterface, so one interior end is enough to
        // send the coupling to the part.
        if (c.i < m_nInterface && c.j < m_nInterface)
            e.couplings[kept++] = c;
        else
            inner.push_back(c);
    }
    e.couplings.resize(kept);
    part.Factorize(first, diagonal, inner);
}

// Size of the factorisation in entries, counting the interface system and the condensed blocks
// when there is no single global factor.
std::size_t CHarmonicSolver::FactorEntries() const
{
    if (m_globalFactor)
        return m_factor.FactorEntries();
    std::size_t n = m_interface.FactorEntries();
    for (const std::unique_ptr<CHarmonicBlockPart>& part : m_parts)
        n += part->FactorEntries();
    return n;
}

void CHarmonicSolver::AssembleBlock(CSolverBlock& block, std::int32_t firstInterior)
{
    // Assembly runs edge by edge rather than triangle by triangle. An edge's terms combine the
    // triangles on its two sides within the block, so the stored half-edges suffice to find every
    // corner.
    std::span<CSolverBlock> blocks = m_mesh->Blocks();
    const std::size_t propertyIndex = static_cast<std::size_t>(m_blockProperty[static_cast<std::size_t>(&block - blocks.data())]);
    const CHarmonicBlockProperty& p = m_blockProperties[propertyIndex];
    CHarmonicBlockProperty& conductor = m_blockProperties[propertyIndex];
    const bool axisymmetric = IsAxisymmetric();
    // The stored reluctivities act on the gradient with their axes exchanged.
    const double kx = p.nu2, ky = p.nu1;
    // With equal reluctivities the rotation would not change the weight, so it is skipped.
    const bool rotate = (p.flags & CHarmonicBlockProperty::Polar) && p.nu1 != p.nu2;
    const double sigma = p.sigma;
    const double eddyFactor = sigma * static_cast<double>(m_omega) * kOneTwentyFourth;
    const bool totalCurrent = (p.flags & CHarmonicBlockProperty::TotalCurrent) != 0;
    const bool eddyConductor = (p.flags & CHarmonicBlockProperty::EddyConductor) != 0;

    // The source density of a tag-20 source; tag-60 sources go through the
    // conductor weights.
    CPhasor js{};
    // A non-conducting source is already a density. In a conducting block it is multiplied by
    // sigma, and in the axisymmetric case also by 1/(2 pi); the remaining 1/r is applied per edge
    // through radialLoad.
    if ((p.flags & CHarmonicBlockProperty::Source) && !totalCurrent) {
        if (sigma == 0.0)
            js = p.source;
        else
            js = axisymmetric ? p.source * (sigma * kOneOverTwoPi) : p.source * sigma;
    }
    const bool radialLoad = axisymmetric && sigma != 0.0;
    std::vector<ConductorWeight>& weights = m_weights[propertyIndex];

    // Interior nodes get their number from their offset in the block's array; other nodes carry it
    // in w, as set by BuildAndFactorize.
    auto bodyOf = [&](const CSolverNode* node) -> std::int32_t {
        if (CScalarSolver::IsInteriorOf(block, node))
            return firstInterior + static_cast<std::int32_t>(node - block.interior);
        return static_cast<std::int32_t>(node->w);
    };

    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    const std::vector<CCouplingEntry*>& entries = block.entries;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const CCouplingEntry& entry = *entries[index];
        const CSolverNode& a = *entry.half[1].other;
        const CSolverNode& b = *entry.half[0].other;
        const CSolverNode& h = *entry.half[1].next->other;
        const std::int32_t pa = bodyOf(&a), pb = bodyOf(&b);
        const Triangle t1 = MakeTriangle(a, b, h, kx, ky, rotate);
        double cross = t1.cross;
        double w = t1.weight;
        // The first boundaryCount entries are boundary segments with one triangle in this block.
        // Later entries have a second triangle on the other side; a and b are swapped for it so
        // that both areas come out with the same sign.
        if (index >= boundary) {
            const CSolverNode& h2 = *entry.half[0].next->other;
            const Triangle t2 = MakeTriangle(b, a, h2, kx, ky, rotate);
            cross += t2.cross;
            w += t2.weight;
        }
        const double rFactor = axisymmetric ? MeanRadiusFactor(a, b) : 1.0;
        w *= rFactor;
        const double e = eddyFactor * cross * rFactor;
        // Stiffness enters as +w and -w, so a constant potential gives no stiffness force. The
        // eddy term has the same sign on the diagonal and in the coupling, as a mass matrix does;
        // the result is complex symmetric, not Hermitian.
        const CPhasor diagonal{w, e};
        AddDiagonal(pa, diagonal);
        AddDiagonal(pb, diagonal);
        AddCoupling(pa, pb, CPhasor{-w, e});
        if (index < boundary && m_into) {
            // A boundary segment: the spring weight R of the segment and the
            // eddy term along it (its coupling, and its diagonal unless
            // chosen otherwise) go into M; the rest of the segment's rows
            // stays in N.  Like every other mass-type term, the eddy term's
            // diagonal belongs with its coupling: split between M and N it
            // leaves M far from S where the skin depth is small.
            CPointF d{b.x - a.x, b.y - a.y};
            if (rotate)
                d = RotateVector(d, CPointF{a.x + b.x + h.x, a.y + b.y + h.y}, 1);
            // For equal reluctivities k this is k cross / (3 L^2). A segment of length 2 under a
            // triangle of height 1 has cross 2, so r = 2 / (3 * 4) = 1/6 for k = 1.
            double r = cross / (3.0f * (static_cast<double>(d.x) * d.x / kx + static_cast<double>(d.y) * d.y / ky));
            r *= rFactor;
            const CPhasor rDiagonal{r, m_eddyDiagonalInM ? e : 0.0};
            AddPreconditioner(pa, pa, rDiagonal);
            AddPreconditioner(pb, pb, rDiagonal);
            AddPreconditioner(pa, pb, CPhasor{-r, e});
        }

        // An edge gives each end cross/12, that is A/6 per triangle. A node meets two edges of a
        // triangle and so receives A/3, an equal share of its area.
        const double q = cross / 12;
        if (js.real() != 0.0 || js.imag() != 0.0) {
            const CPhasor load = js * (radialLoad ? q * rFactor : q);
            AddLoad(pa, load);
            AddLoad(pb, load);
        }
        if (totalCurrent) {
            // Eddy conductors and (axisymmetric) conducting ones weigh by 1/r:
            // their source density is proportional to 1/r.
            if (axisymmetric && (eddyConductor || sigma != 0.0)) {
                const double wa = q / a.y, wb = q / b.y;
                if (eddyConductor) {
                    weights.push_back({pa, wa});
                    weights.push_back({pb, wb});
                } else {
                    weights.push_back({pa, q * rFactor});
                    weights.push_back({pb, q * rFactor});
                }
                // For eddy conductors the measure is the sum of the weights just stored, so
                // dividing by it in SetConductorSources makes the loads add up to the wanted
                // current.
                conductor.area += wa + wb;
            } else {
                weights.push_back({pa, q});
                weights.push_back({pb, q});
                // Both ends together give A/3 per triangle and edge, so the three edges of a
                // triangle add up to its area A.
                conductor.area += 2 * q;
            }
        }
    }
}

void CHarmonicSolver::EdgeConditions()
{
    std::span<CSolverVertex> vertices = m_mesh->Vertices();
    std::span<CSolverEdge> edges = m_mesh->Edges();
    // Tangential field: L/2 Ht on both nodes of every segment of the chain.
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CSolverEdge& edge = edges[e];
        if (!(edge.flags & CSolverEdge::Active) || !(edge.flags & EdgeTangentialField) || m_edgeProperty[e] < 0)
            continue;
        const CHarmonicEdgeProperty& p = m_edgeProperties[static_cast<std::size_t>(m_edgeProperty[e])];
        // The components are rounded to single precision before they are scaled by the segment
        // length.
        const CPhasor ht{static_cast<float>(p.ht * static_cast<float>(CosDeg(p.htPhase))),
                          static_cast<float>(p.ht * static_cast<float>(SinDeg(p.htPhase)))};
        const std::int32_t n = edge.innerCount;
        // Maps a position along the edge to a body number: 0 is the start vertex, 1 to n the inner
        // nodes and n + 1 the end vertex. An edge without inner nodes is a single segment from
        // start to end.
        auto body = [&](std::int32_t i) {
            if (i == 0)
                return m_vertexBody[static_cast<std::size_t>(edge.StartVertex() - vertices.data())];
            if (i == n + 1)
                return m_vertexBody[static_cast<std::size_t>(edge.EndVertex() - vertices.data())];
            return m_edgeBody[e] + i - 1;
        };
        for (std::int32_t i = 0; i <= n; ++i) {
            const CPointF& a = m_at[static_cast<std::size_t>(body(i))];
            const CPointF& b = m_at[static_cast<std::size_t>(body(i + 1))];
            const double length = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
            // Inner nodes receive halves from both neighbouring segments, and the chain ends from
            // one. AddLoad drops the share of nodes that have no unknown.
            AddLoad(body(i), ht * (length / 2));
            AddLoad(body(i + 1), ht * (length / 2));
        }
    }
    // Point currents.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const CSolverVertex& v = vertices[i];
        if ((v.vflags & CSolverVertex::Active) && (v.vflags & CSolverVertex::PointSource) && m_vertexProperty[i] >= 0) {
            const CHarmonicVertexProperty& p = m_vertexProperties[static_cast<std::size_t>(m_vertexProperty[i])];
            // A point current is a load as it stands, with no area or length to multiply by.
            AddLoad(m_vertexBody[i], PhaseToComplex(p.current, p.currentPhase));
        }
    }
}

void CHarmonicSolver::Factorize()
{
    // The position of every unknown (of the first node of a zero-flux group).
    std::vector<CPointF> at(static_cast<std::size_t>(m_nUnknowns));
    // Walking backwards lets the lowest-numbered node of a group write last, so its position is
    // the one kept.
    for (std::size_t p = m_unknown.size(); p-- > 0;)
        if (m_unknown[p] >= 0)
            at[static_cast<std::size_t>(m_unknown[p])] = m_at[p];
    std::vector<CHarmonicFactor::Entry> entries;
    entries.reserve(m_triplets.size());
    for (const Triplet& t : m_triplets)
        entries.push_back({t.i, t.j, t.a});
    // The triplets have been copied into entries, so their memory is released before the
    // factorisation needs its own.
    std::vector<Triplet>().swap(m_triplets);
    // The independent parts of the factor on the stage's workers.
    auto parallel = [&](std::size_t count, const std::function<void(std::size_t)>& body) {
        CWorkerPool::Loop loop;
        loop.work = [&](std::size_t i, int) { body(i); };
        RunLoop(count, std::move(loop));
    };
    m_factor.Factorize(static_cast<std::size_t>(m_nUnknowns), m_diagonal, entries, at, parallel);
    std::vector<CPhasor>().swap(m_diagonal);
}

void CHarmonicSolver::SolveField(const std::vector<CPhasor>& rhs, bool withFixed)
{
    // Solves for the unknowns and spreads them over all body nodes, so group members receive the
    // same value. Without withFixed the fixed nodes become zero, which gives the response to the
    // sources alone.
    std::vector<CPhasor> x;
    if (m_globalFactor) {
        x = rhs;
        m_factor.Solve(x);
    } else {
        x = SolveSubstructured(rhs);
    }
    m_value.resize(m_unknown.size());
    for (std::size_t p = 0; p < m_unknown.size(); ++p) {
        const std::int32_t u = m_unknown[p];
        if (u >= 0) {
            const CPhasor& w = x[static_cast<std::size_t>(u)];
            // A singular system shows up as infinite or undefined values; it is reported here
            // instead of reaching the results.
            if (!std::isfinite(w.real()) || !std::isfinite(w.imag()))
                throw fw::IdError(IDS_SINGULAR_SYSTEM);
            m_value[p] = w;
        } else {
            m_value[p] = withFixed ? m_fixedValue[p] : CPhasor{};
        }
    }
}

// --- conductors with a given total current ---

std::vector<CPhasor> CHarmonicSolver::SetConductorSources(int mode) const
{
    // Mode 0 starts from zero and gives the conductor currents alone; any other mode adds them to
    // the problem's own loads. The currents are taken from search, not source, so the caller must
    // put the wanted values there first.
    std::vector<CPhasor> rhs = mode != 0 ? m_rhs : std::vector<CPhasor>(m_rhs.size());
    for (std::size_t k = 0; k < m_blockProperties.size(); ++k) {
        const CHarmonicBlockProperty& p = m_blockProperties[k];
        if (!(p.flags & CHarmonicBlockProperty::EddyConductor))
            continue;
        const CPhasor density = p.search / p.area;
        for (const ConductorWeight& w : m_weights[k]) {
            const std::int32_t u = m_unknown[static_cast<std::size_t>(w.node)];
            if (u >= 0)
                rhs[static_cast<std::size_t>(u)] += w.weight * density;
        }
    }
    return rhs;
}

// Derives each conductor's eddy current from the field in m_value, so a solution must come
// directly before it. The weights are the ones that spread the source current, so both use the
// same measure.
void CHarmonicSolver::ConductorIntegrals()
{
    for (std::size_t k = 0; k < m_blockProperties.size(); ++k) {
        CHarmonicBlockProperty& p = m_blockProperties[k];
        if (!(p.flags & CHarmonicBlockProperty::EddyConductor))
            continue;
        CPhasor e{};
        for (const ConductorWeight& w : m_weights[k])
            e += w.weight * m_value[static_cast<std::size_t>(w.node)];
        // -j omega sigma E, in single-precision omega and sigma.
        const double ws = static_cast<double>(m_omega) * static_cast<double>(p.sigma);
        // Multiplying by -j turns a + jb into b - ja: with ws = 2 and e = 3 + 4j the eddy current
        // is 8 - 6j.
        p.eddy = {ws * e.imag(), -ws * e.real()};
    }
}

// Performs one outer step. The step and estimate are stored for ShowIteration, and progress covers
// the step's share of the whole: step 2 of 5 runs from 20 to 40 percent.
void CHarmonicSolver::Iterate(int step, int estimate, const std::vector<CPhasor>& rhs, bool withFixed)
{
    m_nOuterSteps = step;
    m_nOuterEstimate = estimate;
    SetProgress(static_cast<int>(100.0 * (step - 1) / estimate + 0.5));
    if (m_globalFactor) {
        // One direct solution: no inner steps to show.
        CheckAbort();
        ShowIteration(1, 0.0);
    }
    SolveField(rhs, withFixed);
    SetProgress(static_cast<int>(100.0 * step / estimate + 0.5));
    ShowStatus(IDS_RECALCULATING_SOURCES);
}

void CHarmonicSolver::ShowIteration(int k, double d)
{
    const int a = m_nOuterSteps, b = m_nOuterEstimate;
    // The ratio k / d is an estimate of the total number of inner steps, so it is shown only once
    // d is large enough to divide by. At k = 12 and d = 0.4 it reads 30.
    const bool estimated = k > 1 && d >= 0.1;
    if (b == 1) {
        if (estimated)
            ShowStatus(IDS_ITERATION_ESTIMATED, k, static_cast<int>(k / d));
        else
            ShowStatus(IDS_ITERATION, k);
    } else if (estimated) {
        ShowStatus(IDS_ITERATION_OUTER_ESTIMATED, a, b, k, static_cast<int>(k / d));
    } else {
        ShowStatus(IDS_ITERATION_OUTER, a, b, k);
    }
    if (k > 1)
        SetProgress(static_cast<int>(100.0 * (d + a - 1) / b + 0.5));
}

// Finds source currents which, together with the eddy currents they induce, give the prescribed
// totals. Each conductor's source holds the current iterate, search the negative residual and eddy
// the latest response, so every recurrence step costs one field solution.
void CHarmonicSolver::SolveConductors()
{
    m_nInnerIterations = 0;
    std::vector<CHarmonicBlockProperty*> eddy;
    for (CHarmonicBlockProperty& p : m_blockProperties)
        if (p.flags & CHarmonicBlockProperty::EddyConductor) {
            p.previousSource = p.search = p.previousSearch = p.eddy = CPhasor{};
            eddy.push_back(&p);
        }
    // One step for the problem's own sources, one to start the recurrence, one per conductor and
    // one for the final field. Two conductors give 5; without any, a single solution is enough.
    int estimate = eddy.empty() ? 1 : static_cast<int>(eddy.size()) + 3;
    int step = 1;
    // The bilinear form <a, b> = sum a_k b_k / (sigma_k S_k), unconjugated.
    auto form = [&](auto get) {
        CPhasor sum{};
        for (CHarmonicBlockProperty* p : eddy)
            sum += Mul(get(*p), get(*p)) / (static_cast<double>(p->sigma) * p->area);
        return sum;
    };
    // Unlike the bilinear form, this sum of squared magnitudes is zero only when every entry is.
    // The vector (1, j) has unconjugated squares 1 - 1 = 0 but a norm of 2, so convergence is
    // judged by this one.
    auto searchNorm = [&] {
        double s = 0;
        for (CHarmonicBlockProperty* p : eddy)
            s += Norm2(p->search);
        return s;
    };

    // 1. The problem's own sources.
    Iterate(step, estimate, m_rhs, true);
    ConductorIntegrals();
    // The current still missing: the start of the recurrence on
    // (1 + K) x = r0, K the eddy response to source currents.
    std::vector<CPhasor> r0;
    for (CHarmonicBlockProperty* p : eddy) {
        // From here on source no longer holds the given total but the source current being sought.
        p->source -= p->eddy;
        p->search = p->source;
        r0.push_back(p->source);
    }
    // With no eddy conductors, or nothing missing from their totals, the field just computed is
    // already the solution.
    if (searchNorm() == 0.0)
        return;

    // The response of the eddy currents to the sources S (the problem's own
    // sources and prescribed values left out: the response is linear).
    auto response = [&] {
        ++step;
        // Keeps at least one step in reserve for the final solution, so the progress cannot reach
        // its end during the recurrence.
        if (step >= estimate)
            estimate = step + 1;
        Iterate(step, estimate, SetConductorSources(0), false);
        ConductorIntegrals();
    };
    // The targets apply to a ratio of squared norms: 1e-14 means the residual has fallen to 1e-7
    // of its starting size.
    const double target = kOuterTarget[std::clamp(Settings().m_nPrecision, 0, 2)];
    double n0 = 0;
    CPhasor t{}, tPrevious{}, qPrevious{};
    // (Re)starts the recurrence at the current iterate R: S = R + K R - r0.
    auto start = [&](bool first) {
        for (CHarmonicBlockProperty* p : eddy)
            p->search = p->source;
        response();
        std::size_t k = 0;
        for (CHarmonicBlockProperty* p : eddy) {
            // On the first start R equals r0, so R + K R - r0 reduces to the eddy response. A
            // restart has to form the residual in full from the current R.
            p->search = first ? p->eddy : p->source + p->eddy - r0[k];
            p->previousSource = CPhasor{};
            p->previousSearch = CPhasor{};
            ++k;
        }
        // The reference norm is set once; a restart keeps it, so the target does not loosen or
        // tighten.
        if (first)
            n0 = searchNorm();
        t = form([](const CHarmonicBlockProperty& p) { return p.search; });
        tPrevious = t;
        // A zero here makes beta zero in the next step, so the cleared previous iterates have no
        // influence on it.
        qPrevious = CPhasor{};
    };
    start(true);
    bool restarted = false;
    // S is the negative residual; when it is 0 R solves the system.
    double s2 = searchNorm();
    while (n0 > 0 && s2 / n0 > target) {
        if (step >= kMaxOuterSteps)
            Fail(IDS_CONDUCTORS_NO_CONVERGENCE, kMaxOuterSteps);
        response();
        CPhasor q{};
        for (CHarmonicBlockProperty* p : eddy)
            q += Mul(p->search, p->eddy) / (static_cast<double>(p->sigma) * p->area);
        const bool broken = IsZero(t) || IsZero(tPrevious);
        // Beta carries the previous step into this one. For a single conductor with K = 1 and
        // sigma S = 1, r0 = 1 gives R = S = 1, q = t = 1 and g = 2; then R = 1 - 1/2 = 0.5 and S =
        // 0, and indeed 0.5 + 0.5 = 1.
        const CPhasor beta = broken ? CPhasor{} : Div(Mul(qPrevious, t), tPrevious);
        const CPhasor g = broken ? CPhasor{} : Div(q, t) + 1.0 - beta;
        if (broken || IsZero(g) || !std::isfinite(g.real()) || !std::isfinite(g.imag())) {
            // A breakdown of the unconjugated recurrence: one restart from R.
            if (restarted)
                Fail(IDS_CONDUCTORS_BREAKDOWN);
            restarted = true;
            start(false);
            s2 = searchNorm();
            continue;
        }
        qPrevious = g;
        tPrevious = t;
        t = CPhasor{};
        s2 = 0;
        for (CHarmonicBlockProperty* p : eddy) {
            // The old R and S are saved before being overwritten, since both differences need the
            // values of the last two steps. The update of S mirrors that of R with 1 + K applied,
            // so the residual stays in step without another field solution.
            const CPhasor u = p->source - p->previousSource;
            const CPhasor v = p->search - Mul(beta, u);
            const CPhasor oldR = p->source;
            p->source = p->source - Div(v, g);
            p->previousSource = oldR;
            const CPhasor y = p->search - p->previousSearch;
            const CPhasor z = p->eddy + p->search - Mul(beta, y);
            const CPhasor oldS = p->search;
            p->search = p->search - Div(z, g);
            p->previousSearch = oldS;
            t += Mul(p->search, p->search) / (static_cast<double>(p->sigma) * p->area);
            s2 += Norm2(p->search);
        }
        // A comparison with an undefined value is false, so without this test the loop would end
        // as if it had converged.
        if (!std::isfinite(s2))
            Fail(IDS_CONDUCTORS_BREAKDOWN);
    }

    // The final solution: the problem's own sources and the final source currents.
    for (CHarmonicBlockProperty* p : eddy)
        p->search = p->source;
    ++step;
    if (step >= estimate)
        estimate = step;
    Iterate(step, estimate, SetConductorSources(1), true);
    ConductorIntegrals();
}

// --- results ---

void CHarmonicSolver::WriteResults()
{
    // Writes the header, the conductor densities in property order as single-precision pairs, then
    // the field in body order as double-precision pairs. A reader must know the same numbering,
    // since no node numbers are stored.
    ShowStatus(IDS_SAVING_SOLUTION);
    fw::ArchiveWriter out;
    WriteResultsHeader(out, Settings().m_tStart);
    // Conductor entries: the source current over the area measure.
    for (const CHarmonicBlockProperty& p : m_blockProperties) {
        if (!(p.flags & CHarmonicBlockProperty::TotalCurrent))
            continue;
        // A property that no active block uses has no area; it still gets an entry of zero so that
        // later entries keep their place.
        const CPhasor density = p.area != 0.0 ? p.source / p.area : CPhasor{};
        out.F32(static_cast<float>(density.real()));
        out.F32(static_cast<float>(density.imag()));
    }
    for (const CPhasor& v : m_value) {
        out.F64(v.real());
        out.F64(v.imag());
    }
    fw::BinaryFile& file = *ResultsFile();
    // The body is built in memory first and then written from the start of the file in one piece.
    file.Seek(0);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

int SolveHarmonic(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CHarmonicSolver>(problem, progress);
}

// Makes the field solution and the derivative calculation available under their stage identifiers;
// it must run before either stage is looked up.
void RegisterHarmonicSolverStages()
{
    SetSolverStage(kStageSolveHarmonic, SolveHarmonic);
    SetSolverStage(kStageCalcHarmonicDerivatives, CalcHarmonicDerivatives);
}
