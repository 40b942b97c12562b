// The time-harmonic family's integrals: the integrands of a walker step and
// of a triangle over complex fields (real and imaginary parts, and the
// average and double-frequency parts of products), their finishing into SI
// units, the Joule losses summed block by block, and the Integral
// Calculator's quantity list and value kinds.
#include "postproc/core/HarmonicFamily.h"

#include <cmath>

#include "postproc/core/FieldQuantities.h"
#include "postproc/core/IntegralQuantities.h"
#include "postproc/core/IntegralRules.h"
#include "postproc/core/IntegralValues.h"
#include "postproc/core/ShowDoc.h"
#include "resources/ids/IntegralIds.h"

using namespace integral_rules;

// --- integrands ------------------------------------------------------------------

namespace {

// The three parts of a product of two harmonic values, kept together so one quadrature rule weighs
// them alike. At phase p the product is (a + b cos 2p + c sin 2p) / 2. For u = 1 + 2i and w = 3 +
// 4i the parts are a = 11, b = -5, c = 10. The factor 1/2 is not applied here.
struct Triple {
    double a = 0, b = 0, c = 0;
    Triple operator+(const Triple& o) const { return {a + o.a, b + o.b, c + o.c}; }
    Triple operator-(const Triple& o) const { return {a - o.a, b - o.b, c - o.c}; }
    Triple operator*(double k) const { return {a * k, b * k, c * k}; }
};

// (Re(u conj v), Re(u v), Im(u v)).
Triple P(CComplex u, CComplex w) { return {u.re * w.re + u.im * w.im, u.re * w.re - u.im * w.im, u.re * w.im + u.im * w.re}; }
CComplex Cx(const CComplexVector& v) { return {v.rx, v.ix}; }
CComplex Cy(const CComplexVector& v) { return {v.ry, v.iy}; }
// The dot product of two plane vectors: the x and y products add part by part.
Triple P(const CComplexVector& u, const CComplexVector& w) { return P(Cx(u), Cx(w)) + P(Cy(u), Cy(w)); }
CComplexVector Sum(const CComplexVector& u, const CComplexVector& w) { return {u.rx + w.rx, u.ry + w.ry, u.ix + w.ix, u.iy + w.iy}; }
CComplex Sum(CComplex u, CComplex w) { return {u.re + w.re, u.im + w.im}; }

// A force as two triples, interleaved x, y for each part, the same order as slots 7 to 12 of the
// integral vector. X() and Y() take the triples apart again, so a change of order must be made in
// all three places.
struct Sextet {
    double e[6] = {};
    Sextet operator+(const Sextet& o) const
    {
        Sextet s;
        for (int i = 0; i < 6; ++i)
            s.e[i] = e[i] + o.e[i];
        return s;
    }
    Sextet operator*(double k) const
    {
        Sextet s;
        for (int i = 0; i < 6; ++i)
            s.e[i] = e[i] * k;
        return s;
    }
    Triple X() const { return {e[0], e[2], e[4]}; }
    Triple Y() const { return {e[1], e[3], e[5]}; }
};

// The scalar j times both components of w. Callers pass B already turned by 90 degrees, which
// makes the result the force density.
Sextet Q(CComplex j, const CComplexVector& w)
{
    const Triple x = P(j, Cx(w)), y = P(j, Cy(w));
    return {{x.a, y.a, x.b, y.b, x.c, y.c}};
}

// A node's values ready for integration. Coordinates stay in drawing units, and h carries a field
// only when HarmonicAt was called with withH.
struct HarmonicPoint {
    double x, y;
    CComplex a;
    CComplexVector b, h;
};

HarmonicPoint HarmonicAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& n, bool withH)
{
    HarmonicPoint p;
    p.x = n.x;
    p.y = n.y;
    p.a = CComplex(n.f[0], n.f[1]);
    // The axisymmetric solution holds r A, so A needs a division by the radius. On the axis that
    // quotient is undefined and zero is used. The radius here is in drawing units, not metres,
    // which FinishContour and FinishBlocks make up for with one factor F less for ids 0 and 1.
    if (doc.IsAxisymmetric())
        p.a = n.y != 0.0f ? CComplex(n.f[0] / p.y, n.f[1] / p.y) : CComplex();
    p.b = CComplexVector{n.f[2], n.f[3], n.f[4], n.f[5]};
    if (withH)
        p.h = doc.GetFieldStrength(ev, n, p.b);
    return p;
}

// Adds the three parts to consecutive slots, in the order average, then the two double-frequency
// parts.
void AddTriple(IntegralVector& v, int at, const Triple& t)
{
    v[at] += t.a;
    v[at + 1] += t.b;
    v[at + 2] += t.c;
}

// The Maxwell traction of complex H and B on the normal n: (fx, fy) triples.
void MaxwellTraction(const CComplexVector& h, const CComplexVector& b, double nx, double ny, Triple& fx, Triple& fy)
{
    // Half the difference of the x and y products and half their symmetric cross sum are the two
    // independent entries of the stress. The normal need not have unit length: the traction scales
    // with it.
    const Triple d = P(Cx(h), Cx(b)) - P(Cy(h), Cy(b));
    const Triple s = P(Cx(h), Cy(b)) + P(Cy(h), Cx(b));
    fx = d * (nx / 2) + s * (ny / 2);
    fy = s * (nx / 2) - d * (ny / 2);
}

}  // namespace

// Adds one straight step from n1 to n2 to the running sums in v: scalars to slots 2 and 3, triples
// to 4 to 6, forces to 7 to 12. Length and radius-weighted length are added for whatever id is
// asked. The sums are in drawing units until FinishContour runs.
void CHarmonicFamily::SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                       const ShowDoc& doc, const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    // These three ids need just the potential or B, so the field strength is not worked out for
    // them.
    const bool withH = id != 0 && id != 2 && id != 3;
    const HarmonicPoint p1 = HarmonicAt(doc, ev, n1, withH), p2 = HarmonicAt(doc, ev, n2, withH);
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double dx = x2 - x1, dy = y2 - y1, dl = std::hypot(dx, dy);
    // The normal is as long as the step: from (0, 0) to (3, 4) it is (4, -3), length 5. Integrands
    // built on it already contain dl and must not be multiplied by it again.
    const double nx = dy, ny = -dx;
    v[17] += dl;
    if (axi)
        v[19] += dl * (y1 + y2) / 2;
    // Linear and product rules along the step.
    const auto linear = [&](double f1, double f2, double measure) {
        // Both f and the radius vary linearly, and this is the exact integral of their product.
        // With f from 0 to 6 and the radius from 0 to 1 it gives 6 * 2 / 6 = 2.
        return axi ? (f1 * (2 * y1 + y2) + f2 * (y1 + 2 * y2)) / 6 * measure : (f1 + f2) / 2 * measure;
    };
    const auto product = [&](const Triple& t1, const Triple& t2, const Triple& ts) {
        // Simpson's rule. ts is the product of the summed end values, which is four times the
        // midpoint product, so no extra weight appears. For the square of a value going from 1 to
        // 3: (1 + 9 + 16) / 6 = 13/3, the exact result.
        return axi ? (t1 * y1 + t2 * y2 + ts * ((y1 + y2) / 2)) * (1.0 / 6) : (t1 + t2 + ts) * (1.0 / 6);
    };
    switch (id) {
    case 0:
        v[2] += linear(p1.a.re, p2.a.re, dl);
        v[3] += linear(p1.a.im, p2.a.im, dl);
        break;
    case 2:
    case 4: {
        const CComplexVector& a = id == 2 ? p1.b : p1.h;
        const CComplexVector& b = id == 2 ? p2.b : p2.h;
        // A circulation: the mean field dotted with the step. It carries no radius weight even in
        // an axisymmetric model, and FinishContour leaves out the 2 pi to match.
        v[2] += ((a.rx + b.rx) * dx + (a.ry + b.ry) * dy) / 2;
        v[3] += ((a.ix + b.ix) * dx + (a.iy + b.iy) * dy) / 2;
        break;
    }
    case 3:
    case 5: {
        const CComplexVector& a = id == 3 ? p1.b : p1.h;
        const CComplexVector& b = id == 3 ? p2.b : p2.h;
        // The measure is 1 because the normal already contains the step length.
        v[2] += linear(a.rx * nx + a.ry * ny, b.rx * nx + b.ry * ny, 1.0);
        v[3] += linear(a.ix * nx + a.iy * ny, b.ix * nx + b.iy * ny, 1.0);
        break;
    }
    case 10:
        AddTriple(v, 4, product(P(p1.h, p1.b), P(p2.h, p2.b), P(Sum(p1.h, p2.h), Sum(p1.b, p2.b))) * dl);
        break;
    case 15:
    case 16: {
        Triple fx1, fy1, fx2, fy2, fxs, fys;
        MaxwellTraction(p1.h, p1.b, nx, ny, fx1, fy1);
        MaxwellTraction(p2.h, p2.b, nx, ny, fx2, fy2);
        // The traction is a product of H and B, so the summed ends give four times its midpoint
        // value, as the product rule expects.
        MaxwellTraction(Sum(p1.h, p2.h), Sum(p1.b, p2.b), nx, ny, fxs, fys);
        if (id == 15) {
            const Triple fx = product(fx1, fx2, fxs), fy = product(fy1, fy2, fys);
            const double s[6] = {fx.a, fy.a, fx.b, fy.b, fx.c, fy.c};
            for (int i = 0; i < 6; ++i)
                v[7 + i] += s[i];
        } else {
            // Counter-clockwise positive: x fy - y fx.
            const Triple m = (fys * (x1 + x2) - fxs * (y1 + y2) + (fy1 * x1 - fx1 * y1) * 2 + (fy2 * x2 - fx2 * y2) * 2) *
                             (1.0 / 12);
            AddTriple(v, 4, m);
        }
        break;
    }
    case 22: {
        // The normal part of E x H, which is (-E Hy, E Hx) for E along z.
        const auto flow = [&](const CResultNode& n, const HarmonicPoint& p) {
            const CComplex ez = doc.GetElectricField(ev, n);
            return P(ez, CComplex(-p.h.ry, -p.h.iy)) * nx + P(ez, Cx(p.h)) * ny;
        };
        const CComplex e1 = doc.GetElectricField(ev, n1), e2 = doc.GetElectricField(ev, n2);
        const CComplexVector hs = Sum(p1.h, p2.h);
        const Triple gs = P(Sum(e1, e2), CComplex(-hs.ry, -hs.iy)) * nx + P(Sum(e1, e2), Cx(hs)) * ny;
        AddTriple(v, 4, product(flow(n1, p1), flow(n2, p2), gs));
        break;
    }
    default: break;
    }
}

// Adds one triangle to the sums in v, using the same slots as the contour steps plus 13 to 16 for
// plane vectors. H is computed at the three nodes for every id. FinishBlocks must follow to reach
// SI units.
void CHarmonicFamily::TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                        const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double D = TwiceArea(*n[0], *n[1], *n[2]);
    // Slot 18 gathers twice the area over the triangles, while slot 21 is overwritten and holds
    // just the latest triangle's value.
    v[18] += D;
    v[21] = D;
    HarmonicPoint p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = HarmonicAt(doc, ev, *n[i], true);
    const double y[3] = {p[0].y, p[1].y, p[2].y}, x[3] = {p[0].x, p[1].x, p[2].x};
    // Area times mean radius: D / 2 times a third of the radius sum.
    if (axi)
        v[20] += D * (y[0] + y[1] + y[2]) / 6;
    const auto linearWith = [&](bool weighted, auto value) {
        // The unweighted form is also needed in axisymmetric models, where a current is a total
        // over the cross section and not over the volume.
        if (!weighted)
            return D / 6 * (value(0) + value(1) + value(2));
        return D / 24 * PairSum([&](int i, int j, int) { return (value(i) + value(j)) * (y[i] + y[j]); });
    };
    const auto linear = [&](auto value) { return linearWith(axi, value); };
    // The product rule of a triple-valued pair function.
    const auto product = [&](auto pf) {
        Triple pairs;
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const Triple t = pf(i, j, true);
            // With true, pf returns four times the product at the midpoint of edge i-j. In a plane
            // model the three edge midpoints integrate a quadratic exactly.
            pairs = pairs + (axi ? t * (y[k] + 2 * (y[i] + y[j])) : t);
        }
        if (!axi)
            return pairs * (D / 24);
        Triple corners;
        // The corner terms correct for the radius varying over the triangle. They vanish when the
        // three radii are equal; the edge factor is then 5 r, and D / 120 turns back into r D /
        // 24.
        for (int i = 0; i < 3; ++i)
            corners = corners + pf(i, i, false) * (2 * y[i] - y[(i + 1) % 3] - y[(i + 2) % 3]);
        return (pairs + corners) * (D / 120);
    };
    const auto pairOf = [&](auto field, int i, int j, bool sum) { return sum ? Sum(field(i), field(j)) : field(i); };
    const auto bOf = [&](int i) { return p[i].b; };
    const auto hOf = [&](int i) { return p[i].h; };
    CComplex jt[3];
    // The nodal current densities are worked out just for the ids that use them.
    if (id == 21 || id == 23 || id == 24)
        for (int i = 0; i < 3; ++i)
            jt[i] = doc.GetTotalCurrentDensity(ev, *n[i]);
    // B' = (-By, Bx): the density J z x B is J B'.
    const auto bTurned = [&](int i) { return CComplexVector{-p[i].b.ry, p[i].b.rx, -p[i].b.iy, p[i].b.ix}; };
    switch (id) {
    case 1:
        v[2] += linear([&](int i) { return p[i].a.re; });
        v[3] += linear([&](int i) { return p[i].a.im; });
        break;
    case 18:
    case 19:
    case 20: {
        CComplex j[3];
        for (int i = 0; i < 3; ++i)
            j[i] = id == 18 ? doc.GetTotalCurrentDensity(ev, *n[i])
                            : id == 19 ? doc.GetSourceCurrentDensity(ev, *n[i]) : doc.GetEddyCurrentDensity(ev, *n[i]);
        v[2] += linearWith(false, [&](int i) { return j[i].re; });
        v[3] += linearWith(false, [&](int i) { return j[i].im; });
        break;
    }
    case 6:
    case 8: {
        const auto field = [&](int i) { return id == 6 ? p[i].b : p[i].h; };
        v[13] += linear([&](int i) { return field(i).rx; });
        v[14] += linear([&](int i) { return field(i).ry; });
        v[15] += linear([&](int i) { return field(i).ix; });
        v[16] += linear([&](int i) { return field(i).iy; });
        break;
    }
    case 7: AddTriple(v, 4, product([&](int i, int j, bool s) { const auto b = pairOf(bOf, i, j, s); return P(b, b); })); break;
    case 9: AddTriple(v, 4, product([&](int i, int j, bool s) { const auto h = pairOf(hOf, i, j, s); return P(h, h); })); break;
    case 13:
        AddTriple(v, 4, product([&](int i, int j, bool s) { return P(pairOf(hOf, i, j, s), pairOf(bOf, i, j, s)); }));
        break;
    case 21:
        // Sums J squared without the conductivity; FinishBlockSum divides by it once a block is
        // complete.
        AddTriple(v, 4, product([&](int i, int j, bool s) {
                      const CComplex c = s ? Sum(jt[i], jt[j]) : jt[i];
                      return P(c, c);
                  }));
        break;
    case 23: {
        // The product rule on each of the sextet's two triples.
        const auto part = [&](bool yPart) {
            return product([&](int i, int j, bool s) {
                const Sextet q = Q(s ? Sum(jt[i], jt[j]) : jt[i], pairOf(bTurned, i, j, s));
                return yPart ? q.Y() : q.X();
            });
        };
        const Triple fx = part(false), fy = part(true);
        const double s[6] = {fx.a, fy.a, fx.b, fy.b, fx.c, fy.c};
        for (int i = 0; i < 6; ++i)
            v[7 + i] += s[i];
        break;
    }
    case 24: {
        // Moment x Fy - y Fx. These are the edge and corner weights of the radius-weighted product
        // rule, with x as the weight for Fy and y for Fx.
        Triple m;
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const Sextet q = Q(Sum(jt[i], jt[j]), Sum(bTurned(i), bTurned(j)));
            m = m + q.Y() * (x[k] + 2 * (x[i] + x[j])) - q.X() * (y[k] + 2 * (y[i] + y[j]));
        }
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            const Sextet q = Q(jt[i], bTurned(i));
            m = m + q.Y() * (2 * x[i] - x[j] - x[k]) - q.X() * (2 * y[i] - y[j] - y[k]);
        }
        AddTriple(v, 4, m * (D / 120));
        break;
    }
    default: break;
    }
}

// --- finishing -------------------------------------------------------------------

void CHarmonicFamily::FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    const double L = v[17] / F;
    // The swept surface of an axisymmetric contour, or in a plane model the length again, as
    // surface per unit depth. Both L and c are taken before the scaling below and written back
    // afterwards.
    double c = axi ? kTwoPi * v[19] : v[17];
    if (axi) {
        if (id != 2 && id != 4)
            v.Scale(kTwoPi);
        // The radial force cancels around the full turn, so the y slots are cleared and the axial
        // ones stay.
        if (id == 15)
            v[8] = v[10] = v[12] = 0.0;
    }
    c /= F;
    if (axi)
        c /= F;
    // Id 0 needs one division even with the radius weight, since its potential was divided by a
    // radius in drawing units. Ids 2 and 4 have no radius weight at all.
    const double divisor = (id == 0 || id == 2 || id == 4) ? F : axi ? F * F : F;
    v.Divide(divisor);
    // The torque has an arm as one more length.
    if (id == 16)
        v.Divide(F);
    v[17] = L;
    v[19] = c;
    if (id == 100)
        v[0] = L;
    if (id == 101)
        v[0] = c;
}

void CHarmonicFamily::FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    if (axi) {
        // Both are saved first because the scaling by 2 pi and F must not reach them.
        const double area = v[18], volume = kTwoPi * v[20];
        if (id >= 18 && id <= 20) {
            // Currents are over an area, so this F cancels one of the three divided out below.
            v[2] *= F;
            v[3] *= F;
        } else {
            v.Scale(kTwoPi);
        }
        // Cancels the drawing-unit radius that HarmonicAt divided the potential by.
        if (id == 1)
            v.Scale(F);
        if (id == 23)
            v[8] = v[10] = v[12] = 0.0;
        v[18] = area;
        v[20] = volume;
    } else {
        v[20] = v[18] * 0.5;
    }
    v.Divide(axi ? F * F * F : F * F);
    // An area needs F squared, not F cubed. With F = 1000 and a slot of 2e6, this leaves 2, twice
    // an area of 1 square metre.
    if (axi)
        v[18] *= F;
    if (id == 24)
        for (int i = 4; i <= 6; ++i)
            v[i] /= F;
    if (id == 13)
        v.Divide(2.0);
    if (id == 102)
        v[0] = v[20];
    // The slot still holds twice the area.
    if (id == 103)
        v[0] = v[18] * 0.5;
}

// --- the Joule losses ------------------------------------------------------------------

namespace {

constexpr int kJouleLosses = 21;

}  // namespace

bool CHarmonicFamily::IntegratesBlock(int id, const CResultBlock& b) const
{
    // Just the losses are restricted to conducting blocks; other ids accept any block.
    return id != kJouleLosses || (b.flags & CResultBlock::Conducting);
}

// The conductivity differs between blocks, so each sum must be divided before it is added: 8 at 2
// and 9 at 3 give 4 + 3 = 7.
bool CHarmonicFamily::SumsBlocksApart(int id) const { return id == kJouleLosses; }

void CHarmonicFamily::FinishBlockSum(int, const CResultBlock& b, IntegralVector& v) const
{
    // A block without properties or with zero conductivity yields zero losses instead of a
    // division by zero.
    const double sigma = b.props ? b.props->conductivity : 0.0f;
    for (int k = 4; k <= 6; ++k)
        v[k] = sigma != 0.0 ? v[k] / sigma : 0.0;
}

// --- the Integral Calculator ------------------------------------------------------------

IntegralTable CHarmonicFamily::PhysicalIntegrals(int) const
{
    static const std::vector<int> codes = {
        IntegralCode(18, 0x0212), IntegralCode(19, 0x0212), IntegralCode(20, 0x0212), IntegralCode(21, 0x0412),
        IntegralCode(22, 0x0401), IntegralCode(15, 0x040D), IntegralCode(16, 0x0509), IntegralCode(23, 0x0416),
        IntegralCode(24, 0x0512), IntegralCode(13, 0x0412), IntegralCode(4, 0x0201), IntegralCode(3, 0x0001),
        IntegralCode(10, 0x0401), IntegralCode(0, 0x0041), IntegralCode(1, 0x0052), IntegralCode(6, 0x0056),
        IntegralCode(8, 0x0056), IntegralCode(7, 0x0452), IntegralCode(9, 0x0452), IntegralCode(2, 0x0201),
        IntegralCode(5, 0x0001)};
    return {codes, 35280};
}

IntegralKind CHarmonicFamily::PhysicalIntegralKind(int code) const
{
    const bool vector = (code & kIntegralVectorValue) != 0;
    // The product flag is tested first and the vector flag next, so the real flag matters only
    // when neither is set.
    if (code & kIntegralProduct)
        return vector ? IntegralKind::AverageVector : IntegralKind::AverageAndPeak;
    if (vector)
        return IntegralKind::Polarization;
    return (code & kIntegralReal) ? IntegralKind::Real : IntegralKind::Complex;
}

int CHarmonicFamily::IntegralDialogId() const { return IDD_INTEGRAL_HARMONIC; }
