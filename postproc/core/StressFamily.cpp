// The stress results family in one file: its class, then its point
// quantities, field picture, integrals, tables and values tree, and what it
// does when its results are opened.  Registered in ResultsFamily.cpp.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Tensor.h"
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
#include "resources/ids/ValuesIds.h"
#include "resources/ids/XYPlotIds.h"

// Stress analysis: displacement and temperature per node, strain per sector.
class CStressFamily final : public CResultsFamily {
public:
    // --- identity, node layout and property records ---
    int GetIndex() const override { return Stress; }
    const char* GetName() const override { return "stress"; }
    const std::vector<int>& ProblemTypes() const override
    {
        static const std::vector<int> types = {ProblemStress};
        return types;
    }
    // Slots 0 to 20 depend on the node alone, and StressRecordIn fills them all in one record.
    // Slots 21 to 28 need the direction of a contour and come from GetQuantity.
    int SlotCount() const override { return 21; }
    int ContourSlotCount() const override { return 34; }
    int QuantityCount(int) const override { return 21; }
    int FluxFunctionLine(int, int) const override { return -1; }
    // In memory f[0] and f[1] are the displacement and f[2] is the temperature. The file gives two
    // floats per node, so the third has to be filled from another source before TemperatureChange
    // reads it.
    int NodeFloats() const override { return 3; }
    int FileNodeFloats() const override { return 2; }
    bool NodeFloatsAreLengths() const override { return true; }
    // The strain follows the node floats as f[3], f[4] and f[5]: xx, yy and the tensor shear xy,
    // which is half the engineering shear. A change to NodeFloats would shift these indices, which
    // the methods below write out as literals.
    int SectorFloats() const override { return 3; }
    int FileSectorFloats() const override { return 3; }

    // Collects one item of a block's property record. The flags set here decide later which terms
    // are used: FinishBlockProps looks for SaElastic, and the stress formulas look for SaThermal.
    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        switch (it.Tag()) {
        case kTagElasticOld:
        case kTagElastic:
        case kTagElasticPolar:
            // The flag is set after a successful read, so a short or damaged item does not count
            // as elasticity. Element 6 is used by StressFromStrain as the shear modulus.
            if (it.ReadFloats(p.elastic, 7)) {
                p.flags |= CBlockProps::SaElastic;
                if (it.Tag() == kTagElasticPolar)
                    p.flags |= CBlockProps::SaPolar;
            }
            break;
        case kTagThermal:
            // Later code uses element 2 as the expansion across the plane, element 3 as the
            // uniform temperature change when no results are linked, and element 4 as the
            // reference temperature when they are.
            if (it.ReadFloats(p.thermal, 5))
                p.flags |= CBlockProps::SaThermal;
            break;
        // No flag marks the allowables. Zero values stand for missing ones, and
        // IsQuantityUndefined tests for them.
        case kTagAllowable: it.ReadFloats(p.allowable, 6); break;
        case kTagAllowableOld: {
            // Tension and compression, the same along both axes; no shear.
            float v[2];
            if (it.ReadFloats(v, 2)) {
                // Clearing the whole array first leaves the shear entries at zero, whatever an
                // earlier item may have put there.
                std::fill(std::begin(p.allowable), std::end(p.allowable), 0.0f);
                p.allowable[kAllowTensionX] = p.allowable[kAllowTensionY] = v[0];
                p.allowable[kAllowCompressionX] = p.allowable[kAllowCompressionY] = v[1];
            }
            break;
        }
        default: break;
        }
    }

    // --- point quantities: the record at a node, one slot, undefined slots ---
    CQuantityRecord GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const override;
    // The normal (nx, ny) matters for slots 21 to 28 only; for lower slots it is ignored.
    double GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                       double ny) const override;
    bool IsQuantityUndefined(const ShowDoc& doc, const CEvaluation& ev, int i) const override;

    // --- field picture: layers, default picture and ranges ---
    const std::vector<PictureLayer>& PictureLayers() const override;
    bool DrawsInSquaredRadius(const ShowDoc& doc) const override;
    int VectorKindCount() const override { return 1; }
    int VectorBoundSlot(int kind) const override;
    CPointD VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const override;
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
    void SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                          const ShowDoc& doc, const CEvaluation& ev) const override;
    void TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                   const CEvaluation& ev) const override;
    void FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const override;
    void FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const override;
    IntegralTable PhysicalIntegrals(int problemType) const override;

    // --- tables, X-Y plots, local values, field export and saved settings ---
    const std::vector<int>& TableColumnOrder() const override;
    int TablePointQuantities() const override { return 21; }
    // Slots 21 to 28 are the normal and tangential parts of stress, strain and displacement, so
    // they follow the 21 point quantities.
    int TableLastQuantity() const override { return 28; }
    int TableQuantitiesInUse(int) const override { return 21; }
    int ValueSlot(int quantity, int) const override { return quantity; }
    const int* const* PlotGroupTable(int problemType) const override;
    // Counts slots 0 to 28, which is also the number of entries in the curve groups behind
    // PlotGroupTable. A new curve has to be added in both places.
    int PlotQuantityCount() const override { return 29; }
    int PlotCurvesDialogId(int problemType) const override;
    int PlotGroupIndexLimit() const override { return 20; }
    // The displacement and its two components.
    bool IsLengthSlot(int slot) const override { return slot == 0 || slot == 12 || slot == 13; }
    bool VectorScaleIsPerLength() const override { return true; }
    int LineStepItemIndex(int) const override { return 0; }
    bool TakesSavedColour() const override { return true; }
    // The values tree's items of the family.
    void AddValuesItems(CValuesTreeBuilder& tree, const ShowDoc& doc) const override;
    // The displacement and its components (0, 12, 13) show its arrows.
    int ValuesVectorKind(int slot) const override;
    // The stresses (1-4, 6-11) show the stress tensor, the strains (15-20) the strain tensor.
    int ValuesTensorKind(int slot) const override;

    // --- opening the results: block records, links and file parts ---
    // The elastic coefficients of a record with elasticity.
    void FinishBlockProps(CBlockProps& props, const ShowDoc& doc) const override;
    // Heat transfer gives the temperatures.
    int LinkedResultsType() const override { return ProblemHeatTransfer; }
    // A heat conductor of the linked problem makes Thermal.
    std::uint16_t BlockFlags(const CBlockProps& props) const override;
};

// ==========================================================================
// The point quantities of stress analysis (CStressFamily): stresses from the
// strains through each block material's coefficients, principal values,
// failure criteria, strains and the contour components; and the document's
// stress rules they are made of, which the picture, the walker and the
// integrals use as well.
// ==========================================================================

namespace {

const CBlockProps& PropsOf(const CResultBlock* block)
{
    // A missing block or one without properties reads as this shared default record, so callers
    // can use the reference without a null check. It lives as long as the program.
    static const CBlockProps none;
    return block && block->props ? *block->props : none;
}

CPrincipalValues Principal(const CSymTriple& t)
{
    return PrincipalValues2x2(static_cast<float>(t.xx), static_cast<float>(t.yy), static_cast<float>(t.xy));
}

// The components of a symmetric tensor along the unit normal and tangent:
// n, t and nt.
CSymTriple AlongNormal(const CSymTriple& s, double nx, double ny)
{
    // The tangent is (-ny, nx), the normal turned a quarter counterclockwise. For the normal (0,
    // 1) this gives n = yy, t = xx and nt = -xy. The normal must have unit length, since the
    // results grow with its square.
    return {s.xx * nx * nx + s.yy * ny * ny + 2 * s.xy * nx * ny, s.xx * ny * ny + s.yy * nx * nx - 2 * s.xy * nx * ny,
            (s.yy - s.xx) * nx * ny + s.xy * (nx * nx - ny * ny)};
}

}  // namespace

void ShowDoc::ComputeMaterialCoefficients(CBlockProps& props) const
{
    // An axisymmetric problem takes the same branch as plane strain, because in both the third
    // direction carries stress; plane stress is what remains.
    ComputeStressCoefficients(props, m_bAxisymmetric || m_bPlaneStrain);
}

double ShowDoc::TemperatureChange(const CEvaluation& ev, const CResultNode& node) const
{
    // With linked results the change is the node's temperature less the block's reference: 350 at
    // the node and 300 in thermal[4] give 50. A block that is not a heat conductor there gets 0.
    // Without a link the whole block shares thermal[3]. SaThermal is not tested here, so the
    // stress formulas test it before they call.
    const CBlockProps& p = PropsOf(ev.block);
    if (m_bTemperatureLink)
        return (p.flags & CBlockProps::SaHeatConductor) ? node.f[2] - static_cast<double>(p.thermal[4]) : 0.0;
    return p.thermal[3];
}

namespace {

// The hoop strain of an axisymmetric problem (the radius is y): the radial
// displacement over the radius, on the axis the radial strain.
double HoopStrain(const ShowDoc& doc, const CResultNode& node, const CSymTriple& strain)
{
    // At the axis both the radial displacement and the radius vanish, and their ratio tends to the
    // radial strain. Using that strain avoids dividing by zero.
    return doc.IsOnAxis(node) ? strain.yy : static_cast<double>(node.f[1]) / node.y;
}

}  // namespace

// The strain must already be in the material's axes, and the stress comes back in those same axes.
// GetCartesianStress does the turning for callers that hold Cartesian strain.
CSymTriple ShowDoc::StressFromStrain(const CEvaluation& ev, const CResultNode& node, const CSymTriple& e) const
{
    const CBlockProps& p = PropsOf(ev.block);
    const double* c = p.stiffness;
    // The factor 2 turns the tensor shear into engineering shear before the modulus is applied.
    // In-plane stiffness is symmetric, so c[1] serves both cross terms.
    CSymTriple s{c[0] * e.xx + c[1] * e.yy, c[1] * e.xx + c[2] * e.yy, 2 * static_cast<double>(p.elastic[6]) * e.xy};
    // The strain in the node is the total strain. The part caused by free expansion produces no
    // stress and is taken off through beta, which is already in stress units per degree.
    if (p.flags & CBlockProps::SaThermal) {
        const double dt = TemperatureChange(ev, node);
        s.xx -= dt * p.beta[0];
        s.yy -= dt * p.beta[1];
    }
    // The hoop strain is not among the stored components, so its share of the in-plane stresses is
    // added separately.
    if (m_bAxisymmetric) {
        const double hoop = HoopStrain(*this, node, e);
        s.xx += c[3] * hoop;
        s.yy += c[4] * hoop;
    }
    return s;
}

double ShowDoc::GetStressZ(const CEvaluation& ev, const CResultNode& node, const CSymTriple& e) const
{
    // Neither flag set means plane stress, where the stress across the plane is zero by
    // definition.
    if (!m_bAxisymmetric && !m_bPlaneStrain)
        return 0.0;
    const CBlockProps& p = PropsOf(ev.block);
    const double* c = p.stiffness;
    // The entries 3 and 4 that couple hoop strain into the in-plane stresses couple the in-plane
    // strains into this one. In plane strain the third strain is zero, so c[5] is needed for the
    // axisymmetric case only.
    double sz = c[3] * e.xx + c[4] * e.yy;
    if (p.flags & CBlockProps::SaThermal)
        sz -= TemperatureChange(ev, node) * p.beta[2];
    if (m_bAxisymmetric)
        sz += c[5] * HoopStrain(*this, node, e);
    return sz;
}

double ShowDoc::GetStrainZ(const CEvaluation& ev, const CResultNode& node, const CSymTriple& e) const
{
    if (m_bAxisymmetric)
        return HoopStrain(*this, node, e);
    if (m_bPlaneStrain)
        return 0.0;
    // Plane stress: the contraction of the in-plane stresses, thermal part
    // included, plus the free thermal strain across the plane.
    const CBlockProps& p = PropsOf(ev.block);
    // Like StressFromStrain, this needs the strain in material axes, because ez1 and ez2 belong to
    // those axes.
    const CSymTriple s = StressFromStrain(ev, node, e);
    double ez = p.ez1 * s.xx + p.ez2 * s.yy;
    if (p.flags & CBlockProps::SaThermal)
        ez += static_cast<double>(p.thermal[2]) * TemperatureChange(ev, node);
    return ez;
}

CSymTriple ShowDoc::GetCartesianStress(const CEvaluation& ev, const CResultNode& node, const CSymTriple& strain) const
{
    const bool polar = (PropsOf(ev.block).flags & CBlockProps::SaPolarElastic) != 0;
    if (!polar)
        return StressFromStrain(ev, node, strain);
    // Polar material coefficients hold along the radius and the angle at the node, so the strain
    // is turned into those axes, the stress is found there, and the result is turned back. Both
    // turns must use the same node position.
    const CSymTriple s = StressFromStrain(ev, node, TurnTensor(strain, node.x, node.y, +1));
    return TurnTensor(s, node.x, node.y, -1);
}

// --- the family's point quantities --------------------------------------------------

namespace {

// The point quantities with the strain taken in polar axes or not.
CQuantityRecord StressRecordIn(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node, bool polarMaterial)
{
    // Works in two stages. Everything that depends on the material is computed while the strain
    // and stress are in material axes; after that both are turned into the display axes for the
    // component slots. Moving a material step below the turn would change its result.
    CQuantityRecord q{};
    const CBlockProps& p = PropsOf(ev.block);
    CSymTriple e{node.f[3], node.f[4], node.f[5]};
    if (polarMaterial)
        e = TurnTensor(e, node.x, node.y, +1);
    const CPointD d(node.f[0], node.f[1]);
    q[0] = static_cast<float>(std::hypot(d.x, d.y));

    CSymTriple s = doc.StressFromStrain(ev, node, e);
    // Principal values do not depend on the axes, so they can be taken before the turn to the
    // display axes.
    const CPrincipalValues ps = Principal(s);
    const double sz = doc.GetStressZ(ev, node, e);
    q[6] = ps.larger;
    q[7] = ps.smaller;
    q[8] = static_cast<float>(sz);
    double a = ps.larger, b = ps.smaller, c = sz;
    // The third principal stress sz takes part even when it is zero. Uniaxial tension a = 100, b =
    // c = 0 gives sqrt((10000 + 0 + 10000) / 2) = 100.
    const double mises = std::sqrt(((a - b) * (a - b) + (b - c) * (b - c) + (c - a) * (c - a)) / 2);
    // The stress across the plane may be the largest, middle or smallest of the three, and the
    // criteria below need the true extremes. With 100 and 40 in the plane and sz = 0, a - c is 100
    // and not 60.
    SortDescending3(a, b, c);
    const double k = p.mohrRatio;
    q[1] = static_cast<float>(a - c);
    q[2] = static_cast<float>(mises);
    // Weighs the smallest stress by the ratio k. For a = 40, c = -60 and k = 0.5 the value is 40 +
    // 30 = 70; with k = 1 it equals the largest difference in slot 1.
    q[3] = static_cast<float>(a - k * c);
    // The other branch divides by the compression allowable, so a zero there has to be caught
    // first. In either of these cases the slot repeats the von Mises stress.
    if (k == 1.0 || p.allowable[kAllowCompressionX] == 0.0f) {
        q[4] = static_cast<float>(mises);
    } else {
        const double r = std::sqrt(k), m = (r - 1) * (a + b + c) / (3 * (r + 1));
        q[4] = static_cast<float>(mises * (r + 1) + (m / p.allowable[kAllowCompressionX] + r) * m);
    }
    // The index compares each component with the allowable along the same material axis, so it
    // takes the stress before it is turned for display.
    q[5] = static_cast<float>(TsaiHillIndex(s, p));
    q[14] = static_cast<float>(doc.TemperatureChange(ev, node));
    const CPrincipalValues pe = Principal(e);
    q[18] = pe.larger;
    q[19] = pe.smaller;
    // For plane stress this recomputes the stress from e, which is why e must still be in material
    // axes here.
    q[20] = static_cast<float>(doc.GetStrainZ(ev, node, e));

    // The displacement is read in Cartesian axes whatever the material, so its turn depends on the
    // display setting alone, unlike that of strain and stress below.
    const CPointD shown = TurnVector(d, node.x, node.y, doc.IsPolar() ? +1 : 0);
    q[12] = static_cast<float>(shown.x);
    q[13] = static_cast<float>(shown.y);
    // Strain and stress are now in material axes. If the display uses the same kind, nothing is
    // turned; a Cartesian material shown in polar axes turns by +1, a polar material shown in
    // Cartesian axes by -1.
    const int sense = polarMaterial == doc.IsPolar() ? 0 : doc.IsPolar() ? +1 : -1;
    e = TurnTensor(e, node.x, node.y, sense);
    s = TurnTensor(s, node.x, node.y, sense);
    q[9] = static_cast<float>(s.xx);
    q[10] = static_cast<float>(s.yy);
    q[11] = static_cast<float>(s.xy);
    q[15] = static_cast<float>(e.xx);
    q[16] = static_cast<float>(e.yy);
    // The record shows engineering shear, twice the tensor component: 0.001 in the tensor appears
    // as 0.002.
    q[17] = static_cast<float>(2 * e.xy);
    return q;
}

}  // namespace

CQuantityRecord CStressFamily::GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const
{
    const CBlockProps& p = PropsOf(ev.block);
    // One record serves all slots at once, so polar allowables alone are enough to have the strain
    // taken in polar axes.
    const bool polarMaterial = (p.flags & (CBlockProps::SaPolarElastic | CBlockProps::SaPolarAllowable)) != 0;
    return StressRecordIn(doc, ev, node, polarMaterial);
}

double CStressFamily::GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                                  double ny) const
{
    const std::uint16_t flags = PropsOf(ev.block).flags;
    if (i < 21) {
        // Slot 5 depends on the axes of the allowables as well as on those of the elasticity, so
        // either flag makes its strain polar. The other slots follow the elastic flag alone.
        const std::uint16_t polar =
            i == 5 ? CBlockProps::SaPolarElastic | CBlockProps::SaPolarAllowable : CBlockProps::SaPolarElastic;
        // The whole record is computed for a single value, so a caller that needs several slots at
        // one node is better served by GetQuantities.
        return StressRecordIn(doc, ev, node, (flags & polar) != 0)[static_cast<std::size_t>(i)];
    }
    const CSymTriple strain{node.f[3], node.f[4], node.f[5]};
    if (i <= 23) {
        // The normal is given in Cartesian axes, so the stress must be too, whatever the material
        // axes or the display setting.
        const CSymTriple s = AlongNormal(doc.GetCartesianStress(ev, node, strain), nx, ny);
        return i == 21 ? s.xx : i == 22 ? s.yy : s.xy;
    }
    if (i <= 26) {
        const CSymTriple e = AlongNormal(strain, nx, ny);
        return i == 24 ? e.xx : i == 25 ? e.yy : e.xy;
    }
    // Slots above 28 have no formula in this family and read as zero.
    if (i > 28)
        return 0.0;
    const double dx = node.f[0], dy = node.f[1];
    // The displacement along the normal, then along the tangent (-ny, nx), the same tangent
    // AlongNormal uses.
    return i == 27 ? dx * nx + dy * ny : dy * nx - dx * ny;
}

bool CStressFamily::IsQuantityUndefined(const ShowDoc& doc, const CEvaluation& ev, int i) const
{
    // With linked results, temperature is known only in blocks that BlockFlags marked Thermal.
    // Elsewhere TemperatureChange gives 0, which could be mistaken for a real value. Without a
    // link the slot is defined everywhere.
    if (i == 14)
        return doc.HasTemperatureLink() && !(ev.block && (ev.block->flags & CResultBlock::Thermal));
    if (i == 5) {
        const CBlockProps& p = PropsOf(ev.block);
        // The index counts as undefined when both tension limits and the positive shear limit are
        // zero. One nonzero tension limit is enough to define it, so old-style records with
        // tension but no shear qualify.
        return p.allowable[kAllowTensionX] == 0.0f && p.allowable[kAllowTensionY] == 0.0f &&
               p.allowable[kAllowShearPositive] == 0.0f;
    }
    return false;
}

// ==========================================================================
// The field picture of the stress family: its layers (the deformed shape and
// boundary and the principal crosses besides the shared ones), arrows,
// default picture and ranges, Field View dialog and field export.
// ==========================================================================

const std::vector<CResultsFamily::PictureLayer>& CStressFamily::PictureLayers() const
{
    // Each layer is paired with the plot flag that switches it; the model boundary has 0 because
    // no flag of this family controls it.
    static const std::vector<PictureLayer> layers{{PictureLayer::ColorMap, PlotFlags::kColorMap},
                                                  {PictureLayer::Mesh, PlotFlags::kStressMesh},
                                                  {PictureLayer::DeformedShape, PlotFlags::kStressDeformedShape},
                                                  {PictureLayer::DeformedBoundary, PlotFlags::kStressDeformedBoundary},
                                                  {PictureLayer::ModelBoundary, 0},
                                                  {PictureLayer::Vectors, PlotFlags::kStressVectors},
                                                  {PictureLayer::Tensors, PlotFlags::kStressTensors}};
    return layers;
}

bool CStressFamily::DrawsInSquaredRadius(const ShowDoc&) const { return false; }

// The displacement (slot 0) is the one vector.
int CStressFamily::VectorBoundSlot(int) const { return 0; }

CPointD CStressFamily::VectorAt(const ShowDoc&, const CEvaluation&, const CResultNode& at, int) const { return {at.f[0], at.f[1]}; }

// The x and y (or r and angle) components of stress and strain.
bool CStressFamily::DependsOnCoordinates(int slot) const
{
    // Slots 0 to 8, 14 and 18 to 20 keep their value when the axes change, since they are
    // magnitudes, principal values, criteria or out-of-plane values.
    return (slot >= 9 && slot <= 13) || (slot >= 15 && slot <= 17);
}

void CStressFamily::SetDefaultPicture(CPictureState& state, const ShowDoc&) const
{
    state.plotFlags = PlotFlags::kColorMap | PlotFlags::kStressDeformedBoundary | PlotFlags::kStressDeformedShape;
    // Slot 2 is the von Mises stress.
    state.quantity = 2;
}

void CStressFamily::SetDefaultScales(CPictureSettings& s, const float* minima, const float* maxima) const
{
    s.vectorScale[0] = ScaleForMaximum(maxima[0]);
    // Crosses are scaled by the largest magnitude of either sign. The larger principal value can
    // only be extreme upwards and the smaller one downwards: maxima[6] = 80 and minima[7] = -120
    // give 120. Both arrays are indexed by slot and must reach slot 19.
    s.tensorScale[0] = ScaleForMaximum(std::max(maxima[6], -minima[7]));
    s.tensorScale[1] = ScaleForMaximum(std::max(maxima[18], -minima[19]));
    // Deformation and arrows both draw the displacement, so they start with the same scale.
    s.deformScale = s.vectorScale[0];
}

bool CStressFamily::SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const
{
    // Layers outside the mask keep their state. The results are gathered with |=, which still runs
    // each requested switch after an earlier one has reported a change.
    bool changed = false;
    if (sw.mask & PlotFlags::kStressVectors)
        changed |= SwitchPictureLayer(state, PlotFlags::kStressVectors, sw.vectorKind, &state.vectorKind, false);
    if (sw.mask & PlotFlags::kStressTensors)
        changed |= SwitchPictureLayer(state, PlotFlags::kStressTensors, sw.tensorKind, &state.tensorKind, false);
    if (sw.mask & PlotFlags::kStressDeformedBoundary)
        changed |= SwitchPictureLayer(state, PlotFlags::kStressDeformedBoundary, sw.lines, nullptr, false);
    if (sw.mask & PlotFlags::kStressDeformedShape)
        changed |= SwitchPictureLayer(state, PlotFlags::kStressDeformedShape, sw.shape, nullptr, false);
    return changed;
}

int CStressFamily::FieldViewDialogId(int) const { return 1042; }

const CFieldViewPage& CStressFamily::FieldViewPage() const
{
    // Built on the first call and shared afterwards, so the returned reference stays valid and the
    // page must not depend on a document.
    static const CFieldViewPage page = [] {
        constexpr int deformed = PlotFlags::kStressDeformedBoundary | PlotFlags::kStressDeformedShape;
        CFieldViewPage p;
        p.plotFlagChecks = {1105, 1137, 1136, 1098, 1106, 1108};
        p.listId = 1043;
        p.groupRadio = 35020;
        p.tensorKindRadio = 1138;
        p.tensorScaleEdit = 1112;
        p.rangeMaxUnit = 35028;
        p.rangeMinUnit = 35027;
        // The Tsai-Hill index, the slot that IsQuantityUndefined may reject for lack of
        // allowables.
        p.failureIndexSlot = 5;
        p.suggestAtStart = true;
        p.suggestible = {1146, 1099, 1112, 1100, 1109, 1111};
        p.enableRuns = {{1137, 1146, deformed},
                        {1098, 1099, PlotFlags::kStressVectors},
                        {1106, 1112, PlotFlags::kStressTensors},
                        {1105, 35027, PlotFlags::kColorMap},
                        {35024, 35024, PlotFlags::kColorMap, true},
                        {1108, 1118, deformed | PlotFlags::kStressVectors | PlotFlags::kStressTensors}};
        return p;
    }();
    return page;
}

std::vector<std::vector<int>> CStressFamily::FieldViewGroups(const ShowDoc*) const
{
    // The groups hold each of the slots 0 to 20 exactly once. Contour slots are left out because a
    // field point has no normal.
    return {{0, 12, 13}, {15, 16, 17, 18, 19, 20}, {9, 10, 11, 6, 7, 8}, {1, 2, 3, 4}, {5}, {14}};
}

int CStressFamily::ExportQuantityCount(int) const { return 21; }

// ==========================================================================
// The stress family's integrals: the integrands of a walker step (forces,
// torque and lengthening through the stress and strain tensors) and of a
// triangle (the measures alone), their finishing into SI units, and the
// Integral Calculator's quantity list.
// ==========================================================================

using namespace integral_rules;

// --- integrands ------------------------------------------------------------------

namespace {

// The position with Cartesian stress and strain at one end of a segment, gathered once so that the
// integrands can work on plain vectors.
struct StressPoint {
    double x, y;
    CSymTriple s, e;
};

StressPoint StressAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& n)
{
    StressPoint p;
    p.x = n.x;
    p.y = n.y;
    p.e = CSymTriple{n.f[3], n.f[4], n.f[5]};
    p.s = doc.GetCartesianStress(ev, n, p.e);
    return p;
}

V2 TensorTimes(const CSymTriple& t, double u, double w) { return {t.xx * u + t.xy * w, t.xy * u + t.yy * w}; }

// The z component of the cross product, that is, the moment about the origin of a force t acting
// at (px, py).
double CrossOf(double px, double py, V2 t) { return px * t.y - py * t.x; }

}  // namespace

void CStressFamily::SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                     const ShowDoc& doc, const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double x1 = n1.x, y1 = n1.y, x2 = n2.x, y2 = n2.y;
    const double dx = x2 - x1, dy = y2 - y1, dl = std::hypot(dx, dy);
    // Length and, for axisymmetric problems, length times mean radius are summed for every id,
    // because FinishContour reports them with any integral. A segment from y = 1 to y = 3 along
    // the radius adds 2 * 2 = 4, which times two pi is the ring's area.
    v[2] += dl;
    if (axi)
        v[4] += dl * (y1 + y2) / 2;
    if (id < 18 || id > 20)
        return;
    const StressPoint a = StressAt(doc, ev, n1), b = StressAt(doc, ev, n2);
    if (id == 18 || id == 20) {
        // The vector (dy, -dx) is the normal to the right of the direction of travel, already
        // multiplied by the segment's length. The strain is applied to the step itself. Either way
        // t1 and t2 contain the length, so no factor dl follows; reversing the contour reverses
        // the sign.
        const V2 t1 = id == 18 ? TensorTimes(a.s, dy, -dx) : TensorTimes(a.e, dx, dy);
        const V2 t2 = id == 18 ? TensorTimes(b.s, dy, -dx) : TensorTimes(b.e, dx, dy);
        if (axi) {
            // The exact integral of a linearly varying vector times a linearly varying radius.
            // With equal radii r and equal vectors t it reduces to t * r.
            v[0] += (t1.x * (2 * y1 + y2) + t2.x * (y1 + 2 * y2)) / 6;
            v[1] += (t1.y * (2 * y1 + y2) + t2.y * (y1 + 2 * y2)) / 6;
        } else {
            v[0] += (t1.x + t2.x) / 2;
            v[1] += (t1.y + t2.y) / 2;
        }
        return;
    }
    const V2 t1 = TensorTimes(a.s, dy, -dx), t2 = TensorTimes(b.s, dy, -dx);
    // Simpson's rule on radius times moment: the two ends and four times the midpoint, with the
    // midpoint's halves gathered into the common divisor 12. The integrand is a product of three
    // linear functions, a cubic, so the rule is exact.
    if (axi)
        v[0] += ((y1 + y2) * CrossOf(x1 + x2, y1 + y2, Plus(t1, t2)) + 2 * y1 * CrossOf(x1, y1, t1) +
                 2 * y2 * CrossOf(x2, y2, t2)) / 12;
    else
        v[0] += (CrossOf(2 * x1 + x2, 2 * y1 + y2, t1) + CrossOf(x1 + 2 * x2, y1 + 2 * y2, t2)) / 6;
}

void CStressFamily::TriangleIntegrand(int, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                      const CEvaluation&) const
{
    // Twice the area is kept, and the halving is left to FinishBlocks.
    const double D = TwiceArea(*n[0], *n[1], *n[2]);
    v[3] += D;
    // Assigned and not added: this entry describes the current triangle, while entries 3 and 5 are
    // running sums.
    v[6] = D;
    if (doc.IsAxisymmetric())
        v[5] += D * (static_cast<double>(n[0]->y) + n[1]->y + n[2]->y) / 6;
}

// --- finishing -------------------------------------------------------------------

void CStressFamily::FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    // Length and surface are taken from the raw sums here, because the scaling below runs over the
    // whole vector and would spoil them. They are put back at the end.
    const double L = v[2] / F;
    // The surface of revolution for an axisymmetric problem. In a plane problem the surface per
    // metre of depth has the same number as the length.
    double c = axi ? kTwoPi * v[4] : v[2];
    if (axi)
        v.Scale(kTwoPi);
    c /= F;
    if (axi)
        c /= F;
    // One division converts the contour length, and a second converts the radius in the
    // axisymmetric case. The torque needs one more for its lever arm, and the lengthening gets one
    // back, so in a plane problem it stays in the document's length units.
    v.Divide(axi ? F * F : F);
    if (id == 19)
        v.Divide(F);
    if (id == 20)
        v.Scale(F);
    v[2] = L;
    v[4] = c;
    if (id == 100)
        v[0] = L;
    if (id == 101)
        v[0] = c;
}

void CStressFamily::FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double F = doc.UnitsPerMetre();
    if (axi) {
        // The area has no factor two pi, so it is saved before the scaling and restored after it.
        // Entry 3 still holds twice the area at this point.
        const double area = v[3], volume = kTwoPi * v[5];
        v.Scale(kTwoPi);
        v[3] = area;
        v[5] = volume;
    } else {
        v[5] = v[3] * 0.5;
    }
    if (F != 1.0) {
        // A volume needs three divisions by the length factor but an area two, so the axisymmetric
        // case gives one back to entry 3. With F = 10, a raw 200 becomes 0.2, then 2, and half of
        // that is an area of 1.
        v.Divide(axi ? F * F * F : F * F);
        if (axi)
            v[3] *= F;
    }
    if (id == 102)
        v[0] = v[5];
    if (id == 103)
        v[0] = v[3] * 0.5;
}

// --- the Integral Calculator's list ----------------------------------------------------

IntegralTable CStressFamily::PhysicalIntegrals(int) const
{
    // The ids 18 to 20 are those for which SegmentIntegrand computes a force, a torque and a
    // lengthening; changing them here means changing its tests and FinishContour as well.
    static const std::vector<int> codes = {IntegralCode(18, 0x000D), IntegralCode(19, 0x0009),
                                           IntegralCode(20, 0x0005)};
    return {codes, 35320};
}

// ==========================================================================
// The stress family's table columns, X-Y plot curve groups and Curves
// dialog, and its local-values tree.
// ==========================================================================

namespace {

// The plot's curve groups, each list ended by -1, the table by a null list.
const int Disp[] = {0, 12, 13, 27, 28, -1}, Strain[] = {15, 16, 17, 18, 19, 20, 24, 25, 26, -1},
          Stress[] = {9, 10, 11, 6, 7, 8, 21, 22, 23, 1, 2, 3, 4, -1}, TsaiHill[] = {5, -1}, Temp[] = {14, -1};
// Readers find the ends by the terminators alone, so a list without its -1 or a table without its
// null would be read past its end.
const int* const groups[] = {Disp, Strain, Stress, TsaiHill, Temp, nullptr};

}  // namespace

const std::vector<int>& CStressFamily::TableColumnOrder() const
{
    static const std::vector<int> order = MakeTableColumnOrder(
        {0, 12, 13, 9, 10, 11, 6, 7, 8, 21, 22, 23, 15, 16, 17, 18, 19, 20, 24, 25, 26, 1, 2, 3, 4, 5, 14});
    return order;
}

const int* const* CStressFamily::PlotGroupTable(int) const { return groups; }

int CStressFamily::PlotCurvesDialogId(int) const { return IDD_XY_CURVES_STRESS; }

void CStressFamily::AddValuesItems(CValuesTreeBuilder& t, const ShowDoc&) const
{
    using namespace ValuesImage;
    // The handle returned for a group is the parent of the items added next, so a group must be
    // created before its members.
    const int stresses = t.Group(IDS_VALUES_STRESSES, kStresses);
    for (int q : {9, 10, 11, 6, 7, 8})
        t.Symbol(q, kScalar, q, stresses);
    const int strains = t.Group(IDS_VALUES_STRAINS, kStrains);
    for (int q = 15; q <= 20; ++q)
        t.Symbol(q, kScalar, q, strains);
    const int failure = t.Group(IDS_VALUES_FAILURE, kFailure);
    for (int q = 1; q <= 5; ++q)
        t.Symbol(q, kScalar, q, failure);
    // The displacement vector is itself the parent of its two components, so its handle is needed
    // first.
    const int d = t.Named(0, kVector, 0, 0);
    t.Symbol(12, kXComponent, 12, d);
    t.Symbol(13, kYComponent, 13, d);
}

// Kind 0 is the family's one vector kind, and -1 means the item has no arrows.
int CStressFamily::ValuesVectorKind(int slot) const { return slot == 0 || slot == 12 || slot == 13 ? 0 : -1; }

int CStressFamily::ValuesTensorKind(int slot) const
{
    // The kinds match the indices of tensorScale: 0 for stress, 1 for strain. Slot 5 is skipped
    // because the Tsai-Hill index is a ratio and not a stress.
    if ((slot >= 1 && slot <= 4) || (slot >= 6 && slot <= 11))
        return 0;
    return slot >= 15 && slot <= 20 ? 1 : -1;
}

// ==========================================================================
// Opening stress results (CStressFamily): the elastic coefficients of the
// property records and the block flags of the temperature link.
// ==========================================================================

void CStressFamily::FinishBlockProps(CBlockProps& props, const ShowDoc& doc) const
{
    // Runs on the flags TakeBlockItem has set, so the record must be read completely first, and
    // the document must already know whether it is axisymmetric or plane strain. A record without
    // elasticity keeps the coefficients it had.
    if (props.flags & CBlockProps::SaElastic)
        doc.ComputeMaterialCoefficients(props);
}

// The temperatures of a heat conductor come from the linked heat-transfer
// results (ShowDoc::MarkHeatConductors sets the flag).
std::uint16_t CStressFamily::BlockFlags(const CBlockProps& props) const
{
    // The conductor flag must be set on the record before this is called; the result is what
    // IsQuantityUndefined later checks for slot 14.
    return (props.flags & CBlockProps::SaHeatConductor) ? CResultBlock::Thermal : 0;
}

// The family's one instance, registered in ResultsFamily.cpp.
const CResultsFamily& StressResultsFamily()
{
    // The class has no data members, so one constant object can serve all documents. It is created
    // on the first call, which avoids depending on the order in which static objects are
    // initialised.
    static const CStressFamily family;
    return family;
}
