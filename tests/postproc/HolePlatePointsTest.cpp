// The field at points of the solved plate with a round hole, whose symmetry
// edge from (0, 0.2) down to the arc's end leans by a hair (the arc ends at
// x = cos 90 degrees, 6.1e-19): the grid file's column on that edge has the
// field of the column beside it, written or skipped alike; typed points on
// the edge show their values; points in the hole and beyond the extent have
// none.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include "SolvedExampleWorld.h"
#include "platform/core/LittleEndian.h"
#include "postproc/core/FieldExport.h"
#include "postproc/core/LocalValues.h"
#include "resources/ids/ValuesIds.h"
#include "support/TempDir.h"

using namespace postproctest;

namespace {

constexpr int kSigmaXX = 9;
constexpr double kHole = 0.01;  // the hole's radius, m

// The nodes of a binary grid file of doubles: x, y and the quantities.
std::vector<std::vector<double>> ReadGridNodes(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = fwtest::ReadFileBytes(path);
    std::vector<std::vector<double>> nodes;
    if (bytes.size() < 12)
        return nodes;
    const auto columns = static_cast<std::size_t>(fw::LoadLeU32(bytes.data() + 8));
    for (std::size_t at = 12; at + 8 * columns <= bytes.size(); at += 8 * columns) {
        std::vector<double> node(columns);
        for (std::size_t k = 0; k < columns; ++k)
            node[k] = std::bit_cast<double>(fw::LoadLeU64(bytes.data() + at + 8 * k));
        nodes.push_back(node);
    }
    return nodes;
}

}  // namespace

class HolePlatePoints : public SolvedExampleWorld {
protected:
    void SetUp() override
    {
        doc = Example("holeplate");
        ASSERT_NE(doc, nullptr);
    }

    // The grid file of the first set-up (the extent, 21 x 21 nodes, every
    // quantity) with its left side moved to `left`, as doubles: the nodes
    // of its left column by their y.
    std::map<double, std::vector<double>> LeftColumn(float left, int options)
    {
        CExportSettings s;
        SetUpExportSettings(s, doc->GetExtent(), doc->Family(), doc->ProblemType(), doc->GetPathName());
        EXPECT_EQ(s.m_fArea[0], 0.0f);
        s.m_fArea[0] = left;
        s.m_nOptions = kExportBinary | kExportDimensions | options;
        s.m_nListIndex = kPrecisionDouble;
        s.m_strPath = Path("grid.dat");
        WriteExportFile(s, MakeExportSource(*doc, 1));
        std::map<double, std::vector<double>> column;
        for (const std::vector<double>& node : ReadGridNodes(s.m_strPath))
            if (node[0] == static_cast<double>(left))
                column[node[1]] = std::vector<double>(node.begin() + 2, node.end());
        return column;
    }

    ShowDoc* doc = nullptr;
};

TEST_F(HolePlatePoints, TheGridColumnOnTheLeaningEdgeHasTheFieldOfTheColumnBeside)
{
    const std::map<double, std::vector<double>> edge = LeftColumn(0.0f, 0);
    const std::map<double, std::vector<double>> beside = LeftColumn(1e-9f, 0);
    ASSERT_EQ(edge.size(), 21u);
    ASSERT_EQ(beside.size(), 21u);
    // Each quantity's largest size over the model: the scale of its float
    // storage.  (A quantity that vanishes on the edge, such as the
    // displacement across it, differs by its gradient times 1e-9 alone.)
    std::vector<double> scale(beside.begin()->second.size(), 0.0);
    for (std::size_t q = 0; q < scale.size(); ++q)
        for (float limit : {doc->Minima()[q], doc->Maxima()[q]})
            if (std::fabs(limit) != FLT_MAX)
                scale[q] = std::max(scale[q], std::fabs(static_cast<double>(limit)));
    for (const auto& [y, values] : beside)
        for (std::size_t q = 0; q < values.size(); ++q)
            scale[q] = std::max(scale[q], std::fabs(values[q]));
    int withField = 0;
    for (const auto& [y, values] : edge) {
        SCOPED_TRACE(y);
        ASSERT_EQ(beside.count(y), 1u);
        const std::vector<double>& near = beside.at(y);
        if (y < kHole) {
            // The hole's centre: no field, zeros.
            for (double v : values)
                EXPECT_EQ(v, 0.0);
            continue;
        }
        ++withField;
        // About 3 times the pull of 10 MPa at the hole, the pull far from it.
        EXPECT_GT(values[kSigmaXX], 0.9e7);
        EXPECT_LT(values[kSigmaXX], 3.1e7);
        for (std::size_t q = 0; q < values.size(); ++q)
            EXPECT_NEAR(values[q], near[q], 1e-6 * scale[q]) << "quantity " << q;
    }
    EXPECT_EQ(withField, 20);

    // Skipping the nodes outside keeps those of the edge.
    const std::map<double, std::vector<double>> kept = LeftColumn(0.0f, kExportSkipOutside);
    EXPECT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.count(0.0), 0u);
}

TEST_F(HolePlatePoints, TypedPointsOnTheLeaningEdgeShowTheirValues)
{
    const std::vector<CValuesItem> items = ValuesTreeItems(*doc);
    struct Case {
        const char* text;
        int key;  // the item edited: Cartesian or polar
    };
    const Case cases[] = {
        {"0 : 0.1", ValuesKey::kX},
        {"0 : 0.0105", ValuesKey::kX},
        {"0 : 0.19", ValuesKey::kY},
        {"0.1 : 90", ValuesKey::kRadius},
        {"0.05 : 90", ValuesKey::kAngle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double a = 0.0, b = 0.0, x = 1.0, y = 1.0;
        ASSERT_TRUE(ParsePointText(c.text, a, b));
        PointOfTypedPair(c.key, a, b, x, y);
        ASSERT_LT(std::fabs(x), 1e-15);
        std::vector<std::string> texts = ValuesStartTexts(*doc, items);
        EXPECT_TRUE(ValuesTextsAt(*doc, items, x, y, texts));
        CQuantityRecord values, near;
        ASSERT_TRUE(doc->GetValuesAt(values, x, y));
        ASSERT_TRUE(doc->GetValuesAt(near, 1e-9, y));
        EXPECT_NEAR(values[kSigmaXX], near[kSigmaXX], 1e-6 * std::fabs(near[kSigmaXX]));
        EXPECT_GT(values[kSigmaXX], 0.9e7);
    }
}

TEST_F(HolePlatePoints, PointsInTheHoleOrBeyondTheExtentHaveNoField)
{
    const std::vector<CValuesItem> items = ValuesTreeItems(*doc);
    struct Case {
        const char* what;
        double x, y;
    };
    const Case cases[] = {
        {"the hole's centre", 0.0, 0.0},
        {"in the hole", 0.005, 0.005},
        {"on the symmetry line in the hole", 0.0, 0.005},
        {"1e-4 inside the hole's rim", 0.0, kHole - 1e-4},
        {"1e-4 inside the rim at 45 degrees", (kHole - 1e-4) * std::sqrt(0.5), (kHole - 1e-4) * std::sqrt(0.5)},
        {"1e-4 left of the extent", -1e-4, 0.1},
        {"1e-4 below the extent", 0.1, -1e-4},
        {"1e-4 right of the extent", 0.2 + 1e-4, 0.1},
        {"1e-4 above the extent", 0.1, 0.2 + 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuantityRecord values;
        EXPECT_FALSE(doc->GetValuesAt(values, c.x, c.y));
        EXPECT_EQ(values[kSigmaXX], FLT_MAX);
        std::vector<std::string> texts = ValuesStartTexts(*doc, items);
        EXPECT_FALSE(ValuesTextsAt(*doc, items, c.x, c.y, texts));
    }
}
