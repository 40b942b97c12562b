// Heat-transfer edge and block label sheets.
#include "data/ui/HeatLabelSheets.h"

#include <QPushButton>
#include <QWidget>

#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/DialogData.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/StringsLabelSheets.h"

namespace {

// The option boxes of the edge page, in window order.
enum HeatOption { OptTemperature, OptFlux, OptConvection, OptRadiation, OptEqual, OptCount };

}  // namespace

// ---------------------------------------------------------------------------
// Edges

CEdgeLabelPageHT::CEdgeLabelPageHT(CEdgeLabelSheetHT& sheet)
    : COptionPage(IDD_EDGE_HT, {IDC_HT_TEMPERATURE, IDC_HT_FLUX, IDC_HT_CONVECTION, IDC_HT_RADIATION, IDC_HT_EQUAL}),
      m_editT0(&sheet.m_props.T0, 0), m_editA(&sheet.m_props.a, 0), m_editB(&sheet.m_props.b, 0),
      m_editFlux(&sheet.m_props.qs, 0), m_editConvT0(&sheet.m_props.Tc, 0), m_editAlpha(&sheet.m_props.alpha, 0),
      m_editRadT0(&sheet.m_props.Tr, 0), m_editBeta(&sheet.m_props.betaK, 0), m_sheet(sheet)
{
    AddFloatField(IDC_EDGE_U0, m_editT0);
    AddFloatField(IDC_EDGE_A, m_editA);
    AddFloatField(IDC_EDGE_B, m_editB);
    AddFloatField(IDC_EDGE_SURFACE, m_editFlux);
    // A range rule returns the string id of its warning, or 0 to accept the value. It sees the
    // number as shown in the field, so alpha = 0 passes and alpha = -0.5 is refused.
    AddFloatField(IDC_HT_ALPHA, m_editAlpha, [](float v) { return v < 0 ? IDS_ALPHA_NEGATIVE : 0; });
    AddFloatField(IDC_HT_CONV_T0, m_editConvT0);
    // The rule is applied to the shown emissivity, not to the stored product, so the limits are
    // plainly 0 and 1 and both ends are accepted.
    AddFloatField(IDC_HT_BETA, m_editBeta, [](float v) { return v < 0 || v > 1 ? IDS_BETA_RANGE : 0; });
    AddFloatField(IDC_HT_RAD_T0, m_editRadT0);

    const CEdgePropsHT& props = sheet.m_props;
    // The boxes are set here, before the window exists, and the first data exchange carries them
    // to the screen.
    m_bOption[OptTemperature] = props.mode == CEdgePropsHT::Temperature;
    const bool flux = props.mode == CEdgePropsHT::Flux;
    // The flags count only under mode Flux. A record with mode Temperature and a leftover HasFlux
    // bit opens with the temperature box alone checked.
    m_bOption[OptFlux] = flux && (props.flags & CEdgePropsHT::HasFlux);
    m_bOption[OptConvection] = flux && (props.flags & CEdgePropsHT::HasConvection);
    m_bOption[OptRadiation] = flux && (props.flags & CEdgePropsHT::HasRadiation);
    m_bOption[OptEqual] = props.mode == CEdgePropsHT::Equal;
}

// Turns a, b and betaK in m_props from stored to shown units in place. From here until DoModal
// converts them back, those three members hold what the user sees, while m_old keeps the stored
// floats.
bool CEdgeLabelPageHT::OnInitDialog()
{
    const bool result = COptionPage::OnInitDialog();
    CEdgePropsHT& props = m_sheet.m_props;
    // Stored per metre, shown per model unit: with a unit of 0.001 m, a stored 500 becomes 0.5.
    props.a = static_cast<float>(props.a * m_sheet.m_dUnitLength);
    props.b = static_cast<float>(props.b * m_sheet.m_dUnitLength);
    // The division undoes the stored product: 2.83515e-8 / 5.6703e-8 shows as 0.5.
    props.betaK = static_cast<float>(props.betaK / kStefanBoltzmann);
    const double unit = m_sheet.m_dUnitLength;
    auto perMetre = [unit](double shown) { return shown / unit; };
    // Registers the stored float, the shown float and the way back for each converted field.
    // FieldWarning uses the way back to test a typed value, and DoModal relies on the same record
    // through StoredValue.
    OpenConverted(IDC_EDGE_A, m_sheet.m_old.a, props.a, perMetre);
    OpenConverted(IDC_EDGE_B, m_sheet.m_old.b, props.b, perMetre);
    OpenConverted(IDC_HT_BETA, m_sheet.m_old.betaK, props.betaK, [](double beta) { return beta * kStefanBoltzmann; });
    // The edits point into m_props, so they are attached after the conversion; attached earlier,
    // they would be bound to numbers still in stored units.
    AttachFloatFields();
    SetDlgItemListText(*this, IDC_CAPTION_AX, m_sheet.m_nModelClass);
    SetDlgItemListText(*this, IDC_CAPTION_BY, m_sheet.m_nModelClass);
    return result;
}

// The field is marked as typed before it is checked, because FieldWarning tests the converted
// value only for typed fields.
void CEdgeLabelPageHT::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

// Called by COptionPage::DoDataExchange with the index of a box that has just been checked.
// Checking Convection while Flux is on leaves Flux on; checking it while Temperature is on clears
// Temperature.
void CEdgeLabelPageHT::ClearOthers(int index)
{
    if (index == OptTemperature || index == OptEqual) {
        COptionPage::ClearOthers(index);
        return;
    }
    m_bOption[OptTemperature] = 0;
    m_bOption[OptEqual] = 0;
}

// m_page is declared before m_nModelClass and m_dUnitLength, so both are still unset while the
// page's constructor runs. That constructor may read m_props, but anything needing the unit or the
// model class has to wait for OnInitDialog. An invalid unit code gives a factor of 1, so a and b
// are then shown per metre.
CEdgeLabelSheetHT::CEdgeLabelSheetHT(const CLabelItem& label, const CEdgePropsHT& old, int modelClass, int unit)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_page(*this), m_nModelClass(modelClass),
      m_dUnitLength(IsValidLengthUnit(unit) ? MetresPerUnit(unit) : 1.0)
{
    AddPage(&m_page);
}

int CEdgeLabelSheetHT::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    // The array follows the order of HeatOption, which is also the order of the ids given to
    // COptionPage. A new option has to be added in both places.
    int checks[OptCount];
    for (int i = 0; i < OptCount; ++i)
        checks[i] = m_page.m_bOption[static_cast<std::size_t>(i)];
    EdgeModeHT(checks, m_props.mode, m_props.flags);
    // Without a created page OnInitDialog has not run, so a, b and betaK are still in stored units
    // and must not be converted back.
    if (m_page.IsPageCreated()) {
        m_props.a = m_page.StoredValue(IDC_EDGE_A, m_props.a);
        m_props.b = m_page.StoredValue(IDC_EDGE_B, m_props.b);
        m_props.betaK = m_page.StoredValue(IDC_HT_BETA, m_props.betaK);
    }
    return result;
}

int EditEdgeLabelHT(CDataDoc& doc, CLabelItem& label, int modelClass, int unit)
{
    CEdgePropsHT old;
    UnpackEdgePropsHT(label, old);
    // The sheet works on its own copy of the properties. The label is written only by the pack
    // function below, so leaving the sheet without OK keeps it as it was.
    CEdgeLabelSheetHT sheet(label, old, modelClass, unit);
    const int result = sheet.DoModal();
    return FinishLabelEdit(doc, result, result == fw::IdOk && EdgePropsHTChanged(sheet.m_props, old),
                           [&] { PackEdgePropsHT(label, sheet.m_props); });
}

// ---------------------------------------------------------------------------
// Blocks

CBlockLabelPageHT::CBlockLabelPageHT(CBlockLabelSheetHT& sheet)
    : CMaterialPage(IDD_BLOCK_HT, sheet.m_lambda, IDS_LAMBDA_POSITIVE, IDC_HT_NONLINEAR), m_groupLambda(m_group),
      m_editSource(&sheet.m_props.q, 0), m_pAxes(&sheet.m_props.axes), m_pNonlinear(&sheet.m_props.nonlinear),
      m_pSourceOfT(&sheet.m_props.sourceCurve), m_sheet(sheet)
{
    AddFloatField(IDC_HT_SOURCE, m_editSource);
    OnNotify(fw::Notify::EditChange, IDC_HT_SOURCE, [this] { OnSourceChange(); });
    // Both conductivity fields share one handler, which needs the id to know which of them
    // changed.
    OnNotifyRange(fw::Notify::EditChange, IDC_MATERIAL_X, IDC_MATERIAL_Y, [this](int id) { OnConductivityChange(id); });
    // The id is captured by value, since the loop variable is gone by the time the notification
    // arrives.
    for (int id : {IDC_HT_NONLINEAR, IDC_HT_SOURCE_OF_T})
        OnNotify(fw::Notify::ButtonClicked, id, [this, id] { OnCurveOptionClicked(id); });
    for (int id : {IDC_HT_LAMBDA_CURVE, IDC_HT_SOURCE_CURVE}) {
        OnNotify(fw::Notify::ButtonClicked, id, [this, id] { OnEditCurve(id); });
        OnNotify(fw::Notify::ButtonSetFocus, id, [this, id] { OnCurveButtonSetFocus(id); });
        OnNotify(fw::Notify::ButtonKillFocus, id, [this] { OnCurveButtonKillFocus(); });
    }
}

// The fields are attached before the base initialisation, and the call goes straight to
// CLabelPage, so an OnInitDialog of CMaterialPage would not run here.
bool CBlockLabelPageHT::OnInitDialog()
{
    m_groupLambda.SubclassAll(*this);
    m_editSource.SubclassDlgItem(IDC_HT_SOURCE, *this);
    return CLabelPage::OnInitDialog();
}

// A conductivity curve counts as material whatever the constant says. Otherwise a zero in the
// first conductivity field means a block without material.
bool CBlockLabelPageHT::HasMaterial() { return *m_pNonlinear || m_groupLambda.Value(0) != 0; }

// Moves the check boxes and the axes choice in or out, then updates the dependent controls. On
// loading all the dependent parts are refreshed; on saving, just those whose setting differs from
// the snapshot taken on entry.
void CBlockLabelPageHT::DoDataExchange(fw::DataExchange& dx)
{
    // The snapshot must come before the Ddx calls, which overwrite these values when saving.
    const int axes = *m_pAxes, nonlinear = *m_pNonlinear, sourceOfT = *m_pSourceOfT, anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    fw::DdxCheck(dx, IDC_HT_NONLINEAR, *m_pNonlinear);
    fw::DdxCheck(dx, IDC_HT_SOURCE_OF_T, *m_pSourceOfT);
    fw::DdxRadio(dx, IDC_CARTESIAN, *m_pAxes);
    const bool saving = dx.IsSaving();

    if (!saving)
        EnableMaterialControls(*this, IDC_HT_NONLINEAR, HasMaterial());
    if (!saving || *m_pAxes != axes) {
        const int line = *m_pAxes + 2 * m_sheet.m_nModelClass;
        SetDlgItemListText(*this, IDC_CAPTION_LAMBDA_X, line);
        SetDlgItemListText(*this, IDC_CAPTION_LAMBDA_Y, line);
    }
    if (!saving || *m_pNonlinear != nonlinear) {
        // The constant's controls and the curve button replace each other, so one of the two sets
        // is shown at a time.
        CControlGroup(*this, IDC_HT_LAMBDA_CURVE, 0, IDC_HT_LAMBDA_UNIT).EnableAndShow(!*m_pNonlinear);
        ShowDlgItem(IDC_HT_LAMBDA_CURVE, *m_pNonlinear != 0);
        EnableDlgItem(IDC_HT_LAMBDA_CURVE, *m_pNonlinear != 0);
        // Separate x and y values make sense only for a constant conductivity that is not zero.
        EnableDlgItem(IDC_ANISOTROPIC, !*m_pNonlinear && m_groupLambda.Value(0) != 0);
        if (saving && *m_pNonlinear) {
            // One curve serves both directions, so anisotropy is switched off. The comparison at
            // the end of this method then sees the change and links the two fields again.
            m_bAnisotropic = 0;
            // The constant is kept in the curve's m_fNominal, taken from the field that last had
            // the focus. OnEditCurve compares it with the first point, and switching back to a
            // constant restores it.
            m_sheet.m_pConductivityCurve->m_fNominal = m_groupLambda.Value(m_groupLambda.m_nFocused);
        } else if (saving) {
            // Both directions get the same number on the way back, because anisotropy was cleared
            // when the curve was chosen.
            m_groupLambda.Value(0) = m_groupLambda.Value(1) = m_sheet.m_pConductivityCurve->m_fNominal;
            m_groupLambda.UpdateTexts();
        }
    }
    if (!saving || *m_pSourceOfT != sourceOfT) {
        const bool material = HasMaterial();
        if (material)
            CControlGroup(*this, IDC_HT_SOURCE_CURVE, 0, IDC_HT_SOURCE_UNIT).EnableAndShow(!*m_pSourceOfT);
        ShowDlgItem(IDC_HT_SOURCE_CURVE, *m_pSourceOfT != 0);
        // A block without material has nothing to heat: its curve button stays grey too.
        EnableDlgItem(IDC_HT_SOURCE_CURVE, *m_pSourceOfT != 0 && material);
        if (saving && *m_pSourceOfT) {
            // The same exchange as for the conductivity: the constant waits in m_fNominal while
            // the curve is in use and returns to q when the box is cleared.
            m_sheet.m_pSourceCurve->m_fNominal = m_sheet.m_props.q;
        } else if (saving) {
            m_sheet.m_props.q = m_sheet.m_pSourceCurve->m_fNominal;
            m_editSource.UpdateText();
        }
    }
    if (!saving || m_bAnisotropic != anisotropic)
        m_groupLambda.SetLinked(!m_bAnisotropic);
}

// While the curve is in use the constant fields are hidden, so changes to their text are not
// checked.
void CBlockLabelPageHT::OnConductivityChange(int id)
{
    if (!*m_pNonlinear)
        OnMaterialChange(id);
}

// The source is stored in the unit shown, so there is no conversion that would need the field
// marked as typed.
void CBlockLabelPageHT::OnSourceChange() { CheckField(IDC_HT_SOURCE); }

// Checking one of the two boxes goes straight on to the curve editor by sending a click to the
// matching curve button, which arrives in OnEditCurve. Clearing the box, or a page with an invalid
// field, opens nothing.
void CBlockLabelPageHT::OnCurveOptionClicked(int id)
{
    OnButtonClicked(id);
    const int set = id == IDC_HT_NONLINEAR ? *m_pNonlinear : *m_pSourceOfT;
    if (!m_bInvalid && set)
        SendNotify(id == IDC_HT_NONLINEAR ? IDC_HT_LAMBDA_CURVE : IDC_HT_SOURCE_CURVE, fw::Notify::ButtonClicked);
}

// Runs the curve editor for the conductivity or the source, then decides by the number of points
// whether the curve stays in use or the constant comes back.
void CBlockLabelPageHT::OnEditCurve(int id)
{
    const bool lambda = id == IDC_HT_LAMBDA_CURVE;
    // A reference into the old record, not a copy: what the editor changes is what
    // EditBlockLabelHT later packs. With a constant of 50, a curve starting at 50 is opened as it
    // is, while one starting at 45 is emptied first.
    CMaterialCurve& curve = lambda ? *m_sheet.m_pConductivityCurve : *m_sheet.m_pSourceCurve;
    const CCurveAxis abscissa{fw::LoadString(IDS_CURVE_T_NAME), fw::LoadString(IDS_CURVE_T_UNIT), 1, 300.0,
                              m_sheet.m_szLabel};
    const CCurveAxis ordinate =
        lambda ? CCurveAxis{fw::LoadString(IDS_CURVE_LAMBDA_NAME), fw::LoadString(IDS_CURVE_LAMBDA_UNIT), 2, 1.0, {}}
               : CCurveAxis{fw::LoadString(IDS_CURVE_Q_NAME), fw::LoadString(IDS_CURVE_Q_UNIT), 0, 1.0, {}};
    // A curve that does not start at the constant the user chose is not the
    // one meant: the editor starts empty.
    if (curve.GetCount() == 0 || !EqualSignificant(curve.m_fNominal, curve.GetPoint(0).value, 6))
        curve.Clear();
    // The outcome is judged by the points left in the curve, not by a result from the editor.
    curve.Edit(abscissa, ordinate, 0.0, false);
    if (curve.GetCount() < 2) {
        // Too few points for a function: back to the constant.
        if (lambda) {
            *m_pNonlinear = 0;
            // The flag is cleared before this exchange. As it loads rather than saves, the step in
            // DoDataExchange that restores the constant is not taken, so the value is put back by
            // hand just below.
            UpdateData(false);
            m_groupLambda.Value(0) = m_groupLambda.Value(1) = curve.m_fNominal;
            m_groupLambda.UpdateTexts();
        } else {
            *m_pSourceOfT = 0;
            UpdateData(false);
            m_sheet.m_props.q = curve.m_fNominal;
            m_editSource.UpdateText();
        }
        // The curve button has just been hidden, so the focus goes to the check box and Enter goes
        // back to OK.
        GotoDlgCtrl(GetDlgItem(lambda ? IDC_HT_NONLINEAR : IDC_HT_SOURCE_OF_T));
        SetDefault(fw::IdOk);
    }
    // Needed after the fallback as well: HasMaterial depends on the conductivity restored above,
    // and the enabled state of the controls must follow it.
    UpdateData(false);
}

// The OK button belongs to the sheet and the curve buttons to the page, so they are looked up in
// different hosts. qobject_cast gives null for a missing widget, and that button is then skipped.
void CBlockLabelPageHT::SetDefault(int id)
{
    auto* ok = qobject_cast<QPushButton*>(m_sheet.GetDlgItem(fw::IdOk));
    for (int button : {IDC_HT_LAMBDA_CURVE, IDC_HT_SOURCE_CURVE})
        if (auto* curveButton = qobject_cast<QPushButton*>(GetDlgItem(button)))
            curveButton->setDefault(button == id);
    if (ok)
        ok->setDefault(id == fw::IdOk);
}

// While a field is invalid the base class handles the focus change, and the default button stays
// as it is.
void CBlockLabelPageHT::OnCurveButtonSetFocus(int id)
{
    if (m_bInvalid) {
        OnButtonSetFocus(id);
        return;
    }
    SetDefault(id);
}

void CBlockLabelPageHT::OnCurveButtonKillFocus() { SetDefault(fw::IdOk); }

// An edited curve matters only while its option is still checked; changes to a curve no longer in
// use are dropped without a question.
bool CBlockLabelPageHT::OnQueryCancel()
{
    const bool edited = (*m_pNonlinear && m_sheet.m_pConductivityCurve->m_bModified) ||
                        (*m_pSourceOfT && m_sheet.m_pSourceCurve->m_bModified);
    if (!edited)
        return true;
    if (fw::ShowMessageId(IDS_DISCARD_CURVES, fw::MbYesNo | fw::MbIconQuestion) != fw::AnswerYes)
        return false;
    // With the flags cleared, a repeated query passes without asking again. The points themselves
    // are not rolled back: they sit in the local record of EditBlockLabelHT, which is not packed
    // after Cancel.
    m_sheet.m_pConductivityCurve->m_bModified = false;
    m_sheet.m_pSourceCurve->m_bModified = false;
    return true;
}

namespace {

// Copies the record without its curves. Scalars pass through here both into the sheet and back
// into the old record, so a field left out of this list would be lost on saving.
CBlockPropsHT ScalarsOf(const CBlockPropsHT& old)
{
    CBlockPropsHT props;
    props.axes = old.axes;
    props.nonlinear = old.nonlinear;
    props.sourceCurve = old.sourceCurve;
    props.lx = old.lx;
    props.ly = old.ly;
    props.q = old.q;
    props.extra = old.extra;
    return props;
}

}  // namespace

// The page is the last member, so the conductivities and curve pointers it uses are set before it
// is built. `old` must outlive the sheet, which keeps pointers to its two curves.
CBlockLabelSheetHT::CBlockLabelSheetHT(const CLabelItem& label, CBlockPropsHT& old, int modelClass)
    : CLabelPropSheet(label), m_props(ScalarsOf(old)), m_lambda{old.lx, old.ly},
      m_pConductivityCurve(&old.lambdaCurve), m_pSourceCurve(&old.qCurve), m_nModelClass(modelClass), m_page(*this)
{
    AddPage(&m_page);
}

int CBlockLabelSheetHT::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    m_props.lx = m_lambda[0];
    // While the fields are linked the first value serves both directions: 50 and 20 with the link
    // on are saved as 50 and 50.
    m_props.ly = m_page.m_groupLambda.m_bLinked ? m_lambda[0] : m_lambda[1];
    return result;
}

int EditBlockLabelHT(CDataDoc& doc, CLabelItem& label, int modelClass)
{
    CBlockPropsHT old;
    UnpackBlockPropsHT(label, old);
    CBlockLabelSheetHT sheet(label, old, modelClass);
    const int result = sheet.DoModal();
    // The old record's curves were edited in place; it takes the scalars.
    return FinishLabelEdit(doc, result, result == fw::IdOk && CompareBlockPropsHT(sheet.m_props, old), [&] {
        // The curves are copied out first, because assigning the result of ScalarsOf replaces the
        // whole record, including the curves just edited.
        const CMaterialCurve lambdaCurve = old.lambdaCurve, qCurve = old.qCurve;
        old = ScalarsOf(sheet.m_props);
        old.lambdaCurve = lambdaCurve;
        old.qCurve = qCurve;
        PackBlockPropsHT(label, old);
    });
}
