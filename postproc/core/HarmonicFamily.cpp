// The time-harmonic results family in one file: its class, then its point
// quantities, field picture, integrals, tables and values tree, and what it
// does when its results are opened.  Registered in ResultsFamily.cpp.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "foundation/NumericHelpers.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/IntegralQuantities.h"
#include "postproc/core/IntegralRules.h"
#include "postproc/core/IntegralValues.h"
#include "postproc/core/LocalValues.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ResultRecords.h"
#include "postproc/core/ResultsFamily.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/TableColumns.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/IntegralIds.h"
#include "resources/ids/ValuesIds.h"
#include "resources/ids/XYPlotIds.h"

// Time-harmonic magnetics: complex A per node, complex B per sector.
class CHarmonicFamily final : public CResultsFamily {
public:
    // --- identity, node layout and property records ---
    int GetIndex() const override { return Harmonic; }
    const char* GetName() const override { return "harmonic"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemHarmonic};
        return types;
    }
    int SlotCount() const override { return 59; }
    int ContourSlotCount() const override { return 88; }
    int QuantityCount(int) const override { return 59; }
    int FluxFunctionLine(int, int modelClass) const override { return modelClass == ClassAxisymmetric ? 29 : -1; }
    // The two floats are the real and imaginary part of the potential, at f[0] and f[1]; the
    // sector floats follow from f[2].
    int NodeFloats() const override { return 2; }
    int FileNodeFloats() const override { return 2; }
    bool NodeFloatsAreLengths() const override { return false; }
    // B in the order x real, y real, x imaginary, y imaginary, at f[2] to f[5] of a node. StoredB
    // and the integrands index these places directly, so the layout cannot change here alone.
    int SectorFloats() const override { return 4; }
    int FileSectorFloats() const override { return 4; }

    // Takes one item of a block's property list into p. A flag is set only after its numbers were
    // read, so an item that fails to read leaves the record as it was.
    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        float v[2];
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProps::HePermeability;
                // Both material tags carry two reluctivities; the polar one only says that m1
                // holds along the radius and m2 along the angle, which GetFieldStrength must then
                // respect.
                if (it.Tag() == kTagMaterialPolar)
                    p.flags |= CBlockProps::HePolar;
                p.m1 = v[0];
                p.m2 = v[1];
            }
            break;
        case kTagSource:
            if (it.ReadFloats(v, 2)) {
                p.flags |= CBlockProps::HeSource;
                // The source is given as an amplitude and a phase in degrees and kept as a complex
                // number: 10 at 90 degrees becomes 0 and 10.
                p.sourceRe = static_cast<float>(v[0] * CosDeg(v[1]));
                p.sourceIm = static_cast<float>(v[0] * SinDeg(v[1]));
            }
            break;
        case kTagConductivity:
            if (it.ReadFloats(v, 1))
                p.conductivity = v[0];
            break;
        // No value is taken here: the flag makes FinishBlockProps leave the source alone and
        // ReadLeadingValues fetch it from the results.
        case kTagTotalCurrent: p.flags |= CBlockProps::HeTotalCurrent; break;
        default: break;
        }
    }

    // --- point quantities: the record at a node, one slot, undefined slots ---
    CQuantityRecord GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const override;
    double GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                       double ny) const override;
    bool IsQuantityUndefined(const ShowDoc& doc, const CEvaluation& ev, int i) const override;

    // --- field picture: layers, default picture and ranges ---
    const std::vector<PictureLayer>& PictureLayers() const override;
    bool DrawsInSquaredRadius(const ShowDoc& doc) const override;
    // Kinds 0 to 3 are B, H, the Poynting vector and the force density, in the order VectorAt
    // switches on.
    int VectorKindCount() const override { return 4; }
    int VectorBoundSlot(int kind) const override;
    CPointD VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const override;
    bool HasValueKinds() const override { return true; }
    bool DependsOnPhase(int slot) const override;
    bool DependsOnCoordinates(int slot) const override;
    void SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const override;
    void SetDefaultScales(CPictureSettings& settings, const float* minima, const float* maxima) const override;
    bool SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const override;
    int FieldViewDialogId(int problemType) const override;
    const CFieldViewPage& FieldViewPage() const override;
    std::vector<std::vector<int>> FieldViewGroups(const ShowDoc* doc) const override;
    int ExportQuantityCount(int problemType) const override;

    // --- integrals: integrands along a contour and over blocks, and their finishing ---
    // The integrands, their finishing and the calculator's list.
    // Complex sums with the average and double-frequency parts of products.
    int IntegralVectorSize() const override { return 22; }
    // The integrands use the slots of v so: 2-3 a complex number; 4-6 the three parts of a
    // product; 7-12 the same for a vector, x and y alternating; 13-16 a complex vector, both real
    // parts first; 17 the length, 18 twice the area, 19 length times mean radius, 20 area times
    // mean radius, 21 the doubled area of the latest triangle. The finishing methods rely on these
    // places.
    void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                          const ShowDoc& doc, const CEvaluation& ev) const override;
    void TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                   const CEvaluation& ev) const override;
    // The Joule losses: conducting blocks only, each block's sum divided by
    // its conductivity.
    bool IntegratesBlock(int id, const CResultBlock& b) const override;
    bool SumsBlocksApart(int id) const override;
    void FinishBlockSum(int id, const CResultBlock& b, IntegralVector& v) const override;
    void FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const override;
    void FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const override;
    IntegralTable PhysicalIntegrals(int problemType) const override;
    IntegralKind PhysicalIntegralKind(int code) const override;
    int IntegralDialogId() const override;

    // --- tables, X-Y plots, local values, field export and saved settings ---
    const std::vector<int>& TableColumnOrder() const override;
    // Quantities 0 to 20 follow from the point alone; 21 to 28 are normal and tangential parts,
    // which need the direction of a contour.
    int TablePointQuantities() const override { return 21; }
    int TableLastQuantity() const override { return 28; }
    int TableQuantitiesInUse(int) const override { return 21; }
    int ValueSlot(int quantity, int kind) const override;
    const int* const* PlotGroupTable(int problemType) const override;
    int PlotQuantityCount() const override { return 30; }
    int PlotCurvesDialogId(int problemType) const override;
    int PlotGroupIndexLimit() const override { return 58; }
    bool IsLengthSlot(int) const override { return false; }
    bool VectorScaleIsPerLength() const override { return false; }
    int LineStepItemIndex(int problemType) const override { return problemType; }
    // A harmonic window keeps its own colours.
    bool TakesSavedColour() const override { return false; }
    // The values tree's items of the family.
    void AddValuesItems(CValuesTreeBuilder& tree, const ShowDoc& doc) const override;
    // In every value kind, the vectors 2-4, 5-7 and 13-15 show arrows of kinds 0, 1, 2.
    int ValuesVectorKind(int slot) const override;
    // The potential, the voltage and the total, source and eddy current densities.
    CComplex ComplexValue(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node,
                          int quantity) const override;

    // --- opening the results: block records, links and file parts ---
    // The source of a conductor without a given total current.
    void FinishBlockProps(CBlockProps& props, const ShowDoc& doc) const override;
    // A source makes HasSource, a conductivity Conducting.
    std::uint16_t BlockFlags(const CBlockProps& props) const override;
    // The sources of the conductors with a given total current.
    void ReadLeadingValues(std::vector<CBlockProps>& props, const std::function<float()>& next) const override;
};

// ==========================================================================
// The point quantities of time-harmonic magnetics (CHarmonicFamily): every
// quantity as a momentary value at the evaluation's phase, an RMS or
// time-average value, or a peak value, at a node of the evaluation's block;
// and the document's harmonic rules they are made of (current densities,
// field strength, Poynting vector, Lorentz force), which the picture and the
// integrals use as well.
// ==========================================================================

namespace {

// Gives a shared default record when there is no block or no properties, so callers can read
// conductivity, source and reluctivities without a null test. The reference stays valid because
// the record is static.
const CBlockProps& PropsOf(const CResultBlock* block)
{
    static const CBlockProps none;
    return block && block->props ? *block->props : none;
}

double Abs(CComplex z) { return std::hypot(z.re, z.im); }

CComplexVector StoredB(const CResultNode& node) { return {node.f[2], node.f[3], node.f[4], node.f[5]}; }

// A material with different reluctivities along the radius and the angle.
bool HasPolarAxes(const CBlockProps& p) { return (p.flags & CBlockProps::HePolar) && p.m1 != p.m2; }

// H = nu B component by component, B given in the material's own axes.
CComplexVector StrengthInMaterialAxes(const CBlockProps& p, const CComplexVector& b)
{
    // The reluctivities are real, so each component of H keeps the phase of the same component of
    // B. The result is in the axes b was given in.
    return {p.m1 * b.rx, p.m2 * b.ry, p.m1 * b.ix, p.m2 * b.iy};
}

// The components of a complex vector along the unit normal and tangent.
CComplex NormalPart(const CComplexVector& v, double nx, double ny)
{
    return {nx * v.rx + ny * v.ry, nx * v.ix + ny * v.iy};
}
// The tangent is the normal turned a quarter turn counter-clockwise, (-ny, nx): for the normal (1,
// 0) this returns the y component.
CComplex TangentPart(const CComplexVector& v, double nx, double ny)
{
    return {nx * v.ry - ny * v.rx, nx * v.iy - ny * v.ix};
}

// The cross product of a complex z-directed scalar with a complex vector in
// the plane, (-a By, a Bx), of a kind: 0 momentary, 1 time average, 2 peak.
// A product of two harmonic values a(t) b(t) swings by |a b| / 2 about its
// average (Re a Re b + Im a Im b) / 2, so its peak is half the sum of the
// two; the sum itself would be twice the peak.
CPointD CrossKind(CComplex a, const CComplexVector& b, int kind, double cosPhase, double sinPhase)
{
    switch (kind) {
    case 0: {
        // Both factors are taken at the phase before they are multiplied. The product swings at
        // twice the frequency, so it cannot be formed first and then evaluated at the phase.
        const double at = a.re * cosPhase + a.im * sinPhase;
        return {-at * (b.ry * cosPhase + b.iy * sinPhase), at * (b.rx * cosPhase + b.ix * sinPhase)};
    }
    case 1: return {-0.5 * (a.re * b.ry + a.im * b.iy), 0.5 * (a.re * b.rx + a.im * b.ix)};
    default: {
        const double mx = a.re * b.rx + a.im * b.ix, my = a.re * b.ry + a.im * b.iy;
        // The modulus of a complex product is the product of the moduli, so ax and ay are the full
        // swings |a| |b| of the two components.
        const double ax = Abs(a * CComplex(b.rx, b.ix)), ay = Abs(a * CComplex(b.ry, b.iy));
        // With a = (2, 0) and b.y = (0, 3), a quarter period apart, my is 0 and ay is 6, so x
        // becomes -3. In phase, with b.y = (3, 0), both are 6 and x becomes -6, twice the average.
        return {-0.5 * (my + ay), 0.5 * (mx + ax)};
    }
    }
}

}  // namespace

// Turns a complex amplitude into the value of a kind: 0 momentary at the evaluation's phase, 1
// RMS, and anything else the amplitude itself. Products must not pass through here, since they do
// not swing at the single frequency.
double ShowDoc::ScalarKind(const CEvaluation& ev, CComplex z, int kind)
{
    switch (kind) {
    case 0: return AtPhase(ev, z);
    case 1: return Abs(z) * kRmsFactor;
    default: return Abs(z);
    }
}

// The length of a complex vector for a kind. The components may peak at different moments, so the
// three kinds are formed from the whole vector and not from the ScalarKind values of x and y.
double ShowDoc::MagnitudeKind(const CEvaluation& ev, const CComplexVector& v, int kind)
{
    switch (kind) {
    case 0: return std::hypot(v.rx * ev.phaseCos + v.ix * ev.phaseSin, v.ry * ev.phaseCos + v.iy * ev.phaseSin);
    case 1: return std::sqrt(v.rx * v.rx + v.ry * v.ry + v.ix * v.ix + v.iy * v.iy) * kRmsFactor;
    default: {
        // The tip of the vector runs along an ellipse. For x = (1, 0) and y = (0, 1) that is a
        // circle of radius 1, while the hypot of the two component amplitudes would give 1.41.
        const CPointD p = PeakVector(v);
        return std::hypot(p.x, p.y);
    }
    }
}

namespace {
bool Conducting(const CResultBlock* b) { return b && (b->flags & CResultBlock::Conducting); }
}  // namespace

// Recovers the voltage from the stored source, undoing what FinishBlockProps did: with
// conductivity 10, a given value of 2 was stored as 20 and comes back as 2. The factor 2 pi undoes
// the division made there in axisymmetric problems.
CComplex ShowDoc::GetVoltage(const CEvaluation& ev) const
{
    if (!Conducting(ev.block))
        return {};
    const CBlockProps& p = PropsOf(ev.block);
    // The division below needs a conductivity that is not zero, whatever the block flag says.
    if (p.conductivity == 0.0f)
        return {};
    const double scale = (m_bAxisymmetric ? kTwoPi : 1.0) / p.conductivity;
    return {p.sourceRe * scale, p.sourceIm * scale};
}

// The part of the current density driven by the source. In an axisymmetric conductor the stored
// source is the density times the radius, so it falls off as 1 / r; elsewhere the stored value is
// the density itself.
CComplex ShowDoc::GetSourceCurrentDensity(const CEvaluation& ev, const CResultNode& node) const
{
    const CBlockProps& p = PropsOf(ev.block);
    CComplex s(p.sourceRe, p.sourceIm);
    // On the axis the radius is zero, so the stored value is returned undivided.
    if (m_bAxisymmetric && Conducting(ev.block) && !IsOnAxis(node)) {
        const double r = RadiusMetres(node);
        s = {s.re / r, s.im / r};
    }
    return s;
}

// The induced current density, minus i omega sigma A. Zero in blocks that do not conduct.
CComplex ShowDoc::GetEddyCurrentDensity(const CEvaluation& ev, const CResultNode& node) const
{
    if (!Conducting(ev.block))
        return {};
    const CBlockProps& p = PropsOf(ev.block);
    // w is minus omega sigma, rounded to single precision before use.
    const double w = static_cast<float>(static_cast<double>(p.conductivity) * -2.0 * m_dFrequency * 3.14159265358979323846);
    // With omega sigma = 5 and A = (1, 0), w is -5 and the density is (0, -5), a quarter period
    // behind A.
    CComplex j(-w * node.f[1], w * node.f[0]);
    if (m_bAxisymmetric) {
        // An axisymmetric node stores r A, so the density needs a division by r; on the axis,
        // where that is impossible, the induced density is taken as zero.
        if (IsOnAxis(node))
            return {};
        const double r = RadiusMetres(node);
        j = {j.re / r, j.im / r};
    }
    return j;
}

CComplex ShowDoc::GetTotalCurrentDensity(const CEvaluation& ev, const CResultNode& node) const
{
    return GetSourceCurrentDensity(ev, node) + GetEddyCurrentDensity(ev, node);
}

CComplex ShowDoc::GetElectricField(const CEvaluation& ev, const CResultNode& node) const
{
    const CBlockProps& p = PropsOf(ev.block);
    // In a conductor the field is taken from the total current density, so it contains the applied
    // voltage as well as the induced part.
    if (Conducting(ev.block) && p.conductivity != 0.0f) {
        const CComplex j = GetTotalCurrentDensity(ev, node);
        return {j.re / p.conductivity, j.im / p.conductivity};
    }
    const double w = kTwoPi * m_dFrequency;
    return {w * node.f[1], -w * node.f[0]};
}

// H of the Cartesian B at the node, in Cartesian axes: the one source of H
// for the values, the picture and the integrals.
CComplexVector ShowDoc::GetFieldStrength(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b) const
{
    const CBlockProps& p = PropsOf(ev.block);
    // Without distinct polar reluctivities the Cartesian components can be multiplied directly,
    // which spares two rotations at each node.
    if (!HasPolarAxes(p))
        return StrengthInMaterialAxes(p, b);
    // The reluctivities hold along the radius and the angle at the node.
    const CComplexVector polar = RotateComplexVector(b, node.x, node.y, +1);
    // Turning back makes the result Cartesian in both cases, so callers need not know the
    // material's axes.
    return RotateComplexVector(StrengthInMaterialAxes(p, polar), node.x, node.y, -1);
}

// Expects b in the material's own axes, unlike GetFieldStrength, because the reluctivities are
// applied without a rotation. GetQuantities turns B before it calls this.
double ShowDoc::GetEnergyDensity(const CEvaluation& ev, const CComplexVector& b, int kind) const
{
    const CComplexVector h = StrengthInMaterialAxes(PropsOf(ev.block), b);
    const double rr = h.rx * b.rx + h.ry * b.ry, ii = h.ix * b.ix + h.iy * b.iy;
    switch (kind) {
    case 0: {
        const double c = ev.phaseCos, s = ev.phaseSin;
        // Half of H times B, both taken at the phase.
        return ((h.rx * c + h.ix * s) * (b.rx * c + b.ix * s) + (h.ry * c + h.iy * s) * (b.ry * c + b.iy * s)) * 0.5;
    }
    // The average of a product is half the sum of its parts, and the energy is half of H times B;
    // together they give the quarter.
    case 1: return (rr + ii) * 0.25;
    default: {
        const double ir = h.ix * b.rx + h.iy * b.ry, ri = h.rx * b.ix + h.ry * b.iy;
        // The hypot is the amplitude of the double-frequency part, added to the average. For real
        // H = (2, 0) and B = (3, 0), rr is 6: the average is 1.5 and the peak (6 + 6) / 4 = 3,
        // which equals the momentary value at phase zero.
        return (std::hypot(rr - ii, ir + ri) + rr + ii) * 0.25;
    }
    }
}

// Expects the Cartesian B, since it goes through GetFieldStrength, and returns Cartesian
// components; a polar display has to turn them afterwards.
CPointD ShowDoc::GetPoyntingVector(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b,
                                   int kind) const
{
    // S = E x H with E along z: (-E Hy, E Hx).
    return CrossKind(GetElectricField(ev, node), GetFieldStrength(ev, node, b), kind, ev.phaseCos, ev.phaseSin);
}

// The force comes back in the axes in which b is given, because the current along z is the same in
// both.
CPointD ShowDoc::GetLorentzForce(const CEvaluation& ev, const CResultNode& node, const CComplexVector& b,
                                 int kind) const
{
    // F = j x B with j along z: (-j By, j Bx).
    return CrossKind(GetTotalCurrentDensity(ev, node), b, kind, ev.phaseCos, ev.phaseSin);
}

// --- the family's point quantities --------------------------------------------------

CQuantityRecord CHarmonicFamily::GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const
{
    // Starts at zero, so slots that are not put below, such as the losses outside conductors, read
    // as 0.
    CQuantityRecord q{};
    auto put = [&q](int quantity, int kind, double value) {
        q[static_cast<std::size_t>(MakeValueIndex(quantity, kind))] = static_cast<float>(value);
    };
    const CBlockProps& p = PropsOf(ev.block);
    const bool polarMaterial = HasPolarAxes(p);
    // B in the material's axes (polar when they are), turned for the display.
    const int sense = polarMaterial == doc.IsPolar() ? 0 : doc.IsPolar() ? +1 : -1;
    // This b is in the material's axes and is meant for the magnitudes and the energy. H and the
    // Poynting vector take StoredB instead, because GetFieldStrength makes its own rotation.
    const CComplexVector b = polarMaterial ? RotateComplexVector(StoredB(node), node.x, node.y, +1) : StoredB(node);
    // A turn is needed only when the material's axes and the displayed ones differ: sense is +1
    // for a polar display of Cartesian B, -1 for the reverse and 0 when they agree.
    const CComplexVector bShown = RotateComplexVector(b, node.x, node.y, sense);
    // H and the Poynting vector from the Cartesian B, turned for the display.
    const int toShown = doc.IsPolar() ? +1 : 0;
    const CComplexVector h = doc.GetFieldStrength(ev, node, StoredB(node));
    const CComplexVector hShown = RotateComplexVector(h, node.x, node.y, toShown);
    const CComplex a(node.f[0], node.f[1]), u = doc.GetVoltage(ev);
    const CComplex js = doc.GetSourceCurrentDensity(ev, node), je = doc.GetEddyCurrentDensity(ev, node), j = js + je;
    const bool conducting = Conducting(ev.block) && p.conductivity != 0.0f;
    for (int k = 0; k < 3; ++k) {
        put(0, k, doc.ScalarKind(ev, a, k));
        put(1, k, doc.ScalarKind(ev, u, k));
        // A rotation does not change a length, so the magnitude can use b before it is turned for
        // the display.
        put(2, k, doc.MagnitudeKind(ev, b, k));
        put(3, k, doc.ScalarKind(ev, {bShown.rx, bShown.ix}, k));
        put(4, k, doc.ScalarKind(ev, {bShown.ry, bShown.iy}, k));
        put(5, k, doc.MagnitudeKind(ev, h, k));
        put(6, k, doc.ScalarKind(ev, {hShown.rx, hShown.ix}, k));
        put(7, k, doc.ScalarKind(ev, {hShown.ry, hShown.iy}, k));
        put(8, k, doc.ScalarKind(ev, j, k));
        put(9, k, doc.ScalarKind(ev, js, k));
        put(10, k, doc.ScalarKind(ev, je, k));
        if (conducting) {
            const double sq = j.re * j.re + j.im * j.im;
            const double at = ShowDoc::AtPhase(ev, j);
            // The momentary loss is j(t)^2 / sigma, its average half the peak. For j = (3, 4) and
            // sigma = 5, sq is 25, which gives an average of 2.5 and a peak of 5.
            put(11, k, k == 0 ? at * at / p.conductivity : k == 1 ? sq / p.conductivity * 0.5 : sq / p.conductivity);
        }
        put(12, k, doc.GetEnergyDensity(ev, b, k));
        const CPointD s = TurnVector(doc.GetPoyntingVector(ev, node, StoredB(node), k), node.x, node.y, toShown);
        // No peak magnitude is given: the peaks of x and y need not fall at the same moment, so
        // their hypot would not be the largest length. The slot holds 0, as does that of the force
        // below.
        put(13, k, k < 2 ? std::hypot(s.x, s.y) : 0.0);
        put(14, k, s.x);
        put(15, k, s.y);
        const CPointD f = doc.GetLorentzForce(ev, node, b, k);
        put(16, k, k < 2 ? std::hypot(f.x, f.y) : 0.0);
        put(17, k, f.x);
        put(18, k, f.y);
    }
    // Conductivity and permeability do not vary in time and are put in kind 0 alone.
    put(19, 0, p.conductivity);
    // Of two reluctivities the larger counts, so the relative permeability shown is the smaller of
    // the two. A reluctivity of zero gives 0 in place of a division by zero.
    const double nu = std::max(p.m1, p.m2);
    put(20, 0, nu != 0.0 ? 1.0 / (nu * kMu0) : 0.0);
    return q;
}

// Gives one slot at a node. The normal (nx, ny) matters only from quantity 21 on; for the others
// the caller may pass any direction.
double CHarmonicFamily::GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int slot, const CResultNode& node,
                                    double nx, double ny) const
{
    int q, k;
    SplitValueIndex(slot, q, k);
    if (q > 28)
        return 0.0;  // the sample point of a contour is no node value
    const CComplexVector b = StoredB(node);
    // The force components are answered here from the Cartesian B, ahead of the record, which
    // forms them from B in the material's axes.
    if (q == 17 || q == 18) {
        const CPointD f = doc.GetLorentzForce(ev, node, b, k);
        return q == 17 ? f.x : f.y;
    }
    // The whole record is computed for one slot, so a caller that needs several values at a node
    // does better to call GetQuantities once.
    if (q < 21)
        return GetQuantities(doc, ev, node)[static_cast<std::size_t>(slot)];
    // The remaining quantities project on the contour's normal, which is Cartesian; B and H
    // therefore stay Cartesian here even if the display is polar.
    switch (q) {
    case 21: return doc.ScalarKind(ev, NormalPart(b, nx, ny), k);
    case 22: return doc.ScalarKind(ev, TangentPart(b, nx, ny), k);
    case 23:
    case 24: {
        const CComplexVector h = doc.GetFieldStrength(ev, node, b);
        return doc.ScalarKind(ev, q == 23 ? NormalPart(h, nx, ny) : TangentPart(h, nx, ny), k);
    }
    default: {
        // For the normal and tangential parts of the Poynting vector and the force there is no
        // peak value.
        if (k == 2)
            return 0.0;
        const CPointD v = q <= 26 ? doc.GetPoyntingVector(ev, node, b, k) : doc.GetLorentzForce(ev, node, b, k);
        // 25 and 27 are the normal parts, 26 and 28 the tangential ones, with the same tangent
        // (-ny, nx) as TangentPart.
        return (q == 25 || q == 27) ? v.x * nx + v.y * ny : v.y * nx - v.x * ny;
    }
    }
}

// Tells which values have no meaning in the evaluation's block, in a chain of tests whose order
// matters: each return below relies on the cases already settled above it.
bool CHarmonicFamily::IsQuantityUndefined(const ShowDoc&, const CEvaluation& ev, int slot) const
{
    int q, k;
    SplitValueIndex(slot, q, k);
    // Without a block both flags are off, so the conductor and source quantities all count as
    // undefined.
    const std::uint16_t flags = ev.block ? ev.block->flags : 0;
    const bool conducting = (flags & CResultBlock::Conducting) != 0;
    // Voltage, eddy current density, losses and conductivity need a conductor, even where a source
    // is present.
    if (!conducting && (q == 1 || q == 10 || q == 11 || q == 19))
        return true;
    if (flags & CResultBlock::HasSource)
        return false;
    if (q == 9)
        return true;
    // A conductor without a source still carries eddy currents, so its total current density and
    // its force are defined.
    if (conducting)
        return false;
    return q == 8 || q == 16 || q == 17 || q == 18;
}

// ==========================================================================
// The field picture of the harmonic family: its layers (field lines and
// arrows at the phase and a quarter period later), arrows, default picture
// and ranges, Field View dialog and field export.
// ==========================================================================

const std::vector<CResultsFamily::PictureLayer>& CHarmonicFamily::PictureLayers() const
{
    // The boundary layer has no plot flag of its own. Lines and vectors each have two entries with
    // separate flags, which SwitchLayers sets and clears together.
    static const std::vector<PictureLayer> layers{{PictureLayer::ColorMap, PlotFlags::kColorMap},
                                                  {PictureLayer::Mesh, PlotFlags::kHarmonicMesh},
                                                  {PictureLayer::FieldLines90, PlotFlags::kHarmonicLines90},
                                                  {PictureLayer::FieldLines, PlotFlags::kHarmonicLines},
                                                  {PictureLayer::ModelBoundary, 0},
                                                  {PictureLayer::Vectors90, PlotFlags::kHarmonicVectors90},
                                                  {PictureLayer::Vectors, PlotFlags::kHarmonicVectors}};
    return layers;
}

// An axisymmetric model stores r A: its flux function is linear in r squared.
bool CHarmonicFamily::DrawsInSquaredRadius(const ShowDoc& doc) const { return doc.IsAxisymmetric() != 0; }

// The amplitudes of B, H, the Poynting vector and the force density.
int CHarmonicFamily::VectorBoundSlot(int kind) const
{
    return MakeValueIndex(kind == 0 ? 2 : kind == 1 ? 5 : kind == 2 ? 13 : 16, 2);
}

// The arrow at a node: the Cartesian vector at the evaluation's phase. The two product vectors ask
// for kind 0, because their average and peak have no phase.
CPointD CHarmonicFamily::VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const
{
    const CComplexVector bv{at.f[2], at.f[3], at.f[4], at.f[5]};
    switch (kind) {
    case 0: return {ShowDoc::AtPhase(ev, {bv.rx, bv.ix}), ShowDoc::AtPhase(ev, {bv.ry, bv.iy})};
    case 1: {
        const CComplexVector h = doc.GetFieldStrength(ev, at, bv);
        return {ShowDoc::AtPhase(ev, {h.rx, h.ix}), ShowDoc::AtPhase(ev, {h.ry, h.iy})};
    }
    case 2: return doc.GetPoyntingVector(ev, at, bv, 0);
    default: return doc.GetLorentzForce(ev, at, bv, 0);
    }
}

// The x and y (or r and angle) components of B, H, the Poynting vector and the force.
bool CHarmonicFamily::DependsOnCoordinates(int slot) const
{
    int quantity = 0, kind = 0;
    SplitValueIndex(slot, quantity, kind);
    bool depends = false;
    // The magnitudes 2, 5, 13 and 16 are left out, as they are the same in Cartesian and polar
    // axes.
    for (int c : {3, 4, 6, 7, 14, 15, 17, 18})
        depends = depends || quantity == c;
    return depends;
}

// The momentary values, but for the conductivity and permeability (one
// value each, whatever the kind).
bool CHarmonicFamily::DependsOnPhase(int slot) const
{
    int quantity = 0, kind = 0;
    SplitValueIndex(slot, quantity, kind);
    return kind == 0 && quantity != 19 && quantity != 20;
}

void CHarmonicFamily::SetDefaultPicture(CPictureState& state, const ShowDoc&) const
{
    state.plotFlags = PlotFlags::kColorMap | PlotFlags::kHarmonicLines;
    // The default colour map shows the RMS value of the total current density.
    state.quantity = MakeValueIndex(8, 1);
}

void CHarmonicFamily::SetDefaultScales(CPictureSettings& s, const float* minima, const float* maxima) const
{
    (void)minima;
    s.vectorScale[0] = ScaleForMaximum(maxima[6]);
    s.vectorScale[1] = ScaleForMaximum(maxima[15]);
    s.vectorScale[2] = s.vectorScale[3] = ScaleForMaximum(maxima[39]);
}

// One bit switches both layers of a pair (at the phase and 90 degrees later).
bool CHarmonicFamily::SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const
{
    bool changed = false;
    // Either bit of the pair in the mask is enough to address both layers.
    if (sw.mask & (PlotFlags::kHarmonicVectors | PlotFlags::kHarmonicVectors90)) {
        const int both = PlotFlags::kHarmonicVectors | PlotFlags::kHarmonicVectors90;
        // One layer alone counts as off, so completing the pair is reported as a change.
        const bool wasOn = (state.plotFlags & both) == both;
        // A negative kind removes both arrow layers and is reported as a change without a look at
        // the earlier state. Zero or more switches them on and selects what they show.
        if (sw.vectorKind < 0) {
            changed = true;
            state.plotFlags &= ~both;
        } else {
            changed |= !wasOn || state.vectorKind != sw.vectorKind;
            state.plotFlags |= both;
            state.vectorKind = sw.vectorKind;
        }
    }
    if (sw.mask & (PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90)) {
        const int both = PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90;
        // For the lines the pair is compared before and after, so a request that alters nothing
        // leaves changed as it was.
        const int before = state.plotFlags & both;
        state.plotFlags = sw.lines < 0 ? state.plotFlags & ~both : state.plotFlags | both;
        changed |= (state.plotFlags & both) != before;
    }
    return changed;
}

int CHarmonicFamily::FieldViewDialogId(int) const { return 1041; }

const CFieldViewPage& CHarmonicFamily::FieldViewPage() const
{
    static const CFieldViewPage page = [] {
        CFieldViewPage p;
        p.plotFlagChecks = {1105, 1130, 1131, 1133, 1132, 1108};
        p.listId = 35010;
        p.valueKindRadio = 1107;
        p.vectorKindRadio = 1102;
        p.lineUnitText = 1096;
        p.rangeMaxUnit = 35012;
        p.rangeMinUnit = 35011;
        // The list offers quantities 0 to 20, the ones defined without a contour direction;
        // ExportQuantityCount gives the same number.
        p.listedQuantities = 21;
        p.suggestible = {1095, 1099, 1100, 1109, 1111};
        p.enableRuns = {{1131, 1096, PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90},
                        {1132, 1099, PlotFlags::kHarmonicVectors | PlotFlags::kHarmonicVectors90},
                        {1105, 35011, PlotFlags::kColorMap}};
        return p;
    }();
    return page;
}

std::vector<std::vector<int>> CHarmonicFamily::FieldViewGroups(const ShowDoc*) const { return {}; }

int CHarmonicFamily::ExportQuantityCount(int) const { return 21; }

// ==========================================================================
// The time-harmonic family's integrals: the integrands of a walker step and
// of a triangle over complex fields (real and imaginary parts, and the
// average and double-frequency parts of products), their finishing into SI
// units, the Joule losses summed block by block, and the Integral
// Calculator's quantity list and value kinds.
// ==========================================================================

using namespace integral_rules;

// --- integrands ------------------------------------------------------------------

namespace {

// The three parts of a product of two complex values, carried through the integration rules
// together. For u = w = (3, 4), P gives a = 25, b = -7 and c = 24: a is twice the time average,
// and (b, c), whose modulus is also 25, describes the swing at double frequency. The parts must
// stay separate until the end, because swings at different points can cancel.
struct Triple {
    double a = 0, b = 0, c = 0;
    Triple operator+(const Triple& o) const { return {a + o.a, b + o.b, c + o.c}; }
    Triple operator-(const Triple& o) const { return {a - o.a, b - o.b, c - o.c}; }
    Triple operator*(double k) const { return {a * k, b * k, c * k}; }
};

// (Re(u conj v), Re(u v), Im(u v)).
Triple P(CComplex u, CComplex w) { return {u.re * w.re + u.im * w.im, u.re * w.re - u.im * w.im, u.re * w.im + u.im * w.re}; }
CComplex Cx(const CComplexVector& v) { return {v.rx, v.ix}; }
CComplex Cy(const CComplexVector& v) { return {v.ry, v.iy}; }
// The product of two vectors, as the sum of the x and the y products; P(b, b).a is thus the
// squared amplitude of B.
Triple P(const CComplexVector& u, const CComplexVector& w) { return P(Cx(u), Cx(w)) + P(Cy(u), Cy(w)); }
CComplexVector Sum(const CComplexVector& u, const CComplexVector& w) { return {u.rx + w.rx, u.ry + w.ry, u.ix + w.ix, u.iy + w.iy}; }
CComplex Sum(CComplex u, CComplex w) { return {u.re + w.re, u.im + w.im}; }

// Two triples, for x and y, stored alternately: average x and y, then real x and y, then imaginary
// x and y. This is the order of slots 7 to 12 of the integral vector.
struct Sextet {
    double e[6] = {};
    Sextet operator+(const Sextet& o) const
    {
        Sextet s;
        for (int i = 0; i < 6; ++i)
            s.e[i] = e[i] + o.e[i];
        return s;
    }
    Sextet operator*(double k) const
    {
        Sextet s;
        for (int i = 0; i < 6; ++i)
            s.e[i] = e[i] * k;
        return s;
    }
    Triple X() const { return {e[0], e[2], e[4]}; }
    Triple Y() const { return {e[1], e[3], e[5]}; }
};

// The products of a complex scalar with both components of w. The interleaving must match what X()
// and Y() pick out.
Sextet Q(CComplex j, const CComplexVector& w)
{
    const Triple x = P(j, Cx(w)), y = P(j, Cy(w));
    return {{x.a, y.a, x.b, y.b, x.c, y.c}};
}

struct HarmonicPoint {
    double x, y;
    CComplex a;
    CComplexVector b, h;
};

// Gathers what the integrands need at a node, in model units. h is filled in only if withH is set,
// which spares a material evaluation.
HarmonicPoint HarmonicAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& n, bool withH)
{
    HarmonicPoint p;
    p.x = n.x;
    p.y = n.y;
    p.a = CComplex(n.f[0], n.f[1]);
    // The stored r A is divided by the radius in model units, not metres, so the result is too
    // small by the factor UnitsPerMetre. FinishContour and FinishBlocks make up for it for ids 0
    // and 1. On the axis the potential is zero.
    if (doc.IsAxisymmetric())
        p.a = doc.IsOnAxis(n) ? CComplex() : CComplex(n.f[0] / p.y, n.f[1] / p.y);
    p.b = CComplexVector{n.f[2], n.f[3], n.f[4], n.f[5]};
    if (withH)
        p.h = doc.GetFieldStrength(ev, n, p.b);
    return p;
}

void AddTriple(IntegralVector& v, int at, const Triple& t)
{
    v[at] += t.a;
    v[at + 1] += t.b;
    v[at + 2] += t.c;
}

// The Maxwell traction of complex H and B on the normal n: (fx, fy) triples.
void MaxwellTraction(const CComplexVector& h, const CComplexVector& b, double nx, double ny, Triple& fx, Triple& fy)
{
    // The traction is linear in the normal, which need not have unit length: SegmentIntegrand
    // passes one as long as the step and gets the force on the step. For real H = B = (1, 0) and n
    // = (1, 0), d.a is 1 and fx.a is 0.5, a pull; for H = B = (0, 1) it is -0.5, a push.
    const Triple d = P(Cx(h), Cx(b)) - P(Cy(h), Cy(b));
    const Triple s = P(Cx(h), Cy(b)) + P(Cy(h), Cx(b));
    fx = d * (nx / 2) + s * (ny / 2);
    fy = s * (nx / 2) - d * (ny / 2);
}

}  // namespace

// Adds the share of one contour step from n1 to n2. The sums stay in model units and without the
// factor 2 pi until FinishContour, so nothing in between may read them as results.
void CHarmonicFamily::SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                       const ShowDoc& doc, const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    // Ids 0, 2 and 3 need the potential or B alone; the others get H as well.
    const bool withH = id != 0 && id != 2 && id != 3;
    const HarmonicPoint p1 = HarmonicAt(doc, ev, n1, withH), p2 = HarmonicAt(doc, ev, n2, withH);
    const double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    const double dx = x2 - x1, dy = y2 - y1, dl = std::hypot(dx, dy);
    // The step turned clockwise, with the length of the step: (1, 0) gives (0, -1). Integrands
    // that use this normal must not multiply by dl again.
    const double nx = dy, ny = -dx;
    v[17] += dl;
    // The length times the mean radius; times 2 pi it is the area that the step sweeps around the
    // axis.
    if (axi)
        v[19] += dl * (y1 + y2) / 2;
    // Linear and product rules along the step.
    const auto linear = [&](double f1, double f2, double measure) {
        // Exact for values that vary linearly, with the radius as weight in an axisymmetric
        // problem. For f = 1 and radii 1 and 2 it gives (4 + 5) / 6 = 1.5, the mean radius.
        return axi ? (f1 * (2 * y1 + y2) + f2 * (y1 + 2 * y2)) / 6 * measure : (f1 + f2) / 2 * measure;
    };
    const auto product = [&](const Triple& t1, const Triple& t2, const Triple& ts) {
        // Simpson's rule. ts is the product of the summed end fields, which is four times the
        // product at the midpoint, so the factor 4 is already in it. For two factors rising from 0
        // to 1, t1 = 0, t2 = 1 and ts = 1 give 1/3, the exact integral of t squared.
        return axi ? (t1 * y1 + t2 * y2 + ts * ((y1 + y2) / 2)) * (1.0 / 6) : (t1 + t2 + ts) * (1.0 / 6);
    };
    switch (id) {
    case 0:
        v[2] += linear(p1.a.re, p2.a.re, dl);
        v[3] += linear(p1.a.im, p2.a.im, dl);
        break;
    case 2:
    case 4: {
        // A circulation: the mean field times the step. It takes no radius weight in axisymmetric
        // problems either, and FinishContour leaves out 2 pi for these two ids.
        const CComplexVector& a = id == 2 ? p1.b : p1.h;
        const CComplexVector& b = id == 2 ? p2.b : p2.h;
        v[2] += ((a.rx + b.rx) * dx + (a.ry + b.ry) * dy) / 2;
        v[3] += ((a.ix + b.ix) * dx + (a.iy + b.iy) * dy) / 2;
        break;
    }
    case 3:
    case 5: {
        const CComplexVector& a = id == 3 ? p1.b : p1.h;
        const CComplexVector& b = id == 3 ? p2.b : p2.h;
        // The measure is 1 because the normal already carries the length of the step.
        v[2] += linear(a.rx * nx + a.ry * ny, b.rx * nx + b.ry * ny, 1.0);
        v[3] += linear(a.ix * nx + a.iy * ny, b.ix * nx + b.iy * ny, 1.0);
        break;
    }
    case 10:
        AddTriple(v, 4, product(P(p1.h, p1.b), P(p2.h, p2.b), P(Sum(p1.h, p2.h), Sum(p1.b, p2.b))) * dl);
        break;
    case 15:
    case 16: {
        Triple fx1, fy1, fx2, fy2, fxs, fys;
        MaxwellTraction(p1.h, p1.b, nx, ny, fx1, fy1);
        MaxwellTraction(p2.h, p2.b, nx, ny, fx2, fy2);
        // The traction is a product of H and B, so evaluating it with both fields summed gives the
        // term that the product rule expects.
        MaxwellTraction(Sum(p1.h, p2.h), Sum(p1.b, p2.b), nx, ny, fxs, fys);
        if (id == 15) {
            const Triple fx = product(fx1, fx2, fxs), fy = product(fy1, fy2, fys);
            const double s[6] = {fx.a, fy.a, fx.b, fy.b, fx.c, fy.c};
            for (int i = 0; i < 6; ++i)
                v[7 + i] += s[i];
        } else {
            // Counter-clockwise positive: x fy - y fx.
            const Triple m = (fys * (x1 + x2) - fxs * (y1 + y2) + (fy1 * x1 - fx1 * y1) * 2 + (fy2 * x2 - fx2 * y2) * 2) *
                             (1.0 / 12);
            // The product rule written out with x and y as lever arms: the end terms are doubled
            // and the middle one uses x1 + x2 in full, which turns 1/6 into 1/12.
            AddTriple(v, 4, m);
        }
        break;
    }
    case 22: {
        // The Poynting vector is (-E Hy, E Hx); its product with the normal is the power through
        // the step, with no further factor dl.
        const auto flow = [&](const CResultNode& n, const HarmonicPoint& p) {
            const CComplex ez = doc.GetElectricField(ev, n);
            return P(ez, CComplex(-p.h.ry, -p.h.iy)) * nx + P(ez, Cx(p.h)) * ny;
        };
        const CComplex e1 = doc.GetElectricField(ev, n1), e2 = doc.GetElectricField(ev, n2);
        const CComplexVector hs = Sum(p1.h, p2.h);
        const Triple gs = P(Sum(e1, e2), CComplex(-hs.ry, -hs.iy)) * nx + P(Sum(e1, e2), Cx(hs)) * ny;
        AddTriple(v, 4, product(flow(n1, p1), flow(n2, p2), gs));
        break;
    }
    default: break;
    }
}

// Adds the share of one triangle, in model units and without 2 pi, which FinishBlocks supplies.
// Fields are linear over the triangle, so products of two are quadratic and, with the radius as
// weight, cubic.
void CHarmonicFamily::TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                        const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double D = TwiceArea(*n[0], *n[1], *n[2]);
    // Twice the area is summed here and halved in FinishBlocks. Slot 21 is overwritten and not
    // summed.
    v[18] += D;
    v[21] = D;
    HarmonicPoint p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = HarmonicAt(doc, ev, *n[i], true);
    const double y[3] = {p[0].y, p[1].y, p[2].y}, x[3] = {p[0].x, p[1].x, p[2].x};
    // The area times the radius of the centroid; times 2 pi this is the volume of the ring that
    // the triangle sweeps.
    if (axi)
        v[20] += D * (y[0] + y[1] + y[2]) / 6;
    // Integrates a linear value, with the radius as weight on request. The caller chooses the
    // weight because total currents go through the cross-section even in an axisymmetric problem.
    const auto linearWith = [&](bool weighted, auto value) {
        if (!weighted)
            return D / 6 * (value(0) + value(1) + value(2));
        return D / 24 * PairSum([&](int i, int j, int) { return (value(i) + value(j)) * (y[i] + y[j]); });
    };
    const auto linear = [&](auto value) { return linearWith(axi, value); };
    // The product rule of a triple-valued pair function.
    const auto product = [&](auto pf) {
        Triple pairs;
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const Triple t = pf(i, j, true);
            // pf(i, j, true) multiplies fields summed over two corners, four times the value at
            // the middle of that side. In the plane three such terms suffice: factors of 1 give 3
            // * 4 * D / 24 = D / 2, the area.
            pairs = pairs + (axi ? t * (y[k] + 2 * (y[i] + y[j])) : t);
        }
        if (!axi)
            return pairs * (D / 24);
        Triple corners;
        // The correction that makes the radius-weighted rule exact. It vanishes when the three
        // radii are equal: with factors and radii of 1 the pairs give 3 * 4 * 5 = 60, and 60 D /
        // 120 is again the area.
        for (int i = 0; i < 3; ++i)
            corners = corners + pf(i, i, false) * (2 * y[i] - y[(i + 1) % 3] - y[(i + 2) % 3]);
        return (pairs + corners) * (D / 120);
    };
    // Summing the fields before they are multiplied is what the product rule needs; summing the
    // products would lose the mixed terms.
    const auto pairOf = [&](auto field, int i, int j, bool sum) { return sum ? Sum(field(i), field(j)) : field(i); };
    const auto bOf = [&](int i) { return p[i].b; };
    const auto hOf = [&](int i) { return p[i].h; };
    CComplex jt[3];
    // The total current density is evaluated only for the losses, the force and the moment.
    if (id == 21 || id == 23 || id == 24)
        for (int i = 0; i < 3; ++i)
            jt[i] = doc.GetTotalCurrentDensity(ev, *n[i]);
    // B' = (-By, Bx): the density J z x B is J B'.
    const auto bTurned = [&](int i) { return CComplexVector{-p[i].b.ry, p[i].b.rx, -p[i].b.iy, p[i].b.ix}; };
    switch (id) {
    case 1:
        v[2] += linear([&](int i) { return p[i].a.re; });
        v[3] += linear([&](int i) { return p[i].a.im; });
        break;
    case 18:
    case 19:
    case 20: {
        CComplex j[3];
        for (int i = 0; i < 3; ++i)
            j[i] = id == 18 ? doc.GetTotalCurrentDensity(ev, *n[i])
                            : id == 19 ? doc.GetSourceCurrentDensity(ev, *n[i]) : doc.GetEddyCurrentDensity(ev, *n[i]);
        // Unweighted, because a current is the integral of its density over the cross-section and
        // not over the volume.
        v[2] += linearWith(false, [&](int i) { return j[i].re; });
        v[3] += linearWith(false, [&](int i) { return j[i].im; });
        break;
    }
    case 6:
    case 8: {
        const auto field = [&](int i) { return id == 6 ? p[i].b : p[i].h; };
        v[13] += linear([&](int i) { return field(i).rx; });
        v[14] += linear([&](int i) { return field(i).ry; });
        v[15] += linear([&](int i) { return field(i).ix; });
        v[16] += linear([&](int i) { return field(i).iy; });
        break;
    }
    case 7: AddTriple(v, 4, product([&](int i, int j, bool s) { const auto b = pairOf(bOf, i, j, s); return P(b, b); })); break;
    case 9: AddTriple(v, 4, product([&](int i, int j, bool s) { const auto h = pairOf(hOf, i, j, s); return P(h, h); })); break;
    case 13:
        // H times B without the factor 1/2 of the energy, which FinishBlocks applies for this id.
        AddTriple(v, 4, product([&](int i, int j, bool s) { return P(pairOf(hOf, i, j, s), pairOf(bOf, i, j, s)); }));
        break;
    case 21:
        // Only the square of the current density is summed; FinishBlockSum divides by the
        // conductivity of the block.
        AddTriple(v, 4, product([&](int i, int j, bool s) {
                      const CComplex c = s ? Sum(jt[i], jt[j]) : jt[i];
                      return P(c, c);
                  }));
        break;
    case 23: {
        // The product rule on each of the sextet's two triples.
        const auto part = [&](bool yPart) {
            // The product rule handles one triple at a time, so it runs once for x and once for y.
            return product([&](int i, int j, bool s) {
                const Sextet q = Q(s ? Sum(jt[i], jt[j]) : jt[i], pairOf(bTurned, i, j, s));
                return yPart ? q.Y() : q.X();
            });
        };
        const Triple fx = part(false), fy = part(true);
        const double s[6] = {fx.a, fy.a, fx.b, fy.b, fx.c, fy.c};
        for (int i = 0; i < 6; ++i)
            v[7 + i] += s[i];
        break;
    }
    case 24: {
        Triple m;
        // The moment x Fy - y Fx uses the weights of the radius-weighted product rule, with the
        // lever arm in the place of the radius: x for the y force and y for the x force. It does
        // so in plane problems too.
        for (int k = 0; k < 3; ++k) {
            const int i = (k + 1) % 3, j = (k + 2) % 3;
            const Sextet q = Q(Sum(jt[i], jt[j]), Sum(bTurned(i), bTurned(j)));
            m = m + q.Y() * (x[k] + 2 * (x[i] + x[j])) - q.X() * (y[k] + 2 * (y[i] + y[j]));
        }
        // The corner correction of the same rule, again with x and y as weights; without it the
        // moment would be exact only for equal arms.
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            const Sextet q = Q(jt[i], bTurned(i));
            m = m + q.Y() * (2 * x[i] - x[j] - x[k]) - q.X() * (2 * y[i] - y[j] - y[k]);
        }
        AddTriple(v, 4, m * (D / 120));
        break;
    }
    default: break;
    }
}

// --- finishing -------------------------------------------------------------------

void CHarmonicFamily::FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    // Taken before v is scaled and divided, since those steps would change slot 17 as well.
    const double L = v[17] / F;
    // The surface belonging to the contour: swept around the axis, or for one metre of depth in a
    // plane problem, where it equals the length.
    double c = axi ? kTwoPi * v[19] : v[17];
    if (axi) {
        if (id != 2 && id != 4)
            v.Scale(kTwoPi);
        // These slots hold the y, or radial, parts of the force; over a full turn they cancel.
        if (id == 15)
            v[8] = v[10] = v[12] = 0.0;
    }
    c /= F;
    if (axi)
        c /= F;
    // A plane line integral has one length to convert, an axisymmetric one two, from the step and
    // the radius. The circulations have no radius weight, and for id 0 the radius cancels with the
    // division in HarmonicAt.
    const double divisor = (id == 0 || id == 2 || id == 4) ? F : axi ? F * F : F;
    v.Divide(divisor);
    // The moment contains one more length, its lever arm.
    if (id == 16)
        v.Divide(F);
    // Puts back the length and surface in metres, which the scaling above has overwritten.
    v[17] = L;
    v[19] = c;
    if (id == 100)
        v[0] = L;
    if (id == 101)
        v[0] = c;
}

void CHarmonicFamily::FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    if (axi) {
        // Both are set aside because v.Scale below would multiply them by 2 pi; area is still
        // twice the area here.
        const double area = v[18], volume = kTwoPi * v[20];
        // Currents are integrals over the cross-section: they take no 2 pi, and the factor F makes
        // up for the common division by F cubed, so that F squared remains.
        if (id >= 18 && id <= 20) {
            v[2] *= F;
            v[3] *= F;
        } else {
            v.Scale(kTwoPi);
        }
        // Compensates the division by a radius in model units in HarmonicAt.
        if (id == 1)
            v.Scale(F);
        if (id == 23)
            v[8] = v[10] = v[12] = 0.0;
        v[18] = area;
        v[20] = volume;
    } else {
        // For one metre of depth the volume equals the area.
        v[20] = v[18] * 0.5;
    }
    v.Divide(axi ? F * F * F : F * F);
    // Slot 18 is an area, so one of the three divisions by F is taken back.
    if (axi)
        v[18] *= F;
    if (id == 24)
        for (int i = 4; i <= 6; ++i)
            v[i] /= F;
    // The energy is half of H times B.
    if (id == 13)
        v.Divide(2.0);
    if (id == 102)
        v[0] = v[20];
    // Slot 18 holds twice the area to the end, hence the half.
    if (id == 103)
        v[0] = v[18] * 0.5;
}

// --- the Joule losses ------------------------------------------------------------------

namespace {

// Must equal the case in TriangleIntegrand that sums the squared current density.
constexpr int kJouleLosses = 21;

}  // namespace

bool CHarmonicFamily::IntegratesBlock(int id, const CResultBlock& b) const
{
    return id != kJouleLosses || (b.flags & CResultBlock::Conducting);
}

// The divisor differs from block to block, so one sum over several blocks could not be divided
// afterwards.
bool CHarmonicFamily::SumsBlocksApart(int id) const { return id == kJouleLosses; }

void CHarmonicFamily::FinishBlockSum(int, const CResultBlock& b, IntegralVector& v) const
{
    // Missing properties count as no conductivity, and the losses then become 0 instead of a
    // division by zero. Only the product slots change, so area and volume keep their sums.
    const double sigma = b.props ? b.props->conductivity : 0.0f;
    for (int k = 4; k <= 6; ++k)
        v[k] = sigma != 0.0 ? v[k] / sigma : 0.0;
}

// --- the Integral Calculator ------------------------------------------------------------

IntegralTable CHarmonicFamily::PhysicalIntegrals(int) const
{
    // Each code joins an integral's id, which has a case in SegmentIntegrand or TriangleIntegrand,
    // with bits that PhysicalIntegralKind reads. An id added here needs a case there and its units
    // in the finishing.
    static const std::vector<int> codes = {
        IntegralCode(18, 0x0212), IntegralCode(19, 0x0212), IntegralCode(20, 0x0212), IntegralCode(21, 0x0412),
        IntegralCode(22, 0x0401), IntegralCode(15, 0x040D), IntegralCode(16, 0x0509), IntegralCode(23, 0x0416),
        IntegralCode(24, 0x0512), IntegralCode(13, 0x0412), IntegralCode(4, 0x0201), IntegralCode(3, 0x0001),
        IntegralCode(10, 0x0401), IntegralCode(0, 0x0041), IntegralCode(1, 0x0052), IntegralCode(6, 0x0056),
        IntegralCode(8, 0x0056), IntegralCode(7, 0x0452), IntegralCode(9, 0x0452), IntegralCode(2, 0x0201),
        IntegralCode(5, 0x0001)};
    return {codes, 35280};
}

IntegralKind CHarmonicFamily::PhysicalIntegralKind(int code) const
{
    const bool vector = (code & kIntegralVectorValue) != 0;
    // The product bit is tested first: products have an average and a swing, while plain fields
    // are complex numbers or, as vectors, have a phase for each component.
    if (code & kIntegralProduct)
        return vector ? IntegralKind::AverageVector : IntegralKind::AverageAndPeak;
    if (vector)
        return IntegralKind::Polarization;
    return (code & kIntegralReal) ? IntegralKind::Real : IntegralKind::Complex;
}

int CHarmonicFamily::IntegralDialogId() const { return IDD_INTEGRAL_HARMONIC; }

// ==========================================================================
// The time-harmonic family's table columns, X-Y plot curve groups, Curves
// dialog and value slots, and its local-values tree.
// ==========================================================================

namespace {

// The plot's curve groups, each list ended by -1, the table by a null list.
namespace curves {
const int A[] = {0, -1}, B[] = {2, 3, 4, 21, 22, -1}, H[] = {5, 6, 7, 23, 24, -1}, S[] = {13, 14, 15, 25, 26, -1},
          J[] = {8, 9, 10, -1}, Q[] = {11, -1}, W[] = {12, -1};
// The voltage, the force, the conductivity and the permeability are in none of these groups.
const int* const groups[] = {A, B, H, S, J, Q, W, nullptr};
}  // namespace curves

// The RMS, peak or momentary group's items of value kind k.
void AddKindItems(CValuesTreeBuilder& t, int group, int k)
{
    using namespace ValuesImage;
    t.Named(0, kScalar, MakeValueIndex(0, k), group);
    // The returned handle becomes the parent of the two components, so the magnitude must be added
    // before them.
    const int b = t.Named(2, kVector, MakeValueIndex(2, k), group);
    t.Symbol(3, kXComponent, MakeValueIndex(3, k), b);
    t.Symbol(4, kYComponent, MakeValueIndex(4, k), b);
    // The total density is the parent of its two parts, eddy and source.
    const int j = t.Named(8, kFolder, MakeValueIndex(8, k), group);
    t.Symbol(10, kScalar, MakeValueIndex(10, k), j);
    t.Symbol(9, kScalar, MakeValueIndex(9, k), j);
}

}  // namespace

const std::vector<int>& CHarmonicFamily::TableColumnOrder() const
{
    // The normal and tangential parts of B and H stand next to their fields; quantities 25 to 28
    // have no column.
    static const std::vector<int> order =
        MakeTableColumnOrder({8, 9, 10, 11, 1, 2, 3, 4, 21, 22, 5, 6, 7, 23, 24, 13, 14, 15, 12, 16, 17, 18, 0, 19, 20});
    return order;
}

const int* const* CHarmonicFamily::PlotGroupTable(int) const { return curves::groups; }

int CHarmonicFamily::PlotCurvesDialogId(int) const { return IDD_XY_CURVES_HARMONIC; }

int CHarmonicFamily::ValueSlot(int quantity, int kind) const { return MakeValueIndex(quantity, kind); }

void CHarmonicFamily::AddValuesItems(CValuesTreeBuilder& t, const ShowDoc&) const
{
    using namespace ValuesImage;
    AddKindItems(t, t.Group(IDS_VALUES_RMS, kRms), 1);
    const int average = t.Group(IDS_VALUES_AVERAGE, kAverage);
    // Losses and energy are products, so their kind 1 is a time average and stands apart from the
    // RMS group, which also uses kind 1.
    for (int q : {11, 12})
        t.Named(q, kScalar, MakeValueIndex(q, 1), average);
    AddKindItems(t, t.Group(IDS_VALUES_PEAK, kPeak), 2);
    const int momentary = t.Add(CValuesItem::Text::Phase, IDS_VALUES_MOMENTARY, kMomentary, ValuesKey::kPhase, 0);
    AddKindItems(t, momentary, 0);
    for (int q : {11, 12})
        t.Named(q, kScalar, MakeValueIndex(q, 0), momentary);
    const int complex = t.Group(IDS_VALUES_COMPLEX, kComplex);
    // These five are the quantities ComplexValue can give. The offset kComplex keeps their keys
    // apart from those of the momentary items, which use the same slots.
    for (int q : {0, 1, 8, 10, 9}) {
        const int c = t.Named(q, kMagnitude, ValuesKey::kComplex + MakeValueIndex(q, 0), complex);
        t.Add(CValuesItem::Text::Caption, IDS_VALUES_PHASE_LABEL, kAngle, ValuesKey::kComplex, c);
    }
    const int scalars = t.Group(IDS_VALUES_SCALAR, kFolder);
    for (int q : {19, 20})
        t.Named(q, kScalar, MakeValueIndex(q, 0), scalars);
}

int CHarmonicFamily::ValuesVectorKind(int slot) const
{
    int q = 0, k = 0;
    SplitValueIndex(slot, q, k);
    // Slots outside these ranges give -1, no arrows; that includes the force, although VectorAt
    // could supply it.
    return q >= 2 && q <= 4 ? 0 : q >= 5 && q <= 7 ? 1 : q >= 13 && q <= 15 ? 2 : -1;
}

CComplex CHarmonicFamily::ComplexValue(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node,
                                       int quantity) const
{
    switch (quantity) {
    // The potential is returned as stored, which in an axisymmetric problem is r A.
    case 0: return CComplex(node.f[0], node.f[1]);
    case 1: return doc.GetVoltage(ev);
    case 8: return doc.GetTotalCurrentDensity(ev, node);
    case 9: return doc.GetSourceCurrentDensity(ev, node);
    // Quantity 10 comes here, and so would a number not listed above.
    default: return doc.GetEddyCurrentDensity(ev, node);
    }
}

// ==========================================================================
// Opening time-harmonic results (CHarmonicFamily): the sources of the
// conductors and the block flags.
// ==========================================================================

// A conductor without a given total current carries its conductivity times
// the given value (over 2 pi in an axisymmetric problem); the results file
// gives the sources of the others (ReadLeadingValues).
void CHarmonicFamily::FinishBlockProps(CBlockProps& p, const ShowDoc& doc) const
{
    // A block without conductivity keeps its source as the current density it was given. With a
    // given total current the source comes from the results file and must not be scaled.
    if ((p.flags & CBlockProps::HeTotalCurrent) || p.conductivity == 0.0f)
        return;
    // The given value acts as a voltage: 2 with conductivity 10 is stored as 20. The record is
    // changed in place, so a second call would multiply by the conductivity again.
    double re = static_cast<double>(p.sourceRe) * p.conductivity;
    double im = static_cast<double>(p.sourceIm) * p.conductivity;
    if (doc.IsAxisymmetric()) {
        re *= 0.15915494309189535;
        im *= 0.15915494309189535;
    }
    p.sourceRe = static_cast<float>(re);
    p.sourceIm = static_cast<float>(im);
}

std::uint16_t CHarmonicFamily::BlockFlags(const CBlockProps& p) const
{
    std::uint16_t flags = 0;
    // A given total current counts as a source even if the stored value is zero, so the flag does
    // not depend on what ReadLeadingValues delivers.
    if ((p.flags & CBlockProps::HeTotalCurrent) || p.sourceRe != 0.0f || p.sourceIm != 0.0f)
        flags |= CResultBlock::HasSource;
    if (p.conductivity != 0.0f)
        flags |= CResultBlock::Conducting;
    return flags;
}

// Real and imaginary part per record with a given total current, in record order.
void CHarmonicFamily::ReadLeadingValues(std::vector<CBlockProps>& props, const std::function<float()>& next) const
{
    // next() hands out the numbers one after the other, so exactly two must be taken for each
    // flagged record and none for the rest; otherwise the later sources shift.
    for (CBlockProps& p : props)
        if (p.flags & CBlockProps::HeTotalCurrent) {
            p.sourceRe = next();
            p.sourceIm = next();
        }
}

// The family's one instance, registered in ResultsFamily.cpp.
const CResultsFamily& HarmonicResultsFamily()
{
    // Built on the first call and kept until the program ends, so the reference may be stored. The
    // object has no data of its own and can be shared.
    static const CHarmonicFamily family;
    return family;
}
