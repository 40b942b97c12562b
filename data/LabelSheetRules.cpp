/*
 * Holds the arithmetic and decisions behind the property sheets as free functions that work on
 * their arguments alone; the one thing kept between calls is a constant computed once. Conversions
 * treat zero as "not set" and pass it through instead of dividing by it. The change rules share a
 * pattern: compare the mode or axes first, then just the fields that this mode uses, so leftovers
 * in unused fields do not cause a write-back. The stress helpers decide when a material needs its
 * anisotropic form and tie the shear modulus to Poisson's ratio.
 */
#include "data/LabelSheetRules.h"

#include <cfloat>
#include <cmath>

#include "data/PropertyTags.h"
#include "foundation/FloatParse.h"
#include "foundation/MarkupText.h"
#include "foundation/NumericHelpers.h"

double VacuumPermittivity()
{
    // Initialised on the first call, about 8.854e-12.
    static const double eps0 = [] {
        const double c = 299792458.0;
        return 1e7 / (c * c * 12.566370614359172);
    }();
    return eps0;
}

bool FitsStoredFloat(double shown, double stored)
{
    // Compared as a double first: a double beyond the float range has no float.
    if (!std::isfinite(stored) || std::fabs(stored) > FLT_MAX)
        return false;
    // The range test above must come first, since casting a double beyond the float range is
    // undefined. A shown value that converts to 1e-50 would round to 0 and is refused, while a
    // shown 0 is accepted.
    return shown == 0 || static_cast<float>(stored) != 0;
}

std::string FieldNameFromCaptions(std::string_view before, std::string_view after)
{
    // Kept in a named string because `name` views its characters. "ρx =" gives "ρx"; a caption
    // without the final "=" is passed over in favour of the one after the field, where "·x +"
    // gives "·x".
    const std::string quantity = MarkupPlainText(before);
    std::string_view name = TrimBlanks(quantity);
    if (!name.empty() && name.back() == '=')
        return std::string(TrimBlanks(name.substr(0, name.size() - 1)));
    const std::string term = MarkupPlainText(after);
    name = TrimBlanks(term);
    if (!name.empty() && name.back() == '+')
        name = TrimBlanks(name.substr(0, name.size() - 1));
    return std::string(name);
}

// The two values are handled independently: x = 1 with a = 4 and b = 0 gives 0.25 and 0. Dividing
// as doubles leaves the rounding to the final cast.
void InvertPair(double x, float& a, float& b)
{
    if (a != 0)
        a = static_cast<float>(x / static_cast<double>(a));
    if (b != 0)
        b = static_cast<float>(x / static_cast<double>(b));
}

int OptionMode(const int* checks, int count)
{
    // The lowest index wins when several are checked: {0, 1, 1} gives 2.
    for (int i = 0; i < count; ++i)
        if (checks[i])
            return i + 1;
    return 0;
}

void EdgeModeHT(const int checks[5], int& mode, int& flags)
{
    // The flags are filled in whatever the mode, so they can be non-zero beside Temperature or
    // Equal, which take precedence over them. Heat flux and radiation checked alone give Flux with
    // those two flags.
    flags = (checks[1] ? CEdgePropsHT::HasFlux : 0) | (checks[2] ? CEdgePropsHT::HasConvection : 0) |
            (checks[3] ? CEdgePropsHT::HasRadiation : 0);
    if (checks[0])
        mode = CEdgePropsHT::Temperature;
    else if (checks[4])
        mode = CEdgePropsHT::Equal;
    else if (flags)
        mode = CEdgePropsHT::Flux;
    else
        mode = CEdgePropsHT::None;
}

int VertexPropsChanged(const CVertexProps& e, const CVertexProps& o)
{
    if (e.mode != o.mode)
        return 1;
    if (e.mode == CVertexProps::Value)
        return e.value != o.value;
    if (e.mode == CVertexProps::Source)
        return e.source != o.source;
    // Without a value or source in use, leftover numbers do not count as a change.
    return 0;
}

int EdgePropsChanged(const CEdgeProps& e, const CEdgeProps& o)
{
    if (e.mode != o.mode)
        return 1;
    if (e.mode == CEdgeProps::Value)
        return e.U0 != o.U0 || e.a != o.a || e.b != o.b;
    if (e.mode == CEdgeProps::Source)
        return e.surface != o.surface;
    return 0;
}

int EdgePropsHTChanged(const CEdgePropsHT& e, const CEdgePropsHT& o)
{
    if (e.mode != o.mode)
        return 1;
    if (e.mode == CEdgePropsHT::Temperature)
        return e.T0 != o.T0 || e.a != o.a || e.b != o.b;
    // The remaining modes, None and Equal, have no values to compare.
    if (e.mode != CEdgePropsHT::Flux)
        return 0;
    const int mask = CEdgePropsHT::HasFlux | CEdgePropsHT::HasConvection | CEdgePropsHT::HasRadiation;
    if ((e.flags & mask) != (o.flags & mask))
        return 1;
    // The masked flags are equal from here on, so testing the edited record's flags covers both
    // records.
    if ((e.flags & CEdgePropsHT::HasFlux) && e.qs != o.qs)
        return 1;
    if ((e.flags & CEdgePropsHT::HasConvection) && (e.Tc != o.Tc || e.alpha != o.alpha))
        return 1;
    if ((e.flags & CEdgePropsHT::HasRadiation) && (e.Tr != o.Tr || e.betaK != o.betaK))
        return 1;
    return 0;
}

int BlockPropsESChanged(const CBlockPropsES& e, const CBlockPropsES& o)
{
    // If just one record has no material, the comparison of ex below reports the change.
    if (e.ex == 0 && o.ex == 0)
        return 0;
    if (e.axes != o.axes)
        return 1;
    return e.ex != o.ex || e.ey != o.ey || e.rho != o.rho;
}

int BlockPropsCFChanged(const CBlockPropsCF& e, const CBlockPropsCF& o)
{
    if (e.sx == 0 && o.sx == 0)
        return 0;
    if (e.axes != o.axes)
        return 1;
    return e.sx != o.sx || e.sy != o.sy;
}

bool FloatTripleDiffers(const float a[3], const float b[3])
{
    return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
}

int VertexPropsSAChanged(const CVertexPropsSA& e, const CVertexPropsSA& o)
{
    if (e.axes != o.axes || e.fixedX != o.fixedX || e.fixedY != o.fixedY)
        return 1;
    // The fixed flags are known to match here, so the edited one selects the fields for both
    // records: the displacement when fixed, otherwise support, offset and force.
    if (e.fixedX ? e.dx != o.dx : (e.kx != o.kx || e.d0x != o.d0x || e.fx != o.fx))
        return 1;
    if (e.fixedY ? e.dy != o.dy : (e.ky != o.ky || e.d0y != o.d0y || e.fy != o.fy))
        return 1;
    return 0;
}

int EdgePropsSAChanged(const CEdgePropsSA& e, const CEdgePropsSA& o)
{
    if (e.axes != o.axes || e.fixedX != o.fixedX || e.fixedY != o.fixedY)
        return 1;
    if (e.fixedX && FloatTripleDiffers(e.dispX, o.dispX))
        return 1;
    if (e.fixedY && FloatTripleDiffers(e.dispY, o.dispY))
        return 1;
    // With both directions fixed, neither pressure nor force is used. With one free, the pressure
    // counts in full, but the force only along the free direction.
    if (e.fixedX && e.fixedY)
        return 0;
    if (FloatTripleDiffers(e.pressure, o.pressure))
        return 1;
    if (!e.fixedX && e.force[0] != o.force[0])
        return 1;
    if (!e.fixedY && e.force[1] != o.force[1])
        return 1;
    return 0;
}

void ClearFixedForces(CVertexPropsSA& props)
{
    if (props.fixedX)
        props.fx = 0;
    if (props.fixedY)
        props.fy = 0;
}

void ClearFixedForces(CEdgePropsSA& props)
{
    if (props.fixedX)
        props.force[0] = 0;
    if (props.fixedY)
        props.force[1] = 0;
}

bool BlockPropsSAAnisotropic(const CBlockPropsSA& p)
{
    auto same = [](float a, float b) { return EqualSignificant(a, b, 5); };
    const float* e = p.elastic;
    const float ex = e[kElasticEx], ey = e[kElasticEy], ez = e[kElasticEz];
    // A zero among the moduli switches off the Ex and Ey comparison; the Ez comparison below has
    // no such guard.
    if (ex != 0 && ey != 0 && ez != 0 && !same(ex, ey))
        return true;
    if (!same(ex, ez))
        return true;
    const float nu = e[kElasticNuXY];
    if (!same(nu, e[kElasticNuXZ]) || !same(nu, e[kElasticNuYZ]))
        return true;
    // G is stored as a rounded float and rarely equals the computed double exactly, hence five
    // digits. Ex = 200 with a ratio of 0.3 expects about 76.923.
    if (!EqualSignificant(e[kElasticGXY], ShearModulusOf(ex, nu), 5))
        return true;
    const float* t = p.thermal;
    // Two comparisons suffice: x equal to y and y equal to z make all three equal.
    if (t[kThermalAlphaX] != t[kThermalAlphaY] || t[kThermalAlphaY] != t[kThermalAlphaZ])
        return true;
    const float* a = p.allowable;
    return a[kAllowTensionY] != a[kAllowTensionX] || a[kAllowShearNegative] != 0 ||
           a[kAllowCompressionY] != a[kAllowCompressionX] || a[kAllowShearPositive] != 0;
}

// For example, 200 / (2 * 1.25) = 80, and PoissonRatioOf(200, 80) leads back to 0.25.
double ShearModulusOf(double modulus, double poisson) { return modulus / (2 * (1 + poisson)); }

double PoissonRatioOf(double modulus, double shear) { return modulus / (2 * shear) - 1; }

// NaN fails both comparisons and so is not valid.
bool IsValidPoissonRatio(double poisson) { return poisson >= 0 && poisson < 0.5; }

ShearModulusCheck CheckShearModulus(double modulus, double shear, bool anisotropic)
{
    // Written as a negation so that NaN is refused too, and placed before the division by `shear`.
    if (!(shear > 0))
        return ShearModulusCheck::NotPositive;
    // For a modulus of 200, a shear of 80 gives 0.25 and passes; 60 gives about 0.67 and 120 about
    // -0.17, both out of range. An anisotropic material accepts any positive shear, as its ratio
    // is not derived from it.
    if (!anisotropic && !IsValidPoissonRatio(PoissonRatioOf(modulus, shear)))
        return ShearModulusCheck::OutOfRange;
    return ShearModulusCheck::Valid;
}

void ClearShearAllowables(CBlockPropsSA& props)
{
    // A shear allowable left non-zero would make BlockPropsSAAnisotropic report the block as
    // anisotropic.
    props.allowable[kAllowShearPositive] = 0;
    props.allowable[kAllowShearNegative] = 0;
}

void RelativePermeabilities(float nux, float nuy, float shown[2])
{
    const float nu[2] = {nux, nuy};
    // A stored reluctivity of about 795.77 shows as 1000. Each direction is tested for zero
    // separately.
    for (int i = 0; i < 2; ++i)
        shown[i] = nu[i] == 0 ? 0.0f : static_cast<float>(kReciprocalMagneticConstant / static_cast<double>(nu[i]));
}

double ReluctivityOfShown(double mu, bool absolute)
{
    if (mu == 0)
        return 0;
    // Undoes RelativePermeabilities for a relative value: 1000 gives about 795.77 again.
    return absolute ? 1.0 / mu : kReciprocalMagneticConstant / mu;
}

HarmonicSourceCaptions SourceCaptionsHE(double sigma, int totalCurrent, int modelClass)
{
    const bool conducting = sigma > 0;
    const bool density = totalCurrent == 0;
    const bool axisymmetric = modelClass == 1;
    HarmonicSourceCaptions captions;
    captions.buttonLine = conducting ? 1 + (axisymmetric ? 1 : 0) : 0;
    // Without conductivity the line is 0 for total current and 1 for density. A conducting block
    // gets 2 for total current, and for the voltage 3, or 4 when axisymmetric. The terms must stay
    // in step with the order of the lines in the caption string.
    captions.captionLine = (conducting ? 2 : 0) + (density ? 1 : 0) + (conducting && density && axisymmetric ? 1 : 0);
    return captions;
}

int VertexPropsHEChanged(const CVertexPropsHE& e, const CVertexPropsHE& o)
{
    if (e.mode != o.mode)
        return 1;
    // With 0 in both records, a phase going from 0 to 90 is no change; with 5 in both, it is.
    if (e.mode == CVertexPropsHE::Potential)
        return (e.A0 != 0 || o.A0 != 0) && (e.A0 != o.A0 || e.phaseA != o.phaseA);
    if (e.mode == CVertexPropsHE::Current)
        return (e.j != 0 || o.j != 0) && (e.j != o.j || e.phaseJ != o.phaseJ);
    return 0;
}

int EdgePropsHEChanged(const CEdgePropsHE& e, const CEdgePropsHE& o)
{
    if (e.mode != o.mode)
        return 1;
    if (e.mode == CEdgePropsHE::Potential) {
        const float edited[3] = {e.A0, e.a, e.b}, old[3] = {o.A0, o.a, o.b};
        // A0 alone does not tell whether the potential vanishes, since a and b can be non-zero
        // beside it, so the phase is compared without a zero test.
        return FloatTripleDiffers(edited, old) || e.phaseA != o.phaseA;
    }
    if (e.mode == CEdgePropsHE::Field)
        return (e.Ht != 0 || o.Ht != 0) && (e.Ht != o.Ht || e.phaseH != o.phaseH);
    return 0;
}

int BlockPropsHEChanged(const CBlockPropsHE& e, const CBlockPropsHE& o)
{
    if (e.nux == 0 && o.nux == 0)
        return 0;
    if (e.axes != o.axes || e.totalCurrent != o.totalCurrent)
        return 1;
    if (e.nux != o.nux || e.nuy != o.nuy || e.sigma != o.sigma)
        return 1;
    // Covers just the source and its phase: a switch between density and total current has already
    // counted as a change above, even with a zero source.
    const bool bothZero = e.source == 0 && o.source == 0;
    return !bothZero && (e.source != o.source || e.phase != o.phase);
}
