// What the two picture-file writers (EmfWriter, WmfWriter) share: a drawing
// surface that turns calls into records, with the graphic objects (pens,
// brushes, fonts) of the record stream managed here.
//
// Objects are created only when a drawing call needs them and are then kept
// in the file's object table for reuse; beyond kMaxLiveObjects the least
// recently used one that is neither selected nor part of a saved state is
// deleted, so a picture with many colours keeps a small table.  The state
// saved by Save/Restore includes which objects the player has selected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/DrawSurface.h"

namespace fw {

class MetafileWriter : public DrawSurface {
public:
    // A picture of `widthPixels` x `heightPixels` reference-device pixels at `dpi`.
    MetafileWriter(int widthPixels, int heightPixels, int dpi);

    DeviceCaps Caps() const override;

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

    // The writer's records for objects; `index` is a slot of the object table.
    virtual void EmitCreate(const ObjectKey& key, int index) = 0;
    virtual void EmitSelect(int index) = 0;
    virtual void EmitDelete(int index) = 0;
    virtual void EmitSaveDC() = 0;
    virtual void EmitRestoreDC(int levels) = 0;
    // The lowest slot number the format allows (EMF reserves slot 0).
    virtual int FirstSlot() const = 0;

    // Makes the player's selection match `key` (creating the object when needed).
    void SelectObject(const ObjectKey& key);
    void SelectPen(const Pen& pen);
    void SelectBrush(const Brush& brush);
    // The surface's font; `height` replaces its height (writers that store device sizes).
    void SelectFont(int charset, std::optional<int> height = std::nullopt);
    // The highest slot used so far plus one: the size the object table needs.
    int ObjectTableSize() const { return m_tableSize; }

    // Where the player's current position is, when the writer knows it.
    std::optional<Point> PlayerPosition() const { return m_selection.position; }
    void SetPlayerPosition(std::optional<Point> p) { m_selection.position = p; }

    // Grows the drawn bounds by device pixels / logical points with a pen width.
    void TouchDevice(const Rect& deviceInclusive);
    void TouchLogical(const std::vector<Point>& points, int penWidth);

    // The logical rectangle whose device image is `r`'s device rectangle
    // grown by one pixel right and down: what an outline-less rectangle
    // record needs to cover exactly the pixels FillRect promises.
    Rect FillRectRecordBox(const Rect& r) const;

    // A saved state in the player (EmitSaveDC) with the selection the writer
    // knows, and going back `levels` of them (EmitRestoreDC).  Save and
    // Restore of the surface use these; a writer that keeps the player's
    // state itself may override OnSave/OnRestore and call them for its own ends.
    void PushPlayerState();
    void PopPlayerState(int levels);
    int PlayerSaveDepth() const { return static_cast<int>(m_savedSelections.size()); }

    void OnSave() override { PushPlayerState(); }
    void OnRestore(int levels) override { PopPlayerState(levels); }

    static constexpr int kMaxLiveObjects = 64;

private:
    struct Slot {
        ObjectKey key;
        bool used = false;
        std::uint64_t lastUse = 0;
    };
    struct Selection {
        int pen = -1, brush = -1, font = -1;  // slots selected in the player; -1 none
        std::optional<Point> position;
    };
    int FindOrCreate(const ObjectKey& key);
    bool InUse(int slot) const;
    void EvictIfFull();

    int m_width, m_height, m_dpi;
    std::vector<Slot> m_slots;  // index = slot - FirstSlot()
    int m_tableSize = 0;
    std::uint64_t m_clock = 0;
    Selection m_selection;
    std::vector<Selection> m_savedSelections;
    Rect m_bounds{0, 0, -1, -1};
    bool m_touched = false;
};

// UTF-8 to UTF-16 code units; malformed bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace fw
