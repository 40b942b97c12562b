// Polygons filled without an outline on a view's image take the pixels of
// their regions: a block filled through its region (the clip of a
// rectangle) and its neighbour filled as a polygon meet along their shared
// edge without a white seam and without a pixel painted by both, whatever
// the slope; and such a polygon, holes and crossings included, paints
// exactly its region's pixels under every raster operation and clip.  The
// pieces of an outline whose cut points were rounded off its edge paint the
// outline's pixels, no more, no fewer, each once.
#include <cstdint>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/qt/PainterSurface.h"

namespace {

using fw::Point;
using fw::Rect;

// Twice the cross product (b - a) x (c - a) for the doubled pixel centre c:
// exact, so a centre on an edge gives 0.
std::int64_t Side(Point a, Point b, std::int64_t cx2, std::int64_t cy2)
{
    return (2 * std::int64_t(b.x - a.x)) * (cy2 - 2 * std::int64_t(a.y)) -
           (2 * std::int64_t(b.y - a.y)) * (cx2 - 2 * std::int64_t(a.x));
}

// Where a pixel centre lies with respect to the triangles a b c and b a d,
// which share the edge a b.
enum class Place { Outside, First, Second, SharedEdge, OuterEdge };

Place Locate(Point a, Point b, Point c, Point d, int x, int y)
{
    const std::int64_t cx2 = 2 * std::int64_t(x) + 1, cy2 = 2 * std::int64_t(y) + 1;
    enum class In { No, Inside, OnFirstEdge, OnOtherEdge };
    auto in = [&](Point p, Point q, Point r) {
        const std::int64_t s0 = Side(p, q, cx2, cy2), s1 = Side(q, r, cx2, cy2), s2 = Side(r, p, cx2, cy2);
        if ((s0 < 0 || s1 < 0 || s2 < 0) && (s0 > 0 || s1 > 0 || s2 > 0))
            return In::No;
        if (s1 == 0 || s2 == 0)
            return In::OnOtherEdge;
        return s0 == 0 ? In::OnFirstEdge : In::Inside;
    };
    const In first = in(a, b, c), second = in(b, a, d);
    if (first == In::OnOtherEdge || second == In::OnOtherEdge)
        return Place::OuterEdge;
    if (first == In::OnFirstEdge)
        return Place::SharedEdge;
    return first == In::Inside ? Place::First : second == In::Inside ? Place::Second : Place::Outside;
}

TEST(PolygonFill, ARegionFillAndAPolygonFillMeetWithoutSeamOrOverlap)
{
    // The shared edge runs from a to a + 12 (dx, dy); the triangles' third
    // corners lie 6 (-dy, dx) either side of its middle.  Each slope puts
    // pixel centres exactly on the edge (every row for 1:1 and 3:1, every
    // third row for 1:3).
    const struct {
        int dx, dy;
    } slopes[] = {{1, 1}, {-1, 1}, {3, 1}, {-3, 1}, {1, 3}, {-1, 3}, {1, -1}, {3, -1}};
    const fw::Color regionColour = fw::Rgb(0, 0, 200), polygonColour = fw::Rgb(200, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    auto onWhite = [white](fw::Color c) { return (white ^ qRgb(c.r, c.g, c.b)) | 0xff000000u; };
    const QRgb byRegion = onWhite(regionColour), byPolygon = onWhite(polygonColour);
    for (const auto& slope : slopes)
        for (bool regionFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << "slope " << slope.dx << ":" << slope.dy << ", region fills the "
                                            << (regionFirst ? "first" : "second") << " triangle");
            const Point a{50, 50}, b{a.x + 12 * slope.dx, a.y + 12 * slope.dy};
            const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            const Point c{mid.x - 6 * slope.dy, mid.y + 6 * slope.dx}, d{mid.x + 6 * slope.dy, mid.y - 6 * slope.dx};
            const std::vector<Point> first{a, b, c}, second{b, a, d};

            QImage image(100, 100, QImage::Format_RGB32);  // as a view's backing image
            image.fill(Qt::white);
            fw::PainterSurface s(&image);
            s.SetRasterOp(fw::RasterOp::Xor);  // a pixel painted by both shows neither colour
            s.SetPen(fw::Pen::Null());
            // A block of one grade: its outline's region as the clip of a larger rectangle.
            s.Save();
            s.SelectClipRegion(s.PolygonRegion(regionFirst ? first : second), fw::DrawSurface::ClipOp::And);
            s.SetBrush(fw::Brush::Solid(regionColour));
            s.Rectangle(s.GetClipBox().Inflated(2, 2));
            s.Restore();
            // Its neighbour, a piece of a triangle of the mesh.
            s.SetBrush(fw::Brush::Solid(polygonColour));
            s.Polygon(regionFirst ? second : first);
            s.Suspend();

            int seams = 0, overlaps = 0, onEdge = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const Place place = Locate(a, b, c, d, x, y);
                    const QRgb pixel = image.pixel(x, y);
                    const bool regionSide = (place == Place::First) == regionFirst;
                    switch (place) {
                    case Place::OuterEdge: break;  // either
                    case Place::Outside: EXPECT_EQ(pixel, white) << x << ", " << y; break;
                    case Place::First:
                    case Place::Second:
                        EXPECT_EQ(pixel, regionSide ? byRegion : byPolygon) << x << ", " << y;
                        break;
                    case Place::SharedEdge:
                        ++onEdge;
                        seams += pixel == white;
                        overlaps += pixel != byRegion && pixel != byPolygon && pixel != white;
                        break;
                    }
                }
            EXPECT_GT(onEdge, 3);
            EXPECT_EQ(seams, 0);
            EXPECT_EQ(overlaps, 0);
        }
}

TEST(PolygonFill, APolygonWithoutOutlineTakesThePixelsOfItsRegion)
{
    // Outlines with holes and crossings (alternate rule), under a clip of
    // several rectangles, drawn over a background by every raster operation.
    const std::vector<std::vector<Point>> outlines[] = {
        {{{5, 5}, {70, 12}, {40, 75}}},
        {{{5, 5}, {75, 5}, {75, 75}, {5, 75}}, {{20, 20}, {50, 30}, {30, 60}}},  // a hole
        {{{40, 2}, {55, 70}, {5, 25}, {75, 25}, {25, 70}}},                       // a star: its middle is out
        {{{10, 60}, {37, 7}, {64, 60}}, {{30, 40}, {70, 45}, {50, 74}}},          // two that overlap
    };
    const fw::Region clip = fw::Region::FromRects({Rect{0, 0, 80, 30}, Rect{10, 30, 45, 55}, Rect{50, 40, 80, 80}});
    const fw::RasterOp rops[] = {fw::RasterOp::Copy, fw::RasterOp::Xor, fw::RasterOp::Invert};
    const fw::Color colour = fw::Rgb(30, 140, 220), background = fw::Rgb(0, 128, 128);
    for (const auto& polygons : outlines)
        for (fw::RasterOp rop : rops)
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << polygons.size() << " outlines from (" << polygons[0][0].x << ", "
                                                << polygons[0][0].y << "), raster op " << int(rop) << ", clipped "
                                                << clipped);
                QImage image(80, 80, QImage::Format_RGB32);
                image.fill(Qt::white);
                fw::PainterSurface s(&image);
                s.FillRect(Rect{0, 0, 40, 80}, fw::Brush::Solid(background));
                s.Suspend();
                QImage expected = image.copy();
                fw::Region region;
                for (const std::vector<Point>& outline : polygons)
                    region = fw::Region::Combine(region, s.PolygonRegion(outline), fw::Region::Op::Xor);
                if (clipped) {
                    region = region.Intersect(clip);
                    s.SelectClipRegion(clip);
                }
                for (const Rect& r : region.Rects())
                    for (int y = r.top; y < r.bottom; ++y)
                        for (int x = r.left; x < r.right; ++x) {
                            const QRgb old = expected.pixel(x, y);
                            const QRgb c = qRgb(colour.r, colour.g, colour.b);
                            expected.setPixel(x, y, rop == fw::RasterOp::Copy  ? c
                                                    : rop == fw::RasterOp::Xor ? (old ^ c) | 0xff000000u
                                                                               : ~old | 0xff000000u);
                        }
                s.SetRasterOp(rop);
                s.SetPen(fw::Pen::Null());
                s.SetBrush(fw::Brush::Solid(colour));
                s.PolyPolygon(polygons);
                s.Suspend();
                int wrong = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        wrong += image.pixel(x, y) != expected.pixel(x, y);
                EXPECT_EQ(wrong, 0);
            }
}

TEST(PolygonFill, ThePiecesOfAnOutlinePaintItsPixelsEachOnce)
{
    // The triangle a b c cut into a fan of three pieces from a, at points
    // of the edge b c rounded to whole pixels: b c has no pixel point
    // between its ends, so d1 lies inside the triangle and d2 outside.  Its
    // neighbour b e c, a polygon, shares the edge b c.  Both are drawn with
    // XOR on white: a pixel painted twice shows neither colour.
    const Point a{5, 5}, b{50, 12}, c{21, 52}, e{56, 48};
    const Point d1{38, 28}, d2{30, 40};  // 0.4 and 0.7 of the way from b, rounded
    const std::vector<Point> triangle{a, b, c}, neighbour{b, e, c};
    const std::vector<Point> pieces[] = {{a, b, d1}, {a, d1, d2}, {a, d2, c}};
    const fw::Color colours[] = {fw::Rgb(200, 0, 0), fw::Rgb(0, 160, 0), fw::Rgb(0, 0, 220)};
    const fw::Color neighbourColour = fw::Rgb(90, 90, 0);
    auto onWhite = [](fw::Color c) { return (qRgb(255, 255, 255) ^ qRgb(c.r, c.g, c.b)) | 0xff000000u; };
    const fw::Region clip = fw::Region::FromRects({Rect{0, 0, 60, 20}, Rect{0, 20, 33, 60}, Rect{36, 20, 60, 60}});
    for (bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped" : "whole");
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        fw::PainterSurface s(&image);
        if (clipped)
            s.SelectClipRegion(clip);
        s.SetRasterOp(fw::RasterOp::Xor);
        s.SetPen(fw::Pen::Null());
        s.BeginPieces(triangle);
        for (std::size_t i = 0; i < 3; ++i) {
            s.SetBrush(fw::Brush::Solid(colours[i]));
            s.Polygon(pieces[i]);
        }
        s.EndPieces();
        s.SetBrush(fw::Brush::Solid(neighbourColour));
        s.Polygon(neighbour);
        s.Suspend();

        const fw::Region inTriangle = s.PolygonRegion(triangle), inNeighbour = s.PolygonRegion(neighbour);
        const fw::Region inPiece[] = {s.PolygonRegion(pieces[0]), s.PolygonRegion(pieces[1]),
                                      s.PolygonRegion(pieces[2])};
        int wrong = 0, strays = 0, slivers = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                int holder = -1;  // the last piece that holds the centre
                for (int i = 0; i < 3; ++i)
                    if (inPiece[i].Contains(x, y))
                        holder = i;
                strays += holder >= 0 && !inTriangle.Contains(x, y);
                const bool shown = !clipped || clip.Contains(x, y);
                QRgb expected = qRgb(255, 255, 255);
                if (shown && inNeighbour.Contains(x, y)) {
                    expected = onWhite(neighbourColour);
                } else if (shown && inTriangle.Contains(x, y) && holder >= 0) {
                    expected = onWhite(colours[holder]);
                } else if (shown && inTriangle.Contains(x, y)) {
                    // Left to no piece by the rounding: a piece's colour
                    // (the nearest, d1's either side).
                    ++slivers;
                    EXPECT_TRUE(pixel == onWhite(colours[0]) || pixel == onWhite(colours[1])) << x << ", " << y;
                    continue;
                }
                wrong += pixel != expected;
            }
        EXPECT_GT(slivers, 0);  // the fixture rounds a cut point inwards ...
        EXPECT_GT(strays, 0);   // ... and one outwards, over the neighbour
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
