/*
 * Lays out the two axes of a graph and draws their lines, ticks, labels and titles. LayoutAxes
 * repeats margins, tick steps, exponents and label spacing until they agree, because label widths
 * set the margins and the margins set the length left for ticks. Its results stay in the two
 * CAxisLayout records, x first, which the drawing functions only read, so the layout has to run
 * before them. Layout and drawing both turn points into pixels through the two global factors,
 * which must not change in between.
 */
#include "foundation/AxisLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "foundation/DrawStyles.h"
#include "foundation/MarkupText.h"

// Pixels per point of the target device, 96 per inch until changed. Sizes given in points below
// are multiplied by these and truncated.
float g_fPixPerPtX = 96.0f / 72.0f;
float g_fPixPerPtY = 96.0f / 72.0f;

namespace {

// Relative tolerance of the nudged roundings, about the precision of the float limits that
// LayoutAxes receives.
constexpr double kNudge = 1.0 / 8388608.0;  // 2^-23
// A tick interval needs at least this many pixels.
constexpr int kMinTickPixels = 12;
// Margins and labels can keep displacing each other, so the repetition is cut off here and the
// last pass stands.
constexpr int kMaxPasses = 10;
// Step multiplications of ChooseTickStep: far more than any double range needs.
constexpr int kMaxStepGrowth = 64;

// Drops the fraction towards zero for negative values too: -10.67 gives -10.
int Trunc(double x)
{
    return static_cast<int>(x);
}

// The label text of an axis: characters (digits and sign) and whether a
// decimal point is counted.
struct LabelText {
    // One less than the number of characters before the point is added: 100 counts as 2. The
    // callers add the missing one.
    int digits = 0;
    int point = 0;
};

LabelText LabelTextSize(const CAxisLayout& axis)
{
    const double first = axis.dFirst, last = axis.dLast, step = axis.dStep;
    const double finest = axis.nMajorEvery * step;
    const double s = std::min(finest, 1.0);
    const int sign = -first >= finest ? 1 : 0;
    const int dA = static_cast<int>(NudgedFloor(std::log10(std::max(-first, 1.0) / s))) + sign;
    const int dB = static_cast<int>(NudgedFloor(std::log10(std::max(last, 1.0) / s)));
    return LabelText{std::max(dA, dB), s < 1 ? 1 : 0};
}

// The exponent of an axis's labels after its step choice, and the scaling of
// its ticks by it.
int ApplyExponent(CAxisLayout& axis, bool labels)
{
    int e = 0;
    if (labels) {
        const double m = std::max(-axis.dFirst, axis.dLast);
        // Ends at 250000 give exponent 5 and are shown as 2.5; exactly 100000 is still written
        // out.
        if (m > 0 && (m > 100000 || axis.dStep < 1e-5 || m < 0.01))
            e = static_cast<int>(NudgedFloor(std::log10(m)));
    }
    axis.nExponent = e;
    if (e != 0) {
        // Only the derived values are scaled. dMin and dMax keep the user's units, and
        // ChooseTickStep derives the rest from them again in the next pass, so the division does
        // not accumulate.
        const double f = std::pow(10.0, e);
        axis.dFirst /= f;
        axis.dLast /= f;
        axis.dStep /= f;
    }
    return e;
}

// The value may be negative, as for ticks before the first label; an interval of 0 matches nothing
// instead of dividing by zero.
bool IsMultiple(int value, int of)
{
    return of > 0 && value % of == 0;
}

fw::Font AxisFont(bool printer, const CMarkupScreenFont& screen)
{
    fw::Font f;
    // Printers take a scalable face; the screen the window's own face.
    f.face = printer ? "Arial" : screen.face;
    f.height = Trunc(-8 * g_fPixPerPtY);
    return f;
}

void SetTextColours(fw::DrawSurface& dc)
{
    // Without a current draw style the background is white.
    dc.SetBkColor(g_pCurrentDrawStyles ? g_pCurrentDrawStyles->Background() : fw::kWhite);
    dc.SetTextColor(GetSystemColor(SystemColorRole::WindowText));
    dc.SetBkMode(fw::BkMode::Transparent);
}

}  // namespace

// Rounds down, but lifts a value that lies just under a whole number through rounding error:
// 2.9999999 gives 3, not 2. Without this an end that falls on a tick could gain an extra interval.
double NudgedFloor(double x)
{
    return std::floor(x + std::fabs(x) * kNudge);
}

// The counterpart for rounding up: 3.0000001 gives 3, not 4.
double NudgedCeil(double x)
{
    return std::ceil(x - std::fabs(x) * kNudge);
}

// Picks a step of 5 or 10 times a power of ten whose intervals are whole pixels wide, then trims
// the axis to whole intervals. For 0 to 100 on 300 pixels, n is 25, the range per interval is 4, E
// is 1 and the step 5, giving 20 intervals of 15 pixels. The caller must set nLength and
// nFarMargin anew before each call, since both are changed here.
void ChooseTickStep(CAxisLayout& axis)
{
    const int L = std::max(axis.nLength, 0);
    // At least one interval, also for axes shorter than a tick interval
    // (resolutions below 72 pixels per inch).
    const int n = std::max(L / kMinTickPixels, 1);
    double a = axis.dMin, b = axis.dMax;
    // One unusable limit replaces both, because the logarithm and the integer conversions below
    // need finite numbers.
    if (!std::isfinite(a) || !std::isfinite(b)) {
        a = 0;
        b = 1;
    }
    if (a > b)
        std::swap(a, b);
    const double M = std::max(b, -a);
    // The narrowest range whose ticks can still be told apart at float precision. With both limits
    // 5 and n at 25, w is about 0.00015, so the axis runs from 4.99985 to 5.00015.
    const double w = n * M * 10 * kNudge;
    if (b - a < w) {
        const double m = (a + b) / 2;
        a = m - w;
        b = m + w;
    }
    if (!(b > a)) {  // 0 .. 0 has no scale of its own
        a = 0;
        b = 1;
    }
    const int E = static_cast<int>(NudgedCeil(std::log10((b - a) / n)));
    double step = 0.5 * std::pow(10.0, E);
    double first = NudgedFloor(a / step) * step;
    double last = NudgedCeil(b / step) * step;
    auto pixelsPerInterval = [&] {
        const long k = std::max(std::lround((last - first) / step), 1L);
        return static_cast<int>(L / k);
    };
    int p = pixelsPerInterval();
    int multiplications = 0;
    // Multiplying by 2 and 5 in turn keeps the step at 5 or 10 times a power of ten. For 0 to 100
    // on 200 pixels, step 5 leaves 10 pixels per interval, so it becomes 10 with 20 pixels. A
    // single allowed interval cannot be widened, hence the test of n.
    while (p < kMinTickPixels && n != 1 && multiplications < kMaxStepGrowth) {
        step *= (multiplications % 2 == 0) ? 2 : 5;
        ++multiplications;
        first = NudgedFloor(first / step) * step;
        last = NudgedCeil(last / step) * step;
        p = pixelsPerInterval();
    }
    // After an even number of multiplications the step begins with 5, so every second tick is
    // major and falls on a round power-of-ten multiple.
    axis.nMajorEvery = multiplications % 2 == 0 ? 2 : 1;
    p = std::max(p, 1);
    // Leftover pixels may hold further intervals: 0 to 100 on 339 pixels has 20 intervals of 16
    // pixels, and q becomes 21. The axis then ends at 105, is 336 pixels long, and the remaining 3
    // pixels go to the far margin.
    const int q = L / p;
    axis.nTicks = q;
    axis.nTickPixels = p;
    axis.nLength = q * p;
    axis.nFarMargin += L - q * p;
    axis.dFirst = first;
    axis.dLast = first + q * step;
    axis.dStep = step;
}

// Chooses label spacing in whole major intervals so that a label fills at most 70 percent of it. A
// 24-pixel label with 15-pixel ticks and every second tick major needs 34.3 pixels; a major
// interval has 30, so c is 2 and every fourth tick is labelled.
void ChooseLabelInterval(CAxisLayout& axis, int gap)
{
    const int w = axis.nLabelSize;
    const int s = std::max(axis.nMajorEvery, 1);
    const double ps = std::max(axis.nTickPixels, 1) * static_cast<double>(s);
    int c = static_cast<int>(NudgedCeil((w / 0.7) / ps));
    // Too few labels would fit at that spacing, so they are set about half the axis apart, or the
    // label size plus the gap if that is more.
    if (c > axis.nTicks / 2)
        c = static_cast<int>(NudgedCeil((w + std::max(axis.nLength / 2 - w, gap)) / ps));
    c = std::max(c, 1);
    axis.nLabelEvery = c * s;
    const double spacing = axis.nLabelEvery * axis.dStep;
    if (spacing > 0 && axis.dStep > 0) {
        // Labels sit on multiples of their spacing, so zero is labelled when it is in range. An
        // axis starting at -15 with step 5 and spacing 10 has its first label at -10, tick 1.
        const double firstValue = NudgedCeil(axis.dFirst / spacing) * spacing;
        axis.nFirstLabel = static_cast<int>(std::lround((firstValue - axis.dFirst) / axis.dStep));
    } else {
        axis.nFirstLabel = 0;
    }
    // With a step of 10 times a power of ten, only labelled ticks stay major. ChooseTickStep
    // resets this in the next pass.
    if (s == 1)
        axis.nMajorEvery = axis.nLabelEvery;
}

// Once a pass sets labels to 0, later passes keep it, and the smaller margins may then let the
// axes fit. If an axis is still too short, its length stays 0 and its scale falls back to 1. The
// scale and offset turn a value in the user's units into pixels from the start of the axis,
// without the near margin.
void LayoutAxes(float xMin, float yMin, float xMax, float yMax, int width, int height, int titleX, int titleY,
                int& labels, CAxisLayout axes[2], double scale[2], double offset[2], int* passes)
{
    CAxisLayout& X = axes[0];
    CAxisLayout& Y = axes[1];
    const double Kx = g_fPixPerPtX, Ky = g_fPixPerPtY;
    X.dMin = xMin;
    X.dMax = xMax;
    Y.dMin = yMin;
    Y.dMax = yMax;
    X.nExponent = Y.nExponent = 0;
    X.nLength = Y.nLength = 0;
    labels = 1;
    int leftNeed = 0, rightNeed = 0, topNeed = 0;
    int baseTop = 0;
    int pass = 0;
    while (pass < kMaxPasses) {
        ++pass;
        bool changed = false;
        // a. The y axis's margins.
        const int oldYNear = Y.nNearMargin, oldYFar = Y.nFarMargin, oldYExp = Y.nExponent;
        if (labels) {
            // The y axis's near margin lies below the graph and holds the x labels and title,
            // hence titleX here. Title sizes are in points: 10 gives 28 points, or 37 pixels at 96
            // per inch.
            Y.nNearMargin = titleX != 0 ? Trunc(Ky * (titleX + 18)) : Trunc(Ky * 15);
            Y.nFarMargin = titleY != 0 ? Trunc(Ky * (titleY + 6)) : Trunc(Ky * 4);
        } else {
            Y.nNearMargin = Y.nFarMargin = Trunc(Ky * 4);
        }
        // Kept apart from topNeed, which includes it, so that the label overhang can be separated
        // from the title's room at the end.
        baseTop = Y.nFarMargin;
        Y.nFarFree = Y.nFarMargin;
        Y.nFarMargin = std::max(Y.nFarMargin, topNeed);
        Y.nLength = height - Y.nNearMargin - Y.nFarMargin - 1;
        if (Ky * kMinTickPixels > Y.nLength) {
            labels = 0;
            Y.nLength = 0;
            continue;
        }
        // b. Its step and exponent.
        ChooseTickStep(Y);
        ApplyExponent(Y, labels != 0);
        if (Y.nNearMargin != oldYNear || Y.nFarMargin != oldYFar || Y.nExponent != oldYExp)
            changed = true;
        const LabelText yText = LabelTextSize(Y);
        // c. The x axis's margins: the y labels' width plus 5 points on the left.
        const int oldXNear = X.nNearMargin, oldXFar = X.nFarMargin, oldXExp = X.nExponent;
        // The 11 points are the one character that digits leaves out, 6 points wide, plus the 5
        // points of spacing.
        const double leftPoints = labels ? 6.0 * (yText.digits + yText.point) + 11 : 3.0;
        X.nNearMargin = std::max(Trunc(Kx * leftPoints), leftNeed);
        // The overhang of the last label is a pixel count, as the first's is:
        // scaled by the resolution once more it would grow with its square
        // and, at a printer's resolution, crowd the labels off the page.
        X.nFarMargin = std::max(Trunc(Kx * 3), rightNeed);
        X.nFarFree = X.nFarMargin;
        X.nLength = width - X.nFarMargin - X.nNearMargin - 1;
        if (Ky * kMinTickPixels > X.nLength) {
            labels = 0;
            X.nLength = 0;
            continue;
        }
        // d. Its step and exponent.
        ChooseTickStep(X);
        ApplyExponent(X, labels != 0);
        if (X.nNearMargin != oldXNear || X.nFarMargin != oldXFar || X.nExponent != oldXExp)
            changed = true;
        // e. Label sizes.
        const LabelText xText = LabelTextSize(X);
        X.nLabelSize = Trunc((xText.digits + 1 + xText.point) * Kx * 6);
        Y.nLabelSize = Trunc(Ky * 8);
        // f. Margins that take most of the graph leave no room for labels.
        if (labels && (X.nNearMargin + X.nFarMargin > 0.7 * width || Y.nNearMargin + Y.nFarMargin > 0.7 * height)) {
            labels = 0;
            changed = true;
        }
        // g. Which ticks carry labels.
        ChooseLabelInterval(X, 3);
        ChooseLabelInterval(Y, 0);
        // h. How far the outer labels reach beyond the axis ends.
        if (labels) {
            // Half a label plus 3 points must fit beyond its tick; the distance from that tick to
            // the axis end is subtracted. With 24-pixel labels at 96 per inch h is 16, so a first
            // label one 15-pixel tick inside needs only 1 pixel. Negative needs have no effect, as
            // the margins take the larger value.
            const int h = Trunc(X.nLabelSize / 2 + 3 * Kx);
            leftNeed = h - X.nFirstLabel * X.nTickPixels;
            rightNeed = h - ((X.nTicks - X.nFirstLabel) % std::max(X.nLabelEvery, 1)) * X.nTickPixels;
            topNeed = (Y.nLabelSize + 1) / 2 -
                      ((Y.nTicks - Y.nFirstLabel) % std::max(Y.nLabelEvery, 1)) * Y.nTickPixels + baseTop;
            if (leftNeed > X.nNearMargin || rightNeed > X.nFarMargin || topNeed > Y.nFarMargin)
                changed = true;
        } else {
            leftNeed = rightNeed = topNeed = 0;
        }
        if (!changed)
            break;
    }
    if (passes)
        *passes = pass;
    // The part of the far margin not taken by the last label's overhang; DrawAxisTitles aligns the
    // x title to it.
    X.nFarFree = X.nFarMargin - std::max(Trunc(rightNeed - 3 * Kx), 0);
    Y.nFarFree = Y.nFarMargin - std::max(topNeed - baseTop, 0);
    for (int i = 0; i < 2; ++i) {
        const CAxisLayout& a = axes[i];
        // The ends were divided by the power of ten, so it is multiplied back in for the user's
        // units.
        const double f = std::pow(10.0, a.nExponent);
        const double range = (a.dLast - a.dFirst) * f;
        if (a.nLength > 0 && range > 0 && std::isfinite(range)) {
            scale[i] = a.nLength / range;
            // The first value lands on 0.5, so truncating a result rounds it to the nearest pixel.
            // For 0 to 100 on 300 pixels the scale is 3 and 50 gives 150.5.
            offset[i] = 0.5 - a.dFirst * f * scale[i];
        } else {
            scale[i] = 1.0;
            offset[i] = 0.5;
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

bool IsLabelledTick(const CAxisLayout& axis, int index)
{
    const int d = index - axis.nFirstLabel;
    return IsMultiple(d, axis.nMajorEvery) && IsMultiple(d, axis.nLabelEvery);
}

// Suits the labelled ticks, not each tick: step 0.05 gives 1 decimal because its labels fall on
// multiples of 0.1, and step 0.5 gives none.
int AxisLabelDecimals(const CAxisLayout& axis)
{
    if (axis.dStep >= 1 || !(axis.dStep > 0))
        return 0;
    return std::clamp(Trunc(0.5 - std::log10(axis.dStep)), 0, 30);
}

std::string AxisTickLabel(const CAxisLayout& axis, int index)
{
    const double value = index * axis.dStep + axis.dFirst;
    char buf[64];
    // Text that does not fit the buffer is shown as a question mark.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, AxisLabelDecimals(axis));
    std::string text = r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("?");
    // A sum that should be zero may come out as -1e-17: no "-0.00".
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Carries the exponent divided out of the labels: name p, exponent 5 and unit Pa give "p*10{+5}
// Pa". With exponent 0, name and unit are joined without a space, so any separator has to be in
// the strings themselves.
std::string AxisTitleText(const CAxisLayout& axis)
{
    const std::string name = axis.pszName ? axis.pszName : "";
    const std::string unit = axis.pszUnit ? axis.pszUnit : "";
    std::string text = name;
    if (axis.nExponent != 0) {
        text += name.empty() ? "10{+" : "*10{+";
        text += std::to_string(axis.nExponent);
        text += "}";
        if (!unit.empty())
            text += " ";
    }
    text += unit;
    return text;
}

// Coordinates start at the corner where the axes meet, without margins, unlike in DrawAxisLabels.
// If labels is 0, ticks and grid are left out too.
void DrawAxesGrid(fw::DrawSurface& dc, int labels, const CAxisLayout axes[2], int flags)
{
    const CAxisLayout& X = axes[0];
    const CAxisLayout& Y = axes[1];
    const bool box = flags & kAxesBox;
    const bool grid = flags & kAxesGrid;
    const int xl = X.nLength, yl = Y.nLength;
    dc.Save();
    dc.SetBkColor(g_pCurrentDrawStyles ? g_pCurrentDrawStyles->Background() : fw::kWhite);
    const fw::Pen solid = fw::Pen::Solid(fw::kBlack);
    const fw::Pen dotted = fw::Pen::Dotted(fw::kBlack);
    dc.SetPen(solid);
    dc.MoveTo(xl, 0);
    dc.LineTo(0, 0);
    dc.LineTo(0, yl);
    if (box) {
        dc.LineTo(xl, yl);
        dc.LineTo(xl, 0);
    }
    if (labels) {
        for (int i = 0; i <= X.nTicks; ++i) {
            const int x = i * X.nTickPixels;
            const bool major = IsMultiple(i - X.nFirstLabel, X.nMajorEvery);
            const int len = major ? 6 : 3;
            dc.SetPen(solid);
            dc.Line(x, 0, x, len);
            if (box)
                dc.Line(x, yl, x, yl - len);
            // Grid lines are skipped at both axis ends, where the axis or box line runs, and begin
            // 6 pixels in, where the major tick stops.
            if (major && grid && x != 0 && x != xl) {
                dc.SetPen(dotted);
                dc.Line(x, 6, x, box ? yl - 6 : yl);
            }
        }
        for (int i = 0; i <= Y.nTicks; ++i) {
            const int y = i * Y.nTickPixels;
            const bool major = IsMultiple(i - Y.nFirstLabel, Y.nMajorEvery);
            const int len = major ? 6 : 3;
            dc.SetPen(solid);
            dc.Line(len, y, -1, y);
            if (box)
                dc.Line(xl, y, xl - len, y);
            if (major && grid && y != 0 && y != yl) {
                dc.SetPen(dotted);
                dc.Line(6, y, box ? xl - 6 : xl, y);
            }
        }
    }
    dc.Restore();
}

// Positions include the near margins and y grows upwards, so the x labels hang below the axis.
// There is no label flag here; the caller decides whether labels are wanted.
void DrawAxisLabels(fw::DrawSurface& dc, const CAxisLayout axes[2], int /*width*/, int /*height*/,
                    const CMarkupScreenFont& font)
{
    const CAxisLayout& X = axes[0];
    const CAxisLayout& Y = axes[1];
    const double Kx = g_fPixPerPtX, Ky = g_fPixPerPtY;
    dc.Save();
    // More than 2 pixels per point, that is above 144 per inch, counts as a printer.
    dc.SetFont(AxisFont(Ky > 2, font));
    SetTextColours(dc);
    dc.SetTextAlign(fw::AlignCenter | fw::AlignTop);
    for (int i = 0; i <= X.nTicks; ++i)
        if (IsLabelledTick(X, i))
            dc.TextOut(X.nNearMargin + i * X.nTickPixels, Y.nNearMargin - Trunc(4 * Ky), AxisTickLabel(X, i));
    dc.SetTextAlign(fw::AlignRight | fw::AlignTop);
    // Text is aligned by its top, so half its height is added to centre it on the tick.
    const int half = dc.GetTextMetrics().height / 2;
    for (int i = 0; i <= Y.nTicks; ++i)
        if (IsLabelledTick(Y, i))
            dc.TextOut(Trunc(X.nNearMargin - 3 * Kx), Y.nNearMargin + i * Y.nTickPixels + half, AxisTickLabel(Y, i));
    dc.Restore();
}

// Here y grows downwards from the graph's bottom edge: positions are negative, and -height is the
// top edge.
void DrawAxisTitles(const CAxisLayout axes[2], fw::DrawSurface& dc, int width, int height,
                    const CMarkupScreenFont& font)
{
    const CAxisLayout& X = axes[0];
    const CAxisLayout& Y = axes[1];
    const double Kx = g_fPixPerPtX, Ky = g_fPixPerPtY;
    dc.Save();
    dc.SetFont(AxisFont(false, font));
    SetTextColours(dc);
    // Titles stand on their base line: DrawDirect places a layout by its
    // top, which lies the markup's height above (three pixels of room above
    // and below normal text on the screen, a third of the text on printers).
    const fw::TextMetrics tm = dc.GetTextMetrics();
    // Text up to 19 pixels high gets 3 pixels of room; from 20 pixels on it gets a third of its
    // height.
    const int room = (3 * tm.height / 4 < 15) ? 3 : tm.height / 3;
    const int titleHeight = tm.height + 2 * room;
    const std::string xTitle = AxisTitleText(X);
    if (!xTitle.empty()) {
        const int textWidth = dc.GetTextExtent(xTitle).cx;
        const int bottom = Trunc(-3 * Ky);
        CMarkupText::DrawDirect(xTitle, dc, width - X.nFarFree - textWidth + 1, bottom - titleHeight, font);
    }
    const std::string yTitle = AxisTitleText(Y);
    if (!yTitle.empty()) {
        const int bottom = Trunc(Y.nFarFree - height - 3 * Ky + 1);
        CMarkupText::DrawDirect(yTitle, dc, Trunc(1 + 3 * Kx), bottom - titleHeight, font);
    }
    dc.Restore();
}
