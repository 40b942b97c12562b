// The coarse couplings of plane stress problems: the vertex level of the
// interface preconditioner M is made of a scaled linear-triangle stiffness
// for every corner of a block boundary (the triangle of the two boundary
// edges that meet there) instead of the edge chains condensed onto their
// vertices.  Whatever M gains, the remainder N loses, so the interface
// operator M + N and the solution stay as they are; only the number of
// iterations changes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "solvers/StressSolver.h"

namespace {

CGenTensor2D& operator+=(CGenTensor2D& a, const CGenTensor2D& b)
{
    a.m00 += b.m00;
    a.m01 += b.m01;
    a.m10 += b.m10;
    a.m11 += b.m11;
    return a;
}
CGenTensor2D& operator-=(CGenTensor2D& a, const CGenTensor2D& b)
{
    a.m00 -= b.m00;
    a.m01 -= b.m01;
    a.m10 -= b.m10;
    a.m11 -= b.m11;
    return a;
}

// The side's coarse triangle: P the vertex the side leaves, Q the one it
// reaches, R the next corner along the boundary of the side's block, and the
// edge from Q to R.
struct CoarseTriangle {
    CStressVertex* p = nullptr;
    CStressVertex* q = nullptr;
    CStressVertex* r = nullptr;
    CStressEdge* qr = nullptr;
};

CoarseTriangle TriangleOf(CStressEdge& edge, int side)
{
    CStressHalfSide* s = &edge.side[side];
    CStressHalfSide* next = Twin(s)->next;  // the boundary goes on from the far end
    return {Origin(s), s->end, next->end, next->edge};
}

bool HasActiveBlock(const CStressHalfSide& s) { return s.block && (s.block->flags & CStressBlock::Active); }

// A corner whose boundary turns by less than about 11 degrees
// (|cross| / |P - R|^2 below this) is nearly straight.
constexpr float kStraightCorner = 0.05f;
// The smallest area measure of a coarse triangle, relative to |P - R|^2
// (about that of a right-angled corner).  A sliver of a nearly straight
// corner (a T-junction whose coordinates are off by rounding, a boundary
// drawn as short lines) would otherwise get a stiffness up to a million
// times a normal corner's and spoil the preconditioner.
constexpr float kAreaFloor = 0.5f;

// The edge vectors opposite the corners P, Q, R of a triangle, and
// |cross| / |P - R|^2 (0 for a straight corner at Q).
struct CornerShape {
    CPointF e[3];
    float cross = 0;
    float l2 = 0;
    float Ratio() const { return l2 > 0 ? std::abs(cross) / l2 : 0.0f; }
};

CornerShape ShapeOf(const CoarseTriangle& t)
{
    CornerShape c;
    c.e[0] = {t.r->x - t.q->x, t.r->y - t.q->y};
    c.e[1] = {t.p->x - t.r->x, t.p->y - t.r->y};
    c.e[2] = {t.q->x - t.p->x, t.q->y - t.p->y};
    c.cross = c.e[0].x * c.e[1].y - c.e[0].y * c.e[1].x;
    c.l2 = c.e[1].x * c.e[1].x + c.e[1].y * c.e[1].y;
    return c;
}

// Adds `k` (rows at a, columns at b) to the chain coupling of `edge` and
// takes it from its remainder, oriented to the edge.
void MoveIntoM(CStressEdge& edge, const CStressVertex* a, const CGenTensor2D& k)
{
    const CGenTensor2D oriented = a == edge.StartVertex() ? k : CBlock2Values::Transpose(k);
    edge.cM += oriented;
    edge.remainder -= oriented;
}

}  // namespace

void CStressSolver::BuildCoarseCouplings()
{
    m_bCoarseUsed = false;
    // A side without a triangle (a block bounded by two edges) would leave
    // its corners without stiffness in M: keep the condensed chains then.
    // So too when a vertex is a corner of no block (every triangle with its
    // corner there is nearly straight, as along a boundary drawn as many
    // short lines): triangles of points on a smooth boundary describe no
    // block, and the condensed chains serve such models far better.
    std::vector<std::uint8_t> cornerKind(static_cast<std::size_t>(m_nVertices), 0);  // 1 nearly straight, 2 a real corner
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if (!(edge.flags & CStressEdge::Active) || (edge.flags & CStressEdge::BothFixed))
            continue;
        for (int side = 0; side < 2; ++side)
            if (HasActiveBlock(edge.side[side])) {
                const CoarseTriangle t = TriangleOf(edge, side);
                if (t.r == t.p || t.r == t.q)
                    return;
                std::uint8_t& at = cornerKind[static_cast<std::size_t>(t.q - m_vertices.get())];
                at = std::max<std::uint8_t>(at, ShapeOf(t).Ratio() < kStraightCorner ? 1 : 2);
            }
    }
    if (std::find(cornerKind.begin(), cornerKind.end(), std::uint8_t{1}) != cornerKind.end())
        return;
    m_bCoarseUsed = true;

    // 1, 2. The vertex level as the chains left it goes to N.
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CStressVertex& v = m_vertices[i];
        if (!(v.state & CStressVertex::Active))
            continue;
        v.dN.xx += v.diagonal.xx;
        v.dN.yy += v.diagonal.yy;
        v.dN.xy += v.diagonal.xy;
        v.diagonal = {};
    }
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if (!(edge.flags & CStressEdge::Active))
            continue;
        edge.remainder = edge.cM;
        edge.cM = {};
        edge.coarseR[0] = edge.coarseR[1] = nullptr;
        edge.coarse[0] = edge.coarse[1] = {};
    }

    // 3 to 5. The coarse triangles.
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if (!(edge.flags & CStressEdge::Active) || (edge.flags & CStressEdge::BothFixed))
            continue;
        for (int side = 0; side < 2; ++side) {
            if (!HasActiveBlock(edge.side[side]))
                continue;
            const CStressBlock& block = *edge.side[side].block;
            const CoarseTriangle t = TriangleOf(edge, side);
            const CElasticMatrix d = ElasticMatrix(block.property->elastic, SettingKind());
            CStressVertex* corner[3] = {t.p, t.q, t.r};
            const CornerShape shape = ShapeOf(t);
            const CPointF* e = shape.e;
            const float a = std::max(std::abs(shape.cross), kAreaFloor * shape.l2);
            const int n = edge.innerCount + 2 + t.qr->innerCount;
            const double sigma = 1.0 / (3.0 * n * a);
            for (int pair = 0; pair < 3; ++pair) {
                const int ki = pair, ji = (pair + 1) % 3;
                const CPointF& ek = e[ki];
                const CPointF& ej = e[ji];
                const CGenTensor2D k{sigma * (d.d11 * ek.y * ej.y + d.g * ek.x * ej.x),
                                     -sigma * (d.d12 * ek.y * ej.x + d.g * ek.x * ej.y),
                                     -sigma * (d.d12 * ek.x * ej.y + d.g * ek.y * ej.x),
                                     sigma * (d.d22 * ek.x * ej.x + d.g * ek.y * ej.y)};
                CStressVertex* vk = corner[ki];
                CStressVertex* vj = corner[ji];
                vk->diagonal.xx -= k.m00;
                vk->diagonal.yy -= k.m11;
                vk->diagonal.xy -= k.m01;
                vj->diagonal.xx -= k.m00;
                vj->diagonal.yy -= k.m11;
                vj->diagonal.xy -= k.m10;
                vk->dN.xx += k.m00;
                vk->dN.yy += k.m11;
                vk->dN.xy += k.m01;
                vj->dN.xx += k.m00;
                vj->dN.yy += k.m11;
                vj->dN.xy += k.m10;
                if (pair == 0)
                    MoveIntoM(edge, vk, k);
                else if (pair == 1)
                    MoveIntoM(*t.qr, vk, k);
                else
                    edge.coarse[side] = CBlock2Values::Transpose(k);  // rows at P
            }
            edge.coarseR[side] = t.r;
        }
    }

    // 6, 7. Prescribed components keep no coupling.
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if (!(edge.flags & CStressEdge::Active) || (edge.flags & CStressEdge::BothFixed))
            continue;
        for (int side = 0; side < 2; ++side) {
            CStressVertex* r = edge.coarseR[side];
            if (!r)
                continue;
            const CStressVertex* p = side == 0 ? edge.StartVertex() : edge.EndVertex();
            edge.coarse[side] = Mul2x2(Mul2x2(FreeProjector(*p), edge.coarse[side]), FreeProjector(*r));
        }
        const CGenTensor2D rows = FreeProjector(*edge.StartVertex());
        const CGenTensor2D columns = FreeProjector(*edge.EndVertex());
        edge.cM = Mul2x2(Mul2x2(rows, edge.cM), columns);
        edge.remainder = Mul2x2(Mul2x2(rows, edge.remainder), columns);
    }
}
