/*
 * Walks, checks and extends a label's stream of tagged items. The iterator always stands on an
 * item already proved whole: the constructor and Next both go through Settle, which tests the size
 * field before exposing the item. CheckPropertyStream makes its own pass because it has to name
 * the fault and also test payloads against the tag table. The append functions build a
 * little-endian payload and leave the item header to the label.
 */
#include "data/PropertyStream.h"

#include "data/LabelList.h"
#include "data/PropertyTags.h"

#include <vector>

PackedListIterator::PackedListIterator(const std::uint8_t* stream, std::size_t size)
    : m_pNext(stream), m_nRemaining(stream ? size : 0)
{
    // Makes the first item current at once, so a loop can test the iterator before its first Next.
    Settle();
}

PackedListIterator::PackedListIterator(const CLabelItem& label)
    : PackedListIterator(label.GetStream(), label.GetStreamSize())
{
}

void PackedListIterator::Settle()
{
    m_pItem = nullptr;
    if (m_nRemaining == 0)
        return;
    if (m_nRemaining < kItemHeaderBytes) {
        m_bDamaged = true;
        return;
    }
    const int size = LoadI16(m_pNext);
    // A negative size also fails the first test, which keeps the cast after it valid. A size of 10
    // means 8 payload bytes and 12 bytes in all.
    if (size < 2 || static_cast<std::size_t>(size) + 2 > m_nRemaining) {
        m_bDamaged = true;
        return;
    }
    m_pItem = m_pNext;
    m_pNext += static_cast<std::size_t>(size) + 2;
    m_nRemaining -= static_cast<std::size_t>(size) + 2;
}

void PackedListIterator::Next()
{
    if (m_pItem)
        Settle();
}

bool PackedListIterator::ReadFloats(float* out, std::size_t n) const
{
    // Checked before anything is written, so out is never partly filled. A longer payload is
    // accepted and its tail ignored.
    if (!m_pItem || PayloadSize() < 4 * n)
        return false;
    const std::uint8_t* p = Payload();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = LoadF32(p + 4 * i);
    return true;
}

bool CurvePayloadIsWhole(std::span<const std::uint8_t> payload)
{
    // The count may be read only once the header is known to be there. Bytes beyond the counted
    // points are allowed.
    if (payload.size() < kCurveHeaderBytes)
        return false;
    const std::size_t count = LoadU16(payload.data());
    return kCurveHeaderBytes + kCurvePointBytes * count <= payload.size();
}

StreamFault CheckPropertyStream(std::span<const std::uint8_t> stream, int problemType, int labelKind)
{
    // Each step consumes at least 4 bytes, so the walk ends within size / 4 steps.
    std::size_t pos = 0;
    while (pos < stream.size()) {
        const std::size_t left = stream.size() - pos;
        if (left < kItemHeaderBytes)
            return StreamFault::Truncated;
        const int size = LoadI16(stream.data() + pos);
        if (size < 2)
            return StreamFault::ItemTooSmall;
        if (static_cast<std::size_t>(size) + 2 > left)
            return StreamFault::Truncated;
        const std::uint16_t code = LoadU16(stream.data() + pos + 2);
        const std::span<const std::uint8_t> payload = stream.subspan(pos + kItemHeaderBytes, static_cast<std::size_t>(size) - 2);
        const int tag = code & kCodeTagMask;
        if ((code & kCodeCurve) && !CurvePayloadIsWhole(payload))
            return StreamFault::BadCurve;
        // A curve where the table permits one was already measured by its point count. A curve bit
        // on any other tag does not excuse the item from its fixed length.
        if (problemType >= 0 && !((code & kCodeCurve) && TagMayBeCurve(problemType, labelKind, tag))) {
            // The answer is -1 for an unknown tag and 0 for one without payload; both pass. A
            // material block item needs 8 bytes, so its size field must be at least 10.
            const int need = TagPayloadBytes(problemType, labelKind, tag);
            if (need > 0 && payload.size() < static_cast<std::size_t>(need))
                return StreamFault::PayloadTooShort;
        }
        pos += static_cast<std::size_t>(size) + 2;
    }
    return StreamFault::None;
}

void AppendFloatItem(CLabelItem& label, std::uint16_t code, const float* values, std::size_t count)
{
    std::vector<std::uint8_t> payload(4 * count);
    for (std::size_t i = 0; i < count; ++i)
        StoreF32(payload.data() + 4 * i, values[i]);
    label.AppendPropertyItem(payload.data(), code, payload.size());
}

void AppendFloatItem(CLabelItem& label, std::uint16_t code, std::initializer_list<float> values)
{
    AppendFloatItem(label, code, values.begin(), values.size());
}

bool HasSolutionDependentItem(const CLabelItem& label)
{
    // Stops at the first hit. Damage ends the walk too, so only items before it can count.
    for (PackedListIterator it(label); it; it.Next())
        if (it.DependsOnSolution())
            return true;
    return false;
}
