// Time-harmonic magnetics label sheets.
#include "data/ui/HarmonicLabelSheets.h"

#include <array>

#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogData.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/DialogsHarmonicSheets.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/StringsLabelSheets.h"

// ---------------------------------------------------------------------------
// Vertices

CVertexLabelPageHE::CVertexLabelPageHE(CVertexLabelSheetHE& sheet)
    : COptionPage(IDD_VERTEX_HE, {IDC_OPTION1, IDC_OPTION2}), m_editA0(&sheet.m_props.A0, 0),
      m_editPhaseA(&sheet.m_props.phaseA, 0), m_editJ(&sheet.m_props.j, 0), m_editPhaseJ(&sheet.m_props.phaseJ, 0),
      m_sheet(sheet)
{
    // The fields hold the addresses of members of the sheet's m_props, so what they store lands
    // there directly. The sheet declares m_props before the page, but m_nModelClass after it, so
    // this constructor must not read the model class; OnInitDialog does.
    m_bDropOnAnyOption = true;
    AddFloatField(IDC_VERTEX_VALUE, m_editA0);
    AddFloatField(IDC_HE_VERTEX_PHASE_A, m_editPhaseA);
    AddFloatField(IDC_VERTEX_SOURCE, m_editJ);
    AddFloatField(IDC_HE_VERTEX_PHASE_J, m_editPhaseJ);
    CheckMode(sheet.m_props.mode);
}

bool CVertexLabelPageHE::OnInitDialog()
{
    const bool result = COptionPage::OnInitDialog();
    AttachFloatFields();
    for (int id : {IDC_CAPTION_MS_A0, IDC_CAPTION_MS_UNIT})
        SetDlgItemListText(*this, id, m_sheet.m_nModelClass);
    return result;
}

CVertexLabelSheetHE::CVertexLabelSheetHE(const CLabelItem& label, const CVertexPropsHE& old, int modelClass)
    : CLabelPropSheet(label), m_props(old), m_page(*this), m_nModelClass(modelClass)
{
    AddPage(&m_page);
}

int CVertexLabelSheetHE::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    // The option checks are not bound to the record, so the mode has to be gathered here, before
    // the caller compares the properties.
    m_props.mode = OptionMode(m_page.m_bOption.data(), static_cast<int>(m_page.m_bOption.size()));
    return result;
}

int EditVertexLabelHE(CDataDoc& doc, CLabelItem& label, int modelClass)
{
    CVertexPropsHE old;
    UnpackVertexPropsHE(label, old);
    // The sheet edits its own copy. The label is written only by the packing function handed to
    // FinishLabelEdit, and the comparison counts only after OK.
    CVertexLabelSheetHE sheet(label, old, modelClass);
    const int result = sheet.DoModal();
    return FinishLabelEdit(doc, result, result == fw::IdOk && VertexPropsHEChanged(sheet.m_props, old),
                           [&] { PackVertexPropsHE(label, sheet.m_props); });
}

// ---------------------------------------------------------------------------
// Edges

CEdgeLabelPageHE::CEdgeLabelPageHE(CEdgeLabelSheetHE& sheet)
    : COptionPage(IDD_EDGE_HE, {IDC_OPTION1, IDC_OPTION2, IDC_OPTION3}), m_editA0(&sheet.m_props.A0, 0),
      m_editA(&sheet.m_props.a, 0), m_editB(&sheet.m_props.b, 0), m_editPhaseA(&sheet.m_props.phaseA, 0),
      m_editHt(&sheet.m_props.Ht, 0), m_editPhaseH(&sheet.m_props.phaseH, 0), m_sheet(sheet)
{
    m_bDropOnAnyOption = true;
    AddFloatField(IDC_EDGE_U0, m_editA0);
    AddFloatField(IDC_EDGE_A, m_editA);
    AddFloatField(IDC_EDGE_B, m_editB);
    AddFloatField(IDC_HE_EDGE_PHASE_A, m_editPhaseA);
    AddFloatField(IDC_EDGE_SURFACE, m_editHt);
    AddFloatField(IDC_HE_EDGE_PHASE_H, m_editPhaseH);
    CheckMode(sheet.m_props.mode);
}

bool CEdgeLabelPageHE::OnInitDialog()
{
    const bool result = COptionPage::OnInitDialog();
    CEdgePropsHE& props = m_sheet.m_props;
    // A coefficient per metre times metres per unit gives the coefficient per unit: with
    // millimetres, 5 becomes 0.005, and perMetre turns 0.005 back into 5. The scaling comes before
    // OpenConverted and AttachFloatFields, so both work with the scaled numbers.
    props.a = static_cast<float>(props.a * m_sheet.m_dUnitLength);
    props.b = static_cast<float>(props.b * m_sheet.m_dUnitLength);
    const double unit = m_sheet.m_dUnitLength;
    auto perMetre = [unit](double shown) { return shown / unit; };
    // Registers the stored float beside the shown one, so that an untouched field can give back
    // its exact old value instead of one rounded by two conversions.
    OpenConverted(IDC_EDGE_A, m_sheet.m_old.a, props.a, perMetre);
    OpenConverted(IDC_EDGE_B, m_sheet.m_old.b, props.b, perMetre);
    AttachFloatFields();
    for (int id : {IDC_CAPTION_MS_A0, IDC_CAPTION_MS_AX, IDC_CAPTION_MS_BY, IDC_CAPTION_MS_UNIT})
        SetDlgItemListText(*this, id, m_sheet.m_nModelClass);
    return result;
}

CEdgeLabelSheetHE::CEdgeLabelSheetHE(const CLabelItem& label, const CEdgePropsHE& old, int modelClass, int unit)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_page(*this), m_nModelClass(modelClass),
      m_dUnitLength(IsValidLengthUnit(unit) ? MetresPerUnit(unit) : 1.0)
{
    // An invalid unit code gives a factor of 1, so a and b are then shown per metre. The factor is
    // initialised after the page and can be used only once this constructor is done.
    AddPage(&m_page);
}

int CEdgeLabelSheetHE::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    m_props.mode = OptionMode(m_page.m_bOption.data(), static_cast<int>(m_page.m_bOption.size()));
    // The scaling happens in the page's OnInitDialog. If the page was never created, a and b are
    // still per metre and must not be converted again.
    if (m_page.IsPageCreated()) {
        m_props.a = m_page.StoredValue(IDC_EDGE_A, m_props.a);
        m_props.b = m_page.StoredValue(IDC_EDGE_B, m_props.b);
    }
    return result;
}

int EditEdgeLabelHE(CDataDoc& doc, CLabelItem& label, int modelClass, int unit)
{
    CEdgePropsHE old;
    UnpackEdgePropsHE(label, old);
    CEdgeLabelSheetHE sheet(label, old, modelClass, unit);
    const int result = sheet.DoModal();
    // By now DoModal has brought a and b back to per metre, so both records are compared in the
    // same units.
    return FinishLabelEdit(doc, result, result == fw::IdOk && EdgePropsHEChanged(sheet.m_props, old),
                           [&] { PackEdgePropsHE(label, sheet.m_props); });
}

// ---------------------------------------------------------------------------
// Blocks

CBlockLabelPageHE::CBlockLabelPageHE(CBlockLabelSheetHE& sheet)
    : CMaterialPage(IDD_BLOCK_HE, sheet.m_shown, IDS_MU_POSITIVE, IDC_MATERIAL_Y), m_groupMu(m_group),
      m_editSigma(&sheet.m_props.sigma, 0), m_editSource(&sheet.m_props.source, 0),
      m_editPhase(&sheet.m_props.phase, 0), m_pAxes(&sheet.m_props.axes), m_pSourceKind(&sheet.m_props.totalCurrent),
      m_sheet(sheet)
{
    // The lambda reads m_nAbsolute when it is called, not when it is made, so the conversion
    // follows the unit chosen at that moment.
    auto back = [this](double mu) { return ReluctivityOfShown(mu, m_nAbsolute != 0); };
    OpenConverted(IDC_MATERIAL_X, sheet.m_old.nux, sheet.m_shown[0], back);
    OpenConverted(IDC_MATERIAL_Y, sheet.m_old.nuy, sheet.m_shown[1], back);
    // The rule returns the string id of the warning, or 0 when the value is accepted. Zero
    // conductivity passes; a negative one does not.
    AddFloatField(IDC_HE_SIGMA, m_editSigma, [](float sigma) { return sigma < 0 ? IDS_HE_SIGMA_NON_NEGATIVE : 0; });
    AddFloatField(IDC_HE_SOURCE, m_editSource);
    AddFloatField(IDC_HE_PHASE, m_editPhase);
    OnNotifyRange(fw::Notify::EditChange, IDC_MATERIAL_X, IDC_MATERIAL_Y, [this](int id) { OnPermeabilityChange(id); });
    OnNotify(fw::Notify::EditChange, IDC_HE_SIGMA, [this] { OnConductivityChange(); });
    for (int id : {IDC_HE_SOURCE, IDC_HE_PHASE})
        OnNotify(fw::Notify::EditChange, id, [this, id] { OnFieldChange(id); });
}

bool CBlockLabelPageHE::OnInitDialog()
{
    // The fields first: the load disables (and so empties) those of a block without material.
    m_groupMu.SubclassAll(*this);
    AttachFloatFields();
    return CLabelPage::OnInitDialog();
}

void CBlockLabelPageHE::RelabelSource()
{
    // The conductivity comes from the edit itself, not from the record, so the captions can change
    // while the user types. The quantity and its unit use the same line number in their separate
    // lists.
    const HarmonicSourceCaptions captions =
        SourceCaptionsHE(m_editSigma.GetValue(), *m_pSourceKind, m_sheet.m_nModelClass);
    SetDlgItemListText(*this, IDC_HE_SOURCE_KIND, captions.buttonLine);
    SetDlgItemListText(*this, IDC_HE_CAPTION_SOURCE, captions.captionLine);
    SetDlgItemListText(*this, IDC_HE_CAPTION_SOURCE_UNIT, captions.captionLine);
}

void CBlockLabelPageHE::DoDataExchange(fw::DataExchange& dx)
{
    // The former choices are kept because the exchange below overwrites them. On loading, the
    // captions and the link are all set up; on saving, only what belongs to a changed choice is
    // redone.
    const int axes = *m_pAxes, kind = *m_pSourceKind, absolute = m_nAbsolute, anisotropic = m_bAnisotropic;
    fw::DdxCheck(dx, IDC_ANISOTROPIC, m_bAnisotropic);
    fw::DdxRadio(dx, IDC_RELATIVE, m_nAbsolute);
    fw::DdxRadio(dx, IDC_CARTESIAN, *m_pAxes);
    fw::DdxRadio(dx, IDC_HE_SOURCE_KIND, *m_pSourceKind);
    const bool saving = dx.IsSaving();
    // A first permeability of 0 stands for a block without material.
    if (!saving)
        EnableMaterialControls(*this, IDC_MATERIAL_Y, m_groupMu.Value(0) != 0);
    if (!saving || *m_pAxes != axes) {
        const int line = *m_pAxes + 2 * m_sheet.m_nModelClass;
        SetDlgItemListText(*this, IDC_HE_CAPTION_MU_X, line);
        SetDlgItemListText(*this, IDC_HE_CAPTION_MU_Y, line);
    }
    if (!saving || *m_pSourceKind != kind)
        RelabelSource();
    // Only a click on the other unit converts the numbers; a load must leave them alone. Going to
    // Absolute, a relative 1000 is multiplied by mu0 and becomes about 0.001257 H/m; going back
    // uses the reciprocal. The values are the sheet's m_shown, so the texts have to be refreshed
    // afterwards.
    if (saving && m_nAbsolute != absolute) {
        const double factor = m_nAbsolute ? kMagneticConstant : kReciprocalMagneticConstant;
        for (int i = 0; i < 2; ++i)
            m_groupMu.Value(i) = static_cast<float>(m_groupMu.Value(i) * factor);
        m_groupMu.UpdateTexts();
    }
    if (!saving || m_bAnisotropic != anisotropic) {
        // Must be worked out before SetLinked, which changes the link state it tests.
        const bool relink = !m_bAnisotropic && !m_groupMu.m_bLinked;
        m_groupMu.SetLinked(!m_bAnisotropic);
        if (relink)
            MarkTyped(IDC_MATERIAL_Y);  // now a copy of the first field
    }
}

void CBlockLabelPageHE::OnConductivityChange()
{
    MarkTyped(IDC_HE_SIGMA);
    // The mark is set even for an invalid entry, but the captions change only when the check
    // passes, so a rejected conductivity leaves the previous ones standing.
    if (CheckField(IDC_HE_SIGMA))
        RelabelSource();
}

void CBlockLabelPageHE::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

namespace {

std::array<float, 2> ShownPermeabilities(const CBlockPropsHE& props)
{
    std::array<float, 2> shown{};
    RelativePermeabilities(props.nux, props.nuy, shown.data());
    return shown;
}

}  // namespace

CBlockLabelSheetHE::CBlockLabelSheetHE(const CLabelItem& label, const CBlockPropsHE& old, int modelClass)
    : CLabelPropSheet(label), m_old(old), m_props(old),
      m_shown{ShownPermeabilities(old)[0], ShownPermeabilities(old)[1]},
      m_nModelClass(modelClass), m_page(*this)
{
    // The page constructor reads m_old and m_shown and binds to m_props, so these members must
    // stay declared before m_page.
    AddPage(&m_page);
}

int CBlockLabelSheetHE::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    // A page that was never created has changed nothing, and m_props still holds the stored
    // reluctivities.
    if (!m_page.IsPageCreated())
        return result;
    const bool absolute = m_page.m_nAbsolute != 0;
    // Absolute fields would have shown 1/nu itself at opening.
    auto open = [absolute](float nu, float relative) {
        return absolute && nu != 0 ? static_cast<float>(1.0 / nu) : relative;
    };
    // The opening value must be in the same unit as m_shown is now, or an untouched field would
    // look edited after a switch to Absolute. For a reluctivity of 800 the absolute opening value
    // is 0.00125. A zero reluctivity has no reciprocal and keeps the value shown at opening.
    const float openX = open(m_old.nux, m_page.ShownAtOpen(IDC_MATERIAL_X));
    const float openY = open(m_old.nuy, m_page.ShownAtOpen(IDC_MATERIAL_Y));
    m_props.nux = m_page.StoredValue(IDC_MATERIAL_X, m_shown[0], openX);
    // Linked fields copy the converted first value, so both reluctivities are the same float.
    m_props.nuy = m_page.m_groupMu.m_bLinked ? m_props.nux : m_page.StoredValue(IDC_MATERIAL_Y, m_shown[1], openY);
    return result;
}

int EditBlockLabelHE(CDataDoc& doc, CLabelItem& label, int modelClass)
{
    CBlockPropsHE old;
    UnpackBlockPropsHE(label, old);
    CBlockLabelSheetHE sheet(label, old, modelClass);
    const int result = sheet.DoModal();
    // The axes and the source kind need no step in DoModal: the page's radio exchange writes them
    // into m_props through pointers.
    return FinishLabelEdit(doc, result, result == fw::IdOk && BlockPropsHEChanged(sheet.m_props, old),
                           [&] { PackBlockPropsHE(label, sheet.m_props); });
}
