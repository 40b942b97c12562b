// DXF import: how the file is read - the header's extents, text that is
// skipped, line ends, blocks that insert themselves - and where reading stops
// (a damaged or truncated file, Esc, a file that cannot be opened, entities a
// model cannot hold), each time keeping a consistent model of what was added.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DxfTestSupport.h"
#include "ModelTestSupport.h"
#include "model/DxfImport.h"
#include "model/MeshBuilder.h"
#include "model/MeshCheck.h"
#include "platform/core/Errors.h"
#include "platform/core/ScriptedUi.h"
#include "support/TempDir.h"
#include "support/TestUi.h"

namespace {

using dxftest::Dxf;
using dxftest::DxfImportTest;
using modeltest::Drawing;

// An insertion naming a block that is already being expanded is counted and skipped, which bounds
// the expansion both for a block that names itself (A) and for a cycle through another one (B
// inserts C, C inserts B).
TEST_F(DxfImportTest, BlocksThatInsertThemselvesEnd)
{
    // The three insertions in the entities section each exercise one case: direct recursion,
    // recursion through a second block, and a name no block has.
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
    // One is A inside A, the other is B inside C inside B. The drawing is read once to measure it
    // and once to add it, so counting in both passes would give 4.
    EXPECT_EQ(self.recursiveInserts, 2);
    EXPECT_EQ(self.undefinedInserts, 1);
    // A's own point is kept although the insertion after it is refused; only the recursive
    // insertion is dropped, not the block around it.
    EXPECT_TRUE(HasVertex(1, 1));
    EXPECT_TRUE(HasVertex(7, 8));  // C's (2, 2) placed at (0, 1) inside B placed at (5, 5)
}

// Each row puts a different header before the same 10-unit line, so any difference in the report
// comes from the header alone.
TEST_F(DxfImportTest, HeaderExtentsCountOnlyWhenTheyAreARealRectangle)
{
    struct Row {
        const char* what;
        Dxf header;
        bool used;
    };
    std::vector<Row> rows;
    // This rectangle contains the line from (0, 0) to (10, 0), which it must do to be used.
    rows.push_back({"whole", Dxf().Header(0, 0, 100, 50), true});
    // The minimum lies above the maximum here, so the rectangle is inside out, not merely large.
    rows.push_back({"the common 1e20 placeholders", Dxf().Header(1e20, 1e20, -1e20, -1e20), false});
    rows.push_back({"both of size 0", Dxf().Header(3, 3, 3, 3), false});
    rows.push_back({"none in the header", Dxf().EmptyHeader(), false});
    rows.push_back({"no header", Dxf(), false});
    // The rows are taken by non-const reference because the builder calls below append to the
    // row's own Dxf object.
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

// A value is turned into a number only if the entity uses its group. Converting the handles or the
// text under code 30 would end the import as Damaged, so Completed shows that they were passed
// over.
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
    // The LINE has both ends in codes 10, 20, 11 and 21, so the unreadable Z value does not make
    // it incomplete.
    EXPECT_EQ(r.lines, 1);
}

// The same drawing is written with three layouts of blanks and line ends, and each must give
// exactly the same vertices.
TEST_F(DxfImportTest, CrLfLeadingBlanksAndLfReadTheSameModel)
{
    const std::string lf =
        Dxf().BeginEntities().Line(0, 0, 3, 0).Arc(1.5, 0, 1.5, 0, 180).Circle(10, 10, 2).End().Text();
    std::string crlf;
    // Every line, code or value, gets a trailing blank as well as the carriage return, so both
    // have to be stripped before a code or a keyword is compared.
    for (char c : lf)
        crlf += c == '\n' ? std::string(" \r\n") : std::string(1, c);
    std::string blanks;
    // DXF text alternates a group code line with a value line. The flag flips at every line feed,
    // so only the code lines are indented and the values stay as they were.
    bool codeLine = true;
    for (size_t i = 0; i < lf.size(); ++i) {
        // The first character of the text has no line feed before it, so i == 0 is tested first,
        // which also keeps lf[i - 1] in range.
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
        // Sorting makes the comparison independent of the order in which the model lists its
        // vertices.
        std::sort(points.begin(), points.end());
        // The plain LF text comes first and sets the reference, so its own comparison holds
        // trivially; the other two are the real checks.
        if (reference.empty())
            reference = points;
        EXPECT_EQ(points, reference);
        // The line, the half circle on its ends and the circle's two halves make 4 edges.
        EXPECT_EQ(fresh.Edges().size(), 4u);
    }
}

// Each row appends one reason to stop to the same good start. The report must name the reason, and
// the first line must still be in the model.
TEST_F(DxfImportTest, ReadingStopsEarlyForTheseReasonsAndKeepsWhatWasAdded)
{
    struct Row {
        const char* what;
        std::string text;
        CDxfImportReport::Stop stop;
        // Counted from 1 in the file's text; 0 means that the row does not check it.
        std::int64_t line;
    };
    // 36 lines; the first LINE is whole once the second one begins.
    const std::string start = Dxf().BeginEntities().Line(0, 0, 1, 0).Line(5, 5, 6, 6).Text();
    // Appended after the bad values so that the file is otherwise complete: a reader that ignored
    // the value would reach the end and report Completed.
    const std::string end = Dxf().End().Text();
    // The C library's strtod accepts both this and the hexadecimal form below, so the reader has
    // to be stricter than strtod.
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
        // The last row has no entities, so there is no edge to look for. It is recognised by its
        // text, which must therefore differ from that of the other rows.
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
    // Poll 1 is the drain, polls 2 to 6 measure, and polls 7, 8 and 9 come before the first three
    // lines are added. Esc at poll 9 therefore leaves two lines.
    EXPECT_EQ(r.stop, CDxfImportReport::Cancelled);
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(Edges().size(), 2u);
    // rfind with position 0 can match only at the start, so this checks that the report begins
    // with these words.
    EXPECT_EQ(FormatDxfReport(r, "x.dxf").rfind("Operation canceled", 0), 0u);
    ExpectConsistent();
}

// A block's base point that is not a number is met when the first
// insertion looks for its block: the import stops there, whether the drawing
// is being measured or added, and what came before the insertion stays.
TEST_F(DxfImportTest, ADamagedLineMetWhileLookingForBlocksStopsTheImportThere)
{
    // The lines on either side of the insertion show where reading ends: the one before it is
    // added, the one after it is not, and neither is the block's own line.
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

// Measuring comes before adding, so a cancel in that first pass has to leave the model empty.
TEST_F(DxfImportTest, EscWhileTheDrawingIsMeasuredAddsNothing)
{
    // Poll 1 drains an earlier press and poll 2 comes before the first line is measured, so poll 3
    // falls before the second line, still in the measuring pass.
    fw::TestUi().PressEscAtPoll(3);
    const CDxfImportReport r = Import(Dxf().BeginEntities().Line(0, 0, 1, 0).Line(1, 0, 1, 1).End());
    EXPECT_EQ(r.stop, CDxfImportReport::Cancelled);
    EXPECT_EQ(r.lines, 0);
    EXPECT_TRUE(Edges().empty());
    ExpectConsistent();
}

TEST_F(DxfImportTest, EveryTruncationEndsCleanlyWithAConsistentModel)
{
    // The text has a header, a block with a bulged polyline and a circle, and a scaled and turned
    // insertion, so the cuts fall in every kind of section and in the middle of numbers and
    // keywords.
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
    // The lengths start at 0, so the empty file is covered too.
    for (size_t n = 0; n <= text.size(); n += 3) {
        Drawing fresh;
        const std::string path = m_dir.File("cut.dxf");
        fwtest::WriteBytes(path, text.substr(0, n));
        const CDxfImportReport r = ImportDxf(fresh.doc, path);
        // A cut that removes 8 bytes or fewer may leave the closing marker readable, so the reason
        // for stopping is checked only for shorter texts.
        if (n < text.size() - 8) {
            EXPECT_NE(r.stop, CDxfImportReport::Completed) << n;
        }
        // An assertion that ends the test here reports the first bad cut instead of repeating the
        // failure for each later one.
        ASSERT_EQ(CheckModelInvariants(fresh.doc), "") << "cut at " << n;
    }
}

// The mesh is built on the reopened document, not the imported one, so it depends on what was
// really saved.
TEST_F(DxfImportTest, AnImportedDrawingSavesReopensAndMeshes)
{
    // The bulge of 1 turns the top side into a half circle of radius 5, and the inner circle makes
    // a second region, so arcs and nesting both go through the file.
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
    // The document is a local variable, so automatic deletion is switched off before anything is
    // opened into it.
    again.SetAutoDelete(false);
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(again.m_nEdges, doc.m_nEdges);
    EXPECT_EQ(again.m_nVertices, doc.m_nVertices);
    // BuildMesh returns 0 on success; the checks after it need a finished mesh.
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
    // Only the line to (1, 1) remains. It also shows that the far points were left out of the
    // measurement: an extent near 1e30 would have made this line too short to keep.
    EXPECT_EQ(Edges().size(), 1u);
    EXPECT_TRUE(r.NeedsMessage());
    ExpectConsistent();
}

TEST_F(DxfImportTest, AFileThatCannotBeOpenedChangesNothing)
{
    EXPECT_THROW(ImportDxf(doc, m_dir.File("missing.dxf")), fw::FileError);
    // Some systems let a folder be opened like a file and fail only at the first read, so this is
    // a case of its own.
    EXPECT_THROW(ImportDxf(doc, m_dir.Path()), fw::FileError);  // a folder
    EXPECT_TRUE(Edges().empty());
}

// An entity whose groups were all read before the file ends or a damaged
// line is met is added; one that lacks a group it needs is not.
TEST_F(DxfImportTest, AWholeEntityBeforeTheEndOfReadingIsKept)
{
    const std::string start = Dxf().BeginEntities().Line(0, 0, 1, 0).Text();
    const std::string line = Dxf().Line(5, 5, 6, 6).Text();
    // Three sides join the four vertices; the closing flag asks for a fourth, which is added only
    // when the polyline ends.
    const std::string square =
        Dxf().Polyline(1).Vertex(10, 0).Vertex(11, 0).Vertex(11, 1).Vertex(10, 1).Text();  // no SEQEND
    struct Row {
        const char* what;
        std::string text;
        CDxfImportReport::Stop stop;
        size_t edges;
    };
    // The expected edges include the one from the start: 1 + 1 for a whole second line, 1 + 0 for
    // a line without its end point, and 1 + 3 for the open square.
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
        // Two edges occur only in the rows whose second line is whole.
        if (row.edges == 2) {
            EXPECT_NE(fresh.EdgeBetween(5, 5, 6, 6), nullptr);
        }
        // An entity cut off by the end of reading is not counted as incomplete; the reason for
        // stopping already accounts for it.
        EXPECT_EQ(r.incomplete, 0);
        EXPECT_EQ(CheckModelInvariants(fresh.doc), "");
    }
}

}  // namespace
