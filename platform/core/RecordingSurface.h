// A drawing surface that writes down every call it receives, one line of
// text each, for tests: a drawing routine run against a recorder shows what
// it asked for, and two runs (window, printer, picture) can be compared line
// by line.  With a target the recorder also passes each call on, so a test
// can watch a routine draw into a real backend; and a recording can be
// replayed later into any surface, which is how a picture drawn once becomes
// several clipboard formats.
//
// Line formats (logical coordinates, colours as r,g,b):
//   pen solid 1 255,0,0 | brush hollow | font "Arial" -12 400 | textcolor 0,0,0
//   bkcolor 255,255,255 | bkmode transparent | textalign 6 | rop xor
//   mapping anisotropic window 0 0 1000 1000 viewport 0 99 1000 -1000
//     (after each mapping setter: the whole mapping in force) | save | restore 1
//   moveto 1 2 | lineto 1 2 3 4 | polyline 0 0, 10 0 | polypolygon 0 0, 1 0, 1 1 / 5 5, 6 5, 6 6
//   rectangle 0 0 10 10 | ellipse 0 0 10 10 | arc 0 0 10 10 from 10 5 to 0 5
//   fillrect 0 0 10 10 solid 255,0,0 | pixel 3 4 0,0,0 | text 10 20 "abc"
//   pieces 0 0, 10 0, 0 10 | endpieces
//   cliprect and 0 0 10 10 | clipregion copy 2 rects 0 0 10 10 (count, bounds) | noclip
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/DrawSurface.h"

namespace fw {

class RecordingSurface : public DrawSurface {
public:
    // A device of `caps` (the target's when a target is given).
    explicit RecordingSurface(const DeviceCaps& caps = DeviceCaps{96, 96, 800, 600, 0, 0, true},
                              DrawSurface* target = nullptr);

    DeviceCaps Caps() const override;
    Color NearestColor(Color c) const override;

    const std::vector<std::string>& Calls() const { return m_calls; }
    // The calls that draw (not those that only set state), for comparing
    // what two surfaces received when their set-up differs.
    std::vector<std::string> DrawingCalls() const;
    void Clear();
    // Makes the same calls on `target`, in order.  The target's mapping and
    // clip are those the recording set up (start from a fresh surface).
    void Replay(DrawSurface& target) const;
    // All lines joined with '\n', for test failure messages.
    std::string Text() const;

protected:
    void DoMoveTo(int x, int y) override;
    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoPolyline(const std::vector<Point>& points) override;
    void DoPolyPolygon(const std::vector<std::vector<Point>>& polygons) override;
    void DoRectangle(const Rect& r) override;
    void DoEllipse(const Rect& box) override;
    void DoArc(const Rect& box, Point start, Point end) override;
    void DoFillRect(const Rect& r, const Brush& brush) override;
    void DoSetPixel(int x, int y, Color c) override;
    void DoTextOut(int x, int y, std::string_view utf8) override;
    void DoBeginPieces(const std::vector<Point>& outline) override;
    void DoEndPieces() override;
    Size DoGetTextExtent(std::string_view utf8) const override;
    TextMetrics DoGetTextMetrics() const override;
    void OnChange(Change what) override;
    void OnSave() override;
    void OnRestore(int levels) override;
    void OnClipRect(const Rect& r, ClipOp op) override;
    void OnClipRegion(const Region& r, ClipOp op) override;

private:
    void Emit(std::string line, std::function<void(DrawSurface&)> op);

    DeviceCaps m_caps;
    DrawSurface* m_target;
    std::vector<std::string> m_calls;
    std::vector<std::function<void(DrawSurface&)>> m_ops;
};

// The text forms used above, shared with test failure messages.
std::string ToString(Color c);
std::string ToString(const Pen& p);
std::string ToString(const Brush& b);

}  // namespace fw
