// The stress family's quantities on the solved thick cylinder (plane strain)
// opened through View Results: radial and hoop stress in polar display, the
// out-of-plane stress nu (sigma r + sigma theta), von Mises and the radial
// displacement against Lame, within the first-order mesh's error; the
// displacement ranges follow the length unit.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "PostprocWorld.h"
#include "app/tools/ExampleModels.h"
#include "resources/CommandIds.h"
#include "shell/ProblemFile.h"
#include "solvers/StressDerivatives.h"
#include "solvers/StageFrame.h"

using namespace postproctest;

class StressExampleQuantities : public PostprocWorld {};

TEST_F(StressExampleQuantities, ThickCylinderFollowsLame)
{
    const std::string folder = std::filesystem::path(Path("x")).parent_path().string();
    vmexamples::Make("cylinder", folder, 1.0);
    {
        const std::string pbm = Path("cylinder.pbm");
        CStageInput input;
        ASSERT_TRUE(ReadStageInput(pbm, input));
        input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr)) + 100;
        fw::ScriptedProgress progress;
        {
            CStressSolver stage(input, progress);
            ASSERT_EQ(stage.Run(), 0);
        }
        CStressDerivatives derivatives(input, progress);
        ASSERT_EQ(derivatives.Run(), 0);
    }
    CProblemDoc* problem = OpenProblem("cylinder.pbm");
    ASSERT_NE(problem, nullptr);
    ShowDoc* doc = ViewResults(*problem);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
    ASSERT_EQ(doc->IsPlaneStrain(), 1);
    doc->OnCoordinates(ID_VIEW_POLAR);

    const double a = 0.05, b = 0.1, p = 1e8, e = 2e11, nu = 0.3;
    const double A = p * a * a / (b * b - a * a), B = p * a * a * b * b / (b * b - a * a);
    auto ur = [&](double r) { return (1 + nu) * p * a * a * ((1 - 2 * nu) * r + b * b / r) / (e * (b * b - a * a)); };
    double radial = 0, hoop = 0, mises = 0, shear = 0;
    int count = 0;
    for (int i = 0; i < doc->BlockCount(); ++i) {
        CResultBlock& block = *doc->BlockAt(i);
        if (!(block.flags & CResultBlock::Active))
            continue;
        for (const CResultNode& n : block.inner) {
            const double r = std::hypot(n.x, n.y);
            const CQuantityRecord q = doc->GetQuantities(doc->EvaluationIn(&block), n);
            const double sr = A - B / (r * r), st = A + B / (r * r), sz = nu * (sr + st);
            ASSERT_NEAR(q[8], nu * (q[9] + q[10]), 1e-4 * p);
            ASSERT_NEAR(q[12], ur(r), 0.02 * ur(a));
            ASSERT_NEAR(q[13], 0, 0.02 * ur(a));
            ASSERT_NEAR(q[0], ur(r), 0.02 * ur(a));
            radial += std::pow((q[9] - sr) / p, 2);
            hoop += std::pow((q[10] - st) / p, 2);
            shear += std::pow(q[11] / p, 2);
            const double m = std::sqrt((std::pow(sr - st, 2) + std::pow(st - sz, 2) + std::pow(sz - sr, 2)) / 2);
            mises += std::pow((q[2] - m) / p, 2);
            ++count;
        }
    }
    ASSERT_GT(count, 20);
    EXPECT_LT(std::sqrt(radial / count), 0.05);
    EXPECT_LT(std::sqrt(hoop / count), 0.05);
    EXPECT_LT(std::sqrt(shear / count), 0.05);
    EXPECT_LT(std::sqrt(mises / count), 0.05);
    // The ranges: the hoop stress is largest at the bore, the Tsai-Hill index
    // of a material without allowables is left out.
    EXPECT_NEAR(doc->Maxima()[10], A + B / (a * a), 0.1 * p);
    EXPECT_EQ(doc->Minima()[5], FLT_MAX);
    // Displacement ranges are lengths.
    const float maxU = doc->Maxima()[0];
    doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + UnitMillimetres);
    EXPECT_NEAR(doc->Maxima()[0], maxU * 1000, 1e-5 * maxU * 1000);
}
