// The nonlinear scalar solver against problems with known solutions: a
// straight B-H line is the linear solve, a slab radiating from one face and a
// wall with lambda = k0 (1 + b T) have closed forms, imported heat is the same
// heat as a block source, and the outer loop's rules on scripted measures.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "FinalBody.h"
#include "StageHarness.h"
#include "app/tools/ExampleModels.h"
#include "data/LabelKind.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsShell.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemDocuments.h"
#include "shell/ProblemFiles.h"
#include "solvers/NonlinearSolver.h"
#include "solvers/StageFrame.h"

using namespace solvertest;

namespace {

constexpr float kStefanBoltzmann = 5.6703e-8f;

// One cubic piece from x = 0: f(t) = value + slope t + c3 t^3 (exact for
// every t >= 0 in the curve's spline form).
void AddCurveItem(CLabelItem& label, int tag, float value, float slope, float c3 = 0)
{
    std::vector<std::uint8_t> payload(kCurveHeaderBytes + kCurvePointBytes, 0);
    StoreU16(payload.data(), 1);
    const float point[5] = {0, value, slope, 0, c3};
    for (int i = 0; i < 5; ++i)
        StoreF32(payload.data() + kCurveHeaderBytes + 4 * i, point[i]);
    label.AppendPropertyItem(payload.data(), static_cast<std::uint16_t>(kCodeCurveItem | tag), payload.size());
}

struct Solved {
    int result = 0;
    std::vector<CPointF> at;
    std::vector<double> u;
    std::vector<double> corrections;
    int passes = 0;
    std::vector<std::string> messages;
    bool resultsLeft = false;
};

// Runs the nonlinear stage (or the linear one) on a test model.
Solved SolveModel(const TestModel& model, const TestData& data, int type, bool nonlinear = true, int precision = 1,
           const std::function<void(CStageInput&, const std::string& resultsPath)>& prepare = {})
{
    TempDir dir;
    CStageInput input;
    WriteBytes(dir.File("m.mod"), model.Write());
    input.checkModelFile = false;
    input.solve.m_nType = type;
    input.solve.m_nClass = model.modelClass;
    input.solve.m_nPrecision = precision;
    input.solve.m_szModelPath = dir.File("m.mod");
    input.solve.m_szPathName = dir.File("p.pbm");
    input.solve.m_pData = data.DataSnapshot();
    input.solve.m_pLibrary = data.LibrarySnapshot();
    const std::string results = ResultsPathOf(input.solve.m_szPathName);
    if (prepare)
        prepare(input, results);
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    Solved out;
    if (nonlinear) {
        CNonlinearSolver stage(input, progress);
        out.result = stage.Run();
        out.at = stage.BodyNodePositions();
        out.corrections = stage.Corrections();
        out.passes = stage.Passes();
    } else {
        CScalarSolver stage(input, progress);
        out.result = stage.Run();
        out.at = stage.BodyNodePositions();
    }
    out.resultsLeft = FileExists(results);
    if (out.result == 0)
        out.u = ReadSolutionBody(results);
    for (const auto& shown : ui.Messages())
        out.messages.push_back(shown.text);
    return out;
}

// The rectangle [0, 2] x [0, 1] of two n by n blocks, with `left` on the
// edge x = 0 and `right` on x = 2.
TestModel Slab(int n, const std::string& left, const std::string& right)
{
    return WithEdgeLabels(TwoSquares(n), {{5, left}, {2, right}});
}

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

}  // namespace

// --- the outer loop's rules ---

TEST(NewtonSchedule, FollowsTheRulesOnScriptedMeasures)
{
    struct Step {
        double residual;    // residual measure of the pass
        double correction;  // its correction measure
        double tolerance;   // the inner tolerance expected (0: not checked)
    };
    struct Case {
        const char* name;
        int precision;
        double r0, d1;
        std::vector<Step> steps;
        int outcome;  // 0 converged after the steps, else the string id thrown at the last step
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        // Quadratic convergence: the tolerance follows the residual and the ratio.
        {"converges", 1, 1.0, 4.0, {{0.5, 4e-2, 1e-9}, {1e-8, 4e-6, 1e-11}, {1e-12, 4e-14, 1e-15}}, 0},
        // Draft ends at 1e-7, where normal would go on.
        {"draft", 0, 1.0, 1.0, {{1e-3, 1e-8, 1e-9}}, 0},
        // A correction larger than the first: the tolerance is 1e-4 of the target.
        {"growing", 1, 1.0, 1.0, {{1.0, 2.0, 1e-9}, {1.0, 1e-13, 1e-16}}, 0},
        // Five passes in a row without a falling ratio.
        {"stalls", 1, 1.0, 1.0, {{1, 0.5, 0}, {1, 0.6, 0}, {1, 0.7, 0}, {1, 0.8, 0}, {1, 0.9, 0}, {1, 1.0, 0}},
         IDS_NEWTON_NO_CONVERGENCE},
        // Four without progress, then progress: the count starts again.
        {"recovers", 1, 1.0, 1.0,
         {{1, 0.5, 0}, {1, 0.6, 0}, {1, 0.7, 0}, {1, 0.8, 0}, {1, 0.9, 0}, {1, 0.1, 0}, {1, 0.2, 0}, {1, 1e-13, 0}},
         0},
        // A measure that is not a number fails at once.
        {"nan correction", 1, 1.0, 1.0, {{1, 0.5, 0}, {1, nan, 0}}, IDS_NEWTON_NOT_FINITE},
        {"nan residual", 1, 1.0, 1.0, {{nan, 0.5, 0}}, IDS_NEWTON_NOT_FINITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNewtonSchedule s(c.precision);
        s.First(c.r0, c.d1);
        ASSERT_FALSE(s.Done());
        int thrown = 0;
        for (std::size_t k = 0; k < c.steps.size() && !thrown; ++k) {
            const Step& step = c.steps[k];
            ASSERT_FALSE(s.Done());
            try {
                const double tol = s.InnerTolerance(step.residual);
                if (step.tolerance > 0) {
                    EXPECT_NEAR(tol, step.tolerance, 1e-6 * step.tolerance) << "step " << k;
                }
                EXPECT_LE(tol, CNewtonSchedule::kFirstTolerance);
                s.Correction(step.correction);
            } catch (const fw::TextError& e) {
                thrown = e.what() == fw::LoadString(IDS_NEWTON_NO_CONVERGENCE) ? IDS_NEWTON_NO_CONVERGENCE
                         : e.what() == fw::LoadString(IDS_NEWTON_NOT_FINITE) ? IDS_NEWTON_NOT_FINITE
                                                                            : -1;
                EXPECT_EQ(k + 1, c.steps.size()) << "thrown early";
            }
        }
        EXPECT_EQ(thrown, c.outcome);
        if (c.outcome == 0) {
            EXPECT_TRUE(s.Done());
        }
    }

    // A first correction of 0 ends the loop at once.
    CNewtonSchedule zero(1);
    zero.First(0.0, 0.0);
    EXPECT_TRUE(zero.Done());

    // A ratio that falls forever but too slowly ends at the pass cap.
    CNewtonSchedule slow(2);
    slow.First(1.0, 1.0);
    bool capped = false;
    double d = 1.0;
    for (int k = 2; k <= CNewtonSchedule::kPassCap + 1 && !capped; ++k) {
        d *= 0.99;
        try {
            slow.InnerTolerance(1.0);
            slow.Correction(d);
        } catch (const fw::TextError& e) {
            capped = true;
            EXPECT_EQ(e.what(), fw::LoadString(IDS_NEWTON_NO_CONVERGENCE));
            EXPECT_EQ(k, CNewtonSchedule::kPassCap);
        }
    }
    EXPECT_TRUE(capped);
}

// --- problems with closed forms ---

TEST(NonlinearSolver, StraightBHLineGivesTheLinearSolve)
{
    // H = nu B: the curve's secant is nu everywhere and its tangent term 0.
    const float nu = 1.0f / (4e-7f * 3.14159265f * 500);
    const TestModel model = WithEdgeLabels(TwoSquares(6), {{0, "Zero"}, {1, "Zero"}, {2, "Zero"}, {3, "Zero"},
                                                           {4, "Zero"}, {5, "Zero"}});
    TestData curve(ProblemMagnetostatics), plain(ProblemMagnetostatics);
    for (TestData* d : {&curve, &plain}) {
        d->Add(LabelEdge, "Zero", {{kTagEdgeValue, {0, 0, 0}}});
        d->Add(LabelBlock, "Right", {{kTagMaterial, {nu, nu}}});
    }
    CLabelItem* left = curve.Add(LabelBlock, "Left", {{kTagSource, {1e6f}}});
    AddCurveItem(*left, kTagMaterial, 0, nu);
    plain.Add(LabelBlock, "Left", {{kTagMaterial, {nu, nu}}, {kTagSource, {1e6f}}});

    const Solved linear = SolveModel(model, plain, ProblemMagnetostatics, false);
    const Solved newton = SolveModel(model, curve, ProblemMagnetostatics, true);
    ASSERT_EQ(linear.result, 0);
    ASSERT_EQ(newton.result, 0) << (newton.messages.empty() ? "" : newton.messages[0]);
    ASSERT_EQ(newton.u.size(), linear.u.size());
    double peak = 0;
    for (double v : linear.u)
        peak = std::max(peak, std::abs(v));
    ASSERT_GT(peak, 0);
    EXPECT_LT(MaxDifference(newton.u, linear.u), 1e-7 * peak);
    EXPECT_LE(newton.passes, 4);

    // An item marked as depending on the solution without a curve payload
    // holds plain values: it is read as them.
    TestData marked(ProblemMagnetostatics);
    marked.Add(LabelEdge, "Zero", {{kTagEdgeValue, {0, 0, 0}}});
    marked.Add(LabelBlock, "Right", {{kTagMaterial, {nu, nu}}});
    marked.Add(LabelBlock, "Left", {{kCodeDependsOnSolution | kTagMaterial, {nu, nu}}, {kTagSource, {1e6f}}});
    const Solved plainValues = SolveModel(model, marked, ProblemMagnetostatics, true);
    ASSERT_EQ(plainValues.result, 0);
    EXPECT_LT(MaxDifference(plainValues.u, linear.u), 1e-7 * peak);
}

TEST(NonlinearSolver, RadiatingSlabBalancesConductionAndRadiation)
{
    // T1 on x = 0; x = 2 radiates to Tr.  T is linear, so the heat conducted,
    // k (T1 - T2) / L, is what the face radiates, beta (T2^4 - Tr^4).
    const float k = 15, t1 = 1200, tr = 300, beta = 0.9f * kStefanBoltzmann;
    const double length = 2;
    TestData data(ProblemHeatTransfer);
    data.Add(LabelBlock, "Left", {{kTagMaterial, {k, k}}});
    data.Add(LabelBlock, "Right", {{kTagMaterial, {k, k}}});
    data.Add(LabelEdge, "Hot", {{kTagEdgeValue, {t1, 0, 0}}});
    data.Add(LabelEdge, "Face", {{kCodeRadiation, {tr, beta}}});
    // T2 by Newton's method on the balance.
    double t2 = 900;
    for (int i = 0; i < 50; ++i) {
        const double f = k * (t1 - t2) / length - beta * (std::pow(t2, 4) - std::pow(tr, 4));
        const double df = -k / length - 4 * beta * std::pow(t2, 3);
        t2 -= f / df;
    }
    for (int precision : {1, 2}) {
        SCOPED_TRACE(precision);
        const Solved s = SolveModel(Slab(4, "Hot", "Face"), data, ProblemHeatTransfer, true, precision);
        ASSERT_EQ(s.result, 0) << (s.messages.empty() ? "" : s.messages[0]);
        double worst = 0;
        for (std::size_t i = 0; i < s.u.size(); ++i)
            worst = std::max(worst, std::abs(s.u[i] - (t1 + (t2 - t1) * s.at[i].x / length)));
        EXPECT_LT(worst, (precision == 2 ? 1e-10 : 1e-7) * t1);
        EXPECT_GT(s.passes, 2);
    }
}

TEST(NonlinearSolver, WallWithLinearConductivityFollowsKirchhoffsTransform)
{
    // lambda = k0 (1 + b T): theta = k0 (T + b T^2 / 2) is linear in x, so
    // T = (sqrt(1 + 2 b theta / k0) - 1) / b.  Each triangle's conductivity
    // is taken at its mean temperature: second order in the mesh size.
    const double k0 = 2, b = 2e-3, t1 = 300, t2 = 900, length = 2;
    auto theta = [&](double t) { return k0 * (t + b * t * t / 2); };
    auto exact = [&](double x) {
        const double th = theta(t1) + (theta(t2) - theta(t1)) * x / length;
        return (std::sqrt(1 + 2 * b * th / k0) - 1) / b;
    };
    TestData data(ProblemHeatTransfer);
    for (const char* name : {"Left", "Right"})
        AddCurveItem(*data.Add(LabelBlock, name, {}), kTagMaterial, static_cast<float>(k0),
                     static_cast<float>(k0 * b));
    data.Add(LabelEdge, "Cold", {{kTagEdgeValue, {static_cast<float>(t1), 0, 0}}});
    data.Add(LabelEdge, "Hot", {{kTagEdgeValue, {static_cast<float>(t2), 0, 0}}});
    std::vector<double> errors;
    for (int n : {4, 8}) {
        const Solved s = SolveModel(Slab(n, "Cold", "Hot"), data, ProblemHeatTransfer);
        ASSERT_EQ(s.result, 0) << (s.messages.empty() ? "" : s.messages[0]);
        double worst = 0;
        for (std::size_t i = 0; i < s.u.size(); ++i)
            worst = std::max(worst, std::abs(s.u[i] - exact(s.at[i].x)));
        errors.push_back(worst);
    }
    EXPECT_LT(errors[0], 1.0);  // kelvin of 600
    EXPECT_GT(errors[0] / errors[1], 3.0) << errors[0] << " " << errors[1];
}

TEST(NonlinearSolver, ImportedHeatIsAddedInEveryPassNotAccumulated)
{
    // The same volume power once as the block's source and once as an
    // import body holding each node's share (a third of the areas of its
    // triangles), on a problem whose conductivity curve takes several passes.
    const float q = 5e4f;
    const TestModel model = Slab(4, "Cold", "Cold");
    auto data = [&](bool source) {
        auto d = std::make_unique<TestData>(ProblemHeatTransfer);
        for (const char* name : {"Left", "Right"}) {
            CLabelItem* label = source ? d->Add(LabelBlock, name, {{kTagSource, {q}}}) : d->Add(LabelBlock, name, {});
            AddCurveItem(*label, kTagMaterial, 1.0f, 0.01f);
        }
        d->Add(LabelEdge, "Cold", {{kTagEdgeValue, {300, 0, 0}}});
        return d;
    };
    std::vector<double> share(static_cast<std::size_t>(model.NodeCount()), 0.0);
    for (int block = 0; block < 2; ++block)
        for (const auto& t : model.GlobalTriangles(block)) {
            const CPointF a = model.NodePosition(t[0]), b = model.NodePosition(t[1]), c = model.NodePosition(t[2]);
            const double area = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
            for (int node : t)
                share[static_cast<std::size_t>(node)] += q * area / 3;
        }
    const Solved withSource = SolveModel(model, *data(true), ProblemHeatTransfer);
    const Solved imported = SolveModel(model, *data(false), ProblemHeatTransfer, true, 1,
                                [&](CStageInput& input, const std::string& resultsPath) {
                                    input.solve.m_nLinks = 1;
                                    input.solve.m_Links[0].m_nCode = LinkHeat;
                                    fw::ArchiveWriter out;
                                    out.Bytes("ER", 2);
                                    out.Bytes(" 310", 4);
                                    out.Zeros(38);
                                    for (double v : share)
                                        out.F32(static_cast<float>(v));
                                    WriteBytes(resultsPath, out.Data());
                                });
    ASSERT_EQ(withSource.result, 0);
    ASSERT_EQ(imported.result, 0) << (imported.messages.empty() ? "" : imported.messages[0]);
    EXPECT_GT(imported.passes, 3);
    ASSERT_EQ(imported.u.size(), withSource.u.size());
    double rise = 0;
    for (double v : withSource.u)
        rise = std::max(rise, v - 300);
    ASSERT_GT(rise, 10);
    EXPECT_LT(MaxDifference(imported.u, withSource.u), 1e-5 * rise);
}

TEST(NonlinearSolver, FirstCorrectionZeroSavesAfterOnePass)
{
    // No source and every prescribed value 0: nothing to correct.
    const TestModel model = Slab(3, "Zero", "Zero");
    TestData data(ProblemMagnetostatics);
    for (const char* name : {"Left", "Right"})
        AddCurveItem(*data.Add(LabelBlock, name, {}), kTagMaterial, 0, 800, 5000);
    data.Add(LabelEdge, "Zero", {{kTagEdgeValue, {0, 0, 0}}});
    const Solved s = SolveModel(model, data, ProblemMagnetostatics);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.passes, 1);
    for (double v : s.u)
        EXPECT_EQ(v, 0.0);
}

TEST(NonlinearSolver, ACurveThatCannotConvergeFailsAndLeavesNoResults)
{
    // A heat source that grows with temperature faster than the wall can
    // conduct it away has no steady state: every pass overshoots.
    const TestModel model = Slab(3, "Cold", "Cold");
    TestData data(ProblemHeatTransfer);
    for (const char* name : {"Left", "Right"}) {
        CLabelItem* label = data.Add(LabelBlock, name, {{kTagMaterial, {1, 1}}});
        AddCurveItem(*label, kTagSource, 0, 50, 1);
    }
    data.Add(LabelEdge, "Cold", {{kTagEdgeValue, {300, 0, 0}}});
    const Solved s = SolveModel(model, data, ProblemHeatTransfer);
    EXPECT_EQ(s.result, -1);
    EXPECT_FALSE(s.resultsLeft);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(s.messages[0] == fw::LoadString(IDS_NEWTON_NO_CONVERGENCE) ||
                s.messages[0] == fw::LoadString(IDS_NEWTON_NOT_FINITE))
        << s.messages[0];
}

// --- the wire in an iron sleeve ---

namespace {

constexpr double kPi = 3.14159265358979323846;

struct SleeveRun {
    std::vector<CPointF> at;
    std::vector<double> u;
    std::vector<FinalNode> final;
    std::vector<double> corrections;
    int passes = 0;
};

// The sleeve example with the curve H = h1 B + h3 B^3, solved by the
// nonlinear stage and the derivative stage.
SleeveRun SolveSleeve(double factor, int precision, const vmexamples::SleeveGeometry& g, float h1, float h3)
{
    TempDir dir;
    const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
    vmexamples::SleeveProblem(folder, "sleeve", factor, g, true, h1, h3);
    const std::string pbm = dir.File("sleeve.pbm");
    CStageInput input;
    EXPECT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = 2;
    input.solve.m_nPrecision = precision;

    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    SleeveRun out;
    CNonlinearSolver stage(input, progress);
    EXPECT_EQ(stage.Run(), 0);
    out.at = stage.BodyNodePositions();
    out.corrections = stage.Corrections();
    out.passes = stage.Passes();
    out.u = ReadSolutionBody(ResultsPathOf(pbm));
    CScalarDerivatives derivatives(input, progress);
    EXPECT_EQ(derivatives.Run(), 0);
    out.final = ReadFinalBody(ResultsPathOf(pbm), stage, derivatives);
    for (const auto& shown : ui.Messages())
        ADD_FAILURE() << shown.text;
    return out;
}

double Radius(CPointF p) { return std::hypot(static_cast<double>(p.x), static_cast<double>(p.y)); }

// The mean potential of the nodes on the circle of radius r.
double MeanOnCircle(const SleeveRun& s, double r)
{
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < s.at.size(); ++i)
        if (std::abs(Radius(s.at[i]) - r) < 1e-5 * r) {
            sum += s.u[i];
            ++count;
        }
    EXPECT_GT(count, 8);
    return sum / count;
}

}  // namespace

TEST(NonlinearSolver, WireInABHSleeve)
{
    // In the sleeve H = I / (2 pi r), so B solves h1 B + h3 B^3 = H, and
    // A(r1) - A(r2) is the integral of B from r1 to r2.
    const vmexamples::SleeveGeometry g;
    const float h1 = static_cast<float>(1 / (1000 * 4e-7 * kPi)), h3 = 5000;
    auto exactB = [&](double r) {
        const double h = g.current / (2 * kPi * r);
        double b = std::cbrt(h / h3);
        for (int i = 0; i < 60; ++i)
            b -= (h1 * b + h3 * b * b * b - h) / (h1 + 3 * h3 * b * b);
        return b;
    };
    double difference = 0;  // Simpson's rule, 2000 panels
    const int panels = 2000;
    for (int i = 0; i <= panels; ++i) {
        const double r = g.r1 + (g.r2 - g.r1) * i / panels;
        difference += (i == 0 || i == panels ? 1 : (i % 2 ? 4 : 2)) * exactB(r);
    }
    difference *= (g.r2 - g.r1) / panels / 3;

    std::vector<double> errors;
    for (double factor : {2.0, 1.0}) {
        SCOPED_TRACE(factor);
        const SleeveRun s = SolveSleeve(factor, 1, g, h1, h3);
        ASSERT_EQ(s.u.size(), s.at.size());
        errors.push_back(std::abs(MeanOnCircle(s, g.r1) - MeanOnCircle(s, g.r2) - difference));

        // The azimuthal flux density inside the sleeve, from the final body.
        double worst = 0, sum = 0;
        int count = 0;
        for (std::size_t i = 0; i < s.at.size(); ++i) {
            const double r = Radius(s.at[i]);
            if (r < g.r1 * 1.05 || r > g.r2 * 0.95)
                continue;
            for (const CPointD& b : s.final[i].pairs) {
                const double bt = (-b.x * s.at[i].y + b.y * s.at[i].x) / r;
                const double e = std::abs(bt - exactB(r)) / exactB(r);
                worst = std::max(worst, e);
                sum += e * e;
                ++count;
            }
        }
        ASSERT_GT(count, 50);
        EXPECT_LT(std::sqrt(sum / count), 0.02);
        EXPECT_LT(worst, 0.1);

        // Newton's rate: once the squared correction ratio is below 1e-2,
        // every pass squares it (within a constant; the first passes, from
        // the curve's initial slope far above saturation, close in on the
        // cubic's root at a steady rate as undamped Newton does).
        for (std::size_t k = 1; k + 1 < s.corrections.size(); ++k) {
            const double ratio = s.corrections[k] / s.corrections[0];
            const double next = s.corrections[k + 1] / s.corrections[0];
            if (ratio < 1e-2 && ratio > 1e-20) {
                EXPECT_LT(next, 1e4 * ratio * ratio) << "pass " << k + 2;
            }
        }
    }
    EXPECT_LT(errors[0], 0.05 * difference);
    EXPECT_GT(errors[0] / errors[1], 3.0) << errors[0] << " " << errors[1] << " of " << difference;
    EXPECT_LT(errors[0] / errors[1], 6.0) << errors[0] << " " << errors[1] << " of " << difference;

    // Precision high a handful of passes after the quadratic phase began.
    const SleeveRun high = SolveSleeve(2.0, 2, g, h1, h3);
    ASSERT_GE(high.corrections.size(), 2u);
    EXPECT_LT(high.corrections.back() / high.corrections.front(), 1e-17);
    std::size_t near = 0;
    while (near < high.corrections.size() && high.corrections[near] / high.corrections[0] >= 1e-4)
        ++near;
    EXPECT_LE(high.corrections.size() - near, 5u);
    EXPECT_LE(high.passes, 16);
}

TEST(NonlinearSolver, AnOldConvectionItemWithARadiationCoefficientMakesTheProblemNonlinear)
{
    // Tag 120 holds the ambient temperature, alpha and beta; its code has no
    // bit 15.  Its radiation counts, or the linear stage would drop it.
    struct Case {
        const char* what;
        int type;
        std::vector<float> values;
        bool nonlinear;
    };
    const Case cases[] = {
        {"radiating", ProblemHeatTransfer, {300, 10, 4.5e-8f}, true},
        {"convection only", ProblemHeatTransfer, {300, 10, 0}, false},
        {"two values", ProblemHeatTransfer, {300, 10}, false},
        {"magnetics never", ProblemMagnetostatics, {300, 10, 4.5e-8f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestData data(c.type);
        const CLabelItem* label = data.Add(LabelEdge, "Film", {{kTagConvectionOld, c.values}});
        const bool nonlinear = LabelsMakeNonlinear(c.type, {}, {"Film"}, [&](int kind, std::string_view name) {
            return kind == LabelEdge && name == "Film" ? label : nullptr;
        });
        EXPECT_EQ(nonlinear, c.nonlinear);
    }

    // The nonlinear stage reads the third value as beta: a slab whose far
    // face loses heat by the old item balances as with items 121 and 130.
    const float k = 15, t1 = 1200, ambient = 300, alpha = 10, beta = 0.9f * kStefanBoltzmann;
    TestData old(ProblemHeatTransfer), split(ProblemHeatTransfer);
    for (TestData* d : {&old, &split}) {
        d->Add(LabelBlock, "Left", {{kTagMaterial, {k, k}}});
        d->Add(LabelBlock, "Right", {{kTagMaterial, {k, k}}});
        d->Add(LabelEdge, "Hot", {{kTagEdgeValue, {t1, 0, 0}}});
    }
    old.Add(LabelEdge, "Face", {{kTagConvectionOld, {ambient, alpha, beta}}});
    split.Add(LabelEdge, "Face", {{kTagConvection, {ambient, alpha}}, {kCodeRadiation, {ambient, beta}}});
    const Solved a = SolveModel(Slab(3, "Hot", "Face"), old, ProblemHeatTransfer);
    const Solved b = SolveModel(Slab(3, "Hot", "Face"), split, ProblemHeatTransfer);
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    EXPECT_LT(MaxDifference(a.u, b.u), 1e-9 * t1);
    // The face lost by radiation too: well below the convection-only value.
    const double convectionOnly = t1 - (t1 - ambient) * alpha * 2 / (k + alpha * 2);
    for (std::size_t i = 0; i < a.u.size(); ++i)
        if (a.at[i].x == 2.0f) {
            EXPECT_LT(a.u[i], convectionOnly - 50);
        }
}

namespace {

// Presses Cancel at the first poll once the upper line shows `outer` and the
// lower line an inner iteration.
class CancelInInnerIteration : public fw::Progress {
public:
    explicit CancelInInnerIteration(std::string outer)
        : Progress([] {
              static std::atomic<std::int64_t> now{0};
              return now += 1000;
          }),
          m_outer(std::move(outer)),
          m_inner(fw::FormatIdPrintf(IDS_INNER_ITERATION, 1))
    {
    }
    bool Pressed() const { return m_pressed; }

protected:
    void OnChanged() override
    {
        const State& s = GetState();
        // Any inner iteration line of that pass ("...: 1", "...: 3 of 9 (estimated)").
        const std::string prefix = m_inner.substr(0, m_inner.size() - 1);
        if (s.lines[UpperLine] == m_outer && s.lines[LowerLine].rfind(prefix, 0) == 0)
            m_armed = true;
    }
    void OnPoll() override
    {
        if (m_armed && !m_pressed) {
            m_pressed = true;
            RequestCancel();
        }
    }

private:
    std::string m_outer, m_inner;
    bool m_armed = false, m_pressed = false;
};

}  // namespace

TEST(NonlinearSolver, CancelDuringAnInnerIterationEndsWithoutMessageOrResults)
{
    const TestModel model = Slab(6, "Cold", "Cold");
    TestData data(ProblemHeatTransfer);
    for (const char* name : {"Left", "Right"})
        AddCurveItem(*data.Add(LabelBlock, name, {{kTagSource, {5e4f}}}), kTagMaterial, 1.0f, 0.01f);
    data.Add(LabelEdge, "Cold", {{kTagEdgeValue, {300, 0, 0}}});
    TempDir dir;
    WriteBytes(dir.File("m.mod"), model.Write());
    CStageInput input;
    input.checkModelFile = false;
    input.solve.m_nType = ProblemHeatTransfer;
    input.solve.m_nPrecision = 1;
    input.solve.m_szModelPath = dir.File("m.mod");
    input.solve.m_szPathName = dir.File("p.pbm");
    input.solve.m_pData = data.DataSnapshot();
    input.solve.m_pLibrary = data.LibrarySnapshot();
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    ui.PushAnswer(fw::AnswerYes);
    CancelInInnerIteration progress(fw::FormatIdPrintf(IDS_NEWTON_PASS, 2));
    {
        CNonlinearSolver stage(input, progress);
        EXPECT_EQ(stage.Run(), -1);
        EXPECT_TRUE(progress.Pressed());
        EXPECT_EQ(stage.Passes(), 2);
    }
    // Only the question; the stage says nothing more and leaves no file.
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{fw::LoadString(IDS_ABORT_SOLVING)});
    EXPECT_FALSE(FileExists(ResultsPathOf(input.solve.m_szPathName)));
}
