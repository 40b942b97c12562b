// The time-harmonic solver stage's own workings: where the conductor
// entries stand in the bodies, the checks that refuse a problem and the
// cases they let through, the texts of the outer iteration, the complex
// gradient, and the substructured solve against one factorisation of the
// whole system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <map>

#include "FinalBody.h"
#include "HarmonicRun.h"
#include "StageHarness.h"
#include "TestModel.h"
#include "app/tools/ExampleModels.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/ScriptedUi.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/StageFrame.h"

using namespace solvertest;

namespace {

constexpr double kPi = 3.14159265358979323846;
using Complex = CPhasor;

}  // namespace

// Two conductors with a given total current and no conductivity: each
// carries I/S as a fixed source density; the conductor entries lie at 44
// and 52 and the first node record at 60, in both bodies.
TEST(HarmonicSolver, ConductorEntriesPrecedeTheNodes)
{
    TestData data(ProblemHarmonic);
    data.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}, {kTagTotalCurrent, {3, 0}}});
    data.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}, {kTagTotalCurrent, {5, 90}}});
    data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0, 0}}});
    HarmonicRun run(NamedSquares(4, {{5, "Ground"}, {2, "Ground"}}), data, 50.0f);
    ASSERT_EQ(run.Solve(), 0);
    const std::size_t nodes = run.stage->Values().size();
    std::vector<std::uint8_t> bytes = ReadAllBytes(run.ResultsPath());
    ASSERT_EQ(bytes.size(), 60 + 16 * nodes);
    fw::ArchiveReader ar(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()), "res");
    // Unit squares: the densities are the currents.
    EXPECT_NEAR(ar.F32(), 3.0f, 1e-5f);
    EXPECT_EQ(ar.F32(), 0.0f);
    EXPECT_EQ(ar.F32(), 0.0f);
    EXPECT_NEAR(ar.F32(), 5.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(ar.F64(), run.stage->Values()[0].real());
    ASSERT_EQ(run.Derivatives(), 0);
    bytes = ReadAllBytes(run.ResultsPath());
    fw::ArchiveReader final(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()), "res");
    EXPECT_NEAR(final.F32(), 3.0f, 1e-5f);
    final.F32();
    final.F32();
    EXPECT_NEAR(final.F32(), 5.0f, 1e-5f);
    EXPECT_EQ(final.F32(), static_cast<float>(run.stage->Values()[0].real()));
}

// The checks of the stage, with their messages; a refused problem leaves no
// results file.
TEST(HarmonicSolver, RefusesWhatCannotBeSolved)
{
    using Items = std::vector<TestData::Item>;
    const Items plain{{kTagMaterial, {1, 1}}};
    const Items conducting{{kTagMaterial, {1, 1}}, {kTagConductivity, {5}}};
    struct Case {
        const char* what;
        float frequency;
        int modelClass;
        Items left, right;
        std::map<int, std::string> edges;  // edge -> "Ground" or "Free"
        std::string expected;
    };
    const std::vector<Case> cases{
        {"no anchoring at frequency 0", 0.0f, 0, conducting, conducting, {}, fw::LoadString(IDS_NOT_ENOUGH_CONDITIONS)},
        {"no conductivity and no fixed value", 50.0f, 0, plain, plain, {}, fw::LoadString(IDS_NOT_ENOUGH_CONDITIONS)},
        {"zero flux meets a prescribed edge", 50.0f, 0, plain, plain, {{5, "Ground"}, {0, "Free"}},
         fw::LoadString(IDS_CONTACT_MS)},
        {"a voltage-driven conductor at the axis", 50.0f, 1,
         {{kTagMaterial, {1, 1}}, {kTagConductivity, {5}}, {kTagSource, {1, 0}}}, plain, {{2, "Ground"}},
         fw::LoadString(IDS_CURRENT_AT_AXIS)},
        {"an eddy conductor without material", 50.0f, 0, {{kTagConductivity, {5}}, {kTagTotalCurrent, {1, 0}}},
         conducting, {{2, "Ground"}}, fw::FormatIdPrintf(IDS_CONDUCTOR_WITHOUT_AREA, "L0")},
    };
    for (const Case& c : cases) {
        fw::ScriptedUi& ui = fw::InstallScriptedUi();
        TestData data(ProblemHarmonic);
        data.Add(LabelBlock, "L0", c.left);
        data.Add(LabelBlock, "L1", c.right);
        data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0, 0}}});
        data.Add(LabelEdge, "Free", {{kTagEdgeEqual, {}}});
        HarmonicRun run(NamedSquares(3, c.edges), data, c.frequency, c.modelClass);
        EXPECT_EQ(run.Solve(), -1) << c.what;
        run.stage.reset();  // a failed stage removes its results file when it ends
        ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
        EXPECT_EQ(ui.Messages()[0].text, c.expected) << c.what;
        EXPECT_FALSE(std::filesystem::exists(run.ResultsPath())) << c.what;
    }
}

// The same conductor without conductivity is a current-density source and
// may touch the axis; a problem anchored only by its eddy currents solves.
TEST(HarmonicSolver, AcceptsCurrentDensityAtTheAxisAndEddyAnchoring)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    TestData data(ProblemHarmonic);
    data.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}, {kTagSource, {1, 0}}});
    data.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}, {kTagConductivity, {5}}});
    HarmonicRun run(NamedSquares(3, {}), data, 50.0f, 1);
    EXPECT_EQ(run.Solve(), 0);
    EXPECT_EQ(run.Derivatives(), 0);
    EXPECT_TRUE(ui.Messages().empty());
}

// The status texts and the bar of the outer iteration.  Every outer step
// (one field solution) shows "Iteration: outer: a of b, inner: 1" when it
// starts, then its inner steps as they are made (2, 3, ..., estimated
// against the target once a tenth of the way is done) with the bar moving
// through the step's share, and is closed by "Recalculating sources" with
// the bar at the step's end.  Without an eddy conductor the plain texts
// "Iteration: %d" and "Iteration: %d of %d (estimated)" of one step; with
// one, outer steps 1, 2, ... of an estimate that starts at 4 and stays above
// the step until the last; "Saving solution" at the end.
TEST(HarmonicSolver, OuterIterationTexts)
{
    for (bool eddy : {false, true}) {
        SCOPED_TRACE(eddy);
        TestData data(ProblemHarmonic);
        std::vector<TestData::Item> conductor{{kTagMaterial, {1, 1}}, {kTagTotalCurrent, {1, 0}}};
        if (eddy)
            conductor.push_back({kTagConductivity, {5}});
        data.Add(LabelBlock, "L0", conductor);
        data.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}});
        data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0, 0}}});
        HarmonicRun run(NamedSquares(4, {{2, "Ground"}}), data, 1.0f);
        ASSERT_EQ(run.Solve(), 0);
        // The status texts in order, each with the bar as it stood while
        // the text was shown (lowest and highest).
        struct Shown {
            std::string text;
            int lowest, highest;
        };
        std::vector<Shown> shown;
        for (const fw::Progress::State& state : run.progress.History()) {
            const std::string& text = state.lines[fw::Progress::StatusLine];
            const int bar = state.bars[fw::Progress::MainBar];
            if (shown.empty() || shown.back().text != text)
                shown.push_back({text, bar, bar});
            shown.back().lowest = std::min(shown.back().lowest, bar);
            shown.back().highest = std::max(shown.back().highest, bar);
        }
        const std::string recalculating = fw::LoadString(IDS_RECALCULATING_SOURCES);
        const std::string saving = fw::LoadString(IDS_SAVING_SOLUTION);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, saving);
        // An iteration text as (outer step, estimate, inner step).
        auto parse = [](const std::string& t, int& a, int& b, int& k) {
            int n = 0;
            a = b = 1;
            if (std::sscanf(t.c_str(), "Iteration: outer: %d of %d, inner: %d of %d (estimated)", &a, &b, &k, &n) == 4 ||
                std::sscanf(t.c_str(), "Iteration: outer: %d of %d, inner: %d", &a, &b, &k) == 3)
                return 2;
            a = b = 1;
            if (std::sscanf(t.c_str(), "Iteration: %d of %d (estimated)", &k, &n) == 2 ||
                std::sscanf(t.c_str(), "Iteration: %d", &k) == 1)
                return 1;
            return 0;
        };
        int expectedStep = 1, estimate = 0, steps = 0, lastStep = 0, lastInner = 0, largestInner = 0;
        bool inStep = false;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            int a = 0, b = 0, k = 0;
            const int kind = parse(shown[i].text, a, b, k);
            if (kind != 0) {
                EXPECT_EQ(kind, eddy ? 2 : 1) << shown[i].text;
                if (!inStep) {
                    // A new outer step starts with its first inner step.
                    EXPECT_EQ(k, 1) << shown[i].text;
                    EXPECT_EQ(a, expectedStep++);
                    if (eddy && a == 1) {
                        EXPECT_EQ(b, 4);
                    }
                    EXPECT_GE(b, estimate);
                    estimate = b;
                    lastStep = a;
                    inStep = true;
                    ++steps;
                } else {
                    EXPECT_EQ(a, lastStep) << shown[i].text;
                    EXPECT_GT(k, lastInner) << shown[i].text;
                }
                lastInner = k;
                largestInner = std::max(largestInner, k);
                // The bar stays within the step's share until it is closed.
                EXPECT_GE(shown[i].lowest, static_cast<int>(100.0 * (a - 1) / b + 0.5)) << shown[i].text;
                EXPECT_LE(shown[i].highest, static_cast<int>(100.0 * a / b + 0.5)) << shown[i].text;
            } else if (shown[i].text == recalculating) {
                ASSERT_TRUE(inStep) << "closing a step that did not start";
                EXPECT_EQ(shown[i].highest, static_cast<int>(100.0 * lastStep / estimate + 0.5));
                // Every step shows how far its inner iteration went, but
                // the first of the eddy case: the conductor's current, its
                // only source, enters from the second step on.
                if (!(eddy && lastStep == 1)) {
                    EXPECT_GT(lastInner, 1) << lastStep << " of " << estimate;
                }
                ASSERT_LT(i + 1, shown.size());
                if (shown[i + 1].text != saving) {
                    EXPECT_LT(lastStep, estimate);
                }
                inStep = false;
            }
        }
        EXPECT_FALSE(inStep);
        EXPECT_GT(largestInner, 2);
        if (eddy)
            EXPECT_GE(steps, 3);
        else
            EXPECT_EQ(steps, 1);
    }
}

// The complex gradient from least-squares sums: B1 = dA/dy, B2 = -dA/dx for
// both parts; on the axis of an axisymmetric problem B1 is twice dA/dr, off
// it A/r is added; a degenerate neighbourhood (det = 0) gives no field.
TEST(HarmonicSolver, ComplexGradientFromTheSums)
{
    TestData data(ProblemHarmonic);
    for (int modelClass : {0, 1}) {
        HarmonicRun run(NamedSquares(2, {}), data, 1.0f, modelClass);
        CHarmonicDerivatives d(run.input, run.progress);
        // Neighbours (1, 0), (0, 1), (-1, 0) of a node at the origin (weights
        // 1), A = (2 + 3j) x + (5 - j) y above the node's value.
        CHarmonicDerivatives::Sums s{};
        for (const auto& [dx, dy] : {std::pair{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}}) {
            const Complex du = Complex(2, 3) * dx + Complex(5, -1) * dy;
            s[0] += dx * dx;
            s[1] += dy * dy;
            s[2] += dx * dy;
            s[3] += du.real() * dx;
            s[4] += du.real() * dy;
            s[5] += du.imag() * dx;
            s[6] += du.imag() * dy;
        }
        const Complex a(0.5, 0.25);
        const CHarmonicDerivatives::Record off = d.SolveComplexGradient(s, 2.0, a);
        const CHarmonicDerivatives::Record axis = d.SolveComplexGradient(s, 0.0, a);
        if (modelClass == 0) {
            EXPECT_EQ(off, (CHarmonicDerivatives::Record{5, -2, -1, -3}));
        } else {
            EXPECT_EQ(off, (CHarmonicDerivatives::Record{5 + 0.25, -2, -1 + 0.125, -3}));
            EXPECT_EQ(axis, (CHarmonicDerivatives::Record{10, -2, -2, -3}));
        }
        // All neighbours on the x axis.
        CHarmonicDerivatives::Sums line{2, 0, 0, 1, 0, 1, 0};
        EXPECT_EQ(d.SolveComplexGradient(line, 1.0, a), (CHarmonicDerivatives::Record{}));
    }
}

// At precision high the substructured solve (block interiors condensed, the
// interface iterated with M as preconditioner) gives the solution of one
// factorisation of the whole system to 1e-9, whatever anchors it: prescribed
// values, the axis, eddy currents alone, zero-flux groups, conductors with a
// given total current (the outer iteration), and on a model of many blocks.
TEST(HarmonicSolver, SubstructuredSolveEqualsTheGlobalFactor)
{
    const double omega = static_cast<float>(2 * kPi);
    auto sigmaFor = [&](double delta) { return 2 / (omega * delta * delta); };
    struct Case {
        const char* what;
        std::function<void(TestData&)> labels;
        std::map<int, std::string> edges;
        bool oneLabel;  // both blocks L0
        float frequency;
        int modelClass;
        float y0;
    };
    const Case cases[] = {
        {"skin effect, a prescribed face",
         [&](TestData& d) {
             AddSlab(d, sigmaFor(0.4));
             d.Add(LabelEdge, "Face", {{kTagEdgeValue, {1, 0, 0, 30}}});
         },
         {{5, "Face"}}, false, 1.0f, 0, 0.0f},
        {"plate, eddy currents alone",
         [&](TestData& d) {
             AddSlab(d, sigmaFor(0.5));
             d.Add(LabelEdge, "In", {{kTagEdgeSource, {1, 0}}});
             d.Add(LabelEdge, "Out", {{kTagEdgeSource, {-1, 0}}});
         },
         {{5, "In"}, {2, "Out"}}, true, 1.0f, 0, 0.0f},
        {"axisymmetric cylinder, the axis",
         [&](TestData& d) {
             AddSlab(d, sigmaFor(0.25));
             d.Add(LabelEdge, "Surface", {{kTagEdgeSource, {1, 0}}});
         },
         {{3, "Surface"}, {4, "Surface"}}, true, 1.0f, 1, 0.0f},
        {"frequency 0, zero-flux far side, polar material",
         [&](TestData& d) {
             d.Add(LabelBlock, "L0", {{kTagMaterialPolar, {2, 1}}, {kTagSource, {3, 45}}});
             d.Add(LabelBlock, "L1", {{kTagMaterial, {1, 5}}});
             d.Add(LabelEdge, "Left", {{kTagEdgeValue, {1, 0, 0, 0}}});
             d.Add(LabelEdge, "Right", {{kTagEdgeEqual, {}}});
         },
         {{5, "Left"}, {2, "Right"}}, false, 0.0f, 0, 0.5f},
        {"axisymmetric eddy conductor with a total current",
         [&](TestData& d) {
             d.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}, {kTagTotalCurrent, {2, 30}}, {kTagConductivity, {5}}});
             d.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}});
             d.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0, 0}}});
         },
         {{2, "Ground"}}, false, 0.3f, 1, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestData data(ProblemHarmonic);
        c.labels(data);
        TestModel m = NamedSquares(12, c.edges, c.y0);
        if (c.oneLabel)
            m.blocks[1].label = 0;
        HarmonicRun global(m, data, c.frequency, c.modelClass);
        ASSERT_EQ(global.Solve(true), 0);
        HarmonicRun split(m, data, c.frequency, c.modelClass);
        ASSERT_EQ(split.Solve(), 0);
        EXPECT_EQ(global.stage->InnerIterations(), 0);
        EXPECT_GT(split.stage->InnerIterations(), 0);
        EXPECT_LT(RelativeDifference(split.stage->Values(), global.stage->Values()), 1e-9);
        for (std::size_t k = 0; k < global.stage->BlockProperties().size(); ++k) {
            const CHarmonicBlockProperty& a = split.stage->BlockProperties()[k];
            const CHarmonicBlockProperty& b = global.stage->BlockProperties()[k];
            EXPECT_LE(std::abs(a.source - b.source), 1e-9 * std::abs(b.source));
        }
    }

    // The round wire of the examples: many blocks, the outer iteration.
    TempDir dir;
    const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
    vmexamples::Make("acwire", folder, 0.7);
    CStageInput input;
    ASSERT_TRUE(ReadStageInput(dir.File("acwire.pbm"), input));
    input.solve.m_nPrecision = PrecisionHigh;
    fw::ScriptedProgress progress;
    std::vector<Complex> values[2];
    Complex source[2];
    for (int global = 0; global < 2; ++global) {
        CHarmonicSolver stage(input, progress);
        stage.UseGlobalFactor(global == 1);
        ASSERT_EQ(stage.Run(), 0);
        values[global] = stage.Values();
        for (const CHarmonicBlockProperty& p : stage.BlockProperties())
            if (p.flags & CHarmonicBlockProperty::EddyConductor)
                source[global] = p.source;
    }
    EXPECT_LT(RelativeDifference(values[0], values[1]), 1e-9);
    EXPECT_LE(std::abs(source[0] - source[1]), 1e-9 * std::abs(source[1]));
}

// The eddy term on a block boundary segment: its diagonal in N and its
// coupling in M, or both in M (the stage's choice).  Only the preconditioner
// differs, so both reach the solution of the global factor while the skin
// depth is not far below the element size.  With the skin depth a tenth and
// a thousandth of the element size at the blocks' boundaries the split one
// needs about twice and five times the iterations (and at the thousandth
// it stops short of 1e-9); with both in M the count hardly grows.
TEST(HarmonicSolver, EddyTermSplitOnBlockBoundaries)
{
    const double omega = static_cast<float>(2 * kPi);
    struct Case {
        double delta;
        double splitAgreement;   // of the solution with the diagonal in N
        double slowerAtLeast;    // its iterations over those with both in M
    };
    for (const Case& c : {Case{0.4, 1e-9, 1.0}, Case{0.01, 1e-9, 1.5}, Case{0.0001, 1e-6, 4.0}}) {
        SCOPED_TRACE(c.delta);
        TestData data(ProblemHarmonic);
        AddSlab(data, 2 / (omega * c.delta * c.delta));
        data.Add(LabelEdge, "Face", {{kTagEdgeValue, {1, 0, 0, 0}}});
        data.Add(LabelEdge, "Side", {{kTagEdgeSource, {0.5f, 90}}});
        const TestModel m = NamedSquares(10, {{5, "Face"}, {2, "Side"}});
        HarmonicRun global(m, data, 1.0f);
        ASSERT_EQ(global.Solve(true), 0);
        int iterations[2] = {};
        for (int inM = 0; inM < 2; ++inM) {
            HarmonicRun run(m, data, 1.0f);
            ASSERT_EQ(run.Solve(false, inM == 1), 0);
            EXPECT_LT(RelativeDifference(run.stage->Values(), global.stage->Values()), inM ? 1e-9 : c.splitAgreement);
            iterations[inM] = run.stage->InnerIterations();
        }
        EXPECT_GE(iterations[0], c.slowerAtLeast * iterations[1]) << iterations[0] << " " << iterations[1];
        EXPECT_LE(iterations[1], 60);
    }
}
