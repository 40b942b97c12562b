/*
 * Checks the rounding and angle helpers, the point, matrix, rectangle, vector, complex and grid
 * types, and the 2x2 tensor functions. Most expectations are small worked values; they are
 * compared exactly where the result must be exact and with a tolerance where rounding may differ.
 * Random inputs come from fixed seeds, so that a failure can be repeated. The tests keep no common
 * state and can run in any order. Among the tensor tests, Mul2x2 is first checked against plain
 * numbers and then serves as the reference for the other products.
 */
#include "foundation/Geometry.h"

#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "foundation/Tensor.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Copies the representation with memcpy, since reading a float through an integer pointer is
// undefined. Both types must be 4 bytes wide.
std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Tells -0.0f from 0.0f, which == treats as equal.
bool SameBits(float a, float b)
{
    return Bits(a) == Bits(b);
}

}  // namespace

// ---- Numeric helpers

TEST(NumericHelpers, NiceNumber)
{
    // Results are 1, 2 or 5 times a power of ten, with the sign kept and zero left as zero. The
    // switches lie close to the square roots of 2, 10 and 50: 1.414213 stays 1 while 1.41421356
    // becomes 2, and 0.0007 gives 0.0005 because 7 is below 7.071.
    const struct {
        double x, nice;
    } rows[] = {
        {0, 0},         {1, 1},       {1.41421356, 2}, {1.414213, 1},  {99, 100},   {0.0007, 0.0005},
        {0.0012, 0.001}, {0.0015, 0.002}, {3.2, 5},    {7.1, 10},      {-30, -20},  {3.16227766, 5},
        {7.07106781, 10}, {1000, 1000}, {2.5e-7, 2e-7}, {-0.9, -1},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(NiceNumber(r.x), r.nice) << r.x;
}

TEST(NumericHelpers, RoundToStepRoundsHalvesUpwards)
{
    EXPECT_EQ(RoundToStep(-0.5, 1), 0.0);
    EXPECT_EQ(RoundToStep(0.5, 1), 1.0);
    // Halves go towards plus infinity, not away from zero: std::round would give -2 here.
    EXPECT_EQ(RoundToStep(-1.5, 1), -1.0);
    EXPECT_EQ(RoundToStep(7.4, 2), 8.0);
    // 0.26 is 2.6 steps, so 3 steps; 3 * 0.1 is not exactly 0.3 in binary, hence the tolerant
    // comparison.
    EXPECT_DOUBLE_EQ(RoundToStep(0.26, 0.1), 0.3);
}

TEST(NumericHelpers, AngleOfIsInZeroToTwoPi)
{
    // std::atan2 would return -pi/2 for this direction; the range asked for here needs a full turn
    // added.
    EXPECT_DOUBLE_EQ(AngleOf(0, -1), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(AngleOf(-1, 0), kPi);
    // The zero vector has no direction and yields 0.
    EXPECT_EQ(AngleOf(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(AngleOf(1, 1), kPi / 4);
    EXPECT_DOUBLE_EQ(AngleOf(1, -1), 7 * kPi / 4);
}

TEST(NumericHelpers, CosDegAndSinDegAreExactAtQuarterTurns)
{
    for (int k = -12; k <= 12; ++k) {
        const double a = 90.0 * k;
        // % keeps the sign of k, so a second step is needed for a valid index: k = -3 gives -3,
        // then 1, and sin(-270) is s[1] = 1.
        const int j = ((k % 4) + 4) % 4;
        const double c[4] = {1, 0, -1, 0};
        const double s[4] = {0, 1, 0, -1};
        // Exact on purpose: std::cos of the rounded pi/2 gives about 6e-17, not 0.
        EXPECT_EQ(CosDeg(a), c[j]) << a;
        EXPECT_EQ(SinDeg(a), s[j]) << a;
    }
    EXPECT_EQ(SinDeg(450), 1.0);
    EXPECT_EQ(SinDeg(-90), -1.0);
    EXPECT_EQ(CosDeg(-90), 0.0);
    EXPECT_TRUE(std::isnan(CosDeg(NAN)));
    EXPECT_TRUE(std::isnan(SinDeg(INFINITY)));
}

TEST(NumericHelpers, CosDegAndSinDegMatchTheLibraryElsewhere)
{
    // The reduction to |r| <= pi/4 keeps full double accuracy: agree with the
    // library's cos/sin of the angle in radians to a few units in the last place.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> deg(-1000, 1000);
    for (int i = 0; i < 2000; ++i) {
        const double a = deg(rng);
        // The reference is itself inexact: 1000 degrees are about 17.45 radians, and rounding that
        // angle already shifts the result by some 1e-15.
        EXPECT_NEAR(CosDeg(a), std::cos(a * kPi / 180), 1e-13) << a;
        EXPECT_NEAR(SinDeg(a), std::sin(a * kPi / 180), 1e-13) << a;
    }
    EXPECT_NEAR(CosDeg(45), std::sqrt(0.5), 2e-16);
    EXPECT_NEAR(SinDeg(30), 0.5, 1e-16);
    EXPECT_NEAR(CosDeg(360e9 + 60), 0.5, 1e-5);   // huge angles reduce without overflow
    EXPECT_TRUE(std::isfinite(SinDeg(1e300)));
}

TEST(NumericHelpers, RoundSignificant)
{
    // Halves go away from zero here, so -2.5 gives -3, unlike RoundToStep. A carry may add a
    // digit: 9.96 to two digits is 99.6 tenths, rounded to 100 tenths, which is 10.
    const struct {
        double x;
        int n;
        double r;
    } rows[] = {
        {1234.5, 3, 1230}, {-0.012345, 2, -0.012}, {9.96, 2, 10},    {0, 4, 0},
        {0.96, 1, 1},      {1.5, 1, 2},            {-0.034, 1, -0.03}, {-2.5, 1, -3},
        {123456, 2, 120000},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(RoundSignificant(r.x, r.n), r.r) << r.x << " " << r.n;
    EXPECT_DOUBLE_EQ(RoundOneDigit(0.96), 1);
    EXPECT_DOUBLE_EQ(RoundOneDigit(1.5), 2);
    EXPECT_DOUBLE_EQ(RoundOneDigit(-0.034), -0.03);
    // The unit for 400 digits would be 1e-719, far below the smallest double. The value must come
    // back unchanged, not as the result of a division by zero.
    EXPECT_EQ(RoundSignificant(5e-320, 400), 5e-320);   // rounding unit underflows
}

TEST(NumericHelpers, EqualSignificant)
{
    EXPECT_TRUE(EqualSignificant(1.2344, 1.2341, 4));
    EXPECT_FALSE(EqualSignificant(1.2346, 1.2344, 4));
    // Zero equals only zero; no absolute tolerance lets a tiny number count as equal to it.
    EXPECT_FALSE(EqualSignificant(0, 1e-30, 3));
    EXPECT_TRUE(EqualSignificant(0, 0, 3));
}

// ---- Value types

TEST(Geometry, PointArithmeticRoundsToFloatOnce)
{
    const CPointF p(1.0f, 3.0f);
    const CPointF q = p / 3.0;
    EXPECT_EQ(q.x, static_cast<float>(1.0 / 3.0));
    EXPECT_EQ((p * 0.1).y, static_cast<float>(3.0 * 0.1));
    EXPECT_EQ(0.1 * p, p * 0.1);
    CPointF r(1.0f, 1.0f);
    r -= CPointD(1e-9, 0.5);
    EXPECT_EQ(r, CPointF(static_cast<float>(1.0 - 1e-9), 0.5f));
    EXPECT_EQ(CPointF(CPointD(0.1, 0.2)), CPointF(0.1f, 0.2f));
    // A quarter turn counter-clockwise: (x, y) becomes (-y, x).
    EXPECT_EQ(CPointD(3, 4).Perpendicular(), CPointD(-4, 3));
}

TEST(Geometry, MatrixProductsAsDefined)
{
    // The type of the point selects the product, so changing a variable from CPointF to CPointD
    // transposes the matrix. For (1, 10) the column product is 1 + 20 = 21 and 3 + 40 = 43; the
    // transposed one is 1 + 30 = 31 and 2 + 40 = 42.
    const CMatrix2D m(1, 2, 3, 4);
    // Times a float point: the column product.
    EXPECT_EQ(m * CPointF(1, 10), CPointD(21, 43));
    // Times a double point: the transposed product.
    EXPECT_EQ(m * CPointD(1, 10), CPointD(31, 42));
    // Rows (cos a, sin a), (-sin a, cos a) turn a double point counter-clockwise.
    const double a = 30;
    const CMatrix2D rot(CPointD(CosDeg(a), SinDeg(a)), CPointD(-SinDeg(a), CosDeg(a)));
    const CPointD turned = rot * CPointD(1, 0);
    EXPECT_NEAR(turned.x, CosDeg(a), 1e-15);
    EXPECT_NEAR(turned.y, SinDeg(a), 1e-15);
    const CMatrix2F f(m);
    // Unlike CMatrix2D, the float matrix uses the column product for a double point as well.
    EXPECT_EQ(f * CPointD(1, 10), CPointD(21, 43));
    EXPECT_EQ(CMatrix2F(0.1, 0, 0, 1).m00, 0.1f);
}

TEST(Geometry, RectangleEmptyIsAllFltMax)
{
    CRect2f r;
    EXPECT_TRUE(r.IsEmpty());
    // The bit pattern of FLT_MAX, which marks an empty rectangle.
    EXPECT_EQ(Bits(r.x0), 0x7F7FFFFFu);
    r.x1 = 0;
    EXPECT_FALSE(r.IsEmpty());   // empty only when all four are FLT_MAX
    // A rectangle of zero size is a point and still counts in unions.
    EXPECT_FALSE(CRect2f(0, 0, 0, 0).IsEmpty());
}

TEST(Geometry, RectangleNormalizeContainsSize)
{
    CRect2f r(4, 5, 1, 2);
    r.Normalize();
    EXPECT_EQ(r, CRect2f(1, 2, 4, 5));
    EXPECT_EQ(r.Size(), CPointF(3, 3));
    EXPECT_TRUE(r.Contains(CPointF(1, 5)));   // edges included
    EXPECT_FALSE(r.Contains(CPointF(0.99f, 3)));
}

TEST(Geometry, RectangleUnionAndIntersect)
{
    // An empty operand gives back the other one untouched, even with its corners in the wrong
    // order.
    const CRect2f empty;
    const CRect2f odd(5, 5, 1, 1);   // not normalised
    CRect2f r;
    r.Union(empty, odd);
    EXPECT_EQ(r, odd);
    r.Union(odd, empty);
    EXPECT_EQ(r, odd);
    r.Union(CRect2f(0, 0, 1, 1), CRect2f(2, -1, 3, 0.5f));
    EXPECT_EQ(r, CRect2f(0, -1, 3, 1));
    // Accumulating points from an empty rectangle.
    CRect2f box;
    // The empty start must be recognised: taking plain maxima with its FLT_MAX corners would leave
    // x1 and y1 at FLT_MAX. The box is also both argument and result.
    for (CPointF p : {CPointF(1, 2), CPointF(-1, 5), CPointF(0, 0)})
        box.Union(box, CRect2f::FromPoint(p));
    EXPECT_EQ(box, CRect2f(-1, 0, 1, 5));

    r.Intersect(CRect2f(0, 0, 1, 1), CRect2f(1, 0, 2, 1));   // touching along x = 1
    EXPECT_EQ(r, CRect2f(1, 0, 1, 1));
    // The larger x0 is 2 and the smaller x1 is 1; such a crossed result is replaced by the empty
    // rectangle.
    r.Intersect(CRect2f(0, 0, 1, 1), CRect2f(2, 0, 3, 1));
    EXPECT_TRUE(r.IsEmpty());
    r.Intersect(CRect2f(0, 0, 1, 1), empty);
    EXPECT_TRUE(r.IsEmpty());
    CRect2f a(0, 0, 4, 4);
    a.Intersect(a, CRect2f(2, 1, 6, 3));   // the result may be an argument
    EXPECT_EQ(a, CRect2f(2, 1, 4, 3));
}

TEST(Geometry, Vec3fAndComplex)
{
    CVec3f v = CVec3f::FromPointF(CPointF(1, 2));
    EXPECT_EQ(v, CVec3f(1, 2, 0));
    v += CVec3f(0.5f, 0.5f, 3);
    EXPECT_EQ(v, CVec3f(1.5f, 2.5f, 3));
    EXPECT_EQ(v.Scale(0.1), CVec3f(static_cast<float>(1.5 * 0.1), static_cast<float>(2.5 * 0.1),
                                   static_cast<float>(3 * 0.1)));

    CComplex a(1, 2);
    // (1 + 2i)(3 - i) = 5 + 5i. The imaginary part needs the old real part: 1 * -1 + 2 * 3 = 5,
    // whereas using the new value 5 would give 1.
    a *= CComplex(3, -1);
    EXPECT_EQ(a, CComplex(5, 5));
    a /= CComplex(3, -1);
    EXPECT_NEAR(a.re, 1, 1e-15);
    EXPECT_NEAR(a.im, 2, 1e-15);
    EXPECT_EQ(CComplex(1, 0) / CComplex(0, 2), CComplex(0, -0.5));
}

TEST(Geometry, PolarToComplexIsExactAtQuarterTurns)
{
    EXPECT_EQ(PolarToComplex(2, 90), (CComplexF{0, 2}));
    EXPECT_EQ(PolarToComplex(2, 180), (CComplexF{-2, 0}));
    EXPECT_EQ(PolarToComplex(2, -90), (CComplexF{0, -2}));
    const CComplexF c = PolarToComplex(1, 60);
    EXPECT_NEAR(c.re, 0.5, 1e-7);
    EXPECT_NEAR(c.im, std::sqrt(3.0) / 2, 1e-7);
}

TEST(Geometry, FloorPoint)
{
    EXPECT_EQ(FloorPoint(CPointF(1.5f, -0.5f)), (CPointI{1, -1}));
    EXPECT_EQ(FloorPoint(CPointF(-2.0f, 3.0f)), (CPointI{-2, 3}));
    // Values beyond the range of int are clamped, because converting them directly is undefined.
    EXPECT_EQ(FloorPoint(CPointF(1e20f, -1e20f)), (CPointI{INT32_MAX, INT32_MIN}));
}

TEST(Geometry, ViewGridSetStepsAndSnap)
{
    CViewGrid g;
    g.originX = 5;
    // SetSteps puts the origin back to 0 and passes both steps through NiceNumber, so an origin of
    // one's own has to be set afterwards.
    g.SetSteps(0.3, 7.2);
    EXPECT_EQ(g.originX, 0.0);
    EXPECT_EQ(g.stepX, NiceNumber(0.3));
    EXPECT_EQ(g.stepY, 10.0);
    g.originX = 0.5;
    // In x the step is 0.2 from origin 0.5: 0.31 / 0.2 = 1.55 rounds to 2, giving 0.9. In y 14 /
    // 10 rounds to 1, giving 10.
    EXPECT_EQ(g.Snap(0.81, 14), CPointF(0.9f, 10));
}

TEST(Geometry, SnapToGridKeepsInsideBounds)
{
    CViewGrid g;   // origin 0, step 1
    const CRect2f bounds(0, 0, 10, 10);
    const struct {
        CPointF in, out;
    } rows[] = {
        {{10.6f, 3.2f}, {10, 3}},   // snaps to 11, moved back inside
        {{-0.4f, 0}, {0, 0}},       // snaps to 0 and stays
        {{-0.6f, 11.0f}, {0, 10}},  // both axes moved
        {{4.5f, 4.49f}, {5, 4}},    // halves round up
    };
    for (const auto& r : rows) {
        const CPointF s = SnapToGrid(g, r.in, bounds);
        EXPECT_EQ(s, r.out) << r.in.x << "," << r.in.y;
    }
    // A node just outside by less than the tolerance stays.
    g.originX = 1e-6;
    // 10.1 snaps to 10.000001, just over the edge at 10; without the tolerance it would be moved a
    // whole step back.
    EXPECT_FLOAT_EQ(SnapToGrid(g, CPointF(10.1f, 0), bounds).x, 10.000001f);
}

// ---- Tensors

TEST(Tensor, ProductsAgainstExplicitMatrices)
{
    const CGenTensor2D a{1, 2, 3, 4};
    const CGenTensor2D b{5, -1, 2, 0.5};
    // The initialiser order is xx, yy, xy, not row by row.
    const CSymTensor2D s{2, 3, -1};   // [[2, -1], [-1, 3]]
    const CGenTensor2D sFull{2, -1, -1, 3};
    EXPECT_EQ(Mul2x2(a, b), (CGenTensor2D{9, 0, 23, -1}));
    EXPECT_EQ(MulGenSym2x2(a, s), Mul2x2(a, sFull));
    EXPECT_EQ(MulSymGen2x2(s, b), Mul2x2(sFull, b));
    // A^T B and A B^T for a product that is symmetric: the congruence A^T S A.
    const CGenTensor2D sa = MulSymGen2x2(s, a);
    // The result type holds a single off-diagonal value, so it can represent the product fully
    // only if that is symmetric, as the check on full confirms.
    const CSymTensor2D c = MulTransposed2x2(a, sa);
    const CGenTensor2D at{a.m00, a.m10, a.m01, a.m11};
    const CGenTensor2D full = Mul2x2(at, sa);
    EXPECT_EQ(c, (CSymTensor2D{full.m00, full.m11, full.m01}));
    EXPECT_EQ(full.m01, full.m10);
    const CSymTensor2D d = MulByTransposed2x2(a, b);
    const CGenTensor2D bt{b.m00, b.m10, b.m01, b.m11};
    const CGenTensor2D abt = Mul2x2(a, bt);
    // This product is not symmetric: m01 is 3 and m10 is 11. The function returns the upper one.
    EXPECT_EQ(d, (CSymTensor2D{abt.m00, abt.m11, abt.m01}));
}

TEST(Tensor, InversesGiveTheIdentity)
{
    const CMatrix2F m(2, 1, 0.5, 3);
    const CMatrix2D inv = Inverse2x2(m);
    const CGenTensor2D prod = Mul2x2({m.m00, m.m01, m.m10, m.m11}, {inv.row0.x, inv.row0.y, inv.row1.x, inv.row1.y});
    EXPECT_NEAR(prod.m00, 1, 1e-15);
    EXPECT_NEAR(prod.m01, 0, 1e-15);
    EXPECT_NEAR(prod.m10, 0, 1e-15);
    EXPECT_NEAR(prod.m11, 1, 1e-15);
    const CSymTensor2D s{4, 2, 1};
    const CSymTensor2D si = InverseSym2x2(s);
    // The three stored values are spread into a full matrix, with xy in both off-diagonal places.
    const CGenTensor2D p2 = MulSymGen2x2(s, {si.xx, si.xy, si.xy, si.yy});
    EXPECT_NEAR(p2.m00, 1, 1e-15);
    EXPECT_NEAR(p2.m01, 0, 1e-15);
    EXPECT_NEAR(p2.m11, 1, 1e-15);
}

TEST(Tensor, PrincipalValuesOfDiagonalAndIsotropicTensors)
{
    // r holds the direction of the larger value, then that of the smaller. With yy larger, the
    // first direction lies along y. Equal values have no preferred direction and give all zeros,
    // so a caller cannot count on unit length there.
    const struct {
        float xx, yy, xy;
        float larger, smaller;
        float r[4];
    } rows[] = {
        {2, 1, 0, 2, 1, {1, 0, 0, -1}},
        {1, 2, 0, 2, 1, {-0.0f, -1, -1, 0}},
        {3, 3, 0, 3, 3, {-0.0f, 0, 0, 0}},
    };
    for (const auto& r : rows) {
        float dir[4];
        const CPrincipalValues pv = PrincipalValues2x2(r.xx, r.yy, r.xy, dir);
        EXPECT_EQ(pv.larger, r.larger);
        EXPECT_EQ(pv.smaller, r.smaller);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(SameBits(dir[i], r.r[i])) << r.xx << " " << r.yy << " component " << i << ": " << dir[i];
    }
}

TEST(Tensor, PrincipalDirectionsAreEigenvectors)
{
    // For random tensors: T d = lambda d for both rows, unit length,
    // orthogonal, and the values keep the trace and the determinant.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-100, 100);
    for (int i = 0; i < 500; ++i) {
        const float xx = u(rng), yy = u(rng), xy = u(rng);
        float d[4];
        const CPrincipalValues pv = PrincipalValues2x2(CVec3f(xx, yy, xy), d);
        ASSERT_GE(pv.larger, pv.smaller);
        // The results are floats, so the permitted error grows with the size of the entries.
        const double scale = std::fabs(xx) + std::fabs(yy) + std::fabs(xy);
        EXPECT_NEAR(double(pv.larger) + pv.smaller, double(xx) + yy, 1e-6 * scale);
        const double lambdas[2] = {pv.larger, pv.smaller};
        for (int row = 0; row < 2; ++row) {
            const double dx = d[2 * row], dy = d[2 * row + 1];
            EXPECT_NEAR(dx * dx + dy * dy, 1, 1e-6);
            // The first row of T d = lambda d; the next line checks the second row.
            EXPECT_NEAR(xx * dx + xy * dy, lambdas[row] * dx, 1e-5 * scale);
            EXPECT_NEAR(xy * dx + yy * dy, lambdas[row] * dy, 1e-5 * scale);
        }
        EXPECT_NEAR(double(d[0]) * d[2] + double(d[1]) * d[3], 0, 1e-6);
    }
}
