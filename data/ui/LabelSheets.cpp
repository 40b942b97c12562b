/*
 * Tells CDataDoc which operation edits a label, for each pairing of problem type and label kind,
 * and gives CMaterialCurve the dialog that edits its curves. Registration opens nothing: the
 * callables handed over run later, when a label of that type and kind is edited. They are all
 * called with the document, the label, the model class and the length unit, so small lambdas adapt
 * the operations that take fewer arguments or need the problem type as well.
 */
#include "data/ui/LabelSheets.h"

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/MaterialCurve.h"
#include "data/ui/BlockLabelSheets.h"
#include "data/ui/CurveEditDlg.h"
#include "data/ui/HarmonicLabelSheets.h"
#include "data/ui/HeatLabelSheets.h"
#include "data/ui/LabelPropSheet.h"
#include "data/ui/MagnetostaticLabelSheets.h"
#include "data/ui/StressLabelSheets.h"
#include "problem/ProblemTypes.h"

void RegisterScalarLabelSheets()
{
    CMaterialCurve::SetEditor([](CMaterialCurve& curve, const CCurveAxis& abscissa, const CCurveAxis& ordinate,
                                 double offset, bool swapped) {
        return EditMaterialCurveDialog(curve, abscissa, ordinate, offset, swapped);
    });
    // The lambdas capture `type` by value because they are called long after the loop variable is
    // gone. The shared operations use it to pick the page.
    for (int type : {ProblemElectrostatics, ProblemMagnetostatics, ProblemHeatTransfer, ProblemCurrentFlow}) {
        CDataDoc::SetLabelSheet(type, LabelVertex, [type](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
            return EditVertexLabel(doc, label, type, modelClass);
        });
        // Heat transfer gets only its vertex sheet from this loop; its edge labels have an
        // operation of their own, registered right after it.
        if (type != ProblemHeatTransfer)
            CDataDoc::SetLabelSheet(type, LabelEdge, [type](CDataDoc& doc, CLabelItem& label, int modelClass, int unit) {
                return EditEdgeLabel(doc, label, type, modelClass, unit);
            });
    }
    // An operation that accepts all four arguments, unit included, is registered directly; the
    // lambdas further down only leave out the unit.
    CDataDoc::SetLabelSheet(ProblemHeatTransfer, LabelEdge, EditEdgeLabelHT);
    CDataDoc::SetLabelSheet(ProblemStress, LabelVertex, EditVertexLabelSA);
    CDataDoc::SetLabelSheet(ProblemStress, LabelEdge, EditEdgeLabelSA);
    CDataDoc::SetLabelSheet(ProblemStress, LabelBlock, [](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
        return EditBlockLabelSA(doc, label, modelClass);
    });
    CDataDoc::SetLabelSheet(ProblemHarmonic, LabelVertex, [](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
        return EditVertexLabelHE(doc, label, modelClass);
    });
    CDataDoc::SetLabelSheet(ProblemHarmonic, LabelEdge, EditEdgeLabelHE);
    CDataDoc::SetLabelSheet(ProblemHarmonic, LabelBlock, [](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
        return EditBlockLabelHE(doc, label, modelClass);
    });
    CDataDoc::SetLabelSheet(ProblemElectrostatics, LabelBlock,
                            [](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
                                return EditBlockLabelES(doc, label, modelClass);
                            });
    CDataDoc::SetLabelSheet(ProblemCurrentFlow, LabelBlock, [](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
        return EditBlockLabelCF(doc, label, modelClass);
    });
    CDataDoc::SetLabelSheet(ProblemMagnetostatics, LabelBlock,
                            [](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
                                return EditBlockLabelMS(doc, label, modelClass);
                            });
    CDataDoc::SetLabelSheet(ProblemHeatTransfer, LabelBlock, [](CDataDoc& doc, CLabelItem& label, int modelClass, int) {
        return EditBlockLabelHT(doc, label, modelClass);
    });
}
