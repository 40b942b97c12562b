#include "foundation/NumberFormat.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct FormatRow {
    double value;
    int width;
    int digits;
    const char* text;
};

const FormatRow kFormatRows[] = {
    {3.14159265, 10, 0, "   3.14159"},
    {3.14159265, -10, 0, "3.14159"},
    {100, 8, 4, "     100"},
    {100, 8, -4, "   100.0"},
    {10, 3, -2, "10."},
    {10, 2, -2, "10"},   // the forced point dropped
    {0, 8, 0, "       0"},
    {0, 8, -3, "    0.00"},
    {1234567, 8, 0, " 1234570"},
    {123456789, 12, 0, "  1.23457e+8"},
    {123456789, 9, 0, "1.2346e+8"},   // fewer digits to fit
    {1e9, 12, 0, "       1.e+9"},
    {0.00012345, 12, 0, "  0.00012345"},
    {0.000012345, 12, 0, "   1.2345e-5"},   // too many places after the point
    {-0.000012345, 10, 3, "-0.0000123"},
    {1.5e100, 12, 0, "    1.5e+100"},
    {123456, 5, 0, "1.e+5"},
    {99.99, 4, 0, " 100"},
    {1e20, 3, 0, "***"},
    // Further cases: negative numbers, exponents below -9, keep-zeros in
    // exponent form, unpadded fields, rounding carries.
    {-3.5, 6, 0, "  -3.5"},
    {-3.5, -6, 0, "-3.5"},
    {-123456789, 10, 0, "-1.2346e+8"},
    {1.25e-12, 12, 0, "    1.25e-12"},
    {1e9, 12, -3, "     1.00e+9"},
    {1e9, 10, -3, "     1.e+9"},   // an unfitting forced point also drops the kept zeros
    {0.5, 5, 0, "  0.5"},
    {2.5, 3, 1, "  3"},   // halves away from zero
    {0.125, -8, 2, "0.13"},
    {-2.5, 3, 1, " -3"},
    {9.9999999, -12, 0, "10"},
    {12345678, 8, 0, "12345700"},
    {123456789, -20, 0, "1.23457e+8"},   // p = 9 is never plain
    {0.0001, 8, 0, "  0.0001"},
    {0.00001, 8, 0, " 0.00001"},   // p = -4: still plain
    {0.000001, 8, 0, "   1.e-6"},
    {1, 0, 0, ""},
    {5, 1, 0, "5"},
    {-5, 1, 0, "*"},
    {1.0 / 3.0, 8, 0, "0.333333"},
    {-1.0 / 3.0, 8, 0, "-0.33333"},
};

std::string FormatRowName(const FormatRow& r)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.17g, %d, %d)", r.value, r.width, r.digits);
    return buf;
}

void ExpectFormatRows()
{
    for (const FormatRow& r : kFormatRows)
        EXPECT_EQ(FormatNumber(r.value, r.width, r.digits), r.text) << FormatRowName(r);
}

// Sets a locale whose decimal separator is a comma; builds one with localedef
// into a private folder when the system has none.  False when none can be had.
bool UseCommaLocale()
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"};
    for (const char* n : names)
        if (std::setlocale(LC_ALL, n))
            return true;
    const std::string dir = testing::TempDir() + "vellumet-locale";
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(("mkdir -p '" + dir + "' && " + cmd).c_str()) != 0)
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return ok;
}

}  // namespace

TEST(FormatNumber, Table)
{
    ExpectFormatRows();
}

TEST(FormatNumber, FieldWidthIsExactOrBounded)
{
    // Right-aligned texts fill the field exactly; unpadded ones stay within it.
    const double values[] = {0, 1, -1, 0.1, 123.456, -9.87654e-7, 6.02214076e23, 1.5e300,
                             4.9e-324, -2.2250738585072014e-308, 99999.5, 0.000099999};
    for (double v : values)
        for (int w = 0; w <= 14; ++w)
            for (int d = -8; d <= 8; ++d) {
                EXPECT_EQ(FormatNumber(v, w, d).size(), static_cast<std::size_t>(w)) << v << " " << w << " " << d;
                const std::string t = FormatNumber(v, -w, d);
                EXPECT_LE(t.size(), static_cast<std::size_t>(w)) << v << " " << w << " " << d;
                // What is written reads back as the value: at least the first
                // digit and the decimal position are right.
                if (!t.empty() && t[0] != '*') {
                    const double back = std::strtod(t.c_str(), nullptr);
                    EXPECT_NEAR(back, v, std::fabs(v) * 0.5) << t;
                }
            }
}

TEST(FormatNumber, NonFiniteValuesShowAsterisks)
{
    EXPECT_EQ(FormatNumber(NAN, 6, 0), "******");
    EXPECT_EQ(FormatNumber(INFINITY, -4, 0), "****");
    EXPECT_EQ(FormatNumber(-INFINITY, 0, 0), "");
}

TEST(FormatNumber, IgnoresTheUserLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!UseCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma can be installed here";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ExpectFormatRows();
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(FormatNumber, IsThreadSafe)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i)
                for (const FormatRow& r : kFormatRows)
                    if (FormatNumber(r.value, r.width, r.digits) != r.text)
                        ++failures[t];
        });
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
}

TEST(GetListItem, LinesByIndex)
{
    const std::string list = "m\nmm\ncm\n\nlast";
    EXPECT_EQ(GetListItem(list, 0), "m");
    EXPECT_EQ(GetListItem(list, 2), "cm");
    EXPECT_EQ(GetListItem(list, 3), "");
    EXPECT_EQ(GetListItem(list, 4), "last");
    EXPECT_EQ(GetListItem(list, 5), "");   // beyond the last line
    EXPECT_EQ(GetListItem(list, -1), "");
    EXPECT_EQ(GetListItem("", 0), "");
    EXPECT_EQ(GetListItem("a\n", 1), "");
}

TEST(CoordNames, Table)
{
    const char* expected[2][2][3] = {
        {{"x", "y", "z"}, {"r", "{gq}", "z"}},
        {{"z", "r", "{gq}"}, {"{gr}", "{gj}", "{gq}"}},
    };
    for (int cls = 0; cls < 2; ++cls)
        for (int polar = 0; polar < 2; ++polar)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(CoordName(axis, cls, polar), expected[cls][polar][axis]) << cls << polar << axis;
    EXPECT_EQ(CoordName(3, 0, 0), "");
}

TEST(ExpandCoordNames, Placeholders)
{
    const struct {
        const char* text;
        int cls, polar, unit;
        const char* expanded;
    } rows[] = {
        {"@x = %g @m", 1, 0, 1, "z = %g mm"},
        {"&@y", 0, 1, 0, "{gq}"},   // a markup group takes no mnemonic
        {"&@y", 0, 0, 0, "&y"},
        {"no placeholders & @ here", 1, 1, 3, "no placeholders & @ here"},
        {"@z@y@x", 1, 1, 7, "{gq}{gj}{gr}"},
        {"(@x, @y) in @m; @x again", 0, 0, 7, "(x, y) in {gm}; x again"},
        {"@@x", 0, 0, 0, "x"},   // the first replacement makes a new placeholder
        {"@m", 0, 0, 42, ""},    // no such unit
        {"", 0, 0, 0, ""},
        {"@", 0, 0, 0, "@"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ExpandCoordNames(r.text, r.cls, r.polar, r.unit), r.expanded) << r.text;
    const char* units[] = {"m", "mm", "cm", "km", "in", "ft", "mi", "{gm}"};
    for (int u = 0; u < 8; ++u)
        EXPECT_EQ(LengthUnitName(u), units[u]);
}
