// The example problems, meshed by the program's own mesher and solved by the
// linear stage and the derivative stage, against their analytic solutions:
// the plane coaxial capacitor (potential and capacitance), the round wire
// (vector potential and flux density), the composite wall with convection
// (exact: the temperature is piecewise linear), the resistor (exact), and the
// axisymmetric spherical capacitor.  The potential error of the capacitors
// falls by about 4 when the mesh size halves (first-order triangles, smooth
// solution, boundaries of polygons inscribed in the circles).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FinalBody.h"
#include "StageHarness.h"
#include "app/tools/ExampleModels.h"
#include "data/DataDoc.h"
#include "data/DataSnapshot.h"
#include "data/LabelKind.h"
#include "data/ScalarProps.h"
#include "platform/core/Archive.h"
#include "platform/core/ScriptedUi.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/StageFrame.h"

using namespace solvertest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMu0 = 4e-7 * kPi;

struct Solved {
    std::vector<CPointF> at;      // node positions in body order
    std::vector<double> u;        // the solution (float64 body)
    std::vector<FinalNode> final;  // the final body
    int iterations = 0;
    std::shared_ptr<const CDataSnapshot> data;  // the labels the stages read
};

Solved SolveExample(const std::string& name, double factor)
{
    TempDir dir;
    const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
    vmexamples::Make(name, folder, factor);
    const std::string pbm = dir.File(name + ".pbm");

    CStageInput input;
    EXPECT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = 2;

    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    Solved out;
    out.data = input.solve.m_pData;
    CScalarSolver stage(input, progress);
    EXPECT_EQ(stage.Run(), 0) << name;
    out.iterations = stage.IterationCount();
    out.at = stage.BodyNodePositions();
    out.u = ReadSolutionBody(ResultsPathOf(pbm));
    EXPECT_EQ(out.u.size(), out.at.size()) << name;
    CScalarDerivatives derivatives(input, progress);
    EXPECT_EQ(derivatives.Run(), 0) << name;
    out.final = ReadFinalBody(ResultsPathOf(pbm), stage, derivatives);
    for (const auto& shown : ui.Messages())
        ADD_FAILURE() << name << ": " << shown.text;
    return out;
}

// The root mean square of u - exact over the nodes: the measure of the
// convergence study (the largest nodal error follows the local irregularity
// of an unstructured mesh and falls less evenly).
template <class Exact> double RmsError(const Solved& s, Exact&& exact)
{
    double sum = 0;
    for (std::size_t i = 0; i < s.u.size(); ++i)
        sum += std::pow(s.u[i] - exact(s.at[i]), 2);
    return std::sqrt(sum / static_cast<double>(s.u.size()));
}

// The largest |u - exact| over the nodes.
template <class Exact> double MaxError(const Solved& s, Exact&& exact)
{
    double worst = 0;
    for (std::size_t i = 0; i < s.u.size(); ++i)
        worst = std::max(worst, std::abs(s.u[i] - exact(s.at[i])));
    return worst;
}

double Radius(CPointF p) { return std::hypot(static_cast<double>(p.x), static_cast<double>(p.y)); }

}  // namespace

TEST(Analytic, CoaxialCapacitorPotentialAndCapacitance)
{
    const double a = 0.01, b = 0.04, v = 100;
    auto exact = [&](CPointF p) { return v * std::log(b / Radius(p)) / std::log(b / a); };
    const Solved coarse = SolveExample("coax", 1.0);
    const Solved fine = SolveExample("coax", 0.5);
    EXPECT_LT(MaxError(coarse, exact), 0.1);  // volts of 100
    EXPECT_LT(MaxError(fine, exact), 0.05);
    const double e1 = RmsError(coarse, exact), e2 = RmsError(fine, exact);
    EXPECT_GT(e1 / e2, 3.0) << "errors " << e1 << " and " << e2;
    EXPECT_LT(e1 / e2, 5.5) << "errors " << e1 << " and " << e2;

    // Capacitance per metre from the field: Q = 2 pi r eps E_r at every
    // interior node must be C V with C = 2 pi eps / ln(b/a).
    const double eps = 2 * 8.854187817e-12;
    const double q = 2 * kPi * eps / std::log(b / a) * v;
    double worst = 0;
    for (std::size_t i = 0; i < fine.at.size(); ++i) {
        const double r = Radius(fine.at[i]);
        if (r < a * 1.05 || r > b * 0.95)
            continue;  // the one-sided fits at the conductors are checked by the potential
        const CPointD e = fine.final[i].pairs[0];
        const double er = (e.x * fine.at[i].x + e.y * fine.at[i].y) / r;
        worst = std::max(worst, std::abs(2 * kPi * r * eps * er / q - 1));
    }
    EXPECT_LT(worst, 0.03);
}

// The stored energy per metre, W = C V^2 / 2 = pi eps V^2 / ln(b/a), with eps
// the permittivity the stages read from the data file and the right side
// from the physical constant: a permittivity lost or scaled on its way from
// the file into the solve shows here (the field alone does not depend on it).
TEST(Analytic, CoaxialCapacitorStoredEnergy)
{
    const double a = 0.01, b = 0.04, v = 100;
    const double eps0 = 8.854187817e-12;
    const Solved s = SolveExample("coax", 0.5);
    ASSERT_NE(s.data, nullptr);
    const CLabelItem* dielectric = s.data->FindLabel(LabelBlock, "Dielectric");
    ASSERT_NE(dielectric, nullptr);
    CBlockPropsES props;
    UnpackBlockPropsES(*dielectric, props);
    EXPECT_EQ(props.ex, props.ey);
    const double eps = props.ex;
    // In a radial field r E_r is the same everywhere between the conductors,
    // so W = integral of eps E^2 / 2 over the annulus = pi eps (r E_r)^2 ln(b/a);
    // r E_r is taken as its mean over the nodes inside.
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < s.at.size(); ++i) {
        const double r = Radius(s.at[i]);
        if (r < a * 1.05 || r > b * 0.95)
            continue;  // the one-sided fits at the conductors
        const CPointD e = s.final[i].pairs[0];
        sum += e.x * s.at[i].x + e.y * s.at[i].y;  // r E_r
        ++count;
    }
    ASSERT_GT(count, 100);
    const double rEr = sum / count;
    const double energy = kPi * eps * rEr * rEr * std::log(b / a);
    const double expected = kPi * (2 * eps0) * v * v / std::log(b / a);
    EXPECT_NEAR(energy / expected, 1.0, 0.01) << energy << " J/m against " << expected;
}

TEST(Analytic, RoundWireFluxDensity)
{
    const double a = 0.005, big = 0.1, j = 1e6;
    auto exactA = [&](CPointF p) {
        const double r = Radius(p);
        const double outside = kMu0 * j * a * a / 2 * std::log(big / std::max(r, a));
        return r >= a ? outside : outside + kMu0 * j * (a * a - r * r) / 4;
    };
    auto exactB = [&](double r) { return r <= a ? kMu0 * j * r / 2 : kMu0 * j * a * a / (2 * r); };
    const Solved s = SolveExample("wire", 1.0);
    const double bMax = exactB(a);
    EXPECT_LT(MaxError(s, exactA), 0.01 * exactA(CPointF{0, 0}));
    // The least-squares fit of a quadratic potential is first-order accurate
    // where the fit is one-sided (boundary, the kink of B at the wire's
    // surface): the largest error is about A'' h, the mean far below.
    double worst = 0, sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < s.at.size(); ++i) {
        const double r = Radius(s.at[i]);
        for (const CPointD& g : s.final[i].pairs) {
            // B is azimuthal: (-y, x) / r times its magnitude
            const double bt = (-g.x * s.at[i].y + g.y * s.at[i].x) / std::max(r, 1e-12);
            if (r > 1e-9) {
                worst = std::max(worst, std::abs(bt - exactB(r)));
                sum += std::pow(bt - exactB(r), 2);
                ++count;
            }
        }
    }
    EXPECT_LT(worst, 0.1 * bMax);
    EXPECT_LT(std::sqrt(sum / count), 0.02 * bMax);
}

TEST(Analytic, CompositeWallWithConvectionIsExact)
{
    // Resistances per square metre: inside film, brick, insulation, outside film.
    const double rTotal = 1 / 8.0 + 0.2 / 0.7 + 0.1 / 0.04 + 1 / 23.0;
    const double q = (293.15 - 263.15) / rTotal;
    const double t0 = 293.15 - q / 8;
    const double t1 = t0 - q * 0.2 / 0.7;
    auto exact = [&](CPointF p) { return p.x <= 0.2f ? t0 - q * p.x / 0.7 : t1 - q * (p.x - 0.2) / 0.04; };
    const Solved s = SolveExample("wall", 1.0);
    EXPECT_LT(MaxError(s, exact), 1e-6 * 293);  // float coordinates
    // Minus the temperature gradient: q / lambda in x, 0 in y, on each side.
    for (std::size_t i = 0; i < s.at.size(); ++i)
        for (const CPointD& g : s.final[i].pairs) {
            const bool brick = s.at[i].x < 0.2f;
            const bool insulation = s.at[i].x > 0.2f;
            if (brick) {
                EXPECT_NEAR(g.x, q / 0.7, 1e-3 * q / 0.04) << i;
            }
            if (insulation) {
                EXPECT_NEAR(g.x, q / 0.04, 1e-3 * q / 0.04) << i;
            }
            EXPECT_NEAR(g.y, 0, 1e-3 * q / 0.04) << i;
        }
}

TEST(Analytic, ResistorIsExact)
{
    const Solved s = SolveExample("resistor", 1.0);
    EXPECT_LT(MaxError(s, [](CPointF p) { return 10 * (1 - p.x / 0.01); }), 1e-5);
    for (const FinalNode& n : s.final)
        for (const CPointD& g : n.pairs) {
            EXPECT_NEAR(g.x, 1000, 0.05);
            EXPECT_NEAR(g.y, 0, 0.05);
        }
}

TEST(Analytic, AxisymmetricSphericalCapacitor)
{
    const double a = 0.01, b = 0.04, v = 100;
    auto exact = [&](CPointF p) { return v * (1 / Radius(p) - 1 / b) / (1 / a - 1 / b); };
    const Solved coarse = SolveExample("axicoil", 1.0);
    const Solved fine = SolveExample("axicoil", 0.5);
    EXPECT_LT(MaxError(coarse, exact), 0.5);
    const double e1 = RmsError(coarse, exact), e2 = RmsError(fine, exact);
    EXPECT_GT(e1 / e2, 3.0) << "errors " << e1 << " and " << e2;
    EXPECT_LT(e1 / e2, 5.5) << "errors " << e1 << " and " << e2;
}
