// A private copy of a data document's label lists for a solve.
//
// When a solve starts, the interface thread takes a snapshot of each data
// document of the problem (CDataDoc::TakeSnapshot); the solving thread reads
// only the snapshot, so the user may go on editing (or close) the document.
// A snapshot is immutable once made: any number of threads may read it, and
// it lives as long as someone holds the shared pointer.
//
//   std::shared_ptr<const CDataSnapshot> data = doc.TakeSnapshot();
//   ... on the worker:
//   const CLabelItem* label = data->FindLabel(LabelBlock, name);
//   for (PackedListIterator it(*label); it; it.Next()) ...
//
// A solving thread that needs a data file no open document holds reads it
// from disk into a snapshot with ReadDataSnapshot.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/DataFile.h"

class CDataDoc;

class CDataSnapshot {
public:
    // A deep copy of the document's lists, with its type, path and stamp.
    explicit CDataSnapshot(const CDataDoc& doc);
    // Filled by ReadDataSnapshot.
    CDataSnapshot(int problemType, std::string path);

    int GetProblemType() const { return m_nProblemType; }
    const std::string& GetPathName() const { return m_path; }
    std::uint32_t GetTimeStamp() const { return m_tTimeStamp; }
    const CLabelList& GetLabelList(int kind) const { return m_lists[kind]; }
    // The label of that name (byte for byte) in the list of `kind`; null when
    // none or the kind is out of range.
    const CLabelItem* FindLabel(int kind, std::string_view name) const;

private:
    friend std::shared_ptr<const CDataSnapshot> ReadDataSnapshot(const std::string& path, int problemType);

    int m_nProblemType;
    std::string m_path;
    std::uint32_t m_tTimeStamp = 0;
    CLabelLists m_lists;
};

// Reads the data file at `path` (of `problemType`) into a snapshot; the file,
// archive and memory errors of the reader pass to the caller.
std::shared_ptr<const CDataSnapshot> ReadDataSnapshot(const std::string& path, int problemType);

// Looks a label up in the data snapshot and then in the library snapshot
// (either may be null), as every solver and results loader resolves labels.
const CLabelItem* FindLabelIn(const CDataSnapshot* data, const CDataSnapshot* library, int kind,
                              std::string_view name);
