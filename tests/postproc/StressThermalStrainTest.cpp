// A steel square heated by 100 K, held on all four edges or free to expand
// (held only on two symmetry edges), in plane stress, plane strain and
// axisymmetry, solved by the stress stages and opened through View Results:
// the stresses and the strains, the out-of-plane strain above all, at every
// node and in the ranges, against the closed forms of a uniform thermal
// strain.  The temperature change is the block's own, or that of a linked
// heat-transfer problem held at a uniform temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SolvedExampleWorld.h"
#include "app/tools/ExampleBuilder.h"
#include "data/ScalarProps.h"
#include "data/StressProps.h"

using namespace postproctest;

namespace {

constexpr double kSide = 0.1;
constexpr double kAlpha = 1.2e-5, kDeltaT = 100, kReference = 300;
constexpr double kE = vmexamples::kSteelE, kNu = vmexamples::kSteelNu;

struct ThermalCase {
    const char* name;
    int modelClass;
    int flags;           // plane strain or not
    bool held;           // all four edges held, else the two symmetry edges
    bool linked;         // the temperature change from a linked heat problem
    // The closed form: in-plane stresses (equal), sigma z, in-plane strains
    // (equal), the out-of-plane strain (hoop strain in axisymmetry).
    double stress, stressZ, strain, strainZ;
};

// Held edges and free expansion of the uniform thermal strain a = alpha dT.
const double kA = kAlpha * kDeltaT;
const ThermalCase kCases[] = {
    {"plane stress, held", ClassPlaneParallel, 0, true, false, -kE * kA / (1 - kNu), 0, 0, kA * (1 + kNu) / (1 - kNu)},
    {"plane stress, free", ClassPlaneParallel, 0, false, false, 0, 0, kA, kA},
    {"plane stress, held, linked", ClassPlaneParallel, 0, true, true, -kE * kA / (1 - kNu), 0, 0,
     kA * (1 + kNu) / (1 - kNu)},
    {"plane stress, free, linked", ClassPlaneParallel, 0, false, true, 0, 0, kA, kA},
    {"plane strain, held", ClassPlaneParallel, FlagPlaneStrain, true, false, -kE * kA / (1 - 2 * kNu),
     -kE * kA / (1 - 2 * kNu), 0, 0},
    {"plane strain, free", ClassPlaneParallel, FlagPlaneStrain, false, false, 0, -kE * kA, (1 + kNu) * kA, 0},
    {"axisymmetric, held", ClassAxisymmetric, 0, true, false, -kE * kA / (1 - 2 * kNu), -kE * kA / (1 - 2 * kNu), 0, 0},
    {"axisymmetric, free", ClassAxisymmetric, 0, false, false, 0, 0, kA, kA},
};

class StressThermalStrain : public SolvedExampleWorld {
protected:
    // The square [0, side]^2 with its edges "Left", "Bottom", "Right", "Top",
    // a stress problem `name` on it and, when linked, a heat problem
    // `name`-heat at the reference temperature plus dT on every edge.
    void MakePlate(const ThermalCase& c, const std::string& name)
    {
        using namespace vmexamples;
        const std::string dir = Folder();
        ModelBuilder m;
        m.Line(0, 0, kSide, 0);
        m.Line(kSide, 0, kSide, kSide);
        m.Line(kSide, kSide, 0, kSide);
        m.Line(0, kSide, 0, 0);
        m.Spacing(kSide / 4);
        m.LabelBlock(kSide / 2, kSide / 2, m.Label("Steel"));
        m.LabelEdge(0, kSide / 2, m.Label("Left"));
        m.LabelEdge(kSide / 2, 0, m.Label("Bottom"));
        m.LabelEdge(kSide, kSide / 2, m.Label("Right"));
        m.LabelEdge(kSide / 2, kSide, m.Label("Top"));
        m.MeshAndSave((std::filesystem::absolute(dir) / (name + ".mod")).string(), c.modelClass);

        CDataDoc stress(ProblemStress);
        CBlockPropsSA steel = Steel();
        steel.thermal[0] = steel.thermal[1] = steel.thermal[2] = static_cast<float>(kAlpha);
        steel.thermal[3] = c.linked ? 0.0f : static_cast<float>(kDeltaT);
        steel.thermal[4] = static_cast<float>(kReference);
        PackBlockPropsSA(NewLabel(stress, LabelBlock, "Steel"), steel);
        CEdgePropsSA held;
        held.fixedX = held.fixedY = 1;
        CEdgePropsSA free;
        CEdgePropsSA left = free, bottom = free;
        left.fixedX = 1;
        bottom.fixedY = 1;
        PackEdgePropsSA(NewLabel(stress, LabelEdge, "Left"), c.held ? held : left);
        PackEdgePropsSA(NewLabel(stress, LabelEdge, "Bottom"), c.held ? held : bottom);
        PackEdgePropsSA(NewLabel(stress, LabelEdge, "Right"), c.held ? held : free);
        PackEdgePropsSA(NewLabel(stress, LabelEdge, "Top"), c.held ? held : free);
        if (!c.linked) {
            SaveProblemOn(dir, name, name, ProblemStress, c.modelClass, stress, c.flags);
            return;
        }
        CDataDoc heat(ProblemHeatTransfer);
        CBlockPropsHT k;
        k.lx = k.ly = 45;
        PackBlockPropsHT(NewLabel(heat, LabelBlock, "Steel"), k);
        CEdgePropsHT warm;
        warm.mode = CEdgePropsHT::Temperature;
        warm.T0 = static_cast<float>(kReference + kDeltaT);
        for (const char* edge : {"Left", "Bottom", "Right", "Top"})
            PackEdgePropsHT(NewLabel(heat, LabelEdge, edge), warm);
        SaveProblemOn(dir, name + "-heat", name, ProblemHeatTransfer, c.modelClass, heat);
        SaveProblemOn(dir, name, name, ProblemStress, c.modelClass, stress, c.flags,
                      {{LinkTemperature, name + "-heat", ProblemHeatTransfer}});
    }
};

}  // namespace

TEST_F(StressThermalStrain, UniformHeatingOfHeldAndFreeSquaresFollowsTheClosedForms)
{
    int index = 0;
    for (const ThermalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string name = "plate" + std::to_string(index++);
        MakePlate(c, name);
        if (c.linked) {
            ASSERT_NE(Solve(name + "-heat"), nullptr);
        }
        ShowDoc* doc = Solve(name);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->HasTemperatureLink(), c.linked);

        const double stressTol = 1e-4 * kE * kA, strainTol = 1e-4 * kA;
        int count = 0;
        for (int i = 0; i < doc->BlockCount(); ++i) {
            CResultBlock& block = *doc->BlockAt(i);
            if (!(block.flags & CResultBlock::Active))
                continue;
            for (const CResultNode& n : block.inner) {
                const CQuantityRecord q = doc->GetQuantities(doc->EvaluationIn(&block), n);
                ASSERT_NEAR(q[14], kDeltaT, 1e-3);
                ASSERT_NEAR(q[9], c.stress, stressTol);
                ASSERT_NEAR(q[10], c.stress, stressTol);
                ASSERT_NEAR(q[11], 0, stressTol);
                ASSERT_NEAR(q[8], c.stressZ, stressTol);
                ASSERT_NEAR(q[15], c.strain, strainTol);
                ASSERT_NEAR(q[16], c.strain, strainTol);
                ASSERT_NEAR(q[17], 0, strainTol);
                ASSERT_NEAR(q[20], c.strainZ, strainTol);
                ASSERT_NEAR(doc->GetQuantity(doc->EvaluationIn(&block), 20, n), c.strainZ, strainTol);
                ++count;
            }
        }
        ASSERT_GT(count, 3);
        // The range of the colour map, legend and Field View, over every node.
        EXPECT_NEAR(doc->Minima()[20], c.strainZ, strainTol);
        EXPECT_NEAR(doc->Maxima()[20], c.strainZ, strainTol);
        EXPECT_NEAR(doc->Minima()[9], c.stress, stressTol);
        EXPECT_NEAR(doc->Maxima()[9], c.stress, stressTol);
    }
}
