// Electrostatic and current-flow block label sheets.
#include "data/ui/BlockLabelSheets.h"

#include <array>

#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "platform/qt/DialogData.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/StringsLabelSheets.h"

namespace {

const double s_dEps0 = VacuumPermittivity();

float Relative(float eps) { return static_cast<float>(eps / s_dEps0); }

}  // namespace

void EnableMaterialControls(fw::ControlHost& page, int lastFieldId, bool enable)
{
    CControlGroup(page, lastFieldId, 0).Enable(enable);
}

// ---------------------------------------------------------------------------
// The material scheme

CMaterialPage::CMaterialPage(int templateId, float* values, int warning, int enableAfterId)
    : CLabelPage(templateId), m_group(IDC_MATERIAL_X, IDC_MATERIAL_Y, values, 1), m_bAnisotropic(!m_group.m_bLinked),
      m_nEnableAfterId(enableAfterId)
{
    // The two field ids are consecutive, so index 0 or 1 added to IDC_MATERIAL_X gives the field;
    // OnMaterialChange relies on the same layout.
    for (int i = 0; i < 2; ++i)
        AddFloatField(IDC_MATERIAL_X + i, m_group.GetEdit(i), [this, warning](float v) {
            // The box is read at each check, so toggling Anisotropic changes the rule for the next
            // one. A 0 passes while the box is off (None) and gives the warning while it is on; -1
            // gives it in both states.
            return v < 0 || (v == 0 && m_bAnisotropic) ? warning : 0;
        });
    OnNotify(fw::Notify::ButtonSetFocus, IDC_ANISOTROPIC, [this] { OnAnisotropicSetFocus(); });
}

void CMaterialPage::OnMaterialChange(int id)
{
    MarkTyped(id);
    // In a linked pair one typed value stands for both axes, so both fields count as changed,
    // whichever was typed in.
    if (m_group.m_bLinked) {
        MarkTyped(IDC_MATERIAL_X);
        MarkTyped(IDC_MATERIAL_Y);
    }
    // On a failed check the material's controls keep their last state, and the field just typed in
    // is recorded as the invalid one, which OnAnisotropicSetFocus compares with.
    if (!CheckField(IDC_MATERIAL_X + m_group.m_nFocused)) {
        m_nInvalidId = id;
        return;
    }
    EnableMaterialControls(*this, m_nEnableAfterId, m_group.Value(m_group.m_nFocused) != 0);
}

void CMaterialPage::OnAnisotropicSetFocus()
{
    // An invalid first field is still reported, since its value is the one that linking would
    // copy.
    if (m_bInvalid && m_bAnisotropic && m_nInvalidId == IDC_MATERIAL_Y) {
        m_bInvalid = 0;
        return;
    }
    OnButtonSetFocus(IDC_ANISOTROPIC);
}

// ---------------------------------------------------------------------------
// Electrostatics

CBlockLabelPageES::CBlockLabelPageES(CBlockLabelSheetES& sheet)
    : CMaterialPage(IDD_BLOCK_ES, sheet.m_shown, IDS_EPS_POSITIVE, IDC_MATERIAL_Y), m_groupEps(m_group),
      m_editCharge(&sheet.m_props.rho, 0), m_pAxes(&sheet.m_props.axes), m_sheet(sheet)
{
    // Absolute fields show the stored value itself.
    auto back = [this](double shown) { return m_nAbsolute ? shown : shown * s_dEps0; };
    // The conversion reads m_nAbsolute when it runs, so it follows the unit radio: a shown 2 goes
    // back as 2 * eps0 on Relative and as 2 on Absolute.
    OpenConverted(IDC_MATERIAL_X, sheet.m_old.ex, sheet.m_shown[0], back);
    OpenConverted(IDC_MATERIAL_Y, sheet.m_old.ey, sheet.m_shown[1], back);
    AddFloatField(IDC_CHARGE, m_editCharge);
    OnNotify(fw::Notify::EditChange, IDC_CHARGE, [this] { OnChargeChange(); });
    OnNotifyRange(fw::Notify::EditChange, IDC_MATERIAL_X, IDC_MATERIAL_Y, [this](int id) { OnPermittivityChange(id); });
}

bool CBlockLabelPageES::OnInitDialog()
{
    // The fields first: the load disables (and so empties) those of a block without material.
    m_groupEps.SubclassAll(*this);
    m_editCharge.SubclassDlgItem(IDC_CHARGE, *this);
    return CLabelPage::OnInitDialog();
}

void CBlockLabelPageES::DoDataExchange(fw::DataExchange& dx)
{
    // The exchange below overwrites these members when saving; copies taken first are what tells a
    // toggle from an unchanged control.
    const int axes = *m_pAxes, absolute = m_nAbsolute, anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    fw::DdxRadio(dx, IDC_RELATIVE, m_nAbsolute);
    fw::DdxRadio(dx, IDC_CARTESIAN, *m_pAxes);
    const bool saving = dx.IsSaving();
    if (!saving)
        EnableMaterialControls(*this, IDC_MATERIAL_Y, m_groupEps.Value(0) != 0);
    if (!saving || *m_pAxes != axes) {
        const int line = *m_pAxes + 2 * m_sheet.m_nModelClass;
        SetDlgItemListText(*this, IDC_CAPTION_EPS_X, line);
        SetDlgItemListText(*this, IDC_CAPTION_EPS_Y, line);
    }
    if (saving && m_nAbsolute != absolute) {
        // Changing the unit rescales the shown number, not the material: 2 on Relative becomes 2 *
        // eps0, and the way back divides again. Both floats are scaled by the same factor even
        // when linked, so an equal pair stays equal.
        const double factor = m_nAbsolute ? s_dEps0 : 1.0 / s_dEps0;
        for (int i = 0; i < 2; ++i)
            m_groupEps.Value(i) = static_cast<float>(m_groupEps.Value(i) * factor);
        m_groupEps.UpdateTexts();
    }
    if (saving && m_bAnisotropic != anisotropic) {
        m_groupEps.SetLinked(!m_bAnisotropic);
        if (!m_bAnisotropic)
            MarkTyped(IDC_MATERIAL_Y);  // now a copy of the first field
    }
}

void CBlockLabelPageES::OnChargeChange()
{
    MarkTyped(IDC_CHARGE);
    CheckField(IDC_CHARGE);
}

// The page is the last member to be built because its constructor takes pointers into m_shown and
// m_props.
CBlockLabelSheetES::CBlockLabelSheetES(const CLabelItem& label, const CBlockPropsES& old, int modelClass)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_shown{Relative(old.ex), Relative(old.ey)},
      m_nModelClass(modelClass), m_page(*this)
{
    AddPage(&m_page);
}

int CBlockLabelSheetES::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    // Without a created page no field was exchanged, so m_props is still the copy of the old
    // properties.
    if (!m_page.IsPageCreated())
        return result;
    const bool absolute = m_page.m_nAbsolute != 0;
    // The opening value has to be in the unit the field shows now. On Absolute that is the stored
    // float itself, on Relative the number first shown.
    const float openX = absolute ? m_old.ex : m_page.ShownAtOpen(IDC_MATERIAL_X);
    const float openY = absolute ? m_old.ey : m_page.ShownAtOpen(IDC_MATERIAL_Y);
    m_props.ex = m_page.StoredValue(IDC_MATERIAL_X, m_shown[0], openX);
    // A linked second axis takes the finished first value rather than a conversion of its own, so
    // both floats are identical and the fields open linked next time.
    m_props.ey = m_page.m_groupEps.m_bLinked ? m_props.ex : m_page.StoredValue(IDC_MATERIAL_Y, m_shown[1], openY);
    return result;
}

int EditBlockLabelES(CDataDoc& doc, CLabelItem& label, int modelClass)
{
    CBlockPropsES old;
    UnpackBlockPropsES(label, old);
    CBlockLabelSheetES sheet(label, old, modelClass);
    const int result = sheet.DoModal();
    // The label is written through the callback alone. The comparison runs only after OK, so
    // Cancel counts as unchanged although DoModal has already filled m_props.
    return FinishLabelEdit(doc, result, result == fw::IdOk && BlockPropsESChanged(sheet.m_props, old),
                           [&] { PackBlockPropsES(label, sheet.m_props); });
}

// ---------------------------------------------------------------------------
// Current flow

CBlockLabelPageCF::CBlockLabelPageCF(CBlockLabelSheetCF& sheet)
    : CMaterialPage(IDD_BLOCK_CF, sheet.m_shown, IDS_RHO_POSITIVE, IDC_MATERIAL_Y), m_groupRho(m_group),
      m_pAxes(&sheet.m_props.axes), m_sheet(sheet)
{
    // A zero resistivity is "None": no material, not an infinite conductivity.
    auto back = [](double rho) { return rho == 0 ? 0.0 : 1.0 / rho; };
    // A shown resistivity of 0.5 goes back as a conductivity of 2, and 0 goes back as 0.
    OpenConverted(IDC_MATERIAL_X, sheet.m_old.sx, sheet.m_shown[0], back);
    OpenConverted(IDC_MATERIAL_Y, sheet.m_old.sy, sheet.m_shown[1], back);
    OnNotifyRange(fw::Notify::EditChange, IDC_MATERIAL_X, IDC_MATERIAL_Y, [this](int id) { OnResistivityChange(id); });
}

bool CBlockLabelPageCF::OnInitDialog()
{
    m_groupRho.SubclassAll(*this);
    return CLabelPage::OnInitDialog();
}

void CBlockLabelPageCF::DoDataExchange(fw::DataExchange& dx)
{
    const int axes = *m_pAxes, anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    fw::DdxRadio(dx, IDC_CARTESIAN, *m_pAxes);
    const bool saving = dx.IsSaving();
    if (!saving)
        EnableMaterialControls(*this, IDC_MATERIAL_Y, m_groupRho.Value(0) != 0);
    if (!saving || *m_pAxes != axes) {
        const int line = *m_pAxes + 2 * m_sheet.m_nModelClass;
        SetDlgItemListText(*this, IDC_CAPTION_RHO_X, line);
        SetDlgItemListText(*this, IDC_CAPTION_RHO_Y, line);
    }
    // Unlike the electrostatic page, this one also sets the link during the load, from the state
    // the constructor found.
    if (!saving || m_bAnisotropic != anisotropic) {
        // This is read before SetLinked changes the link. On the load the box and the link agree,
        // so nothing is marked; clearing the box later marks the second field, whose value then
        // comes from the first.
        const bool relink = !m_bAnisotropic && !m_groupRho.m_bLinked;
        m_groupRho.SetLinked(!m_bAnisotropic);
        if (relink)
            MarkTyped(IDC_MATERIAL_Y);
    }
}

namespace {

std::array<float, 2> Reciprocals(const CBlockPropsCF& props)
{
    float a = props.sx, b = props.sy;
    InvertPair(1.0, a, b);
    return {a, b};
}

}  // namespace

CBlockLabelSheetCF::CBlockLabelSheetCF(const CLabelItem& label, const CBlockPropsCF& old, int modelClass)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_shown{Reciprocals(old)[0], Reciprocals(old)[1]},
      m_nModelClass(modelClass), m_page(*this)
{
    AddPage(&m_page);
}

int CBlockLabelSheetCF::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    if (!m_page.IsPageCreated())
        return result;
    m_props.sx = m_page.StoredValue(IDC_MATERIAL_X, m_shown[0]);
    m_props.sy = m_page.m_groupRho.m_bLinked ? m_props.sx : m_page.StoredValue(IDC_MATERIAL_Y, m_shown[1]);
    return result;
}

int EditBlockLabelCF(CDataDoc& doc, CLabelItem& label, int modelClass)
{
    CBlockPropsCF old;
    UnpackBlockPropsCF(label, old);
    CBlockLabelSheetCF sheet(label, old, modelClass);
    const int result = sheet.DoModal();
    return FinishLabelEdit(doc, result, result == fw::IdOk && BlockPropsCFChanged(sheet.m_props, old),
                           [&] { PackBlockPropsCF(label, sheet.m_props); });
}
