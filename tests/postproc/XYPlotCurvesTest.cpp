// The X-Y plot's arithmetic: the curve groups of every family, the merge of
// a group's range, the curves along a radial line of the solved coaxial
// capacitor against the analytic field, the separators of a contour of
// three lines, and the places of the curve markers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ctime>

#include "PostprocWorld.h"
#include "app/tools/ExampleModels.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/XYPlotCurves.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/StageFrame.h"

using namespace postproctest;

namespace {

const CHitResult kNothing{};

struct Piece {
    int slot, ordinal;
    double ds, vs, de, ve;
};

class RecordingSink : public CPlotCurveSink {
public:
    void Piece(int slot, int ordinal, double ds, double vs, double de, double ve) override
    {
        pieces.push_back({slot, ordinal, ds, vs, de, ve});
    }
    void Separator(double d, double top) override { separators.push_back({d, top}); }

    std::vector<::Piece> pieces;
    std::vector<std::pair<double, double>> separators;
};

}  // namespace

class XYPlotCurves : public PostprocWorld {
protected:
    ShowDoc* OpenCoax(double spacing)
    {
        const std::string folder = std::filesystem::path(Path("x")).parent_path().string();
        vmexamples::Make("coax", folder, spacing);
        CStageInput input;
        if (!ReadStageInput(Path("coax.pbm"), input))
            return nullptr;
        input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr)) + 100;
        fw::ScriptedProgress progress;
        CScalarSolver stage(input, progress);
        CScalarDerivatives derivatives(input, progress);
        if (stage.Run() != 0 || derivatives.Run() != 0)
            return nullptr;
        CProblemDoc* problem = OpenProblem("coax.pbm");
        return problem ? ViewResults(*problem) : nullptr;
    }

    // A part of straight lines through the points.
    static void Lines(CContour& contour, const std::vector<CPointF>& points)
    {
        contour.Clear();
        CContourPart* part = contour.AddPart();
        for (std::size_t i = 1; i < points.size(); ++i)
            part->AddLineOrArc(points[i - 1].x, points[i - 1].y, kNothing, points[i].x, points[i].y, kNothing, 0);
        contour.Recalculate();
    }
};

TEST(XYPlotGroups, EveryFamilysTableStartsWithItsFirstQuantityShownAndUnset)
{
    struct Case {
        int family, type, groups, firstOfSecond, curves;
    };
    const Case cases[] = {
        {CResultsFamily::Scalar, 0, 6, 1, 5},  {CResultsFamily::Scalar, 1, 5, 1, 5},
        {CResultsFamily::Scalar, 2, 4, 1, 5},  {CResultsFamily::Scalar, 5, 5, 1, 5},
        {CResultsFamily::Stress, 4, 5, 15, 9}, {CResultsFamily::Harmonic, 6, 7, 2, 5},
    };
    for (const Case& c : cases) {
        const std::vector<CurveGroup> groups = MakeCurveGroups(*ResultsFamilyOfType(c.type), c.type);
        ASSERT_EQ(static_cast<int>(groups.size()), c.groups) << c.family << " " << c.type;
        EXPECT_EQ(groups[1].First(), c.firstOfSecond);
        EXPECT_EQ(groups[1].Count(), c.curves);
        for (const CurveGroup& g : groups) {
            EXPECT_FALSE(g.HasRange());
            EXPECT_EQ(g.ShownCount(), 1);
            EXPECT_TRUE(g.Shows(g.First()));
            // A group has at most 6 curves (stress 14): the pens there are.
            EXPECT_LE(g.Count(), c.family == CResultsFamily::Stress ? 14 : 6);
        }
    }
    // The stress tensor's group holds 13 quantities, the Tresca criterion last but three.
    const std::vector<CurveGroup> stress = MakeCurveGroups(StressResultsFamily(), 4);
    EXPECT_EQ(stress[2].Count(), 13);
    EXPECT_EQ(stress[2].SlotOf(1), 9);
}

TEST(XYPlotGroups, ANewPlotOpensTheGroupOfTheViewsQuantityOrTheFirst)
{
    std::vector<CurveGroup> groups = MakeCurveGroups(ScalarResultsFamily(), 1);
    EXPECT_EQ(InitialCurveGroup(groups, 16), 2);  // Hn in the group of H
    EXPECT_EQ(groups[2].mask, 1u << 16);
    // Quantity 18 (the flux function's line) is in no group.
    groups = MakeCurveGroups(ScalarResultsFamily(), 1);
    EXPECT_EQ(InitialCurveGroup(groups, 18), 0);
    EXPECT_EQ(groups[0].mask, 1u);
}

TEST(XYPlotGroups, TheRangeMergesShownQuantitiesWithAValueOnly)
{
    // Scalar ranges of 23 slots, all unset but E (1: 2..5), Ex (2: -1..3) and Et (15: 7..9).
    std::vector<float> ranges(46);
    for (int i = 0; i < 23; ++i) {
        ranges[2 * static_cast<std::size_t>(i)] = FLT_MAX;
        ranges[2 * static_cast<std::size_t>(i) + 1] = -FLT_MAX;
    }
    ranges[2] = 2, ranges[3] = 5, ranges[4] = -1, ranges[5] = 3, ranges[30] = 7, ranges[31] = 9;
    CurveGroup g = MakeCurveGroups(ScalarResultsFamily(), 0)[1];
    struct Case {
        std::uint32_t mask;
        float lo, hi;
        bool set;
    };
    const Case cases[] = {
        {1u << 1, 2, 5, true},
        {(1u << 1) | (1u << 2), -1, 5, true},
        {(1u << 1) | (1u << 15), 2, 9, true},
        {1u << 3, FLT_MAX, -FLT_MAX, false},   // Ey has no value
        {0, FLT_MAX, -FLT_MAX, false},
    };
    for (const Case& c : cases) {
        g.mask = c.mask;
        g.minimum = 123, g.maximum = 456;
        MergeGroupRange(g, ranges.data(), ScalarResultsFamily(), 0);
        EXPECT_EQ(g.minimum, c.lo) << c.mask;
        EXPECT_EQ(g.maximum, c.hi) << c.mask;
        EXPECT_EQ(g.HasRange(), c.set);
    }
    // Harmonic: the value slot of the kind.
    std::vector<float> hr(176, 0.0f);
    for (int i = 0; i < 88; ++i) {
        hr[2 * static_cast<std::size_t>(i)] = FLT_MAX;
        hr[2 * static_cast<std::size_t>(i) + 1] = -FLT_MAX;
    }
    const int rms = MakeValueIndex(2, 1);
    hr[2 * static_cast<std::size_t>(rms)] = 0.5f;
    hr[2 * static_cast<std::size_t>(rms) + 1] = 1.5f;
    CurveGroup h = MakeCurveGroups(HarmonicResultsFamily(), 6)[1];
    MergeGroupRange(h, hr.data(), HarmonicResultsFamily(), 1);
    EXPECT_EQ(h.minimum, 0.5f);
    EXPECT_EQ(h.maximum, 1.5f);
    MergeGroupRange(h, hr.data(), HarmonicResultsFamily(), 0);
    EXPECT_FALSE(h.HasRange());
}

TEST(XYPlotMarkers, TwoCurvesTakeTurnsEvery36UnitsAndNoPositionTwice)
{
    int last = -1;
    EXPECT_EQ(MarkerPositions(0, 200, 0, 2, last), (std::vector<int>{36, 108, 180}));
    EXPECT_EQ(MarkerPositions(0, 200, 1, 2, last), (std::vector<int>{72, 144}));
    EXPECT_EQ(last, 144);
    // Pieces of one curve that meet at a marker draw it once.
    last = -1;
    std::vector<int> all;
    for (auto [a, b] : {std::pair{0, 50}, std::pair{50, 108}, std::pair{108, 130}, std::pair{130, 300}})
        for (int x : MarkerPositions(a, b, 0, 2, last))
            all.push_back(x);
    EXPECT_EQ(all, (std::vector<int>{36, 108, 180, 252}));
    // One curve: every 72 from 72; a backwards or empty line none.
    last = -1;
    EXPECT_EQ(MarkerPositions(100, 300, 0, 1, last), (std::vector<int>{144, 216, 288}));
    EXPECT_TRUE(MarkerPositions(300, 100, 0, 1, last).empty());
    EXPECT_TRUE(MarkerPositions(0, 100, 0, 0, last).empty());
}

TEST_F(XYPlotCurves, FieldAlongARadiusOfTheCoaxFollowsTheAnalyticField)
{
    ShowDoc* doc = OpenCoax(0.5);
    ASSERT_NE(doc, nullptr);
    const double a = 0.01, b = 0.04, v = 100, r0 = 0.012, r1 = 0.038;
    CContour contour;
    Lines(contour, {{static_cast<float>(r0), 0.0f}, {static_cast<float>(r1), 0.0f}});
    CurveGroup g = MakeCurveGroups(ScalarResultsFamily(), 0)[1];  // E, Ex, Ey, En, Et
    g.mask = (1u << 1) | (1u << 2);
    RecordingSink sink;
    WalkPlotCurves(*doc, contour, g, 0, sink);
    ASSERT_GT(sink.pieces.size(), 20u);
    double covered = 0.0, sumSq = 0.0;
    int count = 0;
    for (const Piece& p : sink.pieces) {
        ASSERT_LE(p.ds, p.de + 1e-9);
        // E and Ex (the line runs along x) take ordinals 0 and 1.
        EXPECT_EQ(p.ordinal, p.slot == 0 ? 0 : 1);
        if (p.slot != 0)
            continue;
        covered += p.de - p.ds;
        for (auto [d, value] : {std::pair{p.ds, p.vs}, std::pair{p.de, p.ve}}) {
            const double r = r0 + d;
            const double e = v / (r * std::log(b / a));
            // First-order elements: a constant field per element, off by at
            // most about the element size over r (0.5 mm spacing near r0 ..).
            EXPECT_NEAR(value, e, 0.12 * e) << r;
            sumSq += std::pow((value - e) / e, 2);
            ++count;
        }
    }
    EXPECT_NEAR(covered, r1 - r0, 1e-6);
    EXPECT_LT(std::sqrt(sumSq / count), 0.03);
    // The distance runs from 0 to the contour's length.
    EXPECT_NEAR(sink.pieces.front().ds, 0.0, 1e-9);
    EXPECT_NEAR(sink.pieces.back().de, r1 - r0, 1e-6);

    // Ranges merged over the same walk hold every drawn value.
    std::vector<float> ranges(2 * static_cast<std::size_t>(doc->Family().ContourSlotCount()));
    doc->ComputeQuantityRanges(contour, ranges.data());
    MergeGroupRange(g, ranges.data(), ScalarResultsFamily(), 0);
    for (const Piece& p : sink.pieces) {
        EXPECT_GE(static_cast<float>(p.vs), g.minimum);
        EXPECT_LE(static_cast<float>(p.vs), g.maximum);
    }
}

TEST_F(XYPlotCurves, ThreeLinesGiveSeparatorsAtEachStartAndAtTheEnd)
{
    ShowDoc* doc = OpenCoax(1.0);
    ASSERT_NE(doc, nullptr);
    CContour contour;
    Lines(contour, {{0.012f, 0.0f}, {0.02f, 0.0f}, {0.02f, 0.01f}, {0.012f, 0.01f}});
    CurveGroup g = MakeCurveGroups(ScalarResultsFamily(), 0)[0];  // U
    RecordingSink sink;
    WalkPlotCurves(*doc, contour, g, 0, sink);
    ASSERT_EQ(sink.separators.size(), 4u);
    const double at[] = {0.0, 0.008, 0.018, 0.026};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(sink.separators[i].first, at[i], 1e-6) << i;
    // Each reaches up to the potential where it stands: 100 ln(b/r)/ln(b/a).
    const auto u = [](double r) { return 100 * std::log(0.04 / r) / std::log(4.0); };
    EXPECT_NEAR(sink.separators[0].second, u(0.012), 1.0);
    EXPECT_NEAR(sink.separators[1].second, u(0.02), 1.0);
    EXPECT_NEAR(sink.separators[3].second, u(std::hypot(0.012, 0.01)), 1.0);

    // A contour of two parts gives nothing.
    contour.AddPart()->AddLineOrArc(0.03f, 0.0f, kNothing, 0.035f, 0.0f, kNothing, 0);
    contour.Recalculate();
    RecordingSink none;
    WalkPlotCurves(*doc, contour, g, 0, none);
    EXPECT_TRUE(none.pieces.empty());
    EXPECT_TRUE(none.separators.empty());
}
