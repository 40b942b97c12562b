// The readable rendering of a problem file that vdump prints.
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "shell/ProblemDump.h"

// The whole output is compared as one string, so a changed label, a different run of spaces or
// another line order fails here just as a wrong value does.
TEST(ProblemDump, GoldenFileReadsAsText)
{
    const std::string dir = std::string(VELLUMET_TEST_FILES) + "/shell/";
    const std::string path = dir + "stress-v300.pbm";
    // Paths are built from the test folder because the dump shows them in full, resolved against
    // the folder of the problem file. The 50 Hz line is the default frequency, since this fixture
    // holds no frequency record.
    const std::string expected = "problem file " + path +
                                 "\n"
                                 "version     300 (64-byte path fields)\n"
                                 "time stamp  1600000000\n"
                                 "type        4 stress analysis\n"
                                 "class       1 axisymmetric\n"
                                 "precision   2 high\n"
                                 "flags       0x000d plane-strain has-links polar\n"
                                 "unit        1 mm\n"
                                 "frequency   50 Hz\n"
                                 "model       " + dir + "beam.mod\n"
                                 "data        " + dir + "sub/beam.dsa\n"
                                 "library     (none)\n"
                                 "links       1\n"
                                 "  link 0    code 20 (Temperature field), linked type 2, value -1\n"
                                 "            " + dir + "heat.pbm\n";
    EXPECT_EQ(DumpProblemFile(path), expected);
}

TEST(ProblemDump, MissingFileThrows)
{
    // The folder does not exist, so the file cannot be opened, and the error has to reach the
    // caller as an exception.
    EXPECT_THROW(DumpProblemFile("/vellumet-test-none/x.pbm"), fw::Exception);
}
