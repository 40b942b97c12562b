// Measures and tests of edges and contours, on models drawn with the kernel.
#include <cmath>
#include <functional>

#include "model/EdgeDiscretisation.h"
#include "model/SideRings.h"
#include "tests/model/ModelTestSupport.h"

using namespace modeltest;

namespace {

class EdgeGeometryTest : public ModelTest {
public:
    // The only region of the model.
    CModelBlock* Region()
    {
        // A wrong count is recorded with EXPECT, because the ASSERT macros need a function
        // returning void. With no region the result is null, which callers must check; with
        // several it is the first.
        auto r = Regions();
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? nullptr : r[0];
    }
};

// Float coordinates and radii: about 1e-6 relative.
constexpr double kFloatTol = 1e-5;

TEST_F(EdgeGeometryTest, EdgeLengthOfArcsIsRadiusTimesAngle)
{
    // The radius follows from the chord and the angle as chord / (2 sin(angle / 2)). The half
    // circle has 2 / 2 = 1, the quarter circle 2.828 / (2 * 0.7071) = 2, so both arcs come out pi
    // long.
    Arc(1, 0, -1, 0, kPi);           // upper half circle, r = 1
    Arc(2, 5, 0, 7, kPi / 2);        // quarter circle round (0, 5), r = 2
    Line(0, -3, 3, 1);               // 3-4-5 triangle's hypotenuse
    const CModelEdge* half = EdgeBetween(1, 0, -1, 0);
    const CModelEdge* quarter = EdgeBetween(2, 5, 0, 7);
    const CModelEdge* line = EdgeBetween(0, -3, 3, 1);
    ASSERT_TRUE(half && quarter && line);
    EXPECT_NEAR(EdgeLength(half), kPi, kFloatTol);
    EXPECT_NEAR(EdgeArcAngle(half), kPi, kFloatTol);
    EXPECT_NEAR(EdgeLength(quarter), kPi, kFloatTol);
    EXPECT_NEAR(quarter->fRadius, 2.0, kFloatTol);
    EXPECT_NEAR(quarter->cx, 0.0, kFloatTol);
    EXPECT_NEAR(quarter->cy, 5.0, kFloatTol);
    // The line's coordinates and its length of 5 are exact in floating point, so this needs no
    // float tolerance, and a straight edge reports an angle of exactly 0.
    EXPECT_DOUBLE_EQ(EdgeLength(line), 5.0);
    EXPECT_EQ(EdgeArcAngle(line), 0.0);
}

TEST_F(EdgeGeometryTest, SetEdgeArcGivesMajorArcsAboveHalfATurn)
{
    // Three quarters of a circle counter-clockwise from (1, 0) to (0, 1): the
    // centre lies at (1, 1), beyond the chord.
    Arc(1, 0, 0, 1, 1.5 * kPi);
    // The quarter turn between the same two ends also has radius 1, but its centre is (0, 0). The
    // centre checks are therefore what tells the major arc from the minor one.
    const CModelEdge* e = EdgeBetween(1, 0, 0, 1);
    ASSERT_TRUE(e);
    EXPECT_NEAR(e->cx, 1.0, kFloatTol);
    EXPECT_NEAR(e->cy, 1.0, kFloatTol);
    EXPECT_NEAR(e->fRadius, 1.0, kFloatTol);
    EXPECT_NEAR(EdgeArcAngle(e), 1.5 * kPi, kFloatTol);
    EXPECT_NEAR(EdgeLength(e), 1.5 * kPi, kFloatTol);
    // (2, 1) and (1, 2) lie on the long way round; (0.3, 0.3) faces the chord.
    EXPECT_TRUE(PointInEdgeSpan(e, 2, 1));
    EXPECT_TRUE(PointInEdgeSpan(e, 1, 2));
    EXPECT_FALSE(PointInEdgeSpan(e, 0.3f, 0.3f));
}

TEST_F(EdgeGeometryTest, SquareAreaAndPointInContour)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    CModelBlock* region = Region();
    ASSERT_TRUE(region);
    // The square's edges bound two contours: the region's own, walked counter-clockwise with area
    // +1, and the clockwise outline that is a hole of the outer block, with area -1.
    auto holes = HolesOf(doc.m_pOuterBlock);
    ASSERT_EQ(holes.size(), 1u);
    CModelBlock* outline = holes[0];
    EXPECT_NEAR(ContourArea(region), 1.0, 1e-12);
    EXPECT_NEAR(ContourArea(outline), -1.0, 1e-12);
    // The expected value is 2 inside, 1 on the contour (corners included) and 0 outside.
    struct Case {
        float x, y;
        int in;
    } cases[] = {{0.5f, 0.5f, 2}, {0, 0, 1}, {1, 1, 1}, {0.5f, 0, 1}, {1, 0.25f, 1}, {1.5f, 0.5f, 0}, {-0.1f, -0.1f, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(PointInContour(region, c.x, c.y), c.in) << c.x << ", " << c.y;
        // The clockwise outline holds its island too.
        EXPECT_EQ(PointInContour(outline, c.x, c.y), c.in) << c.x << ", " << c.y;
    }
    // The outer block counts as containing a point far away from everything drawn.
    EXPECT_EQ(PointInContour(doc.m_pOuterBlock, 100, 100), 2);
}

// Contours with arcs: the winding count must follow the arc, not its chord,
// when the point lies inside the arc's circle.  Each shape is checked at
// chosen points and on a grid against a fine polyline of its contour.
struct ArcShape {
    const char* name;
    // Takes the fixture as an argument because the table is built in a static function, where no
    // test object exists yet. The edges then go into the model of the test that is running.
    std::function<void(EdgeGeometryTest&)> draw;
    double area;  // of the region
    std::vector<std::pair<float, float>> inside;
    std::vector<std::pair<float, float>> outside;
};

// The parameter is an index into Shapes(), which each test calls afresh to pick its own row.
class ArcContourTest : public EdgeGeometryTest, public testing::WithParamInterface<int> {
public:
    static std::vector<ArcShape> Shapes()
    {
        return {
            {"half disc", [](EdgeGeometryTest& t) { t.Arc(1, 0, -1, 0, kPi), t.Line(-1, 0, 1, 0); }, kPi / 2,
             {{0, 0.5f}, {0.9f, 0.1f}, {-0.5f, 0.8f}}, {{0, -0.5f}, {0, 1.2f}, {1.1f, 0.5f}}},
            {"circle of 2 arcs", [](EdgeGeometryTest& t) { t.Circle(0, 0, 1, 2); }, kPi,
             {{0, 0}, {0.5f, 0.3f}, {-0.2f, -0.9f}}, {{1.1f, 0}, {0.8f, 0.8f}}},
            {"circle of 3 arcs", [](EdgeGeometryTest& t) { t.Circle(0, 0, 1, 3, kPi / 2); }, kPi,
             {{0, 0}, {0, 0.95f}, {-0.8f, -0.4f}}, {{0, 1.05f}, {0.8f, 0.8f}}},
            {"circle of 4 arcs", [](EdgeGeometryTest& t) { t.Circle(5, 5, 2, 4); }, 4 * kPi,
             {{5, 5}, {6.9f, 5}, {5, 3.2f}}, {{7.1f, 5}, {6.5f, 6.5f}}},
            {"square with a bulging side",
             [](EdgeGeometryTest& t) {
                 // The arc has radius 1.414 round (1, 1), so the side bulges out to x = 2.414:
                 // (2.3, 1) is inside and (2.5, 1) outside. The added segment has the area r^2 / 2
                 // * (angle - sin(angle)) = pi / 2 - 1. The lens below consists of two such
                 // segments and is 0.414 wide on each side of x = 0.
                 t.Line(0, 0, 2, 0), t.Arc(2, 0, 2, 2, kPi / 2), t.Line(2, 2, 0, 2), t.Line(0, 2, 0, 0);
             },
             4 + (kPi / 2 - 1), {{1, 1}, {2.3f, 1}, {1.9f, 1.9f}}, {{2.5f, 1}, {2.1f, 2.1f}, {-0.1f, 1}}},
            {"square with a dented side",
             [](EdgeGeometryTest& t) {
                 // The arc starts at (2, 2) and so runs against the counter-clockwise walk round
                 // the region. Its centre (3, 1) lies outside and the dent reaches in to x =
                 // 1.586, which puts (1.5, 1) inside and (1.7, 1) outside although both are within
                 // the square of the chords.
                 t.Line(0, 0, 2, 0), t.Arc(2, 2, 2, 0, kPi / 2), t.Line(2, 2, 0, 2), t.Line(0, 2, 0, 0);
             },
             4 - (kPi / 2 - 1), {{1, 1}, {1.5f, 1}, {1.9f, 0.1f}}, {{1.7f, 1}, {2.1f, 1}}},
            {"lens of two arcs", [](EdgeGeometryTest& t) { t.Arc(0, -1, 0, 1, kPi / 2), t.Arc(0, 1, 0, -1, kPi / 2); },
             2 * (kPi / 2 - 1), {{0, 0}, {0.3f, 0}, {-0.3f, 0.2f}}, {{0.5f, 0}, {0, 1.1f}}},
        };
    }
};

TEST_P(ArcContourTest, PointInContourFollowsTheArcs)
{
    const ArcShape shape = Shapes()[GetParam()];
    SCOPED_TRACE(shape.name);
    shape.draw(*this);
    // The queries below walk the model's contours, so a broken model is reported here first rather
    // than as a wrong winding.
    ASSERT_EQ(CheckModelInvariants(doc), "");
    CModelBlock* region = Region();
    ASSERT_TRUE(region);
    auto holes = HolesOf(doc.m_pOuterBlock);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_NEAR(ContourArea(region), shape.area, 1e-5);
    EXPECT_NEAR(ContourArea(holes[0]), -shape.area, 1e-5);
    for (auto [x, y] : shape.inside) {
        EXPECT_EQ(PointInContour(region, x, y), 2) << x << ", " << y;
        EXPECT_EQ(PointInContour(holes[0], x, y), 2) << x << ", " << y;
        EXPECT_EQ(doc.BlockAtPoint(x, y), region) << x << ", " << y;
    }
    for (auto [x, y] : shape.outside) {
        EXPECT_EQ(PointInContour(region, x, y), 0) << x << ", " << y;
        EXPECT_EQ(doc.BlockAtPoint(x, y), doc.m_pOuterBlock) << x << ", " << y;
    }
    // A grid over the shape, away from the contour.
    const CRect2f box = GetContourRect(region, false, false);
    int checked = 0;
    // The 41 by 41 points reach 0.3 beyond the box on every side, so that outside points are
    // tested too. For the unit circle x runs from -1.3 to 1.3 in steps of 0.065.
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 40; ++j) {
            const float x = box.x0 - 0.3f + (box.x1 - box.x0 + 0.6f) * i / 40;
            const float y = box.y0 - 0.3f + (box.y1 - box.y0 + 0.6f) * j / 40;
            bool nearContour = false;
            // Points this close to an edge are skipped: there the result may be 1, and the fine
            // polyline used as the reference may pass on the other side of the point.
            for (CModelEdge* e : Edges())
                nearContour |= DistancePointEdge(e, CPointD(x, y), nullptr) < 1e-3;
            if (nearContour)
                continue;
            const int expected = ReferenceWinding(region, x, y) != 0 ? 2 : 0;
            EXPECT_EQ(PointInContour(region, x, y), expected) << x << ", " << y;
            EXPECT_EQ(PointInContour(holes[0], x, y), expected) << x << ", " << y;
            ++checked;
        }
    }
    // Guards against a loop that skips nearly everything and passes without testing: more than
    // 1000 of the 1681 points must have been compared.
    EXPECT_GT(checked, 1000);
}

// The end of the range is exclusive, so indices 0 to 6 cover the seven shapes. A shape added to
// the table needs a larger end or it is never run, and an end beyond the table would index past
// the vector.
INSTANTIATE_TEST_SUITE_P(Shapes, ArcContourTest, testing::Range(0, 7));

TEST_F(EdgeGeometryTest, HolesBoundedByArcs)
{
    // A square region with a round island of three arcs; the island's outside
    // is a hole of the square.
    Polygon({{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    Circle(0, 0, 1, 3, kPi / 2);
    ASSERT_EQ(CheckModelInvariants(doc), "");
    auto regions = Regions();
    ASSERT_EQ(regions.size(), 2u);
    CModelBlock* island = doc.BlockAtPoint(0, 0);
    CModelBlock* square = doc.BlockAtPoint(1.5f, 1.5f);
    ASSERT_NE(island, square);
    EXPECT_NE(island, doc.m_pOuterBlock);
    EXPECT_NE(square, doc.m_pOuterBlock);
    // The circle's edges are shared: their inner sides bound the island, their outer sides form
    // the one hole of the square.
    auto holes = HolesOf(square);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(PointInContour(holes[0], 0, 0), 2);
    EXPECT_EQ(PointInContour(holes[0], 0, 0.95f), 2);
    EXPECT_EQ(PointInContour(holes[0], 1.5f, 0), 0);
    EXPECT_NEAR(ContourArea(holes[0]), -kPi, 1e-5);
    // ContourArea measures a single contour. The square gives its full 16, not 16 - pi, because
    // the hole is a contour of its own with area -pi.
    EXPECT_NEAR(ContourArea(square), 16.0, 1e-5);
    // This point is 0.901 from the centre and the next one 1.05, so the two lie close to the
    // circle on either side.
    EXPECT_EQ(doc.BlockAtPoint(0.9f, 0.05f), island);
    EXPECT_EQ(doc.BlockAtPoint(1.05f, 0), square);
    EXPECT_EQ(doc.BlockAtPoint(3, 0), doc.m_pOuterBlock);
}

TEST_F(EdgeGeometryTest, DistancesToEdges)
{
    Line(0, 0, 4, 0);
    Arc(10, 0, 6, 0, kPi);  // upper half circle round (8, 0), r = 2
    const CModelEdge* line = EdgeBetween(0, 0, 4, 0);
    const CModelEdge* arc = EdgeBetween(10, 0, 6, 0);
    ASSERT_TRUE(line && arc);
    CPointD n;
    EXPECT_DOUBLE_EQ(DistancePointEdge(line, CPointD(2, 3), &n), 3.0);
    EXPECT_EQ(n, CPointD(2, 0));
    // Beyond the end B: the distance to B.
    EXPECT_DOUBLE_EQ(DistancePointEdge(line, CPointD(7, 4), &n), 5.0);
    // From (4, 0) to (7, 4) the offsets are 3 and 4, hence the distance 5, and the nearest point
    // is the end itself rather than one on the line's extension.
    EXPECT_EQ(n, CPointD(4, 0));
    // The point is 5 from the centre (8, 0) and the radius is 2, which leaves 3, with the nearest
    // point at the top of the arc, (8, 2).
    EXPECT_NEAR(DistancePointEdge(arc, CPointD(8, 5), &n), 3.0, kFloatTol);
    EXPECT_NEAR(n.y, 2.0, kFloatTol);
    // Below the half circle, outside its span: the nearer end.
    EXPECT_NEAR(DistancePointEdge(arc, CPointD(9, -1), &n), std::sqrt(2.0), kFloatTol);
    // The first point returned lies on the first edge and the second on the other one. Here they
    // are the facing ends (4, 0) and (6, 0), 2 apart.
    CPointD p1, p2;
    EXPECT_NEAR(DistanceEdgeEdge(line, arc, &p1, &p2), 2.0, kFloatTol);
    EXPECT_EQ(p1, CPointD(4, 0));
    EXPECT_NEAR(p2.x, 6.0, kFloatTol);
}

TEST_F(EdgeGeometryTest, RectanglesOfArcsIncludeTheirExtremePoints)
{
    Arc(1, 0, -1, 0, kPi);
    const CModelEdge* e = EdgeBetween(1, 0, -1, 0);
    ASSERT_TRUE(e);
    // Both ends lie at y = 0, so the upper bound of 1 can come only from the top of the arc.
    const CRect2f r = GetEdgeRect(e, false);
    EXPECT_FLOAT_EQ(r.x0, -1);
    EXPECT_FLOAT_EQ(r.x1, 1);
    EXPECT_FLOAT_EQ(r.y0, 0);
    EXPECT_NEAR(r.y1, 1, kFloatTol);
    // Only the start vertex (1, 0) gets a spacing. With the flag argument true the rectangle also
    // takes in 0.5 around that vertex, which moves x1 from 1 to 1.5 and y0 from 0 to -0.5.
    CModelVertex* a = StartVertex(e);
    a->fSpacing = 0.5f;
    a->nFlags |= VF_USERSPACING;
    const CRect2f rs = GetEdgeRect(e, true);
    EXPECT_FLOAT_EQ(rs.x1, 1.5f);
    EXPECT_FLOAT_EQ(rs.y0, -0.5f);
}

TEST_F(EdgeGeometryTest, ExtentsOfSmallModels)
{
    // A lone vertex has no size of its own; the box runs from the origin to twice its coordinates,
    // which leaves the vertex in the middle.
    V(3, 4);
    EXPECT_EQ(doc.GetExtents(), CRect2f(0, 0, 6, 8));
    // Separate documents are used because doc already holds a vertex. They are local variables,
    // hence auto delete is switched off.
    CModelDoc line;
    line.SetAutoDelete(false);
    line.OnNewDocument();
    line.AddEdge(line.AddVertex(0, 0, kTol), line.AddVertex(0, 10, kTol), 0.0, kTol);
    // The vertical line has no width, so the box is padded by 0.5 on either side, while its height
    // stays the exact 10.
    EXPECT_EQ(line.GetExtents(), CRect2f(-0.5f, 0, 0.5f, 10));
    EXPECT_EQ(line.GetExtent(), CRect2f(-0.5f, 0, 0.5f, 10));
    CModelDoc empty;
    empty.SetAutoDelete(false);
    empty.OnNewDocument();
    // With nothing drawn the extents are the unit square, not an empty rectangle.
    EXPECT_EQ(empty.GetExtents(), CRect2f(0, 0, 1, 1));
}

// Bare edges between bare vertices, for the intersection cases.
struct BareEdges {
    // The edges keep pointers into this array, so the object must stay where it is while they are
    // in use. There is room for eight vertices, and no case below needs more than four.
    CModelVertex v[8]{};
    CModelEdge e[4]{};
    int nv = 0;
    CModelVertex* Vx(float x, float y)
    {
        CModelVertex* p = &v[nv++];
        p->x = x;
        p->y = y;
        return p;
    }
    CModelEdge* Edge(int i, CModelVertex* a, CModelVertex* b, double angle)
    {
        // Side 1 holds the start vertex and side 0 the end vertex. Both have to be set before
        // SetEdgeArc, which works out the centre and radius from them; an angle of 0 makes the
        // edge straight.
        CModelEdge* p = &e[i];
        p->side[0].nSide = 0;
        p->side[1].nSide = 1;
        p->side[1].pVertex = a;
        p->side[0].pVertex = b;
        SetEdgeArc(p, angle);
        return p;
    }
};

TEST_F(EdgeGeometryTest, IntersectEdgesCases)
{
    // The edges tested below are never added to doc, so its extent is set by hand to a box that
    // holds all the cases.
    doc.SetExtent(-10, -10, 10, 10);
    // Only crossings on both edges count. The line at y = 0.5 meets the half circle at x =
    // +-sqrt(1 - 0.25) = +-0.866, but the line x = 0 meets it once, since (0, -1) is not on the
    // upper half. The crossing half circles likewise share only (0.5, 0.866) and not its mirror
    // point. A tangent touch counts once, a shared vertex not at all.
    struct Case {
        const char* name;
        float a0x, a0y, b0x, b0y;
        double angle0;
        float a1x, a1y, b1x, b1y;
        double angle1;
        bool shareVertex;  // e2 starts at e1's start
        int count;
        std::vector<std::pair<float, float>> points;
    } cases[] = {
        {"crossing segments", -1, -1, 1, 1, 0, -1, 1, 1, -1, 0, false, 1, {{0, 0}}},
        {"segments sharing a vertex", 0, 0, 1, 1, 0, 0, 0, 1, -1, 0, true, 0, {}},
        {"disjoint segments", 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, false, 0, {}},
        {"line through a half circle", -2, 0.5f, 2, 0.5f, 0, 1, 0, -1, 0, kPi, false, 2,
         {{-0.8660254f, 0.5f}, {0.8660254f, 0.5f}}},
        {"line through the centre of a half circle", 0, -2, 0, 2, 0, 1, 0, -1, 0, kPi, false, 1, {{0, 1}}},
        {"line missing a circle", -2, 1.5f, 2, 1.5f, 0, 1, 0, -1, 0, kPi, false, 0, {}},
        {"line tangent to a circle", -2, 1, 2, 1, 0, 1, 0, -1, 0, kPi, false, 1, {{0, 1}}},
        {"two crossing half circles", 1, 0, -1, 0, kPi, 2, 0, 0, 0, kPi, false, 1, {{0.5f, 0.8660254f}}},
        {"externally tangent circles", 1, 0, -1, 0, kPi, -1, 2, 1, 2, kPi, false, 1, {{0, 1}}},
        {"concentric arcs", 1, 0, -1, 0, kPi, 2, 0, -2, 0, kPi, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BareEdges b;
        CModelVertex* a0 = b.Vx(c.a0x, c.a0y);
        CModelEdge* e1 = b.Edge(0, a0, b.Vx(c.b0x, c.b0y), c.angle0);
        // When the vertex is shared, both edges point at the same object, not just at equal
        // coordinates, and a1x and a1y go unused. The order in which the two Vx calls run affects
        // only which array slot each vertex takes.
        CModelEdge* e2 = b.Edge(1, c.shareVertex ? a0 : b.Vx(c.a1x, c.a1y), b.Vx(c.b1x, c.b1y), c.angle1);
        // Two slots are enough, as a line and a circle, or two different circles, meet in at most
        // two points.
        CPointF pts[2];
        const int n = doc.IntersectEdges(e1, e2, pts);
        // This has to stop the test on a mismatch, because the loop below uses n to index the
        // expected points.
        ASSERT_EQ(n, c.count);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(pts[i].x, c.points[i].first, kFloatTol);
            EXPECT_NEAR(pts[i].y, c.points[i].second, kFloatTol);
        }
        // The answer does not depend on the order of the two edges.
        EXPECT_EQ(doc.IntersectEdges(e2, e1, pts), c.count);
    }
}

TEST_F(EdgeGeometryTest, SideDirectionsAndRingOrder)
{
    // Three edges leaving (0, 0) at 0, 90 and 180 degrees: the ring runs
    // clockwise, 180 -> 90 -> 0 -> 180.
    Line(0, 0, 1, 0);
    Line(0, 0, 0, 1);
    Line(0, 0, -1, 0);
    CModelVertex* o = VertexAt(0, 0);
    ASSERT_TRUE(o);
    // The ring may be entered at any of the three sides, so the checks below are relative to
    // whichever one pSide refers to.
    CEdgeSide* s = o->pSide;
    // Rounding to whole degrees lets the directions be compared as exact integers.
    auto angleOf = [&](const CEdgeSide* side) {
        const CSideDirection d = SideDirection(side, o);
        return std::lround(std::atan2(d.y, d.x) * 180 / kPi);
    };
    const long first = angleOf(s);
    const long second = angleOf(s->pNext);
    const long third = angleOf(s->pNext->pNext);
    // Three steps must lead back to the start: the ring is closed and holds one side for each
    // edge.
    EXPECT_EQ(s->pNext->pNext->pNext, s);
    auto clockwiseAfter = [](long a) { return a == 180 ? 90L : a == 90 ? 0L : 180L; };
    EXPECT_EQ(second, clockwiseAfter(first));
    EXPECT_EQ(third, clockwiseAfter(second));
    ExpectConsistent();
}

TEST_F(EdgeGeometryTest, SidesWithTheSameTangentAreOrderedByCurvature)
{
    // From (0, 0) eastwards: a straight edge, an arc curving left (r = 1),
    // an arc curving left more gently (r = 2) and an arc curving right.
    // Clockwise from the tightest left turn: r = 1, r = 2, straight, right turn.
    Line(0, 0, 3, 0);
    Arc(0, 0, 1, 1, kPi / 2);      // centre (0, 1), r = 1, leaves eastwards turning left
    Arc(0, 0, 2, 2, kPi / 2);      // centre (0, 2), r = 2
    // This arc ends at (0, 0) heading west, so leaving the vertex along it means walking it
    // backwards, which is why its side is 1. The other three edges start here and leave by side 0.
    Arc(2, -2, 0, 0, kPi / 2);     // centre (0, -2): side 1 leaves (0, 0) eastwards turning right
    ASSERT_EQ(CheckModelInvariants(doc), "");
    CModelVertex* o = VertexAt(0, 0);
    ASSERT_TRUE(o);
    // Walk the ring from the side of the tightest left turn.
    CEdgeSide* s = o->pSide;
    // The radii are 1, 2 and 2, so a limit of 1.5 picks out the tightest arc. The walk is bounded
    // at four steps and thus ends even if that side is not in the ring; the assertion after it
    // catches that case.
    for (int i = 0; i < 4 && !(IsArc(EdgeOf(s)) && EdgeOf(s)->fRadius < 1.5f && s->nSide == 0); ++i)
        s = s->pNext;
    ASSERT_TRUE(IsArc(EdgeOf(s)) && s->nSide == 0 && EdgeOf(s)->fRadius < 1.5f);
    EXPECT_NEAR(EdgeOf(s->pNext)->fRadius, 2.0, kFloatTol);
    EXPECT_FALSE(IsArc(EdgeOf(s->pNext->pNext)));
    EXPECT_EQ(s->pNext->pNext->pNext->nSide, 1);
    EXPECT_EQ(s->pNext->pNext->pNext->pNext, s);
    ExpectConsistent();
}

TEST_F(EdgeGeometryTest, MeshDirectionKeysPointAtTheFirstMeshNodeFromEachEnd)
{
    Arc(0, 0, 4, 0, kPi);  // the lower half circle round (2, 0)
    CModelEdge* e = Edges().at(0);
    // The two spacings differ, so the first steps from the two ends differ in length as well, and
    // a mix-up of the ends would show in the directions.
    StartVertex(e)->fSpacing = 0.3f;
    EndVertex(e)->fSpacing = 0.9f;
    CItemPool nodes(sizeof(CEdgeNode));
    const int n = CountEdgeNodes(e, &nodes);
    // At least two nodes are needed for the first and the last to be different nodes and for both
    // GetAt calls to be in range.
    ASSERT_GE(n, 2);
    const auto* firstNode = static_cast<const CEdgeNode*>(nodes.GetAt(0));
    const auto* lastNode = static_cast<const CEdgeNode*>(nodes.GetAt(n - 1));
    // Side 0 leaves from the start vertex although its own pVertex is the end, so it is paired
    // with the first node, and side 1 with the last.
    struct End {
        const CEdgeSide* side;
        const CEdgeNode* node;
    } ends[] = {{&e->side[0], firstNode}, {&e->side[1], lastNode}};
    for (const End& end : ends) {
        const CDirectionKey k = DirectionKey(end.side, true);
        const CModelVertex* o = Origin(end.side);
        const CPointD toNode(end.node->x - o->x, end.node->y - o->y);
        const CPointD key(k.dx, k.dy);
        EXPECT_EQ(k.k, 0);
        // The cross product divided by both lengths is the sine of the angle between the vectors.
        // It is also 0 for opposite directions, so the dot product below must be positive as well.
        EXPECT_NEAR(Cross(key, toNode) / std::sqrt(Norm2(key) * Norm2(toNode)), 0.0, 1e-5);
        EXPECT_GT(Dot(key, toNode), 0.0);
    }
    // Without spacings the chord stands in.
    StartVertex(e)->fSpacing = 0.0f;
    // A zero spacing at one end is enough to leave the edge without mesh nodes. The key is then
    // the exact chord from (0, 0) to (4, 0).
    const CDirectionKey chord = DirectionKey(&e->side[0], true);
    EXPECT_EQ(chord.dx, 4.0f);
    EXPECT_EQ(chord.dy, 0.0f);
}

}  // namespace
