// The field picture of the stress family: its layers (the deformed shape and
// boundary and the principal crosses besides the shared ones), arrows,
// default picture and ranges, Field View dialog and field export.
#include <algorithm>

#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/StressFamily.h"

const std::vector<CResultsFamily::PictureLayer>& CStressFamily::PictureLayers() const
{
    // ModelBoundary carries 0 because it has no plot flag of its own; the other layers are each
    // tied to one bit of plotFlags.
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
    // These are the slots StressRecordIn turns into the document's axes at the end, displacement
    // components 12 and 13 included. Slot 14 between them is the temperature change, a scalar, and
    // principal values do not depend on the axes either. Keep both places in step.
    return (slot >= 9 && slot <= 13) || (slot >= 15 && slot <= 17);
}

void CStressFamily::SetDefaultPicture(CPictureState& state, const ShowDoc&) const
{
    state.plotFlags = PlotFlags::kColorMap | PlotFlags::kStressDeformedBoundary | PlotFlags::kStressDeformedShape;
    // Slot 2 is the von Mises stress of StressRecordIn.
    state.quantity = 2;
}

void CStressFamily::SetDefaultScales(CPictureSettings& s, const float* minima, const float* maxima) const
{
    s.vectorScale[0] = ScaleForMaximum(maxima[0]);
    // The larger principal value can only set the positive extreme and the smaller one the
    // negative, so these two bounds give the greatest magnitude. A maximum of 40 in slot 6 and a
    // minimum of -90 in slot 7 scale the crosses for 90. The next line does the same for strain.
    s.tensorScale[0] = ScaleForMaximum(std::max(maxima[6], -minima[7]));
    s.tensorScale[1] = ScaleForMaximum(std::max(maxima[18], -minima[19]));
    // The deformed shape starts with the scale of the displacement arrows, so this must follow the
    // assignment of vectorScale[0].
    s.deformScale = s.vectorScale[0];
}

// Touches just the layers whose bits are in sw.mask and reports whether any of them changed. The
// |= does not short-circuit, so a later layer is still switched after an earlier one has changed.
// Arrows and crosses also pass on a kind to be stored in the state; the deformed layers have none
// and pass nullptr.
bool CStressFamily::SwitchLayers(CPictureState& state, const CPictureSwitch& sw) const
{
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
    static const CFieldViewPage page = [] {
        // The two deformed layers share controls, so their bits are joined for the first and the
        // last of the enable runs below.
        constexpr int deformed = PlotFlags::kStressDeformedBoundary | PlotFlags::kStressDeformedShape;
        CFieldViewPage p;
        p.plotFlagChecks = {1105, 1137, 1136, 1098, 1106, 1108};
        p.listId = 1043;
        p.groupRadio = 35020;
        p.tensorKindRadio = 1138;
        p.tensorScaleEdit = 1112;
        p.rangeMaxUnit = 35028;
        p.rangeMinUnit = 35027;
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
    // Displacement, strain, stress, equivalent stresses, the Tsai-Hill index and the temperature
    // change. Each slot from 0 to 20 appears once, so a new point quantity needs a place here and
    // a higher ExportQuantityCount.
    return {{0, 12, 13}, {15, 16, 17, 18, 19, 20}, {9, 10, 11, 6, 7, 8}, {1, 2, 3, 4}, {5}, {14}};
}

// Slots 0 to 20 are defined at a point alone; from 21 on GetQuantity needs a contour normal.
int CStressFamily::ExportQuantityCount(int) const { return 21; }
