// The stress family's table columns, X-Y plot curve groups and Curves dialog.
#include "postproc/core/StressFamily.h"
#include "postproc/core/TableColumns.h"
#include "resources/ids/XYPlotIds.h"

namespace {

// The plot's curve groups, each list ended by -1, the table by a null list.
const int Disp[] = {0, 12, 13, 27, 28, -1}, Strain[] = {15, 16, 17, 18, 19, 20, 24, 25, 26, -1},
          Stress[] = {9, 10, 11, 6, 7, 8, 21, 22, 23, 1, 2, 3, 4, -1}, TsaiHill[] = {5, -1}, Temp[] = {14, -1};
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
