// The interface iteration of the stress solver and the displacement body of
// the results file: the conjugate-gradient iteration of the scalar solver
// (ScalarIteration.cpp) on pairs, with 2 by 2 blocks.
//
// Taking part: active vertices not fixed in both components and the inner
// nodes of active edges that do not prescribe both.  A node with one
// prescribed component takes part; its equation holds that component.
#include <algorithm>
#include <cmath>

#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/InterfaceIteration.h"
#include "solvers/ResultsFile.h"
#include "solvers/StressSolver.h"

namespace {

CPair2D Mul(const CGenTensor2D& c, const CPair2D& v) { return {c.m00 * v.x + c.m01 * v.y, c.m10 * v.x + c.m11 * v.y}; }
// One stored coupling serves both directions: the transpose carries it back from the far node,
// which keeps the operator symmetric.
CPair2D MulT(const CGenTensor2D& c, const CPair2D& v) { return {c.m00 * v.x + c.m10 * v.y, c.m01 * v.x + c.m11 * v.y}; }
CPair2D MulS(const CSymTensor2D& d, const CPair2D& v) { return {d.xx * v.x + d.xy * v.y, d.xy * v.x + d.yy * v.y}; }
void SubFrom(CPair2D& a, const CPair2D& b)
{
    a.x -= b.x;
    a.y -= b.y;
}
double Dot(const CPair2D& a, const CPair2D& b) { return a.x * b.x + a.y * b.y; }

template <class Fn> void ForEachTakingPart(std::span<CStressVertex> vertices, std::span<CStressEdge> edges, Fn&& fn)
{
    for (CStressVertex& v : vertices)
        if ((v.state & CStressVertex::Active) && !v.fixed)
            fn(static_cast<CStressEdgeNode&>(v));
    for (CStressEdge& edge : edges)
        if ((edge.flags & CStressEdge::Active) && !(edge.flags & CStressEdge::BothFixed))
            for (std::int32_t k = 0; k < edge.innerCount; ++k)
                fn(edge.nodes[k]);
}

// The same edge test as in ForEachTakingPart, so the chain solves change only inner nodes that
// take part.
bool ChainIsFactorised(const CStressEdge& edge)
{
    return (edge.flags & CStressEdge::Active) && !(edge.flags & CStressEdge::BothFixed);
}

// The vertex level that the coarse couplings moved into N: the condensed
// chain couplings, less the coarse couplings of the sides.
void ApplyCoarseRemainder(std::span<CStressEdge> edges)
{
    // This only adds to p, so it must run after PreconditionAndApply has set the vertices' p. Each
    // coupling is applied both ways.
    for (CStressEdge& edge : edges) {
        if (!ChainIsFactorised(edge))
            continue;
        CStressVertex* start = edge.StartVertex();
        CStressVertex* end = edge.EndVertex();
        AddTo(start->p, Mul(edge.remainder, end->w));
        AddTo(end->p, MulT(edge.remainder, start->w));
        for (int side = 0; side < 2; ++side) {
            CStressVertex* r = edge.coarseR[side];
            if (!r)
                continue;
            CStressVertex* p = side == 0 ? start : end;
            SubFrom(p->p, Mul(edge.coarse[side], r->w));
            SubFrom(r->p, MulT(edge.coarse[side], p->w));
        }
    }
}

}  // namespace

// Eliminates the inner nodes from start to end and takes their share off the two end vertices. cM
// and s already include the inverse pivot, so the next node needs the unscaled g. In one
// component, with w = 4, 3, cM = 0.5 and diagonal = 0.25 at the first node, g is 4, then 3 - 0.5 *
// 4 = 1, and the first w becomes 1 only afterwards.
void CStressSolver::ForwardEdgeChain(CStressEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    if (n == 0)
        return;
    CPair2D g{};
    CPair2D startLoss{};
    for (std::int32_t i = 0; i < n; ++i) {
        CStressEdgeNode& node = edge.nodes[i];
        g = node.w;
        if (i > 0)
            SubFrom(g, MulT(edge.nodes[i - 1].cM, edge.nodes[i - 1].w));
        AddTo(startLoss, Mul(node.s, g));
        // Keep the reduced value until the next node has used it.
        node.w = g;
        if (i > 0)
            edge.nodes[i - 1].w = MulS(edge.nodes[i - 1].diagonal, edge.nodes[i - 1].w);
    }
    SubFrom(edge.StartVertex()->w, startLoss);
    SubFrom(edge.EndVertex()->w, MulT(edge.nodes[n - 1].cM, g));
    edge.nodes[n - 1].w = MulS(edge.nodes[n - 1].diagonal, g);
}

// Needs the scaled values ForwardEdgeChain left in w and the solved values of both end vertices.
// It runs backwards because each node uses the final value of the next one.
void CStressSolver::BackEdgeChain(CStressEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    if (n == 0)
        return;
    const CPair2D wStart = edge.StartVertex()->w;
    CPair2D wNext = edge.EndVertex()->w;
    for (std::int32_t i = n - 1; i >= 0; --i) {
        CStressEdgeNode& node = edge.nodes[i];
        SubFrom(node.w, MulT(node.s, wStart));
        SubFrom(node.w, Mul(node.cM, wNext));
        wNext = node.w;
    }
}

// Solves M w = w in place. All chains must be condensed before the vertex level is solved, since
// several edges may change the same vertex, and no chain can be expanded until its end vertices
// are known.
void CStressSolver::SolveWithM()
{
    for (CStressEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            ForwardEdgeChain(edge);
    SolveMacroLevel();
    for (CStressEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            BackEdgeChain(edge);
}

// Sets p on the inner nodes but adds to it on the end vertices, whose p must be set before. An
// edge with n inner nodes has n + 1 links: for n = 2, edge.cN joins the start to node 0,
// nodes[0].cN joins nodes 0 and 1, and nodes[1].cN joins node 1 to the end.
void CStressSolver::ApplyEdgeRemainder(CStressEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    for (std::int32_t k = 0; k < n; ++k)
        edge.nodes[k].p = MulS(edge.nodes[k].dN, edge.nodes[k].w);
    CStressEdgeNode* prev = edge.StartVertex();
    const CGenTensor2D* c = &edge.cN;
    for (std::int32_t i = 0; i <= n; ++i) {
        CStressEdgeNode* next = i < n ? &edge.nodes[i] : static_cast<CStressEdgeNode*>(edge.EndVertex());
        AddTo(prev->p, Mul(*c, next->w));
        AddTo(next->p, MulT(*c, prev->w));
        if (i < n)
            c = &edge.nodes[i].cN;
        prev = next;
    }
}

// Splits the operator as A = M + N: w solves M w = r, p becomes N w, rho is (r, w) and s is (w, N
// w). A w is then r + p, so A is never applied as a whole.
void CStressSolver::PreconditionAndApply(double& rho, double& s)
{
    ForEachTakingPart(Vertices(), Edges(), [](CStressEdgeNode& node) { node.w = node.r; });
    SolveWithM();
    rho = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CStressEdgeNode& node) { rho += Dot(node.r, node.w); });
    for (CStressVertex& v : Vertices())
        if (v.state & CStressVertex::Active)
            v.p = v.fixed ? CPair2D{} : MulS(v.dN, v.w);
    for (CStressEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            ApplyEdgeRemainder(edge);
    if (CoarseCouplingsUsed())
        ApplyCoarseRemainder(Edges());
    s = 0;
    // p lacks the block part here, so callers must test rho before they use p.
    if (rho == 0.0)
        return;
    ForEachActiveBlock(
        [](CStressBlock& block) {
            GatherBlockValues(block);
            ApplyBlockRemainder(block);
        },
        [](CStressBlock& block) { ScatterBlockValues(block); });
    ForEachTakingPart(Vertices(), Edges(), [&](CStressEdgeNode& node) { s += Dot(node.w, node.p); });
}

// Starts from the solution of M x = b. Its residual A x - b is then just N x, which
// PreconditionAndApply leaves in p. Before that, p serves to collect the blocks' right-hand sides,
// which are added to b. The result is the squared norm.
double CStressSolver::InitialResidual()
{
    ForEachTakingPart(Vertices(), Edges(), [](CStressEdgeNode& node) { node.p = node.r = node.rPrev = node.yPrev = {}; });
    ForEachActiveBlock([](CStressBlock& block) { ApplyBlockRightHandSide(block); },
                       [](CStressBlock& block) { ScatterBlockValues(block); });
    ForEachTakingPart(Vertices(), Edges(), [](CStressEdgeNode& node) {
        AddTo(node.b, node.p);
        node.r = node.b;
    });
    double rho = 0, s = 0;
    PreconditionAndApply(rho, s);
    if (rho == 0.0)
        return 0.0;
    double sum = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CStressEdgeNode& node) {
        node.r = node.p;
        sum += Dot(node.r, node.r);
    });
    return sum;
}

// A three-term step in which b holds y = M x, not the displacements, so x itself is not needed
// until WriteResults. The residual changes by A w = r + p, and the old y and r are saved because
// both updates use current and previous values.
double CStressSolver::IterationStep(double& rhoPrev, double& qPrev)
{
    double rho = 0, s = 0;
    PreconditionAndApply(rho, s);
    if (rho == 0.0)
        return 0.0;
    // qPrev is 0 only before the first step, where there is no earlier direction. With rho = 4 and
    // s = 2, q = 1.5; if rho = 1 and s = 1 follow, e = 1 * 1.5 / 4 = 0.375 and q = 1.625.
    const double e = qPrev != 0.0 ? rho * qPrev / rhoPrev : 0.0;
    const double q = s / rho + 1 - e;
    double sum = 0;
    ForEachTakingPart(Vertices(), Edges(), [&](CStressEdgeNode& node) {
        const CPair2D y = node.b;
        const CPair2D r = node.r;
        node.b = {y.x - (r.x - e * (y.x - node.yPrev.x)) / q, y.y - (r.y - e * (y.y - node.yPrev.y)) / q};
        node.yPrev = y;
        node.r = {r.x - (r.x + node.p.x - e * (r.x - node.rPrev.x)) / q,
                  r.y - (r.y + node.p.y - e * (r.y - node.rPrev.y)) / q};
        node.rPrev = r;
        sum += Dot(node.r, node.r);
    });
    rhoPrev = rho;
    qPrev = q;
    return sum;
}

void CStressSolver::Iterate()
{
    // Two unknowns per node; no stagnation rule.
    std::int64_t unknowns = 0;
    // A node with one prescribed component still counts as two, since its equation for that
    // component stays in the system.
    ForEachTakingPart(Vertices(), Edges(), [&](CStressEdgeNode&) { unknowns += 2; });
    double rhoPrev = 0, qPrev = 0;
    RunInterfaceIteration(
        *this, unknowns, 0, m_nIterations, [&] { return InitialResidual(); },
        [&] { return IterationStep(rhoPrev, qPrev); });
}

// Must keep the node order of WriteResults: vertices, edge inner nodes, block interiors.
std::vector<CPointF> CStressSolver::BodyNodePositions()
{
    std::vector<CPointF> out;
    for (const CStressVertex& v : Vertices())
        if (v.state & CStressVertex::Active)
            out.push_back({v.x, v.y});
    for (const CStressEdge& e : Edges())
        if ((e.flags & CStressEdge::Active) && e.nodes)
            for (std::int32_t k = 0; k < e.innerCount; ++k)
                out.push_back({e.nodes[k].x, e.nodes[k].y});
    for (const CStressBlock& b : Blocks())
        if ((b.flags & CStressBlock::Active) && b.interior)
            for (std::int32_t i = 0; i < b.interiorCount; ++i)
                out.push_back({b.interior[i].x, b.interior[i].y});
    return out;
}

void CStressSolver::WriteResults()
{
    fw::BinaryFile& file = *ResultsFile();
    fw::ArchiveWriter out;
    WriteResultsHeader(out, Settings().m_tStart);
    auto pair = [&](const CPair2D& w) {
        out.F64(w.x);
        out.F64(w.y);
    };

    // The iteration leaves M x in b, so one more solve with M gives the displacements. It follows
    // SolveWithM, but expands each chain just before writing it.
    ForEachTakingPart(Vertices(), Edges(), [](CStressEdgeNode& node) { node.w = node.b; });
    for (CStressEdge& edge : Edges())
        if (ChainIsFactorised(edge))
            ForwardEdgeChain(edge);
    SolveMacroLevel();
    for (CStressVertex& v : Vertices())
        if (v.state & CStressVertex::Active)
            pair(v.w);
    for (CStressEdge& edge : Edges()) {
        if (!(edge.flags & CStressEdge::Active))
            continue;
        if (ChainIsFactorised(edge))
            BackEdgeChain(edge);
        // Edges with both components prescribed are written too, with the w their nodes already
        // hold.
        for (std::int32_t k = 0; k < edge.innerCount; ++k)
            pair(edge.nodes[k].w);
    }
    // The interiors are solved on the workers and written in block order.
    ForEachActiveBlock([](CStressBlock& block) { SolveBlockInterior(block); },
                       [&](CStressBlock& block) {
                           CheckAbort();
                           for (std::int32_t i = 0; i < block.interiorCount; ++i)
                               pair(block.interior[i].w);
                       });
    // The body is gathered in memory and written in one piece, after the last abort check.
    file.Seek(0);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}
