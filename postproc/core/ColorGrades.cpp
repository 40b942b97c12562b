/*
 * Turns values into grades and grades into colours, and paints shapes in them. GradeColor mixes
 * hue, saturation and value linearly between two scale ends, bends the mixed hue with
 * HueCorrection and converts it with HsvToRgb; the palette and the fills take their colours from
 * it. The overload without ends reads g_pCurrentDrawStyles, which must point to a set before
 * anything is painted.
 */
#include "postproc/core/ColorGrades.h"

#include <array>
#include <cmath>

namespace {

struct HuePair {
    double x, y;
};
constexpr std::array<HuePair, 25> kHueTable{{
    {0, 0},     {10, 20},   {30, 28},   {45, 32},     {60, 37},   {105, 53},  {120, 56},  {133, 60},  {140, 64},
    {150, 75},  {155, 82},  {160, 97},  {170, 162},   {182, 180}, {190, 182}, {198, 187}, {210, 189}, {225, 194.5},
    {240, 200}, {260, 223}, {270, 240}, {280, 280},   {300, 300}, {350, 320}, {360, 360},
}};

// Rounds to the nearest integer, so 191.25 gives 191. The mask wraps instead of clamping (256
// would become 0), so callers keep x within 0..255.
int Channel(double x) { return static_cast<int>(x + 0.5) & 0xFF; }

}  // namespace

int ColorGradeIndex(double value, double lo, double hi, int n)
{
    if (n < 3)
        n = 3;
    // Written as a negation so that NaN, which fails every comparison, leaves here too.
    if (!(value >= lo))
        return 0;
    if (value > hi)
        return n - 1;
    const double width = hi - lo;
    if (!(width > 0.0))
        return 0;  // lo = hi: the value is lo, the top of grade 0
    // With lo = 0, hi = 10 and n = 7 a step is 2 wide: 4 gives ceil(2.0) = 2, the top of grade 2,
    // and 4.1 gives ceil(2.05) = 3.
    const double g = std::ceil((value - lo) * (n - 2) / width);
    // Rounding may carry a value just below a level over it; keep the inner grades.
    if (!(g >= 0.0))
        return 0;
    return g > n - 2 ? n - 2 : static_cast<int>(g);
}

double HueCorrection(double hue)
{
    if (hue > 360.0)
        return 360.0;
    if (!(hue >= 0.0))
        return 0.0;
    // Finds the first row not below hue, starting at 1 so that row i - 1 exists. A hue of 165
    // falls between rows 160 and 170 and gives 97 + 5 * 65 / 10 = 129.5.
    std::size_t i = 1;
    while (i + 1 < kHueTable.size() && kHueTable[i].x < hue)
        ++i;
    const HuePair& a = kHueTable[i - 1];
    const HuePair& b = kHueTable[i];
    return a.y + (hue - a.x) * (b.y - a.y) / (b.x - a.x);
}

fw::Color HsvToRgb(double hue, double saturation, double value)
{
    const double c = value * 255.0;
    // Tested before the folding below, which would turn the -1 of a grey into 359.
    if (hue == -1.0 || saturation == 0.0) {
        const int g = Channel(c);
        return fw::Rgb(g, g, g);
    }
    if (hue >= 360.0)
        hue -= 360.0;
    else if (hue < 0.0)
        hue += 360.0;
    const double h = hue * 0.016666666666666666;
    const double fl = std::floor(h);
    const double f = h - fl;
    const int i = static_cast<int>(fl);
    // The falling, rising and lowest channel levels of a sector. Hue 75 at full saturation and
    // value has i = 1 and f = 0.25, so q = 191.25 and the colour is (191, 255, 0).
    const double p = c * (1.0 - saturation), q = c * (1.0 - saturation * f), u = c * (1.0 - saturation * (1.0 - f));
    double r = c, g = u, b = p;
    switch (i) {
    case 0: r = c; g = u; b = p; break;
    case 1: r = q; g = c; b = p; break;
    case 2: r = p; g = c; b = u; break;
    case 3: r = p; g = q; b = c; break;
    case 4: r = u; g = p; b = c; break;
    default: r = c; g = p; b = q; break;  // sector 5 (and what rounding leaves past it)
    }
    return fw::Rgb(Channel(r), Channel(g), Channel(b));
}

fw::Color GradeColor(int k, int n, const CHsvColor& low, const CHsvColor& high)
{
    // A single grade takes the `low` colour instead of dividing by zero.
    const double t = n > 1 ? static_cast<double>(k) / (n - 1) : 0.0;
    const double hue = t * high.h + (1.0 - t) * low.h;
    const double s = t * high.s + (1.0 - t) * low.s;
    const double v = t * high.v + (1.0 - t) * low.v;
    return HsvToRgb(HueCorrection(hue), s, v);
}

fw::Color GradeColor(int k, int n)
{
    const CDrawStyles& styles = *g_pCurrentDrawStyles;
    return GradeColor(k, n, styles.ScaleEnd(), styles.ScaleStart());
}

bool MakeGradePalette(std::vector<fw::Color>& palette, int grades, int paletteSize)
{
    // The colours are spread over the reduced n, not cut off: 20 grades on a palette of 16 give 16
    // entries, and entry 15 still has the top colour.
    int n = grades;
    if (n >= paletteSize)
        n = paletteSize;
    if (n <= 0)
        return false;
    palette.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        palette[static_cast<std::size_t>(i)] = GradeColor(i, n);
    return true;
}

void FillGradeRect(fw::DrawSurface& dc, const fw::Rect& rect, int k, int n, bool outline)
{
    dc.Save();
    dc.SetBrush(fw::Brush::Solid(GradeColor(k, n)));
    dc.SetPen(outline ? fw::Pen::Solid(fw::kBlack) : fw::Pen::Null());
    dc.Rectangle(rect);
    dc.Restore();
}

void FillPolygonGrade(fw::DrawSurface& dc, const std::vector<fw::Point>& points, int k, int n)
{
    const fw::Pen pen = dc.GetPen();
    const fw::Brush brush = dc.GetBrush();
    dc.SetBrush(fw::Brush::Solid(GradeColor(k, n)));
    dc.SetPen(fw::Pen::Null());
    dc.Polygon(points);
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

void FillOutlineGrade(fw::DrawSurface& dc, const std::vector<fw::Point>& outline, int k, int n)
{
    const fw::Region region = dc.PolygonRegion(outline);
    dc.Save();
    dc.SelectClipRegion(region, fw::DrawSurface::ClipOp::And);
    dc.SetBrush(fw::Brush::Solid(GradeColor(k, n)));
    dc.SetPen(fw::Pen::Null());
    fw::Rect box = dc.GetClipBox();
    // Normalised, and 2 units larger on every side.
    if (box.left > box.right)
        std::swap(box.left, box.right);
    if (box.top > box.bottom)
        std::swap(box.top, box.bottom);
    // The clip still cuts the fill to the outline, so the larger box only makes sure that the
    // border is covered.
    box.left -= 2;
    box.top -= 2;
    box.right += 2;
    box.bottom += 2;
    dc.Rectangle(box);
    dc.Restore();
}
