// The arithmetic of the field picture window, apart from its widgets: the
// coordinate read-out of status pane 1, the rescaling of steps and scales
// when the view zooms, the layer switches of SetPicture, the default range
// of one quantity over the visible part of the picture, and the tables of
// the Field View dialog (which template, which check box is which layer).
//
//   CReadoutDigits d = ReadoutDigits(view.ScaleX(), view.ScaleY());
//   pane = FormatReadout(d, RoundToStep(x, gridX), RoundToStep(y, gridY), polar);
#pragma once

#include <array>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "postproc/core/PictureSettings.h"

class CResultsFamily;
class ShowDoc;

// Decimals and display multiplier of one value scale (pixels per unit):
// d = trunc(log10(scale)) + 1, at least 0; while d > 5 the multiplier grows
// by 1000 and d drops by 3.  A scale that is not positive gives 0 decimals.
struct CScaleDigits {
    int decimals = 0;
    double multiplier = 1.0;
};
CScaleDigits ScaleDigits(double pixelsPerUnit);

// Both axes of the read-out: counts that differ by less than 3 both take the
// larger one (before the multiplier is taken out).
struct CReadoutDigits {
    CScaleDigits x, y;
};
CReadoutDigits ReadoutDigits(double scaleX, double scaleY);

// "x, y" (Cartesian) or "r, angle" (polar; the angle in degrees with one
// decimal, 0 at the origin, 180.0 on the negative x axis).  The point is in
// model units, already rounded to the view's grid.
std::string FormatReadout(const CReadoutDigits& d, double x, double y, bool polar);
// The rubber band's "x0, y0 : x1, y1".
std::string FormatTrackerReadout(const CReadoutDigits& d, double x0, double y0, double x1, double y1);

// The zoom ratio of a new visible rectangle: the larger (in magnitude) of
// the two side ratios new / old; 1 for an empty old rectangle.
double ZoomRatio(const CRect2f& newRect, const CRect2f& oldRect);
// Keeps the on-screen density of field lines and vector cells when the view
// zooms by `ratio`: the unrounded step and cell scale by it and are rounded
// to one digit again; the vector (stress: also tensor and deformation)
// scales follow the cell, so arrows keep their size relative to the cell.
// A ratio that is not positive and finite changes nothing.
void RescaleForZoom(CPictureSettings& s, const CResultsFamily& family, double ratio);
void RescaleForZoom(CPictureSettings& s, int family, double ratio);  // by the family's index (ResultsFamilyAt)

// The arguments of SetPicture: a mask of layer bits to switch and, per
// layer, a negative value for off or a non-negative one for on (selecting
// that quantity or kind).  `lines` is the scalar equilines, the harmonic
// field lines or the stress deformed boundary; `shape` the stress deformed
// shape.  `range`, when given, becomes the colour-map quantity's range, the
// user's own unless `defaultRange` says it is the default (Set Default Range).
struct CPictureSwitch {
    int mask = 0;
    int quantity = -1;
    const CRangePair* range = nullptr;
    int vectorKind = -1;
    int tensorKind = -1;
    int lines = -1;
    int shape = -1;
    bool defaultRange = false;
};
// Applies the switch to the state; true when something visible changed (the
// view then redraws).  A switch-off of the colour map, vectors or tensors
// always counts; a switch-on unless the layer was on already with the same
// quantity or kind (and, for the colour map, no range was given).
bool ApplyPictureSwitch(CPictureState& state, const CResultsFamily& family, const CPictureSwitch& sw);
bool ApplyPictureSwitch(CPictureState& state, int family, const CPictureSwitch& sw);  // by the family's index (ResultsFamilyAt)

// Set Default Range: the range of the colour map's quantity that the default
// rules give for the blocks meeting `visible`, every other setting kept.
CRangePair DefaultRangeInRect(const CPictureState& state, const ShowDoc& doc, const CRect2f& visible);
// The defaults for the blocks meeting `visible` (the Suggest button's values).
CPictureSettings SuggestedSettings(const CPictureSettings& current, const ShowDoc& doc, const CRect2f& visible);
// The same at another phase of the momentary values, the document left as
// it is (ShowDoc::RangeInRectAtPhase).
CPictureSettings SuggestedSettings(const CPictureSettings& current, ShowDoc& doc, const CRect2f& visible,
                                   double phaseCos, double phaseSin);

// One layer bit of a switch: off when `value` is negative, else on, and
// `select` (may be null) takes the value.  Answers whether it counts as a
// change (CResultsFamily::SwitchLayers builds on it).
bool SwitchPictureLayer(CPictureState& state, int bit, int value, int* select, bool onCountsAlways);

// The controls of a family's Field View dialog that the dialog's code does
// not find in the template by itself (ids; 0 where the family has none).
struct CFieldViewPage {
    // Enables the controls from `first` to `last` in template order when any
    // layer check of `checks` (plot-flag bits) is on; a failure-index run
    // enables the one control `first`, and only when the document has
    // failure indices.
    struct Run {
        int first = 0, last = 0, checks = 0;
        bool failureIndex = false;
    };
    std::array<int, 6> plotFlagChecks{};  // the layer check box of each plot-flag bit
    int listId = 0;                       // the quantity list
    int groupRadio = 0;                   // the first quantity-group radio button
    int valueKindRadio = 0;               // the first value-kind radio button
    int vectorKindRadio = 0, tensorKindRadio = 0;
    int tensorScaleEdit = 0;
    int lineUnitText = 0;                 // quantity 0's unit beside the field-line step
    int rangeMaxUnit = 0, rangeMinUnit = 0;
    int listedQuantities = 0;             // value-kind dialogs: quantities 0..n-1 in the list
    int failureIndexSlot = -1;            // the slot that tells whether there are failure indices
    bool suggestAtStart = false;          // Suggest enabled when the dialog opens
    std::vector<int> suggestible;         // the edits that Suggest fills
    std::vector<Run> enableRuns;          // in the order they apply
};

// By the family's index (ResultsFamilyAt): the Field View dialog template
// of a family and problem type (scalar 0 -> 1040, 1 -> 1036, 5 -> 1039, else
// 1038; stress 1042; harmonic 1041), and the layer check box of each
// plot-flag bit (0 when the family has none).
int FieldViewDialogId(int family, int problemType);
const std::array<int, 6>& PlotFlagChecks(int family);

// Field View dialog checks: the message id for a grade count, a step or a
// colour-map range, 0 when the value is accepted.  Grades must be above 2
// (35150) and at most kMaxGrades; a cell or field-line step must be above 0
// and finite; a range's maximum must lie above its minimum.
inline constexpr int kMaxGrades = 256;
int CheckGrades(int grades);
int CheckPositiveStep(float value, int messageId);
int CheckRange(const CRangePair& range, int messageId);
