/*
 * Turns two numeric fields into a model point and asks the document for a vertex there each time
 * Add is pressed. Edit notifications keep one shared invalid state, made of a flag, the field's id
 * and its warning. OnOK consults that state first, and only then converts the values according to
 * the document's polar setting.
 */
#include "model/ui/AddVerticesDlg.h"

#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "model/ModelDoc.h"
#include "model/ui/ModelView.h"
#include "platform/core/StringTable.h"
#include "resources/ids/ModelDialogsIds.h"

CAddVerticesDlg::CAddVerticesDlg(CModelView& view) : CValidatingDialog(IDD_ADD_VERTICES, &view), m_view(view)
{
    OnNotify(fw::Notify::EditChange, IDC_ADDV_FIRST, [this] { OnFieldChange(IDC_ADDV_FIRST, m_editFirst); });
    OnNotify(fw::Notify::EditChange, IDC_ADDV_SECOND, [this] { OnFieldChange(IDC_ADDV_SECOND, m_editSecond); });
}

CAddVerticesDlg::~CAddVerticesDlg() = default;

CPointF CAddVerticesDlg::FieldPoint(float a, float b, bool polar)
{
    if (!polar)
        return CPointF(a, b);
    // Radius 2 at 90 degrees gives x 0 and y 2.
    return CPointF(static_cast<float>(a * CosDeg(b)), static_cast<float>(a * SinDeg(b)));
}

bool CAddVerticesDlg::OnInitDialog()
{
    const CModelDoc* doc = m_view.GetDocument();
    const int modelClass = doc ? doc->m_nClass : 0;
    const bool polar = doc && doc->m_bPolar;
    const std::string unit = LengthUnitName(doc ? doc->m_nUnit : 0);
    // Both values restart from zero at each initialisation, so no point from an earlier run
    // carries over.
    m_fFirst = 0;
    m_fSecond = 0;
    m_editFirst.SubclassDlgItem(IDC_ADDV_FIRST, *this);
    m_editSecond.SubclassDlgItem(IDC_ADDV_SECOND, *this);
    m_editFirst.UpdateText();
    m_editSecond.UpdateText();
    // The unit captions before the base, which makes markup statics of
    // those with braces (micrometres).
    SetDlgItemText(IDC_ADDV_FIRST_UNIT, InParentheses(unit));
    SetDlgItemText(IDC_ADDV_SECOND_UNIT, InParentheses(polar ? fw::LoadString(IDS_DEGREES) : unit));
    CValidatingDialog::OnInitDialog();
    ExpandItemCoordNames(*this, IDC_ADDV_FIRST_NAME, modelClass, polar ? 1 : 0);
    ExpandItemCoordNames(*this, IDC_ADDV_SECOND_NAME, modelClass, polar ? 1 : 0);
    return true;
}

void CAddVerticesDlg::OnFieldChange(int id, const CFloatEdit& edit)
{
    if (edit.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
    } else if (m_bInvalid && m_nInvalidId == id) {
        // Only the field that raised the error may clear it: a good second value leaves an error
        // in the first standing.
        m_bInvalid = 0;
    }
}

void CAddVerticesDlg::OnOK()
{
    if (m_bInvalid) {
        ReportInvalid();
        return;
    }
    CModelDoc* doc = m_view.GetDocument();
    if (!doc)
        return;
    const CPointF p = FieldPoint(m_fFirst, m_fSecond, doc->m_bPolar);
    // No call to the base OnOK follows, so the dialog stays open for the next point.
    doc->AddVertex(p.x, p.y, doc->m_dTolerance);
}
