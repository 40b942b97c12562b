// The harmonic family's quantities: the value kinds of a complex scalar and
// vector, the value slots, the undefined table, the polar display, and a
// conducting half space (the skin effect) whose potential is laid onto nodes
// by hand: the eddy current falls and turns with depth, the Joule heat.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"

namespace {

void SetPhase(ShowDoc& doc, double degrees)
{
    doc.SetPhase(std::cos(degrees * 3.141592653589793 / 180), std::sin(degrees * 3.141592653589793 / 180));
    if (degrees == 90) {
        doc.SetPhase(0, 1);
    }
}

}  // namespace

TEST(HarmonicQuantities, KindsOfAComplexPotential)
{
    ShowDoc doc(HarmonicResultsFamily());
    CResultBlock block;
    CResultNode n;
    n.f[0] = 3;
    n.f[1] = 4;
    EXPECT_FLOAT_EQ(doc.GetQuantities(doc.EvaluationIn(&block), n)[0], 3);
    EXPECT_FLOAT_EQ(doc.GetQuantities(doc.EvaluationIn(&block), n)[1], 3.5355339059325f);
    EXPECT_FLOAT_EQ(doc.GetQuantities(doc.EvaluationIn(&block), n)[2], 5);
    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), 1, n), 5 * 0.7071067811865, 1e-6);
    SetPhase(doc, 90);
    EXPECT_FLOAT_EQ(doc.GetQuantities(doc.EvaluationIn(&block), n)[0], 4);
    SetPhase(doc, 180);
    EXPECT_FLOAT_EQ(doc.GetQuantities(doc.EvaluationIn(&block), n)[0], -3);
}

TEST(HarmonicQuantities, PeakVector)
{
    // Perpendicular equal parts: a circle; the peak is R itself.
    CPointD p = PeakVector({1, 0, 0, 1});
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 0);
    // Parallel parts 1 and 2: the largest momentary length is sqrt(5).
    p = PeakVector({1, 0, 2, 0});
    EXPECT_NEAR(std::hypot(p.x, p.y), std::sqrt(5.0), 1e-12);
    // An ellipse with axes 2 (Re) and 1 (Im): the peak is the Re part.
    p = PeakVector({0, 2, 1, 0});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
}

TEST(HarmonicQuantities, EverySlotSplitsAndJoinsBack)
{
    std::set<std::pair<int, int>> seen;
    for (int slot = 0; slot < 83; ++slot) {
        int q, k;
        SplitValueIndex(slot, q, k);
        EXPECT_EQ(MakeValueIndex(q, k), slot);
        EXPECT_TRUE(seen.insert({q, k}).second) << slot;
        EXPECT_TRUE(q >= 0 && q <= 28 && k >= 0 && k <= 2) << slot;
    }
    struct Case {
        int slot, q, k;
    };
    for (const Case& c : {Case{9, 3, 0}, {10, 4, 0}, {11, 3, 1}, {14, 4, 2}, {20, 6, 1}, {42, 14, 0}, {56, 18, 2},
                          {57, 19, 0}, {58, 20, 0}, {59, 21, 0}, {82, 28, 2}, {24, 8, 0}}) {
        int q, k;
        SplitValueIndex(c.slot, q, k);
        EXPECT_EQ(q, c.q) << c.slot;
        EXPECT_EQ(k, c.k) << c.slot;
    }
    EXPECT_EQ(MakeValueIndex(19, 2), 57);
    EXPECT_EQ(MakeValueIndex(20, 1), 58);
}

TEST(HarmonicQuantities, UndefinedSlotsByBlockKind)
{
    ShowDoc doc(HarmonicResultsFamily());
    CResultBlock block;
    struct Case {
        std::uint16_t flags;
        std::set<int> undefined;   // quantities among 0, 1, 8, 9, 10, 11, 16, 17, 18, 19
    };
    const std::uint16_t c = CResultBlock::Conducting, s = CResultBlock::HasSource;
    const Case cases[] = {
        {0, {1, 8, 9, 10, 11, 16, 17, 18, 19}},
        {s, {1, 10, 11, 19}},
        {c, {9}},
        {static_cast<std::uint16_t>(c | s), {}},
    };
    for (const Case& k : cases) {
        block.flags = k.flags;
        for (int q : {0, 1, 8, 9, 10, 11, 16, 17, 18, 19})
            for (int kind = 0; kind < (q == 19 ? 1 : 3); ++kind)
                EXPECT_EQ(doc.IsQuantityUndefined(doc.EvaluationIn(&block), MakeValueIndex(q, kind)), k.undefined.count(q) == 1)
                    << k.flags << " q " << q << " kind " << kind;
    }
}

TEST(HarmonicQuantities, PolarDisplayOnThePositiveYAxis)
{
    ShowDoc doc(HarmonicResultsFamily());
    CBlockProps props;
    props.m1 = props.m2 = static_cast<float>(1 / kMu0);
    CResultBlock block;
    block.props = &props;
    CResultNode n;
    n.y = 2;
    n.f[2] = 0.3f;   // Re Bx
    n.f[3] = 0.7f;   // Re By
    doc.SetPolar(1);
    const CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
    EXPECT_FLOAT_EQ(q[static_cast<std::size_t>(MakeValueIndex(3, 0))], 0.7f);
    EXPECT_FLOAT_EQ(q[static_cast<std::size_t>(MakeValueIndex(4, 0))], -0.3f);
    EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(6, 0))], 0.7 / kMu0, 1e-6 * 0.7 / kMu0);
    EXPECT_FLOAT_EQ(q[static_cast<std::size_t>(MakeValueIndex(20, 0))], 1.0f);
    // The contour components of B along the normal (0, 1).
    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), MakeValueIndex(21, 0), n, 0, 1), 0.7, 1e-6);
    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), MakeValueIndex(22, 0), n, 0, 1), -0.3, 1e-6);
}

TEST(HarmonicQuantities, APolarMaterialTurnsBIntoHThroughItsAxesForEveryCaller)
{
    // Reluctivities a along the radius and b along the angle: in Cartesian
    // axes H = T B with T = a rr + b tt (r, t the unit vectors at the point).
    const double a = 2, b = 5, f = 50, w = 2 * 3.141592653589793 * f;
    ShowDoc doc(HarmonicResultsFamily());
    doc.SetProblemType(ProblemHarmonic);
    doc.SetFrequency(f);
    CBlockProps props;
    props.flags = CBlockProps::HePermeability | CBlockProps::HePolar;
    props.m1 = static_cast<float>(a);
    props.m2 = static_cast<float>(b);
    CResultBlock block;
    block.flags = CResultBlock::Active;
    block.props = &props;
    const CComplexVector B{0.3f, 0.7f, -0.2f, 0.1f};
    for (const CPointD& at : {CPointD(1, 0), CPointD(0, 2), CPointD(1.5, 1.5), CPointD(-0.4, 1.1), CPointD(-2, -0.7)}) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        const double r = std::hypot(at.x, at.y), c = at.x / r, s = at.y / r;
        const double txx = a * c * c + b * s * s, tyy = a * s * s + b * c * c, txy = (a - b) * c * s;
        const CComplexVector H{txx * B.rx + txy * B.ry, txy * B.rx + tyy * B.ry, txx * B.ix + txy * B.iy,
                               txy * B.ix + tyy * B.iy};
        CResultNode n;
        n.x = static_cast<float>(at.x);
        n.y = static_cast<float>(at.y);
        n.f[0] = 0.01f;   // A, for the electric field of the Poynting vector
        n.f[1] = -0.02f;
        n.f[2] = B.rx;
        n.f[3] = B.ry;
        n.f[4] = B.ix;
        n.f[5] = B.iy;
        const double tol = 1e-5;
        // The field strength of the picture and the integrals.
        const CComplexVector h = doc.GetFieldStrength(doc.EvaluationIn(&block), n, B);
        EXPECT_NEAR(h.rx, H.rx, tol);
        EXPECT_NEAR(h.ry, H.ry, tol);
        EXPECT_NEAR(h.ix, H.ix, tol);
        EXPECT_NEAR(h.iy, H.iy, tol);
        // The values window (Cartesian display) at phases 0 and 90.
        doc.SetPolar(0);
        SetPhase(doc, 0);
        CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(6, 0))], H.rx, tol);
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(7, 0))], H.ry, tol);
        SetPhase(doc, 90);
        q = doc.GetQuantities(doc.EvaluationIn(&block), n);
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(6, 0))], H.ix, tol);
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(7, 0))], H.iy, tol);
        SetPhase(doc, 0);
        // The normal component along a contour.
        EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), MakeValueIndex(23, 0), n, 0.6f, 0.8f), 0.6 * H.rx + 0.8 * H.ry, tol);
        // The time-averaged Poynting vector (-E Hy, E Hx) / 2 with E = -j w A.
        const CComplex E(w * n.f[1], -w * n.f[0]);
        const CPointD S = doc.GetPoyntingVector(doc.EvaluationIn(&block), n, B, 1);
        EXPECT_NEAR(S.x, -0.5 * (E.re * H.ry + E.im * H.iy), tol * w);
        EXPECT_NEAR(S.y, 0.5 * (E.re * H.rx + E.im * H.ix), tol * w);
        EXPECT_NEAR(doc.GetQuantities(doc.EvaluationIn(&block), n)[static_cast<std::size_t>(MakeValueIndex(14, 1))], S.x, tol * w);
    }
}

TEST(HarmonicQuantities, SkinEffectInAConductingHalfSpace)
{
    // A = exp(-(1 + j) x / delta): the eddy current -j w sigma A falls as
    // exp(-x / delta) and its phase turns by -x / delta.
    const double sigma = 5.8e7, f = 50, w = 2 * 3.141592653589793 * f;
    const double delta = std::sqrt(2 / (w * kMu0 * sigma));
    ShowDoc doc(HarmonicResultsFamily());
    doc.SetProblemType(ProblemHarmonic);
    doc.SetFrequency(f);
    CBlockProps props;
    props.m1 = props.m2 = static_cast<float>(1 / kMu0);
    props.conductivity = static_cast<float>(sigma);
    CResultBlock block;
    block.flags = CResultBlock::Active | CResultBlock::Conducting;
    block.props = &props;
    auto node = [&](double x) {
        CResultNode n;
        n.x = static_cast<float>(x);
        n.y = 0.01f;
        const double m = std::exp(-x / delta), ph = -x / delta;
        n.f[0] = static_cast<float>(m * std::cos(ph));
        n.f[1] = static_cast<float>(m * std::sin(ph));
        return n;
    };
    auto phaseOfEddy = [&](const CResultNode& n) {
        SetPhase(doc, 0);
        const double re = doc.GetQuantity(doc.EvaluationIn(&block), MakeValueIndex(10, 0), n);
        SetPhase(doc, 90);
        const double im = doc.GetQuantity(doc.EvaluationIn(&block), MakeValueIndex(10, 0), n);
        SetPhase(doc, 0);
        return std::atan2(im, re);
    };
    const double j0 = w * sigma;
    for (double x : {0.0, 0.5 * delta, delta, 2 * delta}) {
        const CResultNode n = node(x);
        const CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
        const double peak = j0 * std::exp(-x / delta);
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(10, 2))], peak, 1e-5 * j0) << x;
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(8, 2))], peak, 1e-5 * j0) << x;
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(11, 1))], peak * peak / (2 * sigma), 1e-4 * j0 * j0 / sigma) << x;
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(11, 2))], peak * peak / sigma, 1e-4 * j0 * j0 / sigma) << x;
        EXPECT_NEAR(q[static_cast<std::size_t>(MakeValueIndex(19, 0))], sigma, 1e-7 * sigma);
        double turn = phaseOfEddy(n) - phaseOfEddy(node(0));
        turn = std::remainder(turn, 2 * 3.141592653589793);
        EXPECT_NEAR(turn, -x / delta, 1e-5) << x;
    }
    // The momentary Joule heat over a period averages to the time-average value.
    const CResultNode n = node(0.3 * delta);
    double sum = 0;
    for (int i = 0; i < 360; ++i) {
        SetPhase(doc, i);
        sum += doc.GetQuantity(doc.EvaluationIn(&block), MakeValueIndex(11, 0), n);
    }
    EXPECT_NEAR(sum / 360, doc.GetQuantity(doc.EvaluationIn(&block), MakeValueIndex(11, 1), n), 1e-4 * j0 * j0 / sigma);
}

TEST(HarmonicQuantities, ARecordBelongsToItsCallerAndSurvivesANestedEvaluation)
{
    // A record in use keeps its values while another node is evaluated (a
    // redraw during a long loop evaluates nodes of its own).
    ShowDoc doc(HarmonicResultsFamily());
    CResultBlock block;
    CResultNode first, second;
    first.f[0] = 3;
    first.f[1] = 4;
    second.f[0] = -7;
    const CQuantityRecord record = doc.GetQuantities(doc.EvaluationIn(&block), first);
    const CQuantityRecord nested = doc.GetQuantities(doc.EvaluationIn(&block), second);
    EXPECT_FLOAT_EQ(record[2], 5);
    EXPECT_FLOAT_EQ(nested[2], 7);
    EXPECT_EQ(doc.GetQuantity(doc.EvaluationIn(&block), 88, first), 0.0);   // past the contour slots
    EXPECT_EQ(doc.GetQuantity(doc.EvaluationIn(&block), 83, first), 0.0);   // the sample point is no node value
}

TEST(HarmonicQuantities, AxisymmetricCurrentDensitiesDivideByTheRadiusY)
{
    // The radius of an axisymmetric model is y (in metres: the node's model
    // units over the units per metre); on the axis the eddy current is 0 and
    // the source current density undivided.
    const double sigma = 1e6, f = 50, w = 2 * 3.141592653589793 * f;
    ShowDoc doc(HarmonicResultsFamily());
    doc.SetAxisymmetric(1);
    doc.SetFrequency(f);
    doc.SetUnitsPerMetre(100);   // centimetres
    CBlockProps props;
    props.conductivity = static_cast<float>(sigma);
    props.sourceRe = 2;
    CResultBlock block;
    block.flags = CResultBlock::Conducting | CResultBlock::HasSource;
    block.props = &props;
    CResultNode n;
    n.x = 700;   // far along the axis: no influence
    n.y = 50;    // 0.5 m
    n.f[1] = 1e-3f;   // Im A
    EXPECT_NEAR(doc.GetEddyCurrentDensity(doc.EvaluationIn(&block), n).re, w * sigma * 1e-3 / 0.5, 1e-6 * w * sigma * 1e-3 / 0.5);
    EXPECT_NEAR(doc.GetSourceCurrentDensity(doc.EvaluationIn(&block), n).re, 2 / 0.5, 1e-12);
    EXPECT_NEAR(doc.GetVoltage(doc.EvaluationIn(&block)).re, 2 * 2 * 3.141592653589793 / sigma, 1e-15);
    n.y = 0;
    EXPECT_EQ(doc.GetEddyCurrentDensity(doc.EvaluationIn(&block), n).re, 0.0);
    EXPECT_EQ(doc.GetSourceCurrentDensity(doc.EvaluationIn(&block), n).re, 2.0);
}

TEST(HarmonicQuantities, LorentzForceOfAConductorInAFieldMomentaryAverageAndPeak)
{
    // j = J (real) along z in B = (0, B0): F(t) = (-J B0 cos^2 t, 0), whose
    // average is -J B0 / 2 and whose peak is -J B0; the same for the
    // Poynting vector of E = j / sigma with H = nu B.
    const double jz = 1e6, b0 = 0.5, sigma = 1e7, nu = 1000;
    ShowDoc doc(HarmonicResultsFamily());
    CBlockProps props;
    props.m1 = props.m2 = static_cast<float>(nu);
    props.conductivity = static_cast<float>(sigma);
    props.sourceRe = static_cast<float>(jz);
    CResultBlock block;
    block.flags = CResultBlock::Conducting | CResultBlock::HasSource;
    block.props = &props;
    CResultNode n;
    n.x = 1;
    n.f[3] = static_cast<float>(b0);   // Re By
    struct Case {
        int kind;
        double fx;
    };
    for (const Case& c : {Case{0, -jz * b0}, {1, -jz * b0 / 2}, {2, -jz * b0}}) {
        const CPointD f = doc.GetLorentzForce(doc.EvaluationIn(&block), n, {0, b0, 0, 0}, c.kind);
        EXPECT_NEAR(f.x, c.fx, 1e-9 * jz * b0) << c.kind;
        EXPECT_NEAR(f.y, 0, 1e-9 * jz * b0) << c.kind;
        const CPointD s = doc.GetPoyntingVector(doc.EvaluationIn(&block), n, {0, b0, 0, 0}, c.kind);
        EXPECT_NEAR(s.x, c.fx * nu / sigma, 1e-9 * jz * b0 * nu / sigma) << c.kind;
    }
    // The peak is the largest momentary value over a period.
    double largest = 0;
    for (int i = 0; i < 360; ++i) {
        SetPhase(doc, i);
        largest = std::max(largest, std::abs(doc.GetLorentzForce(doc.EvaluationIn(&block), n, {0, b0, 0.1, 0.2}, 0).x));
    }
    EXPECT_NEAR(std::abs(doc.GetLorentzForce(doc.EvaluationIn(&block), n, {0, b0, 0.1, 0.2}, 2).x), largest, 1e-3 * largest);
}

TEST(HarmonicQuantities, BlockRangesSkipTheUndefinedSlots)
{
    ShowDoc doc(HarmonicResultsFamily());
    CBlockProps props;
    props.m1 = props.m2 = static_cast<float>(1 / kMu0);
    CResultBlock block;
    block.flags = CResultBlock::Active;   // neither conducting nor a source
    block.props = &props;
    block.minima.assign(59, FLT_MAX);
    block.maxima.assign(59, -FLT_MAX);
    block.inner.resize(2);
    block.inner[0].f[0] = -2;
    block.inner[1].f[0] = 5;
    block.inner[1].f[2] = 0.25f;
    doc.ComputeBlockRanges(block);
    EXPECT_EQ(doc.CurrentBlock(), &block);
    EXPECT_EQ(block.minima[0], -2);
    EXPECT_EQ(block.maxima[0], 5);
    EXPECT_EQ(block.maxima[static_cast<std::size_t>(MakeValueIndex(2, 2))], 0.25f);
    for (int q : {1, 8, 9, 10, 11, 16, 17, 18, 19}) {
        const auto slot = static_cast<std::size_t>(MakeValueIndex(q, 0));
        EXPECT_EQ(block.minima[slot], FLT_MAX) << q;
        EXPECT_EQ(block.maxima[slot], -FLT_MAX) << q;
    }
    // Defined in a conductor with a source.
    block.flags |= CResultBlock::Conducting | CResultBlock::HasSource;
    props.conductivity = 1;
    doc.ComputeBlockRanges(block);
    EXPECT_EQ(block.minima[static_cast<std::size_t>(MakeValueIndex(19, 0))], 1);
}
