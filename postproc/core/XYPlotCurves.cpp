/*
 * Turns a contour and a group of quantities into the data an X-Y plot draws. MakeCurveGroups
 * builds the groups from the family's table, InitialCurveGroup picks the current one,
 * MergeGroupRange fits its vertical range, and WalkPlotCurves sends pieces and separators to a
 * CPlotCurveSink. A group's list ends at its first negative entry, and a curve's slot is its
 * position in that list, hidden quantities included. The ordinal handed to the sink counts drawn
 * curves only, and MarkerPositions uses such an ordinal to keep the markers of different curves
 * apart.
 */
#include "postproc/core/XYPlotCurves.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "postproc/core/Contour.h"
#include "postproc/core/ContourWalker.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/ShowDoc.h"

namespace {

// The unset bounds are crossed, so a range with lo <= hi cannot be mistaken for them. Exact
// comparison works because both values are assigned as constants.
bool Unset(float lo, float hi) { return lo == FLT_MAX && hi == -FLT_MAX; }

}  // namespace

int CurveGroup::Count() const
{
    int n = 0;
    while (list && list[n] >= 0)
        ++n;
    return n;
}

int CurveGroup::SlotOf(int quantity) const
{
    for (int k = 0; list && list[k] >= 0; ++k)
        if (list[k] == quantity)
            return k;
    return -1;
}

int CurveGroup::ShownCount() const
{
    int n = 0;
    for (int k = 0; list && list[k] >= 0; ++k)
        n += Shows(list[k]) ? 1 : 0;
    return n;
}

bool CurveGroup::HasRange() const { return !Unset(minimum, maximum); }

std::vector<CurveGroup> MakeCurveGroups(const CResultsFamily& family, int problemType)
{
    std::vector<CurveGroup> groups;
    for (const int* const* row = family.PlotGroupTable(problemType); *row && (*row)[0] >= 0; ++row) {
        CurveGroup g;
        g.list = *row;
        g.minimum = FLT_MAX;
        g.maximum = -FLT_MAX;
        // The shift is defined for quantities 0 to 31 only, the same limit that Shows tests.
        g.mask = 1u << (*row)[0];
        groups.push_back(g);
        if (static_cast<int>(groups.size()) == kMaxCurveGroups)
            break;
    }
    return groups;
}

int InitialCurveGroup(std::vector<CurveGroup>& groups, int quantity)
{
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].SlotOf(quantity) >= 0) {
            // The old mask is replaced, so the group's first quantity is hidden unless it is the
            // one asked for. The other groups keep their masks.
            groups[i].mask = 1u << quantity;
            return static_cast<int>(i);
        }
    // This is also the result for an empty vector, so a caller must not index the groups without
    // checking.
    return 0;
}

void MergeGroupRange(CurveGroup& group, const float* ranges, const CResultsFamily& family, int kind)
{
    // The reset comes before the null test, so a missing range table leaves the group unset
    // instead of keeping an old range.
    group.minimum = FLT_MAX;
    group.maximum = -FLT_MAX;
    if (!ranges)
        return;
    const int count = family.PlotQuantityCount();
    for (int k = 0; group.list && group.list[k] >= 0; ++k) {
        const int q = group.list[k];
        if (q >= count || !group.Shows(q))
            continue;
        // Each slot owns a low and high pair: slot 5 reads ranges[10] and ranges[11].
        const int slot = family.ValueSlot(q, kind);
        const float lo = ranges[2 * slot], hi = ranges[2 * slot + 1];
        if (Unset(lo, hi))
            continue;
        if (!group.HasRange()) {
            group.minimum = lo;
            group.maximum = hi;
        } else {
            group.minimum = std::min(group.minimum, lo);
            group.maximum = std::max(group.maximum, hi);
        }
    }
}

void WalkPlotCurves(ShowDoc& doc, const CContour& contour, const CurveGroup& group, int kind, CPlotCurveSink& sink)
{
    const CContourPart* part = contour.FirstPart();
    if (contour.m_nParts != 1 || !part || !group.list)
        return;
    const CResultsFamily& family = doc.Family();
    const int slots = family.SlotCount();
    double sepDistance = 0.0;
    double sepTop = -DBL_MAX;
    CResultMeshSide* hint = nullptr;
    for (const CContourSegment* s = part->m_pFirst; s; s = s->m_pNext) {
        // Set for segments that open an entered line or a picked chain. It stays set until the
        // first step with results, because only that step can supply the separator's height.
        bool marked = s->IsEntered() || (s->m_nFlags & CContourSegment::ChainStart);
        CContourWalker walker;
        walker.Init(doc, *s, 3);
        walker.SetStartHint(hint);
        while (walker.NextElement()) {
            if (!walker.HasResults())
                continue;
            const CEvaluation ev = doc.EvaluationIn(walker.Block());
            while (walker.NextStep()) {
                CResultNode a, b;
                walker.GetStepPoints(a, b);
                const double ds = part->GetDistance(s, a.x, a.y);
                const double de = part->GetDistance(s, b.x, b.y);
                const CPointF ns = s->GetNormalAt(a.x, a.y);
                const CPointF ne = s->GetNormalAt(b.x, b.y);
                const CQuantityRecord ra = doc.GetQuantities(ev, a), rb = doc.GetQuantities(ev, b);
                // Starts afresh for each step, so the height covers one place on the contour and
                // not the whole walk. It stays at -DBL_MAX when no shown quantity is defined, and
                // then no separator is sent.
                sepTop = -DBL_MAX;
                int ordinal = 0;
                // Slot and ordinal part ways when a quantity is skipped: with the list 4, 7, 9 and
                // 7 hidden, the pieces get slots 0 and 2 but ordinals 0 and 1.
                for (int k = 0; group.list[k] >= 0; ++k) {
                    const int q = group.list[k];
                    if (!group.Shows(q))
                        continue;
                    const int slot = family.ValueSlot(q, kind);
                    if (doc.IsQuantityUndefined(ev, slot))
                        continue;
                    // Point quantities through the record (as the ranges
                    // take them), contour quantities with the normal.
                    double vs = 0.0, ve = 0.0;
                    if (slot < slots) {
                        vs = static_cast<double>(ra[static_cast<std::size_t>(slot)]);
                        ve = static_cast<double>(rb[static_cast<std::size_t>(slot)]);
                    } else {
                        vs = doc.GetQuantity(ev, slot, a, ns.x, ns.y);
                        ve = doc.GetQuantity(ev, slot, b, ne.x, ne.y);
                    }
                    if (marked) {
                        sepDistance = ds;
                        sepTop = std::max(sepTop, vs);
                    } else {
                        // An unmarked step records its end point, so a walk that finishes on one
                        // leaves the contour's end for the closing separator.
                        sepDistance = de;
                        sepTop = std::max(sepTop, ve);
                    }
                    sink.Piece(k, ordinal++, ds, vs, de, ve);
                }
                if (marked) {
                    if (sepTop > -DBL_MAX)
                        sink.Separator(sepDistance, sepTop);
                    marked = false;
                }
            }
            // The next segment gets a new walker, so the last element found is carried over as its
            // start hint.
            if (walker.LastElement())
                hint = walker.LastElement();
        }
    }
    if (sepTop > -DBL_MAX)
        sink.Separator(sepDistance, sepTop);
}

std::vector<int> MarkerPositions(int ax, int bx, int ordinal, int shown, int& last)
{
    std::vector<int> xs;
    if (shown <= 0 || bx < ax)
        return xs;
    // With three curves shown, the first markers fall at 24, 48 and 72. For ordinal 0 and ax =
    // 100, rounding up gives 24 + 2 * 72 = 168.
    const int first = kMarkerStep * (ordinal + 1) / shown;
    // The first candidate at or after ax.
    int x = first;
    if (ax > first)
        x = first + (ax - first + kMarkerStep - 1) / kMarkerStep * kMarkerStep;
    for (; x <= bx; x += kMarkerStep) {
        // Two lines that meet at a marker position would both include it. The second one skips it
        // because `last` still holds that x.
        if (x == last)
            continue;
        xs.push_back(x);
        last = x;
    }
    return xs;
}
