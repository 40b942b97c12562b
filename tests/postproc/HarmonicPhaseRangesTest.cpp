// The ranges of a solved time-harmonic example follow its phase: after a
// new phase every momentary value at the mesh nodes lies in its slot's
// range and in the range Suggest offers, while the RMS and peak ranges stay
// and the views hear of nothing (plots and tables keep their curves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "SolvedExampleWorld.h"
#include "foundation/NumericHelpers.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"

using namespace postproctest;

namespace {

// The smallest and largest value of every ranged slot over the nodes of the
// active blocks (boundary and inner), undefined slots left out.
struct NodeExtremes {
    std::vector<float> lo, hi;
};

NodeExtremes ValuesAtTheNodes(ShowDoc& doc)
{
    const auto slots = static_cast<std::size_t>(std::min(doc.Family().RangedSlotCount(doc), kMaxQuantitySlots));
    NodeExtremes e{std::vector<float>(slots, FLT_MAX), std::vector<float>(slots, -FLT_MAX)};
    for (int b = 0; b < doc.BlockCount(); ++b) {
        CResultBlock& block = *doc.BlockAt(b);
        if (!(block.flags & CResultBlock::Active) || block.meshEdges.empty())
            continue;
        doc.LoadElementGeometry(block);
        const CEvaluation ev = doc.EvaluationIn(&block);
        auto take = [&](const CResultNode& node) {
            const CQuantityRecord record = doc.GetQuantities(ev, node);
            for (std::size_t i = 0; i < slots; ++i)
                if (!doc.IsQuantityUndefined(ev, static_cast<int>(i))) {
                    e.lo[i] = std::min(e.lo[i], record[i]);
                    e.hi[i] = std::max(e.hi[i], record[i]);
                }
        };
        const auto boundary =
            std::min(static_cast<std::size_t>(std::max<int>(block.boundaryCount, 0)), doc.BoundaryNodes().size());
        for (std::size_t i = 0; i < boundary; ++i)
            take(doc.BoundaryNodes()[i]);
        for (const CResultNode& node : block.inner)
            take(node);
    }
    return e;
}

// A view that counts what its document tells it.
class CountingView : public fw::View {
public:
    int updates = 0;
    void OnUpdate(fw::View*, long, const void*) override { ++updates; }
};

int KindOf(int slot)
{
    int quantity = 0, kind = 0;
    SplitValueIndex(slot, quantity, kind);
    return kind;
}

}  // namespace

class HarmonicPhaseRanges : public SolvedExampleWorld {};

TEST_F(HarmonicPhaseRanges, AtANewPhaseTheRangesAndSuggestHoldEveryMomentaryValue)
{
    ShowDoc* doc = Example("acwire");
    ASSERT_NE(doc, nullptr);
    const std::vector<float> minima0 = doc->Minima(), maxima0 = doc->Maxima();
    const int slots = std::min(doc->Family().RangedSlotCount(*doc), kMaxQuantitySlots);
    CountingView view;
    doc->AddView(&view);
    for (double degrees : {90.0, 45.0}) {
        SCOPED_TRACE(degrees);
        doc->SetPhase(CosDeg(degrees), SinDeg(degrees));
        const NodeExtremes nodes = ValuesAtTheNodes(*doc);
        const CPictureSettings suggested = SuggestedSettings(CPictureSettings{}, *doc, doc->GetExtent());
        for (int slot = 0; slot < slots; ++slot) {
            const auto i = static_cast<std::size_t>(slot);
            if (nodes.lo[i] > nodes.hi[i])
                continue;  // undefined everywhere
            SCOPED_TRACE(testing::Message() << "slot " << slot);
            if (KindOf(slot) != 0) {
                // RMS and peak values do not depend on the phase.
                EXPECT_EQ(doc->Minima()[i], minima0[i]);
                EXPECT_EQ(doc->Maxima()[i], maxima0[i]);
            }
            EXPECT_LE(doc->Minima()[i], nodes.lo[i]);
            EXPECT_GE(doc->Maxima()[i], nodes.hi[i]);
            EXPECT_LE(suggested.ranges[i].min, nodes.lo[i]);
            EXPECT_GE(suggested.ranges[i].max, nodes.hi[i]);
        }
    }
    EXPECT_EQ(view.updates, 0);
    doc->RemoveView(&view);
}
