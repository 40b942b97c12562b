// The stress solver's equations: the elastic matrix, the element blocks and
// loads of first-order triangles (assembled mesh edge by mesh edge), and the
// edge and vertex loads and constraints.
//
// Coefficients are stiffness blocks K (rows at one node, columns at the
// other); a triangle (P, Q, R) with u = P - R, v = Q - R and det = u x v
// (twice its area, positive) couples P and Q by K_PQ = -k with
//     k = w / (2 det) [ D11 uy vy + G ux vx      -(D12 ux vy + G uy vx) ]
//                     [ -(D12 uy vx + G ux vy)   D22 ux vx + G uy vy    ]
// and adds k to the diagonals of P and Q (K_PP = -K_PQ - K_PR), w being 1 or,
// in an axisymmetric problem, the centroid radius.  On a block's boundary
// segment the springs diag(cx, cy) and the hoop D33 term go to M (dM, cM),
// the rest to N (dN, cN).
//
// A prescribed component is eliminated: its value times the couplings moves
// into the neighbours' loads, the couplings lose the constrained row, and the
// node's own equation for it becomes alpha u = alpha * value.
#include <cmath>

#include "foundation/Tensor.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/ScalarSolver.h"  // RotateVector, UnitVector
#include "solvers/StressSolver.h"

namespace {

constexpr double kOneOverTwoPi = 0.15915494309189535;

CGenTensor2D Add(const CGenTensor2D& a, const CGenTensor2D& b)
{
    return {a.m00 + b.m00, a.m01 + b.m01, a.m10 + b.m10, a.m11 + b.m11};
}
CSymTensor2D SymOf(const CGenTensor2D& a) { return {a.m00, a.m11, a.m01}; }
CSymTensor2D& operator+=(CSymTensor2D& a, const CSymTensor2D& b)
{
    a.xx += b.xx;
    a.yy += b.yy;
    a.xy += b.xy;
    return a;
}
CGenTensor2D& operator+=(CGenTensor2D& a, const CGenTensor2D& b) { return a = Add(a, b); }
CPair2D& operator+=(CPair2D& a, const CPair2D& b)
{
    a.x += b.x;
    a.y += b.y;
    return a;
}
CPair2D& operator-=(CPair2D& a, const CPair2D& b)
{
    a.x -= b.x;
    a.y -= b.y;
    return a;
}
// C v and C^T v.
CPair2D Mul(const CGenTensor2D& c, const CPair2D& v) { return {c.m00 * v.x + c.m01 * v.y, c.m10 * v.x + c.m11 * v.y}; }
CPair2D MulT(const CGenTensor2D& c, const CPair2D& v) { return {c.m00 * v.x + c.m10 * v.y, c.m01 * v.x + c.m11 * v.y}; }
CPair2D MulS(const CSymTensor2D& d, const CPair2D& v) { return {d.xx * v.x + d.xy * v.y, d.xy * v.x + d.yy * v.y}; }

// The element quantities of one visit of a triangle's side (P, Q) with third
// corner R.
struct SideVisit {
    CGenTensor2D k{};        // the in-plane k (Cartesian), K_PQ = -k
    CGenTensor2D hoop{};     // hoop terms of K_PQ other than D33
    double hoop33 = 0;       // the D33 term of K_PQ (yy)
    CSymTensor2D hoopP{}, hoopQ{};  // half of the diagonal hoop shares other than D33
    double hoop33Half = 0;   // half of the diagonal D33 share (both nodes)
    CPair2D loadP{}, loadQ{};
    CSymTensor2D springs{};  // boundary segments only (Cartesian)
};

struct BlockMaterial {
    CElasticMatrix d;
    bool polar = false;
    bool thermal = false;
    bool body = false;
    float sx = 0, sy = 0, st = 0, deltaT = 0;
    const float* force = nullptr;
};

SideVisit VisitSide(const CStressNode& p, const CStressNode& q, const CStressNode& r, const BlockMaterial& m,
                    bool axisymmetric, bool segment)
{
    SideVisit out;
    CPointF u{p.x - r.x, p.y - r.y};
    CPointF v{q.x - r.x, q.y - r.y};
    const CPointF centroid{p.x + q.x + r.x, p.y + q.y + r.y};
    CPointD dir{1, 0};
    CPointD frame{0, 0};  // the direction that turns the material frame; (0, 0): Cartesian
    if (m.polar && (centroid.x != 0.0f || centroid.y != 0.0f)) {
        u = RotateVector(u, centroid, 1);
        v = RotateVector(v, centroid, 1);
        frame = {centroid.x, centroid.y};
        dir = UnitVector(centroid);
    }
    const float det = u.x * v.y - u.y * v.x;
    const float w = axisymmetric ? (p.y + q.y + r.y) / 3.0f : 1.0f;
    const CElasticMatrix& d = m.d;
    const double f = static_cast<double>(w) / (2.0 * det);
    CGenTensor2D k{f * (d.d11 * u.y * v.y + d.g * u.x * v.x), -f * (d.d12 * u.x * v.y + d.g * u.y * v.x),
                   -f * (d.d12 * u.y * v.x + d.g * u.x * v.y), f * (d.d22 * u.x * v.x + d.g * u.y * v.y)};
    out.k = Rotate2x2(k, frame, -1);

    if (axisymmetric) {
        const double area = det / 2.0;
        const double rc = w;
        const double gpx = v.y / static_cast<double>(det), gpy = -v.x / static_cast<double>(det);
        const double gqx = -u.y / static_cast<double>(det), gqy = u.x / static_cast<double>(det);
        const double c = dir.x, s = dir.y;
        const double a3 = area / 3;
        out.hoop.m01 = a3 * (c * d.d13 * gpx - s * d.d23 * gpy);
        out.hoop.m10 = a3 * (c * d.d13 * gqx - s * d.d23 * gqy);
        out.hoop.m11 = a3 * (s * d.d13 * (gpx + gqx) + c * d.d23 * (gpy + gqy));
        out.hoop33 = rc > 0 ? area * d.d33 / (9 * rc) : 0.0;
        out.hoopP = {0, a3 * (s * d.d13 * gpx + c * d.d23 * gpy), a3 * (c * d.d13 * gpx - s * d.d23 * gpy) / 2};
        out.hoopQ = {0, a3 * (s * d.d13 * gqx + c * d.d23 * gqy), a3 * (c * d.d13 * gqx - s * d.d23 * gqy) / 2};
        out.hoop33Half = out.hoop33 / 2;
    }
    if (m.thermal) {
        CPair2D lp{static_cast<double>(w * m.deltaT * v.y * m.sx), static_cast<double>(-w * m.deltaT * v.x * m.sy)};
        CPair2D lq{static_cast<double>(-w * m.deltaT * u.y * m.sx), static_cast<double>(w * m.deltaT * u.x * m.sy)};
        lp = RotatePair(lp, frame, -1);
        lq = RotatePair(lq, frame, -1);
        if (axisymmetric) {
            const double hoop = static_cast<double>(det * m.deltaT * m.st / 3.0f);
            lp.y += hoop;
            lq.y += hoop;
        }
        out.loadP += lp;
        out.loadQ += lq;
    }
    if (m.body) {
        const float xc = centroid.x / 3.0f, yc = centroid.y / 3.0f;
        const float* b = m.force;
        CPair2D force{b[0] + b[2] * xc + b[4] * yc, b[1] + b[3] * xc + b[5] * yc};
        force = RotatePair(force, frame, -1);
        const double share = static_cast<double>(w * det / 12.0f);
        out.loadP += CPair2D{force.x * share, force.y * share};
        out.loadQ += CPair2D{force.x * share, force.y * share};
    }
    if (segment) {
        CPointF e{q.x - p.x, q.y - p.y};
        if (frame.x != 0 || frame.y != 0)
            e = RotateVector(e, CPointF{static_cast<float>(frame.x), static_cast<float>(frame.y)}, 1);
        const float ex2 = e.x * e.x, ey2 = e.y * e.y;
        const float cx = w * det / (3.0f * (ex2 / d.d11 + ey2 / d.g));
        const float cy = w * det / (3.0f * (ex2 / d.g + ey2 / d.d22));
        out.springs = RotateTensor2D(CSymTensor2D{cx, cy, 0}, frame, -1);
    }
    return out;
}

}  // namespace

CElasticMatrix ElasticMatrix(const float e[7], int kind)
{
    const float ex = e[0], ey = e[1], ez = e[2], nxy = e[3], nxz = e[4], nyz = e[5], g = e[6];
    CElasticMatrix d;
    d.g = g;
    if (kind == CStressSolver::PlaneStress) {
        const float t = 1.0f / (1.0f - nxy * nxy * ex / ey);
        d.d11 = ex * t;
        d.d22 = ey * t;
        d.d12 = nxy * d.d11;
        return d;
    }
    const float a = 1.0f - nxy * nxy * ex / ey;
    const float f = 1.0f / (a - nyz * nyz * ey / ez - nxz * nxz * ex / ez - 2.0f * ex * nxz * nxy * nyz / ez);
    d.d11 = ex * f * (1.0f - nyz * nyz * ey / ez);
    d.d22 = ey * f * (1.0f - nxz * nxz * ex / ez);
    d.d33 = ez * f * a;
    d.d12 = ex * f * (nxy + ey * nyz * nxz / ez);
    d.d13 = ex * f * (nxz + nxy * nyz);
    d.d23 = ey * f * (nyz + ex * nxy * nxz / ey);
    return d;
}

CGenTensor2D Rotate2x2(const CGenTensor2D& m, const CPointD& d, int sense)
{
    const double l = std::hypot(d.x, d.y);
    if (l == 0.0)
        return m;
    const double c = d.x / l, s = sense * d.y / l;
    const CGenTensor2D r{c, s, -s, c};
    const CGenTensor2D rt{c, -s, s, c};
    return Mul2x2(Mul2x2(r, m), rt);
}

CPair2D RotatePair(const CPair2D& v, const CPointD& d, int sense)
{
    const double l = std::hypot(d.x, d.y);
    if (l == 0.0)
        return v;
    const double c = d.x / l, s = sense * d.y / l;
    return {c * v.x + s * v.y, -s * v.x + c * v.y};
}

CGenTensor2D FreeProjector(const CStressEdgeNode& node)
{
    if (node.conditions & kStressBothFixed)
        return {};
    if (!IsConstrained(node))
        return {1, 0, 0, 1};
    const CPointD n = CStressSolver::ConstraintDirection(node);
    return {1 - n.x * n.x, -n.x * n.y, -n.x * n.y, 1 - n.y * n.y};
}

bool IsConstrained(const CStressEdgeNode& node)
{
    return (node.conditions & (kStressBothFixed | kStressFirstFixed | kStressSecondFixed)) != 0;
}

CPointD CStressSolver::ConstraintDirection(const CStressEdgeNode& node)
{
    const bool first = (node.conditions & kStressFirstFixed) != 0;
    if (node.conditions & kStressPolar) {
        const double r = std::hypot(static_cast<double>(node.x), static_cast<double>(node.y));
        if (r > 0) {
            const double c = node.x / r, s = node.y / r;
            return first ? CPointD{c, s} : CPointD{-s, c};
        }
    }
    return first ? CPointD{1, 0} : CPointD{0, 1};
}

void CStressSolver::ElementMatrices(CStressBlock& block, const std::vector<CStressCoupling*>& entries) const
{
    const CStressBlockProps& property = *block.property;
    const int kind = SettingKind();
    const bool axisymmetric = kind == Axisymmetric;
    BlockMaterial m;
    m.d = ElasticMatrix(property.elastic, kind);
    m.polar = (block.flags & CStressBlock::Polar) != 0;
    m.thermal = (block.flags & CStressBlock::Thermal) != 0;
    m.body = (block.flags & CStressBlock::BodyForce) != 0;
    m.force = property.body;
    if (m.thermal) {
        const float ax = property.thermal[0], ay = property.thermal[1], az = property.thermal[2];
        const CElasticMatrix& d = m.d;
        if (kind == PlaneStress) {
            m.sx = (ax * d.d11 + ay * d.d12) / 4;
            m.sy = (ax * d.d12 + ay * d.d22) / 4;
        } else {
            m.sx = (ax * d.d11 + ay * d.d12 + az * d.d13) / 4;
            m.sy = (ax * d.d12 + ay * d.d22 + az * d.d23) / 4;
            m.st = (ax * d.d13 + ay * d.d23 + az * d.d33) / 4;
        }
        m.deltaT = property.thermal[3];
    }

    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    auto addDiagonal = [&](CStressNode& node, const CSymTensor2D& value) {
        if (IsInteriorOf(block, &node))
            node.diagonal += value;
        else
            static_cast<CStressEdgeNode&>(node).dN += value;
    };
    for (std::size_t index = 0; index < entries.size(); ++index) {
        CStressCoupling& entry = *entries[index];
        CStressNode& p = *entry.half[1].other;  // rows of the entry
        CStressNode& q = *entry.half[0].other;
        CStressNode& r = *entry.half[1].next->other;
        const SideVisit a = VisitSide(p, q, r, m, axisymmetric, index < boundary);
        p.b += a.loadP;
        q.b += a.loadQ;
        const CSymTensor2D kP = SymOf(a.k);
        const CSymTensor2D kQ = SymOf(CBlock2Values::Transpose(a.k));
        if (index < boundary) {
            auto& rp = static_cast<CStressEdgeNode&>(p);
            auto& rq = static_cast<CStressEdgeNode&>(q);
            // M: the springs and the hoop D33 term.
            const CSymTensor2D mDiag{a.springs.xx, a.springs.yy + a.hoop33Half, a.springs.xy};
            rp.diagonal += mDiag;
            rq.diagonal += mDiag;
            rp.cM += CGenTensor2D{-a.springs.xx, -a.springs.xy, -a.springs.xy, -a.springs.yy + a.hoop33};
            // N: the rest.
            rp.dN += CSymTensor2D{kP.xx - a.springs.xx, kP.yy - a.springs.yy + a.hoopP.yy, kP.xy - a.springs.xy + a.hoopP.xy};
            rq.dN += CSymTensor2D{kQ.xx - a.springs.xx, kQ.yy - a.springs.yy + a.hoopQ.yy, kQ.xy - a.springs.xy + a.hoopQ.xy};
            rp.cN += Add(Add(CBlock2Values::Negate(a.k), CGenTensor2D{a.springs.xx, a.springs.xy, a.springs.xy, a.springs.yy}), a.hoop);
            continue;
        }
        // An interior mesh edge: the triangle on the other side has Q's rows.
        CStressNode& r2 = *entry.half[0].next->other;
        const SideVisit b = VisitSide(q, p, r2, m, axisymmetric, false);
        q.b += b.loadP;
        p.b += b.loadQ;
        const CGenTensor2D kb = CBlock2Values::Transpose(b.k);  // rows at P
        CSymTensor2D dP = kP;
        dP += SymOf(kb);
        dP += a.hoopP;
        dP += b.hoopQ;
        dP.yy += a.hoop33Half + b.hoop33Half;
        CSymTensor2D dQ = kQ;
        dQ += SymOf(b.k);
        dQ += a.hoopQ;
        dQ += b.hoopP;
        dQ.yy += a.hoop33Half + b.hoop33Half;
        addDiagonal(p, dP);
        addDiagonal(q, dQ);
        CGenTensor2D coupling = Add(CBlock2Values::Negate(Add(a.k, kb)), Add(a.hoop, CBlock2Values::Transpose(b.hoop)));
        coupling.m11 += a.hoop33 + b.hoop33;
        entry.a = coupling;
    }
}

void CStressSolver::BoundaryConstraints(CStressBlock& block) const
{
    for (CStressEdgeNode& record : block.boundary) {
        if (!IsConstrained(record) || !record.ring)
            continue;
        const CGenTensor2D projector = FreeProjector(record);
        CStressHalf* start = record.ring;
        CStressHalf* h = start;
        do {
            const CGenTensor2D c = ValueFrom(h);  // rows at the record
            h->other->b -= MulT(c, record.w);
            StoreFrom(h, Mul2x2(projector, c));
            h = h->next;
        } while (h != start);
    }
}

namespace {

// The equation of a node with one prescribed component along n: the free
// part keeps its equation less the prescribed value's share; the prescribed
// part becomes alpha u_n = alpha * value with alpha the node's stiffness along n.
void HoldOneComponent(CStressEdgeNode& node)
{
    const CPointD n = CStressSolver::ConstraintDirection(node);
    const CGenTensor2D p = FreeProjector(node);
    CSymTensor2D total = node.diagonal;
    total += node.dN;
    const double value = n.x * node.w.x + n.y * node.w.y;
    const CPair2D u{value * n.x, value * n.y};
    double alpha = n.x * n.x * total.xx + 2 * n.x * n.y * total.xy + n.y * n.y * total.yy;
    if (!(alpha > 0) || !std::isfinite(alpha))
        alpha = 1;
    CPair2D rest = node.b;
    rest -= MulS(total, u);
    node.b = Mul(p, rest);
    node.b += CPair2D{alpha * value * n.x, alpha * value * n.y};
    auto project = [&](const CSymTensor2D& d) {
        const CGenTensor2D g{d.xx, d.xy, d.xy, d.yy};
        return SymOf(Mul2x2(Mul2x2(p, g), p));
    };
    node.diagonal = project(node.diagonal);
    node.diagonal += CSymTensor2D{alpha * n.x * n.x, alpha * n.y * n.y, alpha * n.x * n.y};
    node.dN = project(node.dN);
}

}  // namespace

void CStressSolver::FinishEdge(CStressEdge& edge)
{
    const std::int32_t n = edge.innerCount;
    CStressVertex* start = edge.StartVertex();
    CStressVertex* end = edge.EndVertex();
    auto node = [&](std::int32_t i) -> CStressEdgeNode& {
        if (i == 0)
            return *start;
        if (i == n + 1)
            return *end;
        return edge.nodes[i - 1];
    };
    auto cM = [&](std::int32_t i) -> CGenTensor2D& { return i == 0 ? edge.cM : edge.nodes[i - 1].cM; };
    auto cN = [&](std::int32_t i) -> CGenTensor2D& { return i == 0 ? edge.cN : edge.nodes[i - 1].cN; };

    // 1. Both components prescribed: identity equations holding the values.
    if (edge.flags & CStressEdge::BothFixed) {
        for (std::int32_t k = 0; k < n; ++k) {
            CStressEdgeNode& inner = edge.nodes[k];
            inner.diagonal = {1, 1, 0};
            inner.dN = {};
            inner.b = inner.w;
        }
        return;
    }

    // 2. Surface force and normal pressure, segment by segment.
    const CStressEdgeProps* property = edge.property;
    if ((edge.flags & CStressEdge::Load) && property) {
        const bool axisymmetric = SettingKind() == Axisymmetric;
        const CStressBlock* b1 = edge.side[1].block;
        const float sigma = b1 && (b1->flags & CStressBlock::Active) ? 1.0f : -1.0f;
        for (std::int32_t i = 0; i <= n; ++i) {
            CStressEdgeNode& p = node(i);
            CStressEdgeNode& q = node(i + 1);
            const float dx = q.y - p.y, dy = -(q.x - p.x);
            const float length = std::hypot(dx, dy);
            const float rm = axisymmetric ? (p.y + q.y) / 2 : 1.0f;
            if (property->flags & CStressEdgeProps::Force) {
                CPair2D f{property->force[0] / 2 * length * rm, property->force[1] / 2 * length * rm};
                if (property->flags & CStressEdgeProps::Polar)
                    f = RotatePair(f, CPointD{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0}, -1);
                const CPair2D ff{static_cast<float>(f.x), static_cast<float>(f.y)};
                p.b += ff;
                q.b += ff;
            }
            if (property->flags & CStressEdgeProps::Pressure) {
                const float* pr = property->pressure;
                const float fp = sigma * rm * (pr[0] / 2 + pr[1] * (p.x / 3 + q.x / 6) + pr[2] * (p.y / 3 + q.y / 6));
                const float fq = sigma * rm * (pr[0] / 2 + pr[1] * (p.x / 6 + q.x / 3) + pr[2] * (p.y / 6 + q.y / 3));
                p.b += CPair2D{fp * dx, fp * dy};
                q.b += CPair2D{fq * dx, fq * dy};
            }
        }
    }

    // 3, 4. Prescribed components of the end vertices leave the chain.
    if (IsConstrained(*start)) {
        node(1).b -= MulT(Add(cM(0), cN(0)), start->w);
        const CGenTensor2D p = FreeProjector(*start);
        cM(0) = Mul2x2(p, cM(0));
        cN(0) = Mul2x2(p, cN(0));
    }
    if (IsConstrained(*end)) {
        node(n).b -= Mul(Add(cM(n), cN(n)), end->w);
        const CGenTensor2D p = FreeProjector(*end);
        cM(n) = Mul2x2(cM(n), p);
        cN(n) = Mul2x2(cN(n), p);
    }

    // 5. Inner nodes with one prescribed component.
    if (edge.flags & (CStressEdge::FirstFixed | CStressEdge::SecondFixed)) {
        for (std::int32_t i = 1; i <= n; ++i) {
            CStressEdgeNode& inner = node(i);
            const CGenTensor2D p = FreeProjector(inner);
            node(i - 1).b -= Mul(Add(cM(i - 1), cN(i - 1)), inner.w);
            node(i + 1).b -= MulT(Add(cM(i), cN(i)), inner.w);
            cM(i - 1) = Mul2x2(cM(i - 1), p);
            cN(i - 1) = Mul2x2(cN(i - 1), p);
            cM(i) = Mul2x2(p, cM(i));
            cN(i) = Mul2x2(p, cN(i));
        }
        for (std::int32_t k = 0; k < n; ++k)
            HoldOneComponent(edge.nodes[k]);
    }
}

void CStressSolver::ApplyVertexConditions(CStressVertex& v)
{
    if (v.conditions & kStressBothFixed) {
        v.b = v.w;
        v.diagonal = {1, 1, 0};
        v.dN = {};
        return;
    }
    const bool axisymmetric = SettingKind() == Axisymmetric;
    const CStressVertexProps* p = v.property;
    const bool polar = p && (p->flags & CStressVertexProps::Polar);
    const CPointD at{v.x, v.y};
    if ((v.state & CStressVertex::PointForce) && p) {
        CPair2D f{p->force[0], p->force[1]};
        if (axisymmetric)
            f = {f.x * kOneOverTwoPi, f.y * kOneOverTwoPi};
        if (polar)
            f = RotatePair(f, at, -1);
        v.b += f;
    }
    if ((v.state & CStressVertex::Support) && p) {
        float k1 = p->support[0], k2 = p->support[2];
        if (axisymmetric) {
            k1 = static_cast<float>(k1 * kOneOverTwoPi);
            k2 = static_cast<float>(k2 * kOneOverTwoPi);
        }
        const CPointD frame = polar ? at : CPointD{0, 0};
        CSymTensor2D d = RotateTensor2D(v.diagonal, frame, 1);
        CPair2D b = RotatePair(v.b, frame, 1);
        d.xx += k1;
        d.yy += k2;
        b += CPair2D{k1 * p->support[1], k2 * p->support[3]};
        v.diagonal = RotateTensor2D(d, frame, -1);
        v.b = RotatePair(b, frame, -1);
    }
    if (v.conditions & (kStressFirstFixed | kStressSecondFixed))
        HoldOneComponent(v);
}
