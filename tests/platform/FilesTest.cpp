// Atomic saving and random-access binary files.
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDir.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/BinaryFile.h"

namespace {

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
    fw::WriteFileAtomically(path, {});
    EXPECT_EQ(fwtest::ReadBytes(path), "");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"model.mod"});
}

TEST(WriteFileAtomically, KeepsPermissionsAndSymbolicLinks)
{
    fwtest::TempDir dir;
    std::string target = dir.File("real.pbm");
    fwtest::WriteBytes(target, "old");
    chmod(target.c_str(), 0640);
    std::string link = dir.File("link.pbm");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

    fw::WriteFileAtomically(link, BytesOf("new"));
    struct stat st {};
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
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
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
            ADD_FAILURE() << c.path;
        } catch (const fw::FileError& e) {
            EXPECT_EQ(e.GetCause(), c.cause) << c.path;
        }
    }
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

}  // namespace
