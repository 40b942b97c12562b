/*
 * Turns vectors and tensors between Cartesian and polar axes, packs quantity and kind into a value
 * slot, and derives stress indices and coefficients. Both turns take their cosine and sine from
 * one helper, and a complex vector is turned part by part through the plain vector turn. The two
 * slot functions are inverses and must change together. The stress coefficients are derived from
 * the elastic, thermal and allowable values in the same record, so they go stale when those
 * change.
 */
#include "postproc/core/FieldQuantities.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/PropertyTags.h"
#include "foundation/NumericHelpers.h"
#include "postproc/core/ResultRecords.h"

namespace {

// The cosine and sine of the direction of (x, y), the sine times the sense;
// false at the origin or for sense 0.
bool Direction(double x, double y, int sense, double& c, double& s)
{
    // A false answer leaves c and s unset, so callers must return before using them. The sense
    // flips only the sine, which makes -1 the inverse rotation of +1.
    const double r = std::hypot(x, y);
    if (sense == 0 || r == 0.0)
        return false;
    c = x / r;
    s = sense * y / r;
    return true;
}

}  // namespace

CPointD TurnVector(CPointD a, double x, double y, int sense)
{
    double c, s;
    if (!Direction(x, y, sense, c, s))
        return a;
    // At the point (0, 2) with sense +1, c is 0 and s is 1, so (1, 0) becomes (0, -1): no radial
    // part, tangential part -1.
    return {c * a.x + s * a.y, -s * a.x + c * a.y};
}

CSymTriple TurnTensor(const CSymTriple& t, double x, double y, int sense)
{
    double c, s;
    if (!Direction(x, y, sense, c, s))
        return t;
    return {c * c * t.xx + s * s * t.yy + 2 * c * s * t.xy, s * s * t.xx + c * c * t.yy - 2 * c * s * t.xy,
            c * s * (t.yy - t.xx) + (c * c - s * s) * t.xy};
}

// --- harmonic value slots ---------------------------------------------------

namespace {

// The first quantity of a component pair that holds q, or -1.
int PairStart(int q)
{
    for (int first : {3, 6, 14, 17})
        if (q == first || q == first + 1)
            return first;
    return -1;
}

}  // namespace

void SplitValueIndex(int slot, int& quantity, int& kind)
{
    // Quantities 19 and 20 take one slot instead of three, which shifts all later ones: slot 59 is
    // quantity 21, where plain division by 3 would give 19.
    if (slot == 57 || slot == 58) {
        quantity = slot - 57 + 19;
        kind = 0;
    } else if (slot >= 59) {
        quantity = 21 + (slot - 59) / 3;
        kind = (slot - 59) % 3;
    } else {
        quantity = slot / 3;
        kind = slot % 3;
        // A pair shares six slots, ordered by kind and then by component. Slot 10 divides to
        // quantity 3, but its offset 1 from slot 9 makes it quantity 4, kind 0.
        if (const int first = PairStart(quantity); first >= 0) {
            const int offset = slot - 3 * first;
            quantity = first + offset % 2;
            kind = offset / 2;
        }
    }
}

int MakeValueIndex(int quantity, int kind)
{
    if (quantity == 19 || quantity == 20)
        return quantity - 19 + 57;
    if (quantity >= 21)
        return 3 * quantity + kind - 4;
    if (const int first = PairStart(quantity); first >= 0)
        return 3 * first + 2 * kind + (quantity - first);
    return 3 * quantity + kind;
}

CPointD PeakVector(const CComplexVector& v)
{
    // At phase a the vector is Re cos a + Im sin a, and its squared length is a constant plus (d
    // cos 2a + e sin 2a) / 2. That peaks at 2a = atan2(e, d), hence the halving.
    const double d = v.rx * v.rx + v.ry * v.ry - v.ix * v.ix - v.iy * v.iy;
    const double e = 2 * (v.rx * v.ix + v.ry * v.iy);
    // Here the length is the same at every phase, so the real part will do.
    if (d == 0.0 && e == 0.0)
        return {v.rx, v.ry};
    const double a = std::atan2(e, d) / 2;
    const double c = std::cos(a), s = std::sin(a);
    return {v.rx * c + v.ix * s, v.ry * c + v.iy * s};
}

CComplexVector RotateComplexVector(const CComplexVector& v, double x, double y, int sense)
{
    const CPointD re = TurnVector({v.rx, v.ry}, x, y, sense);
    const CPointD im = TurnVector({v.ix, v.iy}, x, y, sense);
    return {re.x, re.y, im.x, im.y};
}

// --- stress helpers -----------------------------------------------------------

void SortDescending3(double& a, double& b, double& c)
{
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
}

double TsaiHillIndex(const CSymTriple& s, const CBlockProps& p)
{
    // A zero component takes the compression or negative allowable, which does not matter because
    // its own term is then zero.
    const double x = s.xx > 0 ? p.allowable[kAllowTensionX] : p.allowable[kAllowCompressionX];
    const double y = s.yy > 0 ? p.allowable[kAllowTensionY] : p.allowable[kAllowCompressionY];
    const double sh = s.xy > 0 ? p.allowable[kAllowShearPositive] : p.allowable[kAllowShearNegative];
    double k = 0.0;
    if (x != 0.0)
        k += s.xx * (s.xx - s.yy) / (x * x);
    if (y != 0.0)
        k += s.yy * s.yy / (y * y);
    if (sh != 0.0)
        k += s.xy * s.xy / (sh * sh);
    return k;
}

namespace {

// Tension and compression only, the same along both axes.
bool TwoValueAllowables(const CBlockProps& p)
{
    const float* a = p.allowable;
    return a[kAllowTensionY] == a[kAllowTensionX] && a[kAllowShearPositive] == 0.0f &&
           a[kAllowCompressionY] == a[kAllowCompressionX] && a[kAllowShearNegative] == 0.0f;
}

}  // namespace

void ComputeStressCoefficients(CBlockProps& p, bool planeStrain)
{
    const double ex = p.elastic[0], ey = p.elastic[1], ez = p.elastic[2];
    const double nxy = p.elastic[3], nxz = p.elastic[4], nyz = p.elastic[5], gxy = p.elastic[6];
    const double ax = p.thermal[0], ay = p.thermal[1], az = p.thermal[2];
    const bool thermal = (p.flags & CBlockProps::SaThermal) != 0;
    double* c = p.stiffness;  // Cxx, Cxy, Cyy, Cxz, Cyz, Czz
    // Cleared first so that a zero modulus or a branch not taken leaves zeros, not the results of
    // an earlier call.
    std::fill(c, c + 6, 0.0);
    std::fill(p.beta, p.beta + 3, 0.0);
    p.ez1 = p.ez2 = 0.0;
    // A zero modulus leaves the coefficients 0 instead of dividing by it.
    if (planeStrain) {
        if (ex != 0.0 && ey != 0.0 && ez != 0.0) {
            const double i = 1.0 / (1 - nxy * nxy * ex / ey - nyz * nyz * ey / ez - nxz * nxz * ex / ez -
                                    2 * nxy * nxz * nyz * ex / ez);
            c[0] = ex * (1 - nyz * nyz * ey / ez) * i;
            c[2] = ey * (1 - nxz * nxz * ex / ez) * i;
            c[5] = ez * (1 - nxy * nxy * ex / ey) * i;
            c[1] = ex * i * (nxy + nyz * nxz * ey / ez);
            c[3] = ex * i * (nxz + nyz * nxy);
            c[4] = ey * i * (nyz + nxy * nxz * ex / ey);
            if (thermal) {
                p.beta[0] = ax * c[0] + ay * c[1] + az * c[3];
                p.beta[1] = ax * c[1] + ay * c[2] + az * c[4];
                p.beta[2] = ax * c[3] + ay * c[4] + az * c[5];
            }
        }
    } else if (ey != 0.0) {
        // Plane stress fills only the in-plane terms; Cxz, Cyz, Czz and the third thermal
        // coefficient stay 0.
        const double k = 1.0 / (1 - nxy * nxy * ex / ey);
        c[0] = ex * k;
        c[1] = ex * k * nxy;
        c[2] = ey * k;
        if (ez != 0.0) {
            p.ez1 = -nxz / ez;
            p.ez2 = -nyz / ez;
        }
        if (thermal) {
            p.beta[0] = ax * c[0] + ay * c[1];
            p.beta[1] = ax * c[1] + ay * c[2];
        }
    }
    const bool twoValues = TwoValueAllowables(p);
    const double tension = p.allowable[kAllowTensionX], compression = p.allowable[kAllowCompressionX];
    p.mohrRatio = twoValues && tension != 0.0 && compression != 0.0 ? tension / compression : 1.0;

    // Both bits are decided anew below, so bits from earlier property values must not survive.
    p.flags &= static_cast<std::uint16_t>(~(CBlockProps::SaPolarElastic | CBlockProps::SaPolarAllowable));
    if (p.flags & CBlockProps::SaPolar) {
        bool polar;
        // Unequal ex and ey settle it at once; otherwise the material must pass as isotropic to
        // leave the bit clear. With moduli 200 and ratios 0.3, gxy has to match 100 / 1.3 = 76.92
        // to five digits.
        if (ex != 0.0 && ey != 0.0 && ez != 0.0 && !EqualSignificant(ex, ey, 5))
            polar = true;
        else
            polar = !(EqualSignificant(ex, ez, 5) && EqualSignificant(nxy, nxz, 5) && EqualSignificant(nxy, nyz, 5) &&
                      EqualSignificant(gxy, 0.5 * ex / (1 + nxy), 5) && ax == ay && ay == az);
        if (polar)
            p.flags |= CBlockProps::SaPolarElastic;
        if (!twoValues)
            p.flags |= CBlockProps::SaPolarAllowable;
    }
}
