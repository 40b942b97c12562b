/*
 * Lets the user build a contour from typed coordinates and an arc angle. Edit notifications keep
 * the values and a single record of the invalid field (m_bInvalid, m_nInvalidId, m_strInvalid),
 * and the Add, Delete Last and Change Direction handlers report that field instead of acting. OnOK
 * adds the start point or a segment to the host's contour, and the fields are refilled from the
 * contour's end after a deletion or reversal. The arc angle is read from the host at the start and
 * handed back in OnCancel, which also runs when a part closes.
 */
#include "postproc/windows/ContourEditDlg.h"

#include <QComboBox>

#include "foundation/NumberFormat.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "postproc/core/ContourDrawing.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"
#include "resources/StringIds.h"
#include "resources/ids/ContourEditIds.h"
#include "resources/ids/ModelDialogsIds.h"

namespace {

// The dialog and its host keep the arc angle in degrees, while AddLineOrArc is given radians.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Exact comparison is enough, because the start point is stored by passing the same coordinates
// for both ends.
bool Degenerate(const CContourSegment* s) { return s && s->x0 == s->x1 && s->y0 == s->y1; }

}  // namespace

CContourEditDlg::CContourEditDlg(CContourEditHost& host, QWidget* parent)
    : CValidatingDialog(IDD_CONTOUR_EDIT, parent), m_host(host)
{
    OnNotify(fw::Notify::EditChange, IDC_CONTOUR_FIRST, [this] { OnFieldChange(IDC_CONTOUR_FIRST, m_editFirst); });
    OnNotify(fw::Notify::EditChange, IDC_CONTOUR_SECOND, [this] { OnFieldChange(IDC_CONTOUR_SECOND, m_editSecond); });
    OnNotify(fw::Notify::ComboSelChange, IDC_CONTOUR_ANGLE, [this] { OnAngleSelChange(); });
    OnNotify(fw::Notify::ComboEditChange, IDC_CONTOUR_ANGLE, [this] { OnAngleEditChange(); });
    OnNotify(fw::Notify::ComboKillFocus, IDC_CONTOUR_ANGLE, [this] { OnAngleKillFocus(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_CONTOUR_DELETE_LAST, [this] { OnDeleteLast(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_CONTOUR_DIRECTION, [this] { OnChangeDirection(); });
}

CContourEditDlg::~CContourEditDlg() = default;

bool CContourEditDlg::Polar() const { return m_host.ContourDocument().IsPolar() != 0; }

QComboBox* CContourEditDlg::AngleBox() const { return qobject_cast<QComboBox*>(GetDlgItem(IDC_CONTOUR_ANGLE)); }

bool CContourEditDlg::OnInitDialog()
{
    const ShowDoc& doc = m_host.ContourDocument();
    const std::string unit = LengthUnitName(doc.LengthUnit());
    // The edits are attached to their controls before FillFields asks them to show their values.
    m_editFirst.SubclassDlgItem(IDC_CONTOUR_FIRST, *this);
    m_editSecond.SubclassDlgItem(IDC_CONTOUR_SECOND, *this);
    FillFields();
    SetDlgItemText(IDC_CONTOUR_FIRST_UNIT, InParentheses(unit));
    SetDlgItemText(IDC_CONTOUR_SECOND_UNIT, InParentheses(Polar() ? fw::LoadString(IDS_DEGREES) : unit));
    CValidatingDialog::OnInitDialog();
    ExpandItemCoordNames(*this, IDC_CONTOUR_FIRST_NAME, doc.ModelClass(), Polar() ? 1 : 0);
    ExpandItemCoordNames(*this, IDC_CONTOUR_SECOND_NAME, doc.ModelClass(), Polar() ? 1 : 0);
    UpdateAddButton();
    m_dArcAngle = m_host.ArcAngle();
    if (QComboBox* box = AngleBox()) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->clear();
        // The order of these lines must match kArcAngleEntries, since the combo's index is used
        // directly to look up the angle.
        for (int i = 0; i < 4; ++i)
            box->addItem(QString::fromStdString(fw::LoadString(IDS_ANGLE_FIRST + i)));
    }
    ShowAngle();
    return true;
}

void CContourEditDlg::FillFields()
{
    const CContour& contour = m_host.EditedContour();
    CPointD p;
    if (const CContourPart* part = contour.FirstPart())
        if (const CContourSegment* last = part->GetLastSegment())
            p = CPointD(last->x1, last->y1);
    if (Polar()) {
        double r = 0, a = 0;
        PointToPolar(p, r, a);
        m_fFirst = static_cast<float>(r);
        m_fSecond = static_cast<float>(a);
    } else {
        m_fFirst = static_cast<float>(p.x);
        m_fSecond = static_cast<float>(p.y);
    }
    m_editFirst.UpdateText();
    m_editSecond.UpdateText();
    // The fields now hold fresh numbers, so an error recorded for either of them is obsolete. An
    // error in the angle box remains.
    if (m_bInvalid && (m_nInvalidId == IDC_CONTOUR_FIRST || m_nInvalidId == IDC_CONTOUR_SECOND))
        m_bInvalid = 0;
}

void CContourEditDlg::UpdateAddButton()
{
    const CContourPart* part = m_host.EditedContour().FirstPart();
    // Picks the button's text: item 0 while there is no start point, item 1 once a segment exists.
    const int line = part && part->m_pFirst ? 1 : 0;
    SetDlgItemText(fw::IdOk, GetListItem(fw::LoadString(IDS_CONTOUR_ADD_BUTTON), line));
}

void CContourEditDlg::OnFieldChange(int id, const CFloatEdit& edit)
{
    if (edit.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
    } else if (m_bInvalid && m_nInvalidId == id) {
        m_bInvalid = 0;
    }
}

void CContourEditDlg::OnAngleSelChange()
{
    const QComboBox* box = AngleBox();
    // The index is -1 for free text or a missing box, and the angle then stays as it was.
    const int i = box ? box->currentIndex() : -1;
    if (i >= 0 && i < 4) {
        m_dArcAngle = kArcAngleEntries[i];
        if (m_bInvalid && m_nInvalidId == IDC_CONTOUR_ANGLE)
            m_bInvalid = 0;
    }
}

void CContourEditDlg::OnAngleEditChange()
{
    const QComboBox* box = AngleBox();
    // Text that parses as an angle is taken first. The list is searched only for text that does
    // not parse.
    const std::optional<double> a = box ? ParseArcAngle(box->currentText().toStdString()) : std::nullopt;
    if (a) {
        m_dArcAngle = *a;
        if (m_bInvalid && m_nInvalidId == IDC_CONTOUR_ANGLE)
            m_bInvalid = 0;
        return;
    }
    // An entry's own text is its angle.
    const int entry = box ? box->findText(box->currentText(), Qt::MatchExactly) : -1;
    if (entry >= 0 && entry < 4) {
        m_dArcAngle = kArcAngleEntries[entry];
        return;
    }
    // The error is only recorded here, so typing is not interrupted. The message appears when a
    // button needs valid input.
    m_bInvalid = 1;
    m_nInvalidId = IDC_CONTOUR_ANGLE;
    m_strInvalid = fw::LoadString(IDS_ENTER_NUMBER);
}

void CContourEditDlg::OnAngleKillFocus()
{
    if (m_bInvalid && m_nInvalidId == IDC_CONTOUR_ANGLE)
        return;  // left for the report
    ShowAngle();
}

void CContourEditDlg::ShowAngle()
{
    QComboBox* box = AngleBox();
    if (!box)
        return;
    // Keeps the combo's own change signals from coming back as user input while the code sets
    // index and text.
    const QSignalBlocker quiet(box);
    const int entry = ArcAngleEntry(m_dArcAngle);
    if (entry >= 0) {
        box->setCurrentIndex(entry);
        box->setEditText(box->itemText(entry));
    } else {
        // Clearing the index can empty the edit line, so the formatted angle is written after it.
        box->setCurrentIndex(-1);
        box->setEditText(QString::fromStdString(FormatArcAngle(m_dArcAngle)));
    }
}

void CContourEditDlg::OnOK()
{
    if (m_bInvalid) {
        ReportInvalid();
        return;
    }
    CContour& contour = m_host.EditedContour();
    ShowDoc& doc = m_host.ContourDocument();
    CPointF point(m_fFirst, m_fSecond);
    if (Polar())
        point = CPointF(PolarToPoint(m_fFirst, m_fSecond));
    // The hit test takes the tolerances divided by 100, while the contour stores the undivided
    // value below.
    const CHitResult hit = doc.HitTest(point, m_host.PickTolerance() / 100.0, m_host.AuxPickTolerance() / 100.0, true);
    contour.SetPickTolerance(m_host.PickTolerance());
    contour.SetEdgeCount(doc.EdgeCount());
    CContourPart* part = contour.FirstPart();
    if (!part) {
        // The start point: a segment of no length, not drawn.
        contour.AddPart()->AddLineOrArc(point.x, point.y, hit, point.x, point.y, hit, 0.0);
        UpdateAddButton();
        return;
    }
    const CContourSegment* last = part->GetLastSegment();
    // Adding the same point again would make a segment without length, so it is ignored. This also
    // covers pressing Add twice on the start point.
    if (!last || (last->x1 == point.x && last->y1 == point.y)) {
        UpdateAddButton();
        return;
    }
    // Coordinates and end reference are copied because DeleteLastChain may remove the segment that
    // `last` points to.
    const float fromX = last->x1, fromY = last->y1;
    const CHitResult fromRef = last->m_end;
    if (last == part->m_pFirst && Degenerate(last))
        part->DeleteLastChain();
    // After a lone start point the part begins again with this line.
    CContourSegment* s = part->AddLineOrArc(fromX, fromY, fromRef, point.x, point.y, hit, m_dArcAngle * kRadiansPerDegree);
    CFieldDrawView* view = m_host.ContourDrawView();
    if (view)
        DrawContourSegment(*s, *view, m_host.ContourPen());
    // Recalculated before the closing test, which goes on to read the part's area.
    contour.Recalculate();
    // OnDeleteLast looks at this action to decide whether there is something it may take back.
    contour.m_nLastAction = kActionLine;
    m_host.ContourChanged();
    if (part->IsClosed()) {
        // The form is switched only for a closed part with positive area, and only when there is a
        // view to draw in.
        if (view && part->m_dArea > 0.0)
            SwitchContourPartForm(*part, *view, m_host.ContourPen());
        m_host.EndPickMode();
        OnCancel();
        return;
    }
    UpdateAddButton();
}

void CContourEditDlg::OnCancel()
{
    CContour& contour = m_host.EditedContour();
    const CContourPart* part = contour.FirstPart();
    // A zero-length last segment in the only part means that just the start point was entered.
    // Answering Yes keeps the dialog open; any other answer drops the point.
    if (contour.m_nParts == 1 && part && Degenerate(part->GetLastSegment())) {
        const int answer = fw::GetUi().MessageBox(fw::LoadString(IDS_CONTOUR_CONTINUE), fw::MbYesNo | fw::MbIconQuestion);
        if (answer == fw::AnswerYes)
            return;
        contour.RemovePart(nullptr);
        m_host.ContourChanged();
    }
    // While any field is invalid, even a coordinate, the host keeps its previous angle.
    if (!m_bInvalid)
        m_host.SetArcAngle(m_dArcAngle);
    CValidatingDialog::OnCancel();
}

void CContourEditDlg::OnDeleteLast()
{
    if (m_bInvalid) {
        ReportInvalid();
        return;
    }
    CContour& contour = m_host.EditedContour();
    const int action = contour.m_nLastAction;
    // Other last actions are left alone, but the fields and the button are still refreshed from
    // the contour.
    if (action == kActionLine || action == kActionEdge || action == kActionClose)
        ContourDeleteLast(contour, m_host, false);
    FillFields();
    UpdateAddButton();
}

void CContourEditDlg::OnChangeDirection()
{
    if (m_bInvalid) {
        ReportInvalid();
        return;
    }
    ContourChangeDirection(m_host.EditedContour(), m_host);
    // Reversal changes which end is last, and the next line starts from there, so the fields must
    // show the new end.
    FillFields();
}
