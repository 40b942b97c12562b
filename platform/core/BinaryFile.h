// A binary file opened for random access, for the stages that create a file
// and later rewrite it in place.  Short reads throw ArchiveError(EndOfFile);
// failed opens and writes throw FileError.  The destructor closes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fw {

class BinaryFile {
public:
    // (The reading mode is ReadOnly: a class cannot have both an enumerator and
    // a member function named Read.)
    enum Mode { ReadOnly, ReadWrite, Create };  // Create truncates or makes the file
    BinaryFile(const std::string& path, Mode mode);
    ~BinaryFile();
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    void Read(void* out, std::size_t n);
    void Write(const void* p, std::size_t n);
    void Seek(std::uint64_t pos);
    std::uint64_t Tell() const;
    std::uint64_t Length() const;
    void Flush();
    void Close();
    const std::string& Path() const { return m_path; }

private:
    // Switching between reading and writing needs a positioning call in between.
    enum LastOp { NoOp, ReadOp, WriteOp };
    void Switch(LastOp op);

    std::FILE* m_file = nullptr;
    std::string m_path;
    LastOp m_lastOp = NoOp;
};

// Opens `path` only when it is a regular file (a symbolic link to one counts):
// a folder, a FIFO, a socket or a device is refused with FileError(NotRegular)
// naming the path, and a FIFO without a writer does not make the call wait.
// `flags` are open(2)'s access flags (O_RDONLY, O_RDWR, with O_CREAT a new
// file is made with the usual permissions); O_TRUNC empties the file only
// after it has been found regular.  Returns a blocking, close-on-exec
// descriptor that the caller closes.
int OpenRegularFile(const std::string& path, int flags);

bool FileExists(const std::string& path);
// The last component of a '/'-separated path ("a.pbm" of "/x/a.pbm").
std::string FileNameOf(const std::string& path);
// Removes a file; false when it could not be removed (a missing file counts as removed).
bool RemoveFile(const std::string& path);

}  // namespace fw
