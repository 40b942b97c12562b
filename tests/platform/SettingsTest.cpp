// Profile values, the recent-file list and the command line.
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Profile.h"
#include "platform/core/RecentFiles.h"

namespace {

TEST(Profile, IntegersAreWholeNumbersOrTheDefault)
{
    fw::MemoryProfile p;
    p.WriteInt("Settings", "AppMaximized", 1);
    p.WriteString("Settings", "Bad", "12abc");
    p.WriteString("Settings", "Big", "99999999999");
    p.WriteString("Settings", "Neg", "-2147483648");
    EXPECT_EQ(p.GetInt("Settings", "AppMaximized", 0), 1);
    EXPECT_EQ(p.GetInt("Settings", "MDIMaximized", 1), 1);  // absent
    EXPECT_EQ(p.GetInt("Settings", "Bad", 7), 7);
    EXPECT_EQ(p.GetInt("Settings", "Big", 7), 7);
    EXPECT_EQ(p.GetInt("Settings", "Neg", 7), -2147483648);
    EXPECT_EQ(p.GetString("Settings", "AppPosition", "none"), "none");
    p.WriteString("Settings", "AppPosition", "");
    EXPECT_TRUE(p.HasKey("Settings", "AppPosition"));  // present but empty
    EXPECT_EQ(p.GetString("Settings", "AppPosition", "none"), "");
    p.RemoveKey("Settings", "AppPosition");
    EXPECT_FALSE(p.HasKey("Settings", "AppPosition"));

    int v = 0;
    for (const char* bad : {"", "-", "+", " 1", "1 ", "0x10", "1e3", "2147483648"})
        EXPECT_FALSE(fw::ParseInt(bad, v)) << bad;
    EXPECT_TRUE(fw::ParseInt("+42", v));
    EXPECT_EQ(v, 42);
}

TEST(RecentFiles, MostRecentFirstWithoutRepeatsUpToTheCapacity)
{
    fw::RecentFileList list(3);
    for (const char* p : {"/a.pbm", "/b.mod", "/c.des", "/b.mod", "/d.pbm", ""})
        list.Add(p);
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/d.pbm", "/b.mod", "/c.des"}));
    list.Add("/B.mod");  // paths compare exactly
    EXPECT_EQ(list.Get(0), "/B.mod");
    EXPECT_EQ(list.Size(), 3);
    list.Remove(5);
    list.Remove(-1);
    list.Remove(1);
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/B.mod", "/b.mod"}));
    EXPECT_EQ(list.Get(9), "");
}

TEST(RecentFiles, MenuTextsAndProfileRoundTrip)
{
    fw::RecentFileList list(8);
    list.Add("/x/R&D.pbm");
    list.Add("/x/b.mod");
    EXPECT_EQ(list.MenuText(0), "&1 b.mod");
    EXPECT_EQ(list.MenuText(1), "&2 R&&D.pbm");
    EXPECT_EQ(list.MenuText(2), "");

    fw::MemoryProfile profile;
    profile.WriteString("Recent File List", "File5", "/stale.pbm");
    list.Save(profile);
    EXPECT_FALSE(profile.HasKey("Recent File List", "File5"));
    fw::RecentFileList loaded(8);
    loaded.Load(profile);
    EXPECT_EQ(loaded.Paths(), list.Paths());
}

TEST(RecentFiles, EntriesAreFullPathsOnePerFile)
{
    fw::RecentFileList list(8);
    for (const char* p : {"/x/a.pbm", "/x/./a.pbm", "/x/sub/../a.pbm", "//x//a.pbm"})
        list.Add(p);
    EXPECT_EQ(list.Paths(), std::vector<std::string>{"/x/a.pbm"});

    // A stored entry that is no full path names a file in a folder nobody
    // knows any more: it is left out; other spellings of one file count once.
    fw::MemoryProfile profile;
    profile.WriteString("Recent File List", "File1", "acwire.pbm");
    profile.WriteString("Recent File List", "File2", "/x/b.mod");
    profile.WriteString("Recent File List", "File3", "./free.pbm");
    profile.WriteString("Recent File List", "File4", "/x/sub/../b.mod");
    profile.WriteString("Recent File List", "File5", "/x/free.pbm");
    fw::RecentFileList loaded(8);
    loaded.Load(profile);
    EXPECT_EQ(loaded.Paths(), (std::vector<std::string>{"/x/b.mod", "/x/free.pbm"}));
}

// A program's own flag on top of the standard ones, as the batch flag is.
class BatchInfo : public fw::CommandLineInfo {
public:
    void ParseParam(const std::string& param, bool isFlag, bool isLast) override
    {
        if (isFlag && (param == "solve" || param == "SOLVE" || param == "Solve"))
            batch = true;
        else if (!isFlag)
            files.push_back(param);
        fw::CommandLineInfo::ParseParam(param, isFlag, isLast);
    }
    bool batch = false;
    std::vector<std::string> files;
};

TEST(CommandLine, FlagsFilesAndAbsolutePaths)
{
    BatchInfo info;
    fw::ParseCommandLine({"/solve", "a.pbm", "-nologo", "/tmp/b.pbm", "c.pbm"}, info);
    EXPECT_TRUE(info.batch);
    EXPECT_FALSE(info.showSplash);
    EXPECT_EQ(info.files, (std::vector<std::string>{"a.pbm", "/tmp/b.pbm", "c.pbm"}));
    EXPECT_EQ(info.fileName, "c.pbm");  // the last file is the one to open
    EXPECT_EQ(info.shellCommand, fw::CommandLineInfo::FileOpen);

    fw::CommandLineInfo none;
    const char* argv[] = {"vellumet"};
    fw::ParseCommandLine(1, argv, none);
    EXPECT_EQ(none.shellCommand, fw::CommandLineInfo::FileNew);

    fw::CommandLineInfo print;
    fw::ParseCommandLine({"-pt", "a.pbm", "printer", "driver", "port"}, print);
    EXPECT_EQ(print.shellCommand, fw::CommandLineInfo::FilePrintTo);
    EXPECT_EQ(print.fileName, "a.pbm");
    EXPECT_EQ(print.printTo, (std::vector<std::string>{"printer", "driver", "port"}));

    // "/tmp" exists: a path, not a flag.
    BatchInfo existing;
    fw::ParseCommandLine({"/tmp"}, existing);
    EXPECT_EQ(existing.files, std::vector<std::string>{"/tmp"});
}

TEST(CommandLine, PatternsExpandToExistingFilesOnly)
{
    fwtest::TempDir dir;
    for (const char* name : {"a1.pbm", "a2.pbm", "b.pbm", ".a3.pbm", "a4.mod"})
        fwtest::WriteBytes(dir.File(name), "x");
    std::filesystem::create_directory(dir.File("a5.pbm"));  // a folder is not a problem

    std::vector<std::string> found = fw::ExpandFilePattern(dir.File("a*.pbm"));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{dir.File("a1.pbm"), dir.File("a2.pbm")}));
    EXPECT_EQ(fw::ExpandFilePattern(dir.File("b.pbm")), std::vector<std::string>{dir.File("b.pbm")});
    EXPECT_TRUE(fw::ExpandFilePattern(dir.File("z*.pbm")).empty());
    EXPECT_TRUE(fw::ExpandFilePattern(dir.File("missing.pbm")).empty());
    EXPECT_TRUE(fw::ExpandFilePattern(dir.File("$(touch x)*")).empty());  // no shell expansion
    EXPECT_TRUE(fw::ExpandFilePattern("").empty());
}

}  // namespace
