// The stress family's quantities at points of a Lame cylinder under internal
// pressure (plane strain and plane stress), whose strains and displacement
// are laid onto the node by hand: radial and hoop stress in polar display,
// the out-of-plane stress and strain, von Mises, Tresca and the displacement;
// an isotropic material entered along polar axes; Mohr and Prager with
// tension and compression allowables; the Tsai-Hill index and the undefined
// quantities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "data/PropertyTags.h"
#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"

namespace {

constexpr double kE = 2e11, kNu = 0.3;

CBlockProps Steel(bool polar)
{
    CBlockProps p;
    p.flags = CBlockProps::SaElastic | (polar ? CBlockProps::SaPolar : 0);
    const float e = static_cast<float>(kE), nu = static_cast<float>(kNu);
    const float v[7] = {e, e, e, nu, nu, nu, static_cast<float>(kE / (2 * (1 + kNu)))};
    std::copy(v, v + 7, p.elastic);
    return p;
}

// Internal pressure p on radii a, b: sigma r = A - B / r^2, sigma theta = A + B / r^2.
struct Lame {
    double p = 1e8, a = 0.05, b = 0.1;
    double A() const { return p * a * a / (b * b - a * a); }
    double B() const { return p * a * a * b * b / (b * b - a * a); }
    double Radial(double r) const { return A() - B() / (r * r); }
    double Hoop(double r) const { return A() + B() / (r * r); }
    // Radial and hoop strain and radial displacement.
    void Strains(double r, bool planeStrain, double& er, double& et, double& u) const
    {
        if (planeStrain) {
            const double f = (1 + kNu) / kE;
            er = f * ((1 - 2 * kNu) * A() - B() / (r * r));
            et = f * ((1 - 2 * kNu) * A() + B() / (r * r));
        } else {
            er = ((1 - kNu) * A() - (1 + kNu) * B() / (r * r)) / kE;
            et = ((1 - kNu) * A() + (1 + kNu) * B() / (r * r)) / kE;
        }
        u = et * r;
    }
};

// A node at radius r and angle phi with the Lame cylinder's strain and displacement.
CResultNode LameNode(const Lame& lame, double r, double phi, bool planeStrain)
{
    double er, et, u;
    lame.Strains(r, planeStrain, er, et, u);
    const double c = std::cos(phi), s = std::sin(phi);
    CResultNode n;
    n.x = static_cast<float>(r * c);
    n.y = static_cast<float>(r * s);
    n.f[0] = static_cast<float>(u * c);
    n.f[1] = static_cast<float>(u * s);
    n.f[3] = static_cast<float>(er * c * c + et * s * s);
    n.f[4] = static_cast<float>(er * s * s + et * c * c);
    n.f[5] = static_cast<float>((er - et) * c * s);
    return n;
}

}  // namespace

TEST(StressQuantities, LameCylinderInPlaneStrainAndPlaneStress)
{
    const Lame lame;
    for (int planeStrain : {1, 0}) {
        for (int polarEntry : {0, 1}) {
            SCOPED_TRACE(planeStrain * 10 + polarEntry);
            ShowDoc doc(StressResultsFamily());
            doc.SetProblemType(ProblemStress);
            doc.SetPlaneStrain(planeStrain);
            CBlockProps props = Steel(polarEntry != 0);
            doc.ComputeMaterialCoefficients(props);
            // An isotropic material needs no polar axes, however entered.
            EXPECT_EQ(props.flags & CBlockProps::SaPolarElastic, 0);
            CResultBlock block;
            block.props = &props;
            for (double r : {0.05, 0.06, 0.08, 0.1}) {
                for (double phi : {0.0, 0.4, 1.2}) {
                    const CResultNode n = LameNode(lame, r, phi, planeStrain != 0);
                    const double sr = lame.Radial(r), st = lame.Hoop(r), sz = planeStrain ? kNu * (sr + st) : 0.0;
                    const double tol = 1e-5 * lame.p;
                    doc.SetPolar(1);
                    const CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
                    EXPECT_NEAR(q[9], sr, tol);
                    EXPECT_NEAR(q[10], st, tol);
                    EXPECT_NEAR(q[11], 0, tol);
                    EXPECT_NEAR(q[8], sz, tol);
                    EXPECT_NEAR(q[6], st, tol);   // the hoop stress is the larger principal value
                    EXPECT_NEAR(q[7], sr, tol);
                    const double mises = std::sqrt((std::pow(sr - st, 2) + std::pow(st - sz, 2) + std::pow(sz - sr, 2)) / 2);
                    EXPECT_NEAR(q[2], mises, tol);
                    EXPECT_NEAR(q[1], std::max({sr, st, sz}) - std::min({sr, st, sz}), tol);
                    // Without allowables Mohr and Prager are Tresca and von Mises.
                    EXPECT_FLOAT_EQ(q[3], q[1]);
                    EXPECT_FLOAT_EQ(q[4], q[2]);
                    double er, et, u;
                    lame.Strains(r, planeStrain != 0, er, et, u);
                    EXPECT_NEAR(q[12], u, 1e-6 * u);
                    EXPECT_NEAR(q[13], 0, 1e-6 * u);
                    EXPECT_NEAR(q[0], u, 1e-6 * u);
                    EXPECT_NEAR(q[15], er, 1e-5 * std::abs(er));
                    EXPECT_NEAR(q[16], et, 1e-5 * std::abs(et));
                    EXPECT_NEAR(q[20], planeStrain ? 0.0 : -kNu / kE * (sr + st), 1e-5 * std::abs(er));
                    // Cartesian display: the tensor invariants are kept.
                    doc.SetPolar(0);
                    const CQuantityRecord c = doc.GetQuantities(doc.EvaluationIn(&block), n);
                    EXPECT_NEAR(c[9] + c[10], sr + st, tol);
                    EXPECT_FLOAT_EQ(c[2], q[2]);
                    // The contour components with the radial normal are sigma r and sigma theta.
                    const double nx = std::cos(phi), ny = std::sin(phi);
                    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), 21, n, nx, ny), sr, tol);
                    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), 22, n, nx, ny), st, tol);
                    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), 23, n, nx, ny), 0, tol);
                    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), 27, n, nx, ny), u, 1e-6 * u);
                    EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), 28, n, nx, ny), 0, 1e-6 * u);
                    EXPECT_EQ(doc.GetQuantity(doc.EvaluationIn(&block), 29, n, nx, ny), 0.0);
                    for (int i : {1, 2, 6, 7, 8, 9, 10, 12, 15})
                        EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), i, n), c[static_cast<std::size_t>(i)], 1e-6 * std::abs(c[static_cast<std::size_t>(i)]) + 1e-9) << i;
                }
            }
        }
    }
}

TEST(StressQuantities, AnOrthotropicPolarMaterialNeedsPolarAxes)
{
    ShowDoc doc(StressResultsFamily());
    CBlockProps props = Steel(true);
    props.elastic[1] = 1e11f;
    doc.ComputeMaterialCoefficients(props);
    EXPECT_NE(props.flags & CBlockProps::SaPolarElastic, 0);
    // Cartesian entry never does.
    props.flags &= static_cast<std::uint16_t>(~CBlockProps::SaPolar);
    doc.ComputeMaterialCoefficients(props);
    EXPECT_EQ(props.flags & (CBlockProps::SaPolarElastic | CBlockProps::SaPolarAllowable), 0);
}

TEST(StressQuantities, MohrAndPragerWithTensionAndCompressionAllowables)
{
    ShowDoc doc(StressResultsFamily());
    doc.SetPlaneStrain(1);
    CBlockProps props = Steel(false);
    props.allowable[kAllowTensionX] = props.allowable[kAllowTensionY] = 1e8f;
    props.allowable[kAllowCompressionX] = props.allowable[kAllowCompressionY] = 3e8f;
    doc.ComputeMaterialCoefficients(props);
    EXPECT_NEAR(props.mohrRatio, 1.0 / 3, 1e-7);
    CResultBlock block;
    block.props = &props;
    const CResultNode n = LameNode(Lame(), 0.06, 0.3, true);
    const CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
    double a = q[6], b = q[7], c = q[8];
    SortDescending3(a, b, c);
    EXPECT_NEAR(q[3], a - c / 3, 1e-5 * q[3]);
    EXPECT_GT(std::abs(q[3] - q[1]), 1e-3 * q[1]);
    const double r = std::sqrt(1.0 / 3), m = (r - 1) * (a + b + c) / (3 * (r + 1));
    EXPECT_NEAR(q[4], q[2] * (r + 1) + (m / 3e8 + r) * m, 1e-5 * q[4]);
    // Equal tension and compression: k = 1.
    props.allowable[kAllowCompressionX] = props.allowable[kAllowCompressionY] = 1e8f;
    doc.ComputeMaterialCoefficients(props);
    const CQuantityRecord e = doc.GetQuantities(doc.EvaluationIn(&block), n);
    EXPECT_EQ(e[3], e[1]);
    EXPECT_EQ(e[4], e[2]);
}

TEST(StressQuantities, TsaiHillIndexTableAndUndefinedQuantities)
{
    CBlockProps p;
    p.allowable[kAllowTensionX] = 100;
    p.allowable[kAllowCompressionX] = 200;
    p.allowable[kAllowTensionY] = 60;
    p.allowable[kAllowCompressionY] = 120;
    p.allowable[kAllowShearPositive] = 40;
    p.allowable[kAllowShearNegative] = 10;
    struct Case {
        CSymTriple s;
        double k;
    };
    const Case cases[] = {
        {{50, 0, 0}, 0.25},      {{-50, 0, 0}, 0.0625},   {{0, 30, 0}, 0.25},  {{0, -60, 0}, 0.25},
        {{0, 0, 20}, 0.25},      {{0, 0, -20}, 4.0},      {{50, 30, 0}, 50.0 * 20 / 10000 + 0.25},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TsaiHillIndex(c.s, p), c.k, 1e-12) << c.s.xx << " " << c.s.yy << " " << c.s.xy;
    // A zero allowable leaves its term out.
    p.allowable[kAllowShearPositive] = 0;
    EXPECT_EQ(TsaiHillIndex({0, 0, 20}, p), 0.0);

    ShowDoc doc(StressResultsFamily());
    CResultBlock block;
    block.props = &p;
    p.allowable[kAllowTensionX] = p.allowable[kAllowTensionY] = 0;
    EXPECT_TRUE(doc.IsQuantityUndefined(doc.EvaluationIn(&block), 5));   // compression and negative shear alone do not count
    p.allowable[kAllowShearPositive] = 1;
    EXPECT_FALSE(doc.IsQuantityUndefined(doc.EvaluationIn(&block), 5));
    EXPECT_FALSE(doc.IsQuantityUndefined(doc.EvaluationIn(&block), 14));
    doc.SetTemperatureLink(1);
    EXPECT_TRUE(doc.IsQuantityUndefined(doc.EvaluationIn(&block), 14));
    block.flags = CResultBlock::Thermal;
    EXPECT_FALSE(doc.IsQuantityUndefined(doc.EvaluationIn(&block), 14));

    for (auto v : {std::array<double, 3>{1, 2, 3}, {3, 1, 2}, {2, 3, 1}, {1, 3, 2}, {3, 2, 1}, {2, 1, 3}}) {
        SortDescending3(v[0], v[1], v[2]);
        EXPECT_EQ(v, (std::array<double, 3>{3, 2, 1}));
    }
}

TEST(StressQuantities, AxisymmetricHoopStrainFromTheRadialDisplacementAndOnTheAxis)
{
    ShowDoc doc(StressResultsFamily());
    doc.SetAxisymmetric(1);
    CResultNode n;
    n.x = 0.3f;
    n.y = 0.5f;   // the radius
    n.f[1] = 1e-4f;
    EXPECT_NEAR(doc.GetStrainZ(doc.EvaluationIn(nullptr), n, {1e-5, 3e-5, 0}), 2e-4, 1e-10);
    n.y = 0;
    EXPECT_NEAR(doc.GetStrainZ(doc.EvaluationIn(nullptr), n, {1e-5, 3e-5, 0}), 3e-5, 1e-12);
}

// Free thermal expansion: the strain is the free thermal strain along the
// material's axes, so the stresses vanish and the strain across the plane of
// plane stress is alpha z dT, whatever the axes the material is given along
// and wherever the temperature change comes from.  Held in the plane, an
// isotropic plate takes alpha dT (1 + nu) / (1 - nu) across it.
TEST(StressQuantities, ThePlaneStressStrainAcrossThePlaneHoldsTheThermalStrain)
{
    struct Case {
        const char* name;
        bool orthotropicPolar;  // Ex != Ey and alphas along polar axes, else isotropic along Cartesian axes
        bool linked;            // dT = T - T0 of a heat conductor of a linked problem
        bool conductor;         // for a linked problem: the block conducts heat there
        bool held;              // no strain in the plane, else free expansion
        double dt;              // the temperature change the block sees
    };
    const Case cases[] = {
        {"isotropic, own dT, free", false, false, false, false, 100},
        {"isotropic, own dT, held", false, false, false, true, 100},
        {"isotropic, linked, free", false, true, true, false, 100},
        {"isotropic, linked, held", false, true, true, true, 100},
        {"isotropic, linked, not a conductor", false, true, false, true, 0},
        {"polar orthotropic, own dT, free", true, false, false, false, -40},
        {"polar orthotropic, linked, free", true, true, true, false, 100},
    };
    const double alpha[3] = {1.2e-5, 0.8e-5, 2.0e-5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowDoc doc(StressResultsFamily());
        doc.SetProblemType(ProblemStress);
        doc.SetTemperatureLink(c.linked ? 1 : 0);
        CBlockProps props = Steel(c.orthotropicPolar);
        props.flags |= CBlockProps::SaThermal | (c.conductor ? CBlockProps::SaHeatConductor : 0);
        if (c.orthotropicPolar) {
            props.elastic[1] = 1e11f;           // Ey
            props.elastic[2] = 1.5e11f;         // Ez
            props.elastic[4] = 0.25f;           // nu xz
            props.elastic[5] = 0.2f;            // nu yz
        }
        for (int k = 0; k < 3; ++k)
            props.thermal[k] = static_cast<float>(c.orthotropicPolar ? alpha[k] : alpha[0]);
        props.thermal[3] = c.linked ? 7.0f : static_cast<float>(c.dt);  // the own dT, unused when linked
        props.thermal[4] = 293;
        doc.ComputeMaterialCoefficients(props);
        ASSERT_EQ((props.flags & CBlockProps::SaPolarElastic) != 0, c.orthotropicPolar);
        CResultBlock block;
        block.props = &props;
        const double ax = props.thermal[0], ay = props.thermal[1], az = props.thermal[2];
        for (double phi : {0.0, 0.7, 2.0}) {
            // The free strain (ax dT, ay dT) along the radius and the tangent, in Cartesian axes.
            const double er = c.held ? 0 : ax * c.dt, et = c.held ? 0 : ay * c.dt;
            const double cs = std::cos(phi), sn = std::sin(phi);
            CResultNode n;
            n.x = static_cast<float>(0.5 * cs);
            n.y = static_cast<float>(0.5 * sn);
            n.f[2] = 393;   // the linked temperature, 100 K above the reference
            n.f[3] = static_cast<float>(c.orthotropicPolar ? er * cs * cs + et * sn * sn : er);
            n.f[4] = static_cast<float>(c.orthotropicPolar ? er * sn * sn + et * cs * cs : et);
            n.f[5] = static_cast<float>(c.orthotropicPolar ? (er - et) * cs * sn : 0.0);
            const CQuantityRecord q = doc.GetQuantities(doc.EvaluationIn(&block), n);
            const double ez = c.held ? az * c.dt * (1 + kNu) / (1 - kNu) : az * c.dt;
            const double heldStress = -kE * ax * c.dt / (1 - kNu);
            EXPECT_NEAR(q[14], c.dt, 1e-4);
            EXPECT_NEAR(q[9], c.held ? heldStress : 0, 1e-5 * kE * ax * 100);
            EXPECT_NEAR(q[10], c.held ? heldStress : 0, 1e-5 * kE * ax * 100);
            EXPECT_EQ(q[8], 0.0f);
            EXPECT_NEAR(q[20], ez, 1e-5 * az * 100) << phi;
            EXPECT_NEAR(doc.GetQuantity(doc.EvaluationIn(&block), 20, n), ez, 1e-5 * az * 100) << phi;
        }
    }
}
