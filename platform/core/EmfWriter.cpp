/*
 * Turns drawing calls into enhanced metafile records, appended to one byte buffer. A drawing
 * method calls Sync and selects any pen, brush or font it needs, then writes its own record, and
 * also reports the touched area for the picture's bounds. Begin and End share the start offset of
 * the one open record, so records must not nest. The constructor reserves room for the header, and
 * Finish appends the closing record and fills that room in, since sizes, counts and bounds are
 * known only then.
 */
#include "platform/core/EmfWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/core/AtomicFile.h"

namespace fw {

namespace {

// Values of the record fields.
constexpr std::uint32_t kMapText = 1, kMapIsotropic = 7, kMapAnisotropic = 8;
constexpr std::uint32_t kGraphicsModeCompatible = 1;
constexpr int kDefaultCharset = 1;

std::uint32_t MapModeValue(MapMode m)
{
    switch (m) {
    case MapMode::Text: return kMapText;
    case MapMode::Isotropic: return kMapIsotropic;
    case MapMode::Anisotropic: return kMapAnisotropic;
    }
    return kMapText;
}

// True when every coordinate lies in -32768 to 32767, so the compact record types can be used. One
// point at x = 40000 forces the whole record to 32 bits, because a record has a single coordinate
// size.
bool Fits16(const std::vector<Point>& points)
{
    return std::all_of(points.begin(), points.end(), [](Point p) {
        return p.x >= SHRT_MIN && p.x <= SHRT_MAX && p.y >= SHRT_MIN && p.y <= SHRT_MAX;
    });
}

Rect LogicalBounds(const std::vector<Point>& points)
{
    // Starting inverted lets the first point set all four edges: (3,5) and (10,2) give left 3, top
    // 2, right 10, bottom 5, edges included. With no points these extremes must not reach the
    // file, so an empty rectangle is returned instead.
    Rect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Point& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return points.empty() ? Rect{0, 0, -1, -1} : r;
}

}  // namespace

EmfWriter::EmfWriter(int frameWidthHimetric, int frameHeightHimetric, int dpi)
    : MetafileWriter(HimetricToPixels(frameWidthHimetric, dpi), HimetricToPixels(frameHeightHimetric, dpi), dpi),
      m_frameWidth(frameWidthHimetric), m_frameHeight(frameHeightHimetric)
{
    m_out.Zeros(kHeaderSize);  // the header is written by Finish, when the counts are known
    m_records = 1;
}

// ---------------------------------------------------------------------------
// Records

void EmfWriter::Begin(std::uint32_t type)
{
    // Anything that may emit a record, such as Sync or SelectPen, has to run before Begin. A
    // nested record would move this offset, and the outer record's size would stay 0.
    m_recordStart = m_out.Position();
    m_out.U32(type);
    m_out.U32(0);
}

void EmfWriter::End()
{
    // Padding comes before the patch because the stored size must include it. A record with 8
    // bytes of type and size and 6 of data takes two zeros and stores 16.
    while ((m_out.Position() - m_recordStart) % 4 != 0)
        m_out.U8(0);
    m_out.PatchU32(m_recordStart + 4, static_cast<std::uint32_t>(m_out.Position() - m_recordStart));
    ++m_records;
}

void EmfWriter::Simple(std::uint32_t type, std::initializer_list<std::int32_t> fields)
{
    // Drops the record once the picture is finished, so callers that write solely through here
    // need no check of their own.
    if (m_finished)
        return;
    Begin(type);
    for (std::int32_t f : fields)
        m_out.I32(f);
    End();
}

void EmfWriter::WriteRectL(const Rect& r)
{
    m_out.I32(r.left);
    m_out.I32(r.top);
    m_out.I32(r.right);
    m_out.I32(r.bottom);
}

void EmfWriter::WritePointArray(const std::vector<Point>& points, bool small)
{
    for (const Point& p : points) {
        if (small) {
            m_out.I16(static_cast<std::int16_t>(p.x));
            m_out.I16(static_cast<std::int16_t>(p.y));
        } else {
            m_out.I32(p.x);
            m_out.I32(p.y);
        }
    }
}

void EmfWriter::WritePoints(std::uint32_t type16, std::uint32_t type32, const std::vector<Point>& points)
{
    // One test picks both the record type and the coordinate size; the two must agree, or a player
    // would misread the points. The bounds are 32-bit in either form.
    const bool small = Fits16(points);
    Begin(small ? type16 : type32);
    WriteRectL(LogicalBounds(points));
    m_out.U32(static_cast<std::uint32_t>(points.size()));
    WritePointArray(points, small);
    End();
}

void EmfWriter::WritePolyPolygon(const std::vector<std::vector<Point>>& polygons)
{
    std::vector<Point> all;
    for (const std::vector<Point>& p : polygons)
        all.insert(all.end(), p.begin(), p.end());
    if (polygons.size() == 1) {
        WritePoints(EmrPolygon16, EmrPolygon, all);
        return;
    }
    const bool small = Fits16(all);
    Begin(small ? EmrPolyPolygon16 : EmrPolyPolygon);
    WriteRectL(LogicalBounds(all));
    // The order is fixed: number of polygons, total of points, each polygon's size, then the
    // points end to end. A triangle and a square give 2, 7, 3, 4 and seven points; only the sizes
    // tell where one polygon stops.
    m_out.U32(static_cast<std::uint32_t>(polygons.size()));
    m_out.U32(static_cast<std::uint32_t>(all.size()));
    for (const std::vector<Point>& p : polygons)
        m_out.U32(static_cast<std::uint32_t>(p.size()));
    WritePointArray(all, small);
    End();
}

// ---------------------------------------------------------------------------
// Objects and state

void EmfWriter::EmitCreate(const ObjectKey& key, int index)
{
    if (m_finished)
        return;
    switch (key.kind) {
    case ObjectKind::Pen: {
        Begin(EmrCreatePen);
        m_out.U32(static_cast<std::uint32_t>(index));
        m_out.U32(static_cast<std::uint32_t>(PenStyleValue(key.pen.style)));
        m_out.I32(std::max(0, key.pen.width));
        m_out.I32(0);
        WriteColorRef(m_out, key.pen.color);
        End();
        break;
    }
    case ObjectKind::Brush: {
        Begin(EmrCreateBrushIndirect);
        m_out.U32(static_cast<std::uint32_t>(index));
        m_out.U32(static_cast<std::uint32_t>(BrushStyleValue(key.brush.style)));
        WriteColorRef(m_out, PictureBrushColor(key.brush));
        m_out.U32(0);
        End();
        break;
    }
    case ObjectKind::Font: {
        const std::u16string face = Utf8ToUtf16(key.font.face);
        // The face field holds 32 units and the last must stay zero as terminator, so 31 is the
        // longest name. The throw comes before Begin, which leaves no half-written record behind.
        if (face.size() > 31)
            throw TextError("The font name \"" + key.font.face + "\" is too long for a picture file.");
        Begin(EmrExtCreateFontIndirectW);
        m_out.U32(static_cast<std::uint32_t>(index));
        // The logical font: height, width, escapement, orientation, weight,
        // italic, underline, strike-out, character set, precisions, quality,
        // pitch and family, then the face name in 32 UTF-16 units.
        m_out.I32(key.font.height);
        m_out.I32(0);
        m_out.I32(0);
        m_out.I32(0);
        m_out.I32(key.font.weight);
        m_out.U8(key.font.italic ? 1 : 0);
        m_out.U8(key.font.underline ? 1 : 0);
        m_out.U8(0);
        m_out.U8(static_cast<std::uint8_t>(key.charset));
        m_out.U8(0);
        m_out.U8(0);
        m_out.U8(0);
        m_out.U8(0);
        for (std::size_t i = 0; i < 32; ++i)
            m_out.U16(i < face.size() ? face[i] : 0);
        // The panose extension players expect after it: full name, style,
        // version, style size, match, reserved, vendor, culture, panose, padding.
        m_out.Zeros(64 * 2 + 32 * 2 + 6 * 4 + 10 + 2);
        End();
        break;
    }
    }
}

void EmfWriter::EmitSelect(int index)
{
    Simple(EmrSelectObject, {index});
}

void EmfWriter::EmitDelete(int index)
{
    Simple(EmrDeleteObject, {index});
}

void EmfWriter::EmitSaveDC()
{
    Simple(EmrSaveDC, {});
}

void EmfWriter::EmitRestoreDC()
{
    Simple(EmrRestoreDC, {-1});
}

void EmfWriter::EmitTextColor(Color c)
{
    Begin(EmrSetTextColor);
    WriteColorRef(m_out, c);
    End();
}

void EmfWriter::EmitBkColor(Color c)
{
    Begin(EmrSetBkColor);
    WriteColorRef(m_out, c);
    End();
}

void EmfWriter::EmitBkMode(BkMode mode)
{
    Simple(EmrSetBkMode, {BkModeValue(mode)});
}

void EmfWriter::EmitTextAlign(unsigned align)
{
    Simple(EmrSetTextAlign, {static_cast<std::int32_t>(align)});
}

void EmfWriter::EmitRasterOp(RasterOp op)
{
    Simple(EmrSetRop2, {RasterOpValue(op)});
}

void EmfWriter::EmitMapping(const Mapping& from)
{
    const Mapping now{GetMapMode(), GetWindowOrg(), GetViewportOrg(), GetWindowExt(), GetViewportExt()};
    Mapping player = from;
    if (now.mode != player.mode) {
        Simple(EmrSetMapMode, {static_cast<std::int32_t>(MapModeValue(now.mode))});
        if (now.mode == MapMode::Text)
            player.windowExt = player.viewportExt = Size{1, 1};
    }
    if (now.mode != MapMode::Text) {
        // Window extent before viewport extent: an isotropic player fits the latter to the former.
        if (now.windowExt != player.windowExt)
            Simple(EmrSetWindowExtEx, {now.windowExt.cx, now.windowExt.cy});
        if (now.viewportExt != player.viewportExt)
            Simple(EmrSetViewportExtEx, {now.viewportExt.cx, now.viewportExt.cy});
    }
    // Origins apply in text mode too, so they are compared outside the extent block, which text
    // mode skips because its scale is fixed at one unit per pixel.
    if (now.windowOrg != player.windowOrg)
        Simple(EmrSetWindowOrgEx, {now.windowOrg.x, now.windowOrg.y});
    if (now.viewportOrg != player.viewportOrg)
        Simple(EmrSetViewportOrgEx, {now.viewportOrg.x, now.viewportOrg.y});
}

void EmfWriter::EmitClipRect(const Rect& device)
{
    // The logical rectangle whose device image is `device`, corners in the
    // order that keeps the exclusive edges exclusive under a flipped axis.
    const Rect r = DeviceToLogical(device);
    Simple(EmrIntersectClipRect, {r.left, r.top, r.right, r.bottom});
}

// ---------------------------------------------------------------------------
// Drawing

void EmfWriter::DoMoveTo(int, int)
{
    // Written with the next line, which may not come.
}

void EmfWriter::DoLineTo(int x0, int y0, int x1, int y1)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());
    // Joined lines need no move between them: after a line from (0,0) to (10,0), one starting at
    // (10,0) writes just its LineTo. This relies on the player position being updated after each
    // line.
    if (PlayerPosition() != Point{x0, y0})
        Simple(EmrMoveToEx, {x0, y0});
    Simple(EmrLineTo, {x1, y1});
    SetPlayerPosition(Point{x1, y1});
    TouchLogical({Point{x0, y0}, Point{x1, y1}}, GetPen().width);
}

void EmfWriter::DoPolyline(const std::vector<Point>& points)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());
    WritePoints(EmrPolyline16, EmrPolyline, points);
    TouchLogical(points, GetPen().width);
}

void EmfWriter::DoPolyPolygon(const std::vector<std::vector<Point>>& polygons)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());
    SelectBrush(GetBrush());
    WritePolyPolygon(polygons);
    std::vector<Point> all;
    for (const std::vector<Point>& p : polygons)
        all.insert(all.end(), p.begin(), p.end());
    TouchLogical(all, GetPen().style == PenStyle::None ? 0 : GetPen().width);
}

void EmfWriter::DoRectangle(const Rect& r)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());
    SelectBrush(GetBrush());
    Simple(EmrRectangle, {r.left, r.top, r.right, r.bottom});
    TouchLogical({Point{r.left, r.top}, Point{r.right, r.bottom}}, GetPen().width);
}

void EmfWriter::DoEllipse(const Rect& box)
{
    if (m_finished)
        return;
    Sync();
    SelectPen(GetPen());
    SelectBrush(GetBrush());
    Simple(EmrEllipse, {box.left, box.top, box.right, box.bottom});
    TouchLogical({Point{box.left, box.top}, Point{box.right, box.bottom}}, GetPen().width);
}

void EmfWriter::DoArc(const Rect& box, Point start, Point end)
{
    if (m_finished)
        return;
    // As Bezier segments, whose direction no player can mistake (players
    // disagree on arc directions under a flipped y axis).
    Sync();
    SelectPen(GetPen());
    std::vector<Point> points;
    for (const PointD& p : ArcBezier(box, start, end))
        points.push_back(Point{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))});
    // A Bezier run is one start point plus three per segment, so fewer than four points hold no
    // curve and nothing is drawn.
    if (points.size() < 4)
        return;
    WritePoints(EmrPolyBezier16, EmrPolyBezier, points);
    TouchLogical(points, GetPen().width);
}

void EmfWriter::DoFillRect(const Rect& r, const Brush& brush)
{
    if (m_finished)
        return;
    Sync();
    SelectBrush(brush);
    // The null pen keeps the fill from gaining an outline, as the rectangle and polygon records
    // used here also stroke the shape's edge.
    SelectPen(Pen::Null());
    TouchLogical({Point{r.left, r.top}, Point{r.right, r.bottom}}, 0);
    if (FillNeedsBands()) {
        std::vector<std::vector<Point>> polygons;
        // Each device band is turned back into logical corners and becomes a four-point polygon.
        // All bands go into one record; with no bands, none is written.
        for (const Rect& b : FillBands(r)) {
            const Point a = DeviceToLogical(Point{b.left, b.top}), c = DeviceToLogical(Point{b.right, b.bottom});
            polygons.push_back({a, Point{c.x, a.y}, c, Point{a.x, c.y}});
        }
        if (!polygons.empty())
            WritePolyPolygon(polygons);
        return;
    }
    const Rect box = FillRectRecordBox(r);
    Simple(EmrRectangle, {box.left, box.top, box.right, box.bottom});
}

void EmfWriter::DoSetPixel(int x, int y, Color c)
{
    if (m_finished)
        return;
    Sync();
    Begin(EmrSetPixelV);
    m_out.I32(x);
    m_out.I32(y);
    WriteColorRef(m_out, c);
    End();
    TouchLogical({Point{x, y}}, 0);
}

void EmfWriter::DoTextOut(int x, int y, std::string_view utf8)
{
    if (m_finished)
        return;
    Sync();
    SelectFont(kDefaultCharset);
    const std::u16string text = Utf8ToUtf16(utf8);
    // Advances of each UTF-16 unit, in logical units, as this program
    // measured them, so the player lays the text out as the drawing code planned.
    std::vector<std::int32_t> dx(text.size(), 0);
    {
        // PrefixWidths gives running totals, so the difference of neighbours is one character's
        // advance. A surrogate pair has two units but one width, and its second unit keeps 0: for
        // a character, a pair and a character with totals 7, 12 and 20, dx becomes 7, 5, 0, 8.
        int previous = 0;
        std::size_t unit = 0;
        for (int width : PrefixWidths(utf8)) {
            if (unit >= text.size())
                break;
            dx[unit] = width - previous;
            previous = width;
            unit += (text[unit] >= 0xD800 && text[unit] < 0xDC00) ? 2 : 1;
        }
    }
    Begin(EmrExtTextOutW);
    WriteRectL(Rect{0, 0, -1, -1});  // bounds not computed
    m_out.U32(kGraphicsModeCompatible);
    m_out.F32(0);
    m_out.F32(0);
    m_out.I32(x);
    m_out.I32(y);
    m_out.U32(static_cast<std::uint32_t>(text.size()));
    // Offsets count from the record's start. The fixed part is 8 bytes of type and size, 16 of
    // bounds, 12 of mode and scales, 8 of position, 12 of count, string offset and options, 16 of
    // rectangle and 4 of advance offset, 76 in all. Three units take 6 bytes, rounded up to 8, so
    // their advances start at 84.
    const std::uint32_t offString = 76;
    const std::uint32_t stringBytes = static_cast<std::uint32_t>((text.size() * 2 + 3) / 4 * 4);
    m_out.U32(offString);
    m_out.U32(0);                    // options
    WriteRectL(Rect{0, 0, -1, -1});  // no opaquing rectangle
    m_out.U32(offString + stringBytes);
    for (char16_t u : text)
        m_out.U16(u);
    // This padding must match the rounding in stringBytes, or the advances would not lie at the
    // offset already written.
    while ((m_out.Position() - m_recordStart) % 4 != 0)
        m_out.U8(0);
    for (std::int32_t d : dx)
        m_out.I32(d);
    End();
    // Alignment and axis direction decide on which side of (x, y) the text lies, so a full extent
    // is claimed on every side: at x = 100 with a width of 40, from 60 to 140.
    const Size extent = GetTextExtent(utf8);
    TouchLogical({Point{x - extent.cx, y - extent.cy}, Point{x + extent.cx, y + extent.cy}}, 0);
}

// ---------------------------------------------------------------------------
// The file

std::vector<std::uint8_t> EmfWriter::Finish()
{
    // A repeated call hands back the finished bytes without adding another closing record, which
    // lets SaveToFile follow an earlier Finish.
    if (m_finished)
        return m_out.Data();
    // The last record gives the palette (none) and its own size again.
    Begin(EmrEof);
    m_out.U32(0);
    m_out.U32(16);
    m_out.U32(20);
    End();
    m_finished = true;

    ArchiveWriter h;
    const DeviceCaps caps = Caps();
    h.U32(EmrHeader);
    h.U32(kHeaderSize);
    const Rect b = DrawnBounds();
    h.I32(b.left);
    h.I32(b.top);
    h.I32(b.right);
    h.I32(b.bottom);
    h.I32(0);
    h.I32(0);
    h.I32(m_frameWidth);
    h.I32(m_frameHeight);
    h.U32(kSignature);
    h.U32(0x00010000);
    h.U32(static_cast<std::uint32_t>(m_out.Position()));
    h.U32(m_records);
    // Slot 0 is reserved for the metafile itself, so the table size is at least 1 even when no
    // object was made.
    h.U16(static_cast<std::uint16_t>(std::max(1, ObjectTableSize())));
    h.U16(0);
    h.U32(0);  // no description
    h.U32(0);
    h.U32(0);  // no palette
    // The reference device: 20 x 10 inches at the picture's resolution, so
    // pixels per millimetre come out exactly dpi / 25.4.
    h.I32(caps.dpiX * 20);
    h.I32(caps.dpiY * 10);
    h.I32(508);
    h.I32(254);
    h.U32(0);  // no pixel format
    h.U32(0);
    h.U32(0);  // not OpenGL
    h.U32(508000);
    h.U32(254000);
    // The fields above add up to exactly the kHeaderSize bytes set aside by the constructor.
    // Adding one without raising that constant would overwrite the start of the first record.
    m_out.PatchBytes(0, h.Data().data(), h.Data().size());
    return m_out.Data();
}

void EmfWriter::SaveToFile(const std::string& path)
{
    WriteFileAtomically(path, Finish());
}

}  // namespace fw
