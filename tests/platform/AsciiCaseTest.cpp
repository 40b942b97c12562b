#include "platform/core/AsciiCase.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCase, OnlyAsciiLettersFold)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"NoLogo", "nologo", true},
        {"", "", true},
        {"pt", "p", false},
        {"[", "{", false},                  // 0x5B and 0x7B differ by the case bit, but are no letters
        {"\xC3\x89", "\xC3\xA9", false},    // UTF-8 capital and small E acute stay distinct
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(AsciiCase, EndsWith)
{
    EXPECT_TRUE(fw::EndsWithIgnoringAsciiCase("/p/BEAM.MOD", ".mod"));
    EXPECT_FALSE(fw::EndsWithIgnoringAsciiCase("mod", ".mod"));
    EXPECT_FALSE(fw::EndsWithIgnoringAsciiCase("/p/beam.mode", ".mod"));
    EXPECT_TRUE(fw::EndsWithIgnoringAsciiCase("x", ""));
}

}  // namespace
