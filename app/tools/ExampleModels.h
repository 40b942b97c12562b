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
//                 thermal stress (HeatedPipe below).
//   platefield.pbm, platepull.pbm  a capacitor plate pulled by its field
//                 (CapacitorPlate below).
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

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/MaterialCurve.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "data/HarmonicProps.h"
#include "data/ScalarProps.h"
#include "data/StressProps.h"
#include "model/MeshBuilder.h"
#include "model/ModelDoc.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Errors.h"
#include "shell/ProblemFile.h"

namespace vmexamples {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps0 = 8.854187817e-12;
constexpr double kMu0 = 4e-7 * kPi;

// A model under construction.
class ModelBuilder {
public:
    ModelBuilder()
    {
        m_doc.SetAutoDelete(false);
        m_doc.OnNewDocument();
    }
    CModelVertex* V(double x, double y) { return m_doc.AddVertex(static_cast<float>(x), static_cast<float>(y), Tol()); }
    void Line(double x0, double y0, double x1, double y1) { m_doc.AddEdge(V(x0, y0), V(x1, y1), 0.0, Tol()); }
    // A circle of four quarter arcs, counter-clockwise from angle 0.
    void Circle(double cx, double cy, double r)
    {
        for (int k = 0; k < 4; ++k) {
            const double t0 = kPi / 2 * k, t1 = kPi / 2 * (k + 1);
            m_doc.AddEdge(V(cx + r * std::cos(t0), cy + r * std::sin(t0)), V(cx + r * std::cos(t1), cy + r * std::sin(t1)),
                          kPi / 2, Tol());
        }
    }
    // An arc from angle t0 to t1 (counter-clockwise) in quarter arcs at most.
    void Arc(double cx, double cy, double r, double t0, double t1)
    {
        const int parts = static_cast<int>(std::ceil((t1 - t0) / (kPi / 2) - 1e-9));
        const double step = (t1 - t0) / parts;
        for (int k = 0; k < parts; ++k) {
            const double a = t0 + step * k, b = a + step;
            m_doc.AddEdge(V(cx + r * std::cos(a), cy + r * std::sin(a)), V(cx + r * std::cos(b), cy + r * std::sin(b)),
                          step, Tol());
        }
    }
    int Label(const char* name)
    {
        auto* label = static_cast<CModelLabel*>(m_doc.m_labels.Alloc());
        std::snprintf(label->szName, sizeof label->szName, "%s", name);
        return m_doc.m_nLabels++;
    }
    void LabelBlock(double x, double y, int label) { m_doc.BlockAtPoint(static_cast<float>(x), static_cast<float>(y))->nLabel = static_cast<std::int16_t>(label); }
    void LabelEdge(double x, double y, int label)
    {
        CModelEdge* e = m_doc.EdgeAtPoint(static_cast<float>(x), static_cast<float>(y), 0.0);
        if (!e)
            throw fw::TextError("no edge at a labelled point");
        e->nLabel = static_cast<std::int16_t>(label);
    }
    // Every circle quarter of (cx, cy, r) gets the label.
    void LabelCircle(double cx, double cy, double r, int label)
    {
        for (int k = 0; k < 4; ++k)
            LabelEdge(cx + r * std::cos(kPi / 4 + kPi / 2 * k), cy + r * std::sin(kPi / 4 + kPi / 2 * k), label);
    }
    // Spacing at a vertex near (x, y), or at all vertices.
    void Spacing(double h)
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_vertices); p; p = cur.Next()) {
            auto* v = static_cast<CModelVertex*>(p);
            v->fSpacing = static_cast<float>(h);
            v->nFlags |= VF_USERSPACING;
        }
        m_doc.m_bSpacingDirty = true;
    }
    void SpacingAt(double x, double y, double h)
    {
        CModelVertex* v = m_doc.VertexAtPoint(static_cast<float>(x), static_cast<float>(y), Tol());
        if (!v)
            throw fw::TextError("no vertex at a spacing point");
        v->fSpacing = static_cast<float>(h);
        v->nFlags |= VF_USERSPACING;
        m_doc.m_bSpacingDirty = true;
    }
    // The spacing at the four vertices of a circle made by Circle().
    void SpacingOnCircle(double cx, double cy, double r, double h)
    {
        for (int k = 0; k < 4; ++k)
            SpacingAt(cx + r * std::cos(kPi / 2 * k), cy + r * std::sin(kPi / 2 * k), h);
    }
    void MeshAndSave(const std::string& path, int modelClass)
    {
        CModelProblemSettings settings;
        settings.nClass = modelClass;
        m_doc.ApplyProblemSettings(settings);
        if (BuildMesh(m_doc, nullptr, true) != 0)
            throw fw::TextError("meshing failed: " + path);
        if (!m_doc.OnSaveDocument(path))
            throw fw::TextError("cannot save " + path);
    }

private:
    static double Tol() { return 1e-9; }
    CModelDoc m_doc;
};

inline std::string Ext(int type)
{
    switch (type) {
    case 0: return ".des";
    case 1: return ".dms";
    case 2: return ".dht";
    case 4: return ".dsa";
    case 6: return ".dhe";
    default: return ".dcf";
    }
}

// Saves the data and the problem file `name`.pbm of a problem on the model
// `model`.mod of `dir` (problems linked to each other share their model),
// with `links` (each linked problem named by its file name in `dir`).
struct LinkTo {
    int code;        // LinkForces, LinkTemperature or LinkHeat
    std::string name;
    int type;        // the linked problem's type
};
inline void SaveProblemOn(const std::string& dir, const std::string& name, const std::string& model, int type,
                          int modelClass, CDataDoc& data, int flags = 0, const std::vector<LinkTo>& links = {})
{
    const std::filesystem::path folder = std::filesystem::absolute(dir);
    const std::string base = (folder / name).string();
    if (!data.OnSaveDocument(base + Ext(type)))
        throw fw::TextError("cannot save the data of " + name);
    CProblemSettings s;
    s.m_tTimeStamp = 1;
    s.m_nType = type;
    s.m_nClass = modelClass;
    s.m_nFlags = flags | (links.empty() ? 0 : FlagHasLinks);
    s.m_nPrecision = PrecisionNormal;
    s.m_nUnit = UnitMetres;
    s.m_szModelPath = (folder / (model + ".mod")).string();
    s.m_szDataPath = base + Ext(type);
    for (const LinkTo& link : links) {
        CProblemLink& l = s.m_Links[static_cast<std::size_t>(s.m_nLinks++)];
        l.m_nCode = link.code;
        l.m_szPath = (folder / (link.name + ".pbm")).string();
        l.m_nLinkedType = link.type;
        l.m_fValue = 0;
    }
    fw::WriteFileAtomically(base + ".pbm", WriteProblemFile(s, base + ".pbm"));
}

// Saves the data and the problem file `name`.pbm of a problem on its own
// model `name`.mod of `dir`.
inline void SaveProblem(const std::string& dir, const std::string& name, int type, int modelClass, CDataDoc& data,
                        int flags = 0)
{
    SaveProblemOn(dir, name, name, type, modelClass, data, flags);
}

inline CLabelItem& NewLabel(CDataDoc& data, int kind, const char* name)
{
    return *data.GetLabelList(kind).AddLabel(name);
}

inline void Edge(CDataDoc& data, const char* name, int mode, float value)
{
    CEdgeProps p;
    p.mode = mode;
    if (mode == CEdgeProps::Value)
        p.U0 = value;
    else
        p.surface = value;
    PackEdgeProps(NewLabel(data, LabelEdge, name), p);
}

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

// Steel for the stress examples.
constexpr float kSteelE = 2.0e11f;
constexpr float kSteelNu = 0.3f;

inline CBlockPropsSA Steel()
{
    CBlockPropsSA steel;
    steel.elastic[kElasticEx] = steel.elastic[kElasticEy] = steel.elastic[kElasticEz] = kSteelE;
    steel.elastic[kElasticNuXY] = steel.elastic[kElasticNuXZ] = steel.elastic[kElasticNuYZ] = kSteelNu;
    steel.elastic[kElasticGXY] = kSteelE / (2 * (1 + kSteelNu));
    return steel;
}

// Symmetry edges of a quarter model: "SymX" holds ux = 0, "SymY" uy = 0.
inline void SymmetryLabels(CDataDoc& data)
{
    CEdgePropsSA x;
    x.fixedX = 1;
    PackEdgePropsSA(NewLabel(data, LabelEdge, "SymX"), x);
    CEdgePropsSA y;
    y.fixedY = 1;
    PackEdgePropsSA(NewLabel(data, LabelEdge, "SymY"), y);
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


// --- heat generated by linked problems ---
//
//   jouleflow.pbm  a bar L = 10 mm long and w = 2 mm wide of conductivity
//                  sigma = 1e4 S/m with 1 V across its ends (current flow);
//   jouleheat.pbm  the same bar (heat transfer, k = 50 W/K m) heated by the
//                  current of jouleflow.pbm (link code 30), its ends held at
//                  300 K, its sides insulated:
//                  T(x) = T0 + sigma (V/L)^2 x (L - x)/(2 k).
//   eddyplate.pbm  the plate of acplate.pbm (heat transfer, aluminium) heated
//                  by its eddy currents (link code 30), both faces convecting
//                  (20 W/K m^2) to 300 K.
// A source problem's name sorts before the problem linked to it, so a batch
// run of every example solves the source first.
constexpr double kJouleLength = 0.01, kJouleWidth = 0.002;
constexpr double kJouleSigma = 1e4, kJouleVoltage = 1, kJouleK = 50, kJouleT0 = 300;

inline void JouleModel(const std::string& dir, double f, const std::string& modelName)
{
    const double l = kJouleLength, w = kJouleWidth;
    ModelBuilder m;
    m.Line(0, 0, l, 0);
    m.Line(l, 0, l, w);
    m.Line(l, w, 0, w);
    m.Line(0, w, 0, 0);
    m.Spacing(0.0005 * f);
    const int bar = m.Label("Bar"), plus = m.Label("Plus"), minus = m.Label("Minus");
    m.LabelBlock(0.5 * l, 0.5 * w, bar);
    m.LabelEdge(0, 0.5 * w, plus);
    m.LabelEdge(l, 0.5 * w, minus);
    m.MeshAndSave((std::filesystem::absolute(dir) / (modelName + ".mod")).string(), ClassPlaneParallel);
}

inline void JouleFlow(const std::string& dir, double f)
{
    JouleModel(dir, f, "jouleflow");
    CDataDoc data(ProblemCurrentFlow);
    CBlockPropsCF c;
    c.sx = c.sy = static_cast<float>(kJouleSigma);
    PackBlockPropsCF(NewLabel(data, LabelBlock, "Bar"), c);
    Edge(data, "Plus", CEdgeProps::Value, static_cast<float>(kJouleVoltage));
    Edge(data, "Minus", CEdgeProps::Value, 0);
    SaveProblem(dir, "jouleflow", ProblemCurrentFlow, ClassPlaneParallel, data);
}

inline void JouleHeat(const std::string& dir, double)
{
    CDataDoc data(ProblemHeatTransfer);
    CBlockPropsHT b;
    b.lx = b.ly = static_cast<float>(kJouleK);
    PackBlockPropsHT(NewLabel(data, LabelBlock, "Bar"), b);
    CEdgePropsHT end;
    end.mode = CEdgePropsHT::Temperature;
    end.T0 = static_cast<float>(kJouleT0);
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Plus"), end);
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Minus"), end);
    SaveProblemOn(dir, "jouleheat", "jouleflow", ProblemHeatTransfer, ClassPlaneParallel, data, 0, {{LinkHeat, "jouleflow", ProblemCurrentFlow}});
}

inline void EddyPlate(const std::string& dir, double)
{
    CDataDoc data(ProblemHeatTransfer);
    CBlockPropsHT al;
    al.lx = al.ly = 237;
    PackBlockPropsHT(NewLabel(data, LabelBlock, "Aluminium"), al);
    CEdgePropsHT face;
    face.mode = CEdgePropsHT::Flux;
    face.flags = CEdgePropsHT::HasConvection;
    face.Tc = 300;
    face.alpha = 20;
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Left face"), face);
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Right face"), face);
    SaveProblemOn(dir, "eddyplate", "acplate", ProblemHeatTransfer, ClassPlaneParallel, data, 0, {{LinkHeat, "acplate", ProblemHarmonic}});
}


// The benchmark's coaxial resistor, made only when asked for by name: an
// annulus of radii 1 cm and 4 cm (the spacings of coax.pbm) of conductivity
// 1e4 S/m with 1 V between its circles (coaxflow.pbm), heated by its current
// in a linked heat problem (coaxheat.pbm, k = 50 W/K m, both circles at
// 300 K).  With u = ln(r/a) and L = ln(b/a):
// T = T0 + sigma V^2 u (L - u)/(2 k L^2), peaking at T0 + sigma V^2/(8 k).
constexpr double kCoaxHeatA = 0.01, kCoaxHeatB = 0.04;

inline void CoaxFlow(const std::string& dir, double f)
{
    const double a = kCoaxHeatA, b = kCoaxHeatB;
    ModelBuilder m;
    m.Circle(0, 0, b);
    m.Circle(0, 0, a);
    m.Spacing(0.002 * f);
    m.SpacingOnCircle(0, 0, a, 0.0008 * f);
    const int film = m.Label("Resistive"), inner = m.Label("Inner"), outer = m.Label("Outer");
    m.LabelBlock(0.5 * (a + b), 0, film);
    m.LabelCircle(0, 0, a, inner);
    m.LabelCircle(0, 0, b, outer);
    m.MeshAndSave((std::filesystem::absolute(dir) / "coaxflow.mod").string(), ClassPlaneParallel);

    CDataDoc data(ProblemCurrentFlow);
    CBlockPropsCF c;
    c.sx = c.sy = static_cast<float>(kJouleSigma);
    PackBlockPropsCF(NewLabel(data, LabelBlock, "Resistive"), c);
    Edge(data, "Inner", CEdgeProps::Value, static_cast<float>(kJouleVoltage));
    Edge(data, "Outer", CEdgeProps::Value, 0);
    SaveProblem(dir, "coaxflow", ProblemCurrentFlow, ClassPlaneParallel, data);
}

inline void CoaxHeat(const std::string& dir, double)
{
    CDataDoc data(ProblemHeatTransfer);
    CBlockPropsHT film;
    film.lx = film.ly = static_cast<float>(kJouleK);
    PackBlockPropsHT(NewLabel(data, LabelBlock, "Resistive"), film);
    CEdgePropsHT wall;
    wall.mode = CEdgePropsHT::Temperature;
    wall.T0 = static_cast<float>(kJouleT0);
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Inner"), wall);
    PackEdgePropsHT(NewLabel(data, LabelEdge, "Outer"), wall);
    SaveProblemOn(dir, "coaxheat", "coaxflow", ProblemHeatTransfer, ClassPlaneParallel, data, 0, {{LinkHeat, "coaxflow", ProblemCurrentFlow}});
}

// --- linked problems: several problems on one model ---

// Saves `label` with no property item (a label a problem must know but
// gives nothing: the air of a stress problem, a stress edge in a field problem).
inline void EmptyLabel(CDataDoc& data, int kind, const char* name) { NewLabel(data, kind, name); }

// The heated pipe: a thick steel pipe (radii a = 5 cm, b = 10 cm, one
// quarter with symmetry edges) at 400 K at the bore and 300 K outside.
//   pipeheat.pbm    heat transfer: T = Tb + (Ta - Tb) ln(b/r) / ln(b/a);
//   pipestress.pbm  stress (plane strain), linked to pipeheat by code 20:
//                   alpha = 1.2e-5 /K against the reference temperature
//                   300 K, free faces.
struct PipeGeometry {
    double a = 0.05, b = 0.1;
    double ta = 400, tb = 300, reference = 300;
    double alpha = 1.2e-5;
};
inline void HeatedPipe(const std::string& dir, double f, const PipeGeometry& g = {})
{
    ModelBuilder m;
    m.Arc(0, 0, g.b, 0, kPi / 2);
    m.Arc(0, 0, g.a, 0, kPi / 2);
    m.Line(g.a, 0, g.b, 0);
    m.Line(0, g.b, 0, g.a);
    m.Spacing(0.004 * f);
    m.SpacingAt(g.a, 0, 0.002 * f);
    m.SpacingAt(0, g.a, 0.002 * f);
    const int steel = m.Label("Steel"), bore = m.Label("Bore"), outer = m.Label("Outer");
    const int symX = m.Label("SymX"), symY = m.Label("SymY");
    const double mid = 0.5 * (g.a + g.b) * std::cos(kPi / 4);
    m.LabelBlock(mid, mid, steel);
    m.LabelEdge(g.a * std::cos(kPi / 4), g.a * std::sin(kPi / 4), bore);
    m.LabelEdge(g.b * std::cos(kPi / 4), g.b * std::sin(kPi / 4), outer);
    m.LabelEdge(0, 0.5 * (g.a + g.b), symX);
    m.LabelEdge(0.5 * (g.a + g.b), 0, symY);
    m.MeshAndSave((std::filesystem::absolute(dir) / "pipe.mod").string(), ClassPlaneParallel);

    CDataDoc heat(ProblemHeatTransfer);
    CBlockPropsHT k;
    k.lx = k.ly = 45;
    PackBlockPropsHT(NewLabel(heat, LabelBlock, "Steel"), k);
    CEdgePropsHT hot;
    hot.mode = CEdgePropsHT::Temperature;
    hot.T0 = static_cast<float>(g.ta);
    PackEdgePropsHT(NewLabel(heat, LabelEdge, "Bore"), hot);
    CEdgePropsHT cold = hot;
    cold.T0 = static_cast<float>(g.tb);
    PackEdgePropsHT(NewLabel(heat, LabelEdge, "Outer"), cold);
    EmptyLabel(heat, LabelEdge, "SymX");
    EmptyLabel(heat, LabelEdge, "SymY");
    SaveProblemOn(dir, "pipeheat", "pipe", ProblemHeatTransfer, ClassPlaneParallel, heat);

    CDataDoc stress(ProblemStress);
    CBlockPropsSA pipe = Steel();
    pipe.thermal[0] = pipe.thermal[1] = pipe.thermal[2] = static_cast<float>(g.alpha);
    pipe.thermal[4] = static_cast<float>(g.reference);
    PackBlockPropsSA(NewLabel(stress, LabelBlock, "Steel"), pipe);
    EmptyLabel(stress, LabelEdge, "Bore");
    EmptyLabel(stress, LabelEdge, "Outer");
    SymmetryLabels(stress);
    SaveProblemOn(dir, "pipestress", "pipe", ProblemStress, ClassPlaneParallel, stress, FlagPlaneStrain,
                  {{LinkTemperature, "pipeheat", ProblemHeatTransfer}});
}

// The capacitor plate: a steel plate w = 2 cm wide and t = 2 mm thick at
// V = 1000 V above a grounded electrode across an air gap d = 2 mm.
//   platefield.pbm  electrostatics: the gap (the plate is a conductor);
//   platepull.pbm   stress (plane stress), the plate clamped along its top,
//                   linked to platefield by code 10: pulled towards the gap
//                   by eps0 V^2 w / (2 d^2) per metre of depth.
struct PlateGeometry {
    double w = 0.02, d = 0.002, t = 0.002;
    double volts = 1000;
};
inline void CapacitorPlate(const std::string& dir, double f, const PlateGeometry& g = {})
{
    ModelBuilder m;
    m.Line(0, 0, g.w, 0);
    m.Line(g.w, 0, g.w, g.d);
    m.Line(g.w, g.d, g.w, g.d + g.t);
    m.Line(g.w, g.d + g.t, 0, g.d + g.t);
    m.Line(0, g.d + g.t, 0, g.d);
    m.Line(0, g.d, 0, 0);
    m.Line(0, g.d, g.w, g.d);
    m.Spacing(0.0005 * f);
    const int gap = m.Label("Gap"), plate = m.Label("Plate");
    const int ground = m.Label("Ground"), electrode = m.Label("Electrode"), clamp = m.Label("Clamp");
    m.LabelBlock(0.5 * g.w, 0.5 * g.d, gap);
    m.LabelBlock(0.5 * g.w, g.d + 0.5 * g.t, plate);
    m.LabelEdge(0.5 * g.w, 0, ground);
    m.LabelEdge(0.5 * g.w, g.d, electrode);
    m.LabelEdge(0.5 * g.w, g.d + g.t, clamp);
    m.MeshAndSave((std::filesystem::absolute(dir) / "plate.mod").string(), ClassPlaneParallel);

    CDataDoc field(ProblemElectrostatics);
    CBlockPropsES air;
    air.ex = air.ey = static_cast<float>(kEps0);
    PackBlockPropsES(NewLabel(field, LabelBlock, "Gap"), air);
    EmptyLabel(field, LabelBlock, "Plate");
    Edge(field, "Ground", CEdgeProps::Value, 0);
    Edge(field, "Electrode", CEdgeProps::Value, static_cast<float>(g.volts));
    EmptyLabel(field, LabelEdge, "Clamp");
    SaveProblemOn(dir, "platefield", "plate", ProblemElectrostatics, ClassPlaneParallel, field);

    CDataDoc stress(ProblemStress);
    EmptyLabel(stress, LabelBlock, "Gap");
    PackBlockPropsSA(NewLabel(stress, LabelBlock, "Plate"), Steel());
    EmptyLabel(stress, LabelEdge, "Ground");
    EmptyLabel(stress, LabelEdge, "Electrode");
    CEdgePropsSA fixed;
    fixed.fixedX = fixed.fixedY = 1;
    PackEdgePropsSA(NewLabel(stress, LabelEdge, "Clamp"), fixed);
    SaveProblemOn(dir, "platepull", "plate", ProblemStress, ClassPlaneParallel, stress, 0,
                  {{LinkForces, "platefield", ProblemElectrostatics}});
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
