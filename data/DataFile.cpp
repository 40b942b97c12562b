/*
 * Converts label lists to and from the data file, and a single label to and from a clipboard
 * record. Reading fills scratch lists and swaps them in as the last step, while writing measures
 * and checks all lists in a first pass and emits bytes only in a second. The records carry no kind
 * of their own in the file, so both directions depend on the same block, edge, vertex order and on
 * the counts in the header.
 */
#include "data/DataFile.h"

#include <limits>

#include "foundation/FileSignature.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/StringsData.h"

// --- CLabelLists ---------------------------------------------------------------

CLabelLists::CLabelLists()
{
    // Each slot gets its list here, because operator[] dereferences the slot without a null test.
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        m_lists[static_cast<std::size_t>(kind)] = std::make_unique<CLabelList>(static_cast<LabelKind>(kind));
}

void CLabelLists::RemoveAll()
{
    for (auto& list : m_lists)
        list->RemoveAll();
}

void CLabelLists::CopyFrom(const CLabelLists& other)
{
    // Copying into a local first means that a failure halfway leaves this object as it was. The
    // previous lists go away with the local.
    CLabelLists copy;
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        copy[kind].CopyFrom(other[kind]);
    Swap(copy);
}

void CLabelLists::Swap(CLabelLists& other)
{
    // Only the pointers change hands, so no label is copied. A CLabelList reference taken earlier
    // now belongs to the other object and dies with it if that is a scratch object.
    m_lists.swap(other.m_lists);
}

// --- the data file ----------------------------------------------------------------

CDataFileHeader ReadDataFile(fw::ArchiveReader& ar, CLabelLists& lists, int expectedType)
{
    // Everything is read into scratch lists first: a damaged file changes nothing.
    CFileSignature signature(kDataFileMagic, kDataFileVersion);
    ReadFileSignature(ar, signature);

    CDataFileHeader header;
    header.timeStamp = ar.U32();
    header.problemType = ar.I16();
    ar.I16();
    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        header.counts[kind] = ar.I16();
        header.offsets[kind] = ar.I32();
    }
    ar.I16();

    // With expectedType 1 only a file of type 1 passes; with -1 any type that has data documents
    // does. The test has to come before the labels, since ReadLabel is given this type.
    if (expectedType >= 0 ? header.problemType != expectedType : !HasDataDocuments(header.problemType))
        ar.Fail(fw::ArchiveError::BadIndex);
    std::uint64_t total = 0;
    for (int count : header.counts) {
        // Tested before the addition, because the unsigned cast would turn -1 into a huge total.
        if (count < 0)
            ar.Fail(fw::ArchiveError::BadFormat);
        total += static_cast<std::uint64_t>(count);
    }
    // Every record holds at least its length and name.
    ar.CheckCount(total, CLabelItem::kRecordHeaderBytes);

    CLabelLists read;
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        for (int i = 0; i < header.counts[kind]; ++i)
            read[kind].ReadLabel(ar, header.problemType);
    // From here `read` owns the caller's previous lists and destroys them on return, so references
    // into those lists must not be used afterwards.
    lists.Swap(read);
    return header;
}

void WriteDataFile(fw::ArchiveWriter& ar, int problemType, std::uint32_t timeStamp, const CLabelLists& lists,
                   const std::string& path)
{
    // Check every field before writing anything.
    std::int32_t offsets[kLabelKindCount];
    // Positions count from the start of the signature. With two block records of 20 bytes each and
    // no edge labels, the block offset is 34 and the edge and vertex offsets are both 74.
    std::uint64_t position = kDataFileMinBytes;
    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        if (lists[kind].GetCount() > std::numeric_limits<std::int16_t>::max())
            throw fw::TextError(fw::FormatId(IDS_DATA_TOO_MANY_LABELS, {path}));
        // The cast cannot overflow: the position starts at 34 and was checked against the int32
        // limit at the end of the previous kind.
        offsets[kind] = static_cast<std::int32_t>(position);
        for (const CLabelItem* label : lists[kind]) {
            if (label->GetStreamSize() > CLabelItem::kMaxStreamBytes)
                throw fw::TextError(fw::FormatId(IDS_LABEL_STREAM_TOO_LONG, {fw::PrintableText(label->GetName())}));
            position += label->RecordBytes();
        }
        if (position > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            throw fw::TextError(fw::FormatId(IDS_DATA_TOO_MANY_LABELS, {path}));
    }

    WriteFileSignature(ar, CFileSignature(kDataFileMagic, kDataFileVersion));
    ar.U32(timeStamp);
    ar.I16(static_cast<std::int16_t>(problemType));
    ar.I16(0);
    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        ar.I16(static_cast<std::int16_t>(lists[kind].GetCount()));
        ar.I32(offsets[kind]);
    }
    ar.I16(0);
    // The records must follow in the order of the counts above, as the reader assigns them to
    // lists by count alone.
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        for (const CLabelItem* label : lists[kind])
            label->WriteLabel(ar);
}

// --- the clipboard record ---------------------------------------------------------

std::vector<std::uint8_t> MakeClipboardRecord(int kind, const CLabelItem& label)
{
    fw::ArchiveWriter ar;
    // The kind goes first so that the reader can pick the list before it reads the label. The
    // problem type is not stored; the reader gets it as an argument.
    ar.I32(kind);
    label.WriteLabel(ar);
    return ar.Take();
}

CLabelItem* ReadClipboardRecord(std::span<const std::uint8_t> record, CLabelLists& lists, int problemType)
{
    if (record.size() < 4)
        throw fw::FileError(fw::FileError::EndOfFile, {}, -1);
    fw::ArchiveReader ar(std::vector<std::uint8_t>(record.begin(), record.end()));
    const int kind = ar.I32();
    // This program never puts another kind on the clipboard; refuse it like damage.
    if (!IsValidLabelKind(kind))
        ar.Fail(fw::ArchiveError::BadFormat);
    CLabelList& list = lists[kind];
    CLabelItem* label = list.ReadLabel(ar, problemType);
    // ReadLabel has already added the label under its stored name, so a label pasted into the list
    // it was copied from shares its name with the original until this call.
    list.MakeUniqueLabelName(label);
    return label;
}
