/*
 * Builds label copies from an open document or straight from a data file, and finds labels in them
 * by kind and name.
 */
#include "data/DataSnapshot.h"

#include "data/DataDoc.h"
#include "platform/core/Archive.h"

CDataSnapshot::CDataSnapshot(const CDataDoc& doc)
    : m_nProblemType(doc.GetProblemType()), m_path(doc.GetPathName()), m_tTimeStamp(doc.GetTimeStamp())
{
    m_lists.CopyFrom(doc.GetLabelLists());
}

CDataSnapshot::CDataSnapshot(int problemType, std::string path) : m_nProblemType(problemType), m_path(std::move(path))
{
}

const CLabelItem* CDataSnapshot::FindLabel(int kind, std::string_view name) const
{
    return IsValidLabelKind(kind) ? m_lists[kind].FindLabel(name) : nullptr;
}

std::shared_ptr<const CDataSnapshot> ReadDataSnapshot(const std::string& path, int problemType)
{
    // Stays non-const only while it is filled here. If reading throws, the unfinished snapshot is
    // dropped and the caller gets none.
    auto snapshot = std::make_shared<CDataSnapshot>(problemType, path);
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(path);
    snapshot->m_tTimeStamp = ReadDataFile(ar, snapshot->m_lists, problemType).timeStamp;
    return snapshot;
}

const CLabelItem* FindLabelIn(const CDataSnapshot* data, const CDataSnapshot* library, int kind,
                              std::string_view name)
{
    // A label in the data file hides one of the same name in the library, even when it has no
    // properties.
    if (data)
        if (const CLabelItem* label = data->FindLabel(kind, name))
            return label;
    return library ? library->FindLabel(kind, name) : nullptr;
}
