// The grid file of the field export: the grid, the text and binary layouts
// (golden bytes, values read back), nodes without field, the atomic write
// and the file probe.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/core/LittleEndian.h"
#include "postproc/core/FieldExport.h"
#include "support/TempDir.h"

namespace {

// A source over the rectangle (0, 0)-(1, 1) with two quantities: q0 = x + 2y,
// q1 = x y; a hole (no field) where `hole` says so.
CExportSource LinearSource(std::function<bool(double, double)> hole = nullptr)
{
    // The quantities are linear in x, and each has its own mix of x and y, so a swapped axis or
    // column shows up as a wrong number. At (0.5, 1), q0 is 2.5 and q1 is 0.5.
    CExportSource src;
    src.extent = CRect2f(0.0f, 0.0f, 1.0f, 1.0f);
    src.x = {"Coordinate", "x", "m"};
    src.y = {"Coordinate", "y", "m"};
    src.quantities = {{"Potential", "U", "V"}, {"Product", "P", ""}};
    // The lambda takes `hole` by value because the source outlives this call. The bool argument is
    // ignored here, so these tests do not depend on what the exporter passes for it.
    src.evaluate = [hole](double x, double y, bool, float* v) {
        // An empty std::function tests false, so the default argument gives a source with field
        // everywhere.
        if (hole && hole(x, y)) {
            // FLT_MAX in the values is the mark for "no field at this point";
            // NodesWithoutFieldAreZerosOrLeftOut relies on the exporter recognising it.
            v[0] = v[1] = FLT_MAX;
            return;
        }
        v[0] = static_cast<float>(x + 2 * y);
        v[1] = static_cast<float>(x * y);
    };
    return src;
}

// Steps of 0.5 on the unit square give 3 by 3 nodes, and mask 0x3 selects both quantities.
// Options, list index, width, digits and format letter keep the defaults of CExportSettings, so a
// test that does not set them depends on those defaults.
CExportSettings UnitSquareSettings(const std::string& path)
{
    CExportSettings s;
    s.m_fArea = {0.0f, 0.0f, 1.0f, 1.0f};
    s.m_dStepX = s.m_dStepY = 0.5;
    s.m_nMask = 0x3;
    s.m_strPath = path;
    return s;
}

}  // namespace

// The default step is a twentieth of the extent on each axis: 10 / 20 = 0.5 and 5 / 20 = 0.25.
// Both axes therefore get 20 intervals and 21 nodes, whatever the shape of the extent.
TEST(FieldExport, DefaultsOnAnExtentOfTenByFive)
{
    CExportSettings s;
    SetUpExportSettings(s, CRect2f(-2.0f, 1.0f, 8.0f, 6.0f), 0, 0, "/work/coax.pbm");
    EXPECT_EQ(s.m_dStepX, 0.5);
    EXPECT_EQ(s.m_dStepY, 0.25);
    EXPECT_EQ(s.m_dOriginX, -2.0);
    EXPECT_EQ(s.m_dOriginY, 1.0);
    EXPECT_EQ(s.m_nOptions, 0xe8);
    EXPECT_EQ(s.m_nMask, 0x3fff);  // electrostatics: 0..13
    EXPECT_EQ(s.m_strPath, "/work/coax.txt");
    CExportGrid grid = ExportGridSize(s.m_fArea, s.m_dStepX, s.m_dStepY);
    EXPECT_EQ(grid.status, CExportGrid::Ok);
    EXPECT_EQ(grid.nx, 21);
    EXPECT_EQ(grid.ny, 21);
    EXPECT_EQ(grid.Nodes(), 441);

    // The same settings object is set up again, so mask and path must be replaced and not merged
    // with the earlier ones. The dot in "a.b" belongs to the folder, so ".txt" is appended to the
    // file name.
    SetUpExportSettings(s, CRect2f(0, 0, 1, 1), 0, 2, "a.b/heat");
    EXPECT_EQ(s.m_nMask, 0x1ff);  // other scalar types: 0..8
    EXPECT_EQ(s.m_strPath, "a.b/heat.txt");
    SetUpExportSettings(s, CRect2f(0, 0, 1, 1), 2, 6, "h.pbm");
    EXPECT_EQ(s.m_nMask, 0x1fffff);  // harmonic (and stress): 0..20
}

// An axis has as many nodes as whole steps fit into its length, plus one: 1 / 0.3 gives 3 steps
// and nodes at 0, 0.3, 0.6 and 0.9. The quotient needs a small tolerance before it is cut to a
// whole number, since 3 / 0.15000000000000002 falls just below 20 and would otherwise lose the
// last node.
TEST(FieldExport, GridSizes)
{
    struct Case {
        std::array<float, 4> area;
        double sx, sy;
        CExportGrid::Status status;
        // The counts are wide integers because they are reported even for a grid that is refused
        // as too large. In the last case 1e30 / 1e-9 would not fit even in 64 bits, so the count
        // is expected to stop at 10^15. A bad step leaves both counts at 0.
        long long nx, ny;
    } cases[] = {
        {{0, 0, 10, 5}, 0.5, 0.25, CExportGrid::Ok, 21, 21},
        {{10, 5, 0, 0}, 0.5, 0.25, CExportGrid::Ok, 21, 21},  // reversed area
        {{0, 0, 3, 3}, 0.05 * 3, 0.05 * 3, CExportGrid::Ok, 21, 21},  // 3 / 0.15000000000000002
        {{0, 0, 1, 1}, 0.3, 0.4, CExportGrid::Ok, 4, 3},  // margins at the right and top
        {{0, 0, 0, 0}, 1, 1, CExportGrid::Ok, 1, 1},
        {{0, 0, 1, 1}, 0, 1, CExportGrid::BadStep, 0, 0},
        {{0, 0, 1, 1}, 1, -0.5, CExportGrid::BadStep, 0, 0},
        {{0, 0, 1, 1}, NAN, 1, CExportGrid::BadStep, 0, 0},
        {{0, 0, 1, 1}, INFINITY, 1, CExportGrid::BadStep, 0, 0},
        {{0, 0, 1, 1}, 1e-4, 1e-4, CExportGrid::TooLarge, 10001, 10001},  // 100,020,001 nodes
        {{0, 0, 1, 1}, 1e-4, 2e-4, CExportGrid::Ok, 10001, 5001},
        {{0, 0, 1, 1}, 1e-5, 1e-5, CExportGrid::TooLarge, 100001, 100001},
        {{0, 0, 1e30f, 1}, 1e-9, 1, CExportGrid::TooLarge, 1000000000000000LL, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area[2] << " / " << c.sx << ", " << c.sy);
        CExportGrid g = ExportGridSize(c.area, c.sx, c.sy);
        EXPECT_EQ(g.status, c.status);
        EXPECT_EQ(g.nx, c.nx);
        EXPECT_EQ(g.ny, c.ny);
    }
}

// The same step is used on both axes, but in the overlapping cases the row at the bottom of the
// area already lies in the extent, so x decides the answer. A step of 3.5 puts nodes at 0, 3.5, 7
// and 10 is not reached; 7 counts because the extent includes its edges.
TEST(FieldExport, RegionHasNodesOnlyWhereANodeFallsInTheExtent)
{
    const CRect2f extent(5.0f, 0.0f, 7.0f, 1.0f);
    struct Case {
        std::array<float, 4> area;
        double step;
        bool has;
    } cases[] = {
        {{0, 0, 10, 1}, 4, false},   // nodes 0, 4, 8 step over 5..7
        {{0, 0, 10, 1}, 2.5, true},  // 5
        {{0, 0, 10, 1}, 3.5, true},  // 7, on the edge
        {{20, 0, 30, 1}, 1, false},  // no overlap
        {{10, 1, 0, 0}, 1, true},    // reversed, ordered in place
        {{0, 0, 10, 1}, 0, false},
        {{6.5f, 0.25f, 6.6f, 0.3f}, 1, true},  // a single node inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area[0] << ".." << c.area[2] << " by " << c.step);
        // The call reorders the corners of the array it is given, so it works on a copy and the
        // table stays as written.
        std::array<float, 4> area = c.area;
        EXPECT_EQ(ExportRegionHasNodes(area, c.step, c.step, extent), c.has);
        // The corners must come back ordered in every case, also when the answer is false because
        // of a zero step or no overlap.
        EXPECT_LE(area[0], area[2]);
        EXPECT_LE(area[1], area[3]);
    }
}

// The third number of the header counts columns, not quantities: x and y plus the two selected
// ones make 4. Values are padded on the right to 16 characters and keep their trailing zeros, so
// 0.5 with six significant digits is "0.500000" and eight blanks. The padding stays even after the
// last value of the file.
TEST(FieldExport, TextFileGoldenBytes)
{
    fwtest::TempDir dir;
    CExportSettings s = UnitSquareSettings(dir / "grid.txt");
    WriteExportFile(s, LinearSource());
    // Header, titles (notation and unit, joined; an empty unit adds
    // nothing), nine nodes row by row; CR LF between lines, none at the end.
    const std::string expected =
        "3\t3\t4\r\n"
        "x_(m)\ty_(m)\tU_(V)\tP\r\n"
        "0.00000         \t0.00000         \t0.00000         \t0.00000         \r\n"
        "0.500000        \t0.00000         \t0.500000        \t0.00000         \r\n"
        "1.00000         \t0.00000         \t1.00000         \t0.00000         \r\n"
        "0.00000         \t0.500000        \t1.00000         \t0.00000         \r\n"
        "0.500000        \t0.500000        \t1.50000         \t0.250000        \r\n"
        "1.00000         \t0.500000        \t2.00000         \t0.500000        \r\n"
        "0.00000         \t1.00000         \t2.00000         \t0.00000         \r\n"
        "0.500000        \t1.00000         \t2.50000         \t0.500000        \r\n"
        "1.00000         \t1.00000         \t3.00000         \t1.00000         ";
    EXPECT_EQ(fwtest::ReadBytes(s.m_strPath), expected);
}

// The first case shows that the mask picks columns without renumbering them: 0x2 leaves out q0 and
// writes q1 third. The second shows that the width is a minimum for titles as well, since
// "Coordinate (m)" takes 14 characters in a column of 12 and is written whole.
TEST(FieldExport, TextVariants)
{
    fwtest::TempDir dir;
    struct Case {
        const char* what;
        int options, list, width, digits;
        char letter;
        int mask;
        std::string expected;
    } cases[] = {
        {"no header or titles, comma, column by column, q1 only, e", 0x01, 1, 10, 3, 'e', 0x2,
         "0.000e+00 ,0.000e+00 ,0.000e+00 \r\n0.000e+00 ,5.000e-01 ,0.000e+00 \r\n0.000e+00 ,1.000e+00 ,0.000e+00 \r\n"
         "5.000e-01 ,0.000e+00 ,0.000e+00 \r\n5.000e-01 ,5.000e-01 ,2.500e-01 \r\n5.000e-01 ,1.000e+00 ,5.000e-01 \r\n"
         "1.000e+00 ,0.000e+00 ,0.000e+00 \r\n1.000e+00 ,5.000e-01 ,5.000e-01 \r\n1.000e+00 ,1.000e+00 ,1.000e+00 "},
        {"aligned by spaces: titles and values right-aligned, names in titles with blanks", 0x10 | 0x20 | 0x80, 2,
         12, 3, 'f', 0x1,
         "3 3 3\r\n"
         "Coordinate (m) Coordinate (m) Potential (V)\r\n"
         "       0.000        0.000        0.000\r\n       0.500        0.000        0.500\r\n"
         "       1.000        0.000        1.000\r\n       0.000        0.500        1.000\r\n"
         "       0.500        0.500        1.500\r\n       1.000        0.500        2.000\r\n"
         "       0.000        1.000        2.000\r\n       0.500        1.000        2.500\r\n"
         "       1.000        1.000        3.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes to the same path, so each export must fully replace the file of the
        // one before.
        CExportSettings s = UnitSquareSettings(dir / "grid.txt");
        s.m_nOptions = c.options;
        s.m_nListIndex = c.list;
        s.m_nWidth = c.width;
        s.m_nDigits = c.digits;
        s.m_cFormat = c.letter;
        s.m_nMask = c.mask;
        WriteExportFile(s, LinearSource());
        EXPECT_EQ(fwtest::ReadBytes(s.m_strPath), c.expected);
    }

    // Titles aligned by spaces count characters: a Greek letter or a sign of
    // several bytes is one column, like the digits under it.
    CExportSource greek = LinearSource();
    // In UTF-8 the title "ρ (Ω•m)" has 7 characters but 11 bytes. In a column of 12 it needs 5
    // blanks of padding, where a count of bytes would give only 1 and shift the title to the left.
    greek.quantities[0] = {"Resistivity", "ρ", "Ω•m"};
    CExportSettings s = UnitSquareSettings(dir / "grid.txt");
    s.m_nOptions = kExportTitleSymbol | kExportTitleUnit;
    s.m_nListIndex = 2;
    s.m_nWidth = 12;
    s.m_nDigits = 3;
    s.m_cFormat = 'f';
    s.m_nMask = 0x1;
    WriteExportFile(s, greek);
    const std::string text = fwtest::ReadBytes(s.m_strPath);
    // The options ask for no dimensions, so the titles are the first line and the text up to the
    // first CR is exactly that line.
    EXPECT_EQ(text.substr(0, text.find('\r')), "       x (m)        y (m)      ρ (Ω•m)");
}

namespace {

// The binary file read back: the header, then records of nq numbers.
struct BinaryGrid {
    // The file starts with these three as little-endian 32-bit integers, 12 bytes in all. `nq`
    // includes the two coordinates.
    std::int32_t nx = 0, ny = 0, nq = 0;
    // Floats are widened to double without loss, so the tests can compare them for exact equality
    // in either precision.
    std::vector<double> numbers;
};

BinaryGrid ReadBinary(const std::string& path, bool doubles)
{
    const std::vector<std::uint8_t> bytes = fwtest::ReadFileBytes(path);
    BinaryGrid g;
    // This has to come before the header is loaded, as the loads below read 12 bytes. An exception
    // here fails the test that called.
    if (bytes.size() < 12)
        throw std::runtime_error("short file");
    g.nx = static_cast<std::int32_t>(fw::LoadLeU32(bytes.data()));
    g.ny = static_cast<std::int32_t>(fw::LoadLeU32(bytes.data() + 4));
    g.nq = static_cast<std::int32_t>(fw::LoadLeU32(bytes.data() + 8));
    const std::size_t size = doubles ? 8 : 4;
    // A whole number of values also keeps the last load of the loop inside the buffer. The total
    // is deliberately not compared with nx * ny * nq, because a file with left-out nodes holds
    // fewer records than its header says.
    if ((bytes.size() - 12) % size != 0)
        throw std::runtime_error("ragged file");
    for (std::size_t at = 12; at < bytes.size(); at += size)
        g.numbers.push_back(doubles ? std::bit_cast<double>(fw::LoadLeU64(bytes.data() + at))
                                    : fw::LoadLeF32(bytes.data() + at));
    return g;
}

}  // namespace

TEST(FieldExport, BinaryFloatAndDoubleReadBack)
{
    fwtest::TempDir dir;
    for (int precision : {kPrecisionFloat, kPrecisionDouble}) {
        SCOPED_TRACE(precision);
        CExportSettings s = UnitSquareSettings(dir / "grid.dat");
        s.m_fArea = {0.0f, 0.0f, 1.0f, 1.0f};
        // 0.25 is exact in binary and 0.3 is not, so x reads back the same from both kinds of file
        // while y shows which precision was stored. The 0.3 step also leaves a margin at the top:
        // 4 rows, the last at 0.9.
        s.m_dStepX = 0.25;
        s.m_dStepY = 0.3;
        s.m_nOptions = kExportBinary | kExportDimensions | kExportTitleName;  // titles are never written
        s.m_nListIndex = precision;
        WriteExportFile(s, LinearSource());
        BinaryGrid g = ReadBinary(s.m_strPath, precision == kPrecisionDouble);
        ASSERT_EQ(g.nx, 5);
        ASSERT_EQ(g.ny, 4);
        ASSERT_EQ(g.nq, 4);
        ASSERT_EQ(g.numbers.size(), 5u * 4u * 4u);
        // Row by row; the values are the field's floats, exactly.
        std::size_t k = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i, k += 4) {
                const double x = 0.25 * i, y = 0.3 * j;
                // Only the coordinates gain from a double file. The quantities come out of
                // `evaluate` as floats, so they are compared as floats in both runs.
                const double stored = precision == kPrecisionDouble ? y : static_cast<float>(y);
                EXPECT_EQ(g.numbers[k], x);
                EXPECT_EQ(g.numbers[k + 1], stored);
                EXPECT_EQ(g.numbers[k + 2], static_cast<float>(x + 2 * y));
                EXPECT_EQ(g.numbers[k + 3], static_cast<float>(x * y));
            }
    }
}

TEST(FieldExport, NodesWithoutFieldAreZerosOrLeftOut)
{
    fwtest::TempDir dir;
    // A hole at the centre node, and an area wider than the extent (the
    // nodes at x = 1.5 lie outside it and are never evaluated).
    int evaluations = 0;
    // The counter is captured by reference, so it counts calls even though the source holds its
    // own copy of this function.
    CExportSource src = LinearSource([&](double x, double y) {
        ++evaluations;
        EXPECT_LE(x, 1.0);
        return x == 0.5 && y == 0.5;
    });
    CExportSettings s = UnitSquareSettings(dir / "grid.dat");
    // The grid becomes 4 by 3. Its 12 nodes include 3 at x = 1.5, beyond the source's extent,
    // which leaves 9 to evaluate.
    s.m_fArea = {0.0f, 0.0f, 1.5f, 1.0f};
    s.m_nOptions = kExportBinary | kExportDimensions;
    WriteExportFile(s, src);
    BinaryGrid zeros = ReadBinary(s.m_strPath, false);
    // This is checked before the second export, which calls the same source and raises the counter
    // again.
    EXPECT_EQ(evaluations, 9);
    ASSERT_EQ(zeros.numbers.size(), 12u * 4u);
    // A value is found at (row * nodes per row + node) * numbers per record; here that is (1 * 4 +
    // 1) * 4 = 20.
    const std::size_t centre = (1 * 4 + 1) * 4;  // row 1, node 1
    EXPECT_EQ(zeros.numbers[centre], 0.5f);      // the node's place, then zeros
    EXPECT_EQ(zeros.numbers[centre + 1], 0.5f);
    EXPECT_EQ(zeros.numbers[centre + 2], 0.0f);
    EXPECT_EQ(zeros.numbers[centre + 3], 0.0f);
    const std::size_t outside = (0 * 4 + 3) * 4;  // x = 1.5 on row 0
    EXPECT_EQ(zeros.numbers[outside], 1.5f);
    EXPECT_EQ(zeros.numbers[outside + 2], 0.0f);
    EXPECT_EQ(zeros.numbers[outside + 3], 0.0f);

    s.m_nOptions |= kExportSkipOutside;
    WriteExportFile(s, src);
    BinaryGrid skipped = ReadBinary(s.m_strPath, false);
    EXPECT_EQ(skipped.nx, 4);  // the header still shows the whole grid
    EXPECT_EQ(skipped.ny, 3);
    // Of 12 nodes, the 3 outside the extent and the 1 in the hole are dropped whole, coordinates
    // included. The header can then no longer be used to work out a record's position.
    ASSERT_EQ(skipped.numbers.size(), (12u - 3u - 1u) * 4u);
    for (std::size_t k = 0; k < skipped.numbers.size(); k += 4)
        EXPECT_FALSE(skipped.numbers[k] == 0.5 && skipped.numbers[k + 1] == 0.5);

    // A text file: the left-out nodes' lines are missing entirely.
    s.m_nOptions = kExportSkipOutside;
    s.m_strPath = dir / "grid.txt";
    WriteExportFile(s, src);
    const std::string text = fwtest::ReadBytes(s.m_strPath);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);  // eight lines
    EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.back(), '\n');
}

// An export either replaces the file completely or leaves it untouched. The settings that are out
// of range, a failure during evaluation and a target that cannot be created must all end in an
// exception of the fw::Exception family, with the old bytes in place.
TEST(FieldExport, RefusalsAndFailuresKeepTheOldFile)
{
    fwtest::TempDir dir;
    const std::string path = dir / "grid.txt";
    fwtest::WriteBytes(path, "precious");
    struct Case {
        const char* what;
        std::function<void(CExportSettings&, CExportSource&)> spoil;
    } cases[] = {
        {"zero step", [](CExportSettings& s, CExportSource&) { s.m_dStepX = 0; }},
        {"too many nodes", [](CExportSettings& s, CExportSource&) { s.m_dStepX = s.m_dStepY = 1e-6; }},
        {"width out of the list", [](CExportSettings& s, CExportSource&) { s.m_nWidth = 400; }},
        {"digits out of the list", [](CExportSettings& s, CExportSource&) { s.m_nDigits = 2; }},
        {"letter out of the list", [](CExportSettings& s, CExportSource&) { s.m_cFormat = 'n'; }},
        {"evaluation fails half-way",
         [](CExportSettings&, CExportSource& src) {
             // The row at y = 0 succeeds and the row at 0.5 throws, so the failure comes after
             // some nodes have been produced. Those must not reach the old file.
             src.evaluate = [](double x, double y, bool, float* v) {
                 if (y > 0.4)
                     throw fw::IdError(1);
                 v[0] = v[1] = static_cast<float>(x);
             };
         }},
        {"folder missing", [&](CExportSettings& s, CExportSource&) { s.m_strPath = dir / "no/grid.txt"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CExportSettings s = UnitSquareSettings(path);
        CExportSource src = LinearSource();
        c.spoil(s, src);
        EXPECT_THROW(WriteExportFile(s, src), fw::Exception);
        EXPECT_EQ(fwtest::ReadBytes(path), "precious");
        // The old file must be the only entry, which also catches a partly written helper file
        // left beside it.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"grid.txt"});  // no temporary left
    }
}

TEST(FieldExport, NumberFormatAndTitles)
{
    EXPECT_EQ(FormatExportNumber(3.14159265, 16, 6, 'g', true), "3.14159         ");
    // With 'g' the digits are significant digits and trailing zeros are kept, so -1e-7 becomes
    // "-1.00e-07". Its 9 characters get one blank on the left, as the last argument asks for right
    // alignment.
    EXPECT_EQ(FormatExportNumber(-1e-7, 10, 3, 'g', false), " -1.00e-07");
    EXPECT_EQ(FormatExportNumber(2.0, 10, 3, 'f', true), "2.000     ");
    // FLT_MAX has 39 digits before the point; with the point and 8 decimals that is 48 characters,
    // well past the width of 25.
    EXPECT_EQ(FormatExportNumber(FLT_MAX, 25, 8, 'f', true).size(), 48u);  // whole, never cut
    // The sweep runs past both ends of each range, so an off-by-one limit would show. 'G' is
    // refused although printf accepts it.
    for (int w = 0; w <= 30; ++w)
        for (int d = 0; d <= 10; ++d)
            for (char l : {'e', 'f', 'g', 'G', 's', 'n', '%'})
                EXPECT_EQ(IsValidExportFormat(w, d, l), w >= 10 && w <= 25 && d >= 3 && d <= 8 &&
                                                            (l == 'e' || l == 'f' || l == 'g'));

    // The blank in front of the unit is on purpose: the title must read "(T)", not "( T)".
    const CExportTitle t{"Flux Density", "B", " T"};
    const CExportTitle noUnit{"Permeability", "mr", ""};
    struct Case {
        const CExportTitle* title;
        int options;
        const char* expected;
    } cases[] = {
        {&t, 0xe8, "B_(T)"},
        {&t, 0x38, "Flux Density B (T)"},
        {&t, 0x58, "Flux Density_B"},
        {&t, 0x20, "(T)"},
        {&t, 0x00, ""},
        {&noUnit, 0x68, "mr"},
    };
    // The expected titles follow from the bits: 0x10 adds the name, 0x08 the symbol, 0x20 the unit
    // in brackets, and 0x40 joins the parts with underscores instead of blanks. The blank inside
    // "Flux Density" is kept even then, as 0x58 shows. An empty unit leaves no brackets and no
    // trailing separator.
    for (const Case& c : cases)
        EXPECT_EQ(ComposeExportTitle(*c.title, c.options), c.expected) << c.options;
}

TEST(FieldExport, PathsAndExtensions)
{
    EXPECT_EQ(ReplaceExtension("/a/b/coax.pbm", ".txt"), "/a/b/coax.txt");
    // A dot counts as the start of an extension only after the last slash; a name without one gets
    // the extension appended.
    EXPECT_EQ(ReplaceExtension("/a.d/coax", ".dat"), "/a.d/coax.dat");
    EXPECT_EQ(ReplaceExtension("coax.x.txt", ".dat"), "coax.x.dat");
    EXPECT_EQ(JoinExportPath("/tmp", "a.txt"), "/tmp/a.txt");
    EXPECT_EQ(JoinExportPath("/tmp/", "a.txt"), "/tmp/a.txt");
    // An empty folder must give the bare name, since a leading slash would turn it into a path at
    // the root.
    EXPECT_EQ(JoinExportPath("", "a.txt"), "a.txt");
    const std::string longName(300, 'n');
    EXPECT_EQ(JoinExportPath("/tmp", longName).size(), 305u);  // never cut
}

TEST(FieldExport, ProbeNeverDeletesAFileItDidNotCreate)
{
    fwtest::TempDir dir;
    bool existed = false;

    const std::string old = dir / "old.txt";
    fwtest::WriteBytes(old, "keep me");
    // The result is 0 or an errno value. Probing an existing file must not truncate it, which the
    // contents check below confirms.
    EXPECT_EQ(ProbeExportFile(old, existed), 0);
    EXPECT_TRUE(existed);
    EXPECT_EQ(fwtest::ReadBytes(old), "keep me");

    EXPECT_EQ(ProbeExportFile(dir / "new.txt", existed), 0);
    // The flag still holds true from the call before, so this also shows that the probe sets it
    // afresh.
    EXPECT_FALSE(existed);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"});  // made and removed again

    EXPECT_EQ(ProbeExportFile(dir / "missing/new.txt", existed), ENOENT);
    // 300 characters exceed the 255-byte limit that common file systems put on one name.
    EXPECT_EQ(ProbeExportFile(dir / std::string(300, 'n'), existed), ENAMETOOLONG);
    EXPECT_EQ(ProbeExportFile(dir.Path(), existed), EISDIR);
    // The failed probes must leave nothing behind either, and the old file is still there.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old.txt"});
}
