// The time-harmonic family's table columns, X-Y plot curve groups, Curves dialog and value slots.
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/HarmonicFamily.h"
#include "postproc/core/TableColumns.h"
#include "resources/ids/XYPlotIds.h"

namespace {

// The plot's curve groups, each list ended by -1, the table by a null list.
const int A[] = {0, -1}, B[] = {2, 3, 4, 21, 22, -1}, H[] = {5, 6, 7, 23, 24, -1}, S[] = {13, 14, 15, 25, 26, -1},
          J[] = {8, 9, 10, -1}, Q[] = {11, -1}, W[] = {12, -1};
const int* const groups[] = {A, B, H, S, J, Q, W, nullptr};

}  // namespace

const std::vector<int>& CHarmonicFamily::TableColumnOrder() const
{
    static const std::vector<int> order =
        MakeTableColumnOrder({8, 9, 10, 11, 1, 2, 3, 4, 21, 22, 5, 6, 7, 23, 24, 13, 14, 15, 12, 16, 17, 18, 0, 19, 20});
    return order;
}

const int* const* CHarmonicFamily::PlotGroupTable(int) const { return groups; }

int CHarmonicFamily::PlotCurvesDialogId(int) const { return IDD_XY_CURVES_HARMONIC; }

int CHarmonicFamily::ValueSlot(int quantity, int kind) const { return MakeValueIndex(quantity, kind); }
