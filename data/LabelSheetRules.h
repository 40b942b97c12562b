// What the label property sheets compute without showing anything: the
// constants they convert with, the conversion of a shown value back to its
// stored float, the modes that their option check boxes stand for, and the
// change rules that decide whether a label is written back.
//
// Stored values are SI floats (ScalarProps.h); the sheets show some of them
// converted: coefficients per model unit instead of per metre, permittivity
// relative to eps0, resistivity instead of conductivity, the emissivity
// instead of emissivity times the Stefan-Boltzmann constant.  Converting a
// float there and back moves many values by one float step (sigma = 7 S/m,
// eps_r = 2.9, a = 1000 K/m in feet), so a value the user did not type keeps
// its stored float bit for bit (StoredFromShown).
#pragma once

#include <string>
#include <string_view>

#include "data/ScalarProps.h"
#include "data/HarmonicProps.h"
#include "data/StressProps.h"

// eps0 = 1e7 / (c^2 4 pi), computed once (F/m).
double VacuumPermittivity();
// The Stefan-Boltzmann constant as heat-transfer edges store it with the
// emissivity (W/m^2 K^4).
inline constexpr double kStefanBoltzmann = 5.6703e-8;

// The stored float of a field that shows `stored` converted: `stored` itself
// when the user did not type into the field, or typed back exactly the float
// it showed at opening (`shownAtOpen`, in the same conversion); otherwise
// `back(shownNow)` rounded to float.
template <class Back>
float StoredFromShown(float stored, float shownAtOpen, float shownNow, bool typed, Back back)
{
    if (!typed || shownNow == shownAtOpen)
        return stored;
    return static_cast<float>(back(static_cast<double>(shownNow)));
}

// Whether `stored`, the value a sheet computes from the shown value `shown`
// (1 / resistivity, per metre from per model unit, absolute from relative,
// a point of a curve), can be stored as the label's float: finite and inside
// the float range, and not rounded to 0 from a shown value that is not 0.  A
// value that does not fit is refused where it is typed; it is never stored
// as infinity or as "None".
bool FitsStoredFloat(double shown, double stored);

// The name of a field in a warning, from the captions around it in window
// order: the caption before it when it ends in "=" (the quantity, "ρx"),
// else the caption after it without a trailing "+" (the term a coefficient
// multiplies, "·x").  Markup is read as plain text.
std::string FieldNameFromCaptions(std::string_view before, std::string_view after);

// (x / a, x / b) as floats; a zero stays zero (a block without material has
// no conductivity to invert).
void InvertPair(double x, float& a, float& b);

// The mode of an option page: 1 + the index of the first checked option, 0
// when none is checked.
int OptionMode(const int* checks, int count);
// Heat-transfer edges: the mode and the flags from the five check boxes
// (Temperature, Heat Flux, Convection, Radiation, Equal Temperature).
void EdgeModeHT(const int checks[5], int& mode, int& flags);

// Change rules: non-zero when the edited record differs from the old one in
// what its mode uses (floats compared exactly).
int VertexPropsChanged(const CVertexProps& edited, const CVertexProps& old);
int EdgePropsChanged(const CEdgeProps& edited, const CEdgeProps& old);
int EdgePropsHTChanged(const CEdgePropsHT& edited, const CEdgePropsHT& old);
// Blocks without a material (a zero first value) in both records are
// unchanged, whatever else differs.
int BlockPropsESChanged(const CBlockPropsES& edited, const CBlockPropsES& old);
int BlockPropsCFChanged(const CBlockPropsCF& edited, const CBlockPropsCF& old);

// Stress-analysis vertices and edges: a fixed (prescribed) direction uses its
// displacement, a free one its support, offset and force; the pressure of an
// edge counts unless both directions are prescribed.
bool FloatTripleDiffers(const float a[3], const float b[3]);
int VertexPropsSAChanged(const CVertexPropsSA& edited, const CVertexPropsSA& old);
int EdgePropsSAChanged(const CEdgePropsSA& edited, const CEdgePropsSA& old);
// The force along a fixed direction acts on nothing: it is stored as 0.
void ClearFixedForces(CVertexPropsSA& props);
void ClearFixedForces(CEdgePropsSA& props);

// Stress-analysis blocks.  Whether the record needs its anisotropic form:
// Ex, Ey and Ez all set and Ex differing from Ey, or Ex and Ez, the three
// Poisson's ratios, or G and E / (2 (1 + nu xy)) differing (each to five
// significant digits), or the expansion coefficients, the x and y allowable
// stresses differing, or a shear allowable set (exact comparisons).
bool BlockPropsSAAnisotropic(const CBlockPropsSA& props);
// The isotropic coupling of Young's modulus, Poisson's ratio and the shear
// modulus: G = E / (2 (1 + nu)), nu = E / (2 G) - 1.
double ShearModulusOf(double modulus, double poisson);
double PoissonRatioOf(double modulus, double shear);
// 0 <= nu < 1/2.
bool IsValidPoissonRatio(double poisson);

// The stress-analysis block sheet.  A shear modulus typed while the material
// is isotropic sets the Poisson's ratio E / (2 G) - 1, which must be a valid
// ratio (E/3 < G <= E/2).
enum class ShearModulusCheck { Valid, NotPositive, OutOfRange };
ShearModulusCheck CheckShearModulus(double modulus, double shear, bool anisotropic);
// Without the anisotropic allowable stresses the shear allowables are not
// used: they are stored as 0.
void ClearShearAllowables(CBlockPropsSA& props);

// Time-harmonic magnetics.  The magnetic constant (H/m) and its reciprocal.
inline constexpr double kMagneticConstant = 1.2566370614359173e-6;
inline constexpr double kReciprocalMagneticConstant = 795774.7154594767;
// The relative permeabilities a block page shows for the stored
// reluctivities (1 / (nu mu0)); a zero stays zero ("None").
void RelativePermeabilities(float nux, float nuy, float shown[2]);
// The reluctivity of a shown permeability, relative to mu0 or absolute; a
// zero permeability ("None", no material) stays 0, never infinity.
double ReluctivityOfShown(double mu, bool absolute);

// The captions of the block page's field source: the line of the first
// source button's string (Current Density, or the voltage of a conducting
// block) and the line of the value and unit captions, from the conductivity,
// the source kind (1 Total Current) and the model class.
struct HarmonicSourceCaptions {
    int buttonLine;
    int captionLine;
};
HarmonicSourceCaptions SourceCaptionsHE(double sigma, int totalCurrent, int modelClass);

// Change rules.  A value with a zero amplitude in both records has no phase
// to change; the edge potential compares A0, a, b and its phase whatever
// their size.  A block without material (a zero first reluctivity) in both
// records is unchanged.
int VertexPropsHEChanged(const CVertexPropsHE& edited, const CVertexPropsHE& old);
int EdgePropsHEChanged(const CEdgePropsHE& edited, const CEdgePropsHE& old);
int BlockPropsHEChanged(const CBlockPropsHE& edited, const CBlockPropsHE& old);
