// The tags of the property items, by problem type and label kind, and what
// each payload holds.  One table serves the label property records
// (ScalarProps.h, StressProps.h, HarmonicProps.h), the checks of streams read
// from files and the clipboard, the dump tool, and every solver and
// postprocessor reader.  All payload values are float32 in SI units; lengths
// inside coefficients are metres.
//
// Tag numbers are shared between types where the meaning is parallel (tag 0 is
// the material along Cartesian axes in every scalar type) and reused with
// another payload elsewhere (tag 50 is the stress elasticity and the
// time-harmonic conductivity), so a tag means something only together with
// the problem type and the label kind.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Scalar types (electrostatics 0, magnetostatics 1, heat transfer 2,
//     current flow 5) and time-harmonic magnetics (6) --------------------------

// Block labels.
inline constexpr int kTagMaterial = 0;        // two values along x, y (or a curve: MS, HT)
inline constexpr int kTagMaterialPolar = 1;   // the same along r, theta
inline constexpr int kTagSource = 20;         // ES rho, MS J, HT q (or q(T) curve); HE source, phase
inline constexpr int kTagHeatExtra = 30;      // HT: one value no page shows, carried unchanged
inline constexpr int kTagCoercive = 40;       // MS: coercive force Hcx, Hcy
inline constexpr int kTagConductivity = 50;   // HE: conductivity sigma
inline constexpr int kTagTotalCurrent = 60;   // HE: total current, phase

// Edge labels.
inline constexpr int kTagEdgeValue = 100;     // U0, a, b of U0 + a x + b y (HE: and the phase)
inline constexpr int kTagEdgeSource = 110;    // surface source (HT: heat flux; HE: Ht, phase)
inline constexpr int kTagConvectionOld = 120; // HT, read only: Tc, alpha, beta k
inline constexpr int kTagConvection = 121;    // HT: Tc, alpha
inline constexpr int kTagRadiation = 130;     // HT: Tr, beta k; always written with bit 15
inline constexpr int kTagEdgeEqual = 140;     // no payload: equal value / zero normal flux

// Vertex labels.
inline constexpr int kTagVertexValue = 200;   // prescribed value (HE: and the phase)
inline constexpr int kTagVertexSource = 210;  // point source (HE: and the phase)

// The code word of a plain item of `tag`, and of a curve item (bits 14 and 15).
constexpr std::uint16_t PlainCode(int tag) { return static_cast<std::uint16_t>(tag); }
constexpr std::uint16_t CurveCode(int tag) { return static_cast<std::uint16_t>(0xC000 | tag); }

// The code word of a radiation item: tag 130 with the depends-on-solution bit.
inline constexpr std::uint16_t kCodeRadiation = 0x8000 | kTagRadiation;

// --- Stress analysis (4) ---------------------------------------------------------

// Block labels.
inline constexpr int kTagElasticOld = 1;      // read only, read like 50
inline constexpr int kTagElastic = 50;        // Ex, Ey, Ez, nu xy, nu xz, nu yz, G xy
inline constexpr int kTagElasticPolar = 51;   // the same along polar material axes
inline constexpr int kTagThermal = 60;        // alpha x, alpha y, alpha z, delta T, reference temperature
inline constexpr int kTagBodyForce = 70;      // fx0, fy0, fxx, fyx, fxy, fyy (interleaved)
inline constexpr int kTagAllowableOld = 90;   // read only: tension, compression
inline constexpr int kTagAllowable = 91;      // six allowable stresses, order below

// The order of the six values of tag 91.  Every reader uses these positions.
inline constexpr int kAllowTensionX = 0;
inline constexpr int kAllowTensionY = 1;
inline constexpr int kAllowShearNegative = 2;
inline constexpr int kAllowCompressionX = 3;
inline constexpr int kAllowCompressionY = 4;
inline constexpr int kAllowShearPositive = 5;

// Edge labels (in each pair the second tag is the polar form).
inline constexpr int kTagDisplacementX = 150;     // a, b, c of a + b x + c y
inline constexpr int kTagDisplacementY = 151;
inline constexpr int kTagDisplacementR = 152;
inline constexpr int kTagDisplacementT = 153;
inline constexpr int kTagSurfaceForce = 160;      // fx, fy
inline constexpr int kTagSurfaceForcePolar = 161;
inline constexpr int kTagPressure = 170;          // a, b, c of the normal pressure

// Vertex labels.
inline constexpr int kTagFixedX = 220;            // prescribed displacement
inline constexpr int kTagFixedY = 221;
inline constexpr int kTagFixedR = 222;
inline constexpr int kTagFixedT = 223;
inline constexpr int kTagPointForce = 230;        // fx, fy
inline constexpr int kTagPointForcePolar = 231;
inline constexpr int kTagSupportX = 240;          // stiffness, displacement at rest
inline constexpr int kTagSupportY = 241;
inline constexpr int kTagSupportR = 242;
inline constexpr int kTagSupportT = 243;

// ---------------------------------------------------------------------------------

// The payload bytes of a plain item of `tag` in a label of `labelKind` of a
// problem of `problemType`; -1 when the type defines no such tag for that
// kind (readers skip such items).  Read-only tags (1 and 90 of stress blocks,
// 120 of heat-transfer edges) are included.
int TagPayloadBytes(int problemType, int labelKind, int tag);

// Whether an item of this tag may hold a curve (code bit 14): the material of
// magnetostatic and heat-transfer blocks and the heat-transfer source.
bool TagMayBeCurve(int problemType, int labelKind, int tag);

// A short name of the tag for the dump tool ("material", "prescribed value",
// ...); "unknown" for tags the type does not define for the kind.
const char* TagName(int problemType, int labelKind, int tag);
