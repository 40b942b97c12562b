// The stress family's table columns, X-Y plot curve groups and Curves
// dialog, and its local-values tree.
#include "postproc/core/LocalValues.h"
#include "postproc/core/StressFamily.h"
#include "postproc/core/TableColumns.h"
#include "resources/ids/ValuesIds.h"
#include "resources/ids/XYPlotIds.h"

namespace {

// The plot's curve groups, each list ended by -1, the table by a null list.
const int Disp[] = {0, 12, 13, 27, 28, -1}, Strain[] = {15, 16, 17, 18, 19, 20, 24, 25, 26, -1},
          Stress[] = {9, 10, 11, 6, 7, 8, 21, 22, 23, 1, 2, 3, 4, -1}, TsaiHill[] = {5, -1}, Temp[] = {14, -1};
// Between them the lists hold each quantity from 0 to 28 once, including those that need a contour
// normal. A quantity left out of all of them has no place among the plot's curve groups.
const int* const groups[] = {Disp, Strain, Stress, TsaiHill, Temp, nullptr};

}  // namespace

const std::vector<int>& CStressFamily::TableColumnOrder() const
{
    // Quantities 0 to 26 appear once each. The highest column id is thus 5 + 26 = 31, the last
    // that fits the 32-bit mask of DefaultTableColumns; 27 or 28 would shift past its end.
    static const std::vector<int> order = MakeTableColumnOrder(
        {0, 12, 13, 9, 10, 11, 6, 7, 8, 21, 22, 23, 15, 16, 17, 18, 19, 20, 24, 25, 26, 1, 2, 3, 4, 5, 14});
    return order;
}

const int* const* CStressFamily::PlotGroupTable(int) const { return groups; }

int CStressFamily::PlotCurvesDialogId(int) const { return IDD_XY_CURVES_STRESS; }

void CStressFamily::AddValuesItems(CValuesTreeBuilder& t, const ShowDoc&) const
{
    using namespace ValuesImage;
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
    // before they are added.
    const int d = t.Named(0, kVector, 0, 0);
    t.Symbol(12, kXComponent, 12, d);
    t.Symbol(13, kYComponent, 13, d);
}

int CStressFamily::ValuesVectorKind(int slot) const { return slot == 0 || slot == 12 || slot == 13 ? 0 : -1; }

// Kind 0 is stress, the equivalent stresses included, and kind 1 strain, the same numbering as
// tensorScale in SetDefaultScales. Displacement, the Tsai-Hill index and temperature belong to no
// tensor and give -1.
int CStressFamily::ValuesTensorKind(int slot) const
{
    if ((slot >= 1 && slot <= 4) || (slot >= 6 && slot <= 11))
        return 0;
    return slot >= 15 && slot <= 20 ? 1 : -1;
}
