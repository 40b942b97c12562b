// Picking and triangle geometry: the hit test's priorities, the nearest edge
// with the vertex tangent rule and its tolerance, arcs' sectors and
// rectangles, points on block boundaries, the one triangle that owns a point
// on a shared edge, interpolation that is exact for affine fields, and a
// degenerate triangle that answers a corner value.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PictureWorld.h"
#include "postproc/core/Picking.h"

using namespace picturetest;

namespace {

// Two squares, the right one without results; potential 2x + 3y + 1 on the left.
Results LeftSquareOnly()
{
    TestModel m = solvertest::TwoSquares(3);
    m.blocks[1].label = -1;
    std::vector<int> skip = {2, 3};
    for (int e : {1, 2, 3})
        for (int k = 0; k < 2; ++k)
            skip.push_back(m.EdgeNode(e, k));
    for (int i = 0; i < 4; ++i)
        skip.push_back(m.InteriorNode(1, i));
    return Results(ProblemElectrostatics, m,
                   [](float x, float y) { return std::vector<float>{2 * x + 3 * y + 1, -2.0f, -3.0f}; }, 0, skip);
}

// The square meshed 4 by 4 with the potential 2x - 5y + 1 (field (-2, 5)).
Results Affine4()
{
    return Results(ProblemElectrostatics, Square(4),
                   [](float x, float y) { return std::vector<float>{2 * x - 5 * y + 1, -2.0f, 5.0f}; });
}

// The elements of a block (one half each).
std::vector<CResultMeshSide*> Elements(ShowDoc& doc, CResultBlock& block)
{
    doc.LoadElementGeometry(block);
    std::vector<CResultMeshSide*> elements;
    std::vector<const CResultMeshSide*> seen;
    const std::size_t boundary = static_cast<std::size_t>(block.boundaryCount);
    for (std::size_t i = 0; i < block.meshEdges.size(); ++i)
        for (int h = 0; h < 2; ++h) {
            CResultMeshSide* s = &block.meshEdges[i].half[h];
            if (i < boundary && h == 1)
                continue;  // faces out
            if (std::find(seen.begin(), seen.end(), s) != seen.end())
                continue;
            CResultMeshSide* s1 = NextInElement(s);
            seen.insert(seen.end(), {s, s1, NextInElement(s1)});
            elements.push_back(s);
        }
    return elements;
}

struct HitCase {
    const char* name;
    float x, y;
    int kind;
    int index;         // vertex, edge or block index; -1 none
    float sx, sy;      // the point after snapping
};

const HitCase kHits[] = {
    {"a vertex within twice the tolerance", 0.013f, 0.0f, CHitResult::Vertex, 0, 0.0f, 0.0f},
    {"an edge", 0.5f, 0.004f, CHitResult::Edge, 0, 0.5f, 0.0f},
    {"the seam between the squares", 1.003f, 0.5f, CHitResult::Edge, 6, 1.0f, 0.5f},
    {"inside the block with results", 0.4f, 0.6f, CHitResult::Block, 0, 0.4f, 0.6f},
    // The right square has results on no side but the seam: its crossing
    // count along active edges leaves the point outside.
    {"inside the square without results", 1.5f, 0.5f, CHitResult::None, -1, 1.5f, 0.5f},
    {"near an edge without results", 1.5f, 0.004f, CHitResult::None, -1, 1.5f, 0.004f},
    {"far outside", 3.0f, 3.0f, CHitResult::None, -1, 3.0f, 3.0f},
};

class Hits : public ::testing::TestWithParam<HitCase> {};

}  // namespace

TEST_P(Hits, HitTestPrefersVertexThenEdgeThenBlock)
{
    const HitCase& c = GetParam();
    Results r = LeftSquareOnly();
    ShowDoc& doc = *r.doc;
    CPointF p(c.x, c.y);
    const CHitResult hit = doc.HitTest(p, 0.01, 0.01, true);
    EXPECT_EQ(hit.kind, c.kind);
    switch (c.kind) {
    case CHitResult::Vertex: EXPECT_EQ(hit.AsVertex(), &doc.Vertices()[static_cast<std::size_t>(c.index)]); break;
    case CHitResult::Edge: EXPECT_EQ(hit.AsEdge(), doc.EdgeAt(c.index)); break;
    case CHitResult::Block: EXPECT_EQ(hit.AsBlock(), doc.BlockAt(c.index)); break;
    default: EXPECT_EQ(hit.object, nullptr);
    }
    EXPECT_FLOAT_EQ(p.x, c.sx);
    EXPECT_FLOAT_EQ(p.y, c.sy);
}

INSTANTIATE_TEST_SUITE_P(Picking, Hits, ::testing::ValuesIn(kHits), [](const auto& info) {
    std::string s = info.param.name;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
});

TEST(Picking, PointsOnTheBoundaryOfABlockAreOnIt)
{
    Results r = LeftSquareOnly();
    const CResultBlock& left = *r.doc->BlockAt(0);
    struct Case {
        float x, y;
        int inside;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0}, {0.5f, 1.0f, 0},  // horizontal sides
        {0.0f, 0.5f, 0}, {1.0f, 0.25f, 0}, {0.0f, 0.0f, 0}, {1.0f, 1.0f, 0},
        {0.5f, 0.5f, 1}, {0.999f, 0.001f, 1}, {1.5f, 0.5f, -1}, {-0.1f, 0.5f, -1}, {0.5f, 1.0001f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlockContainsPoint(left, c.x, c.y, r.doc->EdgeCount()), c.inside) << c.x << ", " << c.y;
    EXPECT_NEAR(static_cast<double>(std::fabs(BlockArea(left, r.doc->EdgeCount()))), 1.0, 1e-6);
    EXPECT_EQ(PickBlockAtPoint(*r.doc, 0.5f, 0.0f), r.doc->BlockAt(0));
    EXPECT_EQ(PickBlockAtPoint(*r.doc, 2.5f, 0.5f), nullptr);
}

TEST(Picking, AVertexNearerThanEveryEdgePicksAnEdgeByTheirDirections)
{
    Results r = LeftSquareOnly();
    ShowDoc& doc = *r.doc;
    // Below-left of (0, 0), beyond both edges' ends: the bottom edge (0) is
    // nearer in direction for a point more below than left, the left edge (5) otherwise.
    EXPECT_EQ(PickAtPoint(doc, -0.05, -0.1, 0.0), doc.EdgeAt(0));
    EXPECT_EQ(PickAtPoint(doc, -0.1, -0.05, 0.0), doc.EdgeAt(5));
    EXPECT_EQ(PickAtPoint(doc, -0.05, -0.1, 0.2), doc.EdgeAt(0));
    EXPECT_EQ(PickAtPoint(doc, -0.05, -0.1, 0.05), nullptr);  // beyond the tolerance
    EXPECT_EQ(PickAtPoint(doc, 0.5, 0.01, 0.0), doc.EdgeAt(0));
    EXPECT_EQ(PickAtPoint(doc, 0.97, 0.5, 0.0), doc.EdgeAt(6));
    EXPECT_EQ(PickAtPoint(doc, 50.0, 50.0, 0.0) != nullptr, true);  // tolerance 0 always picks
}

namespace {

// A document of hand-made arcs: each centred at the origin with radius 1,
// counter-clockwise from `from` to `to` (degrees).
struct Arcs {
    ShowDoc doc{ScalarResultsFamily()};
    explicit Arcs(std::vector<std::pair<double, double>> arcs)
    {
        doc.SetEdgeCount(static_cast<int>(arcs.size()));
        doc.SetEdges(std::make_unique<CResultEdge[]>(arcs.size()));
        doc.Vertices().resize(2 * arcs.size());
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            CResultVertex& a = doc.Vertices()[2 * i];
            CResultVertex& b = doc.Vertices()[2 * i + 1];
            const double pi = std::acos(-1.0);
            a.x = static_cast<float>(std::cos(arcs[i].first * pi / 180));
            a.y = static_cast<float>(std::sin(arcs[i].first * pi / 180));
            b.x = static_cast<float>(std::cos(arcs[i].second * pi / 180));
            b.y = static_cast<float>(std::sin(arcs[i].second * pi / 180));
            CResultEdge& e = doc.Edges()[i];
            e.radius = 1.0f;
            e.side[1].end = &a;
            e.side[0].end = &b;
            e.side[0].next = &e.side[0];
            e.side[1].next = &e.side[1];
            a.side = &e.side[0];
            b.side = &e.side[1];
        }
    }
};

}  // namespace

TEST(Picking, ArcsPickWithinTheirSweepOnly)
{
    Arcs quarter({{0.0, 90.0}});
    const CResultEdge& e = quarter.doc.Edges()[0];
    EXPECT_TRUE(ArcSectorContains(e, 0.7, 0.7));
    EXPECT_TRUE(ArcSectorContains(e, 0.3, 0.2));
    EXPECT_FALSE(ArcSectorContains(e, -1.0, 0.0));  // on the circle, outside the sweep
    EXPECT_FALSE(ArcSectorContains(e, 0.7, -0.1));
    const CRect2f r = EdgeBoundingRect(e);
    EXPECT_NEAR(r.x0, 0.0, 1e-6);
    EXPECT_NEAR(r.y0, 0.0, 1e-6);
    EXPECT_NEAR(r.x1, 1.0, 1e-6);
    EXPECT_NEAR(r.y1, 1.0, 1e-6);
    EXPECT_EQ(PickAtPoint(quarter.doc, 0.7071, 0.7071, 0.5), &e);
    EXPECT_EQ(PickAtPoint(quarter.doc, -1.0, 0.0, 0.5), nullptr);  // the arc is no candidate, its ends are far
    EXPECT_EQ(PickAtPoint(quarter.doc, -1.0, 0.0, 0.0), &e);       // but tolerance 0 takes a vertex's edge

    Arcs large({{0.0, 270.0}});  // through the top and the left extremes
    const CRect2f l = EdgeBoundingRect(large.doc.Edges()[0]);
    EXPECT_NEAR(l.x0, -1.0, 1e-6);
    EXPECT_NEAR(l.y0, -1.0, 1e-6);
    EXPECT_NEAR(l.x1, 1.0, 1e-6);
    EXPECT_NEAR(l.y1, 1.0, 1e-6);
    EXPECT_TRUE(ArcSectorContains(large.doc.Edges()[0], -0.5, 0.1));
    EXPECT_FALSE(ArcSectorContains(large.doc.Edges()[0], 0.5, -0.1));
}

TEST(Picking, APointOnASharedEdgeBelongsToExactlyOneTriangle)
{
    Results r = Affine4();
    ShowDoc& doc = *r.doc;
    CResultBlock& block = *doc.BlockAt(0);
    const std::vector<CResultMeshSide*> elements = Elements(doc, block);
    ASSERT_EQ(elements.size(), 32u);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(0.01, 0.99);
    std::vector<CPointD> points;
    for (int i = 0; i < 200; ++i)
        points.push_back({u(random), u(random)});
    // On the grid's lines, between nodes.
    for (double t : {0.1, 0.3, 0.6, 0.9}) {
        points.push_back({0.25, t});
        points.push_back({0.5, t});
        points.push_back({t, 0.75});
    }
    for (const CPointD& p : points) {
        int owners = 0;
        for (const CResultMeshSide* e : elements)
            owners += PointInTriangle(e, p.x, p.y);
        EXPECT_EQ(owners, 1) << p.x << ", " << p.y;
    }
}

TEST(Picking, InterpolationIsExactForAffineFields)
{
    Results r = Affine4();
    ShowDoc& doc = *r.doc;
    CResultBlock& block = *doc.BlockAt(0);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 300; ++i) {
        const double x = u(random), y = u(random);
        CResultMeshSide* e = FindElementInBlock(doc, block, x, y);
        ASSERT_NE(e, nullptr) << x << ", " << y;
        const CResultNode n = InterpolateInTriangle(e, x, y);
        EXPECT_NEAR(n.f[0], 2 * x - 5 * y + 1, 2e-6);
        EXPECT_NEAR(n.f[1], -2.0, 1e-6);
        EXPECT_NEAR(n.f[2], 5.0, 1e-6);
        EXPECT_EQ(InterpolateGradientInTriangle(e, x, y).y, n.f[2]);
    }
    EXPECT_EQ(FindElementInBlock(doc, block, 1.5, 0.5), nullptr);

    // Corner values, sorted.
    CResultMeshSide* e = FindElementInBlock(doc, block, 0.3, 0.3);
    std::array<CTriangleCorner, 3> c = TriangleCornerValues(doc, doc.EvaluationIn(&block), e, 0);
    SortTriangleByValue(c.data());
    EXPECT_LE(c[0].value, c[1].value);
    EXPECT_LE(c[1].value, c[2].value);
    for (const CTriangleCorner& k : c)
        EXPECT_NEAR(k.value, 2 * k.x - 5 * k.y + 1, 1e-5);
}

TEST(Picking, ADegenerateTriangleGivesACornerValueNotNaN)
{
    // Three collinear nodes joined as one element.
    CResultNode a, b, c;
    a.x = 0; a.y = 0; a.f[0] = 1;
    b.x = 1; b.y = 1; b.f[0] = 2;
    c.x = 2; c.y = 2; c.f[0] = 3;
    CResultMeshEdge e[3];
    e[0].half[0].end = &b; e[0].half[1].end = &a;
    e[1].half[0].end = &c; e[1].half[1].end = &b;
    e[2].half[0].end = &a; e[2].half[1].end = &c;
    e[0].half[1].next = &e[1].half[0];
    e[1].half[1].next = &e[2].half[0];
    e[2].half[1].next = &e[0].half[0];
    const CResultNode n = InterpolateInTriangle(&e[0].half[0], 0.5, 0.5);
    EXPECT_EQ(n.f[0], 2.0f);  // the element's first corner, b
    EXPECT_FALSE(PointInTriangle(&e[0].half[0], 0.5, 0.7));
}

TEST(Picking, AMergedEdgeRunsThroughAuxiliaryVertices)
{
    // A -> M -> B with M auxiliary: one edge for the contour.
    ShowDoc doc(ScalarResultsFamily());
    doc.SetEdgeCount(2);
    doc.SetEdges(std::make_unique<CResultEdge[]>(2));
    doc.Vertices().resize(3);
    CResultVertex& a = doc.Vertices()[0];
    CResultVertex& mid = doc.Vertices()[1];
    CResultVertex& b = doc.Vertices()[2];
    a.x = 0; mid.x = 1; b.x = 2;
    mid.flags = CResultVertex::Auxiliary;
    CResultEdge& e0 = doc.Edges()[0];
    CResultEdge& e1 = doc.Edges()[1];
    e0.side[1].end = &a;
    e0.side[0].end = &mid;
    e1.side[1].end = &mid;
    e1.side[0].end = &b;
    e0.side[0].next = &e0.side[0];        // round A
    e0.side[1].next = &e1.side[0];        // round M
    e1.side[0].next = &e0.side[1];
    e1.side[1].next = &e1.side[1];        // round B
    a.side = &e0.side[0];
    mid.side = &e0.side[1];
    b.side = &e1.side[1];
    for (const CResultEdge* e : {&e0, &e1}) {
        const CMergedEdge m = MergedEdge(*e, doc.EdgeCount());
        EXPECT_EQ(m.end[0], &b);
        EXPECT_EQ(m.end[1], &a);
        EXPECT_EQ(m.back[0], &e0.side[0]);  // leaves A along the chain
        EXPECT_EQ(m.back[1], &e1.side[1]);  // leaves B back along the chain
    }
    // Straight edges: tangents point along the side, curvature 0.
    const CEdgeDirection d = EdgeDirectionAt(&e0.side[1], &mid);
    EXPECT_EQ(d.dx, -1.0);
    EXPECT_EQ(d.dy, 0.0);
    EXPECT_EQ(d.curvature, 0.0);
}

namespace {

// Hand-made squares without results, each a ring of four active straight
// edges counter-clockwise; block i owned by block owner[i] (-1: none); a
// last block without boundary stands for the outside.
struct Squares {
    ShowDoc doc{ScalarResultsFamily()};
    Squares(const std::vector<std::array<float, 3>>& squares, const std::vector<int>& owner)
    {
        const std::size_t n = squares.size();
        doc.SetEdgeCount(static_cast<int>(4 * n));
        doc.SetEdges(std::make_unique<CResultEdge[]>(4 * n));
        doc.Vertices().resize(4 * n);
        doc.SetBlockCount(static_cast<int>(n + 1));
        doc.SetBlocks(std::make_unique<CResultBlock[]>(n + 1));
        doc.SetOuterBlock(doc.BlockAt(static_cast<int>(n)));
        for (std::size_t i = 0; i < n; ++i) {
            const auto [x0, y0, size] = squares[i];
            const float xs[4] = {x0, x0 + size, x0 + size, x0}, ys[4] = {y0, y0, y0 + size, y0 + size};
            for (std::size_t k = 0; k < 4; ++k) {
                CResultVertex& v = doc.Vertices()[4 * i + k];
                v.x = xs[k];
                v.y = ys[k];
                v.flags = CResultVertex::Active;
            }
            for (std::size_t k = 0; k < 4; ++k) {
                CResultEdge& e = doc.Edges()[4 * i + k];
                e.flags = CResultEdge::Active;
                e.side[1].end = &doc.Vertices()[4 * i + k];
                e.side[0].end = &doc.Vertices()[4 * i + (k + 1) % 4];
                e.side[1].next = &doc.Edges()[4 * i + (k + 1) % 4].side[0];  // round the corner it leaves
                e.side[0].next = &doc.Edges()[4 * i + (k + 3) % 4].side[1];
                doc.Vertices()[4 * i + k].side = &e.side[0];
            }
            CResultBlock& b = *doc.BlockAt(static_cast<int>(i));
            b.start = &doc.Edges()[4 * i].side[0];
            b.owner = owner[i] >= 0 ? doc.BlockAt(owner[i]) : nullptr;
        }
    }
};

}  // namespace

TEST(Picking, InsideHolesTheSmallestHoleIsPicked)
{
    // A region without results (block 0) with two holes, one inside the other's area.
    Squares s({{0, 0, 10}, {1, 1, 8}, {2, 2, 2}}, {-1, 0, 0});
    ShowDoc& doc = s.doc;
    EXPECT_EQ(PickBlockAtPoint(doc, 3, 3), doc.BlockAt(2));
    EXPECT_EQ(PickBlockAtPoint(doc, 6, 6), doc.BlockAt(1));
    EXPECT_EQ(PickBlockAtPoint(doc, 0.5, 0.5), doc.BlockAt(0));
    EXPECT_EQ(PickBlockAtPoint(doc, 11, 5), nullptr);
    EXPECT_EQ(BlockContainsPoint(*doc.BlockAt(2), 3, 2, doc.EdgeCount()), 0);  // on its lower side
    EXPECT_NEAR(static_cast<double>(BlockArea(*doc.BlockAt(1), doc.EdgeCount())), 64.0, 1e-9);
    // The hit test takes the region that owns no other, not its holes.
    CPointF p(3.0f, 3.5f);
    EXPECT_EQ(doc.HitTest(p, 0.01, 0.01, false).AsBlock(), doc.BlockAt(0));
    // A hole whose edges are all without results never holds a point.
    for (int i = 4; i < 8; ++i)
        doc.EdgeAt(i)->flags = 0;
    EXPECT_EQ(BlockContainsPoint(*doc.BlockAt(1), 6, 6, doc.EdgeCount()), -1);
    EXPECT_EQ(PickBlockAtPoint(doc, 6, 6), doc.BlockAt(0));
}
