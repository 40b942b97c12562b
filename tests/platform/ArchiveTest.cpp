// Little-endian archive streams: exact layout, and refusal of short or
// damaged data without reading past the end or allocating from a bad count.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "platform/core/Archive.h"

namespace {

std::vector<std::uint8_t> Golden()
{
    return {0xAB,                                            // U8
            0xFE,                                            // I8 -2
            0x34, 0x12,                                      // U16 0x1234
            0xFF, 0x7F,                                      // I16 32767
            0x78, 0x56, 0x34, 0x12,                          // U32
            0xFF, 0xFF, 0xFF, 0xFF,                          // I32 -1
            0x00, 0x00, 0xC0, 0x3F,                          // F32 1.5
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0xC0,  // F64 -10
            'E',  'P'};
}

TEST(ArchiveWriter, WritesLittleEndianFieldByField)
{
    fw::ArchiveWriter w;
    w.U8(0xAB);
    w.I8(-2);
    w.U16(0x1234);
    w.I16(32767);
    w.U32(0x12345678);
    w.I32(-1);
    w.F32(1.5f);
    w.F64(-10.0);
    w.Bytes("EP", 2);
    EXPECT_EQ(w.Data(), Golden());
}

TEST(ArchiveReader, ReadsWhatTheWriterWrote)
{
    fw::ArchiveReader r(Golden(), "golden");
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.I8(), -2);
    EXPECT_EQ(r.U16(), 0x1234);
    EXPECT_EQ(r.I16(), 32767);
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.I32(), -1);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F64(), -10.0);
    char tag[2];
    r.Bytes(tag, 2);
    EXPECT_EQ(std::string(tag, 2), "EP");
    EXPECT_TRUE(r.AtEnd());
}

TEST(ArchiveReader, SpecialFloatsKeepTheirBits)
{
    fw::ArchiveWriter w;
    w.F32(std::numeric_limits<float>::quiet_NaN());
    w.F64(-0.0);
    w.F64(std::numeric_limits<double>::denorm_min());
    fw::ArchiveReader r(w.Take());
    EXPECT_TRUE(std::isnan(r.F32()));
    double z = r.F64();
    EXPECT_TRUE(z == 0.0 && std::signbit(z));
    EXPECT_EQ(r.F64(), std::numeric_limits<double>::denorm_min());
}

// Every read of every width fails on every truncation of its field, names
// the file, and leaves the position where it was.
TEST(ArchiveReader, ShortDataRaisesEndOfFileForEveryWidth)
{
    using Read = std::function<void(fw::ArchiveReader&)>;
    struct Case {
        const char* name;
        std::size_t width;
        Read read;
    } cases[] = {
        {"U8", 1, [](fw::ArchiveReader& r) { r.U8(); }},
        {"U16", 2, [](fw::ArchiveReader& r) { r.U16(); }},
        {"I16", 2, [](fw::ArchiveReader& r) { r.I16(); }},
        {"U32", 4, [](fw::ArchiveReader& r) { r.U32(); }},
        {"I32", 4, [](fw::ArchiveReader& r) { r.I32(); }},
        {"F32", 4, [](fw::ArchiveReader& r) { r.F32(); }},
        {"F64", 8, [](fw::ArchiveReader& r) { r.F64(); }},
        {"Bytes9", 9, [](fw::ArchiveReader& r) { r.Bytes(9); }},
        {"Skip9", 9, [](fw::ArchiveReader& r) { r.Skip(9); }},
        {"Slice9", 9, [](fw::ArchiveReader& r) { r.Slice(9); }},
    };
    for (const Case& c : cases) {
        for (std::size_t have = 0; have < c.width; ++have) {
            fw::ArchiveReader r(std::vector<std::uint8_t>(have + 3, 0), "short.mod");
            r.Skip(3);
            try {
                c.read(r);
                ADD_FAILURE() << c.name << " read " << have << " bytes as " << c.width;
            } catch (const fw::ArchiveError& e) {
                EXPECT_EQ(e.GetCause(), fw::ArchiveError::EndOfFile) << c.name;
                EXPECT_EQ(e.Path(), "short.mod");
                EXPECT_NE(e.Message().find("short.mod"), std::string::npos) << e.Message();
            }
            EXPECT_EQ(r.Position(), 3u) << c.name;
        }
    }
}

TEST(ArchiveReader, CountsFromADamagedFileAreCheckedBeforeUse)
{
    fw::ArchiveReader r(std::vector<std::uint8_t>(100, 0));
    r.Skip(20);
    EXPECT_NO_THROW(r.CheckCount(10, 8));  // exactly the 80 bytes left
    EXPECT_THROW(r.CheckCount(11, 8), fw::ArchiveError);
    EXPECT_THROW(r.CheckCount(0xFFFFFFFFull, 4), fw::ArchiveError);
    // count * size would wrap around to a small number
    EXPECT_THROW(r.CheckCount(0x2000000000000001ull, 8), fw::ArchiveError);
    EXPECT_NO_THROW(r.CheckCount(80, 0));  // empty items still count a byte each
    EXPECT_THROW(r.CheckCount(81, 0), fw::ArchiveError);
    try {
        r.CheckCount(1000, 1);
    } catch (const fw::ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), fw::ArchiveError::BadFormat);
    }
    // A huge byte count from a file is refused before anything is allocated.
    EXPECT_THROW(r.Bytes(std::numeric_limits<std::size_t>::max()), fw::ArchiveError);
    EXPECT_THROW(r.Skip(std::numeric_limits<std::size_t>::max()), fw::ArchiveError);
}

TEST(ArchiveReader, SlicesAndCopiesReadTheSharedBytesEachFromItsOwnPlace)
{
    fw::ArchiveReader r(Golden(), "whole.mod");
    r.Skip(2);
    fw::ArchiveReader slice = r.Slice(6);  // U16, I16 and the low half of the U32
    EXPECT_EQ(r.Position(), 8u);
    EXPECT_EQ(r.U16(), 0x1234u);  // the parent goes on after the slice
    EXPECT_EQ(slice.Size(), 6u);
    EXPECT_EQ(slice.Name(), "whole.mod");
    EXPECT_EQ(slice.U16(), 0x1234u);
    fw::ArchiveReader copy = slice;  // a copy keeps the position it was taken at
    EXPECT_EQ(slice.I16(), 32767);
    EXPECT_EQ(copy.I16(), 32767);
    // A slice ends where its bytes end, not where the whole buffer does.
    EXPECT_THROW(slice.U32(), fw::ArchiveError);
    EXPECT_EQ(slice.Remaining(), 2u);
    fw::ArchiveReader inner = copy.Slice(2);
    EXPECT_EQ(inner.U16(), 0x5678u);
    EXPECT_TRUE(inner.AtEnd());
    // Seek counts from the slice's own start.
    slice.Seek(0);
    EXPECT_EQ(slice.U16(), 0x1234u);
    EXPECT_THROW(slice.Seek(7), fw::ArchiveError);
    // The slices live on after the reader they came from.
    fw::ArchiveReader tail = fw::ArchiveReader(Golden()).Slice(3);
    EXPECT_EQ(tail.U8(), 0xAB);
    EXPECT_EQ(tail.I8(), -2);
}

TEST(ArchiveReader, SeekStaysInsideTheData)
{
    fw::ArchiveReader r(std::vector<std::uint8_t>{1, 2, 3});
    r.Seek(3);
    EXPECT_TRUE(r.AtEnd());
    r.Seek(1);
    EXPECT_EQ(r.U8(), 2);
    EXPECT_THROW(r.Seek(4), fw::ArchiveError);
    EXPECT_EQ(r.Position(), 2u);
}

TEST(ArchiveReader, FromFileReadsAWholeFileAndReportsAMissingOne)
{
    fwtest::TempDir dir;
    fwtest::WriteBytes(dir.File("a.bin"), std::string("\x01\x02\x03\x04", 4));
    fw::ArchiveReader r = fw::ArchiveReader::FromFile(dir.File("a.bin"));
    EXPECT_EQ(r.Size(), 4u);
    EXPECT_EQ(r.U32(), 0x04030201u);
    EXPECT_EQ(r.Name(), dir.File("a.bin"));

    try {
        fw::ArchiveReader::FromFile(dir.File("missing.bin"));
        ADD_FAILURE();
    } catch (const fw::FileError& e) {
        EXPECT_EQ(e.GetCause(), fw::FileError::NotFound);
        EXPECT_NE(e.Message().find("missing.bin"), std::string::npos);
    }
    // A folder is not a file.
    EXPECT_THROW(fw::ArchiveReader::FromFile(dir.Path()), fw::FileError);
}

TEST(ArchiveWriter, PatchesOnlyWhatWasWritten)
{
    fw::ArchiveWriter w;
    w.Zeros(6);
    w.PatchU16(0, 0xBEEF);
    w.PatchU32(2, 0x01020304);
    EXPECT_EQ(w.Data(), (std::vector<std::uint8_t>{0xEF, 0xBE, 4, 3, 2, 1}));
    EXPECT_THROW(w.PatchU32(3, 0), fw::ArchiveError);
    EXPECT_THROW(w.PatchU16(std::numeric_limits<std::size_t>::max(), 0), fw::ArchiveError);
    EXPECT_EQ(w.Position(), 6u);
}

}  // namespace
