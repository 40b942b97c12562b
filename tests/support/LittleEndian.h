// Little-endian fields of file images that tests build or patch byte by
// byte, independently of the writers under test.  Positions are unchecked:
// a test that writes outside its image is wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace fwtest {

// The unsigned integer as wide as T: the field's bit pattern.
template <class T>
using LeBits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                  std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

// `v`'s bytes at `at`, lowest first (floats by their bit pattern).
template <class T>
void PutLe(std::vector<std::uint8_t>& b, std::size_t at, T v)
{
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);
    LeBits<T> bits;
    std::memcpy(&bits, &v, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

template <class T>
T LeAt(const std::vector<std::uint8_t>& b, std::size_t at)
{
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);
    std::uint64_t bits = 0;
    for (std::size_t i = sizeof(T); i-- > 0;)
        bits = bits << 8 | b[at + i];
    const auto narrow = static_cast<LeBits<T>>(bits);
    T v;
    std::memcpy(&v, &narrow, sizeof(T));
    return v;
}

inline void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { PutLe(b, at, v); }
inline void PutI16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t v) { PutLe(b, at, v); }
inline void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { PutLe(b, at, v); }
inline void PutI32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { PutLe(b, at, v); }
inline void PutF32(std::vector<std::uint8_t>& b, std::size_t at, float v) { PutLe(b, at, v); }
inline void PutF64(std::vector<std::uint8_t>& b, std::size_t at, double v) { PutLe(b, at, v); }
inline std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t at) { return LeAt<std::uint16_t>(b, at); }
inline std::int16_t I16At(const std::vector<std::uint8_t>& b, std::size_t at) { return LeAt<std::int16_t>(b, at); }
inline std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) { return LeAt<std::uint32_t>(b, at); }
inline float F32At(const std::vector<std::uint8_t>& b, std::size_t at) { return LeAt<float>(b, at); }

}  // namespace fwtest
