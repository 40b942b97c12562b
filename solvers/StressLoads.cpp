/*
 * Turns fields sampled at mesh nodes into nodal forces with closed-form weights, so no quadrature
 * points are needed. Each field kernel builds a quadratic quantity, a stress tensor or a force
 * density, for the fields at two nodes and for the sum of those fields, then adds a weighted mix
 * through AddLoad. The summed field supplies the cross term, since T(s + p) contains T(s), T(p)
 * and their product. The thermal kernel is linear and needs only the summed temperature. Loads
 * accumulate, so each segment or triangle visit must be made exactly once.
 */
#include "solvers/StressLoads.h"

#include <cmath>
#include <numbers>

namespace {

CSymTensor2D operator+(const CSymTensor2D& a, const CSymTensor2D& b) { return {a.xx + b.xx, a.yy + b.yy, a.xy + b.xy}; }
CSymTensor2D operator-(const CSymTensor2D& a, const CSymTensor2D& b) { return {a.xx - b.xx, a.yy - b.yy, a.xy - b.xy}; }
CSymTensor2D operator*(const CSymTensor2D& a, double f) { return {a.xx * f, a.yy * f, a.xy * f}; }

CPointD GradientOf(const CImportNode& node, EStaticSource source, int slot)
{
    return {node.gradient[source][slot][0], node.gradient[source][slot][1]};
}

void FluxOf(const CImportNode& node, int slot, double c[4])
{
    for (int i = 0; i < 4; ++i)
        c[i] = node.flux[slot][i];
}

// The gradients of the three shape functions times twice the area, and twice
// the area, of a visit (a, b, c).
struct VisitGeometry {
    CPointD n[3];
    double area2 = 0;
    // Corner radii in the same order as n, read only by the axisymmetric formulas.
    double r[3] = {};
};

// Corner i takes its vector from the opposite side j to k, so the signs of n and area2 rely on
// counter-clockwise corners. For (0,0), (1,0), (0,1) the result is n = (-1,-1), (1,0), (0,1) and
// area2 = 1.
VisitGeometry GeometryOf(const CImportNode& a, const CImportNode& b, const CImportNode& c)
{
    const CImportNode* p[3] = {&a, &b, &c};
    VisitGeometry g;
    for (int i = 0; i < 3; ++i) {
        const CImportNode& j = *p[(i + 1) % 3];
        const CImportNode& k = *p[(i + 2) % 3];
        // Widening one operand makes the subtraction run in double, which keeps the small
        // differences between nearby float coordinates.
        g.n[i] = {static_cast<double>(j.y) - k.y, static_cast<double>(k.x) - j.x};
        g.r[i] = p[i]->y;
    }
    g.area2 = (static_cast<double>(a.x) - c.x) * (static_cast<double>(b.y) - c.y) -
              (static_cast<double>(b.x) - c.x) * (static_cast<double>(a.y) - c.y);
    return g;
}

// The tensors of the two end fields and of their sum for a static source.
struct StaticTensors {
    CSymTensor2D ts, tp, te;
    double hs = 0, hp = 0, he = 0;  // hoop components
};

// A curve takes precedence over m1, m2 and polar, and then d is not used.
StaticTensors StaticTensorsOf(const CFieldMaterial& material, const CPointD& d, const CPointD& gs, const CPointD& gp)
{
    StaticTensors t;
    const CPointD ge = gs + gp;
    if (material.curve) {
        const CPointD bs = gs * material.curve->Secant(gs);
        const CPointD bp = gp * material.curve->Secant(gp);
        // The secant is taken at each end and the products are summed. Evaluating it at ge would
        // read the curve at about twice the real gradient.
        const CPointD be = bs + bp;
        t.ts = CurveStressTensor(bs, gs);
        t.tp = CurveStressTensor(bp, gp);
        t.te = CurveStressTensor(be, ge);
        t.hs = CurveHoopStress(bs, gs);
        t.hp = CurveHoopStress(bp, gp);
        t.he = CurveHoopStress(be, ge);
        return t;
    }
    const CSymTensor2D m = material.Cartesian(d);
    t.ts = StaticStressTensor(m, gs);
    t.tp = StaticStressTensor(m, gp);
    t.te = StaticStressTensor(m, ge);
    t.hs = StaticHoopStress(m, gs);
    t.hp = StaticHoopStress(m, gp);
    t.he = StaticHoopStress(m, ge);
    return t;
}

// psi(J, c) = (-Re(J conj(c2)) / 2, Re(J conj(c1)) / 2).
CPointD ForceDensity(const CComplex& j, const double c[4])
{
    // The factor 0.5 is the time average of two peak amplitudes. With J = 1, Re c1 = 2 and Re c2 =
    // 3, all else zero, the density is (-1.5, 1).
    return {-0.5 * (j.re * c[1] + j.im * c[3]), 0.5 * (j.re * c[0] + j.im * c[2])};
}

// Multiplying A = (re, im) by -j gives (im, -re), hence the swapped potential components. The
// source term is added afterwards, either as it stands or divided by the node's radius.
CComplex CurrentDensity(const CCurrentDrive& drive, const CImportNode& node)
{
    // -j omega sigma A
    CComplex j{drive.omegaSigma * node.potential[1], -drive.omegaSigma * node.potential[0]};
    // The division is skipped at radius zero, where only the potential term remains.
    if (!drive.sourceOverRadius)
        j += drive.js;
    else if (node.y > 0.0f)
        j += CComplex{drive.js.re / node.y, drive.js.im / node.y};
    return j;
}

}  // namespace

CSymTensor2D CFieldMaterial::Cartesian(const CPointD& d) const
{
    const CSymTensor2D m{m1, m2, 0.0};
    // Equal values give the same tensor in any axes, so turning is needed only when they differ.
    if (polar && m1 != m2)
        return RotateTensor2D(m, d, -1);
    return m;
}

// Equals (b1 g1 - b2 g2) / 2 on the diagonal and (b1 g2 + b2 g1) / 2 off it, with b = m g. The
// off-diagonal is the mean of the two products, so the tensor stays symmetric for unequal m.xx and
// m.yy.
CSymTensor2D StaticStressTensor(const CSymTensor2D& m, const CPointD& g)
{
    const double g11 = g.x * g.x, g22 = g.y * g.y;
    const double diagonal = (m.xx * g11 - m.yy * g22) / 2;
    return {diagonal, -diagonal, ((m.xx + m.yy) * g.x * g.y + m.xy * (g11 + g22)) / 2};
}

// The static form with products of real parts and of imaginary parts added together. The divisor
// is 4 instead of 2 because a time average halves the product of peak amplitudes.
CSymTensor2D HarmonicStressTensor(const CSymTensor2D& m, const double c[4])
{
    const double p = c[0] * c[0] + c[2] * c[2];
    const double q = c[1] * c[1] + c[3] * c[3];
    const double r = c[0] * c[1] + c[2] * c[3];
    const double diagonal = (m.xx * p - m.yy * q) / 4;
    return {diagonal, -diagonal, ((m.xx + m.yy) * r + m.xy * (p + q)) / 4};
}

CSymTensor2D CurveStressTensor(const CPointD& b, const CPointD& g)
{
    const double diagonal = (b.x * g.x - b.y * g.y) / 2;
    return {diagonal, -diagonal, (b.y * g.x + b.x * g.y) / 2};
}

// Minus half of g.m.g; the m.xy term is not halved because it occurs twice in that product.
double StaticHoopStress(const CSymTensor2D& m, const CPointD& g)
{
    return -(m.xx * g.x * g.x + m.yy * g.y * g.y) / 2 - m.xy * g.x * g.y;
}

double CurveHoopStress(const CPointD& b, const CPointD& g) { return -(b.x * g.x + b.y * g.y) / 2; }

CPointD Traction(const CSymTensor2D& t, const CPointD& n) { return {t.xx * n.x + t.xy * n.y, t.xy * n.x + t.yy * n.y}; }

// Te is quadratic in the summed field, so it is four times T for a uniform field. The plane rule
// then gives (4 + 2) T n / 12 = T n / 2 at each end, half of the segment's force.
CSegmentLoads SegmentLoads(const CSymTensor2D& ts, const CSymTensor2D& tp, const CSymTensor2D& te, const CPointD& n,
                           bool axisymmetric, double rs, double rp)
{
    if (!axisymmetric)
        return {Traction(te + ts * 2, n) / 12, Traction(te + tp * 2, n) / 12};
    // A uniform field with rs = 0 and rp = 1 gives end s (8 + 1 + 1) / 60 = 1/6, the integral of
    // (1 - t) t.
    return {Traction(te * (2 * rp + 3 * rs) + ts * (rp + 9 * rs) + tp * (rp - rs), n) / 60,
            Traction(te * (3 * rp + 2 * rs) + tp * (rs + 9 * rp) + ts * (rs - rp), n) / 60};
}

void EdgeForcesStatic(std::span<CImportNode> nodes, EStaticSource source, int outside, const CFieldMaterial& material,
                      bool axisymmetric)
{
    // The normal of side 0 points into the block on side 1; the traction is
    // taken on the body's face, whose normal points into the outside block.
    const double sign = outside == 1 ? 1.0 : -1.0;
    // Written as i + 1 < size so that an empty span gives no segments; size() - 1 would wrap
    // around.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        CImportNode& s = nodes[i];
        CImportNode& p = nodes[i + 1];
        const CPointD n{sign * (static_cast<double>(p.y) - s.y), -sign * (static_cast<double>(p.x) - s.x)};
        const CPointD d{static_cast<double>(s.x) + p.x, static_cast<double>(s.y) + p.y};
        const StaticTensors t =
            StaticTensorsOf(material, d, GradientOf(s, source, outside), GradientOf(p, source, outside));
        const CSegmentLoads l = SegmentLoads(t.ts, t.tp, t.te, n, axisymmetric, s.y, p.y);
        s.AddLoad(l.s.x, l.s.y);
        p.AddLoad(l.p.x, l.p.y);
    }
}

// Both slots share one normal and add to the same nodes with opposite signs, so equal stresses on
// the two sides cancel.
void EdgeForcesHarmonic(std::span<CImportNode> nodes, const CFieldMaterial& side0, const CFieldMaterial& side1,
                        bool axisymmetric)
{
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        CImportNode& s = nodes[i];
        CImportNode& p = nodes[i + 1];
        const CPointD n{static_cast<double>(p.y) - s.y, -(static_cast<double>(p.x) - s.x)};
        const CPointD d{static_cast<double>(s.x) + p.x, static_cast<double>(s.y) + p.y};
        for (int slot = 0; slot < 2; ++slot) {
            const CSymTensor2D m = (slot == 0 ? side0 : side1).Cartesian(d);
            double cs[4], cp[4], ce[4];
            FluxOf(s, slot, cs);
            FluxOf(p, slot, cp);
            for (int k = 0; k < 4; ++k)
                ce[k] = cs[k] + cp[k];
            const CSegmentLoads l = SegmentLoads(HarmonicStressTensor(m, cs), HarmonicStressTensor(m, cp),
                                                 HarmonicStressTensor(m, ce), n, axisymmetric, s.y, p.y);
            const double sign = slot == 0 ? -1.0 : 1.0;
            s.AddLoad(sign * l.s.x, sign * l.s.y);
            p.AddLoad(sign * l.p.x, sign * l.p.y);
        }
    }
}

// The stress is quadratic in the field, and its triangle integral is A / 12 times the sum of Te
// over the three sides. This is why a visit uses only the fields of a and b yet loads all three
// corners.
void VisitStaticForces(CImportNode& a, CImportNode& b, CImportNode& c, EStaticSource source,
                       const CFieldMaterial& material, bool axisymmetric)
{
    const VisitGeometry g = GeometryOf(a, b, c);
    const CPointD d{static_cast<double>(a.x) + b.x, static_cast<double>(a.y) + b.y};
    const StaticTensors t = StaticTensorsOf(material, d, GradientOf(a, source, 0), GradientOf(b, source, 0));
    CImportNode* nodes[3] = {&a, &b, &c};
    if (!axisymmetric) {
        for (int i = 0; i < 3; ++i) {
            // The area cancels: A / 12 from the integral times n / (2A) from the gradient leaves n
            // / 24.
            const CPointD f = Traction(t.te, g.n[i]) / 24;
            nodes[i]->AddLoad(-f.x, -f.y);
        }
        return;
    }
    const double ra = g.r[0], rb = g.r[1], rc = g.r[2];
    const CSymTensor2D w = ((t.ts - t.tp) * (ra - rb) + t.te * (rc + 2 * ra + 2 * rb)) * (1.0 / 120);
    const double h = g.area2 / 120;
    // The hoop stress acts on the shape function itself, not on its gradient, so it carries the
    // area and enters only the radial load. For a uniform field the three visits give a node (8 +
    // 8 + 4) h = area2 / 6 times the hoop stress.
    const double hoop[3] = {(t.hs + 2 * t.he - t.hp) * h, (t.hp + 2 * t.he - t.hs) * h, t.he * h};
    for (int i = 0; i < 3; ++i) {
        const CPointD f = Traction(w, g.n[i]);
        nodes[i]->AddLoad(-f.x, -f.y - hoop[i]);
    }
}

// Chooses the source term: a conductor entry is taken unscaled, a label's source is multiplied by
// sigma, and with sigma zero the label's source is used directly as a current density.
CCurrentDrive CurrentDriveOf(double frequency, double sigma, const CComplex& source, bool totalCurrent,
                             const CComplex& conductorEntry, bool axisymmetric)
{
    CCurrentDrive drive;
    drive.omegaSigma = 2 * std::numbers::pi * frequency * sigma;
    if (totalCurrent) {
        drive.js = conductorEntry;
    } else {
        drive.js = source;
        if (sigma != 0) {
            // The 2 pi belongs to the axisymmetric case, where CurrentDensity completes the
            // division by 2 pi r with the node's radius.
            const double f = axisymmetric ? sigma / (2 * std::numbers::pi) : sigma;
            drive.js = {drive.js.re * f, drive.js.im * f};
        }
    }
    drive.sourceOverRadius = axisymmetric && sigma != 0;
    return drive;
}

// J and the flux density are both linear, so their product is handled like the quadratic stresses,
// with pe built from the sums of both factors. It acts on the shape functions, so area2 remains in
// the weights.
void VisitHarmonicForces(CImportNode& a, CImportNode& b, CImportNode& c, const CCurrentDrive& drive,
                         bool axisymmetric)
{
    const VisitGeometry g = GeometryOf(a, b, c);
    const CComplex ja = CurrentDensity(drive, a);
    const CComplex jb = CurrentDensity(drive, b);
    double ca[4], cb[4], ce[4];
    FluxOf(a, 0, ca);
    FluxOf(b, 0, cb);
    for (int k = 0; k < 4; ++k)
        ce[k] = ca[k] + cb[k];
    const CPointD pa = ForceDensity(ja, ca);
    const CPointD pb = ForceDensity(jb, cb);
    const CPointD pe = ForceDensity(ja + jb, ce);
    CPointD la, lb, lc;
    if (!axisymmetric) {
        const double f = g.area2 / 120;
        // For a uniform density pe = 4 p, so a visit gives 8, 8 and 4 parts of p area2 / 120; over
        // three visits each corner receives a third of the triangle's force.
        la = (pe * 2 + pa - pb) * f;
        lb = (pe * 2 + pb - pa) * f;
        lc = pe * f;
    } else {
        const double ra = g.r[0], rb = g.r[1], rc = g.r[2];
        const double f = g.area2 / 360;
        la = (pe * (rc + 2 * rb + 3 * ra) + pa * (3 * ra) - pb * (rc + 2 * ra)) * f;
        lb = (pe * (rc + 3 * rb + 2 * ra) + pb * (3 * rb) - pa * (rc + 2 * rb)) * f;
        lc = pe * ((ra + rb + rc) * f);
    }
    a.AddLoad(la.x, la.y);
    b.AddLoad(lb.x, lb.y);
    c.AddLoad(lc.x, lc.y);
}

// Multiplies the elastic stiffness by the expansion coefficients. The moduli used as divisors must
// be nonzero: Ey for every kind, Ez too unless kind is 0.
CThermalStress ThermalStressOf(const float elastic[7], const float thermal[5], int kind, bool polar)
{
    const double ex = elastic[0], ey = elastic[1], ez = elastic[2];
    const double nxy = elastic[3], nxz = elastic[4], nyz = elastic[5];
    const double ax = thermal[0], ay = thermal[1], az = thermal[2];
    CThermalStress t;
    t.reference = thermal[4];
    t.polar = polar;
    if (kind == 0) {
        // With E = 1, nu = 0.25 and alpha = 1 in both directions, q = 1.0667 and cx = cy = 1.3333,
        // that is E / (1 - nu). cz keeps its default 0.
        const double q = 1 / (1 - nxy * nxy * ex / ey);
        t.cx = ex * q * (ax + nxy * ay);
        t.cy = q * (nxy * ex * ax + ey * ay);
        return t;
    }
    // Plane strain and axisymmetric share the full three-direction stiffness. With E = 1, nu =
    // 0.25 and alpha = 1 throughout, delta = 0.78125 and cx = 1.2 + 0.4 + 0.4 = 2.
    const double delta =
        1 - nxy * nxy * ex / ey - nyz * nyz * ey / ez - nxz * nxz * ex / ez - 2 * nxy * nyz * nxz * ex / ez;
    const double p = 1 / delta;
    const double d11 = ex * (1 - nyz * nyz * ey / ez) * p;
    const double d22 = ey * (1 - nxz * nxz * ex / ez) * p;
    const double d33 = ez * (1 - nxy * nxy * ex / ey) * p;
    const double d12 = ex * (nxz * nyz * ey / ez + nxy) * p;
    const double d13 = ex * (nxz + nxy * nyz) * p;
    const double d23 = ey * (nxz * nxy * ex / ey + nyz) * p;
    t.cx = d11 * ax + d12 * ay + d13 * az;
    t.cy = d12 * ax + d22 * ay + d23 * az;
    t.cz = d13 * ax + d23 * ay + d33 * az;
    return t;
}

void VisitThermalLoads(CImportNode& a, CImportNode& b, CImportNode& c, const CThermalStress& t, bool axisymmetric)
{
    const VisitGeometry g = GeometryOf(a, b, c);
    // Sum of two nodal excesses, hence twice the reference. A uniform excess of 10 gives 20 per
    // visit, and three visits give 3 * 20 / 12 = 5, the 10 / 2 that goes with n.
    const double excess = static_cast<double>(a.temperature) + b.temperature - 2 * t.reference;
    const double m = axisymmetric ? (static_cast<double>(a.y) + b.y) * excess / 24 : excess / 12;
    CSymTensor2D sigma{t.cx * m, t.cy * m, 0.0};
    if (t.polar && sigma.xx != sigma.yy)
        sigma = RotateTensor2D(sigma, CPointD{static_cast<double>(a.x) + b.x, static_cast<double>(a.y) + b.y}, -1);
    CImportNode* nodes[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const CPointD f = Traction(sigma, g.n[i]);
        nodes[i]->AddLoad(f.x, f.y);
    }
    if (axisymmetric) {
        // The shape functions of a and b take this term and c takes none; c gets its share in the
        // two visits where it is a or b.
        const double hoop = g.area2 * excess * t.cz / 24;
        a.AddLoad(0, hoop);
        b.AddLoad(0, hoop);
    }
}
