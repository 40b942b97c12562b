// The contour commands without a window: enabling and texts by state, Close
// and Delete Last, a block pick undone; the arc angle texts and polar points
// of the Contour Editing dialog.
#include <gtest/gtest.h>

#include <cmath>

#include "PictureWorld.h"
#include "postproc/core/ContourCommands.h"

using namespace picturetest;

namespace {

const CHitResult kNothing{};

// Counts ContourChanged calls, so a test can check that each command reports its change once. It
// does not own the document, which must outlive it.
class Host : public CContourCommandHost {
public:
    explicit Host(ShowDoc* doc = nullptr) : doc(doc) {}
    // Dereferences the pointer unchecked, so a Host built without a document serves only commands
    // that never ask for one, such as the Close, Change Direction, Delete Last of a line and Clear
    // below.
    ShowDoc& ContourDocument() override { return *doc; }
    CFieldDrawView* ContourDrawView() override { return nullptr; }
    fw::Pen ContourPen() const override { return fw::Pen::Solid(fw::kBlack); }
    void ContourChanged() override { ++changes; }
    ShowDoc* doc;
    int changes = 0;
};

TEST(ContourCommands, ArcAngleTexts)
{
    struct Case {
        const char* text;
        bool valid;
        double degrees;
    };
    // Spaces and a degree sign (UTF-8 C2 B0) after the number are accepted, and whole turns are
    // dropped with the sign kept: 450 - 360 gives 90, 720 gives 0, -90 stays -90. Trailing
    // characters, a lone degree sign, hex, a decimal comma and anything not finite are refused;
    // 1e400 is refused because it overflows a double.
    const Case cases[] = {
        {"90", true, 90},          {"90\xC2\xB0", true, 90},   {" 90 \xC2\xB0 ", true, 90},
        {"450", true, 90},         {"400", true, 40},          {"-90", true, -90},
        {"-45\xC2\xB0", true, -45}, {"720", true, 0},          {"1e2", true, 100},
        {"90a", false, 0},         {"90\xC2\xB0x", false, 0},  {"\xC2\xB0", false, 0},
        {"", false, 0},            {"nan", false, 0},          {"inf", false, 0},
        {"-inf\xC2\xB0", false, 0}, {"0x10", false, 0},        {"9,5", false, 0},
        {"1e400", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> a = ParseArcAngle(c.text);
        // ASSERT leaves the test on a mismatch, so the dereference below is not reached with an
        // empty optional.
        ASSERT_EQ(a.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(*a, c.degrees);
            // -0.0 compares equal to 0.0 in the line above, so the sign bit needs its own check.
            EXPECT_FALSE(std::signbit(*a) && *a == 0.0);
        }
    }
    EXPECT_EQ(FormatArcAngle(-45), "-45\xC2\xB0");
    EXPECT_EQ(FormatArcAngle(12.5), "12.5\xC2\xB0");
    EXPECT_EQ(ArcAngleEntry(180), 2);
    EXPECT_EQ(ArcAngleEntry(45), -1);
}

TEST(ContourCommands, PolarPoints)
{
    const CPointD p = PolarToPoint(2, 90);
    // Exact on purpose: 2 * cos(pi / 2) in doubles leaves about 1.2e-16, so a right angle has to
    // come out without that residue.
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 2.0);
    struct Case {
        CPointD p;
        double r, degrees;
    };
    const Case cases[] = {
        {{0, 2}, 2, 90}, {{-3, 0}, 3, 180}, {{0, -1}, 1, -90}, {{1, 1}, std::sqrt(2.0), 45}, {{-1, -1}, std::sqrt(2.0), -135},
    };
    for (const Case& c : cases) {
        double r = 0, d = 0;
        PointToPolar(c.p, r, d);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(d, c.degrees, 1e-12);
        // The range is open at -180 and closed at 180, so each direction has one angle: (-3, 0)
        // gives 180.
        EXPECT_GT(d, -180.0);
        EXPECT_LE(d, 180.0);
        // Round trip.
        const CPointD q = PolarToPoint(r, d);
        EXPECT_NEAR(q.x, c.p.x, 1e-12);
        EXPECT_NEAR(q.y, c.p.y, 1e-12);
    }
}

TEST(ContourCommands, EnablingAndTextsFollowTheContour)
{
    CContour contour;
    Host host;
    struct Expect {
        const char* name;
        bool addLines, onePart, clear, close, pick;
        const char* pickText;
    };
    // Captures the contour by reference, so each call sees its state at that moment. The steps
    // below build on one another and cannot be reordered.
    const auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(CanAddContourLines(contour), e.addLines);
        EXPECT_EQ(HasOnePart(contour), e.onePart);
        EXPECT_EQ(CanClearContour(contour), e.clear);
        EXPECT_EQ(CanCloseContour(contour), e.close);
        const CContourCommandState s = PickElementsState(contour, true, false);
        EXPECT_EQ(s.enabled, e.pick);
        EXPECT_TRUE(s.checked);
        EXPECT_EQ(s.text, e.pickText);
    };
    check({"empty", true, false, false, false, true, "&Pick Elements (Line/Edge/Block)"});
    EXPECT_EQ(DeleteLastState(contour).text, "Can't Delete Last");
    EXPECT_FALSE(DeleteLastState(contour).enabled);
    EXPECT_FALSE(PickElementsState(contour, true, true).checked);  // zooming in

    CContourPart* p = contour.AddPart();
    p->AddLineOrArc(0, 0, kNothing, 1, 0, kNothing, 0);
    p->AddLineOrArc(1, 0, kNothing, 1, 1, kNothing, 0);
    contour.Recalculate();
    // The segments went straight into the part and not through a command, so the last action is
    // set by hand before the text is asked for.
    contour.m_nLastAction = kActionLine;
    check({"one open part of lines", true, true, true, true, true, "&Pick Elements (Line)"});
    EXPECT_EQ(DeleteLastState(contour).text, "&Delete Last Line");

    // Adds the third line from (1, 1) back to (0, 0): a counter-clockwise right triangle of area
    // 0.5.
    ASSERT_TRUE(ContourClose(contour, host, 0));
    EXPECT_TRUE(contour.FirstPart()->IsClosed());
    EXPECT_NEAR(contour.m_dArea, 0.5, 1e-9);
    EXPECT_EQ(contour.m_nLastAction, kActionClose);
    EXPECT_EQ(DeleteLastState(contour).text, "&Delete Last Line");
    check({"closed lines", false, true, true, false, false, "&Pick Elements"});

    ContourChangeDirection(contour, host);
    EXPECT_NEAR(contour.m_dArea, -0.5, 1e-9);
    EXPECT_EQ(contour.m_nLastAction, kActionLine);
    // Delete Last after Change Direction removes the last segment of the reversed part.
    const CPointF end = contour.FirstPart()->GetLastSegment()->Start();
    // The reversed triangle runs (0, 0), (1, 1), (1, 0), (0, 0), so its last segment starts at (1,
    // 0). That point is saved first, because the segment goes, and it becomes the part's new end.
    ContourDeleteLast(contour, host);
    EXPECT_EQ(contour.FirstPart()->SegmentCount(), 2);
    EXPECT_EQ(contour.FirstPart()->GetLastSegment()->End().x, end.x);
    EXPECT_FALSE(contour.FirstPart()->IsClosed());

    contour.AddPart()->AddLineOrArc(5, 5, kNothing, 6, 6, kNothing, 0);
    contour.Recalculate();
    check({"two parts", false, false, true, false, false, "&Pick Elements"});

    ContourClear(contour, host);
    EXPECT_EQ(contour.m_nParts, 0);
    // Only the four commands notify the host; the direct AddPart and Recalculate calls add nothing
    // to the count.
    EXPECT_EQ(host.changes, 4);  // Close, Change Direction, Delete Last, Clear
}

TEST(ContourCommands, DeleteLastTakesAPickedBlockOut)
{
    TestModel m = solvertest::TwoSquares(2);
    m.blocks[1].label = m.blocks[0].label;
    Results r(ProblemElectrostatics, m, [](float x, float y) { return std::vector<float>{x + y, -1, -1}; });
    CContour contour;
    Host host(r.doc.get());
    contour.AddBlockBoundary(*r.doc, r.doc->BlockAt(1));
    contour.Recalculate();
    // AddBlockBoundary was called on the model directly, so the picked block and the action are
    // recorded here, before Delete Last needs them.
    contour.m_pLastPickedBlock = r.doc->BlockAt(1);
    contour.m_nLastAction = kActionBlock;
    ASSERT_EQ(contour.m_nParts, 1);
    EXPECT_EQ(DeleteLastState(contour).text, "&Delete Last Block");
    ContourDeleteLast(contour, host);
    // The whole boundary goes in one step, where lines go one segment at a time.
    EXPECT_EQ(contour.m_nParts, 0);
    EXPECT_EQ(contour.m_nLastAction, kActionNone);
    EXPECT_EQ(DeleteLastState(contour).text, "Can't Delete Last");
}

}  // namespace
