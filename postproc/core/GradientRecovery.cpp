/*
 * Fits gradients in two stages, because the ring of neighbours of a boundary node is split between
 * blocks. RecoverNodeGradients solves the inner nodes and the interface edge nodes of one block at
 * once, and leaves the sums of its start vertices and plain edge nodes in GradientWork. Once the
 * blocks have added their shares, RecoverVertexGradients joins those sums, solves them and writes
 * the results into the side sectors and edge node records. MakeGradientWork must size the store
 * first, and a block must be handled while m_pBoundaryNodes holds its own boundary.
 */
#include "postproc/core/GradientRecovery.h"

#include <cmath>

namespace {

// A missing block counts as inactive, so a side without a block can close a sector just as an
// inactive one does.
bool IsActive(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }
bool IsInterface(const CResultSide* s) { return (s->edge->flags & CResultEdge::Interface) != 0; }

// Sums over separate parts of a ring may be added before solving; finished gradients could not be
// joined this way.
void Add(CGradientSums& to, const CGradientSums& from)
{
    for (std::size_t i = 0; i < to.size(); ++i)
        to[i] += from[i];
}

void Store(float* out, const std::array<float, 3>& g)
{
    out[0] = g[0];
    out[1] = g[1];
    out[2] = g[2];
}

// Electrostatics: value at f[0], field vector at f[1], f[2], gradient at f[3..5];
// the sector floats start at 1, so the gradient is sector[2..4].
constexpr int kGradient = 2;

}  // namespace

CGradientSums LeastSquaresRingSums2(const CResultNode& node, int nodeFloats)
{
    CGradientSums s{};
    const CResultMeshSide* first = node.incident;
    if (!first)
        return s;
    const double ex = node.f[nodeFloats], ey = node.f[nodeFloats + 1];
    const CResultMeshSide* h = first;
    int steps = 0;
    // The ring may be closed or open: the walk ends back at the first entry or at a null link, and
    // after 4096 entries if neither comes.
    do {
        if (const CResultNode* q = h->end) {
            const double dx = static_cast<double>(q->x) - node.x;
            const double dy = static_cast<double>(q->y) - node.y;
            const double l2 = dx * dx + dy * dy;
            if (l2 > 0.0) {
                // The divisor is |d|^3: at distance 2, l2 is 4 and the weight is 1/8.
                const double w = 1.0 / (l2 * std::sqrt(l2));
                const double dex = q->f[nodeFloats] - ex;
                const double dey = q->f[nodeFloats + 1] - ey;
                s[0] += w * dx * dx;
                s[1] += w * dy * dy;
                s[2] += w * dx * dy;
                s[3] += w * dex * dx;
                s[4] += w * dex * dy;
                s[5] += w * dey * dx;
                s[6] += w * dey * dy;
            }
        }
        h = h->next;
    } while (h && h != first && ++steps < 4096);
    return s;
}

std::array<float, 3> SolveGradient2x2(const CGradientSums& s, double unitsPerMetre)
{
    // The limit below is relative to s[0] * s[1], so the scale of the mesh does not matter. As a
    // negated comparison it also catches NaN and the zero sums of a node without neighbours.
    const double det = s[0] * s[1] - s[2] * s[2];
    // Collinear neighbours: the normal matrix is singular (up to rounding).
    if (!(std::abs(det) > 1e-12 * s[0] * s[1]) || !std::isfinite(det))
        return {0.0f, 0.0f, 0.0f};
    // Dividing by det / unitsPerMetre turns a slope per model unit into one per metre: with 1000
    // units per metre, 2 becomes 2000.
    const double h = det / unitsPerMetre;
    const double gxx = (s[3] * s[1] - s[4] * s[2]) / h;
    const double gyy = (s[0] * s[6] - s[2] * s[5]) / h;
    // The mean of dEx/dy and dEy/dx, which the fit finds independently; hence the factor 2.
    const double gxy = (s[4] * s[0] + s[1] * s[5] - s[2] * (s[3] + s[6])) / (2.0 * h);
    return {static_cast<float>(gxx), static_cast<float>(gyy), static_cast<float>(gxy)};
}

std::unique_ptr<ShowDoc::GradientWork> MakeGradientWork(const ShowDoc& doc)
{
    auto work = std::make_unique<ShowDoc::GradientWork>();
    // Sides that no block fills keep zero sums, which add nothing to their sector later.
    work->sides.assign(2 * static_cast<std::size_t>(doc.EdgeCount()), CGradientSums{});
    work->edgeNodes.resize(static_cast<std::size_t>(doc.EdgeCount()));
    for (int i = 0; i < doc.EdgeCount(); ++i)
        work->edgeNodes[static_cast<std::size_t>(i)].assign(
            static_cast<std::size_t>(doc.Edges()[static_cast<std::size_t>(i)].nodeCount), CGradientSums{});
    return work;
}

void ShowDoc::RecoverNodeGradients(CResultBlock& block, GradientWork& work)
{
    const int k = m_family.NodeFloats();
    for (CResultNode& node : block.inner)
        Store(node.f + k + kGradient, SolveGradient2x2(LeastSquaresRingSums2(node, k), m_dUnitsPerMetre));
    if (!block.start || block.meshEdges.empty())
        return;
    // The boundary as LayBoundary left it in the buffer.
    std::size_t pos = 0;
    CResultSide* s = block.start;
    int steps = 0;
    do {
        CResultEdge& edge = *s->edge;
        const std::size_t edgeIndex = static_cast<std::size_t>(&edge - &m_pEdges[0]);
        if (pos + 1 + static_cast<std::size_t>(edge.nodeCount) > m_pBoundaryNodes.size())
            return;
        work.sides[2 * edgeIndex + s->side] = LeastSquaresRingSums2(m_pBoundaryNodes[pos], k);
        for (int j = 0; j < edge.nodeCount; ++j) {
            const CGradientSums sums = LeastSquaresRingSums2(m_pBoundaryNodes[pos + 1 + static_cast<std::size_t>(j)], k);
            if (edge.flags & CResultEdge::Interface) {
                CResultEdgeNode& node = edge.Node(j);
                // The second record starts directly with the sector floats, without a node value
                // ahead of them, so k is left out there.
                float* out = s->side == 0 ? node.f + k + kGradient : node.second + kGradient;
                Store(out, SolveGradient2x2(sums, m_dUnitsPerMetre));
            } else {
                Add(work.edgeNodes[edgeIndex][static_cast<std::size_t>(j)], sums);
            }
        }
        // The buffer holds a side's start vertex followed by the edge's inner nodes, so pos must
        // advance in step with the walk.
        pos += 1 + static_cast<std::size_t>(edge.nodeCount);
        s = Twin(s)->next;
    } while (s != block.start && ++steps <= 2 * m_nEdges);
}

void ShowDoc::RecoverVertexGradients(GradientWork& work)
{
    const int k = m_family.NodeFloats();
    auto sideIndex = [&](const CResultSide* s) {
        return 2 * static_cast<std::size_t>(s->edge - &m_pEdges[0]) + s->side;
    };
    // One run of sides of a sector: its sums added, solved, stored on every side.
    std::vector<CResultSide*> run;
    auto finish = [&]() {
        CGradientSums sums{};
        for (CResultSide* side : run)
            Add(sums, work.sides[sideIndex(side)]);
        const std::array<float, 3> g = SolveGradient2x2(sums, m_dUnitsPerMetre);
        for (CResultSide* side : run)
            Store(side->sector + kGradient, g);
        run.clear();
    };
    for (CResultVertex& v : m_pVertices) {
        if (!(v.flags & CResultVertex::Active) || !v.side)
            continue;
        if (!(v.flags & CResultVertex::SeveralSectors)) {
            CResultSide* s = v.side;
            do {
                run.push_back(s);
                s = s->next;
            } while (s != v.side);
            finish();
            continue;
        }
        // The sector rule of the results records.
        CResultSide* start = v.side;
        // Starting on an interface keeps the start of the walk from cutting a sector in two; the
        // search relies on the vertex having such a side.
        while (!IsInterface(start))
            start = start->next;
        bool inactiveMet = false;
        CResultSide* s = start;
        for (int steps = 0; steps <= 2 * m_nEdges; ++steps) {
            // Stepping first puts start last in its run: with sides 0 to 3 and interfaces at 0 and
            // 2, the runs are {1, 2} and {3, 0}.
            s = s->next;
            run.push_back(s);
            if (s == start) {
                finish();
                break;
            }
            if (IsInterface(s)) {
                finish();
            } else if (!inactiveMet && !IsActive(s->block)) {
                inactiveMet = true;
                finish();
            }
        }
        run.clear();
    }
    // Inner nodes shared by the blocks on both sides of an edge; then the end
    // copies take the records of their sides.
    for (int i = 0; i < m_nEdges; ++i) {
        CResultEdge& edge = *EdgeAt(i);
        if (!(edge.flags & CResultEdge::Active) || !edge.HasNodes())
            continue;
        if (!(edge.flags & CResultEdge::Interface))
            for (int j = 0; j < edge.nodeCount; ++j) {
                const std::array<float, 3> g =
                    SolveGradient2x2(work.edgeNodes[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], m_dUnitsPerMetre);
                Store(edge.Node(j).f + k + kGradient, g);
                Store(edge.Node(j).second + kGradient, g);
            }
        // An end copy takes the sector on its own face of the edge, and the faces swap roles at
        // the far end. The vertex loop must have filled the sectors before this.
        Store(edge.Node(-1).f + k + kGradient, {edge.side[0].sector[2], edge.side[0].sector[3], edge.side[0].sector[4]});
        const CResultSide* after0 = edge.side[0].next;
        Store(edge.Node(-1).second + kGradient, {after0->sector[2], after0->sector[3], after0->sector[4]});
        const CResultSide* after1 = edge.side[1].next;
        Store(edge.Node(edge.nodeCount).f + k + kGradient, {after1->sector[2], after1->sector[3], after1->sector[4]});
        Store(edge.Node(edge.nodeCount).second + kGradient,
              {edge.side[1].sector[2], edge.side[1].sector[3], edge.side[1].sector[4]});
    }
}
