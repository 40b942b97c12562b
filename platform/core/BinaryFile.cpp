/*
 * Keeps a buffered stdio stream over a descriptor that is checked before use, and adds a few path
 * helpers. The constructor takes its descriptor from OpenRegularFile and hands it to the stream,
 * which owns it from then on. Read and Write go through Switch, which shares m_lastOp with Seek
 * and Flush so that a change of direction is preceded by repositioning. After Close the stream
 * pointer is null: Read, Write, Seek, Tell and Length then throw, while Flush and a second Close
 * do nothing.
 */
#include "platform/core/BinaryFile.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Errors.h"

namespace fw {

BinaryFile::BinaryFile(const std::string& path, Mode mode) : m_path(path)
{
    const int flags = mode == ReadOnly ? O_RDONLY : mode == ReadWrite ? O_RDWR : O_RDWR | O_CREAT | O_TRUNC;
    const int fd = OpenRegularFile(path, flags);
    // Create also uses "r+b", since OpenRegularFile has already made or emptied the file.
    m_file = fdopen(fd, mode == ReadOnly ? "rb" : "r+b");
    if (!m_file) {
        // Without a stream the descriptor is still ours to close, and close may overwrite errno,
        // so it is saved first.
        const int err = errno;
        close(fd);
        throw FileError::FromErrno(err, path);
    }
}

BinaryFile::~BinaryFile()
{
    // A failed last flush goes unreported here; call Close to learn of it.
    if (m_file)
        std::fclose(m_file);
}

void BinaryFile::Switch(LastOp op)
{
    // Seeking by zero satisfies stdio without moving: after 4 bytes read from the start, a write
    // lands at offset 4.
    if (m_lastOp != NoOp && m_lastOp != op && fseeko(m_file, 0, SEEK_CUR) != 0)
        throw FileError::FromErrno(errno, m_path);
    m_lastOp = op;
}

void BinaryFile::Read(void* out, std::size_t n)
{
    if (!m_file)
        throw FileError(FileError::Generic, m_path);
    Switch(ReadOp);
    std::size_t got = n == 0 ? 0 : std::fread(out, 1, n, m_file);
    if (got != n) {
        if (std::ferror(m_file))
            throw FileError::FromErrno(errno, m_path);
        throw ArchiveError(ArchiveError::EndOfFile, m_path);
    }
}

void BinaryFile::Write(const void* p, std::size_t n)
{
    if (!m_file)
        throw FileError(FileError::Generic, m_path);
    Switch(WriteOp);
    if (n != 0 && std::fwrite(p, 1, n, m_file) != n)
        throw FileError::FromErrno(errno ? errno : ENOSPC, m_path);
}

void BinaryFile::Seek(std::uint64_t pos)
{
    if (!m_file)
        throw FileError(FileError::Generic, m_path);
    // Larger values would turn negative as off_t, so they are refused before the cast.
    if (pos > static_cast<std::uint64_t>(INT64_MAX) || fseeko(m_file, static_cast<off_t>(pos), SEEK_SET) != 0)
        throw FileError(FileError::BadPath, m_path, errno);
    m_lastOp = NoOp;
}

std::uint64_t BinaryFile::Tell() const
{
    if (!m_file)
        throw FileError(FileError::Generic, m_path);
    off_t pos = ftello(m_file);
    if (pos < 0)
        throw FileError::FromErrno(errno, m_path);
    return static_cast<std::uint64_t>(pos);
}

std::uint64_t BinaryFile::Length() const
{
    if (!m_file)
        throw FileError(FileError::Generic, m_path);
    // Buffered writes count too.
    std::fflush(m_file);
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0)
        throw FileError::FromErrno(errno, m_path);
    return static_cast<std::uint64_t>(st.st_size);
}

void BinaryFile::Flush()
{
    if (m_file && std::fflush(m_file) != 0)
        throw FileError::FromErrno(errno, m_path);
    m_lastOp = NoOp;
}

void BinaryFile::Close()
{
    if (!m_file)
        return;
    std::FILE* f = m_file;
    // Cleared before fclose, so that when the close fails and throws, the destructor does not
    // close the stream again.
    m_file = nullptr;
    if (std::fclose(f) != 0)
        throw FileError::FromErrno(errno, m_path);
}

int OpenRegularFile(const std::string& path, int flags)
{
    if (path.empty())
        throw FileError(FileError::BadPath, path);
    const bool truncate = (flags & O_TRUNC) != 0;
    int fd;
    do {
        fd = open(path.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A socket cannot be opened at all: it is no file either.
        if (errno == ENXIO)
            throw FileError(FileError::NotRegular, path, errno);
        throw FileError::FromErrno(errno, path);
    }
    // The error is built before this body runs, so close cannot disturb the errno it captured.
    auto fail = [&](FileError error) {
        close(fd);
        throw error;
    };
    struct stat st {};
    if (fstat(fd, &st) != 0)
        fail(FileError::FromErrno(errno, path));
    if (!S_ISREG(st.st_mode))
        fail(FileError(FileError::NotRegular, path));
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        fail(FileError::FromErrno(errno, path));
    if (truncate && ftruncate(fd, 0) != 0)
        fail(FileError::FromErrno(errno, path));
    return fd;
}

bool FileExists(const std::string& path)
{
    // Folders and devices count too; a dangling symbolic link does not, because stat follows it.
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string FileNameOf(const std::string& path)
{
    // A path ending in '/' gives an empty name, which AtomicFileWriter refuses.
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool RemoveFile(const std::string& path)
{
    if (path.empty())
        return true;
    if (unlink(path.c_str()) == 0)
        return true;
    return errno == ENOENT;
}

}  // namespace fw
