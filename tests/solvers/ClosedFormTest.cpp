// Magnetostatic paths checked against closed forms on small grid models:
// the coercive force of a magnet slab, and the axisymmetric field vector
// with nodes on the axis.  Both solutions are exactly representable or
// smooth enough that the tolerances below are set by float storage and the
// first-order fit of the derivative stage.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FinalBody.h"
#include "StageHarness.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/ScriptedUi.h"
#include "solvers/ScalarDerivatives.h"

using namespace solvertest;

namespace {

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

struct ClosedFormCase {
    const char* name;
    int modelClass;
    // The model: TwoSquares(n) with edge labels, and its data.
    std::function<void(TestModel&, TestData&)> make;
    // The expected flux density (x, y) at a node of block `block` (0, 1).
    std::function<CPointD(CPointF at, int block)> expected;
    double tolerance;  // absolute, on each component
};

}  // namespace

TEST(ClosedForm, MagnetostaticFieldVectors)
{
    const double hc = 1000;             // coercive force
    const double nu = 4;                // the reluctivity the data gives both halves
    const double bMagnet = hc / (2 * nu);
    const double b0 = 0.5;
    const std::vector<ClosedFormCase> cases = {
        // A magnet slab (left block, Hc along y) fills half of the gap
        // between the faces x = 0 and x = 2 held at A = 0; the other half
        // has the same reluctivity.  H is the same on both sides and the
        // flux through the gap is 0: B = (0, Hc / 2nu) in the magnet and
        // (0, -Hc / 2nu) beside it.  A is piecewise linear: exact.
        {"coercive force slab", 0,
         [&](TestModel& m, TestData& data) {
             m = WithEdgeLabels(TwoSquares(4), {{5, "Zero"}, {2, "Zero"}});
             data.Add(LabelBlock, m.labels[0].name,
                      {{kTagMaterial, {float(nu), float(nu)}}, {kTagCoercive, {0, float(hc)}}});
             data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {float(nu), float(nu)}}});
             data.Add(LabelEdge, "Zero", {{kTagEdgeValue, {0, 0, 0}}});
         },
         [&](CPointF, int block) { return CPointD{0, block == 0 ? bMagnet : -bMagnet}; }, 1e-4 * bMagnet},
        // Axisymmetric (x axial, y the radius from 0 to 1): a uniform axial
        // field B0, r A = B0 r^2 / 2, set by A = 0 on the axis and
        // A = B0 / 2 at r = 1; the end faces are free.  B = (B0, 0)
        // everywhere, on the axis too.
        {"axisymmetric uniform axial field", 1,
         [&](TestModel& m, TestData& data) {
             m = WithEdgeLabels(TwoSquares(8), {{0, "Axis"}, {1, "Axis"}, {3, "Outer"}, {4, "Outer"}});
             data.Add(LabelBlock, m.labels[0].name, {{kTagMaterial, {1, 1}}});
             data.Add(LabelBlock, m.labels[1].name, {{kTagMaterial, {1, 1}}});
             data.Add(LabelEdge, "Axis", {{kTagEdgeValue, {0, 0, 0}}});
             data.Add(LabelEdge, "Outer", {{kTagEdgeValue, {float(b0 / 2), 0, 0}}});
         },
         [&](CPointF, int) { return CPointD{b0, 0}; }, 0.02 * b0},
    };
    for (const ClosedFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestModel m;
        TestData data(1);
        c.make(m, data);
        StageHarness h(m, data, 1, c.modelClass);
        const std::vector<FinalNode> nodes = SolveAndDerive(h);
        ASSERT_EQ(nodes.size(), static_cast<std::size_t>(m.NodeCount()));
        int onAxis = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const CPointF p = m.NodePosition(static_cast<int>(i));
            if (p.y == 0.0f)
                ++onAxis;
            // A node on the middle edge x = 1 has one pair per side, in the
            // order of its sectors: each pair must be one side's field, and
            // the two pairs different sides'.
            const std::vector<CPointD>& pairs = nodes[i].pairs;
            const bool twoSides = p.x == 1.0f && pairs.size() == 2;
            std::vector<int> sidesSeen;
            for (const CPointD& got : pairs) {
                auto near = [&](int block) {
                    const CPointD want = c.expected(p, block);
                    return std::abs(got.x - want.x) <= c.tolerance && std::abs(got.y - want.y) <= c.tolerance;
                };
                const int block = p.x < 1.0f ? 0 : p.x > 1.0f ? 1 : (near(0) ? 0 : 1);
                const CPointD want = c.expected(p, block);
                EXPECT_NEAR(got.x, want.x, c.tolerance) << i << " at " << p.x << "," << p.y;
                EXPECT_NEAR(got.y, want.y, c.tolerance) << i << " at " << p.x << "," << p.y;
                sidesSeen.push_back(block);
            }
            if (twoSides && c.expected(p, 0).y != c.expected(p, 1).y) {
                EXPECT_NE(sidesSeen[0], sidesSeen[1]) << i;
            }
        }
        EXPECT_GT(onAxis, 0);
    }
}
