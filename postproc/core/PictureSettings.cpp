#include "postproc/core/PictureSettings.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "foundation/NumericHelpers.h"
#include "postproc/core/ShowDoc.h"

namespace {

// 1.5 cells for the largest value; 1 for a largest value of 0 (or an unset
// one, -FLT_MAX, which would give a scale of the wrong sign).
float ScaleFor(double maximum)
{
    return maximum > 0.0 && std::isfinite(maximum) ? static_cast<float>(RoundOneDigit(1.5 / maximum)) : 1.0f;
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
    switch (doc.Family().GetIndex()) {
    case CResultsFamily::Scalar:
        switch (doc.m_nFamilyCode) {
        case 0: state.plotFlags = PlotFlags::kScalarEquilines; state.quantity = 0; break;
        case 1: state.plotFlags = PlotFlags::kScalarEquilines; state.quantity = 1; break;
        case 2: state.plotFlags = PlotFlags::kColorMap; state.quantity = 0; state.vectorKind = 1; break;
        default: state.plotFlags = PlotFlags::kColorMap; state.quantity = 4; break;
        }
        break;
    case CResultsFamily::Stress:
        state.plotFlags = PlotFlags::kColorMap | PlotFlags::kStressDeformedBoundary | PlotFlags::kStressDeformedShape;
        state.quantity = 2;
        break;
    default:
        state.plotFlags = PlotFlags::kColorMap | PlotFlags::kHarmonicLines;
        state.quantity = MakeValueIndex(8, 1);
        break;
    }
}

void SetDefaultRanges(CPictureSettings& s, const ShowDoc& doc, const float* minima, const float* maxima,
                      double visibleWidth)
{
    const int family = doc.Family().GetIndex();
    const int slots = std::min(doc.Family().SlotCount(), kMaxQuantitySlots);
    s.grades = 20;
    const int quantities = family == CResultsFamily::Scalar ? std::min(doc.m_nQuantities, slots) : slots;
    for (int i = 0; i < quantities; ++i) {
        CRangePair& r = s.ranges[static_cast<std::size_t>(i)];
        r = {minima[i], maxima[i]};
        NiceRange(r.min, r.max);
    }
    double width = visibleWidth;
    if (family == CResultsFamily::Scalar) {
        const CRect2f extent = doc.GetExtent();
        width = extent.IsEmpty() ? 0.0 : static_cast<double>(extent.x1) - extent.x0;
    }
    s.rawCellSize = static_cast<float>(0.05 * width);
    s.cellSize = static_cast<float>(RoundOneDigit(s.rawCellSize));
    if (family != CResultsFamily::Stress) {
        const double d = static_cast<double>(maxima[0]) - minima[0];
        if (d != 0.0 && std::isfinite(d)) {
            s.rawLineStep = static_cast<float>(0.05 * d);
            s.lineStep = static_cast<float>(RoundOneDigit(s.rawLineStep));
        } else {
            s.rawLineStep = s.lineStep = 1.0f;
        }
    }
    switch (family) {
    case CResultsFamily::Scalar:
        s.vectorScale[0] = ScaleFor(maxima[1]);
        s.vectorScale[1] = ScaleFor(maxima[4]);
        break;
    case CResultsFamily::Stress:
        s.vectorScale[0] = ScaleFor(maxima[0]);
        s.tensorScale[0] = ScaleFor(std::max(maxima[6], -minima[7]));
        s.tensorScale[1] = ScaleFor(std::max(maxima[18], -minima[19]));
        s.deformScale = s.vectorScale[0];
        break;
    default:
        s.vectorScale[0] = ScaleFor(maxima[6]);
        s.vectorScale[1] = ScaleFor(maxima[15]);
        s.vectorScale[2] = s.vectorScale[3] = ScaleFor(maxima[39]);
        break;
    }
}
