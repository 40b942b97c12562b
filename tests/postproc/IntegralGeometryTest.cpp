// Integral quantities on small documents whose fields are laid exactly onto
// the mesh: the region cut out by a polygon of entered lines has its area
// and the integral of a linear field to float precision on any mesh (the
// clipping of crossed triangles), line integrals of a uniform field match
// their closed forms, and the point location of a contour part takes arcs
// as arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PictureWorld.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/Contour.h"
#include "postproc/core/IntegralQuantities.h"
#include "postproc/core/IntegralValues.h"

using namespace picturetest;

namespace {

constexpr double kPi = 3.14159265358979323846;
const CHitResult kNone{};

// u = 3 x - 2 y + 1 with the field vector -grad u, on a material of 1.
Results Linear(const TestModel& m)
{
    return Results(ProblemElectrostatics, m, [](float x, float y) {
        return std::vector<float>{3 * x - 2 * y + 1, -3, 2};
    });
}

TestModel JitteredSquare(std::mt19937& rng, int n)
{
    TestModel m = Square(n);
    std::uniform_real_distribution<float> jitter(-0.2f / n, 0.2f / n);
    for (CPointF& p : m.blocks[0].interior) {
        p.x += jitter(rng);
        p.y += jitter(rng);
    }
    return m;
}

// A closed part of straight lines through the points (counter-clockwise for a positive area).
void SetPolygon(CContour& contour, const std::vector<CPointF>& pts)
{
    contour.Clear();
    CContourPart* p = contour.AddPart();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const CPointF a = pts[i], b = pts[(i + 1) % pts.size()];
        p->AddLineOrArc(a.x, a.y, kNone, b.x, b.y, kNone, 0);
    }
    contour.Recalculate();
}

void SetPolyline(CContour& contour, const std::vector<CPointF>& pts)
{
    contour.Clear();
    CContourPart* p = contour.AddPart();
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        p->AddLineOrArc(pts[i].x, pts[i].y, kNone, pts[i + 1].x, pts[i + 1].y, kNone, 0);
    contour.Recalculate();
}

// Area and centroid of a simple polygon (shoelace), in doubles of the float points.
void PolygonMoments(const std::vector<CPointF>& pts, double& area, double& cx, double& cy)
{
    area = cx = cy = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const double x0 = pts[i].x, y0 = pts[i].y, x1 = pts[(i + 1) % pts.size()].x, y1 = pts[(i + 1) % pts.size()].y;
        const double c = x0 * y1 - x1 * y0;
        area += c / 2;
        cx += (x0 + x1) * c / 6;
        cy += (y0 + y1) * c / 6;
    }
    cx /= area;
    cy /= area;
}

// A star-shaped polygon about (cx, cy): k vertices at random radii, counter-clockwise.
std::vector<CPointF> RandomStar(std::mt19937& rng, int k, double cx, double cy, double rmin, double rmax)
{
    std::uniform_real_distribution<double> radius(rmin, rmax), wiggle(-0.3, 0.3);
    std::vector<CPointF> pts;
    for (int i = 0; i < k; ++i) {
        const double a = 2 * kPi * (i + 0.5 + wiggle(rng)) / k;
        const double r = radius(rng);
        pts.push_back(CPointF(static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))));
    }
    return pts;
}

// The polygon clipped to the unit square (Sutherland-Hodgman).
std::vector<CPointF> ClipToUnitSquare(std::vector<CPointF> poly)
{
    struct Edge {
        int axis;
        float at;
        bool keepAbove;
    } edges[] = {{0, 0.0f, true}, {0, 1.0f, false}, {1, 0.0f, true}, {1, 1.0f, false}};
    for (const Edge& e : edges) {
        std::vector<CPointF> out;
        const auto coord = [&](CPointF p) { return e.axis == 0 ? p.x : p.y; };
        const auto inside = [&](CPointF p) { return e.keepAbove ? coord(p) >= e.at : coord(p) <= e.at; };
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const CPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a))
                out.push_back(a);
            if (inside(a) != inside(b)) {
                const double t = (e.at - coord(a)) / (static_cast<double>(coord(b)) - coord(a));
                out.push_back(CPointF(static_cast<float>(a.x + t * (b.x - a.x)), static_cast<float>(a.y + t * (b.y - a.y))));
            }
        }
        poly = out;
    }
    return poly;
}

double Integrate(ShowDoc& doc, const CContour& contour, int code)
{
    IntegralVector v(doc);
    const IntegralStatus s = (code & kIntegralContour) ? IntegrateContour(doc, code, contour, v)
                                                       : IntegrateBlocks(doc, code, contour, v);
    EXPECT_EQ(s, IntegralStatus::Complete);
    return MakeIntegralValue(doc, code, v).q[0];
}

const int kArea = 103 | (0x0A12 << 16);
const int kVolume = 102 | (0x0812 << 16);
const int kLength = 100 | (0x0A01 << 16);
const int kMeanPotential = 1 | (0x0052 << 16);
const int kPotentialDifference = 2 | (0x0001 << 16);
const int kCharge = 5 | (0x0001 << 16);
const int kMeanSurfacePotential = 0 | (0x0041 << 16);
const int kForce = 15 | (0x0005 << 16);

}  // namespace

TEST(IntegralRegion, PolygonsCutThroughTrianglesGiveTheirAreaOnAnyMesh)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    std::mt19937 rng(4711);
    for (int mesh = 0; mesh < 6; ++mesh) {
        Results r = Linear(JitteredSquare(rng, 3 + 2 * mesh));
        ShowDoc& doc = *r.doc;
        CContour contour;
        for (int shape = 0; shape < 6; ++shape) {
            SCOPED_TRACE(testing::Message() << "mesh " << mesh << " shape " << shape);
            // Inside the block, then reaching out of it.
            const bool inside = shape % 2 == 0;
            std::uniform_real_distribution<double> centre(inside ? 0.35 : 0.0, inside ? 0.65 : 1.0);
            const std::vector<CPointF> pts =
                RandomStar(rng, 3 + 2 * shape, centre(rng), centre(rng), 0.05, inside ? 0.3 : 0.7);
            SetPolygon(contour, pts);
            ASSERT_TRUE(ContourEnclosesRegion(contour));
            double area, cx, cy;
            PolygonMoments(ClipToUnitSquare(pts), area, cx, cy);
            EXPECT_NEAR(Integrate(doc, contour, kArea), area, 2e-6);
            EXPECT_NEAR(Integrate(doc, contour, kVolume), area, 2e-6);   // per metre of depth
            // The mean of a linear field over the region is its value at the centroid.
            EXPECT_NEAR(Integrate(doc, contour, kMeanPotential), 3 * cx - 2 * cy + 1, 2e-5);
        }
    }
    EXPECT_TRUE(ui.Texts().empty()) << "no Internal Error";
}

TEST(IntegralRegion, ContoursAlongMeshLinesAndAcrossTheBlockBoundary)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    Results r = Linear(Square(4));   // nodes every 0.25
    ShowDoc& doc = *r.doc;
    CContour contour;
    struct Case {
        const char* name;
        std::vector<CPointF> pts;
        double area;
    } cases[] = {
        {"on grid lines, from a node", {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}, 0.25},
        {"along diagonals", {{0.5f, 0.0f}, {1.0f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.5f}}, 0.5},
        {"half outside the block", {{0.5f, 0.2f}, {1.5f, 0.2f}, {1.5f, 0.6f}, {0.5f, 0.6f}}, 0.2},
        {"round the whole block", {{-1.0f, -1.0f}, {2.0f, -1.0f}, {2.0f, 2.0f}, {-1.0f, 2.0f}}, 1.0},
        {"a thin sliver inside one cell", {{0.3f, 0.3f}, {0.45f, 0.31f}, {0.3f, 0.32f}}, 0.5 * 0.15 * 0.02},
        {"non-convex, first point inside an element", {{0.4f, 0.4f}, {0.9f, 0.1f}, {0.6f, 0.45f}, {0.9f, 0.9f}, {0.1f, 0.8f}}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPolygon(contour, c.pts);
        double area = c.area, cx, cy;
        if (area == 0)
            PolygonMoments(c.pts, area, cx, cy);
        EXPECT_NEAR(Integrate(doc, contour, kArea), area, 2e-6);
    }
    EXPECT_TRUE(ui.Texts().empty());
}

TEST(IntegralRegion, ABlockTouchingAnEnteredLineAtAVertexIsJudgedByItsOtherVertices)
{
    // Two unit squares side by side; a line of slope -1/3 cuts the left one
    // and passes the right one's lower left corner (its first boundary
    // vertex), which lies on the line only to float rounding.
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    for (float y0 : {0.1f, 0.3f}) {
        TestModel m = solvertest::TwoSquares(4, y0);
        m.blocks[1].label = m.blocks[0].label;   // one material: no interface records
        Results r = Linear(m);
        ShowDoc& doc = *r.doc;
        CContour contour;
        const CPointF a(-2.0f, y0 + 1.0f), b(4.0f, y0 - 1.0f);
        struct Case {
            const char* name;
            std::vector<CPointF> pts;
            double area;
        } cases[] = {
            {"above the line: the right square and 5/6 of the left", {a, b, {4.0f, 3.0f}, {-2.0f, 3.0f}}, 1 + 5.0 / 6},
            {"below the line: 1/6 of the left square", {a, {-2.0f, -3.0f}, {4.0f, -3.0f}, b}, 1.0 / 6},
        };
        for (Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", y0 " << y0);
            SetPolygon(contour, c.pts);
            EXPECT_NEAR(Integrate(doc, contour, kArea), c.area, 2e-6);
        }
    }
    EXPECT_TRUE(ui.Texts().empty());
}

TEST(IntegralContour, LineIntegralsOfAUniformField)
{
    Results r = Linear(Square(5));
    ShowDoc& doc = *r.doc;
    CContour contour;
    const auto u = [](double x, double y) { return 3 * x - 2 * y + 1; };
    struct Case {
        const char* name;
        std::vector<CPointF> pts;
    } cases[] = {
        {"straight", {{0.1f, 0.2f}, {0.9f, 0.7f}}},
        {"broken line", {{0.05f, 0.9f}, {0.5f, 0.1f}, {0.95f, 0.95f}}},
        {"along a mesh line", {{0.0f, 0.4f}, {1.0f, 0.4f}}},
        {"leaving the block", {{0.5f, 0.5f}, {1.5f, 0.5f}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPolyline(contour, c.pts);
        // Inside the block only.
        std::vector<CPointF> p = c.pts;
        for (CPointF& q : p)
            q.x = std::min(q.x, 1.0f);
        double length = 0, charge = 0, mean = 0;
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, l = std::hypot(dx, dy);
            length += l;
            charge += -3 * dy - 2 * dx;   // D . (dy, -dx) with D = (-3, 2)
            mean += l * u(0.5 * (p[i].x + p[i + 1].x), 0.5 * (p[i].y + p[i + 1].y));
        }
        EXPECT_NEAR(Integrate(doc, contour, kLength), length, 1e-6);
        EXPECT_NEAR(Integrate(doc, contour, kPotentialDifference), u(p.front().x, p.front().y) - u(p.back().x, p.back().y), 1e-5);
        EXPECT_NEAR(Integrate(doc, contour, kCharge), charge, 1e-5);
        EXPECT_NEAR(Integrate(doc, contour, kMeanSurfacePotential), mean / length, 1e-5);
    }
    // A uniform field exerts no force on a closed contour, and no charge is inside.
    SetPolygon(contour, {{0.2f, 0.2f}, {0.8f, 0.3f}, {0.6f, 0.9f}});
    EXPECT_NEAR(Integrate(doc, contour, kForce), 0, 1e-5);
    EXPECT_NEAR(Integrate(doc, contour, kCharge), 0, 1e-5);
}

TEST(IntegralContour, HarmonicFieldStrengthInAPolarMaterialTurnsWithThePosition)
{
    // B = (0, 1) T everywhere in a material of reluctivity a along the
    // radius and b along the angle: H = T B, T = a rr + b tt.
    const double a = 2, b = 5;
    Results r(ProblemHarmonic, Square(3, -1, -1, 2), [](float, float) { return std::vector<float>{0, 0, 0, 1, 0, 0}; });
    ShowDoc& doc = *r.doc;
    CContour contour;
    CBlockProps& props = *doc.BlockAt(0)->props;
    props.flags |= CBlockProps::HePolar;
    props.m1 = static_cast<float>(a);
    props.m2 = static_cast<float>(b);
    // Along the ray at 45 degrees T is constant, H = ((a - b) / 2, (a + b) / 2).
    SetPolyline(contour, {{0.1f, 0.1f}, {0.9f, 0.9f}});
    IntegralVector mmf(doc);
    IntegrateContour(doc, 4 | kIntegralContour, contour, mmf);
    EXPECT_NEAR(mmf[2], 0.8 * a, 1e-5);
    EXPECT_NEAR(mmf[3], 0, 1e-5);
    // Field energy over the square: half the integral of H . B = Tyy.  The
    // mesh (no node at the centre) is symmetric about a diagonal, which turns
    // Tyy into Txx, so the linear rule gives the mean (a + b) / 2 exactly.
    SetPolygon(contour, {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}});
    IntegralVector energy(doc);
    IntegrateBlocks(doc, 13, contour, energy);
    EXPECT_NEAR(energy[4], 0.5 * (a + b) / 2 * 4, 1e-5);
}

TEST(IntegralContour, LocatePointTakesArcsAsArcs)
{
    CContour contour;
    CContourPart* half = contour.AddPart();   // the upper half of the unit disc
    half->AddLineOrArc(-1, 0, kNone, 1, 0, kNone, 0);
    half->AddLineOrArc(1, 0, kNone, -1, 0, kNone, kPi);
    contour.Recalculate();
    struct Case {
        double x, y;
        int where;
    } cases[] = {
        {0, 0.5, 2}, {0.9, 0.3, 2}, {-0.6, 0.7, 2}, {0, 1.5, 0}, {0, -0.5, 0}, {0.8, 0.7, 0},
        {2, 0, 0}, {-2, 0.1, 0}, {0, 0, 1}, {1, 0, 1}, {-1, 0, 1}, {0.5, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocatePoint(*half, c.x, c.y), c.where) << c.x << ", " << c.y;
    // Clockwise: the same inside.
    half->Reverse();
    contour.Recalculate();
    for (const Case& c : cases)
        EXPECT_EQ(LocatePoint(*half, c.x, c.y), c.where) << "reversed " << c.x << ", " << c.y;
    // A part without segments holds everything.
    CContourPart empty;
    EXPECT_EQ(LocatePoint(empty, 5, 5), 2);
}

