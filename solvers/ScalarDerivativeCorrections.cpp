// The scalar derivative stage's corrections at interfaces and boundaries:
// the two sides of an interface made to satisfy the jump rules where they
// agree, at edge nodes and at vertices.
#include <algorithm>
#include <cmath>

#include "resources/ids/StringsSolvers.h"
#include "solvers/ActiveSectors.h"
#include "solvers/ScalarDerivativeRules.h"
#include "solvers/ScalarDerivatives.h"

using namespace scalar_derivatives;

// --- corrections at interfaces and boundaries ---

CScalarDerivatives::Frame CScalarDerivatives::SideFrame(const CSolverBlock* block, const CSolverBlock* other,
                                                        CPointD n, double x, double y, CPointD g, double value) const
{
    // An inactive side borrows the material of the block across the edge, so at a boundary both
    // sides are expressed with the same block's properties. If neither is active, the unit tensor
    // below stays.
    if (!IsActive(block))
        block = other;
    double kxx = 1, kyy = 1, kxy = 0;
    if (IsActive(block) && block->property) {
        const CBlockProperty& p = *block->property;
        kxx = p.k1;
        kyy = p.k2;
        const double rr = x * x + y * y;
        // A curve material is isotropic, and its coefficient depends on the field or the solution
        // value passed in. The frame therefore has to be built from the uncorrected g, and the
        // same frame must serve for the way back.
        if (p.HasMaterialCurve()) {
            kxx = kyy = Magnetic() ? p.materialCurve.Secant(g) : p.materialCurve.Value(value);
        } else if ((p.flags & CBlockProperty::Polar) && p.k1 != p.k2 && rr > 0) {
            // Turns the tensor from radial and circumferential axes to x and y. At (3, 4) with k1
            // = 2 and k2 = 1, c = 0.36 and s = 0.64 give kxx = 1.36, kyy = 1.64 and kxy = 0.48;
            // applied to the radial direction (0.6, 0.8) this yields (1.2, 1.6), which is k1 times
            // it. At the origin no radial direction exists, so k1 and k2 stay on x and y.
            const double c = x * x / rr, s = y * y / rr;
            kxx = p.k1 * c + p.k2 * s;
            kyy = p.k1 * s + p.k2 * c;
            kxy = (static_cast<double>(p.k1) - p.k2) * x * y / rr;
        }
    }
    const CPointD t{-n.y, n.x};
    Frame f;
    // Row 0 gives the pair's a, the normal component, and row 1 its b, the tangential one. K
    // weights the component that a surface source makes jump: the normal one here, the tangential
    // one in magnetostatics. The unweighted component is the one that is continuous across an
    // interface.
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

// The source strength that the jump rules use as side 1 minus side 0. Convection and radiation
// depend on the solution value at the point and count as a loss: a source of 100 with 30 carried
// away gives 70. An edge without a property gives 0.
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
    // For a formula with slopes a along x and b along y this is the slope along t. With b = 2 and
    // n = (1, 0), t is (0, 1) and the result is 2.
    return p->b * n.x - p->a * n.y;
}

// The coercive vector of a block in x and y, zero for a block that is inactive or has none, so
// callers can add it unconditionally. Polar blocks give c1 along the radius and c2 across it: at
// (3, 4), c1 = 10 and c2 = 0 become (6, 8). At the origin the components are taken along x and y.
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
    // In magnetostatics a is continuous and b jumps by sigma. Prescribed and equal potentials
    // impose a outright, while otherwise the two values are averaged only if they already agree;
    // sides that differ too much keep what was computed.
    if (magnetic) {
        if (prescribed)
            ab0.x = ab1.x = d;
        else if (equal)
            ab0.x = ab1.x = 0;
        else if (Agree(ab0.x, ab1.x))
            ab0.x = ab1.x = (ab0.x + ab1.x) / 2;
        // Splits the jump evenly about the mean, which keeps the sum of both sides. If b0 = 10, b1
        // = 13.2 and sigma = 3 pass as agreeing, m = 11.6 gives b1 = 13.1 and b0 = 10.1, exactly 3
        // apart.
        if (Agree(sigma + ab0.y, ab1.y) && Agree(ab0.y, ab1.y - sigma)) {
            const double m = (ab0.y + ab1.y) / 2;
            ab1.y = m + sigma / 2;
            ab0.y = m - sigma / 2;
        }
        return;
    }
    if (prescribed) {
        // The sign is opposite to the magnetic case because g here runs against the gradient of
        // the solution, while the flux density is (du/dy, -du/dx). A fixed potential settles only
        // the tangential component; the normal ones stay as computed.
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

// Corrects both stored vectors at every inner node of one edge: each is turned into its (a, b)
// pair, the components that the edge condition determines are replaced, and the pair is turned
// back. Edges inside a smooth region, with active blocks on both sides and no jump, are left
// alone.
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
        NodeData& data = EdgeNodeData(static_cast<std::size_t>(e), k);
        const CPointD n = EdgeNormalAt(edge, k);
        const Frame p0 = SideFrame(b0, b1, n, node.x, node.y, data.g[0], node.w);
        const Frame p1 = SideFrame(b1, b0, n, node.x, node.y, data.g[1], node.w);
        CPointD ab0 = p0.Apply(data.g[0]);
        CPointD ab1 = p1.Apply(data.g[1]);
        double sigma = SurfaceSigma(edge, node.w);
        const double d = Tangential(edge, n);
        // Without a jump at least one side is inactive, so this is an outer boundary: the
        // condition sets one component outright and needs no agreement test. The other component
        // keeps its computed value.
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
                // This is the jump rule with nothing on the inactive side. If side 1 is active, b
                // is sigma plus the coercive vector's part along t; if side 0 is active, the sign
                // of sigma turns, because n then points out of the active block.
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
                // The jump is a1 - a0 = sigma with the inactive side at 0. A sigma of 70 thus
                // gives a = -70 when block 0 is active and +70 when block 1 is.
                ab0.x = ab1.x = active0 ? -sigma : sigma;
            }
        } else {
            if (magnetic) {
                // Differing coercive vectors add their own tangential jump. With n = (1, 0), none
                // on side 0 and (0, 5) on side 1, sigma grows by 5.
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

// Corrects the vectors that the sides around one vertex hold. It handles two shapes, a boundary
// and an interface that each pass nearly straight through the vertex, and treats them with one
// averaged normal and the rules used at edge nodes. Corners and branching points have no single
// normal and keep their computed values.
void CScalarDerivatives::CorrectVertex(std::int32_t vi)
{
    CSolverVertex& v = m_mesh->Vertices()[static_cast<std::size_t>(vi)];
    const std::uint8_t cls = VertexClass(vi);
    if (v.vflags & CSolverVertex::PointSource)
        return;
    std::span<CSolverEdge> edges = m_mesh->Edges();
    std::vector<CHalfSide*> ring;
    ForEachVertexSide(v, 2 * static_cast<std::int32_t>(edges.size()) + 2, [&](CHalfSide* s) { ring.push_back(s); });
    // By symmetry the flux density has no radial component on the axis. This is done ahead of the
    // early returns below, so it holds even at vertices that get no further correction.
    const bool onAxis = AxisymmetricMagnetic() && v.y == 0.0f;
    if (onAxis)
        for (CHalfSide* s : ring)
            Side(s).g.y = 0;
    if ((cls & SeveralJumpSectors) && (cls & TouchesInactive))
        return;
    const std::size_t count = ring.size();
    // Indices run past the end and wrap round the ring. An empty ring never reaches the modulo,
    // since each loop that calls this stops at count and both branches return when they find no
    // run or no jump edges.
    auto at = [&](std::size_t i) { return ring[i % count]; };
    auto edgeIndex = [&](const CHalfSide* s) { return static_cast<std::int32_t>(s->edge - edges.data()); };
    // The normal of edge `s` pointing out of the block of its side `side`.
    auto outwardNormal = [&](const CHalfSide* s, int side) {
        // Half side 0 takes the normal at the first inner node and half side 1 at the last, so 5
        // inner nodes give index 0 or 4. The stored normal points from block 0 into block 1, hence
        // the reversed sign for side 1.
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
        // A run starts where an active side follows an inactive one. With active sides 0, 3 and 4
        // of five, the run starts at 3, `last` becomes 5, which wraps to 0, and the bounding sides
        // are 2 and 0. No run, or several separate ones, leaves the vertex unchanged.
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
        // Accepts 135 to 225 degrees, where 180 is a straight boundary.
        if (!(angle > 3 * kPi / 4 && angle < 5 * kPi / 4))
            return;
        const CSolverBlock* block = at(first)->block;
        // Picks the active side of each bounding edge, so that both normals point out of the body
        // and their average does too. The body then plays the part of side 0 in the sign rules.
        const int side1 = IsActive(s1->edge->side[0].block) ? 0 : 1;
        const int side2 = IsActive(s2->edge->side[0].block) ? 0 : 1;
        const CPointD o1 = outwardNormal(s1, side1), o2 = outwardNormal(s2, side2);
        const CPointD n = Normalized(o1.x + o2.x, o1.y + o2.y);
        const CPointD g = Side(at(first)).g;
        const Frame p = SideFrame(block, block, n, v.x, v.y, g, v.w);
        CPointD ab = p.Apply(g);
        const double sigma = (sigmaOf(s1) + sigmaOf(s2)) / 2;
        // Both edges must carry the flag before the condition is imposed on the vertex.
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
        // The first active side's vector stands for the whole vertex, and the corrected one goes
        // to every side, inactive ones included.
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
    // A side belongs to the sector that ends with it, so j2 closes sector A and j1 closes B. With
    // six sides and jumps at 1 and 4, A holds 2, 3, 4 and B holds 5, 0, 1.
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
    // The two edges may be stored in opposite directions. For n1 = (0, 1) and n2 = (0, -1) the sum
    // would vanish without this turn; with it the average is (0, 1), still pointing out of block 0
    // of j1's edge.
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
    // The last side of each sector supplies the vector for all of it. Both are copied before
    // anything is written back.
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
    // Even if the rules found no agreement and changed nothing, every side of a sector ends up
    // with the same vector.
    for (CHalfSide* s : side0)
        Side(s).g = c0;
    for (CHalfSide* s : side1)
        Side(s).g = c1;
}
