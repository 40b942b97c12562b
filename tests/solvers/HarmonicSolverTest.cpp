// The time-harmonic stages against solutions known in closed form: the
// magnetostatic limit at frequency 0, the skin effect in a slab driven at
// its face, the eddy-current loss of a plate in a tangential AC field, a
// round wire carrying a given total current; and the layout of the bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <map>
#include <span>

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

// Complex Bessel functions J0 and J1 by their power series (|z| of a few).
Complex BesselJ(int order, Complex z)
{
    Complex term = order == 0 ? Complex(1) : z / 2.0;
    Complex sum = term;
    for (int m = 1; m < 80; ++m) {
        term *= -(z * z / 4.0) / (static_cast<double>(m) * (m + order));
        sum += term;
    }
    return sum;
}

// Modified Bessel functions I0 and I1 by their power series.
Complex BesselI(int order, Complex z)
{
    Complex term = order == 0 ? Complex(1) : z / 2.0;
    Complex sum = term;
    for (int m = 1; m < 120; ++m) {
        term *= (z * z / 4.0) / (static_cast<double>(m) * (m + order));
        sum += term;
    }
    return sum;
}

// Axisymmetric: a long conducting cylinder of radius a = 1 (0 <= z <= 2, the
// axis y = 0, its ends free, mu = 1) in an axial field H0 on its surface,
// skin depth delta = a/4 at 1 Hz; its data into `data`.
constexpr double kCylinderDelta = 0.25, kCylinderH0 = 1.0;
TestModel AxialFieldCylinder(TestData& data)
{
    const double omega = static_cast<float>(2 * kPi);
    AddSlab(data, 2 / (omega * kCylinderDelta * kCylinderDelta));
    data.Add(LabelEdge, "Surface", {{kTagEdgeSource, {static_cast<float>(kCylinderH0), 0}}});
    TestModel m = NamedSquares(24, {{3, "Surface"}, {4, "Surface"}});
    m.blocks[1].label = 0;
    return m;
}

}  // namespace

// Axisymmetric: a long conducting cylinder of radius a = 1 (0 <= z <= 2, the
// axis y = 0, its ends free) in an axial field H0 at its surface:
// H_z = H0 I0(k r)/I0(k a), and the stored flux function
// r A = mu H0 r I1(k r)/(k I0(k a)), k = (1 + j)/delta, delta = a/4.
TEST(HarmonicSolver, AxisymmetricCylinderInAnAxialField)
{
    const double delta = kCylinderDelta, h0 = kCylinderH0;
    const Complex k = Complex(1, 1) / delta;
    TestData data(ProblemHarmonic);
    HarmonicRun run(AxialFieldCylinder(data), data, 1.0f, 1);
    ASSERT_EQ(run.Solve(), 0);
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < run.stage->Values().size(); ++i) {
        const double r = run.stage->Positions()[i].y;
        const Complex exact = h0 * r * BesselI(1, k * r) / (k * BesselI(0, k));
        scale = std::max(scale, std::abs(exact));
        worst = std::max(worst, std::abs(run.stage->Values()[i] - exact));
    }
    EXPECT_LT(worst / scale, 0.01);
    EXPECT_GT(scale, 0.0);
}

// The same cylinder after the derivative stage: on the axis, where the field
// is largest in a solenoid, the written flux density is the limit of
// (1/r) d(rA)/dr, B_z(0) = H0 / I0(k a), and B_r = 0; at every node the
// axial flux density follows H0 I0(k r)/I0(k a).
TEST(HarmonicSolver, FluxDensityOnTheAxisIsItsLimit)
{
    const double delta = kCylinderDelta, h0 = kCylinderH0;
    const Complex k = Complex(1, 1) / delta;
    TestData data(ProblemHarmonic);
    HarmonicRun run(AxialFieldCylinder(data), data, 1.0f, 1);
    ASSERT_EQ(run.Solve(), 0);
    ASSERT_EQ(run.Derivatives(), 0);
    const std::size_t nodes = run.stage->Values().size();
    const std::vector<std::uint8_t> bytes = ReadAllBytes(run.ResultsPath());
    // One material and no interface: one record per node.
    ASSERT_EQ(bytes.size(), 44 + 24 * nodes);
    fw::ArchiveReader body(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()), "body");
    const Complex onAxis = h0 / BesselI(0, k);
    int axisNodes = 0;
    double worstAxis = 0, worst = 0;
    for (std::size_t i = 0; i < nodes; ++i) {
        float f[6];
        for (float& v : f)
            v = body.F32();
        const CPointF p = run.stage->Positions()[i];
        const Complex bz(f[2], f[4]), br(f[3], f[5]);
        const Complex exact = h0 * BesselI(0, k * static_cast<double>(p.y)) / BesselI(0, k);
        if (p.y == 0.0f) {
            ++axisNodes;
            worstAxis = std::max(worstAxis, std::abs(bz - onAxis));
            EXPECT_LT(std::abs(br), 1e-6 * std::abs(onAxis)) << p.x;
        } else if (p.x > 0.05f && p.x < 1.95f) {
            worst = std::max(worst, std::abs(bz - exact));
        }
    }
    EXPECT_EQ(axisNodes, 2 * 24 + 1);
    // |B_z(0)| is about 0.11 H0 (the field decays over four skin depths
    // towards the axis).  First-order triangles at h = delta/6 fit it to
    // about 2 % (measured 1.7 %), and the field elsewhere to about 0.5 % of
    // H0; a zero written on the axis misses by 100 %.
    EXPECT_GT(std::abs(onAxis), 0.1);
    EXPECT_LT(worstAxis, 0.05 * std::abs(onAxis));
    EXPECT_LT(worst, 0.02 * h0);
}

// A slab 0 <= x <= 2 with A = A0 on its face x = 0 and its far face free:
// A = A0 cosh(k (d - x)) / cosh(k d), k = (1 + j)/delta.  First-order
// triangles: about 1 % of A0 at h = delta/4, four times less at delta/8.
TEST(HarmonicSolver, SkinEffectInASlabDrivenAtItsFace)
{
    const double delta = 0.4, d = 2.0, a0 = 1.0;
    const float f = 1.0f;
    const double omega = static_cast<float>(2 * kPi);
    const double sigma = 2 / (omega * delta * delta);
    const Complex k = Complex(1, 1) / delta;
    double errors[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
        const int n = pass == 0 ? 10 : 20;  // h = delta/4, delta/8
        TestData data(ProblemHarmonic);
        AddSlab(data, sigma);
        data.Add(LabelEdge, "Face", {{kTagEdgeValue, {static_cast<float>(a0), 0, 0, 0}}});
        HarmonicRun run(NamedSquares(n, {{5, "Face"}}), data, f);
        ASSERT_EQ(run.Solve(), 0);
        double worst = 0;
        for (const auto& [x, a] : BottomLine(*run.stage)) {
            const Complex exact = a0 * std::cosh(k * (d - x)) / std::cosh(k * d);
            worst = std::max(worst, std::abs(a - exact));
        }
        errors[pass] = worst / a0;
    }
    EXPECT_LT(errors[0], 0.015);
    EXPECT_LT(errors[1], errors[0] / 3);
}

// The derivative stage: one material, no conductor: 24 bytes per node after
// the header; B2 = -dA/dx of the skin-effect solution inside the slab.
TEST(HarmonicSolver, FluxDensityOfTheSlabAndTheFinalLayout)
{
    const double delta = 0.4, d = 2.0;
    const double omega = static_cast<float>(2 * kPi);
    const double sigma = 2 / (omega * delta * delta);
    const Complex k = Complex(1, 1) / delta;
    TestData data(ProblemHarmonic);
    data.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}, {kTagConductivity, {static_cast<float>(sigma)}}});
    data.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}, {kTagConductivity, {static_cast<float>(sigma)}}});
    data.Add(LabelEdge, "Face", {{kTagEdgeValue, {1, 0, 0, 0}}});
    // One label on both blocks: one material, no interface.
    TestModel m = NamedSquares(20, {{5, "Face"}});
    m.blocks[1].label = 0;
    HarmonicRun run(m, data, 1.0f);
    ASSERT_EQ(run.Solve(), 0);
    const std::size_t nodes = run.stage->Values().size();
    EXPECT_EQ(ReadAllBytes(run.ResultsPath()).size(), 44 + 16 * nodes);
    ASSERT_EQ(run.Derivatives(), 0);
    const std::vector<std::uint8_t> bytes = ReadAllBytes(run.ResultsPath());
    ASSERT_EQ(bytes.size(), 44 + 24 * nodes);
    fw::ArchiveReader body(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()), "body");
    double worst = 0, worstBorder = 0, scale = 0;
    const std::size_t vertices = run.stage->Mesh().Vertices().size();
    for (std::size_t i = 0; i < nodes; ++i) {
        float f[6];
        for (float& v : f)
            v = body.F32();
        const CPointF p = run.stage->Positions()[i];
        EXPECT_FLOAT_EQ(f[0], static_cast<float>(run.stage->Values()[i].real()));
        const Complex exact = k * std::sinh(k * (d - p.x)) / std::cosh(k * d);  // -dA/dx
        scale = std::max(scale, std::abs(exact));
        if (p.x > 0.05f && p.x < 1.95f && p.y > 0.05f && p.y < 0.95f)
            worst = std::max(worst, std::abs(Complex(f[3], f[5]) - exact));
        // The inner nodes of the free border edges y = 0 and y = 1 have no
        // tangential field after the correction (B1 = dA/dy = 0), and keep
        // their one-sided normal flux density; those of the face x = 0
        // (A prescribed constant) have no normal flux density (B1 = 0 again).
        const bool edgeNode = i >= vertices && (p.y == 0.0f || p.y == 1.0f || p.x == 0.0f);
        if (edgeNode) {
            EXPECT_NEAR(f[2], 0.0f, 1e-6f) << p.x << " " << p.y;
            EXPECT_NEAR(f[4], 0.0f, 1e-6f) << p.x << " " << p.y;
            worstBorder = std::max(worstBorder, std::abs(Complex(f[3], f[5]) - exact));
        }
    }
    EXPECT_LT(worst / scale, 0.05);
    EXPECT_LT(worstBorder / scale, 0.1);
}

// At frequency 0 the stage solves magnetostatics with complex sources: with
// the phase 0 it equals the magnetostatic stage's solution of the same data
// (solved there by substructuring and iteration, here directly), with the
// phase 90 degrees the same values become purely imaginary; plane and
// axisymmetric (the unknown r A).
TEST(HarmonicSolver, FrequencyZeroEqualsTheMagnetostaticSolve)
{
    for (int modelClass : {0, 1}) {
        SCOPED_TRACE(modelClass);
        const std::map<int, std::string> edges{{5, "Left"}, {2, "Right"}};
        TestModel m = NamedSquares(6, edges, modelClass == 1 ? 0.5f : 0.0f);
        TestData ms(ProblemMagnetostatics);
        ms.Add(LabelBlock, "L0", {{kTagMaterial, {2, 1}}, {kTagSource, {3}}});
        ms.Add(LabelBlock, "L1", {{kTagMaterial, {1, 5}}});
        // (A constant prescribed value: the harmonic stage evaluates the edge
        // formula in single precision, the magnetostatic one in double.)
        ms.Add(LabelEdge, "Left", {{kTagEdgeValue, {1, 0, 0}}});
        ms.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0}}});
        StageHarness scalar(m, ms, ProblemMagnetostatics, modelClass);
        scalar.Input().solve.m_nPrecision = PrecisionHigh;
        scalar.Reset();
        ASSERT_EQ(scalar.Run(), 0);
        const std::vector<double> u = ReadSolutionBody(scalar.ResultsPath());
        double scale = 0;
        for (double v : u)
            scale = std::max(scale, std::abs(v));

        for (float phase : {0.0f, 90.0f}) {
            TestData he(ProblemHarmonic);
            he.Add(LabelBlock, "L0", {{kTagMaterial, {2, 1}}, {kTagSource, {3, phase}}});
            he.Add(LabelBlock, "L1", {{kTagMaterial, {1, 5}}});
            he.Add(LabelEdge, "Left", {{kTagEdgeValue, {1, 0, 0, phase}}});
            he.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0, 0}}});
            HarmonicRun run(m, he, 0.0f, modelClass);
            ASSERT_EQ(run.Solve(), 0);
            const std::vector<Complex>& a = run.stage->Values();
            ASSERT_EQ(a.size(), u.size());
            for (std::size_t i = 0; i < u.size(); ++i) {
                const Complex expected = phase == 0.0f ? Complex(u[i], 0) : Complex(0, u[i]);
                EXPECT_NEAR(std::abs(a[i] - expected) / scale, 0.0, 1e-9) << i;
                // A phase of 90 degrees gives exactly zero real parts.
                if (phase == 90.0f)
                    EXPECT_EQ(a[i].real(), 0.0);
                else
                    EXPECT_EQ(a[i].imag(), 0.0);
            }
        }
    }
}

// The area measure of a conductor with a given total current: its area in a
// plane problem, and the integral of dA/r in an axisymmetric one when it
// conducts (its source density goes as 1/r, so that it carries I; also at
// frequency 0, where it is no eddy conductor); an axisymmetric current
// density without conductivity is uniform and takes the area.  At a nonzero
// frequency the source and eddy currents of the eddy conductor add up to I.
TEST(HarmonicSolver, ConductorAreaMeasuresAndTotalCurrent)
{
    struct Case {
        const char* what;
        int modelClass;
        float frequency;
        float sigma;
        double area;  // the block [0, 1] x [0.5, 1.5]
    };
    const Case cases[] = {
        {"plane", 0, 0.0f, 5.0f, 1.0},
        {"axisymmetric without conductivity", 1, 0.0f, 0.0f, 1.0},
        {"axisymmetric conductor at frequency 0", 1, 0.0f, 5.0f, std::log(3.0)},
        {"axisymmetric eddy conductor", 1, 0.3f, 5.0f, std::log(3.0)},
        {"plane eddy conductor", 0, 0.3f, 5.0f, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestData data(ProblemHarmonic);
        std::vector<TestData::Item> conductor{{kTagMaterial, {1, 1}}, {kTagTotalCurrent, {2, 30}}};
        if (c.sigma != 0.0f)
            conductor.push_back({kTagConductivity, {c.sigma}});
        data.Add(LabelBlock, "L0", conductor);
        data.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}});
        data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0, 0}}});
        HarmonicRun run(NamedSquares(12, {{2, "Ground"}}, 0.5f), data, c.frequency, c.modelClass);
        ASSERT_EQ(run.Solve(), 0);
        const CHarmonicBlockProperty& p = run.stage->BlockProperties()[0];
        EXPECT_NEAR(p.area / c.area, 1.0, 0.005);
        const bool eddy = (p.flags & CHarmonicBlockProperty::EddyConductor) != 0;
        EXPECT_EQ(eddy, c.frequency != 0.0f);
        const Complex current = 2.0 * Complex(std::cos(kPi / 6), std::sin(kPi / 6));
        if (eddy) {
            EXPECT_NEAR(std::abs(p.source + p.eddy - current), 0.0, 1e-6);
            EXPECT_GT(std::abs(p.eddy), 0.01);
        } else {
            EXPECT_NEAR(std::abs(p.source - current), 0.0, 1e-6);
        }
    }
}

// A plate 2d thick in a tangential field H0 on both faces (no other
// anchoring: the eddy currents fix the potential): the loss per unit face
// height is (H0^2/(sigma delta)) (sinh u - sin u)/(cosh u + cos u), u = 2d/delta.
TEST(HarmonicSolver, LossOfAPlateInATangentialField)
{
    const double delta = 0.5, h0 = 1.0;
    const double omega = static_cast<float>(2 * kPi);
    const double sigma = 2 / (omega * delta * delta);
    TestData data(ProblemHarmonic);
    AddSlab(data, sigma);
    // The natural condition nu dA/dn = Ht: H_y = H0 on both faces.
    data.Add(LabelEdge, "In", {{kTagEdgeSource, {static_cast<float>(h0), 0}}});
    data.Add(LabelEdge, "Out", {{kTagEdgeSource, {static_cast<float>(-h0), 0}}});
    TestModel m = NamedSquares(24, {{5, "In"}, {2, "Out"}});
    m.blocks[1].label = 0;
    HarmonicRun run(m, data, 1.0f);
    ASSERT_EQ(run.Solve(), 0);
    const auto line = BottomLine(*run.stage);
    double loss = 0;  // the integral of |omega sigma A|^2 / (2 sigma) over x
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].first - line[i - 1].first;
        loss += dx * (std::norm(line[i].second) + std::norm(line[i - 1].second)) / 2 * omega * omega * sigma / 2;
    }
    const double u = 2.0 / delta;
    const double exact = h0 * h0 / (sigma * delta) * (std::sinh(u) - std::sin(u)) / (std::cosh(u) + std::cos(u));
    EXPECT_NEAR(loss / exact, 1.0, 0.02);

    // The derivative stage: at the inner nodes of both faces the tangential
    // field is the given one after the correction, B2 = mu0 H_y = H0 (mu = 1).
    // (One label on both blocks: one record per node.)
    ASSERT_EQ(run.Derivatives(), 0);
    const std::vector<std::uint8_t> bytes = ReadAllBytes(run.ResultsPath());
    ASSERT_EQ(bytes.size(), 44 + 24 * run.stage->Values().size());
    fw::ArchiveReader body(std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end()), "body");
    const std::size_t vertices = run.stage->Mesh().Vertices().size();
    int faceNodes = 0;
    for (std::size_t i = 0; i < run.stage->Values().size(); ++i) {
        const CPointF p = run.stage->Positions()[i];
        float f[6];
        for (float& v : f)
            v = body.F32();
        if (i >= vertices && (p.x == 0.0f || p.x == 2.0f) && p.y > 0.0f && p.y < 1.0f) {
            EXPECT_NEAR(f[3], h0, 1e-5) << p.x << " " << p.y;
            EXPECT_NEAR(f[5], 0.0, 1e-5) << p.x << " " << p.y;
            ++faceNodes;
        }
    }
    EXPECT_EQ(faceNodes, 2 * 23);
}

// A round copper wire of radius a with a total current I at a frequency
// where a/delta is about 2.4: the source current density times the area
// plus the eddy current is I, and the resistance ratio Re(Js S / I) is
// Re[(k a / 2) J0(k a) / J1(k a)], k = (1 - j)/delta.
TEST(HarmonicSolver, RoundWireWithAGivenTotalCurrent)
{
    TempDir dir;
    const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
    vmexamples::Make("acwire", folder, 0.5);
    const std::string pbm = dir.File("acwire.pbm");
    CStageInput input;
    ASSERT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = 2;
    input.solve.m_fFrequency = 1000.0f;
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    CHarmonicSolver stage(input, progress);
    ASSERT_EQ(stage.Run(), 0);
    for (const auto& shown : ui.Messages())
        ADD_FAILURE() << shown.text;
    const CHarmonicBlockProperty* copper = nullptr;
    for (const CHarmonicBlockProperty& p : stage.BlockProperties())
        if (p.flags & CHarmonicBlockProperty::EddyConductor)
            copper = &p;
    ASSERT_NE(copper, nullptr);
    const Complex current = copper->source + copper->eddy;
    EXPECT_NEAR(std::abs(current - Complex(vmexamples::kAcWireCurrent, 0)) / vmexamples::kAcWireCurrent, 0.0, 1e-6);

    const double delta = std::sqrt(2 / (static_cast<double>(stage.Omega()) * vmexamples::kMu0 * vmexamples::kCopperSigma));
    const Complex ka = Complex(1, -1) / delta * vmexamples::kAcWireRadius;
    const double ratio = (ka / 2.0 * BesselJ(0, ka) / BesselJ(1, ka)).real();
    const double computed = copper->source.real() / vmexamples::kAcWireCurrent;
    EXPECT_GT(ratio, 1.3);
    EXPECT_NEAR(computed / ratio, 1.0, 0.01);
    CHarmonicDerivatives derivatives(input, progress);
    EXPECT_EQ(derivatives.Run(), 0);
}

// An eddy conductor bordering a prescribed potential other than 0: the outer
// steps that find its source current solve for the response to the
// conductor's sources alone (the prescribed values count 0 there, or the
// response would not be linear), and the final solution carries them again:
// source plus eddy current is the given total current.
TEST(HarmonicSolver, EddyConductorAtAPrescribedPotential)
{
    TestData data(ProblemHarmonic);
    data.Add(LabelBlock, "L0", {{kTagMaterial, {1, 1}}, {kTagConductivity, {3}}, {kTagTotalCurrent, {2, 45}}});
    data.Add(LabelBlock, "L1", {{kTagMaterial, {1, 1}}});
    data.Add(LabelEdge, "Left", {{kTagEdgeValue, {0.7f, 0, 0.4f, 30}}});
    data.Add(LabelEdge, "Right", {{kTagEdgeValue, {0, 0, 0, 0}}});
    HarmonicRun run(NamedSquares(8, {{5, "Left"}, {2, "Right"}}), data, 0.5f);
    ASSERT_EQ(run.Solve(), 0);
    const CHarmonicBlockProperty& p = run.stage->BlockProperties()[0];
    const Complex current = 2.0 * Complex(std::cos(kPi / 4), std::sin(kPi / 4));
    EXPECT_GT(std::abs(p.eddy), 0.1);
    EXPECT_NEAR(std::abs(p.source + p.eddy - current), 0.0, 1e-7);
    EXPECT_GE(run.stage->OuterSteps(), 3);
}

// The round wire's flux density at the circle of 5 cm where A = 0 and the
// region ends: after the correction the normal (radial) component is 0 in
// the arc's own frame at every inner node, and the tangential one is
// Ampere's mu0 I / (2 pi R) of the whole current.  Side directions of the
// arcs are their tangents: perpendicular to the radius at the vertex.
TEST(HarmonicSolver, FluxDensityAtAnArcBoundary)
{
    TempDir dir;
    const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
    vmexamples::Make("acwire", folder, 0.5);
    CStageInput input;
    ASSERT_TRUE(ReadStageInput(dir.File("acwire.pbm"), input));
    input.solve.m_nPrecision = PrecisionHigh;
    fw::ScriptedProgress progress;
    {
        CHarmonicSolver stage(input, progress);
        ASSERT_EQ(stage.Run(), 0);
    }
    CHarmonicDerivatives derivatives(input, progress);
    ASSERT_EQ(derivatives.Run(), 0);
    CHarmonicSolver& solver = derivatives.Solver();
    std::span<CSolverEdge> edges = solver.Mesh().Edges();
    const double outer = 0.05;
    const double ampere = vmexamples::kMu0 * vmexamples::kAcWireCurrent / (2 * kPi * outer);
    int nodes = 0, arcs = 0;
    for (std::size_t e = 0; e < edges.size(); ++e) {
        const CSolverEdge& edge = edges[e];
        const CPointD* c = solver.ArcCentre(e);
        if (!c)
            continue;
        ++arcs;
        // Tangents at both ends.
        for (int side = 0; side < 2; ++side) {
            const CPointD d = derivatives.SideDirection(&edge.side[side]);
            const CSolverVertex* from = Origin(&edge.side[side]);
            const CPointD radius{from->x - c->x, from->y - c->y};
            EXPECT_NEAR((d.x * radius.x + d.y * radius.y) / std::hypot(radius.x, radius.y), 0.0, 1e-12);
            EXPECT_NEAR(std::hypot(d.x, d.y), 1.0, 1e-12);
        }
        const bool border = (edge.flags & CSolverEdge::Active) &&
                            !((edge.side[0].block && (edge.side[0].block->flags & CSolverBlock::Active)) &&
                              (edge.side[1].block && (edge.side[1].block->flags & CSolverBlock::Active)));
        if (!border)
            continue;
        for (std::int32_t k = 0; k < edge.innerCount; ++k) {
            const CEdgeNode& node = edge.nodes[k];
            const double r = std::hypot(node.x - c->x, node.y - c->y);
            ASSERT_NEAR(r, outer, 1e-6);
            const CPointD n = derivatives.EdgeNormal(e, k);
            const auto& b = derivatives.EdgeNodeRecord(e, k, 0);
            for (int part = 0; part < 2; ++part) {
                const double bx = b[static_cast<std::size_t>(2 * part)], by = b[static_cast<std::size_t>(2 * part + 1)];
                EXPECT_NEAR(bx * (node.x - c->x) / r + by * (node.y - c->y) / r, 0.0, 1e-9 * ampere);
                EXPECT_NEAR(n.x * bx + n.y * by, 0.0, 1e-12 * ampere);
            }
            // |B| of both parts together: Ampere's law for the whole current
            // (a one-sided fit on the mesh's largest elements: 2.4 %).
            const double magnitude = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]);
            EXPECT_NEAR(magnitude / ampere, 1.0, 0.03);
            ++nodes;
        }
    }
    EXPECT_GT(arcs, 4);
    EXPECT_GT(nodes, 20);
}
