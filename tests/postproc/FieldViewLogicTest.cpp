// The field picture window's arithmetic: the coordinate read-out, steps and
// scales that follow a zoom, the layer switches, the default range of the
// visible blocks, and the colour legend's marks and label format.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "PictureWorld.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/LegendLayout.h"

using namespace picturetest;

TEST(FieldViewReadout, DigitsAndTexts)
{
    struct Case {
        double scaleX, scaleY, x, y;
        bool polar;
        const char* text;
    };
    const Case cases[] = {
        // 10^6 pixels per unit: 7 decimals become 4 with the value times 1000.
        {1e6, 1e6, 0.0012345, -0.5, false, "1.2345, -500.0000"},
        // 1 and 3 decimals: both take 3.
        {5.0, 500.0, 1.25, 2.5, false, "1.250, 2.500"},
        // 1 and 4 decimals: each keeps its own.
        {5.0, 5000.0, 1.25, 2.5, false, "1.2, 2.5000"},
        // Fewer pixels than one per unit: no decimals; -0 prints as 0.
        {0.05, 0.05, -0.0, 3.0, false, "0, 3"},
        {0.5, 0.5, 1.0, 3.0, false, "1.0, 3.0"},  // log10 0.5 truncates towards zero
        // Polar: the origin is 0, 0; the negative x axis is 180.0 even at y = -0.
        {50.0, 50.0, 0.0, 0.0, true, "0.00, 0.0"},
        {50.0, 50.0, -2.0, -0.0, true, "2.00, 180.0"},
        {50.0, 50.0, 0.0, 1.0, true, "1.00, 90.0"},
        // A scale that is not a scale gives no decimals rather than a logarithm of 0.
        {0.0, -1.0, 1.5, 2.5, false, "2, 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatReadout(ReadoutDigits(c.scaleX, c.scaleY), c.x, c.y, c.polar), c.text)
            << c.scaleX << " " << c.scaleY;
    EXPECT_EQ(FormatTrackerReadout(ReadoutDigits(50.0, 50.0), 1, 2, 3, -0.0), "1.00, 2.00 : 3.00, 0.00");
    const CScaleDigits big = ScaleDigits(1e12);
    EXPECT_EQ(big.decimals, 4);
    EXPECT_DOUBLE_EQ(big.multiplier, 1e9);
}

TEST(FieldViewZoom, StepsFollowTheZoomAndArrowsKeepTheirSizeInTheCell)
{
    CPictureSettings s;
    s.rawCellSize = 0.05f;
    s.cellSize = 0.05f;
    s.rawLineStep = 1.5f;
    s.lineStep = 2.0f;
    s.vectorScale = {0.05f, 4.0f, 1.0f, 1.0f};
    EXPECT_DOUBLE_EQ(ZoomRatio(CRect2f(0, 0, 1, 2), CRect2f(0, 0, 2, 2)), 1.0);  // larger of 0.5 and 1
    // Zoom in by 2: the raw cell halves, vector scales are divided by g.
    RescaleForZoom(s, CResultsFamily::Scalar, ZoomRatio(CRect2f(0, 0, 1, 1), CRect2f(0, 0, 2, 2)));
    EXPECT_FLOAT_EQ(s.rawCellSize, 0.025f);
    EXPECT_FLOAT_EQ(s.cellSize, 0.03f);  // one digit
    EXPECT_FLOAT_EQ(s.vectorScale[0], 0.05f / (0.03f / 0.05f));
    EXPECT_FLOAT_EQ(s.vectorScale[1], 4.0f / (0.03f / 0.05f));
    EXPECT_FLOAT_EQ(s.rawLineStep, 0.75f);
    EXPECT_FLOAT_EQ(s.lineStep, 0.8f);
    // Zooming back restores the cell from its unrounded value, and the
    // arrow length per cell (scale times cell) never changed.
    RescaleForZoom(s, CResultsFamily::Scalar, 2.0);
    EXPECT_FLOAT_EQ(s.cellSize, 0.05f);
    EXPECT_FLOAT_EQ(s.vectorScale[0] * s.cellSize, 0.05f * 0.05f);
    EXPECT_FLOAT_EQ(s.lineStep, 2.0f);

    // Stress: tensor and deformation scales follow too; the line step stays.
    CPictureSettings t;
    t.rawCellSize = t.cellSize = 0.2f;
    t.tensorScale = {2.0f, 8.0f};
    t.deformScale = 100.0f;
    t.lineStep = t.rawLineStep = 7.0f;
    RescaleForZoom(t, CResultsFamily::Stress, 0.5);
    EXPECT_FLOAT_EQ(t.cellSize, 0.1f);
    EXPECT_FLOAT_EQ(t.tensorScale[1], 16.0f);
    EXPECT_FLOAT_EQ(t.deformScale, 200.0f);
    EXPECT_FLOAT_EQ(t.lineStep, 7.0f);
    // Nonsense ratios and a zero cell leave the scales alone.
    const CPictureSettings before = t;
    RescaleForZoom(t, CResultsFamily::Stress, 0.0);
    RescaleForZoom(t, CResultsFamily::Stress, std::nan(""));
    EXPECT_EQ(t, before);
    t.cellSize = 0.0f;
    RescaleForZoom(t, CResultsFamily::Stress, 1.0);
    EXPECT_TRUE(std::isfinite(t.vectorScale[0]));
    EXPECT_FLOAT_EQ(t.deformScale, 200.0f);
}

TEST(FieldViewSwitches, WhatCountsAsAChange)
{
    const CRangePair range{1.0f, 2.0f};
    struct Case {
        int family, flagsBefore, quantityBefore;
        CPictureSwitch sw;
        int flagsAfter;
        bool changed;
    };
    const Case cases[] = {
        // Colour map on with the quantity it already shows: nothing; with a range: a change.
        {CResultsFamily::Scalar, 1, 3, {1, 3}, 1, false},
        {CResultsFamily::Scalar, 1, 3, {1, 3, &range}, 1, true},
        {CResultsFamily::Scalar, 1, 3, {1, 4}, 1, true},
        // Off always counts, even when it was off.
        {CResultsFamily::Scalar, 0, 3, {1, -1}, 0, true},
        // Equilines count only when their state changes.
        {CResultsFamily::Scalar, 2, 0, {2, -1, nullptr, -1, -1, 1}, 2, false},
        {CResultsFamily::Scalar, 0, 0, {2, -1, nullptr, -1, -1, 1}, 2, true},
        {CResultsFamily::Scalar, 0, 0, {2, -1, nullptr, -1, -1, -1}, 0, false},
        // Stress: tensors bit 4, deformed shape bit 2.
        {CResultsFamily::Stress, 0, 2, {16 | 4, -1, nullptr, -1, 1, -1, 0}, 20, true},
        // Harmonic: one vector bit switches both.
        {CResultsFamily::Harmonic, 1, 0, {8, -1, nullptr, 2}, 1 | 8 | 16, true},
        {CResultsFamily::Harmonic, 1 | 2 | 4, 0, {4, -1, nullptr, -1, -1, -1}, 1, true},
    };
    for (const Case& c : cases) {
        CPictureState state;
        state.plotFlags = c.flagsBefore;
        state.quantity = c.quantityBefore;
        EXPECT_EQ(ApplyPictureSwitch(state, c.family, c.sw), c.changed) << c.family << " " << c.sw.mask;
        EXPECT_EQ(state.plotFlags, c.flagsAfter) << c.family << " " << c.sw.mask;
        if (c.sw.range) {
            EXPECT_EQ(state.settings.ranges[3], range);
        }
    }
}

TEST(FieldViewDefaults, SetDefaultRangeTakesOnlyTheVisibleBlocksAndOneSlot)
{
    // Potential 0..10 over the unit square.
    Results r(ProblemElectrostatics, Square(2), [](float x, float) {
        return std::vector<float>{10 * x, -10.0f, 0.0f};
    });
    ShowDoc& doc = *r.doc;
    CPictureState state;
    SetDefaultPicture(state, doc);
    SetDefaultRanges(state.settings, doc, doc.Minima().data(), doc.Maxima().data(), 1.0);
    state.settings.grades = 7;
    state.settings.ranges[1] = {-5.0f, 5.0f};
    // The whole model: the document's own nice range.
    const CRangePair whole = DefaultRangeInRect(state, doc, CRect2f(-1, -1, 2, 2));
    EXPECT_FLOAT_EQ(whole.min, 0.0f);
    EXPECT_FLOAT_EQ(whole.max, 10.0f);
    // Nothing in view: an unset range becomes 0..0.
    const CRangePair none = DefaultRangeInRect(state, doc, CRect2f(5, 5, 6, 6));
    EXPECT_FLOAT_EQ(none.min, 0.0f);
    EXPECT_FLOAT_EQ(none.max, 0.0f);
    // The suggestions leave the state alone.
    EXPECT_EQ(state.settings.grades, 7);
    EXPECT_EQ(state.settings.ranges[1], (CRangePair{-5.0f, 5.0f}));
}

TEST(FieldViewDialogTables, TemplatesChecksAndRefusals)
{
    EXPECT_EQ(FieldViewDialogId(CResultsFamily::Scalar, 0), 1040);
    EXPECT_EQ(FieldViewDialogId(CResultsFamily::Scalar, 1), 1036);
    EXPECT_EQ(FieldViewDialogId(CResultsFamily::Scalar, 2), 1038);
    EXPECT_EQ(FieldViewDialogId(CResultsFamily::Scalar, 5), 1039);
    EXPECT_EQ(FieldViewDialogId(CResultsFamily::Stress, 4), 1042);
    EXPECT_EQ(FieldViewDialogId(CResultsFamily::Harmonic, 6), 1041);
    EXPECT_EQ(PlotFlagChecks(CResultsFamily::Stress)[4], 1106);
    const int grades[][2] = {{2, 35150}, {-3, 35150}, {0, 35150}, {3, 0}, {256, 0}, {257, 35151}, {100000, 35151}};
    for (const auto& g : grades)
        EXPECT_EQ(CheckGrades(g[0]), g[1]) << g[0];
    EXPECT_EQ(CheckPositiveStep(0.0f, 35152), 35152);
    EXPECT_EQ(CheckPositiveStep(-1.0f, 35152), 35152);
    EXPECT_EQ(CheckPositiveStep(std::numeric_limits<float>::infinity(), 35152), 35152);
    EXPECT_EQ(CheckPositiveStep(1e-6f, 35152), 0);
}

TEST(LegendLayout, LabelCountsFollowTheGrades)
{
    const int table[][2] = {{3, 2}, {4, 3}, {5, 4}, {11, 10}, {12, 11}, {20, 11}, {256, 11}};
    for (const auto& t : table)
        EXPECT_EQ(LegendLabelCount(t[0]), t[1]) << t[0];
}

TEST(LegendLayout, FactorDecimalsAndWidth)
{
    struct Case {
        double min, max;
        int grades, exponent, width, decimals;
        const char *top, *middle, *bottom;
    };
    const Case cases[] = {
        {0.0, 5.0, 20, 0, 3, 1, "5.0", "2.5", "0.0"},
        {0.0, 20000.0, 20, 4, 3, 1, "2.0", "1.0", "0.0"},
        {-0.001, 0.001, 20, -3, 4, 1, "1.0", "0.0", "-1.0"},
        {-1.0, 1.0, 20, 0, 4, 1, "1.0", "0.0", "-1.0"},
        {-0.1, 1.0, 20, 0, 5, 2, "1.00", "0.45", "-0.10"},
        {0.0, 12.0, 5, 0, 3, 0, "12", "4", "0"},  // 4 labels, step 4: no decimals
        // Both ends 0 and a step of 0: no exponent, no logarithm of 0.
        {0.0, 0.0, 20, 0, 2, 0, "0", "0", "0"},
        {5.0, 5.0, 20, 0, 2, 0, "5", "5", "5"},
    };
    for (const Case& c : cases) {
        const CLegendLayout l = MakeLegendLayout(c.min, c.max, c.grades);
        EXPECT_EQ(l.exponent, c.exponent) << c.min << ".." << c.max;
        EXPECT_EQ(l.width, c.width) << c.min << ".." << c.max;
        EXPECT_EQ(l.decimals, c.decimals) << c.min << ".." << c.max;
        auto label = [&](int i) { return FormatLegendLabel(l, l.first + (l.labels - 1 - i) * l.step); };
        EXPECT_EQ(label(0), std::string(c.top).insert(0, c.width - std::string(c.top).size(), ' '));
        EXPECT_EQ(label(l.labels / 2), std::string(c.middle).insert(0, c.width - std::string(c.middle).size(), ' '));
        EXPECT_EQ(label(l.labels - 1), std::string(c.bottom).insert(0, c.width - std::string(c.bottom).size(), ' '));
    }
    // "-0.00" prints as 0.00.
    const CLegendLayout l = MakeLegendLayout(-0.1, 1.0, 20);
    EXPECT_EQ(FormatLegendLabel(l, -0.001), " 0.00");
    EXPECT_EQ(FormatLegendLabel(l, -0.01), "-0.01");
    EXPECT_EQ(LegendFactorText(4, ""), " (10{+4})");
    EXPECT_EQ(LegendFactorText(-3, "T"), " (10{+-3}T)");
    EXPECT_EQ(LegendFactorText(0, "V"), " (V)");
    EXPECT_EQ(LegendFactorText(0, ""), "");
}

TEST(LegendLayout, EveryLabelFitsItsWidthForRandomRanges)
{
    std::mt19937 rng(38);
    std::uniform_real_distribution<double> mag(-12.0, 12.0), sign(-1.0, 1.0);
    for (int k = 0; k < 2000; ++k) {
        const double a = std::pow(10.0, mag(rng)) * (sign(rng) < 0 ? -1 : 1);
        const double b = a + std::pow(10.0, mag(rng));
        const int grades = 3 + static_cast<int>(rng() % 40);
        const CLegendLayout l = MakeLegendLayout(a, b, grades);
        ASSERT_LE(l.decimals, 12);
        for (int i = 0; i < l.labels; ++i) {
            const std::string text = FormatLegendLabel(l, l.first + i * l.step);
            ASSERT_LE(static_cast<int>(text.size()), l.width + 1) << a << ".." << b << " " << text;
            // A label of zeros only never carries a sign.
            if (text.find_first_of("123456789") == std::string::npos) {
                ASSERT_EQ(text.find('-'), std::string::npos) << text;
            }
        }
    }
}

TEST(FieldViewDialogTables, EveryLayerThatCanBeSwitchedHasACheckBoxOfItsFamily)
{
    for (const CResultsFamily* family : {&ScalarResultsFamily(), &StressResultsFamily(), &HarmonicResultsFamily()}) {
        const CFieldViewPage& page = family->FieldViewPage();
        int checked = 0;
        for (std::size_t b = 0; b < page.plotFlagChecks.size(); ++b)
            if (page.plotFlagChecks[b])
                checked |= 1 << b;
        int drawn = 0;
        bool boundary = false;
        for (const CResultsFamily::PictureLayer& layer : family->PictureLayers()) {
            boundary = boundary || (layer.kind == CResultsFamily::PictureLayer::ModelBoundary && layer.flag == 0);
            EXPECT_EQ(layer.flag & checked, layer.flag) << family->GetName() << " layer " << layer.kind;
            drawn |= layer.flag;
        }
        EXPECT_TRUE(boundary) << family->GetName();  // the model's outline is always drawn
        EXPECT_EQ(drawn & PlotFlags::kColorMap, PlotFlags::kColorMap) << family->GetName();
        // The groups that the checks enable follow checks the dialog has.
        for (const CFieldViewPage::Run& run : page.enableRuns)
            EXPECT_EQ(run.checks & checked, run.checks) << family->GetName() << " run from " << run.first;
        // The arrows' scales fit the settings record.
        EXPECT_LE(family->VectorKindCount(), static_cast<int>(CPictureSettings{}.vectorScale.size()));
    }
}
