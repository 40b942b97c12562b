// The readable dump of a data file (the vdump tool).
#include "data/DataDump.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"

// Checks the dump as one whole text, so that a change in wording, order, spacing or number format
// fails the test, and checks that a file that cannot be opened ends in an exception.
TEST(DataDump, DescribesEveryLabelAndItem)
{
    const std::string path = std::string(VELLUMET_TEST_FILES) + "/data/golden.dms";
    const std::string text = DumpDataFile(path);
    // The path is put in because it depends on where the test files lie. Values print as stored
    // floats: 795774.7 is held as 795774.6875 and shows as 795774.688. Codes are hexadecimal, so
    // 0x0014 is tag 20.
    const std::string expected = "data file " + path + "\n" +
                                 "time stamp  1700000000\n"
                                 "type        1 magnetostatics\n"
                                 "block       2 labels at offset 34\n"
                                 "edge        1 labels at offset 164\n"
                                 "vertex      0 labels at offset 198\n"
                                 "block \"Air\"  20 bytes\n"
                                 "    tag   0  code 0x0000  material                   795774.688 795774.688\n"
                                 "    tag  20  code 0x0014  source                     1000000\n"
                                 "block \"Iron\"  74 bytes\n"
                                 "    tag   0  code 0xc000  material                   curve, 2 points, view 0 0 2 1000\n"
                                 "       0 0 500 0 0\n"
                                 "       2 1000 500 0 0\n"
                                 "    tag  40  code 0x0028  coercive force             1000 0\n"
                                 "edge \"A=0\"  16 bytes\n"
                                 "    tag 100  code 0x0064  prescribed value           0 0 0\n";
    EXPECT_EQ(text, expected);
}

TEST(DataDump, DamagedFileThrows)
{
    // No such file exists, so the error must reach the caller and not become an empty dump.
    EXPECT_THROW(DumpDataFile(std::string(VELLUMET_TEST_FILES) + "/data/missing.dms"), fw::FileError);
}
