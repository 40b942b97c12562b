/*
 * Lets the user edit a field view's picture settings in a private copy; the view's picture is only
 * read here. The constructor copies the picture, and OnInitDialog points the number edits straight
 * at fields of that copy. DoDataExchange turns the group, list and radio choices into one quantity
 * slot, then points the range and scale edits at the values of the new choice. Change handlers
 * check each entry and record one invalid field at a time, which the focus handlers report. OnOK
 * checks the settings once more before the base class may close the dialog.
 */
#include "postproc/windows/FieldViewDlg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/ui/ControlGroup.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/DialogData.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "resources/StringIds.h"

namespace {

constexpr int kSuggest = 1110;
constexpr int kGrades = 1116;
constexpr int kMessageNumber = 32775;  // "Please enter a number"
// Besides being control ids, these two are stored in m_rangeTyped to tell which end of a range was
// typed last; 0 there means neither.
constexpr int kMaximum = 1109, kMinimum = 1111;

// A quantity without a unit gets an empty text instead of an empty pair of parentheses.
std::string UnitText(const std::string& unit) { return unit.empty() ? std::string() : InParentheses(unit); }

}  // namespace

// The base class is built first, so its dialog id must come from the view and not from members;
// without a document problem type 0 picks the dialog. m_page is read through m_family, so m_family
// has to stay declared before it.
CFieldViewDlg::CFieldViewDlg(FieldView& view)
    : CValidatingDialog(
          view.GetFamily().FieldViewDialogId(view.GetDocument() ? view.GetDocument()->ProblemType() : 0), &view),
      m_nQuantity(view.picture.quantity),
      m_nVectorKind(view.picture.vectorKind),
      m_nTensorKind(view.picture.tensorKind),
      m_settings(view.picture.settings),
      m_view(view),
      m_pDoc(view.GetDocument()),
      m_family(view.GetFamily()),
      m_page(m_family.FieldViewPage())
{
    m_nListId = m_page.listId;
    // The index in plotFlagChecks is the bit number of the plot flag, and an id of 0 means the
    // page has no such check box. Plot flags of 5, for example, check boxes 0 and 2.
    for (std::size_t b = 0; b < m_page.plotFlagChecks.size(); ++b)
        if (m_page.plotFlagChecks[b])
            m_checks[b] = (view.picture.plotFlags >> b) & 1;
    // A page either lists its quantities in one list with a separate value kind, or spreads slots
    // over groups. The groups must be there before FindQuantity searches them.
    if (m_page.listedQuantities <= 0)
        m_groups = m_family.FieldViewGroups(m_pDoc);
    FindQuantity(m_nQuantity);
    // The document keeps the phase as cosine and sine; atan2 gives it back in degrees from -180 to
    // 180, so cosine 0 and sine 1 read as 90. Both being 0 counts as no phase.
    if (m_family.HasValueKinds() && m_pDoc && (m_pDoc->PhaseCos() != 0.0 || m_pDoc->PhaseSin() != 0.0))
        m_fPhase = static_cast<float>(std::atan2(m_pDoc->PhaseSin(), m_pDoc->PhaseCos()) * 57.29577951308232);
    // m_fRangesPhase is the phase the default ranges belong to; starting it equal to m_fPhase
    // keeps FollowTypedPhase idle until another phase is typed.
    m_fDocumentPhase = m_fRangesPhase = m_fPhase;
    m_bFailureIndex = m_page.failureIndexSlot >= 0 && m_pDoc && !m_pDoc->IsQuantityUndefined(m_pDoc->EvaluationIn(m_pDoc->CurrentBlock()), m_page.failureIndexSlot);

    OnNotify(fw::Notify::EditChange, kGrades, [this] { OnChangeGrades(); });
    OnNotify(fw::Notify::ButtonClicked, kSuggest, [this] { OnSuggest(); });
    // The same ids stand in OnInitDialog and EditOf; a new number edit has to be added in all
    // three places, and in the switch of OnSuggest if it can be suggested.
    for (int id : {1095, 1099, 1100, 1109, 1111, 1112, 1114, 1146})
        OnNotify(fw::Notify::EditChange, id, [this, id] { OnEditChange(id); });
    OnNotifyRange(fw::Notify::EditSetFocus, 0, 65535, [this](int id) { OnEditFocus(id); });
    OnNotifyRange(fw::Notify::ButtonSetFocus, 0, 65535, [this](int id) { OnButtonFocus(id); });
    // The range starts past ids 1 and 2, by convention OK and Cancel. It also covers the suggest
    // button, which must not be handled as an ordinary button.
    OnNotifyRange(fw::Notify::ButtonClicked, 3, 65535, [this](int id) {
        if (id == kSuggest)
            OnSuggest();
        else
            OnClicked(id);
    });
    OnNotify(fw::Notify::ListSelChange, m_nListId, [this] { OnListChange(); });
}

CFieldViewDlg::~CFieldViewDlg() = default;

int CFieldViewDlg::SlotOf(int group, int line) const
{
    if (group < 0 || group >= static_cast<int>(m_groups.size()) || m_groups[static_cast<std::size_t>(group)].empty())
        return 0;
    const std::vector<int>& g = m_groups[static_cast<std::size_t>(group)];
    return g[static_cast<std::size_t>(std::clamp(line, 0, static_cast<int>(g.size()) - 1))];
}

// The reverse of SlotOf: sets the list line, and the group or value kind, that show a slot. It
// leaves m_nQuantity alone, which follows at the next DoDataExchange. On a page with groups the
// first group holding the slot wins, and a slot found in none leaves the selection as it was.
void CFieldViewDlg::FindQuantity(int slot)
{
    if (m_page.listedQuantities > 0) {
        int q = 0, kind = 0;
        SplitValueIndex(slot, q, kind);
        m_nListIndex = std::clamp(q, 0, m_page.listedQuantities - 1);
        m_nValueKind = std::clamp(kind, 0, 2);
        return;
    }
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const auto it = std::find(m_groups[g].begin(), m_groups[g].end(), slot);
        if (it != m_groups[g].end()) {
            m_nGroup = static_cast<int>(g);
            m_nListIndex = static_cast<int>(it - m_groups[g].begin());
            return;
        }
    }
}

int CFieldViewDlg::VectorScaleIndex() const
{
    // A family of one vector kind has one scale; the others edit the scale
    // of the kind chosen.
    if (m_family.VectorKindCount() <= 1)
        return 0;
    return std::clamp(m_nVectorKind, 0, static_cast<int>(m_settings.vectorScale.size()) - 1);
}

// The reverse of the constructor's loop: checks 1, 0, 1 give 1 + 4 = 5.
int CFieldViewDlg::PlotFlagsFromChecks() const
{
    int flags = 0;
    for (std::size_t b = 0; b < m_checks.size(); ++b)
        if (m_checks[b] > 0)
            flags |= 1 << b;
    return flags;
}

// Null for an id without a number edit. A returned edit may still be unattached, because a page
// need not have the control, so callers test IsAttached before using it.
CFloatEdit* CFieldViewDlg::EditOf(int id)
{
    switch (id) {
    case 1095: return &m_editStep;
    case 1099: return &m_editScale;
    case 1100: return &m_editCell;
    case 1109: return &m_editMax;
    case 1111: return &m_editMin;
    case 1112: return &m_editTensor;
    case 1114: return &m_editPhase;
    case 1146: return &m_editDeform;
    default: return nullptr;
    }
}

bool CFieldViewDlg::OnInitDialog()
{
    // The edits hold pointers into the dialog's own members, so the values must be bound before
    // the controls are attached and shown.
    m_editCell.m_pValue = &m_settings.cellSize;
    m_editStep.m_pValue = &m_settings.lineStep;
    m_editDeform.m_pValue = &m_settings.deformScale;
    m_editPhase.m_pValue = &m_fPhase;
    BindRangeEdits();
    BindScaleEdits();
    // Id 1112 is attached only where the page names it as its tensor scale edit; the presence of a
    // control with that id is not enough.
    for (int id : {1095, 1099, 1100, 1109, 1111, 1112, 1114, 1146})
        if (GetDlgItem(id) && (id != 1112 || m_page.tensorScaleEdit == id))
            EditOf(id)->SubclassDlgItem(id, *this);
    m_list.SubclassDlgItem(m_nListId, *this);
    // Filled before the base class runs, so that an exchange made there finds lines to select.
    FillList();
    const bool ok = CValidatingDialog::OnInitDialog();
    const int unit = m_pDoc ? m_pDoc->LengthUnit() : 0;
    SetDlgItemText(1118, InParentheses(LengthUnitName(unit)));
    if (m_page.lineUnitText && m_pDoc)
        SetDlgItemText(m_page.lineUnitText, UnitText(m_pDoc->GetQuantityUnit(0)));
    SetUnitTexts();
    if (!m_page.suggestAtStart)
        EnableDlgItem(kSuggest, false);
    return ok;
}

// The lines must keep the order of the slots, because DoDataExchange turns the line index back
// into a quantity. Without a document the lines are empty but still added, so the indices stay
// right.
void CFieldViewDlg::FillList()
{
    ResetContent(m_nListId);
    const int modelClass = m_pDoc ? m_pDoc->ModelClass() : 0, polar = m_pDoc ? m_pDoc->IsPolar() : 0;
    auto line = [&](int quantity) {
        if (!m_pDoc)
            return std::string();
        std::string text = m_pDoc->GetQuantityName(quantity);
        const std::string symbol = m_pDoc->GetQuantitySymbol(quantity);
        if (!symbol.empty())
            text += " " + symbol;
        return ExpandCoordNames(text, modelClass, polar, 0);
    };
    if (m_page.listedQuantities > 0) {
        for (int q = 0; q < m_page.listedQuantities; ++q)
            AddString(m_nListId, line(q));
        return;
    }
    if (m_nGroup >= 0 && m_nGroup < static_cast<int>(m_groups.size()))
        for (int slot : m_groups[static_cast<std::size_t>(m_nGroup)])
            AddString(m_nListId, line(slot));
}

// Must follow every change of m_nQuantity; otherwise a number typed for the new quantity would
// land in the range of the old one. The caller then refreshes the texts.
void CFieldViewDlg::BindRangeEdits()
{
    const std::size_t q = static_cast<std::size_t>(std::clamp(m_nQuantity, 0, kMaxQuantitySlots - 1));
    m_editMax.m_pValue = &m_settings.ranges[q].max;
    m_editMin.m_pValue = &m_settings.ranges[q].min;
}

const CRangePair& CFieldViewDlg::ShownRange() const
{
    return m_settings.ranges[static_cast<std::size_t>(std::clamp(m_nQuantity, 0, kMaxQuantitySlots - 1))];
}

void CFieldViewDlg::BindScaleEdits()
{
    const int kind = VectorScaleIndex();
    m_editScale.m_pValue = &m_settings.vectorScale[static_cast<std::size_t>(kind)];
    m_editTensor.m_pValue = &m_settings.tensorScale[static_cast<std::size_t>(std::clamp(m_nTensorKind, 0, 1))];
}

void CFieldViewDlg::SetUnitTexts()
{
    if (!m_pDoc)
        return;
    // Where slots combine a quantity with a value kind, the unit is looked up by the quantity
    // alone.
    int quantity = m_nQuantity, kind = 0;
    if (m_family.HasValueKinds())
        SplitValueIndex(m_nQuantity, quantity, kind);
    std::string unit = UnitText(m_pDoc->GetQuantityUnit(quantity));
    SetDlgItemText(m_page.rangeMaxUnit, unit);
    SetDlgItemText(m_page.rangeMinUnit, unit);
}

void CFieldViewDlg::EnableGroups()
{
    for (const CFieldViewPage::Run& run : m_page.enableRuns) {
        // A run is enabled as soon as one of its flags is checked: with run.checks 6, flags of 4
        // are enough. The failure index also needs to be defined in the current block.
        const bool on = (PlotFlagsFromChecks() & run.checks) != 0;
        if (run.failureIndex)
            EnableDlgItem(run.first, on && m_bFailureIndex);
        else
            CControlGroup(*this, run.first, 0, run.last).Enable(on ? 1 : 0);
    }
}

void CFieldViewDlg::DoDataExchange(fw::DataExchange& dx)
{
    const bool saving = dx.m_bSaveAndValidate;
    // The choices before the exchange; comparing them afterwards limits the rebinding and
    // redrawing to what changed.
    const int oldQuantity = m_nQuantity, oldKind = m_nVectorKind, oldTensor = m_nTensorKind, oldGroup = m_nGroup;
    const std::array<int, 6> oldChecks = m_checks;
    const std::array<int, 6>& ids = m_page.plotFlagChecks;
    for (std::size_t b = 0; b < ids.size(); ++b)
        if (ids[b])
            fw::DdxCheck(dx, ids[b], m_checks[b]);
    if (m_page.listedQuantities > 0) {
        fw::DdxListIndex(dx, m_nListId, m_nListIndex);
        fw::DdxRadio(dx, m_page.valueKindRadio, m_nValueKind);
        fw::DdxRadio(dx, m_page.vectorKindRadio, m_nVectorKind);
        // A negative index, as from a radio group with nothing chosen, is taken as the first
        // choice.
        m_nValueKind = std::max(m_nValueKind, 0);
        m_nVectorKind = std::max(m_nVectorKind, 0);
        m_nQuantity = MakeValueIndex(std::max(0, m_nListIndex), m_nValueKind);
    } else {
        fw::DdxRadio(dx, m_page.groupRadio, m_nGroup);
        m_nGroup = std::max(m_nGroup, 0);
        if (saving && m_nGroup != oldGroup) {
            FillList();
            m_nListIndex = 0;
        } else {
            fw::DdxListIndex(dx, m_nListId, m_nListIndex);
        }
        if (m_page.tensorKindRadio) {
            fw::DdxRadio(dx, m_page.tensorKindRadio, m_nTensorKind);
            m_nTensorKind = std::max(m_nTensorKind, 0);
        } else {
            fw::DdxRadio(dx, m_page.vectorKindRadio, m_nVectorKind);
            m_nVectorKind = std::max(m_nVectorKind, 0);
        }
        m_nQuantity = SlotOf(m_nGroup, std::max(0, m_nListIndex));
    }
    if (!saving || oldChecks != m_checks)
        EnableGroups();
    // The grades are only written to the control here, from a local copy. Reading them is left to
    // OnChangeGrades, which does its own parsing and checking.
    if (!saving) {
        int grades = m_settings.grades;
        fw::DdxText(dx, kGrades, grades);
    }
    if (!saving || m_nQuantity != oldQuantity) {
        // Bind first, then refresh: UpdateText shows the value the edit points at. When saving,
        // this runs only for a new quantity, so other exchanges leave a half-typed range end
        // alone.
        BindRangeEdits();
        if (m_editMax.IsAttached())
            m_editMax.UpdateText();
        if (m_editMin.IsAttached())
            m_editMin.UpdateText();
        SetUnitTexts();
    }
    if (!saving || m_nVectorKind != oldKind || m_nTensorKind != oldTensor) {
        BindScaleEdits();
        if (m_editScale.IsAttached())
            m_editScale.UpdateText();
        if (m_editTensor.IsAttached())
            m_editTensor.UpdateText();
    }
    if (saving && m_nGroup != oldGroup)
        SetCurSel(m_nListId, 0);
}

// Records the error without showing it; the message waits until the focus leaves the field or OK
// is pressed. There is room for one error, so a newer one replaces the older, and a handler clears
// only an error of its own field.
void CFieldViewDlg::MarkInvalid(int id, int messageId)
{
    m_bInvalid = 1;
    m_nInvalidId = id;
    m_strInvalid = fw::LoadString(static_cast<unsigned>(messageId));
}

void CFieldViewDlg::OnChangeGrades()
{
    const std::string text = GetDlgItemText(kGrades);
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but never resets it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    // The whole text must be a number: "12 " passes, while an empty text, "12a" and "1e3" are
    // refused. The setting then keeps its last good value.
    if (text.find_first_not_of(" \t") == std::string::npos || end == begin || (end && *end) || errno == ERANGE) {
        MarkInvalid(kGrades, kMessageNumber);
        return;
    }
    // Limits the value before the narrowing to int, where a wider long could wrap into a plausible
    // number. CheckGrades judges the result.
    const int grades = static_cast<int>(std::clamp<long>(value, -1000000, 1000000));
    if (const int message = CheckGrades(grades)) {
        MarkInvalid(kGrades, message);
        return;
    }
    m_settings.grades = grades;
    if (m_bInvalid && m_nInvalidId == kGrades)
        m_bInvalid = 0;
}

void CFieldViewDlg::OnEditChange(int id)
{
    CFloatEdit* edit = EditOf(id);
    if (!edit || !edit->IsAttached())
        return;
    if (edit->GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
        return;
    }
    // The layers divide by the cell and the field-line step.  The ends of a
    // range are checked against each other on OK (RefuseRange): an end typed
    // first may pass the other end as it stands.
    int message = 0;
    if (id == 1100)
        message = CheckPositiveStep(m_settings.cellSize, IDS_CELL_NOT_POSITIVE);
    else if (id == 1095)
        message = CheckPositiveStep(m_settings.lineStep, IDS_LINE_STEP_NOT_POSITIVE);
    else if (id == kMaximum || id == kMinimum) {
        // Notes which end was typed last, so that RefuseRange can check this range on OK and put
        // the focus there, and marks the range as set by the user.
        const auto q = static_cast<std::size_t>(std::clamp(m_nQuantity, 0, kMaxQuantitySlots - 1));
        m_rangeTyped[q] = id;
        m_settings.userRanges.set(q);
    } else if (id == 1114) {
        FollowTypedPhase();
    }
    if (message) {
        MarkInvalid(id, message);
        return;
    }
    if (m_bInvalid && m_nInvalidId == id)
        m_bInvalid = 0;
}

bool CFieldViewDlg::IsSuggestible(int id) const
{
    return std::find(m_page.suggestible.begin(), m_page.suggestible.end(), id) != m_page.suggestible.end();
}

void CFieldViewDlg::OnEditFocus(int id)
{
    id = ResolveId(id);
    // While a field is invalid, moving to another one brings the message, except on the way to
    // Cancel. The suggest target stays as it is.
    if (m_bInvalid) {
        if (id != m_nInvalidId && id != fw::IdCancel)
            ReportInvalid();
        return;
    }
    // The edit is remembered because pressing the suggest button takes the focus away from it.
    m_nSuggestTarget = IsSuggestible(id) ? id : -1;
    EnableDlgItem(kSuggest, m_nSuggestTarget != -1);
}

void CFieldViewDlg::OnButtonFocus(int id)
{
    id = ResolveId(id);
    CValidation::OnButtonSetFocus(id);
    // Focus on any other button drops the target. The suggest button itself is left out, or its
    // click would find nothing to fill in.
    if (!m_bInvalid && id != kSuggest) {
        m_nSuggestTarget = -1;
        EnableDlgItem(kSuggest, false);
    }
}

void CFieldViewDlg::OnClicked(int id)
{
    OnButtonClicked(id);
    // The refresh below rewrites the edits from the settings and would wipe out an invalid text
    // the user still has to correct.
    if (m_bInvalid || !IsWindowCreated())
        return;
    const ControlInfo* info = FindControl(id);
    if (info && info->kind == fw::ControlKind::RadioButton)
        UpdateData(false);
}

void CFieldViewDlg::OnListChange()
{
    // The first exchange reads the new line and works out the quantity; the second shows
    // everything that depends on it.
    UpdateData(true);
    if (!m_bInvalid)
        UpdateData(false);
}

void CFieldViewDlg::OnSuggest()
{
    if (!m_pDoc)
        return;
    // Computed once per phase typed.
    if (!m_bSuggested || m_fSuggestedPhase != m_fPhase) {
        double c = 1.0, sn = 0.0;
        TypedPhase(c, sn);
        // Based on the view's own settings and its visible part, not on the numbers typed here, so
        // within the dialog only a new phase calls for another computation.
        m_suggestions = SuggestedSettings(m_view.picture.settings, *m_pDoc, m_view.GetVisibleRect(), c, sn);
        m_bSuggested = true;
        m_fSuggestedPhase = m_fPhase;
    }
    const int target = m_nSuggestTarget;
    CFloatEdit* edit = EditOf(target);
    if (!edit || !edit->IsAttached())
        return;
    const std::size_t q = static_cast<std::size_t>(std::clamp(m_nQuantity, 0, kMaxQuantitySlots - 1));
    const std::size_t v = static_cast<std::size_t>(VectorScaleIndex());
    const std::size_t t = static_cast<std::size_t>(std::clamp(m_nTensorKind, 0, 1));
    float value = *edit->m_pValue;
    switch (target) {
    case 1095: value = m_suggestions.lineStep; break;
    case 1099: value = m_suggestions.vectorScale[v]; break;
    case 1100: value = m_suggestions.cellSize; break;
    case 1109: value = m_suggestions.ranges[q].max; break;
    case 1111: value = m_suggestions.ranges[q].min; break;
    case 1112: value = m_suggestions.tensorScale[t]; break;
    case 1146: value = m_suggestions.deformScale; break;
    // The phase has an edit but no suggestion, and ends here, as does an id not listed above.
    default: return;
    }
    *edit->m_pValue = value;
    edit->UpdateText();
    if (m_bInvalid && m_nInvalidId == target)
        m_bInvalid = 0;
    // A suggested end counts as typed by the user, just as in OnEditChange.
    if (target == kMaximum || target == kMinimum) {
        m_rangeTyped[q] = target;
        m_settings.userRanges.set(q);
    }
    // Giving the focus back to the edit makes it the suggest target again through OnEditFocus.
    GotoDlgCtrl(edit->GetWidget());
}

void CFieldViewDlg::TypedPhase(double& phaseCos, double& phaseSin) const
{
    // An unchanged phase takes the document's own cosine and sine, which avoids the rounding of a
    // trip through float degrees.
    if (!PhaseChanged() && m_pDoc) {
        phaseCos = m_pDoc->PhaseCos();
        phaseSin = m_pDoc->PhaseSin();
    } else {
        phaseCos = CosDeg(m_fPhase);
        phaseSin = SinDeg(m_fPhase);
    }
}

// Brings the ranges along with a newly typed phase. It runs as the text changes, so typing 45 may
// compute for 4 first and then for 45; the test on m_fRangesPhase skips a repeat of the same
// phase.
void CFieldViewDlg::FollowTypedPhase()
{
    if (!m_pDoc || !m_family.HasValueKinds() || m_fPhase == m_fRangesPhase)
        return;
    m_fRangesPhase = m_fPhase;
    // Back at the document's phase the view's own ranges are its defaults.
    CPictureSettings defaults = m_view.picture.settings;
    if (PhaseChanged()) {
        double c = 1.0, sn = 0.0;
        TypedPhase(c, sn);
        fw::WaitCursor wait;
        // Takes the whole extent of the document, unlike OnSuggest, which looks at the visible
        // part.
        defaults = SuggestedSettings(defaults, *m_pDoc, m_pDoc->GetExtent(), c, sn);
    }
    // The range edits point into m_settings, so their texts are redrawn once the ranges there have
    // moved.
    if (FollowDefaultRanges(m_settings, defaults, m_family)) {
        if (m_editMax.IsAttached())
            m_editMax.UpdateText();
        if (m_editMin.IsAttached())
            m_editMin.UpdateText();
    }
}

void CFieldViewDlg::OnOK()
{
    if (!m_bInvalid) {
        // Values that never passed a change handler are checked here too.
        if (const int message = CheckGrades(m_settings.grades))
            MarkInvalid(kGrades, message);
        else if (m_family.HasFieldLines() && GetDlgItem(1095) &&
                 CheckPositiveStep(m_settings.lineStep, IDS_LINE_STEP_NOT_POSITIVE))
            MarkInvalid(1095, IDS_LINE_STEP_NOT_POSITIVE);
        else if (CheckPositiveStep(m_settings.cellSize, IDS_CELL_NOT_POSITIVE))
            MarkInvalid(1100, IDS_CELL_NOT_POSITIVE);
        else if (RefuseRange())
            return;
    }
    // Also reached with m_bInvalid set, be it from typing or from the checks above; the base class
    // deals with that. Only a refused range returns earlier, having shown its own message.
    CValidatingDialog::OnOK();
}

bool CFieldViewDlg::RefuseRange()
{
    // Only while the colour map is on do its fields take the focus.
    if (!(PlotFlagsFromChecks() & PlotFlags::kColorMap))
        return false;
    // The range shown, typed or as it came (the legend's drag, saved
    // settings), then the ranges typed for other quantities.
    const int shown = std::clamp(m_nQuantity, 0, kMaxQuantitySlots - 1);
    // The range shown comes first, so the dialog switches to another quantity only when the
    // visible one is in order. Ranges of other quantities are checked only if one of their ends
    // was typed or suggested here.
    int slot = CheckRange(ShownRange(), IDS_RANGE_NOT_INCREASING) ? shown : -1;
    for (int q = 0; slot < 0 && q < kMaxQuantitySlots; ++q)
        if (m_rangeTyped[static_cast<std::size_t>(q)] &&
            CheckRange(m_settings.ranges[static_cast<std::size_t>(q)], IDS_RANGE_NOT_INCREASING))
            slot = q;
    if (slot < 0)
        return false;
    // With quantity 3 shown and a bad range typed for 1, the dialog turns to 1. FindQuantity sets
    // group and line, FillList loads that group, and UpdateData works out m_nQuantity and rebinds
    // the edits; in another order the user would correct the wrong range.
    if (slot != shown) {
        FindQuantity(slot);
        FillList();
        UpdateData(false);
    }
    // No invalid state: the user may correct either end, and the next OK
    // checks again and warns again.
    const int end = m_rangeTyped[static_cast<std::size_t>(slot)];
    // A range that came in wrong has no typed end, and the focus goes to its maximum.
    GotoDlgCtrl(GetDlgItem(end ? end : kMaximum));
    fw::ShowMessage(fw::LoadString(IDS_RANGE_NOT_INCREASING), fw::MbOk | fw::MbIconWarning);
    return true;
}
