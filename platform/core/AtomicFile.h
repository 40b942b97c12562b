// Saving that never loses a file: the bytes go to a temporary file in the
// target's folder, are flushed, and the temporary is renamed over the target.
// A failure leaves the old file as it was and throws FileError.  Only a
// regular file is replaced (through a symbolic link too): a target that is a
// device, a FIFO or a socket is refused with FileError(NotRegular), a folder
// with FileError(BadPath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fw {

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The same save for a file too large to hold in memory: the bytes are
// streamed (buffered) into the temporary file, and Commit renames it over
// the target.  A writer destroyed without Commit, or one whose write failed,
// removes its temporary and leaves the target as it was.  Every failure
// throws FileError for the target's path.
//
//   fw::AtomicFileWriter out(path);
//   out.Write(data, size);    // as often as needed
//   out.Commit();
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(const void* data, std::size_t size);
    void Commit();

private:
    void Flush();
    void WriteAll(const std::uint8_t* bytes, std::size_t size);
    [[noreturn]] void Fail(int err);

    std::string m_path;    // as the caller named it (for messages)
    std::string m_target;  // the file really replaced (a link's target)
    std::string m_folder;
    std::string m_temp;
    int m_fd = -1;
    std::vector<std::uint8_t> m_buffer;
};

// The file-creation mask the process started with (learned once, never set).
mode_t ProcessUmask();

}  // namespace fw
