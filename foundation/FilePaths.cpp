/*
 * Splits, joins and rebases '/'-separated path strings, and finds a file whose written name
 * differs from the one on disk only in letter case. SplitPath is the base: MergePath fills the
 * gaps of one split path from another, and the absolute and relative conversions take their base
 * file's folder from it. Only ResolveFileNameCase and its two helpers look up files and folders on
 * disk, and they give the path back unchanged when the search fails.
 */
#include "foundation/FilePaths.h"

#include <filesystem>
#include <system_error>

#include "platform/core/AsciiCase.h"
#include "platform/core/FullPath.h"

namespace {

// Entries looked at in one folder when matching a name's letter case; a
// folder this large is treated as if it held no match.
constexpr std::size_t kMaxFolderEntries = 1u << 20;

bool Exists(const std::string& path)
{
    // The status is that of a link itself, so a link whose target is missing still counts as
    // existing.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The single entry of `folder` whose name equals `name` ignoring ASCII case;
// nullopt when there is none, several, or the folder cannot be listed.
std::optional<std::string> UniqueCaseMatch(const std::string& folder, std::string_view name)
{
    std::error_code ec;
    // An empty folder is the start of a relative path; an iterator on an empty name would fail.
    std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, ec);
    if (ec)
        return std::nullopt;
    std::optional<std::string> match;
    std::size_t seen = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec || ++seen > kMaxFolderEntries)
            return std::nullopt;
        std::string entry = it->path().filename().string();
        if (fw::EqualsIgnoringAsciiCase(entry, name)) {
            if (match)
                return std::nullopt;  // ambiguous: Model.mod and model.MOD
            match = std::move(entry);
        }
    }
    // A failed increment leaves the end iterator and stops the loop, so without this check a match
    // from a partly read folder would pass as unique.
    if (ec)
        return std::nullopt;
    return match;
}

}  // namespace

CPathParts SplitPath(std::string_view path)
{
    CPathParts parts;
    const std::size_t slash = path.rfind('/');
    const std::size_t restStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.directory = path.substr(0, restStart);
    const std::string_view rest = path.substr(restStart);
    // Only the part after the last '/' is searched, so "a.b/beam" has no extension. A leading dot
    // counts: ".res" gives an empty name and extension ".res", which lets MergePath fill in the
    // name.
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, dot);
        if (dot + 1 < rest.size())
            parts.extension = rest.substr(dot);
    }
    return parts;
}

std::string MergePath(std::string_view path, std::string_view defaults, std::string_view flags)
{
    CPathParts parts = SplitPath(path);
    const CPathParts fill = SplitPath(defaults);
    for (const char flag : flags) {
        if (flag == 'p' && parts.directory.empty())
            parts.directory = fill.directory;
        else if (flag == 'n' && parts.name.empty())
            parts.name = fill.name;
        else if (flag == 'e' && parts.extension.empty())
            parts.extension = fill.extension;
    }
    return parts.directory + parts.name + parts.extension;
}

std::optional<std::string> MakeAbsolutePath(std::string_view path, std::string_view baseFile)
{
    return fw::MakeFullPath(path, SplitPath(baseFile).directory);
}

std::string MakeRelativePath(std::string_view path, std::string_view baseFile)
{
    if (path.find('/') == std::string_view::npos)
        return std::string(path);  // a bare name is relative already
    std::string folder;
    if (baseFile.empty()) {
        std::optional<std::string> current = fw::CurrentFolder();
        if (!current)
            return std::string(path);
        folder = std::move(*current);
    } else {
        // The trailing '/' kept here stops "/p/" from matching "/pq/a.mod".
        folder = SplitPath(baseFile).directory;
    }
    // A path equal to the folder itself would leave nothing: keep it whole.
    if (path.size() > folder.size() && path.substr(0, folder.size()) == folder)
        return std::string(path.substr(folder.size()));
    return std::string(path);
}

std::string ResolveFileNameCase(const std::string& path)
{
    if (path.empty() || Exists(path))
        return path;
    // Holds the part already found on disk. For "Sub/A.MOD" with sub/a.mod on disk it grows from
    // "" to "sub/" to "sub/a.mod".
    std::string resolved = path.front() == '/' ? "/" : "";
    std::size_t pos = 0;
    while (pos < path.size()) {  // each pass consumes one component
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part = std::string_view(path).substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        std::string candidate = resolved + std::string(part);
        if (!Exists(candidate)) {
            std::optional<std::string> match = UniqueCaseMatch(resolved, part);
            if (!match)
                return path;
            candidate = resolved + *match;
        }
        resolved = std::move(candidate);
        if (end < path.size())
            resolved += '/';
    }
    // A trailing '/' after a plain file passes the loop but fails here.
    return Exists(resolved) ? resolved : path;
}
