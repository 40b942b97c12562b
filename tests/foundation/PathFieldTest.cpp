// Path helpers and the fixed-size path fields of the program's files.
#include "foundation/PathField.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/FilePaths.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Gives the working folder with one slash at its end, so tests can append a name directly. When
// the working folder is the root, the text is already "/", and adding another slash would make
// "//a.mod", which the normalised results would not match.
std::string CurrentFolder()
{
    std::string folder = fs::current_path().string();
    return folder.back() == '/' ? folder : folder + '/';
}

// Creates a one-byte file at `relative` inside `folder` (and the folders on the way).
std::string Touch(const fwtest::TempDir& folder, const std::string& relative)
{
    // The folders must exist before the stream is opened, because opening a file for writing does
    // not create them. The stream is a temporary, so it is flushed and closed at the end of its
    // statement and the file is complete when the path is returned.
    const fs::path p = fs::path(folder.Path()) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p.string()) << "x";
    return p.string();
}

// The directory keeps its final slash and the extension keeps its dot, so the three parts joined
// together give the path back, except where a trailing dot was dropped. The last dot of the last
// component starts the extension: "file.tar.gz" gives "file.tar" and ".gz".
TEST(SplitPath, PartsOfPaths)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    } const cases[] = {
        {"/dir/file.tar.gz", "/dir/", "file.tar", ".gz"},
        {"file", "", "file", ""},
        {"/d/name.", "/d/", "name", ""},       // a trailing dot is dropped
        {".res", "", "", ".res"},              // an extension alone
        {"/d.x/file", "/d.x/", "file", ""},    // a dot in a folder is no extension
        {"/", "/", "", ""},
        {"sub/a.mod", "sub/", "a", ".mod"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CPathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.extension, c.extension);
    }
}

// The flag letters p, n and e allow the directory, name and extension to be taken from the
// defaults. For ".res" with "pn", the directory "/p/" and the name "beam" are missing and get
// filled in, while its own extension stays. For "/q/" with "pn" the extension is missing too, but
// without an e the result is just "/q/beam".
TEST(MergePath, FillsOnlyTheMissingPartsThatTheFlagsName)
{
    struct Case {
        const char* path;
        const char* defaults;
        const char* flags;
        const char* result;
    } const cases[] = {
        {".res", "/p/beam.pbm", "pn", "/p/beam.res"},  // the results file beside the problem
        {"a.mod", "/p/x.txt", "e", "a.mod"},           // an own extension stays
        {"a", "/p/x.mod", "e", "a.mod"},
        {"a", "/p/x.mod", "pe", "/p/a.mod"},
        {"/q/", "/p/beam.pbm", "pn", "/q/beam"},
        {"", "/p/beam.pbm", "pne", "/p/beam.pbm"},
        {"", "/p/beam.pbm", "", ""},
        {"b.", "/p/x.mod", "e", "b.mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " / " + c.defaults + " / " + c.flags);
        EXPECT_EQ(MergePath(c.path, c.defaults, c.flags), c.result);
    }
}

// The base is the path of a file, so its last component is dropped before joining: "/p/beam.pbm"
// stands for the folder "/p/". The results are normalised as text, and neither the folders nor the
// files named here need to exist.
TEST(MakeAbsolutePath, ResolvesAgainstTheBaseFolder)
{
    struct Case {
        const char* path;
        const char* base;
        const char* result;
    } const cases[] = {
        {"sub/a.mod", "/p/beam.pbm", "/p/sub/a.mod"},
        {"a.mod", "/p/beam.pbm", "/p/a.mod"},
        {"../a.mod", "/p/q/beam.pbm", "/p/a.mod"},
        {"/x/a.mod", "/p/beam.pbm", "/x/a.mod"},     // absolute paths ignore the base
        {"./a//b/../c.mod", "/p/beam.pbm", "/p/a/c.mod"},
        {"../../../a.mod", "/p/beam.pbm", "/a.mod"},  // ".." at the root stays there
        {"//srv/share/a.mod", "/p/beam.pbm", "/srv/share/a.mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " against " + c.base);
        const std::optional<std::string> result = MakeAbsolutePath(c.path, c.base);
        // This has to stop the test on failure, since reading an empty optional on the next line
        // would be undefined behaviour.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.result);
    }
}

// A relative base still contributes its own folder, so "sub/beam.pbm" leads to "sub/" under the
// working folder. Comparing the optional directly with a string also fails when it is empty, so no
// separate check is needed.
TEST(MakeAbsolutePath, RelativeBaseIsTakenFromTheCurrentFolder)
{
    EXPECT_EQ(MakeAbsolutePath("a.mod", "beam.pbm"), CurrentFolder() + "a.mod");
    EXPECT_EQ(MakeAbsolutePath("a.mod", "sub/beam.pbm"), CurrentFolder() + "sub/a.mod");
    EXPECT_EQ(MakeAbsolutePath("a.mod", ""), CurrentFolder() + "a.mod");
}

// The limit applies to the normalised result, not to the joined text on the way there. A name of
// PATH_MAX characters under "/p/" is too long, but the same name followed by "/../b.mod" shrinks
// to "/p/b.mod".
TEST(MakeAbsolutePath, FailsBeyondThePathLimit)
{
    const std::string longName(PATH_MAX, 'a');
    EXPECT_FALSE(MakeAbsolutePath(longName, "/p/beam.pbm").has_value());
    // A long text that ".." brings back within the limit is fine.
    EXPECT_EQ(MakeAbsolutePath(longName + "/../b.mod", "/p/beam.pbm"), "/p/b.mod");
}

TEST(MakeRelativePath, OnlyPathsInOrBelowTheBaseFolderBecomeRelative)
{
    struct Case {
        const char* path;
        const char* base;
        const char* result;
    } const cases[] = {
        {"/p/sub/a.mod", "/p/beam.pbm", "sub/a.mod"},
        {"/p/a.mod", "/p/beam.pbm", "a.mod"},
        {"/e/x/a.mod", "/p/beam.pbm", "/e/x/a.mod"},
        {"/P/sub/a.mod", "/p/beam.pbm", "/P/sub/a.mod"},  // folders compare exactly
        {"/pq/a.mod", "/p/beam.pbm", "/pq/a.mod"},        // the prefix includes the '/'
        {"/p/q/a.mod", "/p/q/r/beam.pbm", "/p/q/a.mod"},  // no "../" forms
        {"a.mod", "/p/beam.pbm", "a.mod"},                 // a bare name stays as it is
        {"/p/", "/p/beam.pbm", "/p/"},                     // never an empty result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " against " + c.base);
        EXPECT_EQ(MakeRelativePath(c.path, c.base), c.result);
    }
    // Without a second argument, the working folder serves as the base.
    EXPECT_EQ(MakeRelativePath(CurrentFolder() + "sub/a.mod"), "sub/a.mod");
}

// The names must already be in normal form for the round trip to hold. Something like
// "sub/../a.mod" would come back as "a.mod", because making it absolute resolves the dots.
TEST(MakeRelativePath, InvertsMakeAbsolutePathBelowTheBase)
{
    const char* const relatives[] = {"a.mod", "sub/a.mod", "sub/deeper/a b.mod", "x.y.z"};
    for (const char* relative : relatives) {
        const std::optional<std::string> absolute = MakeAbsolutePath(relative, "/w/p/beam.pbm");
        ASSERT_TRUE(absolute.has_value());
        EXPECT_EQ(MakeRelativePath(*absolute, "/w/p/beam.pbm"), relative);
    }
}

// Needs a file system that distinguishes case. Otherwise the two "twice" files would be one, and
// the upper-case spelling would no longer be ambiguous.
TEST(ResolveFileNameCase, FindsAUniqueMatchOnlyForMissingNames)
{
    fwtest::TempDir folder;
    const std::string model = Touch(folder, "Sub/Model.mod");
    Touch(folder, "twice.txt");
    Touch(folder, "Twice.txt");
    const std::string& base = folder.Path();

    EXPECT_EQ(ResolveFileNameCase(model), model);
    EXPECT_EQ(ResolveFileNameCase(base + "/sub/model.MOD"), model);  // each component matched
    EXPECT_EQ(ResolveFileNameCase(base + "/SUB/Model.mod"), model);
    EXPECT_EQ(ResolveFileNameCase(base + "/TWICE.txt"), base + "/TWICE.txt");  // ambiguous
    EXPECT_EQ(ResolveFileNameCase(base + "/twice.txt"), base + "/twice.txt");  // exists as named
    // When a later component has no match, the whole path comes back as given, without "sub" being
    // corrected to "Sub".
    EXPECT_EQ(ResolveFileNameCase(base + "/sub/none.mod"), base + "/sub/none.mod");
    EXPECT_EQ(ResolveFileNameCase(base + "/nofolder/x/y.mod"), base + "/nofolder/x/y.mod");
    EXPECT_EQ(ResolveFileNameCase(""), "");
}

// Builds the stored form of a path field: the text, then zeros up to the field size. A text as
// long as the field gets no terminator and a longer one is cut, so callers wanting a valid field
// must pass a shorter text.
std::vector<std::uint8_t> Field(std::string_view text, std::size_t size)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

// Fixes the stored layout byte for byte. Names below the owner's folder are stored relative to it,
// others stay absolute, and slashes become backslashes. Comparing the whole buffer checks the
// field length and the zero fill as well as the text.
TEST(PathField, GoldenBytesOfAShortField)
{
    fw::ArchiveWriter writer;
    WritePathField(writer, "/p/sub/model.mod", true, "/p/beam.pbm");
    EXPECT_EQ(writer.Data(), Field("sub\\model.mod", kShortPathField));

    fw::ArchiveWriter outside;
    WritePathField(outside, "/e/x/a.mod", false, "/p/beam.pbm");
    EXPECT_EQ(outside.Data(), Field("\\e\\x\\a.mod", kLongPathField));

    fw::ArchiveWriter none;
    WritePathField(none, "", true, "/p/beam.pbm");
    EXPECT_EQ(none.Data(), Field("", kShortPathField));
}

// Several fields are written back to back, so a read that consumed the wrong number of bytes would
// shift all later names.
TEST(PathField, RoundTripsInBothForms)
{
    const std::string owner = "/w/p/beam.pbm";
    const std::string paths[] = {
        "/w/p/beam.mod", "/w/p/sub/dir/beam.des", "/w/other/lib.dms", "/w/p/with blanks/é.mod", "",
    };
    for (const bool shortField : {true, false}) {
        fw::ArchiveWriter writer;
        for (const std::string& path : paths)
            WritePathField(writer, path, shortField, owner);
        fw::ArchiveReader reader(writer.Take(), owner);
        for (const std::string& path : paths)
            EXPECT_EQ(ReadPathField(reader, shortField, owner), path) << "short " << shortField;
        // Shows that reading used up exactly as many bytes as writing produced.
        EXPECT_TRUE(reader.AtEnd());
    }
}

// Reading turns backslashes into slashes and then resolves the text against the owner's folder, so
// "..\a.mod" with an owner in "/work" becomes "/a.mod".
TEST(PathField, StoredTextKeepsItsCaseAndIsMadeAbsolute)
{
    struct Case {
        const char* stored;
        const char* result;
    } const cases[] = {
        {"sub\\model.mod", "/work/sub/model.mod"},  // no re-capitalisation
        {"Sub\\Model.MOD", "/work/Sub/Model.MOD"},
        {"\\x\\a.mod", "/x/a.mod"},                 // stored absolute
        {"..\\a.mod", "/a.mod"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        fw::ArchiveReader reader(Field(c.stored, kShortPathField), "/work/beam.pbm");
        EXPECT_EQ(ReadPathField(reader, true, "/work/beam.pbm"), c.result);
    }
}

TEST(PathField, AMissingNameFindsTheFileWrittenInOtherCase)
{
    fwtest::TempDir folder;
    const std::string model = Touch(folder, "Sub/Model.mod");
    // The owner file is not created, as just its folder matters for resolving the stored name.
    const std::string owner = folder.Path() + "/beam.pbm";
    fw::ArchiveReader reader(Field("sub\\model.mod", kLongPathField), owner);
    EXPECT_EQ(ReadPathField(reader, false, owner), model);
}

// Two kinds of damage give different exceptions. Too few bytes is an end-of-file error, even when
// the text present has its terminator, while a full-sized field without a zero byte is a format
// error.
TEST(PathField, DamagedOrShortFieldsAreRefused)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool shortField;
        bool endOfFile;  // else damaged
    } const cases[] = {
        {Field("a.mod", kShortPathField - 1), true, true},
        {Field("a.mod", kLongPathField - 1), false, true},
        {{}, true, true},
        {std::vector<std::uint8_t>(kShortPathField, 'a'), true, false},  // no terminator
        {std::vector<std::uint8_t>(kLongPathField, 'a'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        fw::ArchiveReader reader(c.bytes, "/w/beam.pbm");
        try {
            ReadPathField(reader, c.shortField, "/w/beam.pbm");
            ADD_FAILURE() << "read a damaged field";
        } catch (const fw::FileError& e) {
            EXPECT_TRUE(c.endOfFile);
            EXPECT_EQ(e.GetCause(), fw::FileError::EndOfFile);
            EXPECT_EQ(e.OsError(), -1);
            // A field that is too short must leave the reader where it was, with none of its bytes
            // consumed.
            EXPECT_EQ(reader.Position(), 0u);
        } catch (const fw::ArchiveError& e) {
            EXPECT_FALSE(c.endOfFile);
            EXPECT_EQ(e.GetCause(), fw::ArchiveError::BadFormat);
        }
    }
    // A 260-character text with its terminator fills a long field exactly.
    fw::ArchiveReader reader(Field(std::string(260, 'a'), kLongPathField), "/w/beam.pbm");
    // The result has 263 characters, more than the field holds, because the field size limits the
    // stored relative text and not the absolute path made from it.
    EXPECT_EQ(ReadPathField(reader, false, "/w/beam.pbm"), "/w/" + std::string(260, 'a'));
}

// One byte of the field is needed for the terminator, so 63 characters fit a short field and 64 do
// not; for a long field the border lies between 260 and 261.
TEST(PathField, NamesThatDoNotFitAreRefusedNotCut)
{
    const std::string owner = "/w/beam.pbm";
    struct Case {
        std::size_t relativeLength;
        bool shortField;
        bool fits;
    } const cases[] = {
        {63, true, true}, {64, true, false}, {260, false, true}, {261, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relativeLength);
        // "sub/" takes four characters of the relative name, so a length of 63 needs 59 times the
        // letter n. The assertion below confirms this before the limits are tested.
        const std::string path = "/w/sub/" + std::string(c.relativeLength - 4, 'n');
        ASSERT_EQ(MakeRelativePath(path, owner).size(), c.relativeLength);
        if (c.shortField) {
            EXPECT_EQ(PathFitsShortField(path, owner), c.fits);
        }
        fw::ArchiveWriter writer;
        // A byte ahead of the field makes the size check after a refusal meaningful: the buffer
        // must still hold this one byte, with no part of the field added.
        writer.U8(7);
        if (c.fits) {
            WritePathField(writer, path, c.shortField, owner);
            fw::ArchiveReader reader(writer.Take(), owner);
            reader.Skip(1);
            EXPECT_EQ(ReadPathField(reader, c.shortField, owner), path);
        } else {
            try {
                WritePathField(writer, path, c.shortField, owner);
                ADD_FAILURE() << "a name was cut";
            } catch (const fw::TextError& e) {
                // The message has to name the owner file, so that the user can tell which file
                // could not be written.
                EXPECT_NE(e.Message().find(owner), std::string::npos) << e.Message();
            }
            EXPECT_EQ(writer.Data().size(), 1u);  // nothing written
        }
    }
    // An absolute name outside the owner's folder counts with its full length.
    EXPECT_FALSE(PathFitsShortField("/elsewhere/" + std::string(60, 'x'), owner));
}

// The stored form uses the backslash as its separator, so a name containing one would be read back
// as a folder and a file: "a\b.mod" would turn into "a/b.mod". Writing therefore throws and leaves
// the archive empty.
TEST(PathField, ABackslashInANameIsRefused)
{
    fw::ArchiveWriter writer;
    EXPECT_THROW(WritePathField(writer, "/w/a\\b.mod", false, "/w/beam.pbm"), fw::TextError);
    EXPECT_TRUE(writer.Data().empty());
}

}  // namespace
