// Working records of the label properties of stress problems (type 4) and
// their packing into and unpacking from a label's property stream; the same
// rules as the scalar records (ScalarProps.h): unpack into a zeroed record by
// tag alone, later item wins, pack by emptying the stream and appending in a
// fixed order.
//
// The axes flag of each record selects the Cartesian (x, y) or polar (r,
// theta) form of its directional values; each polar form is a tag of its own,
// and unpacking any polar tag sets the flag.
#pragma once

class CLabelItem;

// Positions in CBlockPropsSA::elastic (the payload order of tags 50 and 51).
inline constexpr int kElasticEx = 0, kElasticEy = 1, kElasticEz = 2;
inline constexpr int kElasticNuXY = 3, kElasticNuXZ = 4, kElasticNuYZ = 5, kElasticGXY = 6;
// Positions in CBlockPropsSA::thermal (tag 60).
inline constexpr int kThermalAlphaX = 0, kThermalAlphaY = 1, kThermalAlphaZ = 2, kThermalDeltaT = 3;
// The reference temperature (K) from which thermal stress counts delta T.
inline constexpr int kThermalReferenceT = 4;
// Positions in CBlockPropsSA::bodyForce (tag 70): fx = fx0 + fxx x + fxy y,
// fy = fy0 + fyx x + fyy y (N/m^3), stored interleaved.
inline constexpr int kBodyFx0 = 0, kBodyFy0 = 1, kBodyFxx = 2, kBodyFyx = 3, kBodyFxy = 4, kBodyFyy = 5;
// CBlockPropsSA::allowable uses the tag-91 positions of PropertyTags.h
// (kAllowTensionX ... kAllowShearPositive).

struct CBlockPropsSA {
    int axes = 0;              // 0 Cartesian (tag 50), 1 polar (tag 51)
    float elastic[7] = {};     // Ex, Ey, Ez (N/m^2), nu xy, nu xz, nu yz, G xy (N/m^2)
    float thermal[5] = {};     // alpha x, y, z (1/K), delta T (K), reference temperature (K)
    float bodyForce[6] = {};
    float allowable[6] = {};   // tension x, y, shear -, compression x, y, shear + (N/m^2)
};

// Displacements and the pressure are a + b x + c y, stored as (a, b, c).
struct CEdgePropsSA {
    int axes = 0;
    int fixedX = 0;            // displacement along the first axis prescribed
    int fixedY = 0;            // displacement along the second axis prescribed
    float dispX[3] = {};       // prescribed displacement along the first axis
    float dispY[3] = {};       // along the second axis
    float pressure[3] = {};    // normal pressure (N/m^2)
    float force[2] = {};       // surface force fx, fy (N/m^2)
};

struct CVertexPropsSA {
    int axes = 0;
    int fixedX = 0;    // rigid constraint along the first axis
    int fixedY = 0;    // along the second axis
    float dx = 0;      // prescribed displacements of the rigid constraints
    float dy = 0;
    float kx = 0;      // elastic support along the first axis: stiffness (N/m)
    float d0x = 0;     //   and displacement at rest
    float ky = 0;      // along the second axis
    float d0y = 0;
    float fx = 0;      // point force
    float fy = 0;
};

void UnpackBlockPropsSA(const CLabelItem& label, CBlockPropsSA& props);
void PackBlockPropsSA(CLabelItem& label, const CBlockPropsSA& props);
// 0 when the records are the same, 1 otherwise; records of which neither has a
// complete elasticity (Ex, Ey, Ez all non-zero) count as the same.
int CompareBlockPropsSA(const CBlockPropsSA& a, const CBlockPropsSA& b);

// Every field zero (the pages call them before unpacking).
void InitEdgePropsSA(CEdgePropsSA& props);
void UnpackEdgePropsSA(const CLabelItem& label, CEdgePropsSA& props);
void PackEdgePropsSA(CLabelItem& label, const CEdgePropsSA& props);

void InitVertexPropsSA(CVertexPropsSA& props);
void UnpackVertexPropsSA(const CLabelItem& label, CVertexPropsSA& props);
void PackVertexPropsSA(CLabelItem& label, const CVertexPropsSA& props);
