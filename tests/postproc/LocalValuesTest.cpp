// The field at a point: at a mesh node the node's own record, an affine
// field exact anywhere, misses outside the blocks with results, the first
// block in document order on a seam, and the walk from a neighbour's element
// (the hint) giving what a search without it gives, across slits and
// seams, without scanning elements while it stays in one block.  The values
// tree: typed coordinate pairs, polar points, the trees of the families,
// the texts at a point and after a miss.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "PictureWorld.h"
#include "foundation/MarkupText.h"
#include "postproc/core/LocalValues.h"
#include "postproc/core/Picking.h"
#include "resources/ids/ValuesIds.h"

using namespace picturetest;

namespace {

// The square meshed n by n with a field that no triangle reproduces.
Results Curved(int n)
{
    // The two vector floats are not the gradient of the first one. That does no harm, since the
    // tests using this field compare interpolated values with each other or with the nodes, not
    // with a physical law.
    return Results(ProblemElectrostatics, Square(n), [](float x, float y) {
        return std::vector<float>{x * x + 3 * y * y * y, std::sin(3 * x), std::cos(2 * y) + x * y};
    });
}

Results Affine(const TestModel& m)
{
    // The vector (-2, 5) is minus the gradient of the potential. Linear interpolation reproduces
    // an affine field in any triangle, so tests can compare with the formula 2x - 5y + 1 whichever
    // element was chosen.
    return Results(ProblemElectrostatics, m,
                   [](float x, float y) { return std::vector<float>{2 * x - 5 * y + 1, -2.0f, 5.0f}; });
}

// Every node of a block with its floats as the block sees them.
std::vector<CResultNode> NodesOf(ShowDoc& doc, CResultBlock& block)
{
    // Has to come before BoundaryNodes is read: the boundary nodes are kept by the document for
    // the block loaded last, while the inner nodes belong to the block itself. The result is a
    // copy, so later lookups cannot change it.
    doc.LoadElementGeometry(block);
    // A negative boundaryCount is taken as no boundary nodes, which keeps the end of the range
    // from falling before its start.
    std::vector<CResultNode> nodes(doc.BoundaryNodes().begin(),
                                   doc.BoundaryNodes().begin() + std::max<int>(block.boundaryCount, 0));
    nodes.insert(nodes.end(), block.inner.begin(), block.inner.end());
    return nodes;
}

// Clears only the visit bit of each mesh half and keeps its other flags. A test calls this just
// before a lookup, so that a mark found afterwards must come from that lookup.
void ClearVisitMarks(CResultBlock& block)
{
    for (CResultMeshEdge& e : block.meshEdges)
        for (CResultMeshSide& h : e.half)
            h.flags &= static_cast<std::uint8_t>(~kHalfVisitMark);
}

// A mark left on a mesh half is the trace of a search through the elements. No mark after
// ClearVisitMarks and a lookup means that the point was reached without such a scan.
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
    // Five divisions give 6 * 6 = 36 nodes: 20 on the boundary and 16 inside. The count guards
    // against a list that silently lacks one of the two groups.
    ASSERT_EQ(nodes.size(), 36u);
    for (const CResultNode& n : nodes) {
        // The expected record is evaluated straight from the node, without locating anything.
        // Nodes are shared by several triangles, so the lookup may pick any of them and must still
        // give these numbers.
        const CQuantityRecord expected = doc.GetQuantities(doc.EvaluationIn(&block), n);
        ShowDoc::PointRecord point;
        CQuantityRecord values;
        ASSERT_TRUE(doc.GetValuesAt(values, n.x, n.y, &point)) << n.x << ", " << n.y;
        EXPECT_EQ(point.block, &block);
        // The raw floats are compared first and the derived quantities after them, so a failure
        // tells whether the interpolation or the evaluation is off. The tolerance is absolute near
        // zero and relative for large values.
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
    // The fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    ShowDoc::PointRecord last;
    for (int i = 0; i < 400; ++i) {
        const double x = u(random), y = u(random);
        const ShowDoc::PointRecord* hints[] = {nullptr, &last};
        for (const ShowDoc::PointRecord* hint : hints) {
            ShowDoc::PointRecord point;
            CQuantityRecord values;
            // In the first round `last` has not been filled yet, so both passes search without a
            // hint. The second pass still stores its result, and from then on the hint is the
            // previous random point, often far from the new one.
            ASSERT_TRUE(doc.GetValuesAt(values, x, y, &point, i ? hint : nullptr)) << x << ", " << y;
            EXPECT_NEAR(point.node.f[0], 2 * x - 5 * y + 1, 4e-6);
            EXPECT_NEAR(values[0], 2 * x - 5 * y + 1, 4e-6);      // U
            EXPECT_NEAR(values[1], std::hypot(2.0, 5.0), 1e-5);  // |E|
            EXPECT_NEAR(values[2], -2.0, 1e-6);
            EXPECT_NEAR(values[3], 5.0, 1e-6);
            // The returned triangle should hold the point. For a point on an edge rounding may put
            // it just outside, and then it is enough that the block has some element containing
            // it.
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
    // Lists the nodes that get no results. The right square has 16 nodes and shares the 4 on the
    // seam with the left one, which leaves 12: two corners, two nodes inside each of three edges
    // and four interior nodes.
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
    // This record serves twice below: as the hint, and as the earlier content of `point` that a
    // miss has to leave alone.
    ASSERT_TRUE(doc.LocatePoint(0.5, 0.5, inside));
    struct Case {
        const char* what;
        double x, y;
    };
    // The list covers a block that exists but has no results, places outside all blocks, and
    // coordinates that are no numbers at all. NaN compares false with everything, so a range check
    // that only looks for "too small" or "too large" would let it through.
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
            // The values start at 7 so that the check for FLT_MAX proves they were written. On a
            // miss the record of values is reset to FLT_MAX, while the point record keeps its
            // former element and floats.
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
    // The hint lies in the second block, which makes it tempting for a walk to stop there when it
    // reaches the seam.
    ASSERT_TRUE(doc.LocatePoint(1.6, 0.4, right));
    ASSERT_EQ(right.block, doc.BlockAt(1));
    // The heights take in both ends of the seam, a mesh node at 0.5 and two points between nodes.
    for (double y : {0.0, 0.1, 0.37, 0.5, 1.0}) {
        ShowDoc::PointRecord plain, walked;
        ASSERT_TRUE(doc.LocatePoint(1.0, y, plain));
        ASSERT_TRUE(doc.LocatePoint(1.0, y, walked, nullptr, &right));
        EXPECT_EQ(plain.block, doc.BlockAt(0)) << y;
        EXPECT_EQ(walked.block, doc.BlockAt(0)) << y;
        // The lookup also leaves the document with the found block as its current one.
        EXPECT_EQ(doc.CurrentBlock(), doc.BlockAt(0));
        // A block given is used as it is.
        ShowDoc::PointRecord given;
        // Naming the block overrides the document order: the same seam point is now found in the
        // second block, with the same value because the field is continuous across the seam.
        ASSERT_TRUE(doc.LocatePoint(1.0, y, given, doc.BlockAt(1), &right));
        EXPECT_EQ(given.block, doc.BlockAt(1));
        EXPECT_NEAR(given.node.f[0], 2 - 5 * y + 1, 4e-6);
    }
    // A hint from the other block still finds the point where it is.
    ShowDoc::PointRecord left;
    ASSERT_TRUE(doc.LocatePoint(0.3, 0.8, left, nullptr, &right));
    EXPECT_EQ(left.block, doc.BlockAt(0));
    // 2 * 0.3 - 5 * 0.8 + 1 = -2.4.
    EXPECT_NEAR(left.node.f[0], 0.6 - 4.0 + 1, 4e-6);
    // With a block named there is no fallback to the others, so a point of the first block is a
    // miss in the second.
    EXPECT_FALSE(doc.LocatePoint(0.3, 0.8, left, doc.BlockAt(1), &right));
}

TEST(LocalValues, AWalkBlockedByASlitEndsInTheSameElementAsASearch)
{
    Results r = Affine(solvertest::SlitSquare());
    ShowDoc& doc = *r.doc;
    std::mt19937 random(3);
    // The ranges stay 0.02 away from the slit at x = 1 and from the outer sides, so no point falls
    // on a boundary where two answers would be right.
    std::uniform_real_distribution<double> left(0.02, 0.98), right(1.02, 1.98), low(0.02, 0.98), any(0.02, 1.98);
    for (int i = 0; i < 100; ++i) {
        // From one side of the slit to the other, below its top.
        ShowDoc::PointRecord from, plain, walked;
        ASSERT_TRUE(doc.LocatePoint(left(random), low(random), from));
        // Odd rounds aim below the top of the slit, where the straight way is cut off; even rounds
        // aim at any height, so some targets lie above it.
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
            // The step is 1.1 / 40 = 0.0275. Indices 2 to 38 fall inside, from 0.005 to 0.995,
            // which is where the 37 hits per row and 37 * 37 in total come from.
            const double x = -0.05 + 1.1 * i / 40.0, y = -0.05 + 1.1 * j / 40.0;
            CQuantityRecord plainValues, walkedValues;
            ShowDoc::PointRecord plain, walked;
            const bool inPlain = doc.GetValuesAt(plainValues, x, y, &plain);
            // The search without a hint may have left marks of its own. They are cleared here so
            // that those found below belong to the walk alone.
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
            // The field is curved, so each triangle has its own linear piece. Agreement to this
            // tolerance means the walk did not stop in a triangle that merely lies near the point.
            for (int q = 0; q < 14; ++q)
                EXPECT_NEAR(walkedValues[static_cast<std::size_t>(q)], plainValues[static_cast<std::size_t>(q)],
                            1e-5 * (1 + std::fabs(plainValues[static_cast<std::size_t>(q)])))
                    << x << ", " << y << " quantity " << q;
            // Only a hit becomes the next hint. After the misses at the end of a row the hint is
            // still the last point inside, so the first hit of the next row has to walk across the
            // whole square.
            last = walked;
            haveLast = true;
        }
    EXPECT_EQ(hits, 37 * 37);
}

namespace {

// The unit square whose left side leans by `lean` at its foot: it runs from
// (0, 1) down to (lean, 0), its nodes on that line, as an arc's end computed
// as cos 90 degrees puts them a hair off the line x = 0.
TestModel LeaningSquare(int n, float lean)
{
    TestModel m = Square(n);
    // Vertex 0 is the foot of the left side, the corner that would otherwise be at (0, 0).
    m.vertices[0].x = lean;
    // Edge 3 runs downward, so inner[k] lies (k + 1) / n of the way to the foot and takes that
    // share of the lean. With n = 6, k = 2 is halfway down and moves by lean / 2. This keeps all
    // the nodes on one straight line.
    for (std::size_t k = 0; k < m.edges[3].inner.size(); ++k)
        m.edges[3].inner[k].x = lean * static_cast<float>(k + 1) / static_cast<float>(n);
    return m;
}

}  // namespace

TEST(LocalValues, APointWithinTheToleranceOfTheBoundaryIsInTheNearestElement)
{
    // The coincidence tolerance of the extent (0, 0)-(1, 1) is 1.69e-6: the
    // line x = 0 lies outside the leaning side by up to 1e-7, well within it.
    Results r = Affine(LeaningSquare(6, 1e-7f));
    ShowDoc& doc = *r.doc;
    CResultBlock& block = *doc.BlockAt(0);
    // Pins the tolerance between 1.6e-6 and 1.7e-6, because the offsets in both tables below are
    // chosen around it and would mean nothing with another value.
    ASSERT_GT(doc.Tolerance(), 1.6e-6);
    ASSERT_LT(doc.Tolerance(), 1.7e-6);
    ShowDoc::PointRecord inside;
    ASSERT_TRUE(doc.LocatePoint(0.5, 0.5, inside));
    struct Case {
        const char* what;
        double x, y;
    };
    // At height 0.1 the leaning side is at x = 9e-8, so a point on x = 0 lies that far outside.
    // Past the corner, 5e-7 in both directions makes a distance of about 7.1e-7, still below the
    // tolerance.
    const Case located[] = {
        {"on x = 0, below the middle", 0.0, 0.1},
        {"on x = 0, at a node's height", 0.0, 0.5},
        {"on x = 0, near the foot", 0.0, 1e-3},
        {"the foot's x = 0", 0.0, 0.0},
        {"half the tolerance left of the side", -8e-7, 0.7},
        {"half the tolerance below the bottom", 0.3, -8e-7},
        {"half the tolerance past the corner", 1.0 + 5e-7, 1.0 + 5e-7},
    };
    const ShowDoc::PointRecord* hints[] = {nullptr, &inside};
    for (const Case& c : located)
        for (const ShowDoc::PointRecord* hint : hints) {
            SCOPED_TRACE(c.what);
            // Done for each lookup, so the check at the end of the loop sees only the marks of
            // this one.
            ClearVisitMarks(block);
            ShowDoc::PointRecord point;
            CQuantityRecord values;
            ASSERT_TRUE(doc.GetValuesAt(values, c.x, c.y, &point, hint));
            EXPECT_EQ(point.block, &block);
            ASSERT_NE(point.element, nullptr);
            // The field of the point's own element, at the point within the tolerance.
            const double expected = 2 * c.x - 5 * c.y + 1;
            // The bound leaves room for a value taken at the nearest boundary point instead. The
            // gradient has length sqrt(29), about 5.4, so a shift of 1.69e-6 changes the field by
            // about 9e-6 at most.
            EXPECT_NEAR(point.node.f[0], expected, 2e-5);
            EXPECT_NEAR(values[0], expected, 2e-5);
            EXPECT_NEAR(values[2], -2.0, 1e-6);
            // Found from the boundary, not by trying every element.
            EXPECT_FALSE(AnyVisitMark(block));
        }
    // Farther out than the tolerance the point stays outside.
    const Case misses[] = {
        {"twice the tolerance left of the side", -3.4e-6, 0.5},
        {"1e-4 left of the side", -1e-4, 0.5},
        {"1e-4 below the bottom", 0.5, -1e-4},
        {"1e-4 right of the square", 1.0 + 1e-4, 0.5},
        {"1e-4 past the corner", 1.0 + 1e-4, 1.0 + 1e-4},
    };
    // Going over the tolerance brings back the plain miss, with and without a hint: the values
    // read FLT_MAX and the point record keeps its element.
    for (const Case& c : misses)
        for (const ShowDoc::PointRecord* hint : hints) {
            SCOPED_TRACE(c.what);
            ShowDoc::PointRecord point = inside;
            CQuantityRecord values;
            EXPECT_FALSE(doc.GetValuesAt(values, c.x, c.y, &point, hint));
            EXPECT_EQ(values[0], FLT_MAX);
            EXPECT_EQ(point.element, inside.element);
        }
}

TEST(LocalValuesTree, TypedCoordinatePairs)
{
    struct Case {
        const char* text;
        bool accepted;
        double a, b;
    };
    // Between the numbers there may be blanks and at most one other character, which must not be a
    // digit. The words nan and inf and the hexadecimal form are listed because C's strtod would
    // accept them, and 1e999 because it overflows a double.
    const Case cases[] = {
        {"1.5 2", true, 1.5, 2},
        {"1.5;2", true, 1.5, 2},
        {"1.5 ; 2", true, 1.5, 2},
        {"1.5 : 2", true, 1.5, 2},        // what the editor offers
        {"1.5-2", true, 1.5, -2},         // the sign belongs to the second number
        {"  -3e2\t,\t+.5  ", true, -300, 0.5},
        {"1.5 \xC2\xB0 2", true, 1.5, 2},  // a separator of two bytes is one character
        {"1.5;;2", false, 0, 0},
        {"1.5 2 x", false, 0, 0},
        {"1.5 2 3", false, 0, 0},         // a digit is no separator
        {"1.5", false, 0, 0},
        {"abc", false, 0, 0},
        {"", false, 0, 0},
        {"1,5 2", false, 0, 0},           // a decimal comma leaves three parts
        {"nan 2", false, 0, 0},
        {"1 inf", false, 0, 0},
        {"1e999 2", false, 0, 0},
        {"0x10 2", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start at 7, so a rejected text can be seen to leave them untouched, even
        // when its first number was readable.
        double a = 7, b = 7;
        EXPECT_EQ(ParsePointText(c.text, a, b), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(a, c.a) << c.text;
            EXPECT_DOUBLE_EQ(b, c.b) << c.text;
        } else {
            EXPECT_EQ(a, 7) << c.text;
            EXPECT_EQ(b, 7) << c.text;
        }
    }
}

TEST(LocalValuesTree, PolarPairsAndTheEditorsText)
{
    double x = 1, y = 1;
    // A pair typed at the radius or at the angle item is read as radius and degrees; one typed at
    // x is taken as it stands. The zeros are compared exactly, although the cosine of 90 degrees
    // computed in floating point is about 6e-17, so quarter turns have to come out clean.
    PointOfTypedPair(ValuesKey::kRadius, 2, 90, x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 2.0);
    PointOfTypedPair(ValuesKey::kAngle, 2, 180, x, y);
    EXPECT_EQ(x, -2.0);
    EXPECT_EQ(y, 0.0);
    PointOfTypedPair(ValuesKey::kX, 2, 90, x, y);
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(y, 90.0);
    double r = 5, angle = 5;
    // The origin has no direction of its own, so its angle is defined as 0. The start values of 5
    // show that both outputs are written.
    PolarOfPoint(0, 0, r, angle);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(angle, 0.0);
    PolarOfPoint(-1, 0, r, angle);
    EXPECT_EQ(angle, 180.0);
    EXPECT_EQ(EditPointText(ValuesKey::kRadius, 0, 2), "2 : 90");
    EXPECT_EQ(EditPointText(ValuesKey::kX, 1.25, -0.5), "1.25 : -0.5");
    EXPECT_EQ(EditPointText(ValuesKey::kAngle, 0, 0), "0 : 0");
    // What the editor offers reads back as the same point.
    for (int key : {ValuesKey::kX, ValuesKey::kRadius}) {
        double a = 0, b = 0, px = 0, py = 0;
        ASSERT_TRUE(ParsePointText(EditPointText(key, 0.75, -1.5), a, b));
        PointOfTypedPair(key, a, b, px, py);
        EXPECT_NEAR(px, 0.75, 1e-3);  // five digits
        EXPECT_NEAR(py, -1.5, 1e-3);
    }
}

namespace {

// The labels of the items whose key is `key`.
int CountKey(const std::vector<CValuesItem>& items, int key)
{
    // Returns a count and not a flag, so the tests can also catch an item that appears twice.
    return static_cast<int>(std::count_if(items.begin(), items.end(), [&](const CValuesItem& i) { return i.key == key; }));
}

bool HasCaption(const std::vector<CValuesItem>& items, int id)
{
    return std::any_of(items.begin(), items.end(),
                       [&](const CValuesItem& i) { return i.text == CValuesItem::Text::Caption && i.id == id; });
}

}  // namespace

TEST(LocalValuesTree, EachFamilysTree)
{
    struct Case {
        int type;
        int items;
        bool energy, gradient;
    };
    // The item counts are fixed numbers, so adding or removing a tree item means changing the
    // table here too. The two flags are looked at only for the scalar family.
    const Case cases[] = {
        {ProblemElectrostatics, 21, true, true},
        {ProblemMagnetostatics, 15, true, false},
        {ProblemHeatTransfer, 14, false, false},
        {ProblemCurrentFlow, 15, true, false},
        {ProblemStress, 29, false, false},
        {ProblemHarmonic, 49, false, false},
    };
    for (const Case& c : cases) {
        // The field is zero everywhere, as only the shape of the tree matters here, but the float
        // count has to fit the family: five, six or three.
        Results r(c.type, Square(2), [&](float, float) {
            return c.type == ProblemStress ? std::vector<float>{0, 0, 0, 0, 0}
                   : c.type == ProblemHarmonic ? std::vector<float>{0, 0, 0, 0, 0, 0}
                                                : std::vector<float>{0, 0, 0};
        });
        const std::vector<CValuesItem> items = ValuesTreeItems(*r.doc);
        EXPECT_EQ(static_cast<int>(items.size()), c.items) << c.type;
        EXPECT_LE(items.size(), 70u);
        // Every item comes after its parent; only the root has none.
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Item 0 is the sole root. Together with the next check this lets a reader build the
            // tree in a single pass, since a parent is there before its children.
            EXPECT_EQ(items[i].parent < 0, i == 0) << c.type << " item " << i;
            EXPECT_LT(items[i].parent, static_cast<int>(i)) << c.type << " item " << i;
            EXPECT_FALSE(ValuesItemLabel(*r.doc, items[i]).empty()) << c.type << " item " << i;
        }
        for (int key : {ValuesKey::kX, ValuesKey::kY, ValuesKey::kRadius, ValuesKey::kAngle})
            EXPECT_EQ(CountKey(items, key), 1) << c.type;
        // Key 8 is checked for this family alone, because the same small numbers stand for other
        // quantities in the other families.
        if (r.doc->Family().GetIndex() == CResultsFamily::Scalar) {
            EXPECT_EQ(CountKey(items, 8), c.energy ? 1 : 0) << c.type;
            EXPECT_EQ(HasCaption(items, IDS_VALUES_GRADIENT), c.gradient) << c.type;
        }
    }
}

TEST(LocalValuesTree, HarmonicComplexItemsShowMagnitudeAndPhase)
{
    // A = (3 + 4j) x everywhere: at x = 0.5 the magnitude 2.5, phase 53.13 degrees.
    Results r(ProblemHarmonic, Square(2), [](float x, float) { return std::vector<float>{3 * x, 4 * x, 0, 0, 0, 0}; });
    ShowDoc& doc = *r.doc;
    const std::vector<CValuesItem> items = ValuesTreeItems(doc);
    // The start texts give the vector one entry per item; ValuesTextsAt then writes the values
    // into the same positions, so items and texts share an index.
    std::vector<std::string> texts = ValuesStartTexts(doc, items);
    ASSERT_TRUE(ValuesTextsAt(doc, items, 0.5, 0.25, texts));
    int complexItems = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The phase item has the key kComplex itself, which is not below the limit. It is the
        // caption test that keeps it from being counted as a complex value of its own.
        if (items[i].key < ValuesKey::kComplex || items[i].text == CValuesItem::Text::Caption)
            continue;
        ++complexItems;
        // Stops the test before items[i + 1] would be read past the end.
        ASSERT_LT(i + 1, items.size());
        EXPECT_EQ(items[i + 1].key, ValuesKey::kComplex);
        EXPECT_EQ(items[i + 1].parent, static_cast<int>(i));
        EXPECT_EQ(items[i].image, ValuesImage::kMagnitude);
        // At x = 0.5 the value is 1.5 + 2j, so the magnitude is 2.5 and the phase atan2(2, 1.5) =
        // 53.13 degrees. Only the ending of the text is compared, which leaves the label free to
        // change.
        if (items[i].key == ValuesKey::kComplex + MakeValueIndex(0, 0)) {
            EXPECT_NE(texts[i].find(" = 2.5 Wb/m"), std::string::npos) << texts[i];
            EXPECT_NE(texts[i + 1].find(" = 53.13 \xC2\xB0"), std::string::npos) << texts[i + 1];
        }
    }
    EXPECT_EQ(complexItems, 5);
    // A zero value: magnitude 0 and phase 0.
    ASSERT_TRUE(ValuesTextsAt(doc, items, 0.0, 0.5, texts));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The image is tested along with the key, so that the match is the magnitude item and the
        // phase is the one after it.
        if (items[i].key == ValuesKey::kComplex + MakeValueIndex(0, 0) && items[i].image == ValuesImage::kMagnitude) {
            EXPECT_NE(texts[i].find(" = 0 Wb/m"), std::string::npos) << texts[i];
            EXPECT_NE(texts[i + 1].find(" = 0 \xC2\xB0"), std::string::npos) << texts[i + 1];
        }
    }
}

TEST(LocalValuesTree, TextsAtAPointAndAfterAMiss)
{
    Results r = Affine(Square(4));
    ShowDoc& doc = *r.doc;
    const std::vector<CValuesItem> items = ValuesTreeItems(doc);
    std::vector<std::string> texts = ValuesStartTexts(doc, items);
    EXPECT_EQ(texts[0], "Click the point to display field values");
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Before the first click a value item already shows its label and an equals sign followed
        // by blanks. Items without a value are left out of this check.
        if (IsValueKey(items[i].key)) {
            EXPECT_EQ(texts[i], ValuesItemLabel(doc, items[i]) + " =                   ");
        }
    }
    ASSERT_TRUE(ValuesTextsAt(doc, items, 0.0, 0.5, texts));
    // Kept to prove at the end that a miss leaves the whole list as it was, including the emptied
    // prompt of the root.
    const std::vector<std::string> shown = texts;
    EXPECT_EQ(texts[0], "");
    // Gives the text of the first item with the key, or "?" when there is none, so a missing item
    // shows up as a readable mismatch.
    auto textOf = [&](int key) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].key == key)
                return texts[i];
        return std::string("?");
    };
    EXPECT_EQ(textOf(ValuesKey::kX), "x = 0 m");
    EXPECT_EQ(textOf(ValuesKey::kY), "y = 0.5 m");
    EXPECT_EQ(textOf(ValuesKey::kRadius), "r = 0.5 m");
    EXPECT_EQ(textOf(ValuesKey::kAngle), "{gq} = 90 deg");
    // At (0, 0.5) the potential is 0 - 2.5 + 1 = -1.5, and the strength is the constant (-2, 5).
    EXPECT_EQ(textOf(0), "Voltage U = -1.5 V");
    EXPECT_EQ(textOf(2), "E{-x} = -2 V/m");
    EXPECT_EQ(textOf(3), "E{-y} = 5 V/m");
    EXPECT_EQ(StripMarkup(textOf(3)), "Ey = 5 V/m");
    // A miss changes nothing.
    EXPECT_FALSE(ValuesTextsAt(doc, items, 2.0, 0.5, texts));
    EXPECT_EQ(texts, shown);
}

TEST(LocalValuesTree, QuantityKeysAndTheLayersTheySwitch)
{
    // A kind of -1 means that the key switches no layer of that sort. No row has both a vector and
    // a tensor kind, and the rows that are no quantity have neither.
    struct Case {
        int family, key;
        bool quantity;
        int vectorKind, tensorKind;
    };
    // The scalar rows probe both sides of the valid range: 13 is the last quantity, 14 and -2 are
    // none. A quantity may also switch no layer, as scalar 0 and 13 or stress 5 do. Harmonic keys
    // are built from a quantity and a part, and with 1000 added the key no longer counts as a
    // quantity.
    const Case cases[] = {
        {CResultsFamily::Scalar, 0, true, -1, -1},   {CResultsFamily::Scalar, 1, true, 0, -1},
        {CResultsFamily::Scalar, 3, true, 0, -1},    {CResultsFamily::Scalar, 4, true, 1, -1},
        {CResultsFamily::Scalar, 6, true, 1, -1},    {CResultsFamily::Scalar, 13, true, -1, -1},
        {CResultsFamily::Scalar, 14, false, -1, -1}, {CResultsFamily::Scalar, -2, false, -1, -1},
        {CResultsFamily::Stress, 0, true, 0, -1},    {CResultsFamily::Stress, 13, true, 0, -1},
        {CResultsFamily::Stress, 5, true, -1, -1},   {CResultsFamily::Stress, 1, true, -1, 0},
        {CResultsFamily::Stress, 15, true, -1, 1},   {CResultsFamily::Stress, 21, false, -1, -1},
        {CResultsFamily::Harmonic, MakeValueIndex(2, 1), true, 0, -1},
        {CResultsFamily::Harmonic, MakeValueIndex(6, 2), true, 1, -1},
        {CResultsFamily::Harmonic, MakeValueIndex(14, 0), true, 2, -1},
        {CResultsFamily::Harmonic, MakeValueIndex(0, 1), true, -1, -1},
        {CResultsFamily::Harmonic, 58, true, -1, -1},
        {CResultsFamily::Harmonic, 1000 + MakeValueIndex(0, 0), false, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsQuantityKey(c.family, c.key), c.quantity) << c.family << " " << c.key;
        EXPECT_EQ(ValuesVectorKind(c.family, c.key), c.vectorKind) << c.family << " " << c.key;
        EXPECT_EQ(ValuesTensorKind(c.family, c.key), c.tensorKind) << c.family << " " << c.key;
    }
}
