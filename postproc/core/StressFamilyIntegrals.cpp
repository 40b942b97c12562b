// The stress family's integrals: the integrands of a walker step (forces,
// torque and lengthening through the stress and strain tensors) and of a
// triangle (the measures alone), their finishing into SI units, and the
// Integral Calculator's quantity list.
#include "postproc/core/StressFamily.h"

#include <cmath>

#include "postproc/core/FieldQuantities.h"
#include "postproc/core/IntegralQuantities.h"
#include "postproc/core/IntegralRules.h"
#include "postproc/core/IntegralValues.h"
#include "postproc/core/ShowDoc.h"

using namespace integral_rules;

// --- integrands ------------------------------------------------------------------

namespace {

struct StressPoint {
    double x, y;
    CSymTriple s, e;
};

// The node's strain sits in slots 3 to 5 as xx, yy and xy. The stress is derived from it through
// the material of ev's block and comes back in Cartesian axes, so it can be multiplied directly by
// a step's dx and dy.
StressPoint StressAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& n)
{
    StressPoint p;
    p.x = n.x;
    p.y = n.y;
    p.e = CSymTriple{n.f[3], n.f[4], n.f[5]};
    p.s = doc.GetCartesianStress(ev, n, p.e);
    return p;
}

V2 TensorTimes(const CSymTriple& t, double u, double w) { return {t.xx * u + t.xy * w, t.xy * u + t.yy * w}; }

double CrossOf(double px, double py, V2 t) { return px * t.y - py * t.x; }

}  // namespace

// Adds one walker step to running sums: v[2] gathers the length, v[4] the integral of y over the
// length. Ids outside 18 to 20 leave before any stress is evaluated, so the pure measures cost
// little.
void CStressFamily::SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                     const ShowDoc& doc, const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double x1 = n1.x, y1 = n1.y, x2 = n2.x, y2 = n2.y;
    const double dx = x2 - x1, dy = y2 - y1, dl = std::hypot(dx, dy);
    v[2] += dl;
    if (axi)
        v[4] += dl * (y1 + y2) / 2;
    if (id < 18 || id > 20)
        return;
    const StressPoint a = StressAt(doc, ev, n1), b = StressAt(doc, ev, n2);
    if (id == 18 || id == 20) {
        // (dy, -dx) is the step turned clockwise by a right angle, a normal that already carries
        // the step's length; no factor dl may follow. A step (2, 0) gives (0, -2), and s.yy = 5
        // then contributes -10 to the y sum.
        const V2 t1 = id == 18 ? TensorTimes(a.s, dy, -dx) : TensorTimes(a.e, dx, dy);
        const V2 t2 = id == 18 ? TensorTimes(b.s, dy, -dx) : TensorTimes(b.e, dx, dy);
        if (axi) {
            // Exact integral of the product of two linear functions, y and t, along the step. With
            // y1 = 1, y2 = 4 and both t = 6 it gives (36 + 54) / 6 = 15, which is 6 times the mean
            // radius 2.5.
            v[0] += (t1.x * (2 * y1 + y2) + t2.x * (y1 + 2 * y2)) / 6;
            v[1] += (t1.y * (2 * y1 + y2) + t2.y * (y1 + 2 * y2)) / 6;
        } else {
            v[0] += (t1.x + t2.x) / 2;
            v[1] += (t1.y + t2.y) / 2;
        }
        return;
    }
    // The moment is taken about the origin. The axisymmetric form is Simpson's rule on y times the
    // cross product, exact because that product is cubic along the step; the plane form integrates
    // a product of two linear functions.
    const V2 t1 = TensorTimes(a.s, dy, -dx), t2 = TensorTimes(b.s, dy, -dx);
    if (axi)
        v[0] += ((y1 + y2) * CrossOf(x1 + x2, y1 + y2, Plus(t1, t2)) + 2 * y1 * CrossOf(x1, y1, t1) +
                 2 * y2 * CrossOf(x2, y2, t2)) / 12;
    else
        v[0] += (CrossOf(2 * x1 + x2, 2 * y1 + y2, t1) + CrossOf(x1 + 2 * x2, y1 + 2 * y2, t2)) / 6;
}

void CStressFamily::TriangleIntegrand(int, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                      const CEvaluation&) const
{
    const double D = TwiceArea(*n[0], *n[1], *n[2]);
    // v[3] sums twice the area, and the finishing step halves it. v[6] is assigned rather than
    // added to, so it holds the value of the latest triangle alone.
    v[3] += D;
    v[6] = D;
    if (doc.IsAxisymmetric())
        v[5] += D * (static_cast<double>(n[0]->y) + n[1]->y + n[2]->y) / 6;
}

// --- finishing -------------------------------------------------------------------

void CStressFamily::FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    // L and c are taken before the scaling below and written back after it, so the factors meant
    // for the integrals do not reach the measures. In a plane problem c equals L: 500 units at F =
    // 1000 give 0.5 for both.
    const double L = v[2] / F;
    double c = axi ? kTwoPi * v[4] : v[2];
    if (axi)
        v.Scale(kTwoPi);
    c /= F;
    if (axi)
        c /= F;
    v.Divide(axi ? F * F : F);
    // A moment has one more length in it, the arm, and so needs one more division.
    if (id == 19)
        v.Divide(F);
    if (id == 20)
        v.Scale(F);
    v[2] = L;
    v[4] = c;
    if (id == 100)
        v[0] = L;
    if (id == 101)
        v[0] = c;
}

void CStressFamily::FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    if (axi) {
        // Despite its name, area is still twice the area here. It is put back after the scaling
        // because only the volume takes the factor of a full turn.
        const double area = v[3], volume = kTwoPi * v[5];
        v.Scale(kTwoPi);
        v[3] = area;
        v[5] = volume;
    } else {
        v[5] = v[3] * 0.5;
    }
    if (F != 1.0) {
        v.Divide(axi ? F * F * F : F * F);
        // The common division was by F cubed, but v[3] is an area: one F is given back, which
        // leaves F squared.
        if (axi)
            v[3] *= F;
    }
    if (id == 102)
        v[0] = v[5];
    if (id == 103)
        v[0] = v[3] * 0.5;
}

// --- the Integral Calculator's list ----------------------------------------------------

IntegralTable CStressFamily::PhysicalIntegrals(int) const
{
    // These three ids are the ones for which SegmentIntegrand evaluates tensors. An id added here
    // needs a branch there as well, or its step ends after the measures.
    static const std::vector<int> codes = {IntegralCode(18, 0x000D), IntegralCode(19, 0x0009),
                                           IntegralCode(20, 0x0005)};
    return {codes, 35320};
}
