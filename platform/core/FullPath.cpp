/*
 * Turns a path into one absolute text form and decides whether two paths name one file.
 * MakeFullPath puts the folder, and if needed the current folder, in front of a relative path and
 * hands the joined text to NormalizeAbsolute, which expects a leading '/'. FullPathName falls back
 * to the given text when that fails, so IsSameFile can compare texts first and ask the file system
 * only when they differ.
 */
#include "platform/core/FullPath.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fw {

namespace {

// Longest path the platform accepts, without the terminator.
constexpr std::size_t kMaxPathChars = PATH_MAX - 1;

// Removes ".", ".." and empty components of an absolute path, as the file
// system would read them if no component were a symbolic link.
std::string NormalizeAbsolute(std::string_view path)
{
    // These are views into `path`, which must outlive them. For "/a/./b/../c" the list holds a and
    // b, loses b at "..", and ends as "/a/c".
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {  // each pass consumes one component
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    // No parts left means the root. A trailing '/' of the input survives, so "/a/b/" and "/a/b"
    // stay different texts.
    if (result.empty() || (path.back() == '/'))
        result += '/';
    return result;
}

}  // namespace

std::optional<std::string> CurrentFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return std::nullopt;
    std::string folder(buffer.data());
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::optional<std::string> MakeFullPath(std::string_view path, std::string_view folder)
{
    std::string full;
    if (!path.empty() && path.front() == '/') {
        full = path;
    } else {
        std::string prefix(folder);
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        if (prefix.empty() || prefix.front() != '/') {
            std::optional<std::string> current = CurrentFolder();
            if (!current)
                return std::nullopt;
            prefix = *current + prefix;
        }
        full = prefix;
        full += path;
    }
    std::string result = NormalizeAbsolute(full);
    // Checked after normalizing, so a long text full of ".." still passes when its shortened form
    // fits.
    if (result.size() > kMaxPathChars)
        return std::nullopt;
    return result;
}

std::string FullPathName(std::string_view path)
{
    if (path.empty())
        return {};
    return MakeFullPath(path).value_or(std::string(path));
}

bool IsSameFile(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return false;
    if (FullPathName(a) == FullPathName(b))
        return true;
    // stat follows every symbolic link, the last component's included.
    struct stat sa {}, sb {};
    if (stat(std::string(a).c_str(), &sa) != 0 || stat(std::string(b).c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace fw
