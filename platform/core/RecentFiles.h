// The recent-file list: the last files opened or saved, most recent first.
// Menu commands ID_FILE_MRU_FIRST + i open entry i.  Entries are full paths
// (FullPathName), one per file; full paths compare exactly.
// Stored in the profile section "Recent File List" as "File1".."File<n>".
#pragma once

#include <string>
#include <vector>

namespace fw {

class Profile;

class RecentFileList {
public:
    explicit RecentFileList(int capacity = 8) : m_capacity(capacity > 0 ? capacity : 1) {}

    // Puts the full path of `path` first; an entry of the same file moves up; the oldest falls
    // off beyond the capacity.  An empty path is ignored.
    void Add(const std::string& path);
    void Remove(int index);  // out of range: nothing
    void Clear() { m_paths.clear(); }
    int Size() const { return static_cast<int>(m_paths.size()); }
    int Capacity() const { return m_capacity; }
    // Empty when out of range.
    std::string Get(int index) const;
    const std::vector<std::string>& Paths() const { return m_paths; }
    // The menu text of entry `index`: "&1 name" (the file name, '&' doubled).
    std::string MenuText(int index) const;

    void Load(const Profile& profile, const std::string& section = "Recent File List");
    void Save(Profile& profile, const std::string& section = "Recent File List") const;

private:
    int m_capacity;
    std::vector<std::string> m_paths;
};

}  // namespace fw
