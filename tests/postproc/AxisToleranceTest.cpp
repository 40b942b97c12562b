// The axis of an axisymmetric problem is found within the model's
// tolerance.  The same problems of the three families - magnetostatics, time-
// harmonic magnetics and stress - with the axis edge exactly on r = 0 and a
// hair off it (its far end, or the whole edge, at r = 1e-17 or -1e-17, the
// rounding noise of sin 180 degrees and sin 360 degrees), meshed by the
// program's mesher, solved end to end by the program's stages and opened
// through View Results, give the same numbers at every node, the nodes on the
// axis included; and a conductor that touches an axis a hair off is refused
// as one that touches the axis.
//
// The model: 0 <= z <= 0.1 m, 0 <= r <= 0.05 m (x is z, y is r); its three
// edges off the axis are labelled "Outer", the block "Body".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PostprocWorld.h"
#include "app/tools/ExampleBuilder.h"
#include "platform/core/StringTable.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StageFrame.h"
#include "solvers/StressDerivatives.h"
#include "solvers/StressSolver.h"

using namespace postproctest;

namespace {

constexpr double kLength = 0.1, kRadius = 0.05;
constexpr float kB0 = 0.01f;                        // T, the uniform axial field
constexpr float kStrainZ = 1e-4f, kStrainR = -5e-5f;  // the uniform strains

// Every node of every active block of a results document (a node shared by
// blocks once per block), with the point quantities there.
struct NodeValues {
    double x, y;
    std::vector<float> q;
};

std::vector<NodeValues> Nodes(ShowDoc& doc)
{
    std::vector<NodeValues> out;
    auto add = [&](const CResultBlock& block, const CResultNode& n) {
        const CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
        out.push_back({n.x, n.y, std::vector<float>(q.begin(), q.begin() + doc.QuantityCount())});
    };
    for (int i = 0; i < doc.BlockCount(); ++i) {
        CResultBlock& block = *doc.BlockAt(i);
        if (!(block.flags & CResultBlock::Active) || block.meshEdgeCount == 0)
            continue;
        doc.LoadElementGeometry(block);
        for (int k = 0; k < block.boundaryCount; ++k)
            add(block, block.boundary[k]);
        for (const CResultNode& n : block.inner)
            add(block, n);
    }
    return out;
}

struct Family {
    const char* name;
    int type;
    // The data of the problem: "Body" and "Outer".
    std::function<void(CDataDoc&)> labels;
    // The solver and derivative stages of the problem file; 0 each when they went on.
    std::function<int(const std::string& pbm)> solve;
};

template <class Solver, class Derivatives> int RunStages(const std::string& pbm)
{
    CStageInput input;
    if (!ReadStageInput(pbm, input))
        return -1;
    input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr)) + 100;
    fw::ScriptedProgress progress;
    {
        Solver stage(input, progress);
        if (stage.Run() != 0)
            return -1;
    }
    Derivatives derivatives(input, progress);
    return derivatives.Run();
}

// Magnetostatics: vacuum, r A = B0 r^2 / 2 on the outer edges (A = U0 + r (a z + b r / 2)).
void MagnetostaticLabels(CDataDoc& data)
{
    CBlockPropsMS vacuum;
    vacuum.nux = vacuum.nuy = static_cast<float>(1 / vmexamples::kMu0);
    PackBlockPropsMS(vmexamples::NewLabel(data, LabelBlock, "Body"), vacuum);
    CEdgeProps outer;
    outer.mode = CEdgeProps::Value;
    outer.b = kB0;
    PackEdgeProps(vmexamples::NewLabel(data, LabelEdge, "Outer"), outer);
}

// Time-harmonic magnetics at 50 Hz: the same field as an amplitude.
void HarmonicLabels(CDataDoc& data)
{
    CBlockPropsHE vacuum;
    vacuum.nux = vacuum.nuy = static_cast<float>(1 / vmexamples::kMu0);
    PackBlockPropsHE(vmexamples::NewLabel(data, LabelBlock, "Body"), vacuum);
    CEdgePropsHE outer;
    outer.mode = CEdgePropsHE::Potential;
    outer.b = kB0;
    PackEdgePropsHE(vmexamples::NewLabel(data, LabelEdge, "Outer"), outer);
}

// Stress: steel with the displacement (kStrainZ z, kStrainR r) held on the
// outer edges, a uniform strain with the hoop strain kStrainR.
void StressLabels(CDataDoc& data)
{
    PackBlockPropsSA(vmexamples::NewLabel(data, LabelBlock, "Body"), vmexamples::Steel());
    CEdgePropsSA outer;
    outer.fixedX = outer.fixedY = 1;
    outer.dispX[1] = kStrainZ;
    outer.dispY[2] = kStrainR;
    PackEdgePropsSA(vmexamples::NewLabel(data, LabelEdge, "Outer"), outer);
}

const Family kFamilies[] = {
    {"magnetostatics", ProblemMagnetostatics, MagnetostaticLabels, RunStages<CScalarSolver, CScalarDerivatives>},
    {"harmonic", ProblemHarmonic, HarmonicLabels, RunStages<CHarmonicSolver, CHarmonicDerivatives>},
    {"stress", ProblemStress, StressLabels, RunStages<CStressSolver, CStressDerivatives>},
};

class AxisTolerance : public PostprocWorld {
protected:
    std::string Folder() const { return std::filesystem::path(Path("x")).parent_path().string(); }

    // The model and problem `name` of `family` whose axis edge runs from
    // (0, r0) to (0.1, r1).
    void SaveProblem(const Family& family, const std::string& name, float r0, float r1)
    {
        vmexamples::ModelBuilder m;
        m.Line(0, r0, kLength, r1);
        m.Line(kLength, r1, kLength, kRadius);
        m.Line(kLength, kRadius, 0, kRadius);
        m.Line(0, kRadius, 0, r0);
        m.Spacing(0.01);
        const int body = m.Label("Body"), outer = m.Label("Outer");
        m.LabelBlock(kLength / 2, kRadius / 2, body);
        m.LabelEdge(kLength, kRadius / 2, outer);
        m.LabelEdge(kLength / 2, kRadius, outer);
        m.LabelEdge(0, kRadius / 2, outer);
        m.MeshAndSave(Path(name + ".mod"), ClassAxisymmetric);
        CDataDoc data(family.type);
        family.labels(data);
        vmexamples::SaveProblem(Folder(), name, family.type, ClassAxisymmetric, data);
    }

    // The problem `name` of `family` whose axis edge runs from (0, r0) to
    // (0.1, r1), solved and opened; null (after a failure) when it cannot be.
    ShowDoc* SolveAndOpen(const Family& family, const std::string& name, float r0, float r1)
    {
        SaveProblem(family, name, r0, r1);
        const std::string pbm = Path(name + ".pbm");
        if (family.solve(pbm) != 0) {
            ADD_FAILURE() << name << " was not solved: " << testing::PrintToString(TakeMessages());
            return nullptr;
        }
        CProblemDoc* problem = OpenProblem(name + ".pbm");
        if (!problem) {
            ADD_FAILURE() << "cannot open " << pbm;
            return nullptr;
        }
        ShowDoc* doc = ViewResults(*problem);
        EXPECT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
        return doc;
    }
};

TEST_F(AxisTolerance, AnAxisAHairOffGivesTheNumbersOfTheExactAxis)
{
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        ShowDoc* exact = SolveAndOpen(family, std::string(family.name) + "0", 0.0f, 0.0f);
        ASSERT_NE(exact, nullptr);
        const std::vector<NodeValues> expected = Nodes(*exact);
        ASSERT_GT(expected.size(), 20u);
        // The scale of each quantity for a relative comparison: the largest
        // value of any quantity in its unit (a shear stress that is 0 but for
        // the solver's rounding is measured against the stresses).  Float
        // storage gives about 1e-7, and the mesher may place a node of the
        // other mesh one float step (1e-7 relative) away.
        std::map<std::string, double> largest;
        for (const NodeValues& n : expected)
            for (std::size_t k = 0; k < n.q.size(); ++k) {
                double& m = largest[exact->GetQuantityUnit(static_cast<int>(k))];
                m = std::max(m, static_cast<double>(std::fabs(n.q[k])));
            }
        std::vector<double> scale(expected[0].q.size(), 0.0);
        for (std::size_t k = 0; k < scale.size(); ++k)
            scale[k] = largest[exact->GetQuantityUnit(static_cast<int>(k))];

        // What the exact axis gives on the axis itself: the field B0 along the
        // axis (magnetostatics), the radial strain as hoop strain (stress).
        int onAxis = 0;
        for (const NodeValues& n : expected) {
            if (n.y != 0.0)
                continue;
            ++onAxis;
            if (family.type == ProblemMagnetostatics) {
                EXPECT_NEAR(n.q[2], kB0, 0.02 * kB0) << "B_z at z = " << n.x;
                EXPECT_NEAR(n.q[3], 0.0, 0.02 * kB0) << "B_r at z = " << n.x;
            }
            if (family.type == ProblemStress) {
                EXPECT_NEAR(n.q[20], kStrainR, 1e-3 * std::fabs(kStrainR)) << "hoop strain at z = " << n.x;
            }
        }
        EXPECT_GT(onAxis, 5);

        // A point a hair off the axis (within the model's tolerance, 1.7e-7 m
        // here), as a walk or a pick may give, has the values of the point on
        // the axis: the r = 0 limits hold there too.
        for (double z : {0.025, 0.045, 0.075}) {
            CQuantityRecord on{}, hair{};
            ASSERT_TRUE(exact->GetValuesAt(on, z, 0.0));
            ASSERT_TRUE(exact->GetValuesAt(hair, z, 1e-9));
            for (int k = 0; k < exact->QuantityCount(); ++k)
                EXPECT_NEAR(hair[static_cast<std::size_t>(k)], on[static_cast<std::size_t>(k)],
                            1e-6 * scale[static_cast<std::size_t>(k)])
                    << "quantity " << k << " at z = " << z;
        }

        // The far end above or below the axis; the whole edge above it.
        const struct {
            const char* name;
            float r0, r1;
        } kAxes[] = {{"above", 0.0f, 1e-17f}, {"below", 0.0f, -1e-17f}, {"parallel", 1e-17f, 1e-17f}};
        for (const auto& axis : kAxes) {
            SCOPED_TRACE(axis.name);
            ShowDoc* off = SolveAndOpen(family, family.name + std::string(axis.name), axis.r0, axis.r1);
            if (!off)
                continue;  // SolveAndOpen reported why
            const std::vector<NodeValues> got = Nodes(*off);
            ASSERT_EQ(got.size(), expected.size());
            // The worst difference of any quantity at any node, relative to
            // the quantity's scale.
            double worst = 0.0;
            std::string where = "nowhere";
            int offAxis = 0;  // nodes of the axis edge not on the axis
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_NEAR(got[i].x, expected[i].x, 1e-6 * kLength);
                ASSERT_NEAR(got[i].y, expected[i].y, 1e-6 * kLength);
                offAxis += expected[i].y == 0.0 && got[i].y != 0.0 ? 1 : 0;
                for (std::size_t k = 0; k < got[i].q.size(); ++k) {
                    const double d = std::fabs(got[i].q[k] - expected[i].q[k]) / std::max(scale[k], 1e-30);
                    if (d > worst) {
                        worst = d;
                        where = "quantity " + std::to_string(k) + " at (" + std::to_string(got[i].x) + ", " +
                                std::to_string(got[i].y) + "): " + std::to_string(got[i].q[k]) + " instead of " +
                                std::to_string(expected[i].q[k]);
                    }
                }
            }
            EXPECT_EQ(offAxis, 0);
            EXPECT_LE(worst, 1e-6) << where;
        }
    }
}

// A time-harmonic conductor with a voltage source may not touch the axis,
// where its source density J = sigma U / (2 pi r) would grow without bound.
TEST_F(AxisTolerance, AConductorTouchingAnAxisAHairOffIsRefusedAsOnTheAxis)
{
    Family conductor = kFamilies[1];
    conductor.labels = [](CDataDoc& data) {
        CBlockPropsHE copper;
        copper.nux = copper.nuy = static_cast<float>(1 / vmexamples::kMu0);
        copper.sigma = 5.8e7f;
        copper.source = 1.0f;
        PackBlockPropsHE(vmexamples::NewLabel(data, LabelBlock, "Body"), copper);
        CEdgePropsHE outer;
        outer.mode = CEdgePropsHE::Potential;
        PackEdgePropsHE(vmexamples::NewLabel(data, LabelEdge, "Outer"), outer);
    };
    const std::string refused = fw::LoadString(IDS_CURRENT_AT_AXIS);
    for (float r : {0.0f, 1e-17f}) {
        SCOPED_TRACE(r);
        const std::string name = r == 0.0f ? "exact" : "parallel";
        SaveProblem(conductor, name, r, r);
        TakeMessages();
        EXPECT_NE(conductor.solve(Path(name + ".pbm")), 0);
        const std::vector<std::string> shown = TakeMessages();
        ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
        EXPECT_NE(shown[0].find(refused), std::string::npos) << shown[0];
    }
}

}  // namespace
