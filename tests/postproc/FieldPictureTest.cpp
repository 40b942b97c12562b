// The field picture on the capturing surface: colour bands that tile each
// triangle and lie in their grades, a block of one grade filled in one go,
// field lines of affine fields where the field takes their levels, vector
// arrows on the model-fixed grid, arrow heads by pen widths, the deformed
// grid of a uniformly strained square as its affine image, tension and
// compression crosses, the harmonic +90 degree layers, Esc, culling, and the
// same calls for the window, the printer and a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "PictureWorld.h"
#include "foundation/DrawStyles.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/ColorGrades.h"
#include "postproc/core/Picking.h"

using namespace picturetest;

namespace {

double SignedArea(const std::vector<fw::Point>& p)
{
    double a = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const fw::Point& u = p[i];
        const fw::Point& v = p[(i + 1) % p.size()];
        a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
    }
    return a / 2.0;
}

// The mean of a piece's corners, in world units (inside the piece, which is convex).
CPointD Centroid(const TestView& view, const std::vector<fw::Point>& points)
{
    CPointD m{0, 0};
    for (const fw::Point& p : points) {
        const CPointD w = view.World(p);
        m.x += w.x / static_cast<double>(points.size());
        m.y += w.y / static_cast<double>(points.size());
    }
    return m;
}

// An electrostatic document with the potential a x + b y + c (field (-a, -b)).
Results Affine(const TestModel& m, double a, double b, double c)
{
    return Results(ProblemElectrostatics, m, [=](float x, float y) {
        return std::vector<float>{static_cast<float>(a * x + b * y + c), static_cast<float>(-a), static_cast<float>(-b)};
    });
}

// A stress document with the displacement (ex x, ey y) and its strain.
Results Strained(const TestModel& m, float ex, float ey)
{
    return Results(ProblemStress, m, [=](float x, float y) { return std::vector<float>{ex * x, ey * y, ex, ey, 0.0f}; });
}

int GradeOf(fw::Color c, int n)
{
    for (int k = 0; k < n; ++k)
        if (GradeColor(k, n) == c)
            return k;
    return -1;
}

double Length(const CPointD& a, const CPointD& b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct BandCase {
    const char* name;
    double a, b, c;  // the potential a x + b y + c on the triangle (0, 0), (1, 0), (0, 1)
    int n;
    double lo, hi;
};

const BandCase kBands[] = {
    {"from min to max", 10, 3, 0, 12, 0, 10},
    {"below and above the range", 10, 3, -2, 6, 0, 6},
    {"two low corners in one grade", 0.1, 10, 0.5, 12, 0, 10},
    {"two high corners in one grade", 10, 10, 0, 12, 0, 10},
    {"a fine scale", 7, -4, 1, 40, -4, 8},
};

class Bands : public ::testing::TestWithParam<BandCase> {};

}  // namespace

TEST_P(Bands, PiecesTileTheTriangleAndLieInTheirGrades)
{
    const BandCase& c = GetParam();
    Results r = Affine(Triangle({0, 0}, {1, 0}, {0, 1}), c.a, c.b, c.c);
    TestView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 10000.0);
    view.picture.quantity = 0;
    view.picture.settings.grades = c.n;
    view.picture.settings.ranges[0] = {static_cast<float>(c.lo), static_cast<float>(c.hi)};
    r.doc->DrawColorMap(view);

    auto phi = [&](double x, double y) { return c.a * x + c.b * y + c.c; };
    const double corners[3] = {phi(0, 0), phi(1, 0), phi(0, 1)};
    int g0 = c.n, g2 = -1;
    for (double v : corners) {
        g0 = std::min(g0, ColorGradeIndex(v, c.lo, c.hi, c.n));
        g2 = std::max(g2, ColorGradeIndex(v, c.lo, c.hi, c.n));
    }
    const std::vector<Poly>& pieces = view.surface.polygons;
    ASSERT_EQ(static_cast<int>(pieces.size()), g2 - g0 + 1);

    std::vector<fw::Point> triangle;
    for (CPointF p : {CPointF(0, 0), CPointF(1, 0), CPointF(0, 1)}) {
        const CPointI q = view.mapping.WorldToClient(p);
        triangle.push_back({q.x, q.y});
    }
    const double area = std::fabs(SignedArea(triangle));
    double sum = 0.0;
    std::vector<int> grades;
    for (const Poly& piece : pieces) {
        sum += std::fabs(SignedArea(piece.points));  // no overlap: the areas add up to the triangle's
        EXPECT_EQ(piece.pen.style, fw::PenStyle::None);
        const int k = GradeOf(piece.brush, c.n);
        ASSERT_GE(k, 0);
        grades.push_back(k);
        // The centroid lies in the piece's grade.
        const CPointD m = Centroid(view, piece.points);
        EXPECT_EQ(ColorGradeIndex(phi(m.x, m.y), c.lo, c.hi, c.n), k) << "piece at " << m.x << ", " << m.y;
    }
    EXPECT_NEAR(sum, area, 0.005 * area);
    // Each grade from g0 to g2 once.
    std::sort(grades.begin(), grades.end());
    for (int k = g0; k <= g2; ++k)
        EXPECT_EQ(grades[static_cast<std::size_t>(k - g0)], k);
}

INSTANTIATE_TEST_SUITE_P(FieldPicture, Bands, ::testing::ValuesIn(kBands), [](const auto& info) {
    std::string s = info.param.name;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
});

TEST(FieldPicture, ABlockOfOneGradeIsOneFillClippedToItsOutline)
{
    Results r = Affine(Square(4), 0.1, 0.1, 5.3);  // 5.3 .. 5.5, all in grade 6 of 0..10
    TestView view(CRect2f(-0.5f, -0.5f, 1.5f, 1.5f), 200.0);
    view.picture.settings.grades = 12;
    view.picture.settings.ranges[0] = {0.0f, 10.0f};
    r.doc->DrawColorMap(view);
    EXPECT_TRUE(view.surface.polygons.empty());
    ASSERT_EQ(view.surface.rectangles.size(), 1u);
    EXPECT_EQ(view.surface.clips, 1);
    EXPECT_EQ(GradeOf(view.surface.rectangles[0].brush, 12), 6);
    EXPECT_FALSE(view.surface.HasClip());  // the clip of the outline ends with the fill
}

TEST(FieldPicture, ARangeThatDoesNotIncreaseIsCutOnceAtItsMinimumAndPaintsOnlyTheBlock)
{
    // The potential 10 x + 3 y runs from 0 to 13 over the unit square; the
    // view shows half a unit round it.  Such ranges come from the legend's
    // drag and from saved settings: values below the minimum take grade 0,
    // all others the top grade, and every piece lies inside the block.
    struct Case {
        const char* name;
        float lo, hi;
    };
    const Case cases[] = {
        {"inverted, across the values", 8.0f, 4.0f},
        {"inverted, outside the values", 50.0f, -50.0f},
        {"inverted, the minimum at a node", 3.0f, 1.0f},  // the node (0, 1)
        {"empty, across the values", 6.0f, 6.0f},
        {"empty, at a node", 3.0f, 3.0f},
    };
    const int n = 20;
    Results r = Affine(Square(4), 10.0, 3.0, 0.0);
    auto phi = [](const CPointD& p) { return 10.0 * p.x + 3.0 * p.y; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestView view(CRect2f(-0.5f, -0.5f, 1.5f, 1.5f), 200.0);
        view.picture.settings.grades = n;
        view.picture.settings.ranges[0] = {c.lo, c.hi};
        r.doc->DrawColorMap(view);
        const CPointI a = view.mapping.WorldToClient(CPointF(0.0f, 0.0f));
        const CPointI b = view.mapping.WorldToClient(CPointF(1.0f, 1.0f));
        const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        double sum = 0.0;
        for (const Poly& piece : view.surface.polygons) {
            for (const fw::Point& p : piece.points) {
                EXPECT_GE(p.x, left - 1);
                EXPECT_LE(p.x, right + 1);
                EXPECT_GE(p.y, top - 1);
                EXPECT_LE(p.y, bottom + 1);
            }
            const double area = std::fabs(SignedArea(piece.points));
            sum += area;
            const int k = GradeOf(piece.brush, n);
            EXPECT_TRUE(k == 0 || k == n - 1) << k;
            if (area < 1.0)
                continue;
            const CPointD m = Centroid(view, piece.points);
            EXPECT_EQ(ColorGradeIndex(phi(m), c.lo, c.hi, n), k) << "piece at " << m.x << ", " << m.y;
        }
        // A whole block in one grade is one fill within its outline's clip.
        EXPECT_EQ(view.surface.clips, static_cast<int>(view.surface.rectangles.size()));
        if (view.surface.rectangles.empty()) {
            EXPECT_NEAR(sum, static_cast<double>(right - left) * (bottom - top), 0.01 * (right - left) * (bottom - top));
        }
    }
}

TEST(FieldPicture, FieldLinesOfAnAffineFieldLieOnTheirLevels)
{
    const double a = 10.0, b = 3.0, d = 1.0;
    Results r = Affine(Square(4), a, b, 0.0);
    TestView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 1000.0);
    view.picture.settings.lineStep = static_cast<float>(d);
    r.doc->DrawEquilines(view);
    ASSERT_FALSE(view.surface.polylines.empty());
    std::map<int, double> lengths;  // level index -> drawn length
    for (const Poly& line : view.surface.polylines) {
        ASSERT_EQ(line.points.size(), 3u);
        EXPECT_EQ(line.points[2].x, line.points[1].x + 1);
        EXPECT_EQ(line.points[2].y, line.points[1].y);
        const CPointD p = view.World(line.points[0]), q = view.World(line.points[1]);
        const double vp = a * p.x + b * p.y, vq = a * q.x + b * q.y;
        const double k = std::round(vp / d - 0.5);
        EXPECT_NEAR(vp, (k + 0.5) * d, 0.03);
        EXPECT_NEAR(vq, (k + 0.5) * d, 0.03);
        lengths[static_cast<int>(k)] += Length(p, q);
    }
    // Every level from 0.5 to 12.5 crosses the square once, as far as the square reaches.
    ASSERT_EQ(lengths.size(), 13u);
    for (const auto& [k, length] : lengths) {
        const double level = (k + 0.5) * d;
        // The line a x + b y = level clipped to the unit square.
        const double x0 = std::clamp((level - b) / a, 0.0, 1.0), x1 = std::clamp(level / a, 0.0, 1.0);
        const double expected = (x1 - x0) * std::hypot(1.0, a / b);
        EXPECT_NEAR(length, expected, 0.01 + 0.02 * expected) << "level " << level;
    }
}

TEST(FieldPicture, ConstantFieldDrawsNoLineAndPicturesLeaveOutTheEndPixel)
{
    Results flat = Affine(Square(4), 0.0, 0.0, 5.0);
    TestView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 100.0);
    view.picture.settings.lineStep = 0.3f;
    flat.doc->DrawEquilines(view);
    EXPECT_TRUE(view.surface.polylines.empty());

    Results sloped = Affine(Square(4), 1.0, 0.0, 0.0);
    TestView picture(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 100.0);
    picture.metafile = true;
    picture.picture.settings.lineStep = 0.1f;
    sloped.doc->DrawEquilines(picture);
    ASSERT_FALSE(picture.surface.polylines.empty());
    for (const Poly& line : picture.surface.polylines)
        EXPECT_EQ(line.points.size(), 2u);
}

TEST(FieldPicture, StepsAndCellsThatCannotMakeALayerDrawNothing)
{
    Results r = Affine(Square(4), 1e6, 0.0, 0.0);
    for (float step : {0.0f, -1.0f, std::nanf(""), 1e-3f, std::numeric_limits<float>::infinity()}) {
        TestView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 100.0);
        view.picture.settings.lineStep = step;
        r.doc->DrawEquilines(view);
        EXPECT_TRUE(view.surface.polylines.empty()) << step;  // 1e-3: 250 000 levels in a triangle
    }
    for (float cell : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        TestView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 100.0);
        view.picture.settings.cellSize = cell;
        r.doc->DrawVectors(view);
        EXPECT_TRUE(view.surface.lines.empty()) << cell;
    }
    // A cell that would put millions of grid points into one triangle.
    TestView fine(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 100.0);
    fine.picture.settings.cellSize = 1e-5f;
    r.doc->DrawVectors(fine);
    EXPECT_TRUE(fine.surface.lines.empty());
}

TEST(FieldPicture, VectorsSitOnTheModelGridWhateverTheView)
{
    // E = (0.3, 0.4): |E| = 0.5; cell 0.1, scale 2: arrows 0.1 long.
    Results r = Affine(Square(4), -0.3, -0.4, 0.0);
    auto arrows = [&](CRect2f world, double scale) {
        TestView view(world, scale);
        view.picture.settings.cellSize = 0.1f;
        view.picture.settings.vectorScale = {2.0f, 1.0f, 1.0f, 1.0f};
        view.DrawDC().SetPen(fw::Pen::Solid(fw::kBlack, 1));
        r.doc->DrawVectors(view);
        std::vector<CPointD> starts;
        for (const Segment& s : view.surface.lines) {
            const CPointD a = view.World(s.a), b = view.World(s.b);
            starts.push_back(a);
            // Shafts point along E; the head's tip lies 0.1 from the start.
            EXPECT_NEAR((b.x - a.x) * 0.8 - (b.y - a.y) * 0.6, 0.0, 3.0 / scale);
        }
        EXPECT_EQ(view.surface.polygons.size(), view.surface.lines.size());
        for (const Poly& head : view.surface.polygons) {
            const CPointD tip = view.World(head.points[2]);
            bool fromStart = false;
            for (const CPointD& s : starts)
                fromStart = fromStart || Length(tip, {s.x + 0.06, s.y + 0.08}) < 3.0 / scale;
            EXPECT_TRUE(fromStart);
        }
        return starts;
    };
    const std::vector<CPointD> a = arrows(CRect2f(-0.2f, -0.2f, 1.2f, 1.2f), 500.0);
    ASSERT_EQ(a.size(), 100u);  // grid points 0.049999 + 0.1 i, ten each way
    for (const CPointD& p : a) {
        const double i = (p.x + 0.050001) / 0.1, j = (p.y + 0.050001) / 0.1;
        EXPECT_NEAR(i, std::round(i), 0.02);
        EXPECT_NEAR(j, std::round(j), 0.02);
    }
    // Zoomed in and scrolled: the arrows that show keep their model positions.
    const std::vector<CPointD> b = arrows(CRect2f(0.3f, 0.2f, 0.8f, 0.7f), 1700.0);
    ASSERT_FALSE(b.empty());
    for (const CPointD& p : b) {
        bool found = false;
        for (const CPointD& q : a)
            found = found || Length(p, q) < 0.004;
        EXPECT_TRUE(found) << p.x << ", " << p.y;
    }
}

TEST(FieldPicture, HarmonicHArrowsInAPolarMaterialTurnWithThePosition)
{
    // B = (0, 1) T in a material of reluctivity a along the radius and b
    // along the angle: H = (txy, tyy) with txy = (a - b) c s, tyy = a s^2 + b c^2.
    const double a = 2, b = 5;
    Results r(ProblemHarmonic, Square(4, -1, -1, 2), [](float, float) { return std::vector<float>{0, 0, 0, 1, 0, 0}; });
    CBlockProps& props = *r.doc->BlockAt(0)->props;
    props.flags |= CBlockProps::HePolar;
    props.m1 = static_cast<float>(a);
    props.m2 = static_cast<float>(b);
    r.doc->RefreshRanges();
    const double scale = 500.0;
    TestView view(CRect2f(-1.2f, -1.2f, 1.2f, 1.2f), scale);
    view.picture.vectorKind = 1;
    view.picture.settings.cellSize = 0.25f;
    view.picture.settings.vectorScale = {1.0f, 0.2f, 1.0f, 1.0f};
    view.DrawDC().SetPen(fw::Pen::Solid(fw::kBlack, 1));
    r.doc->DrawVectors(view);
    ASSERT_FALSE(view.surface.lines.empty());
    for (const Segment& shaft : view.surface.lines) {
        const CPointD p = view.World(shaft.a), q = view.World(shaft.b);
        const double rad = std::hypot(p.x, p.y), c = p.x / rad, s = p.y / rad;
        const double hx = (a - b) * c * s, hy = a * s * s + b * c * c;
        // The shaft (at least 0.2 * 0.25 * 2 long, less the head) lies along H to a few pixels.
        const double dx = q.x - p.x, dy = q.y - p.y;
        EXPECT_NEAR((dx * hy - dy * hx) / std::hypot(hx, hy), 0.0, 2.0 / scale) << p.x << ", " << p.y;
        EXPECT_GT(dx * hx + dy * hy, 0.0);
    }
}

TEST(FieldPicture, ArrowHeadsFollowThePenWidth)
{
    Results r = Affine(Square(2), 0, 0, 0);
    struct Case {
        double widths;      // length in pen widths
        double shaft;       // shaft length in pen widths
        double headLength;  // 0: no head
        double headWidth;
    };
    const Case cases[] = {{40, 26, 15, 4}, {8, 5, 4, 3.2}, {3, 1.5, 1.5, 2}, {1.5, 1.5, 0, 0}, {0.5, 1, 0, 0}};
    for (const Case& c : cases) {
        TestView view(CRect2f(0, 0, 1000, 1000), 1.0);
        const int w = 10;
        view.DrawDC().SetPen(fw::Pen::Solid(fw::Rgb(0, 0, 200), w));
        DrawArrow(view, 100, 100, c.widths * w, 0);
        ASSERT_EQ(view.surface.lines.size(), 1u) << c.widths;
        const Segment& shaft = view.surface.lines[0];
        EXPECT_NEAR(shaft.b.x - shaft.a.x, c.shaft * w, 1.0) << c.widths;
        EXPECT_EQ(shaft.a.y, shaft.b.y);
        if (c.headLength == 0) {
            EXPECT_TRUE(view.surface.polygons.empty()) << c.widths;
            continue;
        }
        ASSERT_EQ(view.surface.polygons.size(), 1u) << c.widths;
        const Poly& head = view.surface.polygons[0];
        ASSERT_EQ(head.points.size(), 4u);
        EXPECT_EQ(head.brush, fw::Rgb(0, 0, 200));
        EXPECT_NEAR(head.points[2].x - head.points[0].x, c.headLength * w, 1.0) << c.widths;  // tip - base
        EXPECT_NEAR(head.points[1].y - head.points[3].y, c.headWidth * w, 1.0) << c.widths;
        EXPECT_NEAR(head.points[0].x - head.points[1].x, w, 1.0);  // the notch: one pen width
    }
}

TEST(FieldPicture, DeformedGridOfAUniformStrainIsItsAffineImage)
{
    const float ex = 0.1f, ey = -0.05f;
    Results r = Strained(Square(4), ex, ey);
    for (double factor : {0.0, 1.0}) {
        TestView view(CRect2f(-0.2f, -0.2f, 1.3f, 1.3f), 1000.0);
        view.picture.settings.cellSize = 0.1f;
        r.doc->DrawDeformedShape(view, factor);
        const fw::Pen pen = g_pCurrentDrawStyles->GetPen(factor == 0.0 ? CDrawStyles::kPenFieldUndeformedGrid
                                                                         : CDrawStyles::kPenFieldDeformedGrid);
        double vertical = 0.0, horizontal = 0.0;
        for (const Segment& s : view.surface.lines) {
            EXPECT_EQ(s.pen, pen);
            if (std::abs(s.b.x - s.a.x) + std::abs(s.b.y - s.a.y) <= 1)
                continue;  // the end pixel
            // Back to the undeformed square.
            const CPointD p = view.World(s.a), q = view.World(s.b);
            const CPointD P{p.x / (1 + factor * ex), p.y / (1 + factor * ey)}, Q{q.x / (1 + factor * ex), q.y / (1 + factor * ey)};
            const double ip = (P.x + 0.050001) / 0.1, iq = (Q.x + 0.050001) / 0.1;
            const double jp = (P.y + 0.050001) / 0.1, jq = (Q.y + 0.050001) / 0.1;
            const bool onColumn = std::fabs(ip - std::round(ip)) < 0.02 && std::round(ip) == std::round(iq) &&
                                  std::fabs(iq - std::round(iq)) < 0.02;
            const bool onRow = std::fabs(jp - std::round(jp)) < 0.02 && std::round(jp) == std::round(jq) &&
                               std::fabs(jq - std::round(jq)) < 0.02;
            EXPECT_TRUE(onColumn || onRow) << P.x << "," << P.y << " - " << Q.x << "," << Q.y;
            (onColumn ? vertical : horizontal) += Length(p, q);
        }
        // Ten columns and ten rows across the square, stretched by the strain.
        EXPECT_NEAR(vertical, 10 * (1 + factor * ey), 0.1) << factor;
        EXPECT_NEAR(horizontal, 10 * (1 + factor * ex), 0.1) << factor;
    }
}

TEST(FieldPicture, TensionCrossesPointOutAndCompressionCrossesIn)
{
    Results r = Strained(Square(4), 1e-3f, -5e-4f);
    TestView view(CRect2f(-0.2f, -0.2f, 1.2f, 1.2f), 1000.0);
    view.picture.tensorKind = 1;  // strain, as it is
    view.picture.settings.cellSize = 0.1f;
    view.picture.settings.tensorScale = {1.0f, 600.0f};  // arms of 0.03 and 0.015
    r.doc->DrawTensors(view);
    const fw::Pen tension = g_pCurrentDrawStyles->GetPen(CDrawStyles::kPenFieldTension);
    const fw::Pen compression = g_pCurrentDrawStyles->GetPen(CDrawStyles::kPenFieldCompression);
    int pulls = 0, pushes = 0;
    for (const Segment& s : view.surface.lines) {
        const CPointD a = view.World(s.a), b = view.World(s.b);
        const CPointD mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        // The cross's centre: the grid point 0.00001 cell off the model's corner.
        const CPointD g{std::round((mid.x - 1e-6) / 0.1) * 0.1 + 1e-6, std::round((mid.y - 1e-6) / 0.1) * 0.1 + 1e-6};
        if (s.pen == tension) {
            ++pulls;
            EXPECT_LT(Length(a, g), Length(b, g));  // away from the centre
            EXPECT_NEAR(a.y, b.y, 0.002);          // along x, the larger principal strain
        } else {
            ASSERT_EQ(s.pen, compression);
            ++pushes;
            EXPECT_GT(Length(a, g), Length(b, g));  // towards the centre
            EXPECT_NEAR(a.x, b.x, 0.002);
        }
    }
    EXPECT_EQ(pulls, 200);  // two arrows at each of the 100 grid points
    EXPECT_EQ(pushes, 200);
}

TEST(FieldPicture, HarmonicLayersAtPhasePlus90LieUnderThePhasesAndThePhaseComesBack)
{
    // A = x + j y: at the phase the potential is x, a quarter period later y.
    Results r(ProblemHarmonic, Square(4), [](float x, float y) {
        return std::vector<float>{x, y, 0.0f, -1.0f, 1.0f, 0.0f};
    });
    ShowDoc& doc = *r.doc;
    doc.SetPhase(1.0, 0.0);
    TestView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 500.0);
    view.picture.plotFlags = PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90 | PlotFlags::kHarmonicVectors |
                             PlotFlags::kHarmonicVectors90;
    view.picture.settings.lineStep = 0.25f;
    view.picture.settings.cellSize = 0.2f;
    ASSERT_TRUE(doc.DrawPicture(view));
    EXPECT_EQ(doc.PhaseCos(), 1.0);
    EXPECT_EQ(doc.PhaseSin(), 0.0);
    const fw::Pen lines = g_pCurrentDrawStyles->GetPen(CDrawStyles::kPenFieldLines);
    const fw::Pen lines90 = g_pCurrentDrawStyles->GetPen(CDrawStyles::kPenFieldLines90);
    bool phaseSeen = false;
    int n90 = 0, n0 = 0;
    for (const Poly& l : view.surface.polylines) {
        if (l.pen == lines90) {
            EXPECT_FALSE(phaseSeen);  // all under the phase's lines
            EXPECT_EQ(l.points[0].y, l.points[1].y);  // y constant
            ++n90;
        } else {
            ASSERT_EQ(l.pen, lines);
            phaseSeen = true;
            EXPECT_EQ(l.points[0].x, l.points[1].x);  // x constant
            ++n0;
        }
    }
    EXPECT_GT(n90, 0);
    EXPECT_EQ(n0, n90);
    // Vectors: B at the phase is (0, -1), a quarter period later (1, 0), drawn first.
    const fw::Pen vectors = g_pCurrentDrawStyles->GetPen(CDrawStyles::kPenFieldVectors);
    const fw::Pen vectors90 = g_pCurrentDrawStyles->GetPen(CDrawStyles::kPenFieldVectors90);
    int down = 0, right = 0;
    for (const Segment& s : view.surface.lines) {
        if (s.pen == vectors90) {
            EXPECT_EQ(down, 0);
            EXPECT_GT(s.b.x, s.a.x);
            ++right;
        } else if (s.pen == vectors) {
            EXPECT_LT(s.b.y, s.a.y);
            ++down;
        }
    }
    EXPECT_EQ(down, 25);
    EXPECT_EQ(right, 25);

    // Turned from another phase, the phase comes back bit for bit.
    doc.SetPhase(CosDeg(30.0), SinDeg(30.0));
    TestView again(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 500.0);
    again.picture = view.picture;
    doc.DrawPicture(again);
    EXPECT_EQ(doc.PhaseCos(), CosDeg(30.0));
    EXPECT_EQ(doc.PhaseSin(), SinDeg(30.0));
}

namespace {

// Two squares side by side, one material, potential x + y.
Results TwoBlocks()
{
    TestModel m = solvertest::TwoSquares(3);
    m.blocks[1].label = m.blocks[0].label;
    return Affine(m, 1.0, 1.0, 0.0);
}

void SetUpLayers(TestView& view)
{
    view.picture.plotFlags = PlotFlags::kColorMap | PlotFlags::kScalarMesh | PlotFlags::kScalarEquilines |
                             PlotFlags::kScalarVectors;
    view.picture.settings.grades = 8;
    view.picture.settings.ranges[0] = {0.0f, 3.0f};
    view.picture.settings.lineStep = 0.25f;
    view.picture.settings.cellSize = 0.2f;
    view.picture.settings.vectorScale = {0.2f, 0.2f, 1.0f, 1.0f};
}

}  // namespace

TEST(FieldPicture, EscEndsTheLayerItHitsAndIsNeverPolledWhilePrinting)
{
    Results r = TwoBlocks();
    auto draw = [&](int escAt, bool printing) {
        fw::ScriptedUi& ui = fw::InstallScriptedUi();
        ui.PressEscAtPoll(escAt);
        auto view = std::make_unique<TestView>(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 200.0);
        view->picture.plotFlags = PlotFlags::kColorMap | PlotFlags::kScalarMesh;
        view->picture.settings.grades = 8;
        view->picture.settings.ranges[0] = {0.0f, 3.0f};
        view->surface.SetPrinting(printing);
        r.doc->DrawPicture(*view);
        return view;
    };
    const auto all = draw(0, false);
    EXPECT_EQ(all->polls, 5);  // once first, then per block of the two block layers
    const std::size_t fills = all->surface.polygons.size() + all->surface.rectangles.size();
    const std::size_t meshLines = all->surface.lines.size();
    ASSERT_GT(fills, 0u);

    EXPECT_EQ(draw(1, false)->surface.DrawingCalls(), all->surface.DrawingCalls());  // pressed before the drawing
    const auto cut = draw(2, false);  // at the colour map's first block
    EXPECT_EQ(cut->surface.polygons.size() + cut->surface.rectangles.size(), 0u);
    EXPECT_EQ(cut->surface.lines.size(), meshLines);  // the mesh polls again and draws
    const auto half = draw(3, false);  // at the colour map's second block
    EXPECT_GT(half->surface.polygons.size() + half->surface.rectangles.size(), 0u);
    EXPECT_LT(half->surface.polygons.size() + half->surface.rectangles.size(), fills);

    const auto printed = draw(1, true);
    EXPECT_EQ(printed->polls, 0);
    EXPECT_EQ(printed->surface.DrawingCalls(), all->surface.DrawingCalls());
    fw::InstallScriptedUi();
}

TEST(FieldPicture, WhatTheEscPollLetsRunCannotDisturbTheDrawing)
{
    Results r = TwoBlocks();
    fw::InstallScriptedUi();
    TestView plain(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 200.0);
    SetUpLayers(plain);
    ASSERT_TRUE(r.doc->DrawPicture(plain));

    TestView busy(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 200.0);
    SetUpLayers(busy);
    TestView other(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 100.0);
    SetUpLayers(other);
    int refused = 0;
    busy.onPoll = [&] {
        // A repaint of another view of the document, a click that picks and
        // locates in the other block, a values read-out.
        if (!r.doc->DrawPicture(other))
            ++refused;
        CPointF p(1.7f, 0.4f);
        const CHitResult hit = r.doc->HitTest(p, 0.01, 0.01, false);
        if (CResultBlock* b = hit.AsBlock())
            FindElementInBlock(*r.doc, *b, p.x, p.y);
        FindElementInBlock(*r.doc, *r.doc->BlockAt(0), 0.3, 0.3);
    };
    ASSERT_TRUE(r.doc->DrawPicture(busy));
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(other.surface.DrawingCalls().empty());
    EXPECT_EQ(busy.surface.DrawingCalls(), plain.surface.DrawingCalls());
    EXPECT_FALSE(r.doc->IsDrawing());
}

TEST(FieldPicture, WindowPrinterAndPictureGetTheSameCallsButTheEndPixel)
{
    Results r = TwoBlocks();
    fw::InstallScriptedUi();
    TestView screen(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 200.0);
    TestView printer(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 200.0);
    TestView picture(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 200.0);
    for (TestView* v : {&screen, &printer, &picture})
        SetUpLayers(*v);
    printer.surface.SetPrinting(true);
    picture.surface.SetPrinting(true);
    picture.metafile = true;
    r.doc->DrawPicture(screen);
    r.doc->DrawPicture(printer);
    r.doc->DrawPicture(picture);
    EXPECT_EQ(printer.surface.DrawingCalls(), screen.surface.DrawingCalls());
    ASSERT_EQ(picture.surface.polylines.size(), screen.surface.polylines.size());
    ASSERT_FALSE(screen.surface.polylines.empty());
    for (std::size_t i = 0; i < screen.surface.polylines.size(); ++i) {
        std::vector<fw::Point> p = screen.surface.polylines[i].points;
        p.pop_back();
        EXPECT_EQ(picture.surface.polylines[i].points, p);
    }
    EXPECT_EQ(picture.surface.polygons.size(), screen.surface.polygons.size());
    EXPECT_EQ(picture.surface.lines.size(), screen.surface.lines.size());
}

TEST(FieldPicture, BlocksOutsideTheViewAreSkippedAndTouchingOnesDrawn)
{
    Results r = TwoBlocks();
    TestView view(CRect2f(-1.0f, 0.0f, 0.0f, 1.0f), 100.0);  // touches the left square at x = 0
    r.doc->DrawMesh(view);
    EXPECT_EQ(view.surface.lines.size(), r.doc->BlockAt(0)->meshEdges.size());
    TestView none(CRect2f(-1.0f, 0.0f, -0.01f, 1.0f), 100.0);
    r.doc->DrawMesh(none);
    EXPECT_TRUE(none.surface.lines.empty());
    // Plot flags 0: the model boundary alone, every boundary edge once.
    TestView bare(CRect2f(-0.1f, -0.1f, 2.1f, 1.1f), 100.0);
    r.doc->DrawPicture(bare);
    int boundaryEdges = 0;
    for (int i = 0; i < r.doc->EdgeCount(); ++i)
        if (r.doc->EdgeAt(i)->flags & CResultEdge::BoundaryLine)
            boundaryEdges += r.doc->EdgeAt(i)->nodeCount + 1;
    EXPECT_EQ(static_cast<int>(bare.surface.lines.size()), boundaryEdges);
    EXPECT_TRUE(bare.surface.polygons.empty());
}

TEST(FieldPicture, AxisymmetricFieldLinesAreStraightInTheSquaredRadius)
{
    // Axisymmetric magnetostatics stores r A; with r A = y^2 the flux
    // function 2 pi y^2 is linear in y^2, so its lines lie where y^2 takes
    // equally spaced values, not where a linear interpolation in y would put them.
    TestModel m = Square(2);
    Results r(ProblemMagnetostatics, m, [](float, float y) { return std::vector<float>{y * y, 0.0f, 0.0f}; }, 1);
    ASSERT_EQ(r.doc->IsAxisymmetricMS(), 1);
    TestView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 2000.0);
    const double d = 2 * std::acos(-1.0) * 0.1;  // the flux function's step: y^2 = 0.05, 0.15, ...
    view.picture.settings.lineStep = static_cast<float>(d);
    r.doc->DrawEquilines(view);
    ASSERT_FALSE(view.surface.polylines.empty());
    for (const Poly& line : view.surface.polylines) {
        const CPointD p = view.World(line.points[0]), q = view.World(line.points[1]);
        for (const CPointD& e : {p, q}) {
            const double k = std::round(e.y * e.y / 0.1 - 0.5);
            EXPECT_NEAR(e.y, std::sqrt((k + 0.5) * 0.1), 0.002) << e.x << ", " << e.y;
        }
    }
}

TEST(FieldPicture, StressCrossesOfAUniaxialStressSpanTheStressAlongItsAxis)
{
    // A strain that is a pure tension S along x for the material (E 2e11, nu 0.3).
    const double e = 2e11, nu = 0.3, stress = 2e8;
    Results probe = Strained(Square(2), 0.0f, 0.0f);
    const bool planeStrain = probe.doc->IsPlaneStrain() != 0;
    const double exx = planeStrain ? (1 - nu * nu) * stress / e : stress / e;
    const double eyy = planeStrain ? -nu * (1 + nu) * stress / e : -nu * stress / e;
    Results r = Strained(Square(4), static_cast<float>(exx), static_cast<float>(eyy));
    TestView view(CRect2f(-0.2f, -0.2f, 1.2f, 1.2f), 1000.0);
    view.picture.tensorKind = 0;
    view.picture.settings.cellSize = 0.1f;
    view.picture.settings.tensorScale = {3e-9f, 1.0f};  // arms of S * 3e-10 / 2 = 0.03
    r.doc->DrawTensors(view);
    const fw::Pen tension = g_pCurrentDrawStyles->GetPen(CDrawStyles::kPenFieldTension);
    int pulls = 0;
    for (const Segment& s : view.surface.lines) {
        const CPointD a = view.World(s.a), b = view.World(s.b);
        if (Length(a, b) <= 0.0015)
            continue;  // the zero stress across (a rounding of either sign): arrows of no length
        EXPECT_EQ(s.pen, tension);
        ++pulls;
        // The shaft of an arrow 0.03 long: 30 pixels less 14 pen widths.
        EXPECT_NEAR(std::fabs(b.x - a.x), 0.03 - 0.014, 0.002);
        EXPECT_NEAR(a.y, b.y, 0.002);
    }
    EXPECT_EQ(pulls, 200);
}
