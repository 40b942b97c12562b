// The ranges of the quantities along the contour, for the axes of the X-Y plot.
#include <cfloat>

#include "postproc/core/Contour.h"
#include "postproc/core/ContourWalker.h"
#include "postproc/core/ShowDoc.h"

// Finds the smallest and largest value of each plot slot along a contour, as low and high pairs in
// ranges, which must hold two floats per slot. Each segment is walked piece by piece and step by
// step, and both ends of every step are folded in. A contour without exactly one part leaves
// ranges untouched.
void ShowDoc::ComputeQuantityRanges(const CContour& contour, float* ranges)
{
    if (contour.m_nParts != 1 || !contour.FirstPart())
        return;
    const int slots = m_family.ContourSlotCount();
    const int points = m_family.SlotCount();
    // Point quantities, then the contour quantities, then x, y, 0, nx, 0.
    const int contourEnd = slots - 5;
    // An inverted pair means "no value yet", and a slot that is undefined all along the contour
    // keeps it.
    for (int i = 0; i < slots; ++i) {
        ranges[2 * i] = FLT_MAX;
        ranges[2 * i + 1] = -FLT_MAX;
    }
    const auto fold = [ranges](int slot, double value) {
        float& lo = ranges[2 * slot];
        float& hi = ranges[2 * slot + 1];
        const float v = static_cast<float>(value);
        if (lo == FLT_MAX && hi == -FLT_MAX) {
            lo = hi = v;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    // A positive m_nQuantities limits the point quantities only. With 10 of them and a limit of 4,
    // slots 4 to 9 are skipped and slots from 10 on still count.
    const int quantities = std::min(points, m_nQuantities > 0 ? m_nQuantities : points);
    CResultMeshSide* hint = nullptr;   // where the previous segment's walk ended
    for (const CContourSegment* s = contour.FirstPart()->m_pFirst; s; s = s->m_pNext) {
        CContourWalker walker;
        // In mode 3 a piece along a model edge takes the block of the opposite side if that has
        // results, else the block of the side running with the segment.
        walker.Init(*this, *s, 3);
        walker.SetStartHint(hint);
        while (walker.NextElement()) {
            if (!walker.HasResults())
                continue;
            // What is defined depends on the block, so the list is built anew for each piece.
            const CEvaluation ev = EvaluationIn(walker.Block());
            std::vector<int> defined;
            for (int q = 0; q < contourEnd; ++q)
                if ((q < quantities || q >= points) && !IsQuantityUndefined(ev, q))
                    defined.push_back(q);
            while (walker.NextStep()) {
                CResultNode ends[2];
                walker.GetStepPoints(ends[0], ends[1]);
                for (const CResultNode& n : ends) {
                    const CPointF normal = s->GetNormalAt(n.x, n.y);
                    const CQuantityRecord record = GetQuantities(ev, n);
                    for (int q : defined)
                        fold(q, q < points ? static_cast<double>(record[static_cast<std::size_t>(q)])
                                           : GetQuantity(ev, q, n, normal.x, normal.y));
                    // With 20 slots contourEnd is 15: x goes to 15, y to 16 and nx to 18, while 17
                    // and 19 hold the range 0 to 0.
                    fold(contourEnd, n.x);
                    fold(contourEnd + 1, n.y);
                    fold(contourEnd + 2, 0.0);
                    fold(contourEnd + 3, normal.x);
                    fold(contourEnd + 4, 0.0);
                }
            }
            // The walker ignores a hint that lies outside the block it is in, so it may be carried
            // across blocks.
            if (walker.LastElement())
                hint = walker.LastElement();
        }
    }
}
