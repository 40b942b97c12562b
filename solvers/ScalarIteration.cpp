// The interface iteration of the linear scalar solver and the solution body of
// the results file.
//
// The interface system S x = b' (S = M + N, the operator left on the
// vertices and edge inner nodes once every block's interior is eliminated)
// is solved by a conjugate-gradient iteration preconditioned with M, written
// in three-term recurrence form on y = M x: each step needs one solve with M
// (the factorised edge chains and the macro level) and one product with the
// remainder N (diagonals and chain couplings of the interface nodes, and
// every block's boundary couplings with a solve of its interior factor).
//
// Taking part: active vertices that are not fixed and the inner nodes of
// active edges that are not prescribed.  Members of equal-potential groups and
// the inner nodes of equal-potential edges are carried by their
// representative; their r, y and p stay 0, so they add nothing to the sums.
#include <algorithm>
#include <functional>
#include <cmath>

#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarSolver.h"

namespace {

// Targets for ||r_k||^2 / ||r_0||^2 by precision level (draft, normal, high).
constexpr double kIterationTargets[] = {1e-10, 1e-17, 1e-30};

// Conjugate gradients reach the exact solution in as many steps as there
// are unknowns; rounding stretches that, but a run many times longer only
// means the target cannot be reached.
constexpr int kMinIterationCap = 1000;
constexpr int kIterationsPerUnknown = 4;

// The residual measure of conjugate gradients does not fall every step, but
// while the iteration works it soon falls well below its lowest value so
// far.  kStagnationIterations (ScalarSolver.h) without falling below a
// tenth under that value mean it no longer does (an operator that is not
// positive definite, or rounding at its floor): the stage fails long before
// the cap above would end it on a large model.
constexpr double kStagnationDecrease = 0.9;

}  // namespace

// --- the nodes that take part ---

namespace {

template <class Fn> void ForEachTakingPart(std::span<CSolverVertex> vertices, std::span<CSolverEdge> edges, Fn&& fn)
{
    for (CSolverVertex& v : vertices)
        if ((v.vflags & CSolverVertex::Active) && !v.fixed)
            fn(static_cast<CInterfaceNode&>(v));
    for (CSolverEdge& edge : edges) {
        if ((edge.flags & CSolverEdge::Active) && !(edge.flags & CSolverEdge::Prescribed))
            for (std::int32_t k = 0; k < edge.innerCount; ++k)
                fn(static_cast<CInterfaceNode&>(edge.nodes[k]));
    }
}

bool ChainIsFactorised(const CSolverEdge& edge)
{
    return (edge.flags & CSolverEdge::Active) && !(edge.flags & (CSolverEdge::Prescribed | CSolverEdge::EqualPotential));
}

bool IsMember(CSolverVertex& v)
{
    return CScalarSolver::RepresentativeOf(&v) != &v;
}

}  // namespace

// --- edge chains ---

void CScalarSolver::ForwardEdgeChain(CSolverEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    if (n == 0)
        return;
    CSolverVertex* start = edge.StartVertex();
    CSolverVertex* end = edge.EndVertex();
    double g = 0;
    double startLoss = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        CEdgeNode& node = edge.nodes[i];
        g = i == 0 ? node.w : node.w - edge.nodes[i - 1].cM * g;
        startLoss += node.s * g;
        node.w = g * node.diagonal;  // diagonal holds 1/d after the factorisation
    }
    start->w -= startLoss;
    end->w -= edge.nodes[n - 1].cM * g;
}

void CScalarSolver::BackEdgeChain(CSolverEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    if (n == 0)
        return;
    const double wStart = edge.StartVertex()->w;
    double wNext = edge.EndVertex()->w;
    for (std::int32_t i = n - 1; i >= 0; --i) {
        CEdgeNode& node = edge.nodes[i];
        node.w -= node.s * wStart + node.cM * wNext;
        wNext = node.w;
    }
}

// --- equal-potential groups ---

void CScalarSolver::SumGroupValues()
{
    for (CSolverVertex& v : Vertices())
        if ((v.vflags & CSolverVertex::Active) && IsMember(v)) {
            v.representative->w += v.w;
            v.w = 0;
        }
}

void CScalarSolver::SpreadGroupValues()
{
    for (CSolverVertex& v : Vertices())
        if ((v.vflags & CSolverVertex::Active) && IsMember(v))
            v.w = v.representative->w;
    for (CSolverEdge& edge : Edges())
        if ((edge.flags & CSolverEdge::Active) && (edge.flags & CSolverEdge::EqualPotential) && edge.representative)
            for (std::int32_t k = 0; k < edge.innerCount; ++k)
                edge.nodes[k].w = edge.representative->w;
}

void CScalarSolver::SumGroupProducts()
{
    for (CSolverVertex& v : Vertices())
        if ((v.vflags & CSolverVertex::Active) && IsMember(v)) {
            v.representative->p += v.p;
            v.p = 0;
        }
    for (CSolverEdge& edge : Edges())
        if ((edge.flags & CSolverEdge::Active) && (edge.flags & CSolverEdge::EqualPotential) && edge.representative)
            for (std::int32_t k = 0; k < edge.innerCount; ++k) {
                edge.representative->p += edge.nodes[k].p;
                edge.nodes[k].p = 0;
            }
}

void CScalarSolver::SolveWithM()
{
    for (CSolverEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            ForwardEdgeChain(edge);
    SumGroupValues();
    SolveMacroLevel();
    SpreadGroupValues();
    for (CSolverEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            BackEdgeChain(edge);
}

// --- one block's part of N ---

void CScalarSolver::GatherBlockValues(CSolverBlock& block)
{
    const std::vector<CBoundarySlot>& slots = block.boundarySlots;
    if (slots.size() != static_cast<std::size_t>(block.boundaryCount) || (block.boundaryCount && !block.boundary))
        throw fw::IdError(IDS_INTERNAL_ERROR);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const CInterfaceNode& source = *slots[i].source;
        CEdgeNode& record = block.boundary[i];
        // A prescribed edge's inner nodes take no part: nothing reads them.
        record.w = source.fixed && !slots[i].vertex ? 0.0 : source.w;
        record.p = 0;
    }
}

void CScalarSolver::ScatterBlockValues(const CSolverBlock& block)
{
    // Added, not copied: a contour along both sides of a slit holds two
    // copies of one node, and both products count.
    if (block.boundarySlots.size() != static_cast<std::size_t>(block.boundaryCount) || (block.boundaryCount && !block.boundary))
        throw fw::IdError(IDS_INTERNAL_ERROR);
    for (std::size_t i = 0; i < block.boundarySlots.size(); ++i) {
        CInterfaceNode& source = *block.boundarySlots[i].source;
        if (!source.fixed)
            source.p += block.boundary[i].p;
    }
}

namespace {

// The interior right-hand side from the boundary values, the interior solve,
// and the boundary rows' products.
void ApplyBlockRemainder(CSolverBlock& block)
{
    for (std::int32_t i = 0; i < block.interiorCount; ++i)
        block.interior[i].w = 0;
    ForEachPoolItem<CBoundaryCoupling>(block.boundaryToInterior, [&](CBoundaryCoupling& c) {
        c.other->w += c.a * c.boundary->w;
    });
    block.SolveInterior();
    ForEachPoolItem<CBoundaryCoupling>(block.boundaryToInterior, [&](CBoundaryCoupling& c) {
        c.boundary->p -= c.a * c.other->w;
    });
    ForEachPoolItem<CBoundaryCoupling>(block.boundaryToBoundary, [&](CBoundaryCoupling& c) {
        auto* other = static_cast<CEdgeNode*>(c.other);
        c.boundary->p += c.a * other->w;
        other->p += c.a * c.boundary->w;
    });
}

}  // namespace

// --- the iteration ---

void CScalarSolver::ApplyEdgeRemainder(CSolverEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    CSolverVertex* start = edge.StartVertex();
    CSolverVertex* end = edge.EndVertex();
    for (std::int32_t k = 0; k < n; ++k)
        edge.nodes[k].p = edge.nodes[k].dN * edge.nodes[k].w;
    // Segment i joins chain nodes i and i + 1 (0 the start vertex, n + 1 the
    // end vertex); its coupling lies in the edge for i = 0, else in inner
    // node i - 1.
    CInterfaceNode* prev = start;
    double c = edge.remainder;
    for (std::int32_t i = 0; i <= n; ++i) {
        CInterfaceNode* next = i < n ? static_cast<CInterfaceNode*>(&edge.nodes[i]) : end;
        if (c != 0.0) {
            prev->p += c * next->w;
            next->p += c * prev->w;
        }
        if (i < n)
            c = edge.nodes[i].cN;
        prev = next;
    }
}

void CScalarSolver::PreconditionAndApply(double& rho, double& s)
{
    ForEachTakingPart(Vertices(), Edges(), [](CInterfaceNode& node) { node.w = node.r; });
    SolveWithM();

    rho = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CInterfaceNode& node) { rho += node.r * node.w; });
    for (CSolverVertex& v : Vertices())
        if (v.vflags & CSolverVertex::Active)
            v.p = v.fixed ? 0.0 : v.dN * v.w;
    for (CSolverEdge& edge : Edges())
        if ((edge.flags & CSolverEdge::Active) && !(edge.flags & CSolverEdge::Prescribed))
            ApplyEdgeRemainder(edge);
    s = 0;
    if (rho == 0.0)
        return;
    ForEachActiveBlock(
        [](CSolverBlock& block) {
            GatherBlockValues(block);
            ApplyBlockRemainder(block);
        },
        [](CSolverBlock& block) { ScatterBlockValues(block); });
    SumGroupProducts();
    ForEachTakingPart(Vertices(), Edges(), [&](CInterfaceNode& node) { s += node.w * node.p; });
}

double CScalarSolver::InitialResidual()
{
    ForEachTakingPart(Vertices(), Edges(), [](CInterfaceNode& node) { node.p = node.r = node.rPrev = node.yPrev = 0; });
    ForEachActiveBlock(
        [](CSolverBlock& block) {
            GatherBlockValues(block);
            for (std::int32_t i = 0; i < block.interiorCount; ++i)
                block.interior[i].w = block.interior[i].b;
            block.SolveInterior();
            ForEachPoolItem<CBoundaryCoupling>(block.boundaryToInterior, [&](CBoundaryCoupling& c) {
                c.boundary->p -= c.a * c.other->w;
            });
        },
        [](CSolverBlock& block) { ScatterBlockValues(block); });
    SumGroupProducts();
    ForEachTakingPart(Vertices(), Edges(), [](CInterfaceNode& node) {
        node.b += node.p;
        node.r = node.b;
    });
    double rho = 0, s = 0;
    PreconditionAndApply(rho, s);
    if (rho == 0.0)
        return 0.0;
    double sum = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CInterfaceNode& node) {
        node.r = node.p;
        sum += node.r * node.r;
    });
    return sum;
}

double CScalarSolver::IterationStep(double& rhoPrev, double& qPrev)
{
    double rho = 0, s = 0;
    PreconditionAndApply(rho, s);
    if (rho == 0.0)
        return 0.0;
    const double e = qPrev != 0.0 ? rho * qPrev / rhoPrev : 0.0;
    const double q = s / rho + 1 - e;
    double sum = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CInterfaceNode& node) {
        const double y = node.b;
        const double r = node.r;
        node.b = y - (r - e * (y - node.yPrev)) / q;
        node.yPrev = y;
        node.r = r - (r + node.p - e * (r - node.rPrev)) / q;
        node.rPrev = r;
        sum += node.r * node.r;
    });
    rhoPrev = rho;
    qPrev = q;
    return sum;
}

void CScalarSolver::Iterate(int stagnationIterations)
{
    const int level = std::clamp(Settings().m_nPrecision, 0, 2);
    const double target = kIterationTargets[level];
    ShowStatus(IDS_ITERATIONS_IN_PROGRESS);
    SetProgress(0);
    m_nIterations = 0;
    const double r0 = InitialResidual();
    if (!std::isfinite(r0))
        Fail(IDS_ITERATION_NOT_FINITE);
    const double logTarget = std::log(target);
    CheckAbort();
    ShowStatus(IDS_ITERATION, 1);

    std::int64_t unknowns = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CInterfaceNode&) { ++unknowns; });
    const std::int64_t cap = std::max<std::int64_t>(kMinIterationCap, kIterationsPerUnknown * unknowns);

    if (r0 != 0.0) {
        double rhoPrev = 0, qPrev = 0;
        double lowest = 1.0;  // the ratio of the initial residual
        int lowestAt = 1;
        for (int k = 2;; ++k) {
            if (k - 1 > cap)
                Fail(IDS_ITERATION_NO_CONVERGENCE, static_cast<int>(cap));
            const double ratio = IterationStep(rhoPrev, qPrev) / r0;
            m_nIterations = k - 1;
            // A residual that is not a number would pass every test below.
            if (!std::isfinite(ratio))
                Fail(IDS_ITERATION_NOT_FINITE);
            double d = std::log(ratio) / logTarget;
            if (!(d >= 0.02))
                d = 0.02;
            d = std::min(d, 1.0);
            if (d >= 0.1)
                ShowStatus(IDS_ITERATION_ESTIMATED, k, static_cast<int>(k / d));
            else
                ShowStatus(IDS_ITERATION, k);
            SetProgress(static_cast<int>(std::lround(100 * d)));
            CheckAbort();
            if (ratio <= target)
                break;
            if (ratio < kStagnationDecrease * lowest) {
                lowest = ratio;
                lowestAt = k;
            } else if (k - lowestAt >= stagnationIterations) {
                Fail(IDS_ITERATION_STAGNATED, stagnationIterations);
            }
        }
    }
    SetProgress(100);
    ShowStatus(IDS_SAVING_SOLUTION);
}

// --- the solution body ---

void CScalarSolver::BackSubstitute(const std::function<void()>& interfaceDone,
                                   const std::function<void(CSolverBlock&)>& blockDone, bool checkAbort)
{
    // x = M^-1 y on the interface; fixed nodes hold their values already.
    ForEachTakingPart(Vertices(), Edges(), [](CInterfaceNode& node) { node.w = node.b; });
    for (CSolverEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            ForwardEdgeChain(edge);
    SumGroupValues();
    SolveMacroLevel();
    SpreadGroupValues();
    for (CSolverEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            BackEdgeChain(edge);
    if (interfaceDone)
        interfaceDone();
    ForEachActiveBlock(
        [](CSolverBlock& block) {
            GatherBlockValues(block);
            for (std::int32_t i = 0; i < block.interiorCount; ++i)
                block.interior[i].w = block.interior[i].b;
            ForEachPoolItem<CBoundaryCoupling>(block.boundaryToInterior, [&](CBoundaryCoupling& c) {
                c.other->w -= c.a * c.boundary->w;
            });
            block.SolveInterior();
        },
        [&](CSolverBlock& block) {
            if (checkAbort)
                CheckAbort();
            if (blockDone)
                blockDone(block);
        });
}

std::vector<CPointF> CScalarSolver::BodyNodePositions()
{
    std::vector<CPointF> out;
    for (const CSolverVertex& v : Vertices())
        if (v.vflags & CSolverVertex::Active)
            out.push_back({v.x, v.y});
    for (const CSolverEdge& e : Edges())
        if (e.flags & CSolverEdge::Active)
            for (std::int32_t k = 0; k < e.innerCount; ++k)
                out.push_back({e.nodes[k].x, e.nodes[k].y});
    for (const CSolverBlock& b : Blocks())
        if (b.flags & CSolverBlock::Active)
            for (std::int32_t i = 0; i < b.interiorCount; ++i)
                out.push_back({b.interior[i].x, b.interior[i].y});
    return out;
}

void CScalarSolver::WriteResults()
{
    fw::BinaryFile& file = *ResultsFile();
    fw::ArchiveWriter out;
    WriteResultsHeader(out, Settings().m_tStart);
    // The interiors are solved on the workers and written in block order.
    BackSubstitute(
        [&] {
            for (CSolverVertex& v : Vertices())
                if (v.vflags & CSolverVertex::Active)
                    out.F64(v.w);
            for (CSolverEdge& edge : Edges())
                if (edge.flags & CSolverEdge::Active)
                    for (std::int32_t k = 0; k < edge.innerCount; ++k)
                        out.F64(edge.nodes[k].w);
        },
        [&](CSolverBlock& block) {
            for (std::int32_t i = 0; i < block.interiorCount; ++i)
                out.F64(block.interior[i].w);
        });
    file.Seek(0);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}
