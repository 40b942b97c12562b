// The field at a point: at a mesh node the node's own record, an affine
// field exact anywhere, misses outside the blocks with results, the first
// block in document order on a seam, and the walk from a neighbour's element
// (the hint) giving what a search without it gives, across slits and
// seams, without scanning elements while it stays in one block.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "PictureWorld.h"
#include "postproc/core/Picking.h"

using namespace picturetest;

namespace {

// The square meshed n by n with a field that no triangle reproduces.
Results Curved(int n)
{
    return Results(ProblemElectrostatics, Square(n), [](float x, float y) {
        return std::vector<float>{x * x + 3 * y * y * y, std::sin(3 * x), std::cos(2 * y) + x * y};
    });
}

Results Affine(const TestModel& m)
{
    return Results(ProblemElectrostatics, m,
                   [](float x, float y) { return std::vector<float>{2 * x - 5 * y + 1, -2.0f, 5.0f}; });
}

// Every node of a block with its floats as the block sees them.
std::vector<CResultNode> NodesOf(ShowDoc& doc, CResultBlock& block)
{
    doc.LoadElementGeometry(block);
    std::vector<CResultNode> nodes(doc.m_pBoundaryNodes.begin(),
                                   doc.m_pBoundaryNodes.begin() + std::max<int>(block.boundaryCount, 0));
    nodes.insert(nodes.end(), block.inner.begin(), block.inner.end());
    return nodes;
}

void ClearVisitMarks(CResultBlock& block)
{
    for (CResultMeshEdge& e : block.meshEdges)
        for (CResultMeshSide& h : e.half)
            h.flags &= static_cast<std::uint8_t>(~kHalfVisitMark);
}

bool AnyVisitMark(const CResultBlock& block)
{
    for (const CResultMeshEdge& e : block.meshEdges)
        for (const CResultMeshSide& h : e.half)
            if (h.flags & kHalfVisitMark)
                return true;
    return false;
}

}  // namespace

TEST(LocalValues, AtANodeThePointGetsTheNodesRecord)
{
    Results r = Curved(5);
    ShowDoc& doc = *r.doc;
    CResultBlock& block = *doc.BlockAt(0);
    const std::vector<CResultNode> nodes = NodesOf(doc, block);
    ASSERT_EQ(nodes.size(), 36u);
    for (const CResultNode& n : nodes) {
        doc.m_pCurBlock = &block;
        const CQuantityRecord expected = doc.GetQuantities(n);
        ShowDoc::PointRecord point;
        CQuantityRecord values;
        ASSERT_TRUE(doc.GetValuesAt(values, n.x, n.y, &point)) << n.x << ", " << n.y;
        EXPECT_EQ(point.block, &block);
        for (int i = 0; i < kNodeFloats; ++i)
            EXPECT_NEAR(point.node.f[i], n.f[i], 1e-6 * (1 + std::fabs(n.f[i]))) << n.x << ", " << n.y << " float " << i;
        for (int q = 0; q < 14; ++q)
            EXPECT_NEAR(values[static_cast<std::size_t>(q)], expected[static_cast<std::size_t>(q)],
                        1e-5 * (1 + std::fabs(expected[static_cast<std::size_t>(q)])))
                << n.x << ", " << n.y << " quantity " << q;
    }
}

TEST(LocalValues, AnAffineFieldIsExactAnywhereWithOrWithoutAHint)
{
    Results r = Affine(Square(6));
    ShowDoc& doc = *r.doc;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    ShowDoc::PointRecord last;
    for (int i = 0; i < 400; ++i) {
        const double x = u(random), y = u(random);
        const ShowDoc::PointRecord* hints[] = {nullptr, &last};
        for (const ShowDoc::PointRecord* hint : hints) {
            ShowDoc::PointRecord point;
            CQuantityRecord values;
            ASSERT_TRUE(doc.GetValuesAt(values, x, y, &point, i ? hint : nullptr)) << x << ", " << y;
            EXPECT_NEAR(point.node.f[0], 2 * x - 5 * y + 1, 4e-6);
            EXPECT_NEAR(values[0], 2 * x - 5 * y + 1, 4e-6);      // U
            EXPECT_NEAR(values[1], std::hypot(2.0, 5.0), 1e-5);  // |E|
            EXPECT_NEAR(values[2], -2.0, 1e-6);
            EXPECT_NEAR(values[3], 5.0, 1e-6);
            EXPECT_TRUE(PointInTriangle(point.element, x, y) ||
                        FindElementInBlock(doc, *point.block, x, y) != nullptr);
            if (hint)
                last = point;
        }
    }
}

TEST(LocalValues, APointOutsideTheResultsIsAMissThatChangesNothing)
{
    // Two squares; the right one has no results.
    TestModel m = solvertest::TwoSquares(3);
    m.blocks[1].label = -1;
    std::vector<int> skip = {2, 3};
    for (int e : {1, 2, 3})
        for (int k = 0; k < 2; ++k)
            skip.push_back(m.EdgeNode(e, k));
    for (int i = 0; i < 4; ++i)
        skip.push_back(m.InteriorNode(1, i));
    Results r(ProblemElectrostatics, m,
              [](float x, float y) { return std::vector<float>{2 * x + 3 * y + 1, -2.0f, -3.0f}; }, 0, skip);
    ShowDoc& doc = *r.doc;

    ShowDoc::PointRecord inside;
    ASSERT_TRUE(doc.LocatePoint(0.5, 0.5, inside));
    struct Case {
        const char* what;
        double x, y;
    };
    const Case misses[] = {
        {"in the block without results", 1.5, 0.5},
        {"beyond every block", 3.0, -2.0},
        {"just below the block", 0.5, -1e-4},
        {"not a number", std::nan(""), 0.5},
        {"infinite", INFINITY, 0.5},
    };
    const ShowDoc::PointRecord* hints[] = {nullptr, &inside};
    for (const Case& c : misses)
        for (const ShowDoc::PointRecord* hint : hints) {
            ShowDoc::PointRecord point = inside;
            CQuantityRecord values;
            values.fill(7.0f);
            EXPECT_FALSE(doc.GetValuesAt(values, c.x, c.y, &point, hint)) << c.what;
            for (float v : values)
                ASSERT_EQ(v, FLT_MAX) << c.what;
            EXPECT_EQ(point.element, inside.element) << c.what;
            EXPECT_FALSE(doc.LocatePoint(c.x, c.y, point, nullptr, hint)) << c.what;
            EXPECT_EQ(point.node.f[0], inside.node.f[0]) << c.what;
        }
}

TEST(LocalValues, OnASeamTheFirstBlockInDocumentOrderHoldsThePoint)
{
    TestModel m = solvertest::TwoSquares(4);
    m.blocks[1].label = m.blocks[0].label;  // one material: no second sector record on the seam
    Results r = Affine(m);
    ShowDoc& doc = *r.doc;
    ShowDoc::PointRecord right;
    ASSERT_TRUE(doc.LocatePoint(1.6, 0.4, right));
    ASSERT_EQ(right.block, doc.BlockAt(1));
    for (double y : {0.0, 0.1, 0.37, 0.5, 1.0}) {
        ShowDoc::PointRecord plain, walked;
        ASSERT_TRUE(doc.LocatePoint(1.0, y, plain));
        ASSERT_TRUE(doc.LocatePoint(1.0, y, walked, nullptr, &right));
        EXPECT_EQ(plain.block, doc.BlockAt(0)) << y;
        EXPECT_EQ(walked.block, doc.BlockAt(0)) << y;
        EXPECT_EQ(doc.m_pCurBlock, doc.BlockAt(0));
        // A block given is used as it is.
        ShowDoc::PointRecord given;
        ASSERT_TRUE(doc.LocatePoint(1.0, y, given, doc.BlockAt(1), &right));
        EXPECT_EQ(given.block, doc.BlockAt(1));
        EXPECT_NEAR(given.node.f[0], 2 - 5 * y + 1, 4e-6);
    }
    // A hint from the other block still finds the point where it is.
    ShowDoc::PointRecord left;
    ASSERT_TRUE(doc.LocatePoint(0.3, 0.8, left, nullptr, &right));
    EXPECT_EQ(left.block, doc.BlockAt(0));
    EXPECT_NEAR(left.node.f[0], 0.6 - 4.0 + 1, 4e-6);
    EXPECT_FALSE(doc.LocatePoint(0.3, 0.8, left, doc.BlockAt(1), &right));
}

TEST(LocalValues, AWalkBlockedByASlitEndsInTheSameElementAsASearch)
{
    Results r = Affine(solvertest::SlitSquare());
    ShowDoc& doc = *r.doc;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> left(0.02, 0.98), right(1.02, 1.98), low(0.02, 0.98), any(0.02, 1.98);
    for (int i = 0; i < 100; ++i) {
        // From one side of the slit to the other, below its top.
        ShowDoc::PointRecord from, plain, walked;
        ASSERT_TRUE(doc.LocatePoint(left(random), low(random), from));
        const double x = right(random), y = i % 2 ? low(random) : any(random);
        ASSERT_TRUE(doc.LocatePoint(x, y, plain)) << x << ", " << y;
        ASSERT_TRUE(doc.LocatePoint(x, y, walked, nullptr, &from)) << x << ", " << y;
        EXPECT_EQ(walked.block, plain.block);
        EXPECT_NEAR(walked.node.f[0], plain.node.f[0], 4e-6);
        EXPECT_NEAR(walked.node.f[0], 2 * x - 5 * y + 1, 4e-6);
    }
}

TEST(LocalValues, AGridWalkedWithHintsMatchesTheSearchAndNeverScansWithinABlock)
{
    Results r = Curved(12);
    ShowDoc& doc = *r.doc;
    CResultBlock& block = *doc.BlockAt(0);
    ShowDoc::PointRecord last;
    bool haveLast = false;
    int hits = 0;
    // A grid a little larger than the square, row by row.
    for (int j = 0; j <= 40; ++j)
        for (int i = 0; i <= 40; ++i) {
            const double x = -0.05 + 1.1 * i / 40.0, y = -0.05 + 1.1 * j / 40.0;
            CQuantityRecord plainValues, walkedValues;
            ShowDoc::PointRecord plain, walked;
            const bool inPlain = doc.GetValuesAt(plainValues, x, y, &plain);
            ClearVisitMarks(block);
            const bool inWalked = doc.GetValuesAt(walkedValues, x, y, &walked, haveLast ? &last : nullptr);
            ASSERT_EQ(inPlain, inWalked) << x << ", " << y;
            if (!inWalked)
                continue;
            ++hits;
            // Inside, away from the boundary, a neighbour's element leads there by walking alone.
            if (haveLast && x > 0.0 && x < 1.0 && y > 0.0 && y < 1.0) {
                EXPECT_FALSE(AnyVisitMark(block)) << x << ", " << y;
            }
            for (int q = 0; q < 14; ++q)
                EXPECT_NEAR(walkedValues[static_cast<std::size_t>(q)], plainValues[static_cast<std::size_t>(q)],
                            1e-5 * (1 + std::fabs(plainValues[static_cast<std::size_t>(q)])))
                    << x << ", " << y << " quantity " << q;
            last = walked;
            haveLast = true;
        }
    EXPECT_EQ(hits, 37 * 37);
}
