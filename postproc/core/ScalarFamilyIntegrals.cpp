// The scalar family's integrals: the integrands of a walker step and of a
// triangle, their finishing into SI units, and the Integral Calculator's
// quantity lists of the four scalar problem types.
#include "postproc/core/ScalarFamily.h"

#include <cmath>

#include "postproc/core/FieldQuantities.h"
#include "postproc/core/IntegralQuantities.h"
#include "postproc/core/IntegralRules.h"
#include "postproc/core/IntegralValues.h"
#include "postproc/core/ShowDoc.h"

using namespace integral_rules;

// --- integrands ------------------------------------------------------------------

namespace {

// Double-precision copy of one node: its position, its value u, and the field g and flux f that
// the integrands multiply together.
struct ScalarPoint {
    double x, y, u;
    V2 g, f;
};

ScalarPoint ScalarAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& n)
{
    ScalarPoint p;
    p.x = n.x;
    p.y = n.y;
    p.u = n.f[0];
    // In axisymmetric magnetostatics u is the stored value over the radius y; on the axis, where y
    // is 0, u becomes 0 instead of dividing by zero. The radius is still in drawing units here,
    // which the finishing steps make up for with a factor of UnitsPerMetre.
    if (doc.IsAxisymmetricMS())
        p.u = n.y != 0.0f ? static_cast<double>(n.f[0]) / n.y : 0.0;
    p.g = V2(n.f[1], n.f[2]);
    p.f = doc.GetFlux(ev, n, p.g);
    return p;
}

// The Maxwell traction over a step (dx, dy) for the field g and flux f.
V2 Traction(V2 g, V2 f, double dx, double dy)
{
    // P and R are the entries of the symmetric, trace-free stress. They are applied to the normal
    // (dy, -dx), which is as long as the step, so the result needs no further dl. With g = f = (1,
    // 0) and a step (0, 1), P is 0.5 and the traction is (0.5, 0).
    const double P = 0.5 * (f.x * g.x - f.y * g.y), R = 0.5 * (f.y * g.x + f.x * g.y);
    return {P * dy - R * dx, R * dy + P * dx};
}

}  // namespace

// Adds one step to the running sums: v[0] and v[1] take the integral, v[2] the length and v[4] the
// radius-weighted length. Lengths grow for any id, because FinishContour reads them even for ids
// without a case here.
void CScalarFamily::SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                     const ShowDoc& doc, const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const ScalarPoint a = ScalarAt(doc, ev, n1), b = ScalarAt(doc, ev, n2);
    const double dx = b.x - a.x, dy = b.y - a.y, dl = std::hypot(dx, dy);
    const double y1 = a.y, y2 = b.y;
    v[2] += dl;
    if (axi)
        v[4] += 0.5 * (y1 + y2) * dl;
    const bool fieldVector = id == 2 || id == 3;
    const V2 V1 = fieldVector ? a.g : a.f, V2v = fieldVector ? b.g : b.f;
    switch (id) {
    case 0:
        // Both u and the radius vary linearly, so the axisymmetric weights integrate their product
        // exactly. For u = 1, y1 = 0, y2 = 3 and dl = 3 the sum is (3 + 6) * 3 / 6 = 4.5, the
        // integral of r from 0 to 3.
        v[0] += axi ? ((2 * y1 + y2) * a.u + (y1 + 2 * y2) * b.u) * dl / 6 : 0.5 * (a.u + b.u) * dl;
        break;
    case 2:
    // The tangential component carries no radius even in axisymmetric models, so FinishContour
    // must leave these two ids out of the 2*pi factor.
    case 4: v[0] += 0.5 * ((V1.x + V2v.x) * dx + (V1.y + V2v.y) * dy); break;
    case 3:
    case 5:
        if (axi)
            v[0] += ((V1.x * dy - V1.y * dx) * (2 * y1 + y2) + (V2v.x * dy - V2v.y * dx) * (y1 + 2 * y2)) / 6;
        else
            v[0] += 0.5 * ((V1.x + V2v.x) * dy - (V1.y + V2v.y) * dx);
        break;
    case 10: {
        // e12 holds both cross terms. For constant vectors it is twice e11, and the plane rule
        // gives 6 * e11 * dl / 6 = e11 * dl.
        const double e11 = Dot(a.g, a.f), e22 = Dot(b.g, b.f), e12 = Dot(a.g, b.f) + Dot(b.g, a.f);
        v[0] += axi ? dl / 12 * (e11 * (3 * y1 + y2) + e22 * (y1 + 3 * y2) + e12 * (y1 + y2))
                    : dl / 6 * (2 * e11 + 2 * e22 + e12);
        break;
    }
    case 15:
    case 16: {
        const V2 t1 = Traction(a.g, a.f, dx, dy), t2 = Traction(b.g, b.f, dx, dy);
        // Simpson's rule needs the traction at the midpoint. It is quadratic in the vectors, so it
        // is computed from the averaged g and f; averaging t1 and t2 would give another value.
        // With the radius or lever arm the integrand is cubic, which Simpson still integrates
        // exactly.
        const V2 tm = Traction(Times(Plus(a.g, b.g), 0.5), Times(Plus(a.f, b.f), 0.5), dx, dy);
        const double xm = 0.5 * (a.x + b.x), ym = 0.5 * (y1 + y2);
        if (id == 15) {
            if (axi) {
                v[0] += (y1 * t1.x + 4 * ym * tm.x + y2 * t2.x) / 6;
                v[1] += (y1 * t1.y + 4 * ym * tm.y + y2 * t2.y) / 6;
            } else {
                v[0] += (t1.x + 4 * tm.x + t2.x) / 6;
                v[1] += (t1.y + 4 * tm.y + t2.y) / 6;
            }
        } else {
            const double m1 = a.x * t1.y - y1 * t1.x, m2 = b.x * t2.y - y2 * t2.x, mm = xm * tm.y - ym * tm.x;
            v[0] += (m1 + 4 * mm + m2) / 6;
        }
        break;
    }
    default: break;
    }
}

void CScalarFamily::TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                      const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    // B is twice the area, hence rules such as B / 6 times the sum of three corner values. v[3]
    // therefore accumulates double areas, which FinishBlocks halves where an area is wanted.
    const double B = TwiceArea(*n[0], *n[1], *n[2]);
    const ScalarPoint p[3] = {ScalarAt(doc, ev, *n[0]), ScalarAt(doc, ev, *n[1]), ScalarAt(doc, ev, *n[2])};
    const double r[3] = {p[0].y, p[1].y, p[2].y};
    v[6] = B;
    v[3] += B;
    if (axi)
        v[5] += B * (r[0] + r[1] + r[2]) / 6;
    // The linear rule of a corner value, and the product rule of a pair of vectors.
    const auto linear = [&](auto value) {
        if (!axi)
            return B * (value(0) + value(1) + value(2)) / 6;
        // Edge-midpoint rule, exact for value times radius. With value and radius 1, three pairs
        // of 4 give 12 * B / 24 = B / 2, the area.
        return B / 24 * PairSum([&](int i, int j, int) { return (value(i) + value(j)) * (r[i] + r[j]); });
    };
    const auto product = [&](auto a, auto b) {
        const double pairs = PairSum([&](int i, int j, int k) {
            const double w = Dot(Plus(a(i), a(j)), Plus(b(i), b(j)));
            return axi ? w * (r[k] + 2 * r[i] + 2 * r[j]) : w;
        });
        if (!axi)
            return B / 24 * pairs;
        // With the radius the product is cubic and the edge pairs alone are not exact; this corner
        // term completes the rule. It vanishes when the three radii are equal.
        double corners = 0.0;
        for (int i = 0; i < 3; ++i)
            corners += Dot(a(i), b(i)) * (2 * r[i] - r[(i + 1) % 3] - r[(i + 2) % 3]);
        return B / 120 * (pairs + corners);
    };
    const auto g = [&](int i) { return p[i].g; };
    const auto f = [&](int i) { return p[i].f; };
    const CBlockProps* props = ev.block ? ev.block->props : nullptr;
    const bool curve = props && (props->flags & CBlockProps::ScCurve) && !props->curve.IsEmpty();
    // Returns twice the integral of the curve's energy, so that it is on the same footing as
    // product(g, f), and FinishBlocks can halve either one.
    const auto curveEnergy = [&]() {
        double w[3];
        for (int i = 0; i < 3; ++i)
            w[i] = props->curve.IntegralToLength(std::hypot(p[i].g.x, p[i].g.y));
        if (!axi)
            return B / 3 * (w[0] + w[1] + w[2]);
        return B / 12 * PairSum([&](int i, int j, int) { return (w[i] + w[j]) * (r[i] + r[j]); });
    };
    switch (id) {
    case 1:
    case 17: v[0] += linear([&](int i) { return p[i].u; }); break;
    case 6:
    case 8: {
        const auto vec = [&](int i) { return id == 6 ? p[i].g : p[i].f; };
        v[0] += linear([&](int i) { return vec(i).x; });
        v[1] += linear([&](int i) { return vec(i).y; });
        break;
    }
    case 7: v[0] += product(g, g); break;
    case 9: v[0] += product(f, f); break;
    case 11:
    case 12: v[0] += product(g, f); break;
    case 13: v[0] += curve ? curveEnergy() : product(g, f); break;
    case 14:
        v[0] += product(g, f);
        v[1] += curve ? curveEnergy() : product(g, f);
        break;
    default: break;
    }
}

// --- finishing -------------------------------------------------------------------

void CScalarFamily::FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double s = doc.UnitsPerMetre();
    // Taken before the scaling below, which changes v as a whole; v[2] and v[4] are rebuilt from
    // them at the end.
    const double L = v[2], S = axi ? kTwoPi * v[4] : L;
    if (axi) {
        if (id != 2 && id != 4)
            v.Scale(kTwoPi);
        // The y component is radial here and cancels over the full turn.
        if (id == 15)
            v[1] = 0.0;
    }
    // One length factor for plane sums and ids without a radius, two where the radius adds
    // another. Id 0 in axisymmetric magnetostatics also gets one, since its u was divided by a
    // radius in drawing units.
    if (id == 2 || id == 4 || (id == 0 && doc.IsAxisymmetricMS()) || !axi)
        v.Divide(s);
    else
        v.Divide(s * s);
    // The lever arm of the moment is one more length.
    if (id == 16)
        v.Divide(s);
    v[2] = L / s;
    v[4] = axi ? S / (s * s) : S / s;
    if (id == 100)
        v[0] = v[2];
    if (id == 101)
        v[0] = v[4];
}

void CScalarFamily::FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double s = doc.UnitsPerMetre();
    if (axi) {
        // The double area must not get the 2*pi of the revolution, so it is put back after
        // scaling.
        const double area = v[3], volume = v[5];
        v.Scale(kTwoPi);
        if (id == 1 && doc.IsAxisymmetricMS())
            v.Scale(s);
        v[3] = area;
        v[5] = kTwoPi * volume;
    } else {
        v[5] = v[3] / 2;
    }
    if (s != 1.0) {
        v.Divide(axi ? s * s * s : s * s);
        // The axisymmetric division by s cubed suits volumes; an area needs only s squared, so one
        // s is returned.
        if (axi)
            v[3] *= s;
    }
    switch (id) {
    // Turns the sum into a mean over the area: v[3] is twice the area, hence the 2. An empty
    // region gives 0.
    case 17: v.Scale(v[3] != 0.0 ? (axi ? s : 1.0) * 2 / v[3] : 0.0); break;
    case 12:
    case 13: v.Divide(2.0); break;
    // v[1] is doubled, so its half is subtracted. A product of 10 and a curve value of 6 give 7;
    // without a curve both are 10 and the result is 5, the same as id 12.
    case 14: v[0] -= v[1] / 2; break;
    case 102: v[0] = v[5]; break;
    case 103: v[0] = v[3] / 2; break;
    default: break;
    }
}

// --- the Integral Calculator's lists -------------------------------------------------

namespace {

// Flag words of the scalar tables.
constexpr int C = 0x0001;    // contour
constexpr int R = 0x0002;    // region
constexpr int V = 0x0004;    // vector
constexpr int N = 0x0010;    // needs an enclosed region
constexpr int M = 0x0040;    // mean
constexpr int NL = 0x0080;   // nonlinear only
constexpr int PL = 0x0100;   // plane only

const std::vector<int>& ElectrostaticCodes()
{
    static const std::vector<int> codes = {
        IntegralCode(5, C), IntegralCode(15, C | V), IntegralCode(16, C | PL), IntegralCode(12, R | N),
        IntegralCode(10, C), IntegralCode(2, C), IntegralCode(0, C | M), IntegralCode(1, R | M | N),
        IntegralCode(6, R | M | V | N), IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N),
        IntegralCode(9, R | M | N), IntegralCode(4, C), IntegralCode(3, C)};
    return codes;
}

const std::vector<int>& MagnetostaticCodes()
{
    static const std::vector<int> codes = {
        IntegralCode(15, C | V), IntegralCode(16, C | PL), IntegralCode(17, R | N), IntegralCode(4, C),
        IntegralCode(3, C), IntegralCode(13, R | N), IntegralCode(14, R | N | NL), IntegralCode(12, R | N | NL),
        IntegralCode(10, C), IntegralCode(0, C | M), IntegralCode(1, R | M | N), IntegralCode(6, R | M | V | N),
        IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N), IntegralCode(9, R | M | N), IntegralCode(2, C),
        IntegralCode(5, C)};
    return codes;
}

// Id 11 shares its integrand with id 12 but is not halved in FinishBlocks, so the two are not
// interchangeable.
const std::vector<int>& CurrentFlowCodes()
{
    static const std::vector<int> codes = {
        IntegralCode(5, C), IntegralCode(11, R | N), IntegralCode(2, C), IntegralCode(10, C),
        IntegralCode(0, C | M), IntegralCode(1, R | M | N), IntegralCode(6, R | M | V | N),
        IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N), IntegralCode(9, R | M | N), IntegralCode(3, C),
        IntegralCode(4, C)};
    return codes;
}

const std::vector<int>& HeatTransferCodes()
{
    static const std::vector<int> codes = {
        IntegralCode(5, C), IntegralCode(2, C), IntegralCode(0, C | M), IntegralCode(1, R | M | N),
        IntegralCode(6, R | M | V | N), IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N),
        IntegralCode(9, R | M | N), IntegralCode(4, C), IntegralCode(3, C)};
    return codes;
}

}  // namespace

// Any type other than the three named gets the heat transfer list.
IntegralTable CScalarFamily::PhysicalIntegrals(int problemType) const
{
    switch (problemType) {
    case ProblemElectrostatics: return {ElectrostaticCodes(), 35220};
    case ProblemMagnetostatics: return {MagnetostaticCodes(), 35200};
    case ProblemCurrentFlow: return {CurrentFlowCodes(), 35240};
    default: return {HeatTransferCodes(), 35260};
    }
}
