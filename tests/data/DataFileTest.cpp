// The property data file and the label clipboard record: golden bytes, round
// trips, and damaged files that must be refused cleanly.
#include "data/DataFile.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataTestSupport.h"

#include "data/PropertyStream.h"
#include "data/ScalarProps.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "support/LittleEndian.h"

namespace {

using namespace datatest;

// Takes the lists by const reference, so a test can write the same lists twice and compare the
// bytes. Take() hands over the finished bytes, and the writer ends with this call.
Bytes Write(int type, std::uint32_t stamp, const CLabelLists& lists)
{
    fw::ArchiveWriter ar;
    WriteDataFile(ar, type, stamp, lists);
    return ar.Take();
}

// With the default type of -1 the reader accepts a file without comparing its problem type to an
// expected one. Tests that pass 0 or more also get the type comparison and the typed check of the
// property items.
CDataFileHeader Read(const Bytes& bytes, CLabelLists& lists, int type = -1)
{
    fw::ArchiveReader ar(bytes, "test.dat");
    return ReadDataFile(ar, lists, type);
}

// Sums the three counts, so one number shows whether a refused read left a label behind or dropped
// one.
int TotalLabels(const CLabelLists& lists)
{
    return lists[0].GetCount() + lists[1].GetCount() + lists[2].GetCount();
}

using fwtest::PutI16;

}  // namespace

// Pins the header layout byte by byte. After the six characters of magic and version come the
// stamp at 6 and the type at 10. From 14 each list takes six bytes: a two-byte count and a
// four-byte offset. With no labels every offset points to the end of the header, 34.
TEST(DataFile, EmptyFileIs34BytesWithAllOffsets34)
{
    CLabelLists lists;
    // The four bytes of the stamp all differ, so a wrong byte order would show: 0x01020304 must
    // come out as 4, 3, 2, 1.
    const Bytes bytes = Write(2, 0x01020304, lists);
    const Bytes expected = {'E', 'D', ' ', '3', '0', '0', 4, 3, 2, 1, 2, 0, 0, 0,  //
                            0, 0, 34, 0, 0, 0, 0, 0, 34, 0, 0, 0, 0, 0, 34, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    CLabelLists back;
    const CDataFileHeader header = Read(bytes, back, 2);
    EXPECT_EQ(header.timeStamp, 0x01020304u);
    EXPECT_EQ(TotalLabels(back), 0);
}

// Reads a file that the writer did not produce, then writes it again. A mistake made alike in
// reader and writer would survive a plain round trip but not this one.
TEST(DataFile, GoldenFileReadsAndWritesBackByteForByte)
{
    const Bytes golden = ReadFileBytes(kGolden);
    // The tests that patch or cut the golden file count on its layout, so the size is asserted
    // before anything is read from it.
    ASSERT_EQ(golden.size(), 198u);
    CLabelLists lists;
    const CDataFileHeader header = Read(golden, lists, 1);
    EXPECT_EQ(header.timeStamp, 1700000000u);
    EXPECT_EQ(header.problemType, 1);
    ASSERT_EQ(lists[LabelBlock].GetCount(), 2);
    ASSERT_EQ(lists[LabelEdge].GetCount(), 1);
    EXPECT_EQ(lists[LabelVertex].GetCount(), 0);

    CBlockPropsMS air, iron;
    UnpackBlockPropsMS(*lists[LabelBlock].FindLabel("Air"), air);
    EXPECT_EQ(air.nux, 795774.7f);
    EXPECT_EQ(air.J, 1e6f);
    UnpackBlockPropsMS(*lists[LabelBlock].FindLabel("Iron"), iron);
    EXPECT_EQ(iron.nonlinear, 1);
    EXPECT_EQ(iron.curve.GetCount(), 2);
    EXPECT_EQ(iron.curve.m_fNominal, 500);
    EXPECT_DOUBLE_EQ(iron.curve.Evaluate(1), 500);
    EXPECT_EQ(iron.hcx, 1000);
    CEdgeProps edge;
    UnpackEdgeProps(*lists[LabelEdge].FindLabel("A=0"), edge);
    EXPECT_EQ(edge.mode, CEdgeProps::Value);

    // The stamp is passed in from the header that was read, because the file can only match byte
    // for byte when the stamp is the same.
    EXPECT_EQ(Write(1, header.timeStamp, lists), golden);
}

// Label i of each list gets i items, so streams of 0 to 4 items go through the file, the empty
// stream among them.
TEST(DataFile, RoundTripOfAllThreeLists)
{
    CLabelLists lists;
    for (int kind = 0; kind < 3; ++kind)
        for (int i = 0; i < 5; ++i) {
            std::string name = "L";
            name += std::to_string(kind);
            name += std::to_string(i);
            CLabelItem* label = lists[kind].AddLabel(name);
            for (int k = 0; k < i; ++k)
                AppendFloatItem(*label, static_cast<std::uint16_t>(200 + k), {1.0f * k, 2.0f});
        }
    // The edge list is left with 4 labels of 5. The iteration and the file must both pass over the
    // gap, and the order of the others must stay.
    lists[LabelEdge].DeleteLabel("L12");  // a hole in storage order
    const Bytes bytes = Write(6, 42, lists);
    CLabelLists back;
    Read(bytes, back, 6);
    for (int kind = 0; kind < 3; ++kind) {
        ASSERT_EQ(back[kind].GetCount(), lists[kind].GetCount());
        // The two lists are walked in step. The equal counts asserted above keep this iterator
        // from running past its end.
        auto a = lists[kind].begin();
        for (const CLabelItem* b : back[kind]) {
            EXPECT_EQ((*a)->Name(), b->Name());
            EXPECT_EQ(Bytes((*a)->Stream().begin(), (*a)->Stream().end()), Bytes(b->Stream().begin(), b->Stream().end()));
            EXPECT_EQ(b->GetKind(), kind);
            ++a;
        }
    }
    // The lists read back have no gap where L12 was, and still give the same bytes, so gaps in
    // storage leave no trace in the file.
    EXPECT_EQ(Write(6, 42, back), bytes);
}

// The golden file has type 1 and is read as type 0. The cause is checked as well as the exception
// class, since other damage raises the same class.
TEST(DataFile, FileOfAnotherTypeIsRefusedWithBadIndex)
{
    const Bytes golden = ReadFileBytes(kGolden);
    CLabelLists lists;
    lists[LabelEdge].AddLabel("old");
    try {
        Read(golden, lists, 0);
        FAIL() << "an electrostatics reader took a magnetostatics file";
    } catch (const fw::ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), fw::ArchiveError::BadIndex);
    }
    // A refused file changes nothing.
    EXPECT_EQ(TotalLabels(lists), 1);
    EXPECT_NE(lists[LabelEdge].FindLabel("old"), nullptr);
}

// Cuts the 198-byte file at each length from 0 to 197. The label put in beforehand shows that the
// lists are replaced only after the whole file has been accepted.
TEST(DataFile, EveryTruncationIsRefused)
{
    const Bytes golden = ReadFileBytes(kGolden);
    for (std::size_t n = 0; n < golden.size(); ++n) {
        CLabelLists lists;
        lists[0].AddLabel("old");
        const Bytes part(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(Read(part, lists, 1), fw::Exception) << n;
        // The caller's lists are as they were.
        EXPECT_EQ(TotalLabels(lists), 1) << n;
        EXPECT_NE(lists[0].FindLabel("old"), nullptr) << n;
    }
}

// Each case overwrites a few bytes in place, so the file keeps its 198 bytes and the refusal comes
// from the content, not from a missing tail. The last three cases keep Air's four-byte payload and
// change its code to a tag that needs more than one value.
TEST(DataFile, DamagedFilesAreRefused)
{
    const Bytes golden = ReadFileBytes(kGolden);
    // The field `at` is a byte offset into the golden file, and `bytes` replaces what stands
    // there. Two-byte fields are little endian: {0x00, 0x10} is a count of 4096, and {0x00, 0x80}
    // is a length of -32768.
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    // Offsets in the golden file: block count at 14, the first record (Air)
    // at 34: length 34-35, name 36-51, first item size 52-53, code 54-55;
    // Air's second item (tag 20, one value) at 64 with its code at 66; Iron's
    // record at 72, its curve item's point count at 94.
    const std::vector<Case> cases = {
        {"magic", 0, {'E', 'M'}},
        {"newer version", 2, {' ', '4'}},
        {"negative block count", 14, {0xFF, 0xFF}},
        {"block count beyond the file", 14, {0x00, 0x10}},
        {"record length below the name", 34, {15, 0}},
        {"negative record length", 34, {0x00, 0x80}},
        {"item size below its header", 52, {1, 0}},
        {"item size past the record", 52, {0x40, 0}},
        {"curve point count beyond the item", 94, {3, 0}},
        {"one value as coercive force", 66, {40, 0}},
        {"one value as material", 66, {0, 0}},
        {"one value as a curve", 66, {20, 0xC0}},
    };
    for (const Case& c : cases) {
        Bytes bad = golden;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
        CLabelLists lists;
        lists[LabelVertex].AddLabel("kept");
        EXPECT_THROW(Read(bad, lists, 1), fw::Exception) << c.what;
        EXPECT_EQ(TotalLabels(lists), 1) << c.what;
        EXPECT_NE(lists[LabelVertex].FindLabel("kept"), nullptr) << c.what;
    }
}

// The reader gets no expected type here, so the refusal must come from the type number itself. The
// types 3 and 7 are patched in at offset 10 of an otherwise good empty file.
TEST(DataFile, TypeWithoutDataDocumentsIsRefusedByAnUntypedReader)
{
    Bytes bytes = Write(1, 0, CLabelLists());
    PutI16(bytes, 10, 3);
    CLabelLists lists;
    EXPECT_THROW(Read(bytes, lists), fw::ArchiveError);
    PutI16(bytes, 10, 7);
    EXPECT_THROW(Read(bytes, lists), fw::ArchiveError);
}

TEST(DataFile, RandomDamageNeverCrashes)
{
    // Any damage is either read or refused with the program's exception;
    // the sanitizers watch the reads.
    const Bytes golden = ReadFileBytes(kGolden);
    // The fixed seed makes a failing trial repeat with the same standard library.
    std::mt19937 random(11);
    // Both ends of the range can be drawn, hence size() - 1. The golden file must not be empty
    // here, or the subtraction would wrap.
    std::uniform_int_distribution<std::size_t> at(0, golden.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes bad = golden;
        // Changes 1 to 4 bytes, going by the trial number. A byte may be hit twice or get its old
        // value back, so some trials read well.
        for (int k = 0; k < 1 + trial % 4; ++k)
            bad[at(random)] = static_cast<std::uint8_t>(byte(random));
        CLabelLists lists;
        try {
            Read(bad, lists, 1);
            // A damaged file that was accepted must still hold streams that pass the typed check,
            // so code that walks them later can count on their form.
            for (int kind = 0; kind < 3; ++kind)
                for (const CLabelItem* label : lists[kind])
                    EXPECT_EQ(CheckPropertyStream(label->Stream(), 1, kind), StreamFault::None);
        } catch (const fw::Exception&) {
            EXPECT_EQ(TotalLabels(lists), 0);
        }
    }
}

// The counts are signed 16-bit fields, so 32767 labels is the limit. The position of 0 after the
// refusal shows that the counts are checked before the first byte is written, which lets the same
// writer be used again.
TEST(DataFile, CountsThatDoNotFitTheirFieldsAreRefusedOnWrite)
{
    CLabelLists lists;
    for (int i = 0; i < 32768; ++i)
        lists[LabelVertex].AddLabel("v");
    fw::ArchiveWriter ar;
    EXPECT_THROW(WriteDataFile(ar, 0, 0, lists, "many.des"), fw::TextError);
    EXPECT_EQ(ar.Position(), 0u);
    // Deletes one of the many labels of this name, not all of them. The file then takes 34 + 32767
    // * 18 = 589840 bytes, each record being a two-byte length and a 16-byte name.
    lists[LabelVertex].DeleteLabel("v");
    WriteDataFile(ar, 0, 0, lists, "many.des");  // 32767 fit
    EXPECT_EQ(ar.Position(), 34u + 32767u * 18u);
}

// The record is a four-byte kind followed by a label record as in the file. Here that is 4 + 2 +
// 16 + 16 = 38 bytes, the last 16 being one item with a 4-byte header and three floats.
TEST(DataFile, ClipboardRecordRoundTripGetsAUniqueName)
{
    CLabelLists source;
    CLabelItem* label = source[LabelEdge].AddLabel("Ground");
    AppendFloatItem(*label, 100, {0, 0, 0});
    const Bytes record = MakeClipboardRecord(LabelEdge, *label);
    EXPECT_EQ(record.size(), 4u + 2 + 16 + 16);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 4), (Bytes{1, 0, 0, 0}));

    CLabelLists target;
    // The same name already stands in the target, so the pasted label has to be renamed while its
    // stream stays byte for byte the same.
    target[LabelEdge].AddLabel("Ground");
    const CLabelItem* pasted = ReadClipboardRecord(record, target, 0);
    EXPECT_EQ(pasted->Name(), "Ground (2)");
    EXPECT_EQ(pasted->GetKind(), LabelEdge);
    EXPECT_EQ(Bytes(pasted->Stream().begin(), pasted->Stream().end()), Bytes(label->Stream().begin(), label->Stream().end()));
}

// Covers the three stages of reading in turn: too few bytes for the kind, a kind outside 0 to 2,
// and a label record that is cut short.
TEST(DataFile, DamagedClipboardRecordsAreRefused)
{
    CLabelLists source;
    const Bytes good = MakeClipboardRecord(LabelBlock, *source[LabelBlock].AddLabel("x"));
    {
        CLabelLists target;
        EXPECT_THROW(ReadClipboardRecord(Bytes{0, 0, 0}, target, 0), fw::FileError);
    }
    for (std::uint8_t kind : {3, 0xFF}) {
        Bytes bad = good;
        bad[0] = kind;
        CLabelLists target;
        EXPECT_THROW(ReadClipboardRecord(bad, target, 0), fw::ArchiveError) << int(kind);
        EXPECT_EQ(TotalLabels(target), 0);
    }
    // Starts at 4 so that the kind is whole and the cut falls in the label record. The good record
    // has 22 bytes, so the cuts run from 4 to 21.
    for (std::size_t n = 4; n < good.size(); ++n) {
        CLabelLists target;
        EXPECT_THROW(ReadClipboardRecord(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), target, 0),
                     fw::Exception);
        EXPECT_EQ(TotalLabels(target), 0);
    }
}
