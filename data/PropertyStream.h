// The property item stream of a label: its properties as a sequence of tagged
// items, with no header and no terminator.  Each item is
//
//   int16  item size = payload length + 2   (counts the code word and payload)
//   u16    code word (PropertyCode)
//   ...    payload
//
// so one item takes item size + 2 bytes.  Every payload value is a
// little-endian float32, except a curve item (code bit 14), whose payload is
//
//   u16    number of points n
//   4 x float32  the curve editor's zoomed view range (x min, y min, x max, y max)
//   n x 5 float32  the points in ascending x: x, value, c1, c2, c3
//
// (18 + 20 n bytes).  On the piece that starts at a point the curve is
// value + d (c1 + d (c2 + d c3)) with d = argument - x; CSplineCurve loads
// this payload for the solvers.
//
// PackedListIterator is the one walker over such a stream, used by the label
// property records, the problem's nonlinearity test, every solver stage and
// every postprocessor reader:
//
//   for (PackedListIterator it(label); it; it.Next()) {
//       float v[2];
//       if (it.Tag() == kTagMaterialXY && !it.IsCurve() && it.ReadFloats(v, 2)) ...
//   }
//
// The walker never reads outside the stream: an item whose size is below its
// header or beyond the bytes left ends the walk (Damaged() then tells), and the
// payload accessors check the payload length.  Streams read from files and the
// clipboard are checked whole with CheckPropertyStream before they are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "platform/core/LittleEndian.h"

class CLabelItem;

// Bits of the code word.
inline constexpr std::uint16_t kCodeTagMask = 0x00FF;       // bits 0-7: the tag
inline constexpr std::uint16_t kCodeReservedMask = 0x3F00;  // bits 8-13: written 0, ignored
inline constexpr std::uint16_t kCodeCurve = 0x4000;         // payload is a curve item
inline constexpr std::uint16_t kCodeDependsOnSolution = 0x8000;  // makes the problem nonlinear
// Writers set both bits for curve items.
inline constexpr std::uint16_t kCodeCurveItem = kCodeCurve | kCodeDependsOnSolution;

// Bytes of an item before its payload: the item size and the code word.
inline constexpr std::size_t kItemHeaderBytes = 4;
// The largest payload whose item size (payload + 2) fits the int16 field.
inline constexpr std::size_t kMaxItemPayload = 32767 - 2;

// Layout of a curve item payload.
inline constexpr std::size_t kCurveHeaderBytes = 18;
inline constexpr std::size_t kCurvePointBytes = 20;
// The most points a curve item can hold within kMaxItemPayload.
inline constexpr std::size_t kMaxCurvePoints = (kMaxItemPayload - kCurveHeaderBytes) / kCurvePointBytes;

// Little-endian field access for payloads (the streams are byte blocks).
inline std::uint16_t LoadU16(const std::uint8_t* p) { return fw::LoadLeU16(p); }
inline std::int16_t LoadI16(const std::uint8_t* p) { return static_cast<std::int16_t>(LoadU16(p)); }
inline float LoadF32(const std::uint8_t* p) { return fw::LoadLeF32(p); }
inline void StoreU16(std::uint8_t* p, std::uint16_t v) { fw::StoreLeU16(p, v); }
inline void StoreF32(std::uint8_t* p, float f) { fw::StoreLeF32(p, f); }

class PackedListIterator {
public:
    // An ended walk.
    PackedListIterator() = default;
    // Walks `size` bytes from `stream` (null with size 0: no items).
    PackedListIterator(const std::uint8_t* stream, std::size_t size);
    explicit PackedListIterator(std::span<const std::uint8_t> stream)
        : PackedListIterator(stream.data(), stream.size()) {}
    // Walks a label's stream.
    explicit PackedListIterator(const CLabelItem& label);

    // True while there is a current item.
    explicit operator bool() const { return m_pItem != nullptr; }
    bool AtEnd() const { return m_pItem == nullptr; }
    // Moves to the next item; ends the walk after the last one.
    void Next();
    // True when the walk ended at bytes that do not form a whole item.
    bool Damaged() const { return m_bDamaged; }

    // The current item (only while there is one).
    const std::uint8_t* Item() const { return m_pItem; }
    std::uint16_t Code() const { return LoadU16(m_pItem + 2); }
    int Tag() const { return Code() & kCodeTagMask; }
    bool IsCurve() const { return (Code() & kCodeCurve) != 0; }
    bool DependsOnSolution() const { return (Code() & kCodeDependsOnSolution) != 0; }
    std::size_t PayloadSize() const { return static_cast<std::size_t>(LoadI16(m_pItem)) - 2; }
    const std::uint8_t* Payload() const { return m_pItem + kItemHeaderBytes; }
    std::span<const std::uint8_t> PayloadBytes() const { return {Payload(), PayloadSize()}; }
    // Bytes of the whole item, header included.
    std::size_t ItemBytes() const { return PayloadSize() + kItemHeaderBytes; }

    // The first n float32 of the payload into out; false (out unchanged) when
    // the payload is shorter than 4 n bytes.
    bool ReadFloats(float* out, std::size_t n) const;

private:
    // Makes m_pItem the item at m_pNext if a whole item is there.
    void Settle();

    const std::uint8_t* m_pItem = nullptr;
    const std::uint8_t* m_pNext = nullptr;  // where the item after m_pItem would start
    std::size_t m_nRemaining = 0;           // bytes from m_pNext to the stream's end
    bool m_bDamaged = false;
};

// The name the postprocessor's readers use for the same walker.
using LabelItemCursor = PackedListIterator;

// What is wrong with a stream, for messages and tests.
enum class StreamFault {
    None,
    Truncated,        // fewer than 4 bytes left for an item header, or an item beyond the end
    ItemTooSmall,     // an item size below 2 (no room for its code word)
    BadCurve,         // a curve payload shorter than its header or its points
    PayloadTooShort,  // a known tag with fewer payload bytes than it holds
};

// Checks that the items of a stream chain exactly to its end, that every
// curve item holds the points it counts, and, when a problem type and label
// kind are given (type >= 0), that every item of a tag the type defines for
// that kind has at least that tag's payload (PropertyTags.h).  Items of other
// tags pass with any payload: readers skip them.
StreamFault CheckPropertyStream(std::span<const std::uint8_t> stream, int problemType = -1, int labelKind = -1);

// The number of points a curve payload counts, and whether the payload
// really holds them.
bool CurvePayloadIsWhole(std::span<const std::uint8_t> payload);

// Whether any item of the label's stream depends on the solution (code bit
// 15: a material curve, heat-transfer radiation) - what makes a problem nonlinear.
bool HasSolutionDependentItem(const CLabelItem& label);

// Appends an item of float32 values to a label's stream (AppendPropertyItem).
void AppendFloatItem(CLabelItem& label, std::uint16_t code, std::initializer_list<float> values);
// The same for an array of values.
void AppendFloatItem(CLabelItem& label, std::uint16_t code, const float* values, std::size_t count);
