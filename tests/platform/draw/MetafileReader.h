// Reads picture files back for the tests (header only, for the engine and
// the UI test programs): the records of an enhanced or a
// Windows metafile, each checked against the bytes left, so a writer's
// mistake shows as a failed parse rather than a crash.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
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

namespace detail {

inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t o)
{
    if (o + 4 > b.size())
        return 0;
    return std::uint32_t(b[o]) | std::uint32_t(b[o + 1]) << 8 | std::uint32_t(b[o + 2]) << 16 |
           std::uint32_t(b[o + 3]) << 24;
}

inline std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t o)
{
    if (o + 2 > b.size())
        return 0;
    return static_cast<std::uint16_t>(b[o] | b[o + 1] << 8);
}

}  // namespace detail

inline std::uint32_t Record::U32(std::size_t o) const { return detail::Get32(bytes, o); }
inline std::int32_t Record::I32(std::size_t o) const { return static_cast<std::int32_t>(detail::Get32(bytes, o)); }
inline std::uint16_t Record::U16(std::size_t o) const { return detail::Get16(bytes, o); }
inline std::int16_t Record::I16(std::size_t o) const { return static_cast<std::int16_t>(detail::Get16(bytes, o)); }

inline std::vector<const Record*> Metafile::OfType(std::uint32_t type) const
{
    std::vector<const Record*> out;
    for (const Record& r : records)
        if (r.type == type)
            out.push_back(&r);
    return out;
}

inline std::vector<std::uint32_t> Metafile::Types() const
{
    std::vector<std::uint32_t> out;
    for (const Record& r : records)
        out.push_back(r.type);
    return out;
}

inline Metafile ReadEmf(const std::vector<std::uint8_t>& b)
{
    Metafile m;
    std::size_t pos = 0;
    while (pos < b.size()) {
        if (b.size() - pos < 8) {
            m.error = "truncated record header";
            return m;
        }
        const std::uint32_t type = detail::Get32(b, pos), size = detail::Get32(b, pos + 4);
        if (size < 8 || size % 4 != 0 || size > b.size() - pos) {
            m.error = "bad record size " + std::to_string(size) + " at " + std::to_string(pos);
            return m;
        }
        Record r;
        r.type = type;
        r.bytes.assign(b.begin() + pos, b.begin() + pos + size);
        m.records.push_back(std::move(r));
        pos += size;
        if (type == 14)
            break;
    }
    if (m.records.empty() || m.records.front().type != 1) {
        m.error = "no header";
        return m;
    }
    if (m.records.back().type != 14 || pos != b.size()) {
        m.error = "no end record at the end";
        return m;
    }
    m.ok = true;
    return m;
}

inline Metafile ReadWmf(const std::vector<std::uint8_t>& b)
{
    Metafile m;
    std::size_t pos = 0;
    if (detail::Get32(b, 0) == 0x9AC6CDD7) {
        if (b.size() < 22) {
            m.error = "short placeable header";
            return m;
        }
        m.placeable = true;
        m.placeableHeader.assign(b.begin(), b.begin() + 22);
        pos = 22;
    }
    if (b.size() - pos < 18) {
        m.error = "short header";
        return m;
    }
    m.wmfHeader.assign(b.begin() + pos, b.begin() + pos + 18);
    pos += 18;
    while (pos < b.size()) {
        if (b.size() - pos < 6) {
            m.error = "truncated record";
            return m;
        }
        const std::uint64_t bytes = std::uint64_t(detail::Get32(b, pos)) * 2;
        if (bytes < 6 || bytes > b.size() - pos) {
            m.error = "bad record size at " + std::to_string(pos);
            return m;
        }
        Record r;
        r.type = detail::Get16(b, pos + 4);
        r.bytes.assign(b.begin() + pos, b.begin() + pos + bytes);
        m.records.push_back(std::move(r));
        pos += bytes;
        if (m.records.back().type == 0)
            break;
    }
    if (m.records.empty() || m.records.back().type != 0 || pos != b.size()) {
        m.error = "no end record at the end";
        return m;
    }
    m.ok = true;
    return m;
}

inline std::string FindOffice()
{
    for (const char* candidate : {"/usr/bin/soffice", "/usr/bin/libreoffice", "/usr/lib/libreoffice/program/soffice"})
        if (std::filesystem::exists(candidate))
            return candidate;
    return {};
}

inline bool ConvertToPdf(const std::string& office, const std::string& input, const std::string& outDir, std::string& pdf)
{
    // A private profile folder, so a running office or a first-start dialog
    // cannot get in the way.  Paths come from the test itself.
    const std::string cmd = "HOME='" + outDir + "' '" + office + "' -env:UserInstallation=file://" + outDir +
                            "/profile --headless --convert-to pdf --outdir '" + outDir + "' '" + input +
                            "' >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) != 0)
        return false;
    pdf = outDir + "/" + std::filesystem::path(input).stem().string() + ".pdf";
    return std::filesystem::exists(pdf) && std::filesystem::file_size(pdf) > 0;
}

}  // namespace drawtest
