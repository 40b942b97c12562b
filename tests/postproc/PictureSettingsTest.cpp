// Picture settings: ranges made presentable, and the defaults of a new
// picture from a document's minima and maxima in each family.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "PictureWorld.h"
#include "foundation/NumericHelpers.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ResultsFamily.h"

using namespace picturetest;

namespace {

// Does the float end on a number of at most three significant digits?
bool HasThreeDigits(float x) { return static_cast<float>(RoundSignificant(x, 3)) == x; }

// A range made presentable holds both of its values, is not empty, and ends
// on numbers of at most three significant digits.
void ExpectHoldsAndRounds(float a, float b)
{
    float lo = a, hi = b;
    NiceRange(lo, hi);
    EXPECT_LE(lo, std::min(a, b)) << a << " " << b;
    EXPECT_GE(hi, std::max(a, b)) << a << " " << b;
    EXPECT_LT(lo, hi) << a << " " << b;
    EXPECT_TRUE(HasThreeDigits(lo)) << a << " " << b << " -> " << lo;
    EXPECT_TRUE(HasThreeDigits(hi)) << a << " " << b << " -> " << hi;
}

}  // namespace

TEST(PictureSettings, NiceRangeCases)
{
    struct Case {
        float min, max, niceMin, niceMax;
    };
    const float above7780 = std::nextafter(7780.0f, FLT_MAX);
    const Case cases[] = {
        {0.0f, 0.0f, -0.001f, 0.001f},          // empty at 0
        {5.0f, 1.0f, 1.0f, 5.0f},               // reversed
        {100.0f, 100.0f, 99.0f, 101.0f},        // empty: widened by one unit of the third digit
        {-5.0f, -5.0f, -5.01f, -4.99f},
        {1.2345f, 6.7891f, 1.23f, 6.79f},       // three digits, outward
        {-1.2345f, 6.7851f, -1.24f, 6.79f},
        {0.1f, 0.7f, 0.1f, 0.7f},               // floats of three-digit numbers stay
        {0.0f, 7774.0f, 0.0f, 7780.0f},         // the maximum on its own magnitude
        {-5.0f, 7774.0f, -5.0f, 7780.0f},
        {-7774.0f, 0.0f, -7780.0f, 0.0f},
        {0.0f, above7780, 0.0f, 7790.0f},       // one float above a three-digit number
        {99.5f, 100.4f, 99.5f, 101.0f},         // across a power of ten
        {9987653.0f, 10043700.0f, 9980000.0f, 10100000.0f},
        {-999.6f, -0.5f, -1000.0f, -0.5f},
        // Narrower than a unit of the minimum's third digit (1e5): widened by it.
        {-10043700.0f, -9987653.0f, -10200000.0f, -9880000.0f},
        {1.234e-9f, 5.6789e-9f, 1.23e-9f, 5.68e-9f},  // tiny
        {9.996e-10f, 1.004e-9f, 9.99e-10f, 1.01e-9f},
        {1.2345e7f, 2.3456e7f, 1.23e7f, 2.35e7f},     // large
    };
    for (const Case& c : cases) {
        float lo = c.min, hi = c.max;
        NiceRange(lo, hi);
        EXPECT_FLOAT_EQ(lo, c.niceMin) << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(hi, c.niceMax) << c.min << " " << c.max;
        ExpectHoldsAndRounds(c.min, c.max);
    }
    // Unset: nothing to hold.
    float lo = FLT_MAX, hi = -FLT_MAX;
    NiceRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
}

TEST(PictureSettings, NiceRangeHoldsAnyRangeAcrossTheMagnitudes)
{
    // Mantissas near the ends of a decade and in between, on both sides of
    // a power of ten, at magnitudes from 1e-10 to 1e8 and of either sign.
    const float mantissas[] = {1.0f, 1.0004f, 1.2345f, 4.9996f, 9.9951f, 9.9996f};
    for (int exponent = -10; exponent <= 8; ++exponent) {
        const double scale = std::pow(10.0, exponent);
        for (float m : mantissas)
            for (float n : mantissas) {
                const float a = static_cast<float>(m * scale), b = static_cast<float>(n * scale * 10.0);
                const float c = static_cast<float>(n * scale);
                ExpectHoldsAndRounds(a, b);
                ExpectHoldsAndRounds(-b, -a);
                ExpectHoldsAndRounds(-a, b);
                if (a != c) {
                    ExpectHoldsAndRounds(std::min(a, c), std::max(a, c));
                    ExpectHoldsAndRounds(0.0f, std::max(a, c));
                    ExpectHoldsAndRounds(-std::max(a, c), 0.0f);
                }
            }
    }
}

TEST(PictureSettings, DefaultsOfEachFamily)
{
    Results scalar(ProblemElectrostatics, Square(4), [](float x, float y) {
        return std::vector<float>{30 * x, -30.0f, 0.0f * y};
    });
    CPictureState state;
    SetDefaultPicture(state, *scalar.doc);
    EXPECT_EQ(state.plotFlags, PlotFlags::kScalarEquilines);
    EXPECT_EQ(state.quantity, 0);
    ShowDoc& doc = *scalar.doc;
    SetDefaultRanges(state.settings, doc, doc.Minima().data(), doc.Maxima().data(), 99.0);
    EXPECT_EQ(state.settings.grades, 20);
    EXPECT_FLOAT_EQ(state.settings.ranges[0].min, 0.0f);
    EXPECT_FLOAT_EQ(state.settings.ranges[0].max, 30.0f);
    EXPECT_FLOAT_EQ(state.settings.cellSize, 0.05f);  // 5 % of the model's width (not the view's)
    EXPECT_FLOAT_EQ(state.settings.lineStep, 2.0f);         // 5 % of 30, one digit
    EXPECT_FLOAT_EQ(state.settings.rawLineStep, 1.5f);
    EXPECT_FLOAT_EQ(state.settings.vectorScale[0], 0.05f);  // 1.5 / 30

    Results stress(ProblemStress, Square(4), [](float x, float y) {
        return std::vector<float>{1e-3f * x, 0.0f * y, 1e-3f, 0.0f, 0.0f};
    });
    SetDefaultPicture(state, *stress.doc);
    EXPECT_EQ(state.plotFlags, 7);
    EXPECT_EQ(state.quantity, 2);
    ShowDoc& sd = *stress.doc;
    SetDefaultRanges(state.settings, sd, sd.Minima().data(), sd.Maxima().data(), 2.0);
    EXPECT_FLOAT_EQ(state.settings.cellSize, 0.1f);  // 5 % of the view's width
    EXPECT_FLOAT_EQ(state.settings.vectorScale[0], 1000.0f);  // 1.5 / 1e-3f = 1499.99..., one digit
    EXPECT_FLOAT_EQ(state.settings.deformScale, state.settings.vectorScale[0]);
    EXPECT_FLOAT_EQ(state.settings.tensorScale[1], 1000.0f);  // principal strain 1e-3

    // A vector slot that never exceeds 0 gives the scale 1.
    std::vector<float> minima(doc.Minima()), maxima(doc.Maxima());
    maxima[1] = 0.0f;
    maxima[0] = minima[0];
    SetDefaultRanges(state.settings, doc, minima.data(), maxima.data(), 1.0);
    EXPECT_FLOAT_EQ(state.settings.vectorScale[0], 1.0f);
    EXPECT_FLOAT_EQ(state.settings.lineStep, 1.0f);
}

TEST(PictureSettings, OnlyMomentaryRangesTheUserHasNotSetFollowTheDefaults)
{
    const CResultsFamily& harmonic = HarmonicResultsFamily();
    CPictureSettings s, defaults;
    for (std::size_t q = 0; q < s.ranges.size(); ++q) {
        s.ranges[q] = {-1.0f, 1.0f};
        defaults.ranges[q] = {-2.0f, 2.0f};
    }
    const int jMomentary = MakeValueIndex(8, 0), bMomentary = MakeValueIndex(2, 0), bxMomentary = MakeValueIndex(3, 0);
    s.userRanges.set(static_cast<std::size_t>(bMomentary));
    EXPECT_TRUE(FollowDefaultRanges(s, defaults, harmonic));
    struct Case {
        int slot;
        bool follows;
    };
    const Case cases[] = {
        {jMomentary, true},
        {bxMomentary, true},
        {MakeValueIndex(18, 0), true},     // a Lorentz force component
        {bMomentary, false},               // the user's
        {MakeValueIndex(8, 1), false},     // RMS
        {MakeValueIndex(8, 2), false},     // peak
        {MakeValueIndex(19, 0), false},    // conductivity: one value, whatever the phase
        {MakeValueIndex(20, 0), false},    // permeability
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(s.ranges[static_cast<std::size_t>(c.slot)].max, c.follows ? 2.0f : 1.0f);
    }
    // Nothing left to take; the other families have no momentary values.
    EXPECT_FALSE(FollowDefaultRanges(s, defaults, harmonic));
    CPictureSettings scalar;
    EXPECT_FALSE(FollowDefaultRanges(scalar, defaults, ScalarResultsFamily()));
    EXPECT_FALSE(FollowDefaultRanges(scalar, defaults, StressResultsFamily()));
    EXPECT_EQ(scalar, CPictureSettings{});

    // Defaults made again are no longer the user's; a range switched in is,
    // unless it is the default one.
    Results results(ProblemElectrostatics, Square(4), [](float x, float y) {
        return std::vector<float>{30 * x, -30.0f, 0.0f * y};
    });
    CPictureState state;
    state.settings.userRanges.set();
    SetDefaultRanges(state.settings, *results.doc, results.doc->Minima().data(), results.doc->Maxima().data(), 1.0);
    EXPECT_FALSE(state.settings.userRanges.test(0));
    const CRangePair range{1.0f, 2.0f};
    CPictureSwitch sw;
    sw.mask = PlotFlags::kColorMap;
    sw.quantity = 0;
    sw.range = &range;
    ApplyPictureSwitch(state, ScalarResultsFamily(), sw);
    EXPECT_TRUE(state.settings.userRanges.test(0));
    sw.defaultRange = true;
    ApplyPictureSwitch(state, ScalarResultsFamily(), sw);
    EXPECT_FALSE(state.settings.userRanges.test(0));
}
