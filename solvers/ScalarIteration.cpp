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
#include "solvers/InterfaceIteration.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarSolver.h"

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
        [](CSolverBlock& block) { ApplyBlockRightHandSide(block); },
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
    std::int64_t unknowns = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CInterfaceNode&) { ++unknowns; });
    double rhoPrev = 0, qPrev = 0;
    RunInterfaceIteration(
        *this, unknowns, stagnationIterations, m_nIterations, [&] { return InitialResidual(); },
        [&] { return IterationStep(rhoPrev, qPrev); });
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
        [](CSolverBlock& block) { SolveBlockInterior(block); },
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
    fw::ArchiveWriter header;
    WriteResultsHeader(header, Settings().m_tStart);
    std::size_t values = 0;
    for (const CSolverVertex& v : Vertices())
        values += (v.vflags & CSolverVertex::Active) ? 1 : 0;
    for (const CSolverEdge& edge : Edges())
        if (edge.flags & CSolverEdge::Active)
            values += static_cast<std::size_t>(edge.innerCount);
    for (const CSolverBlock& block : Blocks())
        if (block.flags & CSolverBlock::Active)
            values += static_cast<std::size_t>(block.interiorCount);
    CResultsBody body(header.Data().size() + 8 * values);
    CResultsBody::Cursor out(body, 0);
    out.Bytes(header);
    // The interiors are solved on the workers and stored in block order.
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
    out.CheckEnd();
    file.Seek(0);
    file.Write(body.Data(), body.Size());
    file.Flush();
}
