// Small builders shared by the data tests: property items and streams built
// byte by byte (independently of the writers under test), and the golden file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/PropertyStream.h"
#include "support/TempDir.h"

namespace datatest {

using Bytes = std::vector<std::uint8_t>;

// One item: int16 size (payload + 2 unless `sizeField` says otherwise), u16 code, payload.
inline Bytes Item(std::uint16_t code, const Bytes& payload, int sizeField = -1)
{
    const int size = sizeField >= 0 ? sizeField : static_cast<int>(payload.size()) + 2;
    Bytes b(4 + payload.size());
    b[0] = static_cast<std::uint8_t>(size);
    b[1] = static_cast<std::uint8_t>(size >> 8);
    b[2] = static_cast<std::uint8_t>(code);
    b[3] = static_cast<std::uint8_t>(code >> 8);
    std::copy(payload.begin(), payload.end(), b.begin() + 4);
    return b;
}

// One item with float32 values.
inline Bytes FloatItem(std::uint16_t code, std::initializer_list<float> values)
{
    Bytes payload(4 * values.size());
    std::size_t at = 0;
    for (float v : values)
        StoreF32(payload.data() + 4 * at++, v);
    return Item(code, payload);
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

using fwtest::ReadFileBytes;

// A magnetostatics data file written by hand from the format: block labels
// "Air" (reluctivities, current density) and "Iron" (a two-point curve, a
// coercive force), edge label "A=0" (prescribed potential 0), stamp 1700000000.
inline const std::string kGolden = std::string(VELLUMET_TEST_FILES) + "/data/golden.dms";

}  // namespace datatest
