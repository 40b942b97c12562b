#include "postproc/windows/FieldViewDlg.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/ui/ControlGroup.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogData.h"
#include "postproc/core/FieldViewLogic.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "resources/StringIds.h"

namespace {

constexpr int kSuggest = 1110;
constexpr int kGrades = 1116;
constexpr int kMessageNumber = 32775;  // "Please enter a number"

// Slots of the quantity groups, by group in template order.
std::vector<std::vector<int>> ScalarGroups(bool electrostatics)
{
    if (electrostatics)
        return {{0}, {1, 2, 3}, {9, 10, 11, 12, 13}, {4, 5, 6}, {7, 8}};
    return {{0}, {1, 2, 3}, {4, 5, 6}, {7, 8}};
}

const std::vector<std::vector<int>>& StressGroups()
{
    static const std::vector<std::vector<int>> groups{
        {0, 12, 13}, {15, 16, 17, 18, 19, 20}, {9, 10, 11, 6, 7, 8}, {1, 2, 3, 4}, {5}, {14}};
    return groups;
}

std::string UnitText(const std::string& unit) { return unit.empty() ? std::string() : InParentheses(unit); }

}  // namespace

CFieldViewDlg::CFieldViewDlg(FieldView& view)
    : CValidatingDialog(FieldViewDialogId(view.Family(), view.GetDocument() ? view.GetDocument()->m_nProblemType : 0),
                        &view),
      m_nQuantity(view.picture.quantity),
      m_nVectorKind(view.picture.vectorKind),
      m_nTensorKind(view.picture.tensorKind),
      m_settings(view.picture.settings),
      m_view(view),
      m_pDoc(view.GetDocument()),
      m_nFamily(view.Family())
{
    m_nListId = m_nFamily == CResultsFamily::Harmonic ? 35010 : 1043;
    m_nGroupRadio = m_nFamily == CResultsFamily::Stress ? 35020 : 35000;
    const std::array<int, 6>& ids = PlotFlagChecks(m_nFamily);
    for (std::size_t b = 0; b < ids.size(); ++b)
        if (ids[b])
            m_checks[b] = (view.picture.plotFlags >> b) & 1;
    if (m_nFamily == CResultsFamily::Harmonic) {
        int q = 0, kind = 0;
        SplitValueIndex(m_nQuantity, q, kind);
        m_nListIndex = std::clamp(q, 0, 20);
        m_nValueKind = std::clamp(kind, 0, 2);
        if (m_pDoc && (m_pDoc->m_dPhaseCos != 0.0 || m_pDoc->m_dPhaseSin != 0.0))
            m_fPhase = static_cast<float>(std::atan2(m_pDoc->m_dPhaseSin, m_pDoc->m_dPhaseCos) * 57.29577951308232);
    } else {
        m_groups = m_nFamily == CResultsFamily::Stress ? StressGroups()
                                                       : ScalarGroups(m_pDoc && m_pDoc->m_nProblemType == 0);
        // Lines that the document has no quantity for are left out.
        if (m_pDoc && m_nFamily == CResultsFamily::Scalar)
            for (std::vector<int>& group : m_groups)
                group.erase(std::remove_if(group.begin(), group.end(),
                                           [&](int slot) {
                                               return slot >= m_pDoc->m_nQuantities ||
                                                      m_pDoc->GetQuantityName(slot).empty();
                                           }),
                            group.end());
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            const auto it = std::find(m_groups[g].begin(), m_groups[g].end(), m_nQuantity);
            if (it != m_groups[g].end()) {
                m_nGroup = static_cast<int>(g);
                m_nListIndex = static_cast<int>(it - m_groups[g].begin());
                break;
            }
        }
    }
    m_bFailureIndex = m_nFamily == CResultsFamily::Stress && m_pDoc && !m_pDoc->IsQuantityUndefined(5);

    OnNotify(fw::Notify::EditChange, kGrades, [this] { OnChangeGrades(); });
    OnNotify(fw::Notify::ButtonClicked, kSuggest, [this] { OnSuggest(); });
    for (int id : {1095, 1099, 1100, 1109, 1111, 1112, 1114, 1146})
        OnNotify(fw::Notify::EditChange, id, [this, id] { OnEditChange(id); });
    OnNotifyRange(fw::Notify::EditSetFocus, 0, 65535, [this](int id) { OnEditFocus(id); });
    OnNotifyRange(fw::Notify::ButtonSetFocus, 0, 65535, [this](int id) { OnButtonFocus(id); });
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

int CFieldViewDlg::PlotFlagsFromChecks() const
{
    int flags = 0;
    for (std::size_t b = 0; b < m_checks.size(); ++b)
        if (m_checks[b] > 0)
            flags |= 1 << b;
    return flags;
}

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
    m_editCell.m_pValue = &m_settings.cellSize;
    m_editStep.m_pValue = &m_settings.lineStep;
    m_editDeform.m_pValue = &m_settings.deformScale;
    m_editPhase.m_pValue = &m_fPhase;
    BindRangeEdits();
    BindScaleEdits();
    for (int id : {1095, 1099, 1100, 1109, 1111, 1112, 1114, 1146})
        if (GetDlgItem(id) && (id != 1112 || m_nFamily == CResultsFamily::Stress))
            EditOf(id)->SubclassDlgItem(id, *this);
    m_list.SubclassDlgItem(m_nListId, *this);
    FillList();
    const bool ok = CValidatingDialog::OnInitDialog();
    const int unit = m_pDoc ? m_pDoc->m_nUnit : 0;
    SetDlgItemText(1118, InParentheses(LengthUnitName(unit)));
    if (m_nFamily == CResultsFamily::Harmonic && m_pDoc)
        SetDlgItemText(1096, UnitText(m_pDoc->GetQuantityUnit(0)));
    SetUnitTexts();
    if (m_nFamily != CResultsFamily::Stress)
        EnableDlgItem(kSuggest, false);
    return ok;
}

void CFieldViewDlg::FillList()
{
    ResetContent(m_nListId);
    const int modelClass = m_pDoc ? m_pDoc->m_nModelClass : 0, polar = m_pDoc ? m_pDoc->m_bPolar : 0;
    auto line = [&](int quantity) {
        if (!m_pDoc)
            return std::string();
        std::string text = m_pDoc->GetQuantityName(quantity);
        const std::string symbol = m_pDoc->GetQuantitySymbol(quantity);
        if (!symbol.empty())
            text += " " + symbol;
        return ExpandCoordNames(text, modelClass, polar, 0);
    };
    if (m_nFamily == CResultsFamily::Harmonic) {
        for (int q = 0; q <= 20; ++q)
            AddString(m_nListId, line(q));
        return;
    }
    if (m_nGroup >= 0 && m_nGroup < static_cast<int>(m_groups.size()))
        for (int slot : m_groups[static_cast<std::size_t>(m_nGroup)])
            AddString(m_nListId, line(slot));
}

void CFieldViewDlg::BindRangeEdits()
{
    const std::size_t q = static_cast<std::size_t>(std::clamp(m_nQuantity, 0, kMaxQuantitySlots - 1));
    m_editMax.m_pValue = &m_settings.ranges[q].max;
    m_editMin.m_pValue = &m_settings.ranges[q].min;
}

void CFieldViewDlg::BindScaleEdits()
{
    const int kind = m_nFamily == CResultsFamily::Stress ? 0 : std::clamp(m_nVectorKind, 0, 3);
    m_editScale.m_pValue = &m_settings.vectorScale[static_cast<std::size_t>(kind)];
    m_editTensor.m_pValue = &m_settings.tensorScale[static_cast<std::size_t>(std::clamp(m_nTensorKind, 0, 1))];
}

void CFieldViewDlg::SetUnitTexts()
{
    if (!m_pDoc)
        return;
    int quantity = m_nQuantity, kind = 0;
    if (m_nFamily == CResultsFamily::Harmonic)
        SplitValueIndex(m_nQuantity, quantity, kind);
    std::string unit = UnitText(m_pDoc->GetQuantityUnit(quantity));
    const int maxId = m_nFamily == CResultsFamily::Scalar ? 35005 : m_nFamily == CResultsFamily::Stress ? 35028 : 35012;
    const int minId = m_nFamily == CResultsFamily::Scalar ? 35004 : m_nFamily == CResultsFamily::Stress ? 35027 : 35011;
    SetDlgItemText(maxId, unit);
    SetDlgItemText(minId, unit);
}

void CFieldViewDlg::EnableGroups()
{
    auto run = [&](int first, int last, bool on) { CControlGroup(*this, first, 0, last).Enable(on ? 1 : 0); };
    auto checked = [&](std::size_t bit) { return m_checks[bit] > 0; };
    switch (m_nFamily) {
    case CResultsFamily::Scalar:
        run(1094, 1096, checked(1));
        run(1098, 1118, checked(2));
        run(1105, 35004, checked(0));
        break;
    case CResultsFamily::Stress:
        run(1137, 1146, checked(1) || checked(2));
        run(1098, 1099, checked(3));
        run(1106, 1112, checked(4));
        run(1105, 35027, checked(0));
        EnableDlgItem(35024, checked(0) && m_bFailureIndex);
        run(1108, 1118, checked(1) || checked(2) || checked(3) || checked(4));
        break;
    default:
        run(1131, 1096, checked(1) || checked(2));
        run(1132, 1099, checked(3) || checked(4));
        run(1105, 35011, checked(0));
        break;
    }
}

void CFieldViewDlg::DoDataExchange(fw::DataExchange& dx)
{
    const bool saving = dx.m_bSaveAndValidate;
    const int oldQuantity = m_nQuantity, oldKind = m_nVectorKind, oldTensor = m_nTensorKind, oldGroup = m_nGroup;
    const std::array<int, 6> oldChecks = m_checks;
    const std::array<int, 6>& ids = PlotFlagChecks(m_nFamily);
    for (std::size_t b = 0; b < ids.size(); ++b)
        if (ids[b])
            fw::DdxCheck(dx, ids[b], m_checks[b]);
    if (m_nFamily == CResultsFamily::Harmonic) {
        fw::DdxListIndex(dx, m_nListId, m_nListIndex);
        fw::DdxRadio(dx, 1107, m_nValueKind);
        fw::DdxRadio(dx, 1102, m_nVectorKind);
        m_nValueKind = std::max(m_nValueKind, 0);
        m_nVectorKind = std::max(m_nVectorKind, 0);
        m_nQuantity = MakeValueIndex(std::max(0, m_nListIndex), m_nValueKind);
    } else {
        fw::DdxRadio(dx, m_nGroupRadio, m_nGroup);
        m_nGroup = std::max(m_nGroup, 0);
        if (saving && m_nGroup != oldGroup) {
            FillList();
            m_nListIndex = 0;
        } else {
            fw::DdxListIndex(dx, m_nListId, m_nListIndex);
        }
        if (m_nFamily == CResultsFamily::Stress) {
            fw::DdxRadio(dx, 1138, m_nTensorKind);
            m_nTensorKind = std::max(m_nTensorKind, 0);
        } else {
            fw::DdxRadio(dx, 1102, m_nVectorKind);
            m_nVectorKind = std::max(m_nVectorKind, 0);
        }
        m_nQuantity = SlotOf(m_nGroup, std::max(0, m_nListIndex));
    }
    if (!saving || oldChecks != m_checks)
        EnableGroups();
    if (!saving) {
        int grades = m_settings.grades;
        fw::DdxText(dx, kGrades, grades);
    }
    if (!saving || m_nQuantity != oldQuantity) {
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
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (text.find_first_not_of(" \t") == std::string::npos || end == begin || (end && *end) || errno == ERANGE) {
        MarkInvalid(kGrades, kMessageNumber);
        return;
    }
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
    // The layers divide by the cell and the field-line step.
    int message = 0;
    if (id == 1100)
        message = CheckPositiveStep(m_settings.cellSize, IDS_CELL_NOT_POSITIVE);
    else if (id == 1095)
        message = CheckPositiveStep(m_settings.lineStep, IDS_LINE_STEP_NOT_POSITIVE);
    if (message) {
        MarkInvalid(id, message);
        return;
    }
    if (m_bInvalid && m_nInvalidId == id)
        m_bInvalid = 0;
}

bool CFieldViewDlg::IsSuggestible(int id) const
{
    switch (m_nFamily) {
    case CResultsFamily::Scalar: return id == 1095 || id == 1099 || id == 1100 || id == 1109 || id == 1111;
    case CResultsFamily::Stress:
        return id == 1146 || id == 1099 || id == 1112 || id == 1100 || id == 1109 || id == 1111;
    default: return id == 1095 || id == 1099 || id == 1100 || id == 1109 || id == 1111;
    }
}

void CFieldViewDlg::OnEditFocus(int id)
{
    id = ResolveId(id);
    if (m_bInvalid) {
        if (id != m_nInvalidId && id != fw::IdCancel)
            ReportInvalid();
        return;
    }
    m_nSuggestTarget = IsSuggestible(id) ? id : -1;
    EnableDlgItem(kSuggest, m_nSuggestTarget != -1);
}

void CFieldViewDlg::OnButtonFocus(int id)
{
    id = ResolveId(id);
    CValidation::OnButtonSetFocus(id);
    if (!m_bInvalid && id != kSuggest) {
        m_nSuggestTarget = -1;
        EnableDlgItem(kSuggest, false);
    }
}

void CFieldViewDlg::OnClicked(int id)
{
    OnButtonClicked(id);
    if (m_bInvalid || !IsWindowCreated())
        return;
    const ControlInfo* info = FindControl(id);
    if (info && info->kind == fw::ControlKind::RadioButton)
        UpdateData(false);
}

void CFieldViewDlg::OnListChange()
{
    UpdateData(true);
    if (!m_bInvalid)
        UpdateData(false);
}

void CFieldViewDlg::OnSuggest()
{
    if (!m_pDoc)
        return;
    if (!m_bSuggested) {
        m_suggestions = SuggestedSettings(m_view.picture.settings, *m_pDoc, m_view.GetVisibleRect());
        m_bSuggested = true;
    }
    const int target = m_nSuggestTarget;
    CFloatEdit* edit = EditOf(target);
    if (!edit || !edit->IsAttached())
        return;
    const std::size_t q = static_cast<std::size_t>(std::clamp(m_nQuantity, 0, kMaxQuantitySlots - 1));
    const std::size_t v = static_cast<std::size_t>(m_nFamily == CResultsFamily::Stress ? 0 : std::clamp(m_nVectorKind, 0, 3));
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
    default: return;
    }
    *edit->m_pValue = value;
    edit->UpdateText();
    if (m_bInvalid && m_nInvalidId == target)
        m_bInvalid = 0;
    GotoDlgCtrl(edit->GetWidget());
}

void CFieldViewDlg::OnOK()
{
    if (!m_bInvalid) {
        // Values that never passed a change handler are checked here too.
        if (const int message = CheckGrades(m_settings.grades))
            MarkInvalid(kGrades, message);
        else if (m_nFamily != CResultsFamily::Stress && GetDlgItem(1095) &&
                 CheckPositiveStep(m_settings.lineStep, IDS_LINE_STEP_NOT_POSITIVE))
            MarkInvalid(1095, IDS_LINE_STEP_NOT_POSITIVE);
        else if (CheckPositiveStep(m_settings.cellSize, IDS_CELL_NOT_POSITIVE))
            MarkInvalid(1100, IDS_CELL_NOT_POSITIVE);
    }
    CValidatingDialog::OnOK();
}
