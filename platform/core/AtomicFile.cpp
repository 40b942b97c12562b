#include "platform/core/AtomicFile.h"

#include <cerrno>
#include <climits>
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

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    if (path.empty())
        throw FileError(FileError::BadPath, path);
    const std::string target = ResolveTarget(path);
    const std::string folder = FolderOf(target);
    const std::string name = FileNameOf(target);
    if (name.empty())
        throw FileError(FileError::BadPath, path);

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
    struct stat st {};
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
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
