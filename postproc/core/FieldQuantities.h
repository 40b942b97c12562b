// The pieces of the field quantities that need no document: the record a
// point evaluation fills, the turn of vectors and symmetric tensors into polar
// (radial, tangential) axes at a point, the harmonic value slots and kinds,
// and the stress helpers that work on numbers alone.
//
// The families' kernels (GetQuantities and its siblings) live in
// ScalarFamily.cpp, StressFamily.cpp and HarmonicFamily.cpp; the record is returned to the caller, so a
// nested evaluation (a redraw while a loop polls for Esc) never overwrites a
// record still in use.
#pragma once

#include <array>

#include "foundation/Geometry.h"

struct CBlockProps;

// Room for the point quantities of every family (the harmonic family's 59
// value slots are the most).
inline constexpr int kMaxQuantitySlots = 59;
using CQuantityRecord = std::array<float, kMaxQuantitySlots>;

inline constexpr double kEpsilon0 = 8.85418781762039e-12;
inline constexpr double kMu0 = 1.2566370614359173e-6;
inline constexpr double kRmsFactor = 0.7071067811865;
inline constexpr double kTwoPi = 6.283185307179586;

// Turns a Cartesian vector at the point (x, y) into polar components (sense
// +1), a polar one back into Cartesian components (sense -1), or leaves it
// (sense 0).  Nothing is turned at the origin.
CPointD TurnVector(CPointD a, double x, double y, int sense);
// The same turn of a symmetric tensor (xx, yy, xy).
struct CSymTriple {
    double xx = 0.0, yy = 0.0, xy = 0.0;
};
CSymTriple TurnTensor(const CSymTriple& t, double x, double y, int sense);

// --- harmonic value slots ---------------------------------------------------
// Slot -> (quantity, kind) and back; the component pairs 3/4, 6/7, 14/15 and
// 17/18 interleave kind by kind, quantities 19 and 20 have one slot each, the
// contour quantities 21-28 follow from slot 59 on.
void SplitValueIndex(int slot, int& quantity, int& kind);
int MakeValueIndex(int quantity, int kind);

// A complex vector: Re x, Re y, Im x, Im y.
struct CComplexVector {
    double rx = 0.0, ry = 0.0, ix = 0.0, iy = 0.0;
};
// The momentary vector at the phase where its length is largest.
CPointD PeakVector(const CComplexVector& v);
// Each part turned as TurnVector does.
CComplexVector RotateComplexVector(const CComplexVector& v, double x, double y, int sense);

// --- stress helpers -----------------------------------------------------------
// Orders the three values so that a >= b >= c.
void SortDescending3(double& a, double& b, double& c);
// The Tsai-Hill index of a stress (xx, yy, xy) in the material's axes with
// the block's allowable stresses; terms with a zero allowable are left out.
double TsaiHillIndex(const CSymTriple& stress, const CBlockProps& props);
// The derived coefficients of a stress property record (stiffness, thermal
// stress coefficients, plane-stress strain factors, Mohr ratio) and its
// two axes bits; `planeStrain` also holds for axisymmetric problems.
void ComputeStressCoefficients(CBlockProps& props, bool planeStrain);
