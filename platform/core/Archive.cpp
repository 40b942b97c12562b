/*
 * Turns plain values into little-endian bytes and back. The reader keeps a position in a shared,
 * constant buffer, and its reads check the remaining length through Need before they touch memory
 * or move on, so a failed read leaves the position where it was. Wider signed and floating-point
 * types go through the unsigned ones of the same size. The writer mirrors this by appending to a
 * vector, and its patch methods overwrite bytes that are already there.
 */
#include "platform/core/Archive.h"

#include <cerrno>
#include <cstdio>
#include <bit>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/BinaryFile.h"
#include "platform/core/HugePages.h"
#include "platform/core/LittleEndian.h"

namespace fw {

// --- reading ---

ArchiveReader::ArchiveReader(std::vector<std::uint8_t> bytes, std::string name)
    : m_buffer(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))),
      m_bytes(m_buffer->data()),
      m_size(m_buffer->size()),
      m_name(std::move(name))
{
}

ArchiveReader ArchiveReader::FromFile(const std::string& path)
{
    // From here on the descriptor belongs to closer, which closes it on return and also when a
    // read error throws.
    const int fd = OpenRegularFile(path, O_RDONLY);
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0)
        throw FileError::FromErrno(errno, path);
    std::vector<std::uint8_t> bytes;
    // The size is a hint only (the file may change while we read); read to the end.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    AdviseHugePages(bytes.data(), bytes.capacity());  // a large model: far fewer page faults
    std::uint8_t buffer[65536];
    for (;;) {
        // A read may deliver fewer bytes than asked, so only 0 counts as the end of the file. A
        // call interrupted by a signal (EINTR) is repeated, as nothing was lost.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::FromErrno(errno, path);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return ArchiveReader(std::move(bytes), path);
}

void ArchiveReader::Fail(ArchiveError::Cause cause) const
{
    throw ArchiveError(cause, m_name);
}

// Position never exceeds size, so Remaining cannot wrap around. Comparing n with it also avoids
// the sum of position and n, which could overflow for a huge n.
void ArchiveReader::Need(std::size_t n) const
{
    if (n > Remaining())
        Fail(ArchiveError::EndOfFile);
}

std::uint8_t ArchiveReader::U8()
{
    Need(1);
    return m_bytes[m_pos++];
}

std::int8_t ArchiveReader::I8()
{
    return static_cast<std::int8_t>(U8());
}

std::uint16_t ArchiveReader::U16()
{
    Need(2);
    const std::uint16_t v = LoadLeU16(m_bytes + m_pos);
    m_pos += 2;
    return v;
}

std::int16_t ArchiveReader::I16()
{
    return static_cast<std::int16_t>(U16());
}

std::uint32_t ArchiveReader::U32()
{
    Need(4);
    const std::uint32_t v = LoadLeU32(m_bytes + m_pos);
    m_pos += 4;
    return v;
}

std::int32_t ArchiveReader::I32()
{
    return static_cast<std::int32_t>(U32());
}

float ArchiveReader::F32()
{
    // Reinterprets the 32 bits without converting the number: 0x3F800000 becomes 1.0f.
    return std::bit_cast<float>(U32());
}

double ArchiveReader::F64()
{
    Need(8);
    const std::uint64_t bits = LoadLeU64(m_bytes + m_pos);
    m_pos += 8;
    return std::bit_cast<double>(bits);
}

void ArchiveReader::Bytes(void* out, std::size_t n)
{
    Need(n);
    // For n of 0 the pointers may be null, which memcpy does not allow even for an empty copy.
    if (n != 0)
        std::memcpy(out, m_bytes + m_pos, n);
    m_pos += n;
}

std::vector<std::uint8_t> ArchiveReader::Bytes(std::size_t n)
{
    Need(n);  // before allocating: n may come from a damaged file
    std::vector<std::uint8_t> out(m_bytes + m_pos, m_bytes + m_pos + n);
    m_pos += n;
    return out;
}

// The copy shares ownership of the buffer, so a slice stays valid after this reader is gone. With
// position 10 and n of 4, the slice covers bytes 10 to 13 as its own 0 to 3, and this reader
// continues at 14.
ArchiveReader ArchiveReader::Slice(std::size_t n)
{
    Need(n);
    ArchiveReader slice(*this);
    slice.m_bytes = m_bytes + m_pos;
    slice.m_size = n;
    slice.m_pos = 0;
    m_pos += n;
    return slice;
}

// Sizes are compared first, then the addresses, which settles copies of one reader without looking
// at the bytes; memcmp runs only for non-empty data at different addresses.
bool ArchiveReader::SameBytes(const ArchiveReader& other) const
{
    return m_size == other.m_size && (m_bytes == other.m_bytes || m_size == 0 ||
                                      std::memcmp(m_bytes, other.m_bytes, m_size) == 0);
}

void ArchiveReader::Skip(std::size_t n)
{
    Need(n);
    m_pos += n;
}

// The position just past the last byte is allowed; AtEnd is then true and the next read of a byte
// fails.
void ArchiveReader::Seek(std::size_t pos)
{
    if (pos > m_size)
        Fail(ArchiveError::EndOfFile);
    m_pos = pos;
}

void ArchiveReader::CheckCount(std::uint64_t count, std::size_t itemBytes) const
{
    // count * itemBytes <= Remaining(), without overflow; items of 0 bytes
    // still count one byte each, so no count is unbounded.
    std::uint64_t size = itemBytes == 0 ? 1 : itemBytes;
    // Dividing replaces a product that could overflow. With 10 bytes left and items of 4, 10 / 4
    // gives 2, so a count of 2 passes and 3 fails.
    if (count > Remaining() / size)
        Fail(ArchiveError::BadFormat);
}

// --- writing ---

void ArchiveWriter::U8(std::uint8_t v)
{
    m_bytes.push_back(v);
}

void ArchiveWriter::I8(std::int8_t v)
{
    U8(static_cast<std::uint8_t>(v));
}

void ArchiveWriter::U16(std::uint16_t v)
{
    std::uint8_t b[2];
    StoreLeU16(b, v);
    Bytes(b, sizeof b);
}

void ArchiveWriter::I16(std::int16_t v)
{
    U16(static_cast<std::uint16_t>(v));
}

void ArchiveWriter::U32(std::uint32_t v)
{
    std::uint8_t b[4];
    StoreLeU32(b, v);
    Bytes(b, sizeof b);
}

void ArchiveWriter::I32(std::int32_t v)
{
    U32(static_cast<std::uint32_t>(v));
}

void ArchiveWriter::F32(float v)
{
    U32(std::bit_cast<std::uint32_t>(v));
}

void ArchiveWriter::F64(double v)
{
    std::uint8_t b[8];
    StoreLeU64(b, std::bit_cast<std::uint64_t>(v));
    Bytes(b, sizeof b);
}

// The source must not lie inside this writer's own buffer, since the insertion may reallocate it.
void ArchiveWriter::Bytes(const void* p, std::size_t n)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    if (n != 0)
        m_bytes.insert(m_bytes.end(), b, b + n);
}

void ArchiveWriter::Zeros(std::size_t n)
{
    m_bytes.insert(m_bytes.end(), n, 0);
}

void ArchiveWriter::PatchU16(std::size_t pos, std::uint16_t v)
{
    std::uint8_t b[2];
    StoreLeU16(b, v);
    PatchBytes(pos, b, 2);
}

void ArchiveWriter::PatchU32(std::size_t pos, std::uint32_t v)
{
    std::uint8_t b[4];
    StoreLeU32(b, v);
    PatchBytes(pos, b, 4);
}

// The range is checked as a whole before any byte changes, again by subtraction: in a buffer of 10
// bytes, 4 bytes at position 8 exceed the 2 available and throw. The buffer never grows here, so
// room for a later value has to be written first, for example with Zeros.
void ArchiveWriter::PatchBytes(std::size_t pos, const void* p, std::size_t n)
{
    // Patching writes over bytes already written, never past them.
    if (pos > m_bytes.size() || n > m_bytes.size() - pos)
        throw ArchiveError(ArchiveError::Generic);
    if (n != 0)
        std::memcpy(m_bytes.data() + pos, p, n);
}

}  // namespace fw
