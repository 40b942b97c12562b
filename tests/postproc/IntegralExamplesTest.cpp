// Integral quantities on solved problems against their closed forms (0.5 %
// unless stated): capacitance of the coaxial and the spherical capacitor
// from energy and from charge, the current and inductance of a round wire,
// the force and torque between two parallel wires by Maxwell stress and by
// Lorentz force (static and time-harmonic), the force across the wall of a
// thick cylinder under pressure and its radial lengthening, and the Joule
// heat of an eddy-current plate against the power flowing in through its
// faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

#include "SolvedExampleWorld.h"
#include "app/tools/ExampleModels.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/IntegralQuantities.h"
#include "postproc/core/IntegralValues.h"
#include "postproc/core/Picking.h"
#include "shell/ProblemFile.h"
#include "solvers/HarmonicDerivatives.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/StageFrame.h"
#include "solvers/StressDerivatives.h"

using namespace postproctest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps0 = 8.854187817e-12;
const CHitResult kNone{};

int Code(int id, int flags) { return (flags << 16) | id; }
// The codes of the quantities the tests ask for (as the calculator's tables hold them).
const int kCharge = Code(5, 0x0001), kStoredEnergy = Code(12, 0x0012), kPotentialDifference = Code(2, 0x0001);
const int kForce = Code(15, 0x0005), kTorque = Code(16, 0x0101), kMmf = Code(4, 0x0001);
const int kFieldEnergy = Code(13, 0x0012), kFluxLinkage = Code(17, 0x0012);
const int kVolume = Code(102, 0x0812), kArea = Code(103, 0x0A12);
const int kStressForce = Code(18, 0x000D), kLengthen = Code(20, 0x0005);
const int kHarmonicForce = Code(15, 0x040D), kHarmonicTorque = Code(16, 0x0509);
const int kLorentzForce = Code(23, 0x0416), kLorentzTorque = Code(24, 0x0512);
const int kJoule = Code(21, 0x0412), kPowerFlow = Code(22, 0x0401);
const int kTotalCurrent = Code(18, 0x0212), kHarmonicMmf = Code(4, 0x0201);

// A circle of two arcs, counter-clockwise unless `clockwise`.
void AddCircle(CContour& c, double x, double y, double r, bool clockwise = false)
{
    CContourPart* p = c.AddPart();
    const double s = clockwise ? -kPi : kPi;
    const float x0 = static_cast<float>(x + r), x1 = static_cast<float>(x - r), yc = static_cast<float>(y);
    p->AddLineOrArc(x0, yc, kNone, x1, yc, kNone, s);
    p->AddLineOrArc(x1, yc, kNone, x0, yc, kNone, s);
    c.Recalculate();
}

// A circle of four quarter arcs from angle 0, with the vertices the example
// models give their circles, counter-clockwise unless `clockwise`.
void AddQuarterArcs(CContour& c, double x, double y, double r, bool clockwise = false)
{
    CContourPart* p = c.AddPart();
    const auto at = [&](int k) {
        return CPointF(static_cast<float>(x + r * std::cos(kPi / 2 * k)), static_cast<float>(y + r * std::sin(kPi / 2 * k)));
    };
    for (int k = 0; k < 4; ++k) {
        const CPointF a = at(clockwise ? 4 - k : k), b = at(clockwise ? 3 - k : k + 1);
        p->AddLineOrArc(a.x, a.y, kNone, b.x, b.y, kNone, clockwise ? -kPi / 2 : kPi / 2);
    }
    c.Recalculate();
}

void AddPolygon(CContour& c, const std::vector<CPointF>& pts, bool closed = true)
{
    CContourPart* p = c.AddPart();
    const std::size_t n = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const CPointF a = pts[i], b = pts[(i + 1) % pts.size()];
        p->AddLineOrArc(a.x, a.y, kNone, b.x, b.y, kNone, 0);
    }
    c.Recalculate();
}

std::vector<CPointF> Square(double half, double x = 0, double y = 0)
{
    const float a = static_cast<float>(half), cx = static_cast<float>(x), cy = static_cast<float>(y);
    return {{cx - a, cy - a}, {cx + a, cy - a}, {cx + a, cy + a}, {cx - a, cy + a}};
}

// The two parallel wires: radius 5 mm, 1e6 A/m^2 each (78.54 A), at
// (0.01, -0.015) and (0.01, 0.015), in air inside A = 0 at a radius of 1 m.
constexpr double kWireX = 0.01, kWireY = 0.015, kWireA = 0.005, kWireJ = 1e6;

void TwoWires(const std::string& dir, bool harmonic)
{
    using namespace vmexamples;
    ModelBuilder m;
    m.Circle(0, 0, 1.0);
    m.Circle(kWireX, -kWireY, kWireA);
    m.Circle(kWireX, kWireY, kWireA);
    m.Spacing(0.06);
    m.SpacingOnCircle(kWireX, -kWireY, kWireA, 0.0004);
    m.SpacingOnCircle(kWireX, kWireY, kWireA, 0.0004);
    const int lower = m.Label("Lower"), upper = m.Label("Upper"), air = m.Label("Air"), far = m.Label("Far");
    m.LabelBlock(kWireX, -kWireY, lower);
    m.LabelBlock(kWireX, kWireY, upper);
    m.LabelBlock(0.5, 0, air);
    m.LabelCircle(0, 0, 1.0, far);
    const std::string name = harmonic ? "acwires" : "wires";
    m.MeshAndSave((std::filesystem::absolute(dir) / (name + ".mod")).string(), ClassPlaneParallel);
    if (harmonic) {
        CDataDoc data(ProblemHarmonic);
        CBlockPropsHE cu;
        cu.nux = cu.nuy = static_cast<float>(1 / ::kMu0);
        cu.source = static_cast<float>(kWireJ);
        PackBlockPropsHE(NewLabel(data, LabelBlock, "Lower"), cu);
        PackBlockPropsHE(NewLabel(data, LabelBlock, "Upper"), cu);
        CBlockPropsHE vacuum;
        vacuum.nux = vacuum.nuy = static_cast<float>(1 / ::kMu0);
        PackBlockPropsHE(NewLabel(data, LabelBlock, "Air"), vacuum);
        CEdgePropsHE zero;
        zero.mode = CEdgePropsHE::Potential;
        PackEdgePropsHE(NewLabel(data, LabelEdge, "Far"), zero);
        SaveProblem(dir, name, ProblemHarmonic, ClassPlaneParallel, data);
    } else {
        CDataDoc data(ProblemMagnetostatics);
        CBlockPropsMS cu;
        cu.nux = cu.nuy = static_cast<float>(1 / ::kMu0);
        cu.J = static_cast<float>(kWireJ);
        PackBlockPropsMS(NewLabel(data, LabelBlock, "Lower"), cu);
        PackBlockPropsMS(NewLabel(data, LabelBlock, "Upper"), cu);
        CBlockPropsMS vacuum;
        vacuum.nux = vacuum.nuy = static_cast<float>(1 / ::kMu0);
        PackBlockPropsMS(NewLabel(data, LabelBlock, "Air"), vacuum);
        Edge(data, "Far", CEdgeProps::Value, 0);
        SaveProblem(dir, name, ProblemMagnetostatics, ClassPlaneParallel, data);
    }
}

}  // namespace

class IntegralExamples : public SolvedExampleWorld {
protected:
    // The contour of a field window of the document (one per document here).
    CContour& ContourOf(ShowDoc& doc)
    {
        std::unique_ptr<CContour>& c = m_contours[&doc];
        if (!c) {
            c = std::make_unique<CContour>();
            c->SetEdgeCount(doc.EdgeCount());
        }
        return *c;
    }

    // The arc edges of the circle about the origin (its quarters, split at
    // auxiliary vertices) picked into a new part in turn from angle 0,
    // along side 1 when clockwise.
    void AddPickedCircle(ShowDoc& doc, double r, bool clockwise)
    {
        std::vector<std::pair<double, CResultEdge*>> arcs;
        for (int e = 0; e < doc.EdgeCount(); ++e) {
            CResultEdge* edge = doc.EdgeAt(e);
            const CResultVertex* v = edge->StartVertex();
            if (std::fabs(edge->radius - r) < 1e-6 && std::hypot(edge->cx, edge->cy) < 1e-6) {
                const double angle = std::atan2(v->y, v->x);
                arcs.emplace_back(angle < -1e-9 ? angle + 2 * kPi : angle, edge);
            }
        }
        std::sort(arcs.begin(), arcs.end());
        if (clockwise)
            std::reverse(arcs.begin(), arcs.end());
        CContourPart* p = ContourOf(doc).AddPart();
        for (const auto& arc : arcs)
            p->AddSegment()->SetFromEdgeSide(&arc.second->side[clockwise ? 1 : 0]);
        ContourOf(doc).Recalculate();
    }

    // The value record of the quantity over the document's field window's contour (no Internal Error).
    IntegralValue Value(ShowDoc& doc, int code)
    {
        const IntegralValue v = ComputeIntegralValue(doc, ContourOf(doc), code);
        EXPECT_FALSE(v.incomplete);
        return v;
    }
    double Real(ShowDoc& doc, int code) { return Value(doc, code).q[0]; }
    // The two components of a vector (scalar and stress families) from magnitude and angle.
    CPointD Vector(ShowDoc& doc, int code)
    {
        const IntegralValue v = Value(doc, code);
        return {v.q[0] * std::cos(v.q[1] / 57.29577951308232), v.q[0] * std::sin(v.q[1] / 57.29577951308232)};
    }

private:
    std::map<const ShowDoc*, std::unique_ptr<CContour>> m_contours;
};

#define EXPECT_REL(value, expected, rel) EXPECT_NEAR(value, expected, std::fabs(expected) * (rel))

TEST_F(IntegralExamples, CoaxCapacitanceFromEnergyAndFromChargeOnAnyContour)
{
    ShowDoc* doc = Example("coax");
    ASSERT_NE(doc, nullptr);
    const double a = 0.01, b = 0.04, V = 100;
    const double C = 2 * kPi * 2 * kEps0 / std::log(b / a);   // 80.26 pF/m
    ASSERT_NEAR(C, 80.26e-12, 0.01e-12);
    CContour& contour = ContourOf(*doc);

    // Energy over the whole dielectric (a square round everything).
    contour.Clear();
    AddPolygon(contour, Square(0.05));
    EXPECT_REL(2 * Real(*doc, kStoredEnergy) / (V * V), C, 0.005);
    // ... and over the picked dielectric block.
    contour.Clear();
    CResultBlock* dielectric = PickBlockAtPoint(*doc, 0.025f, 0.0f);
    ASSERT_NE(dielectric, nullptr);
    contour.AddBlockBoundary(*doc, dielectric);
    contour.Recalculate();
    EXPECT_REL(2 * Real(*doc, kStoredEnergy) / (V * V), C, 0.005);
    EXPECT_REL(Real(*doc, kArea), kPi * (b * b - a * a), 0.002);

    // The charge on the inner conductor on closed contours of several shapes.
    struct Shape {
        const char* name;
        std::function<void(CContour&)> make;
        double sign;
    } shapes[] = {
        {"circle", [](CContour& c) { AddCircle(c, 0, 0, 0.02); }, 1},
        {"square", [](CContour& c) { AddPolygon(c, Square(0.025)); }, 1},
        {"off-centre polygon", [](CContour& c) {
             AddPolygon(c, {{-0.015f, -0.012f}, {0.03f, -0.02f}, {0.02f, 0.0f}, {0.025f, 0.025f}, {-0.02f, 0.02f}});
         }, 1},
        {"clockwise circle", [](CContour& c) { AddCircle(c, 0, 0, 0.02, true); }, -1},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        contour.Clear();
        s.make(contour);
        EXPECT_REL(Real(*doc, kCharge) / V, s.sign * C, 0.005);
    }
    // No charge inside a contour beside the conductor.
    contour.Clear();
    AddCircle(contour, 0.025, 0, 0.01);
    EXPECT_NEAR(Real(*doc, kCharge), 0, 0.002 * C * V);

    // 100 V between the conductors along any path.
    const std::vector<std::vector<CPointF>> paths = {
        {{0.01f, 0.0f}, {0.04f, 0.0f}},
        {{0.0f, 0.01f}, {0.02f, 0.03f}, {-0.01f, 0.035f}, {0.0f, 0.04f}},
    };
    for (const auto& p : paths) {
        contour.Clear();
        AddPolygon(contour, p, false);
        EXPECT_NEAR(Real(*doc, kPotentialDifference), V, 0.005 * V);
    }
}

TEST_F(IntegralExamples, WireCurrentAndInductance)
{
    ShowDoc* doc = Example("wire", 0.5);
    ASSERT_NE(doc, nullptr);
    const double a = 0.005, R = 0.1;
    const double L = kMu0 / (8 * kPi) + kMu0 / (2 * kPi) * std::log(R / a);
    CContour& contour = ContourOf(*doc);
    // The current of the meshed wire (its polygon is a little smaller than the circle).
    contour.AddBlockBoundary(*doc, PickBlockAtPoint(*doc, 0.0f, 0.0f));
    contour.Recalculate();
    EXPECT_REL(Real(*doc, kArea), kPi * a * a, 0.002);
    EXPECT_REL(Real(*doc, kVolume), kPi * a * a, 0.002);   // per metre of depth
    const double I = 1e6 * Real(*doc, kArea);
    EXPECT_NEAR(I, 78.54, 0.2);

    struct Case {
        const char* name;
        std::function<void(CContour&)> make;
        double current;
    } cases[] = {
        {"circle round the wire", [](CContour& c) { AddCircle(c, 0, 0, 0.02); }, I},
        {"square round the wire", [](CContour& c) { AddPolygon(c, Square(0.03, 0.01, -0.005)); }, I},
        {"circle beside the wire", [](CContour& c) { AddCircle(c, 0.04, 0.01, 0.02); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contour.Clear();
        c.make(contour);
        EXPECT_NEAR(Real(*doc, kMmf), c.current, 0.005 * I);
    }

    // Inductance from the energy of the whole field and from the flux linkage over the wire.
    contour.Clear();
    AddPolygon(contour, Square(0.15));
    EXPECT_REL(2 * Real(*doc, kFieldEnergy) / (I * I), L, 0.005);
    contour.Clear();
    contour.AddBlockBoundary(*doc, PickBlockAtPoint(*doc, 0.0f, 0.0f));
    contour.Recalculate();
    EXPECT_REL(Real(*doc, kFluxLinkage) / I, L, 0.005);
}

TEST_F(IntegralExamples, EnteredArcsOnCurvedModelEdgesSampleTheEdge)
{
    // Quarter arcs entered on the circles of the models run along the arc
    // edges: they are sampled at the edges' nodes in the block the walk
    // prefers (the one ahead on the right when it has results), exactly as
    // the picked edges are.  The field at nodes on a boundary is recovered
    // from one side, so the closed forms hold to 3 % there.
    const double kBoundary = 0.03;
    const double kLengthTolerance = 0.002;   // the nodes' polygon is a little shorter than the circle
    const auto expectLikePickedEdges = [this](ShowDoc& doc, int code, double r, bool clockwise) {
        const double entered = Real(doc, code);
        ContourOf(doc).Clear();
        AddPickedCircle(doc, r, clockwise);
        EXPECT_REL(entered, Real(doc, code), 1e-6);
        return entered;
    };
    ShowDoc* coax = Example("coax");
    ASSERT_NE(coax, nullptr);
    const double a = 0.01, b = 0.04, V = 100;
    const double C = 2 * kPi * 2 * kEps0 / std::log(b / a);
    struct Case {
        const char* name;
        double r;
        bool clockwise;
        double charge;
    } cases[] = {
        {"outer electrode", b, false, C * V},
        {"outer electrode, clockwise", b, true, -C * V},
        {"inner electrode", a, false, C * V},   // the conductor inside has no results
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContourOf(*coax).Clear();
        AddQuarterArcs(ContourOf(*coax), 0, 0, c.r, c.clockwise);
        EXPECT_REL(Real(*coax, Code(100, 0x0A01)), 2 * kPi * c.r, kLengthTolerance);
        EXPECT_REL(expectLikePickedEdges(*coax, kCharge, c.r, c.clockwise), c.charge, kBoundary);
    }

    // Ampere round the outer boundary of the wire example (air inside, nothing outside).
    ShowDoc* wire = Example("wire", 0.5);
    ASSERT_NE(wire, nullptr);
    ContourOf(*wire).AddBlockBoundary(*wire, PickBlockAtPoint(*wire, 0.0f, 0.0f));
    ContourOf(*wire).Recalculate();
    const double I = 1e6 * Real(*wire, kArea);
    ContourOf(*wire).Clear();
    AddQuarterArcs(ContourOf(*wire), 0, 0, 0.1);
    EXPECT_REL(Real(*wire, Code(100, 0x0A01)), 2 * kPi * 0.1, kLengthTolerance);
    EXPECT_REL(expectLikePickedEdges(*wire, kMmf, 0.1, false), I, kBoundary);
}

TEST_F(IntegralExamples, ForceAndTorqueBetweenParallelWires)
{
    // Static: Maxwell force and torque (counter-clockwise positive) on a circle round the upper wire.
    TwoWires(Folder(), false);
    ShowDoc* doc = Solve("wires");
    ASSERT_NE(doc, nullptr);
    CContour& contour = ContourOf(*doc);
    // The currents of the meshed wires.
    contour.AddBlockBoundary(*doc, PickBlockAtPoint(*doc, kWireX, kWireY));
    contour.Recalculate();
    const double I = kWireJ * Real(*doc, kArea), d = 2 * kWireY;
    EXPECT_REL(I, kWireJ * kPi * kWireA * kWireA, 0.002);
    const double F = kMu0 * I * I / (2 * kPi * d);   // attraction
    contour.Clear();
    AddCircle(contour, kWireX, kWireY, 0.01);
    const CPointD f = Vector(*doc, kForce);
    EXPECT_NEAR(f.x, 0, 0.005 * F);
    EXPECT_REL(f.y, -F, 0.005);
    EXPECT_REL(Real(*doc, kTorque), kWireX * -F, 0.005);   // M = x fy - y fx

    // Time-harmonic, in phase: time averages are half, by Maxwell stress and by Lorentz force alike.
    TwoWires(Folder(), true);
    ShowDoc* ac = Solve("acwires");
    ASSERT_NE(ac, nullptr);
    CContour& c2 = ContourOf(*ac);
    AddCircle(c2, kWireX, kWireY, 0.01);
    for (int code : {kHarmonicForce, kLorentzForce}) {
        SCOPED_TRACE(code == kLorentzForce ? "Lorentz" : "Maxwell");
        const IntegralValue v = Value(*ac, code);
        EXPECT_REL(v.q[0], F / 2, 0.005);
        EXPECT_NEAR(v.q[1], -90, 0.3);   // downwards
        EXPECT_REL(v.q[2], F / 2, 0.005);   // in phase: it oscillates as much
    }
    // The Lorentz torque sums the wire's own pinch forces too (four times the
    // force between the wires, cancelling only up to the mesh's error): 1 %.
    EXPECT_REL(Value(*ac, kHarmonicTorque).q[1], kWireX * -F / 2, 0.005);
    EXPECT_REL(Value(*ac, kLorentzTorque).q[1], kWireX * -F / 2, 0.01);
}

TEST_F(IntegralExamples, SphereCapacitorAndVolumesOfRevolution)
{
    ShowDoc* doc = Example("axicoil");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->IsAxisymmetric(), 1);
    const double a = 0.01, b = 0.04, V = 100;
    const double C = 4 * kPi * kEps0 / (1 / a - 1 / b);
    CContour& contour = ContourOf(*doc);
    contour.AddBlockBoundary(*doc, PickBlockAtPoint(*doc, 0.0f, 0.025f));
    contour.Recalculate();
    EXPECT_REL(2 * Real(*doc, kStoredEnergy) / (V * V), C, 0.005);
    // The picked half annulus turns into the spherical shell: 2 pi A r_c.
    EXPECT_REL(Real(*doc, kVolume), 4.0 / 3 * kPi * (b * b * b - a * a * a), 0.003);
    EXPECT_REL(Real(*doc, kArea), kPi / 2 * (b * b - a * a), 0.002);
    // Charge on the inner sphere on a half circle round it in the (z, r) plane.
    contour.Clear();
    CContourPart* p = contour.AddPart();
    p->AddLineOrArc(0.02f, 0.0f, kNone, -0.02f, 0.0f, kNone, kPi);
    contour.Recalculate();
    EXPECT_REL(Real(*doc, kCharge) / V, C, 0.005);
}

TEST_F(IntegralExamples, SolenoidInsideTheBuildersHalfCircleHasItsFieldAndItsAmpereTurns)
{
    // An axisymmetric magnetostatic solenoid (z along x, r along y): a coil
    // of 1000 ampere-turns, z in [-2, 2] cm, r in [1, 1.5] cm, inside
    // A = 0 on a half circle of radius 0.3 m drawn by the example builder's
    // Arc from 0 to 180 degrees, whose end lies a hair off the axis
    // (r = 0.3 sin 180 degrees = 4e-17 m): the axis edge is found all the
    // same.  At the centre B = mu0 J b ln((a2 + sqrt(a2^2 + b^2)) / (a1 +
    // sqrt(a1^2 + b^2))) (the far boundary changes it by 1e-4), nearly
    // uniform near the axis; H round the coil gives its ampere-turns.
    // Before the axis was found within the model's tolerance, the axis nodes
    // stayed free and A = r A / r was divided by 1e-17.
    using namespace vmexamples;
    const double a1 = 0.01, a2 = 0.015, b = 0.02, R = 0.3, NI = 1000;
    const double J = NI / (2 * b * (a2 - a1));
    ModelBuilder m;
    m.Arc(0, 0, R, 0, ::kPi);
    m.Line(-R, 0, 0, 0);   // from the arc's end, a hair off the axis
    m.Line(0, 0, R, 0);
    m.Line(-b, a1, b, a1);
    m.Line(b, a1, b, a2);
    m.Line(b, a2, -b, a2);
    m.Line(-b, a2, -b, a1);
    m.Spacing(0.03);
    m.SpacingAt(0, 0, 0.002);
    for (double z : {-b, b})
        for (double r : {a1, a2})
            m.SpacingAt(z, r, 0.001);
    const int coil = m.Label("Coil"), air = m.Label("Air"), far = m.Label("Far");
    m.LabelBlock(0, (a1 + a2) / 2, coil);
    m.LabelBlock(0, 0.1, air);
    m.LabelEdge(R * std::cos(::kPi / 4), R * std::sin(::kPi / 4), far);
    m.LabelEdge(R * std::cos(3 * ::kPi / 4), R * std::sin(3 * ::kPi / 4), far);
    m.MeshAndSave((std::filesystem::absolute(Folder()) / "solenoid.mod").string(), ClassAxisymmetric);
    CDataDoc data(ProblemMagnetostatics);
    CBlockPropsMS cu;
    cu.nux = cu.nuy = static_cast<float>(1 / ::kMu0);
    cu.J = static_cast<float>(J);
    PackBlockPropsMS(NewLabel(data, LabelBlock, "Coil"), cu);
    CBlockPropsMS vacuum;
    vacuum.nux = vacuum.nuy = static_cast<float>(1 / ::kMu0);
    PackBlockPropsMS(NewLabel(data, LabelBlock, "Air"), vacuum);
    Edge(data, "Far", CEdgeProps::Value, 0);
    SaveProblem(Folder(), "solenoid", ProblemMagnetostatics, ClassAxisymmetric, data);

    ShowDoc* doc = Solve("solenoid");
    ASSERT_NE(doc, nullptr);
    const double B0 = ::kMu0 * J * b * std::log((a2 + std::hypot(a2, b)) / (a1 + std::hypot(a1, b)));
    for (double r : {0.0, 0.001, 0.004}) {
        CQuantityRecord q{};
        ASSERT_TRUE(doc->GetValuesAt(q, 0.0, r));
        EXPECT_REL(q[2], B0, r == 0.0 ? 0.005 : 0.01) << "B_z at r = " << r;
        EXPECT_NEAR(q[3], 0.0, 0.01 * B0) << "B_r at r = " << r;
    }
    CContour& contour = ContourOf(*doc);
    AddPolygon(contour, {{-0.03f, 0.005f}, {0.03f, 0.005f}, {0.03f, 0.02f}, {-0.03f, 0.02f}});
    EXPECT_REL(Real(*doc, kMmf), NI, 0.005);   // counter-clockwise round the coil
}

TEST_F(IntegralExamples, ThickCylinderForceAcrossTheWallAndLengthening)
{
    ShowDoc* doc = Example("cylinder");
    ASSERT_NE(doc, nullptr);
    const double a = 0.05, b = 0.1, p = 1e8, e = 2e11, nu = 0.3;
    const auto ur = [&](double r) { return (1 + nu) * p * a * a * ((1 - 2 * nu) * r + b * b / r) / (e * (b * b - a * a)); };
    CContour& contour = ContourOf(*doc);
    const double c = std::cos(kPi / 4);
    AddPolygon(contour, {{static_cast<float>(a * c), static_cast<float>(a * c)}, {static_cast<float>(b * c), static_cast<float>(b * c)}}, false);
    // The hoop stress across the wall balances the pressure on the bore: p a.
    const IntegralValue force = Value(*doc, kStressForce);
    EXPECT_REL(force.q[0], p * a, 0.005);
    EXPECT_NEAR(force.q[1], -45, 0.5);   // normal to the right of the line, pulling the other side
    // Radial lengthening along the line: u(b) - u(a).
    const IntegralValue lengthen = Value(*doc, kLengthen);
    EXPECT_REL(lengthen.q[0], ur(a) - ur(b), 0.01);
}

TEST_F(IntegralExamples, EddyCurrentPlateJouleHeatEqualsThePowerFlowingIn)
{
    ShowDoc* doc = Example("acplate");
    ASSERT_NE(doc, nullptr);
    const double t = 0.01, h = 0.02, H0 = 1000, sigma = 3.5e7, w = 2 * kPi * 50;
    const double delta = std::sqrt(2 / (w * kMu0 * sigma)), u = t / delta;
    const double perHeight = H0 * H0 / (sigma * delta) * (std::sinh(u) - std::sin(u)) / (std::cosh(u) + std::cos(u));
    CContour& contour = ContourOf(*doc);
    // Along the plate's boundary.
    AddPolygon(contour, {{0.0f, 0.0f}, {0.01f, 0.0f}, {0.01f, 0.02f}, {0.0f, 0.02f}});
    const double joule = Value(*doc, kJoule).q[1];
    EXPECT_REL(joule, perHeight * h, 0.01);
    // Poynting: what flows in through the faces is turned into heat.
    EXPECT_REL(-Value(*doc, kPowerFlow).q[1], joule, 0.01);
    // Ampere: the plate's total current is the magnetomotive force round it.
    const IntegralValue current = Value(*doc, kTotalCurrent), mmf = Value(*doc, kHarmonicMmf);
    EXPECT_NEAR(current.q[0], mmf.q[0], 0.005 * H0 * h + 1e-6);
}
