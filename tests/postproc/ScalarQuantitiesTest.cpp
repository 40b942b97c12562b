// The scalar family's quantities at the nodes of the solved examples against
// their analytic fields (within the first-order mesh's error), the exact
// relations between field, flux, property and energy density, a B-H curve
// material, and the ranges: what the coordinate system changes, what heat
// transfer leaves out, which blocks a rectangle meets.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>

#include "PostprocWorld.h"
#include "app/tools/ExampleModels.h"
#include "resources/CommandIds.h"
#include "shell/ProblemFile.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/StageFrame.h"

using namespace postproctest;

namespace {


// Solves the problem file with the linear stage and the derivative stage.
void SolveExample(const std::string& pbm)
{
    CStageInput input;
    ASSERT_TRUE(ReadStageInput(pbm, input));
    input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr)) + 100;
    fw::ScriptedProgress progress;
    CScalarSolver stage(input, progress);
    ASSERT_EQ(stage.Run(), 0) << pbm;
    CScalarDerivatives derivatives(input, progress);
    ASSERT_EQ(derivatives.Run(), 0) << pbm;
}

}  // namespace

class ScalarQuantities : public PostprocWorld {
protected:
    ShowDoc* Open(const char* name, double spacing = 1.0)
    {
        const std::string folder = std::filesystem::path(Path("x")).parent_path().string();
        vmexamples::Make(name, folder, spacing);
        SolveExample(Path(std::string(name) + ".pbm"));
        CProblemDoc* problem = OpenProblem(std::string(name) + ".pbm");
        if (!problem)
            return nullptr;
        return ViewResults(*problem);
    }

    // Calls `visit` with the record of every inner node of every active block
    // (the block made current).
    static void ForInnerNodes(ShowDoc& doc, const std::function<void(const CResultBlock&, const CResultNode&,
                                                                     const CQuantityRecord&)>& visit)
    {
        for (int i = 0; i < doc.BlockCount(); ++i) {
            CResultBlock& block = *doc.BlockAt(i);
            if (!(block.flags & CResultBlock::Active))
                continue;
            for (const CResultNode& n : block.inner)
                visit(block, n, doc.GetQuantities(doc.EvaluationIn(&block), n));
        }
    }
};

TEST_F(ScalarQuantities, CoaxialCapacitorFieldDisplacementAndEnergyDensity)
{
    ShowDoc* doc = Open("coax", 0.5);
    ASSERT_NE(doc, nullptr);
    const double a = 0.01, b = 0.04, v = 100, eps = 2 * kEpsilon0;
    double error = 0, radial = 0;
    int count = 0;
    for (int polar : {0, 1}) {
        doc->SetPolar(polar);
        ForInnerNodes(*doc, [&](const CResultBlock&, const CResultNode& n, const CQuantityRecord& q) {
            const double r = std::hypot(n.x, n.y);
            if (r < 1.5 * a || r > 0.8 * b)
                return;
            const double e = v / (r * std::log(b / a));
            // The relations hold exactly (float rounding) at every node.
            ASSERT_NEAR(q[4], eps * q[1], 1e-6 * q[4]);
            ASSERT_NEAR(q[8], eps * q[1] * q[1] / 2, 1e-5 * q[8]);
            ASSERT_NEAR(q[7], 2.0, 1e-6);
            ASSERT_NEAR(std::hypot(q[2], q[3]), q[1], 1e-5 * q[1]);
            ASSERT_NEAR(std::hypot(q[5], q[6]), q[4], 1e-5 * q[4]);
            ASSERT_NEAR(q[0], n.f[0], 0.0);
            // The field against the analytic one.
            error += std::pow((q[1] - e) / e, 2);
            // Cartesian: E points away from the axis; polar: all radial.
            const double er = polar ? q[2] : (q[2] * n.x + q[3] * n.y) / r;
            const double et = polar ? q[3] : (q[3] * n.x - q[2] * n.y) / r;
            radial += std::pow(et / e, 2);
            ASSERT_GT(er, 0.9 * e);
            ++count;
        });
    }
    ASSERT_GT(count, 200);
    EXPECT_LT(std::sqrt(error / count), 0.03);
    EXPECT_LT(std::sqrt(radial / count), 0.03);
    // One quantity at a time gives the record's values; the contour
    // components along the radius are the radial and tangential field.
    CResultBlock* block = nullptr;
    for (int i = 0; i < doc->BlockCount() && !block; ++i)
        if ((doc->BlockAt(i)->flags & CResultBlock::Active) && !doc->BlockAt(i)->inner.empty())
            block = doc->BlockAt(i);
    ASSERT_NE(block, nullptr);
    doc->SetPolar(0);
    const CResultNode& n = block->inner.front();
    const CQuantityRecord q = doc->GetQuantities(doc->EvaluationIn(block), n);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(doc->GetQuantity(doc->EvaluationIn(block), i, n), q[static_cast<std::size_t>(i)]) << i;
    const double r = std::hypot(n.x, n.y), nx = n.x / r, ny = n.y / r;
    EXPECT_NEAR(doc->GetQuantity(doc->EvaluationIn(block), 14, n, nx, ny), (n.f[1] * nx + n.f[2] * ny), 1e-3);
    EXPECT_NEAR(doc->GetQuantity(doc->EvaluationIn(block), 16, n, nx, ny), eps * doc->GetQuantity(doc->EvaluationIn(block), 14, n, nx, ny), 1e-6 * q[4]);
    EXPECT_NEAR(doc->GetQuantity(doc->EvaluationIn(block), 15, n, 1, 0), n.f[2], 1e-3);
    EXPECT_EQ(doc->GetQuantity(doc->EvaluationIn(block), 18, n), 0.0);
}

TEST_F(ScalarQuantities, FieldGradientOfAQuadraticPotentialInDisplayAxesAndPrincipalValues)
{
    // u = x^2 - y^2 + x y: E = -grad u, the field gradient is constant.
    ShowDoc doc(ScalarResultsFamily());
    doc.SetProblemType(ProblemElectrostatics);
    doc.SetQuantityCount(14);
    CBlockProps props;
    props.m1 = props.m2 = static_cast<float>(kEpsilon0);
    CResultBlock block;
    block.props = &props;
    CResultNode n;
    n.x = 3;
    n.y = 4;
    const float gxx = -2, gyy = 2, gxy = -1;
    n.f[3] = gxx;
    n.f[4] = gyy;
    n.f[5] = gxy;
    CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
    EXPECT_FLOAT_EQ(q[9], gxx);
    EXPECT_FLOAT_EQ(q[10], gyy);
    EXPECT_FLOAT_EQ(q[11], gxy);
    EXPECT_FLOAT_EQ(q[12], std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(q[13], -std::sqrt(5.0f));
    doc.SetPolar(1);
    q = doc.GetQuantities(doc.EvaluationIn(&block), n);
    // Radial direction (0.6, 0.8): Grr = c^2 Gxx + s^2 Gyy + 2 c s Gxy.
    EXPECT_NEAR(q[9], 0.36 * gxx + 0.64 * gyy + 2 * 0.48 * gxy, 1e-6);
    EXPECT_NEAR(q[9] + q[10], gxx + gyy, 1e-6);                                  // trace kept
    EXPECT_NEAR(q[9] * q[10] - q[11] * q[11], gxx * gyy - gxy * gxy, 1e-5);     // determinant kept
    EXPECT_FLOAT_EQ(q[12], std::sqrt(5.0f));
}

TEST_F(ScalarQuantities, WireFluxDensityFieldStrengthAndPermeability)
{
    ShowDoc* doc = Open("wire", 0.7);
    ASSERT_NE(doc, nullptr);
    const double a = 0.005, j = 1e6;
    double error = 0;
    int count = 0;
    ForInnerNodes(*doc, [&](const CResultBlock&, const CResultNode& n, const CQuantityRecord& q) {
        const double r = std::hypot(n.x, n.y);
        ASSERT_NEAR(q[4], q[1] / kMu0, 1e-5 * q[4] + 1e-9);
        ASSERT_NEAR(q[7], 1.0, 1e-6);
        ASSERT_NEAR(q[8], q[1] * q[4] / 2, 1e-5 * q[8] + 1e-12);
        if ((r < 0.3 * a || r > 0.9 * a) && (r < 1.5 * a || r > 0.09))
            return;
        const double bExact = r < a ? kMu0 * j * r / 2 : kMu0 * j * a * a / (2 * r);
        error += std::pow((q[1] - bExact) / bExact, 2);
        ++count;
    });
    ASSERT_GT(count, 50);
    EXPECT_LT(std::sqrt(error / count), 0.05);
}

TEST_F(ScalarQuantities, ABHCurveMaterialTakesItsPermeabilityFromTheSecant)
{
    // H(B): slope s1 up to 1 T, then s2.  Secant at 2 T = (s1 + s2) / 2;
    // energy density at 2 T = integral of H dB = s1 / 2 + s1 + s2 / 2.
    const float s1 = 1000, s2 = 5000;
    ShowDoc doc(ScalarResultsFamily());
    doc.SetProblemType(ProblemMagnetostatics);
    doc.SetQuantityCount(9);
    CBlockProps props;
    props.flags = CBlockProps::ScMaterial | CBlockProps::ScCurve;
    props.curve = CSplineCurve({{0, 0, s1, 0, 0}, {1, s1, s2, 0, 0}});
    CResultBlock block;
    block.props = &props;
    struct Case {
        float bx, by;
        double secant, energy;
    };
    const Case cases[] = {
        {0, 0, s1, 0},
        {0.3f, 0.4f, s1, s1 * 0.25 / 2},
        {1.2f, 1.6f, (s1 + s2) / 2.0, s1 / 2.0 + s1 + s2 / 2.0},
    };
    for (const Case& c : cases) {
        CResultNode n;
        n.x = 1;
        n.f[1] = c.bx;
        n.f[2] = c.by;
        const CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
        EXPECT_NEAR(q[7], 1 / (c.secant * kMu0), 1e-4 / (c.secant * kMu0)) << c.bx;
        EXPECT_NEAR(q[8], c.energy, 1e-4 * c.energy + 1e-9) << c.bx;
        EXPECT_NEAR(q[4], c.secant * std::hypot(c.bx, c.by), 1e-3) << c.bx;
    }
    // Axisymmetric: slot 0 is the flux function 2 pi r A.
    CResultNode n;
    n.f[0] = 0.5f;
    EXPECT_FLOAT_EQ(doc.GetQuantities(doc.EvaluationIn(&block), n)[0], 0.5f);
    doc.SetAxisymmetricMS(1);
    EXPECT_FLOAT_EQ(doc.GetQuantities(doc.EvaluationIn(&block), n)[0], static_cast<float>(2 * 3.141592653589793 * 0.5));
}

TEST_F(ScalarQuantities, PolarMaterialAxesAndIsotropicMaterialGiveTheSameComponents)
{
    // A polar-anisotropic pair (m1 radial, m2 tangential) on the positive y
    // axis: the field (0, 1) is radial, the flux m1 along it.
    ShowDoc doc(ScalarResultsFamily());
    doc.SetProblemType(ProblemElectrostatics);
    doc.SetQuantityCount(14);
    CBlockProps polar;
    polar.flags = CBlockProps::ScMaterial | CBlockProps::ScPolar;
    polar.m1 = 2;
    polar.m2 = 5;
    CResultBlock block;
    block.props = &polar;
    CResultNode n;
    n.x = 0;
    n.y = 2;
    n.f[1] = 0;
    n.f[2] = 1;
    CPointD f = doc.GetFlux(doc.EvaluationIn(&block), n, {0, 1});
    EXPECT_NEAR(f.x, 0, 1e-12);
    EXPECT_NEAR(f.y, 2, 1e-12);
    f = doc.GetFlux(doc.EvaluationIn(&block), n, {1, 0});   // tangential
    EXPECT_NEAR(f.x, 5, 1e-12);
    CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
    EXPECT_FLOAT_EQ(q[5], 0);
    EXPECT_FLOAT_EQ(q[6], 2);
    EXPECT_FLOAT_EQ(q[7], static_cast<float>(5 / kEpsilon0));   // the larger value
    doc.SetPolar(1);
    q = doc.GetQuantities(doc.EvaluationIn(&block), n);
    EXPECT_FLOAT_EQ(q[2], 1);   // radial
    EXPECT_FLOAT_EQ(q[5], 2);
    // At the origin nothing is turned.
    n.y = 0;
    EXPECT_NEAR(doc.GetFlux(doc.EvaluationIn(&block), n, {1, 0}).x, 2, 1e-12);
    // The same material value along both polar axes equals the Cartesian one.
    polar.m2 = 2;
    n.x = 3;
    n.y = 4;
    n.f[1] = 0.7f;
    n.f[2] = -0.2f;
    doc.SetPolar(0);
    const CQuantityRecord p = doc.GetQuantities(doc.EvaluationIn(&block), n);
    polar.flags = CBlockProps::ScMaterial;
    const CQuantityRecord c = doc.GetQuantities(doc.EvaluationIn(&block), n);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(p[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)]) << i;
}

TEST_F(ScalarQuantities, CompositeWallCarriesOneHeatFluxAndSkipsTheEnergyDensity)
{
    ShowDoc* doc = Open("wall");
    ASSERT_NE(doc, nullptr);
    // Mean flux and gradient per layer (brick x < 0.2, insulation beyond).
    double flux[2] = {}, gradient[2] = {};
    int count[2] = {};
    ForInnerNodes(*doc, [&](const CResultBlock&, const CResultNode& n, const CQuantityRecord& q) {
        const int layer = n.x < 0.2f ? 0 : 1;
        const double lambda = layer == 0 ? 0.7 : 0.04;
        ASSERT_NEAR(q[4], lambda * q[1], 1e-5 * q[4]);
        ASSERT_NEAR(q[7], lambda, 1e-6);
        flux[layer] += q[4];
        gradient[layer] += q[1];
        ++count[layer];
    });
    ASSERT_GT(count[0], 5);
    ASSERT_GT(count[1], 5);
    const double q0 = flux[0] / count[0], q1 = flux[1] / count[1];
    EXPECT_NEAR(q0, q1, 0.02 * q0);
    EXPECT_NEAR(gradient[1] / count[1] / (gradient[0] / count[0]), 0.7 / 0.04, 0.02 * 0.7 / 0.04);
    // The energy density is no quantity of heat transfer: its range stays empty.
    EXPECT_TRUE(doc->IsQuantityUndefined(doc->EvaluationIn(nullptr), 8));
    EXPECT_FALSE(doc->IsQuantityUndefined(doc->EvaluationIn(nullptr), 4));
    EXPECT_EQ(doc->Minima()[8], FLT_MAX);
    EXPECT_EQ(doc->Maxima()[8], -FLT_MAX);
    EXPECT_NEAR(doc->Minima()[4], q0, 0.05 * q0);
    EXPECT_NEAR(doc->Maxima()[4], q0, 0.05 * q0);
}

TEST_F(ScalarQuantities, ResistorCurrentDensityAndJouleHeat)
{
    ShowDoc* doc = Open("resistor");
    ASSERT_NE(doc, nullptr);
    const double sigma = 2.9e4, e = 10 / 0.01;
    int count = 0;
    ForInnerNodes(*doc, [&](const CResultBlock&, const CResultNode&, const CQuantityRecord& q) {
        ASSERT_NEAR(q[1], e, 0.01 * e);
        ASSERT_NEAR(q[4], sigma * q[1], 1e-5 * q[4]);
        ASSERT_NEAR(q[8], sigma * q[1] * q[1], 1e-5 * q[8]);   // no factor 1/2
        ASSERT_NEAR(q[7], 1 / sigma, 1e-6 / sigma);
        ++count;
    });
    EXPECT_GT(count, 5);
    EXPECT_FALSE(doc->IsQuantityUndefined(doc->EvaluationIn(nullptr), 8));
    EXPECT_NEAR(doc->Maxima()[8], sigma * e * e, 0.03 * sigma * e * e);
}

TEST_F(ScalarQuantities, AxisymmetricSphereCapacitorField)
{
    ShowDoc* doc = Open("axicoil", 0.7);
    ASSERT_NE(doc, nullptr);
    const double a = 0.01, b = 0.04, v = 100;
    double error = 0;
    int count = 0;
    ForInnerNodes(*doc, [&](const CResultBlock&, const CResultNode& n, const CQuantityRecord& q) {
        const double rho = std::hypot(n.x, n.y);
        if (rho < 1.5 * a || rho > 0.8 * b)
            return;
        const double e = v / (rho * rho * (1 / a - 1 / b));
        error += std::pow((q[1] - e) / e, 2);
        ++count;
    });
    ASSERT_GT(count, 20);
    EXPECT_LT(std::sqrt(error / count), 0.05);
}

TEST_F(ScalarQuantities, PolarDisplayChangesOnlyTheComponentRangesAndRectanglesThatTouchMeet)
{
    ShowDoc* doc = Open("coax");
    ASSERT_NE(doc, nullptr);
    const std::vector<float> minima = doc->Minima(), maxima = doc->Maxima();
    for (int q = 0; q < 14; ++q)
        ASSERT_LE(minima[static_cast<std::size_t>(q)], maxima[static_cast<std::size_t>(q)]) << q;
    doc->OnCoordinates(ID_VIEW_POLAR);
    const std::vector<int> components = {2, 3, 5, 6, 9, 10, 11};
    bool changed = false;
    for (int q = 0; q < 14; ++q) {
        const auto i = static_cast<std::size_t>(q);
        if (std::find(components.begin(), components.end(), q) == components.end()) {
            EXPECT_EQ(doc->Minima()[i], minima[i]) << q;
            EXPECT_EQ(doc->Maxima()[i], maxima[i]) << q;
        } else {
            changed = changed || doc->Minima()[i] != minima[i] || doc->Maxima()[i] != maxima[i];
        }
    }
    EXPECT_TRUE(changed);
    // Polar: the tangential field is near 0 everywhere, the radial one positive.
    EXPECT_GT(doc->Minima()[2], 0.0f);
    EXPECT_LT(std::max(std::abs(doc->Minima()[3]), std::abs(doc->Maxima()[3])), 0.1f * doc->Maxima()[2]);
    doc->OnCoordinates(ID_VIEW_CARTESIAN);
    EXPECT_EQ(doc->Minima(), minima);
    EXPECT_EQ(doc->Maxima(), maxima);

    // RangeInRect: a rectangle touching a block's right edge meets it; one a
    // little beyond meets nothing; the whole extent gives the document ranges.
    const int slots = ScalarResultsFamily().SlotCount();
    std::vector<float> lo(static_cast<std::size_t>(slots)), hi(static_cast<std::size_t>(slots));
    auto range = [&](float x1, float y1, float x2, float y2) {
        FillRangeArray(lo.data(), slots, FLT_MAX);
        FillRangeArray(hi.data(), slots, -FLT_MAX);
        doc->RangeInRect(x1, y1, x2, y2, lo.data(), hi.data());
    };
    const CRect2f e = doc->GetExtent();
    range(e.x0, e.y0, e.x1, e.y1);
    EXPECT_EQ(lo, doc->Minima());
    EXPECT_EQ(hi, doc->Maxima());
    range(e.x1, e.y0, e.x1 + 1, e.y1);   // touches the blocks reaching the right edge
    EXPECT_NE(lo[1], FLT_MAX);
    EXPECT_GE(lo[1], doc->Minima()[1]);
    range(std::nextafter(e.x1, FLT_MAX), e.y0, e.x1 + 1, e.y1);
    EXPECT_EQ(lo[1], FLT_MAX);
    EXPECT_EQ(hi[1], -FLT_MAX);
    // A rectangle touching only a block's lower left corner meets it.
    for (int i = 0; i < doc->BlockCount(); ++i) {
        const CResultBlock& b = *doc->BlockAt(i);
        if (!(b.flags & CResultBlock::Active))
            continue;
        range(b.rect.x0 - 1, b.rect.y0 - 1, b.rect.x0, b.rect.y0);
        EXPECT_LE(lo[1], b.minima[1]);
        EXPECT_GE(hi[1], b.maxima[1]);
    }
}
