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
    // One entry per file: another spelling of it (a link) goes too.
    std::erase_if(m_paths, [&](const std::string& entry) { return IsSameFile(entry, path); });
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

namespace {

// Characters (code points) of UTF-8 text: continuation bytes do not count.
std::size_t CharCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string AbbreviatedPath(std::string_view path, std::string_view currentFolder, int maxChars)
{
    const std::size_t nameStart = path.rfind('/') + 1;  // 0 without a '/'
    const std::string_view name = path.substr(nameStart);
    if (!currentFolder.empty() && path.substr(0, nameStart) == currentFolder)
        return std::string(name);
    const std::size_t width = maxChars > 0 ? static_cast<std::size_t>(maxChars) : 0;
    if (CharCount(path) <= width)
        return std::string(path);

    // The head is the root and the first folder ("/home/"); the folders
    // between it and the name are the ones that may go.
    const std::size_t firstEnd = path.find('/', !path.empty() && path.front() == '/' ? 1 : 0);
    if (firstEnd == std::string_view::npos || firstEnd + 1 >= nameStart)
        return std::string(name);  // no folder to leave out
    std::string head(path.substr(0, firstEnd + 1));
    head += ".../";
    std::size_t tailStart = nameStart;
    std::size_t chars = CharCount(head) + CharCount(name);
    if (chars > width)
        return std::string(name);
    // Folders join from the last one back while they fit; at least one
    // stays out, or the whole path would have fitted.
    while (tailStart > firstEnd + 1) {
        const std::size_t folderStart = path.rfind('/', tailStart - 2) + 1;
        const std::size_t more = CharCount(path.substr(folderStart, tailStart - folderStart));
        if (chars + more > width)
            break;
        chars += more;
        tailStart = folderStart;
    }
    return head + std::string(path.substr(tailStart));
}

std::string RecentFileList::MenuText(int index) const
{
    return MenuText(index, CurrentFolder().value_or(std::string()));
}

std::string RecentFileList::MenuText(int index, std::string_view currentFolder) const
{
    std::string path = Get(index);
    if (path.empty())
        return {};
    std::string escaped;
    for (char c : AbbreviatedPath(path, currentFolder, kMenuChars)) {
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
