// Axis layout: tick steps, label intervals, exponents and margins at a stated
// resolution, degenerate ranges, and the drawing of labels and titles.
#include "foundation/AxisLayout.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/RecordingSurface.h"

namespace {

// The layout's resolution for one test, put back afterwards.
class Resolution {
public:
    Resolution(float x, float y) : m_x(g_fPixPerPtX), m_y(g_fPixPerPtY)
    {
        g_fPixPerPtX = x;
        g_fPixPerPtY = y;
    }
    ~Resolution()
    {
        g_fPixPerPtX = m_x;
        g_fPixPerPtY = m_y;
    }

private:
    float m_x, m_y;
};

constexpr float k96 = 96.0f / 72.0f;

CAxisLayout Axis(double a, double b, int length)
{
    CAxisLayout axis;
    axis.dMin = a;
    axis.dMax = b;
    axis.nLength = length;
    return axis;
}

// What every finished layout must hold, whatever the pass it stopped in.
void ExpectConsistent(const CAxisLayout axes[2], int labels, int width, int height, const double scale[2],
                      const double offset[2])
{
    const int size[2] = {width, height};
    for (int i = 0; i < 2; ++i) {
        const CAxisLayout& a = axes[i];
        SCOPED_TRACE(i == 0 ? "x axis" : "y axis");
        if (a.nLength == 0)
            continue;
        EXPECT_EQ(a.nLength, a.nTicks * a.nTickPixels);
        EXPECT_EQ(a.nNearMargin + a.nLength + a.nFarMargin + 1, size[i]);
        EXPECT_TRUE(std::isfinite(scale[i]) && scale[i] > 0);
        // The first tick lies at pixel 0, the last at the axis end.
        const double f = std::pow(10.0, a.nExponent);
        EXPECT_EQ(std::floor(a.dFirst * f * scale[i] + offset[i]), 0);
        EXPECT_EQ(std::floor(a.dLast * f * scale[i] + offset[i]), a.nLength);
        // The range given lies within the ticks (up to the rounding nudge of
        // 2^-23 relative to tick counts).
        const double slack = 1e-6 * std::max(std::fabs(a.dMin), std::fabs(a.dMax)) + 1e-5 * a.dStep * f;
        EXPECT_LE(a.dFirst * f, std::min(a.dMin, a.dMax) + slack);
        EXPECT_GE(a.dLast * f, std::max(a.dMin, a.dMax) - slack);
        if (labels) {
            EXPECT_GE(a.nLabelEvery, 1);
            EXPECT_GE(a.nFirstLabel, 0);
            EXPECT_LE(a.nFirstLabel, a.nTicks);
        }
    }
}

TEST(ChooseTickStep, TableOfRangesAndLengths)
{
    struct Case {
        double a, b;
        int length;
        double step;
        int ticks, pixels, major;
    } const cases[] = {
        // 20 intervals of 0.05 on 360 pixels; the step is 5 times a power of ten.
        {0, 1, 360, 0.05, 20, 18, 2},
        // 100 pixels allow 8 intervals: the first step tried, 0.5, fits.
        {0, 1, 100, 0.5, 2, 50, 2},
        // 0.5 gives 20 intervals of 10 pixels: too narrow, twice the step fits.
        {-3, 7, 200, 1, 10, 20, 1},
        // 25 intervals allowed: 5000 exactly (log10 of 1e4 is 4), then 10000.
        {0, 250000, 300, 10000, 25, 12, 1},
        {1e-6, 2e-6, 200, 1e-7, 10, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " .. " + std::to_string(c.b) + " on " + std::to_string(c.length));
        CAxisLayout axis = Axis(c.a, c.b, c.length);
        ChooseTickStep(axis);
        EXPECT_NEAR(axis.dStep, c.step, c.step * 1e-12);
        EXPECT_EQ(axis.nTicks, c.ticks);
        EXPECT_EQ(axis.nTickPixels, c.pixels);
        EXPECT_EQ(axis.nMajorEvery, c.major);
        EXPECT_EQ(axis.nLength, c.ticks * c.pixels);
        EXPECT_EQ(axis.nFarMargin, c.length - axis.nLength);
    }
}

TEST(ChooseTickStep, DegenerateRangesStillGetTicks)
{
    // Zero width around 3: widened to a tiny symmetric range around it.
    CAxisLayout at3 = Axis(3, 3, 200);
    ChooseTickStep(at3);
    EXPECT_GT(at3.nTicks, 0);
    EXPECT_LT(at3.dFirst, 3.0);
    EXPECT_GT(at3.dLast, 3.0);
    EXPECT_LT(at3.dLast - at3.dFirst, 1e-3);
    // 0 .. 0 has no scale (log10 of zero): it becomes 0 .. 1.
    CAxisLayout zero = Axis(0, 0, 200);
    ChooseTickStep(zero);
    EXPECT_EQ(zero.dFirst, 0.0);
    EXPECT_GE(zero.dLast, 1.0);
    EXPECT_GT(zero.nTicks, 0);
    // Non-finite bounds are kept out the same way.
    for (double bad : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        CAxisLayout axis = Axis(0, bad, 200);
        ChooseTickStep(axis);
        EXPECT_TRUE(std::isfinite(axis.dStep) && axis.dStep > 0);
        EXPECT_EQ(axis.dFirst, 0.0);
    }
    // An axis shorter than one tick interval (below 72 pixels per inch the
    // layout lets these through) ends with one interval instead of dividing
    // by zero or searching for ever.
    for (int length : {1, 5, 11}) {
        CAxisLayout shortAxis = Axis(0, 1000, length);
        ChooseTickStep(shortAxis);
        EXPECT_GE(shortAxis.nTicks, 1);
        EXPECT_EQ(shortAxis.nLength, shortAxis.nTicks * shortAxis.nTickPixels);
        EXPECT_EQ(shortAxis.nLength + shortAxis.nFarMargin, length);
    }
}

TEST(ChooseLabelInterval, EverySecondTickOfTheUnitRange)
{
    CAxisLayout axis = Axis(0, 1, 360);
    ChooseTickStep(axis);
    axis.nLabelSize = 24;  // "0.1" at 96 dpi: 3 characters of 6 points
    ChooseLabelInterval(axis, 3);
    EXPECT_EQ(axis.nLabelEvery, 2);
    EXPECT_EQ(axis.nFirstLabel, 0);
    EXPECT_EQ(axis.nMajorEvery, 2);
    std::vector<std::string> labels;
    for (int i = 0; i <= axis.nTicks; ++i)
        if (IsLabelledTick(axis, i))
            labels.push_back(AxisTickLabel(axis, i));
    EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8",
                                                "0.9", "1.0"}));
}

TEST(ChooseLabelInterval, FirstLabelOnARoundValue)
{
    // Ticks from -0.15 in steps of 0.05, labels every 0.1: the first at -0.1.
    CAxisLayout axis;
    axis.dFirst = -0.15;
    axis.dLast = 0.85;
    axis.dStep = 0.05;
    axis.nTicks = 20;
    axis.nTickPixels = 18;
    axis.nLength = 360;
    axis.nMajorEvery = 2;
    axis.nLabelSize = 24;
    ChooseLabelInterval(axis, 3);
    EXPECT_EQ(axis.nLabelEvery, 2);
    EXPECT_EQ(axis.nFirstLabel, 1);
    EXPECT_EQ(AxisTickLabel(axis, 1), "-0.1");
    EXPECT_EQ(AxisTickLabel(axis, 3), "0.0");  // no sign on a sum that misses zero
}

TEST(LayoutAxes, TableAt96Dpi)
{
    const Resolution r(k96, k96);
    const int title = static_cast<int>(0.5 + 8 / g_fPixPerPtY);
    struct Case {
        float x1, y1, x2, y2;
        int width, height;
        int labels, xExponent, yExponent;
        double xStep, yStep;  // after the exponent
    } const cases[] = {
        // The y axis is 311 pixels long (margins 32 below, 16 above), the x
        // axis 445 (30 left for labels like "0.05", 4 right).
        {0, 0, 1, 1, 480, 360, 1, 0, 0, 0.05, 0.05},
        {0, 0, 2.5e5f, 1, 480, 360, 1, 5, 0, 0.1, 0.05},
        {0, 1e-6f, 10, 2e-6f, 480, 360, 1, 0, -6, 0.5, 0.05},
        {0, 0, 1e-3f, 5e5f, 600, 400, 1, -3, 5, 0, 0},
        {3, -2, 3, -2, 480, 360, 1, 0, 0, 0, 0},  // zero widths: any step
        {0, 0, 0, 0, 480, 360, 1, 0, 0, 0.05, 0.05},  // as 0 .. 1
        // Too small for labels: margins of 4 points below and above, 3 left and right.
        {0, 0, 1, 1, 60, 40, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x2) + " x " + std::to_string(c.y2) + " in " + std::to_string(c.width) +
                     " x " + std::to_string(c.height));
        CAxisLayout axes[2];
        int labels = -1;
        double scale[2], offset[2];
        LayoutAxes(c.x1, c.y1, c.x2, c.y2, c.width, c.height, title, title, labels, axes, scale, offset);
        EXPECT_EQ(labels, c.labels);
        ExpectConsistent(axes, labels, c.width, c.height, scale, offset);
        if (c.labels) {
            EXPECT_EQ(axes[0].nExponent, c.xExponent);
            EXPECT_EQ(axes[1].nExponent, c.yExponent);
            if (c.xStep > 0) {
                EXPECT_NEAR(axes[0].dStep, c.xStep, 1e-9);
            }
            if (c.yStep > 0) {
                EXPECT_NEAR(axes[1].dStep, c.yStep, 1e-9);
            }
        } else {
            EXPECT_EQ(axes[1].nNearMargin, static_cast<int>(k96 * 4));
            EXPECT_EQ(axes[0].nNearMargin, static_cast<int>(k96 * 3));
            // The far margins also take what whole tick intervals leave.
            EXPECT_GE(axes[0].nFarMargin, static_cast<int>(k96 * 3));
            EXPECT_GE(axes[1].nFarMargin, static_cast<int>(k96 * 4));
        }
    }
}

TEST(LayoutAxes, ExponentTitleAndLabels)
{
    const Resolution r(k96, k96);
    CAxisLayout axes[2];
    axes[0].pszName = "H";
    axes[0].pszUnit = "A/m";
    axes[1].pszName = "";
    axes[1].pszUnit = "T";
    int labels = 0;
    double scale[2], offset[2];
    LayoutAxes(0, 1e-6f, 2.5e5f, 2e-6f, 480, 360, 6, 6, labels, axes, scale, offset);
    ASSERT_EQ(labels, 1);
    EXPECT_EQ(AxisTitleText(axes[0]), "H*10{+5} A/m");
    EXPECT_EQ(AxisTitleText(axes[1]), "10{+-6} T");
    // The labels read 0 .. 2.5 along x (the axis runs on to fill its length).
    EXPECT_EQ(AxisTickLabel(axes[0], 0), "0.0");
    ASSERT_GE(axes[0].nTicks, 25);
    EXPECT_EQ(AxisTickLabel(axes[0], 25), "2.5");
    axes[0].nExponent = 0;
    EXPECT_EQ(AxisTitleText(axes[0]), "HA/m");  // callers put their own blanks into names
}

TEST(LayoutAxes, ResolutionBelowOnePixelPerPointEnds)
{
    // 36 pixels per inch: an axis of 12 points is only 6 pixels long, fewer
    // than one tick interval of 12 pixels.
    const Resolution r(0.5f, 0.5f);
    for (int size : {10, 20, 30, 60, 200}) {
        CAxisLayout axes[2];
        int labels = 0;
        double scale[2], offset[2];
        LayoutAxes(0, 0, 1, 1, size, size, 16, 16, labels, axes, scale, offset);
        ExpectConsistent(axes, labels, size, size, scale, offset);
    }
}

TEST(LayoutAxes, RandomRangesAndSizesStayConsistent)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> exponent(-12, 12), unit(-1, 1);
    std::uniform_int_distribution<int> size(20, 1400);
    std::uniform_real_distribution<float> dpi(0.6f, 8.4f);
    for (int trial = 0; trial < 3000; ++trial) {
        const Resolution r(dpi(rng), dpi(rng));
        auto value = [&] { return static_cast<float>(unit(rng) * std::pow(10.0, exponent(rng))); };
        float x1 = value(), x2 = value(), y1 = value(), y2 = value();
        if (x1 > x2)
            std::swap(x1, x2);
        if (y1 > y2)
            std::swap(y1, y2);
        const int w = size(rng), h = size(rng);
        const int title = static_cast<int>(0.5 + 8 / g_fPixPerPtY);
        CAxisLayout axes[2];
        int labels = 0;
        double scale[2], offset[2];
        int passes = 0;
        LayoutAxes(x1, y1, x2, y2, w, h, title, title, labels, axes, scale, offset, &passes);
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_GE(passes, 1);
        EXPECT_LE(passes, 10);
        ExpectConsistent(axes, labels, w, h, scale, offset);
        if (HasFailure())
            break;
    }
}

TEST(LayoutAxes, PrinterPagesOfAnyWidthKeepTheirLabels)
{
    // A printed graph has what its page leaves beside the legend, a share
    // that follows the window on the screen: at a printer's resolution every
    // width from 3 to 10 inches keeps its labels, and the right margin holds
    // the overhang of the last label (half its width and 3 points) and the
    // rest of a tick interval, no more.
    struct Range {
        float x1, y1, x2, y2;
    } const ranges[] = {{0, 0, 0.03f, 100}, {0, 0, 0.04f, 100}, {0, -1, 2.5e5f, 1}, {0, 1e-6f, 7, 2e-6f}};
    for (int dpi : {300, 600, 1200}) {
        const Resolution r(dpi / 72.0f, dpi / 72.0f);
        const double Kx = g_fPixPerPtX;
        const int title = static_cast<int>(0.5 + 8 / (96 / 72.0));
        for (const Range& v : ranges)
            for (int width = 3 * dpi; width <= 10 * dpi; width += dpi / 50) {
                const int height = 9 * dpi;
                CAxisLayout axes[2];
                int labels = 0;
                double scale[2], offset[2];
                LayoutAxes(v.x1, v.y1, v.x2, v.y2, width, height, title, title, labels, axes, scale, offset);
                SCOPED_TRACE(std::to_string(dpi) + " dpi, " + std::to_string(v.x2) + " x " + std::to_string(v.y2) +
                             " in " + std::to_string(width) + " x " + std::to_string(height));
                ASSERT_EQ(labels, 1);
                ExpectConsistent(axes, labels, width, height, scale, offset);
                const CAxisLayout& x = axes[0];
                EXPECT_LE(x.nFarMargin, static_cast<int>(x.nLabelSize / 2 + 3 * Kx) + x.nTickPixels);
                if (HasFailure())
                    return;
            }
    }
}

TEST(DrawAxisLabels, NumbersUnderTheirTicks)
{
    const Resolution r(k96, k96);
    CAxisLayout axes[2];
    int labels = 0;
    double scale[2], offset[2];
    LayoutAxes(0, 0, 1, 10, 480, 360, 6, 6, labels, axes, scale, offset);
    ASSERT_EQ(labels, 1);
    fw::RecordingSurface s;
    s.SetYUpMapping(0, 359);
    DrawAxisLabels(s, axes, 480, 360);
    // Each x label is centred under its tick, its top 4 points below the plot.
    int xLabels = 0;
    for (int i = 0; i <= axes[0].nTicks; ++i) {
        if (!IsLabelledTick(axes[0], i))
            continue;
        ++xLabels;
        const std::string line = "text " + std::to_string(axes[0].nNearMargin + i * axes[0].nTickPixels) + " " +
                                 std::to_string(axes[1].nNearMargin - 5) + " \"" + AxisTickLabel(axes[0], i) + "\"";
        EXPECT_NE(std::find(s.Calls().begin(), s.Calls().end(), line), s.Calls().end()) << line << "\n" << s.Text();
    }
    EXPECT_GE(xLabels, 5);
    // The y labels run 0 .. 10 right-aligned 3 points left of the plot.
    const std::string text = s.Text();
    EXPECT_NE(text.find("\"10\""), std::string::npos) << text;
    EXPECT_NE(text.find("textalign 2"), std::string::npos) << text;
}

TEST(DrawAxisTitles, ExponentIsASuperscript)
{
    const Resolution r(k96, k96);
    CAxisLayout axes[2];
    axes[0].pszName = "x";
    axes[0].pszUnit = "m";
    int labels = 0;
    double scale[2], offset[2];
    LayoutAxes(0, 0, 3e7f, 1, 480, 360, 6, 6, labels, axes, scale, offset);
    ASSERT_EQ(axes[0].nExponent, 7);
    fw::RecordingSurface s;
    s.SetMapMode(fw::MapMode::Anisotropic);
    s.SetViewportOrg(0, 359);
    DrawAxisTitles(axes, s, 480, 360);
    // The markup draws "x*10", a raised "7" and " m" as runs of their own.
    std::vector<std::string> texts;
    for (const std::string& line : s.Calls())
        if (line.rfind("text ", 0) == 0)
            texts.push_back(line.substr(line.find('"')));
    EXPECT_EQ(texts, (std::vector<std::string>{"\"x*10\"", "\"7\"", "\" m\""})) << s.Text();
}

TEST(DrawAxesGrid, BoxAndGridLines)
{
    const Resolution r(k96, k96);
    CAxisLayout axes[2];
    int labels = 0;
    double scale[2], offset[2];
    LayoutAxes(0, 0, 1, 1, 480, 360, 6, 6, labels, axes, scale, offset);
    ASSERT_EQ(labels, 1);
    auto count = [](const fw::RecordingSurface& s, const std::string& prefix) {
        int n = 0;
        for (const std::string& line : s.Calls())
            n += line.rfind(prefix, 0) == 0;
        return n;
    };
    fw::RecordingSurface plain, boxed;
    DrawAxesGrid(plain, labels, axes, 0);
    DrawAxesGrid(boxed, labels, axes, kAxesGrid | kAxesBox);
    const int ticks = axes[0].nTicks + 1 + axes[1].nTicks + 1;
    // Two axis lines and one line per tick; boxed: two more sides, mirrored
    // ticks and a dotted line at every inner major tick.
    EXPECT_EQ(count(plain, "lineto"), 2 + ticks);
    EXPECT_EQ(count(plain, "pen dot"), 0);
    int innerMajor = 0;
    for (int a = 0; a < 2; ++a)
        for (int i = 1; i < axes[a].nTicks; ++i)
            innerMajor += (i - axes[a].nFirstLabel) % axes[a].nMajorEvery == 0;
    EXPECT_EQ(count(boxed, "lineto"), 4 + 2 * ticks + innerMajor);
    EXPECT_EQ(count(boxed, "pen dot"), innerMajor);
}

}  // namespace
