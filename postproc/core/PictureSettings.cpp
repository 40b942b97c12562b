#include "postproc/core/PictureSettings.h"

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
    const double e = min != 0.0f ? std::pow(10.0, std::floor(std::log10(std::fabs(static_cast<double>(min)))) - 2.0) : 0.0;
    if (static_cast<double>(max) - min <= e) {
        min = static_cast<float>(min - e);
        max = static_cast<float>(max + e);
    }
    // The rounded ends are compared as the floats they become.
    const float rMin = static_cast<float>(RoundSignificant(min, 3));
    min = min >= rMin ? rMin : static_cast<float>(rMin - e);
    const float rMax = static_cast<float>(RoundSignificant(max, 3));
    max = max <= rMax ? rMax : static_cast<float>(rMax + e);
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
