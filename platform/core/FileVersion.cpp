#include "platform/core/FileVersion.h"

#include <ctime>
#include <functional>
#include <string_view>

#include <sys/stat.h>

#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/FullPath.h"

namespace fw {

namespace {

// Two seconds: the coarsest time stamps of the file systems a user may keep
// problems on.  A file whose last change lies closer than this to the moment
// it was seen may have been written again within the same time stamp.
constexpr std::int64_t kStampResolutionNs = 2'000'000'000;

std::int64_t Nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t NowNs()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

std::uint64_t HashOf(std::span<const std::uint8_t> bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return std::hash<std::string_view>{}(text);
}

}  // namespace

bool FileVersion::StatOf(const std::string& path, Stat& out)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return false;
    out = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
           static_cast<std::uint64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
    return true;
}

FileVersion FileVersion::Of(const std::string& path, std::span<const std::uint8_t> bytes)
{
    FileVersion v;
    v.m_seenNs = NowNs();
    if (!StatOf(path, v.m_stat))
        return {};
    v.m_known = true;
    v.m_path = FullPathName(path);  // the current folder may change meanwhile
    v.m_hash = HashOf(bytes);
    return v;
}

FileVersion FileVersion::Current(const std::string& path)
{
    try {
        const ArchiveReader file = ArchiveReader::FromFile(path);
        return Of(path, file.Data());
    } catch (const Exception&) {
        return {};
    }
}

bool FileVersion::HasChanged() const
{
    if (!m_known)
        return false;
    Stat now;
    if (!StatOf(m_path, now))
        return false;
    if (now == m_stat && now.ctimeNs + kStampResolutionNs <= m_seenNs)
        return false;
    const FileVersion current = Current(m_path);
    return current.m_known && current.m_hash != m_hash;
}

}  // namespace fw
