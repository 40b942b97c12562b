// The label sheet frame, the option pages and the vertex and edge sheets.
#include "data/ui/LabelPropSheet.h"

#include <QLineEdit>
#include <QWidget>

#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "data/LabelSheetRules.h"
#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogData.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "resources/ids/StringsLabelSheets.h"

// The control id doubles as the id of a string that holds a list of captions, and `line` picks one
// of them. A control the template does not have is skipped.
void SetDlgItemListText(fw::ControlHost& host, int id, int line)
{
    if (host.GetDlgItem(id))
        host.SetDlgItemText(id, GetListItem(fw::LoadString(id), line));
}

// ---------------------------------------------------------------------------
// CLabelPropSheet

CLabelPropSheet::CLabelPropSheet(const CLabelItem& label)
    : fw::PropertySheet(fw::LoadString(IDS_LABEL_SHEET_FIRST + label.GetKind()) + " - " + std::string(label.Name())),
      m_szLabel(label.Name())
{
    // A label is packed only after the sheet has closed with OK, so there is nothing for an Apply
    // button to do.
    ShowApplyButton(false);
}

CLabelPropSheet::~CLabelPropSheet() = default;

// ---------------------------------------------------------------------------
// CLabelPage

CLabelPage::CLabelPage(int templateId) : CValidatingPage(templateId) {}

CLabelPage::~CLabelPage() = default;

// Registers a field by id, with its edit and an optional range rule. The list keeps a pointer to
// the edit, so the edit must live as long as the page. Attaching it to its control is a separate
// step, AttachFloatFields.
void CLabelPage::AddFloatField(int id, CFloatEdit& edit, RangeRule range)
{
    m_floatFields.push_back({id, &edit, std::move(range)});
    AddFieldCheck(id, [this, id] { return FieldWarning(id); });
}

// Returns the first thing wrong with a field, or an empty string if it is acceptable or not
// registered. The order matters: the value is read only after the text has parsed, and the
// conversion is tried only on a value within its range.
std::string CLabelPage::FieldWarning(int id) const
{
    for (const FloatField& field : m_floatFields) {
        if (field.id != id)
            continue;
        std::string message;
        if (field.edit->GetError(&message))
            return message;
        const float value = field.edit->GetValue();
        if (field.range)
            if (const int warning = field.range(value))
                return fw::LoadString(warning);
        // Only a typed value is converted: an untouched one keeps its stored float.
        const auto converted = m_converted.find(id);
        // A number can fit a float as shown but not as stored. With millimetres, 1e36 typed for a
        // goes back as 1e36 / 0.001 = 1e39, above the largest float of about 3.4e38.
        if (converted != m_converted.end() && WasTyped(id) &&
            !FitsStoredFloat(value, converted->second.back(value)))
            return fw::FormatId(IDS_VALUE_OUT_OF_RANGE, {FieldName(id)});
        return {};
    }
    return {};
}

// Builds the name used in warnings from the static texts just before and after the field in the
// control list, so the order of controls in the template matters.
std::string CLabelPage::FieldName(int id) const
{
    const std::vector<ControlInfo>& controls = Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id != id)
            continue;
        // Gives an empty text for a position past the end or a neighbour that is not a static
        // control, so the call for i + 1 needs no test of its own.
        auto caption = [&](std::size_t at) {
            return at < controls.size() && controls[at].kind == fw::ControlKind::Static
                       ? GetWindowText(controls[at].widget)
                       : std::string();
        };
        // The index is unsigned, so i - 1 is computed only when there is a previous control.
        return FieldNameFromCaptions(i > 0 ? caption(i - 1) : std::string(), caption(i + 1));
    }
    return {};
}

// Records the outcome for the other handlers: m_bInvalid says whether the field failed, and
// m_nInvalidId and m_strInvalid say which and why. The last two are not reset on success, so they
// mean something only while m_bInvalid is set.
bool CLabelPage::CheckField(int id)
{
    std::string warning = FieldWarning(id);
    m_bInvalid = warning.empty() ? 0 : 1;
    if (m_bInvalid) {
        m_nInvalidId = id;
        m_strInvalid = std::move(warning);
    }
    return !m_bInvalid;
}

// Fields already attached are skipped, so a page may attach some of them itself beforehand.
void CLabelPage::AttachFloatFields()
{
    for (const FloatField& field : m_floatFields)
        if (!field.edit->IsAttached())
            field.edit->SubclassDlgItem(field.id, *this);
}

// ---------------------------------------------------------------------------
// COptionPage

COptionPage::COptionPage(int templateId, std::vector<int> optionIds)
    : CLabelPage(templateId), m_optionIds(std::move(optionIds)), m_bOption(m_optionIds.size(), 0)
{
    // The range covers all 16-bit control ids, so edit changes reach OnFieldChange without being
    // registered one by one. The call is virtual, and a derived page can replace the handling.
    OnNotifyRange(fw::Notify::EditChange, 0, 65535, [this](int id) { OnFieldChange(id); });
    for (int id : m_optionIds) {
        OnNotify(fw::Notify::ButtonClicked, id, [this, id] { OnOptionClicked(id); });
        OnNotify(fw::Notify::ButtonSetFocus, id, [this, id] { OnOptionSetFocus(id); });
    }
}

COptionPage::~COptionPage() = default;

// Modes count from 1 and boxes from 0: mode 2 checks the second box. Mode 0, or one beyond the
// last box, leaves them all clear.
void COptionPage::CheckMode(int mode)
{
    for (std::size_t i = 0; i < m_bOption.size(); ++i)
        m_bOption[i] = mode == static_cast<int>(i) + 1;
}

// The controls that belong to one option box. They are enabled together with it, searched for the
// field to focus, and used to tell whether an invalid field is the option's own.
CControlGroup COptionPage::OptionGroup(int index)
{
    return CControlGroup(*this, m_optionIds[static_cast<std::size_t>(index)], fw::DlgcButton);
}

// By default the options exclude one another. A page that allows combinations overrides this, as
// the heat-transfer edge page does.
void COptionPage::ClearOthers(int index)
{
    for (std::size_t i = 0; i < m_bOption.size(); ++i)
        if (static_cast<int>(i) != index)
            m_bOption[i] = 0;
}

// Saving settles which boxes may stay checked; loading enables each option's controls to match its
// box. The screen therefore catches up only with the loading exchange that OnOptionClicked makes
// afterwards.
void COptionPage::DoDataExchange(fw::DataExchange& dx)
{
    const std::vector<int> before = m_bOption;
    for (std::size_t i = 0; i < m_optionIds.size(); ++i)
        fw::DdxCheck(dx, m_optionIds[i], m_bOption[i]);
    if (dx.IsSaving()) {
        // Comparing with the earlier state finds the box just checked. From {1, 0, 0}, a click on
        // the third box reads as {1, 0, 1}, and ClearOthers(2) leaves {0, 0, 1}. Unchecking a box
        // clears nothing else.
        for (std::size_t i = 0; i < m_bOption.size(); ++i)
            if (m_bOption[i] && !before[i]) {
                ClearOthers(static_cast<int>(i));
                break;
            }
    } else {
        for (std::size_t i = 0; i < m_optionIds.size(); ++i)
            OptionGroup(static_cast<int>(i)).Enable(m_bOption[i]);
    }
}

// Handles the click in the base class first, then writes the settled state back so that boxes
// cleared by ClearOthers lose their marks on the screen.
void COptionPage::OnOptionClicked(int id)
{
    OnButtonClicked(id);
    if (!m_bInvalid)
        UpdateData(false);
    for (std::size_t i = 0; i < m_optionIds.size(); ++i) {
        if (m_optionIds[i] != id || !m_bOption[i])
            continue;
        // A box that has just been checked passes the focus to a text field in its group, ready
        // for typing. An option without such a field keeps the focus.
        if (QWidget* field = OptionGroup(static_cast<int>(i)).FindByDlgCode(fw::DlgcHasSetSel))
            GotoDlgCtrl(field);
    }
}

// Moving from an invalid field to its own option box drops the invalid state, so the user can
// switch the option off without first correcting the number. Other cases go to the base class,
// unless m_bDropOnAnyOption extends this to all the boxes.
void COptionPage::OnOptionSetFocus(int id)
{
    if (m_bInvalid) {
        for (std::size_t i = 0; i < m_optionIds.size(); ++i) {
            if (m_optionIds[i] != id)
                continue;
            if (m_bDropOnAnyOption || OptionGroup(static_cast<int>(i)).ContainsId(m_nInvalidId)) {
                m_bInvalid = 0;
                return;
            }
        }
    }
    OnButtonSetFocus(id);
}

void COptionPage::OnFieldChange(int id)
{
    MarkTyped(id);
    CheckField(id);
}

// ---------------------------------------------------------------------------
// Vertex sheets

CVertexLabelPage::CVertexLabelPage(int templateId, CVertexLabelSheet& sheet)
    : COptionPage(templateId, {IDC_OPTION1, IDC_OPTION2}), m_editValue(&sheet.m_props.value, 0),
      m_editSource(&sheet.m_props.source, 0), m_sheet(sheet)
{
    // Focusing either option box drops the invalid state.
    m_bDropOnAnyOption = true;
    AddFloatField(IDC_VERTEX_VALUE, m_editValue);
    AddFloatField(IDC_VERTEX_SOURCE, m_editSource);
    CheckMode(sheet.m_props.mode);
}

// The captions depend on the sheet's model class and are filled in here, once the controls exist.
bool CVertexLabelPage::OnInitDialog()
{
    const bool result = COptionPage::OnInitDialog();
    AttachFloatFields();
    for (int id : m_sheet.m_captionIds)
        SetDlgItemListText(*this, id, m_sheet.m_nModelClass);
    return result;
}

// The page's constructor already reads m_props, so m_props must be initialised before m_page. The
// caption ids are not needed until OnInitDialog.
CVertexLabelSheet::CVertexLabelSheet(const CLabelItem& label, const CVertexProps& old, int templateId,
                                     int modelClass, std::vector<int> captionIds)
    : CLabelPropSheet(label), m_props(old), m_page(templateId, *this), m_nModelClass(modelClass),
      m_captionIds(std::move(captionIds))
{
    AddPage(&m_page);
}

int CVertexLabelSheet::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    // Turns the checks back into a mode number, the reverse of CheckMode. It also happens after
    // Cancel, where FinishLabelEdit ignores the result.
    m_props.mode = OptionMode(m_page.m_bOption.data(), static_cast<int>(m_page.m_bOption.size()));
    return result;
}

// ---------------------------------------------------------------------------
// Edge sheets

CEdgeLabelPage::CEdgeLabelPage(int templateId, CEdgeLabelSheet& sheet)
    : COptionPage(templateId, {IDC_OPTION1, IDC_OPTION2, IDC_OPTION3}), m_editU0(&sheet.m_props.U0, 0),
      m_editA(&sheet.m_props.a, 0), m_editB(&sheet.m_props.b, 0), m_editSurface(&sheet.m_props.surface, 0),
      m_sheet(sheet)
{
    AddFloatField(IDC_EDGE_U0, m_editU0);
    AddFloatField(IDC_EDGE_A, m_editA);
    AddFloatField(IDC_EDGE_B, m_editB);
    AddFloatField(IDC_EDGE_SURFACE, m_editSurface);
    CheckMode(sheet.m_props.mode);
}

// From here on m_props holds a and b as shown, per model unit, and m_old holds them as stored.
// DoModal makes the way back.
bool CEdgeLabelPage::OnInitDialog()
{
    const bool result = COptionPage::OnInitDialog();
    CEdgeProps& props = m_sheet.m_props;
    props.a = static_cast<float>(props.a * m_sheet.m_dUnitLength);
    props.b = static_cast<float>(props.b * m_sheet.m_dUnitLength);
    // The factor is copied into a local so that the conversion function holds the number itself
    // and no reference to the sheet.
    const double unit = m_sheet.m_dUnitLength;
    auto perMetre = [unit](double shown) { return shown / unit; };
    OpenConverted(IDC_EDGE_A, m_sheet.m_old.a, props.a, perMetre);
    OpenConverted(IDC_EDGE_B, m_sheet.m_old.b, props.b, perMetre);
    AttachFloatFields();
    for (int id : m_sheet.m_captionIds)
        SetDlgItemListText(*this, id, m_sheet.m_nModelClass);
    return result;
}

// An invalid unit code falls back to a factor of 1, which shows a and b per metre.
CEdgeLabelSheet::CEdgeLabelSheet(const CLabelItem& label, const CEdgeProps& old, int templateId, int modelClass,
                                 int unit, std::vector<int> captionIds)
    : CLabelPropSheet(label), m_old(old), m_props(old), m_page(templateId, *this), m_nModelClass(modelClass),
      m_dUnitLength(IsValidLengthUnit(unit) ? MetresPerUnit(unit) : 1.0), m_captionIds(std::move(captionIds))
{
    AddPage(&m_page);
}

int CEdgeLabelSheet::DoModal()
{
    const int result = CLabelPropSheet::DoModal();
    m_props.mode = OptionMode(m_page.m_bOption.data(), static_cast<int>(m_page.m_bOption.size()));
    // a and b were converted only if the page was opened; for an unopened page they are still the
    // stored values.
    if (m_page.IsPageCreated()) {
        m_props.a = m_page.StoredValue(IDC_EDGE_A, m_props.a);
        m_props.b = m_page.StoredValue(IDC_EDGE_B, m_props.b);
    }
    return result;
}

// ---------------------------------------------------------------------------
// The operations

namespace {

// The dialog template and the captions that vary with the model class. It describes edge pages as
// well as vertex pages.
struct VertexPageKind {
    int templateId;
    std::vector<int> captionIds;
};

VertexPageKind VertexPageOf(int problemType)
{
    switch (problemType) {
    case ProblemMagnetostatics: return {IDD_VERTEX_MS, {IDC_CAPTION_MS_VERTEX, IDC_CAPTION_MS_VERTEX_UNIT}};
    case ProblemHeatTransfer: return {IDD_VERTEX_HT, {}};
    case ProblemCurrentFlow: return {IDD_VERTEX_CF, {}};
    // Types not listed above use the electrostatic template, which has no captions to fill.
    default: return {IDD_VERTEX_ES, {}};
    }
}

VertexPageKind EdgePageOf(int problemType)
{
    switch (problemType) {
    case ProblemMagnetostatics:
        return {IDD_EDGE_MS, {IDC_CAPTION_MS_A0, IDC_CAPTION_MS_AX, IDC_CAPTION_MS_BY, IDC_CAPTION_MS_UNIT}};
    case ProblemCurrentFlow: return {IDD_EDGE_CF, {IDC_CAPTION_AX, IDC_CAPTION_BY}};
    // Heat transfer has no case here because its edges are edited by EditEdgeLabelHT; its type
    // passed to this function would get the electrostatic page.
    default: return {IDD_EDGE_ES, {IDC_CAPTION_AX, IDC_CAPTION_BY}};
    }
}

}  // namespace

// Common end of the edit operations. It returns 1 for OK even when nothing changed, and 0
// otherwise. The label is packed and the document marked as modified only for a real change, so
// confirming an untouched sheet leaves the document as it was.
int FinishLabelEdit(CDataDoc& doc, int sheetResult, bool changed, const std::function<void()>& pack)
{
    if (sheetResult != fw::IdOk)
        return 0;
    if (changed) {
        pack();
        doc.SetModifiedFlag(1);
    }
    return 1;
}

int EditVertexLabel(CDataDoc& doc, CLabelItem& label, int problemType, int modelClass)
{
    CVertexProps old;
    UnpackVertexProps(label, old);
    VertexPageKind kind = VertexPageOf(problemType);
    CVertexLabelSheet sheet(label, old, kind.templateId, modelClass, std::move(kind.captionIds));
    const int result = sheet.DoModal();
    // The comparison is made only after OK, and the pack function runs inside this call, so
    // capturing the local sheet by reference is sound.
    return FinishLabelEdit(doc, result, result == fw::IdOk && VertexPropsChanged(sheet.m_props, old),
                           [&] { PackVertexProps(label, sheet.m_props); });
}

int EditEdgeLabel(CDataDoc& doc, CLabelItem& label, int problemType, int modelClass, int unit)
{
    CEdgeProps old;
    UnpackEdgeProps(label, old);
    VertexPageKind kind = EdgePageOf(problemType);
    CEdgeLabelSheet sheet(label, old, kind.templateId, modelClass, unit, std::move(kind.captionIds));
    const int result = sheet.DoModal();
    // m_props is back in stored units by now, so it can be compared with `old` directly. A field
    // the user did not type in keeps its stored float and does not count as a change through
    // rounding.
    return FinishLabelEdit(doc, result, result == fw::IdOk && EdgePropsChanged(sheet.m_props, old),
                           [&] { PackEdgeProps(label, sheet.m_props); });
}
