// Picking and inserting: the kernel keeps a consistent subdivision whatever is drawn.
#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/model/ModelTestSupport.h"

using namespace modeltest;

namespace {

using GeometryKernelTest = ModelTest;

int CountFlagged(const std::vector<CModelVertex*>& vs, unsigned flag)
{
    return static_cast<int>(std::count_if(vs.begin(), vs.end(), [&](auto* v) { return v->nFlags & flag; }));
}

TEST_F(GeometryKernelTest, NewModelHasOnlyTheOuterBlock)
{
    EXPECT_EQ(doc.m_nBlocks, 1);
    EXPECT_EQ(doc.m_nVertices + doc.m_nEdges + doc.m_nLabels, 0);
    ASSERT_TRUE(doc.m_pOuterBlock);
    EXPECT_EQ(doc.m_pOuterBlock->pStart, nullptr);
    EXPECT_EQ(doc.m_pOuterBlock->nLabel, -1);
    EXPECT_EQ(doc.BlockAtPoint(5, 5), doc.m_pOuterBlock);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, AddVertexReusesAVertexCloserThanTwiceTheTolerance)
{
    CModelVertex* a = V(0, 0);
    EXPECT_EQ(doc.AddVertex(static_cast<float>(1.5 * kTol), 0, kTol), a);
    CModelVertex* b = doc.AddVertex(static_cast<float>(2 * kTol), 0, kTol);
    EXPECT_NE(b, a);
    EXPECT_EQ(doc.m_nVertices, 2);
    // Each isolated vertex has a point block, a hole of the outer block.
    for (CModelVertex* v : {a, b}) {
        ASSERT_TRUE(v->nFlags & VF_POINT);
        EXPECT_EQ(v->pPointBlock->pOwner, doc.m_pOuterBlock);
        EXPECT_EQ(v->pPointBlock->nFlags & (BF_POINT | BF_DEGENERATE), BF_POINT | BF_DEGENERATE);
    }
    EXPECT_FALSE(CountFlagged(Vertices(), VF_NEW));
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, AddVertexOnAnEdgeSplitsItAndInterpolatesTheSpacing)
{
    const int label = AddLabel("iron");
    Line(0, 0, 4, 0);
    CModelEdge* e = Edges()[0];
    e->nLabel = static_cast<std::int16_t>(label);
    VertexAt(0, 0)->fSpacing = 1.0f;
    VertexAt(4, 0)->fSpacing = 3.0f;
    CModelVertex* v = doc.AddVertex(1, static_cast<float>(0.5 * kTol), kTol);
    // Moved exactly onto the segment.
    EXPECT_EQ(v->x, 1.0f);
    EXPECT_EQ(v->y, 0.0f);
    EXPECT_FALSE(v->nFlags & (VF_POINT | VF_NEW));
    ASSERT_EQ(doc.m_nEdges, 2);
    for (CModelEdge* piece : Edges())
        EXPECT_EQ(piece->nLabel, label);
    EXPECT_TRUE(EdgeBetween(0, 0, 1, 0));
    EXPECT_TRUE(EdgeBetween(1, 0, 4, 0));
    // Linear along the edge: 1 + (3 - 1) / 4.
    EXPECT_FLOAT_EQ(v->fSpacing, 1.5f);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, AddVertexInsideARegionMakesAPointBlockAndRemovesTheRegionsMesh)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    CModelBlock* region = Regions()[0];
    region->nFlags |= BF_MESHED;
    CModelVertex* v = V(1, 1);
    ASSERT_TRUE(v->nFlags & VF_POINT);
    CModelBlock* pb = v->pPointBlock;
    EXPECT_EQ(pb->pOwner, region);
    EXPECT_EQ(HolesOf(region), std::vector<CModelBlock*>{pb});
    EXPECT_FALSE(region->nFlags & BF_MESHED);
    EXPECT_EQ(doc.BlockAtPoint(1, 1), region);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, AnEdgeToItselfAddsNothing)
{
    CModelVertex* a = V(1, 1);
    doc.AddEdge(a, a, 0.0, kTol);
    EXPECT_EQ(doc.m_nEdges, 0);
    EXPECT_TRUE(a->nFlags & VF_POINT);
    ExpectConsistent();
}

// A line reaching a billion units raises the model's coincidence tolerance
// above a thousand: edges whose ends lie closer than twice it are left out
// (they used to be added, and the next one broke the side rings), in either
// order of drawing the model stays consistent.
TEST_F(GeometryKernelTest, EdgesShorterThanTheModelsPrecisionAreLeftOut)
{
    struct Segment {
        float ax, ay, bx, by;
        double angle;
    };
    const Segment far = {0, 0, 1.05565555e9f, 90, 0};
    const std::vector<Segment> small = {{0, 0, 10, 10, 0},         {0, 0, 1, 0, 0},
                                        {1, 0, 1, 1, 1.85459044},  {0.7f, 0.5f, 0.3f, 0.5f, kPi},
                                        {0.7f, 0.5f, 0.3f, 0.5f, -kPi}};
    for (const bool farFirst : {true, false}) {
        SCOPED_TRACE(farFirst ? "far line first" : "far line last");
        CModelDoc d;
        d.SetAutoDelete(false);
        d.OnNewDocument();
        auto add = [&](const Segment& s) {
            CModelVertex* b = d.AddVertex(s.bx, s.by, kTol);
            CModelVertex* a = d.AddVertex(s.ax, s.ay, kTol);
            d.AddEdge(a, b, s.angle, kTol);
            EXPECT_EQ(CheckModelInvariants(d), "");
        };
        if (farFirst)
            add(far);
        for (const Segment& s : small)
            add(s);
        if (!farFirst)
            add(far);
        // Drawn before the far line, the small figures stay (the line only
        // passes them); drawn after it, none of them goes in: what remains
        // is the far line, split where the vertex (1, 0) lies on it.
        if (farFirst)
            EXPECT_LE(d.m_nEdges, 2);
        else
            EXPECT_GT(d.m_nEdges, 5);
    }
}

TEST_F(GeometryKernelTest, ANegativeAngleRunsTheArcTheOtherWay)
{
    CModelVertex* a = V(1, 0);
    CModelVertex* b = V(0, 1);
    doc.AddEdge(a, b, -kPi / 2, kTol);
    ASSERT_EQ(doc.m_nEdges, 1);
    CModelEdge* e = Edges()[0];
    // The quarter arc counter-clockwise from b to a: centre (1, 1).
    EXPECT_EQ(StartVertex(e), b);
    EXPECT_EQ(EndVertex(e), a);
    EXPECT_NEAR(e->cx, 1.0, 1e-6);
    EXPECT_NEAR(e->cy, 1.0, 1e-6);
    EXPECT_NEAR(EdgeArcAngle(e), kPi / 2, 1e-6);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, PointVerticesJoinedByAnEdgeMakeOneDegenerateBlock)
{
    V(0, 0);
    V(1, 0);
    ASSERT_EQ(doc.m_nBlocks, 3);
    Line(0, 0, 1, 0);
    ASSERT_EQ(doc.m_nBlocks, 2);
    CModelBlock* piece = HolesOf(doc.m_pOuterBlock).at(0);
    EXPECT_EQ(piece->nFlags & (BF_POINT | BF_DEGENERATE), BF_DEGENERATE);
    EXPECT_EQ(piece->pOwner, doc.m_pOuterBlock);
    EXPECT_EQ(ContourArea(piece), 0.0);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, ADiagonalSplitsASquareIntoTwoRegionsWithItsLabel)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    const int label = AddLabel("air");
    Regions()[0]->nLabel = static_cast<std::int16_t>(label);
    Line(0, 0, 1, 1);
    auto regions = Regions();
    ASSERT_EQ(regions.size(), 2u);
    for (CModelBlock* r : regions) {
        EXPECT_EQ(r->nLabel, label);
        EXPECT_NEAR(ContourArea(r), 0.5, 1e-12);  // counter-clockwise
    }
    EXPECT_NE(doc.BlockAtPoint(0.8f, 0.2f), doc.BlockAtPoint(0.2f, 0.8f));
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, AnEdgeCrossingTwoEdgesAddsTwoVerticesAndFiveEdges)
{
    Line(1, 0, 1, 2);
    Line(2, 0, 2, 2);
    CModelVertex* a = V(0, 1);
    CModelVertex* b = V(3, 1);
    const int vertices = doc.m_nVertices;
    const int edges = doc.m_nEdges;
    doc.AddEdge(a, b, 0.0, kTol);
    EXPECT_EQ(doc.m_nVertices, vertices + 2);
    EXPECT_EQ(doc.m_nEdges, edges + 5);
    EXPECT_TRUE(VertexAt(1, 1));
    EXPECT_TRUE(VertexAt(2, 1));
    EXPECT_TRUE(EdgeBetween(1, 1, 2, 1));
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, AnEdgeIsSplitAtVerticesItPassesWithinTheShrinkingTolerance)
{
    CModelVertex* near = V(1, static_cast<float>(0.5 * kTol));
    // 0.8 tol from the chord but 5.4 tol from its end: the tolerance shrinks
    // to a tenth of that, so the edge passes it by.
    CModelVertex* nearEnd = V(static_cast<float>(5 * kTol), static_cast<float>(0.8 * kTol));
    Line(0, 0, 2, 0);
    EXPECT_EQ(doc.m_nEdges, 2);
    EXPECT_FALSE(near->nFlags & VF_POINT);
    EXPECT_TRUE(nearEnd->nFlags & VF_POINT);
    EXPECT_EQ(CheckModelInvariants(doc), "");
}

struct DuplicateCase {
    const char* name;
    double first;            // angle of the first edge from A to B
    bool secondReversed;     // the second is drawn from B to A
    double second;
    int edges;               // edges in the model afterwards
};

class DuplicateEdgeTest : public testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateEdgeTest, CoincidingEdgesAreMatchedNotAdded)
{
    const DuplicateCase& c = GetParam();
    Drawing d;
    CModelVertex* a = d.V(0, 0);
    CModelVertex* b = d.V(1, 0);
    d.doc.AddEdge(a, b, c.first, Drawing::kTol);
    for (CModelEdge* e : d.Edges())
        e->nFlags &= ~EF_MATCHED;
    if (c.secondReversed)
        d.doc.AddEdge(b, a, c.second, Drawing::kTol);
    else
        d.doc.AddEdge(a, b, c.second, Drawing::kTol);
    EXPECT_EQ(d.doc.m_nEdges, c.edges);
    if (c.edges == 1) {
        EXPECT_TRUE(d.Edges()[0]->nFlags & EF_MATCHED);
    }
    EXPECT_EQ(CheckModelInvariants(d.doc), "");
}

// Angles: an arc of angle t over a unit chord bulges by about t / 8; below
// half the tolerance of 1e-3 it counts as the chord.
INSTANTIATE_TEST_SUITE_P(
    Cases, DuplicateEdgeTest,
    testing::Values(DuplicateCase{"same line", 0, false, 0, 1}, DuplicateCase{"line reversed", 0, true, 0, 1},
                    DuplicateCase{"same arc", 1.0, false, 1.0, 1},
                    DuplicateCase{"same arc drawn backwards", 1.0, true, -1.0, 1},
                    DuplicateCase{"arc bulging the other way", 1.0, true, 1.0, 2},
                    DuplicateCase{"nearly straight arcs bulging opposite ways", 1e-4, true, 1e-4, 1},
                    DuplicateCase{"nearly straight arc over a line", 0, false, 1e-4, 1},
                    DuplicateCase{"line under a nearly straight arc", 1e-4, false, 0, 1},
                    DuplicateCase{"line and a real arc", 0, false, 0.1, 2},
                    DuplicateCase{"arcs of different bulge", 1.0, false, 2.0, 2}),
    [](const testing::TestParamInfo<DuplicateCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(GeometryKernelTest, NestedSquaresMakeAHoleThatAJoiningEdgeRemoves)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    ASSERT_EQ(CheckModelInvariants(doc), "");
    CModelBlock* outerRegion = doc.BlockAtPoint(0.5f, 0.5f);
    CModelBlock* innerRegion = doc.BlockAtPoint(2, 2);
    ASSERT_NE(outerRegion, innerRegion);
    auto holes = HolesOf(outerRegion);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_NEAR(ContourArea(holes[0]), -4.0, 1e-12);
    EXPECT_NEAR(ContourArea(outerRegion), 16.0, 1e-12);
    const int blocks = doc.m_nBlocks;
    Line(0, 0, 1, 1);
    EXPECT_EQ(doc.m_nBlocks, blocks - 1);
    EXPECT_TRUE(HolesOf(outerRegion).empty());
    EXPECT_EQ(doc.BlockAtPoint(0.5f, 0.2f), outerRegion);
    EXPECT_EQ(doc.BlockAtPoint(2, 2), innerRegion);
    // The joined contour runs round the ring, along both sides of the bridge.
    EXPECT_NEAR(ContourArea(outerRegion), 12.0, 1e-12);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, AnEdgeOutsideAnIslandMakesARegionWithTheSurroundingLabel)
{
    const int air = AddLabel("air");
    const int iron = AddLabel("iron");
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Polygon({{4, 4}, {6, 4}, {6, 6}, {4, 6}});
    CModelBlock* surround = doc.BlockAtPoint(1, 1);
    CModelBlock* island = doc.BlockAtPoint(5, 5);
    surround->nLabel = static_cast<std::int16_t>(air);
    island->nLabel = static_cast<std::int16_t>(iron);
    // An arc from (6, 4) to (6, 6) bulging away from the island.
    Arc(6, 4, 6, 6, kPi / 2);
    CModelBlock* pocket = doc.BlockAtPoint(6.2f, 5);
    EXPECT_NE(pocket, surround);
    EXPECT_NE(pocket, island);
    EXPECT_EQ(pocket->pOwner, nullptr);
    EXPECT_EQ(pocket->nLabel, air);
    EXPECT_EQ(island->nLabel, iron);
    EXPECT_EQ(doc.BlockAtPoint(1, 1), surround);
    EXPECT_EQ(HolesOf(surround).size(), 1u);
    EXPECT_NEAR(ContourArea(pocket), kPi / 2 - 1, 1e-5);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, ANewRegionAdoptsTheHolesItEncloses)
{
    // A U-shaped outline closed by a last edge: the point and the small
    // square inside the U belong to the new region, the one outside does not.
    Polygon({{0, 0}, {1, 0}, {1, 5}, {4, 5}, {4, 0}, {5, 0}, {5, 6}, {0, 6}});
    CModelBlock* inside = V(2.5f, 2)->pPointBlock;
    CModelBlock* outside = V(2.5f, -2)->pPointBlock;
    Polygon({{2, 3}, {3, 3}, {3, 4}, {2, 4}});
    EXPECT_EQ(inside->pOwner, doc.m_pOuterBlock);
    Line(1, 0, 4, 0);
    CModelBlock* region = doc.BlockAtPoint(2.5f, 1);
    ASSERT_NE(region, doc.m_pOuterBlock);
    EXPECT_EQ(inside->pOwner, region);
    EXPECT_EQ(outside->pOwner, doc.m_pOuterBlock);
    EXPECT_EQ(HolesOf(region).size(), 2u);
    EXPECT_EQ(doc.BlockAtPoint(2.5f, 3.5f)->pOwner, nullptr);
    ExpectConsistent();
}

TEST_F(GeometryKernelTest, PickingVerticesAndEdges)
{
    Line(0, 0, 1, 0);
    Line(0, 0, 0, 1);
    CModelVertex* o = VertexAt(0, 0);
    EXPECT_EQ(doc.VertexAtPoint(0.0005f, 0.0005f, kTol), o);
    EXPECT_EQ(doc.VertexAtPoint(0.0009f, 0.0009f, kTol), nullptr);  // in the square, beyond the circle
    EXPECT_EQ(doc.VertexAtPoint(0.6f, 0.5f, 0), VertexAt(1, 0));      // no limit with tol 0
    // Equal distances: the first in storage order.
    EXPECT_EQ(doc.VertexAtPoint(0.5f, 0.5f, 0), VertexAt(1, 0));
    CModelEdge* horizontal = EdgeBetween(0, 0, 1, 0);
    CModelEdge* vertical = EdgeBetween(0, 0, 0, 1);
    EXPECT_EQ(doc.EdgeAtPoint(0.5f, 0.0005f, kTol), horizontal);
    EXPECT_EQ(doc.EdgeAtPoint(0.5f, 0.01f, kTol), nullptr);
    EXPECT_EQ(doc.EdgeAtPoint(0.5f, 0.01f, 0), horizontal);
    // Behind the corner the edge that the point faces more closely.
    EXPECT_EQ(doc.EdgeAtPoint(-0.1f, -0.01f, 0), vertical);
    EXPECT_EQ(doc.EdgeAtPoint(-0.01f, -0.1f, 0), horizontal);
    horizontal->nFlags |= EF_SELECTED;
    EXPECT_EQ(doc.IsSelectedAtPoint(0.5f, 0.0005f, kTol), 1);
    EXPECT_EQ(doc.IsSelectedAtPoint(0.0005f, 0.5f, kTol), 0);
}

TEST_F(GeometryKernelTest, ArcsCrossingLinesAndArcs)
{
    Circle(0, 0, 1, 2);
    Line(-2, 0.5f, 2, 0.5f);
    Arc(1, -1, 1, 1, kPi / 2);  // round (0, 0) at radius sqrt 2, through the line too
    Line(1.2f, -2, 1.2f, 2);    // cuts a lens off that arc, across the line
    EXPECT_EQ(CheckModelInvariants(doc), "");
    EXPECT_EQ(CheckModelGeometry(doc), "");
    for (auto [x, y] : {std::pair{0.8660254f, 0.5f}, {-0.8660254f, 0.5f}, {1.3228757f, 0.5f}, {1.2f, 0.5f},
                        {1.2f, 0.7483315f}, {1.2f, -0.7483315f}})
        EXPECT_TRUE(doc.VertexAtPoint(x, y, 1e-5)) << x << ", " << y;
    // Two pieces of the disc, two of the lens.
    EXPECT_EQ(Regions().size(), 4u);
}

// A grid of squares drawn line by line crossing each other, then labelled
// checks: every cell is a region of area 1.
TEST_F(GeometryKernelTest, CrossingLinesMakeAGridOfCells)
{
    const int n = 5;
    for (int i = 0; i <= n; ++i) {
        Line(static_cast<float>(i), 0, static_cast<float>(i), n);
        Line(0, static_cast<float>(i), n, static_cast<float>(i));
    }
    EXPECT_EQ(doc.m_nVertices, (n + 1) * (n + 1));
    EXPECT_EQ(doc.m_nEdges, 2 * n * (n + 1));
    auto regions = Regions();
    ASSERT_EQ(regions.size(), static_cast<size_t>(n * n));
    for (CModelBlock* r : regions)
        EXPECT_NEAR(ContourArea(r), 1.0, 1e-12);
    ExpectConsistent();
}

}  // namespace
