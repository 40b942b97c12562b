// DXF import: drawings written as text in the tests, imported into a new
// model through the kernel, and checked as vertices, edges and regions.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/DxfImport.h"
#include "model/MeshBuilder.h"
#include "model/MeshCheck.h"
#include "platform/core/Errors.h"
#include "platform/core/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TestUi.h"

namespace {

using modeltest::Drawing;
using modeltest::kPi;

// A DXF text built group by group.
class Dxf {
public:
    Dxf& G(int code, const std::string& value)
    {
        m_text += std::to_string(code) + "\n" + value + "\n";
        return *this;
    }
    Dxf& G(int code, double value)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", value);
        return G(code, std::string(buf));
    }
    Dxf& Header(double x0, double y0, double x1, double y1)
    {
        return G(0, "SECTION").G(2, "HEADER").G(9, "$ACADVER").G(1, "AC1009").G(9, "$EXTMIN").G(10, x0).G(20, y0)
            .G(30, 0.0).G(9, "$EXTMAX").G(10, x1).G(20, y1).G(30, 0.0).G(0, "ENDSEC");
    }
    Dxf& EmptyHeader() { return G(0, "SECTION").G(2, "HEADER").G(9, "$ACADVER").G(1, "AC1009").G(0, "ENDSEC"); }
    Dxf& BeginBlocks() { return G(0, "SECTION").G(2, "BLOCKS"); }
    Dxf& Block(const std::string& name, double bx = 0, double by = 0)
    {
        return G(0, "BLOCK").G(8, "0").G(2, name).G(70, "0").G(10, bx).G(20, by).G(30, 0.0).G(3, name);
    }
    Dxf& EndBlock() { return G(0, "ENDBLK").G(8, "0"); }
    Dxf& EndSection() { return G(0, "ENDSEC"); }
    Dxf& BeginEntities() { return G(0, "SECTION").G(2, "ENTITIES"); }
    Dxf& End() { return G(0, "ENDSEC").G(0, "EOF"); }

    Dxf& Line(double x1, double y1, double x2, double y2)
    {
        return G(0, "LINE").G(8, "0").G(10, x1).G(20, y1).G(30, 0.0).G(11, x2).G(21, y2).G(31, 0.0);
    }
    Dxf& Arc(double cx, double cy, double r, double a1, double a2)
    {
        return G(0, "ARC").G(8, "0").G(10, cx).G(20, cy).G(30, 0.0).G(40, r).G(50, a1).G(51, a2);
    }
    Dxf& Circle(double cx, double cy, double r) { return G(0, "CIRCLE").G(8, "0").G(10, cx).G(20, cy).G(40, r); }
    Dxf& Point(double x, double y) { return G(0, "POINT").G(8, "0").G(10, x).G(20, y); }
    Dxf& Insert(const std::string& name, double x, double y, double sx = 1, double sy = 1, double rot = 0)
    {
        return G(0, "INSERT").G(8, "0").G(2, name).G(10, x).G(20, y).G(41, sx).G(42, sy).G(50, rot);
    }
    Dxf& Polyline(int flags) { return G(0, "POLYLINE").G(8, "0").G(66, "1").G(10, 0.0).G(20, 0.0).G(70, std::to_string(flags)); }
    Dxf& Vertex(double x, double y, double bulge = 0, const char* lineType = nullptr)
    {
        G(0, "VERTEX").G(8, "0").G(10, x).G(20, y);
        if (bulge != 0)
            G(42, bulge);
        if (lineType)
            G(6, lineType);
        return *this;
    }
    // A polyline vertex with its own flags (group 70).
    Dxf& FlaggedVertex(double x, double y, int flags) { return G(0, "VERTEX").G(8, "0").G(10, x).G(20, y).G(70, std::to_string(flags)); }
    Dxf& SeqEnd() { return G(0, "SEQEND").G(8, "0"); }
    // The extrusion direction of the entity just begun.
    Dxf& Extrusion(double nx, double ny, double nz) { return G(210, nx).G(220, ny).G(230, nz); }

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

class DxfImportTest : public testing::Test, public Drawing {
protected:
    CDxfImportReport Import(const std::string& text)
    {
        const std::string path = m_dir.File("drawing.dxf");
        fwtest::WriteBytes(path, text);
        return ImportDxf(doc, path);
    }
    CDxfImportReport Import(const Dxf& dxf) { return Import(dxf.Text()); }

    int ArcCount() const
    {
        int n = 0;
        for (const CModelEdge* e : Edges())
            n += IsArc(e);
        return n;
    }
    bool Inside(float x, float y) const { return doc.BlockAtPoint(x, y) != doc.m_pOuterBlock; }
    bool HasVertex(float x, float y, double tol = 1e-4) const
    {
        for (const CModelVertex* v : Vertices())
            if (std::fabs(v->x - x) <= tol && std::fabs(v->y - y) <= tol)
                return true;
        return false;
    }

    fwtest::TempDir m_dir;
};

TEST_F(DxfImportTest, ALineAndAHalfCircleShareTheirVertices)
{
    const CDxfImportReport r = Import(Dxf().BeginEntities().Line(0, 0, 10, 0).Arc(5, 0, 5, 0, 180).End());
    EXPECT_EQ(r.stop, CDxfImportReport::Completed);
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.arcs, 1);
    EXPECT_EQ(Vertices().size(), 2u);
    EXPECT_EQ(Edges().size(), 2u);
    EXPECT_EQ(ArcCount(), 1);
    EXPECT_EQ(Regions().size(), 1u);
    EXPECT_TRUE(Inside(5, 2));    // the counter-clockwise half above the line
    EXPECT_FALSE(Inside(5, -2));
    ExpectConsistent();
}

TEST_F(DxfImportTest, AnArcFrom270To90SweepsHalfATurnThroughZero)
{
    Import(Dxf().BeginEntities().Arc(0, 0, 1, 270, 90).Line(0, 1, 0, -1).End());
    EXPECT_EQ(Regions().size(), 1u);
    EXPECT_TRUE(Inside(0.5f, 0));
    EXPECT_FALSE(Inside(-0.5f, 0));
    ExpectConsistent();
}

TEST_F(DxfImportTest, ACircleBecomesTwoHalfCircles)
{
    const CDxfImportReport r = Import(Dxf().BeginEntities().Circle(0, 0, 1).End());
    EXPECT_EQ(r.circles, 1);
    EXPECT_EQ(Edges().size(), 2u);
    EXPECT_EQ(ArcCount(), 2);
    EXPECT_TRUE(HasVertex(-1, 0));
    EXPECT_TRUE(HasVertex(1, 0));
    EXPECT_TRUE(Inside(0, 0.5f));
    EXPECT_TRUE(Inside(0, -0.5f));
    ExpectConsistent();
}

TEST_F(DxfImportTest, AClosedPolylineWithABulgeMakesAStraightAHalfCircleAndTheClosingSide)
{
    const CDxfImportReport r =
        Import(Dxf().BeginEntities().Polyline(1).Vertex(0, 0).Vertex(1, 0, 1.0).Vertex(1, 1).SeqEnd().End());
    EXPECT_EQ(r.polylines, 1);
    ASSERT_EQ(Edges().size(), 3u);
    EXPECT_EQ(ArcCount(), 1);
    const CModelEdge* arc = EdgeBetween(1, 0, 1, 1);
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(std::fabs(EdgeArcAngle(arc)), kPi, 1e-6);
    EXPECT_NE(EdgeBetween(0, 0, 1, 0), nullptr);
    EXPECT_NE(EdgeBetween(1, 1, 0, 0), nullptr);
    EXPECT_TRUE(Inside(1.4f, 0.5f));  // the half circle bulges out to the right
    ExpectConsistent();
}

TEST_F(DxfImportTest, ADashedVertexSuppressesSegmentsUntilOneIsContinuousAgain)
{
    const CDxfImportReport r = Import(Dxf()
                                          .BeginEntities()
                                          .Polyline(0)
                                          .Vertex(0, 0)
                                          .Vertex(1, 0, 0, "DASHED")
                                          .Vertex(2, 0)
                                          .Vertex(3, 0, 0, "CONTINUOUS")
                                          .Vertex(4, 0)
                                          .SeqEnd()
                                          .Polyline(1)  // its closing side too
                                          .Vertex(0, 5)
                                          .Vertex(1, 5)
                                          .Vertex(1, 6, 0, "HIDDEN")
                                          .SeqEnd()
                                          .End());
    EXPECT_EQ(Edges().size(), 3u);
    EXPECT_NE(EdgeBetween(2, 0, 3, 0), nullptr);
    EXPECT_NE(EdgeBetween(3, 0, 4, 0), nullptr);
    EXPECT_NE(EdgeBetween(0, 5, 1, 5), nullptr);
    EXPECT_FALSE(HasVertex(0, 0));
    // Nothing is left out unsaid.
    EXPECT_EQ(r.suppressed, 4);
    const std::string text = FormatDxfReport(r, "x.dxf");
    EXPECT_NE(text.find("4 polyline segments drawn in a line type other than CONTINUOUS"), std::string::npos)
        << text;
}

TEST_F(DxfImportTest, AnInsertionScalesRotatesAndPlacesTheBlockOnItsBasePoint)
{
    const CDxfImportReport r = Import(Dxf()
                                          .Header(0, 0, 20, 20)
                                          .BeginBlocks()
                                          .Block("B", 1, 1)
                                          .Point(2, 1)
                                          .EndBlock()
                                          .EndSection()
                                          .BeginEntities()
                                          .Insert("B", 10, 10, 2, 2, 90)
                                          .Point(0, 0)
                                          .End());
    EXPECT_EQ(r.stop, CDxfImportReport::Completed);
    EXPECT_EQ(r.insertions, 1);
    EXPECT_TRUE(HasVertex(10, 12));
    EXPECT_TRUE(HasVertex(0, 0));  // the entities go on after the block
    EXPECT_EQ(Vertices().size(), 2u);
}

TEST_F(DxfImportTest, ANestedInsertionTakesBothTransformsAndTheOuterBlockGoesOn)
{
    Import(Dxf()
               .Header(0, 0, 100, 100)
               .BeginBlocks()
               .Block("INNER")
               .Point(1, 0)
               .EndBlock()
               .Block("OUTER")
               .Point(0, 1)
               .Insert("INNER", 5, 0, 2, 2)
               .Point(0, 2)
               .EndBlock()
               .EndSection()
               .BeginEntities()
               .Insert("OUTER", 10, 10, 1, 1, 90)
               .End());
    // OUTER: rotation by 90 about its base, then moved to (10, 10).
    EXPECT_TRUE(HasVertex(9, 10));           // (0, 1)
    EXPECT_TRUE(HasVertex(10, 17));          // INNER's (1, 0) -> (2, 0) + (5, 0) = (7, 0) -> (0, 7)
    EXPECT_TRUE(HasVertex(8, 10));           // (0, 2), after the inner ENDBLK
    EXPECT_EQ(Vertices().size(), 3u);
}

TEST_F(DxfImportTest, AMirroredHalfCircleIsTheMirrorImage)
{
    const CDxfImportReport r = Import(Dxf()
                                          .Header(-2, -2, 2, 2)
                                          .BeginBlocks()
                                          .Block("HALF")
                                          .Arc(0, 0, 1, 0, 180)
                                          .Line(-1, 0, 1, 0)
                                          .EndBlock()
                                          .EndSection()
                                          .BeginEntities()
                                          .Insert("HALF", 0, 0, 1, -1)
                                          .End());
    EXPECT_EQ(r.arcs, 1);
    EXPECT_EQ(r.arcsUnderTransform, 0);
    ASSERT_EQ(ArcCount(), 1);
    for (const CModelEdge* e : Edges())
        if (IsArc(e)) {
            EXPECT_NEAR(e->cx, 0, 1e-6);
            EXPECT_NEAR(e->cy, 0, 1e-6);
        }
    EXPECT_TRUE(Inside(0, -0.5f));
    EXPECT_FALSE(Inside(0, 0.5f));
    ExpectConsistent();
}

TEST_F(DxfImportTest, ADistortingInsertionLeavesArcsOutAndCountsThem)
{
    const CDxfImportReport r = Import(Dxf()
                                          .Header(-5, -5, 5, 5)
                                          .BeginBlocks()
                                          .Block("A")
                                          .Arc(0, 0, 1, 0, 90)
                                          .Circle(3, 0, 1)
                                          .Line(0, 0, 1, 0)
                                          .EndBlock()
                                          .EndSection()
                                          .BeginEntities()
                                          .Insert("A", 0, 0, 2, 1, 90)
                                          .End());
    EXPECT_EQ(r.arcsUnderTransform, 2);
    EXPECT_EQ(ArcCount(), 0);
    EXPECT_EQ(r.lines, 1);
    EXPECT_TRUE(HasVertex(0, 2));  // (1, 0) scaled by 2, turned by 90
    EXPECT_TRUE(r.NeedsMessage());
}

TEST_F(DxfImportTest, BlocksThatInsertThemselvesEnd)
{
    const CDxfImportReport self = Import(Dxf()
                                             .Header(0, 0, 10, 10)
                                             .BeginBlocks()
                                             .Block("A")
                                             .Point(1, 1)
                                             .Insert("A", 1, 0)
                                             .EndBlock()
                                             .Block("B")
                                             .Insert("C", 0, 1)
                                             .EndBlock()
                                             .Block("C")
                                             .Point(2, 2)
                                             .Insert("B", 0, 1)
                                             .EndBlock()
                                             .EndSection()
                                             .BeginEntities()
                                             .Insert("A", 0, 0)
                                             .Insert("B", 5, 5)
                                             .Insert("NOWHERE", 0, 0)
                                             .End());
    EXPECT_EQ(self.stop, CDxfImportReport::Completed);
    EXPECT_EQ(self.recursiveInserts, 2);
    EXPECT_EQ(self.undefinedInserts, 1);
    EXPECT_TRUE(HasVertex(1, 1));
    EXPECT_TRUE(HasVertex(7, 8));  // C's (2, 2) placed at (0, 1) inside B placed at (5, 5)
}

TEST_F(DxfImportTest, BlockNamesCompareWhole)
{
    Import(Dxf()
               .Header(0, 0, 10, 10)
               .BeginBlocks()
               .Block("DOOR A")
               .Point(1, 1)
               .EndBlock()
               .Block("DOOR B")
               .Point(2, 2)
               .EndBlock()
               .EndSection()
               .BeginEntities()
               .Insert("DOOR B", 0, 0)
               .End());
    EXPECT_TRUE(HasVertex(2, 2));
    EXPECT_FALSE(HasVertex(1, 1));
}

TEST_F(DxfImportTest, HeaderExtentsCountOnlyWhenTheyAreARealRectangle)
{
    struct Row {
        const char* what;
        Dxf header;
        bool used;
    };
    std::vector<Row> rows;
    rows.push_back({"whole", Dxf().Header(0, 0, 100, 50), true});
    rows.push_back({"the common 1e20 placeholders", Dxf().Header(1e20, 1e20, -1e20, -1e20), false});
    rows.push_back({"both of size 0", Dxf().Header(3, 3, 3, 3), false});
    rows.push_back({"none in the header", Dxf().EmptyHeader(), false});
    rows.push_back({"no header", Dxf(), false});
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        Drawing fresh;
        const std::string path = m_dir.File("extents.dxf");
        fwtest::WriteBytes(path, row.header.BeginEntities().Line(0, 0, 10, 0).End().Text());
        // An empty new model has the extents 0 .. 10 in both directions.
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, CDxfImportReport::Completed);
        EXPECT_EQ(r.headerExtents, row.used);
        EXPECT_NEAR(r.tolerance, 0.001, 1e-12);  // a ten-thousandth of the line, whatever the header says
    }
}

TEST_F(DxfImportTest, HandlesAndOtherTextInHighCodesAreSkippedUnread)
{
    const CDxfImportReport r = Import(Dxf()
                                          .BeginEntities()
                                          .G(0, "LINE")
                                          .G(5, "A3F")
                                          .G(330, "1F")
                                          .G(100, "AcDbEntity")
                                          .G(8, "0")
                                          .G(100, "AcDbLine")
                                          .G(10, 0.0)
                                          .G(20, 0.0)
                                          .G(30, "not a number: never read")
                                          .G(11, 1.0)
                                          .G(21, 0.0)
                                          .G(1001, "APPNAME")
                                          .End());
    EXPECT_EQ(r.stop, CDxfImportReport::Completed);
    EXPECT_EQ(r.lines, 1);
}

TEST_F(DxfImportTest, CrLfLeadingBlanksAndLfReadTheSameModel)
{
    const std::string lf =
        Dxf().BeginEntities().Line(0, 0, 3, 0).Arc(1.5, 0, 1.5, 0, 180).Circle(10, 10, 2).End().Text();
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string(" \r\n") : std::string(1, c);
    std::string blanks;
    bool codeLine = true;
    for (size_t i = 0; i < lf.size(); ++i) {
        if (codeLine && (i == 0 || lf[i - 1] == '\n'))
            blanks += "  ";
        blanks += lf[i];
        if (lf[i] == '\n')
            codeLine = !codeLine;
    }
    std::vector<std::pair<float, float>> reference;
    for (const std::string* text : std::vector<const std::string*>{&lf, &crlf, &blanks}) {
        Drawing fresh;
        const std::string path = m_dir.File("ends.dxf");
        fwtest::WriteBytes(path, *text);
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, CDxfImportReport::Completed);
        std::vector<std::pair<float, float>> points;
        for (const CModelVertex* v : fresh.Vertices())
            points.emplace_back(v->x, v->y);
        std::sort(points.begin(), points.end());
        if (reference.empty())
            reference = points;
        EXPECT_EQ(points, reference);
        EXPECT_EQ(fresh.Edges().size(), 4u);
    }
}

TEST_F(DxfImportTest, ReadingStopsEarlyForTheseReasonsAndKeepsWhatWasAdded)
{
    struct Row {
        const char* what;
        std::string text;
        CDxfImportReport::Stop stop;
        std::int64_t line;
    };
    // 36 lines; the first LINE is whole once the second one begins.
    const std::string start = Dxf().BeginEntities().Line(0, 0, 1, 0).Line(5, 5, 6, 6).Text();
    const std::string end = Dxf().End().Text();
    const std::string nanValue = Dxf().G(0, "LINE").G(10, "nan").G(20, 0.0).G(11, 1.0).G(21, 1.0).Text();
    const std::string hexValue = Dxf().G(0, "POINT").G(10, "0x1p3").G(20, 0.0).Text();
    const std::vector<Row> rows = {
        {"no end", start, CDxfImportReport::EndOfFile, 0},
        {"a code that is not a number", start + "X1\nfoo\n", CDxfImportReport::Damaged, 37},
        {"nan in a value that is used", start + nanValue + end, CDxfImportReport::Damaged, 40},
        {"hexadecimal in a value that is used", start + hexValue + end, CDxfImportReport::Damaged, 40},
        {"a line longer than 64 KiB", start + "0\nPOINT\n8\n" + std::string(70000, 'A') + "\n",
         CDxfImportReport::Damaged, 40},
        {"an insertion without a header", start + Dxf().Insert("B", 0, 0).End().Text(),
         CDxfImportReport::InsertNoHeader, 0},
        {"no entities at all", Dxf().EmptyHeader().G(0, "EOF").Text(), CDxfImportReport::EndOfFile, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Drawing fresh;
        const std::string path = m_dir.File("stop.dxf");
        fwtest::WriteBytes(path, row.text);
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, row.stop);
        if (row.line) {
            EXPECT_EQ(r.stopLine, row.line);
        }
        EXPECT_TRUE(r.NeedsMessage());
        if (row.text != rows.back().text) {
            EXPECT_NE(fresh.EdgeBetween(0, 0, 1, 0), nullptr) << "what was added stays";
        }
        fresh.ExpectConsistent();
        EXPECT_FALSE(FormatDxfReport(r, path).empty());
    }
}

TEST_F(DxfImportTest, EscBeforeAnEntityEndsTheImportKeepingWhatWasAdded)
{
    // The first poll drains an earlier press; the drawing is measured first
    // (a poll before each of its 5 entities), then added.
    fw::TestUi().PressEscAtPoll(1 + 5 + 3);
    const CDxfImportReport r =
        Import(Dxf().BeginEntities().Line(0, 0, 1, 0).Line(1, 0, 1, 1).Line(1, 1, 0, 1).Line(0, 1, 0, 0).End());
    EXPECT_EQ(r.stop, CDxfImportReport::Cancelled);
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(Edges().size(), 2u);
    EXPECT_EQ(FormatDxfReport(r, "x.dxf").rfind("Operation canceled", 0), 0u);
    ExpectConsistent();
}

// A block's base point that is not a number is met when the first
// insertion looks for its block: the import stops there, whether the drawing
// is being measured or added, and what came before the insertion stays.
TEST_F(DxfImportTest, ADamagedLineMetWhileLookingForBlocksStopsTheImportThere)
{
    const CDxfImportReport r = Import(Dxf()
                                          .Header(0, 0, 10, 10)
                                          .BeginBlocks()
                                          .G(0, "BLOCK")
                                          .G(2, "SQ")
                                          .G(10, "0")
                                          .G(20, "x")
                                          .Line(0, 0, 5, 5)
                                          .EndBlock()
                                          .EndSection()
                                          .BeginEntities()
                                          .Line(0, 0, 1, 0)
                                          .Insert("SQ", 2, 2)
                                          .Line(0, 0, 0, 1)
                                          .End());
    EXPECT_EQ(r.stop, CDxfImportReport::Damaged);
    EXPECT_GT(r.stopLine, 0);
    EXPECT_EQ(Edges().size(), 1u);
    EXPECT_NE(EdgeBetween(0, 0, 1, 0), nullptr);
    ExpectConsistent();
}

TEST_F(DxfImportTest, EscWhileTheDrawingIsMeasuredAddsNothing)
{
    fw::TestUi().PressEscAtPoll(3);
    const CDxfImportReport r = Import(Dxf().BeginEntities().Line(0, 0, 1, 0).Line(1, 0, 1, 1).End());
    EXPECT_EQ(r.stop, CDxfImportReport::Cancelled);
    EXPECT_EQ(r.lines, 0);
    EXPECT_TRUE(Edges().empty());
    ExpectConsistent();
}

// The model's coincidence tolerance grows with its extent: a line reaching
// 1e9 makes it about 1200, and figures of size 1 beside it could not be told
// from points.  The drawing is measured before anything is added, so each
// collapses into a point whether it comes before or after the far line: its
// pieces are not added, and counted as merged.
TEST_F(DxfImportTest, FiguresTooSmallBesideTheFarthestEntityAreLeftOutAndCounted)
{
    for (const bool farFirst : {false, true}) {
        Drawing fresh;
        Dxf dxf;
        dxf.Header(0, 0, 20, 20).BeginEntities();
        if (farFirst)
            dxf.Line(0, 0, 1055655551, 90);
        dxf.Polyline(1).Vertex(2, 2).Vertex(3, 2, 0.5).Vertex(3, 3).Vertex(2, 3).SeqEnd().Circle(2.5, 2.5, 0.2);
        if (!farFirst)
            dxf.Line(0, 0, 1055655551, 90);
        dxf.End();
        const std::string path = m_dir.File("far.dxf");
        fwtest::WriteBytes(path, dxf.Text());
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, CDxfImportReport::Completed);
        // The square's four sides (one bulged) and the circle's two halves.
        EXPECT_EQ(r.merged, 6) << farFirst;
        EXPECT_EQ(r.straightened, 0);
        EXPECT_GT(r.minSize, 1e5);
        EXPECT_EQ(fresh.Edges().size(), 1u);
        EXPECT_EQ(CheckModelInvariants(fresh.doc), "") << farFirst;
        const std::string text = FormatDxfReport(r, path);
        EXPECT_NE(text.find("6 lines, arcs or polyline segments shorter than"), std::string::npos) << text;
    }
}

// Small figures in a drawing of ordinary size are all kept: the least size
// is the import tolerance there (a ten-thousandth of the drawing).
TEST_F(DxfImportTest, SmallFiguresOfAnOrdinaryDrawingAreKept)
{
    const CDxfImportReport r = Import(Dxf()
                                          .Header(0, 0, 100, 100)
                                          .BeginEntities()
                                          .Polyline(1)
                                          .Vertex(0, 0)
                                          .Vertex(100, 0)
                                          .Vertex(100, 100)
                                          .Vertex(0, 100)
                                          .SeqEnd()
                                          .Circle(50, 50, 0.05)
                                          .Polyline(0)
                                          .Vertex(10, 10)
                                          .Vertex(10.02, 10, 1)
                                          .Vertex(10.02, 10.02)
                                          .SeqEnd()
                                          .End());
    EXPECT_EQ(r.merged, 0);
    EXPECT_EQ(r.straightened, 0);
    EXPECT_FALSE(r.NeedsMessage());
    EXPECT_EQ(Edges().size(), 4u + 2u + 2u);
    ExpectConsistent();
}

// A polyline vertex within the least size of the previous one is merged
// into it: the polyline stays closed.  Closer than the import tolerance it
// is counted all the same; only a vertex that repeats the one before (the
// last one repeating the first) is no piece at all.
TEST_F(DxfImportTest, APolylineVertexTooCloseToThePreviousMergesIntoIt)
{
    const CDxfImportReport r = Import(Dxf()
                                          .Header(0, 0, 10, 10)
                                          .BeginEntities()
                                          .Polyline(1)
                                          .Vertex(0, 0)
                                          .Vertex(10, 0)
                                          .Vertex(10, 0.0001)
                                          .Vertex(10, 10)
                                          .Vertex(0, 10)
                                          .Vertex(0, 0)
                                          .SeqEnd()
                                          .End());
    EXPECT_EQ(r.merged, 1);
    EXPECT_EQ(Edges().size(), 4u);
    EXPECT_TRUE(Inside(5, 5));
    ExpectConsistent();
}

// A bulge of 6.7e27 asks for all but a sliver of a full turn between two
// points 1 apart: a circle of radius about 1e27 round a unit square.  Its
// radius is far beyond 1000 times the drawing's size, so it is a straight
// side, and the square stays a square.  Bulges of 1e7 (radius 2.5e6) too.
TEST_F(DxfImportTest, ABulgeOfAHugeRadiusIsAddedStraight)
{
    for (const double bulge : {6.6666666666666666e27, 1e7, -1e7}) {
        Drawing fresh;
        const std::string path = m_dir.File("bulge.dxf");
        fwtest::WriteBytes(path, Dxf()
                                     .Header(0, 0, 20, 20)
                                     .BeginEntities()
                                     .Polyline(1)
                                     .Vertex(0, 0)
                                     .Vertex(1, 0, bulge)
                                     .Vertex(1, 1)
                                     .Vertex(0, 1)
                                     .SeqEnd()
                                     .Circle(0.5, 0.5, 0.2)
                                     .End()
                                     .Text());
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, CDxfImportReport::Completed);
        EXPECT_EQ(r.straightened, 1) << bulge;
        EXPECT_EQ(r.merged, 0);
        EXPECT_EQ(fresh.Edges().size(), 4u + 2u) << bulge;
        EXPECT_NE(fresh.EdgeBetween(1, 0, 1, 1), nullptr);
        EXPECT_FALSE(IsArc(fresh.EdgeBetween(1, 0, 1, 1)));
        EXPECT_EQ(CheckModelInvariants(fresh.doc), "") << bulge;
        EXPECT_NE(FormatDxfReport(r, path).find("1 arcs with a radius over"), std::string::npos);
    }
}

TEST_F(DxfImportTest, ArcsInTheirOwnPlaneFollowTheExtrusionDirection)
{
    const CDxfImportReport r = Import(Dxf()
                                          .BeginEntities()
                                          .Arc(2, 0, 1, 0, 90)
                                          .G(210, 0.0)
                                          .G(220, 0.0)
                                          .G(230, -1.0)
                                          .Arc(0, 0, 1, 0, 90)
                                          .G(210, 1.0)
                                          .G(220, 0.0)
                                          .G(230, 0.0)
                                          .Polyline(64)
                                          .Vertex(0, 0)
                                          .SeqEnd()
                                          .G(0, "LWPOLYLINE")
                                          .G(0, "SPLINE")
                                          .G(0, "SPLINE")
                                          .End());
    EXPECT_EQ(r.arcs, 1);
    EXPECT_EQ(r.outOfPlane, 1);
    EXPECT_EQ(r.meshPolylines, 1);
    EXPECT_EQ(r.skippedKinds.at("SPLINE"), 2);
    EXPECT_EQ(r.skippedKinds.at("LWPOLYLINE"), 1);
    ASSERT_EQ(ArcCount(), 1);
    const CModelEdge* e = Edges().front();
    EXPECT_NEAR(e->cx, -2, 1e-6);  // x mirrored
    EXPECT_NEAR(e->cy, 0, 1e-6);
    EXPECT_TRUE(HasVertex(-3, 0));
    EXPECT_TRUE(HasVertex(-2, 1));
    const std::string text = FormatDxfReport(r, "x.dxf");
    EXPECT_NE(text.find("LWPOLYLINE 1, SPLINE 2"), std::string::npos) << text;
}

TEST_F(DxfImportTest, EveryTruncationEndsCleanlyWithAConsistentModel)
{
    const std::string text = Dxf()
                                 .Header(-10, -10, 10, 10)
                                 .BeginBlocks()
                                 .Block("SQUARE", 0, 0)
                                 .Polyline(1)
                                 .Vertex(0, 0)
                                 .Vertex(1, 0, 0.5)
                                 .Vertex(1, 1)
                                 .Vertex(0, 1)
                                 .SeqEnd()
                                 .Circle(0.5, 0.5, 0.2)
                                 .EndBlock()
                                 .EndSection()
                                 .BeginEntities()
                                 .Insert("SQUARE", 0, 0)
                                 .Insert("SQUARE", 3, 0, 2, 2, 30)
                                 .Line(-5, -5, 5, 5)
                                 .End()
                                 .Text();
    for (size_t n = 0; n <= text.size(); n += 3) {
        Drawing fresh;
        const std::string path = m_dir.File("cut.dxf");
        fwtest::WriteBytes(path, text.substr(0, n));
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        if (n < text.size() - 8) {
            EXPECT_NE(r.stop, CDxfImportReport::Completed) << n;
        }
        ASSERT_EQ(CheckModelInvariants(fresh.doc), "") << "cut at " << n;
    }
}

TEST_F(DxfImportTest, AnImportedDrawingSavesReopensAndMeshes)
{
    Import(Dxf()
               .Header(0, 0, 10, 10)
               .BeginEntities()
               .Polyline(1)
               .Vertex(0, 0)
               .Vertex(10, 0)
               .Vertex(10, 10, 1.0)
               .Vertex(0, 10)
               .SeqEnd()
               .Circle(5, 5, 2)
               .End());
    ExpectConsistent();
    const std::string path = m_dir.File("imported.mod");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CModelDoc again;
    again.SetAutoDelete(false);
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.m_nEdges, doc.m_nEdges);
    EXPECT_EQ(again.m_nVertices, doc.m_nVertices);
    ASSERT_EQ(BuildMesh(again, nullptr, false), 0);
    EXPECT_EQ(CheckModelInvariants(again), "");
    EXPECT_EQ(CheckMeshNodeCounts(again), "");
    EXPECT_GT(again.m_nMeshNodes, 0);
}

TEST_F(DxfImportTest, EntitiesPlacedBeyondWhatAModelHoldsAreLeftOut)
{
    // An insertion point of 1e82 makes every point of the block infinite as
    // a float; a point of 1e30 lies far beyond any model.
    const CDxfImportReport r = Import(Dxf()
                                          .Header(0, 0, 10, 10)
                                          .BeginBlocks()
                                          .Block("SQ")
                                          .Line(0, 0, 1, 0)
                                          .Circle(0.5, 0.5, 0.2)
                                          .EndBlock()
                                          .EndSection()
                                          .BeginEntities()
                                          .Insert("SQ", 1e82, 2)
                                          .Point(1e30, 0)
                                          .Line(0, 0, 1, 1)
                                          .End());
    EXPECT_EQ(r.stop, CDxfImportReport::Completed);
    EXPECT_EQ(r.outOfRange, 4);  // the line, both halves of the circle, the point
    EXPECT_EQ(Edges().size(), 1u);
    EXPECT_TRUE(r.NeedsMessage());
    ExpectConsistent();
}

TEST_F(DxfImportTest, AFileThatCannotBeOpenedChangesNothing)
{
    EXPECT_THROW(ImportDxf(doc, m_dir.File("missing.dxf")), fw::FileError);
    EXPECT_THROW(ImportDxf(doc, m_dir.Path()), fw::FileError);  // a folder
    EXPECT_TRUE(Edges().empty());
}

// The import's tolerance is a ten-thousandth of what the drawing measures,
// whatever the header claims or the model held: stale header extents a
// hundred thousand times the drawing, or a drawing far smaller than a new
// model's default extents, must import whole.  The header's extents are
// used (for the zoom) only when they contain the drawing.
TEST_F(DxfImportTest, TheToleranceComesFromTheDrawingItself)
{
    const auto squareAndCircle = [](Dxf dxf) {
        return dxf.BeginEntities()
            .Polyline(1)
            .Vertex(0, 0)
            .Vertex(10, 0)
            .Vertex(10, 10)
            .Vertex(0, 10)
            .SeqEnd()
            .Circle(5, 5, 1)
            .End();
    };
    struct Row {
        const char* what;
        Dxf dxf;
        size_t edges, regions;
        double tolerance;
        bool headerUsed;
        float insideX, insideY;
    };
    const double um = 1e-6;
    std::vector<Row> rows;
    rows.push_back({"header 1e6 x 1e6 around a 10-unit drawing",
                    squareAndCircle(Dxf().Header(-5e5, -5e5, 5e5, 5e5)), 6, 2, 1e-3, true, 1, 1});
    rows.push_back({"header that does not contain the drawing", squareAndCircle(Dxf().Header(0, 0, 1, 1)), 6, 2,
                    1e-3, false, 1, 1});
    rows.push_back({"header that contains the drawing", squareAndCircle(Dxf().Header(-1, -1, 100, 50)), 6, 2,
                    1e-3, true, 1, 1});
    rows.push_back({"a 40 x 30 micrometre triangle without a header",
                    Dxf()
                        .BeginEntities()
                        .Line(0, 0, 40 * um, 0)
                        .Line(40 * um, 0, 40 * um, 30 * um)
                        .Line(40 * um, 30 * um, 0, 0)
                        .End(),
                    3, 1, 4e-9, false, float(30 * um), float(10 * um)});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Drawing fresh;  // a new model: extents 0 .. 10 in both directions
        const std::string path = m_dir.File("extent.dxf");
        fwtest::WriteBytes(path, row.dxf.Text());
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, CDxfImportReport::Completed);
        EXPECT_FALSE(r.NeedsMessage()) << FormatDxfReport(r, path);
        EXPECT_EQ(r.headerExtents, row.headerUsed);
        EXPECT_NEAR(r.tolerance, row.tolerance, row.tolerance * 1e-6);  // float coordinates
        EXPECT_EQ(fresh.Edges().size(), row.edges);
        EXPECT_EQ(fresh.Regions().size(), row.regions);
        EXPECT_NE(fresh.doc.BlockAtPoint(row.insideX, row.insideY), fresh.doc.m_pOuterBlock);
        EXPECT_EQ(CheckModelInvariants(fresh.doc), "");
    }
}

// A 200 x 100 plate at (1000, 1000) with chamfers of 0.1: beside its far
// corner the model cannot tell a chamfer from a point, so each chamfer's
// ends become one vertex, whatever the order of the pieces, the closing
// side of a polyline included, and the plate stays a closed region.  At the
// origin the same plate keeps its chamfers.
TEST_F(DxfImportTest, PiecesTooShortToKeepJoinTheirNeighboursEnds)
{
    const auto plate = [](double x0, double y0) {
        const double c = 0.1, x1 = x0 + 200, y1 = y0 + 100;
        return std::vector<std::pair<double, double>>{{x0 + c, y0}, {x1 - c, y0}, {x1, y0 + c}, {x1, y1 - c},
                                                      {x1 - c, y1}, {x0 + c, y1}, {x0, y1 - c}, {x0, y0 + c}};
    };
    const auto polyline = [](const std::vector<std::pair<double, double>>& p) {
        Dxf dxf;
        dxf.BeginEntities().Polyline(1);
        for (const auto& [x, y] : p)
            dxf.Vertex(x, y);
        return dxf.SeqEnd().End();
    };
    // The chamfers of two corners come before their sides, the others after
    // them; one side runs backwards.
    const auto lines = [](const std::vector<std::pair<double, double>>& p) {
        Dxf dxf;
        dxf.BeginEntities();
        const auto piece = [&](int i, int j) { dxf.Line(p[i].first, p[i].second, p[j].first, p[j].second); };
        piece(7, 0);
        piece(0, 1);
        piece(2, 3);
        piece(1, 2);
        piece(5, 4);
        piece(3, 4);
        piece(5, 6);
        piece(6, 7);
        return dxf.End();
    };
    struct Row {
        const char* what;
        Dxf dxf;
        int merged;
        size_t edges;
        float insideX, insideY;
    };
    const std::vector<Row> rows = {
        {"closed polyline at (1000, 1000)", polyline(plate(1000, 1000)), 4, 4, 1100, 1050},
        {"lines at (1000, 1000)", lines(plate(1000, 1000)), 4, 4, 1100, 1050},
        {"closed polyline at the origin", polyline(plate(0, 0)), 0, 8, 100, 50},
        {"lines at the origin", lines(plate(0, 0)), 0, 8, 100, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Drawing fresh;
        const std::string path = m_dir.File("plate.dxf");
        fwtest::WriteBytes(path, row.dxf.Text());
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, CDxfImportReport::Completed);
        EXPECT_EQ(r.merged, row.merged);
        EXPECT_EQ(fresh.Edges().size(), row.edges);
        EXPECT_EQ(fresh.Vertices().size(), row.edges);
        EXPECT_EQ(fresh.Regions().size(), 1u);
        EXPECT_NE(fresh.doc.BlockAtPoint(row.insideX, row.insideY), fresh.doc.m_pOuterBlock);
        EXPECT_EQ(CheckModelInvariants(fresh.doc), "");
        EXPECT_EQ(r.NeedsMessage(), row.merged > 0);
        if (row.merged > 0) {
            const std::string text = FormatDxfReport(r, path);
            EXPECT_NE(text.find("4 lines, arcs or polyline segments shorter than"), std::string::npos) << text;
        }
    }
}

// An insertion whose extrusion direction is (0, 0, -1) lies in the mirror
// image of the drawing's plane: its insertion point and the block's points
// have their x mirrored, as arcs and polylines in that plane do.
TEST_F(DxfImportTest, AnInsertionFollowsItsExtrusionDirection)
{
    const CDxfImportReport r = Import(Dxf()
                                          .Header(-20, -20, 20, 20)
                                          .BeginBlocks()
                                          .Block("L", 0, 0)
                                          .Line(0, 0, 1, 0)
                                          .Point(1, 2)
                                          .EndBlock()
                                          .EndSection()
                                          .BeginEntities()
                                          .Insert("L", 10, 0)
                                          .Extrusion(0, 0, -1)
                                          .Insert("L", 0, 5)
                                          .Extrusion(1, 0, 0)
                                          .End());
    EXPECT_EQ(r.stop, CDxfImportReport::Completed);
    EXPECT_EQ(r.insertions, 1);
    EXPECT_EQ(r.outOfPlane, 1);  // the insertion in an upright plane
    EXPECT_NE(EdgeBetween(-10, 0, -11, 0), nullptr);
    EXPECT_TRUE(HasVertex(-11, 2));
    EXPECT_FALSE(HasVertex(11, 2));
    EXPECT_EQ(Vertices().size(), 3u);
    EXPECT_TRUE(r.NeedsMessage());
}

// A spline-fit polyline lists its curve's vertices (flag 8) and the frame
// that shaped them (control points, flag 16); the frame is not geometry.
TEST_F(DxfImportTest, ASplineFitPolylineImportsItsCurveWithoutItsFrame)
{
    const CDxfImportReport r = Import(Dxf()
                                          .BeginEntities()
                                          .Polyline(4)
                                          .FlaggedVertex(0, 0, 8)
                                          .FlaggedVertex(5, 4, 8)
                                          .FlaggedVertex(10, 5, 8)
                                          .FlaggedVertex(15, 4, 8)
                                          .FlaggedVertex(20, 0, 8)
                                          .FlaggedVertex(0, 0, 16)
                                          .FlaggedVertex(10, 10, 16)
                                          .FlaggedVertex(20, 0, 16)
                                          .SeqEnd()
                                          .End());
    EXPECT_EQ(r.stop, CDxfImportReport::Completed);
    EXPECT_EQ(Edges().size(), 4u);
    EXPECT_NE(EdgeBetween(10, 5, 15, 4), nullptr);
    EXPECT_FALSE(HasVertex(10, 10));
    EXPECT_EQ(EdgeBetween(20, 0, 0, 0), nullptr);
    EXPECT_TRUE(Regions().empty());
    EXPECT_FALSE(r.NeedsMessage());

    // A frame without its curve adds nothing, and says so.
    Drawing fresh;
    const std::string path = m_dir.File("frame.dxf");
    fwtest::WriteBytes(path, Dxf()
                                 .BeginEntities()
                                 .Polyline(4)
                                 .FlaggedVertex(0, 0, 16)
                                 .FlaggedVertex(10, 10, 16)
                                 .FlaggedVertex(20, 0, 16)
                                 .SeqEnd()
                                 .End()
                                 .Text());
    const CDxfImportReport frame = ImportDxf(fresh.doc, path);
    EXPECT_EQ(frame.incomplete, 1);
    EXPECT_TRUE(fresh.Edges().empty());
}

// An entity whose groups were all read before the file ends or a damaged
// line is met is added; one that lacks a group it needs is not.
TEST_F(DxfImportTest, AWholeEntityBeforeTheEndOfReadingIsKept)
{
    const std::string start = Dxf().BeginEntities().Line(0, 0, 1, 0).Text();
    const std::string line = Dxf().Line(5, 5, 6, 6).Text();
    const std::string square =
        Dxf().Polyline(1).Vertex(10, 0).Vertex(11, 0).Vertex(11, 1).Vertex(10, 1).Text();  // no SEQEND
    struct Row {
        const char* what;
        std::string text;
        CDxfImportReport::Stop stop;
        size_t edges;
    };
    const std::vector<Row> rows = {
        {"a damaged code after a whole line", start + line + "X1\nfoo\n", CDxfImportReport::Damaged, 2},
        {"a line too long after a whole line", start + line + "999\n" + std::string(70000, 'A') + "\n",
         CDxfImportReport::Damaged, 2},
        {"the end of the file after a whole line", start + line, CDxfImportReport::EndOfFile, 2},
        {"the end of the file before a line's end point", start + Dxf().G(0, "LINE").G(10, 5.0).G(20, 5.0).Text(),
         CDxfImportReport::EndOfFile, 1},
        // Its three sides stay; the closing side waits for the polyline's end.
        {"the end of the file in a closed polyline", start + square, CDxfImportReport::EndOfFile, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Drawing fresh;
        const std::string path = m_dir.File("cut.dxf");
        fwtest::WriteBytes(path, row.text);
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        EXPECT_EQ(r.stop, row.stop);
        EXPECT_EQ(fresh.Edges().size(), row.edges);
        EXPECT_NE(fresh.EdgeBetween(0, 0, 1, 0), nullptr);
        if (row.edges == 2) {
            EXPECT_NE(fresh.EdgeBetween(5, 5, 6, 6), nullptr);
        }
        EXPECT_EQ(r.incomplete, 0);
        EXPECT_EQ(CheckModelInvariants(fresh.doc), "");
    }
}

TEST(DxfTransformTest, ArcsStayArcsOnlyUnderSimilarities)
{
    struct Row {
        double m11, m12, m21, m22;
        bool keeps, mirrors;
    };
    const Row rows[] = {
        {1, 0, 0, 1, true, false},      {0, -2, 2, 0, true, false},   // rotation by 90 with scale 2
        {1, 0, 0, -1, true, true},      {0, 1, 1, 0, true, true},     // mirrors
        {2, 0, 0, 1, false, false},     {0, -1, 2, 0, false, false},  // non-uniform with 90: m11 = m22 = 0
        {0, 0, 0, 0, false, false},
    };
    for (const Row& row : rows) {
        CDxfTransform t;
        t.m11 = row.m11, t.m12 = row.m12, t.m21 = row.m21, t.m22 = row.m22;
        EXPECT_EQ(t.KeepsArcs(), row.keeps) << row.m11 << " " << row.m12 << " " << row.m21 << " " << row.m22;
        if (row.keeps) {
            EXPECT_EQ(t.Mirrors(), row.mirrors);
        }
    }
}

}  // namespace
