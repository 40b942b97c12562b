// The stress solver's labels, the checks of the model and the resolution
// of the prescribed displacements (the model file's geometry is read by the
// shared mesh stage, MeshStage.h).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ModelReading.h"
#include "solvers/StressSolver.h"

namespace {

constexpr float kFree = FLT_MAX;  // a component that a formula leaves free

// Turns a polar pair at (x, y) into the Cartesian frame (unturned at the origin).
CPair2D PolarToCartesian(double ur, double ut, double x, double y)
{
    const double r = std::hypot(x, y);
    // Avoids dividing by zero where no radial direction exists; radial is then taken as x and
    // tangential as y.
    if (r == 0.0)
        return {ur, ut};
    const double c = x / r, s = y / r;
    // At (0, 2) the radial direction is y, so (ur, ut) = (1, 0) becomes (0, 1) and (0, 1) becomes
    // (-1, 0).
    return {c * ur - s * ut, s * ur + c * ut};
}

// Returns one exclusive code, not a combination of the two single codes. Later tests rely on
// kStressBothFixed being absent when only one component is held.
std::uint16_t ConditionsFromCounts(bool first, bool second)
{
    if (first && second)
        return kStressBothFixed;
    if (first)
        return kStressFirstFixed;
    if (second)
        return kStressSecondFixed;
    return 0;
}

}  // namespace

// Fills only the groups the item holds. A flag is set only after its floats were read, so an entry
// that cannot be read leaves both flag and values as they were.
void ReadStressBlockProps(const CLabelItem& item, CStressBlockProps& p)
{
    float v[7];
    for (PackedListIterator it(item); it; it.Next()) {
        // Curve entries are skipped before the tag is looked at, since the cases below read plain
        // constants only.
        if (it.IsCurve())
            continue;
        switch (it.Tag()) {
        case kTagElasticOld:
        case kTagElastic:
        case kTagElasticPolar:
            if (it.ReadFloats(v, 7)) {
                p.flags |= CStressBlockProps::Elastic;
                if (it.Tag() == kTagElasticPolar)
                    p.flags |= CStressBlockProps::Polar;
                // The copy length comes from the destination, so that array must not be larger
                // than the seven floats of v; the same holds for the thermal and body arrays
                // below.
                std::memcpy(p.elastic, v, sizeof p.elastic);
            }
            break;
        case kTagThermal:
            if (it.ReadFloats(v, 5)) {
                p.flags |= CStressBlockProps::Thermal;
                std::memcpy(p.thermal, v, sizeof p.thermal);
            }
            break;
        case kTagBodyForce:
            if (it.ReadFloats(v, 6)) {
                p.flags |= CStressBlockProps::BodyForce;
                std::memcpy(p.body, v, sizeof p.body);
            }
            break;
        default:
            break;
        }
    }
}

// The edge property of a stress label.
static void ReadStressEdgeProps(const CLabelItem& item, CStressEdgeProps& p)
{
    float v[3];
    for (PackedListIterator it(item); it; it.Next()) {
        if (it.IsCurve())
            continue;
        const int tag = it.Tag();
        // The range test and the >= comparison below need the displacement tags to keep their
        // order, with X and Y before R and T.
        if ((tag >= kTagDisplacementX && tag <= kTagDisplacementT) && it.ReadFloats(v, 3)) {
            const bool first = tag == kTagDisplacementX || tag == kTagDisplacementR;
            p.flags |= first ? CStressEdgeProps::First : CStressEdgeProps::Second;
            if (tag >= kTagDisplacementR)
                p.flags |= CStressEdgeProps::Polar;
            // Three coefficients of a linear formula f0 + f1 x + f2 y, evaluated later at each
            // vertex and inner node. X and R share the first slot, Y and T the second; the Polar
            // flag tells the frames apart.
            std::memcpy(first ? p.first : p.second, v, 3 * sizeof(float));
        } else if ((tag == kTagSurfaceForce || tag == kTagSurfaceForcePolar) && it.ReadFloats(v, 2)) {
            p.flags |= CStressEdgeProps::Load | CStressEdgeProps::Force;
            if (tag == kTagSurfaceForcePolar)
                p.flags |= CStressEdgeProps::Polar;
            p.force[0] = v[0];
            p.force[1] = v[1];
        } else if (tag == kTagPressure && it.ReadFloats(v, 3)) {
            p.flags |= CStressEdgeProps::Load | CStressEdgeProps::Pressure;
            std::memcpy(p.pressure, v, sizeof p.pressure);
        }
    }
}

// The vertex property of a stress label.
static void ReadStressVertexProps(const CLabelItem& item, CStressVertexProps& p)
{
    float v[2];
    for (PackedListIterator it(item); it; it.Next()) {
        if (it.IsCurve())
            continue;
        const int tag = it.Tag();
        // As for edges, the tag order matters: fixed and support tags from R upward mean the polar
        // frame. A fixed vertex value is a single constant, since its position is known.
        if (tag >= kTagFixedX && tag <= kTagFixedT && it.ReadFloats(v, 1)) {
            const bool first = tag == kTagFixedX || tag == kTagFixedR;
            p.flags |= first ? CStressVertexProps::First : CStressVertexProps::Second;
            if (tag >= kTagFixedR)
                p.flags |= CStressVertexProps::Polar;
            p.fixed[first ? 0 : 1] = v[0];
        } else if ((tag == kTagPointForce || tag == kTagPointForcePolar) && it.ReadFloats(v, 2)) {
            p.flags |= CStressVertexProps::PointForce;
            if (tag == kTagPointForcePolar)
                p.flags |= CStressVertexProps::Polar;
            p.force[0] = v[0];
            p.force[1] = v[1];
        } else if (tag >= kTagSupportX && tag <= kTagSupportT && it.ReadFloats(v, 2)) {
            const bool first = tag == kTagSupportX || tag == kTagSupportR;
            p.flags |= CStressVertexProps::Support;
            if (tag >= kTagSupportR)
                p.flags |= CStressVertexProps::Polar;
            // Each direction owns a pair of floats: 0 and 1 for the first, 2 and 3 for the second.
            p.support[first ? 0 : 2] = v[0];
            p.support[first ? 1 : 3] = v[1];
        }
    }
}

void CStressSolver::ResolveLabels()
{
    ResolveMeshLabels(
        [](const CLabelItem& item, const CMeshLabel&, CStressBlockProps& p) { ReadStressBlockProps(item, p); },
        [](const CLabelItem& item, const CMeshLabel&, CStressEdgeProps& p) { ReadStressEdgeProps(item, p); },
        [](const CLabelItem& item, const CMeshLabel&, CStressVertexProps& p) { ReadStressVertexProps(item, p); });
}

// Transfers the label properties into working flags on edges and vertices. Displacement marks are
// provisional here: one prescribed component already sets the both-fixed mark, and
// PrescribedVertexValues and PrescribedEdgeNodeValues later replace it with the exact condition.
void CStressSolver::CheckBlockMeshes()
{
    // A linked temperature replaces the blocks' own thermal strain.
    bool temperatureLink = false;
    const CProblemSettings& settings = Settings();
    // The link count is also bounded by kMaxLinks, so a larger stored count cannot index past the
    // link array.
    for (int i = 0; i < settings.m_nLinks && i < kMaxLinks; ++i)
        temperatureLink = temperatureLink || settings.m_Links[static_cast<std::size_t>(i)].m_nCode == LinkTemperature;
    // The mask has all bits set except Thermal when a temperature is linked, which leaves the
    // other block properties alone.
    TakeLabelProperties(temperatureLink ? static_cast<std::uint16_t>(~CStressBlock::Thermal) : std::uint16_t{0xFFFF},
                        &CStressVertex::state, CStressVertex::Active);

    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if (!edge.property)
            continue;
        const std::uint16_t p = edge.property->flags;
        if (p & (CStressEdgeProps::First | CStressEdgeProps::Second))
            edge.flags |= CStressEdge::BothFixed;
        if (p & CStressEdgeProps::Load)
            edge.flags |= CStressEdge::Load;
        if (p & CStressEdgeProps::Polar)
            edge.flags |= CStressEdge::Polar;
    }

    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CStressVertex& v = m_vertices[i];
        if (!v.property)
            continue;
        const std::uint8_t p = v.property->flags;
        if (p & CStressVertexProps::PointForce)
            v.state |= CStressVertex::PointForce;
        if (p & CStressVertexProps::Support)
            v.state |= CStressVertex::Support;
        if (p & (CStressVertexProps::First | CStressVertexProps::Second))
            v.conditions |= kStressBothFixed;
        if (p & CStressVertexProps::Polar)
            v.conditions |= kStressPolar;
    }

    // A separate pass after the vertex loop. It marks the ends of every displacement edge so that
    // PrescribedVertexValues visits vertices that have no displacement of their own.
    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if (edge.flags & CStressEdge::BothFixed) {
            edge.StartVertex()->conditions |= kStressBothFixed;
            edge.EndVertex()->conditions |= kStressBothFixed;
        }
    }
}

// Strips conditions and loads from edges and vertices that are not active, so that the later steps
// do not act on them.
void CStressSolver::CheckLabelling()
{
    CheckSomeBlockActive();

    for (std::int32_t i = 0; i < m_nEdges; ++i) {
        CStressEdge& edge = m_edges[i];
        if (edge.flags & CStressEdge::Active)
            continue;
        edge.flags &= static_cast<std::uint16_t>(~(CStressEdge::BothFixed | CStressEdge::Load));
        // PrescribedVertexValues and PrescribedEdgeNodeValues both test this pointer, so clearing
        // it removes the edge's formulas from their results.
        edge.property = nullptr;
    }
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CStressVertex& v = m_vertices[i];
        if (v.state & CStressVertex::Active)
            continue;
        if ((v.conditions & kStressBothFixed) || (v.state & (CStressVertex::PointForce | CStressVertex::Support))) {
            v.conditions = 0;
            v.state &= static_cast<std::uint16_t>(~(CStressVertex::PointForce | CStressVertex::Support));
            v.property = nullptr;
        }
    }
}

// Combines a vertex's own displacements with those of the edges meeting there into one value and
// one condition. It must run before PrescribedEdgeNodeValues: that method narrows an edge with one
// component to a single-component flag, and such an edge would fail the both-fixed test here.
void CStressSolver::PrescribedVertexValues()
{
    // Bound for the walk around a vertex: with two sides per edge, no vertex can meet more than 2
    // * m_nEdges sides.
    const std::int32_t cap = 2 * m_nEdges + 2;
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        CStressVertex& v = m_vertices[i];
        if (!(v.conditions & kStressBothFixed))
            continue;
        // Cartesian first, Cartesian second, radial, tangential.
        struct Accumulator {
            double sum = 0;
            int count = 0;
            // Set when the value comes from the vertex's own label; edge values for that component
            // are then ignored.
            bool own = false;
        } acc[4];
        if (const CStressVertexProps* p = v.property) {
            // The vertex has one Polar flag, so its own values fall in a single frame: slots 0 and
            // 1 or slots 2 and 3, not both.
            const int base = (p->flags & CStressVertexProps::Polar) ? 2 : 0;
            if (p->flags & CStressVertexProps::First)
                acc[base] = {p->fixed[0], 1, true};
            if (p->flags & CStressVertexProps::Second)
                acc[base + 1] = {p->fixed[1], 1, true};
        }
        ForEachVertexSide(v, cap, [&](CStressHalfSide* s) {
            const CStressEdge& edge = *s->edge;
            if (!(edge.flags & CStressEdge::BothFixed) || !edge.property)
                return;
            const CStressEdgeProps& p = *edge.property;
            const int base = (p.flags & CStressEdgeProps::Polar) ? 2 : 0;
            for (int k = 0; k < 2; ++k) {
                if (!(p.flags & (k == 0 ? CStressEdgeProps::First : CStressEdgeProps::Second)))
                    continue;
                const float* f = k == 0 ? p.first : p.second;
                // The edge formula evaluated at this vertex. With coefficients (0.001, 0.002, 0)
                // and x = 0.5 the value is 0.002.
                const float value = f[0] + f[1] * v.x + f[2] * v.y;
                Accumulator& a = acc[base + k];
                // Edges that prescribe the same component are averaged later, so 0.1 and 0.3 give
                // 0.2.
                if (!a.own) {
                    a.sum += value;
                    ++a.count;
                }
            }
        });
        const bool cartesian = acc[0].count > 0 || acc[1].count > 0;
        const bool polar = acc[2].count > 0 || acc[3].count > 0;
        // Returns 0 for a component nobody prescribes; the condition code, not the value, tells
        // whether it is held.
        auto mean = [](const Accumulator& a) { return a.count > 0 ? a.sum / a.count : 0.0; };
        const bool onAxis = v.x == 0.0f || v.y == 0.0f;
        std::uint16_t conditions = 0;
        CPair2D u{};
        if (cartesian && !polar) {
            conditions = ConditionsFromCounts(acc[0].count > 0, acc[1].count > 0);
            u = {mean(acc[0]), mean(acc[1])};
        } else if (polar && !cartesian) {
            // The condition keeps the polar frame, while the stored displacement is turned to
            // Cartesian. With only the radial component prescribed, the tangential one enters the
            // turn as 0.
            conditions = static_cast<std::uint16_t>(ConditionsFromCounts(acc[2].count > 0, acc[3].count > 0) | kStressPolar);
            u = PolarToCartesian(mean(acc[2]), mean(acc[3]), v.x, v.y);
        } else if (!onAxis) {
            // Off the axes a Cartesian and a polar direction are not parallel, so one of each
            // already determines both displacement components.
            conditions = kStressBothFixed;
            if (cartesian) {
                const CPair2D c{mean(acc[0]), mean(acc[1])};
                const CPair2D p = PolarToCartesian(mean(acc[2]), mean(acc[3]), v.x, v.y);
                // The two frames contribute as whole vectors with equal weight, however many edges
                // stand behind each; the vertex's own components then overwrite the average.
                u = {(c.x + p.x) / 2, (c.y + p.y) / 2};
                if (acc[0].own)
                    u.x = acc[0].sum;
                if (acc[1].own)
                    u.y = acc[1].sum;
                // An own polar component cannot be written into x or y directly. The average is
                // resolved into radial and tangential parts, the own part is replaced, and the
                // pair is turned back. The radius is nonzero because neither coordinate is zero
                // here.
                if (acc[2].own || acc[3].own) {
                    const double r = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
                    const float c = static_cast<float>(v.x / r), s = static_cast<float>(v.y / r);
                    float ur = static_cast<float>(c * u.x + s * u.y);
                    float ut = static_cast<float>(-s * u.x + c * u.y);
                    if (acc[2].own)
                        ur = static_cast<float>(acc[2].sum);
                    if (acc[3].own)
                        ut = static_cast<float>(acc[3].sum);
                    u = PolarToCartesian(ur, ut, v.x, v.y);
                }
            }
            // No count at all: held at (0, 0).
        } else {
            // On an axis the radial and tangential directions are coordinate
            // directions: merge them with the Cartesian components.
            const CPair2D turned = PolarToCartesian(acc[2].sum, acc[3].sum, v.x, v.y);
            // On the y axis the tangential component lies along x and the radial one along y; on
            // the x axis it is the other way round. The origin counts as the x axis, matching the
            // unturned result of PolarToCartesian there.
            const bool yAxis = v.x == 0.0f && v.y != 0.0f;
            // The polar component along x and along y.
            const int alongX = yAxis ? 3 : 2;
            const int alongY = yAxis ? 2 : 3;
            const double turnedAlong[2] = {turned.x, turned.y};
            const int polarAlong[2] = {alongX, alongY};
            bool fixedAlong[2] = {false, false};
            double value[2] = {0, 0};
            // Merges per coordinate direction. Sums, not means, were turned, so dividing by the
            // joint count weighs each contribution equally: x = 1 from one edge and radial 2 and 3
            // from two others at a point on the positive x axis give (1 + 5) / 3 = 2.
            for (int k = 0; k < 2; ++k) {
                const Accumulator& c = acc[k];
                const Accumulator& p = acc[polarAlong[k]];
                const int count = c.count + p.count;
                if (count == 0)
                    continue;
                fixedAlong[k] = true;
                if (c.own)
                    value[k] = c.sum;
                else if (p.own)
                    value[k] = turnedAlong[k];
                else
                    value[k] = (c.sum + turnedAlong[k]) / count;
            }
            // The merged result is expressed along x and y, so no polar flag is added.
            conditions = ConditionsFromCounts(fixedAlong[0], fixedAlong[1]);
            u = {value[0], value[1]};
        }
        v.conditions = conditions;
        // Nonzero only when both components are held; a vertex held in one direction is told by
        // its conditions alone.
        v.fixed = (conditions & kStressBothFixed) ? 1 : 0;
        v.w = u;
    }
}

// Rejects a model whose restraints leave a rigid motion free. It needs the exact conditions from
// PrescribedVertexValues, since the provisional marks would count a vertex held in one direction
// as held in both. Restraints are gathered at active vertices only; inner edge nodes are not
// examined.
void CStressSolver::CheckBoundaryConditions()
{
    int first = 0, second = 0;
    // Every restraint direction n at its point p.
    struct Restraint {
        CPointD n, p;
    };
    std::vector<Restraint> restraints;
    for (std::int32_t i = 0; i < m_nVertices; ++i) {
        const CStressVertex& v = m_vertices[i];
        if (!(v.state & CStressVertex::Active))
            continue;
        const CPointD p{v.x, v.y};
        // A support counts like a fixed vertex, as one restraint along x and one along y.
        if ((v.conditions & kStressBothFixed) || (v.state & CStressVertex::Support)) {
            ++first;
            ++second;
            restraints.push_back({{1, 0}, p});
            restraints.push_back({{0, 1}, p});
        } else if (v.conditions & (kStressFirstFixed | kStressSecondFixed)) {
            const bool polar = (v.conditions & kStressPolar) != 0;
            // A polar direction generally has parts along both x and y, so it counts towards both
            // totals here; the rank test below uses its actual direction.
            if ((v.conditions & kStressFirstFixed) || polar)
                ++first;
            if ((v.conditions & kStressSecondFixed) || polar)
                ++second;
            restraints.push_back({ConstraintDirection(v), p});
        }
    }
    // With axial symmetry the only rigid motion is a shift along the axis, so one restraint of the
    // first component is enough.
    if (SettingKind() == Axisymmetric) {
        if (first < 1)
            throw fw::IdError(IDS_NOT_ENOUGH_CONDITIONS);
        return;
    }
    // A quick count before the rank test. One fully fixed vertex gives 1 + 1 = 2 and is rejected,
    // because the body could still turn about it. Passing it also guarantees that the list is not
    // empty for the divisions below.
    if (first < 1 || second < 1 || first + second < 3)
        throw fw::IdError(IDS_NOT_ENOUGH_CONDITIONS);
    // The restraints must rule out both translations and the rotation: the
    // Gram matrix of the rows (nx, ny, (p - c) x n / l) has rank 3 (a body
    // held only along directions that let it turn would take any
    // displacement).  The rotation is taken about the centre c of the
    // restraint points and measured over their spread l, so the test does
    // not depend on where the part lies or on its size.
    CPointD c{0, 0};
    // The mean runs over restraints, not vertices, so a fully held vertex weighs twice.
    for (const Restraint& r : restraints) {
        c.x += r.p.x;
        c.y += r.p.y;
    }
    c.x /= static_cast<double>(restraints.size());
    c.y /= static_cast<double>(restraints.size());
    double spread = 0;
    for (const Restraint& r : restraints)
        spread += (r.p.x - c.x) * (r.p.x - c.x) + (r.p.y - c.y) * (r.p.y - c.y);
    spread = std::sqrt(spread / static_cast<double>(restraints.size()));
    // All restraints at one point cannot hold the rotation.
    if (!(spread > 0))
        throw fw::IdError(IDS_NOT_ENOUGH_CONDITIONS);
    double gram[3][3] = {};
    for (const Restraint& r : restraints) {
        // The third entry is the lever arm of the restraint about c, divided by the spread so that
        // it is dimensionless like the direction components.
        const double row[3] = {r.n.x, r.n.y, ((r.p.x - c.x) * r.n.y - (r.p.y - c.y) * r.n.x) / spread};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                gram[a][b] += row[a] * row[b];
    }
    double scale = 0;
    for (int a = 0; a < 3; ++a)
        scale = std::max(scale, gram[a][a]);
    const double det = gram[0][0] * (gram[1][1] * gram[2][2] - gram[1][2] * gram[2][1]) -
                       gram[0][1] * (gram[1][0] * gram[2][2] - gram[1][2] * gram[2][0]) +
                       gram[0][2] * (gram[1][0] * gram[2][1] - gram[1][1] * gram[2][0]);
    // The threshold scales with the cube of the largest diagonal, so the number of restraints
    // hardly matters. Take x and y held at (0,0): adding y at (1,0) gives det = 4.5 and passes,
    // while adding x at (1,0) gives 0 and is rejected, because a small turn about the origin does
    // not move that point along x. The negated comparison also rejects NaN.
    if (!(std::abs(det) > 1e-9 * scale * scale * scale))
        throw fw::IdError(IDS_NOT_ENOUGH_CONDITIONS);
}

// Gives the inner nodes of one edge their displacement and condition. End vertices are left to
// PrescribedVertexValues, because several edges may meet there. An edge without a property ends up
// with no condition and zero displacement.
void CStressSolver::PrescribedEdgeNodeValues(CStressEdge& edge)
{
    const CStressEdgeProps* p = edge.property;
    const bool first = p && (p->flags & CStressEdgeProps::First);
    const bool second = p && (p->flags & CStressEdgeProps::Second);
    // Clears the provisional mark first, so that exactly one of the three flags, or none, remains.
    edge.flags &= static_cast<std::uint16_t>(~(CStressEdge::BothFixed | CStressEdge::FirstFixed | CStressEdge::SecondFixed));
    if (first && second)
        edge.flags |= CStressEdge::BothFixed;
    else if (first)
        edge.flags |= CStressEdge::FirstFixed;
    else if (second)
        edge.flags |= CStressEdge::SecondFixed;
    const bool polar = (edge.flags & CStressEdge::Polar) != 0;
    std::uint16_t conditions = ConditionsFromCounts(first, second);
    // Without a prescribed component the polar flag is left out, so an unconstrained node has
    // condition 0.
    if (polar && conditions)
        conditions |= kStressPolar;
    for (std::int32_t k = 0; k < edge.innerCount; ++k) {
        CStressEdgeNode& node = edge.nodes[k];
        float a = kFree, b = kFree;
        if (first)
            a = p->first[0] + p->first[1] * node.x + p->first[2] * node.y;
        if (second)
            b = p->second[0] + p->second[1] * node.x + p->second[2] * node.y;
        // A free component becomes 0 before the turn; otherwise the huge marker value would spread
        // into both Cartesian components.
        if (a == kFree)
            a = 0;
        if (b == kFree)
            b = 0;
        CPair2D u{a, b};
        // The turn is done per node, because the radial direction changes along the edge even when
        // the prescribed values are constant.
        if (polar) {
            const CPair2D t = PolarToCartesian(a, b, node.x, node.y);
            u = {static_cast<float>(t.x), static_cast<float>(t.y)};
        }
        node.w = u;
        node.conditions = conditions;
        // As for vertices, a node held in one direction keeps 0 here and is known by its
        // conditions.
        node.fixed = (conditions & kStressBothFixed) ? 1 : 0;
    }
}
