#include "platform/core/BinaryFile.h"

#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Errors.h"

namespace fw {

BinaryFile::BinaryFile(const std::string& path, Mode mode) : m_path(path)
{
    const char* how = mode == ReadOnly ? "rb" : mode == ReadWrite ? "r+b" : "w+b";
    m_file = std::fopen(path.c_str(), how);
    if (!m_file)
        throw FileError::FromErrno(errno, path);
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(m_file);
        m_file = nullptr;
        throw FileError(FileError::BadPath, path);
    }
}

BinaryFile::~BinaryFile()
{
    if (m_file)
        std::fclose(m_file);
}

void BinaryFile::Switch(LastOp op)
{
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
    m_file = nullptr;
    if (std::fclose(f) != 0)
        throw FileError::FromErrno(errno, m_path);
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string FileNameOf(const std::string& path)
{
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
