// What the two picture-file writers (EmfWriter, WmfWriter) share: a drawing
// surface that turns calls into records, keeping track of what the player
// of the file will have in force.
//
// Graphic objects (pens, brushes, fonts) are created only when a drawing
// call needs them and are then kept in the file's object table for reuse;
// beyond kMaxLiveObjects the least recently used one that is not selected
// is deleted, so a picture with many colours keeps a small table.
//
// The player's state (colours, modes, mapping, clip, selected objects) is
// brought up to the surface's state just before each figure (Sync), so
// state that is set and never used costs nothing and the surface's own
// Save/Restore need no records.  The clip is realised as a rectangle inside
// a saved player state, the one form every player honours: changing it
// restores that state and saves it again.  A fill under a clip that is not
// a rectangle (a block with holes) is written as the polygons of the
// clipped pixels; other figures under such a clip are clipped to its
// bounding rectangle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Archive.h"
#include "platform/core/DrawSurface.h"

namespace fw {

class MetafileWriter : public DrawSurface {
public:
    // A picture of `widthPixels` x `heightPixels` reference-device pixels at `dpi`.
    MetafileWriter(int widthPixels, int heightPixels, int dpi);

    DeviceCaps Caps() const override;

    // Objects kept in the file's table before the least recently used goes.
    static constexpr int kMaxLiveObjects = 64;

    // The device-pixel rectangle that all drawing so far touched (inclusive
    // bounds, pen widths included); empty (right < left) when nothing was drawn.
    Rect DrawnBounds() const;

protected:
    enum class ObjectKind : std::uint8_t { Pen, Brush, Font };
    struct ObjectKey {
        ObjectKind kind = ObjectKind::Pen;
        Pen pen;
        Brush brush;
        Font font;
        int charset = 0;  // fonts: the character set the text needs
        friend bool operator==(const ObjectKey&, const ObjectKey&) = default;
    };

    // The writer's records; `index` is a slot of the object table.
    virtual void EmitCreate(const ObjectKey& key, int index) = 0;
    virtual void EmitSelect(int index) = 0;
    virtual void EmitDelete(int index) = 0;
    virtual void EmitSaveDC() = 0;
    virtual void EmitRestoreDC() = 0;  // back one level
    virtual void EmitTextColor(Color c) = 0;
    virtual void EmitBkColor(Color c) = 0;
    virtual void EmitBkMode(BkMode mode) = 0;
    virtual void EmitTextAlign(unsigned align) = 0;
    virtual void EmitRasterOp(RasterOp op) = 0;
    // The mapping records from `from` to the surface's mapping now.  Writers
    // that store device coordinates keep the player's mapping fixed.
    struct Mapping {
        MapMode mode = MapMode::Text;
        Point windowOrg{0, 0}, viewportOrg{0, 0};
        Size windowExt{1, 1}, viewportExt{1, 1};
        friend bool operator==(const Mapping&, const Mapping&) = default;
    };
    virtual void EmitMapping(const Mapping& /*from*/) {}
    // Narrows the player's clip to a device rectangle (under the mapping just synced).
    virtual void EmitClipRect(const Rect& device) = 0;
    // The lowest slot number the format allows (EMF reserves slot 0).
    virtual int FirstSlot() const = 0;

    // What the two formats share.  A frame in hundredths of a millimetre as
    // reference-device pixels at `dpi`, rounded to the nearest.
    static int HimetricToPixels(int himetric, int dpi);
    // The values the players give pen and brush styles, raster operations
    // and background modes (the same in both formats).
    static std::int16_t PenStyleValue(PenStyle style);
    static std::int16_t BrushStyleValue(BrushStyle style);
    static std::int16_t RasterOpValue(RasterOp op);
    static std::int16_t BkModeValue(BkMode mode);
    // A halftone brush has no place in a picture (it only draws tracking
    // frames on the screen); a picture gets its average colour.
    static Color PictureBrushColor(const Brush& brush);
    // A colour as the four bytes red, green, blue, 0.
    static void WriteColorRef(ArchiveWriter& out, Color c);
    // For each character (code point) of `utf8`, the logical width of the
    // text up to and including it, as this program measures it: what the
    // per-character advances of a text record are built from.
    std::vector<int> PrefixWidths(std::string_view utf8) const;

    // Brings the player's clip, mapping, colours and modes up to the surface.
    void Sync();
    // Makes the player's selection match (creating the object when needed).
    void SelectPen(const Pen& pen);
    void SelectBrush(const Brush& brush);
    // The surface's font; `height` replaces its height (writers that store device sizes).
    void SelectFont(int charset, std::optional<int> height = std::nullopt);
    // The highest slot used so far plus one: the size the object table needs.
    int ObjectTableSize() const { return m_tableSize; }

    // Where the player's current position is, when the writer knows it.
    std::optional<Point> PlayerPosition() const { return m_player.position; }
    void SetPlayerPosition(std::optional<Point> p) { m_player.position = p; }

    // Grows the drawn bounds by device pixels / logical points with a pen width.
    void TouchDevice(const Rect& deviceInclusive);
    void TouchLogical(const std::vector<Point>& points, int penWidth);

    // The logical rectangle whose device image is `r`'s device rectangle
    // grown by one pixel right and down: what an outline-less rectangle
    // record needs to cover exactly the pixels FillRect promises.
    Rect FillRectRecordBox(const Rect& r) const;
    // The device pixels a FillRect of `r` may reach when the clip is not a
    // rectangle (empty list otherwise: an ordinary rectangle record does).
    bool FillNeedsBands() const;
    std::vector<Rect> FillBands(const Rect& r) const;

    void OnSave() override {}
    void OnRestore(int) override {}

private:
    struct Slot {
        ObjectKey key;
        bool used = false;
        std::uint64_t lastUse = 0;
    };
    struct PlayerState {
        int pen = -1, brush = -1, font = -1;  // slots selected; -1 the player's defaults
        std::optional<Point> position;
        Color textColor = kBlack;
        Color bkColor = kWhite;
        BkMode bkMode = BkMode::Opaque;
        unsigned textAlign = 0;
        RasterOp rop = RasterOp::Copy;
        Mapping mapping;
    };
    void SelectObject(const ObjectKey& key);
    Mapping SurfaceMapping() const;
    int FindOrCreate(const ObjectKey& key);
    bool InUse(int slot) const;
    void EvictIfFull();

    int m_width, m_height, m_dpi;
    std::vector<Slot> m_slots;  // index = slot - FirstSlot()
    int m_tableSize = 0;
    std::uint64_t m_clock = 0;
    PlayerState m_player;
    std::optional<PlayerState> m_outsideClip;  // the state saved below the realised clip
    bool m_clipActive = false;
    Rect m_clip;  // device pixels, when m_clipActive
    Rect m_bounds{0, 0, -1, -1};
    bool m_touched = false;
};

// UTF-8 to UTF-16 code units; malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace fw
