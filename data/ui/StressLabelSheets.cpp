// Stress-analysis vertex and edge label sheets.
#include "data/ui/StressLabelSheets.h"

#include <QWidget>

#include <algorithm>
#include <utility>

#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "data/PropertyTags.h"
#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogData.h"
#include "platform/qt/DialogUnits.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/DialogsStressSheets.h"

namespace {

// Runs the dialogs for stress-analysis labels: one page each for vertices and edges, three pages
// for blocks. Each Edit function unpacks the label into an old record, and the sheet works on a
// copy, m_props, which the controls change through pointers. Vertex and edge pages convert
// length-dependent values in place to the model's unit when they open, so m_props is in stored
// units again only after the sheet's DoModal. Block pages share one record and derive their
// anisotropic state from its numbers; block values nobody typed are restored from the old record
// at the end. An invalid length unit counts as metres.
double UnitLength(int unit) { return IsValidLengthUnit(unit) ? MetresPerUnit(unit) : 1.0; }

// "(mm)": the unit's line of the length-unit list.
void SetUnitCaption(fw::ControlHost& host, int id, int unit)
{
    // Falls back to the metres line for an invalid unit, in step with UnitLength, whose factor is
    // then 1.
    const int line = IsValidLengthUnit(unit) ? unit : UnitMetres;
    if (host.GetDlgItem(id))
        host.SetDlgItemText(id, InParentheses(GetListItem(fw::LoadString(IDS_SA_LENGTH_UNITS), line)));
}

// The run begins behind afterId, which is itself left alone: a direction box can start a run
// without disabling itself. lastId belongs to the run, so consecutive calls can chain, one
// starting where the previous one ended.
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
    // The edit objects already point into the sheet's m_props; registering them under their
    // control ids lets the page attach, check and track them by id.
    AddFloatField(IDC_SAV_DISP_X, m_editDispX);
    AddFloatField(IDC_SAV_DISP_Y, m_editDispY);
    AddFloatField(IDC_SAV_FORCE_X, m_editForceX);
    AddFloatField(IDC_SAV_FORCE_Y, m_editForceY);
    AddFloatField(IDC_SAV_STIFF_X, m_editStiffX);
    AddFloatField(IDC_SAV_STIFF_Y, m_editStiffY);
    AddFloatField(IDC_SAV_OFFSET_X, m_editOffsetX);
    AddFloatField(IDC_SAV_OFFSET_Y, m_editOffsetY);
    // The range covers every 16-bit control id, so a field added later is marked and checked
    // without a handler of its own.
    OnNotifyRange(fw::Notify::EditChange, 0, 65535, [this](int id) { OnFieldChange(id); });
    for (int id : {IDC_SA_DIR_X, IDC_SA_DIR_Y})
        OnNotify(fw::Notify::ButtonSetFocus, id, [this, id] { OnDirectionSetFocus(id); });
}

// Converts the lengths before the fields are attached and loaded, so that the first texts are
// already in the model's unit. It must run once per sheet: a second pass would divide m_props
// again. Forces and stiffnesses stay in stored units.
bool CVertexLabelPageSA::OnInitDialog()
{
    CVertexPropsSA& props = m_sheet.m_props;
    const double unit = m_sheet.m_dUnitLength;
    const CVertexPropsSA& old = m_sheet.m_old;
    const std::pair<int, float*> lengths[4] = {
        {IDC_SAV_DISP_X, &props.dx}, {IDC_SAV_DISP_Y, &props.dy}, {IDC_SAV_OFFSET_X, &props.d0x},
        {IDC_SAV_OFFSET_Y, &props.d0y}};
    // Same order as lengths above; the loop pairs the two arrays by index.
    const float stored[4] = {old.dx, old.dy, old.d0x, old.d0y};
    auto metres = [unit](double shown) { return shown * unit; };
    for (int i = 0; i < 4; ++i) {
        const auto [id, value] = lengths[i];
        *value = static_cast<float>(*value / unit);
        // Example with millimetres, unit = 0.001: a stored 0.002 is shown as 2, and metres turns a
        // typed 2 back into 0.002. The stored float is passed along so that an unchanged field can
        // return it exactly.
        OpenConverted(id, stored[i], *value, metres);
    }
    AttachFloatFields();
    return CLabelPage::OnInitDialog();
}

void CVertexLabelPageSA::DoDataExchange(fw::DataExchange& dx)
{
    // Taken before the exchange overwrites them; on a save only a real change of axes or of a
    // fixed direction triggers the updates below.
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
        // A fixed direction takes a displacement, a free one a force and an elastic support.
        // Example: x fixed and y free enables the x displacement and the y force and offset, while
        // the unit captions of both parts stay enabled because each still serves one direction.
        const bool x = *m_pFixedX != 0, y = *m_pFixedY != 0;
        EnableRun(*this, IDC_SA_DIR_X, IDC_SAV_DISP_X, x);
        EnableRun(*this, IDC_SA_DIR_Y, IDC_SAV_DISP_Y, y);
        EnableDlgItem(IDC_SAV_UNIT_RIGID, x || y);
        EnableRun(*this, IDC_SAV_UNIT_RIGID, IDC_SAV_FORCE_X, !x);
        EnableRun(*this, IDC_SAV_FORCE_X, IDC_SAV_FORCE_Y, !y);
        EnableRun(*this, IDC_SAV_COORDINATES, IDC_SAV_OFFSET_X, !x);
        EnableRun(*this, IDC_SAV_OFFSET_X, IDC_SAV_OFFSET_Y, !y);
        // Shared by both directions, so these go grey only when neither is free.
        EnableRun(*this, IDC_SAV_FORCE_Y, IDC_SAV_FORCE_UNIT, !(x && y));
        EnableRun(*this, IDC_SAV_OFFSET_Y, IDC_SAV_UNIT_ELASTIC, !(x && y));
    }
}

void CVertexLabelPageSA::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

// Decides whether an invalid entry may be forgotten when the user moves to a direction box. The
// box still has its state from before the click, so the fields that count are those the click
// would disable: the displacement if the direction is fixed now, otherwise its force, stiffness
// and offset. Example: with x free, a bad x stiffness is dropped, but a bad y force goes to the
// base handling.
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
    // Only a created page has been through OnInitDialog and holds values in the model's unit.
    // Without it m_props is still in metres and must not be converted.
    if (m_page.IsPageCreated()) {
        m_props.dx = m_page.StoredValue(IDC_SAV_DISP_X, m_props.dx);
        m_props.dy = m_page.StoredValue(IDC_SAV_DISP_Y, m_props.dy);
        m_props.d0x = m_page.StoredValue(IDC_SAV_OFFSET_X, m_props.d0x);
        m_props.d0y = m_page.StoredValue(IDC_SAV_OFFSET_Y, m_props.d0y);
    }
    // Runs after the conversion, so it works on a record that is wholly in stored units.
    ClearFixedForces(m_props);
    return result;
}

int EditVertexLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass, int unit)
{
    CVertexPropsSA old;
    // Initialised before unpacking, so that a field which unpacking leaves alone still has a
    // defined value.
    InitVertexPropsSA(old);
    UnpackVertexPropsSA(label, old);
    CVertexLabelSheetSA sheet(label, old, modelClass, unit);
    const int result = sheet.DoModal();
    // The comparison is evaluated only after OK; a cancelled dialog reports no change whatever
    // m_props holds. Packing is passed on as a callback that refers to the local sheet, so it is
    // usable only during this call.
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

// Only the values that depend on the length unit are converted. The constant displacement terms
// are lengths, and pressure terms 1 and 2 are per length; displacement terms 1 and 2 are lengths
// per length and need nothing.
bool CEdgeLabelPageSA::OnInitDialog()
{
    CEdgePropsSA& props = m_sheet.m_props;
    const double unit = m_sheet.m_dUnitLength;
    props.dispX[0] = static_cast<float>(props.dispX[0] / unit);
    props.dispY[0] = static_cast<float>(props.dispY[0] / unit);
    // The factor is inverted compared with a length. Example with unit = 0.001: 5000 per metre is
    // shown as 5 per millimetre, and perMetre computes 5 / 0.001 = 5000 again.
    props.pressure[1] = static_cast<float>(props.pressure[1] * unit);
    props.pressure[2] = static_cast<float>(props.pressure[2] * unit);
    const CEdgePropsSA& old = m_sheet.m_old;
    auto metres = [unit](double shown) { return shown * unit; };
    auto perMetre = [unit](double shown) { return shown / unit; };
    // Each call must name the same record entry twice, the stored one and the shown one. The four
    // ids here are also the ones DoModal asks for when it converts back.
    OpenConverted(IDC_SAE_DX_A, old.dispX[0], props.dispX[0], metres);
    OpenConverted(IDC_SAE_DY_A, old.dispY[0], props.dispY[0], metres);
    OpenConverted(IDC_SAE_P1, old.pressure[1], props.pressure[1], perMetre);
    OpenConverted(IDC_SAE_P2, old.pressure[2], props.pressure[2], perMetre);
    AttachFloatFields();
    return CLabelPage::OnInitDialog();
}

void CEdgeLabelPageSA::DoDataExchange(fw::DataExchange& dx)
{
    // Kept for comparison after the exchange, which writes straight into the sheet's record.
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
        // Prescribing a direction replaces its force by displacement terms. The pressure controls
        // serve both directions and stay enabled until x and y are both prescribed.
        const bool x = *m_pFixedX != 0, y = *m_pFixedY != 0;
        EnableRun(*this, IDC_SAE_PRESSURE_UNIT, IDC_SAE_FORCE_X, !x);
        EnableRun(*this, IDC_SAE_FORCE_X, IDC_SAE_FORCE_Y, !y);
        EnableRun(*this, IDC_SAE_UNIT, IDC_SAE_PRESSURE_UNIT, !(x && y));
        EnableRun(*this, IDC_SAE_FORCE_Y, IDC_SAE_FORCE_UNIT, !(x && y));
        // The x displacement controls are selected through the DlgcButton argument instead of a
        // last id; OnDirectionSetFocus uses the same selection to recognise an invalid field among
        // them.
        CControlGroup(*this, IDC_SA_DIR_X, fw::DlgcButton).Enable(x ? 1 : 0);
        EnableRun(*this, IDC_SA_DIR_Y, IDC_SAE_CAPTION_DY_C, y);
    }
}

void CEdgeLabelPageSA::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

// Lets go of an invalid entry if the click on this box would disable its field. For a prescribed
// direction these are all the fields in its displacement group, for a free one just its force. An
// invalid pressure is never dropped here, since it does not belong to a single direction.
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
        // Undoes the four conversions of OnInitDialog. A value converted there but not here would
        // be packed in the model's unit.
        m_props.dispX[0] = m_page.StoredValue(IDC_SAE_DX_A, m_props.dispX[0]);
        m_props.dispY[0] = m_page.StoredValue(IDC_SAE_DY_A, m_props.dispY[0]);
        m_props.pressure[1] = m_page.StoredValue(IDC_SAE_P1, m_props.pressure[1]);
        m_props.pressure[2] = m_page.StoredValue(IDC_SAE_P2, m_props.pressure[2]);
    }
    ClearFixedForces(m_props);
    return result;
}

int EditEdgeLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass, int unit)
{
    CEdgePropsSA old;
    InitEdgePropsSA(old);
    UnpackEdgePropsSA(label, old);
    // The sheet gets its own copy of the record, so old stays as unpacked and can serve as the
    // reference for the comparison.
    CEdgeLabelSheetSA sheet(label, old, modelClass, unit);
    const int result = sheet.DoModal();
    return FinishLabelEdit(doc, result, result == fw::IdOk && EdgePropsSAChanged(sheet.m_props, old),
                           [&] { PackEdgePropsSA(label, sheet.m_props); });
}

// ---------------------------------------------------------------------------
// Blocks

CBlockPageSA::CBlockPageSA(int templateId, CBlockLabelSheetSA& sheet, std::vector<int> captionIds)
    : CLabelPage(templateId), m_bAnisotropic(BlockPropsSAAnisotropic(sheet.m_props) ? 1 : 0), m_sheet(sheet),
      m_captionIds(std::move(captionIds))
{
    // The anisotropic flag was computed from the sheet's record during construction, so the sheet
    // must fill m_props before it constructs its pages.
    OnNotify(fw::Notify::ButtonSetFocus, IDC_ANISOTROPIC, [this] { OnAnisotropicSetFocus(); });
}

// The record has no flag for anisotropy; the page works it out from the values, which is why it
// has to be repeated whenever another page may have changed them.
void CBlockPageSA::DecideAnisotropic() { m_bAnisotropic = BlockPropsSAAnisotropic(m_sheet.m_props) ? 1 : 0; }

bool CBlockPageSA::OnSetActive()
{
    // Comes before the base activation, so that a load started there already sees the state left
    // by the other pages.
    DecideAnisotropic();
    return CLabelPage::OnSetActive();
}

void CBlockPageSA::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

void CBlockPageSA::OnAnisotropicSetFocus()
{
    // Anisotropic is still on, so a click would clear it and overwrite or disable the fields
    // listed in m_dropIds. An invalid entry in one of them no longer matters; any other goes to
    // the base handling.
    if (m_bInvalid && m_bAnisotropic &&
        std::find(m_dropIds.begin(), m_dropIds.end(), m_nInvalidId) != m_dropIds.end()) {
        m_bInvalid = 0;
        return;
    }
    OnButtonSetFocus(IDC_ANISOTROPIC);
}

// Needed whenever a group changes as a whole: DoModal puts the old float back into each field not
// marked, which would undo a value the field received through linking. It relies on consecutive
// control ids within the group.
void CBlockPageSA::MarkGroupTyped(const CFloatEditGroup& group)
{
    for (int id = group.m_nFirstId; id <= group.m_nLastId; ++id)
        MarkTyped(id);
}

bool CBlockPageSA::HasElasticity() const
{
    const float* e = m_sheet.m_props.elastic;
    // One zero modulus is enough to count as no material. The Loads and Allowable pages use this
    // to disable their fields.
    return e[kElasticEx] != 0 && e[kElasticEy] != 0 && e[kElasticEz] != 0;
}

void CBlockPageSA::RelabelCaptions()
{
    // Two lines per model class, indexed by the axes; the axes come from the sheet's record
    // because the coordinate buttons belong to the sheet, not to a page.
    const int line = m_sheet.m_props.axes + 2 * m_sheet.m_nModelClass;
    for (int id : m_captionIds)
        SetDlgItemListText(*this, id, line);
}

namespace {

// A typed change in a group: the focused field decides; a linked group's
// other fields took its value.
int FocusedFieldId(const CFloatEditGroup& group) { return group.m_nFirstId + group.m_nFocused; }

}  // namespace

// --- Elasticity

CElasticityPage::CElasticityPage(CBlockLabelSheetSA& sheet)
    : CBlockPageSA(IDD_BLOCK_SA_ELASTICITY, sheet,
                   {IDC_SA_CAPTION_EX, IDC_SA_CAPTION_EY, IDC_SA_CAPTION_EZ, IDC_SA_CAPTION_NU_XY, IDC_SA_CAPTION_NU_XZ,
                    IDC_SA_CAPTION_NU_YZ, IDC_SA_CAPTION_G}),
      m_groupE(IDC_SA_E_FIRST, IDC_SA_E_LAST, sheet.m_props.elastic + kElasticEx, 1),
      m_groupNu(IDC_SA_NU_FIRST, IDC_SA_NU_LAST, sheet.m_props.elastic + kElasticNuXY, 0),
      m_editG(sheet.m_props.elastic + kElasticGXY, 0)
{
    // The checks read m_bAnisotropic when they run. A zero modulus is therefore accepted while the
    // material is isotropic, where it means "no material", and refused once it is anisotropic; a
    // negative one is always refused.
    for (int i = 0; i < 3; ++i) {
        AddFloatField(IDC_SA_E_FIRST + i, m_groupE.GetEdit(i), [this](float e) {
            return e < 0 || (e == 0 && m_bAnisotropic) ? IDS_SA_E_POSITIVE : 0;
        });
        AddFloatField(IDC_SA_NU_FIRST + i, m_groupNu.GetEdit(i),
                      [](float nu) { return IsValidPoissonRatio(nu) ? 0 : IDS_SA_NU_RANGE; });
    }
    // The shear modulus is judged against the modulus in the focused field, together with the
    // anisotropic state, so the same number can pass in one state and fail in the other.
    AddFloatField(IDC_SA_SHEAR_MODULUS, m_editG, [this](float g) {
        switch (CheckShearModulus(m_groupE.Value(m_groupE.m_nFocused), g, m_bAnisotropic != 0)) {
        case ShearModulusCheck::NotPositive: return IDS_SA_G_POSITIVE;
        case ShearModulusCheck::OutOfRange: return IDS_SA_G_RANGE;
        default: return 0;
        }
    });
    // The fields that clearing Anisotropic overwrites: the second and third of each group take the
    // linked value, and the shear modulus is recomputed.
    m_dropIds = {IDC_SA_E_FIRST + 1, IDC_SA_E_FIRST + 2, IDC_SA_NU_FIRST + 1, IDC_SA_NU_FIRST + 2,
                 IDC_SA_SHEAR_MODULUS};
    OnNotifyRange(fw::Notify::EditChange, IDC_SA_E_FIRST, IDC_SA_E_LAST, [this](int id) { OnModulusChange(id); });
    OnNotifyRange(fw::Notify::EditChange, IDC_SA_NU_FIRST, IDC_SA_NU_LAST, [this](int id) { OnPoissonChange(id); });
    OnNotify(fw::Notify::EditChange, IDC_SA_SHEAR_MODULUS, [this] { OnShearChange(); });
}

bool CElasticityPage::OnInitDialog()
{
    // The edits are attached before the base call loads the page, since DoDataExchange sets the
    // links and works on these groups.
    m_groupE.SubclassAll(*this);
    m_groupNu.SubclassAll(*this);
    m_editG.SubclassDlgItem(IDC_SA_SHEAR_MODULUS, *this);
    DecideAnisotropic();
    return CLabelPage::OnInitDialog();
}

void CElasticityPage::DoDataExchange(fw::DataExchange& dx)
{
    const int anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    const bool saving = dx.IsSaving();
    if (!saving)
        CControlGroup(*this, IDC_SA_E_UNIT, 0).Enable(m_groupE.Value(0) != 0);
    if (!saving || m_bAnisotropic != anisotropic) {
        // Switching Anisotropic on only releases the links; the values stay, and nothing is marked
        // as typed. Switching it off copies values and therefore needs the marking below.
        m_groupE.SetLinked(!m_bAnisotropic);
        m_groupNu.SetLinked(!m_bAnisotropic);
        // Cleared by the user: the further fields took the first ones, and G follows.
        if (saving && !m_bAnisotropic) {
            MarkGroupTyped(m_groupE);
            MarkGroupTyped(m_groupNu);
            // Has to follow the linking, so that it computes from the values the groups have now.
            CoupleShearModulus();
        }
    }
    if (!saving)
        RelabelCaptions();
}

// Recomputes the shear modulus of an isotropic material, G = E / (2 (1 + nu)), from the focused
// fields. Example: E = 210000 and nu = 0.3 give G = 80769.2. The callers make sure that the
// material is isotropic.
void CElasticityPage::CoupleShearModulus()
{
    *m_editG.m_pValue = static_cast<float>(
        ShearModulusOf(m_groupE.Value(m_groupE.m_nFocused), m_groupNu.Value(m_groupNu.m_nFocused)));
    m_editG.UpdateText();
    // Nobody typed this value, but without the mark DoModal would replace it with the old shear
    // modulus.
    MarkTyped(IDC_SA_SHEAR_MODULUS);
}

// Marks, checks, then derives. The early return on an invalid modulus keeps the shear modulus from
// being computed from a bad number.
void CElasticityPage::OnModulusChange(int id)
{
    MarkTyped(id);
    if (m_groupE.m_bLinked)
        MarkGroupTyped(m_groupE);
    // In a linked group the focused field holds the entry and the others follow it, so checking
    // that one field is enough.
    if (!CheckField(FocusedFieldId(m_groupE)))
        return;
    // A zero modulus means no material, and the controls after the unit are disabled until a
    // nonzero one is entered.
    CControlGroup(*this, IDC_SA_E_UNIT, 0).Enable(m_groupE.Value(m_groupE.m_nFocused) != 0);
    if (!m_bAnisotropic)
        CoupleShearModulus();
}

// Like OnModulusChange, but without the enabling step, since a Poisson ratio does not decide
// whether there is a material.
void CElasticityPage::OnPoissonChange(int id)
{
    MarkTyped(id);
    if (m_groupNu.m_bLinked)
        MarkGroupTyped(m_groupNu);
    if (!CheckField(FocusedFieldId(m_groupNu)))
        return;
    if (!m_bAnisotropic)
        CoupleShearModulus();
}

// The reverse coupling: for an isotropic material a typed shear modulus determines the Poisson
// ratio, nu = E / (2 G) - 1. Example: E = 210000 and G = 80000 give nu = 0.3125. An anisotropic
// material keeps the two independent, and an invalid shear modulus changes nothing.
void CElasticityPage::OnShearChange()
{
    MarkTyped(IDC_SA_SHEAR_MODULUS);
    if (!CheckField(IDC_SA_SHEAR_MODULUS) || m_bAnisotropic)
        return;
    const float nu = static_cast<float>(PoissonRatioOf(m_groupE.Value(m_groupE.m_nFocused), m_editG.GetValue()));
    // Writes to every linked field, because assigning the values here bypasses the linking that
    // typing goes through.
    for (int i = 0; i < (m_groupNu.m_bLinked ? m_groupNu.m_nCount : 1); ++i)
        m_groupNu.Value(i) = nu;
    m_groupNu.UpdateTexts();
    MarkGroupTyped(m_groupNu);
}

// --- Loads

CLoadsPage::CLoadsPage(CBlockLabelSheetSA& sheet)
    : CBlockPageSA(IDD_BLOCK_SA_LOADS, sheet,
                   {IDC_SA_CAPTION_ALPHA_X, IDC_SA_CAPTION_ALPHA_Y, IDC_SA_CAPTION_ALPHA_Z, IDC_SAE_CAPTION_FX,
                    IDC_SAE_CAPTION_DX_B, IDC_SAE_CAPTION_DX_C, IDC_SAE_CAPTION_FY, IDC_SAE_CAPTION_DY_B,
                    IDC_SAE_CAPTION_DY_C}),
      m_groupAlpha(IDC_SA_ALPHA_FIRST, IDC_SA_ALPHA_LAST, sheet.m_props.thermal + kThermalAlphaX, 0),
      m_editDeltaT(sheet.m_props.thermal + kThermalDeltaT, 0),
      m_editReferenceT(sheet.m_props.thermal + kThermalReferenceT, 0)
{
    for (int i = 0; i < 3; ++i)
        AddFloatField(IDC_SA_ALPHA_FIRST + i, m_groupAlpha.GetEdit(i));
    AddFloatField(IDC_SA_DELTA_T, m_editDeltaT);
    AddFloatField(IDC_SA_REFERENCE_T, m_editReferenceT);
    // The two arrays run in parallel: control forceIds[i] edits bodyForce[forceAt[i]]. A change in
    // the order of one needs the same change in the other.
    const int forceIds[6] = {IDC_SA_FX0, IDC_SA_FXX, IDC_SA_FXY, IDC_SA_FY0, IDC_SA_FYX, IDC_SA_FYY};
    const int forceAt[6] = {kBodyFx0, kBodyFxx, kBodyFxy, kBodyFy0, kBodyFyx, kBodyFyy};
    for (int i = 0; i < 6; ++i) {
        // These edits are array elements without constructor arguments, so each gets its target
        // here, before it is registered.
        m_editForce[i].m_pValue = sheet.m_props.bodyForce + forceAt[i];
        AddFloatField(forceIds[i], m_editForce[i]);
        // The id is copied into the handler; forceIds is a local array and is gone when a
        // notification arrives.
        OnNotify(fw::Notify::EditChange, forceIds[i], [this, id = forceIds[i]] { OnFieldChange(id); });
    }
    // Only the second and third coefficients are overwritten when Anisotropic is cleared; the
    // temperatures and body forces do not depend on it.
    m_dropIds = {IDC_SA_ALPHA_FIRST + 1, IDC_SA_ALPHA_FIRST + 2};
    OnNotifyRange(fw::Notify::EditChange, IDC_SA_ALPHA_FIRST, IDC_SA_ALPHA_LAST,
                  [this](int id) { OnExpansionChange(id); });
    for (int id : {IDC_SA_DELTA_T, IDC_SA_REFERENCE_T})
        OnNotify(fw::Notify::EditChange, id, [this, id] { OnFieldChange(id); });
}

bool CLoadsPage::OnInitDialog()
{
    m_groupAlpha.SubclassAll(*this);
    AttachFloatFields();
    // Decided after the edits are attached but before the base call, whose load links the
    // coefficients according to this flag.
    DecideAnisotropic();
    return CLabelPage::OnInitDialog();
}

void CLoadsPage::DoDataExchange(fw::DataExchange& dx)
{
    const int anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    const bool saving = dx.IsSaving();
    if (!saving) {
        // Asked only on a load, because the moduli are edited on another page and cannot change
        // while this one is in use.
        const bool on = HasElasticity();
        EnableDlgItem(IDC_SA_ALPHA_TITLE, on);
        CControlGroup(*this, IDC_SA_ALPHA_TITLE, 0).Enable(on);
    }
    if (!saving || m_bAnisotropic != anisotropic) {
        // Linking overwrites the further coefficients, so clearing the box marks the whole group
        // as typed. Otherwise DoModal would bring back the old separate values.
        m_groupAlpha.SetLinked(!m_bAnisotropic);
        if (saving && !m_bAnisotropic)
            MarkGroupTyped(m_groupAlpha);
    }
    if (!saving)
        RelabelCaptions();
}

void CLoadsPage::OnExpansionChange(int id)
{
    MarkTyped(id);
    if (m_groupAlpha.m_bLinked)
        MarkGroupTyped(m_groupAlpha);
    // Checks the focused field instead of id: in a linked group the notification may come from a
    // field that merely follows.
    CheckField(FocusedFieldId(m_groupAlpha));
}

// --- Allowable Stresses

CAllowableStressPage::CAllowableStressPage(CBlockLabelSheetSA& sheet)
    : CBlockPageSA(IDD_BLOCK_SA_ALLOWABLE, sheet,
                   {IDC_SA_CAPTION_TENSION_X, IDC_SA_CAPTION_TENSION_Y, IDC_SA_CAPTION_COMPRESSION_X,
                    IDC_SA_CAPTION_COMPRESSION_Y, IDC_SA_CAPTION_SHEAR_POSITIVE, IDC_SA_CAPTION_SHEAR_NEGATIVE}),
      m_groupTension(IDC_SA_TENSION_FIRST, IDC_SA_TENSION_LAST, sheet.m_props.allowable + kAllowTensionX, 0),
      m_groupCompression(IDC_SA_COMPRESSION_FIRST, IDC_SA_COMPRESSION_LAST,
                         sheet.m_props.allowable + kAllowCompressionX, 0),
      m_editShearPositive(sheet.m_props.allowable + kAllowShearPositive, 0),
      m_editShearNegative(sheet.m_props.allowable + kAllowShearNegative, 0)
{
    // Zero is accepted for tension and compression; only negative values are refused.
    auto notNegative = [](float s) { return s < 0 ? IDS_SA_ALLOWABLE_POSITIVE : 0; };
    for (int i = 0; i < 2; ++i) {
        AddFloatField(IDC_SA_TENSION_FIRST + i, m_groupTension.GetEdit(i), notNegative);
        AddFloatField(IDC_SA_COMPRESSION_FIRST + i, m_groupCompression.GetEdit(i), notNegative);
    }
    // A shear allowable the user gives must be positive; one never typed (0
    // on a material made anisotropic elsewhere) does not hold up OK.
    for (auto [id, edit] : {std::pair{IDC_SA_SHEAR_POSITIVE, &m_editShearPositive},
                            std::pair{IDC_SA_SHEAR_NEGATIVE, &m_editShearNegative}})
        AddFloatField(id, *edit, [this, id = id](float s) {
            // Results: 5 passes, -1 fails typed or not, and 0 fails only once typed. The id is
            // copied by an init-capture because C++17 lambdas cannot capture a structured binding
            // by name.
            return s <= 0 && (s < 0 || WasTyped(id)) ? IDS_SA_ALLOWABLE_POSITIVE : 0;
        });
    // The second tension and compression fields become copies when Anisotropic is cleared, and
    // both shear fields are disabled.
    m_dropIds = {IDC_SA_TENSION_LAST, IDC_SA_COMPRESSION_LAST, IDC_SA_SHEAR_POSITIVE, IDC_SA_SHEAR_NEGATIVE};
    // One range spans tension, compression and shear, so their ids must lie between these two;
    // OnStressChange sorts out which group a field belongs to.
    OnNotifyRange(fw::Notify::EditChange, IDC_SA_TENSION_FIRST, IDC_SA_SHEAR_NEGATIVE,
                  [this](int id) { OnStressChange(id); });
}

bool CAllowableStressPage::OnInitDialog()
{
    m_groupTension.SubclassAll(*this);
    m_groupCompression.SubclassAll(*this);
    m_editShearPositive.SubclassDlgItem(IDC_SA_SHEAR_POSITIVE, *this);
    m_editShearNegative.SubclassDlgItem(IDC_SA_SHEAR_NEGATIVE, *this);
    DecideAnisotropic();
    return CLabelPage::OnInitDialog();
}

void CAllowableStressPage::DoDataExchange(fw::DataExchange& dx)
{
    const int anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    const bool saving = dx.IsSaving();
    // Needed on a save as well, since clicking Anisotropic has to re-evaluate the shear controls
    // below.
    const bool on = HasElasticity();
    if (!saving) {
        EnableDlgItem(IDC_SA_TENSION_FRAME, on);
        CControlGroup(*this, IDC_SA_TENSION_FRAME, 0).Enable(on);
    }
    if (!saving || m_bAnisotropic != anisotropic) {
        m_groupTension.SetLinked(!m_bAnisotropic);
        m_groupCompression.SetLinked(!m_bAnisotropic);
        // The controls after Anisotropic need both a material and the checked box. Set after the
        // frame's group above, so for a control in both groups this decides.
        CControlGroup(*this, IDC_ANISOTROPIC, 0).Enable(on && m_bAnisotropic);
        if (saving && !m_bAnisotropic) {
            // Only the linked groups are marked. The shear allowables of an isotropic material are
            // cleared in the sheet's DoModal instead.
            MarkGroupTyped(m_groupTension);
            MarkGroupTyped(m_groupCompression);
        }
    }
    if (!saving)
        RelabelCaptions();
}

void CAllowableStressPage::OnStressChange(int id)
{
    // Marked before the check, because the shear test asks WasTyped: a zero just typed would
    // otherwise pass as never typed.
    MarkTyped(id);
    int checked = id;
    for (CFloatEditGroup* group : {&m_groupTension, &m_groupCompression})
        if (id >= group->m_nFirstId && id <= group->m_nLastId) {
            if (group->m_bLinked)
                MarkGroupTyped(*group);
            // A shear field lies in neither group, so checked stays its own id.
            checked = FocusedFieldId(*group);
        }
    CheckField(checked);
}

// --- the sheet

CBlockLabelSheetSA::CBlockLabelSheetSA(const CLabelItem& label, const CBlockPropsSA& old, int modelClass)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_nModelClass(modelClass), m_pageElasticity(*this),
      m_pageLoads(*this), m_pageAllowable(*this)
{
    // The pages hold pointers into m_props, so the record must be initialised before them and must
    // not move while the sheet exists.
    AddPage(&m_pageElasticity);
    AddPage(&m_pageLoads);
    AddPage(&m_pageAllowable);
    // The coordinate buttons are controls of the sheet and apply to all three pages, so the sheet
    // answers their notifications itself.
    OnNotifyRange(fw::Notify::ButtonClicked, IDC_CARTESIAN, IDC_POLAR, [this](int id) { OnCoordinateClicked(id); });
    OnNotifyRange(fw::Notify::ButtonSetFocus, IDC_CARTESIAN, IDC_POLAR, [this](int) { OnCoordinateSetFocus(); });
}

bool CBlockLabelSheetSA::OnInitDialog()
{
    const bool result = CLabelPropSheet::OnInitDialog();
    // Follows the base initialisation because the placement needs the OK button and the page
    // rectangle.
    CreateCoordinateButtons();
    return result;
}

void CBlockLabelSheetSA::CreateCoordinateButtons()
{
    const QWidget* ok = GetDlgItem(fw::IdOk);
    // Without an OK button there is nothing to align with; existing buttons are not created a
    // second time.
    if (!ok || GetDlgItem(IDC_CARTESIAN))
        return;
    const QRect size = fw::DialogUnitsToPixels(font(), 0, 0, 45, 10);
    // The second button starts 52 dialog units after the first, which is 45 wide, leaving a gap of
    // 7. Working in dialog units lets both follow the font.
    const int step = fw::DialogUnitsToPixels(font(), 0, 0, 52, 0).width();
    const QRect okRect = ok->geometry();
    // Level with OK: centred on its height.
    const int x = PageRect().left(), y = okRect.top() + (okRect.height() - size.height()) / 2;
    // Only the first button carries the group and tab-stop styles; the second continues its group,
    // so the pair acts as one choice.
    CreateControl(fw::ControlTemplate(fw::ControlKind::RadioButton, IDC_CARTESIAN, fw::LoadString(IDS_SA_CARTESIAN),
                                      x, y, size.width(), size.height(),
                                      fw::StyleGroup | fw::StyleTabStop | fw::StyleNotify),
                  true);
    CreateControl(fw::ControlTemplate(fw::ControlKind::RadioButton, IDC_POLAR, fw::LoadString(IDS_SA_POLAR),
                                      x + step, y, size.width(), size.height(), fw::StyleNotify),
                  true);
    CheckRadioButton(IDC_CARTESIAN, IDC_POLAR, m_props.axes ? IDC_POLAR : IDC_CARTESIAN);
}

// Null when no page is active or the active one is not a block page; the callers test for it.
CBlockPageSA* CBlockLabelSheetSA::ActivePage() const { return dynamic_cast<CBlockPageSA*>(GetActivePage()); }

void CBlockLabelSheetSA::OnCoordinateClicked(int id)
{
    CBlockPageSA* page = ActivePage();
    // The click may already have moved the mark to the other button, so it is set back to match
    // the unchanged m_props.axes before the error is reported.
    if (page && page->m_bInvalid) {
        // The invalid field keeps the focus; the axes stay.
        CheckRadioButton(IDC_CARTESIAN, IDC_POLAR, m_props.axes ? IDC_POLAR : IDC_CARTESIAN);
        page->ReportInvalid();
        return;
    }
    // Written straight into the shared record; the reload below then picks new captions for the
    // active page. The numbers are not transformed to the other axes.
    m_props.axes = id == IDC_POLAR ? 1 : 0;
    CheckRadioButton(IDC_CARTESIAN, IDC_POLAR, id);
    if (page && page->IsPageCreated())
        page->UpdateData(false);
}

void CBlockLabelSheetSA::OnCoordinateSetFocus()
{
    // Reports the invalid field as soon as the focus reaches the buttons, before a click.
    CBlockPageSA* page = ActivePage();
    if (page && page->m_bInvalid)
        page->ReportInvalid();
}

int CBlockLabelSheetSA::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    // Untyped values: their stored floats (linking or a reload may have
    // rewritten them to five digits).
    struct Field {
        // Ties a value to its control: page and id answer whether it was typed, and at is its
        // index in both the edited and the old array. A wrong pairing would restore the wrong
        // number.
        const CLabelPage& page;
        int id;
        int at;
    };
    const Field elastic[] = {
        {m_pageElasticity, IDC_SA_E_FIRST, kElasticEx},      {m_pageElasticity, IDC_SA_E_FIRST + 1, kElasticEy},
        {m_pageElasticity, IDC_SA_E_FIRST + 2, kElasticEz},  {m_pageElasticity, IDC_SA_NU_FIRST, kElasticNuXY},
        {m_pageElasticity, IDC_SA_NU_FIRST + 1, kElasticNuXZ}, {m_pageElasticity, IDC_SA_NU_FIRST + 2, kElasticNuYZ},
        {m_pageElasticity, IDC_SA_SHEAR_MODULUS, kElasticGXY}};
    const Field thermal[] = {{m_pageLoads, IDC_SA_ALPHA_FIRST, kThermalAlphaX},
                             {m_pageLoads, IDC_SA_ALPHA_FIRST + 1, kThermalAlphaY},
                             {m_pageLoads, IDC_SA_ALPHA_FIRST + 2, kThermalAlphaZ},
                             {m_pageLoads, IDC_SA_DELTA_T, kThermalDeltaT},
                             {m_pageLoads, IDC_SA_REFERENCE_T, kThermalReferenceT}};
    const Field body[] = {{m_pageLoads, IDC_SA_FX0, kBodyFx0}, {m_pageLoads, IDC_SA_FXX, kBodyFxx},
                          {m_pageLoads, IDC_SA_FXY, kBodyFxy}, {m_pageLoads, IDC_SA_FY0, kBodyFy0},
                          {m_pageLoads, IDC_SA_FYX, kBodyFyx}, {m_pageLoads, IDC_SA_FYY, kBodyFyy}};
    const Field allowable[] = {{m_pageAllowable, IDC_SA_TENSION_FIRST, kAllowTensionX},
                               {m_pageAllowable, IDC_SA_TENSION_LAST, kAllowTensionY},
                               {m_pageAllowable, IDC_SA_COMPRESSION_FIRST, kAllowCompressionX},
                               {m_pageAllowable, IDC_SA_COMPRESSION_LAST, kAllowCompressionY},
                               {m_pageAllowable, IDC_SA_SHEAR_POSITIVE, kAllowShearPositive},
                               {m_pageAllowable, IDC_SA_SHEAR_NEGATIVE, kAllowShearNegative}};
    // Works on one array of the record at a time; values and old must be the same array of m_props
    // and m_old, since both are indexed by f.at.
    auto keep = [](const auto& fields, float* values, const float* old) {
        for (const Field& f : fields)
            if (!f.page.WasTyped(f.id))
                values[f.at] = old[f.at];
    };
    keep(elastic, m_props.elastic, m_old.elastic);
    keep(thermal, m_props.thermal, m_old.thermal);
    keep(body, m_props.bodyForce, m_old.bodyForce);
    keep(allowable, m_props.allowable, m_old.allowable);
    // Has to come after the restoring, which could otherwise put old shear allowables back into a
    // material that is now isotropic.
    if (!m_pageAllowable.m_bAnisotropic)
        ClearShearAllowables(m_props);
    return result;
}

int EditBlockLabelSA(CDataDoc& doc, CLabelItem& label, int modelClass)
{
    CBlockPropsSA old;
    UnpackBlockPropsSA(label, old);
    CBlockLabelSheetSA sheet(label, old, modelClass);
    const int result = sheet.DoModal();
    // Changes are judged against the record as unpacked, after DoModal has restored the untyped
    // floats, so rounding from display alone does not count as an edit.
    return FinishLabelEdit(doc, result, result == fw::IdOk && CompareBlockPropsSA(sheet.m_props, old) != 0,
                           [&] { PackBlockPropsSA(label, sheet.m_props); });
}
