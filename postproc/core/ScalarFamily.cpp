// The scalar results family (electrostatics, magnetostatics, heat transfer
// and current flow) in one file: its class, then its point quantities, field
// picture, integrals, tables and values tree, and what it does when its
// results are opened.  Registered in ResultsFamily.cpp.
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

// Electrostatics, magnetostatics, heat transfer and current flow: a value per
// node, the field vector per sector (and, in electrostatics, the field
// gradient recovered at loading).
class CScalarFamily final : public CResultsFamily {
public:
    // --- identity, node layout and property records ---
    int GetIndex() const override { return Scalar; }
    const char* GetName() const override { return "scalar"; }
    const std::vector<int>& ProblemTypes() const override
    {
        // AddResultsFamilies copies this list into the family's entry; being static, it can be
        // returned by reference.
        static const std::vector<int> types = {ProblemElectrostatics, ProblemMagnetostatics, ProblemHeatTransfer,
                                               ProblemCurrentFlow};
        return types;
    }
    // Slots 0 to 13 are what GetQuantities fills. Quantities 14 to 17 need a contour normal and
    // come from GetQuantity alone, which is why the plot count below is 18 and the last table
    // quantity is 17.
    int SlotCount() const override { return 14; }
    int ContourSlotCount() const override { return 23; }
    int QuantityCount(int problemType) const override
    {
        // The counts are prefixes of one slot numbering: 8 ends with the material property in slot
        // 7, 9 adds the energy density in slot 8, and 14 adds the gradient in slots 9 to 13.
        // GetQuantities tests for more than 9 to decide whether to fill the gradient, so a new
        // slot must keep that boundary.
        switch (problemType) {
        case ProblemElectrostatics: return 14;
        case ProblemHeatTransfer: return 8;   // no energy density, no field gradient
        default: return 9;                    // no field gradient
        }
    }
    int FluxFunctionLine(int problemType, int modelClass) const override
    {
        return problemType == ProblemMagnetostatics && modelClass == ClassAxisymmetric ? 18 : -1;
    }
    int NodeFloats() const override { return 1; }
    int FileNodeFloats() const override { return 1; }
    bool NodeFloatsAreLengths() const override { return false; }
    // With the one node value these five make up f[0] to f[5] of a result node: f[0] the potential
    // or temperature, f[1] and f[2] the field, f[3] to f[5] the gradient. The file holds the two
    // field components; the other three are room for the gradient recovered at loading.
    int SectorFloats() const override { return 5; }
    int FileSectorFloats() const override { return 2; }

    void TakeBlockItem(int, const PackedListIterator& it, CBlockProps& p) const override
    {
        switch (it.Tag()) {
        case kTagMaterial:
        case kTagMaterialPolar:
            // All the bits of the code have to match, as a partial overlap would send a plain pair
            // of numbers to the curve loader.
            if ((it.Code() & kCodeCurveItem) == kCodeCurveItem) {
                p.curve.Load(it.PayloadBytes());
            } else {
                float v[2];
                // A short item returns before any flag is set, so the block is not marked as
                // having a material it could not read.
                if (!it.ReadFloats(v, 2))
                    return;
                p.m1 = v[0];
                p.m2 = v[1];
            }
            p.flags |= CBlockProps::ScMaterial;
            // MaterialPair chooses between the curve and m1, m2 by this flag. It is cleared for a
            // constant item so that a later record replacing a curve is not evaluated through the
            // old one.
            if (it.DependsOnSolution())
                p.flags |= CBlockProps::ScCurve;
            else
                p.flags &= static_cast<std::uint16_t>(~CBlockProps::ScCurve);
            if (it.Tag() == kTagMaterialPolar)
                p.flags |= CBlockProps::ScPolar;
            break;
        // The value of the source is not kept; its presence is all that BlockFlags needs.
        case kTagSource: p.flags |= CBlockProps::ScSource; break;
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
    int VectorKindCount() const override { return 2; }
    int VectorBoundSlot(int kind) const override;
    CPointD VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const override;
    bool DependsOnCoordinates(int slot) const override;
    void SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const override;
    int RangedSlotCount(const ShowDoc& doc) const override;
    bool CellFromExtent() const override { return true; }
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
    bool HasNonlinearIntegrals() const override { return true; }

    // --- tables, X-Y plots, local values, field export and saved settings ---
    const std::vector<int>& TableColumnOrder() const override;
    int TablePointQuantities() const override { return 14; }
    int TableLastQuantity() const override { return 17; }
    int TableQuantitiesInUse(int documentQuantities) const override { return documentQuantities; }
    int ValueSlot(int quantity, int) const override { return quantity; }
    const int* const* PlotGroupTable(int problemType) const override;
    int PlotQuantityCount() const override { return 18; }
    int PlotCurvesDialogId(int problemType) const override;
    int PlotGroupIndexLimit() const override { return 13; }
    bool IsLengthSlot(int) const override { return false; }
    bool VectorScaleIsPerLength() const override { return false; }
    int LineStepItemIndex(int) const override { return 0; }
    bool TakesSavedColour() const override { return true; }
    // The values tree's items of the family.
    void AddValuesItems(CValuesTreeBuilder& tree, const ShowDoc& doc) const override;
    // The field vector 1-3 shows arrows of kind 0, the flux vector 4-6 of kind 1.
    int ValuesVectorKind(int slot) const override;

    // --- opening the results: block records, links and file parts ---
    // Electrostatics 0, magnetostatics 1, heat transfer 2, current flow 3.
    int ProblemCode(int problemType) const override;
    // Axisymmetric magnetostatics.
    bool IsAxisymmetricMS(int problemType, int modelClass) const override;
    // A source makes HasSource.
    std::uint16_t BlockFlags(const CBlockProps& props) const override;
    // Electrostatics recovers the field gradient.
    bool RecoversGradients(int problemType) const override;
};

// ==========================================================================
// The point quantities of electrostatics, magnetostatics, heat transfer and
// current flow (CScalarFamily), and the document's scalar rules they are made
// of (the material pair, the flux, the energy density), which the picture and
// the integrals use as well.
// ==========================================================================

// --- the document's scalar rules ---------------------------------------------------

void ShowDoc::MaterialPair(const CEvaluation& ev, const CResultNode& node, double& m1, double& m2) const
{
    const CBlockProps* p = ev.block ? ev.block->props : nullptr;
    // A point without a block or without properties gets a zero pair, so its flux and energy
    // density come out as zero rather than failing.
    m1 = m2 = 0.0;
    if (!p)
        return;
    if (!(p->flags & CBlockProps::ScCurve)) {
        m1 = p->m1;
        m2 = p->m2;
    } else if (m_nProblemType == ProblemMagnetostatics) {
        // A magnetic curve is evaluated at the field vector and gives the ratio of flux to field
        // there. In the other problem types the curve is a function of the node value f[0]. Either
        // way both axes get the same number, so a material with a curve is isotropic.
        m1 = m2 = p->curve.Secant(CPointD(node.f[1], node.f[2]));
    } else {
        m1 = m2 = p->curve.Value(node.f[0]);
    }
}

bool ShowDoc::IsPolarMaterial(const CEvaluation& ev) const
{
    // Equal values are excluded because turning a vector, scaling it evenly and turning it back
    // changes nothing. Curves are excluded for the same reason, since MaterialPair returns m1
    // equal to m2 for them.
    const CBlockProps* p = ev.block ? ev.block->props : nullptr;
    return p && (p->flags & CBlockProps::ScPolar) && !(p->flags & CBlockProps::ScCurve) && p->m1 != p->m2;
}

CPointD ShowDoc::GetFlux(const CEvaluation& ev, const CResultNode& node, CPointD v) const
{
    // Takes v in the model's x and y and returns the flux in the same axes. For a polar material
    // the vector is turned to r and angle at the node, scaled there and turned back. With m1 = 3,
    // m2 = 2 and field (1, 0) at point (0, 5), the field is purely tangential, so the flux is (2,
    // 0) and not (3, 0).
    double m1, m2;
    MaterialPair(ev, node, m1, m2);
    if (!IsPolarMaterial(ev))
        return {m1 * v.x, m2 * v.y};
    const CPointD p = TurnVector(v, node.x, node.y, +1);
    return TurnVector({m1 * p.x, m2 * p.y}, node.x, node.y, -1);
}

double ShowDoc::GetEnergyDensity(const CEvaluation& ev, const CResultNode& node, CPointD v) const
{
    // The caller has to pass v in the material's own axes, because m1 and m2 are applied to its
    // components directly; GetQuantities turns the field first. With a magnetic curve the density
    // is the integral along the curve, as half the product of field and flux holds for a linear
    // material alone.
    const CBlockProps* p = ev.block ? ev.block->props : nullptr;
    if (m_nProblemType == ProblemMagnetostatics && p && (p->flags & CBlockProps::ScCurve))
        return p->curve.IntegralTo(v);
    double m1, m2;
    MaterialPair(ev, node, m1, m2);
    const double w = m1 * v.x * v.x + m2 * v.y * v.y;
    // Current flow gives the dissipated power, which has no factor of one half. For m1 = m2 = 2
    // and v = (3, 4), w is 50: current flow reports 50, electrostatics 25.
    return m_nProblemType == ProblemCurrentFlow ? w : w / 2;
}

namespace {

// The relative property the user sees from the larger material value; 0
// where it would divide by a zero value.
double RelativeProperty(int type, double m)
{
    // In magnetostatics m is the reciprocal of the permeability and in current flow that of the
    // resistivity, hence the inversions. A magnetic pair of 1 / (1000 kMu0) and 1 / (500 kMu0) has
    // the second as its larger value, so the quantity shown is 500.
    switch (type) {
    case ProblemElectrostatics: return m / kEpsilon0;
    case ProblemMagnetostatics: return m != 0.0 ? 1.0 / (m * kMu0) : 0.0;
    case ProblemCurrentFlow: return m != 0.0 ? 1.0 / m : 0.0;
    default: return m;
    }
}

}  // namespace

// --- the family's point quantities --------------------------------------------------

CQuantityRecord CScalarFamily::GetQuantities(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node) const
{
    // Zeroed first, so the gradient slots read 0 in problem types that do not have them.
    CQuantityRecord q{};
    double m1, m2;
    doc.MaterialPair(ev, node, m1, m2);
    const bool polarMaterial = doc.IsPolarMaterial(ev);
    const CPointD v(node.f[1], node.f[2]);
    // The flux, the two magnitudes and the energy density are all worked out in the material's
    // axes, where the material is a plain pair of factors. Turning preserves length, so slots 1
    // and 4 are final here, while the components wait for the turn to the display's axes below.
    const CPointD vm = polarMaterial ? TurnVector(v, node.x, node.y, +1) : v;
    const CPointD flux(m1 * vm.x, m2 * vm.y);
    // The axisymmetric magnetic node value is r A, and 2 pi r A is the flux through the circle of
    // radius r.
    q[0] = static_cast<float>(doc.IsAxisymmetricMS() ? kTwoPi * node.f[0] : node.f[0]);
    q[1] = static_cast<float>(std::hypot(vm.x, vm.y));
    q[4] = static_cast<float>(std::hypot(flux.x, flux.y));
    q[7] = static_cast<float>(RelativeProperty(doc.ProblemType(), std::max(m1, m2)));
    q[8] = static_cast<float>(doc.GetEnergyDensity(ev, node, vm));
    if (doc.QuantityCount() > 9) {
        CSymTriple g{node.f[3], node.f[4], node.f[5]};
        // Principal values do not depend on the axes, so they are taken from the untouched
        // components, while the tensor's own components follow the display into r and angle.
        const CPrincipalValues pv = PrincipalValues2x2(node.f[3], node.f[4], node.f[5]);
        if (doc.IsPolar())
            g = TurnTensor(g, node.x, node.y, +1);
        q[9] = static_cast<float>(g.xx);
        q[10] = static_cast<float>(g.yy);
        q[11] = static_cast<float>(g.xy);
        q[12] = pv.larger;
        q[13] = pv.smaller;
    }
    // From the material's axes to the display's.
    const int sense = polarMaterial == doc.IsPolar() ? 0 : doc.IsPolar() ? +1 : -1;
    // The sense is 0 when material and display share their axes, +1 for a Cartesian material on a
    // polar display and -1 for a polar material on a Cartesian one. Without the 0 case a polar
    // material shown in polar axes would be turned twice.
    const CPointD field = TurnVector(vm, node.x, node.y, sense);
    const CPointD shown = TurnVector(flux, node.x, node.y, sense);
    q[2] = static_cast<float>(field.x);
    q[3] = static_cast<float>(field.y);
    q[5] = static_cast<float>(shown.x);
    q[6] = static_cast<float>(shown.y);
    return q;
}

double CScalarFamily::GetQuantity(const ShowDoc& doc, const CEvaluation& ev, int i, const CResultNode& node, double nx,
                                  double ny) const
{
    // The whole record is built even for one slot, so a caller that needs several slots of the
    // same node does better with GetQuantities.
    if (i < 14)
        return GetQuantities(doc, ev, node)[static_cast<std::size_t>(i)];
    const CPointD v(node.f[1], node.f[2]);
    // Quantities 14 and 15 are the normal and tangential parts of the field, 16 and 17 those of
    // the flux. They use the model's x and y whatever the display, so (nx, ny) must be given in
    // those axes and have unit length, as it is not normalized here.
    const CPointD f = i >= 16 ? doc.GetFlux(ev, node, v) : v;
    if (i == 14 || i == 16)
        return f.x * nx + f.y * ny;
    // The tangent is the normal turned a quarter counter-clockwise, (-ny, nx). For the normal (1,
    // 0) and the vector (3, 4) the normal part is 3 and the tangential part 4; reversing the
    // normal flips both signs.
    if (i == 15 || i == 17)
        return f.y * nx - f.x * ny;
    return 0.0;
}

bool CScalarFamily::IsQuantityUndefined(const ShowDoc& doc, const CEvaluation&, int i) const
{
    // GetQuantities still writes a number into slot 8 for heat transfer, so callers have to ask
    // here before showing it.
    return i == 8 && doc.ProblemType() == ProblemHeatTransfer;
}

// ==========================================================================
// The field picture of the scalar family: its layers, arrows, default
// picture and ranges, Field View dialog and field export.
// ==========================================================================

const std::vector<CResultsFamily::PictureLayer>& CScalarFamily::PictureLayers() const
{
    static const std::vector<PictureLayer> layers{{PictureLayer::ColorMap, PlotFlags::kColorMap},
                                                  {PictureLayer::Mesh, PlotFlags::kScalarMesh},
                                                  {PictureLayer::FieldLines, PlotFlags::kScalarEquilines},
                                                  {PictureLayer::ModelBoundary, 0},
                                                  {PictureLayer::Vectors, PlotFlags::kScalarVectors}};
    return layers;
}

// Axisymmetric magnetostatics stores r A: its flux function is linear in r squared.
bool CScalarFamily::DrawsInSquaredRadius(const ShowDoc& doc) const { return doc.IsAxisymmetricMS() != 0; }

// 0: the field (slot 1), 1: the flux (slot 4).
int CScalarFamily::VectorBoundSlot(int kind) const { return kind == 0 ? 1 : 4; }

CPointD CScalarFamily::VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const
{
    // Both kinds are returned in the model's x and y, also when the display is polar, unlike the
    // component slots of GetQuantities.
    const CPointD v(at.f[1], at.f[2]);
    return kind == 0 ? v : doc.GetFlux(ev, at, v);
}

// The x and y (or r and angle) components of the field, flux and gradient.
bool CScalarFamily::DependsOnCoordinates(int slot) const
{
    // The principal values 12 and 13 are left out because, like the magnitudes 1 and 4, they stay
    // the same when the axes turn.
    static const int slots[] = {2, 3, 5, 6, 9, 10, 11};
    return std::find(std::begin(slots), std::end(slots), slot) != std::end(slots);
}

void CScalarFamily::SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const
{
    // The codes are those of ProblemCode, which makes the default case current flow. Heat transfer
    // alone sets the vector kind, to the flux; the other cases leave the value already in the
    // state.
    switch (doc.FamilyCode()) {
    case 0: state.plotFlags = PlotFlags::kScalarEquilines; state.quantity = 0; break;
    case 1: state.plotFlags = PlotFlags::kScalarEquilines; state.quantity = 1; break;
    case 2: state.plotFlags = PlotFlags::kColorMap; state.quantity = 0; state.vectorKind = 1; break;
    default: state.plotFlags = PlotFlags::kColorMap; state.quantity = 4; break;
    }
}

// The smaller of the two keeps range calculations inside both the document's quantities and the
// family's record.
int CScalarFamily::RangedSlotCount(const ShowDoc& doc) const { return std::min(doc.QuantityCount(), SlotCount()); }

void CScalarFamily::SetDefaultScales(CPictureSettings& s, const float* minima, const float* maxima) const
{
    (void)minima;
    // The indices are those of VectorBoundSlot, so maxima must reach at least slot 4. Magnitudes
    // are not negative, so the maximum alone bounds the arrows.
    s.vectorScale[0] = ScaleForMaximum(maxima[1]);
    s.vectorScale[1] = ScaleForMaximum(maxima[4]);
}

bool CScalarFamily::SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const
{
    bool changed = false;
    // The mask says which layers the request concerns; a layer outside it keeps its state. Results
    // are gathered with |= so that an unchanged second layer does not hide a change in the first.
    // Lines have no kind to choose, hence the null pointer there.
    if (sw.mask & PlotFlags::kScalarVectors)
        changed |= SwitchPictureLayer(state, PlotFlags::kScalarVectors, sw.vectorKind, &state.vectorKind, false);
    if (sw.mask & PlotFlags::kScalarEquilines)
        changed |= SwitchPictureLayer(state, PlotFlags::kScalarEquilines, sw.lines, nullptr, false);
    return changed;
}

int CScalarFamily::FieldViewDialogId(int problemType) const
{
    switch (problemType) {
    case ProblemElectrostatics: return 1040;
    case ProblemMagnetostatics: return 1036;
    case ProblemCurrentFlow: return 1039;
    default: return 1038;
    }
}

const CFieldViewPage& CScalarFamily::FieldViewPage() const
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const CFieldViewPage page = [] {
        CFieldViewPage p;
        p.plotFlagChecks = {1105, 1094, 1098, 1108, 0, 0};
        p.listId = 1043;
        p.groupRadio = 35000;
        p.vectorKindRadio = 1102;
        p.rangeMaxUnit = 35005;
        p.rangeMinUnit = 35004;
        p.suggestible = {1095, 1099, 1100, 1109, 1111};
        p.enableRuns = {{1094, 1096, PlotFlags::kScalarEquilines},
                        {1098, 1118, PlotFlags::kScalarVectors},
                        {1105, 35004, PlotFlags::kColorMap}};
        return p;
    }();
    return page;
}

std::vector<std::vector<int>> CScalarFamily::FieldViewGroups(const ShowDoc* doc) const
{
    // Without a document the general list comes back unfiltered and without the gradient group.
    // Filtering removes slots inside a group but keeps the group itself, even if it is empty, so
    // group positions do not shift. For heat transfer, with 8 quantities, {7, 8} becomes {7}.
    std::vector<std::vector<int>> groups;
    if (doc && doc->ProblemType() == ProblemElectrostatics)
        groups = {{0}, {1, 2, 3}, {9, 10, 11, 12, 13}, {4, 5, 6}, {7, 8}};
    else
        groups = {{0}, {1, 2, 3}, {4, 5, 6}, {7, 8}};
    // Lines that the document has no quantity for are left out.
    if (doc)
        for (std::vector<int>& group : groups)
            group.erase(std::remove_if(group.begin(), group.end(),
                                       [&](int slot) {
                                           // The count is tested first, so names are asked for
                                           // existing slots only.
                                           return slot >= doc->QuantityCount() || doc->GetQuantityName(slot).empty();
                                       }),
                        group.end());
    return groups;
}

int CScalarFamily::ExportQuantityCount(int problemType) const
{
    return problemType == ProblemElectrostatics ? 14 : 9;
}

// ==========================================================================
// The scalar family's integrals: the integrands of a walker step and of a
// triangle, their finishing into SI units, and the Integral Calculator's
// quantity lists of the four scalar problem types.
// ==========================================================================

using namespace integral_rules;

// --- integrands ------------------------------------------------------------------

namespace {

// The values of one node that the integrands use: position, node value u, field g and flux f, the
// vectors in the model's x and y. In an axisymmetric model x runs along the axis and y is the
// radius, which is why y serves as the weight below.
struct ScalarPoint {
    double x, y, u;
    V2 g, f;
};

ScalarPoint ScalarAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& n)
{
    ScalarPoint p;
    p.x = n.x;
    p.y = n.y;
    p.u = n.f[0];
    // The stored value is r A, so A is recovered by dividing by the radius: a stored 6 at y = 2
    // gives 3. On the axis A vanishes by symmetry, and 0 is set directly to avoid dividing by
    // zero. The radius is in model units, which the finishing methods must allow for.
    if (doc.IsAxisymmetricMS())
        p.u = doc.IsOnAxis(n) ? 0.0 : static_cast<double>(n.f[0]) / n.y;
    p.g = V2(n.f[1], n.f[2]);
    p.f = doc.GetFlux(ev, n, p.g);
    return p;
}

// The Maxwell traction over a step (dx, dy) for the field g and flux f.
V2 Traction(V2 g, V2 f, double dx, double dy)
{
    // P and R are the diagonal and off-diagonal parts of the stress tensor, applied to the normal
    // (dy, -dx), which points to the right of the step and has its length. For g = (2, 0), f = (6,
    // 0) and the step (0, 1), P is 6 and R is 0, so the traction is (6, 0): a pull along the
    // normal of half the product of field and flux.
    const double P = 0.5 * (f.x * g.x - f.y * g.y), R = 0.5 * (f.y * g.x + f.x * g.y);
    return {P * dy - R * dx, R * dy + P * dx};
}

}  // namespace

void CScalarFamily::SegmentIntegrand(int id, IntegralVector& v, const CResultNode& n1, const CResultNode& n2,
                                     const ShowDoc& doc, const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    // Both ends are evaluated with the same block, so on a border between materials the step sees
    // one side's properties throughout.
    const ScalarPoint a = ScalarAt(doc, ev, n1), b = ScalarAt(doc, ev, n2);
    const double dx = b.x - a.x, dy = b.y - a.y, dl = std::hypot(dx, dy);
    const double y1 = a.y, y2 = b.y;
    // Length and radius-weighted length grow for any id, including 100 and 101, which have no case
    // below and which FinishContour takes from these two sums. The factor 2 pi is left to
    // FinishContour.
    v[2] += dl;
    if (axi)
        v[4] += 0.5 * (y1 + y2) * dl;
    // Contour integrals come in pairs that differ in the vector alone: 2 and 3 use the field, 4
    // and 5 the flux.
    const bool fieldVector = id == 2 || id == 3;
    const V2 V1 = fieldVector ? a.g : a.f, V2v = fieldVector ? b.g : b.f;
    switch (id) {
    case 0:
        // The axisymmetric form integrates value times radius exactly when both vary linearly.
        // With u = 1 at both ends, radii 1 and 2 and dl = 1 it gives (4 + 5) / 6 = 1.5, the mean
        // radius.
        v[0] += axi ? ((2 * y1 + y2) * a.u + (y1 + 2 * y2) * b.u) * dl / 6 : 0.5 * (a.u + b.u) * dl;
        break;
    case 2:
    // The circulation along the path, by the mean of the end vectors. It carries no radius weight
    // because the path itself is not swept around the axis; FinishContour leaves out 2 pi for the
    // same ids.
    case 4: v[0] += 0.5 * ((V1.x + V2v.x) * dx + (V1.y + V2v.y) * dy); break;
    case 3:
    case 5:
        // The flow through the normal (dy, -dx), so reversing the contour's direction changes its
        // sign. The radius weights are those of case 0.
        if (axi)
            v[0] += ((V1.x * dy - V1.y * dx) * (2 * y1 + y2) + (V2v.x * dy - V2v.y * dx) * (y1 + 2 * y2)) / 6;
        else
            v[0] += 0.5 * ((V1.x + V2v.x) * dy - (V1.y + V2v.y) * dx);
        break;
    case 10: {
        // Field and flux each vary linearly along the step, so their product is quadratic and the
        // cross terms are needed. For constant unit vectors e11 = e22 = 1 and e12 = 2, and the
        // plane form gives dl / 6 * 6 = dl.
        const double e11 = Dot(a.g, a.f), e22 = Dot(b.g, b.f), e12 = Dot(a.g, b.f) + Dot(b.g, a.f);
        v[0] += axi ? dl / 12 * (e11 * (3 * y1 + y2) + e22 * (y1 + 3 * y2) + e12 * (y1 + y2))
                    : dl / 6 * (2 * e11 + 2 * e22 + e12);
        break;
    }
    case 15:
    case 16: {
        // Simpson's rule on the traction, which is quadratic in the fields. The middle value has
        // to come from averaged vectors, not from averaged tractions. With g = f growing from 0 to
        // (2, 0) over the step (0, 1), the x parts are 0, 0.5 and 2, giving (0 + 2 + 2) / 6 = 2/3,
        // where the mean of the ends would give 1.
        const V2 t1 = Traction(a.g, a.f, dx, dy), t2 = Traction(b.g, b.f, dx, dy);
        const V2 tm = Traction(Times(Plus(a.g, b.g), 0.5), Times(Plus(a.f, b.f), 0.5), dx, dy);
        const double xm = 0.5 * (a.x + b.x), ym = 0.5 * (y1 + y2);
        if (id == 15) {
            if (axi) {
                v[0] += (y1 * t1.x + 4 * ym * tm.x + y2 * t2.x) / 6;
                v[1] += (y1 * t1.y + 4 * ym * tm.y + y2 * t2.y) / 6;
            } else {
                v[0] += (t1.x + 4 * tm.x + t2.x) / 6;
                v[1] += (t1.y + 4 * tm.y + t2.y) / 6;
            }
        } else {
            // The moment about the origin, x Fy - y Fx, taken at the same three points. There is
            // no axisymmetric form, which is why the lists mark id 16 as plane only.
            const double m1 = a.x * t1.y - y1 * t1.x, m2 = b.x * t2.y - y2 * t2.x, mm = xm * tm.y - ym * tm.x;
            v[0] += (m1 + 4 * mm + m2) / 6;
        }
        break;
    }
    default: break;
    }
}

void CScalarFamily::TriangleIntegrand(int id, IntegralVector& v, const CResultNode* n[3], const ShowDoc& doc,
                                      const CEvaluation& ev) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double B = TwiceArea(*n[0], *n[1], *n[2]);
    const ScalarPoint p[3] = {ScalarAt(doc, ev, *n[0]), ScalarAt(doc, ev, *n[1]), ScalarAt(doc, ev, *n[2])};
    const double r[3] = {p[0].y, p[1].y, p[2].y};
    // v[6] is overwritten with the current triangle's value while v[3] accumulates. Both hold
    // twice the area, and FinishBlocks relies on that factor of two.
    v[6] = B;
    v[3] += B;
    // The integral of the radius over the triangle, area times mean radius; FinishBlocks turns the
    // sum into the volume of revolution.
    if (axi)
        v[5] += B * (r[0] + r[1] + r[2]) / 6;
    // The linear rule of a corner value, and the product rule of a pair of vectors.
    const auto linear = [&](auto value) {
        if (!axi)
            return B * (value(0) + value(1) + value(2)) / 6;
        // Exact for value times radius, both linear over the triangle. With value and radius 1 the
        // three pairs give 4 each, and B / 24 * 12 is B / 2, the area.
        return B / 24 * PairSum([&](int i, int j, int) { return (value(i) + value(j)) * (r[i] + r[j]); });
    };
    const auto product = [&](auto a, auto b) {
        const double pairs = PairSum([&](int i, int j, int k) {
            const double w = Dot(Plus(a(i), a(j)), Plus(b(i), b(j)));
            // The plane weights integrate a product of two linear vectors exactly. With the radius
            // as a third linear factor the pair terms carry too little weight on the corner's own
            // radius, which the corner sum below restores; that sum drops out when the three radii
            // are equal.
            return axi ? w * (r[k] + 2 * r[i] + 2 * r[j]) : w;
        });
        if (!axi)
            return B / 24 * pairs;
        double corners = 0.0;
        for (int i = 0; i < 3; ++i)
            corners += Dot(a(i), b(i)) * (2 * r[i] - r[(i + 1) % 3] - r[(i + 2) % 3]);
        return B / 120 * (pairs + corners);
    };
    const auto g = [&](int i) { return p[i].g; };
    const auto f = [&](int i) { return p[i].f; };
    const CBlockProps* props = ev.block ? ev.block->props : nullptr;
    // A block whose curve is flagged but empty is treated as linear, through the product of field
    // and flux.
    const bool curve = props && (props->flags & CBlockProps::ScCurve) && !props->curve.IsEmpty();
    const auto curveEnergy = [&]() {
        double w[3];
        // The curve gives the energy density at each corner, which is then integrated as a linear
        // value. The factors B / 3 and B / 12 are twice those of the linear rule above, so the sum
        // is twice the energy, like the product of field and flux in a linear block. Blocks of
        // both sorts can then share one sum that FinishBlocks halves.
        for (int i = 0; i < 3; ++i)
            w[i] = props->curve.IntegralToLength(std::hypot(p[i].g.x, p[i].g.y));
        if (!axi)
            return B / 3 * (w[0] + w[1] + w[2]);
        return B / 12 * PairSum([&](int i, int j, int) { return (w[i] + w[j]) * (r[i] + r[j]); });
    };
    switch (id) {
    case 1:
    // The two ids gather the same integral; FinishBlocks makes 17 a mean over the area.
    case 17: v[0] += linear([&](int i) { return p[i].u; }); break;
    case 6:
    case 8: {
        const auto vec = [&](int i) { return id == 6 ? p[i].g : p[i].f; };
        v[0] += linear([&](int i) { return vec(i).x; });
        v[1] += linear([&](int i) { return vec(i).y; });
        break;
    }
    case 7: v[0] += product(g, g); break;
    case 9: v[0] += product(f, f); break;
    case 11:
    case 12: v[0] += product(g, f); break;
    case 13: v[0] += curve ? curveEnergy() : product(g, f); break;
    // v[0] gathers the product of field and flux and v[1] twice the energy; FinishBlocks subtracts
    // half of v[1] to leave the coenergy. In a linear block with a product of 100 this is 100 - 50
    // = 50, equal to the energy.
    case 14:
        v[0] += product(g, f);
        v[1] += curve ? curveEnergy() : product(g, f);
        break;
    default: break;
    }
}

// --- finishing -------------------------------------------------------------------

void CScalarFamily::FinishContour(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double s = doc.UnitsPerMetre();
    // Length and surface are saved first because scaling and dividing below act on the whole
    // vector, these two entries included.
    const double L = v[2], S = axi ? kTwoPi * v[4] : L;
    if (axi) {
        // The circulations 2 and 4 belong to the path itself; the other integrals are swept
        // through a full turn.
        if (id != 2 && id != 4)
            v.Scale(kTwoPi);
        // The radial parts of the force cancel over the full turn, leaving the axial part in v[0].
        if (id == 15)
            v[1] = 0.0;
    }
    // One division for an integral over length, two for length times radius. Id 0 in axisymmetric
    // magnetostatics also gets one, because ScalarAt already divided by a radius in model units.
    // At 1000 units per metre a path integral of 2000 becomes 2, and a swept one of 3000000
    // becomes 3.
    if (id == 2 || id == 4 || (id == 0 && doc.IsAxisymmetricMS()) || !axi)
        v.Divide(s);
    else
        v.Divide(s * s);
    // A moment has a lever arm in model units as one more length.
    if (id == 16)
        v.Divide(s);
    v[2] = L / s;
    // In an axisymmetric model S already includes 2 pi and is the swept surface. In a plane model
    // it is the surface per metre of depth, equal in number to the length.
    v[4] = axi ? S / (s * s) : S / s;
    if (id == 100)
        v[0] = v[2];
    if (id == 101)
        v[0] = v[4];
}

void CScalarFamily::FinishBlocks(int id, IntegralVector& v, const ShowDoc& doc) const
{
    const bool axi = doc.IsAxisymmetric() != 0;
    const double s = doc.UnitsPerMetre();
    if (axi) {
        // Saved because the scaling reaches the whole vector: the cross-section must not receive 2
        // pi at all, and the volume must not receive the extra s of id 1.
        const double area = v[3], volume = v[5];
        v.Scale(kTwoPi);
        // Makes up for the division by a radius in model units in ScalarAt: the s^3 below would
        // otherwise remove one length too many.
        if (id == 1 && doc.IsAxisymmetricMS())
            v.Scale(s);
        v[3] = area;
        v[5] = kTwoPi * volume;
    } else {
        // For a plane model this is the volume per metre of depth, the plain area, since v[3]
        // holds twice the area.
        v[5] = v[3] / 2;
    }
    if (s != 1.0) {
        // The axisymmetric divisor includes the radius as a third length. The cross-section in
        // v[3] has two, so one s is given back to it.
        v.Divide(axi ? s * s * s : s * s);
        if (axi)
            v[3] *= s;
    }
    switch (id) {
    // The mean over the area; the 2 is there because v[3] is twice the area, and an empty
    // selection gives 0. In a plane model a sum of 6 with v[3] = 4 gives 3. The extra s in the
    // axisymmetric case undoes the third length, as in id 1.
    case 17: v.Scale(v[3] != 0.0 ? (axi ? s : 1.0) * 2 / v[3] : 0.0); break;
    // Both sums are twice the energy at this point, for linear blocks and for blocks with a curve.
    case 12:
    case 13: v.Divide(2.0); break;
    case 14: v[0] -= v[1] / 2; break;
    // Ids 102 and 103 have no integrand: volume and cross-section come from the sums kept for any
    // id.
    case 102: v[0] = v[5]; break;
    case 103: v[0] = v[3] / 2; break;
    default: break;
    }
}

// --- the Integral Calculator's lists -------------------------------------------------

namespace {

// Flag words of the scalar tables.
constexpr int C = 0x0001;    // contour
constexpr int R = 0x0002;    // region
constexpr int V = 0x0004;    // vector
constexpr int N = 0x0010;    // needs an enclosed region
constexpr int M = 0x0040;    // mean
constexpr int NL = 0x0080;   // nonlinear only
constexpr int PL = 0x0100;   // plane only

// The first number of a code is the id used in the integrand and finishing switches. An entry
// marked C needs a case in SegmentIntegrand and one marked R a case in TriangleIntegrand,
// otherwise its sum stays at zero.
const std::vector<int>& ElectrostaticCodes()
{
    static const std::vector<int> codes = {
        IntegralCode(5, C), IntegralCode(15, C | V), IntegralCode(16, C | PL), IntegralCode(12, R | N),
        IntegralCode(10, C), IntegralCode(2, C), IntegralCode(0, C | M), IntegralCode(1, R | M | N),
        IntegralCode(6, R | M | V | N), IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N),
        IntegralCode(9, R | M | N), IntegralCode(4, C), IntegralCode(3, C)};
    return codes;
}

const std::vector<int>& MagnetostaticCodes()
{
    // Ids 12 and 14 are marked nonlinear only because with constant materials they equal the
    // energy of id 13: all three reduce to half the integral of field times flux.
    static const std::vector<int> codes = {
        IntegralCode(15, C | V), IntegralCode(16, C | PL), IntegralCode(17, R | N), IntegralCode(4, C),
        IntegralCode(3, C), IntegralCode(13, R | N), IntegralCode(14, R | N | NL), IntegralCode(12, R | N | NL),
        IntegralCode(10, C), IntegralCode(0, C | M), IntegralCode(1, R | M | N), IntegralCode(6, R | M | V | N),
        IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N), IntegralCode(9, R | M | N), IntegralCode(2, C),
        IntegralCode(5, C)};
    return codes;
}

const std::vector<int>& CurrentFlowCodes()
{
    // Id 11 is the power, the same product as id 12 but not halved in FinishBlocks, in line with
    // GetEnergyDensity for current flow.
    static const std::vector<int> codes = {
        IntegralCode(5, C), IntegralCode(11, R | N), IntegralCode(2, C), IntegralCode(10, C),
        IntegralCode(0, C | M), IntegralCode(1, R | M | N), IntegralCode(6, R | M | V | N),
        IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N), IntegralCode(9, R | M | N), IntegralCode(3, C),
        IntegralCode(4, C)};
    return codes;
}

const std::vector<int>& HeatTransferCodes()
{
    // Energy and force have no entry here, in keeping with the undefined energy density of heat
    // transfer.
    static const std::vector<int> codes = {
        IntegralCode(5, C), IntegralCode(2, C), IntegralCode(0, C | M), IntegralCode(1, R | M | N),
        IntegralCode(6, R | M | V | N), IntegralCode(8, R | M | V | N), IntegralCode(7, R | M | N),
        IntegralCode(9, R | M | N), IntegralCode(4, C), IntegralCode(3, C)};
    return codes;
}

}  // namespace

IntegralTable CScalarFamily::PhysicalIntegrals(int problemType) const
{
    switch (problemType) {
    case ProblemElectrostatics: return {ElectrostaticCodes(), 35220};
    case ProblemMagnetostatics: return {MagnetostaticCodes(), 35200};
    case ProblemCurrentFlow: return {CurrentFlowCodes(), 35240};
    default: return {HeatTransferCodes(), 35260};
    }
}

// ==========================================================================
// The scalar family's table columns, X-Y plot curve groups and Curves
// dialogs, and its local-values tree.
// ==========================================================================

namespace {

// The plot's curve groups of each problem type: each list ended by -1, a
// table ended by a null list.
namespace es {
// The lists end with -1 because 0 is a valid quantity. The normal and tangential parts 14 and 15
// stand with the field, 16 and 17 with the flux, as GetQuantity computes them.
const int U[] = {0, -1}, E[] = {1, 2, 3, 14, 15, -1}, G[] = {9, 10, 11, 12, 13, -1}, D[] = {4, 5, 6, 16, 17, -1},
          Eps[] = {7, -1}, W[] = {8, -1};
const int* const table[] = {U, E, G, D, Eps, W, nullptr};
}  // namespace es
namespace ms {
const int A[] = {0, -1}, B[] = {1, 2, 3, 14, 15, -1}, H[] = {4, 5, 6, 16, 17, -1}, Mu[] = {7, -1}, W[] = {8, -1};
const int* const table[] = {A, B, H, Mu, W, nullptr};
}  // namespace ms
namespace ht {
// There is no list for slot 8, which IsQuantityUndefined rules out for heat transfer.
const int T[] = {0, -1}, G[] = {1, 2, 3, 14, 15, -1}, F[] = {4, 5, 6, 16, 17, -1}, K[] = {7, -1};
const int* const table[] = {T, G, F, K, nullptr};
}  // namespace ht
namespace cf {
const int U[] = {0, -1}, E[] = {1, 2, 3, 14, 15, -1}, J[] = {4, 5, 6, 16, 17, -1}, Rho[] = {7, -1}, W[] = {8, -1};
const int* const table[] = {U, E, J, Rho, W, nullptr};
}  // namespace cf

}  // namespace

const std::vector<int>& CScalarFamily::TableColumnOrder() const
{
    // Lists the quantities 0 to 17 once each, grouped like the electrostatic plot table, so the
    // contour parts 14 to 17 sit beside their vectors and not at the end.
    static const std::vector<int> order =
        MakeTableColumnOrder({0, 1, 2, 3, 14, 15, 9, 10, 11, 12, 13, 4, 5, 6, 16, 17, 7, 8});
    return order;
}

const int* const* CScalarFamily::PlotGroupTable(int problemType) const
{
    switch (problemType) {
    case ProblemMagnetostatics:
        return ms::table;
    case ProblemHeatTransfer:
    case ProblemHeatDynamics:
        return ht::table;
    case ProblemCurrentFlow:
        return cf::table;
    default:
        return es::table;
    }
}

int CScalarFamily::PlotCurvesDialogId(int problemType) const
{
    switch (problemType) {
    case ProblemMagnetostatics: return IDD_XY_CURVES_MS;
    case ProblemHeatTransfer:
    case ProblemHeatDynamics: return IDD_XY_CURVES_HT;
    case ProblemCurrentFlow: return IDD_XY_CURVES_CF;
    default: return IDD_XY_CURVES_ES;
    }
}

void CScalarFamily::AddValuesItems(CValuesTreeBuilder& t, const ShowDoc& doc) const
{
    using namespace ValuesImage;
    // The last argument is the parent, 0 meaning the top level. The handles returned for the
    // field, the gradient and the flux are the parents of their components, so each must be
    // created before its children.
    t.Named(0, kScalar, 0, 0);
    const int field = t.Named(1, kVector, 1, 0);
    t.Symbol(2, kXComponent, 2, field);
    t.Symbol(3, kYComponent, 3, field);
    if (doc.ProblemType() == ProblemElectrostatics) {
        // The gradient is a heading without a value of its own, hence a group rather than a named
        // quantity; its slots are filled in electrostatics alone.
        const int gradient = t.Group(IDS_VALUES_GRADIENT, kGradient);
        for (int q = 9; q <= 13; ++q)
            t.Symbol(q, kScalar, q, gradient);
    }
    const int flux = t.Named(4, kVector, 4, 0);
    t.Symbol(5, kXComponent, 5, flux);
    t.Symbol(6, kYComponent, 6, flux);
    // Heat transfer has no energy density.
    if (doc.ProblemType() != ProblemHeatTransfer && doc.ProblemType() != ProblemHeatDynamics)
        t.Named(8, kScalar, 8, 0);
    t.Named(7, kScalar, 7, 0);
}

int CScalarFamily::ValuesVectorKind(int slot) const
{
    // The kinds are those VectorAt takes; -1 marks slots without arrows, such as the gradient's.
    return slot >= 1 && slot <= 3 ? 0 : slot >= 4 && slot <= 6 ? 1 : -1;
}

// ==========================================================================
// Opening scalar results (CScalarFamily): the problem code, the block flags of
// the property records and the field gradient of electrostatics.
// ==========================================================================

int CScalarFamily::ProblemCode(int problemType) const
{
    switch (problemType) {
    case ProblemElectrostatics: return 0;
    case ProblemMagnetostatics: return 1;
    case ProblemCurrentFlow: return 3;
    // Any type not named above, heat transfer included, takes the heat code 2.
    default: return 2;
    }
}

bool CScalarFamily::IsAxisymmetricMS(int problemType, int modelClass) const
{
    // FluxFunctionLine makes the same test, so the two have to change together.
    return problemType == ProblemMagnetostatics && modelClass == ClassAxisymmetric;
}

std::uint16_t CScalarFamily::BlockFlags(const CBlockProps& props) const
{
    return (props.flags & CBlockProps::ScSource) ? CResultBlock::HasSource : 0;
}

// The results body holds the field per sector only; the gradient comes from
// the fields of neighbouring nodes (GradientRecovery.cpp).
bool CScalarFamily::RecoversGradients(int problemType) const { return problemType == ProblemElectrostatics; }

// The family's one instance, registered in ResultsFamily.cpp.
const CResultsFamily& ScalarResultsFamily()
{
    // Created on the first call and kept until the program ends, which the document factories in
    // ResultsTemplates.cpp depend on: they hold its address.
    static const CScalarFamily family;
    return family;
}
