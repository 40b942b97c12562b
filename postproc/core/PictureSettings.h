// The picture settings of a field picture: which layers are drawn, which
// quantity the colour map shows, the colour grades and ranges, the vector
// grid, the field-line step and the scales of vectors, tensors and the
// deformed shape.  The field picture view owns one; the drawing reads it.
// The record (CPictureSettings) is what the Field View dialog, a new window
// of the same document and the saved settings copy whole.
//
// Families use the parts they have (Family column of each field):
//   scalar: ranges of 14 slots, 2 vector scales, the line step;
//   stress: 21 slots, 1 vector scale, 2 tensor scales, the deformation scale;
//   harmonic: 59 slots, 4 vector scales, the line step.
#pragma once

#include <array>
#include <bitset>

#include "postproc/core/FieldQuantities.h"

class CResultsFamily;
class ShowDoc;

struct CRangePair {
    float min = 0.0f, max = 0.0f;
    friend bool operator==(const CRangePair&, const CRangePair&) = default;
};

struct CPictureSettings {
    int grades = 20;
    std::array<CRangePair, kMaxQuantitySlots> ranges{};
    // The ranges the user set (typed or suggested in the Field View, dragged
    // on the legend, restored from a settings file unless equal to the
    // default).  The others are the defaults and follow the phase
    // (FollowDefaultRanges).
    std::bitset<kMaxQuantitySlots> userRanges;
    float cellSize = 1.0f, rawCellSize = 1.0f;    // side of the vector and tensor grid's cell
    std::array<float, 4> vectorScale{1.0f, 1.0f, 1.0f, 1.0f};  // arrow = value * scale * cell
    float lineStep = 1.0f, rawLineStep = 1.0f;    // scalar, harmonic: value step of field lines
    std::array<float, 2> tensorScale{1.0f, 1.0f};  // stress: stress, strain
    float deformScale = 1.0f;                     // stress: deformed shape, in cells per length
    friend bool operator==(const CPictureSettings&, const CPictureSettings&) = default;
};

// Plot flags per family.
namespace PlotFlags {
inline constexpr int kColorMap = 1;  // every family
// Scalar.
inline constexpr int kScalarEquilines = 2, kScalarVectors = 4, kScalarMesh = 8;
// Stress.
inline constexpr int kStressDeformedBoundary = 2, kStressDeformedShape = 4, kStressVectors = 8,
                     kStressTensors = 16, kStressMesh = 32;
// Harmonic.
inline constexpr int kHarmonicLines = 2, kHarmonicLines90 = 4, kHarmonicVectors = 8, kHarmonicVectors90 = 16,
                     kHarmonicMesh = 32;
}  // namespace PlotFlags

// What the view shows besides the record.
struct CPictureState {
    int plotFlags = 0;
    int quantity = 0;    // range slot of the colour map
    int vectorKind = 0;  // scalar: 0 field, 1 flux; harmonic: 0 B, 1 H, 2 S, 3 force; stress: 0
    int tensorKind = 0;  // stress: 0 stress, 1 strain
    CPictureSettings settings;
};

// Normalises a range pair to three significant digits in place: an unset
// pair (FLT_MAX, -FLT_MAX) becomes 0..0, a reversed one is swapped, an empty
// one is widened; then the minimum is rounded down and the maximum up, each
// on its own magnitude, so that the range holds both values (0..7774 gives
// 0..7780, 99.5..100.4 gives 99.5..101).
void NiceRange(float& min, float& max);

// The default scale of arrows whose largest value is `maximum`: 1.5 cells
// for it, rounded to one digit; 1 when the maximum is not positive.
float ScaleForMaximum(double maximum);

// The layers, quantity and kinds of a new picture of the document.
void SetDefaultPicture(CPictureState& state, const ShowDoc& doc);
// Grades, ranges, steps and scales from per-slot minima and maxima (the
// document's SlotCount each); `visibleWidth` is the width of the view's
// visible world rectangle (the scalar family takes the document's extent).
// The ranges it sets are defaults again (no longer the user's).
void SetDefaultRanges(CPictureSettings& settings, const ShowDoc& doc, const float* minima, const float* maxima,
                      double visibleWidth);
// `current` with the default ranges of the document's own minima and maxima
// (its whole model at its phase and coordinates): the ranges a picture
// follows.  The steps and scales are those of SetDefaultRanges for a width
// of 0; callers take the ranges only.
CPictureSettings DocumentDefaults(const CPictureSettings& current, const ShowDoc& doc);
// Takes the ranges of `defaults` for every slot whose values depend on the
// phase and whose range the user has not set; true when a range changed.
bool FollowDefaultRanges(CPictureSettings& settings, const CPictureSettings& defaults, const CResultsFamily& family);
