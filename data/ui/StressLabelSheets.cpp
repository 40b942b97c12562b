// Stress-analysis vertex and edge label sheets.
#include "data/ui/StressLabelSheets.h"

#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogData.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/DialogsStressSheets.h"
#include "shell/ProblemTypes.h"

namespace {

double UnitLength(int unit) { return IsValidLengthUnit(unit) ? MetresPerUnit(unit) : 1.0; }

// "(mm)": the unit's line of the length-unit list.
void SetUnitCaption(fw::ControlHost& host, int id, int unit)
{
    const int line = IsValidLengthUnit(unit) ? unit : UnitMetres;
    if (host.GetDlgItem(id))
        host.SetDlgItemText(id, "(" + GetListItem(fw::LoadString(IDS_SA_LENGTH_UNITS), line) + ")");
}

void EnableRun(fw::ControlHost& host, int afterId, int lastId, bool enable)
{
    CControlGroup(host, afterId, 0, lastId).Enable(enable ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Vertices

CVertexLabelPageSA::CVertexLabelPageSA(CVertexLabelSheetSA& sheet)
    : CLabelPage(IDD_VERTEX_SA), m_pAxes(&sheet.m_props.axes), m_pFixedX(&sheet.m_props.fixedX),
      m_pFixedY(&sheet.m_props.fixedY), m_editDispX(&sheet.m_props.dx, 0), m_editDispY(&sheet.m_props.dy, 0),
      m_editForceX(&sheet.m_props.fx, 0), m_editForceY(&sheet.m_props.fy, 0), m_editStiffX(&sheet.m_props.kx, 0),
      m_editStiffY(&sheet.m_props.ky, 0), m_editOffsetX(&sheet.m_props.d0x, 0), m_editOffsetY(&sheet.m_props.d0y, 0),
      m_sheet(sheet)
{
    AddFloatField(IDC_SAV_DISP_X, m_editDispX);
    AddFloatField(IDC_SAV_DISP_Y, m_editDispY);
    AddFloatField(IDC_SAV_FORCE_X, m_editForceX);
    AddFloatField(IDC_SAV_FORCE_Y, m_editForceY);
    AddFloatField(IDC_SAV_STIFF_X, m_editStiffX);
    AddFloatField(IDC_SAV_STIFF_Y, m_editStiffY);
    AddFloatField(IDC_SAV_OFFSET_X, m_editOffsetX);
    AddFloatField(IDC_SAV_OFFSET_Y, m_editOffsetY);
    OnNotifyRange(fw::Notify::EditChange, 0, 65535, [this](int id) { OnFieldChange(id); });
    for (int id : {IDC_SA_DIR_X, IDC_SA_DIR_Y})
        OnNotify(fw::Notify::ButtonSetFocus, id, [this, id] { OnDirectionSetFocus(id); });
}

bool CVertexLabelPageSA::OnInitDialog()
{
    CVertexPropsSA& props = m_sheet.m_props;
    const double unit = m_sheet.m_dUnitLength;
    float* lengths[4] = {&props.dx, &props.dy, &props.d0x, &props.d0y};
    for (int i = 0; i < 4; ++i) {
        *lengths[i] = static_cast<float>(*lengths[i] / unit);
        m_fShown[i] = *lengths[i];
    }
    AttachFloatFields();
    return CLabelPage::OnInitDialog();
}

void CVertexLabelPageSA::DoDataExchange(fw::DataExchange& dx)
{
    const int axes = *m_pAxes, fixedX = *m_pFixedX, fixedY = *m_pFixedY;
    fw::DdxCheck(dx, IDC_SA_DIR_X, *m_pFixedX);
    fw::DdxCheck(dx, IDC_SA_DIR_Y, *m_pFixedY);
    fw::DdxRadio(dx, IDC_CARTESIAN, *m_pAxes);
    const bool loading = !dx.IsSaving();

    if (loading) {
        SetUnitCaption(*this, IDC_SAV_UNIT_RIGID, m_sheet.m_nUnit);
        SetUnitCaption(*this, IDC_SAV_UNIT_ELASTIC, m_sheet.m_nUnit);
    }
    if (loading || *m_pAxes != axes) {
        const int line = *m_pAxes + 2 * m_sheet.m_nModelClass;
        for (int id : {IDC_SA_DIR_X, IDC_SA_DIR_Y, IDC_SA_CAPTION_DX, IDC_SA_CAPTION_DY, IDC_SAV_CAPTION_FX,
                       IDC_SAV_CAPTION_FY, IDC_SAV_CAPTION_KX, IDC_SAV_CAPTION_KY, IDC_SAV_CAPTION_D0X,
                       IDC_SAV_CAPTION_D0Y})
            SetDlgItemListText(*this, id, line);
    }
    if (loading || *m_pFixedX != fixedX || *m_pFixedY != fixedY) {
        const bool x = *m_pFixedX != 0, y = *m_pFixedY != 0;
        EnableRun(*this, IDC_SA_DIR_X, IDC_SAV_DISP_X, x);
        EnableRun(*this, IDC_SA_DIR_Y, IDC_SAV_DISP_Y, y);
        EnableDlgItem(IDC_SAV_UNIT_RIGID, x || y);
        EnableRun(*this, IDC_SAV_UNIT_RIGID, IDC_SAV_FORCE_X, !x);
        EnableRun(*this, IDC_SAV_FORCE_X, IDC_SAV_FORCE_Y, !y);
        EnableRun(*this, IDC_SAV_COORDINATES, IDC_SAV_OFFSET_X, !x);
        EnableRun(*this, IDC_SAV_OFFSET_X, IDC_SAV_OFFSET_Y, !y);
        EnableRun(*this, IDC_SAV_FORCE_Y, IDC_SAV_FORCE_UNIT, !(x && y));
        EnableRun(*this, IDC_SAV_OFFSET_Y, IDC_SAV_UNIT_ELASTIC, !(x && y));
    }
}

void CVertexLabelPageSA::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

void CVertexLabelPageSA::OnDirectionSetFocus(int id)
{
    if (!m_bInvalid)
        return;
    const bool xAxis = id == IDC_SA_DIR_X;
    const bool fixed = (xAxis ? *m_pFixedX : *m_pFixedY) != 0;
    const int bad = m_nInvalidId;
    bool drop = false;
    if (fixed)
        drop = bad == (xAxis ? IDC_SAV_DISP_X : IDC_SAV_DISP_Y);
    else if (xAxis)
        drop = bad == IDC_SAV_FORCE_X || bad == IDC_SAV_STIFF_X || bad == IDC_SAV_OFFSET_X;
    else
        drop = bad == IDC_SAV_FORCE_Y || bad == IDC_SAV_STIFF_Y || bad == IDC_SAV_OFFSET_Y;
    if (drop)
        m_bInvalid = 0;
    else
        OnButtonSetFocus(id);
}

CVertexLabelSheetSA::CVertexLabelSheetSA(const CLabelItem& label, const CVertexPropsSA& old, int modelClass,
                                         int unit)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_page(*this), m_nModelClass(modelClass),
      m_dUnitLength(UnitLength(unit)), m_nUnit(unit)
{
    AddPage(&m_page);
}

int CVertexLabelSheetSA::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    if (m_page.IsPageCreated()) {
        const double unit = m_dUnitLength;
        auto metres = [unit](double shown) { return shown * unit; };
        m_props.dx = StoredFromShown(m_old.dx, m_page.m_fShown[0], m_props.dx, m_page.WasTyped(IDC_SAV_DISP_X), metres);
        m_props.dy = StoredFromShown(m_old.dy, m_page.m_fShown[1], m_props.dy, m_page.WasTyped(IDC_SAV_DISP_Y), metres);
        m_props.d0x =
            StoredFromShown(m_old.d0x, m_page.m_fShown[2], m_props.d0x, m_page.WasTyped(IDC_SAV_OFFSET_X), metres);
        m_props.d0y =
            StoredFromShown(m_old.d0y, m_page.m_fShown[3], m_props.d0y, m_page.WasTyped(IDC_SAV_OFFSET_Y), metres);
    }
    ClearFixedForces(m_props);
    return result;
}

int EditVertexLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass, int unit)
{
    CVertexPropsSA old;
    InitVertexPropsSA(old);
    UnpackVertexPropsSA(label, old);
    CVertexLabelSheetSA sheet(label, old, modelClass, unit);
    const int result = sheet.DoModal();
    return FinishLabelEdit(doc, result, result == fw::IdOk && VertexPropsSAChanged(sheet.m_props, old),
                           [&] { PackVertexPropsSA(label, sheet.m_props); });
}

// ---------------------------------------------------------------------------
// Edges

CEdgeLabelPageSA::CEdgeLabelPageSA(CEdgeLabelSheetSA& sheet)
    : CLabelPage(IDD_EDGE_SA), m_pAxes(&sheet.m_props.axes), m_pFixedX(&sheet.m_props.fixedX),
      m_pFixedY(&sheet.m_props.fixedY), m_editDispXA(&sheet.m_props.dispX[0], 0),
      m_editDispXB(&sheet.m_props.dispX[1], 0), m_editDispXC(&sheet.m_props.dispX[2], 0),
      m_editDispYA(&sheet.m_props.dispY[0], 0), m_editDispYB(&sheet.m_props.dispY[1], 0),
      m_editDispYC(&sheet.m_props.dispY[2], 0), m_editP0(&sheet.m_props.pressure[0], 0),
      m_editP1(&sheet.m_props.pressure[1], 0), m_editP2(&sheet.m_props.pressure[2], 0),
      m_editForceX(&sheet.m_props.force[0], 0), m_editForceY(&sheet.m_props.force[1], 0), m_sheet(sheet)
{
    AddFloatField(IDC_SAE_DX_A, m_editDispXA);
    AddFloatField(IDC_SAE_DX_B, m_editDispXB);
    AddFloatField(IDC_SAE_DX_C, m_editDispXC);
    AddFloatField(IDC_SAE_DY_A, m_editDispYA);
    AddFloatField(IDC_SAE_DY_B, m_editDispYB);
    AddFloatField(IDC_SAE_DY_C, m_editDispYC);
    AddFloatField(IDC_SAE_P0, m_editP0);
    AddFloatField(IDC_SAE_P1, m_editP1);
    AddFloatField(IDC_SAE_P2, m_editP2);
    AddFloatField(IDC_SAE_FORCE_X, m_editForceX);
    AddFloatField(IDC_SAE_FORCE_Y, m_editForceY);
    OnNotifyRange(fw::Notify::EditChange, 0, 65535, [this](int id) { OnFieldChange(id); });
    for (int id : {IDC_SA_DIR_X, IDC_SA_DIR_Y})
        OnNotify(fw::Notify::ButtonSetFocus, id, [this, id] { OnDirectionSetFocus(id); });
}

bool CEdgeLabelPageSA::OnInitDialog()
{
    CEdgePropsSA& props = m_sheet.m_props;
    const double unit = m_sheet.m_dUnitLength;
    props.dispX[0] = static_cast<float>(props.dispX[0] / unit);
    props.dispY[0] = static_cast<float>(props.dispY[0] / unit);
    props.pressure[1] = static_cast<float>(props.pressure[1] * unit);
    props.pressure[2] = static_cast<float>(props.pressure[2] * unit);
    m_fShown[0] = props.dispX[0];
    m_fShown[1] = props.dispY[0];
    m_fShown[2] = props.pressure[1];
    m_fShown[3] = props.pressure[2];
    AttachFloatFields();
    return CLabelPage::OnInitDialog();
}

void CEdgeLabelPageSA::DoDataExchange(fw::DataExchange& dx)
{
    const int axes = *m_pAxes, fixedX = *m_pFixedX, fixedY = *m_pFixedY;
    fw::DdxCheck(dx, IDC_SA_DIR_X, *m_pFixedX);
    fw::DdxCheck(dx, IDC_SA_DIR_Y, *m_pFixedY);
    fw::DdxRadio(dx, IDC_CARTESIAN, *m_pAxes);
    const bool loading = !dx.IsSaving();

    if (loading)
        SetUnitCaption(*this, IDC_SAE_UNIT, m_sheet.m_nUnit);
    if (loading || *m_pAxes != axes) {
        const int line = *m_pAxes + 2 * m_sheet.m_nModelClass;
        for (int id : {IDC_SA_DIR_X, IDC_SA_DIR_Y, IDC_SA_CAPTION_DX, IDC_SA_CAPTION_DY, IDC_SAE_CAPTION_DX_B,
                       IDC_SAE_CAPTION_DX_C, IDC_SAE_CAPTION_DY_B, IDC_SAE_CAPTION_DY_C, IDC_SAE_CAPTION_P1,
                       IDC_SAE_CAPTION_P2, IDC_SAE_CAPTION_FX, IDC_SAE_CAPTION_FY})
            SetDlgItemListText(*this, id, line);
    }
    if (loading || *m_pFixedX != fixedX || *m_pFixedY != fixedY) {
        const bool x = *m_pFixedX != 0, y = *m_pFixedY != 0;
        EnableRun(*this, IDC_SAE_PRESSURE_UNIT, IDC_SAE_FORCE_X, !x);
        EnableRun(*this, IDC_SAE_FORCE_X, IDC_SAE_FORCE_Y, !y);
        EnableRun(*this, IDC_SAE_UNIT, IDC_SAE_PRESSURE_UNIT, !(x && y));
        EnableRun(*this, IDC_SAE_FORCE_Y, IDC_SAE_FORCE_UNIT, !(x && y));
        CControlGroup(*this, IDC_SA_DIR_X, fw::DlgcButton).Enable(x ? 1 : 0);
        EnableRun(*this, IDC_SA_DIR_Y, IDC_SAE_CAPTION_DY_C, y);
    }
}

void CEdgeLabelPageSA::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

void CEdgeLabelPageSA::OnDirectionSetFocus(int id)
{
    if (!m_bInvalid)
        return;
    const bool xAxis = id == IDC_SA_DIR_X;
    const bool prescribed = (xAxis ? *m_pFixedX : *m_pFixedY) != 0;
    bool drop = false;
    if (prescribed)
        drop = CControlGroup(*this, id, fw::DlgcButton).ContainsId(m_nInvalidId) != 0;
    else
        drop = m_nInvalidId == (xAxis ? IDC_SAE_FORCE_X : IDC_SAE_FORCE_Y);
    if (drop)
        m_bInvalid = 0;
    else
        OnButtonSetFocus(id);
}

CEdgeLabelSheetSA::CEdgeLabelSheetSA(const CLabelItem& label, const CEdgePropsSA& old, int modelClass, int unit)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_page(*this), m_nModelClass(modelClass),
      m_dUnitLength(UnitLength(unit)), m_nUnit(unit)
{
    AddPage(&m_page);
}

int CEdgeLabelSheetSA::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    if (m_page.IsPageCreated()) {
        const double unit = m_dUnitLength;
        auto metres = [unit](double shown) { return shown * unit; };
        auto perMetre = [unit](double shown) { return shown / unit; };
        m_props.dispX[0] = StoredFromShown(m_old.dispX[0], m_page.m_fShown[0], m_props.dispX[0],
                                           m_page.WasTyped(IDC_SAE_DX_A), metres);
        m_props.dispY[0] = StoredFromShown(m_old.dispY[0], m_page.m_fShown[1], m_props.dispY[0],
                                           m_page.WasTyped(IDC_SAE_DY_A), metres);
        m_props.pressure[1] = StoredFromShown(m_old.pressure[1], m_page.m_fShown[2], m_props.pressure[1],
                                              m_page.WasTyped(IDC_SAE_P1), perMetre);
        m_props.pressure[2] = StoredFromShown(m_old.pressure[2], m_page.m_fShown[3], m_props.pressure[2],
                                              m_page.WasTyped(IDC_SAE_P2), perMetre);
    }
    ClearFixedForces(m_props);
    return result;
}

int EditEdgeLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass, int unit)
{
    CEdgePropsSA old;
    InitEdgePropsSA(old);
    UnpackEdgePropsSA(label, old);
    CEdgeLabelSheetSA sheet(label, old, modelClass, unit);
    const int result = sheet.DoModal();
    return FinishLabelEdit(doc, result, result == fw::IdOk && EdgePropsSAChanged(sheet.m_props, old),
                           [&] { PackEdgePropsSA(label, sheet.m_props); });
}
