// Profile values, the recent-file list and the command line.
#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Profile.h"
#include "platform/core/RecentFiles.h"

namespace {

// Covers the settings a program keeps between runs and the parameters it starts with. Values go
// into an in-memory profile as text or numbers and are read back with a default for what is absent
// or malformed. The recent-file list is filled through Add, saved to and loaded from such a
// profile, and turned into menu texts. Command-line parameters pass one by one through ParseParam,
// which a subclass extends to collect its own flag and files. The pattern test runs against real
// files in a temporary folder.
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
    // The stored number is too large for an int, and the answer is the default rather than a value
    // cut to the nearest limit.
    EXPECT_EQ(p.GetInt("Settings", "Big", 7), 7);
    // The smallest int is still accepted, whereas 2147483648, one above the largest, is among the
    // refused texts below.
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
    // A leading plus is allowed when digits follow; the sign alone was refused above.
    EXPECT_TRUE(fw::ParseInt("+42", v));
    EXPECT_EQ(v, 42);
}

TEST(RecentFiles, MostRecentFirstWithoutRepeatsUpToTheCapacity)
{
    // With room for three, the list goes a, then b a, then c b a. Adding b again moves it to the
    // front, b c a, and d pushes out a, leaving d b c. The empty path is ignored.
    fw::RecentFileList list(3);
    for (const char* p : {"/a.pbm", "/b.mod", "/c.des", "/b.mod", "/d.pbm", ""})
        list.Add(p);
    EXPECT_EQ(list.Paths(), (std::vector<std::string>{"/d.pbm", "/b.mod", "/c.des"}));
    list.Add("/B.mod");  // paths compare exactly
    EXPECT_EQ(list.Get(0), "/B.mod");
    EXPECT_EQ(list.Size(), 3);
    // Indexes outside the list are ignored, so of the three calls just Remove(1) acts, taking out
    // /d.pbm from between /B.mod and /b.mod.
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
    EXPECT_EQ(list.MenuText(0, "/x/"), "&1 b.mod");
    // In a menu text a single "&" marks the access key, here the entry's number, so one that
    // belongs to the file name has to be doubled to be shown.
    EXPECT_EQ(list.MenuText(1, "/x/"), "&2 R&&D.pbm");
    EXPECT_EQ(list.MenuText(2, "/x/"), "");

    fw::MemoryProfile profile;
    // A leftover from a longer list. The list saved next has two entries, so Save must also remove
    // higher-numbered keys, or the next Load would bring the stale file back.
    profile.WriteString("Recent File List", "File5", "/stale.pbm");
    list.Save(profile);
    EXPECT_FALSE(profile.HasKey("Recent File List", "File5"));
    fw::RecentFileList loaded(8);
    loaded.Load(profile);
    EXPECT_EQ(loaded.Paths(), list.Paths());
}

TEST(RecentFiles, AMenuShowsTheNameInTheCurrentFolderElseThePathShortenedInItsMiddle)
{
    struct Case {
        const char* path;
        const char* shown;
    };
    // At most 30 characters, in the folder /home/ann/work/.
    for (const Case& c : {
             // The shortened form keeps the first folder, puts "..." for the middle and keeps as
             // many folders before the name as fit. For the path of 31 characters,
             // "/home/.../projects/abc/coax.pbm" would again be 31, so "projects" goes too and 22
             // remain. If the name does not fit even directly after "...", it stands alone and
             // whole, although it may be longer than the limit.
             Case{"/home/ann/work/coax.pbm", "coax.pbm"},
             Case{"/home/ann/work/sub/coax.pbm", "/home/ann/work/sub/coax.pbm"},  // not in the folder itself
             Case{"/home/ann/work2/coax.pbm", "/home/ann/work2/coax.pbm"},      // only the text begins alike
             Case{"/coax.pbm", "/coax.pbm"},
             Case{"/home/ann/projects/ab/coax.pbm", "/home/ann/projects/ab/coax.pbm"},  // 30: fits
             Case{"/home/ann/projects/abc/coax.pbm", "/home/.../abc/coax.pbm"},        // 31
             Case{"/home/ann/projects/2024/coax/coax.pbm", "/home/.../2024/coax/coax.pbm"},
             Case{"/home/ann/x/coil_in_air_mod1.pbm", "/home/.../coil_in_air_mod1.pbm"},  // 30 with "..."
             Case{"/home/ann/x/coil_in_air_mod12.pbm", "coil_in_air_mod12.pbm"},  // "..." does not fit
             Case{"/home/ann/a_very_long_name_of_a_model_file.pbm", "a_very_long_name_of_a_model_file.pbm"},
             Case{"/a_very_long_name_of_a_model_file_in_root.pbm", "a_very_long_name_of_a_model_file_in_root.pbm"},
             // Characters are counted, not bytes: 27 characters in 41 bytes.
             Case{"/home/проекты/катушка/c.pbm", "/home/проекты/катушка/c.pbm"},
             Case{"/home/ann/проекты/катушка/coax.pbm", "/home/.../катушка/coax.pbm"},
             Case{"/home/ann/work/Übung.pbm", "Übung.pbm"},
         })
        EXPECT_EQ(fw::AbbreviatedPath(c.path, "/home/ann/work/", 30), c.shown) << c.path;

    // Where the current folder is unknown, no file is in it.
    EXPECT_EQ(fw::AbbreviatedPath("/home/ann/work/coax.pbm", "", 30), "/home/ann/work/coax.pbm");
}

TEST(RecentFiles, MenuTextsNumberTheEntriesAndDoubleEveryAmpersand)
{
    // Add puts each path in front, so the menu lists these in reverse: the last one added becomes
    // entry 1.
    fw::RecentFileList list(8);
    for (const char* p : {"/home/ann/R&D/coax.pbm", "/home/ann/magnetics/R&D_projects/2024/cables/coax_in_air.pbm",
                          "/home/ann/R&D_projects/2024/cables/coax_in_air.pbm", "/home/ann/work/R&D.pbm"})
        list.Add(p);
    // The width is counted before '&' is doubled: 50 characters stay whole.
    EXPECT_EQ(list.MenuText(0, "/home/ann/work/"), "&1 R&&D.pbm");
    // The path has 50 characters and the menu text 51 after doubling; counting after the doubling
    // would shorten it needlessly.
    EXPECT_EQ(list.MenuText(1, "/home/ann/work/"), "&2 /home/ann/R&&D_projects/2024/cables/coax_in_air.pbm");
    // The full path has 60 characters; dropping "ann" and "magnetics" brings it to exactly 50,
    // which fits.
    EXPECT_EQ(list.MenuText(2, "/home/ann/work/"), "&3 /home/.../R&&D_projects/2024/cables/coax_in_air.pbm");
    EXPECT_EQ(list.MenuText(3, "/home/ann/work/"), "&4 /home/ann/R&&D/coax.pbm");

    // Without a folder given, the menu looks in the folder the program runs in.
    fwtest::TempDir dir;
    // Declared after dir and therefore destroyed before it, so the folder object is still there
    // for as long as this one is.
    fwtest::InFolder startedHere(dir.Path());
    list.Add(dir / "a.pbm");
    list.Add("/x/b.mod");
    EXPECT_EQ(list.MenuText(0), "&1 /x/b.mod");
    EXPECT_EQ(list.MenuText(1), "&2 a.pbm");
}

TEST(RecentFiles, EntriesAreFullPathsOnePerFile)
{
    fw::RecentFileList list(8);
    // The four spellings reduce to one path: "." and ".." are resolved and repeated slashes
    // collapse before entries are compared.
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
    // File1 and File3 are relative and dropped, and File4 reduces to /x/b.mod, already taken from
    // File2. The two that remain keep their stored order.
    loaded.Load(profile);
    EXPECT_EQ(loaded.Paths(), (std::vector<std::string>{"/x/b.mod", "/x/free.pbm"}));
}

// A program's own flag on top of the standard ones, as the batch flag is.
class BatchInfo : public fw::CommandLineInfo {
public:
    // The parameter arrives without its leading "-" or "/", and isFlag tells which kind it was.
    // Three spellings of the flag are accepted; another mix of cases, such as "sOLVE", does not
    // set batch.
    void ParseParam(const std::string& param, bool isFlag, bool isLast) override
    {
        if (isFlag && (param == "solve" || param == "SOLVE" || param == "Solve"))
            batch = true;
        else if (!isFlag)
            files.push_back(param);
        // Passed on in every case, the solve flag included, so that the base class sees the whole
        // command line and learns which parameter is the last.
        fw::CommandLineInfo::ParseParam(param, isFlag, isLast);
    }
    bool batch = false;
    std::vector<std::string> files;
};

TEST(CommandLine, FlagsFilesAndAbsolutePaths)
{
    BatchInfo info;
    // A leading slash can start a flag or an absolute path: "/solve" is delivered as a flag,
    // "/tmp/b.pbm" as a file with its slash intact.
    fw::ParseCommandLine({"/solve", "a.pbm", "-nologo", "/tmp/b.pbm", "c.pbm"}, info);
    EXPECT_TRUE(info.batch);
    EXPECT_FALSE(info.showSplash);
    EXPECT_EQ(info.files, (std::vector<std::string>{"a.pbm", "/tmp/b.pbm", "c.pbm"}));
    EXPECT_EQ(info.fileName, "c.pbm");  // the last file is the one to open
    EXPECT_EQ(info.shellCommand, fw::CommandLineInfo::FileOpen);

    fw::CommandLineInfo none;
    const char* argv[] = {"vellumet"};
    // This overload takes argv as main receives it, so the first element is the program's name and
    // not a file to open. With nothing after it, the command is FileNew.
    fw::ParseCommandLine(1, argv, none);
    EXPECT_EQ(none.shellCommand, fw::CommandLineInfo::FileNew);

    fw::CommandLineInfo print;
    // After -pt the first name is the file to print, and the three that follow are printer, driver
    // and port in that order; they do not replace fileName as later files do in an ordinary
    // command line.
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
    // The name matches a*.pbm, so it is missing from the result because of its type, not its
    // spelling.
    std::filesystem::create_directory(dir.File("a5.pbm"));  // a folder is not a problem

    std::vector<std::string> found = fw::ExpandFilePattern(dir.File("a*.pbm"));
    // Sorted here so that the comparison does not depend on the order in which the matches are
    // returned.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{dir.File("a1.pbm"), dir.File("a2.pbm")}));
    // A name without wildcards goes through the same check: it comes back as it is if the file
    // exists, and otherwise the result is empty, as for missing.pbm.
    EXPECT_EQ(fw::ExpandFilePattern(dir.File("b.pbm")), std::vector<std::string>{dir.File("b.pbm")});
    EXPECT_TRUE(fw::ExpandFilePattern(dir.File("z*.pbm")).empty());
    EXPECT_TRUE(fw::ExpandFilePattern(dir.File("missing.pbm")).empty());
    EXPECT_TRUE(fw::ExpandFilePattern(dir.File("$(touch x)*")).empty());  // no shell expansion
    EXPECT_TRUE(fw::ExpandFilePattern("").empty());
}

}  // namespace
