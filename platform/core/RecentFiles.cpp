#include "platform/core/RecentFiles.h"

#include <algorithm>

#include "platform/core/BinaryFile.h"
#include "platform/core/FullPath.h"
#include "platform/core/Profile.h"

namespace fw {

void RecentFileList::Add(const std::string& given)
{
    const std::string path = FullPathName(given);
    if (path.empty())
        return;
    auto it = std::find(m_paths.begin(), m_paths.end(), path);
    if (it != m_paths.end())
        m_paths.erase(it);
    m_paths.insert(m_paths.begin(), path);
    if (static_cast<int>(m_paths.size()) > m_capacity)
        m_paths.resize(static_cast<std::size_t>(m_capacity));
}

void RecentFileList::Remove(int index)
{
    if (index >= 0 && index < Size())
        m_paths.erase(m_paths.begin() + index);
}

std::string RecentFileList::Get(int index) const
{
    return index >= 0 && index < Size() ? m_paths[static_cast<std::size_t>(index)] : std::string();
}

std::string RecentFileList::MenuText(int index) const
{
    std::string path = Get(index);
    if (path.empty())
        return {};
    std::string escaped;
    for (char c : FileNameOf(path)) {
        if (c == '&')
            escaped += '&';  // a literal '&', not a mnemonic
        escaped += c;
    }
    int number = index + 1;
    std::string text = number < 10 ? "&" : "";
    text += std::to_string(number);
    text += ' ';
    text += escaped;
    return text;
}

void RecentFileList::Load(const Profile& profile, const std::string& section)
{
    m_paths.clear();
    for (int i = 1; i <= m_capacity; ++i) {
        // An entry that is not a full path names a file in a folder nobody
        // knows any more (the one some earlier run started in): it is left out.
        const std::string stored = profile.GetString(section, "File" + std::to_string(i));
        if (stored.empty() || stored.front() != '/')
            continue;
        const std::string path = FullPathName(stored);
        if (std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(path);
    }
}

void RecentFileList::Save(Profile& profile, const std::string& section) const
{
    for (int i = 1; i <= m_capacity; ++i) {
        std::string key = "File" + std::to_string(i);
        if (i <= Size())
            profile.WriteString(section, key, m_paths[static_cast<std::size_t>(i - 1)]);
        else
            profile.RemoveKey(section, key);
    }
}

}  // namespace fw
