// Spline curves: evaluation rules, numeric accuracy against analytic
// functions, and loading of stored curve items.
#include "foundation/SplineCurve.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Archive.h"
#include "platform/core/Errors.h"

namespace {

CSplineCurve Curve(std::vector<CSplineSegment> segments)
{
    return CSplineCurve(std::move(segments));
}

// The cubic Hermite interpolant of f on n + 1 equally spaced points of
// [a, b]: on each interval the cubic with the end values and slopes of f.
// The last point continues as a straight line (c2 = c3 = 0).
CSplineCurve Hermite(const std::function<double(double)>& f, const std::function<double(double)>& df,
                     double a, double b, int n)
{
    std::vector<CSplineSegment> segments;
    const double h = (b - a) / n;
    for (int k = 0; k <= n; ++k) {
        const double x0 = a + k * h;
        CSplineSegment s{static_cast<float>(x0), static_cast<float>(f(x0)), static_cast<float>(df(x0)), 0, 0};
        if (k < n) {
            const double x1 = a + (k + 1) * h;
            const double delta = (f(x1) - f(x0)) / h;
            s.c2 = static_cast<float>((3 * delta - 2 * df(x0) - df(x1)) / h);
            s.c3 = static_cast<float>((df(x0) + df(x1) - 2 * delta) / (h * h));
        }
        segments.push_back(s);
    }
    return CSplineCurve(std::move(segments));
}

TEST(SplineCurve, StraightLineOfOneSegment)
{
    const CSplineCurve line = Curve({{0, 0, 2, 0, 0}});
    EXPECT_DOUBLE_EQ(line.Value(3), 6);
    EXPECT_DOUBLE_EQ(line.Value(-1), -2);
    EXPECT_DOUBLE_EQ(line.Secant(CPointD{3, 4}), 2);
    EXPECT_DOUBLE_EQ(line.Secant(CPointF{0, 0}), 2);
    EXPECT_DOUBLE_EQ(line.IntegralTo(CPointF{3, 4}), 25);
    EXPECT_DOUBLE_EQ(line.IntegralTo(CPointF{0, 0}), 0);
    double nu = -1, dnu = -1;
    line.SecantFromSquare(25, nu, dnu);
    EXPECT_DOUBLE_EQ(nu, 2);
    EXPECT_DOUBLE_EQ(dnu, 0);
    line.SecantFromSquare(0, nu, dnu);
    EXPECT_DOUBLE_EQ(nu, 2);
    EXPECT_DOUBLE_EQ(dnu, 0);
}

TEST(SplineCurve, AnEmptyCurveEvaluatesToZero)
{
    const CSplineCurve empty;
    double a = 1, b = 1;
    EXPECT_EQ(empty.Value(2), 0);
    EXPECT_EQ(empty.Secant(CPointD{1, 1}), 0);
    EXPECT_EQ(empty.IntegralTo(CPointD{1, 1}), 0);
    empty.SecantFromSquare(4, a, b);
    EXPECT_EQ(a + b, 0);
    empty.ValueAndSlope(4, a, b);
    EXPECT_EQ(a + b, 0);
}

TEST(SplineCurve, SegmentsAreChosenByTheirStarts)
{
    const CSplineCurve curve = Curve({{0, 0, 1, 0.5f, 0.25f}, {1, 7, 2, 0.5f, -1}, {2, 3, 4, 1, 2}});
    EXPECT_DOUBLE_EQ(curve.Value(1), 7);  // second segment at d = 0, not the first cubic's end
    EXPECT_DOUBLE_EQ(curve.Value(2), 3);
    EXPECT_DOUBLE_EQ(curve.Value(5), 3 + 3 * (4 + 3 * (1 + 3 * 2.0)));  // last cubic at d = 3
    EXPECT_DOUBLE_EQ(curve.Value(0.5), 0.5 * (1 + 0.5 * (0.5 + 0.5 * 0.25)));
    EXPECT_DOUBLE_EQ(curve.Value(-2), -2);  // the first point's line, not its cubic
    EXPECT_TRUE(std::isnan(curve.Value(std::nan(""))));
}

TEST(SplineCurve, ValueAndSlopeAndTheirNonPositiveForm)
{
    const CSplineCurve curve = Curve({{1, 2, 0.5f, 0, 0}, {2, 2.5f, -0.5f, 0, 0}});
    double v = 0, s = 0;
    curve.ValueAndSlope(0, v, s);  // the first point's line
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_DOUBLE_EQ(s, 0.5);
    curve.ValueAndSlopeNonPositive(0, v, s);
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_EQ(s, 0);
    curve.ValueAndSlopeNonPositive(3, v, s);
    EXPECT_DOUBLE_EQ(v, 2);
    EXPECT_DOUBLE_EQ(s, -0.5);
    curve.ValueAndSlopeNonPositive(1.5, v, s);
    EXPECT_DOUBLE_EQ(v, 2.25);
    EXPECT_EQ(s, 0);
}

TEST(SplineCurve, FallingSecantDerivativeIsLimited)
{
    // At r = 1: f = 2, f' = 0, so nu = 2 and (f' - nu) / (2 s) = -1; since
    // 2 + 5 (-1) < 0 the derivative becomes -nu / 5.
    const CSplineCurve curve = Curve({{0, 0, 2, 0, 0}, {1, 2, 0, 0, 0}});
    double nu = 0, dnu = 0;
    curve.SecantFromSquare(1, nu, dnu);
    EXPECT_DOUBLE_EQ(nu, 2);
    EXPECT_DOUBLE_EQ(dnu, -0.4);
    // A mildly falling secant is left alone: at r = 0.5 on f = 2r - 1 ...
    const CSplineCurve gentle = Curve({{0, -1, 2, 0, 0}});
    gentle.SecantFromSquare(0.25, nu, dnu);
    EXPECT_DOUBLE_EQ(nu, 0);
    EXPECT_DOUBLE_EQ(dnu, 4);  // (2 - 0) / 0.5, rising
}

TEST(SplineCurve, SecantFromSquareMatchesTheDerivativeOfTheSecant)
{
    // f(r) = r + r^3 / 10 as one cubic: nu(s) = 1 + s / 10, dnu/ds = 1/10.
    const CSplineCurve curve = Curve({{0, 0, 1, 0, 0.1f}});
    for (const double s : {0.01, 0.5, 4.0, 30.0}) {
        double nu = 0, dnu = 0;
        curve.SecantFromSquare(s, nu, dnu);
        EXPECT_NEAR(nu, 1 + s * 0.1f, 1e-12 * (1 + s));
        EXPECT_NEAR(dnu, 0.1f, 1e-9);
        EXPECT_NEAR(curve.Secant(CPointD{std::sqrt(s), 0}), nu, 1e-12 * (1 + s));
    }
}

TEST(SplineCurve, CubicIsReproducedExactlyAndIntegratedInClosedForm)
{
    // f(t) = 1 + t - t^2 / 2 + t^3 / 8 with its Taylor coefficients at every
    // point; all coefficients are exact in float, so only the float one-third
    // factor (relative error 1e-8) separates the integral from the closed form.
    auto f = [](double t) { return 1 + t - t * t / 2 + t * t * t / 8; };
    auto df = [](double t) { return 1 - t + 3 * t * t / 8; };
    auto F = [](double t) { return t + t * t / 2 - t * t * t / 6 + t * t * t * t / 32; };
    std::vector<CSplineSegment> segments;
    for (const double x : {0.0, 0.5, 1.25, 2.0, 4.0}) {
        const double c2 = -0.5 + 3 * x / 8;  // f''(x) / 2
        segments.push_back({static_cast<float>(x), static_cast<float>(f(x)), static_cast<float>(df(x)),
                            static_cast<float>(c2), 0.125f});
    }
    const CSplineCurve curve(segments);
    for (double t = 0.001; t < 6; t += 0.173) {
        SCOPED_TRACE(t);
        double v = 0, s = 0;
        curve.ValueAndSlope(t, v, s);
        EXPECT_NEAR(v, f(t), 1e-12 * (1 + std::abs(f(t))));
        EXPECT_NEAR(s, df(t), 1e-12 * (1 + std::abs(df(t))));
        EXPECT_NEAR(curve.IntegralToLength(t), F(t), 2e-8 * (1 + std::abs(F(t))));
    }
    // At a point's x: whole segments and a zero-length rest.
    EXPECT_NEAR(curve.IntegralTo(CPointF{0, 1.25f}), F(1.25), 1e-8);
}

TEST(SplineCurve, IntegralBelowTheFirstPointRunsTheFirstCubicBackwards)
{
    // First cubic g(t) = 1 + 2 d + 3 d^2 with d = t - 1; its integral from
    // 1 to r is d + d^2 + d^3 (the line below the first point would differ).
    const CSplineCurve curve = Curve({{1, 1, 2, 3, 0}, {2, 6, 8, 0, 0}});
    const double r = 0.5, d = r - 1;
    EXPECT_NEAR(curve.IntegralToLength(r), d + d * d + 3 * static_cast<double>(0.33333334f) * d * d * d, 1e-15);
    EXPECT_DOUBLE_EQ(curve.Value(r), 1 + 2 * d);
}

TEST(SplineCurve, HermiteInterpolantConvergesAtFourthOrder)
{
    // sin on [0, 3] from 4, 8 and 16 intervals: the value and integral errors
    // of a cubic Hermite interpolant fall as h^4 (ratio 16 per halving), the
    // slope's as h^3 (ratio 8).  Float storage keeps errors above ~1e-7,
    // well below the finest error here (~3e-6).
    auto f = [](double t) { return std::sin(t); };
    auto df = [](double t) { return std::cos(t); };
    double prevValue = 0, prevSlope = 0, prevIntegral = 0;
    for (const int n : {4, 8, 16}) {
        const CSplineCurve curve = Hermite(f, df, 0, 3, n);
        double valueError = 0, slopeError = 0, integralError = 0;
        for (int i = 1; i < 600; ++i) {
            const double t = 3.0 * i / 600;
            double v = 0, s = 0;
            curve.ValueAndSlope(t, v, s);
            valueError = std::max(valueError, std::abs(v - f(t)));
            slopeError = std::max(slopeError, std::abs(s - df(t)));
            integralError = std::max(integralError, std::abs(curve.IntegralToLength(t) - (1 - std::cos(t))));
        }
        SCOPED_TRACE(n);
        EXPECT_LT(valueError, 1.05 * std::pow(3.0 / n, 4) / 384);  // h^4 max|f''''| / 384
        if (n > 4) {
            EXPECT_GT(prevValue / valueError, 12);
            EXPECT_GT(prevSlope / slopeError, 6);
            EXPECT_GT(prevIntegral / integralError, 12);
        }
        prevValue = valueError;
        prevSlope = slopeError;
        prevIntegral = integralError;
    }
}

TEST(SplineCurve, BisectionFindsTheSameSegmentAsALinearWalk)
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> step(0.001f, 2.0f);
    std::uniform_real_distribution<float> coefficient(-3.0f, 3.0f);
    for (int trial = 0; trial < 50; ++trial) {
        const int count = 1 + trial % 17;
        std::vector<CSplineSegment> segments;
        float x = coefficient(random);
        for (int k = 0; k < count; ++k) {
            segments.push_back({x, coefficient(random), coefficient(random), coefficient(random),
                                coefficient(random)});
            x += step(random);
        }
        const CSplineCurve curve(segments);
        std::uniform_real_distribution<double> argument(segments.front().x - 1, x + 1);
        for (int i = 0; i < 200; ++i) {
            const double t = i == 0 ? segments.back().x : (i == 1 ? segments[count / 2].x : argument(random));
            double expected;
            if (t <= segments.front().x) {
                expected = segments[0].value + segments[0].slope * (t - segments[0].x);
            } else {
                std::size_t k = 0;
                while (k + 1 < segments.size() && t >= segments[k + 1].x)
                    ++k;
                const CSplineSegment& s = segments[k];
                const double d = t - s.x;
                expected = s.value + d * (s.slope + d * (static_cast<double>(s.c2) + d * s.c3));
            }
            ASSERT_EQ(curve.Value(t), expected) << "count " << count << " t " << t;
        }
    }
}

std::vector<std::uint8_t> CurveItem(std::uint16_t count, const std::vector<CSplineSegment>& segments)
{
    fw::ArchiveWriter writer;
    writer.U16(count);
    for (const float range : {0.0f, 0.0f, 2.0f, 3.0f})
        writer.F32(range);
    for (const CSplineSegment& s : segments) {
        writer.F32(s.x);
        writer.F32(s.value);
        writer.F32(s.slope);
        writer.F32(s.c2);
        writer.F32(s.c3);
    }
    return writer.Take();
}

TEST(SplineCurve, LoadsTheSegmentsOfACurveItem)
{
    const std::vector<CSplineSegment> segments = {{0, 0, 1, 0.5f, -0.25f}, {1.5f, 2, 3, 4, 5}, {2, 1, 0, 0, 0}};
    const std::vector<std::uint8_t> item = CurveItem(3, segments);
    ASSERT_EQ(item.size(), CSplineCurve::kHeaderBytes + 3 * CSplineCurve::kSegmentBytes);
    CSplineCurve curve;
    curve.Load(item);
    ASSERT_EQ(curve.Count(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(curve.Segments()[k].x, segments[k].x);
        EXPECT_EQ(curve.Segments()[k].value, segments[k].value);
        EXPECT_EQ(curve.Segments()[k].slope, segments[k].slope);
        EXPECT_EQ(curve.Segments()[k].c2, segments[k].c2);
        EXPECT_EQ(curve.Segments()[k].c3, segments[k].c3);
    }
    EXPECT_DOUBLE_EQ(curve.Value(1.5), 2);
}

TEST(SplineCurve, DamagedCurveItemsAreRefused)
{
    const std::vector<CSplineSegment> two = {{0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}};
    std::vector<std::uint8_t> cut = CurveItem(2, two);
    cut.pop_back();
    const std::vector<std::uint8_t> cases[] = {
        CurveItem(0, {}),          // no points
        CurveItem(0, two),         // no points, bytes to spare
        CurveItem(3, two),         // more points than bytes
        CurveItem(65535, two),     // a huge count is not allocated
        cut,                       // the last segment cut short
        {1, 0},                    // a count without the view range
        {},
    };
    for (const std::vector<std::uint8_t>& item : cases) {
        SCOPED_TRACE(item.size());
        CSplineCurve curve({{5, 6, 7, 0, 0}});
        try {
            curve.Load(item, "/w/iron.dms");
            ADD_FAILURE() << "a damaged curve was loaded";
        } catch (const fw::ArchiveError& e) {
            EXPECT_EQ(e.GetCause(), fw::ArchiveError::BadFormat);
            EXPECT_EQ(e.Path(), "/w/iron.dms");
        }
        ASSERT_EQ(curve.Count(), 1u);  // unchanged
        EXPECT_EQ(curve.Segments()[0].x, 5);
    }
}

}  // namespace
