// The labels of a property data document: one CLabelList per label kind, each
// holding CLabelItem records in an element pool.  A label has a name of at
// most 16 bytes (UTF-8, compared byte by byte, case-sensitive) and its
// properties as a property item stream (PropertyStream.h).
//
//   CLabelList blocks(LabelBlock);
//   CLabelItem* iron = blocks.AddLabel("Iron");
//   PackBlockPropsMS(*iron, record);              // fills the stream
//   for (CLabelItem* label : blocks) ...          // storage order
//   const CLabelItem* found = blocks.FindLabel("Iron");
//
// Lists keep no order of their own: walks and files follow the pool's storage
// order, so a new label lands in the first free place.  The list owns its
// items and each item owns its stream.
//
// The label record (data file and clipboard):
//   int16  record length = 16 + stream size
//   16     name bytes, zero-filled (a 16-byte name has no terminator)
//   ...    the property item stream
//
// Lists and streams are plain memory without locks, changed on the interface
// thread only; a solve reads a deep copy (DataSnapshot.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/LabelKind.h"
#include "foundation/ItemPool.h"

namespace fw {
class ArchiveReader;
class ArchiveWriter;
}  // namespace fw

class CLabelItem {
public:
    // Longest name in bytes: the label record's name field.
    static constexpr std::size_t kMaxNameBytes = 16;
    // Longest stream: the record length (16 + stream size) is an int16.
    static constexpr std::size_t kMaxStreamBytes = 32767 - kMaxNameBytes;
    // Bytes of the record before the stream.
    static constexpr std::size_t kRecordHeaderBytes = 2 + kMaxNameBytes;

    int GetKind() const { return m_nKind; }
    const char* GetName() const { return m_szName; }
    std::string_view Name() const { return m_szName; }

    std::size_t GetStreamSize() const { return static_cast<std::size_t>(m_nStreamSize); }
    const std::uint8_t* GetStream() const { return m_pStream; }
    std::span<const std::uint8_t> Stream() const { return {m_pStream, GetStreamSize()}; }
    bool HasProperties() const { return m_nStreamSize != 0; }

    // Writers replace the properties as a whole: ClearStream, then one
    // AppendPropertyItem per item in the order of the type's tag table.
    void ClearStream();
    // Appends one item (item size, code word, payload) and answers the new
    // stream size.  An item or stream that would not fit its int16 fields is
    // refused with a message (fw::TextError) and the stream stays as it was;
    // so does exhausted memory (fw::MemoryError).
    std::size_t AppendPropertyItem(const void* payload, std::uint16_t code, std::size_t payloadLength);
    // Replaces the stream with a copy of `bytes` (no check of its items).
    void SetStream(std::span<const std::uint8_t> bytes);

    // Writes the label record.
    void WriteLabel(fw::ArchiveWriter& ar) const;
    // Bytes of the label record.
    std::size_t RecordBytes() const { return kRecordHeaderBytes + GetStreamSize(); }

private:
    friend class CLabelList;

    // Pool element layout: the first word keeps bit 0 clear while used.
    [[maybe_unused]] std::uint32_t m_nReserved;
    std::int32_t m_nKind;
    char m_szName[20];  // up to 16 bytes and a terminating zero
    std::int32_t m_nStreamSize;
    std::uint8_t* m_pStream;  // malloc'ed block of m_nStreamSize bytes, null when 0
};

class CLabelList {
public:
    explicit CLabelList(LabelKind kind);
    // Frees every stream and the pool.
    ~CLabelList();
    CLabelList(const CLabelList&) = delete;
    CLabelList& operator=(const CLabelList&) = delete;

    LabelKind GetKind() const { return m_nKind; }
    int GetCount() const { return m_pool.GetCount(); }

    // The first label in storage order whose name equals `name` byte for
    // byte; null when none.  The lookup of every reader of labels.
    CLabelItem* FindLabel(std::string_view name);
    const CLabelItem* FindLabel(std::string_view name) const;

    // Adds a label with a copy of `stream` (may be empty); does not check
    // whether the name exists.  A name longer than 16 bytes is refused with a
    // message (fw::TextError) and nothing is added.
    CLabelItem* AddLabel(std::string_view name, std::span<const std::uint8_t> stream = {});
    // Deletes the label and its stream; a name the list does not hold changes nothing.
    void DeleteLabel(std::string_view name);
    // Renames the label named `oldName`.  When a label named `newName` exists
    // (the label itself included) it shows message 101 and throws
    // fw::UserError; a new name longer than 16 bytes is refused the same way
    // with its own message.  Nothing changes on refusal.
    void RenameLabelInList(std::string_view oldName, std::string_view newName);
    // Gives `item` (a label of this list) a name no other label has: its own
    // name when free, else the name with " (2)", " (3)", ... in place of a
    // trailing number in brackets, shortened so the whole stays within 16 bytes.
    void MakeUniqueLabelName(CLabelItem* item);

    // Reads one label record and adds it.  The record must be whole and its
    // stream's items must chain to its end; with a problem type (>= 0) the
    // items of the type's tags must hold their payloads.  A damaged record
    // throws fw::ArchiveError and adds nothing.
    CLabelItem* ReadLabel(fw::ArchiveReader& ar, int problemType = -1);

    // Removes every label.
    void RemoveAll();
    // Makes this list a deep copy of `other` (same kind expected), labels in
    // other's storage order.
    void CopyFrom(const CLabelList& other);

    // Storage-order walk: for (CLabelItem* label : list).  Deleting the
    // current label during the walk is allowed.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = CLabelItem*;
        using difference_type = std::ptrdiff_t;
        using pointer = CLabelItem**;
        using reference = CLabelItem*;

        Iterator() = default;
        explicit Iterator(const CItemPool& pool) { m_pCurrent = static_cast<CLabelItem*>(m_cursor.First(pool)); }
        CLabelItem* operator*() const { return m_pCurrent; }
        Iterator& operator++()
        {
            m_pCurrent = static_cast<CLabelItem*>(m_cursor.Next());
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_pCurrent == other.m_pCurrent; }

    private:
        CItemPoolCursor m_cursor;
        CLabelItem* m_pCurrent = nullptr;
    };
    Iterator begin() const { return Iterator(m_pool); }
    Iterator end() const { return Iterator(); }

private:
    void FreeItem(CLabelItem* item);

    CItemPool m_pool;
    LabelKind m_nKind;
};

// Rewrites a label's properties as a whole: the constructor empties the
// stream; when an exception leaves the scope (memory, an item too long) the
// old stream is put back, so a failed pack never leaves half a stream.
//
//   CStreamRewrite rewrite(label);
//   AppendFloatItem(label, ...);  ...
class CStreamRewrite {
public:
    explicit CStreamRewrite(CLabelItem& label);
    ~CStreamRewrite();
    CStreamRewrite(const CStreamRewrite&) = delete;
    CStreamRewrite& operator=(const CStreamRewrite&) = delete;

private:
    CLabelItem& m_label;
    std::vector<std::uint8_t> m_old;
    int m_nExceptions;
};

// Refuses a name that does not fit a label (more than 16 bytes) with the
// program's message (fw::TextError).
void CheckLabelName(std::string_view name);
