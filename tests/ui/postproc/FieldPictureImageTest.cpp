// The field picture drawn by QPainter into an image, as the field window and
// picture export will draw it: the colour bands of an affine potential show
// each pixel in the grade of the potential there, a block of one grade is
// filled exactly inside its outline and meets a neighbour filled triangle by
// triangle without a white seam (also where the neighbour's bands end on a
// curved edge, in the window and in the copied picture's image), and a
// harmonic map shows the potential at the document's phase.  With
// VELLUMET_GRAB_DIR set, a harmonic picture
// (colour map, field lines at the phase and a quarter period later, vectors
// of both, mesh) is saved there as field-harmonic.png.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "postproc/PictureWorld.h"
#include "postproc/core/ColorGrades.h"
#include "postproc/core/ShowDoc.h"
#include "solvers/TestModel.cpp"  // the test models (compiled into the engine tests too)

#include <QImage>

#include "platform/qt/ClipboardPicture.h"
#include "platform/qt/PainterSurface.h"

using namespace picturetest;

namespace {

// The colour at a world point of an image drawn with the y-up mapping.
fw::Color ColourAt(const QImage& image, const CFloatMapping& map, double x, double y)
{
    const CPointI p = map.WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
    const QRgb c = image.pixel(p.x, image.height() - 1 - p.y);
    return fw::Rgb(qRed(c), qGreen(c), qBlue(c));
}

class ImageView : public CFieldDrawView {
public:
    ImageView(CRect2f world, int width, int height)
        : map(CFloatMapping::kFitIsotropic, 0.0, 0.0), image(width, height, QImage::Format_RGB32), surface(&image)
    {
        image.fill(Qt::white);
        map.SetClientSize(width, height);
        map.SetVisibleRect(world, world);
        surface.SetYUpMapping(0, height - 1);
    }
    fw::DrawSurface& DrawDC() override { return surface; }
    const CFloatMapping& ViewMapping() const override { return map; }
    bool PollEsc() override { return false; }
    // The colour at a world point.
    fw::Color At(double x, double y)
    {
        surface.Suspend();
        return ColourAt(image, map, x, y);
    }

    CFloatMapping map;
    QImage image;
    fw::PainterSurface surface;
};

// The field picture drawn into a picture surface with the y-up mapping, as
// a window renders Copy Picture.
class PictureView : public CFieldDrawView {
public:
    PictureView(fw::DrawSurface& s, CRect2f world) : map(Mapping(s.Caps(), world)), surface(s)
    {
        surface.SetYUpMapping(0, s.Caps().height - 1);
    }
    static CFloatMapping Mapping(const fw::DeviceCaps& caps, CRect2f world)
    {
        CFloatMapping m(CFloatMapping::kFitIsotropic, 0.0, 0.0);
        m.SetClientSize(caps.width, caps.height);
        m.SetVisibleRect(world, world);
        return m;
    }
    fw::DrawSurface& DrawDC() override { return surface; }
    const CFloatMapping& ViewMapping() const override { return map; }
    bool PollEsc() override { return false; }
    bool IsMetafile() const override { return true; }

    CFloatMapping map;
    fw::DrawSurface& surface;
};

// White pixels strictly inside the pixel outline of the world rectangle
// [0, 1] x [0, 1] on an image drawn with the y-up mapping.
int WhiteInsideUnitSquare(const QImage& image, const CFloatMapping& map)
{
    const CPointI low = map.WorldToClient(CPointF(0, 0)), high = map.WorldToClient(CPointF(1, 1));
    int white = 0;
    for (int y = low.y + 1; y < high.y; ++y)
        for (int x = low.x + 1; x < high.x; ++x)
            white += image.pixel(x, image.height() - 1 - y) == qRgb(255, 255, 255);
    return white;
}

// The unit square cut along a quarter circle of radius 0.7 about the
// origin, drawn as chords between 15 inner nodes: the quarter disc (label
// "Inner", meshed as a fan from the origin) and the rest (label "Outer", a
// fan from (1, 1)).  The labels differ, so the arc is a material interface
// and its nodes hold a field record for each side.  The colour map's |E| is
// 1 throughout the outer block (one grade: filled whole through its
// outline) and, on the inner side of the arc, rises from node to node, so
// the inner block's triangles are cut into bands at points on the chords
// that the outer block's outline runs along.
constexpr int kArcNodes = 15;
constexpr float kArcRadius = 0.7f;
constexpr float kInnerField = 7.0f;  // at the origin

bool OnArc(CPointF p)
{
    return std::fabs(std::hypot(p.x, p.y) - kArcRadius) < 1e-5f;
}

TestModel ArcBlocks()
{
    TestModel m;
    const int o = m.AddVertex(0, 0), a = m.AddVertex(kArcRadius, 0), b = m.AddVertex(1, 0), c = m.AddVertex(1, 1),
              d = m.AddVertex(0, 1), e = m.AddVertex(0, kArcRadius);
    const int innerBottom = m.AddEdge(o, a), outerBottom = m.AddEdge(a, b);
    m.AddEdge(b, c);
    m.AddEdge(c, d);
    m.AddEdge(d, e);
    m.AddEdge(e, o);
    const int arc = m.AddEdge(a, e, kArcNodes);  // the inner block on its left: side 0
    for (int k = 0; k < kArcNodes; ++k) {
        const double t = std::acos(-1.0) / 2 * (k + 1) / (kArcNodes + 1);
        m.edges[static_cast<std::size_t>(arc)].inner[static_cast<std::size_t>(k)] =
            CPointF(static_cast<float>(kArcRadius * std::cos(t)), static_cast<float>(kArcRadius * std::sin(t)));
    }
    const int inner = m.AddBlock(solvertest::SideCode(innerBottom, 0), m.AddLabel("Inner"));
    const int outer = m.AddBlock(solvertest::SideCode(outerBottom, 0), m.AddLabel("Outer"));
    m.AddBlock(-1);
    // A block's triangles over its boundary nodes, found by position: a fan
    // from `apex` over the chords of the arc, and `others`.
    auto mesh = [&m](int block, CPointF apex, std::vector<std::array<CPointF, 3>> others) {
        const std::vector<TestModel::BoundaryNode> boundary = m.Boundary(block);
        auto index = [&boundary](CPointF p) {
            for (std::size_t i = 0; i < boundary.size(); ++i)
                if (boundary[i].p.x == p.x && boundary[i].p.y == p.y)
                    return static_cast<int>(i);
            ADD_FAILURE() << "no boundary node at " << p.x << ", " << p.y;
            return 0;
        };
        std::vector<std::array<int, 3>> triangles;
        for (std::size_t i = 0; i < boundary.size(); ++i) {
            const std::size_t next = (i + 1) % boundary.size();
            if (OnArc(boundary[i].p) && OnArc(boundary[next].p))
                triangles.push_back({static_cast<int>(i), static_cast<int>(next), index(apex)});
        }
        for (const auto& t : others)
            triangles.push_back({index(t[0]), index(t[1]), index(t[2])});
        m.SetMesh(block, {}, triangles);
    };
    const CPointF pa(kArcRadius, 0), pb(1, 0), pc(1, 1), pd(0, 1), pe(0, kArcRadius);
    mesh(inner, CPointF(0, 0), {});
    mesh(outer, pc, {{pa, pb, pc}, {pc, pd, pe}});
    return m;
}

// Its body: potential 0 and the field (|E|, 0) in every record.  An inner
// node of the arc has the inner side's record (rising with the angle from
// 1.75 to 12.25) and then the outer side's (1); the arc's ends are vertices
// of two sectors, with 1 in both records.
std::vector<std::uint8_t> ArcBlocksBody(const TestModel& m)
{
    return NodeBody(m, [&m](int node) -> std::vector<float> {
        const CPointF p = m.NodePosition(node);
        const bool vertex = node < static_cast<int>(m.vertices.size());
        if (OnArc(p) && vertex)
            return {0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
        if (OnArc(p)) {
            const double turn = std::atan2(p.y, p.x) / (std::acos(-1.0) / 2);
            return {0.0f, static_cast<float>(1.0 + 12.0 * turn), 0.0f, 1.0f, 0.0f};
        }
        if (p.x == 0 && p.y == 0)
            return {0.0f, kInnerField, 0.0f};
        return {0.0f, 1.0f, 0.0f};
    });
}

}  // namespace

TEST(FieldPictureImage, EachPixelShowsTheGradeOfThePotentialThere)
{
    Results r(ProblemElectrostatics, Square(4), [](float x, float y) {
        return std::vector<float>{10 * x + 4 * y, -10.0f, -4.0f};
    });
    ImageView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 601, 601);
    view.picture.plotFlags = PlotFlags::kColorMap;
    view.picture.settings.grades = 16;
    view.picture.settings.ranges[0] = {1.0f, 13.0f};
    ASSERT_TRUE(r.doc->DrawPicture(view));
    int checked = 0;
    for (double x = 0.013; x < 1.0; x += 0.037)
        for (double y = 0.011; y < 1.0; y += 0.041) {
            const double phi = 10 * x + 4 * y;
            // Away from the band edges (two pixels of potential either way).
            const double step = 12.0 / 14.0, pixel = 14.0 / 500.0 * 2;
            const double t = (phi - 1.0) / step;
            if (std::fabs(t - std::round(t)) * step < pixel)
                continue;
            EXPECT_EQ(view.At(x, y), GradeColor(ColorGradeIndex(phi, 1.0, 13.0, 16), 16)) << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 400);
}

TEST(FieldPictureImage, ABlockOfOneGradeIsFilledInsideItsOutlineOnly)
{
    Results r(ProblemElectrostatics, Triangle({0, 0}, {1, 0}, {0, 1}), [](float, float) {
        return std::vector<float>{5.0f, 0.0f, 0.0f};
    });
    ImageView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 241, 241);
    view.picture.plotFlags = PlotFlags::kColorMap;
    view.picture.settings.grades = 12;
    view.picture.settings.ranges[0] = {0.0f, 10.0f};
    ASSERT_TRUE(r.doc->DrawPicture(view));
    const fw::Color grade = GradeColor(5, 12);
    EXPECT_EQ(view.At(0.2, 0.2), grade);
    EXPECT_EQ(view.At(0.45, 0.45), grade);
    EXPECT_EQ(view.At(0.6, 0.6), fw::kWhite);  // beyond the hypotenuse, inside the clip box
    EXPECT_EQ(view.At(0.9, 0.8), fw::kWhite);
}

TEST(FieldPictureImage, BlocksFilledWholeAndByTrianglesMeetWithoutSeams)
{
    // The unit square cut along a diagonal into two blocks of one triangle
    // each.  The potential is 5 everywhere but at one corner off the
    // diagonal, 15: that corner's block is filled band by band, the other
    // block is one grade and filled whole.  At 200 pixels per unit the
    // diagonal runs at 45 degrees between whole pixels, so every row has a
    // pixel centre on it.
    const struct {
        bool anti;  // the diagonal from (1, 0) to (0, 1), else from (0, 0) to (1, 1)
        CPointF corner;
    } cases[] = {{false, {1, 0}}, {false, {0, 1}}, {true, {0, 0}}, {true, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "anti " << c.anti << ", corner " << c.corner.x << ", " << c.corner.y);
        TestModel m;
        const int v0 = m.AddVertex(0, 0), v1 = m.AddVertex(1, 0), v2 = m.AddVertex(1, 1), v3 = m.AddVertex(0, 1);
        m.AddEdge(v0, v1);
        m.AddEdge(v1, v2);
        m.AddEdge(v2, v3);
        m.AddEdge(v3, v0);
        const int diagonal = c.anti ? m.AddEdge(v1, v3) : m.AddEdge(v0, v2);
        // The blocks left of the diagonal and left of the bottom (or right)
        // edge, of one label: no material interface, one node record each.
        const int body = m.AddLabel("Body");
        const int a = m.AddBlock(solvertest::SideCode(diagonal, 0), body);
        const int b = m.AddBlock(solvertest::SideCode(c.anti ? 1 : 0, 0), body);
        m.AddBlock(-1);
        m.SetMesh(a, {}, {{0, 1, 2}});
        m.SetMesh(b, {}, {{0, 1, 2}});
        Results r(ProblemElectrostatics, m, [&c](float x, float y) {
            return std::vector<float>{x == c.corner.x && y == c.corner.y ? 15.0f : 5.0f, 0.0f, 0.0f};
        });
        ImageView view(CRect2f(-0.1f, -0.1f, 1.1f, 1.1f), 241, 241);
        view.picture.plotFlags = PlotFlags::kColorMap;
        view.picture.settings.grades = 12;
        view.picture.settings.ranges[0] = {0.0f, 20.0f};
        ASSERT_TRUE(r.doc->DrawPicture(view));
        view.surface.Suspend();
        // Every pixel of the square, its outer edge aside, is painted.
        const CPointI low = view.map.WorldToClient(CPointF(0, 0)), high = view.map.WorldToClient(CPointF(1, 1));
        ASSERT_EQ(high.x - low.x, high.y - low.y);
        EXPECT_EQ(WhiteInsideUnitSquare(view.image, view.map), 0);
    }
}

TEST(FieldPictureImage, BandsEndingOnACurvedEdgeMeetTheNeighbourFilledWholeWithoutSeams)
{
    const TestModel m = ArcBlocks();
    Results r(ProblemElectrostatics, m, ArcBlocksBody(m));
    const CRect2f world(-0.1f, -0.1f, 1.1f, 1.1f);
    CPictureState picture;
    picture.plotFlags = PlotFlags::kColorMap;
    picture.quantity = 1;  // |E|
    picture.settings.grades = 30;
    picture.settings.ranges[1] = {0.0f, 14.0f};
    const int n = picture.settings.grades;
    auto grade = [n](double v) { return GradeColor(ColorGradeIndex(v, 0.0, 14.0, n), n); };
    const struct {
        const char* name;
        bool copy;  // Copy Picture's image at `size` dots per inch, else the window `size` pixels square
        int size;
    } cases[] = {{"window", false, 241}, {"larger window", false, 613}, {"copy", true, 150}, {"finer copy", true, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        CFloatMapping map(CFloatMapping::kFitIsotropic, 0.0, 0.0);
        if (c.copy) {
            const int frame = 5080;  // 2 inches square
            map = PictureView::Mapping(fw::PictureCaps(frame, frame, c.size), world);
            fw::ClipboardPicture copy(frame, frame, c.size, [&](fw::DrawSurface& s) {
                PictureView view(s, world);
                view.picture = picture;
                EXPECT_TRUE(r.doc->DrawPicture(view));
            });
            image = QImage::fromData(copy.Bytes(QString::fromLatin1(fw::kMimePng)), "PNG");
            ASSERT_FALSE(image.isNull());
        } else {
            ImageView view(world, c.size, c.size);
            view.picture = picture;
            ASSERT_TRUE(r.doc->DrawPicture(view));
            view.surface.Suspend();
            image = view.image;
            map = view.map;
        }
        // The outer block in its one grade, the inner one banded.
        EXPECT_EQ(ColourAt(image, map, 0.9, 0.9), grade(1.0));
        EXPECT_EQ(ColourAt(image, map, 0.02, 0.02), grade(kInnerField));
        EXPECT_EQ(WhiteInsideUnitSquare(image, map), 0);
    }
}

TEST(FieldPictureImage, TheHarmonicColourMapShowsThePotentialAtThePhase)
{
    // A = (x^2 - y^2) + j 2xy on a square: a rotating quadrupole.  At phase
    // 0 the map shows Re A = x^2 - y^2, a quarter period later Im A = 2xy.
    Results r(ProblemHarmonic, Square(12, -1.0f, -1.0f, 2.0f), [](float x, float y) {
        return std::vector<float>{x * x - y * y, 2 * x * y, -2 * y, -2 * x, 2 * x, -2 * y};
    });
    struct Phase {
        double cosine, sine;
        double (*potential)(double x, double y);
    };
    const Phase phases[] = {{1, 0, [](double x, double y) { return x * x - y * y; }},
                            {0, 1, [](double x, double y) { return 2 * x * y; }}};
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.sine);
        r.doc->SetPhase(phase.cosine, phase.sine);
        ImageView view(CRect2f(-1.1f, -1.1f, 1.1f, 1.1f), 451, 451);
        view.picture.plotFlags = PlotFlags::kColorMap;
        view.picture.quantity = 0;
        view.picture.settings.grades = 20;
        view.picture.settings.ranges[0] = {-1.0f, 1.0f};
        ASSERT_TRUE(r.doc->DrawPicture(view));
        int checked = 0;
        for (double x = -0.93; x < 0.95; x += 0.047)
            for (double y = -0.91; y < 0.95; y += 0.053) {
                const double a = phase.potential(x, y);
                // Away from the band edges: the map is linear on each
                // triangle (h = 1/6 puts it within h^2/2 = 0.014 of A) and
                // a pixel holds 0.014 of A at most.
                const double step = 2.0 / 18.0;
                const double t = (a + 1.0) / step;
                if (std::fabs(t - std::round(t)) * step < 0.03 || std::fabs(a) > 0.97)
                    continue;
                EXPECT_EQ(view.At(x, y), GradeColor(ColorGradeIndex(a, -1.0, 1.0, 20), 20)) << x << ", " << y;
                ++checked;
            }
        EXPECT_GT(checked, 300);
    }
    r.doc->SetPhase(1, 0);

    const char* grab = std::getenv("VELLUMET_GRAB_DIR");
    if (!grab)
        return;
    ImageView view(CRect2f(-1.1f, -1.1f, 1.1f, 1.1f), 900, 900);
    view.picture.plotFlags = PlotFlags::kColorMap | PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90 |
                             PlotFlags::kHarmonicVectors | PlotFlags::kHarmonicVectors90 | PlotFlags::kHarmonicMesh;
    view.picture.quantity = 0;
    view.picture.settings.grades = 20;
    view.picture.settings.ranges[0] = {-1.0f, 1.0f};
    view.picture.settings.lineStep = 0.1f;
    view.picture.settings.cellSize = 0.2f;
    view.picture.settings.vectorScale = {0.2f, 1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(r.doc->DrawPicture(view));
    view.surface.Suspend();
    EXPECT_TRUE(view.image.save(QString::fromUtf8(grab) + QStringLiteral("/field-harmonic.png")));
}
