// The stress stages against analytic solutions: uniform tension in every
// setting (linear displacement fields, which first-order triangles represent
// exactly), the thick cylinder under pressure (Lame), the plate with a hole
// (Kirsch) and thermal strain; and the checks of the model's conditions.
#include <gtest/gtest.h>

#include <cmath>

#include "StressRun.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "shell/ProblemTypes.h"

using namespace solvertest;

namespace {

constexpr float kE = 2.0e11f;
constexpr float kNu = 0.3f;

std::uint16_t Tag(int tag) { return PlainCode(tag); }

// Two unit squares side by side, [0, 2] x [y0, y0 + 1], n by n cells each;
// the left edge (5) labelled "Fixed", the right edge (2) "Pull", vertex 0
// "Pin".  Both blocks get the material `block`.
struct Bar {
    TestModel model;
    TestData data{ProblemStress};
    Bar(float y0, int n, const TestData::Item& material, bool pin)
    {
        model = WithEdgeLabels(TwoSquares(n, y0), {{5, "Fixed"}, {2, "Pull"}});
        if (pin)
            model.vertices[0].label = model.AddLabel("Pin");
        data.Add(LabelBlock, "Left", {material});
        data.Add(LabelBlock, "Right", {material});
        data.Add(LabelEdge, "Fixed", {{Tag(kTagDisplacementX), {0, 0, 0}}});
        if (pin)
            data.Add(LabelVertex, "Pin", {{Tag(kTagFixedY), {0}}});
    }
};

struct TensionCase {
    const char* name;
    int modelClass;
    int flags;
    int materialTag;
    enum { Force, Pressure, Displacement } drive;  // how the right edge is pulled
    double exx, eyy;   // per unit stress / E
};

}  // namespace

TEST(StressSolver, UniformTensionIsExactInEverySetting)
{
    const double s0 = 1e8;
    const double nu = kNu;
    const TensionCase cases[] = {
        {"plane stress", ClassPlaneParallel, 0, kTagElastic, TensionCase::Force, 1, -nu},
        {"plane stress, pressure", ClassPlaneParallel, 0, kTagElastic, TensionCase::Pressure, 1, -nu},
        {"plane stress, displacement", ClassPlaneParallel, 0, kTagElastic, TensionCase::Displacement, 1, -nu},
        {"plane strain", ClassPlaneParallel, FlagPlaneStrain, kTagElastic, TensionCase::Force, 1 - nu * nu, -nu * (1 + nu)},
        {"polar axes, equal values", ClassPlaneParallel, 0, kTagElasticPolar, TensionCase::Force, 1, -nu},
        // The edge loads of an axisymmetric problem are split half and half
        // per segment (not weighted by the radius of each end), so only a
        // prescribed displacement gives the uniform state exactly.
        {"axisymmetric", ClassAxisymmetric, 0, kTagElastic, TensionCase::Displacement, 1, -nu},
        {"axisymmetric, polar axes", ClassAxisymmetric, 0, kTagElasticPolar, TensionCase::Displacement, 1, -nu},
    };
    for (const TensionCase& c : cases) {
        const bool axisymmetric = c.modelClass == ClassAxisymmetric;
        const float y0 = 1.0f;
        Bar bar(y0, 4, {Tag(c.materialTag), Isotropic(kE, kNu)}, !axisymmetric);
        const double exx = c.exx * s0 / kE, eyy = c.eyy * s0 / kE;
        if (c.drive == TensionCase::Pressure)
            bar.data.Add(LabelEdge, "Pull", {{Tag(kTagPressure), {static_cast<float>(-s0), 0, 0}}});
        else if (c.drive == TensionCase::Force)
            bar.data.Add(LabelEdge, "Pull", {{Tag(kTagSurfaceForce), {static_cast<float>(s0), 0}}});
        else
            bar.data.Add(LabelEdge, "Pull", {{Tag(kTagDisplacementX), {static_cast<float>(2 * exx), 0, 0}}});
        StressSetup setup;
        setup.modelClass = c.modelClass;
        setup.flags = c.flags;
        const StressRun run = SolveStressModel(bar.model.Write(), bar.data, setup);
        ASSERT_EQ(run.solved, 0) << c.name << (run.messages.empty() ? "" : run.messages[0]);
        ASSERT_EQ(run.derived, 0) << c.name;
        for (const StressNode& n : run.nodes) {
            const double ux = exx * n.at.x;
            const double uy = eyy * (axisymmetric ? n.at.y : n.at.y - y0);
            // Float coordinates: about 1e-6 of the largest displacement.
            EXPECT_NEAR(n.u.x, ux, 1e-5 * std::abs(exx) * 2) << c.name << " at " << n.at.x << ", " << n.at.y;
            EXPECT_NEAR(n.u.y, uy, 1e-5 * std::abs(exx) * 2) << c.name << " at " << n.at.x << ", " << n.at.y;
            ASSERT_FALSE(n.strains.empty());
            for (const auto& s : n.strains) {
                EXPECT_NEAR(s[0], exx, 1e-4 * std::abs(exx)) << c.name << " at " << n.at.x << ", " << n.at.y;
                EXPECT_NEAR(s[1], eyy, 1e-4 * std::abs(exx)) << c.name << " at " << n.at.x << ", " << n.at.y;
                EXPECT_NEAR(s[2], 0, 1e-4 * std::abs(exx)) << c.name << " at " << n.at.x << ", " << n.at.y;
            }
        }
    }
}
