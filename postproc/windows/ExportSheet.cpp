/*
 * Runs the two-page wizard that collects the settings of a field export, and installs it as
 * ShowDoc's export wizard. Each page works on its own copies of the settings, and TakeSettings
 * writes them back only after Finish, so a cancelled wizard leaves the caller's settings
 * unchanged. The pages check their input in OnKillActive: the first looks at the chosen quantities
 * and the grid, the second at the target file. On the file page, m_nLoading marks changes made by
 * the code itself, and m_bChecked remembers that the current path has been approved.
 */
#include "postproc/windows/ExportSheet.h"

#include <QApplication>

#include <algorithm>

#include "foundation/FilePaths.h"
#include "foundation/NumberFormat.h"
#include "foundation/ui/ControlGroup.h"
#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/DialogData.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/TableView.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/ids/ExportIds.h"
#include "resources/ids/StringsShell.h"

namespace {

// The float fields of the Quantities page, in the order of the page's floats.
constexpr std::array<int, 6> kFieldIds = {IDC_EXPORT_LEFT,  IDC_EXPORT_BOTTOM, IDC_EXPORT_RIGHT,
                                          IDC_EXPORT_TOP,   IDC_EXPORT_STEP_X, IDC_EXPORT_STEP_Y};

// The notation combo's lines.
constexpr char kLetters[] = {'e', 'g', 'f'};

// Line `line` of the type string (0 text, 1 binary): its filter "Text File
// (*.txt)" and its extension ".txt".
std::string TypeFilter(int line)
{
    // A line without '|' is returned whole, because substr accepts npos as its length.
    const std::string text = LoadListItem(IDS_EXPORT_EXTENSIONS, line);
    return text.substr(0, text.find('|'));
}

std::string TypeExtension(int line)
{
    const std::string text = LoadListItem(IDS_EXPORT_EXTENSIONS, line);
    // Takes the first dot and three characters after it, so "Text File (*.txt)" gives ".txt". The
    // resource must therefore use three-letter extensions and have no earlier dot.
    const std::size_t dot = text.find('.');
    return dot == std::string::npos ? std::string() : text.substr(dot, 4);
}

// A whole decimal number, or `fallback` for any other text.
int ParseCount(const std::string& text, int fallback)
{
    int value = 0;
    // Four digits at most keep the value at 9999 or below, so the sum cannot overflow.
    if (text.empty() || text.size() > 4)
        return fallback;
    for (char c : text) {
        if (c < '0' || c > '9')
            return fallback;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

void SetExportWizardButtons(fw::PropertyPage& page)
{
    fw::PropertySheet* sheet = page.GetSheet();
    if (!sheet || !sheet->IsWizard())
        return;
    const int index = sheet->GetPageIndex(&page);
    // With two pages, the first gets Next only and the second gets Back and Finish.
    unsigned flags = index > 0 ? unsigned(fw::WizBack) : 0u;
    flags |= index + 1 < sheet->GetPageCount() ? unsigned(fw::WizNext) : unsigned(fw::WizFinish);
    sheet->SetWizardButtons(flags);
}

// --- Quantities ---------------------------------------------------------------------

CExportQuantitiesPage::CExportQuantitiesPage(const CExportSettings& s, const CExportWizardData& data)
    : CValidatingPage(IDD_EXPORT_QUANTITIES),
      m_bDimensions((s.m_nOptions & kExportDimensions) ? 1 : 0),
      m_nOutside((s.m_nOptions & kExportSkipOutside) ? 1 : 0),
      m_fArea(s.m_fArea),
      m_fStepX(static_cast<float>(s.m_dStepX)),
      m_fStepY(static_cast<float>(s.m_dStepY)),
      m_nMask(s.m_nMask),
      m_data(data)
{
    // The edits point into this page's own members. Their order must follow kFieldIds: left,
    // bottom, right, top, then the two steps.
    for (int k = 0; k < 4; ++k)
        m_edits[static_cast<std::size_t>(k)].m_pValue = &m_fArea[static_cast<std::size_t>(k)];
    m_edits[4].m_pValue = &m_fStepX;
    m_edits[5].m_pValue = &m_fStepY;
    for (int id : kFieldIds) {
        OnNotify(fw::Notify::EditChange, id, [this, id] { OnFieldChange(id); });
        AddFieldCheck(id, [this, id] {
            std::string message;
            EditOf(id).GetError(&message);
            return EditOf(id).GetError() ? message : std::string();
        });
    }
    OnNotify(fw::Notify::ButtonClicked, IDC_EXPORT_SELECT_ALL, [this] { CheckAll(true); });
    OnNotify(fw::Notify::ButtonClicked, IDC_EXPORT_CLEAR_ALL, [this] { CheckAll(false); });
}

CFloatEdit& CExportQuantitiesPage::EditOf(int id)
{
    // The id must be one of kFieldIds. An unknown one would give index 6, one past the last field.
    const auto at = std::find(kFieldIds.begin(), kFieldIds.end(), id);
    return m_edits[static_cast<std::size_t>(at - kFieldIds.begin())];
}

bool CExportQuantitiesPage::OnInitDialog()
{
    // Each edit is attached to its control before the base class sets up the page.
    for (std::size_t k = 0; k < kFieldIds.size(); ++k)
        m_edits[k].SubclassDlgItem(kFieldIds[k], *this);
    for (std::size_t q = 0; q < m_data.quantityTexts.size(); ++q) {
        const int line = AddString(IDC_EXPORT_LIST, m_data.quantityTexts[q]);
        // The line stores its quantity index, so TakeChecks does not depend on the order of lines
        // in the list.
        SetItemData(IDC_EXPORT_LIST, line, static_cast<std::intptr_t>(q));
        // Bits 0 to 30 are used, which keeps the shift clear of the sign bit of an int. Later
        // quantities appear unchecked.
        SetItemCheck(IDC_EXPORT_LIST, line, q < 31 && (m_nMask & (1 << q)) != 0);
    }
    const bool ok = CValidatingPage::OnInitDialog();
    SetDlgItemText(IDC_EXPORT_NODE_COUNT, NodeCountText());
    return ok;
}

bool CExportQuantitiesPage::OnSetActive()
{
    const bool ok = CValidatingPage::OnSetActive();
    SetExportWizardButtons(*this);
    return ok;
}

void CExportQuantitiesPage::DoDataExchange(fw::DataExchange& dx)
{
    // Only these two controls go through the exchange. The numbers are held by the float edits,
    // and the list's checks are read by TakeChecks.
    fw::DdxCheck(dx, IDC_EXPORT_DIMENSIONS, m_bDimensions);
    fw::DdxRadio(dx, IDC_EXPORT_ZEROS, m_nOutside);
}

std::string CExportQuantitiesPage::NodeCountText() const
{
    const CExportGrid grid = ExportGridSize(m_fArea, m_fStepX, m_fStepY);
    return fw::FormatIdPrintf(IDS_EXPORT_NODE_COUNT, grid.nx, grid.ny, grid.Nodes());
}

void CExportQuantitiesPage::OnFieldChange(int id)
{
    // While the text is in error, the node count on the page keeps its last valid figure.
    if (EditOf(id).GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
        return;
    }
    if (m_bInvalid && m_nInvalidId == id)
        m_bInvalid = 0;
    SetDlgItemText(IDC_EXPORT_NODE_COUNT, NodeCountText());
}

void CExportQuantitiesPage::CheckAll(bool check)
{
    const int n = GetCount(IDC_EXPORT_LIST);
    for (int line = 0; line < n; ++line)
        SetItemCheck(IDC_EXPORT_LIST, line, check);
}

void CExportQuantitiesPage::TakeChecks()
{
    const int n = GetCount(IDC_EXPORT_LIST);
    for (int line = 0; line < n; ++line) {
        const auto q = GetItemData(IDC_EXPORT_LIST, line);
        if (q < 0 || q >= 31)
            continue;
        // Only bits that have a line in the list change: a mask of 5 with quantity 0 unchecked and
        // quantity 2 still checked becomes 4.
        if (GetItemCheck(IDC_EXPORT_LIST, line))
            m_nMask |= 1 << q;
        else
            m_nMask &= ~(1 << q);
    }
}

bool CExportQuantitiesPage::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    // The mask must be taken from the list before the test for an empty selection, since clicking
    // a check box does not update it.
    TakeChecks();
    if (m_nMask == 0) {
        fw::ShowMessageId(IDS_EXPORT_NO_QUANTITY, fw::MbOk | fw::MbIconWarning);
        return false;
    }
    // Steps not above 0 would never end the grid, and a grid of billions of
    // nodes would fill the disk: both are refused here, before the file.
    const CExportGrid grid = ExportGridSize(m_fArea, m_fStepX, m_fStepY);
    // The grid tests are skipped while a field is invalid, because its number does not match the
    // text on the page. Control then goes on to the base class's OnKillActive.
    if (!m_bInvalid && grid.status == CExportGrid::BadStep) {
        fw::ShowMessageId(IDS_EXPORT_BAD_STEP, fw::MbOk | fw::MbIconWarning);
        return false;
    }
    if (!m_bInvalid && grid.status == CExportGrid::TooLarge) {
        fw::ShowMessageId(IDS_EXPORT_TOO_MANY_NODES,
                          {std::to_string(grid.Nodes()), std::to_string(kMaxExportNodes)},
                          fw::MbOk | fw::MbIconWarning);
        return false;
    }
    if (!m_bInvalid) {
        // ExportRegionHasNodes may adjust the area it is given. The copy shows whether it did, and
        // the four edits are then rewritten even if the page goes on to refuse the region.
        const std::array<float, 4> before = m_fArea;
        const bool hasNodes = ExportRegionHasNodes(m_fArea, m_fStepX, m_fStepY, m_data.extent);
        if (m_fArea != before)
            for (std::size_t k = 0; k < 4; ++k)
                m_edits[k].UpdateText();
        if (!hasNodes) {
            fw::ShowMessageId(IDS_EXPORT_NO_NODES, fw::MbOk | fw::MbIconWarning);
            return false;
        }
    }
    return CValidatingPage::OnKillActive();
}

// --- File Settings -------------------------------------------------------------------

CExportFilePage::CExportFilePage(const CExportSettings& s)
    : CValidatingPage(IDD_EXPORT_FILE),
      m_nListIndex(s.m_nListIndex),
      m_nType((s.m_nOptions & kExportBinary) ? 1 : 0),
      m_bJoin((s.m_nOptions & kExportTitleJoined) ? 1 : 0),
      m_bVerbal((s.m_nOptions & kExportTitleName) ? 1 : 0),
      m_bNotationCheck((s.m_nOptions & kExportTitleSymbol) ? 1 : 0),
      m_bUnit((s.m_nOptions & kExportTitleUnit) ? 1 : 0),
      m_nOrder((s.m_nOptions & kExportColumnByColumn) ? 1 : 0),
      m_nDigits(s.m_nDigits),
      m_nWidth(s.m_nWidth)
{
    const auto letter = std::find(std::begin(kLetters), std::end(kLetters), s.m_cFormat);
    m_nNotation = letter == std::end(kLetters) ? 1 : static_cast<int>(letter - std::begin(kLetters));
    const std::size_t slash = s.m_strPath.find_last_of('/');
    if (slash == std::string::npos) {
        m_strName = s.m_strPath;
    } else {
        // "/tmp/a.txt" splits into "/tmp" and "a.txt". For "/a.txt" the slash itself is kept as
        // the folder, so the root is not lost.
        m_strFolder = s.m_strPath.substr(0, slash == 0 ? 1 : slash);
        m_strName = s.m_strPath.substr(slash + 1);
    }
    OnNotify(fw::Notify::EditChange, IDC_EXPORT_NAME, [this] { OnNameChange(); });
    // A different folder means a different file, so the earlier approval is withdrawn, unless the
    // page is only filling the field itself.
    OnNotify(fw::Notify::EditChange, IDC_EXPORT_FOLDER, [this] {
        if (m_nLoading == 0)
            m_bChecked = 0;
    });
    OnNotify(fw::Notify::ButtonClicked, IDC_EXPORT_BROWSE, [this] { OnBrowse(); });
}

bool CExportFilePage::OnInitDialog()
{
    const bool ok = CValidatingPage::OnInitDialog();
    SetCurSel(IDC_EXPORT_NOTATION, m_nNotation);
    // The combos' lines are the numbers themselves ("10" to "25", "3" to "8").
    auto select = [this](int id, int value) {
        // A value that is not among the lines leaves the combo without a selection. The number
        // itself is kept, and it survives until the user picks a line.
        int found = -1;
        for (int i = 0; i < GetCount(id); ++i)
            if (GetItemText(id, i) == std::to_string(value))
                found = i;
        SetCurSel(id, found);
        return found;
    };
    // The indexes are remembered so that DoDataExchange can tell a new choice from an untouched
    // combo.
    m_nWidthIndex = select(IDC_EXPORT_WIDTH, m_nWidth);
    m_nDigitsIndex = select(IDC_EXPORT_DIGITS, m_nDigits);
    return ok;
}

bool CExportFilePage::OnSetActive()
{
    const bool ok = CValidatingPage::OnSetActive();
    UpdateButtons();
    return ok;
}

void CExportFilePage::DoDataExchange(fw::DataExchange& dx)
{
    const bool loading = !dx.IsSaving();
    // The type and both indexes are noted before the exchange overwrites them, since the steps
    // below act on differences.
    const int type = m_nType;
    const int digitsIndex = m_nDigitsIndex, widthIndex = m_nWidthIndex;
    // A counter and not a flag, because ApplyType raises it again inside this call and must not
    // end the outer guard.
    if (loading)
        ++m_nLoading;
    fw::DdxListIndex(dx, IDC_EXPORT_LIST, m_nListIndex);
    fw::DdxRadio(dx, IDC_EXPORT_TEXT, m_nType);
    fw::DdxComboIndex(dx, IDC_EXPORT_NOTATION, m_nNotation);
    fw::DdxCheck(dx, IDC_EXPORT_TITLE_JOINED, m_bJoin);
    fw::DdxCheck(dx, IDC_EXPORT_TITLE_NAME, m_bVerbal);
    fw::DdxCheck(dx, IDC_EXPORT_TITLE_SYMBOL, m_bNotationCheck);
    fw::DdxRadio(dx, IDC_EXPORT_ROWS, m_nOrder);
    fw::DdxCheck(dx, IDC_EXPORT_TITLE_UNIT, m_bUnit);
    // No length limit: a name or folder the system cannot take is refused
    // with the system's reason when the file is checked, never cut.
    fw::DdxText(dx, IDC_EXPORT_NAME, m_strName);
    fw::DdxText(dx, IDC_EXPORT_FOLDER, m_strFolder);
    fw::DdxComboIndex(dx, IDC_EXPORT_DIGITS, m_nDigitsIndex);
    fw::DdxComboIndex(dx, IDC_EXPORT_WIDTH, m_nWidthIndex);
    // The type-dependent controls are rebuilt when loading, when the type has changed, or when no
    // type has been shown yet. Other saves leave the list alone.
    if (loading || m_nType != type || m_nShownType < 0)
        ApplyType();
    if (!loading) {
        // The values come from the combos' own lines only.
        if (m_nDigitsIndex != digitsIndex && m_nDigitsIndex >= 0) {
            // Text that is not a number falls back to the current digits, and a number outside the
            // allowed range is ignored, so m_nDigits keeps its old value in both cases.
            const int digits = ParseCount(GetItemText(IDC_EXPORT_DIGITS, m_nDigitsIndex), m_nDigits);
            if (digits >= kExportMinDigits && digits <= kExportMaxDigits)
                m_nDigits = digits;
        }
        if (m_nWidthIndex != widthIndex && m_nWidthIndex >= 0) {
            const int width = ParseCount(GetItemText(IDC_EXPORT_WIDTH, m_nWidthIndex), m_nWidth);
            if (width >= kExportMinWidth && width <= kExportMaxWidth)
                m_nWidth = width;
        }
    }
    if (loading) {
        --m_nLoading;
        UpdateButtons();
    }
}

void CExportFilePage::ApplyType()
{
    m_nShownType = m_nType;
    ++m_nLoading;
    // The title and format controls follow the "File Type" group.
    CControlGroup(*this, IDC_EXPORT_TYPE_GROUP, 0, IDC_EXPORT_NOTATION).Enable(m_nType == 0);
    // One list box serves both types, showing separators for text and precisions for binary.
    // m_nListIndex therefore means one or the other depending on m_nType.
    const std::string lines = fw::LoadString(m_nType == 0 ? IDS_EXPORT_SEPARATORS : IDS_EXPORT_PRECISIONS);
    ResetContent(IDC_EXPORT_LIST);
    for (int i = 0;; ++i) {
        // The first empty item ends the list, so the number of lines comes from the string
        // resource.
        const std::string line = GetListItem(lines, i);
        if (line.empty())
            break;
        AddString(IDC_EXPORT_LIST, line);
    }
    // The other type's list may be shorter: index 5 in a list of two lines becomes 1. An empty
    // list gives 0.
    m_nListIndex = std::clamp(m_nListIndex, 0, std::max(GetCount(IDC_EXPORT_LIST) - 1, 0));
    SetCurSel(IDC_EXPORT_LIST, m_nListIndex);
    // An empty name stays empty (it keeps Finish disabled).
    if (!m_strName.empty()) {
        // The name follows the file type, so an extension typed by hand is replaced as soon as the
        // type is applied.
        m_strName = ReplaceExtension(m_strName, TypeExtension(m_nType));
        SetDlgItemText(IDC_EXPORT_NAME, m_strName);
    }
    --m_nLoading;
}

void CExportFilePage::UpdateButtons()
{
    fw::PropertySheet* sheet = GetSheet();
    // Outside a wizard there are no such buttons to set.
    if (!sheet || !sheet->IsWizard())
        return;
    if (m_strName.empty())
        sheet->SetWizardButtons(fw::WizDisabledFinish);
    else
        SetExportWizardButtons(*this);
}

void CExportFilePage::OnNameChange()
{
    // ApplyType writes the name field itself. Without this test that write would start another
    // exchange in the middle of the current one.
    if (m_nLoading > 0)
        return;
    // The new name has to reach m_strName first, since UpdateButtons disables Finish when it is
    // empty.
    UpdateData(true);
    UpdateButtons();
    m_bChecked = 0;
}

void CExportFilePage::OnBrowse()
{
    if (!UpdateData(true))
        return;
    std::string path = PathName();
    if (!fw::GetUi().PromptFileName(path, false, fw::LoadString(IDS_EXPORT_SAVE_TITLE), TypeFilter(m_nType),
                                    TypeExtension(m_nType)))
        return;
    const CPathParts parts = SplitPath(path);
    std::string folder = parts.directory;
    // Trailing slashes are removed but a lone "/" stays: "/data/" becomes "/data", and the root
    // remains the root.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_strFolder = folder;
    m_strName = parts.name;
    // Loading raises m_nLoading, so the change notices for name and folder do not start a save
    // while the fields are being filled.
    UpdateData(false);  // puts the type's extension back
    // The file dialog has asked about replacing an existing file.
    m_bChecked = 1;
}

bool CExportFilePage::OnKillActive()
{
    if (!CValidatingPage::OnKillActive())
        return false;
    return ExportFileCheck();
}

bool CExportFilePage::ExportFileCheck()
{
    // Once a path is approved, leaving the page again does not repeat the question. Editing the
    // name or folder clears the mark.
    if (m_bChecked)
        return true;
    const std::string path = PathName();
    bool existed = false;
    // Returns 0 or an errno value, and reports through `existed` whether the file was already
    // there.
    const int error = ProbeExportFile(path, existed);
    if (error != 0) {
        fw::ReportError(fw::FileError::FromErrno(error, path));
        return false;
    }
    // Anything but Yes keeps the page open with the path unapproved, so the next attempt asks
    // again.
    if (existed &&
        fw::ShowMessageId(IDS_REPLACE_QUESTION, {path}, fw::MbYesNo | fw::MbIconWarning) != fw::AnswerYes)
        return false;
    m_bChecked = 1;
    return true;
}

// --- the sheet -----------------------------------------------------------------------

CExportSheet::CExportSheet(CExportSettings& settings, const CExportWizardData& data, QWidget* parent)
    : fw::PropertySheet(fw::LoadString(IDS_EXPORT_CAPTION), parent),
      m_pSettings(&settings),
      m_quantitiesPage(settings, data),
      m_filePage(settings)
{
    // The order in which the pages are added decides their buttons, as SetExportWizardButtons goes
    // by page index. The settings are held by pointer and must outlive the sheet's run.
    SetWizardMode();
    ShowApplyButton(false);
    AddPage(&m_quantitiesPage);
    AddPage(&m_filePage);
}

CExportSheet::~CExportSheet() = default;

bool CExportSheet::Run()
{
    // Every other way of closing the sheet returns here before anything is written to the
    // settings.
    if (DoModal() != fw::IdWizFinish)
        return false;
    TakeSettings();
    return true;
}

void CExportSheet::TakeSettings()
{
    CExportSettings& s = *m_pSettings;
    const CExportQuantitiesPage& q = m_quantitiesPage;
    const CExportFilePage& f = m_filePage;
    s.m_fArea = q.m_fArea;
    // The grid's origin is the left and bottom edge of the area, not a separate input.
    s.m_dOriginX = q.m_fArea[0];
    s.m_dOriginY = q.m_fArea[1];
    s.m_dStepX = q.m_fStepX;
    s.m_dStepY = q.m_fStepY;
    s.m_nMask = q.m_nMask;
    // The options are rebuilt from nothing, so a flag survives only if one of the pages carries
    // it. A new option needs a test in a page's constructor and a matching line here.
    int options = 0;
    if (f.m_nOrder == 1)
        options |= kExportColumnByColumn;
    if (q.m_nOutside == 1)
        options |= kExportSkipOutside;
    if (f.m_nType == 1)
        options |= kExportBinary;
    if (f.m_bNotationCheck)
        options |= kExportTitleSymbol;
    if (f.m_bVerbal)
        options |= kExportTitleName;
    if (f.m_bUnit)
        options |= kExportTitleUnit;
    if (f.m_bJoin)
        options |= kExportTitleJoined;
    if (q.m_bDimensions)
        options |= kExportDimensions;
    s.m_nOptions = options;
    s.m_nListIndex = f.m_nListIndex;
    s.m_nWidth = f.m_nWidth;
    s.m_nDigits = f.m_nDigits;
    s.m_cFormat = kLetters[std::clamp(f.m_nNotation, 0, 2)];
    s.m_strPath = f.PathName();
}
// --- installation ---------------------------------------------------------------------

int ExportValueKind(const ShowDoc& doc)
{
    // The fallback kind is 1, both here and when no suitable view is found below.
    if (!doc.Family().HasValueKinds())
        return 1;
    fw::Application* app = fw::GetApp();
    fw::MainFrame* main = app ? app->GetMainFrame() : nullptr;
    // The field view behind the active view: itself, or the picture that a
    // plot or a table belongs to.
    fw::View* active = main ? main->GetActiveView() : nullptr;
    // dynamic_cast gives null for a null pointer, so a missing application, frame or view needs no
    // separate test and ends at the fallback.
    const FieldView* view = dynamic_cast<const FieldView*>(active);
    if (const auto* plot = dynamic_cast<const XYPlotView*>(active))
        view = plot->Owner();
    else if (const auto* table = dynamic_cast<const TableView*>(active))
        view = table->GetFieldView();
    // A view of another document says nothing about the kind wanted for this one.
    if (!view || view->GetDocument() != &doc)
        return 1;
    int quantity = 0, kind = 1;
    // The picture's quantity packs quantity and kind into one index. Only the kind is wanted here.
    SplitValueIndex(view->picture.quantity, quantity, kind);
    return kind;
}

void InstallExportWizard()
{
    ShowDoc::SetExportWizard([](ShowDoc& doc, CExportSettings& settings, int& valueKind) {
        // The value kind is set before the sheet runs, so the caller receives it even if the
        // wizard is cancelled. The active view is also read before the sheet opens.
        valueKind = ExportValueKind(doc);
        CExportSheet sheet(settings, CExportWizardData{doc.GetExtent(), ExportQuantityTexts(doc)},
                           QApplication::activeWindow());
        return sheet.Run();
    });
}
