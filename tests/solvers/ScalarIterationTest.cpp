// The whole linear scalar stage against a plain global assembly solved
// directly: at precision level high the substructured solve (block
// condensation, preconditioned interface iteration, back-substitution) must
// give the same potentials to 1e-9 relative.  Also the results file's
// header and size, the zero problem, and a linear field reproduced exactly
// across block interfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <functional>
#include <set>

#include "FinalBody.h"
#include "StageHarness.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Progress.h"
#include "resources/ids/StringsShell.h"
#include "support/TestUi.h"
#include "shell/ProblemFiles.h"
#include "solvers/ResultsFile.h"

using namespace solvertest;

namespace {

// Solves k u = f for the nodes not in `known` (whose u is given), by Gaussian
// elimination with partial pivoting.
std::vector<double> SolveDense(Dense k, std::vector<double> f, const std::map<int, double>& known,
                               const std::vector<int>& unknowns)
{
    const std::size_t n = f.size();
    std::vector<double> u(n, 0.0);
    for (const auto& [node, value] : known)
        u[static_cast<std::size_t>(node)] = value;
    for (int i : unknowns)
        for (const auto& [node, value] : known)
            f[static_cast<std::size_t>(i)] -= k[static_cast<std::size_t>(i)][static_cast<std::size_t>(node)] * value;
    const std::size_t m = unknowns.size();
    std::vector<std::vector<double>> a(m, std::vector<double>(m + 1));
    for (std::size_t r = 0; r < m; ++r) {
        for (std::size_t c = 0; c < m; ++c)
            a[r][c] = k[static_cast<std::size_t>(unknowns[r])][static_cast<std::size_t>(unknowns[c])];
        a[r][m] = f[static_cast<std::size_t>(unknowns[r])];
    }
    for (std::size_t c = 0; c < m; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < m; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c]))
                p = r;
        std::swap(a[c], a[p]);
        for (std::size_t r = c + 1; r < m; ++r) {
            const double l = a[r][c] / a[c][c];
            for (std::size_t j = c; j <= m; ++j)
                a[r][j] -= l * a[c][j];
        }
    }
    for (std::size_t c = m; c-- > 0;) {
        double s = a[c][m];
        for (std::size_t j = c + 1; j < m; ++j)
            s -= a[c][j] * u[static_cast<std::size_t>(unknowns[j])];
        u[static_cast<std::size_t>(unknowns[c])] = s / a[c][c];
    }
    return u;
}

struct SolveCase {
    const char* name;
    TestModel model;
    int type;
    int modelClass;
    std::map<int, RefMaterial> materials;                  // block -> reference material
    std::map<int, std::vector<TestData::Item>> blockItems;  // label index -> items
    std::map<int, std::pair<std::string, std::vector<TestData::Item>>> edgeItems;  // edge -> label
    std::function<double(CPointF)> fixedValue;             // of the nodes on prescribed edges
    std::set<int> fixedEdges;
    std::set<int> equalEdges;                              // one equal-potential group
    // Relative tolerance at precision level high: 1e-9 where the reference
    // has the stage's equations; 1e-6 for axisymmetric weights, which the
    // stage forms with single-precision thirds.
    double tolerance = 1e-9;
};

TestModel WithEdgeLabels(TestModel m, const std::map<int, std::pair<std::string, std::vector<TestData::Item>>>& labels)
{
    std::map<int, std::string> names;
    for (const auto& [edge, label] : labels)
        names[edge] = label.first;
    return WithEdgeLabels(std::move(m), names);
}

std::set<int> NodesOfEdges(const TestModel& m, const std::set<int>& edges)
{
    std::set<int> out;
    for (int e : edges) {
        const TestModel::Edge& edge = m.edges[static_cast<std::size_t>(e)];
        out.insert(edge.v0);
        out.insert(edge.v1);
        for (std::size_t k = 0; k < edge.inner.size(); ++k)
            out.insert(m.EdgeNode(e, static_cast<int>(k)));
    }
    return out;
}

void RunCase(const SolveCase& c, int precision, double tolerance)
{
    const TestModel model = WithEdgeLabels(c.model, c.edgeItems);
    TestData data(c.type);
    for (const auto& [label, items] : c.blockItems)
        data.Add(LabelBlock, model.labels[static_cast<std::size_t>(label)].name, items);
    std::set<std::string> added;
    for (const auto& [edge, label] : c.edgeItems)
        if (added.insert(label.first).second)
            data.Add(LabelEdge, label.first, label.second);
    StageHarness h(model, data, c.type, c.modelClass);
    h.Input().solve.m_nPrecision = precision;
    h.Input().solve.m_tStart = 0x89abcdefu;
    h.Reset();
    ASSERT_EQ(h.Run(), 0) << c.name;

    Reference ref = AssembleReference(model, c.materials, c.type, c.modelClass);
    const int n = model.NodeCount();
    std::map<int, double> known;
    for (int node : NodesOfEdges(model, c.fixedEdges))
        known[node] = c.fixedValue(model.NodePosition(node));
    // An equal-potential group: one unknown for all its nodes.
    std::map<int, int> group;
    const std::set<int> groupNodes = NodesOfEdges(model, c.equalEdges);
    if (!groupNodes.empty()) {
        const int rep = *groupNodes.begin();
        for (int node : groupNodes)
            if (node != rep)
                group[node] = rep;
        MergeInto(ref.k, ref.f, group);
    }
    std::vector<int> unknowns;
    for (int i = 0; i < n; ++i)
        if (!known.count(i) && !group.count(i))
            unknowns.push_back(i);
    std::vector<double> expected = SolveDense(ref.k, ref.f, known, unknowns);
    for (const auto& [member, rep] : group)
        expected[static_cast<std::size_t>(member)] = expected[static_cast<std::size_t>(rep)];

    const std::vector<double> actual = ReadSolutionBody(h.ResultsPath());
    ASSERT_EQ(actual.size(), static_cast<std::size_t>(n)) << c.name;
    double scale = 0;
    for (double v : expected)
        scale = std::max(scale, std::abs(v));
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(actual[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], tolerance * scale)
            << c.name << " node " << i;
}

std::vector<SolveCase> GlobalCases()
{
    auto leftRight = [](CPointF p) { return p.x == 0 ? 1 + 2.0 * p.y : 0.0; };
    std::vector<SolveCase> cases;
    cases.push_back({"two squares, electrostatics", TwoSquares(6), 0, 0,
                     {{0, {2, 1, false, 3}}, {1, {1, 5, false, -1}}},
                     {{0, {{kTagMaterial, {2, 1}}, {kTagSource, {3}}}}, {1, {{kTagMaterial, {1, 5}}, {kTagSource, {-1}}}}},
                     {{5, {"Left", {{kTagEdgeValue, {1, 0, 2}}}}}, {2, {"Right", {{kTagEdgeValue, {0, 0, 0}}}}}},
                     leftRight, {5, 2}, {}});
    cases.push_back({"two squares, axisymmetric magnetostatics", TwoSquares(5, 0.5f), 1, 1,
                     {{0, {4, 2, false, 1}}, {1, {1, 1, false, 0}}},
                     {{0, {{kTagMaterial, {2, 4}}, {kTagSource, {1}}}}, {1, {{kTagMaterial, {1, 1}}}}},
                     {{5, {"Left", {{kTagEdgeValue, {1, 0, 2}}}}}, {2, {"Right", {{kTagEdgeValue, {0, 0, 0}}}}}},
                     // the unknown is r A: U0 + a x + b y prescribes r A = U0 + y (a x + b y / 2)
                     [](CPointF p) { return p.x == 0 ? 1 + static_cast<double>(p.y) * p.y : 0.0; }, {5, 2}, {}});
    cases.push_back({"two squares, axisymmetric heat", TwoSquares(5, 0.5f), 2, 1,
                     {{0, {1, 1, false, 2}}, {1, {3, 0.5, false, 0}}},
                     {{0, {{kTagMaterial, {1, 1}}, {kTagSource, {2}}}}, {1, {{kTagMaterial, {3, 0.5f}}}}},
                     {{5, {"Left", {{kTagEdgeValue, {1, 0, 2}}}}}, {2, {"Right", {{kTagEdgeValue, {0, 0, 0}}}}}},
                     leftRight, {5, 2}, {}, 1e-6});
    cases.push_back({"two squares, floating middle edge", TwoSquares(6), 0, 0,
                     {{0, {1, 1, false, 4}}, {1, {2, 2, false, 0}}},
                     {{0, {{kTagMaterial, {1, 1}}, {kTagSource, {4}}}}, {1, {{kTagMaterial, {2, 2}}}}},
                     {{6, {"Floating", {{kTagEdgeEqual, {}}}}},
                      {5, {"Ground", {{kTagEdgeValue, {0, 0, 0}}}}},
                      {2, {"Supply", {{kTagEdgeValue, {1, 0, 0}}}}}},
                     [](CPointF p) { return p.x == 0 ? 0.0 : 1.0; }, {5, 2}, {6}});
    cases.push_back({"slit", SlitSquare(), 0, 0,
                     {{0, {1, 2, false, 1}}},
                     {{0, {{kTagMaterial, {1, 2}}, {kTagSource, {1}}}}},
                     {{4, {"Wall", {{kTagEdgeValue, {0.5f, 0, 0}}}}}},
                     [](CPointF) { return 0.5; }, {4}, {}});
    return cases;
}

}  // namespace

TEST(ScalarIteration, HighPrecisionSolutionEqualsTheGlobalAssembly)
{
    for (const SolveCase& c : GlobalCases())
        RunCase(c, 2, c.tolerance);
}

TEST(ScalarIteration, DraftPrecisionIsCloseToTheGlobalAssembly)
{
    // ||r||^2/||r0||^2 <= 1e-10: about 1e-5 of the solution's scale.
    for (const SolveCase& c : GlobalCases())
        RunCase(c, 0, 1e-4);
}

TEST(ScalarIteration, ResultsFileHasSignatureStartTimeAndOneDoublePerNode)
{
    TestModel m = WithEdgeLabels(TwoSquares(3), std::map<int, std::string>{{5, "Left"}, {2, "Right"}});
    TestData data(0);
    data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {1, 1}}});
    data.Add(LabelEdge, "Left", {{kTagEdgeValue, {0, 0, 0}}});
    data.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0}}});
    StageHarness h(m, data, 0);
    h.Input().solve.m_tStart = 0xfedcba98u;  // past 2038: stored and read as unsigned
    h.Reset();
    ASSERT_EQ(h.Run(), 0);
    EXPECT_EQ(h.Stage().IterationCount(), 0);  // nothing drives the field: r0 = 0
    const std::vector<std::uint8_t> bytes = ReadAllBytes(h.ResultsPath());
    ASSERT_EQ(bytes.size(), kResultsBodyStart + 8 * static_cast<std::size_t>(m.NodeCount()));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "ER 310");
    EXPECT_EQ(bytes[6], 0x98);
    EXPECT_EQ(bytes[9], 0xfe);
    for (std::size_t i = 10; i < kResultsBodyStart; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    for (double v : ReadSolutionBody(h.ResultsPath()))
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(ReadResultsTime(h.ResultsPath()), 0xfedcba98u);
}

TEST(ScalarIteration, LinearFieldIsReproducedAcrossBlockInterfaces)
{
    // Equal materials, no source, U = 1 + 2x + 3y on the whole outer
    // boundary: the exact solution is linear, which first-order triangles
    // reproduce up to the float coordinates (about 1e-6 relative).
    TestModel m = TwoSquares(7);
    std::map<int, std::pair<std::string, std::vector<TestData::Item>>> walls;
    for (int e : {0, 1, 2, 3, 4, 5})
        walls[e] = {"Wall", {{kTagEdgeValue, {1, 2, 3}}}};
    m = WithEdgeLabels(m, walls);
    TestData data(5);
    data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {7, 7}}});
    data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {7, 7}}});
    data.Add(LabelEdge, "Wall", {{kTagEdgeValue, {1, 2, 3}}});
    StageHarness h(m, data, 5);
    ASSERT_EQ(h.Run(), 0);
    const std::vector<double> u = ReadSolutionBody(h.ResultsPath());
    ASSERT_EQ(u.size(), static_cast<std::size_t>(m.NodeCount()));
    for (int i = 0; i < m.NodeCount(); ++i) {
        const CPointF p = m.NodePosition(i);
        EXPECT_NEAR(u[static_cast<std::size_t>(i)], 1 + 2.0 * p.x + 3.0 * p.y, 1e-5) << i;
    }
}

namespace {

// Two squares in electrostatics with a charge in the left one and U = 0 on
// the left and right walls: a problem that needs a few iterations.
struct ChargedSquares {
    ChargedSquares()
        : model(WithEdgeLabels(TwoSquares(4), std::map<int, std::string>{{5, "Ground"}, {2, "Ground"}})), data(0)
    {
        data.Add(LabelBlock, model.labels[0].name, {{kTagMaterial, {1, 1}}, {kTagSource, {5}}});
        data.Add(LabelBlock, model.labels[1].name, {{kTagMaterial, {3, 3}}});
        data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
    }
    TestModel model;
    TestData data;
};

}  // namespace

TEST(ScalarIteration, IterationTextsEndWithSavingSolution)
{
    ChargedSquares sq;
    TempDir dir;
    WriteBytes(dir.File("m.mod"), sq.model.Write());
    CStageInput input;
    input.solve.m_nType = 0;
    input.solve.m_szModelPath = dir.File("m.mod");
    input.solve.m_szPathName = dir.File("p.pbm");
    input.solve.m_pData = sq.data.DataSnapshot();
    input.checkModelFile = false;  // a hand-made test model
    std::int64_t now = 0;
    fw::ScriptedProgress progress([&now] { return now += 300; });
    CScalarSolver stage(input, progress);
    ASSERT_EQ(stage.Run(), 0);
    const std::vector<std::string> texts = progress.TextsOf(fw::Progress::StatusLine);
    const auto first = std::find(texts.begin(), texts.end(), fw::LoadString(IDS_ITERATIONS_IN_PROGRESS));
    ASSERT_NE(first, texts.end());
    ASSERT_NE(first + 1, texts.end());
    EXPECT_EQ(first[1], "Iteration: 1");
    // Then "Iteration: k" or "Iteration: k of n (estimated)" for k = 2, 3, ...
    int k = 2;
    auto it = first + 2;
    for (; it != texts.end() && *it != fw::LoadString(IDS_SAVING_SOLUTION); ++it, ++k)
        EXPECT_EQ(it->rfind("Iteration: " + std::to_string(k), 0), 0u) << *it;
    ASSERT_NE(it, texts.end());
    EXPECT_EQ(k - 1, stage.IterationCount() + 1);
    EXPECT_EQ(progress.GetState().bars[fw::Progress::MainBar], 100);
}

TEST(ScalarIteration, CancelDuringTheIterationRemovesTheResults)
{
    ChargedSquares sq;
    StageHarness h(sq.model, sq.data, 0);
    fw::TestUi().PushAnswer(fw::AnswerYes);
    fw::ScriptedProgress progress;
    // The polls of the build: one per active block and the macro level; the
    // iteration's come after them.
    progress.CancelAtPoll(6);
    {
        CScalarSolver stage(h.Input(), progress);
        EXPECT_EQ(stage.Run(), -1);
    }
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{fw::LoadString(IDS_ABORT_SOLVING)});
    EXPECT_FALSE(FileExists(h.ResultsPath()));
}

TEST(ScalarIteration, NonFiniteResidualIsAFailureNotConvergence)
{
    ChargedSquares sq;
    StageHarness h(sq.model, sq.data, 0);
    h.Build();
    h.Stage().FinishInterface();
    // A right-hand side that is not a number (nothing the program's readers
    // let through, so set here): the iteration must refuse it.
    h.Stage().Vertices()[1].b = std::numeric_limits<double>::quiet_NaN();
    try {
        h.Stage().Iterate();
        ADD_FAILURE() << "a NaN residual passed";
    } catch (const fw::TextError& e) {
        EXPECT_EQ(e.Message(), fw::LoadString(IDS_ITERATION_NOT_FINITE));
    }
}

// An interface operator broken on purpose: a free vertex flagged as fixed
// after the build loses its row of the operator but keeps its column, so
// the operator is no longer symmetric positive definite and the residual
// wanders without settling.  The iteration must say so once the residual has
// made no new lowest value for the stated number of iterations, instead of
// running on to its cap; the sound operator converges under the same rule.
TEST(ScalarIteration, AResidualThatStopsFallingFailsTheStage)
{
    constexpr int kWindow = 40;
    for (bool broken : {false, true}) {
        ChargedSquares sq;
        StageHarness h(sq.model, sq.data, 0);
        h.Build();
        h.Stage().FinishInterface();
        if (broken) {
            for (CSolverVertex& v : h.Stage().Vertices())
                if ((v.vflags & CSolverVertex::Active) && !v.fixed) {
                    v.fixed = true;
                    break;
                }
        }
        try {
            h.Stage().Iterate(kWindow);
            EXPECT_FALSE(broken) << "the broken operator converged";
        } catch (const fw::TextError& e) {
            EXPECT_TRUE(broken) << e.Message();
            EXPECT_EQ(e.Message(), fw::FormatIdPrintf(IDS_ITERATION_STAGNATED, kWindow));
            // Stopped by the rule, well before the cap of 1000.
            EXPECT_LT(h.Stage().IterationCount(), 1000);
        }
    }
}
