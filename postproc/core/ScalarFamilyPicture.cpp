// The field picture of the scalar family: its layers, arrows, default
// picture and ranges, Field View dialog and field export.
#include <algorithm>
#include <iterator>

#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ScalarFamily.h"
#include "postproc/core/ShowDoc.h"

// Gives the scalar problem types their part of the field picture: what can be drawn, what is shown
// first, and how it is scaled, switched and exported. Slot numbers tie these methods to
// GetQuantities, where slot 1 is the field's magnitude and slot 4 the flux's. A vector kind of 0
// means field and 1 means flux, and the vector values, their bounds and their scales must agree on
// this. The default picture is chosen by the document's family code, while the dialog and export
// sizes go by problem type.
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
    // The flux is computed from the node's own field, and GetFlux returns it in the axes it was
    // given, so both kinds can be drawn the same way.
    const CPointD v(at.f[1], at.f[2]);
    return kind == 0 ? v : doc.GetFlux(ev, at, v);
}

// The x and y (or r and angle) components of the field, flux and gradient.
bool CScalarFamily::DependsOnCoordinates(int slot) const
{
    // Magnitudes (1, 4) and principal values (12, 13) are absent because turning the axes does not
    // change them.
    static const int slots[] = {2, 3, 5, 6, 9, 10, 11};
    return std::find(std::begin(slots), std::end(slots), slot) != std::end(slots);
}

void CScalarFamily::SetDefaultPicture(CPictureState& state, const ShowDoc& doc) const
{
    // These are the codes from ProblemCode, not problem types: current flow is 3 and so takes the
    // default. Only code 2 sets vectorKind; the others leave it as it was.
    switch (doc.FamilyCode()) {
    case 0: state.plotFlags = PlotFlags::kScalarEquilines; state.quantity = 0; break;
    case 1: state.plotFlags = PlotFlags::kScalarEquilines; state.quantity = 1; break;
    case 2: state.plotFlags = PlotFlags::kColorMap; state.quantity = 0; state.vectorKind = 1; break;
    default: state.plotFlags = PlotFlags::kColorMap; state.quantity = 4; break;
    }
}

int CScalarFamily::RangedSlotCount(const ShowDoc& doc) const { return std::min(doc.QuantityCount(), SlotCount()); }

void CScalarFamily::SetDefaultScales(CPictureSettings& s, const float* minima, const float* maxima) const
{
    (void)minima;
    // The index is the vector kind, paired with the same slots as in VectorBoundSlot. The maxima
    // must therefore reach at least slot 4.
    s.vectorScale[0] = ScaleForMaximum(maxima[1]);
    s.vectorScale[1] = ScaleForMaximum(maxima[4]);
}

bool CScalarFamily::SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const
{
    bool changed = false;
    // A layer outside the mask keeps its state. The |= operator does not short-circuit, so the
    // lines are still switched after the vectors have changed.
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
    static const CFieldViewPage page = [] {
        CFieldViewPage p;
        p.plotFlagChecks = {1105, 1094, 1098, 1108, 0, 0};
        p.listId = 1043;
        p.groupRadio = 35000;
        p.vectorKindRadio = 1102;
        p.rangeMaxUnit = 35005;
        p.rangeMinUnit = 35004;
        p.suggestible = {1095, 1099, 1100, 1109, 1111};
        // The first id of each run also stands in plotFlagChecks, so a changed id must be changed
        // in both lists.
        p.enableRuns = {{1094, 1096, PlotFlags::kScalarEquilines},
                        {1098, 1118, PlotFlags::kScalarVectors},
                        {1105, 35004, PlotFlags::kColorMap}};
        return p;
    }();
    return page;
}

std::vector<std::vector<int>> CScalarFamily::FieldViewGroups(const ShowDoc* doc) const
{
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
                                           // The count is tested first, so no name is looked up
                                           // for a slot beyond it. A group that loses its slots
                                           // stays as an empty list, which keeps the index of the
                                           // groups after it.
                                           return slot >= doc->QuantityCount() || doc->GetQuantityName(slot).empty();
                                       }),
                        group.end());
    return groups;
}

int CScalarFamily::ExportQuantityCount(int problemType) const
{
    // Fourteen covers slots 0 to 13 with the gradient; nine stops at the energy density, slot 8.
    return problemType == ProblemElectrostatics ? 14 : 9;
}
