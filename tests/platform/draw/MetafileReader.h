// Reads picture files back for the tests: the records of an enhanced or a
// Windows metafile, each checked against the bytes left, so a writer's
// mistake shows as a failed parse rather than a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace drawtest {

struct Record {
    std::uint32_t type = 0;  // EMF record type or WMF function number
    std::vector<std::uint8_t> bytes;  // the whole record

    std::uint32_t U32(std::size_t offset) const;
    std::int32_t I32(std::size_t offset) const;
    std::uint16_t U16(std::size_t offset) const;
    std::int16_t I16(std::size_t offset) const;
};

struct Metafile {
    bool ok = false;
    std::string error;
    std::vector<Record> records;  // EMF: the header is records[0]; WMF: header apart
    // WMF only.
    bool placeable = false;
    std::vector<std::uint8_t> wmfHeader;  // the 18 bytes
    std::vector<std::uint8_t> placeableHeader;  // the 22 bytes when present

    // The records of one type, in order.
    std::vector<const Record*> OfType(std::uint32_t type) const;
    // The record types in order, for sequence checks.
    std::vector<std::uint32_t> Types() const;
};

Metafile ReadEmf(const std::vector<std::uint8_t>& bytes);
Metafile ReadWmf(const std::vector<std::uint8_t>& bytes);

// The path of LibreOffice's program when it is installed, else empty.
std::string FindOffice();
// Converts `input` to PDF in `outDir` with LibreOffice; true when the PDF
// was written and is not empty.
bool ConvertToPdf(const std::string& office, const std::string& input, const std::string& outDir, std::string& pdf);

}  // namespace drawtest
