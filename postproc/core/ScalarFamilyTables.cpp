// The scalar family's table columns, X-Y plot curve groups and Curves
// dialogs, and its local-values tree.
#include "postproc/core/LocalValues.h"
#include "postproc/core/ScalarFamily.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/TableColumns.h"
#include "resources/ids/ValuesIds.h"
#include "resources/ids/XYPlotIds.h"

namespace {

// The plot's curve groups of each problem type: each list ended by -1, a
// table ended by a null list.
namespace es {
// The numbers are quantity slots. Slots 14 to 17 are the normal and tangential parts of field and
// flux, which GetQuantity works out from a normal passed to it. Only this table has the gradient
// slots 9 to 13.
const int U[] = {0, -1}, E[] = {1, 2, 3, 14, 15, -1}, G[] = {9, 10, 11, 12, 13, -1}, D[] = {4, 5, 6, 16, 17, -1},
          Eps[] = {7, -1}, W[] = {8, -1};
const int* const table[] = {U, E, G, D, Eps, W, nullptr};
}  // namespace es
namespace ms {
const int A[] = {0, -1}, B[] = {1, 2, 3, 14, 15, -1}, H[] = {4, 5, 6, 16, 17, -1}, Mu[] = {7, -1}, W[] = {8, -1};
const int* const table[] = {A, B, H, Mu, W, nullptr};
}  // namespace ms
namespace ht {
// There is no list for slot 8, because heat transfer has no energy density.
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
    // Slots 0 to 17 each appear once. The normal and tangential parts follow the components of
    // their own vector, and the gradient stands between field and flux.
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
    // The types are split exactly as in PlotGroupTable, so that a dialog meets the curve groups of
    // its own type. A new type needs a case in both.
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
    t.Named(0, kScalar, 0, 0);
    // The returned item is the parent of the component lines, so the vector has to be added before
    // them.
    const int field = t.Named(1, kVector, 1, 0);
    t.Symbol(2, kXComponent, 2, field);
    t.Symbol(3, kYComponent, 3, field);
    if (doc.ProblemType() == ProblemElectrostatics) {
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
    // These are the vector kinds VectorAt takes, with -1 for a slot that belongs to neither
    // vector: slot 5 gives 1, slot 7 gives -1.
    return slot >= 1 && slot <= 3 ? 0 : slot >= 4 && slot <= 6 ? 1 : -1;
}
