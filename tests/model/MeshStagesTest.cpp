// The stages of the mesher on small hand-made cases: chord validity of the
// block splitter, the front's crossing test, and smoothing.
#include <array>
#include <cmath>
#include <vector>

#include "MeshFixture.h"
#include "MeshTestSupport.h"
#include "model/AdvancingFront.h"
#include "model/BlockSplitting.h"
#include "model/BoundaryRing.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsModel.h"

using namespace meshtest;

namespace {

// A closed boundary through the points in order (counter-clockwise), with
// its running lengths as the splitter keeps them.
CSplitBoundary Boundary(const std::vector<CPointF>& pts)
{
    CSplitBoundary bd;
    double T = 0.0;
    const int n = static_cast<int>(pts.size());
    for (int j = 0; j < n; ++j) {
        const CPointF& a = pts[static_cast<std::size_t>(j)];
        const CPointF& b = pts[static_cast<std::size_t>((j + 1) % n)];
        bd.nodes.push_back({1, j, a.x, a.y, static_cast<float>(T), 0.0f, (j + 1) % n, (j + 1) % n, nullptr, 0});
        T += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    }
    bd.T = T;
    return bd;
}

TEST(IsCutValidTest, ChordsOfAnLShape)
{
    // 0 (0,0)  1 (1,0)  2 (2,0)  3 (2,1)  4 (1,1) reflex  5 (1,2)  6 (0,2)  7 (0,1)
    const CSplitBoundary bd = Boundary({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 1}});
    struct Case {
        int a, b;
        int valid;
        const char* why;
    };
    const Case cases[] = {
        {0, 4, 1, "the diagonal of the corner square"},
        {1, 7, 1, "across the corner square"},
        {2, 6, 0, "through the reflex corner"},
        {3, 5, 1, "outside, across the notch, but near and across nothing (its area is negative)"},
        {2, 5, 0, "passes near the node at (2, 1)"},
        {7, 3, 0, "runs through the reflex corner"},
        {6, 2, 0, "the other way through the reflex corner"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCutValid(bd, c.a, c.b), c.valid) << c.why;
}

TEST(IsCutValidTest, EscStopsIt)
{
    auto& ui = fw::InstallScriptedUi();
    ui.PressEscAtPoll(1);
    const CSplitBoundary bd = Boundary({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    try {
        IsCutValid(bd, 0, 2);
        ADD_FAILURE() << "no stop";
    } catch (const fw::IdError& e) {
        EXPECT_EQ(e.Id(), 0);
    }
}

class MeshStagesTest : public MeshTest {};

TEST_F(MeshStagesTest, SegmentCrossesFrontOfABoundaryRing)
{
    // A square of 8 boundary nodes; the front runs backwards through them.
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    UserSpacing(1.0f);
    CModelBlock* b = RegionAt(1, 1);
    CollectBlockBoundaryNodes(nullptr);
    ASSERT_EQ(BuildBoundaryRing(b), 8);
    auto node = [&](float x, float y) -> const CMeshNode* {
        for (int i = 0; i < 8; ++i) {
            const auto* n = static_cast<const CMeshNode*>(BoundaryNodeList().GetAt(i));
            if (n->x == x && n->y == y)
                return n;
        }
        return nullptr;
    };
    const CMeshNode* corner = node(2, 0);
    ASSERT_NE(corner, nullptr);
    // From the corner's neighbours inwards: no crossing; out through the top: a crossing.
    EXPECT_FALSE(SegmentCrossesFront({1.5f, 0.5f}, {2, 1}, node(2, 1), node(2, 1)));
    EXPECT_TRUE(SegmentCrossesFront({1, 3}, {2, 1}, node(2, 1), node(2, 1)));
    // The closing chord of the corner crosses nothing.
    EXPECT_FALSE(SegmentCrossesFront({1, 0}, {2, 1}, node(1, 0), node(2, 1)));
    // A chord across the square touches the front only at its ends.
    EXPECT_FALSE(SegmentCrossesFront({0, 1}, {2, 1}, node(0, 1), node(2, 1)));
    EXPECT_FALSE(SegmentCrossesFront({0, 0}, {2, 2}, node(0, 0), node(2, 2)));
    // One that leaves through a node of the front crosses it there.
    EXPECT_TRUE(SegmentCrossesFront({1, 0}, {1, 3}, node(1, 0), node(1, 0)));
    CollectBlockBoundaryNodes(nullptr);
}

TEST_F(MeshStagesTest, SmoothingNeverTurnsATriangleOver)
{
    // An L with thin arms, fanned from a point in its corner square: the
    // mean of the boundary nodes lies outside the L, where plain averaging
    // would move the inner node and turn triangles over.
    Polygon({{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}});
    UserSpacing(20.0f);   // no edge nodes
    CModelBlock* b = RegionAt(0.5f, 0.5f);
    CollectBlockBoundaryNodes(nullptr);
    const int B = CollectBlockBoundaryNodes(b);
    ASSERT_EQ(B, 6);
    std::vector<std::array<int, 3>> fan;
    for (int i = 0; i < B; ++i)
        fan.push_back({i, (i + 1) % B, B});
    meshfixture::MeshBlock(doc, b, {CPointF(0.5f, 0.5f)}, fan);
    ASSERT_EQ(CheckRegionMesh(doc, b), "");
    SmoothPart(doc, b);
    EXPECT_EQ(CheckRegionMesh(doc, b), "");
    const auto* inner = static_cast<const CMeshNode*>(b->pMeshNodes->GetAt(0));
    EXPECT_EQ(inner->x, 0.5f);
    EXPECT_EQ(inner->y, 0.5f);
}

TEST_F(MeshStagesTest, SmoothingMovesANodeToTheMeanOfItsNeighbours)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    UserSpacing(20.0f);
    CModelBlock* b = RegionAt(1, 1);
    CollectBlockBoundaryNodes(nullptr);
    const int B = CollectBlockBoundaryNodes(b);
    ASSERT_EQ(B, 4);
    meshfixture::MeshBlock(doc, b, {CPointF(1.0f, 1.5f)}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    SmoothPart(doc, b);
    const auto* inner = static_cast<const CMeshNode*>(b->pMeshNodes->GetAt(0));
    EXPECT_EQ(inner->x, 2.0f);
    EXPECT_EQ(inner->y, 2.0f);
    EXPECT_EQ(CheckRegionMesh(doc, b), "");
}

// The sweep cap says what happened: the mesh could not be smoothed (not that
// the spacing values are too big).  The node above needs a second sweep to
// see that it has settled.
TEST_F(MeshStagesTest, SmoothingThatDoesNotSettleFailsWithItsOwnMessage)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    UserSpacing(20.0f);
    CModelBlock* b = RegionAt(1, 1);
    CollectBlockBoundaryNodes(nullptr);
    ASSERT_EQ(CollectBlockBoundaryNodes(b), 4);
    meshfixture::MeshBlock(doc, b, {CPointF(1.0f, 1.5f)}, {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    try {
        SmoothPart(doc, b, 1);
        FAIL() << "one sweep cannot settle a node that moved";
    } catch (const fw::IdError& e) {
        EXPECT_EQ(e.Id(), IDS_MESH_NOT_SMOOTHED);
        EXPECT_NE(e.Message(), fw::LoadString(IDS_SPACING_TOO_BIG));
    }
    // Two sweeps are enough.
    SmoothPart(doc, b, 2);
    EXPECT_EQ(CheckRegionMesh(doc, b), "");
}

}  // namespace
