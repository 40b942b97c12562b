// The example problems of the program, built through its own engine: the
// model (vertices, straight and arc edges, labels), its mesh (the program's
// mesher, every vertex with a user spacing), the property data file and the
// problem file.  vmakeexamples writes them to examples/; the solver tests
// build them at several mesh sizes for the analytic comparisons.
//
//   coax.pbm      plane coaxial capacitor (electrostatics): conductors of
//                 radii a = 1 cm and b = 4 cm at 100 V and 0 V, a dielectric
//                 of relative permittivity 2 between them.  Potential
//                 100 ln(b/r)/ln(b/a); capacitance 2 pi eps / ln(b/a).
//   wire.pbm      round copper wire of radius 5 mm carrying 1e6 A/m^2 in air
//                 (magnetostatics), A = 0 on a circle of radius 10 cm.
//                 B = mu0 J r / 2 inside, mu0 J a^2 / (2 r) outside.
//   wall.pbm      composite wall (heat transfer): 20 cm of brick and 10 cm of
//                 insulation, air at 20 C inside and -10 C outside with
//                 convection; adiabatic top and bottom.
//   resistor.pbm  a 10 mm x 2 mm strip of carbon film (current flow), 10 V
//                 across its ends.
//   axicoil.pbm   axisymmetric: a spherical shell capacitor drawn in the
//                 (z, r) half plane (electrostatics), radii 1 cm and 4 cm.
//                 Potential 100 (1/r - 1/b)/(1/a - 1/b), r the distance from
//                 the centre.
//   cylinder.pbm  thick steel cylinder under internal pressure (stress, plane
//                 strain): radii a = 5 cm and b = 10 cm, p = 100 MPa at the
//                 bore, one quarter with symmetry edges (x = 0: ux = 0; y = 0:
//                 uy = 0).  Lame: u_r = (1 + nu) p a^2 ((1 - 2 nu) r + b^2/r)
//                 / (E (b^2 - a^2)), hoop stress p (b^2 + a^2)/(b^2 - a^2) at a.
//   acwire.pbm    round copper wire of radius 5 mm in air carrying a total
//                 current of 100 A at 50 Hz (time-harmonic), A = 0 on a
//                 circle of radius 5 cm.  J(r) = I k J0(k r)/(2 pi a J1(k a)),
//                 k = (1 - j)/delta; R_ac/R_dc = Re[(k a/2) J0(k a)/J1(k a)].
//   pipeheat.pbm, pipestress.pbm   a thick pipe heated from inside and its
//                 thermal stress (HeatedPipe, LinkedExamples.h).
//   platefield.pbm, platepull.pbm  a capacitor plate pulled by its field
//                 (CapacitorPlate, LinkedExamples.h).
//   acplate.pbm   a 10 mm thick aluminium plate in a tangential AC
//                 field of 1000 A/m at 50 Hz on both faces (time-harmonic);
//                 loss per face height (H0^2/(sigma delta)) (sinh u - sin u)
//                 / (cosh u + cos u), u = thickness/delta.
//   holeplate.pbm steel plate with a round hole of radius 1 cm in tension
//                 (stress, plane stress): one quarter of a 40 cm square,
//                 10 MPa on its far edge.  At the side of the hole the stress
//                 is three times the tension (Kirsch).
//   sleeve.pbm    a round copper wire (radius 5 mm, 2000 A) in an iron sleeve
//                 (radii 1 cm and 2 cm) in air, A = 0 at a radius of 5 cm
//                 (magnetostatics, nonlinear): the iron's B-H curve is given
//                 by points.  H = I / (2 pi r) in the sleeve, so B there is
//                 the curve's B at that H.
//   fin.pbm       an aluminium fin 5 cm long and 4 mm thick held at 600 K at
//                 its root, convecting (10 W/K m^2) and radiating (emissivity
//                 0.8) to 300 K surroundings (heat transfer, nonlinear).
//
// SleeveProblem builds the sleeve with any B-H curve; the solver tests and
// the benchmark use the curve H = h1 B + h3 B^3 (one cubic piece, exact):
// sleevecubic.pbm, made only when asked for by name.
//
// A spacing factor scales every mesh spacing: 0.5 gives about four times the
// nodes.  Failures throw the program's errors (fw::TextError and the
// framework's file errors).
#pragma once

#include "app/tools/ExampleBuilder.h"
#include "app/tools/LinkedExamples.h"

namespace vmexamples {

// --- the examples ---

inline void Coax(const std::string& dir, double f)
{
    const double a = 0.01, b = 0.04;
    ModelBuilder m;
    m.Circle(0, 0, b);
    m.Circle(0, 0, a);
    m.Spacing(0.002 * f);
    m.SpacingOnCircle(0, 0, a, 0.0008 * f);
    const int dielectric = m.Label("Dielectric"), inner = m.Label("Inner"), outer = m.Label("Outer");
    m.LabelBlock(0.5 * (a + b), 0, dielectric);
    m.LabelCircle(0, 0, a, inner);
    m.LabelCircle(0, 0, b, outer);
    m.MeshAndSave((std::filesystem::absolute(dir) / "coax.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemElectrostatics);
    CBlockPropsES d;
    d.ex = d.ey = static_cast<float>(2 * kEps0);
    PackBlockPropsES(NewLabel(data, LabelBlock, "Dielectric"), d);
    Edge(data, "Inner", CEdgeProps::Value, 100);
    Edge(data, "Outer", CEdgeProps::Value, 0);
    SaveProblem(dir, "coax", ProblemElectrostatics, ClassPlaneParallel, data);
}

inline void Wire(const std::string& dir, double f)
{
    const double a = 0.005, r = 0.1;
    ModelBuilder m;
    m.Circle(0, 0, r);
    m.Circle(0, 0, a);
    m.Spacing(0.008 * f);
    m.SpacingOnCircle(0, 0, a, 0.0008 * f);
    const int copper = m.Label("Copper"), air = m.Label("Air"), far = m.Label("Far");
    m.LabelBlock(0, 0, copper);
    m.LabelBlock(0.5 * (a + r), 0, air);
    m.LabelCircle(0, 0, r, far);
    m.MeshAndSave((std::filesystem::absolute(dir) / "wire.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemMagnetostatics);
    CBlockPropsMS cu;
    cu.nux = cu.nuy = static_cast<float>(1 / kMu0);
    cu.J = 1e6f;
    PackBlockPropsMS(NewLabel(data, LabelBlock, "Copper"), cu);
    CBlockPropsMS vacuum;
    vacuum.nux = vacuum.nuy = static_cast<float>(1 / kMu0);
    PackBlockPropsMS(NewLabel(data, LabelBlock, "Air"), vacuum);
    Edge(data, "Far", CEdgeProps::Value, 0);
    SaveProblem(dir, "wire", ProblemMagnetostatics, ClassPlaneParallel, data);
}

inline void Wall(const std::string& dir, double f)
{
    ModelBuilder m;
    m.Line(0, 0, 0.2, 0);
    m.Line(0.2, 0, 0.3, 0);
    m.Line(0.3, 0, 0.3, 0.5);
    m.Line(0.3, 0.5, 0.2, 0.5);
    m.Line(0.2, 0.5, 0, 0.5);
    m.Line(0, 0.5, 0, 0);
    m.Line(0.2, 0, 0.2, 0.5);
    m.Spacing(0.02 * f);
    const int brick = m.Label("Brick"), insulation = m.Label("Insulation");
    const int inside = m.Label("Inside"), outside = m.Label("Outside");
    m.LabelBlock(0.1, 0.25, brick);
    m.LabelBlock(0.25, 0.25, insulation);
    m.LabelEdge(0, 0.25, inside);
    m.LabelEdge(0.3, 0.25, outside);
    m.MeshAndSave((std::filesystem::absolute(dir) / "wall.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemHeatTransfer);
    CBlockPropsHT b;
    b.lx = b.ly = 0.7f;
    PackBlockPropsHT(NewLabel(data, LabelBlock, "Brick"), b);
    CBlockPropsHT i;
    i.lx = i.ly = 0.04f;
    PackBlockPropsHT(NewLabel(data, LabelBlock, "Insulation"), i);
    CEdgePropsHT in;
    in.mode = CEdgePropsHT::Flux;
    in.flags = CEdgePropsHT::HasConvection;
    in.Tc = 293.15f;
    in.alpha = 8;
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Inside"), in);
    CEdgePropsHT out = in;
    out.Tc = 263.15f;
    out.alpha = 23;
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Outside"), out);
    SaveProblem(dir, "wall", ProblemHeatTransfer, ClassPlaneParallel, data);
}

inline void Resistor(const std::string& dir, double f)
{
    ModelBuilder m;
    m.Line(0, 0, 0.01, 0);
    m.Line(0.01, 0, 0.01, 0.002);
    m.Line(0.01, 0.002, 0, 0.002);
    m.Line(0, 0.002, 0, 0);
    m.Spacing(0.0002 * f);
    const int film = m.Label("Carbon"), plus = m.Label("Plus"), minus = m.Label("Minus");
    m.LabelBlock(0.005, 0.001, film);
    m.LabelEdge(0, 0.001, plus);
    m.LabelEdge(0.01, 0.001, minus);
    m.MeshAndSave((std::filesystem::absolute(dir) / "resistor.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemCurrentFlow);
    CBlockPropsCF c;
    c.sx = c.sy = 2.9e4f;
    PackBlockPropsCF(NewLabel(data, LabelBlock, "Carbon"), c);
    Edge(data, "Plus", CEdgeProps::Value, 10);
    Edge(data, "Minus", CEdgeProps::Value, 0);
    SaveProblem(dir, "resistor", ProblemCurrentFlow, ClassPlaneParallel, data);
}

inline void SphereCapacitor(const std::string& dir, double f)
{
    // The half annulus 0 <= angle <= pi in the (z, r) plane, r >= 0; the two
    // axis segments close it.
    const double a = 0.01, b = 0.04;
    ModelBuilder m;
    m.Arc(0, 0, b, 0, kPi);
    m.Arc(0, 0, a, 0, kPi);
    m.Line(a, 0, b, 0);
    m.Line(-b, 0, -a, 0);
    m.Spacing(0.002 * f);
    m.SpacingAt(a, 0, 0.0008 * f);
    m.SpacingAt(0, a, 0.0008 * f);
    m.SpacingAt(-a, 0, 0.0008 * f);
    const int dielectric = m.Label("Dielectric"), inner = m.Label("Inner"), outer = m.Label("Outer");
    m.LabelBlock(0, 0.5 * (a + b), dielectric);
    for (double t : {kPi / 4, 3 * kPi / 4}) {
        m.LabelEdge(a * std::cos(t), a * std::sin(t), inner);
        m.LabelEdge(b * std::cos(t), b * std::sin(t), outer);
    }
    m.MeshAndSave((std::filesystem::absolute(dir) / "axicoil.mod").string(), ClassAxisymmetric);

    CDataDoc data(ProblemElectrostatics);
    CBlockPropsES d;
    d.ex = d.ey = static_cast<float>(kEps0);
    PackBlockPropsES(NewLabel(data, LabelBlock, "Dielectric"), d);
    Edge(data, "Inner", CEdgeProps::Value, 100);
    Edge(data, "Outer", CEdgeProps::Value, 0);
    SaveProblem(dir, "axicoil", ProblemElectrostatics, ClassAxisymmetric, data);
}

// The wire in the sleeve: geometry (metres), current (amperes).
struct SleeveGeometry {
    double a = 0.005, r1 = 0.01, r2 = 0.02, r = 0.05;
    double current = 2000;
};

// The cubic H = h1 B + h3 B^3 as a curve item payload of one piece (the
// spline form of a curve holds it exactly: every argument beyond the first
// point takes the last piece's cubic).
inline std::vector<std::uint8_t> CubicCurvePayload(float h1, float h3)
{
    std::vector<std::uint8_t> out(kCurveHeaderBytes + kCurvePointBytes, 0);
    StoreU16(out.data(), 1);
    const float view[4] = {0, 0, 2, h1 * 2 + h3 * 8};
    for (int i = 0; i < 4; ++i)
        StoreF32(out.data() + 2 + 4 * i, view[i]);
    const float point[5] = {0, 0, h1, 0, h3};
    for (int i = 0; i < 5; ++i)
        StoreF32(out.data() + kCurveHeaderBytes + 4 * i, point[i]);
    return out;
}

// The iron's points: flux density (T) against field strength (A/m).
inline CMaterialCurve IronCurve()
{
    CMaterialCurve c;
    const double points[][2] = {{0, 0},       {0.5, 120},    {1.0, 220},     {1.3, 420},    {1.5, 1000},
                                {1.6, 2200},  {1.7, 4800},   {1.8, 10000},   {2.0, 30000},  {2.2, 100000}};
    for (const auto& p : points)
        c.SetPoint(p[0], p[1]);
    return c;
}

// `name`.pbm: the sleeve; `cubic` false for the iron's points, else the
// curve H = h1 B + h3 B^3.
inline void SleeveProblem(const std::string& dir, const std::string& name, double f, const SleeveGeometry& g,
                          bool cubic, float h1 = 0, float h3 = 0)
{
    ModelBuilder m;
    m.Circle(0, 0, g.r);
    m.Circle(0, 0, g.r2);
    m.Circle(0, 0, g.r1);
    m.Circle(0, 0, g.a);
    m.Spacing(0.002 * f);
    m.SpacingOnCircle(0, 0, g.a, 0.0005 * f);
    m.SpacingOnCircle(0, 0, g.r1, 0.0007 * f);
    m.SpacingOnCircle(0, 0, g.r2, 0.001 * f);
    const int copper = m.Label("Copper"), iron = m.Label("Iron"), air = m.Label("Air"), far = m.Label("Far");
    m.LabelBlock(0, 0, copper);
    m.LabelBlock(0.5 * (g.a + g.r1), 0, air);
    m.LabelBlock(0.5 * (g.r1 + g.r2), 0, iron);
    m.LabelBlock(0.5 * (g.r2 + g.r), 0, air);
    m.LabelCircle(0, 0, g.r, far);
    m.MeshAndSave((std::filesystem::absolute(dir) / (name + ".mod")).string(), ClassPlaneParallel);

    CDataDoc data(ProblemMagnetostatics);
    CBlockPropsMS cu;
    cu.nux = cu.nuy = static_cast<float>(1 / kMu0);
    cu.J = static_cast<float>(g.current / (kPi * g.a * g.a));
    PackBlockPropsMS(NewLabel(data, LabelBlock, "Copper"), cu);
    CBlockPropsMS vacuum;
    vacuum.nux = vacuum.nuy = static_cast<float>(1 / kMu0);
    PackBlockPropsMS(NewLabel(data, LabelBlock, "Air"), vacuum);
    CLabelItem& ironLabel = NewLabel(data, LabelBlock, "Iron");
    if (cubic) {
        const std::vector<std::uint8_t> payload = CubicCurvePayload(h1, h3);
        ironLabel.AppendPropertyItem(payload.data(), kCodeCurveItem | kTagMaterial, payload.size());
    } else {
        CBlockPropsMS steel;
        steel.nonlinear = 1;
        steel.curve = IronCurve();
        PackBlockPropsMS(ironLabel, steel);
    }
    Edge(data, "Far", CEdgeProps::Value, 0);
    SaveProblem(dir, name, ProblemMagnetostatics, ClassPlaneParallel, data, FlagNonlinear);
}

inline void Sleeve(const std::string& dir, double f) { SleeveProblem(dir, "sleeve", f, SleeveGeometry{}, false); }

// The benchmark's and the tests' curve: h1 = 1 / (1000 mu0), h3 = 5000.
constexpr float kSleeveH1 = static_cast<float>(1 / (1000 * kMu0));
constexpr float kSleeveH3 = 5000;
inline void SleeveCubic(const std::string& dir, double f)
{
    SleeveProblem(dir, "sleevecubic", f, SleeveGeometry{}, true, kSleeveH1, kSleeveH3);
}

inline void Fin(const std::string& dir, double f)
{
    const double length = 0.05, thickness = 0.004;
    ModelBuilder m;
    m.Line(0, 0, length, 0);
    m.Line(length, 0, length, thickness);
    m.Line(length, thickness, 0, thickness);
    m.Line(0, thickness, 0, 0);
    m.Spacing(0.0005 * f);
    const int aluminium = m.Label("Aluminium"), root = m.Label("Root"), surface = m.Label("Surface");
    m.LabelBlock(0.5 * length, 0.5 * thickness, aluminium);
    m.LabelEdge(0, 0.5 * thickness, root);
    m.LabelEdge(0.5 * length, 0, surface);
    m.LabelEdge(length, 0.5 * thickness, surface);
    m.LabelEdge(0.5 * length, thickness, surface);
    m.MeshAndSave((std::filesystem::absolute(dir) / "fin.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemHeatTransfer);
    CBlockPropsHT al;
    al.lx = al.ly = 200;
    PackBlockPropsHT(NewLabel(data, LabelBlock, "Aluminium"), al);
    CEdgePropsHT base;
    base.mode = CEdgePropsHT::Temperature;
    base.T0 = 600;
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Root"), base);
    CEdgePropsHT s;
    s.mode = CEdgePropsHT::Flux;
    s.flags = CEdgePropsHT::HasConvection | CEdgePropsHT::HasRadiation;
    s.Tc = 300;
    s.alpha = 10;
    s.Tr = 300;
    s.betaK = static_cast<float>(0.8 * 5.6703e-8);
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Surface"), s);
    SaveProblem(dir, "fin", ProblemHeatTransfer, ClassPlaneParallel, data, FlagNonlinear);
}

inline void Cylinder(const std::string& dir, double f)
{
    const double a = 0.05, b = 0.1;
    ModelBuilder m;
    m.Arc(0, 0, b, 0, kPi / 2);
    m.Arc(0, 0, a, 0, kPi / 2);
    m.Line(a, 0, b, 0);
    m.Line(0, b, 0, a);
    m.Spacing(0.004 * f);
    m.SpacingAt(a, 0, 0.001 * f);
    m.SpacingAt(0, a, 0.001 * f);
    const int steel = m.Label("Steel"), bore = m.Label("Bore"), symX = m.Label("SymX"), symY = m.Label("SymY");
    m.LabelBlock(0.75 * a * std::cos(kPi / 4) + 0.25 * b * std::cos(kPi / 4), 0.75 * a * std::sin(kPi / 4) + 0.25 * b * std::sin(kPi / 4), steel);
    m.LabelEdge(a * std::cos(kPi / 4), a * std::sin(kPi / 4), bore);
    m.LabelEdge(0, 0.5 * (a + b), symX);
    m.LabelEdge(0.5 * (a + b), 0, symY);
    m.MeshAndSave((std::filesystem::absolute(dir) / "cylinder.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemStress);
    PackBlockPropsSA(NewLabel(data, LabelBlock, "Steel"), Steel());
    CEdgePropsSA p;
    p.pressure[0] = 1e8f;
    PackEdgePropsSA(NewLabel(data, LabelEdge, "Bore"), p);
    SymmetryLabels(data);
    SaveProblem(dir, "cylinder", ProblemStress, ClassPlaneParallel, data, FlagPlaneStrain);
}

inline void HolePlate(const std::string& dir, double f)
{
    const double a = 0.01, w = 0.2;
    ModelBuilder m;
    m.Arc(0, 0, a, 0, kPi / 2);
    m.Line(a, 0, w, 0);
    m.Line(w, 0, w, w);
    m.Line(w, w, 0, w);
    m.Line(0, w, 0, a);
    m.Spacing(0.02 * f);
    m.SpacingAt(a, 0, 0.0008 * f);
    m.SpacingAt(0, a, 0.0004 * f);
    const int steel = m.Label("Steel"), pull = m.Label("Pull"), symX = m.Label("SymX"), symY = m.Label("SymY");
    m.LabelBlock(0.5 * w, 0.5 * w, steel);
    m.LabelEdge(w, 0.5 * w, pull);
    m.LabelEdge(0, 0.5 * (a + w), symX);
    m.LabelEdge(0.5 * (a + w), 0, symY);
    m.MeshAndSave((std::filesystem::absolute(dir) / "holeplate.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemStress);
    PackBlockPropsSA(NewLabel(data, LabelBlock, "Steel"), Steel());
    CEdgePropsSA t;
    t.force[0] = 1e7f;
    PackEdgePropsSA(NewLabel(data, LabelEdge, "Pull"), t);
    SymmetryLabels(data);
    SaveProblem(dir, "holeplate", ProblemStress, ClassPlaneParallel, data);
}

// The time-harmonic examples.
constexpr double kCopperSigma = 5.8e7;
constexpr double kAcWireRadius = 0.005;
constexpr double kAcWireCurrent = 100;

inline void AcWire(const std::string& dir, double f)
{
    const double a = kAcWireRadius, r = 0.05;
    ModelBuilder m;
    m.Circle(0, 0, r);
    m.Circle(0, 0, a);
    m.Spacing(0.005 * f);
    m.SpacingOnCircle(0, 0, a, 0.0005 * f);
    const int copper = m.Label("Copper"), air = m.Label("Air"), far = m.Label("Far");
    m.LabelBlock(0, 0, copper);
    m.LabelBlock(0.5 * (a + r), 0, air);
    m.LabelCircle(0, 0, r, far);
    m.MeshAndSave((std::filesystem::absolute(dir) / "acwire.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemHarmonic);
    CBlockPropsHE cu;
    cu.nux = cu.nuy = static_cast<float>(1 / kMu0);
    cu.sigma = static_cast<float>(kCopperSigma);
    cu.totalCurrent = 1;
    cu.source = static_cast<float>(kAcWireCurrent);
    PackBlockPropsHE(NewLabel(data, LabelBlock, "Copper"), cu);
    CBlockPropsHE vacuum;
    vacuum.nux = vacuum.nuy = static_cast<float>(1 / kMu0);
    PackBlockPropsHE(NewLabel(data, LabelBlock, "Air"), vacuum);
    CEdgePropsHE zero;
    zero.mode = CEdgePropsHE::Potential;
    PackEdgePropsHE(NewLabel(data, LabelEdge, "Far"), zero);
    SaveProblem(dir, "acwire", ProblemHarmonic, ClassPlaneParallel, data);
}

inline void AcPlate(const std::string& dir, double f)
{
    // A strip of the plate, 10 mm thick (x) and 20 mm high (y).
    const double t = 0.01, h = 0.02;
    ModelBuilder m;
    m.Line(0, 0, t, 0);
    m.Line(t, 0, t, h);
    m.Line(t, h, 0, h);
    m.Line(0, h, 0, 0);
    m.Spacing(0.0005 * f);
    const int plate = m.Label("Aluminium"), in = m.Label("Left face"), out = m.Label("Right face");
    m.LabelBlock(0.5 * t, 0.5 * h, plate);
    m.LabelEdge(0, 0.5 * h, in);
    m.LabelEdge(t, 0.5 * h, out);
    m.MeshAndSave((std::filesystem::absolute(dir) / "acplate.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemHarmonic);
    CBlockPropsHE al;
    al.nux = al.nuy = static_cast<float>(1 / kMu0);
    al.sigma = 3.5e7f;
    PackBlockPropsHE(NewLabel(data, LabelBlock, "Aluminium"), al);
    // nu dA/dn = Ht: the field along y is 1000 A/m on both faces.
    CEdgePropsHE left;
    left.mode = CEdgePropsHE::Field;
    left.Ht = 1000;
    PackEdgePropsHE(NewLabel(data, LabelEdge, "Left face"), left);
    CEdgePropsHE right = left;
    right.Ht = -1000;
    PackEdgePropsHE(NewLabel(data, LabelEdge, "Right face"), right);
    SaveProblem(dir, "acplate", ProblemHarmonic, ClassPlaneParallel, data);
}

// The names of the examples, in the order MakeAll builds them.
inline const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names{"coax", "wire", "wall", "resistor", "axicoil", "cylinder", "holeplate", "sleeve", "fin", "acwire", "acplate", "jouleflow",
                                              "pipeheat", "platefield"};
    return names;
}

// The examples that take their sources from other examples (links), in an
// order that builds each after the examples it links to; they are made after
// Names() and solve only after their sources.
inline const std::vector<std::string>& LinkedNames()
{
    static const std::vector<std::string> names{"jouleheat", "eddyplate", "pipestress", "platepull"};
    return names;
}

// Builds the example `name` (one of Names() or LinkedNames()) in `dir`.
inline void Make(const std::string& name, const std::string& dir, double factor)
{
    std::filesystem::create_directories(dir);
    if (name == "coax")
        Coax(dir, factor);
    else if (name == "wire")
        Wire(dir, factor);
    else if (name == "wall")
        Wall(dir, factor);
    else if (name == "resistor")
        Resistor(dir, factor);
    else if (name == "axicoil")
        SphereCapacitor(dir, factor);
    else if (name == "cylinder")
        Cylinder(dir, factor);
    else if (name == "holeplate")
        HolePlate(dir, factor);
    else if (name == "sleeve")
        Sleeve(dir, factor);
    else if (name == "fin")
        Fin(dir, factor);
    else if (name == "sleevecubic")  // not one of Names(): the benchmark's variant
        SleeveCubic(dir, factor);
    else if (name == "acwire")
        AcWire(dir, factor);
    else if (name == "acplate")
        AcPlate(dir, factor);
    else if (name == "jouleflow")
        JouleFlow(dir, factor);
    else if (name == "jouleheat")
        JouleHeat(dir, factor);
    else if (name == "eddyplate")
        EddyPlate(dir, factor);
    else if (name == "coaxflow")  // not one of Names(): the benchmark's pair
        CoaxFlow(dir, factor);
    else if (name == "coaxheat")
        CoaxHeat(dir, factor);
    else if (name == "pipeheat" || name == "pipestress")
        HeatedPipe(dir, factor);
    else if (name == "platefield" || name == "platepull")
        CapacitorPlate(dir, factor);
    else
        throw fw::TextError("no example named " + name);
}

}  // namespace vmexamples
