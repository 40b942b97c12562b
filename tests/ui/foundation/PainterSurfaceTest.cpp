// The QPainter surface: pixels land where the surface's rules say, XOR
// erases exactly what it drew, clips are the device regions the engine
// computed, and printing to a PDF file works.
#include <filesystem>
#include <fstream>

#include <QImage>
#include <QPrinter>

#include <gtest/gtest.h>

#include "platform/core/RecordingSurface.h"
#include "platform/qt/PainterSurface.h"

namespace {

using fw::Point;
using fw::Rect;

QImage WhiteImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The device pixels that are not white.
fw::Region Inked(const QImage& image)
{
    std::vector<Rect> rects;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                rects.push_back(Rect{x, y, x + 1, y + 1});
    return fw::Region::FromRects(rects);
}

TEST(PainterSurface, FillsCoverTheDeviceRectangleOfTheYUpMapping)
{
    QImage image = WhiteImage(100, 50);
    fw::PainterSurface s(&image);
    s.SetYUpMapping(0, 49);
    s.FillRect(Rect{10, 0, 20, 5}, fw::Brush::Solid(fw::Rgb(0, 0, 255)));
    s.Suspend();
    // Logical y 0..5 is device rows 49..44; the exclusive edge is the
    // device's bottom, so row 49 (logical 0) stays out, as on other
    // systems with a flipped axis (views cover it with WorldRectToClient).
    EXPECT_EQ(Inked(image), fw::Region(Rect{10, 44, 20, 49}));
    EXPECT_EQ(image.pixel(10, 48), qRgb(0, 0, 255));
}

TEST(PainterSurface, XorDrawingTwiceRestoresThePicture)
{
    QImage image = WhiteImage(80, 60);
    fw::PainterSurface s(&image);
    s.SetYUpMapping(0, 59);
    s.FillRect(Rect{0, 0, 40, 30}, fw::Brush::Solid(fw::Rgb(0, 128, 128)));  // something under it
    s.Suspend();
    const QImage before = image.copy();
    s.SetRasterOp(fw::RasterOp::Xor);
    s.SetPen(fw::Pen::Solid(fw::Rgb(255, 0, 0)));
    s.SetBrush(fw::Brush::Solid(fw::Rgb(128, 0, 0)));
    auto draw = [&] {
        s.MoveTo(5, 5);
        s.LineTo(60, 20);  // a polyline drawn segment by segment: joints once
        s.LineTo(30, 50);
        s.LineTo(5, 5);
        s.Polyline({{50, 5}, {70, 5}, {70, 25}});
        s.FillRect(Rect{20, 10, 50, 40}, fw::Brush::Solid(fw::Rgb(128, 0, 0)));
        fw::DrawDragRect(s, Rect{3, 3, 40, 30}, fw::Size{1, 1}, nullptr, fw::Size{});
    };
    draw();
    s.Suspend();
    EXPECT_NE(image, before);
    // The joint of two segments is drawn once: XOR leaves it coloured.
    const Point joint = s.LogicalToDevice(Point{60, 20});
    EXPECT_NE(image.pixel(joint.x, joint.y), before.pixel(joint.x, joint.y));
    draw();
    s.Suspend();
    EXPECT_EQ(image, before);
}

TEST(PainterSurface, ClipIsTheEngineRegionToThePixel)
{
    QImage image = WhiteImage(100, 100);
    fw::PainterSurface s(&image);
    s.SetYUpMapping(0, 99);
    fw::Region region = s.PolygonRegion({{10, 10}, {80, 20}, {40, 90}});
    region = region.Subtract(s.PolygonRegion({{35, 30}, {50, 30}, {42, 50}}));
    s.Save();
    s.SelectClipRegion(region, fw::DrawSurface::ClipOp::And);
    s.FillRect(s.GetClipBox().Inflated(2, 2), fw::Brush::Solid(fw::kBlack));
    s.Restore();
    s.Suspend();
    EXPECT_EQ(Inked(image), region);
    EXPECT_FALSE(s.HasClip());
}

TEST(PainterSurface, LinesLeaveOutTheirLastPixel)
{
    QImage image = WhiteImage(20, 20);
    fw::PainterSurface s(&image);
    s.Line(2, 5, 12, 5);
    s.Suspend();
    EXPECT_EQ(Inked(image), fw::Region(Rect{2, 5, 12, 6}));
}

TEST(PainterSurface, FarOffLineEndsCostNothingAndStillEraseByXor)
{
    QImage image = WhiteImage(50, 50);
    fw::PainterSurface s(&image);
    s.SetRasterOp(fw::RasterOp::Xor);
    s.SetPen(fw::Pen::Solid(fw::Rgb(255, 0, 0)));  // (XOR with black would change nothing)
    s.Line(-400000000, 25, 400000000, 26);  // a zoomed-in edge: ends far beyond the image
    s.Suspend();
    EXPECT_GE(Inked(image).Rects().size(), 1u);
    EXPECT_EQ(Inked(image).Bounds().Width(), 50);
    s.Line(-400000000, 25, 400000000, 26);
    s.Suspend();
    EXPECT_TRUE(Inked(image).IsEmpty());
}

TEST(PainterSurface, ThinLinesOnViewImagesMatchThePaintersPixels)
{
    // The views' images take thin lines pixel by pixel; any other image
    // takes the same pixels through the painter.  Both must agree for every
    // raster operation, dotted pens, far-off ends and clip regions (a clip
    // of several rectangles, as a repaint of scattered damage has).
    auto draw = [](QImage& image) {
        fw::PainterSurface s(&image);
        s.SetYUpMapping(0, image.height() - 1);
        s.FillRect(Rect{0, 0, 60, 40}, fw::Brush::Solid(fw::Rgb(0, 128, 128)));
        const struct {
            fw::RasterOp rop;
            fw::Pen pen;
        } passes[] = {{fw::RasterOp::Copy, fw::Pen::Solid(fw::Rgb(200, 30, 10))},
                      {fw::RasterOp::Xor, fw::Pen::Solid(fw::Rgb(255, 0, 255))},
                      {fw::RasterOp::Invert, fw::Pen::Solid(fw::kBlack)},
                      {fw::RasterOp::Copy, fw::Pen::Dotted(fw::Rgb(0, 0, 255))}};
        unsigned seed = 7;
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<unsigned>(range)) - 10;
        };
        for (int clip = 0; clip < 2; ++clip) {
            s.Save();
            if (clip)
                s.SelectClipRegion(fw::Region::FromRects({Rect{5, 5, 40, 30}, Rect{50, 20, 90, 70}, Rect{0, 60, 20, 75}}));
            for (const auto& pass : passes) {
                s.SetRasterOp(pass.rop);
                s.SetPen(pass.pen);
                for (int i = 0; i < 40; ++i)
                    s.Line(next(120), next(100), next(120), next(100));
                s.Polyline({{3, 3}, {95, 7}, {50, 77}, {3, 3}});
                s.Line(-300000000, 41, 300000000, 44);
            }
            s.Restore();
        }
        s.Suspend();
    };
    QImage viewImage = WhiteImage(100, 80);
    QImage other(100, 80, QImage::Format_RGB888);
    other.fill(Qt::white);
    draw(viewImage);
    draw(other);
    EXPECT_EQ(viewImage, other.convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(viewImage, WhiteImage(100, 80));
}

TEST(PainterSurface, TextIsMeasuredWithTheDeviceFontsAndPlacedByAlignment)
{
    QImage image = WhiteImage(300, 100);
    fw::PainterSurface s(&image);
    s.SetYUpMapping(0, 99);
    fw::Font f;
    f.face = "DejaVu Sans";
    f.height = -20;
    s.SetFont(f);
    s.SetBkMode(fw::BkMode::Transparent);
    const fw::Size extent = s.GetTextExtent("Wide text");
    EXPECT_GT(extent.cx, 60);
    EXPECT_GE(extent.cy, 20);
    s.SetTextAlign(fw::AlignCenter | fw::AlignBottom);
    s.TextOut(150, 10, "Wide text");
    s.Suspend();
    const Rect inked = Inked(image).Bounds();
    // Above logical y 10 (device row 89), centred on x 150.
    EXPECT_LE(inked.bottom, 90);
    EXPECT_NEAR((inked.left + inked.right) / 2.0, 150, 4);
    EXPECT_NEAR(inked.Width(), extent.cx, 4);
}

TEST(PainterSurface, PrintsToAPdfFile)
{
    const std::string path = testing::TempDir() + "painter-surface-test.pdf";
    std::filesystem::remove(path);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        fw::PainterSurface s(&printer);
        EXPECT_TRUE(s.IsPrinting());
        ASSERT_TRUE(s.IsActive());
        const fw::DeviceCaps caps = s.Caps();
        EXPECT_GE(caps.dpiX, 300);
        EXPECT_GT(caps.width, 0);
        s.SetYUpMapping(0, caps.height - 1);
        s.SetPen(fw::Pen::Solid(fw::kBlack, caps.dpiX / 72));
        s.Rectangle(Rect{0, 0, caps.width / 2, caps.height / 2});
        s.TextOut(100, caps.height / 2 + 200, "printed");
    }
    std::ifstream in(path, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_GT(std::filesystem::file_size(path), 500u);
}

TEST(PainterSurface, RecorderPassesEveryCallThrough)
{
    QImage direct = WhiteImage(120, 90), through = WhiteImage(120, 90);
    auto draw = [](fw::DrawSurface& s) {
        s.SetYUpMapping(0, 89);
        s.SetPen(fw::Pen::Solid(fw::Rgb(0, 80, 220), 3));
        s.SetBrush(fw::Brush::Solid(fw::Rgb(255, 100, 100)));
        s.Polygon({{10, 10}, {100, 20}, {60, 80}});
        s.Arc(Rect{20, 20, 80, 80}, Point{80, 50}, Point{50, 80});
        s.SetPen(fw::Pen::Dotted(fw::kBlack));
        s.Ellipse(Rect{5, 5, 30, 30});
    };
    fw::PainterSurface a(&direct);
    draw(a);
    a.Suspend();
    fw::PainterSurface b(&through);
    fw::RecordingSurface recorder(fw::DeviceCaps{}, &b);
    draw(recorder);
    b.Suspend();
    EXPECT_EQ(direct, through);
    EXPECT_EQ(recorder.DrawingCalls().size(), 3u);
}

}  // namespace
