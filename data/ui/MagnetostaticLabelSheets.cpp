// The magnetostatic block label sheet.
#include "data/ui/MagnetostaticLabelSheets.h"

#include <QPushButton>
#include <QWidget>

#include <cmath>

#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "foundation/Geometry.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/DialogData.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/StringsLabelSheets.h"

namespace {

// Runs the magnetostatic block label dialog. EditBlockLabelMS unpacks the label into a working
// record, the sheet turns its reluctivities and coercive components into the shown values, and the
// page's controls write straight into those through pointers. After the modal loop the sheet's
// DoModal converts them back into m_props, so m_props must not be read as the result before it
// returns. The curve takes another path: the page and its editor change it in the working record
// itself, which therefore has to outlive the sheet.
constexpr double kMu0 = 1.2566370614359173e-6;
constexpr double kOneOverMu0 = 795774.7154594767;
constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// Example: nux = 795.7747 gives 1 / 795.7747 / kMu0 = 1000 relative. With both reluctivities zero,
// mu keeps its initial zeros, the "None" state.
CShownBlockMS ShownFromStoredMS(const CBlockPropsMS& stored)
{
    CShownBlockMS shown;
    shown.nonlinear = stored.nonlinear;
    shown.axes = stored.axes;
    if (stored.nux != 0 || stored.nuy != 0)
        for (int i = 0; i < 2; ++i) {
            const double nu = i == 0 ? stored.nux : stored.nuy;
            // A zero along one axis stays "None" rather than an infinite permeability.
            shown.mu[i] = nu == 0 ? 0.0f : static_cast<float>(1.0 / nu / kMu0);
        }
    shown.J = stored.J;
    if (stored.hcx != 0 || stored.hcy != 0) {
        // hcx = 0, hcy = -1000 becomes magnitude 1000, direction -90; atan2 keeps the angle within
        // -180 to 180 degrees.
        shown.hcMagnitude = static_cast<float>(std::hypot(static_cast<double>(stored.hcx), stored.hcy));
        shown.hcDirection =
            static_cast<float>(std::atan2(static_cast<double>(stored.hcy), stored.hcx) * kDegreesPerRadian);
    }
    return shown;
}

// The negated test also catches NaN, so the division only sees a positive reluctivity. Example:
// 795.7747 gives 1000 relative or 0.00125664 absolute.
float PermeabilityOf(double nu, bool absolute)
{
    if (!(nu > 0))
        return absolute ? static_cast<float>(kMu0) : 1.0f;
    return static_cast<float>(absolute ? 1.0 / nu : 1.0 / (nu * kMu0));
}

float ReluctivityOf(double mu, bool absolute)
{
    if (!(mu > 0))
        mu = absolute ? kMu0 : 1.0;
    return static_cast<float>(absolute ? 1.0 / mu : 1.0 / (mu * kMu0));
}

// ---------------------------------------------------------------------------
// The page

CBlockLabelPageMS::CBlockLabelPageMS(CBlockLabelSheetMS& sheet)
    : CMaterialPage(IDD_BLOCK_MS, sheet.m_shown.mu, IDS_MU_POSITIVE, IDC_MS_NONLINEAR), m_groupMu(m_group),
      m_editJ(&sheet.m_shown.J, 0), m_editHcMagnitude(&sheet.m_shown.hcMagnitude, 0),
      m_editHcDirection(&sheet.m_shown.hcDirection, 0), m_pAxes(&sheet.m_shown.axes),
      m_pNonlinear(&sheet.m_shown.nonlinear), m_pShown(&sheet.m_shown), m_sheet(sheet)
{
    // A zero permeability is "None": no material, not an infinite reluctivity.
    auto back = [this](double mu) { return mu == 0 ? 0.0 : static_cast<double>(ReluctivityOf(mu, m_nAbsolute != 0)); };
    // The lambda reads m_nAbsolute when it is called, not here, so a value is converted back in
    // the unit selected at that time.
    OpenConverted(IDC_MATERIAL_X, sheet.m_old.nux, sheet.m_shown.mu[0], back);
    OpenConverted(IDC_MATERIAL_Y, sheet.m_old.nuy, sheet.m_shown.mu[1], back);
    AddFloatField(IDC_MS_CURRENT, m_editJ);
    AddFloatField(IDC_MS_HC_MAGNITUDE, m_editHcMagnitude);
    AddFloatField(IDC_MS_HC_DIRECTION, m_editHcDirection);
    OnNotifyRange(fw::Notify::EditChange, IDC_MATERIAL_X, IDC_MATERIAL_Y, [this](int id) { OnPermeabilityChange(id); });
    for (int id : {IDC_MS_CURRENT, IDC_MS_HC_MAGNITUDE, IDC_MS_HC_DIRECTION})
        OnNotify(fw::Notify::EditChange, id, [this, id] { OnFieldChange(id); });
    OnNotify(fw::Notify::ButtonClicked, IDC_MS_NONLINEAR, [this] { OnNonlinearClicked(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_MS_CURVE, [this] { OnEditCurve(); });
    OnNotify(fw::Notify::ButtonSetFocus, IDC_MS_CURVE, [this] { OnCurveButtonSetFocus(); });
    OnNotify(fw::Notify::ButtonKillFocus, IDC_MS_CURVE, [this] { OnCurveButtonKillFocus(); });
}

bool CBlockLabelPageMS::OnInitDialog()
{
    // The fields first: the load disables (and so empties) those of a block without material.
    m_groupMu.SubclassAll(*this);
    m_editJ.SubclassDlgItem(IDC_MS_CURRENT, *this);
    m_editHcMagnitude.SubclassDlgItem(IDC_MS_HC_MAGNITUDE, *this);
    m_editHcDirection.SubclassDlgItem(IDC_MS_HC_DIRECTION, *this);
    return CLabelPage::OnInitDialog();
}

bool CBlockLabelPageMS::HasMaterial() { return *m_pNonlinear || m_groupMu.Value(0) != 0; }

void CBlockLabelPageMS::TakeCurvePermeability()
{
    // An exact match means the nominal value is still the one that switching Nonlinear on
    // produced; handing back the remembered permeability then avoids the rounding of two
    // reciprocals. A remembered value of 0 means there is none.
    const float nominal = m_sheet.m_pCurve->m_fNominal;
    // The reluctivity Nonlinear made from a permeability gives that permeability back.
    const float mu = nominal == m_fNominalSet && m_fMuBeforeCurve > 0 ? m_fMuBeforeCurve
                                                                       : PermeabilityOf(nominal, m_nAbsolute != 0);
    m_groupMu.Value(0) = m_groupMu.Value(1) = mu;
    m_groupMu.UpdateTexts();
    MarkTyped(IDC_MATERIAL_X);
    MarkTyped(IDC_MATERIAL_Y);
}

void CBlockLabelPageMS::DoDataExchange(fw::DataExchange& dx)
{
    // The values before the exchange, so that a save can tell which control changed and update
    // only what depends on it; a load refreshes everything.
    const int axes = *m_pAxes, nonlinear = *m_pNonlinear, absolute = m_nAbsolute, anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    fw::DdxCheck(dx, IDC_MS_NONLINEAR, *m_pNonlinear);
    fw::DdxRadio(dx, IDC_RELATIVE, m_nAbsolute);
    fw::DdxRadio(dx, IDC_CARTESIAN, *m_pAxes);
    const bool saving = dx.IsSaving();

    if (!saving)
        EnableMaterialControls(*this, IDC_MS_NONLINEAR, HasMaterial());
    if (!saving || *m_pAxes != axes) {
        const int line = *m_pAxes + 2 * m_sheet.m_nModelClass;
        SetDlgItemListText(*this, IDC_CAPTION_MU_X, line);
        SetDlgItemListText(*this, IDC_CAPTION_MU_Y, line);
    }
    if (!saving || *m_pNonlinear != nonlinear) {
        CControlGroup(*this, IDC_MS_CURVE, 0, IDC_ABSOLUTE).EnableAndShow(!*m_pNonlinear);
        ShowDlgItem(IDC_MS_CURVE, *m_pNonlinear != 0);
        EnableDlgItem(IDC_MS_CURVE, *m_pNonlinear != 0);
        EnableDlgItem(IDC_ANISOTROPIC, !*m_pNonlinear && m_groupMu.Value(0) != 0);
        if (saving && *m_pNonlinear) {
            // The focused field supplies the single permeability that the curve starts from. Its
            // reluctivity becomes the curve's nominal value, which OnEditCurve compares with the
            // curve's first point.
            const float mu = m_groupMu.Value(m_groupMu.m_nFocused);
            m_fMuBeforeCurve = mu;
            m_fNominalSet = ReluctivityOf(mu, m_nAbsolute != 0);
            m_sheet.m_pCurve->m_fNominal = m_fNominalSet;
            // Has to happen before the anisotropic test at the end, which notices the change and
            // links the two fields.
            m_bAnisotropic = 0;
        } else if (saving) {
            TakeCurvePermeability();
        }
    }
    if (saving && m_nAbsolute != absolute) {
        // Example: 1000 relative becomes 0.00125664 on Absolute, and kOneOverMu0 brings it back.
        // Zero stays zero, so "None" survives the switch.
        const double factor = m_nAbsolute ? kMu0 : kOneOverMu0;
        for (int i = 0; i < 2; ++i)
            m_groupMu.Value(i) = static_cast<float>(m_groupMu.Value(i) * factor);
        m_groupMu.UpdateTexts();
        m_fMuBeforeCurve = 0;  // shown in the other unit now
    }
    if (!saving || m_bAnisotropic != anisotropic) {
        // Read before SetLinked, because it asks whether the fields were still separate up to now.
        const bool relink = !m_bAnisotropic && !m_groupMu.m_bLinked;
        m_groupMu.SetLinked(!m_bAnisotropic);
        if (relink)
            MarkTyped(IDC_MATERIAL_Y);  // now a copy of the first field
    }
}

void CBlockLabelPageMS::OnPermeabilityChange(int id)
{
    if (!*m_pNonlinear)
        OnMaterialChange(id);
}

void CBlockLabelPageMS::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

void CBlockLabelPageMS::OnNonlinearClicked()
{
    // Handled first, because the test below needs the outcome: the curve editor opens only if no
    // field is invalid and Nonlinear is on.
    OnButtonClicked(IDC_MS_NONLINEAR);
    if (!m_bInvalid && *m_pNonlinear)
        SendNotify(IDC_MS_CURVE, fw::Notify::ButtonClicked);
}

void CBlockLabelPageMS::OnEditCurve()
{
    CMaterialCurve& curve = *m_sheet.m_pCurve;
    const CCurveAxis abscissa{fw::LoadString(IDS_CURVE_B_NAME), fw::LoadString(IDS_CURVE_B_UNIT), 2, 0.0,
                              m_sheet.m_szLabel};
    const CCurveAxis ordinate{fw::LoadString(IDS_CURVE_H_NAME), fw::LoadString(IDS_CURVE_H_UNIT), 2, 2.0, {}};
    // A curve that does not start with the reluctivity the user chose is not
    // the one meant: the editor starts on the straight line through the origin.
    if (curve.GetCount() == 0 || !EqualSignificant(curve.m_fNominal, curve.GetPoint(0).c1, 6)) {
        // Starting over leaves one point at the origin with the nominal reluctivity as its slope.
        // Unless the editor then brings the count to at least three, the block returns to a
        // constant permeability below.
        curve.Clear();
        curve.SetPoint(0, 0);
        curve.SetSlope(0, curve.m_fNominal);
    }
    curve.Edit(abscissa, ordinate, m_pShown->hcMagnitude, true);
    if (curve.GetCount() <= 2) {
        // Too few points for a magnetisation curve: a constant permeability again.
        *m_pNonlinear = 0;
        UpdateData(false);
        // This can turn a zero permeability into a nonzero one after the load above has already
        // set the controls, which is why the page is loaded once more at the end.
        TakeCurvePermeability();
        // The load has just hidden the curve button, so the focus moves to a control that is still
        // visible.
        GotoDlgCtrl(GetDlgItem(IDC_MS_NONLINEAR));
        SetDefault(fw::IdOk);
    }
    // The controls after Nonlinear, Anisotropic and the fields as they are now.
    UpdateData(false);
}

void CBlockLabelPageMS::SetDefault(int id)
{
    if (auto* curveButton = qobject_cast<QPushButton*>(GetDlgItem(IDC_MS_CURVE)))
        curveButton->setDefault(id == IDC_MS_CURVE);
    if (auto* ok = qobject_cast<QPushButton*>(m_sheet.GetDlgItem(fw::IdOk)))
        ok->setDefault(id == fw::IdOk);
}

void CBlockLabelPageMS::OnCurveButtonSetFocus()
{
    // With an invalid field pending, the base handling takes over and Enter keeps its present
    // button.
    if (m_bInvalid) {
        OnButtonSetFocus(IDC_MS_CURVE);
        return;
    }
    SetDefault(IDC_MS_CURVE);
}

void CBlockLabelPageMS::OnCurveButtonKillFocus() { SetDefault(fw::IdOk); }

bool CBlockLabelPageMS::OnQueryCancel()
{
    if (!*m_pNonlinear || !m_sheet.m_pCurve->m_bModified)
        return true;
    if (fw::ShowMessageId(IDS_DISCARD_CURVES, fw::MbYesNo | fw::MbIconQuestion) != fw::AnswerYes)
        return false;
    // With the flag cleared, a repeated query passes the first test and does not ask again.
    m_sheet.m_pCurve->m_bModified = false;
    return true;
}

// ---------------------------------------------------------------------------
// The sheet

namespace {

CBlockPropsMS PlainFieldsOf(const CBlockPropsMS& record)
{
    // The curve is left out on purpose: it exists once, in the working record, and m_props carries
    // only numbers.
    CBlockPropsMS props;
    props.nonlinear = record.nonlinear;
    props.axes = record.axes;
    props.nux = record.nux;
    props.nuy = record.nuy;
    props.J = record.J;
    props.hcx = record.hcx;
    props.hcy = record.hcy;
    return props;
}

}  // namespace

CBlockLabelSheetMS::CBlockLabelSheetMS(const CLabelItem& label, CBlockPropsMS& work, int modelClass)
    : CLabelPropSheet(label), m_nModelClass(modelClass), m_old(work), m_shown(ShownFromStoredMS(work)),
      m_shownOpen(m_shown), m_props(PlainFieldsOf(work)), m_pCurve(&work.curve), m_page(*this)
{
    // The page's constructor reads m_old and m_shown and keeps pointers into m_shown, so m_page
    // has to stay declared after them in the class.
    AddPage(&m_page);
}

int CBlockLabelSheetMS::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    m_props.nonlinear = m_shown.nonlinear;
    m_props.axes = m_shown.axes;
    m_props.J = m_shown.J;
    // If the page was never created, the permeabilities and the coercive force were not shown, and
    // m_props keeps the stored floats copied by the constructor.
    if (!m_page.IsPageCreated())
        return result;
    const bool absolute = m_page.m_nAbsolute != 0;
    // Absolute fields would have shown 1/nu itself at opening.
    auto open = [absolute](float nu, float relative) {
        // The opening value has to be in the same unit as m_shown.mu, which follows the unit
        // selected last. Example: nu = 795.7747 opened as 1000 but counts as 0.00125664 when
        // Absolute is selected.
        return absolute && nu != 0 ? static_cast<float>(1.0 / nu) : relative;
    };
    const float openX = open(m_old.nux, m_page.ShownAtOpen(IDC_MATERIAL_X));
    const float openY = open(m_old.nuy, m_page.ShownAtOpen(IDC_MATERIAL_Y));
    if (m_shown.mu[0] == 0 && m_shown.mu[1] == 0) {
        m_props.nux = m_props.nuy = 0;
    } else {
        m_props.nux = m_page.StoredValue(IDC_MATERIAL_X, m_shown.mu[0], openX);
        // Linked fields store one identical float for both axes instead of two separate
        // conversions.
        m_props.nuy =
            m_page.m_groupMu.m_bLinked ? m_props.nux : m_page.StoredValue(IDC_MATERIAL_Y, m_shown.mu[1], openY);
    }
    const bool typedHc = m_page.WasTyped(IDC_MS_HC_MAGNITUDE) || m_page.WasTyped(IDC_MS_HC_DIRECTION);
    // Magnitude and direction are judged together, since changing either one alters both
    // components. Retyping the opening numbers keeps the stored components free of a polar round
    // trip.
    const bool sameHc =
        m_shown.hcMagnitude == m_shownOpen.hcMagnitude && m_shown.hcDirection == m_shownOpen.hcDirection;
    if (typedHc && !sameHc) {
        const CComplexF hc = PolarToComplex(m_shown.hcMagnitude, m_shown.hcDirection);
        m_props.hcx = hc.re;
        m_props.hcy = hc.im;
    }
    return result;
}

int EditBlockLabelMS(CDataDoc& doc, CLabelItem& label, int modelClass)
{
    CBlockPropsMS work;
    UnpackBlockPropsMS(label, work);
    CBlockLabelSheetMS sheet(label, work, modelClass);
    const int result = sheet.DoModal();
    // The working record's curve was edited in place; it takes the plain fields.
    return FinishLabelEdit(doc, result, result == fw::IdOk && CompareBlockPropsMS(sheet.m_props, work), [&] {
        // Copied field by field because assigning m_props as a whole would replace the edited
        // curve with its empty one.
        work.nonlinear = sheet.m_props.nonlinear;
        work.axes = sheet.m_props.axes;
        work.nux = sheet.m_props.nux;
        work.nuy = sheet.m_props.nuy;
        work.J = sheet.m_props.J;
        work.hcx = sheet.m_props.hcx;
        work.hcy = sheet.m_props.hcy;
        PackBlockPropsMS(label, work);
    });
}
