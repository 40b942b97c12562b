// Atomic saving and random-access binary files.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/TempDir.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"

namespace {

// Checks saving and in-place file access on a real file system, working in temporary folders.
// Atomic saves are judged by what remains on disk: contents, mode, links and the folder listing,
// where a stray temporary would show. For special files three helpers work together: SpecialFiles
// makes the nodes, ReturnsWithoutWaiting runs a call on a thread with a time limit, and
// RefusedAsNotAFile judges the error it throws. The umask, the file-size limit and the signal
// handler belong to the whole process, so a test that changes one must put it back.
std::vector<std::uint8_t> BytesOf(const std::string& s)
{
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST(WriteFileAtomically, CreatesAndReplacesLeavingNoTemporary)
{
    fwtest::TempDir dir;
    std::string path = dir.File("model.mod");
    fw::WriteFileAtomically(path, BytesOf("first"));
    EXPECT_EQ(fwtest::ReadBytes(path), "first");
    fw::WriteFileAtomically(path, BytesOf("second, longer"));
    EXPECT_EQ(fwtest::ReadBytes(path), "second, longer");
    // Saving no bytes is a valid save: it must empty the existing file, not skip the write or
    // remove the file.
    fw::WriteFileAtomically(path, {});
    EXPECT_EQ(fwtest::ReadBytes(path), "");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"model.mod"});
}

TEST(WriteFileAtomically, KeepsPermissionsAndSymbolicLinks)
{
    fwtest::TempDir dir;
    std::string target = dir.File("real.pbm");
    fwtest::WriteBytes(target, "old");
    // With a common umask of 022 a new file would get 0644, so finding 0640 after the save shows
    // that the old file's mode was carried over.
    chmod(target.c_str(), 0640);
    std::string link = dir.File("link.pbm");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    fw::WriteFileAtomically(link, BytesOf("new"));
    struct stat st {};
    // lstat examines the link itself; the stat call further down follows it to the target, whose
    // mode must be unchanged.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    EXPECT_EQ(fwtest::ReadBytes(target), "new");
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteFileAtomically, AFailedWriteLeavesTheOldFile)
{
    fwtest::TempDir dir;
    std::string path = dir.File("data.des");
    fwtest::WriteBytes(path, "precious");

    // Make the write itself fail part-way: a file-size limit below the new
    // contents (works for any user, the superuser included).
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Exceeding the size limit raises SIGXFSZ, whose default action ends the process. While it is
    // ignored, the write fails with an error code instead, which the save can turn into a
    // FileError.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the old limits and lowering just the soft one leaves the hard limit alone, so a
    // process without privileges can raise the soft limit again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        fw::WriteFileAtomically(path, std::vector<std::uint8_t>(100000, 'x'));
    } catch (const fw::FileError& e) {
        threw = true;
        EXPECT_EQ(e.GetCause(), fw::FileError::DiskFull);
        EXPECT_NE(e.Message().find("data.des"), std::string::npos);
    }
    // The limit is restored before the signal handler: in the other order, a large write in
    // between could end the process. Both come before the expectations, so a failed check does not
    // leave later tests under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(fwtest::ReadBytes(path), "precious");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"data.des"}) << "temporary left behind";
}

TEST(WriteFileAtomically, RefusesPathsItCannotUse)
{
    fwtest::TempDir dir;
    struct Case {
        std::string path;
        fw::FileError::Cause cause;
    } cases[] = {
        {dir.File("no-such-folder/a.pbm"), fw::FileError::NotFound},
        {"", fw::FileError::BadPath},
        {dir.Path() + "/", fw::FileError::BadPath},
    };
    for (const Case& c : cases) {
        try {
            fw::WriteFileAtomically(c.path, BytesOf("x"));
            // Reached only when the save returns normally, which for these paths is the failure.
            ADD_FAILURE() << c.path;
        } catch (const fw::FileError& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << c.path;
        }
    }
    // A refusal must leave no trace: neither a temporary nor the missing folder no-such-folder may
    // have been created.
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(BinaryFile, RewritesInPlaceAndRefusesShortReads)
{
    fwtest::TempDir dir;
    std::string path = dir.File("r.res");
    {
        fw::BinaryFile f(path, fw::BinaryFile::Create);
        f.Write("ER 310", 6);
        f.Write("abcdef", 6);
        EXPECT_EQ(f.Length(), 12u);
        // The file holds "ER 310abcdef". Reading 4 bytes from offset 2 gives " 310" and moves the
        // position to 6, so the write that follows lands on "ab" and yields "ER 310XYcdef". Reads
        // and writes share this one position.
        f.Seek(2);
        char v[4];
        f.Read(v, 4);  // a read right after a write
        EXPECT_EQ(std::string(v, 4), " 310");
        f.Write("XY", 2);  // and a write right after a read
        f.Close();
    }
    EXPECT_EQ(fwtest::ReadBytes(path), "ER 310XYcdef");
    {
        fw::BinaryFile f(path, fw::BinaryFile::ReadWrite);
        // Two of the 12 bytes remain after offset 10, so a read of 4 must throw rather than hand
        // back a partial result.
        f.Seek(10);
        char v[4];
        try {
            f.Read(v, 4);
            ADD_FAILURE();
        } catch (const fw::ArchiveError& e) {
            EXPECT_EQ(e.GetCause(), fw::ArchiveError::EndOfFile);
            EXPECT_EQ(e.Path(), path);
        }
    }
    EXPECT_THROW(fw::BinaryFile(dir.File("none.res"), fw::BinaryFile::ReadOnly), fw::FileError);
    // A folder can be opened for reading at system level, so the class itself has to turn it down.
    EXPECT_THROW(fw::BinaryFile(dir.Path(), fw::BinaryFile::ReadOnly), fw::FileError);
}

TEST(BinaryFile, ExistsAndRemove)
{
    fwtest::TempDir dir;
    std::string path = dir.File("x");
    EXPECT_FALSE(fw::FileExists(path));
    EXPECT_TRUE(fw::RemoveFile(path));  // missing counts as removed
    fwtest::WriteBytes(path, "1");
    EXPECT_TRUE(fw::FileExists(path));
    EXPECT_TRUE(fw::RemoveFile(path));
    EXPECT_FALSE(fw::FileExists(path));
    EXPECT_FALSE(fw::FileExists(""));
}

// --- special files ---

// Things that are not regular files, made in a private folder: a FIFO (no
// writer ever opens it), a socket, a folder, and (when the process may make
// device nodes) a character device with the numbers of /dev/null, so a
// writer that wrongly replaced it would only touch the private folder.
struct SpecialFiles {
    fwtest::TempDir dir;
    // Holds just the nodes that could be made; the tests loop over this list and do not assume a
    // fixed set.
    std::vector<std::string> paths;

    SpecialFiles()
    {
        // The FIFO is made first because the test takes paths.front() as the FIFO to release a
        // waiting call with.
        const std::string fifo = dir.File("pipe.mod");
        if (mkfifo(fifo.c_str(), 0600) == 0)
            paths.push_back(fifo);
        const std::string socketPath = dir.File("socket.des");
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed-size array. The strict comparison leaves room for a final zero byte,
        // which the zero-initialised address already supplies.
        if (fd >= 0 && socketPath.size() < sizeof address.sun_path) {
            socketPath.copy(address.sun_path, socketPath.size());
            if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                paths.push_back(socketPath);
        }
        // Closing the descriptor does not remove the name that bind created, so the socket stays
        // in the folder for the tests.
        if (fd >= 0)
            close(fd);
        const std::string folder = dir.File("folder.pbm");
        std::filesystem::create_directory(folder);
        paths.push_back(folder);
        const std::string device = dir.File("device.res");
        if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            paths.push_back(device);
    }
};

// Runs `fn` on its own thread; a call that waits for a FIFO's writer is
// released by opening the FIFO for writing, and fails the test.
testing::AssertionResult ReturnsWithoutWaiting(const std::string& fifo, std::function<void()> fn)
{
    std::packaged_task<void()> task(std::move(fn));
    // The future has to be taken before the task is moved into the thread, since the moved-from
    // task no longer has a state to share.
    std::future<void> done = task.get_future();
    std::thread worker(std::move(task));
    // Recorded now, because releasing the FIFO below lets the worker finish too, and the future
    // would then look ready in both cases.
    const bool returned = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!returned) {
        // Opening the write end completes a reader's pending open, and closing it at once gives
        // that reader end of file. O_NONBLOCK keeps this open from blocking in turn: with no
        // reader present it fails, and the result is below zero.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    // Joined on both paths: destroying a thread that is still joinable terminates the program, and
    // fn refers to objects of the caller.
    worker.join();
    if (!returned)
        return testing::AssertionFailure() << "the call waited on " << fifo;
    return testing::AssertionSuccess();
}

// The error of a reader or writer refused a special file: the file error
// that names the path (a folder may be refused as a bad path by the system).
testing::AssertionResult RefusedAsNotAFile(const std::string& path, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const fw::FileError& e) {
        if (e.GetCause() != fw::FileError::NotRegular && e.GetCause() != fw::FileError::BadPath)
            return testing::AssertionFailure() << path << ": " << e.Message();
        // Messages escape unprintable bytes, so this plain search works only for paths made of
        // printable text, as the ones used here are.
        if (e.Message().find(path) == std::string::npos)
            return testing::AssertionFailure() << "the message does not name the path: " << e.Message();
        return testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return testing::AssertionFailure() << path << ": " << e.what();
    }
    return testing::AssertionFailure() << path << " was accepted";
}

TEST(SpecialFiles, EveryReaderAndWriterRefusesThemWithoutWaiting)
{
    SpecialFiles special;
    // The folder is always in the list, so two entries mean that at least one of the FIFO, the
    // socket and the device could be made as well.
    ASSERT_GE(special.paths.size(), 2u);
    const std::string fifo = special.paths.front();
    // A copy, so that /dev/null joins the inputs but stays out of special.paths, which is later
    // compared with the contents of the private folder.
    std::vector<std::string> inputs = special.paths;
    inputs.push_back("/dev/null");  // only ever opened for reading here
    struct Use {
        const char* name;
        bool writes;
        std::function<void(const std::string&)> run;
    } uses[] = {
        {"archive reader", false, [](const std::string& p) { fw::ArchiveReader::FromFile(p); }},
        {"binary file, reading", false, [](const std::string& p) { fw::BinaryFile(p, fw::BinaryFile::ReadOnly); }},
        {"binary file, updating", true, [](const std::string& p) { fw::BinaryFile(p, fw::BinaryFile::ReadWrite); }},
        {"binary file, creating", true, [](const std::string& p) { fw::BinaryFile(p, fw::BinaryFile::Create); }},
        {"opening a regular file", false, [](const std::string& p) { close(fw::OpenRegularFile(p, O_RDONLY)); }},
        {"atomic save", true, [](const std::string& p) { fw::WriteFileAtomically(p, BytesOf("saved")); }},
    };
    for (const Use& use : uses) {
        for (const std::string& path : inputs) {
            if (use.writes && path == "/dev/null")
                continue;
            SCOPED_TRACE(std::string(use.name) + " on " + path);
            // Two separate checks: the inner one, on the worker thread, judges the error thrown,
            // while the outer one judges whether the call came back in time.
            EXPECT_TRUE(ReturnsWithoutWaiting(fifo, [&] { EXPECT_TRUE(RefusedAsNotAFile(path, [&] { use.run(path); })); }));
        }
    }
    // Nothing was replaced or added.
    for (const std::string& path : special.paths) {
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        // A save that renames its temporary over the target would succeed without any error and
        // leave a regular file here, so the node's type is checked as well as the exception.
        EXPECT_FALSE(S_ISREG(st.st_mode)) << path << " became a regular file";
    }
    EXPECT_EQ(special.dir.Entries().size(), special.paths.size()) << "a temporary was left behind";
}

TEST(SpecialFiles, ALinkToARegularFileIsStillReadAndWritten)
{
    fwtest::TempDir dir;
    const std::string target = dir.File("real.mod");
    const std::string link = dir.File("link.mod");
    fwtest::WriteBytes(target, "EM 300");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(fw::ArchiveReader::FromFile(link).Remaining(), 6u);
    {
        // Create empties the existing target: "EM 300" becomes "ER", not "ER 300". The inner scope
        // ends the file object before the contents are read back.
        fw::BinaryFile f(link, fw::BinaryFile::Create);
        f.Write("ER", 2);
    }
    EXPECT_EQ(fwtest::ReadBytes(target), "ER");
    fw::WriteFileAtomically(link, BytesOf("EP"));
    EXPECT_EQ(fwtest::ReadBytes(target), "EP");
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A new file gets 0666 less the mask the process started with, and saving
// leaves the mask as it was (it is never set, not even for a moment).
TEST(WriteFileAtomically, NewFilesFollowTheUmaskWithoutChangingIt)
{
    // umask returns the old mask only while setting a new one, so reading it takes two calls, the
    // second putting the old value back.
    const mode_t before = umask(027);
    umask(before);
    EXPECT_EQ(fw::ProcessUmask(), before);
    fwtest::TempDir dir;
    const std::string path = dir.File("new.pbm");
    fw::WriteFileAtomically(path, BytesOf("x"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // With a mask of 022, for example, 0666 less the mask gives 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~before);
    // Reads the mask by the same set-and-return step; passing the original value leaves the
    // process as it started even if the check fails.
    const mode_t after = umask(before);
    EXPECT_EQ(after, before);
}

// --- names and paths from files in messages ---

TEST(PrintableText, EscapesEveryByteThatIsNotPrintableText)
{
    // The case with a zero byte gives its length, 12, explicitly (3+1+3+1+3+1), because a string
    // built from the bare literal would stop at that byte.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"coil 1", "coil 1"},
        {"C:\\dir\\Kupfer \xc3\xa4", "C:\\dir\\Kupfer \xc3\xa4"},  // backslashes and UTF-8 pass
        {"a\x1b[2Jb", "a\\x1b[2Jb"},                                 // escape sequence
        {std::string("nul\0tab\tdel\x7f", 12), "nul\\x00tab\\x09del\\x7f"},
        {"\xc3\xa4\xce\xbc\xe2\x82\xac\xf0\x9f\x99\x82", "\xc3\xa4\xce\xbc\xe2\x82\xac\xf0\x9f\x99\x82"},  // UTF-8 kept
        {"\xc2\x85", "\\xc2\\x85"},       // a C1 control
        {"\xc3", "\\xc3"},                 // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},       // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"\xff" "ok", "\\xffok"},
    };
    // A failure prints the expected text rather than the input, so raw control bytes do not reach
    // the terminal.
    for (const Case& c : cases)
        EXPECT_EQ(fw::PrintableText(c.in), c.out) << c.out;
}

TEST(PrintableText, FileErrorsShowThePathEscaped)
{
    // The literal is split because a hex escape takes as many hex digits as follow: "\x07b" would
    // be the single character 0x7b, not a control byte and a "b".
    const std::string path = std::string("/tmp/a\x1b]0;x\x07" "b.mod");
    const std::string text = fw::FileError(fw::FileError::NotFound, path).Message();
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("/tmp/a\\x1b]0;x\\x07b.mod"), std::string::npos) << text;
    const std::string archive = fw::ArchiveError(fw::ArchiveError::BadFormat, path).Message();
    EXPECT_EQ(archive.find('\x07'), std::string::npos) << archive;
}

}  // namespace
