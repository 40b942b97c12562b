/*
 * Mirrors in m_player what a player of the records would have set and selected, and emits a record
 * only where the drawing surface differs from that mirror. Sync brings clip, mapping, colours and
 * modes up to date; the Select methods then take pens, brushes and fonts from a table of reusable
 * slots. Sync has to come before them, because leaving a clip puts m_player back to its earlier
 * objects. The Touch methods separately gather the device bounds of what was drawn.
 */
#include "platform/core/MetafileWriter.h"

#include <algorithm>
#include <cmath>

namespace fw {

MetafileWriter::MetafileWriter(int widthPixels, int heightPixels, int dpi)
    : m_width(std::max(1, widthPixels)), m_height(std::max(1, heightPixels)), m_dpi(std::max(1, dpi))
{
    SetPrinting(true);  // pictures count as printing: no Esc polling, no XOR
}

DeviceCaps MetafileWriter::Caps() const
{
    DeviceCaps caps;
    caps.dpiX = caps.dpiY = m_dpi;
    caps.width = m_width;
    caps.height = m_height;
    return caps;
}

// An inch is 2540 hundredths of a millimetre, and adding half of that rounds to nearest for
// lengths from zero up: 1000 at 96 dpi is 97270 / 2540, so 38. The product is 64-bit so that it
// cannot overflow before the division.
int MetafileWriter::HimetricToPixels(int himetric, int dpi)
{
    return static_cast<int>((std::int64_t(himetric) * dpi + 1270) / 2540);
}

std::int16_t MetafileWriter::PenStyleValue(PenStyle style)
{
    constexpr std::int16_t kPenSolid = 0, kPenDot = 2, kPenNull = 5;
    return style == PenStyle::Solid ? kPenSolid : style == PenStyle::Dot ? kPenDot : kPenNull;
}

std::int16_t MetafileWriter::BrushStyleValue(BrushStyle style)
{
    constexpr std::int16_t kBrushSolid = 0, kBrushNull = 1;
    return style == BrushStyle::Hollow ? kBrushNull : kBrushSolid;
}

std::int16_t MetafileWriter::RasterOpValue(RasterOp op)
{
    constexpr std::int16_t kRopNot = 6, kRopXorPen = 7, kRopCopyPen = 13;
    return op == RasterOp::Copy ? kRopCopyPen : op == RasterOp::Xor ? kRopXorPen : kRopNot;
}

std::int16_t MetafileWriter::BkModeValue(BkMode mode)
{
    constexpr std::int16_t kBkTransparent = 1, kBkOpaque = 2;
    return mode == BkMode::Opaque ? kBkOpaque : kBkTransparent;
}

Color MetafileWriter::PictureBrushColor(const Brush& b)
{
    if (b.style != BrushStyle::Halftone)
        return b.color;
    // Halftone is replaced by a colour halfway to white: a component of 100 becomes 177.
    return Rgb((b.color.r + 255) / 2, (b.color.g + 255) / 2, (b.color.b + 255) / 2);
}

void MetafileWriter::WriteColorRef(ArchiveWriter& out, Color c)
{
    out.U8(c.r);
    out.U8(c.g);
    out.U8(c.b);
    out.U8(0);
}

std::vector<int> MetafileWriter::PrefixWidths(std::string_view utf8) const
{
    // The measurer's unrounded prefix widths in device pixels, each rounded
    // once in logical units: no rounding error adds up along the text.
    const int pixelHeight = LogicalLengthToDevice(GetFont().height, true);
    const std::vector<double> device = GetTextMeasurer().PrefixWidths(GetFont(), pixelHeight, utf8);
    const double scale = std::fabs(double(GetWindowExt().cx) / GetViewportExt().cx);
    std::vector<int> widths;
    widths.reserve(device.size());
    // The clamp keeps the cast within the range of int. With a scale of 2, a width of 3.3 becomes
    // 6.6 and is stored as 7.
    for (double w : device)
        widths.push_back(static_cast<int>(std::floor(std::clamp(w * scale, -1e9, 1e9) + 0.5)));
    return widths;
}

// With nothing drawn, right lies below left: a single point already has them equal, so 0,0,0,0
// would claim a pixel at the origin.
Rect MetafileWriter::DrawnBounds() const
{
    return m_touched ? m_bounds : Rect{0, 0, -1, -1};
}

void MetafileWriter::TouchDevice(const Rect& r)
{
    if (!m_touched) {
        m_bounds = r;
        m_touched = true;
        return;
    }
    m_bounds.left = std::min(m_bounds.left, r.left);
    m_bounds.top = std::min(m_bounds.top, r.top);
    m_bounds.right = std::max(m_bounds.right, r.right);
    m_bounds.bottom = std::max(m_bounds.bottom, r.bottom);
}

void MetafileWriter::TouchLogical(const std::vector<Point>& points, int penWidth)
{
    if (points.empty())
        return;
    Point d = LogicalToDevice(points.front());
    Rect r{d.x, d.y, d.x, d.y};
    for (const Point& p : points) {
        d = LogicalToDevice(p);
        r.left = std::min(r.left, d.x);
        r.top = std::min(r.top, d.y);
        r.right = std::max(r.right, d.x);
        r.bottom = std::max(r.bottom, d.y);
    }
    // The pen width is added after mapping and so counts in device pixels: 5 widens every side by
    // 2.
    const int half = std::max(0, penWidth) / 2;
    TouchDevice(r.Inflated(half, half));
}

// Widens the box by one device pixel at its right and bottom, whatever the corner order. Device x
// from 20 to 10 is sorted to 10 and 20, widened to 21, and goes back to logical units as 21 to 10.
Rect MetafileWriter::FillRectRecordBox(const Rect& r) const
{
    Rect d = LogicalToDevice(r).Normalized();
    d.right += 1;
    d.bottom += 1;
    // Back to logical with the corners in the order the caller gave them, so
    // a y-up rectangle stays y-up.
    const Rect dev = LogicalToDevice(r);
    const Point a = DeviceToLogical(Point{dev.left <= dev.right ? d.left : d.right, dev.top <= dev.bottom ? d.top : d.bottom});
    const Point b = DeviceToLogical(Point{dev.left <= dev.right ? d.right : d.left, dev.top <= dev.bottom ? d.bottom : d.top});
    return Rect{a.x, a.y, b.x, b.y};
}

// The state saved outside the clip counts too: Sync returns to it later, and an object deleted
// meanwhile would leave it naming a dead or reused slot.
bool MetafileWriter::InUse(int slot) const
{
    auto selected = [slot](const PlayerState& s) { return s.pen == slot || s.brush == slot || s.font == slot; };
    return selected(m_player) || (m_outsideClip && selected(*m_outsideClip));
}

// Makes room by deleting the least recently used object that neither state selects. Slot numbers
// are indexes plus FirstSlot(), so the victim is converted back before m_slots is read.
void MetafileWriter::EvictIfFull()
{
    int live = 0;
    for (const Slot& s : m_slots)
        live += s.used ? 1 : 0;
    if (live < kMaxLiveObjects)
        return;
    int victim = -1;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const int slot = static_cast<int>(i) + FirstSlot();
        if (!m_slots[i].used || InUse(slot))
            continue;
        if (victim < 0 || m_slots[i].lastUse < m_slots[victim - FirstSlot()].lastUse)
            victim = slot;
    }
    if (victim < 0)
        return;  // everything is selected somewhere: the table grows instead
    EmitDelete(victim);
    m_slots[victim - FirstSlot()].used = false;
}

int MetafileWriter::FindOrCreate(const ObjectKey& key)
{
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].used && m_slots[i].key == key) {
            m_slots[i].lastUse = ++m_clock;
            return static_cast<int>(i) + FirstSlot();
        }
    // Evicting first lets the search below find the freed slot. The lowest free index is taken:
    // with 0 and 2 used, the new object gets 1.
    EvictIfFull();
    std::size_t i = 0;
    while (i < m_slots.size() && m_slots[i].used)
        ++i;
    if (i == m_slots.size())
        m_slots.emplace_back();
    m_slots[i] = Slot{key, true, ++m_clock};
    const int slot = static_cast<int>(i) + FirstSlot();
    m_tableSize = std::max(m_tableSize, slot + 1);
    EmitCreate(key, slot);
    return slot;
}

void MetafileWriter::SelectObject(const ObjectKey& key)
{
    int* selected = key.kind == ObjectKind::Pen     ? &m_player.pen
                    : key.kind == ObjectKind::Brush ? &m_player.brush
                                                    : &m_player.font;
    if (*selected >= 0) {
        const Slot& s = m_slots[*selected - FirstSlot()];
        if (s.used && s.key == key)
            return;
    }
    // The old object stays selected in m_player until the new one is emitted, so InUse shields it
    // from eviction here.
    const int slot = FindOrCreate(key);
    EmitSelect(slot);
    *selected = slot;
}

MetafileWriter::Mapping MetafileWriter::SurfaceMapping() const
{
    Mapping m;
    m.mode = GetMapMode();
    m.windowOrg = GetWindowOrg();
    m.viewportOrg = GetViewportOrg();
    m.windowExt = GetWindowExt();
    m.viewportExt = GetViewportExt();
    return m;
}

void MetafileWriter::Sync()
{
    // The clip first: restoring the saved state below it brings back the
    // mapping, colours and objects of that moment, which the rest then fixes.
    const bool wantClip = HasClip();
    const Rect want = wantClip ? GetClipRegion().Bounds() : Rect{};
    if (wantClip != m_clipActive || (wantClip && !(want == m_clip))) {
        // A changed clip is not edited in place: the old one is left by restoring, and the new one
        // starts from the unclipped state, so saves never nest.
        if (m_clipActive) {
            EmitRestoreDC();
            m_player = *m_outsideClip;
            m_outsideClip.reset();
            m_clipActive = false;
        }
        if (wantClip) {
            // The mapping goes out before the save, so that m_outsideClip matches what a later
            // restore brings back. EmitMapping receives the old mapping, which is why the mirror
            // is updated only afterwards.
            const Mapping now = SurfaceMapping();
            if (!(m_player.mapping == now)) {
                EmitMapping(m_player.mapping);
                m_player.mapping = now;
            }
            EmitSaveDC();
            m_outsideClip = m_player;
            EmitClipRect(want);
            m_clipActive = true;
            m_clip = want;
        }
    }
    const Mapping now = SurfaceMapping();
    if (!(m_player.mapping == now)) {
        EmitMapping(m_player.mapping);
        m_player.mapping = now;
    }
    if (!(m_player.textColor == GetTextColor()))
        EmitTextColor(m_player.textColor = GetTextColor());
    if (!(m_player.bkColor == GetBkColor()))
        EmitBkColor(m_player.bkColor = GetBkColor());
    if (m_player.bkMode != GetBkMode())
        EmitBkMode(m_player.bkMode = GetBkMode());
    if (m_player.textAlign != GetTextAlign())
        EmitTextAlign(m_player.textAlign = GetTextAlign());
    if (m_player.rop != GetRasterOp())
        EmitRasterOp(m_player.rop = GetRasterOp());
}

// Sync emits only the clip's bounding box, so a fill under an L-shaped clip would spill into the
// missing corner unless it is split by FillBands.
bool MetafileWriter::FillNeedsBands() const
{
    return HasClip() && !GetClipRegion().IsRectangle();
}

std::vector<Rect> MetafileWriter::FillBands(const Rect& r) const
{
    const Region pixels = Region(LogicalToDevice(r)).Intersect(GetClipRegion());
    return pixels.Rects();
}

void MetafileWriter::SelectPen(const Pen& pen)
{
    ObjectKey key;
    key.kind = ObjectKind::Pen;
    key.pen = pen;
    SelectObject(key);
}

void MetafileWriter::SelectBrush(const Brush& brush)
{
    ObjectKey key;
    key.kind = ObjectKind::Brush;
    key.brush = brush;
    SelectObject(key);
}

void MetafileWriter::SelectFont(int charset, std::optional<int> height)
{
    ObjectKey key;
    key.kind = ObjectKind::Font;
    key.font = GetFont();
    // The name comes from the measurer that PrefixWidths also uses, so the recorded face is the
    // one reported by the source of the widths.
    key.font.face = GetTextMeasurer().FaceName(key.font);
    if (height)
        key.font.height = *height;
    key.charset = charset;
    SelectObject(key);
}

// Malformed input does not stop the conversion: a bad byte becomes U+FFFD and decoding resumes at
// the next byte, so E2 82 at the end of the text gives two of them.
std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            len = 2;
        } else if ((c >> 4) == 0xE) {
            len = 3;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > s.size()) {
                len = 1;
            } else {
                // The mask strips the length bits of the lead byte, leaving 0x1F, 0x0F or 0x07 for
                // two, three or four bytes.
                char32_t v = c & (0x7F >> len);
                bool ok = true;
                for (std::size_t k = 1; k < len && ok; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    ok = (cc & 0xC0) == 0x80;
                    v = (v << 6) | (cc & 0x3F);
                }
                // The smallest code point that needs each length, indexed by that length; overlong
                // forms such as C0 80 fall below it.
                static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
                if (ok && v >= kMin[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                    cp = v;
                else
                    len = 1;
            }
        }
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace fw
