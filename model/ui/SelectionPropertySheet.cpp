/*
 * Shows the properties of the selected model items in a property sheet and collects the labels and
 * spacing chosen there. AddPages creates a page for each kind of item that is selected, plus a
 * summary; each page then fills its lists and text from the document and the statistics when it is
 * initialized. Spacing is common to the item pages: the sheet remembers the last active one in
 * m_pLastActive, and OnSetActive copies mode and value from it to the page being shown. Labels
 * stay separate for each page. After OK, TakeChoice gathers both into a CSelectionSheetChoice.
 */
#include "model/ui/SelectionPropertySheet.h"

#include <cmath>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

#include "foundation/NumberFormat.h"
#include "model/EdgeGeometry.h"
#include "platform/core/FullPath.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/DialogData.h"
#include "resources/ids/ModelDialogsIds.h"
#include "resources/ids/StringsFoundation.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemDocuments.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Refuses a text longer than a label name's 16 bytes of UTF-8.
class LabelBytesValidator : public QValidator {
public:
    explicit LabelBytesValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override
    {
        // Counts bytes, not characters: sixteen ASCII letters fit, but only eight accented letters
        // of two bytes each. Invalid makes the line edit reject the keystroke; text set by code is
        // not checked.
        return input.toUtf8().size() <= 16 ? Acceptable : Invalid;
    }
};

QComboBox* ComboOf(QWidget* w) { return qobject_cast<QComboBox*>(w); }

// Chooses between the template for one item and the one for several; the summary has a single
// template. FillStatics tests the same template id to know which controls exist.
int TemplateOf(int kind, bool several)
{
    switch (kind) {
    case SK_BLOCKS:
        return several ? IDD_SEL_BLOCKS : IDD_SEL_BLOCK;
    case SK_EDGES:
        return several ? IDD_SEL_EDGES : IDD_SEL_EDGE;
    case SK_VERTICES:
        return several ? IDD_SEL_VERTICES : IDD_SEL_VERTEX;
    default:
        return IDD_SEL_SUMMARY;
    }
}

std::string Int(int v) { return std::to_string(v); }

}  // namespace

// ---------------------------------------------------------------------------
// Combo boxes

void CLabelComboBox::PreSubclassWindow()
{
    // The combo is the validator's parent and deletes it. A combo that is not editable has no line
    // edit and needs no validator.
    if (QComboBox* combo = ComboOf(GetWidget()); combo && combo->lineEdit())
        combo->lineEdit()->setValidator(new LabelBytesValidator(combo));
}

bool CLabelComboBox::OnReflect(fw::Notify code)
{
    QComboBox* combo = ComboOf(GetWidget());
    if (!combo)
        return false;
    // A pick is read from the list entry and typing from the edit text, so m_text follows both. An
    // index of -1 gives an empty text.
    if (code == fw::Notify::ComboSelChange)
        m_text = combo->currentIndex() >= 0 ? combo->itemText(combo->currentIndex()).toStdString() : std::string();
    else if (code == fw::Notify::ComboEditChange)
        m_text = combo->currentText().toStdString();
    return false;
}

bool CSpacingComboBox::OnReflect(fw::Notify code)
{
    QComboBox* combo = ComboOf(GetWidget());
    if (combo && code == fw::Notify::ComboSelChange && combo->currentIndex() >= 0) {
        double v = 0.0;
        // A list entry that fails the check or is negative leaves the previous value in place.
        if (CheckSpacingText(combo->itemText(combo->currentIndex()).toStdString(), v) == 0 && v >= 0.0)
            m_fValue = static_cast<float>(v);
    }
    return false;
}

// ---------------------------------------------------------------------------
// The common page

CSelectionPage::CSelectionPage(CSelectionPropertySheet& sheet, int kind, int templateId)
    : CValidatingPage(templateId), m_nKind(kind), m_sheet(sheet)
{
    // The handlers are bound by control id, so this one set serves the block, edge and vertex
    // pages, whose label and spacing controls share their ids.
    OnNotifyRange(fw::Notify::ButtonClicked, IDC_SEL_AUTOMATIC, IDC_SEL_MANUAL, [this](int id) { OnModeClicked(id); });
    OnNotify(fw::Notify::ComboEditChange, IDC_SEL_SPACING, [this] { OnSpacingEditChange(); });
    OnNotify(fw::Notify::ComboKillFocus, IDC_SEL_SPACING, [this] { OnSpacingKillFocus(); });
    OnNotify(fw::Notify::ComboKillFocus, IDC_SEL_LABEL, [this] { OnLabelKillFocus(); });
    OnNotify(fw::Notify::ComboSetFocus, IDC_SEL_LABEL, [this] { OnButtonSetFocus(IDC_SEL_LABEL); });
}

CSelectionPage::~CSelectionPage() = default;

std::string CSelectionPage::Number(double v) const { return FormatNumber(v, -8, 4); }
std::string CSelectionPage::Unit() const { return LoadListItem(IDS_LENGTH_UNIT_NAMES, m_sheet.m_doc.m_nUnit); }

// Uses the control's own text as the format and puts the arguments, already text, in place of %s,
// %i and %d in order: "%s %s" with 2.5 and mm becomes "2.5 mm". The result overwrites the format,
// so a control can be filled only once.
void CSelectionPage::FormatDlgItemText(int id, const std::vector<std::string>& args)
{
    // Only the first 127 bytes of the control's text are used; anything after them is lost.
    const std::string format = GetDlgItemText(id).substr(0, 127);
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'i' || c == 'd') {
                // A placeholder without an argument vanishes, and surplus arguments are ignored.
                if (next < args.size())
                    out += args[next];
                ++next;
                ++i;
                continue;
            }
        }
        // Ordinary characters, a lone % at the end and unknown placeholders are copied unchanged.
        out += format[i];
    }
    SetDlgItemText(id, out);
}

void CSelectionPage::SetNodeCount(int id, int count)
{
    // Without a mesh the whole text is replaced, so the format in the control is not used.
    if (count == 0)
        SetDlgItemText(id, fw::LoadString(IDS_NO_MESH));
    else
        FormatDlgItemText(id, {Int(count)});
}

bool CSelectionPage::OnInitDialog()
{
    CValidatingPage::OnInitDialog();
    CModelDoc& doc = m_sheet.m_doc;
    // Label usage is brought up to date before the choices are gathered from the document. The
    // names in m_sheet.m_names come from AddPages, which must have run by then.
    doc.UpdateLabelUsage();
    const std::string none = fw::LoadString(IDS_LABEL_NONE);
    ResetContent(IDC_SEL_LABEL);
    for (const std::string& name : SelectionLabelChoices(doc, m_nKind, m_sheet.m_names[m_nKind]))
        AddString(IDC_SEL_LABEL, name);
    // Inserted after the names so that it ends up at index 0, which the code below and
    // OnLabelKillFocus take for the entry without a label.
    InsertString(IDC_SEL_LABEL, 0, none);
    ResetContent(IDC_SEL_SPACING);
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        if (!(v->nFlags & VF_USERSPACING))
            continue;
        // Spacings are compared as formatted text, so two values that differ only beyond the shown
        // digits make one entry.
        const std::string text = FormatNumber(v->fSpacing, -8, 4);
        bool present = false;
        for (int i = 0; i < GetCount(IDC_SEL_SPACING) && !present; ++i)
            present = GetItemText(IDC_SEL_SPACING, i) == text;
        if (!present)
            AddString(IDC_SEL_SPACING, text);
    }
    // Ordered as the SK_ kinds, because m_nKind is the index. The summary page has no entry here
    // and overrides this method.
    const int labels[3] = {m_sheet.m_stats.blockLabel, m_sheet.m_stats.edgeLabel, m_sheet.m_stats.vertexLabel};
    const int label = labels[m_nKind];
    // -1 selects the entry without a label and 0 or more is a label of the document. Other
    // negative values, such as the -2 tested in OnLabelKillFocus, start with an empty field.
    if (label == -1) {
        SetCurSel(IDC_SEL_LABEL, 0);
    } else if (label >= 0) {
        const std::string name = ModelLabelName(doc, label);
        // Starts at 1 to pass over the entry without a label.
        for (int i = 1; i < GetCount(IDC_SEL_LABEL); ++i)
            if (GetItemText(IDC_SEL_LABEL, i) == name)
                SetCurSel(IDC_SEL_LABEL, i);
    } else {
        SetCurSel(IDC_SEL_LABEL, -1);
        SetDlgItemText(IDC_SEL_LABEL, "");
    }
    // Set explicitly, so that TakeChoice returns the starting label when the user never touches
    // the field.
    m_label.m_text = StartLabelText(doc, label, none);
    m_nSpacingMode = m_sheet.m_stats.spacingMode;
    m_spacing.m_fValue = static_cast<float>(m_sheet.m_stats.spacing);
    SetDlgItemText(IDC_SEL_SPACING, FormatSpacing(m_sheet.m_stats.spacing));
    FillStatics();
    UpdateData(false);
    // Records the mode the controls show, so that OnModeClicked can tell a real change from a
    // click on the button already set.
    m_nShownMode = m_nSpacingMode;
    RefreshSpacing();
    return true;
}

void CSelectionPage::DoDataExchange(fw::DataExchange& dx)
{
    fw::DdxControl(dx, IDC_SEL_LABEL, m_label);
    fw::DdxControl(dx, IDC_SEL_SPACING, m_spacing);
    // Mode 0 is automatic and 1 is manual, by the order of the buttons.
    fw::DdxRadio(dx, IDC_SEL_AUTOMATIC, m_nSpacingMode);
}

void CSelectionPage::RefreshSpacing()
{
    if (m_nSpacingMode == 0) {
        // The statistics hold an automatic spacing only if the selection started in that mode;
        // otherwise the value becomes -1, which no accepted list entry can give. A manual value
        // entered before is dropped either way.
        m_spacing.m_fValue =
            m_sheet.m_stats.spacingMode == 0 ? static_cast<float>(m_sheet.m_stats.spacing) : -1.0f;
        SetDlgItemText(IDC_SEL_SPACING, FormatSpacing(m_spacing.m_fValue));
    } else if (m_nSpacingMode == 1) {
        const int sel = GetCurSel(IDC_SEL_SPACING);
        if (sel >= 0)
            SetCurSel(IDC_SEL_SPACING, sel);
        // Written after the entry is selected, since selecting puts the entry's own text into the
        // edit.
        SetDlgItemText(IDC_SEL_SPACING, FormatSpacing(m_spacing.m_fValue));
    } else {
        // Neither mode is set, so the field keeps its text and state until the user picks one.
        return;
    }
    // Enabled before it gets the focus, as a disabled control cannot take it.
    EnableDlgItem(IDC_SEL_SPACING, m_nSpacingMode == 1);
    if (m_nSpacingMode == 1)
        GotoDlgCtrl(GetDlgItem(IDC_SEL_SPACING));
}

bool CSelectionPage::OnSetActive()
{
    CSelectionPage* last = m_sheet.m_pLastActive;
    // The summary page never registers itself as last active, so going from blocks to the summary
    // and on to edges still carries over the spacing of the blocks page.
    if (last && last != this) {
        m_nSpacingMode = last->m_nSpacingMode;
        m_spacing.m_fValue = last->m_spacing.m_fValue;
        if (last->IsPageCreated() && IsPageCreated()) {
            // The index means the same entry on both pages, because each fills its list from the
            // same vertices in the same way. The text follows, as the value may have been typed
            // and not picked.
            SetCurSel(IDC_SEL_SPACING, last->GetCurSel(IDC_SEL_SPACING));
            SetDlgItemText(IDC_SEL_SPACING, FormatSpacing(m_spacing.m_fValue));
        }
    }
    m_sheet.m_pLastActive = this;
    if (IsPageCreated()) {
        UpdateData(false);
        m_nShownMode = m_nSpacingMode;
        RefreshSpacing();
    }
    return CValidatingPage::OnSetActive();
}

// Returns the user to the invalid field with its text selected. While m_bWarned is set, further
// calls move the focus but show no second message.
void CSelectionPage::ReportInvalid()
{
    QWidget* field = GetDlgItem(m_nInvalidId);
    GotoDlgCtrl(field);
    if (QComboBox* combo = ComboOf(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    if (!m_bWarned)
        fw::ShowMessage(m_strInvalid, fw::MbOk | fw::MbIconWarning);
    m_bWarned = 1;
}

void CSelectionPage::OnModeClicked(int)
{
    if (m_bInvalid) {
        // A bad spacing does not hold up a change of mode, since RefreshSpacing then rewrites the
        // field. For another field the error is reported and the buttons go back to the mode still
        // stored in m_nSpacingMode.
        if (m_nInvalidId == IDC_SEL_SPACING) {
            m_bInvalid = 0;
        } else {
            ReportInvalid();
            UpdateData(false);
            return;
        }
    }
    UpdateData(true);
    // Clicking the button already set does nothing, so a spacing being typed is not overwritten.
    if (m_nSpacingMode != m_nShownMode) {
        m_nShownMode = m_nSpacingMode;
        RefreshSpacing();
    }
}

void CSelectionPage::OnSpacingEditChange()
{
    double v = 0.0;
    // The result is 0 for a good text, else the id of the warning to show. While the text is bad,
    // m_fValue keeps the last good value.
    const int warning = CheckSpacingText(GetDlgItemText(IDC_SEL_SPACING), v);
    if (warning != 0) {
        m_bInvalid = 1;
        m_nInvalidId = IDC_SEL_SPACING;
        m_strInvalid = fw::LoadString(warning);
        return;
    }
    if (m_bInvalid && m_nInvalidId == IDC_SEL_SPACING)
        m_bInvalid = 0;
    m_spacing.m_fValue = static_cast<float>(v);
}

void CSelectionPage::OnSpacingKillFocus()
{
    // The base looks at the field first; if the text is still invalid, its value must not be
    // interpreted.
    OnEditKillFocus(IDC_SEL_SPACING);
    if (m_bInvalid && m_nInvalidId == IDC_SEL_SPACING)
        return;
    // A spacing of 0 means automatic. If the selection started as manual and 0 is entered, the
    // mode becomes 0, the radio buttons follow, and RefreshSpacing sets the value to -1 and
    // disables the field.
    if (m_spacing.m_fValue == 0.0f && m_nSpacingMode != 0) {
        m_nSpacingMode = 0;
        m_nShownMode = 0;
        UpdateData(false);
        RefreshSpacing();
    }
}

void CSelectionPage::OnLabelKillFocus()
{
    const int labels[3] = {m_sheet.m_stats.blockLabel, m_sheet.m_stats.edgeLabel, m_sheet.m_stats.vertexLabel};
    // An emptied field falls back to the entry without a label. If the page started with -2, empty
    // is its starting state and is left alone, so TakeChoice passes on the empty text.
    if (GetDlgItemText(IDC_SEL_LABEL).empty() && labels[m_nKind] != -2) {
        SetCurSel(IDC_SEL_LABEL, 0);
        m_label.m_text = GetItemText(IDC_SEL_LABEL, 0);
    }
}

// ---------------------------------------------------------------------------
// The pages

CSelBlocksPage::CSelBlocksPage(CSelectionPropertySheet& sheet, bool several)
    : CSelectionPage(sheet, SK_BLOCKS, TemplateOf(SK_BLOCKS, several))
{
}

void CSelBlocksPage::FillStatics()
{
    const CSelectionStats& s = m_sheet.m_stats;
    const std::string unit = Unit();
    // Entry 1 of the statistics describes the selection and entry 0 the model as a whole, which
    // the summary page shows too. The template for several blocks has room for both.
    if (GetTemplateId() == IDD_SEL_BLOCK) {
        SetNodeCount(1072, s.blocks[1].meshNodes);
        FormatDlgItemText(1044, {FormatNumber(s.blocks[1].area, -9, 4), unit, "{+2}"});
        return;
    }
    FormatDlgItemText(1072, {Int(s.blocks[0].regions)});
    FormatDlgItemText(1031, {Int(s.blocks[0].labelled)});
    FormatDlgItemText(1080, {Int(s.blocks[0].meshed)});
    SetNodeCount(1083, s.blocks[0].meshNodes);
    FormatDlgItemText(1073, {FormatNumber(s.blocks[0].area, -9, 4), unit, "{+2}"});
    FormatDlgItemText(1040, {Int(s.blocks[1].regions)});
    FormatDlgItemText(1033, {Int(s.blocks[1].labelled)});
    SetNodeCount(1179, s.blocks[1].meshNodes);
    FormatDlgItemText(1045, {FormatNumber(s.blocks[1].area, -9, 4), unit, "{+2}"});
}

CSelEdgesPage::CSelEdgesPage(CSelectionPropertySheet& sheet, bool several)
    : CSelectionPage(sheet, SK_EDGES, TemplateOf(SK_EDGES, several))
{
}

void CSelEdgesPage::FillStatics()
{
    const CSelectionStats& s = m_sheet.m_stats;
    if (GetTemplateId() == IDD_SEL_EDGES) {
        FormatDlgItemText(1030, {Int(s.edges[0].edges)});
        FormatDlgItemText(1031, {Int(s.edges[0].labelled)});
        FormatDlgItemText(1035, {Int(s.edges[1].edges)});
        FormatDlgItemText(1033, {Int(s.edges[1].labelled)});
        return;
    }
    const CModelEdge* selected = nullptr;
    CItemPoolCursor cur;
    // Takes the first selected edge whose start vertex is not marked VF_AUX; if there is none, the
    // controls keep their template text.
    for (void* p = cur.First(m_sheet.m_doc.m_edges); p && !selected; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        if ((e->nFlags & EF_SELECTED) && !(StartVertex(e)->nFlags & VF_AUX))
            selected = e;
    }
    if (!selected)
        return;
    CModelEdge drawn;
    // All figures below come from this local copy, so end points, radius and centre belong to the
    // edge as it is drawn.
    GetDrawnEdge(selected, &drawn);
    const CModelVertex* a = StartVertex(&drawn);
    const CModelVertex* b = EndVertex(&drawn);
    const std::string unit = Unit();
    FormatDlgItemText(1053, {Number(a->x), unit});
    FormatDlgItemText(1157, {Number(a->y), unit});
    FormatDlgItemText(1158, {Number(b->x), unit});
    FormatDlgItemText(1159, {Number(b->y), unit});
    const bool arc = IsArc(&drawn);
    // The template holds the controls for a straight edge and for an arc together; exactly one of
    // the two groups is shown.
    for (int id : {1067, 1047, 1049, 1048, 1050})
        ShowDlgItem(id, !arc);
    for (int id : {1068, 1051, 1056, 1069, 1160, 1161})
        ShowDlgItem(id, arc);
    if (arc) {
        FormatDlgItemText(1056, {Number(drawn.fRadius), unit});
        FormatDlgItemText(1160, {Number(drawn.cx), unit});
        FormatDlgItemText(1161, {Number(drawn.cy), unit});
    } else {
        // Length and direction run from start to end: (1, 1) to (4, 5) gives 5 and 53.13 degrees,
        // and the reversed edge gives -126.87. Coinciding ends give 0 for both.
        const double dx = double(b->x) - a->x, dy = double(b->y) - a->y;
        const bool same = dx == 0.0 && dy == 0.0;
        FormatDlgItemText(1049, {Number(same ? 0.0 : std::hypot(dx, dy)), unit});
        FormatDlgItemText(1050, {Number(same ? 0.0 : std::atan2(dy, dx) * kDegreesPerRadian)});
    }
}

CSelVerticesPage::CSelVerticesPage(CSelectionPropertySheet& sheet, bool several)
    : CSelectionPage(sheet, SK_VERTICES, TemplateOf(SK_VERTICES, several))
{
}

void CSelVerticesPage::FillStatics()
{
    const CSelectionStats& s = m_sheet.m_stats;
    if (GetTemplateId() == IDD_SEL_VERTICES) {
        FormatDlgItemText(1030, {Int(s.vertices[0].vertices)});
        FormatDlgItemText(1031, {Int(s.vertices[0].labelled)});
        FormatDlgItemText(1036, {Int(s.vertices[0].isolated)});
        FormatDlgItemText(1032, {Int(s.vertices[0].withSpacing)});
        FormatDlgItemText(1035, {Int(s.vertices[1].vertices)});
        FormatDlgItemText(1033, {Int(s.vertices[1].labelled)});
        FormatDlgItemText(1040, {Int(s.vertices[1].isolated)});
        FormatDlgItemText(1034, {Int(s.vertices[1].withSpacing)});
        return;
    }
    const CModelVertex* selected = nullptr;
    CItemPoolCursor cur;
    // This template is used for a single selected vertex, so the search stops at the first one
    // found.
    for (void* p = cur.First(m_sheet.m_doc.m_vertices); p && !selected; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        if (v->nFlags & VF_SELECTED)
            selected = v;
    }
    if (!selected)
        return;
    const std::string unit = Unit();
    const double x = selected->x, y = selected->y;
    // Tested apart because atan2 looks at the sign of zero: with x stored as -0 the origin would
    // read 180 degrees. Elsewhere (0, 2) gives distance 2 and angle 90.
    const bool origin = x == 0.0 && y == 0.0;
    FormatDlgItemText(1076, {Number(x), unit});
    FormatDlgItemText(1077, {Number(y), unit});
    FormatDlgItemText(1080, {Number(origin ? 0.0 : std::hypot(x, y)), unit});
    FormatDlgItemText(1081, {Number(origin ? 0.0 : std::atan2(y, x) * kDegreesPerRadian)});
}

CSelSummaryPage::CSelSummaryPage(CSelectionPropertySheet& sheet)
    : CSelectionPage(sheet, SK_SUMMARY, IDD_SEL_SUMMARY)
{
}

bool CSelSummaryPage::OnInitDialog()
{
    // Goes past CSelectionPage to its base, because the label and spacing setup there handles only
    // the three item kinds.
    CValidatingPage::OnInitDialog();
    FillStatics();
    return true;
}

// Leaves m_pLastActive alone, so the spacing of the item page shown before is kept for the next
// page and for TakeChoice.
bool CSelSummaryPage::OnSetActive() { return CValidatingPage::OnSetActive(); }

void CSelSummaryPage::DoDataExchange(fw::DataExchange&) {}

void CSelSummaryPage::FillStatics()
{
    const CSelectionStats& s = m_sheet.m_stats;
    FormatDlgItemText(1039, {Int(s.blocks[0].regions)});
    FormatDlgItemText(1038, {Int(s.blocks[0].labelled)});
    FormatDlgItemText(1041, {Int(s.blocks[0].meshed)});
    SetNodeCount(1040, s.blocks[0].meshNodes);
    FormatDlgItemText(1074, {Int(s.edges[0].edges)});
    FormatDlgItemText(1075, {Int(s.edges[0].labelled)});
    FormatDlgItemText(1043, {Int(s.vertices[0].vertices)});
    FormatDlgItemText(1044, {Int(s.vertices[0].labelled)});
    FormatDlgItemText(1046, {Int(s.vertices[0].withSpacing)});
    FormatDlgItemText(1045, {Int(s.vertices[0].isolated)});
    const CRect2f r = m_sheet.m_doc.GetExtents();
    const std::string unit = Unit();
    FormatDlgItemText(1054, {Number(r.x0), unit});
    FormatDlgItemText(1055, {Number(r.x1), unit});
    FormatDlgItemText(1052, {Number(r.y1), unit});
    FormatDlgItemText(1053, {Number(r.y0), unit});
}

// ---------------------------------------------------------------------------
// The sheet

CSelectionPropertySheet::CSelectionPropertySheet(CModelDoc& doc, const CSelectionStats& stats, QWidget* parent)
    : fw::PropertySheet(fw::LoadString(IDS_SELECTION_PROPERTIES), parent), m_doc(doc), m_stats(stats)
{
    // The choices are read only once the sheet has closed with OK, so there is nothing for Apply
    // to do.
    ShowApplyButton(false);
}

CSelectionPropertySheet::~CSelectionPropertySheet() = default;

void CSelectionPropertySheet::AddPages()
{
    // A second call must not add the pages again.
    if (!m_pages.empty())
        return;
    const std::string& path = m_doc.GetPathName();
    for (const CProblemDoc* problem : GetOpenProblems()) {
        // Only open problems that use this very model file contribute label names. They are sorted
        // by kind into m_names, from which the pages later build their label lists.
        if (!fw::IsSameFile(problem->m_szModelPath, path))
            continue;
        for (int index : {1, 2})
            CollectLabelNames(*problem, index, {&m_names[0], &m_names[1], &m_names[2]});
    }
    // A kind gets a page if at least one item is selected, and the template for several from two
    // on. The summary is always added, so the sheet is never empty.
    if (m_doc.m_nSelBlocks > 0)
        m_pages.push_back(std::make_unique<CSelBlocksPage>(*this, m_doc.m_nSelBlocks > 1));
    if (m_doc.m_nSelEdges > 0)
        m_pages.push_back(std::make_unique<CSelEdgesPage>(*this, m_doc.m_nSelEdges > 1));
    if (m_doc.m_nSelVertices > 0)
        m_pages.push_back(std::make_unique<CSelVerticesPage>(*this, m_doc.m_nSelVertices > 1));
    m_pages.push_back(std::make_unique<CSelSummaryPage>(*this));
    // The sheet gets plain pointers; m_pages keeps ownership, so the pages live as long as this
    // object.
    for (auto& page : m_pages)
        AddPage(page.get());
}

int CSelectionPropertySheet::DoModal()
{
    AddPages();
    return fw::PropertySheet::DoModal();
}

void CSelectionPropertySheet::TakeChoice(CSelectionSheetChoice& choice) const
{
    // If no item page was ever active, the caller's spacing fields stay untouched.
    if (m_pLastActive && m_pLastActive->m_nKind != SK_SUMMARY) {
        choice.spacingMode = m_pLastActive->m_nSpacingMode;
        choice.spacing = m_pLastActive->m_spacing.m_fValue;
    }
    for (const auto& page : m_pages) {
        // A page that was never created holds no starting label, so its kind is not marked in
        // hasPage and an unseen page cannot pass for a choice of empty label.
        if (page->m_nKind == SK_SUMMARY || !page->IsPageCreated())
            continue;
        choice.hasPage[page->m_nKind] = true;
        choice.labels[page->m_nKind] = page->m_label.m_text;
    }
}

void InstallSelectionSheet()
{
    // On any answer but OK the runner returns false and choice is left as it came.
    SetSelectionSheetRunner([](CModelDoc& doc, const CSelectionStats& stats, CSelectionSheetChoice& choice) {
        CSelectionPropertySheet sheet(doc, stats, QApplication::activeWindow());
        if (sheet.DoModal() != fw::IdOk)
            return false;
        sheet.TakeChoice(choice);
        return true;
    });
}
