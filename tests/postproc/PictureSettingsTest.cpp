// Picture settings: ranges made presentable, and the defaults of a new
// picture from a document's minima and maxima in each family.
#include <gtest/gtest.h>

#include <cfloat>

#include "PictureWorld.h"
#include "postproc/core/PictureSettings.h"

using namespace picturetest;

TEST(PictureSettings, NiceRangeCases)
{
    struct Case {
        float min, max, niceMin, niceMax;
    };
    const Case cases[] = {
        {FLT_MAX, -FLT_MAX, 0.0f, 0.0f},     // unset
        {0.0f, 0.0f, -0.001f, 0.001f},       // empty at 0
        {5.0f, 1.0f, 1.0f, 5.0f},            // reversed
        {100.0f, 100.0f, 99.0f, 101.0f},     // empty: widened by one unit of the third digit
        {0.0f, 7774.0f, 0.0f, 7770.0f},      // min 0: no widening unit
        {1.2345f, 6.7891f, 1.23f, 6.79f},    // three digits, outward
        {-1.2345f, 6.7851f, -1.24f, 6.79f},
    };
    for (const Case& c : cases) {
        float lo = c.min, hi = c.max;
        NiceRange(lo, hi);
        EXPECT_FLOAT_EQ(lo, c.niceMin) << c.min << " " << c.max;
        EXPECT_FLOAT_EQ(hi, c.niceMax) << c.min << " " << c.max;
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
