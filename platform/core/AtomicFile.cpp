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
    if (path.empty())
        throw FileError(FileError::BadPath, path);
    const std::string target = ResolveTarget(path);
    const std::string folder = FolderOf(target);
    const std::string name = FileNameOf(target);
    if (name.empty())
        throw FileError(FileError::BadPath, path);
    // Only a regular file is replaced: renaming over a device, a FIFO or a
    // socket would put a file where the system expects the node.
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        throw FileError(S_ISDIR(old.st_mode) ? FileError::BadPath : FileError::NotRegular, path);

    // The temporary lies in the target's folder, so the rename stays on one
    // file system and is atomic.
    std::string temp = (folder == "/" ? std::string() : folder) + "/." + name + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        throw FileError::FromErrno(errno, path);

    auto fail = [&](int err) {
        close(fd);
        unlink(temp.c_str());
        throw FileError::FromErrno(err, path);
    };

    // The new file keeps the old one's permissions; a new file gets the
    // usual ones (0666 less the umask), not mkstemp's private 0600.
    const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~ProcessUmask();
    if (fchmod(fd, mode) != 0)
        fail(errno);

    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            fail(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0)
        fail(errno);
    if (close(fd) != 0) {
        int err = errno;
        unlink(temp.c_str());
        throw FileError::FromErrno(err, path);
    }
    if (rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        unlink(temp.c_str());
        throw FileError::FromErrno(err, path);
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace fw
