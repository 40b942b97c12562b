// The coarse couplings of plane stress problems change only the
// preconditioner: they must not make the iteration much slower than the
// condensed edge chains on models whose boundaries are not made of real
// corners (a bore drawn as many short lines, T-junctions whose coordinates
// are off by rounding).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "StressRun.h"
#include "app/tools/ExampleModels.h"

using namespace solvertest;

namespace {

using vmexamples::kPi;

// Steel with the example cylinder's labels: "Steel" blocks, "Bore" under
// 100 MPa, "SymX" (ux = 0) and "SymY" (uy = 0); plane strain.
void SaveSteelProblem(const std::string& dir, const char* name)
{
    CDataDoc data(ProblemStress);
    PackBlockPropsSA(vmexamples::NewLabel(data, LabelBlock, "Steel"), vmexamples::Steel());
    CEdgePropsSA p;
    p.pressure[0] = 1e8f;
    PackEdgePropsSA(vmexamples::NewLabel(data, LabelEdge, "Bore"), p);
    vmexamples::SymmetryLabels(data);
    vmexamples::SaveProblem(dir, name, ProblemStress, ClassPlaneParallel, data, FlagPlaneStrain);
}

// The example's thick cylinder (radii 5 cm and 10 cm, one quarter) with its
// bore drawn as `lines` straight lines, as a drawing import gives it.
std::string PolylineBoreCylinder(const std::string& dir, int lines)
{
    const double a = 0.05, b = 0.1;
    vmexamples::ModelBuilder m;
    m.Arc(0, 0, b, 0, kPi / 2);
    auto at = [&](int k) { return kPi / 2 * k / lines; };
    for (int k = 0; k < lines; ++k)
        m.Line(a * std::cos(at(k)), a * std::sin(at(k)), a * std::cos(at(k + 1)), a * std::sin(at(k + 1)));
    m.Line(a, 0, b, 0);
    m.Line(0, b, 0, a);
    m.Spacing(0.004);
    m.SpacingAt(a, 0, 0.001);
    m.SpacingAt(0, a, 0.001);
    const int steel = m.Label("Steel"), bore = m.Label("Bore"), symX = m.Label("SymX"), symY = m.Label("SymY");
    m.LabelBlock(0.75 * (0.75 * a + 0.25 * b), 0.75 * (0.75 * a + 0.25 * b), steel);
    for (int k = 0; k < lines; ++k)
        m.LabelEdge(a * (std::cos(at(k)) + std::cos(at(k + 1))) / 2, a * (std::sin(at(k)) + std::sin(at(k + 1))) / 2, bore);
    m.LabelEdge(0, 0.5 * (a + b), symX);
    m.LabelEdge(0.5 * (a + b), 0, symY);
    m.MeshAndSave((std::filesystem::path(dir) / "cylinder.mod").string(), ClassPlaneParallel);
    SaveSteelProblem(dir, "cylinder");
    return (std::filesystem::path(dir) / "cylinder.pbm").string();
}

// A 20 cm by 10 cm slab with sixteen blocks on top of it: the fifteen
// T-junctions on the slab's top lie off its straight line by a rounding
// error (a few micrometres, as float coordinates of a fine model give it),
// so the slab's corners there are slivers, not straight.  Bottom uy = 0,
// left ux = 0, the top pressed.
std::string RoundedTJunctions(const std::string& dir)
{
    vmexamples::ModelBuilder m;
    const double w = 0.2, h = 0.1, off = 2e-6;
    constexpr int n = 16;
    m.Line(0, 0, w, 0);
    m.Line(w, 0, w, h);
    m.Line(0, h, 0, 0);
    double x[n + 1], y[n + 1];
    for (int k = 0; k <= n; ++k) {
        x[k] = w * k / n;
        y[k] = h + (k == 0 || k == n ? 0.0 : (k % 2 ? off : -off));
    }
    for (int k = 0; k < n; ++k) {
        m.Line(x[k], y[k], x[k + 1], y[k + 1]);
        m.Line(x[k], y[k], x[k], 2 * h);
        m.Line(x[k], 2 * h, x[k + 1], 2 * h);
    }
    m.Line(w, 2 * h, w, h);
    m.Spacing(0.01);
    const int steel = m.Label("Steel"), bore = m.Label("Bore"), symX = m.Label("SymX"), symY = m.Label("SymY");
    m.LabelBlock(w / 2, h / 2, steel);
    for (int k = 0; k < n; ++k) {
        m.LabelBlock((x[k] + x[k + 1]) / 2, 1.5 * h, steel);
        m.LabelEdge((x[k] + x[k + 1]) / 2, 2 * h, bore);
    }
    m.LabelEdge(0, h / 2, symX);
    m.LabelEdge(0, 1.5 * h, symX);
    m.LabelEdge(w / 2, 0, symY);
    m.MeshAndSave((std::filesystem::path(dir) / "slab.mod").string(), ClassPlaneParallel);
    SaveSteelProblem(dir, "slab");
    return (std::filesystem::path(dir) / "slab.pbm").string();
}

}  // namespace

TEST(StressCoarse, NoSlowerThanTheCondensedChainsOnBoundariesWithoutRealCorners)
{
    struct Case {
        const char* name;
        std::string (*make)(const std::string&);
        bool coarse;  // the coarse level is used
    };
    const Case cases[] = {
        {"bore of 32 lines", [](const std::string& d) { return PolylineBoreCylinder(d, 32); }, false},
        {"bore of 128 lines", [](const std::string& d) { return PolylineBoreCylinder(d, 128); }, false},
        // Bounded slivers: the coarse level stays and helps.
        {"T-junctions off by rounding", RoundedTJunctions, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
        const std::string pbm = c.make(folder);
        const StressRun with = SolveStressProblem(pbm, true);
        const StressRun without = SolveStressProblem(pbm, false);
        ASSERT_EQ(with.solved, 0) << c.name << (with.messages.empty() ? "" : ": " + with.messages[0]);
        ASSERT_EQ(without.solved, 0) << c.name;
        EXPECT_FALSE(without.coarse);
        EXPECT_EQ(with.coarse, c.coarse) << c.name;
        EXPECT_GT(without.iterations, 0) << c.name;
        // The coarse level may help or be left out; it must never cost
        // more than half as many iterations again (before it was bounded:
        // 221 against 44, 461 against 51 and 695 against 97).
        EXPECT_LE(2 * with.iterations, 3 * without.iterations)
            << c.name << ": " << with.iterations << " with the coarse level, " << without.iterations << " without";
        ASSERT_EQ(with.nodes.size(), without.nodes.size());
        double largest = 0, worst = 0;
        for (std::size_t i = 0; i < with.nodes.size(); ++i) {
            largest = std::max({largest, std::abs(without.nodes[i].u.x), std::abs(without.nodes[i].u.y)});
            worst = std::max({worst, std::abs(with.nodes[i].u.x - without.nodes[i].u.x),
                              std::abs(with.nodes[i].u.y - without.nodes[i].u.y)});
        }
        // Both meet the normal target (1e-17 on the squared residual ratio).
        EXPECT_LT(worst, 1e-6 * largest) << c.name;
    }
}
