// The drawing surface's own rules, seen through the recorder: the y-up
// mapping, saved states, clipping in device pixels, and tracking frames
// that erase themselves.
#include <cmath>
#include <cstdio>
#include <set>

#include <gtest/gtest.h>

#include "platform/core/RecordingSurface.h"

namespace {

using fw::Point;
using fw::Rect;

fw::DeviceCaps Device(int w, int h, int dpiX = 96, int dpiY = 96)
{
    return fw::DeviceCaps{dpiX, dpiY, w, h, 0, 0, true};
}

TEST(DrawSurfaceMapping, YUpMappingPutsLogicalOriginAtTheLowestRow)
{
    fw::RecordingSurface s(Device(101, 51));
    s.SetYUpMapping(0, 50);
    EXPECT_EQ(s.LogicalToDevice(Point{0, 0}), (Point{0, 50}));
    EXPECT_EQ(s.LogicalToDevice(Point{100, 50}), (Point{100, 0}));
    EXPECT_EQ(s.LogicalToDevice(Point{7, 3}), (Point{7, 47}));
    for (Point p : {Point{0, 0}, Point{-20, 13}, Point{100, 50}})
        EXPECT_EQ(s.DeviceToLogical(s.LogicalToDevice(p)), p);
    EXPECT_EQ(s.LogicalLengthToDevice(-12, true), -12);
}

TEST(DrawSurfaceMapping, IsotropicShrinksTheLargerScale)
{
    fw::RecordingSurface s(Device(400, 400));
    s.SetMapMode(fw::MapMode::Isotropic);
    s.SetWindowExt(100, 100);
    s.SetViewportExt(200, -100);
    EXPECT_EQ(s.GetViewportExt(), (fw::Size{100, -100}));
    EXPECT_EQ(s.LogicalToDevice(Point{10, 10}), (Point{10, -10}));
    // Pixels twice as tall as wide: equal physical units need half the rows.
    fw::RecordingSurface tall(Device(400, 400, 200, 100));
    tall.SetMapMode(fw::MapMode::Isotropic);
    tall.SetWindowExt(100, 100);
    tall.SetViewportExt(200, 200);
    EXPECT_EQ(tall.GetViewportExt(), (fw::Size{200, 100}));
}

TEST(DrawSurfaceMapping, TextModeIgnoresExtentsAndZeroExtentsAreRefused)
{
    fw::RecordingSurface s(Device(100, 100));
    s.SetWindowExt(5, 5);
    s.SetViewportOrg(10, 20);
    EXPECT_EQ(s.LogicalToDevice(Point{1, 1}), (Point{11, 21}));
    s.SetMapMode(fw::MapMode::Anisotropic);
    s.SetWindowExt(0, 10);  // would divide by zero
    EXPECT_EQ(s.GetWindowExt(), (fw::Size{1, 1}));
}

TEST(DrawSurfaceState, RestoreGoesBackToTheSavedStateByLevel)
{
    fw::RecordingSurface s(Device(100, 100));
    const fw::Pen red = fw::Pen::Solid(fw::Rgb(255, 0, 0), 3);
    s.SetPen(red);
    const int first = s.Save();
    s.SetPen(fw::Pen::Dotted(fw::kBlack));
    s.SetYUpMapping(0, 99);
    s.IntersectClipRect(Rect{0, 0, 10, 10});
    s.Save();
    s.SetRasterOp(fw::RasterOp::Xor);
    s.Restore(first);  // both levels at once
    EXPECT_EQ(s.GetPen(), red);
    EXPECT_EQ(s.GetMapMode(), fw::MapMode::Text);
    EXPECT_FALSE(s.HasClip());
    EXPECT_EQ(s.GetRasterOp(), fw::RasterOp::Copy);
    s.Restore();  // nothing saved any more: no change
    EXPECT_EQ(s.GetPen(), red);
    EXPECT_EQ(s.Calls().back(), "restore 2");
}

TEST(DrawSurfaceClip, ClipBoxAndVisibilityUnderTheYUpMapping)
{
    fw::RecordingSurface s(Device(200, 100));
    s.SetYUpMapping(0, 99);
    EXPECT_EQ(s.GetClipBox(), (Rect{0, -1, 200, 99}));  // the whole device in logical units
    // Logical x 10..20, y 5..15: device columns 10..19, rows 84..93.
    s.IntersectClipRect(Rect{10, 5, 20, 15});
    EXPECT_EQ(s.GetClipRegion(), fw::Region(Rect{10, 84, 20, 94}));
    EXPECT_TRUE(s.RectVisible(Rect{0, 0, 11, 6}));
    EXPECT_FALSE(s.RectVisible(Rect{20, 0, 30, 30}));
    EXPECT_TRUE(s.PtVisible(10, 14));
    EXPECT_FALSE(s.PtVisible(10, 4));
    s.ExcludeClipRect(Rect{10, 5, 15, 15});
    EXPECT_FALSE(s.PtVisible(12, 10));
    EXPECT_TRUE(s.PtVisible(16, 10));
    s.SelectNoClip();
    EXPECT_TRUE(s.PtVisible(0, 0));
}

TEST(DrawSurfaceClip, PolygonRegionsCombineWithTheClip)
{
    fw::RecordingSurface s(Device(100, 100));
    s.SetYUpMapping(0, 99);
    // A square with a square hole, as a block with a hole is clipped.
    fw::Region region = s.PolygonRegion({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
    region = region.Subtract(s.PolygonRegion({{20, 20}, {30, 20}, {30, 30}, {20, 30}}));
    s.SelectClipRegion(region, fw::DrawSurface::ClipOp::And);
    EXPECT_TRUE(s.PtVisible(15, 15));
    EXPECT_FALSE(s.PtVisible(25, 25));
    EXPECT_FALSE(s.PtVisible(60, 60));
    EXPECT_EQ(s.GetClipBox(), (Rect{10, 10, 50, 50}));
}

// XORs every recorded fill (text mapping: device pixels) into a pixel set.
std::set<std::pair<int, int>> XorPixels(const fw::RecordingSurface& s)
{
    std::set<std::pair<int, int>> on;
    for (const std::string& line : s.Calls()) {
        int l, t, r, b;
        if (std::sscanf(line.c_str(), "fillrect %d %d %d %d halftone", &l, &t, &r, &b) != 4)
            continue;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (!on.insert({x, y}).second)
                    on.erase({x, y});
    }
    return on;
}

TEST(DrawDragRect, MovingAndErasingLeavesNothingBehind)
{
    fw::RecordingSurface s(Device(200, 200));
    s.SetYUpMapping(0, 199);  // the view's mapping: the frame still works in client pixels
    const Rect a{10, 10, 50, 40}, b{20, 15, 70, 30};
    fw::DrawDragRect(s, a, fw::Size{1, 1}, nullptr, fw::Size{});
    const auto first = XorPixels(s);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(2 * 40 + 2 * 28));  // a one-pixel frame of 40 x 30
    EXPECT_TRUE(first.count({10, 10}));
    EXPECT_TRUE(first.count({49, 39}));
    fw::DrawDragRect(s, b, fw::Size{1, 1}, &a, fw::Size{1, 1});
    fw::DrawDragRect(s, b, fw::Size{}, &b, fw::Size{1, 1});  // erase only
    EXPECT_TRUE(XorPixels(s).empty());
    // The surface's own state is untouched.
    EXPECT_EQ(s.GetMapMode(), fw::MapMode::Anisotropic);
    EXPECT_EQ(s.GetRasterOp(), fw::RasterOp::Copy);
}

TEST(ArcBezier, CounterClockwiseInLogicalCoordinates)
{
    // A quarter of the circle of radius 100 from (100, 0) to (0, 100): one
    // segment whose middle lies on the circle at 45 degrees.
    const auto bez = fw::ArcBezier(Rect{-100, -100, 100, 100}, Point{200, 0}, Point{0, 50});
    ASSERT_EQ(bez.size(), 4u);
    EXPECT_NEAR(bez[0].x, 100, 1e-9);
    EXPECT_NEAR(bez[3].y, 100, 1e-9);
    const double t = 0.5, u = 0.5;
    const double mx = u * u * u * bez[0].x + 3 * u * u * t * bez[1].x + 3 * u * t * t * bez[2].x + t * t * t * bez[3].x;
    const double my = u * u * u * bez[0].y + 3 * u * u * t * bez[1].y + 3 * u * t * t * bez[2].y + t * t * t * bez[3].y;
    EXPECT_NEAR(std::hypot(mx, my), 100, 0.03);  // the standard cubic's error, 0.027 % of the radius
    EXPECT_GT(mx, 0);
    EXPECT_GT(my, 0);
    // Equal rays make the whole ellipse, four segments.
    EXPECT_EQ(fw::ArcBezier(Rect{0, 0, 10, 20}, Point{10, 10}, Point{10, 10}).size(), 13u);
    // The polyline form keeps to the step and ends at the end ray.
    const auto pts = fw::ArcPoints(Rect{-100, -100, 100, 100}, Point{0, -1}, Point{1, 0}, 5);
    EXPECT_EQ(pts.front(), (Point{0, -100}));
    EXPECT_EQ(pts.back(), (Point{100, 0}));
    for (std::size_t i = 1; i < pts.size(); ++i)
        EXPECT_LE(std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y), 6.5);
}

TEST(TextMeasuring, EstimateWithoutAWindowSystemIsDeterministic)
{
    fw::RecordingSurface s(Device(100, 100));
    fw::Font f;
    f.height = -10;
    s.SetFont(f);
    EXPECT_EQ(s.GetTextExtent("abcd").cx, 20);  // half the em height per character
    EXPECT_EQ(s.GetTextExtent("\xCE\xB1\xCE\xB2").cx, 10);  // two Greek letters: code points, not bytes
    const fw::TextMetrics m = s.GetTextMetrics();
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(m.height - m.internalLeading, 10);
}

TEST(RecordingSurface, ReplayAndPassThroughRepeatTheCalls)
{
    auto draw = [](fw::DrawSurface& s) {
        s.SetYUpMapping(0, 99);
        s.SetPen(fw::Pen::Solid(fw::Rgb(0, 80, 220), 2));
        s.Save();
        s.IntersectClipRect(Rect{0, 0, 50, 50});
        s.Line(0, 0, 40, 30);
        s.SetBrush(fw::Brush::Solid(fw::Rgb(128, 0, 0)));
        s.Polygon({{1, 1}, {9, 1}, {5, 8}});
        s.Restore();
        s.Arc(Rect{0, 0, 20, 20}, Point{20, 10}, Point{0, 10});
        s.TextOut(3, 4, "V = 1");
    };
    fw::RecordingSurface original(Device(100, 100));
    draw(original);
    fw::RecordingSurface replayed(Device(100, 100));
    original.Replay(replayed);
    EXPECT_EQ(replayed.Calls(), original.Calls());
    fw::RecordingSurface inner(Device(100, 100));
    fw::RecordingSurface outer(Device(1, 1), &inner);
    draw(outer);
    EXPECT_EQ(inner.Calls(), original.Calls());
    EXPECT_EQ(outer.Caps().width, 100);  // the target's device
    EXPECT_EQ(original.DrawingCalls(),
              (std::vector<std::string>{"lineto 0 0 40 30", "polypolygon 1 1, 9 1, 5 8",
                                        "arc 0 0 20 20 from 20 10 to 0 10", "text 3 4 \"V = 1\""}));
}

}  // namespace
