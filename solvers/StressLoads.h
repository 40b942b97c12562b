// The load kernels of the stress import stage (StressImport.h): how the
// fields of linked problems become nodal loads (fx, fy) of a stress problem.
//
//   - surface forces on an edge of the stress body: the field stress of the
//     region outside the body acting on its boundary (electrostatic and
//     magnetostatic fields), and the jump of the time-averaged magnetic field
//     stress across a material interface (time-harmonic fields);
//   - volume forces in a block: minus the field stress against the gradient of
//     each shape function (static fields), the time-averaged force of the
//     current density in the flux density (time-harmonic fields);
//   - thermal loads in a block: the thermal stress of the elastic material
//     for the imported temperature against the gradient of each shape function.
//
// Every load is the exact integral, over a segment of an edge or a mesh
// triangle, of its integrand times a linear shape function, all nodal
// quantities interpolated linearly; in an axisymmetric problem (x axial,
// y radial) with an extra factor r = y, per radian (no 2 pi).  No physical
// constant is applied: the material values are those the source problems
// store (absolute permittivity, absolute reluctivity).
//
// Triangles are visited once from each of their sides, (a, b, c) with c the
// third corner and (a, b, c) counter-clockwise; the three visits of a
// triangle add up to its integrals.  The kernels work on CImportNode records
// and add to their loads; they touch nothing else, so a caller may run them
// on records of its own (tests run them on single segments and triangles).
#pragma once

#include <cstdint>
#include <span>

#include "foundation/Geometry.h"
#include "foundation/SplineCurve.h"
#include "foundation/Tensor.h"

// The two static field sources of a node record.
enum EStaticSource : int { kElectricField = 0, kMagneticField = 1 };

// A node as the kernels see it.  Records along an edge hold the fields of
// the blocks on both sides (slot 0 the block on side 0 of the edge, slot 1
// the block on side 1); a block's records hold the block's own field in
// slot 0.
struct CImportNode {
    float x = 0, y = 0;          // metres
    float fx = 0, fy = 0;        // the load gathered so far
    float gradient[2][2][2] = {};  // [EStaticSource][slot]: the static field record (g1, g2)
    float flux[2][4] = {};       // [slot]: complex flux density (Re B1, Re B2, Im B1, Im B2)
    float potential[2] = {};     // complex potential (re, im), divided by r in an axisymmetric problem
    float temperature = 0;

    void AddLoad(double x_, double y_)
    {
        fx = static_cast<float>(fx + x_);
        fy = static_cast<float>(fy + y_);
    }
};

// The field material of a block in one source problem: the two values of
// its material item along its axes (m12 = 0 there), polar when the axes are
// radial and tangential, or a magnetostatic curve (its secant is the
// reluctivity at a node; a curve is never turned).
struct CFieldMaterial {
    double m1 = 0, m2 = 0;
    bool polar = false;
    const CSplineCurve* curve = nullptr;

    // The material tensor in Cartesian axes for a segment or side whose
    // nodes' position vectors sum to d (turned only when polar and m1 != m2).
    CSymTensor2D Cartesian(const CPointD& d) const;
};

// The field stress tensors, (xx, yy, xy).  Gradient g = (g1, g2); complex
// record c = (Re c1, Re c2, Im c1, Im c2); m a material tensor.
CSymTensor2D StaticStressTensor(const CSymTensor2D& m, const CPointD& g);
CSymTensor2D HarmonicStressTensor(const CSymTensor2D& m, const double c[4]);
// The tensor of a curve material: b = nu g summed as the field is (Te takes
// b = nu_s g_s + nu_p g_p with g = g_s + g_p).
CSymTensor2D CurveStressTensor(const CPointD& b, const CPointD& g);
// The hoop components used by the axisymmetric volume forces.
double StaticHoopStress(const CSymTensor2D& m, const CPointD& g);
double CurveHoopStress(const CPointD& b, const CPointD& g);
// (Txx nx + Txy ny, Txy nx + Tyy ny).
CPointD Traction(const CSymTensor2D& t, const CPointD& n);

// The segment rule: the exact integral of each end's shape function times
// the traction T n (times r) along a segment from s to p whose field is
// linear, for the field stress Ts, Tp at the ends and Te of the summed
// fields; n = (dy, -dx) has the segment's length.
struct CSegmentLoads {
    CPointD s, p;
};
CSegmentLoads SegmentLoads(const CSymTensor2D& ts, const CSymTensor2D& tp, const CSymTensor2D& te, const CPointD& n,
                           bool axisymmetric, double rs, double rp);

// --- edge kernels: `nodes` is an edge's start vertex, inner nodes and end
// vertex, in order ---

// The field stress of the block on side `outside` (a block outside the
// stress body) acting on the body through the edge.
void EdgeForcesStatic(std::span<CImportNode> nodes, EStaticSource source, int outside, const CFieldMaterial& material,
                      bool axisymmetric);
// A time-harmonic material interface: the field stress of the side-1 block
// minus that of the side-0 block, along the normal from side 0 to side 1.
void EdgeForcesHarmonic(std::span<CImportNode> nodes, const CFieldMaterial& side0, const CFieldMaterial& side1,
                        bool axisymmetric);

// --- block kernels: one visit (a, b, c) of a triangle; slot 0 fields ---

void VisitStaticForces(CImportNode& a, CImportNode& b, CImportNode& c, EStaticSource source,
                       const CFieldMaterial& material, bool axisymmetric);

// What drives the current density of a time-harmonic block:
// J = -j omega sigma A + Js, with Js / r instead of Js where `sourceOverRadius`
// (an axisymmetric conductive block; nothing on the axis).
struct CCurrentDrive {
    double omegaSigma = 0;
    CComplex js;
    bool sourceOverRadius = false;
};
// The drive of a block: frequency f (Hz), conductivity sigma, the source
// amplitude of its label (as the time-harmonic stages read it) or, for a
// conductor with a total current, the conductor entry as it stands.
CCurrentDrive CurrentDriveOf(double frequency, double sigma, const CComplex& source, bool totalCurrent,
                             const CComplex& conductorEntry, bool axisymmetric);
void VisitHarmonicForces(CImportNode& a, CImportNode& b, CImportNode& c, const CCurrentDrive& drive,
                         bool axisymmetric);

// The thermal stress per kelvin of an elastic material (cx, cy; cz the hoop
// term, 0 in plane stress) and the reference temperature.
struct CThermalStress {
    double cx = 0, cy = 0, cz = 0;
    double reference = 0;
    bool polar = false;  // the elastic item is along polar axes
};
// kind: 0 plane stress, 1 plane strain, 2 axisymmetric.  `elastic` Ex, Ey,
// Ez, nu xy, nu xz, nu yz (, G); `thermal` alpha x, y, z, delta T, reference.
CThermalStress ThermalStressOf(const float elastic[7], const float thermal[5], int kind, bool polar);
void VisitThermalLoads(CImportNode& a, CImportNode& b, CImportNode& c, const CThermalStress& t, bool axisymmetric);
