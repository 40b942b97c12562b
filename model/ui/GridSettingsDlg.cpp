/*
 * Edits copies of the view's user grid settings and never writes to the view; the caller takes the
 * members over after OK. Change notifications check each text and keep one shared invalid state,
 * while DoDataExchange turns the check boxes into enabled controls and linked steps. Since that
 * state can be dropped without the step having been corrected, OnOK tests the steps again before
 * it closes the dialog.
 */
#include "model/ui/GridSettingsDlg.h"

#include "foundation/NumberFormat.h"
#include "foundation/ui/ControlGroup.h"
#include "model/ModelDoc.h"
#include "model/ui/ModelView.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogData.h"
#include "resources/ids/ModelDialogsIds.h"

namespace {

float F(double v) { return static_cast<float>(v); }

}  // namespace

// Members are initialised in declaration order: m_steps comes before m_stepEdits, so the group
// receives steps already filled in. The initialisers read the parameter because m_view is declared
// last.
CGridSettingsDlg::CGridSettingsDlg(CModelView& view)
    : CValidatingDialog(IDD_GRID_SETTINGS, &view),
      m_steps{F(view.m_userGrid.stepX), F(view.m_userGrid.stepY)},
      m_origin{F(view.m_userGrid.originX), F(view.m_userGrid.originY)},
      m_nUnit(view.GetDocument() ? view.GetDocument()->m_nUnit : 0),
      m_bShowGrid(view.m_bShowGrid ? 1 : 0),
      m_bSnap(view.m_pSnapGrid == &view.m_userGrid ? 1 : 0),
      m_bScaleWithZoom(view.m_bScaleGridWithZoom ? 1 : 0),
      m_stepEdits(IDC_GRID_STEP_X, IDC_GRID_STEP_Y, m_steps, 0),
      m_view(view)
{
    // Taken from the group, so that the check box starts in agreement with the linking the group
    // has at construction.
    m_bAnisotropic = m_stepEdits.m_bLinked ? 0 : 1;
    OnNotifyRange(fw::Notify::EditChange, IDC_GRID_STEP_X, IDC_GRID_STEP_Y, [this](int id) { OnStepChange(id); });
    OnNotify(fw::Notify::EditChange, IDC_GRID_ORIGIN_X, [this] { OnOriginChange(IDC_GRID_ORIGIN_X, m_editOriginX); });
    OnNotify(fw::Notify::EditChange, IDC_GRID_ORIGIN_Y, [this] { OnOriginChange(IDC_GRID_ORIGIN_Y, m_editOriginY); });
    OnNotify(fw::Notify::ButtonClicked, IDC_GRID_SHOW, [this] { OnShowGridClicked(); });
    OnNotify(fw::Notify::ButtonSetFocus, IDC_GRID_ANISOTROPIC, [this] { OnAnisotropicSetFocus(); });
}

CGridSettingsDlg::~CGridSettingsDlg() = default;

bool CGridSettingsDlg::OnInitDialog()
{
    m_stepEdits.SubclassAll(*this);
    m_editOriginX.SubclassDlgItem(IDC_GRID_ORIGIN_X, *this);
    m_editOriginY.SubclassDlgItem(IDC_GRID_ORIGIN_Y, *this);
    // The unit captions before the base, which makes markup statics of
    // those with braces (micrometres).
    const std::string unit = InParentheses(LengthUnitName(m_nUnit));
    for (int id = IDC_GRID_UNIT_FIRST; id <= IDC_GRID_UNIT_LAST; ++id)
        SetDlgItemText(id, unit);
    return CValidatingDialog::OnInitDialog();
}

void CGridSettingsDlg::DoDataExchange(fw::DataExchange& dx)
{
    // The values before the exchange show whether a box really changed; when saving, controls are
    // enabled or relinked only then.
    const int show = m_bShowGrid, anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_GRID_SHOW, m_bShowGrid);
    fw::DdxCheck(dx, IDC_GRID_SNAP, m_bSnap);
    fw::DdxCheck(dx, IDC_GRID_ANISOTROPIC, m_bAnisotropic);
    fw::DdxCheck(dx, IDC_GRID_SCALE_WITH_ZOOM, m_bScaleWithZoom);
    const bool filling = !dx.IsSaving();
    // Hiding the grid also drops a pending error, which would otherwise keep OK refused over a
    // field that is now disabled.
    if (filling || m_bShowGrid != show) {
        CControlGroup(*this, IDC_GRID_SHOW, 0, IDC_GRID_UNIT_LAST).Enable(m_bShowGrid);
        if (!m_bShowGrid)
            m_bInvalid = 0;
    }
    if (filling || m_bAnisotropic != anisotropic)
        m_stepEdits.SetLinked(m_bAnisotropic ? 0 : 1);
}

bool CGridSettingsDlg::RefuseStep(int id)
{
    // The two step ids are consecutive, so the difference is the index into m_steps, 0 or 1.
    if (m_steps[id - IDC_GRID_STEP_X] > 0)
        return false;
    m_bInvalid = 1;
    m_nInvalidId = id;
    m_strInvalid = fw::LoadString(IDS_GRID_STEP_POSITIVE);
    return true;
}

void CGridSettingsDlg::OnStepChange(int id)
{
    CLinkedFloatEdit& edit = m_stepEdits.GetEdit(id - IDC_GRID_STEP_X);
    if (edit.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
        return;
    }
    if (RefuseStep(id))
        return;
    // Linked steps share one value, so a good entry in either field settles an error in both.
    // Unlinked, a good horizontal step leaves a vertical error standing, and an origin error stays
    // in either case.
    if (m_bInvalid && (m_nInvalidId == id || (m_stepEdits.m_bLinked && (m_nInvalidId == IDC_GRID_STEP_X ||
                                                                         m_nInvalidId == IDC_GRID_STEP_Y))))
        m_bInvalid = 0;
}

void CGridSettingsDlg::OnOriginChange(int id, const CFloatEdit& edit)
{
    if (edit.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
    } else if (m_bInvalid && m_nInvalidId == id) {
        m_bInvalid = 0;
    }
}

void CGridSettingsDlg::OnShowGridClicked()
{
    OnButtonClicked(IDC_GRID_SHOW);
    // Refilling runs DoDataExchange in its filling direction, which sets enabling and linking
    // again even if the value did not change.
    UpdateData(false);
}

void CGridSettingsDlg::OnAnisotropicSetFocus()
{
    // Unchecking Anisotropic makes the vertical step follow the horizontal one, so an error there
    // need not block the way to the box. The box may still be left checked, hence the second test
    // in OnOK.
    if (m_bInvalid && m_bAnisotropic && m_nInvalidId == IDC_GRID_STEP_Y) {
        m_bInvalid = 0;
        return;
    }
    OnButtonSetFocus(IDC_GRID_ANISOTROPIC);
}

void CGridSettingsDlg::OnOK()
{
    if (!m_bInvalid && m_bShowGrid) {
        // A refused vertical step whose warning was dropped for Anisotropic
        // is still not a step.
        if (m_stepEdits.m_bLinked)
            m_steps[1] = m_steps[0];
        // The vertical step is tested only if the horizontal one passes, so the warning names the
        // first refused field.
        if (!RefuseStep(IDC_GRID_STEP_X))
            RefuseStep(IDC_GRID_STEP_Y);
    }
    if (m_bInvalid) {
        ReportInvalid();
        return;
    }
    // A step that is not positive gets this far only with the grid hidden: a typed 0 over a view
    // step of 0.5 goes back to 0.5. The negated test catches NaN as well.
    if (!(m_steps[0] > 0))
        m_steps[0] = F(m_view.m_userGrid.stepX);
    if (!(m_steps[1] > 0))
        m_steps[1] = F(m_view.m_userGrid.stepY);
    fw::Dialog::OnOK();
}
