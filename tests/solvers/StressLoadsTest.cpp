// The load kernels of imported fields against integrals taken here by
// Gauss quadrature from their definitions: a segment's loads are the
// integrals of each end's shape function times the traction (times r), a
// triangle's those of the field stress against the shape-function gradients,
// of the shape function times the force density, and of the thermal stress.
// Every integrand is a polynomial of degree at most 5, so the 3-point Gauss
// rule on a segment and the 7-point degree-5 rule on a triangle are exact;
// what is left is float storage of the loads (1e-5 relative of the largest).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "foundation/Tensor.h"
#include "solvers/StressLoads.h"

namespace {

CSymTensor2D Add(const CSymTensor2D& a, const CSymTensor2D& b) { return {a.xx + b.xx, a.yy + b.yy, a.xy + b.xy}; }
CSymTensor2D Scaled(const CSymTensor2D& a, double f) { return {a.xx * f, a.yy * f, a.xy * f}; }

// Barycentric points and weights (summing to 1) of the degree-5 rule.
struct TrianglePoint {
    // Barycentric coordinates of the point, one per corner; they sum to 1 and are also the values
    // of the three linear shape functions there.
    double l[3];
    // A share of the triangle's area, so a sum over the rule has to be multiplied by the area.
    double w;
};
std::vector<TrianglePoint> TriangleRule()
{
    // Each set of points satisfies a + 2b = 1, and 0.225 + 3 w1 + 3 w2 = 1, so a constant
    // integrates to exactly the area.
    const double a1 = 0.059715871789770, b1 = 0.470142064105115, w1 = 0.132394152788506;
    const double a2 = 0.797426985353087, b2 = 0.101286507323456, w2 = 0.125939180544827;
    return {{{1.0 / 3, 1.0 / 3, 1.0 / 3}, 0.225},
            {{a1, b1, b1}, w1}, {{b1, a1, b1}, w1}, {{b1, b1, a1}, w1},
            {{a2, b2, b2}, w2}, {{b2, a2, b2}, w2}, {{b2, b2, a2}, w2}};
}
// Points t on [0, 1] and weights of the 3-point Gauss rule.
std::array<std::pair<double, double>, 3> SegmentRule()
{
    // The usual points at 0 and +-sqrt(0.6) on [-1, 1], mapped to [0, 1]: 0.1127, 0.5 and 0.8873.
    // The weights 5/9 and 8/9 are halved with the interval and sum to 1.
    const double h = std::sqrt(0.6) / 2;
    return {{{0.5 - h, 5.0 / 18}, {0.5, 8.0 / 18}, {0.5 + h, 5.0 / 18}}};
}

// The tolerance follows the largest quadrature term of the whole case, not the component under
// test, so a load that nearly cancels to zero is not held to its own tiny size.
void ExpectLoad(const CImportNode& node, const CPointD& expected, double scale, const char* what)
{
    const double tol = 1e-5 * scale;
    EXPECT_NEAR(node.fx, expected.x, tol) << what;
    EXPECT_NEAR(node.fy, expected.y, tol) << what;
}

CImportNode NodeAt(double x, double y)
{
    CImportNode n;
    n.x = static_cast<float>(x);
    n.y = static_cast<float>(y);
    return n;
}

// Float positions widened, so the reference sees the kernels' geometry.
CPointD At(const CImportNode& n) { return {n.x, n.y}; }

// One generator with a fixed seed serves all tests, so the values a test draws depend on which
// tests ran before it. A test run alone through a filter sees other numbers than in the full run.
std::mt19937 g_random(20261215);
double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g_random); }

// Puts each node once in the first, second and third place. The order is only rotated, never
// swapped, so the triangle keeps its orientation and the sign of its area. The loads are compared
// only after all three visits.
void VisitThreeTimes(CImportNode& a, CImportNode& b, CImportNode& c,
                     const std::function<void(CImportNode&, CImportNode&, CImportNode&)>& visit)
{
    visit(a, b, c);
    visit(b, c, a);
    visit(c, a, b);
}

// Callers keep the returned curve in a local and hand its address to the material, so it has to
// live until the kernel has run.
CSplineCurve StraightCurve(double slope)
{
    // f(r) = slope r + a little cubic, so the secant depends on |g|.
    return CSplineCurve({CSplineSegment{0.0f, 0.0f, static_cast<float>(slope), 0.0f, 0.5f}});
}

}  // namespace

// --- tensors ---

TEST(StressLoadTensors, RotateTensor2DOutAndBackAndKeepsInvariants)
{
    for (int trial = 0; trial < 50; ++trial) {
        const CSymTensor2D t{Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5)};
        const CPointD d{Uniform(-3, 3), Uniform(-3, 3)};
        // The direction d is not normalised: only its angle counts. Sense 1 goes from x, y axes to
        // axes along and across d, and -1 goes back.
        const CSymTensor2D in = RotateTensor2D(t, d, 1);
        const CSymTensor2D back = RotateTensor2D(in, d, -1);
        EXPECT_NEAR(back.xx, t.xx, 1e-12);
        EXPECT_NEAR(back.yy, t.yy, 1e-12);
        EXPECT_NEAR(back.xy, t.xy, 1e-12);
        // Trace and determinant do not change under any rotation, so they catch a wrong mix of the
        // components that the round trip alone could cancel out. The determinant gets a wider
        // tolerance because it is built from products of entries up to 5.
        EXPECT_NEAR(in.xx + in.yy, t.xx + t.yy, 1e-12);
        EXPECT_NEAR(in.xx * in.yy - in.xy * in.xy, t.xx * t.yy - t.xy * t.xy, 1e-10);
        // Along d: the first component is d^T T d / |d|^2.
        const double q = d.x * d.x + d.y * d.y;
        EXPECT_NEAR(in.xx, (d.x * d.x * t.xx + 2 * d.x * d.y * t.xy + d.y * d.y * t.yy) / q, 1e-12);
    }
    // Radial and tangential values at 45 degrees.
    const CVec3f polar{3.0f, 1.0f, 0.0f};
    // With 3 along the direction and 1 across it, 45 degrees gives xx = yy = (3 + 1) / 2 = 2 and
    // xy = (3 - 1) / 2 = 1. The vector form holds xx, yy, xy in x, y, z.
    const CVec3f cartesian = RotateTensor2D(polar, CPointD{2, 2}, -1);
    EXPECT_FLOAT_EQ(cartesian.x, 2.0f);
    EXPECT_FLOAT_EQ(cartesian.y, 2.0f);
    EXPECT_FLOAT_EQ(cartesian.z, 1.0f);
    // A direction of (0, 0) leaves the tensor unturned.
    EXPECT_EQ(RotateTensor2D(polar, CPointD{0, 0}, -1), polar);
}

TEST(StressLoadTensors, StaticTensorIsTheMaxwellStressOfAnIsotropicMaterial)
{
    for (int trial = 0; trial < 20; ++trial) {
        const double eps = Uniform(0.5, 3);
        const CPointD e{Uniform(-4, 4), Uniform(-4, 4)};
        const double e2 = e.x * e.x + e.y * e.y;
        const CSymTensor2D t = StaticStressTensor({eps, eps, 0}, e);
        // For eps = 2 and e = (3, 1), e2 is 10, so xx = 2 (9 - 5) = 8, yy = 2 (1 - 5) = -8 and xy
        // = 6.
        EXPECT_NEAR(t.xx, eps * (e.x * e.x - e2 / 2), 1e-12);
        EXPECT_NEAR(t.yy, eps * (e.y * e.y - e2 / 2), 1e-12);
        EXPECT_NEAR(t.xy, eps * e.x * e.y, 1e-12);
        // The field has no component out of the plane, so only the isotropic part -eps e2 / 2 is
        // left in the hoop direction.
        EXPECT_NEAR(StaticHoopStress({eps, eps, 0}, e), -eps * e2 / 2, 1e-12);
        // The curve form with b = eps g is the same tensor.
        const CSymTensor2D c = CurveStressTensor(e * eps, e);
        EXPECT_NEAR(c.xx, t.xx, 1e-12);
        EXPECT_NEAR(c.xy, t.xy, 1e-12);
    }
}

TEST(StressLoadTensors, HarmonicTensorIsTheTimeAverageAndIgnoresThePhase)
{
    // Unequal entries, so that swapping the two axes of the material would change the result.
    const CSymTensor2D m{1.3, 0.7, 0};
    for (int trial = 0; trial < 20; ++trial) {
        const CPointD g{Uniform(-2, 2), Uniform(-2, 2)};
        // A field in phase: half the static tensor (the mean of cos^2).
        const double inPhase[4] = {g.x, g.y, 0, 0};
        const CSymTensor2D h = HarmonicStressTensor(m, inPhase);
        const CSymTensor2D s = StaticStressTensor(m, g);
        EXPECT_NEAR(h.xx, s.xx / 2, 1e-12);
        EXPECT_NEAR(h.xy, s.xy / 2, 1e-12);
        // The same field turned by any phase.
        const double phi = Uniform(0, 6.28);
        // The order is real x, real y, imaginary x, imaginary y. Turning by phi splits each
        // product into cos^2 and sin^2 parts that add up to the original, which is why the average
        // must not move.
        const double turned[4] = {g.x * std::cos(phi), g.y * std::cos(phi), g.x * std::sin(phi), g.y * std::sin(phi)};
        const CSymTensor2D t = HarmonicStressTensor(m, turned);
        EXPECT_NEAR(t.xx, h.xx, 1e-12);
        EXPECT_NEAR(t.yy, h.yy, 1e-12);
        EXPECT_NEAR(t.xy, h.xy, 1e-12);
    }
}

// --- edges ---

struct SegmentCase {
    const char* name;
    bool axisymmetric;
    // The side, 0 or 1, whose field exerts the traction: it picks the gradient slot and also the
    // sign of the normal. Side 0 lies to the left of the direction from one node to the next, side
    // 1 to the right.
    int outside;
    bool curve;
    bool polar;
};

class StressLoadEdges : public testing::TestWithParam<SegmentCase> {};

TEST_P(StressLoadEdges, StaticSurfaceForceIsTheIntegralOfTheOutsideTraction)
{
    const SegmentCase& tc = GetParam();
    const CSplineCurve curve = StraightCurve(0.8);
    CFieldMaterial material;
    material.m1 = 2.0;
    material.m2 = tc.polar ? 0.5 : 2.0;
    material.polar = tc.polar;
    // A null curve selects the constant tensor m1, m2; with a curve the expected loads take b from
    // its secant and leave m1 and m2 unused.
    material.curve = tc.curve ? &curve : nullptr;
    // Three nodes: two segments, the middle node shared.
    std::vector<CImportNode> nodes = {NodeAt(0.3, 0.2), NodeAt(0.9, 0.5), NodeAt(1.1, 1.4)};
    // Both sides get their own random gradients, so reading the wrong slot gives wrong loads
    // instead of passing by chance.
    for (CImportNode& n : nodes)
        for (int slot = 0; slot < 2; ++slot)
            for (int k = 0; k < 2; ++k)
                n.gradient[kMagneticField][slot][k] = static_cast<float>(Uniform(-3, 3));
    EdgeForcesStatic(nodes, kMagneticField, tc.outside, material, tc.axisymmetric);

    std::vector<CPointD> expected(nodes.size());
    double scale = 0;
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        const CImportNode& s = nodes[i];
        const CImportNode& p = nodes[i + 1];
        const double sign = tc.outside == 1 ? 1 : -1;
        // The edge turned by a right angle, pointing into the outside region. It keeps the length
        // of the edge, so weights that sum to 1 already give an integral over the length. An edge
        // along +x with outside 1 gives a normal along -y.
        const CPointD n{sign * (At(p).y - At(s).y), -sign * (At(p).x - At(s).x)};
        const CPointD gs{s.gradient[kMagneticField][tc.outside][0], s.gradient[kMagneticField][tc.outside][1]};
        const CPointD gp{p.gradient[kMagneticField][tc.outside][0], p.gradient[kMagneticField][tc.outside][1]};
        // The sum of the end points has the same direction as the midpoint, and a polar material
        // needs only the direction. One tensor is used for the whole segment, not a new one at
        // each Gauss point.
        const CSymTensor2D m = material.Cartesian(At(s) + At(p));
        // The secant is applied at the nodes and b is then interpolated like g. Evaluating the
        // curve at each Gauss point would give another integrand, no longer a polynomial that the
        // rule takes exactly.
        const CPointD bs = gs * (tc.curve ? curve.Secant(gs) : 0), bp = gp * (tc.curve ? curve.Secant(gp) : 0);
        for (auto [t, w] : SegmentRule()) {
            const CPointD g = gs * (1 - t) + gp * t;
            const CSymTensor2D stress =
                tc.curve ? CurveStressTensor(bs * (1 - t) + bp * t, g) : StaticStressTensor(m, g);
            // In axisymmetric cases y is the radius. The factor 2 pi is left out, so these loads
            // are per radian.
            const double r = tc.axisymmetric ? At(s).y * (1 - t) + At(p).y * t : 1.0;
            const CPointD f = Traction(stress, n) * (w * r);
            // The shape functions 1 - t and t share the force between the ends. Stress is
            // quadratic in t, so with r and the shape function the degree is 4. The middle node
            // collects from both segments.
            expected[i] = expected[i] + f * (1 - t);
            expected[i + 1] = expected[i + 1] + f * t;
            scale = std::max(scale, std::hypot(f.x, f.y));
        }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        ExpectLoad(nodes[i], expected[i], scale, tc.name);
}

// Only the polar and axisymmetric settings are used here; cases that differ just in side or curve
// repeat the check with fresh random fields.
TEST_P(StressLoadEdges, HarmonicInterfaceForceIsTheJumpOfTheTimeAveragedStress)
{
    const SegmentCase& tc = GetParam();
    CFieldMaterial a{1.0, 1.0, false, nullptr};
    // The material of side 1 is the only one that can be polar, while side 0 stays isotropic, so
    // exchanging the two materials shows up in the jump.
    CFieldMaterial b{3.0, tc.polar ? 1.5 : 3.0, tc.polar, nullptr};
    std::vector<CImportNode> nodes = {NodeAt(0.2, 0.1), NodeAt(0.7, 0.9)};
    for (CImportNode& n : nodes)
        for (auto& slot : n.flux)
            for (float& v : slot)
                v = static_cast<float>(Uniform(-2, 2));
    EdgeForcesHarmonic(nodes, a, b, tc.axisymmetric);

    const CImportNode& s = nodes[0];
    const CImportNode& p = nodes[1];
    // Points from side 0 to side 1, which fixes the sign of the jump below as side 1 minus side 0.
    const CPointD n{At(p).y - At(s).y, -(At(p).x - At(s).x)};
    CPointD expected[2];
    double scale = 0;
    for (auto [t, w] : SegmentRule()) {
        CSymTensor2D jump{};
        for (int slot = 0; slot < 2; ++slot) {
            double c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = s.flux[slot][k] * (1 - t) + p.flux[slot][k] * t;
            // Each side is weighted with its own material before the difference is taken, as the
            // fields on the two sides are independent here.
            const CSymTensor2D m = (slot == 0 ? a : b).Cartesian(At(s) + At(p));
            jump = Add(jump, Scaled(HarmonicStressTensor(m, c), slot == 0 ? -1 : 1));
        }
        const double r = tc.axisymmetric ? At(s).y * (1 - t) + At(p).y * t : 1.0;
        const CPointD f = Traction(jump, n) * (w * r);
        expected[0] = expected[0] + f * (1 - t);
        expected[1] = expected[1] + f * t;
        scale = std::max(scale, std::hypot(f.x, f.y));
    }
    ExpectLoad(s, expected[0], scale, tc.name);
    ExpectLoad(p, expected[1], scale, tc.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, StressLoadEdges,
                         testing::Values(SegmentCase{"plane, outside on side 1", false, 1, false, false},
                                         SegmentCase{"plane, outside on side 0, polar", false, 0, false, true},
                                         SegmentCase{"axisymmetric, outside on side 1", true, 1, false, false},
                                         SegmentCase{"axisymmetric, outside on side 0, polar", true, 0, false, true},
                                         SegmentCase{"plane, curve", false, 1, true, false},
                                         SegmentCase{"axisymmetric, curve", true, 0, true, false}),
                         [](const testing::TestParamInfo<SegmentCase>& info) {
                             // Names of parameterised tests may hold only letters, digits and
                             // underscores, so the index is used; the readable name with its
                             // spaces and commas appears in the failure message instead.
                             return std::to_string(info.index);
                         });

TEST(StressLoadEdgesUniform, UniformFieldPullsAPlateFaceWithHalfEpsESquared)
{
    // A face at y = 0 from x = 0 to x = 2 with the field region below it
    // (on the left of an edge running in -x: side 0): field E along y.
    const double eps = 3.0, e = 5.0;
    // The face is cut into unequal pieces of 0.75, 0.75 and 0.5. The total must not depend on that
    // division.
    std::vector<CImportNode> nodes = {NodeAt(2, 0), NodeAt(1.25, 0), NodeAt(0.5, 0), NodeAt(0, 0)};
    for (CImportNode& n : nodes)
        n.gradient[kElectricField][0][1] = static_cast<float>(e);
    EdgeForcesStatic(nodes, kElectricField, 0, CFieldMaterial{eps, eps, false, nullptr}, false);
    // The shape functions sum to 1 at each point, so adding up the nodal loads gives the total
    // force on the face.
    double fx = 0, fy = 0;
    for (const CImportNode& n : nodes) {
        fx += n.fx;
        fy += n.fy;
    }
    EXPECT_NEAR(fx, 0.0, 1e-6);
    // The stress along y is 3 * 25 / 2 = 37.5, and over a length of 2 the pull into the field
    // region is -75.
    EXPECT_NEAR(fy, -eps * e * e / 2 * 2.0, 1e-4);
}

// --- triangles ---

struct TriangleCase {
    const char* name;
    bool axisymmetric;
    bool curve;
};

// GoogleTest builds a new fixture for each test and case and runs SetUp on it, so every test
// starts from freshly made nodes and no loads carry over.
class StressLoadTriangles : public testing::TestWithParam<TriangleCase> {
protected:
    void SetUp() override
    {
        // The corners run counterclockwise, which makes the signed area positive (0.71). All y are
        // above zero, so dividing by the radius in the harmonic test is allowed.
        a = NodeAt(0.4, 0.3);
        b = NodeAt(1.5, 0.6);
        c = NodeAt(0.8, 1.7);
        for (CImportNode* n : {&a, &b, &c}) {
            for (int k = 0; k < 2; ++k)
                n->gradient[kElectricField][0][k] = static_cast<float>(Uniform(-3, 3));
            // Flux, potential and gradient are drawn independently and do not belong to one
            // physical field. The kernels are checked as plain integrals, which need no such link.
            for (float& v : n->flux[0])
                v = static_cast<float>(Uniform(-2, 2));
            n->potential[0] = static_cast<float>(Uniform(-1, 1));
            n->potential[1] = static_cast<float>(Uniform(-1, 1));
            n->temperature = static_cast<float>(Uniform(250, 400));
        }
    }
    // The integral over the triangle of f(point, barycentric) for each node.
    template <class Fn> std::array<CPointD, 3> Integrate(Fn&& f, double& scale) const
    {
        const double area = ((At(b).x - At(a).x) * (At(c).y - At(a).y) - (At(c).x - At(a).x) * (At(b).y - At(a).y)) / 2;
        std::array<CPointD, 3> out{};
        for (const TrianglePoint& q : TriangleRule()) {
            for (int i = 0; i < 3; ++i) {
                const CPointD v = f(q.l, i) * (q.w * area);
                out[i] = out[i] + v;
                scale = std::max(scale, std::hypot(v.x, v.y));
            }
        }
        return out;
    }
    // The gradient of node i's shape function.
    CPointD ShapeGradient(int i) const
    {
        const CImportNode* n[3] = {&a, &b, &c};
        const CImportNode& j = *n[(i + 1) % 3];
        const CImportNode& k = *n[(i + 2) % 3];
        const double area2 = (At(b).x - At(a).x) * (At(c).y - At(a).y) - (At(c).x - At(a).x) * (At(b).y - At(a).y);
        // Half the terms of the area formula: the side opposite node i, turned by a right angle,
        // over twice the area. Taking j and k cyclically keeps the sign right for all three nodes,
        // and the three gradients sum to zero.
        return CPointD{At(j).y - At(k).y, At(k).x - At(j).x} / area2;
    }
    // Returns 1 in the plane case so that one integrand serves both geometries.
    double Radius(const double l[3]) const
    {
        return GetParam().axisymmetric ? l[0] * At(a).y + l[1] * At(b).y + l[2] * At(c).y : 1.0;
    }
    void Expect(const std::array<CPointD, 3>& expected, double scale) const
    {
        ExpectLoad(a, expected[0], scale, GetParam().name);
        ExpectLoad(b, expected[1], scale, GetParam().name);
        ExpectLoad(c, expected[2], scale, GetParam().name);
    }

    CImportNode a, b, c;
};

TEST_P(StressLoadTriangles, StaticVolumeForceIsMinusTheStressAgainstTheShapeGradients)
{
    const TriangleCase& tc = GetParam();
    const CSplineCurve curve = StraightCurve(1.2);
    // The two entries differ and the material is not polar, so the tensor can be used below
    // without turning it.
    const CFieldMaterial material{1.5, 0.75, false, tc.curve ? &curve : nullptr};
    VisitThreeTimes(a, b, c, [&](CImportNode& p, CImportNode& q, CImportNode& r) {
        VisitStaticForces(p, q, r, kElectricField, material, tc.axisymmetric);
    });
    const CImportNode* n[3] = {&a, &b, &c};
    double scale = 0;
    const auto expected = Integrate(
        [&](const double l[3], int i) {
            CPointD g{}, bfield{};
            for (int k = 0; k < 3; ++k) {
                const CPointD gk{n[k]->gradient[kElectricField][0][0], n[k]->gradient[kElectricField][0][1]};
                g = g + gk * l[k];
                // As on the edges, b is formed at each node from the secant and then interpolated,
                // so the integrand stays a polynomial.
                if (tc.curve)
                    bfield = bfield + gk * (curve.Secant(gk) * l[k]);
            }
            const CSymTensor2D m{material.m1, material.m2, 0};
            const CSymTensor2D t = tc.curve ? CurveStressTensor(bfield, g) : StaticStressTensor(m, g);
            CPointD f = Traction(t, ShapeGradient(i)) * (-Radius(l));
            // A radial displacement N also stretches the hoop by N / r. The r of the volume
            // element cancels that division, so this term carries the shape function but no
            // radius, and it acts on y only.
            if (tc.axisymmetric)
                f.y -= l[i] * (tc.curve ? CurveHoopStress(bfield, g) : StaticHoopStress(m, g));
            return f;
        },
        scale);
    Expect(expected, scale);
}

TEST_P(StressLoadTriangles, HarmonicVolumeForceIsTheIntegralOfTheForceDensity)
{
    const TriangleCase& tc = GetParam();
    // The source is 3 at a phase of 30 degrees, written as real and imaginary parts, so that both
    // parts of the current take part in the force.
    const CCurrentDrive drive = CurrentDriveOf(50.0, 2.0, CComplex{3.0 * std::sqrt(3.0) / 2, 1.5}, false, {}, tc.axisymmetric);
    VisitThreeTimes(a, b, c, [&](CImportNode& p, CImportNode& q, CImportNode& r) {
        VisitHarmonicForces(p, q, r, drive, tc.axisymmetric);
    });
    const CImportNode* n[3] = {&a, &b, &c};
    // The nodal current densities by hand: J = -j w sigma A + Js (/ r).
    const double ws = 2 * std::numbers::pi * 50.0 * 2.0;
    // The source entry is multiplied by the same 2.0 that enters the eddy term: 3 * 2 = 6 in the
    // plane. In the axisymmetric case it is also divided by 2 pi, giving about 0.955, and then by
    // the radius of the node.
    const double js = 3.0 * (tc.axisymmetric ? 2.0 / (2 * std::numbers::pi) : 2.0);
    CComplex j[3];
    for (int k = 0; k < 3; ++k) {
        const double over = tc.axisymmetric ? 1.0 / n[k]->y : 1.0;
        // With A = Ar + j Ai, -j w sigma A has the real part w sigma Ai and the imaginary part -w
        // sigma Ar, hence the crossed indices and the single minus sign.
        j[k] = {ws * n[k]->potential[1] + js * std::cos(std::numbers::pi / 6) * over,
                -ws * n[k]->potential[0] + js * std::sin(std::numbers::pi / 6) * over};
    }
    double scale = 0;
    const auto expected = Integrate(
        [&](const double l[3], int i) {
            CComplex jj{};
            double cc[4] = {};
            for (int k = 0; k < 3; ++k) {
                // The current density is interpolated from its nodal values, so 1 / r is taken at
                // the nodes and not at the quadrature points. That keeps the integrand a
                // polynomial of degree 4.
                jj += CComplex{j[k].re * l[k], j[k].im * l[k]};
                for (int m = 0; m < 4; ++m)
                    cc[m] += n[k]->flux[0][m] * l[k];
            }
            // f = Re(J z x conj(B)) / 2
            const CPointD f{-(jj.re * cc[1] + jj.im * cc[3]) / 2, (jj.re * cc[0] + jj.im * cc[2]) / 2};
            return f * (l[i] * Radius(l));
        },
        scale);
    Expect(expected, scale);
}

TEST_P(StressLoadTriangles, ThermalLoadIsTheThermalStressAgainstTheShapeGradients)
{
    const TriangleCase& tc = GetParam();
    const float elastic[7] = {2e5f, 1.5e5f, 1.8e5f, 0.3f, 0.25f, 0.28f, 7e4f};
    const float thermal[5] = {1.2e-5f, 0.8e-5f, 1e-5f, 55.0f, 293.0f};
    const int kind = tc.axisymmetric ? 2 : (tc.curve ? 1 : 0);  // the curve cases stand for plane strain here
    // The coefficients come from the library itself, so this test covers the integration alone;
    // their values are checked in the isotropic test further down.
    const CThermalStress t = ThermalStressOf(elastic, thermal, kind, false);
    VisitThreeTimes(a, b, c,
                    [&](CImportNode& p, CImportNode& q, CImportNode& r) { VisitThermalLoads(p, q, r, t, tc.axisymmetric); });
    const CImportNode* n[3] = {&a, &b, &c};
    double scale = 0;
    const auto expected = Integrate(
        [&](const double l[3], int i) {
            // The temperature above the reference, linear over the triangle like the nodal
            // temperatures. Only this excess produces stress.
            double excess = -t.reference;
            for (int k = 0; k < 3; ++k)
                excess += n[k]->temperature * l[k];
            // The sign is plus here, opposite to the field stress, and the hoop term below again
            // has no radius because N / r times r leaves N.
            CPointD f = Traction({t.cx * excess, t.cy * excess, 0}, ShapeGradient(i)) * Radius(l);
            if (tc.axisymmetric)
                f.y += l[i] * t.cz * excess;
            return f;
        },
        scale);
    Expect(expected, scale);
}

INSTANTIATE_TEST_SUITE_P(Cases, StressLoadTriangles,
                         testing::Values(TriangleCase{"plane", false, false}, TriangleCase{"plane, curve", false, true},
                                         TriangleCase{"axisymmetric", true, false},
                                         TriangleCase{"axisymmetric, curve", true, true}),
                         [](const testing::TestParamInfo<TriangleCase>& info) { return std::to_string(info.index); });

TEST(StressLoadThermal, IsotropicCoefficientsAndTheReferenceTemperature)
{
    const double e = 2e11, nu = 0.3, alpha = 1.2e-5;
    const float elastic[7] = {2e11f, 2e11f, 2e11f, 0.3f, 0.3f, 0.3f, 0};
    const float thermal[5] = {1.2e-5f, 1.2e-5f, 1.2e-5f, 0, 300};
    const CThermalStress stress = ThermalStressOf(elastic, thermal, 0, false);
    // Kind 0 behaves as plane stress: 2e11 * 1.2e-5 / 0.7, about 3.43e6, with nothing in the third
    // direction. Kinds 1 and 2 suppress or couple that direction, so the divisor becomes 1 - 2 nu
    // and the value 6e6.
    EXPECT_NEAR(stress.cx, e * alpha / (1 - nu), 1e-5 * e * alpha);
    EXPECT_NEAR(stress.cy, stress.cx, 1e-5 * e * alpha);
    EXPECT_EQ(stress.cz, 0.0);
    for (int kind : {1, 2}) {
        const CThermalStress strain = ThermalStressOf(elastic, thermal, kind, false);
        EXPECT_NEAR(strain.cx, e * alpha / (1 - 2 * nu), 1e-5 * e * alpha) << kind;
        EXPECT_NEAR(strain.cz, e * alpha / (1 - 2 * nu), 1e-5 * e * alpha) << kind;
    }
    // Uniform temperature at the reference: no load at all, polar or not;
    // an isotropic material marked polar loads as the Cartesian one.
    CImportNode a = NodeAt(1, 1), b = NodeAt(2, 1), c = NodeAt(1.5, 2);
    // 300 is stored exactly in a float and equals the reference, so the excess is exactly zero and
    // the loads can be compared without a tolerance.
    a.temperature = b.temperature = c.temperature = 300;
    const CThermalStress polar = ThermalStressOf(elastic, thermal, 2, true);
    VisitThreeTimes(a, b, c, [&](CImportNode& p, CImportNode& q, CImportNode& r) { VisitThermalLoads(p, q, r, polar, true); });
    for (const CImportNode* n : {&a, &b, &c}) {
        EXPECT_EQ(n->fx, 0.0f);
        EXPECT_EQ(n->fy, 0.0f);
    }
    // Copied while the loads are still zero, so the polar and the Cartesian run start from the
    // same state.
    CImportNode a2 = a, b2 = b, c2 = c;
    // Heating one node by 50 makes the temperature uneven, so the comparison is between loads that
    // are not zero.
    a.temperature = a2.temperature = 350;
    const CThermalStress cartesian = ThermalStressOf(elastic, thermal, 2, false);
    VisitThreeTimes(a, b, c, [&](CImportNode& p, CImportNode& q, CImportNode& r) { VisitThermalLoads(p, q, r, polar, true); });
    VisitThreeTimes(a2, b2, c2,
                    [&](CImportNode& p, CImportNode& q, CImportNode& r) { VisitThermalLoads(p, q, r, cartesian, true); });
    EXPECT_FLOAT_EQ(a.fx, a2.fx);
    EXPECT_FLOAT_EQ(c.fy, c2.fy);
}

TEST(StressLoadHarmonic, AxisNodeOfAConductiveBlockTakesOnlyTheEddyTerm)
{
    const double js = 1e6 * 5e6 / (2 * std::numbers::pi);
    const CCurrentDrive drive = CurrentDriveOf(60.0, 5e6, CComplex{1e6, 0}, false, {}, true);
    EXPECT_TRUE(drive.sourceOverRadius);
    // The entry times the conductivity over 2 pi, about 7.96e11. The division by the radius is not
    // in this number; the flag checked above says it is still to come.
    EXPECT_NEAR(drive.js.re, js, 1e-9 * js);
    // A conductor with a total current takes its entry unscaled.
    const CCurrentDrive conductor = CurrentDriveOf(60.0, 5e6, CComplex{1e6, 0}, true, CComplex{7, -2}, false);
    EXPECT_EQ(conductor.js.re, 7.0);
    EXPECT_EQ(conductor.js.im, -2.0);
    // Node a on the axis with A = 0 carries no current (not Js / 0): the
    // loads are those of J = (0, Js / rb, Js / rc) interpolated linearly.
    CImportNode a = NodeAt(0.5, 0), b = NodeAt(1.5, 0.5), c = NodeAt(0.75, 1);
    for (CImportNode* n : {&a, &b, &c}) {
        n->flux[0][0] = 0.3f;
        n->flux[0][1] = -0.2f;
    }
    VisitThreeTimes(a, b, c, [&](CImportNode& p, CImportNode& q, CImportNode& r) { VisitHarmonicForces(p, q, r, drive, true); });
    // The current at b and c is divided by their radii 0.5 and 1, while the axis node is set to 0
    // since its quotient does not exist.
    const double j[3] = {0, js / 0.5, js / 1.0};
    const double r[3] = {0, 0.5, 1.0};
    // Twice the area is 1 - 0.125 = 0.875, so the area is 0.4375.
    const double area = ((1.5 - 0.5) * 1.0 - (0.75 - 0.5) * 0.5) / 2;
    std::array<CPointD, 3> expected{};
    double scale = 0;
    for (const TrianglePoint& q : TriangleRule()) {
        const double jj = q.l[0] * j[0] + q.l[1] * j[1] + q.l[2] * j[2];
        const double rr = q.l[0] * r[0] + q.l[1] * r[1] + q.l[2] * r[2];
        // The flux is real, so only the real part of J counts: for J = 1 the force density is
        // (0.1, 0.15).
        const CPointD f{-jj * -0.2 / 2, jj * 0.3 / 2};
        for (int i = 0; i < 3; ++i) {
            // Node a still receives a load although its own current is zero, because the
            // interpolated current and radius are positive inside the triangle where its shape
            // function is not zero.
            const CPointD v = f * (q.l[i] * rr * q.w * area);
            expected[static_cast<std::size_t>(i)] = expected[static_cast<std::size_t>(i)] + v;
            scale = std::max(scale, std::hypot(v.x, v.y));
        }
    }
    ExpectLoad(a, expected[0], scale, "a");
    ExpectLoad(b, expected[1], scale, "b");
    ExpectLoad(c, expected[2], scale, "c");
}
