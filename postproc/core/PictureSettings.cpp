#include "postproc/core/PictureSettings.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "foundation/NumericHelpers.h"
#include "postproc/core/ShowDoc.h"

// 1 for a largest value of 0 (or an unset one, -FLT_MAX, which would give a
// scale of the wrong sign).
float ScaleForMaximum(double maximum)
{
    return maximum > 0.0 && std::isfinite(maximum) ? static_cast<float>(RoundOneDigit(1.5 / maximum)) : 1.0f;
}

namespace {

// The unit of the third significant digit of x (not 0).
double ThirdDigitUnit(double x) { return std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 2.0); }

// x rounded to three significant digits on the unit of its own magnitude,
// up (towards +infinity) or down, as the float it becomes: at or above x
// (up), at or below it (down).  The nearest three-digit number is taken when
// its float lies on the right side (so the float 0.1f, a little above 0.1,
// stays itself); otherwise the end steps one unit outward from it, which
// leaves x by at least half a unit, an order that rounding to float keeps.
float RoundOutward(float x, bool up)
{
    if (x == 0.0f || !std::isfinite(x))
        return x;
    const double nearest = RoundSignificant(x, 3);
    const float rounded = static_cast<float>(nearest);
    if (up ? rounded >= x : rounded <= x)
        return rounded;
    const double unit = ThirdDigitUnit(x);
    // Rounded again: the sum of two doubles may carry a last-bit error.
    const double stepped = RoundSignificant(up ? nearest + unit : nearest - unit, 3);
    // Past the float range the end stays where it is.
    return std::fabs(stepped) <= FLT_MAX ? static_cast<float>(stepped) : x;
}

}  // namespace

void NiceRange(float& min, float& max)
{
    if (min == FLT_MAX && max == -FLT_MAX) {
        min = max = 0.0f;
        return;
    }
    if (min > max)
        std::swap(min, max);
    if (max - min == 0.0f && min == 0.0f) {
        min = -0.001f;
        max = 0.001f;
    }
    // A range narrower than a unit of the minimum's third digit is widened
    // by that unit on each side.
    const double e = min != 0.0f ? ThirdDigitUnit(min) : 0.0;
    if (static_cast<double>(max) - min <= e) {
        min = static_cast<float>(min - e);
        max = static_cast<float>(max + e);
    }
    // Each end on its own magnitude, outward: the range holds both values.
    min = RoundOutward(min, false);
    max = RoundOutward(max, true);
}

void SetDefaultPicture(CPictureState& state, const ShowDoc& doc)
{
    state.vectorKind = 0;
    state.tensorKind = 0;
    doc.Family().SetDefaultPicture(state, doc);
}

void SetDefaultRanges(CPictureSettings& s, const ShowDoc& doc, const float* minima, const float* maxima,
                      double visibleWidth)
{
    const CResultsFamily& family = doc.Family();
    const int slots = std::min(family.SlotCount(), kMaxQuantitySlots);
    s.grades = 20;
    const int quantities = std::min(family.RangedSlotCount(doc), slots);
    for (int i = 0; i < quantities; ++i) {
        CRangePair& r = s.ranges[static_cast<std::size_t>(i)];
        r = {minima[i], maxima[i]};
        NiceRange(r.min, r.max);
        s.userRanges.reset(static_cast<std::size_t>(i));
    }
    double width = visibleWidth;
    if (family.CellFromExtent()) {
        const CRect2f extent = doc.GetExtent();
        width = extent.IsEmpty() ? 0.0 : static_cast<double>(extent.x1) - extent.x0;
    }
    s.rawCellSize = static_cast<float>(0.05 * width);
    s.cellSize = static_cast<float>(RoundOneDigit(s.rawCellSize));
    if (family.HasFieldLines()) {
        const double d = static_cast<double>(maxima[0]) - minima[0];
        if (d != 0.0 && std::isfinite(d)) {
            s.rawLineStep = static_cast<float>(0.05 * d);
            s.lineStep = static_cast<float>(RoundOneDigit(s.rawLineStep));
        } else {
            s.rawLineStep = s.lineStep = 1.0f;
        }
    }
    family.SetDefaultScales(s, minima, maxima);
}

CPictureSettings DocumentDefaults(const CPictureSettings& current, const ShowDoc& doc)
{
    CPictureSettings defaults = current;
    SetDefaultRanges(defaults, doc, doc.Minima().data(), doc.Maxima().data(), 0.0);
    return defaults;
}

bool FollowDefaultRanges(CPictureSettings& s, const CPictureSettings& defaults, const CResultsFamily& family)
{
    bool changed = false;
    for (int i = 0; i < std::min(family.SlotCount(), kMaxQuantitySlots); ++i) {
        const auto q = static_cast<std::size_t>(i);
        if (s.userRanges.test(q) || !family.DependsOnPhase(i) || s.ranges[q] == defaults.ranges[q])
            continue;
        s.ranges[q] = defaults.ranges[q];
        changed = true;
    }
    return changed;
}
