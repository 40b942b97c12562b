// The discrete equations of the linear scalar problems: element weights and
// loads of first-order triangles, the coercive force of magnets, edge and
// vertex conditions, and equal-potential groups.
//
// A triangle's stiffness matrix is assembled edge by edge: the mesh edge
// (A, B) with third node H adds its weight w to the diagonals of A and B and
// -w to their coupling, where
//     w = (Ky e1.x e2.x + Kx e1.y e2.y) / (2 cross),  e1 = A - H, e2 = B - H,
// and cross = e1 x e2 is twice the triangle's area (positive: the mesh keeps
// every triangle counter-clockwise).  On a block's boundary segment the
// weight is split: a part R goes to the preconditioner M (diagonals dM and
// the chain coupling cM), the rest to the remainder N (dN, cN).
#include <cmath>

#include "resources/ids/StringsSolvers.h"
#include "solvers/ScalarSolver.h"

namespace {

// One third, as the single-precision constant the weights and loads use.
constexpr float kThird = 0.33333334f;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kOneOverTwoPi = 0.15915494309189535;

struct CMaterial {
    double kx = 0;          // conductivity along the material axes, as it acts on the gradient
    double ky = 0;
    bool rotate = false;    // polar material axes with k1 != k2
};

// The triangle (A, B, H) of the mesh edge (A, B).
struct CTriangle {
    CPointF e1;             // A - H, rotated into the material frame when the axes are polar
    CPointF e2;             // B - H, likewise
    CPointF direction;      // A + B + H: the radial direction of polar material axes
    double cross = 0;       // e1 x e2: twice the area
    double weight = 0;      // w before any axisymmetric factor
};

CTriangle MakeTriangle(const CSolverNode& a, const CSolverNode& b, const CSolverNode& h, const CMaterial& m)
{
    CTriangle t;
    t.e1 = {a.x - h.x, a.y - h.y};
    t.e2 = {b.x - h.x, b.y - h.y};
    t.direction = {a.x + b.x + h.x, a.y + b.y + h.y};
    if (m.rotate) {
        t.e1 = RotateVector(t.e1, t.direction, 1);
        t.e2 = RotateVector(t.e2, t.direction, 1);
    }
    t.cross = static_cast<double>(t.e1.x) * t.e2.y - static_cast<double>(t.e1.y) * t.e2.x;
    t.weight = (m.ky * t.e1.x * t.e2.x + m.kx * t.e1.y * t.e2.y) / (2 * t.cross);
    return t;
}

}  // namespace

CPointF RotateVector(const CPointF& v, const CPointF& d, int sense)
{
    const double length = std::hypot(static_cast<double>(d.x), static_cast<double>(d.y));
    if (length == 0.0)
        return v;
    const double c = d.x / length;
    const double n = sense * d.y / length;
    return {static_cast<float>(v.x * c + v.y * n), static_cast<float>(v.y * c - v.x * n)};
}

CPointD UnitVector(const CPointF& v)
{
    const double length = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
    if (length == 0.0)
        return {v.x, v.y};
    return {v.x / length, v.y / length};
}

void CScalarSolver::ElementMatrices(CSolverBlock& block)
{
    const CBlockProperty& property = *block.property;
    const bool magnetic = ProblemType() == ProblemMagnetostatics;
    const bool axisymmetric = IsAxisymmetric();
    CMaterial m;
    // The stored magnetic reluctivities act on the gradient with their axes exchanged.
    m.kx = magnetic ? property.k2 : property.k1;
    m.ky = magnetic ? property.k1 : property.k2;
    m.rotate = (block.flags & CSolverBlock::Polar) && property.k1 != property.k2;
    const bool source = (block.flags & CSolverBlock::HasSource) != 0;
    const double s = property.source;

    // The axisymmetric factor of a triangle's weight (not for magnetostatics,
    // whose edge weight is divided by the mean radius of the edge instead).
    auto centroidRadius = [&](const CSolverNode& a, const CSolverNode& b, const CSolverNode& h) {
        return static_cast<double>((a.y + b.y + h.y) * kThird);
    };
    // The load of a triangle's edge (A, B) on its two nodes.
    auto load = [&](CSolverNode& a, CSolverNode& b, const CSolverNode& h, double cross) {
        if (!source)
            return;
        if (!axisymmetric || magnetic) {
            a.b += cross * s / 12;
            b.b += cross * s / 12;
        } else {
            a.b += cross * s * (2.0 * a.y + b.y + h.y) / 48;
            b.b += cross * s * (a.y + 2.0 * b.y + h.y) / 48;
        }
    };
    auto meanRadiusFactor = [](const CSolverNode& a, const CSolverNode& b) {
        const double rm = (static_cast<double>(a.y) + b.y) / 2;
        return rm == 0.0 ? 0.0 : 1.0 / rm;
    };

    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    const std::vector<CCouplingEntry*>& entries = block.entries;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        CCouplingEntry& entry = *entries[index];
        CSolverNode& a = *entry.half[1].other;  // the node of half 1
        CSolverNode& b = *entry.half[0].other;  // the node of half 0
        // The triangle on the side of half 1's next half.
        CSolverNode& h = *entry.half[1].next->other;
        const CTriangle t = MakeTriangle(a, b, h, m);
        load(a, b, h, t.cross);

        if (index < boundary) {
            // A boundary segment from work record `index` (A) to the next (B).
            double w = t.weight;
            CPointF e{b.x - a.x, b.y - a.y};
            if (m.rotate)
                e = RotateVector(e, t.direction, 1);
            double r = t.cross / (3.0f * (static_cast<double>(e.x) * e.x / m.kx + static_cast<double>(e.y) * e.y / m.ky));
            if (axisymmetric) {
                const double factor = magnetic ? meanRadiusFactor(a, b) : centroidRadius(a, b, h);
                w *= factor;
                r *= factor;
            }
            CEdgeNode& ra = static_cast<CEdgeNode&>(a);
            CEdgeNode& rb = static_cast<CEdgeNode&>(b);
            ra.diagonal += r;
            rb.diagonal += r;
            ra.cM -= r;
            ra.dN += w - r;
            rb.dN += w - r;
            ra.cN -= w - r;
        } else {
            // An interior mesh edge: the triangles on both sides.
            CSolverNode& h2 = *entry.half[0].next->other;
            const CTriangle t2 = MakeTriangle(b, a, h2, m);
            load(b, a, h2, t2.cross);
            double w1 = t.weight;
            double w2 = t2.weight;
            double w;
            if (axisymmetric && magnetic) {
                w = (w1 + w2) * meanRadiusFactor(a, b);
            } else {
                if (axisymmetric) {
                    w1 *= centroidRadius(a, b, h);
                    w2 *= centroidRadius(b, a, h2);
                }
                w = w1 + w2;
            }
            // Interface nodes sum element weights in dN; interior nodes in their diagonal.
            for (CSolverNode* node : {&a, &b}) {
                if (IsInteriorOf(block, node))
                    node->diagonal += w;
                else
                    static_cast<CEdgeNode*>(node)->dN += w;
            }
            entry.a = -w;
        }
    }

    if (magnetic)
        CoerciveLoads(block);
}

void CScalarSolver::CoerciveLoads(CSolverBlock& block)
{
    // The coercive force of a magnet acts on its boundary.
    const CBlockProperty& property = *block.property;
    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    const std::vector<CCouplingEntry*>& entries = block.entries;
    if (block.flags & CSolverBlock::HasCoercive) {
        const bool polar = (block.flags & CSolverBlock::Polar) != 0;
        for (std::size_t index = 0; index < boundary; ++index) {
            CCouplingEntry& entry = *entries[index];
            CSolverNode& a = *entry.half[1].other;
            CSolverNode& b = *entry.half[0].other;
            CPointF t{a.x - b.x, a.y - b.y};
            if (polar)
                t = RotateVector(t, CPointF{a.x + b.x, a.y + b.y}, 1);
            const double load = (static_cast<double>(property.c1) * t.x + static_cast<double>(property.c2) * t.y) / 2;
            a.b += load;
            b.b += load;
        }
    }
}

void CScalarSolver::MoveFixedColumns(CSolverBlock& block)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(block.boundaryCount); ++i) {
        CEdgeNode& record = block.boundary[i];
        if (!record.fixed)
            continue;
        CHalf* start = record.ring;
        CHalf* h = start;
        do {
            CCouplingEntry* entry = EntryOf(h);
            h->other->b -= entry->a * record.w;
            entry->a = 0;
            h = h->next;
        } while (h != start);
    }
}

void CScalarSolver::FinishEdge(CSolverEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    CSolverVertex* start = edge.StartVertex();
    CSolverVertex* end = edge.EndVertex();
    // The chain: node 0 the start vertex, nodes 1..n the inner nodes, node
    // n + 1 the end vertex; segment i joins nodes i and i + 1 and its
    // couplings lie in the edge (i = 0) or in inner node i - 1.
    auto node = [&](std::int32_t i) -> CInterfaceNode& {
        if (i == 0)
            return *start;
        if (i == n + 1)
            return *end;
        return edge.nodes[i - 1];
    };
    auto cM = [&](std::int32_t i) -> double& { return i == 0 ? edge.condensed : edge.nodes[i - 1].cM; };
    auto cN = [&](std::int32_t i) -> double& { return i == 0 ? edge.remainder : edge.nodes[i - 1].cN; };
    auto length = [&](std::int32_t i) {
        const CInterfaceNode& p = node(i);
        const CInterfaceNode& q = node(i + 1);
        return std::hypot(static_cast<double>(q.x - p.x), static_cast<double>(q.y - p.y));
    };
    const bool axisymmetric = IsAxisymmetric();
    const bool magnetic = ProblemType() == ProblemMagnetostatics;
    const CEdgeProperty* property = edge.property;

    // 1. A prescribed edge: identity equations holding the values.
    if (edge.flags & CSolverEdge::Prescribed)
        for (std::int32_t k = 0; k < n; ++k) {
            CEdgeNode& inner = edge.nodes[k];
            inner.diagonal = 1;
            inner.dN = 0;
            inner.b = inner.w;
        }

    // 2. Surface source: the consistent load of each segment.
    if ((edge.flags & CSolverEdge::SurfaceSource) && property)
        for (std::int32_t i = 0; i <= n; ++i) {
            CInterfaceNode& p = node(i);
            CInterfaceNode& q = node(i + 1);
            const double f = length(i) * property->surfaceSource / 2;
            if (!axisymmetric || magnetic) {
                p.b += f;
                q.b += f;
            } else {
                p.b += f * (kTwoThirds * p.y + static_cast<double>(kThird) * q.y);
                q.b += f * (static_cast<double>(kThird) * p.y + kTwoThirds * q.y);
            }
        }

    // 3. Convection: a mass term in M and the ambient temperature's load.
    if ((edge.flags & CSolverEdge::Convection) && property && !m_solvesCorrection)
        for (std::int32_t i = 0; i <= n; ++i) {
            CInterfaceNode& p = node(i);
            CInterfaceNode& q = node(i + 1);
            double h = length(i) * property->alpha * static_cast<double>(kThird);
            if (axisymmetric && !magnetic)
                h *= (static_cast<double>(p.y) + q.y) / 2;
            p.diagonal += h;
            q.diagonal += h;
            cM(i) += h / 2;
            p.b += h * 1.5 * property->ambient;
            q.b += h * 1.5 * property->ambient;
        }

    // 4. Equal potential: the chain becomes part of one group value, carried
    // by the start vertex until the groups are merged.
    if (edge.flags & CSolverEdge::EqualPotential) {
        start->diagonal += cM(0);
        end->diagonal += cM(n);
        for (std::int32_t i = 0; i <= n; ++i) {
            node(i).dN += cN(i);
            node(i + 1).dN += cN(i);
        }
        for (std::int32_t i = 0; i <= n; ++i)
            cM(i) = cN(i) = 0;
        for (std::int32_t k = 0; k < n; ++k) {
            CEdgeNode& inner = edge.nodes[k];
            start->dN += inner.dN;
            start->b += inner.b;
            inner.diagonal = inner.dN = inner.b = 0;
        }
    }

    // 5. A fixed end vertex moves its couplings to the right-hand side of
    // the next node along the chain.
    if (!(edge.flags & CSolverEdge::Prescribed)) {
        if (start->fixed) {
            if (!m_solvesCorrection)
                node(1).b -= (cM(0) + cN(0)) * start->w;
            cM(0) = cN(0) = 0;
        }
        if (end->fixed) {
            if (!m_solvesCorrection)
                node(n).b -= (cM(n) + cN(n)) * end->w;
            cM(n) = cN(n) = 0;
        }
    }
}

void CScalarSolver::VertexConditions(CSolverVertex& v)
{
    if (v.fixed) {
        v.diagonal = 1;
        v.dN = 0;
        v.b = v.w;
    }
    if ((v.vflags & CSolverVertex::PointSource) && v.property) {
        const double p = v.property->pointSource;
        const bool perRadian = IsAxisymmetric() && ProblemType() != ProblemMagnetostatics;
        v.b += perRadian ? p * kOneOverTwoPi : p;
    }
}

void CScalarSolver::MergeConstNodes(CSolverVertex& representative)
{
    representative.vflags &= static_cast<std::uint16_t>(~CSolverVertex::Representative);
    representative.representative = &representative;
    std::vector<CSolverVertex*> toVisit{&representative};
    while (!toVisit.empty()) {
        CSolverVertex* v = toVisit.back();
        toVisit.pop_back();
        CHalfSide* first = v->side;
        if (!first)
            continue;
        CHalfSide* s = first;
        do {
            CSolverEdge& edge = *s->edge;
            const std::uint16_t wanted = CSolverEdge::Active | CSolverEdge::EqualPotential;
            if ((edge.flags & wanted) == wanted && !(edge.flags & CSolverEdge::Visited)) {
                edge.flags |= CSolverEdge::Visited;
                edge.representative = &representative;
                CSolverVertex* other = s->end;
                if (other->vflags & CSolverVertex::Representative) {
                    other->representative = &representative;
                    other->vflags &= static_cast<std::uint16_t>(~CSolverVertex::Representative);
                    toVisit.push_back(other);
                    representative.diagonal += other->diagonal;
                    representative.dN += other->dN;
                    representative.b += other->b;
                    other->diagonal = other->dN = other->b = 0;
                }
            }
            s = s->next;
        } while (s != first);
    }
    representative.vflags |= CSolverVertex::Representative;
}
