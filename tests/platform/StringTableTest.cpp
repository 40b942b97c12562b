// The string table and the two placeholder styles.
#include <climits>

#include <gtest/gtest.h>

#include "platform/core/StringTable.h"
#include "resources/ids/StringsPlatform.h"

namespace {

// Exercises string lookup by id, the parser behind it and the formatters that fill patterns.
// Lookup tests first read the built-in table, then swap in a small source and put the built-in one
// back, since the table is shared by the whole process. Formatter tests are mostly rows of
// pattern, arguments and expected text, and the pattern is printed when a row fails. Positional
// patterns and printf patterns follow separate rules, but both leave a placeholder without an
// argument in the output.
TEST(StringTable, ProgramTableParsesCleanlyWithoutRepeatedIds)
{
    // Each problem becomes its own failure, so one run lists every damaged line of the table.
    std::vector<std::string> problems = fw::StringTableProblems();
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
    EXPECT_EQ(fw::LoadString(IDS_SAVE_CHANGES), "Save changes to %1?");
    EXPECT_EQ(fw::LoadString(IDS_APP_TITLE), "Vellumet");
}

TEST(StringTable, ParserHandlesEscapesCommentsAndDamagedLines)
{
    // Ten lines, counted from 1 with comment and blank lines included. Two are skipped, four
    // become entries, and four are problems: the repeated 10, "abc", the line without a tab and id
    // 0. An empty text is a valid entry, and the unknown escape \x keeps its backslash.
    const char* source =
        "# comment\n"
        "\n"
        "10\tplain\n"
        "11\tline\\nbreak\\ttab\\\\slash\\x\r\n"
        "12\t\n"
        "10\tsecond text of 10\n"
        "abc\tnot a number\n"
        "13 no tab\n"
        "0\tzero is silent\n"
        "14\tlast line without newline";
    std::vector<std::pair<int, std::string>> entries;
    std::vector<std::string> problems;
    fw::ParseStringTable(source, entries, problems);
    std::vector<std::pair<int, std::string>> expected = {
        {10, "plain"}, {11, "line\nbreak\ttab\\slash\\x"}, {12, ""}, {14, "last line without newline"}};
    EXPECT_EQ(entries, expected);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[0].find("repeats line 3"), std::string::npos) << problems[0];
}

TEST(StringTable, TestSourceReplacesAndRestoresTheTable)
{
    // The new source replaces the whole table rather than adding to it, so IDS_APP_TITLE loads as
    // an empty string until the restore.
    fw::SetStringTableSourceForTesting("5\tfive %d of %s\n");
    EXPECT_TRUE(fw::HasString(5));
    EXPECT_EQ(fw::FormatIdPrintf(5, 3, "six"), "five 3 of six");
    EXPECT_EQ(fw::LoadString(IDS_APP_TITLE), "");
    // An empty argument brings the built-in table back; without this call, later tests in the same
    // process would read the replacement.
    fw::SetStringTableSourceForTesting({});
    EXPECT_FALSE(fw::HasString(5));
    EXPECT_EQ(fw::LoadString(IDS_APP_TITLE), "Vellumet");
}

TEST(FormatPositional, ReplacesNumberedPlaceholders)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {"%1 does not exist.", {"a.pbm"}, "a.pbm does not exist."},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1%1", {"x"}, "xx"},
        {"100%% sure", {}, "100% sure"},
        {"%1 and %2", {"only"}, "only and %2"},  // no argument: stays
        {"%10", {"a"}, "a0"},                    // one digit only
        {"%0 %x %", {"a"}, "%0 %x %"},
        {"%1", {"%2"}, "%2"},                    // arguments are not scanned again
        {"", {"a"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::FormatPositional(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(FormatPrintf, FormatsLongTextsWithoutBuffers)
{
    // The result has 5002 characters, so a fixed buffer of a few kilobytes would cut it.
    std::string big(5000, 'x');
    EXPECT_EQ(fw::FormatPrintf("%s|%d", big.c_str(), 7), big + "|7");
    EXPECT_EQ(fw::FormatPrintf("Time elapsed: %d sec", 12), "Time elapsed: 12 sec");
}

TEST(FormatPrintfArgs, FollowsPrintfForMatchingArguments)
{
    // Length modifiers narrow the value as C does: 70000 - 65536 = 4464 for %hd, 300 - 256 = 44
    // for %hhu. A star takes its width or precision from the list before the value, so "%*d" with
    // 5, 1 pads 1 to five columns.
    struct Case {
        const char* pattern;
        std::vector<fw::PrintfArg> args;
        const char* expected;
    } cases[] = {
        {"Building mesh: %d mesh nodes so far.", {1234}, "Building mesh: 1234 mesh nodes so far."},
        {"%5.2f|%-4d|%04d|%+d", {3.14159, 7, 42, 5}, " 3.14|7   |0042|+5"},
        {"%x %X %o %#x", {255u, 255, 8, 255}, "ff FF 10 0xff"},
        {"%u", {-1}, "4294967295"},  // an int's own width, as C does
        {"%s and %c", {"text", 'z'}, "text and z"},
        {"%g %e", {0.5, 1500.0}, "0.5 1.500000e+03"},
        {"%*d|%-*d|%.*f", {5, 1, 3, 2, 2, 1.005}, "    1|2  |1.00"},
        {"%ld %lld %hd %hhu", {1L, 2LL, 70000, 300}, "1 2 4464 44"},
        {"%%d", {}, "%d"},
        {"%.3s", {"abcdef"}, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::FormatPrintfArgs(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(FormatPrintfArgs, ConvertsMismatchesInsteadOfMisreading)
{
    // Arguments carry their own type, so a mismatch is converted. A conversion that is kept as
    // text or dropped uses up no argument: in "%k %d" the 1 still reaches %d.
    struct Case {
        const char* pattern;
        std::vector<fw::PrintfArg> args;
        const char* expected;
    } cases[] = {
        {"%s", {42}, "42"},                // number into %s
        {"%d", {"17 apples"}, "17"},       // text into %d
        {"%d", {2.9}, "2"},                // real into %d
        {"%f", {3}, "3.000000"},           // int into %f
        {"%d", {1e300}, "2147483647"},     // clamped to int
        {"%d and %s", {5}, "5 and %s"},    // missing argument: stays
        {"%n%d", {9}, "9"},                // %n never writes
        {"%k %d", {1}, "%k 1"},            // unknown conversion kept
        {"%05s|%#d", {"ab", 3}, "   ab|3"}, // flags undefined for the conversion dropped
        {"ends with %", {}, "ends with %"},
        {"%5", {1}, "%5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::FormatPrintfArgs(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(FormatPrintfArgs, CapsHugeWidthsFromAPattern)
{
    // The cap of 1000 holds for a width written in the pattern and, below, for one passed through
    // a star.
    std::string out = fw::FormatPrintfArgs("%999999999d", {1});
    EXPECT_EQ(out.size(), 1000u);
    out = fw::FormatPrintfArgs("%*d", {INT_MAX, 1});
    EXPECT_EQ(out.size(), 1000u);
}

}  // namespace
