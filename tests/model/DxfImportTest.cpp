// DXF import: drawings written as text in the tests, imported into a new
// model through the kernel, and checked as vertices, edges and regions.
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
using modeltest::kPi;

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
