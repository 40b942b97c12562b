// The stress stages against analytic solutions: uniform tension in every
// setting (linear displacement fields, which first-order triangles represent
// exactly), the thick cylinder under pressure (Lame), the plate with a hole
// (Kirsch) and thermal strain; and the checks of the model's conditions.
#include <gtest/gtest.h>

#include <cmath>

#include "StressRun.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyTags.h"
#include "data/StressProps.h"
#include "problem/ProblemTypes.h"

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
    float y0 = 1.0f;   // the bar's lower edge (on the axis when 0)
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
        // The strains of the nodes on the axis are the limits of their
        // neighbours'.
        {"axisymmetric, on the axis", ClassAxisymmetric, 0, kTagElastic, TensionCase::Displacement, 1, -nu, 0.0f},
    };
    for (const TensionCase& c : cases) {
        const bool axisymmetric = c.modelClass == ClassAxisymmetric;
        const float y0 = c.y0;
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

namespace {

double Radius(CPointF p) { return std::hypot(static_cast<double>(p.x), static_cast<double>(p.y)); }

}  // namespace

TEST(StressSolver, ThickCylinderUnderPressureFollowsLame)
{
    // The example: plane strain, a = 5 cm, b = 10 cm, p = 100 MPa, steel.
    const double a = 0.05, b = 0.1, p = 1e8, e = 2e11, nu = 0.3;
    auto ur = [&](double r) { return (1 + nu) * p * a * a * ((1 - 2 * nu) * r + b * b / r) / (e * (b * b - a * a)); };
    // The symmetry edges as the example has them (ux = 0, uy = 0), and as a
    // tangential displacement 0 in the polar frame on both.
    for (const bool polar : {false, true}) {
    const StressRun run = SolveStressExample("cylinder", 1.0, [&](CDataDoc& data) {
        if (!polar)
            return;
        for (const char* name : {"SymX", "SymY"}) {
            CLabelItem* label = data.GetLabelList(LabelEdge).FindLabel(name);
            ASSERT_NE(label, nullptr);
            CEdgePropsSA tangential;
            tangential.axes = 1;
            tangential.fixedY = 1;
            PackEdgePropsSA(*label, tangential);
        }
    });
    ASSERT_EQ(run.solved, 0) << (run.messages.empty() ? "" : run.messages[0]);
    ASSERT_EQ(run.derived, 0);
    const double hoopExact = p * (b * b + a * a) / (b * b - a * a);
    const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    double worstU = 0, worstHoop = 0, worstTangential = 0;
    int bore = 0;
    for (const StressNode& n : run.nodes) {
        const double r = Radius(n.at);
        const double c = n.at.x / r, s = n.at.y / r;
        const double radial = n.u.x * c + n.u.y * s;
        worstU = std::max(worstU, std::abs(radial - ur(r)) / ur(a));
        worstTangential = std::max(worstTangential, std::abs(-n.u.x * s + n.u.y * c) / ur(a));
        if (r < a * 1.001) {
            // Hoop stress at the bore from the strain record: the radial
            // strain by the fit, the hoop strain u_r / r.
            const auto& st = n.strains.at(0);
            const double err = st[0] * c * c + st[1] * s * s + 2 * st[2] * c * s;
            const double eth = radial / r;
            const double hoop = lambda * (err + eth) + 2 * mu * eth;
            worstHoop = std::max(worstHoop, std::abs(hoop / hoopExact - 1));
            ++bore;
        }
    }
    EXPECT_GT(bore, 10);
    EXPECT_LT(worstU, 0.02);          // of the bore displacement
    EXPECT_LT(worstTangential, 0.02); // the symmetry holds the body on its axes
    EXPECT_LT(worstHoop, 0.02);
    }
}

TEST(StressSolver, PlateWithHoleHasThreeTimesTheTensionAtTheHolesSide)
{
    // The example: plane stress, a hole of radius 1 cm in a quarter of a
    // 40 cm square pulled with 10 MPa.  At (0, a) sigma_yy = 0, so
    // eps_xx = sigma_xx / E = 3 s0 / E (Kirsch; the finite width adds
    // about 1 percent).
    const double a = 0.01, s0 = 1e7, e = 2e11;
    const StressRun run = SolveStressExample("holeplate", 1.0);
    ASSERT_EQ(run.solved, 0) << (run.messages.empty() ? "" : run.messages[0]);
    ASSERT_EQ(run.derived, 0);
    bool found = false;
    for (const StressNode& n : run.nodes)
        if (std::abs(n.at.x) < 1e-7f && std::abs(n.at.y - a) < 1e-7) {
            found = true;
            EXPECT_NEAR(n.strains.at(0)[0], 3 * s0 / e, 0.05 * 3 * s0 / e);
        }
    EXPECT_TRUE(found);
    // Far from the hole the plate carries the plain tension.
    for (const StressNode& n : run.nodes) {
        if (n.at.x > 0.15f && n.at.y > 0.15f) {
            EXPECT_NEAR(n.strains.at(0)[0], s0 / e, 0.05 * s0 / e) << n.at.x << ", " << n.at.y;
        }
    }
}

TEST(StressSolver, SlitNodesCountBothCopies)
{
    // A square with a slit along y, pulled along the slit: the slit's faces
    // carry no traction, so the strain is uniform.  The block's contour runs
    // up and down the slit, so the slit's nodes are built and fitted twice;
    // both copies must add up.
    const double s0 = 1e8;
    TestModel m = WithEdgeLabels(SlitSquare(0), {{0, "Floor"}, {1, "Floor"}, {3, "Top"}});
    m.vertices[0].label = m.AddLabel("Pin");
    TestData data(ProblemStress);
    data.Add(LabelBlock, "Body", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
    data.Add(LabelEdge, "Floor", {{Tag(kTagDisplacementY), {0, 0, 0}}});
    data.Add(LabelEdge, "Top", {{Tag(kTagSurfaceForce), {0, static_cast<float>(s0)}}});
    data.Add(LabelVertex, "Pin", {{Tag(kTagFixedX), {0}}});
    const StressRun run = SolveStressModel(m.Write(), data, StressSetup{});
    ASSERT_EQ(run.solved, 0) << (run.messages.empty() ? "" : run.messages[0]);
    ASSERT_EQ(run.derived, 0);
    const double eyy = s0 / kE, exx = -kNu * eyy;
    for (const StressNode& n : run.nodes) {
        EXPECT_NEAR(n.u.x, exx * n.at.x, 1e-5 * eyy) << n.at.x << ", " << n.at.y;
        EXPECT_NEAR(n.u.y, eyy * n.at.y, 1e-5 * eyy) << n.at.x << ", " << n.at.y;
        for (const auto& s : n.strains) {
            EXPECT_NEAR(s[0], exx, 1e-4 * eyy) << n.at.x << ", " << n.at.y;
            EXPECT_NEAR(s[1], eyy, 1e-4 * eyy) << n.at.x << ", " << n.at.y;
        }
    }
}
