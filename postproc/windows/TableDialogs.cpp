/*
 * Collects the user's choices for the table's rows, for one inserted point and for the columns.
 * Each dialog takes its starting values from the view's CTableData in OnInitDialog and does not
 * write to it; the caller reads Options, Rows, Step, Distance or Mask after OK. While the user
 * types, the edit handlers record a bad entry in m_bInvalid, m_nInvalidId and m_strInvalid. In the
 * rows dialog the step and the rows number are two views of one choice, and m_bStepMode tells
 * which of them was given and which was derived.
 */
#include "postproc/windows/TableDialogs.h"

#include <cmath>

#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/core/TableRows.h"
#include "postproc/windows/TableView.h"
#include "resources/StringIds.h"
#include "resources/ids/StringsPostprocTable.h"
#include "resources/ids/TableIds.h"
#include "foundation/MarkupText.h"

std::string ContourLengthText(double length)
{
    std::string text = FormatNumber(length, -12, 5);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// ---------------------------------------------------------------------------
// CTableRowsDlg

CTableRowsDlg::CTableRowsDlg(TableView& view, QWidget* parent)
    : CValidatingDialog(IDD_TABLE_ROWS, parent), m_view(view)
{
    OnNotify(fw::Notify::EditChange, IDC_TABLE_STEP, [this] { OnStepChange(); });
    OnNotify(fw::Notify::EditChange, IDC_TABLE_ROWS, [this] { OnRowsChange(); });
    // A click on the ends box, set or cleared, makes the step the leading value; neither number is
    // recalculated.
    OnNotify(fw::Notify::ButtonClicked, IDC_TABLE_WITH_ENDS, [this] {
        UpdateData(true);
        m_bStepMode = 1;
    });
    // UpdateData brings the new button into m_nRadio, so the old value is kept first for the
    // comparison. The step is derived again only when the button really changed and the rows field
    // holds a usable number.
    OnNotifyRange(fw::Notify::ButtonClicked, IDC_TABLE_WHOLE, IDC_TABLE_EACH_SEGMENT, [this](int) {
        const int before = m_nRadio;
        UpdateData(true);
        m_bStepMode = 0;
        if (m_nRadio != before && !(m_bInvalid && m_nInvalidId == IDC_TABLE_ROWS))
            StepFromRows();
    });
}

double CTableRowsDlg::TotalLength() const
{
    return m_view.Data().Contour().m_dLength;
}

// Gives 0 for a contour without parts or with an empty first part, so callers need no check of
// their own.
double CTableRowsDlg::FirstSegmentLength() const
{
    const CContourPart* part = m_view.Data().Contour().FirstPart();
    return part && part->m_pFirst ? part->m_pFirst->GetLength() : 0.0;
}

bool CTableRowsDlg::OnInitDialog()
{
    const CTableData& data = m_view.Data();
    const ShowDoc& doc = data.Doc();
    m_fRows = static_cast<float>(data.m_nRows);
    m_fStep = static_cast<float>(data.m_dStep);
    m_nRadio = (data.m_nOptions & TableOptions::kRowsInSegments) ? 1 : 0;
    m_bWithEnds = (data.m_nOptions & TableOptions::kRowsWithEnds) ? 1 : 0;
    m_editStep.SubclassDlgItem(IDC_TABLE_STEP, *this);
    m_editRows.SubclassDlgItem(IDC_TABLE_ROWS, *this);
    const std::string unit = LengthUnitName(doc.LengthUnit());
    SetDlgItemText(IDC_TABLE_ROWS_INFO, fw::FormatIdPrintf(IDS_TABLE_ROWS_INFO, ContourLengthText(TotalLength()).c_str(),
                                                           unit.c_str(), ContourSegmentCount(data.Contour())));
    SetDlgItemText(IDC_TABLE_UNIT, InParentheses(unit));
    CValidatingDialog::OnInitDialog();
    // The stored mode decides which number stands and which is derived from it, and the focus goes
    // to the one that stands.
    m_bStepMode = (data.m_nOptions & TableOptions::kRowsByStep) ? 1 : 0;
    if (m_bStepMode) {
        RowsFromStep();
        GotoDlgCtrl(GetDlgItem(IDC_TABLE_STEP));
    } else {
        StepFromRows();
        GotoDlgCtrl(GetDlgItem(IDC_TABLE_ROWS));
    }
    // False goes with the focus having been placed by GotoDlgCtrl above; the other two dialogs
    // place none and return true.
    return false;
}

void CTableRowsDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DdxRadio(dx, IDC_TABLE_WHOLE, m_nRadio);
    fw::DdxCheck(dx, IDC_TABLE_WITH_ENDS, m_bWithEnds);
}

// Drops a fraction of the rows number as Rows() does, so 10.7 gives the step for 10 rows. The
// leading :: is needed: without it the name would find this member instead of the free function.
void CTableRowsDlg::StepFromRows()
{
    const double rows = std::trunc(m_fRows);
    m_fStep = static_cast<float>(::StepFromRows(TotalLength(), FirstSegmentLength(), rows, m_nRadio == 1));
    m_editStep.UpdateText();
}

void CTableRowsDlg::RowsFromStep()
{
    m_fRows = static_cast<float>(::RowsFromStep(TotalLength(), FirstSegmentLength(), m_fStep, m_nRadio == 1));
    m_editRows.UpdateText();
}

void CTableRowsDlg::OnStepChange()
{
    if (m_editStep.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = IDC_TABLE_STEP;
        return;
    }
    // The negated comparison refuses a NaN along with zero and negative steps.
    if (!(m_fStep > 0.0f)) {
        m_bInvalid = 1;
        m_nInvalidId = IDC_TABLE_STEP;
        m_strInvalid = fw::LoadString(IDS_TABLE_STEP_NOT_POSITIVE);
        return;
    }
    // Only an error noted for this field is withdrawn; one noted for the rows field stays in
    // force.
    if (m_bInvalid && m_nInvalidId == IDC_TABLE_STEP)
        m_bInvalid = 0;
    // Only the field with the focus drives the other. A change that arrives while the focus is
    // elsewhere leaves the rows and the mode alone, so the two handlers cannot go on setting each
    // other.
    if (FocusedId() == IDC_TABLE_STEP) {
        RowsFromStep();
        m_bStepMode = 1;
    }
}

// Mirror image of OnStepChange: an entry of 1.9 is refused, 2 is accepted, and then the step is
// derived and the rows number leads.
void CTableRowsDlg::OnRowsChange()
{
    if (m_editRows.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = IDC_TABLE_ROWS;
        return;
    }
    if (!(m_fRows >= 2.0f)) {
        m_bInvalid = 1;
        m_nInvalidId = IDC_TABLE_ROWS;
        m_strInvalid = fw::LoadString(IDS_TABLE_ROWS_TOO_FEW);
        return;
    }
    if (m_bInvalid && m_nInvalidId == IDC_TABLE_ROWS)
        m_bInvalid = 0;
    if (FocusedId() == IDC_TABLE_ROWS) {
        StepFromRows();
        m_bStepMode = 0;
    }
}

int CTableRowsDlg::Options() const
{
    int options = 0;
    if (m_bStepMode)
        options |= TableOptions::kRowsByStep;
    if (m_nRadio == 1)
        options |= TableOptions::kRowsInSegments;
    if (m_bWithEnds)
        options |= TableOptions::kRowsWithEnds;
    return options;
}

// The limit is applied in double, before the conversion, because a float too large for an int has
// no defined result. An entry of 1e12 comes out as kMaxTableRows + 1, still too many for the check
// in OnOK to notice.
int CTableRowsDlg::Rows() const
{
    // The field is refused below 2; above the table's bound by OnOK.
    return static_cast<int>(std::min(std::trunc(double(m_fRows)), double(kMaxTableRows) + 1.0));
}

// The size check is made only on valid fields; an invalid one is left to the base class. A choice
// that is too large keeps the dialog open with the focus on the field that leads.
void CTableRowsDlg::OnOK()
{
    if (!m_bInvalid && !TableRowsFit(m_view.Data().Contour(), CTableRowSettings{Options(), Rows(), Step()})) {
        fw::ShowMessageId(IDS_TABLE_ROWS_TOO_MANY, fw::MbOk | fw::MbIconWarning);
        GotoDlgCtrl(GetDlgItem(m_bStepMode ? IDC_TABLE_STEP : IDC_TABLE_ROWS));
        return;
    }
    CValidatingDialog::OnOK();
}

// ---------------------------------------------------------------------------
// CInsertRowDlg

CInsertRowDlg::CInsertRowDlg(TableView& view, QWidget* parent)
    : CValidatingDialog(IDD_TABLE_INSERT, parent), m_view(view)
{
    OnNotify(fw::Notify::EditChange, IDC_TABLE_DISTANCE, [this] { OnDistanceChange(); });
}

bool CInsertRowDlg::OnInitDialog()
{
    const CTableData& data = m_view.Data();
    m_fDistance = static_cast<float>(data.m_dInsertDistance);
    m_editDistance.SubclassDlgItem(IDC_TABLE_DISTANCE, *this);
    CValidatingDialog::OnInitDialog();
    const std::string unit = LengthUnitName(data.Doc().LengthUnit());
    SetDlgItemText(IDC_TABLE_INSERT_INFO, fw::FormatIdPrintf(IDS_TABLE_INSERT_INFO,
                                                             ContourLengthText(data.Contour().m_dLength).c_str(),
                                                             unit.c_str()));
    SetDlgItemText(IDC_TABLE_UNIT, InParentheses(unit));
    return true;
}

// There is only one field, so its id is set whatever the outcome. Both ends of the contour are
// allowed: 0 and the full length pass.
void CInsertRowDlg::OnDistanceChange()
{
    m_nInvalidId = IDC_TABLE_DISTANCE;
    if (m_editDistance.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
    } else if (m_fDistance < 0.0f) {
        m_bInvalid = 1;
        m_strInvalid = fw::LoadString(IDS_TABLE_DISTANCE_NEGATIVE);
    } else if (m_fDistance > m_view.Data().Contour().m_dLength) {
        m_bInvalid = 1;
        m_strInvalid = fw::LoadString(IDS_TABLE_DISTANCE_TOO_LONG);
    } else {
        m_bInvalid = 0;
    }
}

// ---------------------------------------------------------------------------
// CTableColumnsDlg

CTableColumnsDlg::CTableColumnsDlg(TableView& view, QWidget* parent)
    : CValidatingDialog(IDD_TABLE_COLUMNS, parent), m_view(view)
{
    OnNotify(fw::Notify::ButtonClicked, IDC_TABLE_SELECT_ALL, [this] { CheckAll(true); });
    OnNotify(fw::Notify::ButtonClicked, IDC_TABLE_CLEAR_ALL, [this] { CheckAll(false); });
}

bool CTableColumnsDlg::OnInitDialog()
{
    const CTableData& data = m_view.Data();
    m_bName = (data.m_nOptions & TableOptions::kTitleName) ? 1 : 0;
    m_bSymbol = (data.m_nOptions & TableOptions::kTitleSymbol) ? 1 : 0;
    m_bUnit = (data.m_nOptions & TableOptions::kTitleUnit) ? 1 : 0;
    m_nWidthByHeader = (data.m_nOptions & TableOptions::kWidthByHeader) ? 1 : 0;
    m_dwColumns = data.m_dwColumns;
    CValidatingDialog::OnInitDialog();
    const std::uint32_t available = data.DefaultColumns();
    ResetContent(IDC_TABLE_COLUMN_LIST);
    for (int id : data.Columns()) {
        // Only columns the table offers by default get a line. With available bits 1011, id 2 is
        // left out, and its bit in m_dwColumns passes through the dialog unchanged.
        if (!((available >> id) & 1u))
            continue;
        const int line = AddString(IDC_TABLE_COLUMN_LIST, StripMarkup(TableColumnCaption(data.Doc(), id)));
        // The line keeps the column id as its data, because line numbers and ids part as soon as
        // one column is skipped.
        SetItemData(IDC_TABLE_COLUMN_LIST, line, id);
        SetItemCheck(IDC_TABLE_COLUMN_LIST, line, (m_dwColumns >> id) & 1u);
    }
    return true;
}

void CTableColumnsDlg::DoDataExchange(fw::DataExchange& dx)
{
    fw::DdxCheck(dx, IDC_TABLE_TITLE_NAME, m_bName);
    fw::DdxCheck(dx, IDC_TABLE_TITLE_SYMBOL, m_bSymbol);
    fw::DdxCheck(dx, IDC_TABLE_TITLE_UNIT, m_bUnit);
    fw::DdxRadio(dx, IDC_TABLE_WIDTH_BY_VALUES, m_nWidthByHeader);
}

// Changes the marks in the list only; m_dwColumns waits for OnOK, so cancelling loses them.
void CTableColumnsDlg::CheckAll(bool check)
{
    for (int i = 0; i < GetCount(IDC_TABLE_COLUMN_LIST); ++i)
        SetItemCheck(IDC_TABLE_COLUMN_LIST, i, check);
}

// Carries the marks into the mask before the base class finishes the dialog. Ids outside 0 to 31
// are passed over, since shifting a 32-bit value that far is undefined. For example, mask 0111
// with id 1 unchecked becomes 0101.
void CTableColumnsDlg::OnOK()
{
    for (int i = 0; i < GetCount(IDC_TABLE_COLUMN_LIST); ++i) {
        const auto id = static_cast<int>(GetItemData(IDC_TABLE_COLUMN_LIST, i));
        if (id < 0 || id >= 32)
            continue;
        if (GetItemCheck(IDC_TABLE_COLUMN_LIST, i))
            m_dwColumns |= std::uint32_t(1) << id;
        else
            m_dwColumns &= ~(std::uint32_t(1) << id);
    }
    CValidatingDialog::OnOK();
}

int CTableColumnsDlg::Options() const
{
    return (m_bName ? TableOptions::kTitleName : 0) | (m_bSymbol ? TableOptions::kTitleSymbol : 0) |
           (m_bUnit ? TableOptions::kTitleUnit : 0) | (m_nWidthByHeader ? TableOptions::kWidthByHeader : 0);
}
