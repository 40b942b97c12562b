// The table's data: cell values of the rows, the texts that leave the
// table (golden bytes of the plain text, the "Csv" text and the saved
// file), inserting and removing rows.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "PictureWorld.h"
#include "platform/core/Errors.h"
#include "postproc/core/Contour.h"
#include "postproc/core/TableData.h"
#include "problem/ProblemTypes.h"
#include "support/TempDir.h"

using namespace picturetest;

namespace {

const CHitResult kNothing{};

std::uint32_t Mask(std::initializer_list<int> ids)
{
    std::uint32_t m = 0;
    for (int id : ids)
        m |= 1u << id;
    return m;
}

// U = 2x - 3y + 1 on the unit square; a line from (0.2, 0.4) to (0.6, 0.4).
struct SmallTable {
    Results results{ProblemElectrostatics, Square(5), [](float x, float y) {
                        return std::vector<float>{2 * x - 3 * y + 1, -2, 3};
                    }};
    CContour contour;
    CTableData data{*results.doc};

    SmallTable()
    {
        data.SetContour(&contour);
        contour.AddPart()->AddLineOrArc(0.2f, 0.4f, kNothing, 0.6f, 0.4f, kNothing, 0);
        contour.Recalculate();
        data.m_nRows = 3;
        data.m_dwColumns = Mask({kTableColumnL, kTableColumnX, kTableColumnY, kTableFirstQuantity});
        data.Regenerate();
    }
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(TableData, CellsHoldTheRowsValues)
{
    SmallTable t;
    CTableData& data = t.data;
    ASSERT_EQ(data.RowCount(), 3);
    const double x[3] = {0.2, 0.4, 0.6};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CTableData::Values& v = data.Evaluate(i);
        // Float samples: about 1e-6 relative.
        EXPECT_NEAR(v[kTableColumnX], x[i], 1e-6);
        EXPECT_NEAR(v[kTableColumnY], 0.4, 1e-6);
        EXPECT_NEAR(v[kTableColumnL], x[i] - 0.2, 1e-6);
        EXPECT_NEAR(v[kTableColumnNx], 0.0, 1e-6);
        EXPECT_NEAR(v[kTableColumnNy], -1.0, 1e-6);   // right of the direction of travel
        EXPECT_NEAR(v[kTableFirstQuantity], 2 * x[i] - 3 * 0.4 + 1, 1e-5);
    }
    EXPECT_EQ(data.CellText(1, kTableColumnX), "0.400000");
    EXPECT_EQ(data.CellText(1, kTableColumnNx), "");   // hidden
    // The evaluation of a row serves its cells, and follows the row asked for.
    EXPECT_EQ(data.CellText(0, kTableColumnX), "0.200000");
    EXPECT_EQ(data.CellText(2, kTableColumnX), "0.600000");
}

TEST(TableData, PolarCoordinatesShowRadiusAndDegrees)
{
    SmallTable t;
    t.results.doc->SetPolar(1);
    t.data.DropEvaluation();
    const CTableData::Values& v = t.data.Evaluate(0);
    EXPECT_NEAR(v[kTableColumnX], std::hypot(0.2, 0.4), 1e-6);
    EXPECT_NEAR(v[kTableColumnY], std::atan2(0.4, 0.2) * 180 / 3.141592653589793, 1e-5);
    EXPECT_NEAR(v[kTableColumnL], 0.0, 1e-6);   // the distance stays Cartesian
    // The file's title line says so, with the angle's Greek letter as drawn
    // on the screen, right-aligned over its column by characters.
    EXPECT_NE(t.data.TitleLine(kTableFormatFile).find("(deg)"), std::string::npos);
    EXPECT_EQ(t.data.TitleLine(kTableFormatFile),
              "           L (m)            r (m)          θ (deg)            U (V)");
    EXPECT_EQ(t.data.TitleLine(kTableFormatCsv), "L (m);r (m);θ (deg);U (V)");
}

TEST(TableData, GoldenTexts)
{
    SmallTable t;
    CTableData& data = t.data;
    const std::string titles = "L (m)\tx (m)\ty (m)\tU (V)";
    const std::string rows[3] = {"0.00000\t0.200000\t0.400000\t0.200000", "0.200000\t0.400000\t0.400000\t0.600000",
                                 "0.400000\t0.600000\t0.400000\t1.00000"};
    // Every row selected: the title line first; no line break at the end.
    EXPECT_EQ(data.ClipboardText({0, 1, 2}, kTableFormatText),
              titles + "\r\n" + rows[0] + "\r\n" + rows[1] + "\r\n" + rows[2]);
    // Some rows: no title line.
    EXPECT_EQ(data.ClipboardText({1}, kTableFormatText), rows[1]);
    EXPECT_EQ(data.ClipboardText({0, 2}, kTableFormatCsv),
              "0.00000;0.200000;0.400000;0.200000\r\n0.400000;0.600000;0.400000;1.00000");
    EXPECT_EQ(data.TitleLine(kTableFormatCsv), "L (m);x (m);y (m);U (V)");
    // The file: titles with notation and unit, right-aligned in 16; cells 16 wide.
    data.m_nOptions = TableOptions::kTitleName;   // the file's titles do not follow the options
    EXPECT_EQ(data.FileText(),
              "           L (m)            x (m)            y (m)            U (V)\r\n"
              "         0.00000         0.200000         0.400000         0.200000\r\n"
              "        0.200000         0.400000         0.400000         0.600000\r\n"
              "        0.400000         0.600000         0.400000          1.00000");
    // Titles lose their markup; the description joins when asked for.
    data.m_dwColumns = Mask({kTableColumnNx});
    data.m_nOptions = TableOptions::kTitleName | TableOptions::kTitleSymbol;
    EXPECT_EQ(data.TitleLine(kTableFormatText), "Normal Vector Nx");
}

TEST(TableData, AllColumnsHidden)
{
    SmallTable t;
    t.data.m_dwColumns = 0;
    EXPECT_EQ(t.data.ClipboardText({1}, kTableFormatText), "");
    EXPECT_EQ(t.data.FileText(), "\r\n\r\n\r\n");
    EXPECT_EQ(t.data.CellText(0, kTableColumnX), "");
}

TEST(TableData, SavedFileIsTheFileTextAndAFailureKeepsWhatWasThere)
{
    SmallTable t;
    fwtest::TempDir dir;
    const std::string path = dir.File("table.txt");
    {
        std::ofstream old(path);
        old << "old";
    }
    t.data.SaveTable(path);
    EXPECT_EQ(ReadFile(path), t.data.FileText());
    EXPECT_THROW(t.data.SaveTable(dir.File("missing/table.txt")), fw::FileError);
    EXPECT_THROW(t.data.SaveTable(dir.Path()), fw::FileError);   // a folder is never replaced
    EXPECT_EQ(ReadFile(path), t.data.FileText());
}

TEST(TableData, InsertSelectsAListedRowOrAddsOneInOrder)
{
    SmallTable t;
    CTableData& data = t.data;
    const double tolerance = 0.01;
    struct Case {
        double d;
        CTableData::InsertResult::What what;
        int index;
        int rows;
    };
    const Case cases[] = {
        {0.0, CTableData::InsertResult::Existing, 0, 3},    // the first generated row
        {0.205, CTableData::InsertResult::Existing, 1, 3},  // within the tolerance of 0.2
        {0.3, CTableData::InsertResult::Inserted, 2, 4},    // between 0.2 and 0.4
        {0.1, CTableData::InsertResult::Inserted, 1, 5},
        {0.4, CTableData::InsertResult::Existing, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const CTableData::InsertResult r = data.InsertRow(c.d, tolerance);
        EXPECT_EQ(r.what, c.what);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(data.RowCount(), c.rows);
        EXPECT_DOUBLE_EQ(data.m_dInsertDistance, c.d);
    }
    EXPECT_EQ(data.Item(1).kind, kRowInserted);
    EXPECT_EQ(data.Item(3).kind, kRowInserted);
    EXPECT_NEAR(data.Evaluate(3)[kTableFirstQuantity], 2 * 0.5 - 0.2, 1e-5);
    // The rows stay in order of distance.
    double previous = -1;
    for (int i = 0; i < data.RowCount(); ++i) {
        const double l = data.Evaluate(i)[kTableColumnL];
        EXPECT_NEAR(l, 0.1 * i, 1e-6);
        EXPECT_GT(l, previous);
        previous = l;
    }
    // Past the contour: nothing found, nothing added.
    EXPECT_EQ(data.InsertRow(0.5, tolerance).what, CTableData::InsertResult::NotFound);
    EXPECT_EQ(data.RowCount(), 5);
}

TEST(TableData, RemovingRowsKeepsTheOthersAndTellsWhatToSelect)
{
    // Random removals against a model list of distances.
    std::mt19937 rng(42);
    SmallTable t;
    CTableData& data = t.data;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        data.m_nRows = 2 + trial % 9;
        data.Regenerate();
        std::vector<double> model;
        for (int i = 0; i < data.RowCount(); ++i)
            model.push_back(data.Evaluate(i)[kTableColumnL]);
        std::vector<int> remove;
        for (int i = 0; i < data.RowCount(); ++i)
            if (rng() % 3 == 0)
                remove.push_back(i);
        if (remove.empty())
            remove.push_back(data.RowCount() - 1);
        const int select = data.RemoveRows(remove);
        for (auto it = remove.rbegin(); it != remove.rend(); ++it)
            model.erase(model.begin() + *it);
        ASSERT_EQ(data.RowCount(), static_cast<int>(model.size()));
        for (int i = 0; i < data.RowCount(); ++i)
            EXPECT_DOUBLE_EQ(data.Evaluate(i)[kTableColumnL], model[static_cast<std::size_t>(i)]);
        const int expected = std::min(remove.front(), data.RowCount() - 1);
        EXPECT_EQ(select, expected);
    }
    data.Regenerate();
    EXPECT_EQ(data.RemoveRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), -1);   // all gone
    EXPECT_EQ(data.RowCount(), 0);
    EXPECT_EQ(data.ClipboardText({}, kTableFormatText), "L (m)\tx (m)\ty (m)\tU (V)");   // empty: the titles
}

TEST(TableData, HarmonicCellsFollowTheValueKind)
{
    // A = x + j y: momentary x at phase 0, amplitude |A|, RMS |A| / sqrt 2.
    Results r(ProblemHarmonic, Square(4), [](float x, float y) {
        return std::vector<float>{x, y, 0.0f, -1.0f, 1.0f, 0.0f};
    });
    r.doc->SetPhase(1.0, 0.0);
    CContour contour;
    contour.AddPart()->AddLineOrArc(0.3f, 0.4f, kNothing, 0.3f, 0.8f, kNothing, 0);
    contour.Recalculate();
    CTableData data(*r.doc);
    data.SetContour(&contour);
    data.m_nRows = 2;
    data.m_dwColumns = data.DefaultColumns();
    ASSERT_EQ(data.Regenerate(), 2);
    EXPECT_EQ(data.Columns().size(), 30u);
    const double expected[3] = {0.3, 0.5 * 0.7071067811865, 0.5};
    for (int kind : {0, 2, 1, 0}) {
        SCOPED_TRACE(kind);
        data.SetValueKind(kind);   // the evaluation of the same row is not reused across kinds
        EXPECT_NEAR(data.Evaluate(0)[kTableFirstQuantity], expected[kind], 1e-6);
    }
}
