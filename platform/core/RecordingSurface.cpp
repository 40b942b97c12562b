/*
 * Each drawing call and state change becomes a line of text and a closure that repeats it on
 * another surface. The Do... and On... overrides build both and hand them to Emit, which stores
 * them and runs the closure at once on the target, if there is one. Replay runs the stored
 * closures again on any surface, so they hold values and not references to the caller's data.
 * Questions such as text size or nearest colour are passed to the target and leave no record.
 */
#include "platform/core/RecordingSurface.h"

#include <sstream>
#include <utility>

namespace fw {

namespace {

const char* ClipOpName(DrawSurface::ClipOp op)
{
    switch (op) {
    case DrawSurface::ClipOp::Copy: return "copy";
    case DrawSurface::ClipOp::And: return "and";
    case DrawSurface::ClipOp::Or: return "or";
    case DrawSurface::ClipOp::Diff: return "diff";
    }
    return "?";
}

// The points (0,0) and (10,5) give "0 0, 10 5"; an empty list gives empty text.
std::string PointList(const std::vector<Point>& points)
{
    std::string s;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i)
            s += ", ";
        s += std::to_string(points[i].x) + " " + std::to_string(points[i].y);
    }
    return s;
}

std::string RectText(const Rect& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

}  // namespace

std::string ToString(Color c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// A style other than Solid and Dot is written as "null". Width and colour follow whatever the
// style, as in "dot 2 255,0,0".
std::string ToString(const Pen& p)
{
    const char* style = p.style == PenStyle::Solid ? "solid" : p.style == PenStyle::Dot ? "dot" : "null";
    return std::string(style) + " " + std::to_string(p.width) + " " + ToString(p.color);
}

std::string ToString(const Brush& b)
{
    switch (b.style) {
    case BrushStyle::Solid: return "solid " + ToString(b.color);
    case BrushStyle::Hollow: return "hollow";
    case BrushStyle::Halftone: return "halftone " + ToString(b.color);
    }
    return "?";
}

RecordingSurface::RecordingSurface(const DeviceCaps& caps, DrawSurface* target) : m_caps(caps), m_target(target)
{
    // The printing flag is taken over from the target here, while m_caps is not consulted at all
    // when there is a target: Caps asks the target each time.
    if (m_target)
        SetPrinting(m_target->IsPrinting());
}

DeviceCaps RecordingSurface::Caps() const
{
    return m_target ? m_target->Caps() : m_caps;
}

Color RecordingSurface::NearestColor(Color c) const
{
    return m_target ? m_target->NearestColor(c) : c;
}

// The first word of a line must match as a whole, so "text" lines are picked and "textcolor" lines
// are not. Moves, piece marks and state changes are left out.
std::vector<std::string> RecordingSurface::DrawingCalls() const
{
    static const char* const kDrawing[] = {"lineto", "polyline", "polypolygon", "rectangle", "ellipse",
                                           "arc",    "fillrect", "pixel",    "text"};
    std::vector<std::string> out;
    for (const std::string& line : m_calls) {
        const std::string word = line.substr(0, line.find(' '));
        for (const char* d : kDrawing)
            if (word == d) {
                out.push_back(line);
                break;
            }
    }
    return out;
}

std::string RecordingSurface::Text() const
{
    std::string s;
    for (const std::string& line : m_calls)
        s += line + "\n";
    return s;
}

// Adds one entry to m_calls and one to m_ops, so the two lists stay in step. The closure must run
// on the target before it is moved into m_ops, since a moved-from function can no longer be relied
// on to hold it.
void RecordingSurface::Emit(std::string line, std::function<void(DrawSurface&)> op)
{
    m_calls.push_back(std::move(line));
    if (m_target)
        op(*m_target);
    m_ops.push_back(std::move(op));
}

// Only changes were recorded, so state that the recording never set stays as the target has it.
// The target must not be this surface: its calls would append to m_ops while the loop walks it.
void RecordingSurface::Replay(DrawSurface& target) const
{
    for (const auto& op : m_ops)
        op(target);
}

// Forgets the records but not the drawing state: a pen selected earlier is still in force here,
// yet a later Replay does not set it unless it is selected again.
void RecordingSurface::Clear()
{
    m_calls.clear();
    m_ops.clear();
}

void RecordingSurface::DoMoveTo(int x, int y)
{
    Emit("moveto " + std::to_string(x) + " " + std::to_string(y), [=](DrawSurface& t) { t.MoveTo(x, y); });
}

void RecordingSurface::DoLineTo(int x0, int y0, int x1, int y1)
{
    // The start point is part of the record, although LineTo draws from the current position. The
    // closure therefore moves the target only when it stands elsewhere: after a line to 10 0, one
    // from 10 0 to 10 5 needs no MoveTo. RectText serves merely to write the four numbers.
    Emit("lineto " + RectText(Rect{x0, y0, x1, y1}), [=](DrawSurface& t) {
        if (t.GetCurrentPosition() != Point{x0, y0})
            t.MoveTo(x0, y0);
        t.LineTo(x1, y1);
    });
}

void RecordingSurface::DoPolyline(const std::vector<Point>& points)
{
    // Capturing by value copies the whole vector, which Replay needs because the caller's list may
    // be gone by then.
    Emit("polyline " + PointList(points), [=](DrawSurface& t) { t.Polyline(points); });
}

void RecordingSurface::DoPolyPolygon(const std::vector<std::vector<Point>>& polygons)
{
    // Polygons are parted by slashes, as in "polypolygon 0 0, 4 0, 4 4 / 1 1, 2 1, 2 2".
    std::string s = "polypolygon ";
    for (std::size_t i = 0; i < polygons.size(); ++i)
        s += (i ? " / " : "") + PointList(polygons[i]);
    Emit(s, [=](DrawSurface& t) { t.PolyPolygon(polygons); });
}

void RecordingSurface::DoRectangle(const Rect& r)
{
    Emit("rectangle " + RectText(r), [=](DrawSurface& t) { t.Rectangle(r); });
}

void RecordingSurface::DoEllipse(const Rect& box)
{
    Emit("ellipse " + RectText(box), [=](DrawSurface& t) { t.Ellipse(box); });
}

void RecordingSurface::DoArc(const Rect& box, Point start, Point end)
{
    Emit("arc " + RectText(box) + " from " + std::to_string(start.x) + " " + std::to_string(start.y) + " to " +
             std::to_string(end.x) + " " + std::to_string(end.y),
         [=](DrawSurface& t) { t.Arc(box, start, end); });
}

void RecordingSurface::DoFillRect(const Rect& r, const Brush& brush)
{
    Emit("fillrect " + RectText(r) + " " + ToString(brush), [=](DrawSurface& t) { t.FillRect(r, brush); });
}

void RecordingSurface::DoSetPixel(int x, int y, Color c)
{
    Emit("pixel " + std::to_string(x) + " " + std::to_string(y) + " " + ToString(c),
         [=](DrawSurface& t) { t.SetPixel(x, y, c); });
}

void RecordingSurface::DoTextOut(int x, int y, std::string_view utf8)
{
    // The view is valid only during this call, so the closure captures a string of its own.
    std::string text(utf8);
    Emit("text " + std::to_string(x) + " " + std::to_string(y) + " \"" + text + "\"",
         [=](DrawSurface& t) { t.TextOut(x, y, text); });
}

void RecordingSurface::DoBeginPieces(const std::vector<Point>& outline)
{
    Emit("pieces " + PointList(outline), [=](DrawSurface& t) { t.BeginPieces(outline); });
}

void RecordingSurface::DoEndPieces()
{
    Emit("endpieces", [](DrawSurface& t) { t.EndPieces(); });
}

Size RecordingSurface::DoGetTextExtent(std::string_view utf8) const
{
    // The target measures with the font it has selected, which is why font changes must reach it
    // through Emit before the text is measured.
    return m_target ? m_target->GetTextExtent(utf8) : DrawSurface::DoGetTextExtent(utf8);
}

TextMetrics RecordingSurface::DoGetTextMetrics() const
{
    return m_target ? m_target->GetTextMetrics() : DrawSurface::DoGetTextMetrics();
}

// The value in force is read back through the getter and captured as a local. Calling the getter
// inside the closure instead would make Replay use the latest value for earlier records too.
void RecordingSurface::OnChange(Change what)
{
    std::ostringstream s;
    switch (what) {
    case Change::Pen: {
        const Pen v = GetPen();
        Emit("pen " + ToString(v), [=](DrawSurface& t) { t.SetPen(v); });
        return;
    }
    case Change::Brush: {
        const Brush v = GetBrush();
        Emit("brush " + ToString(v), [=](DrawSurface& t) { t.SetBrush(v); });
        return;
    }
    case Change::Font: {
        const Font v = GetFont();
        s << "font \"" << v.face << "\" " << v.height << " " << v.weight << (v.italic ? " italic" : "")
          << (v.underline ? " underline" : "");
        Emit(s.str(), [=](DrawSurface& t) { t.SetFont(v); });
        return;
    }
    case Change::TextColor: {
        const Color v = GetTextColor();
        Emit("textcolor " + ToString(v), [=](DrawSurface& t) { t.SetTextColor(v); });
        return;
    }
    case Change::BkColor: {
        const Color v = GetBkColor();
        Emit("bkcolor " + ToString(v), [=](DrawSurface& t) { t.SetBkColor(v); });
        return;
    }
    case Change::BkMode: {
        const BkMode v = GetBkMode();
        Emit(std::string("bkmode ") + (v == BkMode::Opaque ? "opaque" : "transparent"),
             [=](DrawSurface& t) { t.SetBkMode(v); });
        return;
    }
    case Change::TextAlign: {
        const unsigned v = GetTextAlign();
        Emit("textalign " + std::to_string(v), [=](DrawSurface& t) { t.SetTextAlign(v); });
        return;
    }
    case Change::RasterOp: {
        const RasterOp v = GetRasterOp();
        Emit(std::string("rop ") + (v == RasterOp::Copy ? "copy" : v == RasterOp::Xor ? "xor" : "invert"),
             [=](DrawSurface& t) { t.SetRasterOp(v); });
        return;
    }
    case Change::Mapping: {
        // One line for the whole mapping in force: which setter ran matters
        // less than the result.
        const MapMode mode = GetMapMode();
        const Point wo = GetWindowOrg(), vo = GetViewportOrg();
        const Size we = GetWindowExt(), ve = GetViewportExt();
        s << "mapping "
          << (mode == MapMode::Text ? "text" : mode == MapMode::Isotropic ? "isotropic" : "anisotropic")
          << " window " << wo.x << " " << wo.y << " " << we.cx << " " << we.cy << " viewport " << vo.x << " "
          << vo.y << " " << ve.cx << " " << ve.cy;
        // The target is where this surface was before the change: only
        // the setter that changed something runs there.
        Emit(s.str(), [=](DrawSurface& t) {
            // Each test reads the target after the setters above it have run, so a setter that
            // also alters a value further down is followed by a test that sees it. The record
            // holds the complete mapping, so it also works on a Replay target that starts from a
            // different one; where all five values already agree, nothing is called.
            if (t.GetMapMode() != mode)
                t.SetMapMode(mode);
            if (t.GetWindowOrg() != wo)
                t.SetWindowOrg(wo.x, wo.y);
            if (t.GetWindowExt() != we)
                t.SetWindowExt(we.cx, we.cy);
            if (t.GetViewportExt() != ve)
                t.SetViewportExt(ve.cx, ve.cy);
            if (t.GetViewportOrg() != vo)
                t.SetViewportOrg(vo.x, vo.y);
        });
        return;
    }
    case Change::Clip:
        // Clips that were set are written by OnClipRect and OnClipRegion.
        if (!HasClip())
            Emit("noclip", [](DrawSurface& t) { t.SelectNoClip(); });
        return;
    }
}

void RecordingSurface::OnSave()
{
    Emit("save", [](DrawSurface& t) { t.Save(); });
}

void RecordingSurface::OnRestore(int levels)
{
    // The text keeps the count as given and the closure passes it negated: 2 is written as
    // "restore 2" and run as Restore(-2).
    Emit("restore " + std::to_string(levels), [=](DrawSurface& t) { t.Restore(-levels); });
}

void RecordingSurface::OnClipRect(const Rect& r, ClipOp op)
{
    Emit(std::string("cliprect ") + ClipOpName(op) + " " + RectText(r),
         [=](DrawSurface& t) { t.SelectClipRect(r, op); });
}

void RecordingSurface::OnClipRegion(const Region& r, ClipOp op)
{
    // The text gives only the number of rectangles and the bounds, so different regions can
    // produce the same line; the closure carries the region itself.
    Emit(std::string("clipregion ") + ClipOpName(op) + " " + std::to_string(r.Rects().size()) + " rects " +
             RectText(r.Bounds()),
         [=](DrawSurface& t) { t.SelectClipRegion(r, op); });
}

}  // namespace fw
