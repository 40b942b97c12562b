/*
 * Implements the list's storage and the editing of its labels. A record sits in a pool element
 * while its stream is a separate malloc block, so adding a label makes two allocations and
 * removing one undoes both. Reading and copying create their labels through AddLabel, and deletion
 * goes through FreeItem. Streams are replaced whole or grown item by item, and CStreamRewrite puts
 * the old one back when packing fails. AddLabel does not look for duplicates, so callers that need
 * unique names check with FindLabel or call MakeUniqueLabelName.
 */
#include "data/LabelList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "data/PropertyStream.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "resources/ids/StringsData.h"

namespace {

// A heap copy of `bytes` (null for none); fw::MemoryError when memory runs out.
std::uint8_t* CopyBlock(std::span<const std::uint8_t> bytes)
{
    // malloc(0) may return null, which would look like exhausted memory; an empty stream is held
    // as a null pointer.
    if (bytes.empty())
        return nullptr;
    auto* p = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
    if (!p)
        throw fw::MemoryError();
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// Does not check the length: callers keep `name` within 16 bytes. `name` must not view the field
// itself, because the field is zeroed before the copy. The zeros supply both the terminator and
// the fill bytes that WriteLabel writes.
void SetNameField(char (&field)[20], std::string_view name)
{
    std::memset(field, 0, sizeof field);
    if (!name.empty())
        std::memcpy(field, name.data(), name.size());
}

// A fixed ASCII set, so the answer does not depend on the locale and is defined for the negative
// chars of UTF-8 bytes.
bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void CheckLabelName(std::string_view name)
{
    // Counts bytes, not characters: nine two-byte letters make 18 bytes and are refused, while
    // exactly 16 bytes pass.
    if (name.size() > CLabelItem::kMaxNameBytes)
        throw fw::TextError(fw::FormatId(IDS_LABEL_NAME_TOO_LONG, {std::string(name)}));
}

// --- CLabelItem ---------------------------------------------------------------

void CLabelItem::ClearStream()
{
    std::free(m_pStream);
    m_pStream = nullptr;
    m_nStreamSize = 0;
}

std::size_t CLabelItem::AppendPropertyItem(const void* payload, std::uint16_t code, std::size_t payloadLength)
{
    const std::size_t oldSize = GetStreamSize();
    // The payload is tested first, so a huge length cannot wrap the sum in the second test.
    if (payloadLength > kMaxItemPayload || oldSize + payloadLength + kItemHeaderBytes > kMaxStreamBytes)
        throw fw::TextError(fw::FormatId(IDS_LABEL_STREAM_TOO_LONG, {fw::PrintableText(GetName())}));
    const std::size_t newSize = oldSize + payloadLength + kItemHeaderBytes;
    // With no stream yet, realloc of null acts as malloc. The block may move, so `payload` must
    // not point into this label's own stream, and pointers from GetStream are stale afterwards.
    auto* grown = static_cast<std::uint8_t*>(std::realloc(m_pStream, newSize));
    if (!grown)
        throw fw::MemoryError();  // the old block is still valid and unchanged
    std::uint8_t* p = grown + oldSize;
    // The size word counts the code word and the payload but not itself: a 4-byte payload stores
    // 6.
    StoreU16(p, static_cast<std::uint16_t>(payloadLength + 2));
    StoreU16(p + 2, code);
    if (payloadLength)
        std::memcpy(p + kItemHeaderBytes, payload, payloadLength);
    m_pStream = grown;
    m_nStreamSize = static_cast<std::int32_t>(newSize);
    return newSize;
}

void CLabelItem::SetStream(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > kMaxStreamBytes)
        throw fw::TextError(fw::FormatId(IDS_LABEL_STREAM_TOO_LONG, {fw::PrintableText(GetName())}));
    // Copying before freeing leaves the old stream intact when memory runs out, and lets `bytes`
    // view this label's own stream.
    std::uint8_t* copy = CopyBlock(bytes);
    std::free(m_pStream);
    m_pStream = copy;
    m_nStreamSize = static_cast<std::int32_t>(bytes.size());
}

void CLabelItem::WriteLabel(fw::ArchiveWriter& ar) const
{
    // Streams are kept within kMaxStreamBytes by every way they are filled;
    // refuse here as well rather than write a wrapped length.
    if (GetStreamSize() > kMaxStreamBytes)
        throw fw::TextError(fw::FormatId(IDS_LABEL_STREAM_TOO_LONG, {fw::PrintableText(GetName())}));
    // The length leaves out its own two bytes: a 10-byte stream writes 26, and an empty one writes
    // 16.
    ar.I16(static_cast<std::int16_t>(GetStreamSize() + kMaxNameBytes));
    ar.Bytes(m_szName, kMaxNameBytes);
    if (m_nStreamSize)
        ar.Bytes(m_pStream, GetStreamSize());
}

// --- CStreamRewrite -----------------------------------------------------------

CStreamRewrite::CStreamRewrite(CLabelItem& label)
    : m_label(label), m_old(label.Stream().begin(), label.Stream().end()), m_nExceptions(std::uncaught_exceptions())
{
    // Runs after m_old holds its copy; if that copy throws, the label has not been touched.
    label.ClearStream();
}

CStreamRewrite::~CStreamRewrite()
{
    // Compares counts rather than testing for any exception, so a rewrite started while another
    // exception is already unwinding still keeps its result when it succeeds.
    if (std::uncaught_exceptions() > m_nExceptions) {
        try {
            // SetStream can throw, and an exception leaving a destructor would end the program.
            m_label.SetStream(m_old);
        } catch (...) {
            // Out of memory while unwinding: the label keeps what was packed so far.
        }
    }
}

// --- CLabelList ---------------------------------------------------------------

CLabelList::CLabelList(LabelKind kind) : m_pool(sizeof(CLabelItem)), m_nKind(kind) {}

CLabelList::~CLabelList()
{
    // Must run while the pool still exists: the elements hold the only pointers to their streams.
    RemoveAll();
}

CLabelItem* CLabelList::FindLabel(std::string_view name)
{
    for (CLabelItem* item : *this)
        if (item->Name() == name)
            return item;
    return nullptr;
}

const CLabelItem* CLabelList::FindLabel(std::string_view name) const
{
    // The cast is sound because the lookup changes nothing in the list.
    return const_cast<CLabelList*>(this)->FindLabel(name);
}

CLabelItem* CLabelList::AddLabel(std::string_view name, std::span<const std::uint8_t> stream)
{
    CheckLabelName(name);
    if (stream.size() > CLabelItem::kMaxStreamBytes)
        throw fw::TextError(fw::FormatId(IDS_LABEL_STREAM_TOO_LONG, {fw::PrintableText(name)}));
    // The stream is copied before a pool element is taken, so a failed copy leaves the pool as it
    // was; if Alloc fails instead, the copy is freed.
    std::uint8_t* block = CopyBlock(stream);
    void* element;
    try {
        element = m_pool.Alloc();
    } catch (...) {
        std::free(block);
        throw;
    }
    // The empty braces zero all members, which also clears bit 0 of the first word, as a used pool
    // element requires.
    auto* item = new (element) CLabelItem{};
    item->m_nKind = m_nKind;
    SetNameField(item->m_szName, name);
    item->m_nStreamSize = static_cast<std::int32_t>(stream.size());
    item->m_pStream = block;
    return item;
}

void CLabelList::FreeItem(CLabelItem* item)
{
    // The stream goes first, since the element belongs to the pool after Free.
    item->ClearStream();
    m_pool.Free(item);
}

void CLabelList::DeleteLabel(std::string_view name)
{
    // Where names are duplicated, this deletes just the first in storage order.
    if (CLabelItem* item = FindLabel(name))
        FreeItem(item);
}

void CLabelList::RenameLabelInList(std::string_view oldName, std::string_view newName)
{
    if (newName.size() > CLabelItem::kMaxNameBytes) {
        fw::ShowMessage(fw::FormatId(IDS_LABEL_NAME_TOO_LONG, {std::string(newName)}), fw::MbOk | fw::MbIconError);
        throw fw::UserError();
    }
    if (FindLabel(newName)) {
        fw::ShowMessage(fw::FormatId(IDS_RENAME_LABEL_EXISTS, {std::string(newName)}), fw::MbOk | fw::MbIconError);
        throw fw::UserError();
    }
    // An unknown old name changes nothing, but the checks of the new name have run by then and may
    // already have refused it.
    if (CLabelItem* item = FindLabel(oldName))
        SetNameField(item->m_szName, newName);
}

// Tests a candidate at the top of each pass and builds the next one below. With "Steel (2)" and
// "Steel (3)" held by other labels, an item named "Steel (2)" is cut to "Steel", tries "Steel
// (2)", then "Steel (3)", and ends as "Steel (4)".
void CLabelList::MakeUniqueLabelName(CLabelItem* item)
{
    std::string base(item->Name());
    // Blank the item so that it does not find itself.
    SetNameField(item->m_szName, {});
    // Distinct n give distinct names, so at most GetCount() + 1 tries are needed.
    const int maxTries = GetCount() + 2;
    for (int n = 2; n <= maxTries + 1; ++n) {
        if (!FindLabel(base)) {
            SetNameField(item->m_szName, base);
            return;
        }
        // Remove a trailing " (digits)".
        if (!base.empty() && base.back() == ')') {
            // Scans left over the digits. The bracket must follow white space, so "A(2)" keeps its
            // ending and becomes "A(2) (2)"; "A ()" is cut to "A" although it has no digits.
            std::size_t i = base.size() - 1;
            while (i > 0 && base[i - 1] >= '0' && base[i - 1] <= '9')
                --i;
            // base[i - 1] is the character reached left of the digits.
            if (i >= 2 && base[i - 1] == '(' && IsWhiteSpace(base[i - 2]))
                base.resize(i - 2);
        }
        const std::string suffix = " (" + std::to_string(n) + ")";
        // Leaves room for the suffix: " (2)" keeps up to 12 bytes of the base, " (10)" up to 11.
        std::size_t at = std::min(base.size(), CLabelItem::kMaxNameBytes - suffix.size());
        // Cut at a character boundary: never between the bytes of a UTF-8 character.
        while (at > 0 && at < base.size() && (static_cast<unsigned char>(base[at]) & 0xC0) == 0x80)
            --at;
        base.resize(at);
        base += suffix;
    }
    // Not reachable: one of GetCount() + 1 distinct names is free.
    SetNameField(item->m_szName, base.substr(0, CLabelItem::kMaxNameBytes));
}

CLabelItem* CLabelList::ReadLabel(fw::ArchiveReader& ar, int problemType)
{
    const int length = ar.I16();
    // Also refuses negative lengths, so the subtraction below cannot wrap to a huge size.
    if (length < static_cast<int>(CLabelItem::kMaxNameBytes))
        ar.Fail(fw::ArchiveError::BadFormat);
    char field[CLabelItem::kMaxNameBytes];
    ar.Bytes(field, sizeof field);
    const std::size_t streamSize = static_cast<std::size_t>(length) - CLabelItem::kMaxNameBytes;
    const std::vector<std::uint8_t> stream = ar.Bytes(streamSize);
    // Checked before AddLabel, so a refused record never reaches the list.
    if (CheckPropertyStream(stream, problemType, m_nKind) != StreamFault::None)
        ar.Fail(fw::ArchiveError::BadFormat);
    // The name ends at its first zero byte or after 16 bytes.
    const std::size_t nameLength = static_cast<std::size_t>(std::find(field, field + sizeof field, '\0') - field);
    return AddLabel(std::string_view(field, nameLength), stream);
}

void CLabelList::RemoveAll()
{
    for (CLabelItem* item : *this)
        FreeItem(item);
    // The pool is reset after the walk because the streams can be reached only through its
    // elements.
    m_pool.Reset();
    m_pool.Compact();
}

void CLabelList::CopyFrom(const CLabelList& other)
{
    // Without this test, RemoveAll would empty the source before it is copied.
    if (&other == this)
        return;
    RemoveAll();
    // The copies take this list's kind. The old labels are already gone, so if memory runs out
    // here the list holds the labels copied so far.
    for (CLabelItem* item : other)
        AddLabel(item->Name(), item->Stream());
}
