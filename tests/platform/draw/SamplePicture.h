// One drawing routine with a little of everything the program draws (a
// filled block with a hole, edges, an arc, vertex diamonds, a dotted grid
// line, text), used to check that every backend receives and stores it.
#pragma once

#include "platform/core/DrawSurface.h"

namespace drawtest {

inline void DrawSample(fw::DrawSurface& s)
{
    const fw::DeviceCaps caps = s.Caps();
    s.SetYUpMapping(0, caps.height - 1);
    const int w = caps.width, h = caps.height;
    // A block with a hole: fill the clip box under a polygon clip.
    s.Save();
    fw::Region region = s.PolygonRegion({{w / 10, h / 10}, {w / 2, h / 10}, {w / 2, h / 2}, {w / 10, h / 2}});
    region = region.Subtract(s.PolygonRegion({{w / 5, h / 5}, {w / 3, h / 5}, {w / 4, h / 3}}));
    s.SelectClipRegion(region, fw::DrawSurface::ClipOp::And);
    s.SetPen(fw::Pen::Null());
    s.FillRect(s.GetClipBox().Inflated(2, 2), fw::Brush::Solid(fw::Rgb(0, 128, 128)));
    s.Restore();
    // Edges, one of them wide.
    s.SetPen(fw::Pen::Solid(fw::Rgb(0, 80, 220), 1));
    s.Line(w / 10, h / 10, w / 2, h / 2);
    s.SetPen(fw::Pen::Solid(fw::Rgb(255, 0, 0), 3));
    s.Polyline({{w / 2, h / 10}, {9 * w / 10, h / 10}, {9 * w / 10, h / 2}});
    // An arc edge, counter-clockwise from its right end to its top.
    s.Arc(fw::Rect{w / 2, h / 2, 9 * w / 10, 9 * h / 10}, fw::Point{9 * w / 10, 7 * h / 10},
          fw::Point{7 * w / 10, 9 * h / 10});
    // A vertex diamond and a spacing circle.
    s.SetPen(fw::Pen::Solid(fw::Rgb(0, 128, 128)));
    s.SetBrush(fw::Brush::Solid(fw::Rgb(128, 0, 0)));
    s.Polygon({{w / 2 - 4, h / 2}, {w / 2, h / 2 - 4}, {w / 2 + 4, h / 2}, {w / 2, h / 2 + 4}});
    s.SetBrush(fw::Brush::Hollow());
    s.Ellipse(fw::Rect{w / 2 - 20, h / 2 - 20, w / 2 + 21, h / 2 + 21});
    s.SetPen(fw::Pen::Dotted(fw::kBlack));
    s.Line(0, 3 * h / 4, w, 3 * h / 4);
    s.SetPixel(w / 3, 2 * h / 3, fw::Rgb(128, 200, 0));
    // Text above a reference point, centred.
    fw::Font font;
    font.face = "DejaVu Sans";
    font.height = -14;
    s.SetFont(font);
    s.SetTextColor(fw::kBlack);
    s.SetBkMode(fw::BkMode::Transparent);
    s.SetTextAlign(fw::AlignCenter | fw::AlignBottom);
    s.TextOut(w / 2, 19 * h / 20, "Flux density B = 1.25 T");
}

}  // namespace drawtest
