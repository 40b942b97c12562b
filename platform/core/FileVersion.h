// What a file held when the program last read or wrote it, so that a change
// made outside the program (another instance, a script, an editor) is seen
// before the old content is used again.
//
// A version keeps the file's path, its node, size and times as they stood,
// and a hash of the bytes.  The file counts as changed only when it holds
// other bytes: a file touched, copied back or rewritten with the same
// content has not changed.  The times answer quickly for a file that was
// already old when it was seen; any other file is read and hashed again
// (its times may not tell two writes in one clock tick apart).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fw {

class FileVersion {
public:
    // No file known: never changed.
    FileVersion() = default;
    // The file `path` holds `bytes`, just read from it or written to it;
    // its node and times are taken now.  (A write by someone else in between
    // changed the file less than a time stamp before it was seen, so such a
    // file is always compared by its bytes.)
    static FileVersion Of(const std::string& path, std::span<const std::uint8_t> bytes);
    // The file `path` as it stands now (read whole); nothing known when it
    // cannot be read.
    static FileVersion Current(const std::string& path);

    bool IsKnown() const { return m_known; }
    const std::string& Path() const { return m_path; }
    // Whether the file now holds other bytes than this version.  False when
    // nothing is known, and when the file is missing or cannot be read: such
    // a file has messages of its own where it is used.
    bool HasChanged() const;

private:
    struct Stat {
        std::uint64_t dev = 0, ino = 0, size = 0;
        std::int64_t mtimeNs = 0, ctimeNs = 0;
        bool operator==(const Stat&) const = default;
    };
    static bool StatOf(const std::string& path, Stat& out);

    bool m_known = false;
    std::string m_path;
    Stat m_stat;
    std::int64_t m_seenNs = 0;  // when the times were taken (real time)
    std::uint64_t m_hash = 0;
};

}  // namespace fw
