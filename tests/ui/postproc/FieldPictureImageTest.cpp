// The field picture drawn by QPainter into an image, as the field window and
// picture export will draw it: the colour bands of an affine potential show
// each pixel in the grade of the potential there, a block of one grade is
// filled exactly inside its outline and meets a neighbour filled triangle by
// triangle without a white seam, and a harmonic map shows the potential at
// the document's phase.  With VELLUMET_GRAB_DIR set, a harmonic picture
// (colour map, field lines at the phase and a quarter period later, vectors
// of both, mesh) is saved there as field-harmonic.png.
#include <cstdlib>

#include <gtest/gtest.h>

#include "postproc/PictureWorld.h"
#include "postproc/core/ColorGrades.h"
#include "postproc/core/ShowDoc.h"
#include "solvers/TestModel.cpp"  // the test models (compiled into the engine tests too)

#include <QImage>

#include "platform/qt/PainterSurface.h"

using namespace picturetest;

namespace {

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
        const CPointI p = map.WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
        const QRgb c = image.pixel(p.x, image.height() - 1 - p.y);
        return fw::Rgb(qRed(c), qGreen(c), qBlue(c));
    }

    CFloatMapping map;
    QImage image;
    fw::PainterSurface surface;
};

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
        int white = 0;
        for (int y = low.y + 1; y < high.y; ++y)
            for (int x = low.x + 1; x < high.x; ++x)
                white += view.image.pixel(x, view.image.height() - 1 - y) == qRgb(255, 255, 255);
        EXPECT_EQ(white, 0);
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
