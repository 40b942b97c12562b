// The rows of the table along the contour: where they lie in every mode,
// their kinds, the skipped stretches without field, the interpolated
// samples, and the columns and titles a document offers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PictureWorld.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/TableColumns.h"
#include "postproc/core/TableRows.h"
#include "problem/ProblemTypes.h"

using namespace picturetest;

namespace {

const CHitResult kNothing{};

// A part of straight lines through the points.
CContourPart* AddPolyline(CContour& contour, const std::vector<CPointF>& points)
{
    // The part belongs to the contour passed in. Nothing is recalculated here: callers add all
    // their parts first and then call Recalculate once, before they ask for rows.
    CContourPart* part = contour.AddPart();
    // Starting at 1 joins each point to the one before it, so n points give n - 1 segments and a
    // single point gives a part with none. Neighbouring segments share their end point exactly,
    // which the tests of shared segment ends count on.
    for (std::size_t i = 1; i < points.size(); ++i)
        part->AddLineOrArc(points[i - 1].x, points[i - 1].y, kNothing, points[i].x, points[i].y, kNothing, 0);
    return part;
}

// The potential 2x - 3y + 1 with its field, on the unit square.
Results AffineSquare(int type = ProblemElectrostatics)
{
    // The three floats are the potential and minus its gradient: for 2x - 3y + 1 that is (-2, 3).
    // Interpolating an affine function is exact but for rounding, so tests can compute the
    // expected value at a point straight from x and y.
    return Results(type, Square(5), [](float x, float y) {
        return std::vector<float>{2 * x - 3 * y + 1, -2, 3};
    });
}

// What the tests compare of a table item, free of pointers so that the expected rows can be
// written as plain number pairs.
struct Row {
    // Measured from the start of the row's own part, not of the whole contour, so it falls back to
    // 0 where a second part begins.
    double distance;
    // In the expected lists 1 is the start of a part, 3 an end shared by two segments, 2 the end
    // of a part and 0 any other row.
    int kind;
};

// Runs FillRows and reduces its items to distance and kind. The pool and the items are local to
// this call, so the numbers are copied out and no row pointer leaves it.
std::vector<Row> Rows(ShowDoc& doc, const CContour& contour, const CTableRowSettings& settings)
{
    CTableRowPool pool;
    std::vector<CTableItem> items;
    const int made = FillRows(doc, contour, settings, pool, items);
    // The returned count must agree with the list, since other tests index the items after
    // checking the count alone.
    EXPECT_EQ(made, static_cast<int>(items.size()));
    std::vector<Row> rows;
    for (const CTableItem& item : items)
        rows.push_back({RowDistance(*item.row), item.kind});
    return rows;
}

// Must return void, because ASSERT_EQ leaves the function with a plain return. On a size mismatch
// it stops before the loop could index past the shorter list, but the calling test goes on.
void ExpectRows(const std::vector<Row>& got, const std::vector<Row>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Names the row in a failure, on top of the case name that the caller may have traced.
        SCOPED_TRACE(i);
        // Distances come from float samples: about 1e-6 of the unit length.
        EXPECT_NEAR(got[i].distance, want[i].distance, 2e-6);
        EXPECT_EQ(got[i].kind, want[i].kind);
    }
}

}  // namespace

TEST(TableRows, WholeContourWithTwoRowsGivesBothEnds)
{
    Results r = AffineSquare();
    CContour contour;
    AddPolyline(contour, {{0.1f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.5f}});
    contour.Recalculate();
    CTableRowPool pool;
    std::vector<CTableItem> items;
    // The settings are the mode flags, the number of rows and the step. With flags 0 the step of
    // 1.0 plays no part: two rows over a length of 0.8 lie 0.8 / (2 - 1) apart, at x = 0.1 and x =
    // 0.9.
    ASSERT_EQ(FillRows(*r.doc, contour, {0, 2, 1.0}, pool, items), 2);
    EXPECT_FLOAT_EQ(items[0].row->sample.x, 0.1f);
    EXPECT_FLOAT_EQ(items[1].row->sample.x, 0.9f);
    EXPECT_EQ(items[0].kind, kRowPartStart);
    // The two rows lie on different segments, so each must name the segment it was sampled on and
    // not just the first of the part.
    EXPECT_EQ(items[0].row->segment, contour.FirstPart()->m_pFirst);
    EXPECT_EQ(items[1].row->segment, contour.FirstPart()->m_pFirst->m_pNext);
    EXPECT_EQ(items[1].row->block, r.doc->BlockAt(0));
    // The sample carries the field at the point (an affine field is exact).
    EXPECT_NEAR(items[1].row->sample.f[0], 2 * 0.9 - 3 * 0.5 + 1, 1e-5);
}

TEST(TableRows, ModesKindsAndSegmentEnds)
{
    using namespace TableOptions;
    // One contour, given as a list of points for each part, with the settings and the rows they
    // must give. Distances restart with each part.
    struct Case {
        const char* name;
        std::vector<std::vector<CPointF>> parts;
        CTableRowSettings settings;
        std::vector<Row> rows;
    };
    const std::vector<CPointF> twoLines{{0.1f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.5f}};
    // Without flags, N rows span the total length with N - 1 steps: 0.8 / 4 = 0.2 in the first
    // case. In the last, 1.2 / 3 = 0.4 runs over both parts and gives five rows for the four
    // asked, because the second part adds its own start. In segments, N counts the steps of each
    // segment, so lengths 0.2 and 0.6 with N = 2 give steps of 0.1 and 0.3. With ends, 0.6 lies
    // 0.01 from the end at 0.61, under a tenth of 0.2, and gives way to it.
    const Case cases[] = {
        {"whole contour, 5 rows over two lines", {twoLines}, {0, 5, 1.0},
         {{0, 1}, {0.2, 0}, {0.4, 0}, {0.6, 0}, {0.8, 0}}},
        {"each segment, N = 4: the shared end once, kinds 1 ... 3 ... 2", {twoLines}, {kRowsInSegments, 4, 1.0},
         {{0, 1}, {0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 3}, {0.5, 0}, {0.6, 0}, {0.7, 0}, {0.8, 2}}},
        {"each segment of unequal lines", {{{0.1f, 0.5f}, {0.3f, 0.5f}, {0.9f, 0.5f}}}, {kRowsInSegments, 2, 1.0},
         {{0, 1}, {0.1, 0}, {0.2, 3}, {0.5, 0}, {0.8, 2}}},
        {"step without ends: multiples of the step only", {{{0.1f, 0.2f}, {0.85f, 0.2f}}}, {kRowsByStep, 21, 0.2},
         {{0, 1}, {0.2, 0}, {0.4, 0}, {0.6, 0}}},
        {"step with ends: the end is listed", {{{0.1f, 0.2f}, {0.85f, 0.2f}}}, {kRowsByStep | kRowsWithEnds, 21, 0.2},
         {{0, 1}, {0.2, 0}, {0.4, 0}, {0.6, 0}, {0.75, 2}}},
        {"step with ends: a point within a tenth of a step moves onto the end", {{{0.1f, 0.2f}, {0.71f, 0.2f}}},
         {kRowsByStep | kRowsWithEnds, 21, 0.2}, {{0, 1}, {0.2, 0}, {0.4, 0}, {0.61, 2}}},
        {"step with ends restarts the count at a segment end", {{{0.1f, 0.2f}, {0.35f, 0.2f}, {0.75f, 0.2f}}},
         {kRowsByStep | kRowsWithEnds, 21, 0.2}, {{0, 1}, {0.2, 0}, {0.25, 3}, {0.45, 0}, {0.65, 2}}},
        {"two parts: the step spans both, each part restarts at 0 with kind 1",
         {{{0.1f, 0.2f}, {0.9f, 0.2f}}, {{0.1f, 0.7f}, {0.5f, 0.7f}}}, {0, 4, 1.0},
         {{0, 1}, {0.4, 0}, {0.8, 0}, {0, 1}, {0.4, 0}}},
    };
    Results r = AffineSquare();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh contour for each case, so no part carries over; the solved square is only read
        // and serves them all.
        CContour contour;
        for (const auto& points : c.parts)
            AddPolyline(contour, points);
        contour.Recalculate();
        ExpectRows(Rows(*r.doc, contour, c.settings), c.rows);
    }
}

TEST(TableRows, NoRowsWhereNoFieldWasCalculated)
{
    // Three unit squares in a row; the middle one has no results.
    TestModel m;
    // Three intervals along each side of a square, hence n - 1 = 2 nodes inside each edge and 2 x
    // 2 inside each block.
    const int n = 3;
    int v[8];
    // Vertices 0 to 3 run along y = 0 and 4 to 7 above them along y = 1, so v[i] and v[4 + i]
    // bound one upright edge.
    for (int i = 0; i < 4; ++i) {
        v[i] = m.AddVertex(static_cast<float>(i), 0);
        v[4 + i] = m.AddVertex(static_cast<float>(i), 1);
    }
    int bottom[3], top[3];
    for (int i = 0; i < 3; ++i) {
        bottom[i] = m.AddEdge(v[i], v[i + 1], n - 1);
        // Top edges run from right to left, against the bottom ones, so both have their square on
        // the left-hand side.
        top[i] = m.AddEdge(v[5 + i], v[4 + i], n - 1);
    }
    for (int i = 0; i < 4; ++i)
        m.AddEdge(v[i], v[4 + i], n - 1);
    const int left = m.AddBlock(solvertest::SideCode(bottom[0], 0), m.AddLabel("Left"));
    const int middle = m.AddBlock(solvertest::SideCode(bottom[1], 0), -1);
    const int right = m.AddBlock(solvertest::SideCode(bottom[2], 0), m.AddLabel("Right"));
    m.AddBlock(-1);
    solvertest::MeshGrid(m, left, 0, 0, 1, 1, n, n);
    solvertest::MeshGrid(m, middle, 1, 0, 2, 1, n, n);
    solvertest::MeshGrid(m, right, 2, 0, 3, 1, n, n);
    // Nodes that get no results: those inside the middle block and inside its bottom and top
    // edges. The nodes of its upright edges and corners are shared with the outer squares and must
    // keep their values, or the rows at x = 1 and x = 2 would be lost too.
    std::vector<int> skip;
    for (int k = 0; k < n - 1; ++k)
        skip.insert(skip.end(), {m.EdgeNode(bottom[1], k), m.EdgeNode(top[1], k)});
    for (int i = 0; i < (n - 1) * (n - 1); ++i)
        skip.push_back(m.InteriorNode(middle, i));
    Results r(ProblemElectrostatics, m, [](float x, float y) { return std::vector<float>{3 * x + y, -3, -1}; }, 0,
              skip);
    CContour contour;
    AddPolyline(contour, {{0.5f, 0.4f}, {2.5f, 0.4f}});
    contour.Recalculate();
    // The contour is 2 long from x = 0.5, so the step of 0.25 would give nine rows. Those at 0.75,
    // 1.0 and 1.25 fall at x = 1.25 to 1.75 and drop out. The count runs on across the gap: the
    // next row is at 1.5 with kind 0, not a new start.
    const std::vector<Row> rows = Rows(*r.doc, contour, {TableOptions::kRowsByStep, 21, 0.25});
    // 0.5 .. 1.0 in the left block, 2.0 .. 2.5 in the right one.
    ExpectRows(rows, {{0, 1}, {0.25, 0}, {0.5, 0}, {1.5, 0}, {1.75, 0}, {2.0, 0}});
    ShowDoc& doc = *r.doc;
    CTableRow row;
    EXPECT_TRUE(FindContourPoint(doc, contour, 0.3, row));
    EXPECT_NEAR(row.sample.x, 0.8, 1e-6);
    EXPECT_NEAR(row.sample.f[0], 3 * 0.8 + 0.4, 1e-5);
    EXPECT_EQ(row.block, doc.BlockAt(left));
    EXPECT_FALSE(FindContourPoint(doc, contour, 1.0, row));   // x = 1.5, inside the hole
    EXPECT_TRUE(FindContourPoint(doc, contour, 1.8, row));
    EXPECT_EQ(row.block, doc.BlockAt(right));
    EXPECT_FALSE(FindContourPoint(doc, contour, 2.5, row));   // past the contour
}

TEST(TableRows, FindContourPointWalksThePartsInOrder)
{
    Results r = AffineSquare();
    CContour contour;
    AddPolyline(contour, {{0.1f, 0.2f}, {0.9f, 0.2f}});
    AddPolyline(contour, {{0.2f, 0.8f}, {0.2f, 0.3f}});
    contour.Recalculate();
    CTableRow row;
    // The first part is 0.8 long, so 1.0 leaves 0.2 for the second. That part runs downwards from
    // y = 0.8, which puts the point at y = 0.6. The distance asked for spans all parts, while
    // RowDistance gives the 0.2 within the part.
    ASSERT_TRUE(FindContourPoint(*r.doc, contour, 1.0, row));   // 0.2 into the second part
    EXPECT_EQ(row.part, contour.NextPart(contour.FirstPart()));
    EXPECT_NEAR(row.sample.y, 0.6, 1e-6);
    EXPECT_NEAR(RowDistance(row), 0.2, 1e-6);
    ASSERT_TRUE(FindContourPoint(*r.doc, contour, 0.0, row));
    EXPECT_EQ(row.part, contour.FirstPart());
    EXPECT_FLOAT_EQ(row.sample.x, 0.1f);
}

TEST(TableRows, InterpolationTakesTheNamedFloatsOnly)
{
    CResultNode a, b;
    a.mark = 7;
    b.mark = 9;
    a.x = 1;
    b.x = 3;
    a.y = -1;
    b.y = 1;
    // Different slopes in a and b make a swapped or skipped float show up at each index but 0,
    // where both are zero.
    for (int i = 0; i < kNodeFloats; ++i) {
        a.f[i] = static_cast<float>(i);
        b.f[i] = static_cast<float>(10 * i);
    }
    // Any non-null address will do; it is there to show that the interpolated sample does not
    // inherit it.
    CResultMeshSide side;
    a.incident = b.incident = &side;
    // The last three arguments are the wanted position and the positions of a and b. A quarter of
    // the way gives x = 1 + 0.25 * 2 = 1.5 and floats of 0.75 * i + 0.25 * 10i.
    const CResultNode mid = InterpolateSample(a, b, 0.25, 0.0, 1.0);
    EXPECT_FLOAT_EQ(mid.x, 1.5f);
    EXPECT_FLOAT_EQ(mid.y, -0.5f);
    for (int i = 0; i < kNodeFloats; ++i)
        EXPECT_FLOAT_EQ(mid.f[i], 0.75f * i + 2.5f * i);
    // A point between two samples is neither of them, so the mark and the incident side come back
    // cleared.
    EXPECT_EQ(mid.mark, 0u);
    EXPECT_EQ(mid.incident, nullptr);
    // Within a hundredth of an end: that end's own record.
    EXPECT_EQ(InterpolateSample(a, b, 0.005, 0.0, 1.0).mark, 7u);
    EXPECT_EQ(InterpolateSample(a, b, 0.995, 0.0, 1.0).mark, 9u);
    // With both ends at one position there is no fraction to divide out, and the second sample is
    // returned.
    EXPECT_EQ(InterpolateSample(a, b, 2.0, 2.0, 2.0).mark, 9u);   // a step of no length
}

TEST(TableRows, RowCountGuard)
{
    CContour contour;
    AddPolyline(contour, {{0, 0}, {10, 0}});
    contour.Recalculate();
    using namespace TableOptions;
    // On a length of 10 this step makes about 100,000 rows, which fit; the next one makes about
    // ten million, which do not. A zero step has no finite count and is refused as well.
    EXPECT_TRUE(TableRowsFit(contour, {kRowsByStep, 21, 1e-4}));
    EXPECT_FALSE(TableRowsFit(contour, {kRowsByStep, 21, 1e-6}));
    EXPECT_FALSE(TableRowsFit(contour, {kRowsByStep, 21, 0.0}));
    EXPECT_TRUE(TableRowsFit(contour, {0, kMaxTableRows, 1.0}));
    EXPECT_FALSE(TableRowsFit(contour, {0, kMaxTableRows + 1, 1.0}));
    // One segment with N steps has N + 1 rows, so the limit itself is already one too many in this
    // mode.
    EXPECT_FALSE(TableRowsFit(contour, {kRowsInSegments, kMaxTableRows, 1.0}));
    // The flag chooses the length: 10 when false, 4 when true. Whole: 10 / 0.3 is 33 full steps,
    // plus the starting row, 34. By segment: 4 / 0.3 is 13 steps and no extra row. The inverse
    // follows suit: 10 / (21 - 1) and 4 / 8 both give 0.5.
    EXPECT_DOUBLE_EQ(RowsFromStep(10, 4, 0.3, false), 34);
    EXPECT_DOUBLE_EQ(RowsFromStep(10, 4, 0.3, true), 13);
    EXPECT_DOUBLE_EQ(StepFromRows(10, 4, 21, false), 0.5);
    EXPECT_DOUBLE_EQ(StepFromRows(10, 4, 8, true), 0.5);
}

// --- columns ---------------------------------------------------------------------

TEST(TableColumns, EachFamilyListsEveryColumnOnce)
{
    const int counts[3] = {23, 32, 30};
    const CResultsFamily* const families[3] = {&ScalarResultsFamily(), &StressResultsFamily(), &HarmonicResultsFamily()};
    for (int family = 0; family < 3; ++family) {
        SCOPED_TRACE(family);
        const std::vector<int>& order = families[family]->TableColumnOrder();
        ASSERT_EQ(static_cast<int>(order.size()), counts[family]);
        // Unsigned, because 32 different ids below 32 in the stress family use bit 31 too. A
        // repeated id finds its bit already set.
        std::uint32_t seen = 0;
        for (int id : order) {
            ASSERT_GE(id, 0);
            ASSERT_LT(id, 32);   // the visible mask has a bit for every column
            EXPECT_FALSE(seen & (1u << id));
            seen |= 1u << id;
        }
        EXPECT_EQ(order[0], kTableColumnL);
    }
    // The same place holds quantity 0 in one family and quantity 8 in the other, so a place in the
    // order must not be taken for a quantity number.
    EXPECT_EQ(ScalarResultsFamily().TableColumnOrder()[5], kTableFirstQuantity + 0);
    EXPECT_EQ(HarmonicResultsFamily().TableColumnOrder()[5], kTableFirstQuantity + 8);
}

TEST(TableColumns, AvailableColumnsFollowTheProblemAndTheContour)
{
    Results heat = AffineSquare(ProblemHeatTransfer);
    std::uint32_t want = 1u << kTableColumnX | 1u << kTableColumnY;
    // Without a contour there is no distance or normal to show. The shift binds before the bitwise
    // or, so this adds quantities 0 to 7 to x and y.
    EXPECT_EQ(DefaultTableColumns(*heat.doc, false), want | 0xFFu << kTableFirstQuantity);
    want |= 1u << kTableColumnL | 1u << kTableColumnNx | 1u << kTableColumnNy;
    // Quantities 14 to 17 join only when a contour is there; 8 to 13 stay out for heat transfer
    // either way.
    for (int q : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17})
        want |= 1u << (kTableFirstQuantity + q);
    EXPECT_EQ(DefaultTableColumns(*heat.doc, true), want);
    Results es = AffineSquare();
    // Quantity 13, closed to heat transfer, is open here, so availability depends on the problem
    // type as well as on the contour.
    EXPECT_TRUE(IsTableColumnAvailable(*es.doc, kTableFirstQuantity + 13, false));
    EXPECT_FALSE(IsTableColumnAvailable(*es.doc, kTableFirstQuantity + 14, false));
}

TEST(TableColumns, TitlesJoinTheChosenParts)
{
    Results r = AffineSquare();
    ShowDoc& doc = *r.doc;
    using namespace TableOptions;
    // The default is notation and unit. Chosen parts join in the order name, notation, unit with
    // single spaces, and parts left out leave no stray space.
    EXPECT_EQ(TableColumnTitle(doc, kTableColumnX, kDefault), "x (m)");
    EXPECT_EQ(TableColumnTitle(doc, kTableColumnL, kTitleName | kTitleSymbol | kTitleUnit), "Distance L (m)");
    // A blank unit adds no parentheses; the notation keeps its markup.
    EXPECT_EQ(TableColumnTitle(doc, kTableColumnNx, kDefault), "N{-x}");
    EXPECT_EQ(TableColumnTitle(doc, kTableColumnNy, kTitleName), "Normal Vector");
    EXPECT_EQ(TableColumnTitle(doc, kTableColumnX, 0), "");
    EXPECT_EQ(TableColumnTitle(doc, kTableColumnX, kTitleUnit), "(m)");
    EXPECT_EQ(TableColumnTitle(doc, kTableFirstQuantity, kTitleSymbol | kTitleUnit),
              doc.GetQuantitySymbol(0) + " (" + doc.GetQuantityUnit(0) + ")");
    doc.SetPolar(1);
    const std::string angle = TableColumnTitle(doc, kTableColumnY, kDefault);
    // Compares the last six characters only, so the check does not depend on how the angle's
    // letter is encoded.
    EXPECT_EQ(angle.substr(angle.size() - 6), " (deg)");
}

TEST(TableColumns, FittingCutsWholeMarkupGroups)
{
    // Ten pixels per drawn character; group codes draw nothing.
    const auto extent = [](std::string_view text) {
        // Measures drawn characters, not bytes of markup: "E{-x}" is 20 wide, for E and x, because
        // the braces and the code letter count nothing.
        int width = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '{') {
                ++i;   // the code letter
                continue;
            }
            if (text[i] != '}')
                width += 10;
        }
        return width;
    };
    struct Case {
        const char* text;
        int width;
        const char* fitted;
    };
    // The third argument of FitMarkupText, 12, is kept free of the width when cutting. At 70 that
    // leaves 58: the dots take 30, two characters make 50 and a third would make 60, hence
    // "Ex...". At 41 just 29 are left, less than the dots need, and the result is empty. At 60, E
    // and the dots would fit in 48, but E is not left without its subscript.
    const Case cases[] = {
        {"Ex (V/m)", 100, "Ex (V/m)"},
        {"Ex (V/m)", 70, "Ex..."},
        {"E{-x} (V/m)", 80, "E{-x} ..."},
        {"E{-x} (V/m)", 60, "..."},            // the group goes with its E
        {"{gm}{-r} (H/m)", 70, "{gm}{-r}..."},
        {"{gm}{-r} (H/m)", 50, "..."},         // nested groups go whole
        {"{gm}{-r} (H/m)", 90, "{gm}{-r} (..."},
        {"Ex (V/m)", 41, ""},                  // not even the dots fit
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.width);
        EXPECT_EQ(FitMarkupText(c.text, c.width, 12, extent), c.fitted);
    }
    // Whatever the width, a fitted text keeps its braces balanced.
    const std::string text = "{gs}{-xy} in {ge}{+2}{-r} units";
    // The whole text draws 16 characters, 160 wide, so the widths run from no room at all to far
    // more than enough and cut at many places in between.
    for (int width = 0; width < 400; width += 3) {
        const std::string fitted = FitMarkupText(text, width, 12, extent);
        int depth = 0;
        for (char ch : fitted) {
            depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
            // Catches a closing brace before its opening one, which the final sum alone would
            // miss; the sum then catches a group left open.
            ASSERT_GE(depth, 0) << fitted;
        }
        EXPECT_EQ(depth, 0) << fitted;
    }
}
