// The colour scale: grades of values at and around the levels, the colours
// of the grades of both kinds of pen-and-brush set, the hue correction and
// the HSV conversion at their table points, and the grade colour table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/DrawStyles.h"
#include "postproc/core/ColorGrades.h"

namespace {

struct GradeCase {
    const char* name;
    double value, lo, hi;
    int n;
    int grade;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const GradeCase kGrades[] = {
    {"min", 0.0, 0.0, 10.0, 12, 0},
    {"just above min", 1e-9, 0.0, 10.0, 12, 1},
    {"level 1", 1.0, 0.0, 10.0, 12, 1},
    {"level 7", 7.0, 0.0, 10.0, 12, 7},
    {"between levels", 7.5, 0.0, 10.0, 12, 8},
    {"max", 10.0, 0.0, 10.0, 12, 10},
    {"above max", 10.0001, 0.0, 10.0, 12, 11},
    {"below min", -3.0, 0.0, 10.0, 12, 0},
    {"NaN", kNaN, 0.0, 10.0, 12, 0},
    // (hi - lo) * 15 / (hi - lo) rounds to 15.000000000000002 here: max still tops grade N - 2.
    {"max where the division rounds up", 9.395386468422151, 0.7923489689955758, 9.395386468422151, 17, 15},
    {"three grades, inside", 0.5, 0.0, 1.0, 3, 1},
    {"three grades, max", 1.0, 0.0, 1.0, 3, 1},
    {"empty range at its value", 2.0, 2.0, 2.0, 20, 0},
    {"empty range above", 2.5, 2.0, 2.0, 20, 19},
    {"empty range below", 1.5, 2.0, 2.0, 20, 0},
    {"infinite value", std::numeric_limits<double>::infinity(), 0.0, 1.0, 20, 19},
};

class Grades : public ::testing::TestWithParam<GradeCase> {};

}  // namespace

TEST_P(Grades, ValueToGrade)
{
    const GradeCase& c = GetParam();
    EXPECT_EQ(ColorGradeIndex(c.value, c.lo, c.hi, c.n), c.grade);
}

INSTANTIATE_TEST_SUITE_P(ColorGrades, Grades, ::testing::ValuesIn(kGrades),
                         [](const auto& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

TEST(ColorGrades, EveryLevelTopsItsGradeOverAWideRange)
{
    // lo + k step lies in grade k, and the next value above it in k + 1.
    const double lo = -3.7, hi = 12.9;
    const int n = 40;
    const double step = (hi - lo) / (n - 2);
    for (int k = 1; k < n - 2; ++k) {
        const double level = lo + k * step;
        const int g = ColorGradeIndex(level, lo, hi, n);
        EXPECT_TRUE(g == k || g == k + 1) << k;  // the product rounds either way by at most one ulp
        EXPECT_EQ(ColorGradeIndex(std::nextafter(level, -1e9) - 1e-12, lo, hi, n), k) << k;
        EXPECT_EQ(ColorGradeIndex(level + 1e-9, lo, hi, n), k + 1) << k;
    }
}

TEST(ColorGrades, HueCorrectionAndHsvAtTheirTablePoints)
{
    EXPECT_EQ(HueCorrection(-1.0), 0.0);
    EXPECT_EQ(HueCorrection(0.0), 0.0);
    EXPECT_EQ(HueCorrection(10.0), 20.0);
    EXPECT_EQ(HueCorrection(140.0), 64.0);
    EXPECT_EQ(HueCorrection(225.0), 194.5);
    EXPECT_EQ(HueCorrection(400.0), 360.0);
    EXPECT_DOUBLE_EQ(HueCorrection(5.0), 10.0);  // halfway between (0, 0) and (10, 20)
    EXPECT_EQ(HueCorrection(std::numeric_limits<double>::quiet_NaN()), 0.0);

    EXPECT_EQ(HsvToRgb(0, 1, 1), fw::Rgb(255, 0, 0));
    EXPECT_EQ(HsvToRgb(120, 1, 1), fw::Rgb(0, 255, 0));
    EXPECT_EQ(HsvToRgb(240, 1, 1), fw::Rgb(0, 0, 255));
    EXPECT_EQ(HsvToRgb(360, 1, 1), HsvToRgb(0, 1, 1));
    EXPECT_EQ(HsvToRgb(-1, 0, 0.95), fw::Rgb(242, 242, 242));
    EXPECT_EQ(HsvToRgb(77, 0, 0.35), fw::Rgb(89, 89, 89));
    EXPECT_EQ(HsvToRgb(-1, 1, 0.5), fw::Rgb(128, 128, 128));  // no hue: grey whatever the saturation
}

TEST(ColorGrades, GradeColoursOfTheColourAndGreySets)
{
    const CDrawStyles colour(false, 0), grey(true, 0);
    // Three grades between violet (grade 0) and red (top): hue 140 in the middle, corrected to 64.
    EXPECT_EQ(GradeColor(0, 3, colour.ScaleEnd(), colour.ScaleStart()), fw::Rgb(170, 0, 255));
    EXPECT_EQ(GradeColor(1, 3, colour.ScaleEnd(), colour.ScaleStart()), fw::Rgb(238, 255, 0));
    EXPECT_EQ(GradeColor(2, 3, colour.ScaleEnd(), colour.ScaleStart()), fw::Rgb(255, 0, 0));
    EXPECT_EQ(GradeColor(0, 20, grey.ScaleEnd(), grey.ScaleStart()), fw::Rgb(242, 242, 242));
    EXPECT_EQ(GradeColor(19, 20, grey.ScaleEnd(), grey.ScaleStart()), fw::Rgb(89, 89, 89));
    for (int k = 0; k < 20; ++k) {
        const fw::Color c = GradeColor(k, 20, grey.ScaleEnd(), grey.ScaleStart());
        EXPECT_TRUE(c.r == c.g && c.g == c.b) << k;
    }
    // The current set's ends serve the short form.
    CDrawStylesScope scope(const_cast<CDrawStyles&>(grey));
    EXPECT_EQ(GradeColor(0, 3), fw::Rgb(242, 242, 242));
}

TEST(ColorGrades, PaletteHoldsTheGradesOrAsManyAsTheDeviceHas)
{
    std::vector<fw::Color> palette{fw::kBlack};
    EXPECT_FALSE(MakeGradePalette(palette, 20, 0));  // no palette: left alone
    EXPECT_EQ(palette, std::vector<fw::Color>{fw::kBlack});
    ASSERT_TRUE(MakeGradePalette(palette, 3, 256));
    ASSERT_EQ(palette.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(palette[static_cast<std::size_t>(k)], GradeColor(k, 3));
    ASSERT_TRUE(MakeGradePalette(palette, 300, 256));
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette.front(), GradeColor(0, 300));
    EXPECT_EQ(palette.back(), GradeColor(299, 300));
}
