// The ranges of a solved time-harmonic example follow its phase: after a
// new phase every momentary value at the mesh nodes lies in its slot's
// range and in the range Suggest offers, while the RMS and peak ranges stay
// and the views hear of the phase once.  The ranges at another phase, asked
// without changing the document, are those the document takes at it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "SolvedExampleWorld.h"
#include "support/NodeExtremes.h"
#include "foundation/NumericHelpers.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"

using namespace postproctest;
using testsupport::NodeExtremes;
using testsupport::ValuesAtTheNodes;

namespace {

// A view that keeps what its document tells it.
class CountingView : public fw::View {
public:
    std::vector<long> hints;
    void OnUpdate(fw::View*, long hint, const void*) override { hints.push_back(hint); }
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
    // Once per new phase; the same phase again tells nothing.
    doc->SetPhase(CosDeg(45.0), SinDeg(45.0));
    EXPECT_EQ(view.hints, (std::vector<long>{ShowDoc::kHintPhase, ShowDoc::kHintPhase}));
    doc->RemoveView(&view);
}

TEST_F(HarmonicPhaseRanges, RangesAtAnotherPhaseAreThoseTheDocumentTakesThereAndChangeNothing)
{
    ShowDoc* doc = Example("acwire");
    ASSERT_NE(doc, nullptr);
    const std::size_t slots = doc->Minima().size();
    const CRect2f extent = doc->GetExtent();
    // A rectangle round the wire alone, and the whole model.
    const CRect2f wire(-0.0011f, -0.0011f, 0.0011f, 0.0011f);
    CountingView view;
    doc->AddView(&view);
    for (double degrees : {90.0, 135.0}) {
        SCOPED_TRACE(degrees);
        const std::vector<float> minima0 = doc->Minima(), maxima0 = doc->Maxima();
        const double cos0 = doc->PhaseCos(), sin0 = doc->PhaseSin();
        CResultBlock* block0 = doc->CurrentBlock();
        struct Asked {
            std::vector<float> lo, hi;
            CPictureSettings suggested;
        };
        std::vector<Asked> asked;
        for (const CRect2f& r : {extent, wire}) {
            Asked a{std::vector<float>(slots, FLT_MAX), std::vector<float>(slots, -FLT_MAX), {}};
            doc->RangeInRectAtPhase(CosDeg(degrees), SinDeg(degrees), r.x0, r.y0, r.x1, r.y1, a.lo.data(), a.hi.data());
            a.suggested = SuggestedSettings(CPictureSettings{}, *doc, r, CosDeg(degrees), SinDeg(degrees));
            asked.push_back(std::move(a));
        }
        // The document is as it was, and no view heard of anything.
        EXPECT_EQ(doc->Minima(), minima0);
        EXPECT_EQ(doc->Maxima(), maxima0);
        EXPECT_EQ(doc->PhaseCos(), cos0);
        EXPECT_EQ(doc->PhaseSin(), sin0);
        EXPECT_EQ(doc->CurrentBlock(), block0);
        EXPECT_TRUE(view.hints.empty());

        doc->SetPhase(CosDeg(degrees), SinDeg(degrees));
        view.hints.clear();
        EXPECT_EQ(asked[0].lo, doc->Minima());
        EXPECT_EQ(asked[0].hi, doc->Maxima());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            const CRect2f& r = i == 0 ? extent : wire;
            std::vector<float> lo(slots, FLT_MAX), hi(slots, -FLT_MAX);
            doc->RangeInRect(r.x0, r.y0, r.x1, r.y1, lo.data(), hi.data());
            EXPECT_EQ(asked[i].lo, lo);
            EXPECT_EQ(asked[i].hi, hi);
            EXPECT_EQ(asked[i].suggested, SuggestedSettings(CPictureSettings{}, *doc, r));
            for (std::size_t q = 0; q < slots; ++q)
                differ += asked[i].lo[q] != minima0[q] ? 1 : 0;
        }
        EXPECT_GT(differ, 0u) << "the phase changes some range";
        // At the document's own phase the stored ranges serve.
        std::vector<float> lo(slots, FLT_MAX), hi(slots, -FLT_MAX);
        doc->RangeInRectAtPhase(doc->PhaseCos(), doc->PhaseSin(), extent.x0, extent.y0, extent.x1, extent.y1,
                                lo.data(), hi.data());
        EXPECT_EQ(lo, doc->Minima());
        EXPECT_EQ(hi, doc->Maxima());
    }
    doc->RemoveView(&view);
}
