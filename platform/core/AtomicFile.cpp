#include "platform/core/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"

namespace fw {

namespace {

// The file that a save really replaces: the target of a symbolic link, so
// saving through a link keeps the link.
std::string ResolveTarget(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buffer[PATH_MAX];
        if (realpath(path.c_str(), buffer))
            return buffer;
    }
    return path;
}

// The process's file-creation mask, learned once while the program starts
// (one thread only) and never changed: setting the mask to learn it would
// let a file that another thread creates meanwhile be writable by everyone.
mode_t LearnUmask()
{
    // Linux reports it in the process status; elsewhere the mask is read by
    // setting it back at once, before any thread is started.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask & 0777);
    }
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

const mode_t g_umask = LearnUmask();

// The writer's buffer: large writes go to the file in pieces of this size.
constexpr std::size_t kBufferSize = 1 << 20;

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

mode_t ProcessUmask()
{
    return g_umask;
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    AtomicFileWriter out(path);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : m_path(path)
{
    if (path.empty())
        throw FileError(FileError::BadPath, path);
    m_target = ResolveTarget(path);
    m_folder = FolderOf(m_target);
    const std::string name = FileNameOf(m_target);
    if (name.empty())
        throw FileError(FileError::BadPath, path);
    // Only a regular file is replaced: renaming over a device, a FIFO or a
    // socket would put a file where the system expects the node.
    struct stat old {};
    const bool exists = stat(m_target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        throw FileError(S_ISDIR(old.st_mode) ? FileError::BadPath : FileError::NotRegular, path);

    // The temporary lies in the target's folder, so the rename stays on one
    // file system and is atomic.
    m_temp = (m_folder == "/" ? std::string() : m_folder) + "/." + name + ".XXXXXX";
    m_fd = mkstemp(m_temp.data());
    if (m_fd < 0)
        throw FileError::FromErrno(errno, path);

    // The new file keeps the old one's permissions; a new file gets the
    // usual ones (0666 less the umask), not mkstemp's private 0600.
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~ProcessUmask();
    if (fchmod(m_fd, mode) != 0)
        Fail(errno);
    m_buffer.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_temp.c_str());
    }
}

void AtomicFileWriter::Fail(int err)
{
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_temp.c_str());
        m_fd = -1;
    }
    throw FileError::FromErrno(err, m_path);
}

void AtomicFileWriter::Write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        throw FileError(FileError::Generic, m_path);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (m_buffer.size() + size > kBufferSize)
        Flush();
    if (size >= kBufferSize) {
        WriteAll(bytes, size);
        return;
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
}

void AtomicFileWriter::Flush()
{
    WriteAll(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void AtomicFileWriter::WriteAll(const std::uint8_t* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(m_fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (n == 0)
            Fail(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

void AtomicFileWriter::Commit()
{
    if (m_fd < 0)
        throw FileError(FileError::Generic, m_path);
    Flush();
    if (fsync(m_fd) != 0)
        Fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0) {
        int err = errno;
        unlink(m_temp.c_str());
        throw FileError::FromErrno(err, m_path);
    }
    if (rename(m_temp.c_str(), m_target.c_str()) != 0) {
        int err = errno;
        unlink(m_temp.c_str());
        throw FileError::FromErrno(err, m_path);
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    int dir = open(m_folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace fw
