// The derivative stage: the final body's layout (value and pairs per node,
// sectors at vertices, two pairs on interface edges), field vectors that a
// linear potential gives exactly, and the two one-sided fields of a
// dielectric interface with the normal flux continuous.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FinalBody.h"
#include "StageHarness.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/ScriptedUi.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarDerivatives.h"

using namespace solvertest;

namespace {

// Solves and derives; answers the final body node by node (vertices, edge
// inner nodes, interior nodes, as the stage's classes say how many pairs).
std::vector<FinalNode> SolveAndDerive(StageHarness& h)
{
    EXPECT_EQ(h.Run(), 0);
    fw::ScriptedProgress progress;
    CScalarDerivatives stage(h.Input(), progress);
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    EXPECT_EQ(stage.Run(), 0);
    for (const auto& shown : ui.Messages())
        ADD_FAILURE() << shown.text;
    return ReadFinalBody(h.ResultsPath(), h.Stage(), stage);
}

}  // namespace

TEST(ScalarDerivatives, LinearPotentialGivesItsExactFieldEverywhere)
{
    // U = 1 + 2x + 3y on the outer boundary, equal materials: U is linear
    // inside too and every least-squares fit returns E = (-2, -3) (float
    // storage: about 1e-5).
    TestModel m = WithEdgeLabels(TwoSquares(5), {{0, "W"}, {1, "W"}, {2, "W"}, {3, "W"}, {4, "W"}, {5, "W"}});
    TestData data(0);
    data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {3, 3}}});
    data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {3, 3}}});
    data.Add(LabelEdge, "W", {{kTagEdgeValue, {1, 2, 3}}});
    StageHarness h(m, data, 0);
    const std::vector<FinalNode> nodes = SolveAndDerive(h);
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(m.NodeCount()));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const CPointF p = m.NodePosition(static_cast<int>(i));
        EXPECT_NEAR(nodes[i].value, 1 + 2 * p.x + 3 * p.y, 1e-5) << i;
        for (const CPointD& g : nodes[i].pairs) {
            EXPECT_NEAR(g.x, -2, 1e-4) << i;
            EXPECT_NEAR(g.y, -3, 1e-4) << i;
        }
    }
    // The middle edge is an interface (two labels): two pairs per inner node,
    // and its end vertices (interface plus the unlabelled outside) two sectors.
    EXPECT_EQ(nodes[static_cast<std::size_t>(m.EdgeNode(6, 0))].pairs.size(), 2u);
    EXPECT_EQ(nodes[1].pairs.size(), 2u);
    EXPECT_EQ(nodes[0].pairs.size(), 1u);
}

TEST(ScalarDerivatives, DielectricInterfaceKeepsTwoFieldsWithContinuousNormalFlux)
{
    // Left block eps 1, right block eps 4, U = 0 at x = 0 and 1 at x = 2:
    // slopes 0.8 and 0.2, E = (-0.8, 0) left and (-0.2, 0) right; the normal
    // flux eps E.x is -0.8 on both sides of x = 1.
    TestModel m = WithEdgeLabels(TwoSquares(4), {{5, "Ground"}, {2, "Supply"}});
    TestData data(0);
    data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {4, 4}}});
    data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
    data.Add(LabelEdge, "Supply", {{kTagEdgeValue, {1, 0, 0}}});
    StageHarness h(m, data, 0);
    const std::vector<FinalNode> nodes = SolveAndDerive(h);
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(m.NodeCount()));
    const CSolverEdge& middle = h.Stage().Edges()[6];
    const bool leftIsSide0 = middle.side[0].block == &h.Stage().Blocks()[0];
    for (int k = 0; k < middle.innerCount; ++k) {
        const FinalNode& n = nodes[static_cast<std::size_t>(m.EdgeNode(6, k))];
        ASSERT_EQ(n.pairs.size(), 2u);
        const CPointD left = n.pairs[leftIsSide0 ? 0 : 1];
        const CPointD right = n.pairs[leftIsSide0 ? 1 : 0];
        EXPECT_NEAR(left.x, -0.8, 1e-4);
        EXPECT_NEAR(right.x, -0.2, 1e-4);
        EXPECT_NEAR(left.y, 0, 1e-4);
        EXPECT_NEAR(right.y, 0, 1e-4);
    }
    for (int b = 0; b < 2; ++b)
        for (std::size_t i = 0; i < m.blocks[static_cast<std::size_t>(b)].interior.size(); ++i) {
            const FinalNode& n = nodes[static_cast<std::size_t>(m.InteriorNode(b, static_cast<int>(i)))];
            EXPECT_NEAR(n.pairs[0].x, b == 0 ? -0.8 : -0.2, 1e-4);
            EXPECT_NEAR(n.pairs[0].y, 0, 1e-4);
        }
    // The vertex (1, 0) has the two fields as its two sectors.
    ASSERT_EQ(nodes[1].pairs.size(), 2u);
    const double a = nodes[1].pairs[0].x, c = nodes[1].pairs[1].x;
    EXPECT_NEAR(std::min(a, c), -0.8, 1e-4);
    EXPECT_NEAR(std::max(a, c), -0.2, 1e-4);
}

TEST(ScalarDerivatives, DamagedSolutionBodyIsRefusedAndRemoved)
{
    TestModel m = WithEdgeLabels(TwoSquares(2), {{5, "W"}});
    TestData data(2);
    data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {1, 1}}, {kTagSource, {1}}});
    data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {1, 1}}});
    data.Add(LabelEdge, "W", {{kTagEdgeValue, {300, 0, 0}}});
    StageHarness h(m, data, 2);
    ASSERT_EQ(h.Run(), 0);
    {
        // Cut the body short.
        fw::BinaryFile f(h.ResultsPath(), fw::BinaryFile::ReadOnly);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.Length()) - 9);
        f.Read(bytes.data(), bytes.size());
        f.Close();
        WriteBytes(h.ResultsPath(), bytes);
    }
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    fw::ScriptedProgress progress;
    {
        CScalarDerivatives stage(h.Input(), progress);
        EXPECT_EQ(stage.Run(), -1);
    }
    EXPECT_FALSE(FileExists(h.ResultsPath()));
    EXPECT_EQ(ui.Messages().size(), 1u);  // the framework's report of the short file
}

TEST(ScalarDerivatives, SurfaceChargeOnTheBoundarySetsTheOutwardNormalFlux)
{
    // U = 0 at x = 0, a surface charge sigma = 1 on the right wall x = 2,
    // eps = 1: U = x, E = (-1, 0) and D.n = -sigma with n pointing out of the
    // body.  The correction at the wall must keep that sign (a wrong
    // orientation of the wall's normal would turn E.x into +1 there).
    TestModel m = WithEdgeLabels(TwoSquares(4), {{5, "Ground"}, {2, "Charged"}});
    TestData data(0);
    data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {1, 1}}});
    data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
    data.Add(LabelEdge, "Charged", {{kTagEdgeSource, {1}}});
    StageHarness h(m, data, 0);
    const std::vector<FinalNode> nodes = SolveAndDerive(h);
    ASSERT_EQ(nodes.size(), static_cast<std::size_t>(m.NodeCount()));
    for (std::size_t k = 0; k < m.edges[2].inner.size(); ++k) {
        const FinalNode& n = nodes[static_cast<std::size_t>(m.EdgeNode(2, static_cast<int>(k)))];
        EXPECT_NEAR(n.value, 2.0, 1e-5);
        ASSERT_EQ(n.pairs.size(), 1u);
        EXPECT_NEAR(n.pairs[0].x, -1, 1e-4) << k;
        EXPECT_NEAR(n.pairs[0].y, 0, 1e-4) << k;
    }
}

TEST(ScalarDerivatives, SurfaceChargeOnAnInterfaceMakesTheNormalFluxesDifferByIt)
{
    // The middle edge x = 1 carries sigma = 0.5 between eps 1 (left) and eps 2
    // (right); U = 0 at both walls.  D_right.n - D_left.n = sigma, n = +x.
    TestModel m = WithEdgeLabels(TwoSquares(4), {{5, "Ground"}, {2, "Ground"}, {6, "Sheet"}});
    TestData data(0);
    data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {2, 2}}});
    data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
    data.Add(LabelEdge, "Sheet", {{kTagEdgeSource, {0.5f}}});
    StageHarness h(m, data, 0);
    const std::vector<FinalNode> nodes = SolveAndDerive(h);
    const CSolverEdge& middle = h.Stage().Edges()[6];
    const bool leftIsSide0 = middle.side[0].block == &h.Stage().Blocks()[0];
    // Exact: U rises linearly to U1 at x = 1 and falls to 0; 1*U1 + 2*U1 = 0.5.
    const double u1 = 0.5 / 3;
    for (int k = 0; k < middle.innerCount; ++k) {
        const FinalNode& n = nodes[static_cast<std::size_t>(m.EdgeNode(6, k))];
        ASSERT_EQ(n.pairs.size(), 2u);
        const CPointD left = n.pairs[leftIsSide0 ? 0 : 1];
        const CPointD right = n.pairs[leftIsSide0 ? 1 : 0];
        EXPECT_NEAR(n.value, u1, 1e-6);
        EXPECT_NEAR(left.x, -u1, 1e-5);
        EXPECT_NEAR(right.x, u1, 1e-5);
        EXPECT_NEAR(2 * right.x - 1 * left.x, 0.5, 1e-5);
    }
}

TEST(ScalarDerivatives, AxisNodesOfAnAxisymmetricProblemCarryTheLimitOfTheField)
{
    // Two squares on the axis (y = r from 0), the axis edges unlabelled.
    // Electrostatics, heat transfer and current flow: U = 1 + 2 z on the
    // other edges, so the field is (-2, 0) everywhere, the axis included.
    // Magnetostatics: r A = B0 r^2 / 2 there, a uniform axial flux density
    // B0, whose value on the axis is the limit of (1/r) d(rA)/dr, with no
    // radial part.
    struct Case {
        const char* name;
        int type;
        std::vector<float> edge;  // U0, a, b
        CPointD field;
        double tolerance;         // float storage; the quadratic r A on first-order triangles
    };
    const Case cases[] = {
        {"electrostatics", 0, {1, 2, 0}, {-2, 0}, 1e-4},
        {"heat transfer", 2, {1, 2, 0}, {-2, 0}, 1e-4},
        {"current flow", 5, {1, 2, 0}, {-2, 0}, 1e-4},
        {"magnetostatics", 1, {0, 0, 0.5f}, {0.5, 0}, 0.02},
    };
    for (const Case& c : cases) {
        TestModel m = WithEdgeLabels(TwoSquares(6), {{2, "W"}, {3, "W"}, {4, "W"}, {5, "W"}});
        m.modelClass = 1;
        TestData data(c.type);
        data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {3, 3}}});
        data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {3, 3}}});
        data.Add(LabelEdge, "W", {{kTagEdgeValue, c.edge}});
        StageHarness h(m, data, c.type, 1);
        const std::vector<FinalNode> nodes = SolveAndDerive(h);
        ASSERT_EQ(nodes.size(), static_cast<std::size_t>(m.NodeCount())) << c.name;
        int onAxis = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const CPointF p = m.NodePosition(static_cast<int>(i));
            for (const CPointD& g : nodes[i].pairs) {
                EXPECT_NEAR(g.x, c.field.x, c.tolerance) << c.name << " at " << p.x << ", " << p.y;
                EXPECT_NEAR(g.y, c.field.y, c.tolerance) << c.name << " at " << p.x << ", " << p.y;
            }
            onAxis += p.y == 0.0f ? 1 : 0;
        }
        EXPECT_EQ(onAxis, 2 * 6 + 1) << c.name;
    }
}
