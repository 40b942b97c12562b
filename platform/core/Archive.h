// Little-endian binary reading and writing, field by field.
//
// ArchiveReader reads from a whole file or a byte buffer held in memory; every
// read past the end throws ArchiveError(EndOfFile).  Counts read from a file
// are checked with CheckCount before anything is allocated from them.  The
// bytes never change once read: copies of a reader and its slices share them
// (each with a position of its own), so they may be handed to other threads.
// ArchiveWriter appends to a byte buffer; AtomicFile (AtomicFile.h) puts the
// buffer on disk.  BinaryFile is for stages that update a file in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Errors.h"

namespace fw {

class ArchiveReader {
public:
    ArchiveReader(std::vector<std::uint8_t> bytes, std::string name = {});
    // Reads the whole file; FileError when it cannot be opened or read.
    static ArchiveReader FromFile(const std::string& path);

    std::uint8_t U8();
    std::int8_t I8();
    std::uint16_t U16();
    std::int16_t I16();
    std::uint32_t U32();
    std::int32_t I32();
    float F32();
    double F64();
    void Bytes(void* out, std::size_t n);
    std::vector<std::uint8_t> Bytes(std::size_t n);
    // The next n bytes as a reader of their own, with this one's name,
    // sharing its bytes (no copy); this reader moves past them.
    ArchiveReader Slice(std::size_t n);
    void Skip(std::size_t n);

    std::size_t Position() const { return m_pos; }
    std::size_t Size() const { return m_size; }
    std::size_t Remaining() const { return m_size - m_pos; }
    bool AtEnd() const { return m_pos == m_size; }
    void Seek(std::size_t pos);  // ArchiveError(EndOfFile) beyond the end

    // Throws ArchiveError(BadFormat) unless `count` items of `itemBytes` each
    // can still be present.
    void CheckCount(std::uint64_t count, std::size_t itemBytes) const;

    // Do this reader and `other` hold the same bytes (positions aside)?
    bool SameBytes(const ArchiveReader& other) const;

    // Every byte of this reader, whatever the position.
    std::span<const std::uint8_t> Data() const { return {m_bytes, m_size}; }
    // The file name used in messages.
    const std::string& Name() const { return m_name; }
    [[noreturn]] void Fail(ArchiveError::Cause cause) const;

private:
    void Need(std::size_t n) const;

    std::shared_ptr<const std::vector<std::uint8_t>> m_buffer;  // shared by copies and slices
    const std::uint8_t* m_bytes = nullptr;                       // this reader's bytes in it
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    std::string m_name;
};

class ArchiveWriter {
public:
    void U8(std::uint8_t v);
    void I8(std::int8_t v);
    void U16(std::uint16_t v);
    void I16(std::int16_t v);
    void U32(std::uint32_t v);
    void I32(std::int32_t v);
    void F32(float v);
    void F64(double v);
    void Bytes(const void* p, std::size_t n);
    void Zeros(std::size_t n);

    std::size_t Position() const { return m_bytes.size(); }
    // Overwrites already written bytes at `pos` (headers written twice).
    void PatchU16(std::size_t pos, std::uint16_t v);
    void PatchU32(std::size_t pos, std::uint32_t v);
    void PatchBytes(std::size_t pos, const void* p, std::size_t n);

    const std::vector<std::uint8_t>& Data() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace fw
