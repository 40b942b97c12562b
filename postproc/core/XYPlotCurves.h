// The arithmetic of the X-Y plot along the user contour, apart from its
// window: the curve groups of each family (quantities that share a vertical
// axis and a unit), the merge of a group's range from the contour ranges,
// the walk that turns the contour into curve pieces and separators, and the
// places of the curve markers.
//
//   std::vector<CurveGroup> groups = MakeCurveGroups(doc.Family(), problemType);
//   MergeGroupRange(groups[0], ranges.data(), doc.Family(), kind);
//   WalkPlotCurves(doc, view.m_Contour, groups[0], kind, sink);   // sink draws the pieces
//
// Quantity indexes are the family's: scalar 0..17 and stress 0..28 are also
// their range slots; harmonic quantities 0..29 are read at the value slot of
// the plot's value kind (MakeValueIndex).
#pragma once

#include <cstdint>
#include <vector>

class ShowDoc;
class CContour;
class CResultsFamily;

// One group of curves: its constant list of quantity indexes (ended by -1),
// its vertical range (FLT_MAX / -FLT_MAX: unset) and the set of quantities
// drawn (bit q for quantity q).
struct CurveGroup {
    const int* list = nullptr;
    float minimum = 0.0f;
    float maximum = 0.0f;
    std::uint32_t mask = 0;

    int First() const { return list ? list[0] : -1; }
    // The quantities of the list; the curve slot of a quantity is its position.
    int Count() const;
    int SlotOf(int quantity) const;
    bool Shows(int quantity) const { return quantity >= 0 && quantity < 32 && (mask >> quantity) & 1u; }
    int ShownCount() const;
    bool HasRange() const;
};

inline constexpr int kMaxCurveGroups = 13;

// The groups of a family for a problem type (CResultsFamily::PlotGroupTable;
// the scalar family's differ by type, heat dynamics taking heat transfer's):
// every range unset and only the list's first quantity shown.
std::vector<CurveGroup> MakeCurveGroups(const CResultsFamily& family, int problemType);
// The groups of a new plot: the first group holding `quantity` is current
// (its mask that quantity alone), else the first group with its initial mask.
int InitialCurveGroup(std::vector<CurveGroup>& groups, int quantity);

// Resets the group's range to unset, then merges the ranges (the contour
// ranges of ShowDoc::ComputeQuantityRanges, pairs by the family's value slot
// of the kind) of every shown quantity below the family's
// PlotQuantityCount that has one.
void MergeGroupRange(CurveGroup& group, const float* ranges, const CResultsFamily& family, int kind);

// What the walk of the contour gives the drawing: straight pieces of one
// curve (distance along the contour, value) and separators.
class CPlotCurveSink {
public:
    virtual ~CPlotCurveSink() = default;
    // One piece of the curve of `slot`; `ordinal` counts the curves already
    // drawn for the same stretch of contour (it spaces the markers).
    virtual void Piece(int slot, int ordinal, double ds, double vs, double de, double ve) = 0;
    // A separator at distance `d` reaching up to `top` (the highest value of
    // the pieces there).
    virtual void Separator(double d, double top) = 0;
};

// Walks the only part of a field window's contour segment by segment (mode 3)
// and hands every piece of every shown, defined quantity of the group to the
// sink, with a separator at the start of every entered line or arc and of
// every picked edge chain, and one at the contour's end.  Nothing for a
// contour that is not exactly one part.
void WalkPlotCurves(ShowDoc& doc, const CContour& contour, const CurveGroup& group, int kind, CPlotCurveSink& sink);

// The marker spacing in logical units.
inline constexpr int kMarkerStep = 72;
// The x positions of the markers on a drawn line from ax to bx (view units):
// 72 (ordinal + 1) / shown and every 72 after it, inside [ax, bx], leaving
// out the position `last` of the marker drawn before (which is updated).
std::vector<int> MarkerPositions(int ax, int bx, int ordinal, int shown, int& last);
