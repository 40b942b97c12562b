/*
 * Edits a private copy of the plot's curve groups, so the plot sees group choices only when Apply
 * runs. Handlers registered in the constructor change the current group's mask or range, then
 * refill both lists, recompute the range where needed, and finish in LoadSelections, which
 * restores the selections and button states. The two edits point straight into the current group,
 * so LoadGroup must rebind them at each group change. The invalid-input state is shared by both
 * edits and is cleared when code overwrites the offending text.
 */
#include "postproc/windows/XYCurvesDlg.h"

#include <algorithm>

#include "postproc/core/ResultsFamily.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/LegendWndXY.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"
#include "resources/ids/XYPlotIds.h"

namespace {

const ShowDoc* DocOf(const XYPlotView& plot) { return plot.GetDocument(); }

}  // namespace

// Runs while the base class is being constructed, before the dialog's own members exist, which is
// why it takes the document as an argument.
int CXYCurvesDlg::TemplateOf(const ShowDoc* doc)
{
    return doc ? doc->Family().PlotCurvesDialogId(doc->ProblemType()) : IDD_XY_CURVES_ES;
}

CXYCurvesDlg::CXYCurvesDlg(XYPlotView& plot)
    : CValidatingDialog(TemplateOf(DocOf(plot))), m_plot(plot),
      m_pDoc(DocOf(plot)), m_family(plot.Family())
{
    m_groups = plot.m_groups;
    // The inner max keeps the upper bound at 0 for an empty vector; std::clamp with bounds 0 and
    // -1 would be undefined.
    m_nGroup = std::clamp(plot.m_nCurrent, 0, std::max(0, static_cast<int>(m_groups.size()) - 1));
    m_bMarkers = (plot.m_nAxesFlags & XYPlotView::kDrawMarkers) ? 1 : 0;
    m_bGridlines = (plot.m_nAxesFlags & kAxesGrid) ? 1 : 0;
    m_nValueKind = plot.m_nValueKind;

    OnNotify(fw::Notify::ButtonClicked, IDC_XY_ADD, [this] { OnAdd(); });
    OnNotify(fw::Notify::ListDoubleClick, IDC_XY_AVAILABLE, [this] { OnAdd(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_XY_ADD_ALL, [this] { OnAddAll(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_XY_DELETE, [this] { OnDelete(); });
    OnNotify(fw::Notify::ListDoubleClick, IDC_XY_SHOWN, [this] { OnDelete(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_XY_DELETE_ALL, [this] { OnDeleteAll(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_XY_SUGGEST, [this] { OnSuggest(); });
    OnNotifyRange(fw::Notify::ButtonClicked, IDC_XY_GROUP_FIRST, IDC_XY_GROUP_FIRST + kMaxCurveGroups - 1,
                  [this](int id) { OnGroup(id - IDC_XY_GROUP_FIRST); });
    OnNotifyRange(fw::Notify::ButtonClicked, IDC_XY_KIND_FIRST, IDC_XY_KIND_FIRST + 2,
                  [this](int id) { OnValueKind(id - IDC_XY_KIND_FIRST); });
    OnNotify(fw::Notify::ButtonClicked, IDC_XY_MARKERS, [this] { m_bMarkers = IsDlgButtonChecked(IDC_XY_MARKERS); });
    OnNotify(fw::Notify::ButtonClicked, IDC_XY_GRIDLINES,
             [this] { m_bGridlines = IsDlgButtonChecked(IDC_XY_GRIDLINES); });
    OnNotify(fw::Notify::ListSelChange, IDC_XY_AVAILABLE, [this] {
        m_nAvailable = GetCurSel(IDC_XY_AVAILABLE);
        UpdateButtons();
    });
    OnNotify(fw::Notify::ListSelChange, IDC_XY_SHOWN, [this] {
        m_nShownSel = GetCurSel(IDC_XY_SHOWN);
        UpdateButtons();
    });
    for (int id : {IDC_XY_MAXIMUM, IDC_XY_MINIMUM}) {
        OnNotify(fw::Notify::EditChange, id, [this, id] { OnEditChange(id); });
        OnNotify(fw::Notify::EditSetFocus, id, [this, id] {
            OnEditSetFocus(id);
            // While an edit holds invalid text the remembered bound stays put, so Suggest keeps
            // its target until the error is gone.
            if (!m_bInvalid) {
                m_nFocusedBound = id;
                EnableDlgItem(IDC_XY_SUGGEST, true);
            }
        });
    }
}

CXYCurvesDlg::~CXYCurvesDlg() = default;

bool CXYCurvesDlg::OnInitDialog()
{
    // Group() uses at(), which throws on an empty vector, so this test must precede the first use
    // of it.
    if (m_groups.empty())
        return false;
    m_editMax.m_pValue = &Group().maximum;
    m_editMin.m_pValue = &Group().minimum;
    m_editMax.SubclassDlgItem(IDC_XY_MAXIMUM, *this);
    m_editMin.SubclassDlgItem(IDC_XY_MINIMUM, *this);
    m_listAvailable.SubclassDlgItem(IDC_XY_AVAILABLE, *this);
    m_listShown.SubclassDlgItem(IDC_XY_SHOWN, *this);
    CValidatingDialog::OnInitDialog();
    CheckDlgButton(IDC_XY_MARKERS, m_bMarkers);
    CheckDlgButton(IDC_XY_GRIDLINES, m_bGridlines);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const int id = IDC_XY_GROUP_FIRST + static_cast<int>(i);
        // A template can have fewer radios than the plot has groups; the surplus groups are
        // skipped.
        if (!GetDlgItem(id))
            continue;
        if (m_pDoc)
            SetDlgItemText(id, m_pDoc->GetQuantityName(m_groups[i].First()));
        EnableDlgItem(id, m_groups[i].HasRange());
    }
    CheckRadioButton(IDC_XY_GROUP_FIRST, IDC_XY_GROUP_FIRST + static_cast<int>(m_groups.size()) - 1,
                     IDC_XY_GROUP_FIRST + m_nGroup);
    EnableDlgItem(IDC_XY_SUGGEST, false);
    LoadGroup();
    return true;
}

// Repoints both edits before refreshing their text, otherwise they would still show and write the
// previous group's bounds. The pointers go into elements of m_groups, so the vector must not be
// resized while the dialog is in use. A pending range error is dropped because its text has just
// been replaced.
void CXYCurvesDlg::LoadGroup()
{
    m_editMax.m_pValue = &Group().maximum;
    m_editMin.m_pValue = &Group().minimum;
    m_editMax.UpdateText();
    m_editMin.UpdateText();
    if (m_bInvalid && (m_nInvalidId == IDC_XY_MAXIMUM || m_nInvalidId == IDC_XY_MINIMUM))
        m_bInvalid = 0;
    const std::string unit = m_pDoc ? m_pDoc->GetQuantityUnit(Group().First()) : std::string();
    const std::string text = unit.empty() ? std::string() : "(" + unit + ")";
    SetDlgItemText(IDC_XY_MAXIMUM_UNIT, text);
    SetDlgItemText(IDC_XY_MINIMUM_UNIT, text);
    FillLists();
    if (m_family.HasValueKinds())
        ShowKinds();
    LoadSelections();
}

void CXYCurvesDlg::ShowKinds()
{
    if (!GetDlgItem(IDC_XY_KIND_FIRST) || !m_pDoc)
        return;
    const int q = Group().First();
    // Kind 0 counts as shown whatever the quantity, which guarantees that the step-down loop below
    // ends. With kind 2 selected and no text for 1 or 2, it goes 2, 1, 0.
    bool shown[3] = {true, true, true};
    for (int k = 1; k <= 2; ++k) {
        const std::string text = m_pDoc->GetValueKindText(q, k);
        shown[k] = !text.empty();
        ShowDlgItem(IDC_XY_KIND_FIRST + k, shown[k]);
        if (shown[k])
            SetDlgItemText(IDC_XY_KIND_FIRST + k, text);
    }
    // A kind the quantity has not moves to the one below it.
    while (m_nValueKind > 0 && !shown[m_nValueKind])
        --m_nValueKind;
    CheckRadioButton(IDC_XY_KIND_FIRST, IDC_XY_KIND_FIRST + 2, IDC_XY_KIND_FIRST + m_nValueKind);
}

// Splits the group's quantities by its mask, reading the list up to the first negative entry. List
// positions change with every move, so each row carries its quantity as item data, and the
// handlers read that instead of the index.
void CXYCurvesDlg::FillLists()
{
    ResetContent(IDC_XY_AVAILABLE);
    ResetContent(IDC_XY_SHOWN);
    const CurveGroup& g = Group();
    for (int k = 0; g.list[k] >= 0; ++k) {
        const int q = g.list[k];
        const std::string text = m_pDoc ? m_pDoc->GetQuantityName(q) + " " + m_pDoc->GetQuantitySymbol(q) : "";
        const int list = g.Shows(q) ? IDC_XY_SHOWN : IDC_XY_AVAILABLE;
        const int index = AddString(list, text);
        SetItemData(list, index, q);
    }
}

void CXYCurvesDlg::LoadSelections()
{
    SetCurSel(IDC_XY_AVAILABLE, m_nAvailable);
    SetCurSel(IDC_XY_SHOWN, m_nShownSel);
    UpdateButtons();
}

// Add and Delete need a selection as well as a non-empty list; the All buttons need only rows.
void CXYCurvesDlg::UpdateButtons()
{
    EnableDlgItem(IDC_XY_ADD, m_nAvailable >= 0 && GetCount(IDC_XY_AVAILABLE) > 0);
    EnableDlgItem(IDC_XY_DELETE, m_nShownSel >= 0 && GetCount(IDC_XY_SHOWN) > 0);
    EnableDlgItem(IDC_XY_ADD_ALL, GetCount(IDC_XY_AVAILABLE) > 0);
    EnableDlgItem(IDC_XY_DELETE_ALL, GetCount(IDC_XY_SHOWN) > 0);
}

void CXYCurvesDlg::RecalcRange()
{
    m_plot.RecalcGroupRange(Group(), m_nValueKind);
    m_editMax.UpdateText();
    m_editMin.UpdateText();
    if (m_bInvalid && (m_nInvalidId == IDC_XY_MAXIMUM || m_nInvalidId == IDC_XY_MINIMUM))
        m_bInvalid = 0;
}

void CXYCurvesDlg::OnAdd()
{
    const int count = GetCount(IDC_XY_AVAILABLE);
    if (m_nAvailable < 0 || count == 0)
        return;
    // The quantity must be read before FillLists, which empties the lists and their item data. The
    // mask has one bit per quantity, so q has to be smaller than the width of unsigned int.
    const int q = static_cast<int>(GetItemData(IDC_XY_AVAILABLE, std::min(m_nAvailable, count - 1)));
    Group().mask |= 1u << q;
    FillLists();
    RecalcRange();
    // Keeps the selection in place so repeated adds walk through the list. Adding row 2 of 3
    // leaves two rows and selects row 1; adding the last remaining row gives -1, no selection.
    m_nAvailable = std::min(m_nAvailable, GetCount(IDC_XY_AVAILABLE) - 1);
    m_nShownSel = -1;
    LoadSelections();
}

void CXYCurvesDlg::OnAddAll()
{
    CurveGroup& g = Group();
    for (int k = 0; g.list[k] >= 0; ++k)
        g.mask |= 1u << g.list[k];
    FillLists();
    RecalcRange();
    m_nAvailable = -1;
    m_nShownSel = 0;
    LoadSelections();
}

void CXYCurvesDlg::OnDelete()
{
    const int count = GetCount(IDC_XY_SHOWN);
    if (m_nShownSel < 0 || count == 0)
        return;
    const int q = static_cast<int>(GetItemData(IDC_XY_SHOWN, std::min(m_nShownSel, count - 1)));
    Group().mask &= ~(1u << q);
    FillLists();
    // An emptied group keeps its last range.
    if (Group().mask != 0)
        RecalcRange();
    m_nShownSel = std::min(m_nShownSel, GetCount(IDC_XY_SHOWN) - 1);
    m_nAvailable = -1;
    LoadSelections();
}

// Leaves the range alone, as OnDelete does when it empties a group.
void CXYCurvesDlg::OnDeleteAll()
{
    Group().mask = 0;
    FillLists();
    m_nShownSel = -1;
    m_nAvailable = 0;
    LoadSelections();
}

void CXYCurvesDlg::OnSuggest()
{
    if (m_nFocusedBound != IDC_XY_MAXIMUM && m_nFocusedBound != IDC_XY_MINIMUM)
        return;
    // The recalculation writes both bounds, so it works on a copy and only the chosen one is taken
    // over; the other keeps what the user typed.
    CurveGroup automatic = Group();
    m_plot.RecalcGroupRange(automatic, m_nValueKind);
    if (m_nFocusedBound == IDC_XY_MINIMUM) {
        Group().minimum = automatic.minimum;
        m_editMin.UpdateText();
    } else {
        Group().maximum = automatic.maximum;
        m_editMax.UpdateText();
    }
    if (m_bInvalid && m_nInvalidId == m_nFocusedBound)
        m_bInvalid = 0;
}

void CXYCurvesDlg::OnGroup(int index)
{
    // Choosing the current group again returns early and so keeps the list selections, which a
    // real change resets because the rows belong to another group.
    if (index < 0 || index >= static_cast<int>(m_groups.size()) || index == m_nGroup)
        return;
    m_nGroup = index;
    m_nAvailable = m_nShownSel = -1;
    LoadGroup();
}

void CXYCurvesDlg::OnValueKind(int kind)
{
    if (kind < 0 || kind > 2 || kind == m_nValueKind)
        return;
    m_nValueKind = kind;
    RecalcRange();
}

// Valid text clears only an error raised by the same edit: a bad minimum stays flagged while a
// good maximum is typed.
void CXYCurvesDlg::OnEditChange(int id)
{
    const CFloatEdit& edit = id == IDC_XY_MAXIMUM ? m_editMax : m_editMin;
    if (edit.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
    } else if (m_bInvalid && m_nInvalidId == id) {
        m_bInvalid = 0;
    }
}

void CXYCurvesDlg::Apply()
{
    m_plot.m_groups = m_groups;
    // Clears just the two style bits before setting them again, so the other axes flags survive.
    m_plot.m_nAxesFlags = (m_plot.m_nAxesFlags & ~(XYPlotView::kDrawMarkers | kAxesGrid)) |
                          (m_bMarkers ? XYPlotView::kDrawMarkers : 0) | (m_bGridlines ? kAxesGrid : 0);
    m_plot.m_nCurrent = m_nGroup;
    if (m_family.HasValueKinds())
        m_plot.m_nValueKind = m_nValueKind;
    m_plot.UpdateAxisTitles();
    m_plot.InvalidateAll();
    if (CLegendWndXY* legend = m_plot.m_pLegend) {
        // Groups and current index are already stored in the plot here, so this test sees the new
        // choice.
        if (m_plot.Current().ShownCount() > 0) {
            legend->ExpandCurrentGroup();
            legend->viewport()->update();
        } else {
            m_plot.OnLegend(ID_POST_LEGEND);
        }
    }
}
