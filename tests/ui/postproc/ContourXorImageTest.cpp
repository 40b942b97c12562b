// The contour drawn with XOR into a field window's backing image: drawing
// it twice leaves the picture as it was, a closed counter-clockwise part is
// filled, the same part reversed shows only its segments with their marks.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QImage>

#include "platform/qt/PainterSurface.h"
#include "postproc/core/ContourCommands.h"
#include "postproc/core/ContourDrawing.h"

namespace {

constexpr double kPi = 3.141592653589793;
const CHitResult kNothing{};

class ImageView : public CFieldDrawView {
public:
    ImageView(CRect2f world, int width, int height)
        : map(CFloatMapping::kFitIsotropic, 0.0, 0.0), image(width, height, QImage::Format_RGB32), surface(&image)
    {
        // A picture under the contour: a colour ramp.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        map.SetClientSize(width, height);
        map.SetVisibleRect(world, world);
        surface.SetYUpMapping(0, height - 1);
    }
    fw::DrawSurface& DrawDC() override { return surface; }
    const CFloatMapping& ViewMapping() const override { return map; }
    bool PollEsc() override { return false; }
    QImage Snapshot()
    {
        surface.Suspend();
        return image.copy();
    }
    QRgb At(double x, double y)
    {
        surface.Suspend();
        const CPointI p = map.WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
        return image.pixel(p.x, image.height() - 1 - p.y);
    }

    CFloatMapping map;
    QImage image;
    fw::PainterSurface surface;
};

// A closed square (counter-clockwise) with an arc for its top side, and an open zigzag.
void Build(CContour& contour)
{
    CContourPart* p = contour.AddPart();
    p->AddLineOrArc(0.2f, 0.2f, kNothing, 0.6f, 0.2f, kNothing, 0);
    p->AddLineOrArc(0.6f, 0.2f, kNothing, 0.6f, 0.6f, kNothing, 0);
    p->AddLineOrArc(0.6f, 0.6f, kNothing, 0.2f, 0.6f, kNothing, kPi / 2);
    p->AddLineOrArc(0.2f, 0.6f, kNothing, 0.2f, 0.2f, kNothing, 0);
    contour.Recalculate();
}

TEST(ContourXorImage, DrawingTwiceLeavesTheBackingImageAsItWas)
{
    ImageView view(CRect2f(0, 0, 1, 1), 401, 401);
    const QImage before = view.Snapshot();
    const fw::Pen pen = fw::Pen::Solid(fw::Rgb(0, 128, 255), 2);
    CContour contour;
    Build(contour);
    ASSERT_GT(contour.m_dArea, 0.0);
    DrawContourXor(contour, view, pen);
    EXPECT_NE(view.Snapshot(), before);
    // Filled: a point well inside has its colour XORed with the pen's.
    const QRgb inside = before.pixel(view.map.WorldToClient(CPointF(0.4f, 0.4f)).x,
                                     400 - view.map.WorldToClient(CPointF(0.4f, 0.4f)).y);
    EXPECT_EQ(view.At(0.4, 0.4), qRgb(qRed(inside) ^ 0, qGreen(inside) ^ 128, qBlue(inside) ^ 255));
    DrawContourXor(contour, view, pen);
    EXPECT_EQ(view.Snapshot(), before);

    // Reversed (negative area): segments with marks; the inside keeps the picture.
    contour.FirstPart()->Reverse();
    contour.Recalculate();
    ASSERT_LT(contour.m_dArea, 0.0);
    DrawContourXor(contour, view, pen);
    EXPECT_EQ(view.At(0.4, 0.4), inside);
    EXPECT_NE(view.Snapshot(), before);
    if (const char* dir = std::getenv("VELLUMET_GRAB_DIR"))
        view.Snapshot().save(QString::fromLocal8Bit(dir) + "/contour-segments.png");
    DrawContourXor(contour, view, pen);
    EXPECT_EQ(view.Snapshot(), before);

    // An open part with a clockwise arc: drawn and erased the same way.
    CContour open;
    CContourPart* p = open.AddPart();
    p->AddLineOrArc(0.1f, 0.9f, kNothing, 0.9f, 0.9f, kNothing, 0);
    p->AddLineOrArc(0.9f, 0.9f, kNothing, 0.9f, 0.7f, kNothing, -kPi / 3);
    open.Recalculate();
    DrawContourXor(open, view, pen);
    DrawContourXor(open, view, pen);
    EXPECT_EQ(view.Snapshot(), before);
}

// The commands' host over the image: no document (no block is picked here).
class ImageHost : public CContourCommandHost {
public:
    explicit ImageHost(ImageView& view) : view(view) {}
    ShowDoc& ContourDocument() override { std::abort(); }
    CFieldDrawView* ContourDrawView() override { return &view; }
    fw::Pen ContourPen() const override { return fw::Pen::Solid(fw::Rgb(0, 128, 255), 1); }
    void ContourChanged() override {}
    ImageView& view;
};

// On one painter (no repaint in between) a region filled again after a
// line was drawn must fill the same pixels as the first time.
TEST(ContourXorImage, CloseDeleteLastAndClearInOneGoLeaveNoTrace)
{
    // The commands run back to back on one painter, as keyboard shortcuts
    // queued faster than the window repaints would run them.
    ImageView view(CRect2f(0, 0, 1, 1), 401, 401);
    const QImage before = view.Snapshot();
    ImageHost host(view);
    CContour contour;
    CContourPart* p = contour.AddPart();
    p->AddLineOrArc(0.2f, 0.2f, kNothing, 0.6f, 0.2f, kNothing, 0);
    p->AddLineOrArc(0.6f, 0.2f, kNothing, 0.6f, 0.6f, kNothing, 0);
    contour.Recalculate();
    contour.m_nLastAction = kActionLine;
    DrawContourXor(contour, view, host.ContourPen());
    ASSERT_TRUE(ContourClose(contour, host, 0.0));
    ASSERT_TRUE(contour.FirstPart()->IsClosed());
    ContourDeleteLast(contour, host);
    EXPECT_FALSE(contour.FirstPart()->IsClosed());
    ContourClear(contour, host);
    EXPECT_EQ(view.Snapshot(), before);
}

}  // namespace
