/*
 * Turns view scales into read-out text, rescales picture settings on zoom, applies layer switches
 * and checks dialog input. Read-out digits are first counted per axis, then matched between the
 * axes, and only then split into decimals and a multiplier, which the formatting functions apply
 * to the coordinates. Zooming and switching change the caller's settings or state in place, while
 * the suggested defaults are built in a copy. What differs between families is asked of the family
 * object, and the overloads taking an index just look that object up.
 */
#include "postproc/core/FieldViewLogic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "foundation/NumericHelpers.h"
#include "postproc/core/ShowDoc.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

int RawDecimals(double pixelsPerUnit)
{
    // Written as a negated comparison so that NaN is caught here too, before the logarithm.
    if (!(pixelsPerUnit > 0.0) || !std::isfinite(pixelsPerUnit))
        return 0;
    // 250 pixels per unit gives 2 + 1 = 3 decimals. Truncation goes toward zero, so 0.5 still
    // gives 1, while 0.05 gives 0.
    const double t = std::trunc(std::log10(pixelsPerUnit)) + 1.0;
    return t < 0.0 ? 0 : static_cast<int>(std::min(t, 300.0));
}

CScaleDigits TakeMultiplier(int d)
{
    CScaleDigits s;
    s.decimals = d;
    // Seven decimals become 4 with multiplier 1000; nine become 3 with multiplier 1000000.
    while (s.decimals > 5) {
        s.decimals -= 3;
        s.multiplier *= 1000.0;
    }
    return s;
}

// printf of a double into a string of its own length.
std::string Printf(const char* format, int d0, double v0, int d1, double v1)
{
    // The first call only measures. The buffer then needs one more character for the terminating
    // zero, which the final resize cuts off again.
    const int n = std::snprintf(nullptr, 0, format, d0, v0, d1, v1);
    if (n <= 0)
        return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), format, d0, v0, d1, v1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

// -0 prints as 0.
double Plain(double v) { return v + 0.0; }

}  // namespace

CScaleDigits ScaleDigits(double pixelsPerUnit) { return TakeMultiplier(RawDecimals(pixelsPerUnit)); }

CReadoutDigits ReadoutDigits(double scaleX, double scaleY)
{
    int dx = RawDecimals(scaleX), dy = RawDecimals(scaleY);
    // The raw counts are compared, since the multiplier would hide the difference: 3 and 6 stay
    // apart and show 3 decimals each, but with multipliers 1 and 1000. Counts 4 and 6 both become
    // 6.
    if (std::abs(dx - dy) < 3)
        dx = dy = std::max(dx, dy);
    return {TakeMultiplier(dx), TakeMultiplier(dy)};
}

std::string FormatReadout(const CReadoutDigits& d, double x, double y, bool polar)
{
    if (!polar)
        return Printf("%.*f, %.*f", d.x.decimals, Plain(x * d.x.multiplier), d.y.decimals,
                      Plain(y * d.y.multiplier));
    const double r = std::hypot(x, y);
    // A point on the negative x axis whose y rounded to -0 still lies at 180.
    const double angle = r == 0.0 ? 0.0 : std::atan2(Plain(y), x) * kDegreesPerRadian;
    return Printf("%.*f, %.*f", d.x.decimals, r * d.x.multiplier, 1, Plain(angle));
}

std::string FormatTrackerReadout(const CReadoutDigits& d, double x0, double y0, double x1, double y1)
{
    return Printf("%.*f, %.*f", d.x.decimals, Plain(x0 * d.x.multiplier), d.y.decimals, Plain(y0 * d.y.multiplier)) +
           " : " +
           Printf("%.*f, %.*f", d.x.decimals, Plain(x1 * d.x.multiplier), d.y.decimals, Plain(y1 * d.y.multiplier));
}

double ZoomRatio(const CRect2f& newRect, const CRect2f& oldRect)
{
    // Keeps a zero side out of the divisions below; the ratio 1 means no change of scale.
    if (newRect.IsEmpty() || oldRect.IsEmpty() || oldRect.Width() == 0.0f || oldRect.Height() == 0.0f)
        return 1.0;
    const double a = std::fabs(static_cast<double>(newRect.Width()) / oldRect.Width());
    const double b = std::fabs(static_cast<double>(newRect.Height()) / oldRect.Height());
    return std::max(a, b);
}

void RescaleForZoom(CPictureSettings& s, const CResultsFamily& family, double ratio)
{
    if (!(ratio > 0.0) || !std::isfinite(ratio))
        return;
    if (family.HasFieldLines()) {
        // The unrounded step is carried from zoom to zoom, so rounding errors do not build up over
        // many small zooms.
        s.rawLineStep = static_cast<float>(s.rawLineStep * ratio);
        s.lineStep = static_cast<float>(RoundOneDigit(s.rawLineStep));
    }
    s.rawCellSize = static_cast<float>(s.rawCellSize * ratio);
    const float cell = static_cast<float>(RoundOneDigit(s.rawCellSize));
    // The scales follow the rounded cells, not the ratio. A raw cell of 0.2 zoomed by 0.7 becomes
    // 0.14 and rounds to 0.1, so g is 0.5 and the scales double. A previous cell size of 0 makes g
    // unusable and leaves the scales alone.
    const double g = static_cast<double>(cell) / s.cellSize;
    if (g > 0.0 && std::isfinite(g)) {
        for (int i = 0; i < family.VectorKindCount(); ++i)
            s.vectorScale[static_cast<std::size_t>(i)] = static_cast<float>(s.vectorScale[static_cast<std::size_t>(i)] / g);
        if (family.DrawsLayer(CResultsFamily::PictureLayer::Tensors))
            for (float& t : s.tensorScale)
                t = static_cast<float>(t / g);
        if (family.DrawsLayer(CResultsFamily::PictureLayer::DeformedShape))
            s.deformScale = static_cast<float>(s.deformScale / g);
    }
    // Stored last because g above needs the previous cell size.
    s.cellSize = cell;
}

void RescaleForZoom(CPictureSettings& s, int family, double ratio)
{
    RescaleForZoom(s, ResultsFamilyAt(family), ratio);
}

bool SwitchPictureLayer(CPictureState& state, int bit, int value, int* select, bool onCountsAlways)
{
    const bool wasOn = (state.plotFlags & bit) != 0;
    if (value < 0) {
        state.plotFlags &= ~bit;
        // A layer with a selection reports a change even if it was already off; one without
        // reports it only if it was on.
        return select ? true : wasOn;
    }
    state.plotFlags |= bit;
    bool changed = !wasOn || onCountsAlways;
    if (select) {
        changed = changed || *select != value;
        *select = value;
    }
    return changed;
}

bool ApplyPictureSwitch(CPictureState& state, const CResultsFamily& family, const CPictureSwitch& sw)
{
    bool changed = false;
    if (sw.mask & PlotFlags::kColorMap) {
        changed |= SwitchPictureLayer(state, PlotFlags::kColorMap, sw.quantity, &state.quantity, sw.range != nullptr);
        // The range is kept only when the colour map is switched on, and only for a quantity below
        // the slot limit; the selection itself has already been made.
        if (sw.quantity >= 0 && sw.range && sw.quantity < kMaxQuantitySlots) {
            state.settings.ranges[static_cast<std::size_t>(sw.quantity)] = *sw.range;
            state.settings.userRanges.set(static_cast<std::size_t>(sw.quantity), !sw.defaultRange);
        }
    }
    changed |= family.SwitchLayers(state, sw);
    return changed;
}

bool ApplyPictureSwitch(CPictureState& state, int family, const CPictureSwitch& sw)
{
    return ApplyPictureSwitch(state, ResultsFamilyAt(family), sw);
}

namespace {

// The defaults from the ranges that `widen` gives for the visible rectangle.
template <class Widen>
CPictureSettings SuggestedFrom(const CPictureSettings& current, const ShowDoc& doc, const CRect2f& visible,
                               Widen widen)
{
    const int slots = doc.Family().SlotCount();
    // Each minimum starts above its maximum so that the first real value replaces both. With an
    // empty rectangle the pairs stay in this inverted state and the width passed on is 0.
    std::vector<float> minima(static_cast<std::size_t>(slots), FLT_MAX), maxima(static_cast<std::size_t>(slots), -FLT_MAX);
    if (!visible.IsEmpty())
        widen(minima.data(), maxima.data());
    CPictureSettings s = current;
    const double width = visible.IsEmpty() ? 0.0 : std::fabs(static_cast<double>(visible.Width()));
    SetDefaultRanges(s, doc, minima.data(), maxima.data(), width);
    return s;
}

}  // namespace

CPictureSettings SuggestedSettings(const CPictureSettings& current, const ShowDoc& doc, const CRect2f& visible)
{
    return SuggestedFrom(current, doc, visible, [&](float* minima, float* maxima) {
        doc.RangeInRect(visible.x0, visible.y0, visible.x1, visible.y1, minima, maxima);
    });
}

CPictureSettings SuggestedSettings(const CPictureSettings& current, ShowDoc& doc, const CRect2f& visible,
                                   double phaseCos, double phaseSin)
{
    return SuggestedFrom(current, doc, visible, [&](float* minima, float* maxima) {
        doc.RangeInRectAtPhase(phaseCos, phaseSin, visible.x0, visible.y0, visible.x1, visible.y1, minima, maxima);
    });
}

CRangePair DefaultRangeInRect(const CPictureState& state, const ShowDoc& doc, const CRect2f& visible)
{
    const CPictureSettings s = SuggestedSettings(state.settings, doc, visible);
    // An out-of-range selection is clamped, so a negative quantity yields the range of slot 0.
    const int q = std::clamp(state.quantity, 0, kMaxQuantitySlots - 1);
    return s.ranges[static_cast<std::size_t>(q)];
}

int FieldViewDialogId(int family, int problemType) { return ResultsFamilyAt(family).FieldViewDialogId(problemType); }

const std::array<int, 6>& PlotFlagChecks(int family) { return ResultsFamilyAt(family).FieldViewPage().plotFlagChecks; }

int CheckGrades(int grades)
{
    if (grades <= 2)
        return 35150;
    if (grades > kMaxGrades)
        return 35151;
    return 0;
}

int CheckPositiveStep(float value, int messageId)
{
    // NaN fails the comparison and infinity the second test, so both give the message.
    return value > 0.0f && std::isfinite(value) ? 0 : messageId;
}

// Equal bounds are refused, and so is a NaN bound, since any comparison with it is false.
int CheckRange(const CRangePair& range, int messageId) { return range.max > range.min ? 0 : messageId; }
