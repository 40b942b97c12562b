// The recent-file list: the last files opened or saved, most recent first.
// Menu commands ID_FILE_MRU_FIRST + i open entry i.  Entries are full paths
// (FullPathName), one per file (IsSameFile).
// Stored in the profile section "Recent File List" as "File1".."File<n>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fw {

class Profile;

// How a menu names the file `path` (a full path) so that files of one name
// in different folders can be told apart: the file name alone when the file
// lies in `currentFolder` itself (a folder ending in '/'; empty when unknown);
// otherwise the path, which, when it has more than `maxChars` characters
// (code points, not bytes), loses folders from its middle: the root and the
// first folder stay, then "...", then as many of the last folders as fit, and
// the name ("/home/.../projects/coax/coax.pbm").  When not even the first
// folder, "..." and the name fit, the name alone.  Only whole folders go;
// the name is never cut.
std::string AbbreviatedPath(std::string_view path, std::string_view currentFolder, int maxChars);

class RecentFileList {
public:
    explicit RecentFileList(int capacity = 8) : m_capacity(capacity > 0 ? capacity : 1) {}

    // Puts the full path of `path` first; an entry of the same file (under any
    // spelling: IsSameFile) gives way to it; the oldest falls off beyond the
    // capacity.  An empty path is ignored.
    void Add(const std::string& path);
    void Remove(int index);  // out of range: nothing
    void Clear() { m_paths.clear(); }
    int Size() const { return static_cast<int>(m_paths.size()); }
    int Capacity() const { return m_capacity; }
    // Empty when out of range.
    std::string Get(int index) const;
    const std::vector<std::string>& Paths() const { return m_paths; }
    // The longest text, in characters, with which a menu shows a path whole.
    static constexpr int kMenuChars = 50;
    // The menu text of entry `index`: "&1 " and the entry as AbbreviatedPath
    // shows it in the current folder, at most kMenuChars long, with '&'
    // doubled.  Empty when out of range.
    std::string MenuText(int index) const;
    // The same with `currentFolder` (ending in '/') taken as the current folder.
    std::string MenuText(int index, std::string_view currentFolder) const;

    void Load(const Profile& profile, const std::string& section = "Recent File List");
    void Save(Profile& profile, const std::string& section = "Recent File List") const;

private:
    int m_capacity;
    std::vector<std::string> m_paths;
};

}  // namespace fw
