/*
 * Keeps the drawing state and coordinate mapping that drawing backends share, and turns public
 * calls into backend hooks. A setter changes the state first and then raises OnChange, while a
 * drawing call drops input that cannot draw and passes logical coordinates on. Text is measured at
 * device size through one program-wide measurer and scaled back to logical units. Clips are mapped
 * to device pixels when they are selected, so later mapping changes do not move them. Save and
 * Restore move the whole state through a stack. The free functions at the end build on this for
 * drag frames, arcs and segment clipping.
 */
#include "platform/core/DrawSurface.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <numbers>

namespace fw {

// ---------------------------------------------------------------------------
// Text measuring without a window system

namespace {

// A fixed estimate with the proportions of a common sans-serif face.
class EstimatingMeasurer : public TextMeasurer {
public:
    // The integer divisions round cell = 6/5 em and ascent = 4/5 cell to nearest. For pixelHeight
    // -12, em is 12, the cell (72 + 2) / 5 = 14, the ascent 11, the descent 3, the leading 2 and
    // the average width 6. A positive 14 leads back to em 12. Descent and leading are differences,
    // so the parts add up exactly.
    TextMetrics Metrics(const Font&, int pixelHeight) override
    {
        TextMetrics m;
        int em, cell;
        if (pixelHeight < 0) {
            em = -pixelHeight;
            cell = (em * 6 + 2) / 5;
        } else if (pixelHeight > 0) {
            cell = pixelHeight;
            em = (cell * 5 + 3) / 6;
        } else {
            em = 11;
            cell = 13;
        }
        m.height = cell;
        m.ascent = (cell * 4 + 2) / 5;
        m.descent = cell - m.ascent;
        m.internalLeading = cell - em;
        // An em of 1 would halve to 0 and give all text zero width.
        m.aveCharWidth = std::max(1, em / 2);
        m.maxCharWidth = em;
        return m;
    }
    // "Tür" is four bytes but three code points, so at pixelHeight -12 it measures 3 * 6 = 18.
    int Width(const Font& font, int pixelHeight, std::string_view utf8) override
    {
        int chars = 0;
        for (unsigned char c : utf8)
            if ((c & 0xC0) != 0x80)  // count code points, not bytes
                ++chars;
        return chars * Metrics(font, pixelHeight).aveCharWidth;
    }
};

// Built on first use, so it also works when called during static initialisation. The slot is never
// left empty: SetTextMeasurer replaces null before swapping.
std::unique_ptr<TextMeasurer>& MeasurerSlot()
{
    static std::unique_ptr<TextMeasurer> slot = std::make_unique<EstimatingMeasurer>();
    return slot;
}

// Rounds halves upwards on both sides of zero: 2.5 gives 3 and -2.5 gives -2. Rounding therefore
// does not change direction where a shape crosses the origin.
int ToInt(double v)
{
    // Far-off coordinates (a zoomed-in view's long edges) stay representable;
    // no backend draws anything useful there.
    constexpr double kLimit = double(INT_MAX / 4);
    return static_cast<int>(std::floor(std::clamp(v, -kLimit, kLimit) + 0.5));
}

}  // namespace

// Measures from the start of the text each time, so an entry includes whatever the measurer does
// between characters. "aé" has prefixes of 1 and 3 bytes and gives two entries. The cost grows
// with the square of the length when Width is linear.
std::vector<double> TextMeasurer::PrefixWidths(const Font& font, int pixelHeight, std::string_view utf8)
{
    std::vector<double> widths;
    for (std::size_t byte = 0; byte < utf8.size();) {
        std::size_t next = byte + 1;
        // Steps over continuation bytes so that a prefix does not end inside a character.
        while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80)
            ++next;
        widths.push_back(Width(font, pixelHeight, utf8.substr(0, next)));
        byte = next;
    }
    return widths;
}

TextMeasurer& GetTextMeasurer()
{
    return *MeasurerSlot();
}

// Hands the earlier measurer to the caller, who can install it again later. A reference obtained
// from GetTextMeasurer is valid only as long as that object lives, so do not keep one across this
// call.
std::unique_ptr<TextMeasurer> SetTextMeasurer(std::unique_ptr<TextMeasurer> measurer)
{
    if (!measurer)
        measurer = std::make_unique<EstimatingMeasurer>();
    std::swap(measurer, MeasurerSlot());
    return measurer;
}

// ---------------------------------------------------------------------------
// Mapping

DrawSurface::DrawSurface() = default;
DrawSurface::~DrawSurface() = default;

// Text mode forces both extents to 1 but keeps the origins. The other modes start from whatever
// extents are stored.
void DrawSurface::SetMapMode(MapMode mode)
{
    m_state.mapMode = mode;
    if (mode == MapMode::Text) {
        m_state.windowExt = Size{1, 1};
        m_state.viewportExt = Size{1, 1};
    }
    OnChange(Change::Mapping);
}

void DrawSurface::SetWindowOrg(int x, int y)
{
    m_state.windowOrg = Point{x, y};
    OnChange(Change::Mapping);
}

void DrawSurface::SetWindowExt(int cx, int cy)
{
    if (m_state.mapMode == MapMode::Text || cx == 0 || cy == 0)
        return;  // extents mean nothing in text mode; zero would divide by zero
    m_state.windowExt = Size{cx, cy};
    OnChange(Change::Mapping);
}

void DrawSurface::SetViewportOrg(int x, int y)
{
    m_state.viewportOrg = Point{x, y};
    OnChange(Change::Mapping);
}

void DrawSurface::SetViewportExt(int cx, int cy)
{
    if (m_state.mapMode == MapMode::Text || cx == 0 || cy == 0)
        return;
    m_state.viewportExt = Size{cx, cy};
    OnChange(Change::Mapping);
}

// The mode must come first, because the extent setters ignore calls in Text mode. The window
// origin is not touched, so logical (0, 0) lands on the given pixel when that origin is (0, 0).
void DrawSurface::SetYUpMapping(int originX, int originY)
{
    SetMapMode(MapMode::Anisotropic);
    SetWindowExt(1000, 1000);
    SetViewportExt(1000, -1000);
    SetViewportOrg(originX, originY);
}

// The state keeps the extent as requested and the adjustment is worked out on each call, so the
// order in which extents are set does not matter. With window 100 x 100, viewport 400 x 200 and
// equal dpi, x has 4 pixels per unit and y has 2, so cx shrinks to 200. The sign, and with it the
// axis direction, is kept, and the size stays at least 1 because DeviceToLogical divides by it.
Size DrawSurface::GetViewportExt() const
{
    Size v = m_state.viewportExt;
    if (m_state.mapMode != MapMode::Isotropic)
        return v;
    // Equal physical size of a logical unit on both axes: shrink the larger.
    const DeviceCaps caps = Caps();
    const Size w = m_state.windowExt;
    const double kx = std::fabs(double(v.cx) / w.cx) / std::max(1, caps.dpiX);
    const double ky = std::fabs(double(v.cy) / w.cy) / std::max(1, caps.dpiY);
    if (kx > ky)
        v.cx = (v.cx < 0 ? -1 : 1) * std::max(1, ToInt(ky * std::max(1, caps.dpiX) * std::abs(w.cx)));
    else if (ky > kx)
        v.cy = (v.cy < 0 ? -1 : 1) * std::max(1, ToInt(kx * std::max(1, caps.dpiY) * std::abs(w.cy)));
    return v;
}

namespace {

// One axis of a mapping of one logical unit per device pixel, in integers:
// the same point as the general formula (the product is exact and whole),
// without its conversions, which a mesh of millions of lines feels.
int UnitAxis(int p, int windowOrg, bool flipped, int viewportOrg)
{
    // The same limit as in ToInt, so both paths of LogicalToDevice agree on far-off points. The
    // 64-bit difference cannot overflow.
    constexpr long long kLimit = INT_MAX / 4;
    long long d = static_cast<long long>(p) - windowOrg;
    if (flipped)
        d = -d;
    return static_cast<int>(std::clamp(d + viewportOrg, -kLimit, kLimit));
}

}  // namespace

// The integer path needs extents of equal magnitude on both axes. With the y-up mapping and
// viewport origin y = 599, logical y = 10 gives -10 + 599 = 589. Isotropic mode is kept out
// because its effective extent may differ from the stored one.
Point DrawSurface::LogicalToDevice(Point p) const
{
    const Size ve = m_state.viewportExt, we = m_state.windowExt;
    if (m_state.mapMode != MapMode::Isotropic && std::abs(ve.cx) == std::abs(we.cx) &&
        std::abs(ve.cy) == std::abs(we.cy))
        return Point{UnitAxis(p.x, m_state.windowOrg.x, (ve.cx < 0) != (we.cx < 0), m_state.viewportOrg.x),
                     UnitAxis(p.y, m_state.windowOrg.y, (ve.cy < 0) != (we.cy < 0), m_state.viewportOrg.y)};
    const Size v = GetViewportExt();
    const Size w = m_state.windowExt;
    // The subtraction is done in double, since two distant ints could overflow.
    return Point{
        ToInt(double(p.x - double(m_state.windowOrg.x)) * v.cx / w.cx + m_state.viewportOrg.x),
        ToInt(double(p.y - double(m_state.windowOrg.y)) * v.cy / w.cy + m_state.viewportOrg.y)};
}

// Both directions round, so a round trip need not return the same point. With window extent 2 and
// viewport extent 1, logical 3 maps to 1.5, rounds to 2 and comes back as 4.
Point DrawSurface::DeviceToLogical(Point p) const
{
    const Size v = GetViewportExt();
    const Size w = m_state.windowExt;
    return Point{
        ToInt(double(p.x - double(m_state.viewportOrg.x)) * w.cx / v.cx + m_state.windowOrg.x),
        ToInt(double(p.y - double(m_state.viewportOrg.y)) * w.cy / v.cy + m_state.windowOrg.y)};
}

Rect DrawSurface::LogicalToDevice(const Rect& r) const
{
    const Point a = LogicalToDevice(Point{r.left, r.top}), b = LogicalToDevice(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

Rect DrawSurface::DeviceToLogical(const Rect& r) const
{
    const Point a = DeviceToLogical(Point{r.left, r.top}), b = DeviceToLogical(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

// Uses only the size of the scale, so a flipped axis does not change the sign of the length. Font
// heights rely on this: -12 stays an em height under a y-up mapping.
int DrawSurface::LogicalLengthToDevice(int length, bool vertical) const
{
    const Size v = GetViewportExt();
    const Size w = m_state.windowExt;
    const double scale = vertical ? std::fabs(double(v.cy) / w.cy) : std::fabs(double(v.cx) / w.cx);
    return ToInt(length * scale);
}

// ---------------------------------------------------------------------------
// State

int DrawSurface::Save()
{
    m_saved.push_back(m_state);
    OnSave();
    return static_cast<int>(m_saved.size());
}

// With three saves, Restore(-1) becomes level 3 and drops one state, while Restore(1) drops all
// three. The state at the chosen level is itself removed from the stack. OnChange is not raised,
// so a backend that caches values must refresh them in OnRestore.
void DrawSurface::Restore(int level)
{
    const int depth = static_cast<int>(m_saved.size());
    if (level < 0)
        level = depth + level + 1;  // -1: the last save
    if (level < 1 || level > depth)
        return;  // nothing saved at that level: the state stays
    m_state = m_saved[level - 1];
    m_saved.resize(level - 1);
    OnRestore(depth - level + 1);
}

// Like the other setters, this raises OnChange even when the value is the same as before.
void DrawSurface::SetPen(const Pen& pen)
{
    m_state.pen = pen;
    OnChange(Change::Pen);
}

void DrawSurface::SetBrush(const Brush& brush)
{
    m_state.brush = brush;
    OnChange(Change::Brush);
}

void DrawSurface::SetFont(const Font& font)
{
    m_state.font = font;
    OnChange(Change::Font);
}

void DrawSurface::SetTextColor(Color c)
{
    m_state.textColor = c;
    OnChange(Change::TextColor);
}

void DrawSurface::SetBkColor(Color c)
{
    m_state.bkColor = c;
    OnChange(Change::BkColor);
}

void DrawSurface::SetBkMode(BkMode mode)
{
    m_state.bkMode = mode;
    OnChange(Change::BkMode);
}

void DrawSurface::SetTextAlign(unsigned align)
{
    m_state.textAlign = align;
    OnChange(Change::TextAlign);
}

void DrawSurface::SetRasterOp(RasterOp op)
{
    m_state.rop = op;
    OnChange(Change::RasterOp);
}

// ---------------------------------------------------------------------------
// Drawing

void DrawSurface::MoveTo(int x, int y)
{
    m_state.current = Point{x, y};
    DoMoveTo(x, y);
}

void DrawSurface::LineTo(int x, int y)
{
    // Taken before the update, because the hook already sees the new position through
    // GetCurrentPosition.
    const Point from = m_state.current;
    m_state.current = Point{x, y};
    DoLineTo(from.x, from.y, x, y);
}

void DrawSurface::Polyline(const std::vector<Point>& points)
{
    if (points.size() >= 2)
        DoPolyline(points);
}

void DrawSurface::Polygon(const std::vector<Point>& points)
{
    if (points.size() >= 2)
        DoPolyPolygon({points});
}

// Outlines with fewer than two points are dropped one by one, so the hook receives at least one
// outline and none that is too short.
void DrawSurface::PolyPolygon(const std::vector<std::vector<Point>>& polygons)
{
    std::vector<std::vector<Point>> used;
    for (const std::vector<Point>& p : polygons)
        if (p.size() >= 2)
            used.push_back(p);
    if (!used.empty())
        DoPolyPolygon(used);
}

void DrawSurface::Rectangle(const Rect& r)
{
    DoRectangle(r);
}

void DrawSurface::Ellipse(const Rect& box)
{
    DoEllipse(box);
}

void DrawSurface::Arc(const Rect& box, Point start, Point end)
{
    DoArc(box, start, end);
}

void DrawSurface::FillRect(const Rect& r, const Brush& brush)
{
    if (brush.style != BrushStyle::Hollow)
        DoFillRect(r, brush);
}

void DrawSurface::BeginPieces(const std::vector<Point>& outline)
{
    // Closes an open set first, so the backend hooks strictly alternate.
    EndPieces();
    m_pieces = true;
    DoBeginPieces(outline);
}

// Does nothing without a matching BeginPieces. The flag is cleared before the hook, so a hook that
// calls back here does not recurse. The destructor does not close an open set; the caller has to.
void DrawSurface::EndPieces()
{
    if (!m_pieces)
        return;
    m_pieces = false;
    DoEndPieces();
}

void DrawSurface::SetPixel(int x, int y, Color c)
{
    DoSetPixel(x, y, c);
}

void DrawSurface::TextOut(int x, int y, std::string_view utf8)
{
    if (!utf8.empty())
        DoTextOut(x, y, utf8);
}

Size DrawSurface::GetTextExtent(std::string_view utf8) const
{
    return DoGetTextExtent(utf8);
}

TextMetrics DrawSurface::GetTextMetrics() const
{
    return DoGetTextMetrics();
}

// Measures at device size and then divides the scale out. At two pixels per unit with the
// estimating measurer, height -12 becomes -24 and "abc" measures 36 x 29 pixels, which gives 18 x
// 15 logical units.
Size DrawSurface::DoGetTextExtent(std::string_view utf8) const
{
    const int pixelHeight = LogicalLengthToDevice(m_state.font.height, true);  // keeps the sign rule
    const int width = MeasureWidth(pixelHeight, utf8);
    const int height = MeasureMetrics(pixelHeight).height;
    // Back to logical units: the inverse of the length scale on each axis.
    const Size v = GetViewportExt();
    const Size w = m_state.windowExt;
    return Size{ToInt(width * std::fabs(double(w.cx) / v.cx)), ToInt(height * std::fabs(double(w.cy) / v.cy))};
}

// Vertical measures are scaled back by the y axis and character widths by the x axis, since the
// two scales can differ. Each field is rounded on its own.
TextMetrics DrawSurface::DoGetTextMetrics() const
{
    const int pixelHeight = LogicalLengthToDevice(m_state.font.height, true);  // keeps the sign rule
    TextMetrics m = MeasureMetrics(pixelHeight);
    const Size v = GetViewportExt();
    const Size w = m_state.windowExt;
    const double sy = std::fabs(double(w.cy) / v.cy), sx = std::fabs(double(w.cx) / v.cx);
    for (int* f : {&m.height, &m.ascent, &m.descent, &m.internalLeading, &m.externalLeading})
        *f = ToInt(*f * sy);
    for (int* f : {&m.aveCharWidth, &m.maxCharWidth})
        *f = ToInt(*f * sx);
    return m;
}

TextMetrics DrawSurface::MeasureMetrics(int pixelHeight) const
{
    return GetTextMeasurer().Metrics(m_state.font, pixelHeight);
}

int DrawSurface::MeasureWidth(int pixelHeight, std::string_view utf8) const
{
    return GetTextMeasurer().Width(m_state.font, pixelHeight, utf8);
}

// ---------------------------------------------------------------------------
// Clipping

Region DrawSurface::DeviceRegion() const
{
    const DeviceCaps caps = Caps();
    return Region(Rect{0, 0, caps.width, caps.height});
}

// Copy stores the region uncut, and GetClipRegion cuts it to the device on reading. An empty
// result still sets hasClip: it means that nothing is visible, which differs from having no clip.
void DrawSurface::CombineClip(const Region& region, ClipOp op)
{
    const Region current = GetClipRegion();
    switch (op) {
    case ClipOp::Copy: m_state.clip = region; break;
    case ClipOp::And: m_state.clip = current.Intersect(region); break;
    case ClipOp::Or: m_state.clip = current.Union(region); break;
    case ClipOp::Diff: m_state.clip = current.Subtract(region); break;
    }
    m_state.hasClip = true;
    OnChange(Change::Clip);
}

void DrawSurface::SelectClipRect(const Rect& r, ClipOp op)
{
    // A y-up mapping swaps top and bottom, so the mapped corners must be normalised before they
    // form a region.
    const Region region(LogicalToDevice(r).Normalized());
    OnClipRect(r, op);
    CombineClip(region, op);
}

void DrawSurface::SelectClipRegion(const Region& region, ClipOp op)
{
    OnClipRegion(region, op);
    CombineClip(region, op);
}

void DrawSurface::SelectNoClip()
{
    m_state.hasClip = false;
    m_state.clip = Region();
    OnChange(Change::Clip);
}

// Asks Caps anew each time, so the result follows the device's present size.
Region DrawSurface::GetClipRegion() const
{
    const Region device = DeviceRegion();
    return m_state.hasClip ? m_state.clip.Intersect(device) : device;
}

Rect DrawSurface::GetClipBox() const
{
    return DeviceToLogical(GetClipRegion().Bounds()).Normalized();
}

bool DrawSurface::RectVisible(const Rect& r) const
{
    return GetClipRegion().Intersects(LogicalToDevice(r));
}

bool DrawSurface::PtVisible(int x, int y) const
{
    const Point d = LogicalToDevice(Point{x, y});
    return GetClipRegion().Contains(d.x, d.y);
}

Region DrawSurface::PolygonRegion(const std::vector<Point>& points) const
{
    std::vector<Point> device;
    device.reserve(points.size());
    for (const Point& p : points)
        device.push_back(LogicalToDevice(p));
    // Beyond the device nothing can be drawn; a margin keeps regions that are
    // combined and then moved (Region::Offset) whole near the edges.
    const DeviceCaps caps = Caps();
    // For an 800 x 600 device the margins are 816 and 616 pixels. The limit also bounds the work
    // for polygons that reach far outside.
    const Rect limit = Rect{0, 0, caps.width, caps.height}.Inflated(caps.width + 16, caps.height + 16);
    return Region::FromPolygon(device, limit);
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

// Subtracts the shrunken inner rectangle from the outer one. A border of (3, 0) leaves only the
// left and right bars, and a negative thickness counts as 0.
Region FrameRegion(const Rect& r, Size border)
{
    const Rect n = r.Normalized();
    if (border.cx <= 0 && border.cy <= 0)
        return Region();
    return Region(n).Subtract(Region(n.Inflated(-std::max(0, border.cx), -std::max(0, border.cy))));
}

}  // namespace

void DrawDragRect(DrawSurface& s, const Rect& r, Size border, const Rect* previous, Size previousBorder)
{
    Region pixels = FrameRegion(r, border);
    // XOR keeps the pixels that belong to exactly one frame. If the frame has not moved, nothing
    // remains and the surface is not touched.
    if (previous)
        pixels = Region::Combine(pixels, FrameRegion(*previous, previousBorder), Region::Op::Xor);
    if (pixels.IsEmpty())
        return;
    // The bands are device pixels, so the mapping must be one to one. Text mode resets the extents
    // only, hence the two origin calls. Restore then gives the caller its mapping and raster
    // operation back.
    s.Save();
    s.SetMapMode(MapMode::Text);
    s.SetWindowOrg(0, 0);
    s.SetViewportOrg(0, 0);
    s.SetRasterOp(RasterOp::Xor);
    // Under XOR black leaves a pixel alone and white inverts it, so only every other pixel
    // changes. The checkerboard is fixed to device pixels, not to the frame, so a later call hits
    // the same ones and erases them. This relies on Rects giving bands that do not overlap, since
    // a pixel filled twice would revert.
    for (const Rect& band : pixels.Rects())
        s.FillRect(band, Brush::Halftone(kBlack));
    s.Restore();
}

std::vector<PointD> ArcBezier(const Rect& box, Point start, Point end)
{
    const double cx = (double(box.left) + box.right) / 2, cy = (double(box.top) + box.bottom) / 2;
    const double rx = std::fabs(double(box.right) - box.left) / 2, ry = std::fabs(double(box.bottom) - box.top) / 2;
    std::vector<PointD> out;
    // A flat box has no usable angles, so the result is the centre alone. Callers must accept a
    // single point with no segments after it.
    if (rx == 0 || ry == 0) {
        out.push_back(PointD{cx, cy});
        return out;
    }
    // Parameter t of the ellipse point (cx + rx cos t, cy + ry sin t) on the ray to a point.
    auto param = [&](Point p) { return std::atan2((p.y - cy) * rx, (p.x - cx) * ry); };
    const double t0 = param(start);
    double sweep = param(end) - t0;
    constexpr double kTwoPi = 2 * std::numbers::pi;
    // Brings the sweep into one positive turn: from 90 to 0 degrees is -90, which becomes 270.
    // Equal rays give 0, which becomes the full turn.
    while (sweep <= 1e-12)
        sweep += kTwoPi;
    while (sweep > kTwoPi)
        sweep -= kTwoPi;
    // A sweep of 100 degrees takes two segments of 50. The small subtraction stops rounding noise
    // from splitting an exact quarter turn in two.
    const int segments = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / segments;
    // For a quarter turn k is about 0.5523. From 0 to 90 degrees on the unit circle, the control
    // points are then (1, 0.5523) and (0.5523, 1), each on the tangent at its end of the segment.
    const double k = 4.0 / 3.0 * std::tan(step / 4);  // the control-arm length of a circular arc
    out.push_back(PointD{cx + rx * std::cos(t0), cy + ry * std::sin(t0)});
    for (int i = 0; i < segments; ++i) {
        const double a = t0 + i * step, b = a + step;
        out.push_back(PointD{cx + rx * (std::cos(a) - k * std::sin(a)), cy + ry * (std::sin(a) + k * std::cos(a))});
        out.push_back(PointD{cx + rx * (std::cos(b) + k * std::sin(b)), cy + ry * (std::sin(b) - k * std::cos(b))});
        out.push_back(PointD{cx + rx * std::cos(b), cy + ry * std::sin(b)});
    }
    return out;
}

std::vector<Point> ArcPoints(const Rect& box, Point start, Point end, double maxStep)
{
    const std::vector<PointD> bez = ArcBezier(box, start, end);
    std::vector<Point> out;
    // Skips a point that rounds to the same position as the last, so the polyline has no
    // zero-length steps.
    auto add = [&](double x, double y) {
        const Point p{ToInt(x), ToInt(y)};
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    };
    add(bez[0].x, bez[0].y);
    // Each segment starts at the last point of the one before, hence the step of 3. For a
    // single-point arc the loop does not run.
    for (std::size_t i = 1; i + 2 < bez.size(); i += 3) {
        const PointD p0 = bez[i - 1], p1 = bez[i], p2 = bez[i + 1], p3 = bez[i + 2];
        // The control polygon's length bounds the curve's length.
        const double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                           std::hypot(p3.x - p2.x, p3.y - p2.y);
        // For a quarter circle of radius 100 the control polygon measures about 173.8, so a
        // maxStep of 10 gives 18 steps. A maxStep below 0.5 counts as 0.5.
        const int n = std::clamp(static_cast<int>(std::ceil(len / std::max(0.5, maxStep))), 1, 4096);
        // Starts at 1 because the segment's first point has already been added.
        for (int j = 1; j <= n; ++j) {
            const double t = double(j) / n, u = 1 - t;
            add(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y);
        }
    }
    return out;
}

// Narrows the range t0 to t1 of the segment that lies inside, one box side at a time. For (-10,
// 5)-(10, 5) and a box starting at x = 0, the left side gives t = -10 / -20 = 0.5, so the start
// moves to (0, 5). When the result is false the ends are unchanged.
bool ClipSegmentToBox(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
                      double bottom)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside or not limited by
        // it. This also covers a segment of zero length and avoids dividing by 0.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means that the segment enters across this side, which raises the start;
        // otherwise it leaves, which lowers the end.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both ends are worked out from the old start point before any of them is overwritten.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    x0 = ax, y0 = ay, x1 = bx, y1 = by;
    return true;
}

}  // namespace fw
