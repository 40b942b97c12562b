// The property data file (.des .dms .dht .dcf .dsa .dhe) and the label
// clipboard record, apart from the document so that tools, tests and solving
// threads can read them.
//
// File layout (little-endian):
//   0   "ED" " 300"                          signature
//   6   int32  time stamp (seconds, read as unsigned)
//   10  int16  problem type
//   12  int16  0, not read
//   14  int16  number of block labels    16  int32 offset of the first block record
//   20  int16  number of edge labels     22  int32 offset of the first edge record
//   26  int16  number of vertex labels   28  int32 offset of the first vertex record
//   32  int16  0, not read
//   34  the label records (LabelList.h) of the block, edge and vertex lists
// The offsets are written as the position where each list's first record
// would begin (also for an empty list) and are not used when reading: the
// lists follow one another.  A file without labels is 34 bytes long.
//
// Clipboard record: int32 label kind, then one label record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/LabelList.h"

namespace fw {
class ArchiveReader;
class ArchiveWriter;
}  // namespace fw

inline constexpr char kDataFileMagic[] = "ED";
inline constexpr char kDataFileVersion[] = " 300";
inline constexpr std::size_t kDataHeaderOffset = 6;
inline constexpr std::size_t kDataHeaderBytes = 28;
inline constexpr std::size_t kDataFileMinBytes = kDataHeaderOffset + kDataHeaderBytes;  // 34

// The three label lists of a data document, indexed by LabelKind.
class CLabelLists {
public:
    CLabelLists();
    CLabelList& operator[](int kind) { return *m_lists.at(static_cast<std::size_t>(kind)); }
    const CLabelList& operator[](int kind) const { return *m_lists.at(static_cast<std::size_t>(kind)); }
    void RemoveAll();
    // Deep copy of every list.
    void CopyFrom(const CLabelLists& other);
    // Exchanges the contents with `other` (used to read into scratch lists
    // and keep them only when the whole file was read).
    void Swap(CLabelLists& other);

private:
    std::array<std::unique_ptr<CLabelList>, kLabelKindCount> m_lists;
};

struct CDataFileHeader {
    std::uint32_t timeStamp = 0;
    int problemType = 0;
    int counts[kLabelKindCount] = {};
    std::int32_t offsets[kLabelKindCount] = {};
};

// Reads a data file from the archive's current position; on success `lists`
// hold its labels (and nothing they held before).  With expectedType >= 0 a
// file of another problem type is refused with fw::ArchiveError(BadIndex).
// A short, damaged or foreign file throws (file, archive errors) and leaves
// `lists` as they were.
CDataFileHeader ReadDataFile(fw::ArchiveReader& ar, CLabelLists& lists, int expectedType = -1);

// Writes the whole file.  Counts and offsets that do not fit their fields are
// refused with a message naming `path` (fw::TextError) before anything is written.
void WriteDataFile(fw::ArchiveWriter& ar, int problemType, std::uint32_t timeStamp, const CLabelLists& lists,
                   const std::string& path = {});

// The clipboard record of a label: its kind, then its label record.
std::vector<std::uint8_t> MakeClipboardRecord(int kind, const CLabelItem& label);
// Reads a clipboard record into the list of the kind it names and gives the
// label a name unique in that list.  A record shorter than its kind throws
// fw::FileError(EndOfFile); a truncated label record fw::ArchiveError
// (EndOfFile); a kind outside 0..2 or a damaged stream fw::ArchiveError
// (BadFormat); nothing is added then.
CLabelItem* ReadClipboardRecord(std::span<const std::uint8_t> record, CLabelLists& lists, int problemType);
