// The time-harmonic family's table columns, X-Y plot curve groups, Curves
// dialog and value slots, and its local-values tree.
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/HarmonicFamily.h"
#include "postproc/core/LocalValues.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/TableColumns.h"
#include "resources/ids/ValuesIds.h"
#include "resources/ids/XYPlotIds.h"

namespace {

// The plot's curve groups, each list ended by -1, the table by a null list.
const int A[] = {0, -1}, B[] = {2, 3, 4, 21, 22, -1}, H[] = {5, 6, 7, 23, 24, -1}, S[] = {13, 14, 15, 25, 26, -1},
          J[] = {8, 9, 10, -1}, Q[] = {11, -1}, W[] = {12, -1};
const int* const groups[] = {A, B, H, S, J, Q, W, nullptr};

// The RMS, peak or momentary group's items of value kind k.
void AddKindItems(CValuesTreeBuilder& t, int group, int k)
{
    using namespace ValuesImage;
    t.Named(0, kScalar, MakeValueIndex(0, k), group);
    // Named hands back the new item, which then serves as the parent of the two component lines.
    const int b = t.Named(2, kVector, MakeValueIndex(2, k), group);
    t.Symbol(3, kXComponent, MakeValueIndex(3, k), b);
    t.Symbol(4, kYComponent, MakeValueIndex(4, k), b);
    // Quantity 8 is a folder item, so 10 and 9 hang below it and not directly under the group.
    const int j = t.Named(8, kFolder, MakeValueIndex(8, k), group);
    t.Symbol(10, kScalar, MakeValueIndex(10, k), j);
    t.Symbol(9, kScalar, MakeValueIndex(9, k), j);
}

}  // namespace

const std::vector<int>& CHarmonicFamily::TableColumnOrder() const
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<int> order =
        MakeTableColumnOrder({8, 9, 10, 11, 1, 2, 3, 4, 21, 22, 5, 6, 7, 23, 24, 13, 14, 15, 12, 16, 17, 18, 0, 19, 20});
    return order;
}

const int* const* CHarmonicFamily::PlotGroupTable(int) const { return groups; }

int CHarmonicFamily::PlotCurvesDialogId(int) const { return IDD_XY_CURVES_HARMONIC; }

int CHarmonicFamily::ValueSlot(int quantity, int kind) const { return MakeValueIndex(quantity, kind); }

void CHarmonicFamily::AddValuesItems(CValuesTreeBuilder& t, const ShowDoc&) const
{
    using namespace ValuesImage;
    AddKindItems(t, t.Group(IDS_VALUES_RMS, kRms), 1);
    const int average = t.Group(IDS_VALUES_AVERAGE, kAverage);
    // These carry kind 1 like the RMS items; the indices stay distinct because AddKindItems adds
    // neither 11 nor 12.
    for (int q : {11, 12})
        t.Named(q, kScalar, MakeValueIndex(q, 1), average);
    AddKindItems(t, t.Group(IDS_VALUES_PEAK, kPeak), 2);
    const int momentary = t.Add(CValuesItem::Text::Phase, IDS_VALUES_MOMENTARY, kMomentary, ValuesKey::kPhase, 0);
    AddKindItems(t, momentary, 0);
    for (int q : {11, 12})
        t.Named(q, kScalar, MakeValueIndex(q, 0), momentary);
    const int complex = t.Group(IDS_VALUES_COMPLEX, kComplex);
    for (int q : {0, 1, 8, 10, 9}) {
        // The momentary group already uses kind 0 for 0, 8, 9 and 10, so the kComplex offset keeps
        // these keys apart from those.
        const int c = t.Named(q, kMagnitude, ValuesKey::kComplex + MakeValueIndex(q, 0), complex);
        // The phase line's key is the bare kComplex, the same for each quantity; only its parent c
        // differs.
        t.Add(CValuesItem::Text::Caption, IDS_VALUES_PHASE_LABEL, kAngle, ValuesKey::kComplex, c);
    }
    const int scalars = t.Group(IDS_VALUES_SCALAR, kFolder);
    for (int q : {19, 20})
        t.Named(q, kScalar, MakeValueIndex(q, 0), scalars);
}

// Only the quantity decides and the kind is dropped, so RMS, peak and momentary slots of one
// quantity give the same answer: quantity 3 gives 0, 6 gives 1, 14 gives 2, and 8 gives -1.
int CHarmonicFamily::ValuesVectorKind(int slot) const
{
    int q = 0, k = 0;
    SplitValueIndex(slot, q, k);
    return q >= 2 && q <= 4 ? 0 : q >= 5 && q <= 7 ? 1 : q >= 13 && q <= 15 ? 2 : -1;
}

// Serves the quantities listed in the complex group of AddValuesItems. Quantity 0 comes straight
// from the node, the others from the document. Anything but 0, 1, 8 and 9 ends in the eddy current
// density, so a new complex quantity needs its own case.
CComplex CHarmonicFamily::ComplexValue(const ShowDoc& doc, const CEvaluation& ev, const CResultNode& node,
                                       int quantity) const
{
    switch (quantity) {
    case 0: return CComplex(node.f[0], node.f[1]);
    case 1: return doc.GetVoltage(ev);
    case 8: return doc.GetTotalCurrentDensity(ev, node);
    case 9: return doc.GetSourceCurrentDensity(ev, node);
    default: return doc.GetEddyCurrentDensity(ev, node);
    }
}
