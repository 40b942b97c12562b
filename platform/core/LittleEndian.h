// Little-endian fields in a block of bytes, for code that already knows the
// bytes are there (ArchiveReader checks before it loads; payload walkers
// check an item's size first).  Floats travel as their bit patterns.
#pragma once

#include <bit>
#include <cstdint>

namespace fw {

inline std::uint16_t LoadLeU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LoadLeU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t LoadLeU64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(LoadLeU32(p)) | (static_cast<std::uint64_t>(LoadLeU32(p + 4)) << 32);
}

inline void StoreLeU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreLeU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void StoreLeU64(std::uint8_t* p, std::uint64_t v)
{
    StoreLeU32(p, static_cast<std::uint32_t>(v));
    StoreLeU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline float LoadLeF32(const std::uint8_t* p) { return std::bit_cast<float>(LoadLeU32(p)); }
inline void StoreLeF32(std::uint8_t* p, float v) { StoreLeU32(p, std::bit_cast<std::uint32_t>(v)); }

}  // namespace fw
