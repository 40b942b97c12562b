// Removing edges, vertices and contour items.
#include <algorithm>

#include "tests/model/ModelTestSupport.h"

using namespace modeltest;

namespace {

using EdgeRemovalTest = ModelTest;

TEST_F(EdgeRemovalTest, DeletingTheOnlyEdgeLeavesTwoPointVertices)
{
    Line(0, 0, 1, 0);
    doc.DeleteEdge(Edges()[0]);
    EXPECT_EQ(doc.m_nEdges, 0);
    EXPECT_EQ(doc.m_nBlocks, 3);
    for (CModelVertex* v : Vertices()) {
        ASSERT_TRUE(v->nFlags & VF_POINT);
        EXPECT_EQ(v->pPointBlock->pVertex, v);
        EXPECT_EQ(v->pPointBlock->pOwner, doc.m_pOuterBlock);
    }
    ExpectConsistent();
    // And the isolated vertices go with their point blocks.
    for (CModelVertex* v : Vertices())
        doc.DeleteIsolatedVertex(v);
    EXPECT_EQ(doc.m_nVertices, 0);
    EXPECT_EQ(doc.m_nBlocks, 1);
    EXPECT_EQ(doc.m_pOuterBlock->pNext, nullptr);
    ExpectConsistent();
}

TEST_F(EdgeRemovalTest, DeletingAVertexWithEdgesDoesNothing)
{
    Line(0, 0, 1, 0);
    doc.DeleteIsolatedVertex(VertexAt(0, 0));
    EXPECT_EQ(doc.m_nVertices, 2);
    ExpectConsistent();
}

TEST_F(EdgeRemovalTest, DeletingABridgeSeparatesTheContourIntoRegionAndHole)
{
    const int air = AddLabel("air");
    // A square ring joined to its inner square by a bridge: one region whose
    // contour runs along both sides of the bridge.
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    Line(0, 0, 1, 1);
    CModelBlock* ring = doc.BlockAtPoint(0.5f, 0.2f);
    ring->nLabel = static_cast<std::int16_t>(air);
    ASSERT_TRUE(HolesOf(ring).empty());
    // Either direction of the bridge: the enclosing contour keeps the item.
    CModelEdge* bridge = EdgeBetween(0, 0, 1, 1);
    ASSERT_TRUE(bridge);
    doc.DeleteEdge(bridge);
    EXPECT_EQ(doc.BlockAtPoint(0.5f, 0.2f), ring);
    EXPECT_EQ(ring->nLabel, air);
    EXPECT_NEAR(ContourArea(ring), 16.0, 1e-12);
    auto holes = HolesOf(ring);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0]->nLabel, -1);
    EXPECT_NEAR(ContourArea(holes[0]), -4.0, 1e-12);
    ExpectConsistent();
}

TEST_F(EdgeRemovalTest, DeletingABridgeDrawnInwardsKeepsTheEnclosingContour)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    Line(1, 1, 0, 0);  // side 0 now ends on the outer square
    CModelBlock* ring = doc.BlockAtPoint(0.5f, 0.2f);
    doc.DeleteEdge(EdgeBetween(0, 0, 1, 1));
    EXPECT_EQ(doc.BlockAtPoint(0.5f, 0.2f), ring);
    EXPECT_NEAR(ContourArea(ring), 16.0, 1e-12);
    ASSERT_EQ(HolesOf(ring).size(), 1u);
    ExpectConsistent();
}

TEST_F(EdgeRemovalTest, DeletingADanglingEdgeInsideARegionLeavesAPointHole)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    for (bool inwards : {true, false}) {
        SCOPED_TRACE(inwards ? "drawn from the corner" : "drawn to the corner");
        if (inwards)
            Line(0, 0, 1, 1);
        else
            Line(1, 1, 0, 0);
        CModelBlock* region = doc.BlockAtPoint(1.5f, 0.5f);
        ASSERT_EQ(CheckModelInvariants(doc), "");
        doc.DeleteEdge(EdgeBetween(0, 0, 1, 1));
        EXPECT_EQ(doc.BlockAtPoint(1.5f, 0.5f), region);
        EXPECT_NEAR(ContourArea(region), 4.0, 1e-12);
        CModelVertex* tip = VertexAt(1, 1);
        ASSERT_TRUE(tip->nFlags & VF_POINT);
        EXPECT_EQ(tip->pPointBlock->pOwner, region);
        ExpectConsistent();
        doc.DeleteIsolatedVertex(tip);
        ExpectConsistent();
    }
}

struct MergeCase {
    const char* name;
    bool labelLeft, labelRight, sameLabel;
    bool expectLabel;
};

class MergeLabelTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeLabelTest, MergedRegionsKeepALabelOnlyWhenTheyAgree)
{
    const MergeCase& c = GetParam();
    Drawing d;
    const int a = d.AddLabel("a");
    const int b = d.AddLabel("b");
    d.Polygon({{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    d.Line(1, 0, 1, 1);
    CModelBlock* left = d.doc.BlockAtPoint(0.5f, 0.5f);
    CModelBlock* right = d.doc.BlockAtPoint(1.5f, 0.5f);
    ASSERT_NE(left, right);
    left->nLabel = static_cast<std::int16_t>(c.labelLeft ? a : -1);
    right->nLabel = static_cast<std::int16_t>(c.labelRight ? (c.sameLabel ? a : b) : -1);
    d.doc.DeleteEdge(d.EdgeBetween(1, 0, 1, 1));
    auto regions = d.Regions();
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(regions[0]->nLabel, c.expectLabel ? a : -1);
    EXPECT_NEAR(ContourArea(regions[0]), 2.0, 1e-12);
    EXPECT_EQ(CheckModelInvariants(d.doc), "");
    // The vertices of the deleted edge stay on the merged contour.
    EXPECT_FALSE(d.VertexAt(1, 0)->nFlags & VF_POINT);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeLabelTest,
                         testing::Values(MergeCase{"equal", true, true, true, true},
                                         MergeCase{"different", true, true, false, false},
                                         MergeCase{"one unlabelled", true, false, false, false},
                                         MergeCase{"both unlabelled", false, false, false, false}),
                         [](const testing::TestParamInfo<MergeCase>& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(EdgeRemovalTest, DeletingARegionsOuterEdgeHandsItsHolesToTheSurroundingRegion)
{
    // A region with an island sits inside a bigger region; opening the
    // middle region's outline merges it into the big one, island and all.
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Polygon({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    Polygon({{4, 4}, {6, 4}, {6, 6}, {4, 6}});
    V(3, 3);
    CModelBlock* big = doc.BlockAtPoint(1, 1);
    CModelBlock* island = doc.BlockAtPoint(5, 5);
    ASSERT_EQ(HolesOf(doc.BlockAtPoint(3, 5)).size(), 2u);
    doc.DeleteEdge(EdgeBetween(2, 2, 8, 2));
    EXPECT_EQ(doc.BlockAtPoint(3, 5), big);
    EXPECT_EQ(doc.BlockAtPoint(5, 5), island);
    // The open outline (a tree of three edges), the island's outline and the
    // point are all holes of the big region now.
    EXPECT_EQ(HolesOf(big).size(), 3u);
    EXPECT_EQ(VertexAt(3, 3)->pPointBlock->pOwner, big);
    ExpectConsistent();
}

TEST_F(EdgeRemovalTest, RemovingAnAuxiliaryVertexGluesThePiecesBack)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    CModelVertex* v = V(1, 0);
    ASSERT_EQ(doc.m_nEdges, 5);
    v->nFlags |= VF_AUX;
    CModelEdge* tracked = EdgeBetween(1, 0, 2, 0);
    doc.m_pTrackedEdge = tracked;
    doc.RemoveAuxVertex(v);
    EXPECT_EQ(doc.m_nEdges, 4);
    EXPECT_EQ(doc.m_nVertices, 4);
    EXPECT_TRUE(EdgeBetween(0, 0, 2, 0));
    // The tracked edge follows the survivor when its own piece was freed.
    EXPECT_EQ(doc.m_pTrackedEdge, EdgeBetween(0, 0, 2, 0));
    ExpectConsistent();
}

TEST_F(EdgeRemovalTest, AnAuxiliaryVertexWithACutEdgeOrMoreSidesStays)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    CModelVertex* v = V(1, 0);
    Line(1, 0, 1, 2);
    v->nFlags |= VF_AUX;
    doc.RemoveAuxVertex(v);  // three sides leave it
    EXPECT_EQ(doc.m_nVertices, 6);
    CModelVertex* w = VertexAt(0, 2);
    w->nFlags |= VF_AUX;
    EdgeBetween(0, 2, 1, 2)->nFlags |= EF_CUT;
    doc.RemoveAuxVertex(w);  // a cut edge ends there
    EXPECT_EQ(doc.m_nVertices, 6);
}

}  // namespace
