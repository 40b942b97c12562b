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

// Sweeps over many interface nodes (or edges) run on the workers in chunks
// of this many items.
constexpr std::size_t kNodeChunk = 2048;
constexpr std::size_t kEdgeChunk = 512;

// work(begin, end) for the chunks of items 0 .. count - 1 on the stage's
// workers, in any order, and finish(begin, end) on this thread in ascending
// order once the chunk's work has ended.
template <class Work, class Finish>
void SweepInChunks(CSolverStage& stage, std::size_t count, std::size_t chunk, Work&& work, Finish&& finish)
{
    CWorkerPool::Loop loop;
    loop.work = [&](std::size_t i, int) { work(i * chunk, std::min(count, (i + 1) * chunk)); };
    loop.finish = [&](std::size_t i) { finish(i * chunk, std::min(count, (i + 1) * chunk)); };
    stage.RunLoop((count + chunk - 1) / chunk, std::move(loop));
}

// fn(node) for every node of `nodes`, on the workers.
template <class Fn> void UpdateNodes(CSolverStage& stage, const std::vector<CInterfaceNode*>& nodes, Fn&& fn)
{
    SweepInChunks(
        stage, nodes.size(), kNodeChunk,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                fn(*nodes[i]);
        },
        [](std::size_t, std::size_t) {});
}

// The sum of term(node) (which may update the node first) over `nodes`,
// added in their order whatever the number of workers: the workers keep
// each node's term in `terms`, and this thread adds each chunk's in turn.
template <class Term>
double SumOverNodes(CSolverStage& stage, const std::vector<CInterfaceNode*>& nodes, std::vector<double>& terms,
                    Term&& term)
{
    double sum = 0;
    SweepInChunks(
        stage, nodes.size(), kNodeChunk,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                terms[i] = term(*nodes[i]);
        },
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                sum += terms[i];
        });
    return sum;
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

void CScalarSolver::ForwardEdgeChain(CSolverEdge& edge, double& startLoss, double& endLoss)
{
    const std::int32_t n = edge.innerCount;
    double g = 0;
    startLoss = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        CEdgeNode& node = edge.nodes[i];
        g = i == 0 ? node.w : node.w - edge.nodes[i - 1].cM * g;
        startLoss += node.s * g;
        node.w = g * node.diagonal;  // diagonal holds 1/d after the factorisation
    }
    endLoss = edge.nodes[n - 1].cM * g;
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
    // The chains run on the workers; what they take from their end vertices
    // is taken here, in edge order.
    std::span<CSolverEdge> edges = Edges();
    m_edgeLosses.resize(2 * edges.size());
    SweepInChunks(
        *this, edges.size(), kEdgeChunk,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (ChainIsFactorised(edges[i]) && edges[i].innerCount > 0)
                    ForwardEdgeChain(edges[i], m_edgeLosses[2 * i], m_edgeLosses[2 * i + 1]);
        },
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (ChainIsFactorised(edges[i]) && edges[i].innerCount > 0) {
                    edges[i].StartVertex()->w -= m_edgeLosses[2 * i];
                    edges[i].EndVertex()->w -= m_edgeLosses[2 * i + 1];
                }
        });
    SumGroupValues();
    SolveMacroLevel();
    SpreadGroupValues();
    SweepInChunks(
        *this, edges.size(), kEdgeChunk,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (ChainIsFactorised(edges[i]))
                    BackEdgeChain(edges[i]);
        },
        [](std::size_t, std::size_t) {});
}

// --- one block's part of N ---

// --- the iteration ---

// Segment i of an edge joins chain nodes i and i + 1 (0 the start vertex,
// n + 1 the end vertex); its coupling lies in the edge for i = 0, else in
// inner node i - 1.

void CScalarSolver::ApplyEdgeRemainder(CSolverEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    CSolverVertex* start = edge.StartVertex();
    CSolverVertex* end = edge.EndVertex();
    for (std::int32_t k = 0; k < n; ++k)
        edge.nodes[k].p = edge.nodes[k].dN * edge.nodes[k].w;
    CInterfaceNode* prev = start;
    double c = edge.remainder;
    for (std::int32_t i = 0; i <= n; ++i) {
        CInterfaceNode* next = i < n ? static_cast<CInterfaceNode*>(&edge.nodes[i]) : end;
        if (c != 0.0) {
            if (prev != start)
                prev->p += c * next->w;
            if (next != end)
                next->p += c * prev->w;
        }
        if (i < n)
            c = edge.nodes[i].cN;
        prev = next;
    }
}

void CScalarSolver::AddEdgeRemainderAtEnds(CSolverEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    CSolverVertex* start = edge.StartVertex();
    CSolverVertex* end = edge.EndVertex();
    const double first = edge.remainder;
    if (first != 0.0)
        start->p += first * (n > 0 ? edge.nodes[0].w : end->w);
    const double last = n > 0 ? edge.nodes[n - 1].cN : edge.remainder;
    if (last != 0.0)
        end->p += last * (n > 0 ? edge.nodes[n - 1].w : start->w);
}

void CScalarSolver::PreconditionAndApply(double& rho, double& s)
{
    UpdateNodes(*this, m_takingPart, [](CInterfaceNode& node) { node.w = node.r; });
    SolveWithM();

    rho = SumOverNodes(*this, m_takingPart, m_terms, [](CInterfaceNode& node) { return node.r * node.w; });
    std::span<CSolverVertex> vertices = Vertices();
    SweepInChunks(
        *this, vertices.size(), kNodeChunk,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (vertices[i].vflags & CSolverVertex::Active)
                    vertices[i].p = vertices[i].fixed ? 0.0 : vertices[i].dN * vertices[i].w;
        },
        [](std::size_t, std::size_t) {});
    // The edges' inner nodes on the workers; what they add into their end
    // vertices is added here, in edge order.
    std::span<CSolverEdge> edges = Edges();
    auto takesPart = [](const CSolverEdge& edge) {
        return (edge.flags & CSolverEdge::Active) && !(edge.flags & CSolverEdge::Prescribed);
    };
    SweepInChunks(
        *this, edges.size(), kEdgeChunk,
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (takesPart(edges[i]))
                    ApplyEdgeRemainder(edges[i]);
        },
        [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                if (takesPart(edges[i]))
                    AddEdgeRemainderAtEnds(edges[i]);
        });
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
    s = SumOverNodes(*this, m_takingPart, m_terms, [](CInterfaceNode& node) { return node.w * node.p; });
}

double CScalarSolver::InitialResidual()
{
    m_takingPart.clear();
    ForEachTakingPart(Vertices(), Edges(), [&](CInterfaceNode& node) { m_takingPart.push_back(&node); });
    m_terms.assign(m_takingPart.size(), 0.0);
    UpdateNodes(*this, m_takingPart, [](CInterfaceNode& node) { node.p = node.r = node.rPrev = node.yPrev = 0; });
    ForEachActiveBlock(
        [](CSolverBlock& block) { ApplyBlockRightHandSide(block); },
        [](CSolverBlock& block) { ScatterBlockValues(block); });
    SumGroupProducts();
    UpdateNodes(*this, m_takingPart, [](CInterfaceNode& node) {
        node.b += node.p;
        node.r = node.b;
    });
    double rho = 0, s = 0;
    PreconditionAndApply(rho, s);
    if (rho == 0.0)
        return 0.0;
    return SumOverNodes(*this, m_takingPart, m_terms, [](CInterfaceNode& node) {
        node.r = node.p;
        return node.r * node.r;
    });
}

double CScalarSolver::IterationStep(double& rhoPrev, double& qPrev)
{
    double rho = 0, s = 0;
    PreconditionAndApply(rho, s);
    if (rho == 0.0)
        return 0.0;
    const double e = qPrev != 0.0 ? rho * qPrev / rhoPrev : 0.0;
    const double q = s / rho + 1 - e;
    const double sum = SumOverNodes(*this, m_takingPart, m_terms, [e, q](CInterfaceNode& node) {
        const double y = node.b;
        const double r = node.r;
        node.b = y - (r - e * (y - node.yPrev)) / q;
        node.yPrev = y;
        node.r = r - (r + node.p - e * (r - node.rPrev)) / q;
        node.rPrev = r;
        return node.r * node.r;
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
    SolveWithM();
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
