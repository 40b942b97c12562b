// Automatic mesh spacing: the bounds of the method without user spacings,
// the inverse-distance interpolation between user spacings, and when the
// recalculation runs at all.
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "MeshTestSupport.h"
#include "foundation/NumericHelpers.h"
#include "model/MeshSpacing.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "platform/core/View.h"
#include "resources/ids/StringsModel.h"

using namespace modeltest;

namespace {

class MeshSpacingTest : public meshtest::MeshTest {
protected:
    void SetUser(float x, float y, float spacing) { UserSpacingAt(x, y, spacing); }
    float Spacing(float x, float y)
    {
        CModelVertex* v = VertexAt(x, y);
        return v ? v->fSpacing : -1.0f;
    }
};

// Four significant digits, as the write-back rounds.
bool IsRounded(float s) { return static_cast<float>(RoundSignificant(s, 4)) == s; }

TEST_F(MeshSpacingTest, LoneRectangleIsBoundedByItsShorterSides)
{
    Polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}});
    RecalcSpacing(doc);
    EXPECT_FALSE(doc.m_bSpacingDirty);
    for (CModelVertex* v : Vertices()) {
        // At most 1.1 times the short side (a quarter of the larger side,
        // 2.5, is not reached); the gradation along the short side relaxes
        // two equal spacings towards the link's length, 1.
        EXPECT_LE(v->fSpacing, 1.1f);
        EXPECT_FLOAT_EQ(v->fSpacing, 1.0f) << v->x << "," << v->y;
    }
}

// A view that fails to redraw: an exception that the step does not expect.
class FailingView : public fw::View {
public:
    void OnUpdate(fw::View*, long hint, const void*) override
    {
        if (hint == CModelDoc::kHintRedrawItem)
            throw std::runtime_error("redraw failed");
    }
};

TEST_F(MeshSpacingTest, AnyExceptionRestoresTheIdleTextAndLeavesTheStepDue)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    FailingView view;
    doc.AddView(&view);
    EXPECT_THROW(RecalcSpacing(doc), std::runtime_error);
    doc.RemoveView(&view);
    const std::vector<std::string> texts = ui->StatusTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], fw::LoadString(IDS_RECALC_SPACING));
    EXPECT_EQ(texts[1], "");  // idle again
    EXPECT_TRUE(doc.m_bSpacingDirty);
    // The next run does the step again, in full.
    RecalcSpacing(doc);
    EXPECT_FALSE(doc.m_bSpacingDirty);
    for (CModelVertex* v : Vertices())
        EXPECT_FLOAT_EQ(v->fSpacing, 1.0f);
}

TEST_F(MeshSpacingTest, NeverAboveAQuarterOfTheModel)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    RecalcSpacing(doc);
    for (CModelVertex* v : Vertices())
        EXPECT_FLOAT_EQ(v->fSpacing, 1.0f);
}

TEST_F(MeshSpacingTest, SpacingGrowsByALimitedFactorAwayFromAShortEdge)
{
    // A long strip with a short notch edge at one end.
    Polygon({{0, 0}, {0.1f, 0}, {20, 0}, {20, 5}, {0, 5}});
    RecalcSpacing(doc);
    EXPECT_FLOAT_EQ(Spacing(0, 0), 0.1f);
    EXPECT_FLOAT_EQ(Spacing(0.1f, 0), 0.1f);
    // Far from the notch the spacing has grown well beyond it.
    EXPECT_GT(Spacing(20, 5), 1.0f);
    // Along every neighbour link the spacing grows at most to ((k-1) L + s) / k.
    const double k = CSpacingPropagator::kGradation;
    for (CModelVertex* a : Vertices())
        for (CModelVertex* b : Vertices()) {
            if (a == b)
                continue;
            const double L = std::hypot(double(a->x) - b->x, double(a->y) - b->y);
            // Only neighbours are linked; the bound holds a fortiori for the
            // vertices joined by edges, which always are.
            if (!EdgeBetween(a->x, a->y, b->x, b->y))
                continue;
            if (a->fSpacing < b->fSpacing) {
                EXPECT_LE(b->fSpacing, ((k - 1) * L + a->fSpacing) / k * (1 + 1e-3));
            }
        }
    for (CModelVertex* v : Vertices())
        EXPECT_TRUE(IsRounded(v->fSpacing)) << v->fSpacing;
}

TEST_F(MeshSpacingTest, ArcsBoundTheirVerticesByTheRadius)
{
    Circle(0, 0, 1, 2);
    RecalcSpacing(doc);
    for (CModelVertex* v : Vertices())
        EXPECT_LE(v->fSpacing, 0.765f);
}

TEST_F(MeshSpacingTest, UserSpacingsAreInterpolatedByInverseDistance)
{
    // Three vertices in a row: known 1 at x = 0, known 3 at x = 3, unknown at x = 1.
    V(0, 0);
    V(1, 0);
    V(3, 0);
    SetUser(0, 0, 1.0f);
    SetUser(3, 0, 3.0f);
    RecalcSpacing(doc);
    // (1 * 1 + 3 / 2) / (1 + 1 / 2) = 5 / 3, to four digits.
    EXPECT_FLOAT_EQ(Spacing(1, 0), 1.667f);
    EXPECT_FLOAT_EQ(Spacing(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(Spacing(3, 0), 3.0f);
}

TEST_F(MeshSpacingTest, InterpolationBetweenUserSpacingsStaysBetweenThem)
{
    // A polygon with many unknown vertices between two user corners: a
    // discrete harmonic function obeys the maximum principle.
    Polygon({{0, 0}, {2, 0}, {4, 0.5f}, {6, 0}, {8, 0}, {8, 3}, {5, 3.5f}, {3, 3}, {0, 3}});
    SetUser(0, 0, 0.1f);
    SetUser(8, 3, 0.8f);
    RecalcSpacing(doc);
    for (CModelVertex* v : Vertices()) {
        EXPECT_GE(v->fSpacing, 0.1f);
        EXPECT_LE(v->fSpacing, 0.8f);
        EXPECT_TRUE(IsRounded(v->fSpacing));
    }
    // Nearer the small one, smaller.
    EXPECT_LT(Spacing(2, 0), Spacing(5, 3.5f));
}

TEST_F(MeshSpacingTest, NothingToComputeShowsNothing)
{
    Polygon({{0, 0}, {1, 0}, {0, 1}});
    for (CModelVertex* v : Vertices()) {
        v->fSpacing = 0.25f;
        v->nFlags |= VF_USERSPACING;
    }
    auto& ui = fw::InstallScriptedUi();
    doc.m_bSpacingDirty = true;
    RecalcSpacing(doc);
    EXPECT_TRUE(ui.StatusTexts().empty());
    EXPECT_FALSE(doc.m_bSpacingDirty);
    for (CModelVertex* v : Vertices())
        EXPECT_EQ(v->fSpacing, 0.25f);
}

TEST_F(MeshSpacingTest, RunsOnlyWhenMarked)
{
    Polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}});
    RecalcSpacing(doc);
    VertexAt(0, 0)->fSpacing = 7.0f;
    RecalcSpacing(doc);   // not dirty: unchanged
    EXPECT_EQ(Spacing(0, 0), 7.0f);
    doc.m_bSpacingDirty = true;
    RecalcSpacing(doc);
    EXPECT_FLOAT_EQ(Spacing(0, 0), 1.0f);
}

TEST_F(MeshSpacingTest, MeshNodesAreKnownAndKeepTheirSpacing)
{
    Polygon({{0, 0}, {10, 0}, {10, 1}, {0, 1}});
    CModelVertex* frozen = VertexAt(0, 0);
    frozen->fSpacing = 0.5f;
    frozen->nFlags |= VF_MESHNODE;
    doc.m_bSpacingDirty = true;
    RecalcSpacing(doc);
    EXPECT_EQ(frozen->fSpacing, 0.5f);
    // Its neighbour on the short side grades up from it: (0.2 * 1 + 0.5) / 1.2.
    EXPECT_FLOAT_EQ(Spacing(0, 1), 0.5833f);
    EXPECT_FLOAT_EQ(Spacing(10, 0), 1.0f);
}

}  // namespace
