// Label lists, label records and the property item stream walker.
#include "data/LabelList.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataTestSupport.h"
#include "data/PropertyStream.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/ScriptedUi.h"

namespace {

using namespace datatest;

// Returns the names in storage order, so a comparison with a fixed vector checks the place of each
// label as well as its name.
std::vector<std::string> Names(const CLabelList& list)
{
    std::vector<std::string> names;
    for (const CLabelItem* label : list)
        names.emplace_back(label->Name());
    return names;
}

// Gives the bytes of one label record as they stand in a file: a two-byte length, the 16-byte name
// field and the property stream.
Bytes Record(const CLabelItem& label)
{
    fw::ArchiveWriter ar;
    label.WriteLabel(ar);
    return ar.Take();
}

}  // namespace

// Besides case, the length must agree: neither a prefix of a stored name nor the name with a
// trailing blank is a match.
TEST(LabelList, FindLabelComparesBytesWithCase)
{
    CLabelList list(LabelBlock);
    list.AddLabel("Iron");
    list.AddLabel("Air");
    EXPECT_EQ(list.FindLabel("iron"), nullptr);
    ASSERT_NE(list.FindLabel("Iron"), nullptr);
    EXPECT_EQ(list.FindLabel("Iron")->GetKind(), LabelBlock);
    EXPECT_EQ(list.FindLabel("Iro"), nullptr);
    EXPECT_EQ(list.FindLabel("Iron "), nullptr);
}

// AddLabel accepts a name that is already there, so a caller that needs unique names must call
// MakeUniqueLabelName afterwards.
TEST(LabelList, DuplicateNamesFindTheFirstInStorageOrder)
{
    CLabelList list(LabelEdge);
    CLabelItem* first = list.AddLabel("A");
    list.AddLabel("A");
    EXPECT_EQ(list.FindLabel("A"), first);
}

// Deleting "b" leaves a gap in the middle, and "d" goes into it instead of to the end. The order
// of the labels is therefore not the order in which they were added.
TEST(LabelList, NewLabelTakesTheFirstFreePlace)
{
    CLabelList list(LabelVertex);
    list.AddLabel("a");
    list.AddLabel("b");
    list.AddLabel("c");
    list.DeleteLabel("b");
    list.DeleteLabel("nothing");  // unknown names change nothing
    list.AddLabel("d");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "d", "c"}));
    EXPECT_EQ(list.GetCount(), 3);
}

// A name of exactly 16 bytes fills its field and leaves no room for a zero byte. The reader must
// stop at 16 bytes, because a search for the terminator would run on into the stream or past the
// record.
TEST(LabelList, SixteenByteNameIsWrittenWithoutTerminatorAndReadBackWhole)
{
    CLabelList list(LabelBlock);
    const CLabelItem* label = list.AddLabel("ABCDEFGHIJKLMNOP");
    const Bytes record = Record(*label);
    ASSERT_EQ(record.size(), 18u);
    EXPECT_EQ(record[0], 16);
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(std::string(record.begin() + 2, record.end()), "ABCDEFGHIJKLMNOP");

    CLabelList other(LabelBlock);
    fw::ArchiveReader ar(record);
    const CLabelItem* read = other.ReadLabel(ar);
    EXPECT_EQ(read->Name(), "ABCDEFGHIJKLMNOP");
    EXPECT_FALSE(read->HasProperties());
    // A label without properties has no stream at all, so GetStream() returns null here and code
    // that uses it must be ready for that.
    EXPECT_EQ(read->GetStream(), nullptr);
    EXPECT_TRUE(ar.AtEnd());
}

// The length field counts the name and the stream but not its own two bytes. The nine letters are
// filled up with seven zeros to make 16, so the record has 18 bytes.
TEST(LabelList, LabelWithoutPropertiesIsARecordOfLength16)
{
    CLabelList list(LabelEdge);
    const Bytes record = Record(*list.AddLabel("Dirichlet"));
    const Bytes expected = {16, 0, 'D', 'i', 'r', 'i', 'c', 'h', 'l', 'e', 't', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(record, expected);
}

TEST(LabelList, RecordWithStreamRoundTrips)
{
    CLabelList list(LabelVertex);
    CLabelItem* label = list.AddLabel("q");
    const float value = 2.5f;
    label->AppendPropertyItem(&value, 210, 4);
    const Bytes record = Record(*label);
    // The length is 24: 16 for the name and 8 for the item, which has a 4-byte header and one
    // float. 2.5f is 0x40200000, stored with the low byte first.
    EXPECT_EQ(record, Concat({{24, 0, 'q'}, Bytes(15, 0), Item(210, {0, 0, 0x20, 0x40})}));

    CLabelList other(LabelVertex);
    fw::ArchiveReader ar(record);
    const CLabelItem* read = other.ReadLabel(ar);
    EXPECT_EQ(Bytes(read->Stream().begin(), read->Stream().end()), Item(210, {0, 0, 0x20, 0x40}));
    EXPECT_EQ(read->GetKind(), LabelVertex);
}

// Each record breaks one rule of the format, and the count after the exception shows that no
// half-read label stays in the list. The cases go from the length field through the name to the
// items and the curve payload.
TEST(LabelList, DamagedRecordsAreRefusedAndAddNothing)
{
    struct Case {
        const char* what;
        Bytes record;
    };
    // The full name field lets the later cases reach the stream. Their length is 16 plus the size
    // of the stream: the fragment case has 16 + 4 + 2 = 22, and the first curve case 16 + 4 + 18 =
    // 38.
    const Bytes name16(16, 'x');
    const std::vector<Case> cases = {
        {"one byte", {16}},
        {"length below the name", Concat({{15, 0}, name16})},
        {"negative length", Concat({{0xFF, 0xFF}, name16})},
        {"name cut short", {16, 0, 'a', 'b'}},
        {"stream cut short", Concat({{24, 0}, name16, {2, 0, 200, 0}})},
        {"item size below its header", Concat({{20, 0}, name16, Item(200, {}, 1)})},
        {"item beyond the stream", Concat({{24, 0}, name16, Item(200, {1, 2, 3, 4}, 8)})},
        {"fragment after the last item", Concat({{22, 0}, name16, Item(140, {}), {1, 2}})},
        {"curve count beyond the payload", Concat({{38, 0}, name16, Item(0xC000, Concat({{1, 0}, Bytes(16, 0)}))})},
        {"curve payload below its header", Concat({{24, 0}, name16, Item(0xC000, {0, 0, 0, 0})})},
    };
    for (const Case& c : cases) {
        CLabelList list(LabelBlock);
        fw::ArchiveReader ar(c.record);
        EXPECT_THROW(list.ReadLabel(ar), fw::Exception) << c.what;
        EXPECT_EQ(list.GetCount(), 0) << c.what;
    }
}

// Reads the same bytes twice, with a problem type and without. Tag 100 needs 12 bytes of payload
// here and has 4, which only the typed read can tell.
TEST(LabelList, TypedReadRefusesItemsShorterThanTheirTag)
{
    // Tag 100 of an electrostatic edge holds three floats.
    const Bytes record = Concat({{24, 0, 'e'}, Bytes(15, 0), Item(100, {1, 2, 3, 4})});
    {
        CLabelList list(LabelEdge);
        fw::ArchiveReader ar(record);
        EXPECT_THROW(list.ReadLabel(ar, 0), fw::ArchiveError);
    }
    {
        // Without a type only the chaining of the items is checked.
        CLabelList list(LabelEdge);
        fw::ArchiveReader ar(record);
        EXPECT_NE(list.ReadLabel(ar), nullptr);
    }
}

// The item is already in the list when its name is made unique, so the search must not count the
// item itself as a duplicate. A name that is free stays as it is.
TEST(LabelList, MakeUniqueLabelName)
{
    struct Case {
        std::vector<std::string> others;
        std::string name;
        std::string expected;
    };
    // A number in brackets after a blank or a tab is taken off, and counting starts again at 2, so
    // "x (12)" becomes "x (3)" when "x (2)" is taken. Without the blank the bracket belongs to the
    // name. The base is cut so that the whole fits in 16 bytes: 12 letters and " (2)".
    const std::vector<Case> cases = {
        {{"Air"}, "Iron", "Iron"},
        {{"Iron (7)"}, "Iron (7)", "Iron (2)"},
        {{"Iron(7)"}, "Iron(7)", "Iron(7) (2)"},
        {{"ABCDEFGHIJKLMNOP"}, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL (2)"},
        {{"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL (2)"}, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL (3)"},
        {{"New Label", "New Label (2)"}, "New Label", "New Label (3)"},
        {{"A\t(4)", "A"}, "A\t(4)", "A (2)"},
        {{"x (12)", "x (2)"}, "x (12)", "x (3)"},
        {{")"}, ")", ") (2)"},
        // Shortened at a character boundary: a 2-byte and a 3-byte UTF-8
        // character across the cut at byte 12 go whole.
        {{"ABCDEFGHIJK\u00e4xyz"}, "ABCDEFGHIJK\u00e4xyz", "ABCDEFGHIJK (2)"},
        {{"ABCDEFGHIJ\u20acxyz"}, "ABCDEFGHIJ\u20acxyz", "ABCDEFGHIJ (2)"},
        {{"ABCDEFGHIJ\u00e4xyzw"}, "ABCDEFGHIJ\u00e4xyzw", "ABCDEFGHIJ\u00e4 (2)"},
    };
    for (const Case& c : cases) {
        CLabelList list(LabelBlock);
        // The cases list the other labels only. The renamed one is added after them, so a name
        // that stands in both places occurs twice in the list.
        for (const std::string& other : c.others)
            list.AddLabel(other);
        CLabelItem* item = list.AddLabel(c.name);
        list.MakeUniqueLabelName(item);
        EXPECT_EQ(item->Name(), c.expected) << c.name;
        // The limit counts bytes, not characters, which matters for the cases with letters outside
        // ASCII.
        EXPECT_LE(item->Name().size(), 16u);
    }
}

// The suffix grows with the number and the base must shrink with it: 12 letters before " (2)", 11
// before " (10)" and 10 before " (100)". With a fixed base the longer numbers would be cut off,
// and the search could meet the same name again and again.
TEST(LabelList, MakeUniqueLabelNameTerminatesForManyCopies)
{
    CLabelList list(LabelBlock);
    for (int i = 0; i < 300; ++i)
        list.MakeUniqueLabelName(list.AddLabel("ABCDEFGHIJKLMNOP"));
    std::vector<std::string> names = Names(list);
    // std::unique compares neighbours only, so the names must be sorted for it to find every
    // duplicate.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    // The first copy keeps its full name and the second gets 2, so the 300th gets 300. Ten letters
    // and the six bytes of " (300)" make 16.
    EXPECT_EQ(list.FindLabel("ABCDEFGHIJ (300)") != nullptr, true);
}

// Renaming a label to its own name is refused like any other name in use. Both attempts show a
// message and throw, and the list stays as it was.
TEST(LabelList, RenameOntoAnExistingNameIsRefusedWithMessage101)
{
    // The scripted user interface collects the messages, so the test can read their text and flags
    // without a window.
    auto& ui = fw::InstallScriptedUi();
    CLabelList list(LabelBlock);
    list.AddLabel("A");
    list.AddLabel("B");
    EXPECT_THROW(list.RenameLabelInList("A", "A"), fw::UserError);
    EXPECT_THROW(list.RenameLabelInList("A", "B"), fw::UserError);
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0].text, "Cannot rename: 'A' already exists. Specify a different name.");
    EXPECT_EQ(ui.Messages()[0].flags & fw::MbIconError, fw::MbIconError);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B"}));

    // A successful rename keeps the label in its place in the list; it is not removed and added
    // again.
    list.RenameLabelInList("A", "C");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"C", "B"}));
}

// The two ways in report differently. AddLabel throws a TextError and shows nothing, while
// RenameLabelInList shows a message and throws a UserError, so the count of messages is 1 after
// both.
TEST(LabelList, NamesLongerThan16BytesAreRefusedNotCut)
{
    auto& ui = fw::InstallScriptedUi();
    CLabelList list(LabelBlock);
    EXPECT_THROW(list.AddLabel("ABCDEFGHIJKLMNOPQ"), fw::TextError);
    EXPECT_EQ(list.GetCount(), 0);
    // 16 bytes of UTF-8 (8 two-byte letters) fit; 17 do not.
    EXPECT_NE(list.AddLabel("\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"), nullptr);
    list.AddLabel("A");
    EXPECT_THROW(list.RenameLabelInList("A", "0123456789abcdefg"), fw::UserError);
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(list.FindLabel("A"), nullptr);
}

// The size field counts the two bytes of the code but not itself, so an item without payload has
// the size 2 and takes 4 bytes. The payload pointer may be null when the length is 0.
TEST(LabelList, AppendPropertyItemWithEmptyPayloadAddsFourBytes)
{
    CLabelList list(LabelEdge);
    CLabelItem* label = list.AddLabel("float");
    EXPECT_EQ(label->AppendPropertyItem(nullptr, 140, 0), 4u);
    EXPECT_EQ(Bytes(label->Stream().begin(), label->Stream().end()), (Bytes{2, 0, 140, 0}));
}

// The record length is a signed 16-bit field and includes the 16 bytes of the name, which leaves
// 32751 bytes for the stream. The check must come before the append, as the comparison with the
// earlier stream shows.
TEST(LabelList, ItemsAndStreamsThatOverflowTheirFieldsAreRefused)
{
    CLabelList list(LabelBlock);
    CLabelItem* label = list.AddLabel("big");
    const Bytes payload(20000, 0);
    label->AppendPropertyItem(payload.data(), 30, payload.size());
    const Bytes before(label->Stream().begin(), label->Stream().end());
    // A second such item would make the record length pass 32767.
    EXPECT_THROW(label->AppendPropertyItem(payload.data(), 30, payload.size()), fw::TextError);
    EXPECT_EQ(Bytes(label->Stream().begin(), label->Stream().end()), before);
    // The largest stream still fits: record length exactly 32767.
    const std::size_t rest = CLabelItem::kMaxStreamBytes - label->GetStreamSize() - kItemHeaderBytes;
    label->AppendPropertyItem(payload.data(), 30, rest);
    EXPECT_EQ(label->GetStreamSize(), CLabelItem::kMaxStreamBytes);
    const Bytes record = Record(*label);
    EXPECT_EQ(record[0] | (record[1] << 8), 32767);
    // With the stream full, not even an item without payload can be added, since its header alone
    // needs 4 bytes.
    EXPECT_THROW(label->AppendPropertyItem(nullptr, 140, 0), fw::TextError);
}

// Changes the source after copying: one label loses its stream and the other is deleted. Shared
// labels or streams would make the copy change with it.
TEST(LabelList, CopyFromIsDeepAndKeepsOrder)
{
    CLabelList list(LabelVertex);
    list.AddLabel("one");
    CLabelItem* two = list.AddLabel("two");
    const float v = 1;
    two->AppendPropertyItem(&v, 200, 4);
    CLabelList copy(LabelVertex);
    copy.CopyFrom(list);
    two->ClearStream();
    list.DeleteLabel("one");
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(copy.FindLabel("two")->GetStreamSize(), 8u);
}

// --- the walker ------------------------------------------------------------------

TEST(PackedListIterator, WalksToAnItemThatEndsExactlyAtTheStreamEnd)
{
    // The first payload holds the floats 1 and 2, low byte first. The items take 12, 4 and 8
    // bytes.
    const Bytes stream = Concat({Item(0, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}), Item(140, {}), Item(20, {1, 2, 3, 4})});
    std::vector<int> tags;
    std::vector<std::size_t> sizes;
    PackedListIterator it(stream);
    for (; it; it.Next()) {
        tags.push_back(it.Tag());
        sizes.push_back(it.PayloadSize());
    }
    EXPECT_EQ(tags, (std::vector<int>{0, 140, 20}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{8, 0, 4}));
    EXPECT_FALSE(it.Damaged());
    EXPECT_EQ(CheckPropertyStream(stream), StreamFault::None);

    float v[2] = {};
    PackedListIterator first(stream);
    ASSERT_TRUE(first.ReadFloats(v, 2));
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_FALSE(first.ReadFloats(v, 3));  // beyond the payload
}

// The tag is the low byte of the code: 0x82 is 130 and 0x14 is 20. Bit 15 marks an item that
// depends on the solution, and on its own it does not make the item a curve.
TEST(PackedListIterator, CodeBitsAndTag)
{
    const Bytes stream = Item(0x8082, {});
    PackedListIterator it(stream);
    ASSERT_TRUE(it);
    EXPECT_EQ(it.Tag(), 130);
    EXPECT_TRUE(it.DependsOnSolution());
    EXPECT_FALSE(it.IsCurve());
    const Bytes reserved = Item(0x3F14, {});  // bits 8-13 are ignored
    EXPECT_EQ(PackedListIterator(reserved).Tag(), 20);
}

// A null pointer with length 0, a default iterator and a label without a stream all give a walk
// that ends at once, so callers need no test of their own before the loop.
TEST(PackedListIterator, EmptyStreamHasNoItems)
{
    EXPECT_FALSE(PackedListIterator(nullptr, 0));
    EXPECT_FALSE(PackedListIterator());
    CLabelList list(LabelBlock);
    EXPECT_FALSE(PackedListIterator(*list.AddLabel("none")));
}

// The walk hands out the whole items before the damage and then ends just as a good one does. Only
// Damaged() tells the two apart, so code that must not miss items has to ask it after the loop.
TEST(PackedListIterator, DamagedStreamsEndTheWalkWithoutReadingOutside)
{
    struct Case {
        const char* what;
        Bytes stream;
        int whole;  // items before the damage
        StreamFault fault;
    };
    // The size is signed, so 0xFFFF is -1 and falls under the smallest size of 2. In the case past
    // the end, the size of 6 asks for 8 bytes with the size field, and the stream has 6.
    const std::vector<Case> cases = {
        {"three bytes", {4, 0, 20}, 0, StreamFault::Truncated},
        {"size 1", Item(20, {}, 1), 0, StreamFault::ItemTooSmall},
        {"size 0 after an item", Concat({Item(140, {}), Item(20, {}, 0)}), 1, StreamFault::ItemTooSmall},
        {"negative size", Item(20, {}, 0xFFFF), 0, StreamFault::ItemTooSmall},
        {"size past the end", Item(20, {1, 2}, 6), 0, StreamFault::Truncated},
        {"one byte left", Concat({Item(140, {}), {7}}), 1, StreamFault::Truncated},
    };
    for (const Case& c : cases) {
        PackedListIterator it(c.stream);
        int n = 0;
        for (; it; it.Next())
            ++n;
        EXPECT_EQ(n, c.whole) << c.what;
        EXPECT_TRUE(it.Damaged()) << c.what;
        EXPECT_EQ(CheckPropertyStream(c.stream), c.fault) << c.what;
    }
}

TEST(PackedListIterator, EveryTruncationOfAGoodStreamIsCaught)
{
    CLabelList list(LabelBlock);
    CLabelItem* label = list.AddLabel("m");
    const float v[2] = {1, 2};
    label->AppendPropertyItem(v, 0, 8);
    label->AppendPropertyItem(nullptr, 140, 0);
    label->AppendPropertyItem(v, 20, 4);
    const Bytes stream(label->Stream().begin(), label->Stream().end());
    // Cuts at item boundaries leave whole streams; all others are damaged.
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        const Bytes part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        // A cut at a boundary cannot be noticed in the stream itself. Only the length field of the
        // record reveals that items are gone.
        const bool boundary = cut == 12 || cut == 16;
        EXPECT_EQ(CheckPropertyStream(part) == StreamFault::None, boundary) << cut;
    }
}
