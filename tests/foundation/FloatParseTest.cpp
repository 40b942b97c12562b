// Numbers typed into dialog fields: one decimal number and nothing else.
#include "foundation/FloatParse.h"

#include <cfloat>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

struct FloatRow {
    const char* text;
    bool valid;
    float value;  // when valid
};

const FloatRow kFloatRows[] = {
    {"2.5", true, 2.5f},
    {"  2.5\t", true, 2.5f},
    {"2.5e3", true, 2500.0f},
    {"2.5E+3", true, 2500.0f},
    {"-.5", true, -0.5f},
    {"+5.", true, 5.0f},
    {"0", true, 0.0f},
    {"1e-3", true, 0.001f},
    {"3.4e38", true, 3.4e38f},
    {"-0", true, -0.0f},
    {"0e-50", true, 0.0f},    // zero digits are zero whatever the exponent
    {"0.0e-99", true, 0.0f},
    {"-0e-50", true, -0.0f},
    {"0.000e5", true, 0.0f},
    {"0e99", true, 0.0f},
    {"1e-38", true, 1e-38f},
    {"1e-40", true, 1e-40f},  // denormal floats are numbers like any other
    {"1e-45", true, FLT_TRUE_MIN},
    {"-1e-45", true, -FLT_TRUE_MIN},
    {"7.1e-46", true, FLT_TRUE_MIN},  // above half the smallest denormal: rounds up to it
    // A number that is not zero but would read as zero is refused, as one
    // beyond the largest float is: storing 0 would lose what was typed.
    {"1e-46", false, 0},
    {"-1e-46", false, 0},
    {"7e-46", false, 0},      // below half the smallest denormal
    {"1e-50", false, 0},
    {"2.2250738585072014e-308", false, 0},
    {"0.000000000000000000000000000000000000000000000001", false, 0},
    {"1e-99999999999999999999", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"None", false, 0},
    {"2.5 mm", false, 0},
    {"2,5", false, 0},        // decimal comma
    {"2.5e", false, 0},
    {"e5", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {"1..2", false, 0},
    {"nan", false, 0},
    {"NaN", false, 0},
    {"inf", false, 0},
    {"-Infinity", false, 0},
    {"0x10", false, 0},
    {"0x1p3", false, 0},
    {"1e39", false, 0},       // beyond the largest float: refused, never infinity
    {"1 2", false, 0},
};

TEST(FloatParse, FloatTable)
{
    for (const FloatRow& row : kFloatRows) {
        float value = 42.0f;
        EXPECT_EQ(ParseFloatText(row.text, value), row.valid) << '"' << row.text << '"';
        if (row.valid) {
            EXPECT_EQ(value, row.value) << row.text;
            EXPECT_EQ(std::signbit(value), std::signbit(row.value)) << row.text;
        } else {
            EXPECT_EQ(value, 42.0f) << "a refused text leaves the value: " << row.text;
        }
    }
}

TEST(FloatParse, FloatRoundsLikeTheCLibrary)
{
    // The typed decimal is rounded once to the nearest float, as strtof does.
    for (const char* text : {"0.1", "3.14159", "16777217", "1e-38", "1e-40", "1.4e-45", "123456.789"}) {
        float value = 0;
        ASSERT_TRUE(ParseFloatText(text, value)) << text;
        EXPECT_EQ(value, std::strtof(text, nullptr)) << text;
    }
}

TEST(FloatParse, DoubleRange)
{
    double value = 0;
    EXPECT_TRUE(ParseDoubleText("1e300", value));
    EXPECT_EQ(value, 1e300);
    EXPECT_FALSE(ParseDoubleText("1e309", value));
    EXPECT_EQ(value, 1e300);
    EXPECT_TRUE(ParseDoubleText("-1e-400", value));
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(std::signbit(value));
}

TEST(FloatParse, Integers)
{
    struct Row {
        const char* text;
        bool valid;
        int value;
    };
    const Row rows[] = {
        {"12", true, 12},   {" -7 ", true, -7},   {"+3", true, 3},       {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"1.5", false, 0}, {"", false, 0},     {"++3", false, 0},
        {"0x10", false, 0}, {"3 4", false, 0},
    };
    for (const Row& row : rows) {
        int value = 99;
        EXPECT_EQ(ParseIntText(row.text, value), row.valid) << row.text;
        EXPECT_EQ(value, row.valid ? row.value : 99) << row.text;
    }
}

TEST(FloatParse, TrimBlanks)
{
    EXPECT_EQ(TrimBlanks(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks(""), "");
}

}  // namespace
