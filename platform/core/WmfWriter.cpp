/*
 * Turns drawing calls into Windows metafile records that collect in one memory buffer. The Do
 * methods bring the player's state up to date, select their tools, map logical points to device
 * pixels, fit them to the 16-bit range and write the shape; the Emit methods write the state and
 * object records. A record is opened by Begin and closed by End, which fills in its size, so one
 * record must be closed before another starts. The constructor reserves room for the file header,
 * and Finish appends the end record and fills that header in, after which drawing calls return
 * without writing.
 */
#include "platform/core/WmfWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/AtomicFile.h"

namespace fw {

namespace {

// The coordinate box that survives the 16-bit fields, with room for pen
// widths and the one-pixel growth of outline-less rectangles.
constexpr double kLimit = 32000;

constexpr std::int16_t kMapAnisotropic = 8;
constexpr int kCharsetAnsi = 0, kCharsetGreek = 161;
// The limit also keeps a count positive when it is stored as a signed value.
constexpr int kMaxPoints = 32767;  // a 16-bit point count

// Clamps before rounding, so the cast cannot overflow: 40000 becomes 32000. Halves round away from
// zero, so -12.5 becomes -13.
std::int16_t Clamp16(double v)
{
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -kLimit, kLimit)));
}

bool InBox(Point p)
{
    // The conversion to double comes first because the absolute value of the smallest int does not
    // fit an int.
    return std::abs(double(p.x)) <= kLimit && std::abs(double(p.y)) <= kLimit;
}

// Clips a closed polygon to the box (Sutherland-Hodgman): exact for what
// can be seen, as the box lies far outside any picture.
std::vector<Point> ClipPolygon(const std::vector<Point>& in)
{
    if (std::all_of(in.begin(), in.end(), InBox))
        return in;
    // Crossing points stay in floating point through all four cuts and are rounded once at the
    // end, so rounding errors do not build up from side to side.
    struct P {
        double x, y;
    };
    std::vector<P> poly;
    for (const Point& p : in)
        poly.push_back(P{double(p.x), double(p.y)});
    // Each round cuts the polygon at one side of the box and hands the result to the next round. A
    // polygon that lies wholly beyond one side becomes empty and ends the loop.
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        auto inside = [side](const P& p) {
            switch (side) {
            case 0: return p.x >= -kLimit;
            case 1: return p.x <= kLimit;
            case 2: return p.y >= -kLimit;
            default: return p.y <= kLimit;
            }
        };
        // Called only when one point is inside the edge and the other is not, so the coordinates
        // differ and the division cannot be by zero. From x = 30000 to x = 34000 against the edge
        // 32000, t is 0.5 and y is taken halfway.
        auto cross = [side](const P& a, const P& b) {
            const double edge = (side == 0 || side == 2) ? -kLimit : kLimit;
            if (side < 2) {
                const double t = (edge - a.x) / (b.x - a.x);
                return P{edge, a.y + t * (b.y - a.y)};
            }
            const double t = (edge - a.y) / (b.y - a.y);
            return P{a.x + t * (b.x - a.x), edge};
        };
        std::vector<P> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const P& cur = poly[i];
            // The index wraps, so the first point is paired with the last one and the closing edge
            // is clipped too.
            const P& prev = poly[(i + poly.size() - 1) % poly.size()];
            // An edge coming in adds the crossing and then the point, an edge going out adds just
            // the crossing, an edge inside adds its end point, and an edge outside adds nothing.
            if (inside(cur)) {
                if (!inside(prev))
                    out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(cross(prev, cur));
            }
        }
        poly = std::move(out);
    }
    std::vector<Point> result;
    for (const P& p : poly)
        result.push_back(Point{Clamp16(p.x), Clamp16(p.y)});
    return result;
}

// Code pages: the characters 0x80-0x9F of code page 1252 (0 = unused).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Returns the byte for a character, or -1 when the code page has none. The place in the table
// gives the byte: 0x20AC is entry 0 and so becomes 0x80.
int ToCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c && c != 0)
            return static_cast<int>(0x80 + i);
    return -1;
}

// Returns the byte, or -1. The Greek letters form two runs because 0x03A2 is not a character, and
// the matching byte 0xD2 is left out as well. For example, 0x03B1 lies 0x0E after 0x03A3 and
// becomes 0xD3 + 0x0E = 0xE1.
int ToCp1253(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0391 && c <= 0x03A1)
        return 0xC1 + (c - 0x0391);
    if (c >= 0x03A3 && c <= 0x03CE)
        return 0xD3 + (c - 0x03A3);
    // Signs that both code pages keep at the Latin-1 places.
    static const char16_t kShared[] = {0xA0, 0xA3, 0xA6, 0xA7, 0xA8, 0xA9, 0xAB, 0xAC, 0xAD,
                                       0xB0, 0xB1, 0xB2, 0xB3, 0xB5, 0xB6, 0xB7, 0xBB, 0xBD};
    for (char16_t s : kShared)
        if (s == c)
            return c;
    return -1;
}

// The bytes of the text and the character set they need.
std::string Encode(const std::u16string& text, int& charset)
{
    // The first two passes accept a code page only if it holds the whole text: 1252 first, then
    // 1253. The third goes back to 1252 and puts '?' for what is missing, so it cannot fail. A
    // text with both an e-acute and a Greek alpha fails twice, then keeps the e-acute and loses
    // the alpha. Empty text passes at once as 1252.
    for (int pass = 0; pass < 3; ++pass) {
        std::string out;
        bool ok = true;
        for (char16_t c : text) {
            const int b = pass == 1 ? ToCp1253(c) : ToCp1252(c);
            if (b < 0) {
                if (pass < 2) {
                    ok = false;
                    break;
                }
                out.push_back('?');
            } else {
                out.push_back(static_cast<char>(b));
            }
        }
        if (ok) {
            charset = pass == 1 ? kCharsetGreek : kCharsetAnsi;
            return out;
        }
    }
    return {};
}

}  // namespace

WmfWriter::WmfWriter(int widthPixels, int heightPixels, int dpi) : MetafileWriter(widthPixels, heightPixels, dpi)
{
    // Reserving the bytes now puts every record at its final offset, so Finish can overwrite them
    // in place.
    m_out.Zeros(18);  // the header, written by Finish
    const DeviceCaps caps = Caps();
    Simple(MetaSetMapMode, {kMapAnisotropic});
    Simple(MetaSetWindowOrg, {0, 0});
    // Record parameters run in the reverse order of the drawing call's arguments, so y comes
    // before x here and in the move, line, pixel and text records, and rectangles go bottom,
    // right, top, left.
    Simple(MetaSetWindowExt, {Clamp16(caps.height), Clamp16(caps.width)});
}

WmfWriter WmfWriter::ForFrame(int frameWidthHimetric, int frameHeightHimetric, int dpi)
{
    return WmfWriter(HimetricToPixels(frameWidthHimetric, dpi), HimetricToPixels(frameHeightHimetric, dpi), dpi);
}

// ---------------------------------------------------------------------------
// Records

void WmfWriter::Begin(std::uint16_t function)
{
    // The size is known only in End, so the start is kept and a zero holds the size's place. There
    // is room for one start, which is why records cannot nest.
    m_recordStart = m_out.Position();
    m_out.U32(0);
    m_out.U16(function);
}

void WmfWriter::End()
{
    // Sizes count 16-bit words, so an odd byte count is padded first. A record with two parameters
    // has 4 + 2 + 4 = 10 bytes and gets the size 5. The largest size is kept for the file header.
    if ((m_out.Position() - m_recordStart) % 2 != 0)
        m_out.U8(0);
    const std::uint32_t words = static_cast<std::uint32_t>((m_out.Position() - m_recordStart) / 2);
    m_out.PatchU32(m_recordStart, words);
    m_maxRecordWords = std::max(m_maxRecordWords, words);
}

void WmfWriter::Simple(std::uint16_t function, std::initializer_list<std::int16_t> params)
{
    // This check also covers the Emit methods that do nothing but call Simple.
    if (m_finished)
        return;
    Begin(function);
    for (std::int16_t p : params)
        m_out.I16(p);
    End();
}

std::vector<Point> WmfWriter::ToDevice(const std::vector<Point>& logical) const
{
    std::vector<Point> out;
    out.reserve(logical.size());
    for (const Point& p : logical)
        out.push_back(LogicalToDevice(p));
    return out;
}

// ---------------------------------------------------------------------------
// Objects and the player's state

void WmfWriter::EmitCreate(const ObjectKey& key, int)
{
    if (m_finished)
        return;
    // The index goes unused because the file does not store it: a player puts each new object into
    // its lowest free slot, and later select and delete records refer to that slot.
    switch (key.kind) {
    case ObjectKind::Pen:
        Begin(MetaCreatePenIndirect);
        m_out.I16(PenStyleValue(key.pen.style));
        // The width is stored as a point whose y, the zero that follows, has no meaning.
        m_out.I16(Clamp16(std::max(0, key.pen.width)));
        m_out.I16(0);
        WriteColorRef(m_out, key.pen.color);
        End();
        break;
    case ObjectKind::Brush: {
        Begin(MetaCreateBrushIndirect);
        m_out.I16(BrushStyleValue(key.brush.style));
        WriteColorRef(m_out, PictureBrushColor(key.brush));
        m_out.I16(0);
        End();
        break;
    }
    case ObjectKind::Font: {
        int ignored = 0;
        const std::string face = Encode(Utf8ToUtf16(key.font.face), ignored);
        // The name field has 32 bytes including the closing zero. The length is checked before
        // Begin, so the exception leaves no half-written record in the buffer.
        if (face.size() > 31)
            throw TextError("The font name \"" + key.font.face + "\" is too long for a picture file.");
        Begin(MetaCreateFontIndirect);
        m_out.I16(Clamp16(key.font.height));  // device pixels, see DoTextOut
        m_out.I16(0);
        m_out.I16(0);
        m_out.I16(0);
        m_out.I16(static_cast<std::int16_t>(std::clamp(key.font.weight, 0, 1000)));
        m_out.U8(key.font.italic ? 1 : 0);
        m_out.U8(key.font.underline ? 1 : 0);
        m_out.U8(0);
        m_out.U8(static_cast<std::uint8_t>(key.charset));
        m_out.U8(0);
        m_out.U8(0);
        m_out.U8(0);
        m_out.U8(0);
        // The zeroed array both ends the name and pads it to the fixed field length.
        char name[32] = {};
        std::copy(face.begin(), face.end(), name);
        m_out.Bytes(name, sizeof name);
        End();
        break;
    }
    }
}

void WmfWriter::EmitSelect(int index)
{
    Simple(MetaSelectObject, {static_cast<std::int16_t>(index)});
}

void WmfWriter::EmitDelete(int index)
{
    Simple(MetaDeleteObject, {static_cast<std::int16_t>(index)});
}

void WmfWriter::EmitSaveDC()
{
    Simple(MetaSaveDC, {});
}

void WmfWriter::EmitRestoreDC()
{
    // -1 means the state saved last, so saves and restores pair up like a stack.
    Simple(MetaRestoreDC, {-1});
}

void WmfWriter::EmitTextColor(Color c)
{
    // A colour takes more than one 16-bit value, so this record is built with Begin and End
    // instead of Simple.
    Begin(MetaSetTextColor);
    WriteColorRef(m_out, c);
    End();
}

void WmfWriter::EmitBkColor(Color c)
{
    Begin(MetaSetBkColor);
    WriteColorRef(m_out, c);
    End();
}

void WmfWriter::EmitBkMode(BkMode mode)
{
    Simple(MetaSetBkMode, {BkModeValue(mode)});
}

void WmfWriter::EmitTextAlign(unsigned align)
{
    Simple(MetaSetTextAlign, {static_cast<std::int16_t>(align)});
}

void WmfWriter::EmitRasterOp(RasterOp op)
{
    Simple(MetaSetRop2, {RasterOpValue(op)});
}

void WmfWriter::EmitClipRect(const Rect& d)
{
    Simple(MetaIntersectClipRect, {Clamp16(d.bottom), Clamp16(d.right), Clamp16(d.top), Clamp16(d.left)});
}

// ---------------------------------------------------------------------------
// Drawing

void WmfWriter::WritePolyline(const std::vector<Point>& device)
{
    // Segment by segment through the clipping box; runs that stay whole
    // become one record (of at most kMaxPoints points, sharing their ends).
    std::vector<Point> run;
    // Writes the collected run as one record and empties it. A single point makes no line and is
    // dropped.
    auto flush = [&] {
        if (run.size() >= 2) {
            Begin(MetaPolyline);
            m_out.I16(static_cast<std::int16_t>(run.size()));
            for (const Point& p : run) {
                m_out.I16(static_cast<std::int16_t>(p.x));
                m_out.I16(static_cast<std::int16_t>(p.y));
            }
            End();
        }
        run.clear();
    };
    for (std::size_t i = 0; i + 1 < device.size(); ++i) {
        double x0 = device[i].x, y0 = device[i].y, x1 = device[i + 1].x, y1 = device[i + 1].y;
        // A segment wholly outside the box ends the run; otherwise its ends are moved onto the box
        // where it leaves it.
        if (!ClipSegmentToBox(x0, y0, x1, y1, -kLimit, -kLimit, kLimit, kLimit)) {
            flush();
            continue;
        }
        const Point a{Clamp16(x0), Clamp16(y0)}, b{Clamp16(x1), Clamp16(y1)};
        // A segment that was cut no longer starts where the run ended, so a new run begins. For
        // (0,0), (40000,0), (0,100) the first segment ends at (32000,0) and the second starts at
        // (32000,20); joining them would draw a line along the edge of the box.
        if (run.empty() || !(run.back() == a)) {
            flush();
            run.push_back(a);
        }
        run.push_back(b);
        if (run.size() >= static_cast<std::size_t>(kMaxPoints)) {
            // A full run is written and its last point opens the next one, so the line has no gap.
            // If nothing follows, the last flush drops that lone point.
            const Point last = run.back();
            flush();
            run.push_back(last);
        }
    }
    flush();
}

void WmfWriter::WritePolyPolygon(const std::vector<std::vector<Point>>& device)
{
    std::vector<std::vector<Point>> polys;
    std::size_t total = 0;
    for (const std::vector<Point>& p : device) {
        std::vector<Point> c = ClipPolygon(p);
        if (c.size() >= 2) {
            total += c.size();
            polys.push_back(std::move(c));
        }
    }
    if (polys.empty())
        return;
    // All limits are checked before Begin, so a failure leaves the buffer as it was. A point takes
    // two words, so the limit on the total keeps the record size within 32 bits.
    if (polys.size() > static_cast<std::size_t>(kMaxPoints) || total > 0x3FFFFFFF ||
        std::any_of(polys.begin(), polys.end(), [](const auto& p) { return p.size() > std::size_t(kMaxPoints); }))
        throw TextError("The picture holds a shape with too many points for a Windows metafile.");
    if (polys.size() == 1) {
        Begin(MetaPolygon);
        m_out.I16(static_cast<std::int16_t>(polys[0].size()));
    } else {
        // The counts of all polygons come first, and the points of all of them follow in one
        // sequence.
        Begin(MetaPolyPolygon);
        m_out.U16(static_cast<std::uint16_t>(polys.size()));
        for (const std::vector<Point>& p : polys)
            m_out.U16(static_cast<std::uint16_t>(p.size()));
    }
    // Points in a list are stored x first, unlike the parameters of the simple records.
    for (const std::vector<Point>& poly : polys)
        for (const Point& p : poly) {
            m_out.I16(static_cast<std::int16_t>(p.x));
            m_out.I16(static_cast<std::int16_t>(p.y));
        }
    End();
}

void WmfWriter::DoMoveTo(int, int)
{
    // Written with the next line.
}

void WmfWriter::DoLineTo(int x0, int y0, int x1, int y1)
{
    if (m_finished)
        return;
    // State and tool records must be complete before the shape's own record begins, since a record
    // cannot hold another.
    Sync();
    SelectPen(GetPen());  // widths are device pixels already
    const Point a = LogicalToDevice(Point{x0, y0}), b = LogicalToDevice(Point{x1, y1});
    TouchLogical({Point{x0, y0}, Point{x1, y1}}, GetPen().width);
    // A line record has no way to express a cut line, so the clipped line goes out as a polyline.
    // Forgetting the player's position makes the next line inside the box write its own move.
    if (!InBox(a) || !InBox(b)) {
        WritePolyline({a, b});
        SetPlayerPosition(std::nullopt);
        return;
    }
    // Connected lines share one move: (0,0) to (10,0) to (10,5) gives one move and two line
    // records.
    if (PlayerPosition() != a)
        Simple(MetaMoveTo, {static_cast<std::int16_t>(a.y), static_cast<std::int16_t>(a.x)});
    Simple(MetaLineTo, {static_cast<std::int16_t>(b.y), static_cast<std::int16_t>(b.x)});
    SetPlayerPosition(b);
}

void WmfWriter::DoPolyline(const std::vector<Point>& points)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());  // widths are device pixels already
    WritePolyline(ToDevice(points));
    TouchLogical(points, GetPen().width);
}

void WmfWriter::DoPolyPolygon(const std::vector<std::vector<Point>>& polygons)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());  // widths are device pixels already
    SelectBrush(GetBrush());
    std::vector<std::vector<Point>> device;
    for (const std::vector<Point>& p : polygons) {
        device.push_back(ToDevice(p));
        TouchLogical(p, GetPen().width);
    }
    WritePolyPolygon(device);
}

void WmfWriter::DoRectangle(const Rect& r)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());  // widths are device pixels already
    SelectBrush(GetBrush());
    // The mapping may flip an axis, so the corners are put in order again.
    const Rect d = LogicalToDevice(r).Normalized();
    // Clamping the edges is enough here, because the result is still a rectangle and the moved
    // edges stay far outside the picture.
    Simple(MetaRectangle, {Clamp16(d.bottom), Clamp16(d.right), Clamp16(d.top), Clamp16(d.left)});
    TouchLogical({Point{r.left, r.top}, Point{r.right, r.bottom}}, GetPen().width);
}

void WmfWriter::DoEllipse(const Rect& box)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());  // widths are device pixels already
    SelectBrush(GetBrush());
    const Rect d = LogicalToDevice(box).Normalized();
    TouchLogical({Point{box.left, box.top}, Point{box.right, box.bottom}}, GetPen().width);
    // An ellipse cannot be clamped like a rectangle, since a smaller box would change the curve
    // that is visible.
    if (InBox(Point{d.left, d.top}) && InBox(Point{d.right, d.bottom})) {
        Simple(MetaEllipse, {static_cast<std::int16_t>(d.bottom), static_cast<std::int16_t>(d.right),
                             static_cast<std::int16_t>(d.top), static_cast<std::int16_t>(d.left)});
        return;
    }
    // Too large for the fields: the outline as a polygon, clipped.
    const Point start{box.right, (box.top + box.bottom) / 2};
    // Equal start and end points stand for the full turn.
    WritePolyPolygon({ToDevice(ArcPoints(box, start, start, 4))});
}

void WmfWriter::DoArc(const Rect& box, Point start, Point end)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());  // widths are device pixels already
    // Flattened in device pixels: chords of at most 2 pixels.
    const Size ext = GetViewportExt(), win = GetWindowExt();
    // Device pixels per logical unit, taken from the axis that enlarges more. ArcPoints gets the
    // chord length in logical units: a viewport of 200 over a window of 100 gives scale 2 and
    // chords of 1 unit. The lower bound of 1e-9 prevents a division by zero.
    const double scale = std::max(std::fabs(double(ext.cx) / win.cx), std::fabs(double(ext.cy) / win.cy));
    const std::vector<Point> points = ArcPoints(box, start, end, 2.0 / std::max(scale, 1e-9));
    WritePolyline(ToDevice(points));
    TouchLogical(points, GetPen().width);
}

void WmfWriter::DoFillRect(const Rect& r, const Brush& brush)
{
    if (m_finished)
        return;
    Sync();
    SelectBrush(brush);
    SelectPen(Pen::Null());
    const Rect d = LogicalToDevice(r).Normalized();
    // The right and bottom edges are not part of the fill, so the last pixels touched lie one
    // before them.
    TouchDevice(Rect{d.left, d.top, d.right - 1, d.bottom - 1});
    if (FillNeedsBands()) {
        // The pixels the fill may reach, as polygons whose edges abut
        // exactly, so the alternate rule never cancels a shared row.
        std::vector<std::vector<Point>> bands;
        for (const Rect& b : FillBands(r))
            bands.push_back({Point{b.left, b.top}, Point{b.right, b.top}, Point{b.right, b.bottom},
                             Point{b.left, b.bottom}});
        if (!bands.empty())
            WritePolyPolygon(bands);
        return;
    }
    // A rectangle drawn with the null pen comes out one pixel short at the right and bottom, which
    // the added 1 makes up for: a fill from 10 to 20 is written as 10 to 21.
    Simple(MetaRectangle, {Clamp16(d.bottom + 1), Clamp16(d.right + 1), Clamp16(d.top), Clamp16(d.left)});
}

void WmfWriter::DoSetPixel(int x, int y, Color c)
{
    if (m_finished)
        return;
    Sync();
    const Point d = LogicalToDevice(Point{x, y});
    // A pixel out of range is left out, as clamping would paint it in a different place.
    if (!InBox(d))
        return;
    Begin(MetaSetPixel);
    WriteColorRef(m_out, c);
    m_out.I16(static_cast<std::int16_t>(d.y));
    m_out.I16(static_cast<std::int16_t>(d.x));
    End();
    TouchDevice(Rect{d.x, d.y, d.x, d.y});
}

void WmfWriter::DoTextOut(int x, int y, std::string_view utf8)
{
    if (m_finished)
        return;
    Sync();
    const Point d = LogicalToDevice(Point{x, y});
    if (!InBox(d))
        return;
    int charset = kCharsetAnsi;
    const std::u16string text = Utf8ToUtf16(utf8);
    const std::string bytes = Encode(text, charset);
    // The length field is a signed 16-bit count, so a longer text is left out as a whole.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(kMaxPoints))
        return;
    // The font can be selected only after Encode, which determines the character set that the font
    // must have.
    SelectFont(charset, LogicalLengthToDevice(GetFont().height, true));
    // Advances per character in device pixels, as this program measured them.
    std::vector<std::int16_t> dx;
    {
        int previous = 0;
        // Running widths are converted first and subtracted afterwards, so rounding errors do not
        // add up. If the positions round to 3, 5 and 8, the advances are 3, 2 and 3, and the text
        // still ends at 8.
        for (int logical : PrefixWidths(utf8)) {
            if (dx.size() >= bytes.size())
                break;
            const int width = LogicalLengthToDevice(logical, false);
            dx.push_back(Clamp16(width - previous));
            previous = width;
        }
        // The record needs exactly one advance for each byte, so missing ones are filled with
        // zero.
        dx.resize(bytes.size(), 0);
    }
    Begin(MetaExtTextOut);
    m_out.I16(static_cast<std::int16_t>(d.y));
    m_out.I16(static_cast<std::int16_t>(d.x));
    m_out.I16(static_cast<std::int16_t>(bytes.size()));
    m_out.U16(0);  // no options, no rectangle
    m_out.Bytes(bytes.data(), bytes.size());
    // The advances must start on a 16-bit boundary.
    if (bytes.size() % 2)
        m_out.U8(0);
    for (std::int16_t v : dx)
        m_out.I16(v);
    End();
    const Size extent = GetTextExtent(utf8);
    // The alignment decides on which side of the point the text lies, so the area reaches the full
    // extent in each direction.
    TouchLogical({Point{x - extent.cx, y - extent.cy}, Point{x + extent.cx, y + extent.cy}}, 0);
}

// ---------------------------------------------------------------------------
// The file

std::vector<std::uint8_t> WmfWriter::Finish()
{
    // Later calls skip this block and return the same bytes, so the picture can be both saved and
    // fetched in either form.
    if (!m_finished) {
        // This must come before the flag is set, because Simple writes nothing afterwards.
        Simple(MetaEof, {});
        m_finished = true;
        // Taken after the end record, so the size covers the whole file including the header.
        const std::uint32_t words = static_cast<std::uint32_t>(m_out.Position() / 2);
        ArchiveWriter h;
        h.U16(1);       // a metafile in memory: how copied files are marked
        h.U16(9);       // header words
        h.U16(0x0300);  // with device-independent bitmaps
        h.U32(words);
        h.U16(static_cast<std::uint16_t>(std::max(0, ObjectTableSize())));
        h.U32(m_maxRecordWords);
        h.U16(0);
        m_out.PatchBytes(0, h.Data().data(), h.Data().size());
    }
    return m_out.Data();
}

std::vector<std::uint8_t> WmfWriter::FinishPlaceable()
{
    std::vector<std::uint8_t> body = Finish();
    const DeviceCaps caps = Caps();
    ArchiveWriter h;
    h.U32(kPlaceableKey);
    h.U16(0);
    h.I16(0);
    h.I16(0);
    h.I16(Clamp16(caps.width));
    h.I16(Clamp16(caps.height));
    h.U16(static_cast<std::uint16_t>(caps.dpiX));
    h.U32(0);
    // The checksum is the exclusive or of the ten 16-bit words before it, low byte first. The key
    // alone contributes 0xCDD7 and 0x9AC6, which give 0x5711.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < h.Data().size(); i += 2)
        sum ^= static_cast<std::uint16_t>(h.Data()[i] | (h.Data()[i + 1] << 8));
    h.U16(sum);
    h.Bytes(body.data(), body.size());
    return h.Take();
}

void WmfWriter::SaveToFile(const std::string& path)
{
    // Files are stored without the placeable header.
    WriteFileAtomically(path, Finish());
}

}  // namespace fw
