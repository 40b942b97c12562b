// The field picture of the harmonic family: its layers (field lines and
// arrows at the phase and a quarter period later), arrows, default picture
// and ranges, Field View dialog and field export.
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/HarmonicFamily.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ShowDoc.h"

// Each layer is paired with the plot flag that switches it. The later layer of a pair stands
// before its partner at the phase, and the model boundary has 0 because no flag belongs to it.
const std::vector<CResultsFamily::PictureLayer>& CHarmonicFamily::PictureLayers() const
{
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
    // The second argument 2 selects the peak value. Any kind other than 0, 1 or 2 means the force
    // density, as in the default branch of VectorAt.
    return MakeValueIndex(kind == 0 ? 2 : kind == 1 ? 5 : kind == 2 ? 13 : 16, 2);
}

CPointD CHarmonicFamily::VectorAt(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& at, int kind) const
{
    // The node holds the real x and y parts first, then the imaginary ones, while AtPhase wants
    // the two parts of one component. Hence the regrouping below.
    const CComplexVector bv{at.f[2], at.f[3], at.f[4], at.f[5]};
    switch (kind) {
    case 0: return {ShowDoc::AtPhase(ev, {bv.rx, bv.ix}), ShowDoc::AtPhase(ev, {bv.ry, bv.iy})};
    case 1: {
        const CComplexVector h = doc.GetFieldStrength(ev, at, bv);
        return {ShowDoc::AtPhase(ev, {h.rx, h.ix}), ShowDoc::AtPhase(ev, {h.ry, h.iy})};
    }
    // The final 0 asks for the momentary vector, so these arrows follow the phase like those of B
    // and H.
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
    // Magnitudes and z-directed quantities are left out because turning the axes does not change
    // them. The value kind plays no part in the answer.
    for (int c : {3, 4, 6, 7, 14, 15, 17, 18})
        depends = depends || quantity == c;
    return depends;
}

void CHarmonicFamily::SetDefaultPicture(CPictureState& state, const ShowDoc&) const
{
    // Assigned, not merged, so other plot flags are cleared and the lines a quarter period later
    // start switched off.
    state.plotFlags = PlotFlags::kColorMap | PlotFlags::kHarmonicLines;
    // Quantity 8 is the total current density, source plus eddy, and kind 1 its RMS value.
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
    // Groups absent from the mask keep their state. The result tells the caller whether the
    // picture has to be treated as changed.
    bool changed = false;
    if (sw.mask & (PlotFlags::kHarmonicVectors | PlotFlags::kHarmonicVectors90)) {
        const int both = PlotFlags::kHarmonicVectors | PlotFlags::kHarmonicVectors90;
        // A pair with a single bit set counts as off, so switching it on reports a change.
        const bool wasOn = (state.plotFlags & both) == both;
        if (sw.vectorKind < 0) {
            // Switching off reports a change even if the arrows were already off, and the last
            // vector kind is kept.
            changed = true;
            state.plotFlags &= ~both;
        } else {
            // Must come before the assignments, which overwrite the kind it compares with.
            changed |= !wasOn || state.vectorKind != sw.vectorKind;
            state.plotFlags |= both;
            state.vectorKind = sw.vectorKind;
        }
    }
    if (sw.mask & (PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90)) {
        const int both = PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90;
        // Lines report a change only when a bit really flips: with one of the two set, switching
        // on completes the pair and counts.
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
        // Covers quantities 0 to 20, the ones GetQuantities fills; ExportQuantityCount must agree.
        p.listedQuantities = 21;
        p.suggestible = {1095, 1099, 1100, 1109, 1111};
        // The entries for lines and arrows name both bits of their pair, since SwitchLayers sets
        // or clears the two together.
        p.enableRuns = {{1131, 1096, PlotFlags::kHarmonicLines | PlotFlags::kHarmonicLines90},
                        {1132, 1099, PlotFlags::kHarmonicVectors | PlotFlags::kHarmonicVectors90},
                        {1105, 35011, PlotFlags::kColorMap}};
        return p;
    }();
    return page;
}

std::vector<std::vector<int>> CHarmonicFamily::FieldViewGroups(const ShowDoc*) const { return {}; }

// Quantities from 21 up are normal and tangential parts, which need a contour direction and so
// have no value at a lone node.
int CHarmonicFamily::ExportQuantityCount(int) const { return 21; }

