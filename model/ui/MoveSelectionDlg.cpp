/*
 * Edits a CTransformParams through a flat array of floats, one for each edit control. The
 * constructor loads the array from the params, the edits change it while the user types, and
 * StoreBack converts it back on OK, so a cancelled dialog leaves the params as they were. Uses
 * decides which fields belong to a kind; UpdateKindControls shows fields by it and OnOK judges
 * leftover errors by it. OnEditChange keeps one record of an invalid field, which OnOK consults
 * before it stores anything.
 */
#include "model/ui/MoveSelectionDlg.h"

#include <cmath>

#include <QApplication>

#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "model/TransformParams.h"
#include "platform/core/StringTable.h"
#include "platform/qt/DialogData.h"
#include "resources/ids/ModelDialogsIds.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Which fields each kind uses, for Duplicate (mode 0) and Move (mode 1).
bool Uses(int mode, int kind, int field)
{
    using F = CTransformDlg::Field;
    // Copies count only for Duplicate; scaling has fields only in Move and symmetry only in
    // Duplicate. An unknown kind uses no field, so all its edits would be hidden.
    switch (kind) {
    case TK_DISPLACEMENT:
        return field == F::VectorX || field == F::VectorY || (mode == 0 && field == F::Copies);
    case TK_ROTATION:
        return field == F::PointX || field == F::PointY || field == F::Angle || (mode == 0 && field == F::Copies);
    case TK_SCALING:
        return mode == 1 && (field == F::PointX || field == F::PointY || field == F::Factor);
    case TK_SYMMETRY:
        return mode == 0 && (field == F::PointX || field == F::PointY || field == F::LineAngle);
    default:
        return false;
    }
}

// (x, y), or length and angle in degrees when polar and not the origin.
void LoadPoint(const CPointF& p, bool polar, float& a, float& b)
{
    // The point (3, 4) loads as length 5 and angle 53.13. The angle lies between -180 and 180, so
    // 270 degrees entered earlier comes back as -90. The origin has no direction and loads as 0,
    // 0.
    if (polar && (p.x != 0.0f || p.y != 0.0f)) {
        a = static_cast<float>(std::hypot(double(p.x), double(p.y)));
        b = static_cast<float>(std::atan2(double(p.y), double(p.x)) * kDegreesPerRadian);
    } else {
        a = p.x;
        b = p.y;
    }
}

// The inverse of LoadPoint: with polar set, a is the length and b the angle in degrees, so 2 and
// 90 give (0, 2).
CPointF StorePoint(float a, float b, bool polar)
{
    if (!polar)
        return CPointF(a, b);
    return CPointF(static_cast<float>(a * CosDeg(b)), static_cast<float>(a * SinDeg(b)));
}

}  // namespace

CTransformDlg::CTransformDlg(CTransformParams& params, QWidget* parent)
    : CValidatingDialog(IDD_TRANSFORM, parent), m_params(params)
{
    // Each edit works directly on its slot of m_fields, so OnEditChange and StoreBack read the
    // values there and not from the controls.
    for (int i = 0; i < FieldCount; ++i)
        m_edits[i].m_pValue = &m_fields[i];
    m_fields[Copies] = static_cast<float>(params.copies);
    LoadPoint(params.vector, params.polar != 0, m_fields[VectorX], m_fields[VectorY]);
    LoadPoint(params.point, params.polar != 0, m_fields[PointX], m_fields[PointY]);
    m_fields[Angle] = static_cast<float>(params.angle);
    m_fields[Factor] = static_cast<float>(params.factor);
    m_fields[LineAngle] = static_cast<float>(params.lineAngle);
    m_nKind = params.Kind();
    OnNotifyRange(fw::Notify::EditChange, IDC_TRANSFORM_POINT_X, IDC_TRANSFORM_LINE_ANGLE,
                  [this](int id) { OnEditChange(id); });
    OnNotifyRange(fw::Notify::ButtonClicked, IDC_TRANSFORM_DISPLACEMENT, IDC_TRANSFORM_SCALING,
                  [this](int id) { OnKindClicked(id); });
}

CTransformDlg::~CTransformDlg() = default;

int CTransformDlg::EditId(int field)
{
    static constexpr int kIds[FieldCount] = {IDC_TRANSFORM_VECTOR_X, IDC_TRANSFORM_VECTOR_Y, IDC_TRANSFORM_POINT_X,
                                             IDC_TRANSFORM_POINT_Y,  IDC_TRANSFORM_ANGLE,    IDC_TRANSFORM_FACTOR,
                                             IDC_TRANSFORM_LINE_ANGLE, IDC_TRANSFORM_COPIES};
    return kIds[field];
}

bool CTransformDlg::OnInitDialog()
{
    // UpdateText shows what the constructor put into m_fields, so the fields must be loaded before
    // the dialog is initialized.
    for (int i = 0; i < FieldCount; ++i) {
        m_edits[i].SubclassDlgItem(EditId(i), *this);
        m_edits[i].UpdateText();
    }
    const int mode = m_params.mode;
    // Index into the four captions of each name: polar adds 1 and a nonzero modelClass adds 2, so
    // polar with a model class takes item 3.
    const int line = (m_params.polar ? 1 : 0) + 2 * (m_params.modelClass ? 1 : 0);
    setWindowTitle(QString::fromStdString(LoadListItem(IDS_TRANSFORM_TITLES, mode)));
    // Captions and units before the base, which makes markup controls of
    // the captions with braces.
    for (int id : {IDC_TRANSFORM_VECTOR_X_NAME, IDC_TRANSFORM_VECTOR_Y_NAME, IDC_TRANSFORM_POINT_X_NAME,
                   IDC_TRANSFORM_POINT_Y_NAME})
        SetDlgItemListItem(*this, id, line);
    const std::string unit = InParentheses(LengthUnitName(m_params.unit));
    // In polar form the second number is an angle, so its unit is degrees while the first keeps
    // the length unit.
    const std::string second = m_params.polar ? InParentheses(fw::LoadString(IDS_DEGREES)) : unit;
    SetDlgItemText(IDC_TRANSFORM_VECTOR_X_UNIT, unit);
    SetDlgItemText(IDC_TRANSFORM_POINT_X_UNIT, unit);
    SetDlgItemText(IDC_TRANSFORM_VECTOR_Y_UNIT, second);
    SetDlgItemText(IDC_TRANSFORM_POINT_Y_UNIT, second);
    const int hidden = mode == 1 ? IDC_TRANSFORM_SYMMETRY : IDC_TRANSFORM_SCALING;
    ShowDlgItem(hidden, false);
    EnableDlgItem(hidden, false);
    CValidatingDialog::OnInitDialog();
    // The base has replaced captions by now, so visibility is set on the controls that stay.
    UpdateKindControls();
    return true;
}

// The position of the button in the group is used as the TK_ kind, so the order of the radio
// buttons must match those constants.
void CTransformDlg::DoDataExchange(fw::DataExchange& dx) { fw::DdxRadio(dx, IDC_TRANSFORM_DISPLACEMENT, m_nKind); }

void CTransformDlg::UpdateKindControls()
{
    SetDlgItemListItem(*this, IDC_TRANSFORM_KIND_CAPTION, m_nKind);
    const auto& controls = Controls();
    for (int field = 0; field < FieldCount; ++field) {
        const bool used = Uses(m_params.mode, m_nKind, field);
        for (size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].id != EditId(field))
                continue;
            // The edit with its caption before and its unit after it.
            for (size_t j = i == 0 ? 0 : i - 1; j <= i + 1 && j < controls.size(); ++j) {
                controls[j].widget->setVisible(used);
                controls[j].widget->setEnabled(used);
            }
            break;
        }
    }
}

void CTransformDlg::OnKindClicked(int id)
{
    // The base handler goes first, because UpdateKindControls relies on m_nKind and does not look
    // at the buttons.
    OnButtonClicked(id);
    UpdateKindControls();
}

void CTransformDlg::OnEditChange(int id)
{
    int field = 0;
    while (field < FieldCount && EditId(field) != id)
        ++field;
    if (field == FieldCount)
        return;
    const CFloatEdit& edit = m_edits[field];
    if (edit.GetError(&m_strInvalid)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
        return;
    }
    const float v = m_fields[field];
    // Written as a negation so that a NaN is refused too.
    if (field == Factor && !(v > 0.0f)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
        m_strInvalid = fw::LoadString(IDS_SCALING_FACTOR_POSITIVE);
        return;
    }
    // Accepts whole numbers from 1 up to below 2^31, so the later cast to int fits: 3 passes, 2.5
    // and 0 do not.
    if (field == Copies && !(v >= 1.0f && v == std::floor(v) && v < 2147483648.0f)) {
        m_bInvalid = 1;
        m_nInvalidId = id;
        m_strInvalid = fw::LoadString(IDS_INVALID_PARAMETER);
        return;
    }
    // Only the field that raised the error may clear it; a good angle does not excuse a bad
    // factor.
    if (m_bInvalid && m_nInvalidId == id)
        m_bInvalid = 0;
}

void CTransformDlg::OnOK()
{
    // A field of another kind that was left invalid is not used.
    if (m_bInvalid) {
        int field = 0;
        while (field < FieldCount && EditId(field) != m_nInvalidId)
            ++field;
        // With rotation chosen, a factor left at 0 no longer matters and the error is dropped;
        // with scaling it stays.
        if (field < FieldCount && !Uses(m_params.mode, m_nKind, field))
            m_bInvalid = 0;
    }
    if (!m_bInvalid)
        StoreBack();
    CValidatingDialog::OnOK();
}

void CTransformDlg::StoreBack()
{
    CTransformParams& p = m_params;
    const int copies = static_cast<int>(m_fields[Copies]);
    // A count below 1 can remain from a field the chosen kind does not use; it is stored as 1.
    p.copies = copies >= 1 ? copies : 1;
    if (p.mode == 1) {
        // The choice becomes the starting kind of the other command as well, unless that command
        // does not offer it: scaling leaves duplicateKind alone, symmetry leaves moveKind alone.
        p.moveKind = m_nKind;
        if (m_nKind != TK_SCALING)
            p.duplicateKind = m_nKind;
    } else {
        p.duplicateKind = m_nKind;
        if (m_nKind != TK_SYMMETRY)
            p.moveKind = m_nKind;
    }
    p.vector = StorePoint(m_fields[VectorX], m_fields[VectorY], p.polar != 0);
    p.point = StorePoint(m_fields[PointX], m_fields[PointY], p.polar != 0);
    p.angle = m_fields[Angle];
    // An unused factor may be zero or negative here; the previous one is then kept.
    p.factor = m_fields[Factor] > 0.0f ? m_fields[Factor] : p.factor;
    p.lineAngle = m_fields[LineAngle];
    // Must come last, as it works from the kind and angles stored above.
    p.UpdateSineCosine();
}

void InstallTransformDialog()
{
    // The params are changed only when the editor answers true.
    CTransformParams::SetEditor([](CTransformParams& params) {
        CTransformDlg dlg(params, QApplication::activeWindow());
        return dlg.DoModal() == fw::IdOk;
    });
}
