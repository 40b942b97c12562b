// Material curves: the weighted spline checked against its defining
// equations, evaluation, ranges, and the stored curve item.
#include "data/MaterialCurve.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "foundation/SplineCurve.h"
#include "platform/core/Errors.h"

namespace {

// Coefficients are stored as float: compare with about 1e-5 relative to the
// curve's own scale.
constexpr double kTol = 2e-5;

// Adds the points one by one through SetPoint, so the order in the list does not matter and a
// repeated x would replace the earlier point. The result has m_bModified set; tests that check the
// flag clear it first.
CMaterialCurve Curve(const std::vector<std::pair<double, double>>& points)
{
    CMaterialCurve c;
    for (auto [x, v] : points)
        c.SetPoint(x, v);
    return c;
}

// A magnetisation-like curve: steep, then a knee, then flat.
CMaterialCurve BhCurve()
{
    // Seven points with uneven spacing and chord slopes from 120 (60 / 0.5) to 155000 (31000 /
    // 0.2), so the piece weights differ by many orders of magnitude and a mistake in the weighting
    // shows up.
    return Curve({{0, 0}, {0.5, 60}, {1.0, 150}, {1.4, 600}, {1.6, 2500}, {1.8, 9000}, {2.0, 40000}});
}

// First derivative of the piece value + c1 d + c2 d^2 + c3 d^3, where d is the distance from the
// piece's own point, not an absolute x.
double Slope(const CCurvePoint& p, double d)
{
    return p.c1 + d * (2.0 * p.c2 + 3.0 * d * p.c3);
}

// Derivative of Slope. At d = 0 it is 2 c2, so the curvature at the start of a piece depends on c2
// alone.
double Second(const CCurvePoint& p, double d)
{
    return 2.0 * p.c2 + 6.0 * d * p.c3;
}

// The piece weights as the spline defines them.
std::vector<double> Weights(const CMaterialCurve& c)
{
    // Needs at least two points, because the n - 1 pieces between them size the vectors.
    const int n = c.GetCount();
    double sum = 0;
    std::vector<double> s(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        // The coordinates are floats; widening one operand makes the subtraction run in double and
        // keeps float rounding out of the reference values.
        const double h = c.GetPoint(i + 1).x - static_cast<double>(c.GetPoint(i).x);
        const double dv = c.GetPoint(i + 1).value - static_cast<double>(c.GetPoint(i).value);
        s[i] = dv / h;
        sum += dv * dv / h;
    }
    // d is the mean of the squared chord slopes, weighted by chord length. Points (0,0), (1,1),
    // (2,3) have slopes 1 and 2, so d = (1 + 4) / 2 = 2.5 and the weights are 3.5^-2.5 = 0.0436
    // and 6.5^-2.5 = 0.0093: the steeper piece weighs less. With equal values the sum is 0, and d
    // = 1 avoids a division by zero.
    const double d = sum != 0 ? sum / (c.GetPoint(n - 1).x - static_cast<double>(c.GetPoint(0).x)) : 1;
    std::vector<double> w(n - 1);
    for (int i = 0; i + 1 < n; ++i)
        w[i] = std::pow(1 / (d + s[i] * s[i]), 2.5);
    return w;
}

}  // namespace

// The chord slope is (8 - 2) / (3 - 1) = 3, which gives 2 + 3 * 1 = 5 at x = 2, 2 + 3 * 4 = 14 at
// x = 5 and 2 - 3 = -1 at x = 0.
TEST(MaterialCurve, TwoPointsGiveTheChord)
{
    const CMaterialCurve c = Curve({{1, 2}, {3, 8}});
    ASSERT_EQ(c.GetCount(), 2);
    EXPECT_FLOAT_EQ(c.GetPoint(0).c1, 3);
    EXPECT_EQ(c.GetPoint(0).c2, 0);
    EXPECT_EQ(c.GetPoint(0).c3, 0);
    // The last point starts no piece but still carries the end slope, which the line beyond it
    // needs.
    EXPECT_FLOAT_EQ(c.GetPoint(1).c1, 3);
    EXPECT_DOUBLE_EQ(c.Evaluate(2), 5);
    EXPECT_DOUBLE_EQ(c.Evaluate(5), 14);   // the line goes on
    EXPECT_DOUBLE_EQ(c.Evaluate(0), -1);   // and below the first point
}

TEST(MaterialCurve, OnePointIsAConstantAndNoPointIsTheNominalValue)
{
    CMaterialCurve c;
    c.m_fNominal = 7;
    EXPECT_EQ(c.Evaluate(3), 7);
    // With no points the search returns a marker, not an index that could be used with GetPoint.
    EXPECT_EQ(c.FindInterval(3), CMaterialCurve::kNoPoints);
    c.SetPoint(1, 4);
    EXPECT_EQ(c.Evaluate(-10), 4);
    EXPECT_EQ(c.Evaluate(10), 4);
}

// All chord slopes are zero here, so the sum behind the weights is zero as well. The coefficients
// must come out as exact zeros, not as NaN from 0 / 0.
TEST(MaterialCurve, EqualValuesGiveAFlatSpline)
{
    const CMaterialCurve c = Curve({{0, 5}, {1, 5}, {3, 5}, {3.5, 5}});
    for (const CCurvePoint& p : c.Points()) {
        EXPECT_EQ(p.c1, 0);
        EXPECT_EQ(p.c2, 0);
        EXPECT_EQ(p.c3, 0);
    }
}

// The points lie on 1 + 2x, so neighbouring chord slopes are equal and the right-hand side of the
// system for c2 vanishes whatever the weights are. The samples run one unit past both ends to
// cover the continuation too.
TEST(MaterialCurve, StraightLineDataIsReproducedExactly)
{
    const CMaterialCurve c = Curve({{0, 1}, {0.5, 2}, {2, 5}, {2.25, 5.5}, {4, 9}});
    for (double x = -1; x <= 5; x += 0.125)
        EXPECT_NEAR(c.Evaluate(x), 1 + 2 * x, 1e-5) << x;
}

TEST(MaterialCurve, InterpolatesWithContinuousSlopeAndWeightedCurvature)
{
    const CMaterialCurve c = BhCurve();
    const int n = c.GetCount();
    const std::vector<double> w = Weights(c);
    // Tolerances grow with the largest value, here 40000, which allows 2e-5 * 40000 = 0.8 in a
    // value. Slopes divide this by h and second derivatives by h^2, to match their units.
    double scale = 0;
    for (const CCurvePoint& p : c.Points())
        scale = std::max(scale, std::fabs(static_cast<double>(p.value)));
    // Natural ends.
    EXPECT_EQ(c.GetPoint(0).c2, 0);
    const CCurvePoint& beforeLast = c.GetPoint(n - 2);
    const double hLast = c.GetPoint(n - 1).x - static_cast<double>(beforeLast.x);
    EXPECT_NEAR(Second(beforeLast, hLast), 0, kTol * scale / (hLast * hLast));
    for (int i = 0; i < n; ++i) {
        const CCurvePoint& p = c.GetPoint(i);
        // At a stored x the distance d is zero and only the stored value remains, so exact
        // equality is required.
        EXPECT_EQ(c.Evaluate(p.x), p.value) << i;
        if (i == 0)
            continue;
        // The explicit piece index in the next check is needed because a plain Evaluate at p.x
        // would pick the piece that starts there and would not test the end of the one before.
        const CCurvePoint& q = c.GetPoint(i - 1);
        const double h = p.x - static_cast<double>(q.x);
        // The piece before ends at this point's value with this point's slope.
        EXPECT_NEAR(c.Evaluate(p.x, i - 1), p.value, kTol * scale) << i;
        EXPECT_NEAR(Slope(q, h), p.c1, kTol * scale / h) << i;
        // w(i-1) y''(x_i-) = w(i) y''(x_i+) at interior points.
        if (i < n - 1) {
            // The second derivative itself may jump at a point; its product with the piece weight
            // may not. The small absolute term in the tolerance covers products close to zero.
            const double left = w[i - 1] * Second(q, h), right = w[i] * Second(p, 0);
            EXPECT_NEAR(left, right, 1e-4 * std::fabs(left) + 1e-12) << i;
        }
    }
}

TEST(MaterialCurve, QuadraticCoefficientsSolveTheWeightedSystem)
{
    // Solve the system for C independently (dense elimination) and compare.
    const CMaterialCurve c = BhCurve();
    const int n = c.GetCount();
    const std::vector<double> w = Weights(c);
    std::vector<double> h(n - 1), s(n - 1);
    for (int i = 0; i + 1 < n; ++i) {
        h[i] = c.GetPoint(i + 1).x - static_cast<double>(c.GetPoint(i).x);
        s[i] = (c.GetPoint(i + 1).value - static_cast<double>(c.GetPoint(i).value)) / h[i];
    }
    // The natural ends fix the outer curvatures, so only the interior points have an equation:
    // five for the seven points of BhCurve.
    const int m = n - 2;  // unknowns C_1 .. C_{n-2}
    std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0));
    auto wAt = [&](int i) { return i < n - 1 ? w[i] : 1.0; };
    // Row r states that the slope is continuous at point i = r + 1, with the end curvature of each
    // piece replaced through the weight condition and the row multiplied by w(i-1) w(i). With
    // equal weights it reduces to the usual h(i-1), 2 (h(i-1) + h(i)), h(i) of a natural cubic
    // spline. Column m holds the right-hand side.
    for (int r = 0; r < m; ++r) {
        const int i = r + 1;
        if (r > 0)
            a[r][r - 1] = h[i - 1] * wAt(i - 1) * wAt(i);
        a[r][r] = 2 * wAt(i) * (h[i - 1] * wAt(i) + h[i] * wAt(i - 1));
        if (r + 1 < m)
            a[r][r + 1] = h[i] * wAt(i - 1) * wAt(i + 1);
        a[r][m] = 3 * (s[i] - s[i - 1]) * wAt(i - 1) * wAt(i);
    }
    // No row exchange is needed: dividing column i by its positive weight w(i) makes the matrix
    // diagonally dominant, so the pivots stay nonzero.
    for (int k = 0; k < m; ++k)
        for (int r = k + 1; r < m; ++r) {
            const double f = a[r][k] / a[k][k];
            for (int j = k; j <= m; ++j)
                a[r][j] -= f * a[k][j];
        }
    std::vector<double> C(m);
    // Back substitution must run from the last row up, since each row uses the unknowns after it.
    for (int r = m - 1; r >= 0; --r) {
        double v = a[r][m];
        for (int j = r + 1; j < m; ++j)
            v -= a[r][j] * C[j];
        C[r] = v / a[r][r];
    }
    for (int r = 0; r < m; ++r)
        EXPECT_NEAR(c.GetPoint(r + 1).c2, C[r], 1e-5 * std::fabs(C[r]) + 1e-3) << r;
}

TEST(MaterialCurve, EvaluateAgreesWithTheSolversSplineCurve)
{
    const CMaterialCurve c = BhCurve();
    CSplineCurve spline;
    // The packed payload is the link between the two classes, so this checks the byte layout as
    // well as the formula. Both work from the same float coefficients, which is why the tolerance
    // can be as tight as 1e-9. The samples also cover half a unit beyond both ends.
    spline.Load(c.PackedPayload());
    for (double x = -0.5; x <= 2.5; x += 0.01)
        EXPECT_NEAR(c.Evaluate(x), spline.Value(x), 1e-9 * std::max(1.0, std::fabs(spline.Value(x)))) << x;
}

// SetPoint returns the index the point has after sorting: x = 1 goes before x = 2 and gets 0, x =
// 3 goes last and gets 2.
TEST(MaterialCurve, SetPointInsertsInOrderAndReplacesEqualX)
{
    CMaterialCurve c;
    EXPECT_EQ(c.SetPoint(2, 20), 0);
    EXPECT_EQ(c.SetPoint(1, 10), 0);
    EXPECT_EQ(c.SetPoint(3, 30), 2);
    EXPECT_TRUE(c.m_bModified);
    // Cleared here so that the check below shows that replacing a value sets the flag too, not
    // only inserting.
    c.m_bModified = false;
    EXPECT_EQ(c.SetPoint(2, 25), 1);
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_EQ(c.GetPoint(1).value, 25);
    EXPECT_TRUE(c.m_bModified);
    // 0.1 is not a float: the second call must still find the stored point,
    // never make two points with one x (a zero chord).
    EXPECT_EQ(c.SetPoint(0.1, 1), 0);
    EXPECT_EQ(c.SetPoint(0.1, 2), 0);
    EXPECT_EQ(c.GetCount(), 4);
    // A zero chord would divide by zero and leave infinities or NaN in the coefficients.
    for (const CCurvePoint& p : c.Points())
        EXPECT_TRUE(std::isfinite(p.c1) && std::isfinite(p.c2) && std::isfinite(p.c3));
}

TEST(MaterialCurve, DeletePoint)
{
    CMaterialCurve c = Curve({{0, 0}, {1, 1}, {2, 4}});
    c.m_bModified = false;
    // 3 is one past the last index. An index outside the curve must be ignored without setting the
    // modified flag.
    c.DeletePoint(3);
    c.DeletePoint(-1);
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_FALSE(c.m_bModified);
    c.DeletePoint(0);
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetPoint(0).x, 1);
    EXPECT_FLOAT_EQ(c.GetPoint(0).c1, 3);  // recomputed: now the chord
    EXPECT_TRUE(c.m_bModified);
    // The higher index goes first because deleting a point shifts those after it down. The
    // recomputation has to cope with one point and then with none.
    c.DeletePoint(1);
    c.DeletePoint(0);
    EXPECT_EQ(c.GetCount(), 0);
}

TEST(MaterialCurve, FindXComparesSixSignificantDigits)
{
    const CMaterialCurve c = Curve({{0.1, 1}, {0.2, 2}});
    EXPECT_EQ(c.FindX(0.10000001), 0);   // differs in the 8th digit
    EXPECT_EQ(c.FindX(0.100001), -1);    // differs in the 6th digit
    // The stored x is the float nearest to 0.2, which differs from the double 0.2, so an exact
    // comparison would miss it.
    EXPECT_EQ(c.FindX(0.2), 1);
}

// The result is the index of the last point whose x is not above the argument; at or beyond the
// last point it stays at that point. NaN compares false with everything and must still give a
// defined result.
TEST(MaterialCurve, FindInterval)
{
    const CMaterialCurve c = Curve({{0, 0}, {1, 1}, {2, 4}});
    EXPECT_EQ(c.FindInterval(-0.5), CMaterialCurve::kBelowFirst);
    EXPECT_EQ(c.FindInterval(0), 0);
    EXPECT_EQ(c.FindInterval(1.5), 1);
    EXPECT_EQ(c.FindInterval(2), 2);
    EXPECT_EQ(c.FindInterval(9), 2);
    EXPECT_EQ(c.FindInterval(std::nan("")), CMaterialCurve::kBelowFirst);
}

TEST(MaterialCurve, GetRangeMatchesDenseSampling)
{
    // The fixed seed makes a failing trial repeatable. Steps of at least 0.1 keep the x values
    // apart, so each curve really has six points.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.1, 1.0), value(-5, 5);
    for (int trial = 0; trial < 40; ++trial) {
        CMaterialCurve c;
        double x = 0;
        for (int i = 0; i < 6; ++i, x += step(random))
            c.SetPoint(x, value(random));
        // Ends at points, so the piece that holds x1 starts at x1.
        const int i1 = trial % 3, i2 = 3 + trial % 3;
        // i1 is 0 to 2 and i2 is i1 + 3, so x1 < x2 holds; trial 4, for example, spans points 1 to
        // 4.
        const double x1 = c.GetPoint(i1).x, x2 = c.GetPoint(i2).x;
        double lo, hi;
        c.GetRange(x1, x2, lo, hi);
        double sampledLo = 1e300, sampledHi = -1e300;
        for (int k = 0; k <= 20000; ++k) {
            const double v = c.Evaluate(x1 + (x2 - x1) * k / 20000);
            sampledLo = std::min(sampledLo, v);
            sampledHi = std::max(sampledHi, v);
        }
        // Sampling misses the exact turning point by at most O(step^2).
        EXPECT_NEAR(lo, sampledLo, 1e-5) << trial;
        EXPECT_NEAR(hi, sampledHi, 1e-5) << trial;
        // These two checks are one-sided and much tighter: the reported range must enclose the
        // samples, with 1e-12 left for rounding.
        EXPECT_LE(lo, sampledLo + 1e-12);
        EXPECT_GE(hi, sampledHi - 1e-12);
    }
}

// The single piece is y = x and its line continues on both sides, so the limits of x are also the
// limits of the value.
TEST(MaterialCurve, GetRangeBeyondThePoints)
{
    const CMaterialCurve c = Curve({{0, 0}, {1, 1}});
    double lo, hi;
    c.GetRange(-2, 3, lo, hi);
    EXPECT_DOUBLE_EQ(lo, -2);
    EXPECT_DOUBLE_EQ(hi, 3);
}

TEST(MaterialCurve, PackAndReadRoundTripWithoutRecomputation)
{
    CMaterialCurve c = BhCurve();
    c.m_viewRange = {0.0f, -10.0f, 2.5f, 50000.0f};
    CLabelList list(LabelBlock);
    CLabelItem* label = list.AddLabel("steel");
    c.Pack(*label, kCodeCurveItem);
    // The item head takes 4 bytes (size and code), the curve header 18 (a 2-byte point count and
    // four floats of view range) and each point 20 (five floats), 162 bytes in all.
    ASSERT_EQ(label->GetStreamSize(), 4 + 18 + 20 * 7u);
    PackedListIterator it(*label);
    ASSERT_TRUE(it);
    EXPECT_EQ(it.Code(), 0xC000);
    EXPECT_EQ(it.PayloadSize(), 18 + 20 * 7u);

    CMaterialCurve back;
    back.Read(it.PayloadBytes());
    EXPECT_FALSE(back.m_bModified);
    EXPECT_EQ(back.m_viewRange, c.m_viewRange);
    ASSERT_EQ(back.GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const CCurvePoint &a = c.GetPoint(i), &b = back.GetPoint(i);
        EXPECT_EQ(std::vector<float>({a.x, a.value, a.c1, a.c2, a.c3}), std::vector<float>({b.x, b.value, b.c1, b.c2, b.c3}));
    }
    // Read takes the stored coefficients as they are.
    std::vector<std::uint8_t> payload = c.PackedPayload();
    // Each point starts with x and value, 4 bytes each, so its c1 lies 8 bytes in. The planted 123
    // does not fit the points, and a recomputation on reading would overwrite it.
    StoreF32(payload.data() + 18 + 8, 123.0f);  // c1 of the first point
    back.Read(payload);
    EXPECT_EQ(back.GetPoint(0).c1, 123.0f);
}

// The first payload counts three points but is one byte short of 18 + 60; the second is shorter
// than the header. Read must check the size before it touches the curve, so the two old points
// survive both failures.
TEST(MaterialCurve, DamagedCurveItemIsRefusedAndChangesNothing)
{
    CMaterialCurve c = Curve({{0, 1}, {1, 2}});
    std::vector<std::uint8_t> payload = Curve({{0, 0}, {1, 1}, {2, 2}}).PackedPayload();
    payload.pop_back();
    EXPECT_THROW(c.Read(payload), fw::ArchiveError);
    EXPECT_THROW(c.Read(std::vector<std::uint8_t>(17, 0)), fw::ArchiveError);
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_EQ(c.GetPoint(1).value, 2);
}

TEST(MaterialCurve, CurveTooLongForAnItemIsRefused)
{
    CMaterialCurve c;
    // The loop includes the limit itself, so the curve gets one point more than an item may hold.
    // Pack must throw before it writes, which leaves the stream empty.
    for (std::size_t i = 0; i <= kMaxCurvePoints; ++i)
        c.SetPoint(static_cast<double>(i), 0);
    CLabelList list(LabelBlock);
    CLabelItem* label = list.AddLabel("long");
    EXPECT_THROW(c.Pack(*label, kCodeCurveItem), fw::TextError);
    EXPECT_EQ(label->GetStreamSize(), 0u);
}

TEST(MaterialCurve, EditRunsTheInstalledEditorAndWithoutOneLeavesTheCurve)
{
    CMaterialCurve c = Curve({{0, 1}, {1, 2}});
    c.m_bModified = false;
    CCurveAxis x{"T", "K", 1, 0.0, "block"};
    CCurveAxis y{"{gl}", "W/K/m", 2, 2.0, {}};
    // The editor is set on the class, not on one curve, so one left over from elsewhere would be
    // called here.
    CMaterialCurve::SetEditor({});
    EXPECT_FALSE(c.Edit(x, y, 0, false));
    EXPECT_EQ(c.GetCount(), 2);
    EXPECT_FALSE(c.m_bModified);

    std::string seenLabel;
    int seenRule = -1;
    // Edit hands both axes, the offset and the swap flag through to the editor and returns its
    // result. The lambda captures locals by reference, so it must be removed again before this
    // test ends.
    CMaterialCurve::SetEditor([&](CMaterialCurve& curve, const CCurveAxis& a, const CCurveAxis& o, double offset,
                                  bool swapped) {
        seenLabel = a.labelName;
        seenRule = o.signRule;
        EXPECT_EQ(offset, 0);
        EXPECT_FALSE(swapped);
        curve.SetPoint(2, 3);
        return true;
    });
    EXPECT_TRUE(c.Edit(x, y, 0, false));
    CMaterialCurve::SetEditor({});
    EXPECT_EQ(seenLabel, "block");
    EXPECT_EQ(seenRule, 2);
    EXPECT_EQ(c.GetCount(), 3);
    EXPECT_TRUE(c.m_bModified);
}
