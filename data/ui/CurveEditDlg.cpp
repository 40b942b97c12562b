/*
 * Lets the user edit a material curve point by point, with two fields, a list and a graph that
 * show one CMaterialCurve. Edits go straight into the caller's curve and closing keeps them; the
 * caller learns of changes from m_bModified, not from a result code. SelectPoint brings the list,
 * fields, marker and buttons into line, after which UpdateAddChange or the handler itself settles
 * the Add button. Stored values include the offset that the list and the Y field leave out. A
 * swapped curve is plotted with x upward, keeps its first point fixed and gets its own check on
 * closing.
 */
#include "data/ui/CurveEditDlg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>

#include "data/LabelSheetRules.h"
#include "foundation/MarkupText.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "resources/ids/CurveEditIds.h"
#include "resources/ids/StringsFoundation.h"
#include "resources/ids/StringsLabelSheets.h"

namespace {

float F(double v)
{
    return static_cast<float>(v);
}

std::string Header(const CCurveAxis& axis)
{
    return axis.name + " (" + axis.unit + ")";
}

// Turning points of the cubic c1 d + c2 d^2 + c3 d^3 strictly inside (0, h).
bool HasTurningPointInside(const CCurvePoint& p, double h)
{
    const double c1 = p.c1, c2 = p.c2, c3 = p.c3;
    double roots[2];
    int count = 0;
    if (c3 != 0) {
        // The slope c1 + 2 c2 d + 3 c3 d^2 is set to zero. With c1 = 1, c2 = -2, c3 = 1 the
        // discriminant is 1 and the roots are 1 and 1/3; for h = 1 only 1/3 lies inside.
        const double disc = c2 * c2 - 3 * c1 * c3;
        if (disc >= 0) {
            const double r = std::sqrt(disc);
            roots[count++] = (-c2 + r) / (3 * c3);
            roots[count++] = (-c2 - r) / (3 * c3);
        }
    } else if (c2 != 0) {
        roots[count++] = -c1 / (2 * c2);
    }
    for (int i = 0; i < count; ++i) {
        const double d = roots[i];
        // The last term is half the second derivative. Where it is zero the curve only levels out
        // and goes on in the same direction, so such a point is not a turn.
        if (d > 0 && d < h && c2 + 3 * c3 * d != 0)
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rules

CCurveRange CurveAutoRange(const CMaterialCurve& curve, const CCurveAxis axes[2], double offset, bool swapped)
{
    const int n = curve.GetCount();
    if (swapped) {
        // Across: the field strength from -offset; up: the flux density from 0.
        const double c = n >= 2 ? curve.GetPoint(n - 1).x : axes[1].defaultExtent / 1.1;
        double m = 0, M = 0;
        if (c > 0)
            curve.GetRange(0, c, m, M);
        else
            m = M = curve.Evaluate(0);
        // With no points, a line from the origin with the nominal slope stands in for the last
        // tangent. For a last point at x = 2 with value 100 and slope 50, and M = 100, the top is
        // (110 - 100) / 50 + 2 = 2.2.
        double xLast = 0, vLast = 0, c1Last = curve.m_fNominal;
        if (n > 0) {
            const CCurvePoint& last = curve.GetPoint(n - 1);
            xLast = last.x;
            vLast = last.value;
            c1Last = last.c1;
        }
        // Where the last piece's tangent reaches 1.1 M; a tangent that never
        // rises there (slope not positive) gives 1.1 times the last x.
        double up = c1Last > 0 ? (1.1 * M - vLast) / c1Last + xLast : 1.1 * xLast;
        if (!std::isfinite(up))
            up = 1.1 * xLast;
        // The order is left, bottom, right, top. M still contains the offset, so it is taken off
        // here: M = 100 with offset 10 gives -10 to 100 across.
        return {F(-offset), 0.0f, F(1.1 * M - offset), F(up)};
    }
    double x1, x2;
    // An axis with a sign rule starts at 0; one that takes both signs gets a range symmetric about
    // 0.
    auto noPoints = [&] {
        x2 = axes[0].defaultExtent;
        x1 = axes[0].signRule != 0 ? 0 : -x2;
    };
    if (n == 0) {
        noPoints();
    } else {
        // The range includes 0 and leaves a tenth beyond the outer points: x from 2 to 10 gives 0
        // to 11, x from -5 to 10 gives -5.5 to 11. Points at x = 0 alone give no width and fall
        // back to the defaults.
        x1 = std::min(1.1 * curve.GetPoint(0).x, 0.0);
        x2 = std::max(1.1 * curve.GetPoint(n - 1).x, 0.0);
        if (x1 == 0 && x2 == 0)
            noPoints();
    }
    double m = 0, M = 0;
    if (x1 < x2)
        curve.GetRange(x1, x2, m, M);
    else
        m = M = curve.Evaluate(x1);
    // The same rule as for x, applied to the extremes of the curve and not just of its points: 2
    // to 8 gives 0 to 8.8. A curve that is zero throughout gets the default extent.
    double y1 = std::min(1.1 * m, 0.0), y2 = std::max(1.1 * M, 0.0);
    if (y1 == 0 && y2 == 0) {
        y2 = axes[1].defaultExtent;
        y1 = axes[1].signRule != 0 ? 0 : -y2;
    }
    return {F(x1), F(y1), F(x2), F(y2)};
}

int CheckSwappedCurve(const CMaterialCurve& curve)
{
    // A piece whose values fall is the user's own fault, and its end point
    // is the one to correct.  The spline turns back already inside the
    // rising piece before such a fall, so the turning points are looked at
    // only when every piece rises: reporting that earlier piece would point
    // at a good point and invite its deletion.
    const int n = curve.GetCount();
    // The negated comparison also rejects equal neighbours. Values 0, 50, 40 return 2, the index
    // of the point that falls; with fewer than two points both loops are skipped and the result is
    // -1.
    for (int i = 0; i + 1 < n; ++i)
        if (!(curve.GetPoint(i + 1).value > curve.GetPoint(i).value))
            return i + 1;
    for (int i = 0; i + 1 < n; ++i) {
        const CCurvePoint& p = curve.GetPoint(i);
        // The coefficients count from the piece's left point, so the piece's length is passed and
        // not its end x.
        if (HasTurningPointInside(p, static_cast<double>(curve.GetPoint(i + 1).x) - p.x))
            return i + 1;
    }
    return -1;
}

int CheckNormalCurve(const CMaterialCurve& curve, const CCurveAxis axes[2], int* messageId)
{
    const int n = curve.GetCount();
    const int rule = axes[1].signRule;
    // The message is chosen before any test, so it is set even when the result is -1; it means
    // something only together with an index.
    if (messageId)
        *messageId = rule == 2 ? IDS_CURVE_NOT_POSITIVE : IDS_CURVE_NEGATIVE;
    if (rule == 0 || n < 2)
        return -1;
    if (axes[0].signRule != 0) {
        // The curve starts at x = 0.
        const double v0 = curve.Evaluate(0);
        // A value of 0 at x = 0 is a fault only if x = 0 is itself allowed (rule 1) while the
        // value must be positive (rule 2). If x must be positive too, the curve may start from
        // zero.
        if (v0 < 0 || (v0 == 0 && axes[0].signRule == 1 && rule == 2))
            return 0;
    } else if (curve.GetPoint(0).c1 > 0) {
        return 0;  // the line below the first point goes negative
    }
    for (int k = 0; k + 1 < n; ++k) {
        double m = 0, M = 0;
        // The spline can dip below zero between two good points, so the minimum over the whole
        // piece is tested. The fault is reported at the piece's left point.
        curve.GetRange(curve.GetPoint(k).x, curve.GetPoint(k + 1).x, m, M);
        if (m < 0 || (rule == 2 && m == 0))
            return k;
    }
    if (curve.GetPoint(n - 1).c1 < 0)
        return n - 1;  // the line beyond the last point goes negative
    return -1;
}

// ---------------------------------------------------------------------------
// CCurveGraph

CCurveGraph::CCurveGraph(const char* xName, const char* xUnit, const char* yName, const char* yUnit)
    : CGraphCtrl(kAxesGrid, xName, xUnit, yName, yUnit)
{
}

// The graph keeps both pointers and owns neither, so the curve and the axes must outlive it; the
// dialog passes its own copy of the axes.
void CCurveGraph::Attach(CMaterialCurve* curve, const CCurveAxis* axes, double offset, bool swapped)
{
    m_pCurve = curve;
    m_pAxes = axes;
    m_dValueOffset = offset;
    m_bSwapped = swapped;
}

void CCurveGraph::RefreshRange()
{
    if (!m_pCurve)
        return;
    // No flags means the automatic range, worked out anew from the present points; a zoomed range
    // is left alone. It is kept in the curve itself, so a zoom outlasts the dialog.
    if (m_pCurve->m_nViewFlags == 0) {
        const CCurveRange r = CurveAutoRange(*m_pCurve, m_pAxes, m_dValueOffset, m_bSwapped);
        std::copy(r.begin(), r.end(), m_pCurve->m_viewRange.begin());
    }
    const auto& v = m_pCurve->m_viewRange;
    SetRange(v[0], v[1], v[2], v[3]);
    Redraw();
    UpdateNow();
}

void CCurveGraph::PlottedPoint(int i, float& h, float& v) const
{
    const CCurvePoint& p = m_pCurve->GetPoint(i);
    if (m_bSwapped) {
        // A stored value of 30 with offset 10 at x = 1.5 is plotted at 20 across and 1.5 up.
        h = F(p.value - m_dValueOffset);
        v = p.x;
    } else {
        h = p.x;
        v = p.value;
    }
}

int CCurveGraph::FindNearestPoint(int px, int py) const
{
    if (!m_pCurve)
        return -1;
    const auto& r = m_pCurve->m_viewRange;
    // The limits are sorted first, so a range stored in reverse works too. Points outside the view
    // are passed over, since the user cannot have meant them.
    const float h1 = std::min(r[0], r[2]), h2 = std::max(r[0], r[2]);
    const float v1 = std::min(r[1], r[3]), v2 = std::max(r[1], r[3]);
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    for (int i = 0; i < m_pCurve->GetCount(); ++i) {
        float h, v;
        PlottedPoint(i, h, v);
        if (h < h1 || h > h2 || v < v1 || v > v2)
            continue;
        // In pixels: the two axes carry different quantities.
        const double dx = (h * m_dScale[0] + m_dOffset[0] - 0.5) - px;
        const double dy = (v * m_dScale[1] + m_dOffset[1] - 0.5) - py;
        const double d = dx * dx + dy * dy;
        // There is no limit on the distance: a click anywhere picks the closest visible point. On
        // a tie the lower index stays, and -1 is left when no point is in view.
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

void CCurveGraph::DrawMarker(fw::DrawSurface& dc, int i)
{
    // SetHighlight passes -1 for no point, and after a deletion the old index may lie past the
    // end; both draw nothing.
    if (!m_pCurve || i < 0 || i >= m_pCurve->GetCount())
        return;
    float h, v;
    PlottedPoint(i, h, v);
    int x, y;
    GraphToClient(h, v, x, y);
    const fw::Color c = i == m_nHighlight ? kHighlightColor : kCurveColor;
    dc.SetPen(fw::Pen::Solid(c));
    dc.SetBrush(fw::Brush::Solid(c));
    dc.Rectangle(fw::Rect{x - 2, y - 2, x + 3, y + 3});
}

void CCurveGraph::SetHighlight(int index)
{
    if (index == m_nHighlight)
        return;
    const int previous = m_nHighlight;
    // DrawMarker picks its colour by this member, so it is changed before the two markers are
    // drawn; the previous one then returns to the curve colour. Pending painting is finished
    // first, and only these two markers are drawn again.
    m_nHighlight = index;
    fw::DrawSurface& dc = GetDrawDC();
    UpdateNow();
    dc.Save();
    SelectPlotClip(dc);
    DrawMarker(dc, previous);
    DrawMarker(dc, index);
    dc.Restore();
}

void CCurveGraph::OnPaint(fw::DrawSurface& dc)
{
    CGraphCtrl::OnPaint(dc);  // leaves plot coordinates, clipped to the plot
    if (!m_pCurve)
        return;
    const CMaterialCurve& curve = *m_pCurve;
    const int across = m_axes[0].nLength, up = m_axes[1].nLength;
    // Values far outside a zoomed view map to very large pixel numbers; they are cut to a bounded
    // range before they reach the polyline.
    auto clampPixel = [](int p) { return std::clamp(p, -30000, 30000); };
    std::vector<fw::Point> line;
    if (curve.GetCount() == 0) {
        // The nominal value as a straight line.
        int x, y;
        const float value = F(curve.m_fNominal - (m_bSwapped ? m_dValueOffset : 0.0));
        if (m_bSwapped) {
            GraphToClient(value, 0, x, y);
            line = {{clampPixel(x), 0}, {clampPixel(x), up}};
        } else {
            GraphToClient(0, value, x, y);
            line = {{0, clampPixel(y)}, {across, clampPixel(y)}};
        }
    } else {
        // One sample per pixel along the axis of the curve's x, every point's
        // own x among them.
        const int length = m_bSwapped ? up : across;
        std::vector<double> ts;
        for (int p = 0; p <= length; ++p) {
            float h, v;
            // The same pixel number is passed for both axes because only the coordinate along the
            // curve's x is used.
            ClientToGraph(p, p, h, v);
            ts.push_back(m_bSwapped ? v : h);
        }
        const double lo = ts.front(), hi = ts.back();
        // Without the points' own x, a sharp bend between two pixel samples would be cut off and
        // miss its marker. The ends are sampled already, so only x strictly between them are
        // added.
        for (const CCurvePoint& p : curve.Points())
            if (p.x > lo && p.x < hi)
                ts.push_back(p.x);
        std::sort(ts.begin(), ts.end());
        ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
        for (double t : ts) {
            const double value = curve.Evaluate(t) - (m_bSwapped ? m_dValueOffset : 0.0);
            int x, y;
            if (m_bSwapped)
                GraphToClient(F(value), F(t), x, y);
            else
                GraphToClient(F(t), F(value), x, y);
            line.push_back(fw::Point{clampPixel(x), clampPixel(y)});
        }
    }
    // The line comes first so that the markers lie on top of it.
    dc.SetPen(fw::Pen::Solid(kCurveColor));
    dc.Polyline(line);
    for (int i = 0; i < curve.GetCount(); ++i)
        DrawMarker(dc, i);
}

// ---------------------------------------------------------------------------
// The fields

void CCurveFieldEdit::SetEmpty()
{
    // This is the field's own flag. The dialog has a separate one with the same name, which
    // SelectPoint clears for itself.
    m_bInvalid = 0;
    SetProgramText(std::string());
}

void CCurveFieldEdit::Show(float value)
{
    *m_pValue = value;
    UpdateText();
}

bool CCurveFieldEdit::IsBlank() const
{
    // The text is read from the widget, not from the bound number, so an empty field is told apart
    // from a typed 0. A field not yet attached counts as blank.
    const std::string text = IsAttached() ? fw::ControlHost::DefWindowText(GetWidget()) : std::string();
    return text.find_first_not_of(" \t") == std::string::npos;
}

// ---------------------------------------------------------------------------
// CCurveEditDlg

namespace {

std::array<std::string, 4> GraphTexts(const CCurveAxis axes[2], bool swapped)
{
    const CCurveAxis& across = swapped ? axes[1] : axes[0];
    const CCurveAxis& upward = swapped ? axes[0] : axes[1];
    return {across.name + " ", InParentheses(across.unit), upward.name + " ", InParentheses(upward.unit)};
}

}  // namespace

CCurveEditDlg::CCurveEditDlg(CMaterialCurve& curve, const CCurveAxis axes[2], double offset, bool swapped,
                             QWidget* parent)
    : CValidatingDialog(IDD_CURVE_EDIT, parent),
      m_curve(curve),
      m_axes{axes[0], axes[1]},
      m_dOffset(offset),
      m_bSwapped(swapped),
      m_graphTexts(GraphTexts(axes, swapped)),
      m_graph(m_graphTexts[0].c_str(), m_graphTexts[1].c_str(), m_graphTexts[2].c_str(), m_graphTexts[3].c_str())
{
    // m_graphTexts owns the strings whose character pointers m_graph was given, so it must not
    // change afterwards. The graph is attached to m_axes and not to the parameter for the same
    // reason: it keeps the pointer.
    CGraphCtrl::RegisterClass();
    m_graph.Attach(&m_curve, m_axes, m_dOffset, m_bSwapped);
    OnNotify(fw::Notify::EditChange, IDC_CURVE_X, [this] { OnXChange(); });
    OnNotify(fw::Notify::EditChange, IDC_CURVE_Y, [this] { OnYChange(); });
    OnNotify(fw::Notify::ListSelChange, IDC_CURVE_LIST, [this] {
        // The selection comes first, because UpdateAddChange judges the fields and the index that
        // SelectPoint leaves behind.
        SelectPoint(GetCurSel(IDC_CURVE_LIST));
        UpdateAddChange();
    });
    OnNotify(fw::Notify::ButtonClicked, IDC_CURVE_ADD, [this] { OnAddChange(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_CURVE_DELETE, [this] { OnDelete(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_CURVE_ZOOM_IN, [this] { OnZoomIn(); });
    OnNotify(fw::Notify::ButtonClicked, IDC_CURVE_ZOOM_OUT, [this] { OnZoomOut(); });
    OnNotify(kNotifyGraphClick, IDC_CURVE_GRAPH, [this] { OnGraphNotify(); });
    OnNotify(kNotifyGraphRClick, IDC_CURVE_GRAPH, [this] { OnGraphNotify(); });
}

CCurveEditDlg::~CCurveEditDlg() = default;

bool CCurveEditDlg::OnInitDialog()
{
    m_editX.SubclassDlgItem(IDC_CURVE_X, *this);
    m_editY.SubclassDlgItem(IDC_CURVE_Y, *this);
    m_graph.SubclassDlgItem(IDC_CURVE_GRAPH, *this);
    // Captions before the base makes markup controls of those with braces.
    const CCurveAxis& first = m_bSwapped ? m_axes[0] : m_axes[1];
    const CCurveAxis& second = m_bSwapped ? m_axes[1] : m_axes[0];
    // With axes named B and H in that order, a swapped curve is titled B(H) and a normal one H(B).
    SetDlgItemText(IDC_CURVE_CAPTION, first.name + "(" + second.name + ") " + fw::LoadString(IDS_CURVE_FOR_LABEL) +
                                          m_axes[0].labelName);
    SetDlgItemText(IDC_CURVE_X_HEADER, Header(m_axes[0]));
    SetDlgItemText(IDC_CURVE_Y_HEADER, Header(m_axes[1]));
    CValidatingDialog::OnInitDialog();
    if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_CURVE_LIST))) {
        // A Qt view does not own its delegate; the list as parent deletes it.
        list->setItemDelegate(new CCurvePointDelegate(list));
        list->installEventFilter(this);
    }
    if (QWidget* x = GetDlgItem(IDC_CURVE_X))
        x->installEventFilter(this);
    FillList();
    m_graph.RefreshRange();
    SetDefaultButton(*this, 0);
    m_editX.SetEmpty();
    m_editY.SetEmpty();
    // Selecting nothing does not touch the fields, which is why they are emptied just before, but
    // it does set the Add button's wording and grey Delete.
    SelectPoint(-1);
    EnableDlgItem(IDC_CURVE_ADD, false);
    return true;
}

std::string CCurveEditDlg::PointLine(int i) const
{
    const CCurvePoint& p = m_curve.GetPoint(i);
    auto trim = [](const std::string& s) {
        const std::size_t a = s.find_first_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
    };
    // The tab is what CCurvePointDelegate splits the line at to draw two columns.
    return trim(FormatNumber(p.x, -8, 6)) + "\t" + trim(FormatNumber(p.value - m_dOffset, -8, 6));
}

void CCurveEditDlg::FillList()
{
    ResetContent(IDC_CURVE_LIST);
    for (int i = 0; i < m_curve.GetCount(); ++i)
        AddString(IDC_CURVE_LIST, PointLine(i));
}

bool CCurveEditDlg::IsDeletable(int index) const
{
    // Index -1, no selection, fails here as well, so callers need no test of their own.
    return index >= (m_bSwapped ? 1 : 0) && index < m_curve.GetCount();
}

// `typedX` means the user is typing in the X field, so its text is never rewritten here. An index
// past the end, or -1, means no point.
void CCurveEditDlg::SelectPoint(int index, bool typedX)
{
    if (index >= m_curve.GetCount())
        index = -1;
    m_nSelected = index;
    if (GetCurSel(IDC_CURVE_LIST) != index)
        SetCurSel(IDC_CURVE_LIST, index);
    auto clearInvalid = [this](int id) {
        if (m_bInvalid && m_nInvalidId == id)
            m_bInvalid = 0;
    };
    if (index >= 0) {
        const CCurvePoint& p = m_curve.GetPoint(index);
        // The origin of a swapped curve cannot be changed, so picking it empties the fields
        // instead of offering it for editing.
        if (m_bSwapped && index == 0 && !typedX) {
            m_editX.SetEmpty();
            m_editY.SetEmpty();
            clearInvalid(IDC_CURVE_X);
            clearInvalid(IDC_CURVE_Y);
        } else {
            // If the X field already agrees with the point to 5 digits, the user's own way of
            // writing the number is kept.
            const bool keep = !m_editX.IsBlank() && !m_editX.GetError() && EqualSignificant(m_fX, p.x, 5);
            if (!keep && !typedX) {
                m_editX.Show(p.x);
                clearInvalid(IDC_CURVE_X);
            }
            m_editY.Show(F(p.value - m_dOffset));
            clearInvalid(IDC_CURVE_Y);
        }
    } else if (typedX) {
        // A typed x that matches no point drops the value shown for the last match, so it cannot
        // be added to the new x by mistake. Without typedX both fields keep their contents.
        m_editY.SetEmpty();
        clearInvalid(IDC_CURVE_Y);
    }
    m_graph.SetHighlight(index);
    SetDlgItemText(IDC_CURVE_ADD, GetListItem(fw::LoadString(IDS_CURVE_ADD_CHANGE), index >= 0 ? 1 : 0));
    EnableDlgItem(IDC_CURVE_DELETE, IsDeletable(index));
}

std::string CCurveEditDlg::RuleBreak(int fieldId, double v) const
{
    const bool isY = fieldId == IDC_CURVE_Y;
    const int rule = m_axes[isY ? 1 : 0].signRule;
    // The rule applies to the stored value. With rule 2 and an offset of 100, a typed -99 is
    // stored as 1 and passes, while -100 gives 0 and is refused.
    const double value = isY ? v + m_dOffset : v;
    if (rule == 1 && value < 0)
        return fw::LoadString(IDS_CURVE_NON_NEGATIVE);
    if (rule == 2 && !(value > 0))
        return fw::LoadString(isY && m_dOffset > 0 ? IDS_CURVE_ABOVE_COERCIVE : IDS_CURVE_POSITIVE);
    // The point is stored as floats: a value plus the coercive force beyond
    // the float range would make an infinite point.
    if (!FitsStoredFloat(v, value))
        return fw::FormatId(IDS_VALUE_OUT_OF_RANGE, {MarkupPlainText(m_axes[isY ? 1 : 0].name)});
    return {};
}

void CCurveEditDlg::CheckField(int id, const CCurveFieldEdit& edit, float value)
{
    // A text that is no number, or a number against the field's rule, makes
    // the field the invalid one; a good value clears it.
    std::string message;
    // A blank field passes here, so that clearing it brings no complaint; OnAddChange asks for the
    // number later.
    if (edit.GetError(&message) || (!edit.IsBlank() && !(message = RuleBreak(id, value)).empty())) {
        m_bInvalid = 1;
        m_nInvalidId = id;
        m_strInvalid = message;
    } else if (m_bInvalid && m_nInvalidId == id) {
        // Only the field on record is cleared, so a good X does not hide a bad Y.
        m_bInvalid = 0;
    }
}

void CCurveEditDlg::OnXChange()
{
    CheckField(IDC_CURVE_X, m_editX, m_fX);
    const bool number = !m_editX.GetError() && !m_editX.IsBlank();
    // A typed x that belongs to an existing point selects it, which turns Add into Change.
    SelectPoint(number ? m_curve.FindX(m_fX) : -1, true);
    UpdateAddChange();
}

void CCurveEditDlg::OnYChange()
{
    CheckField(IDC_CURVE_Y, m_editY, m_fY);
    UpdateAddChange();
}

void CCurveEditDlg::UpdateAddChange()
{
    // The dialog records just one invalid field, so both are checked again here instead of relying
    // on the flag alone.
    bool ok = !m_bInvalid && !m_editX.IsBlank() && !m_editY.IsBlank() && !m_editX.GetError() &&
              !m_editY.GetError() && RuleBreak(IDC_CURVE_X, m_fX).empty() && RuleBreak(IDC_CURVE_Y, m_fY).empty();
    // The selected point already has this value to 6 digits, so there is nothing to change.
    if (ok && m_nSelected >= 0 && EqualSignificant(m_curve.GetPoint(m_nSelected).value, m_fY + m_dOffset, 6))
        ok = false;
    // The origin point of a swapped curve stays as it is.
    if (ok && m_bSwapped && m_curve.GetCount() > 0 && EqualSignificant(m_curve.GetPoint(0).x, m_fX, 6))
        ok = false;
    EnableDlgItem(IDC_CURVE_ADD, ok);
    if (ok)
        SetDefaultButton(*this, IDC_CURVE_ADD);
    else if (GetDefID() == IDC_CURVE_ADD)
        SetDefaultButton(*this, 0);
}

void CCurveEditDlg::OnAddChange()
{
    std::string message;
    if (!m_bInvalid) {
        for (CCurveFieldEdit* edit : {&m_editX, &m_editY})
            if (edit->IsBlank() || edit->GetError(&message)) {
                m_bInvalid = 1;
                m_nInvalidId = edit == &m_editX ? IDC_CURVE_X : IDC_CURVE_Y;
                m_strInvalid = message.empty() ? fw::LoadString(IDS_ENTER_NUMBER) : message;
                break;
            }
    }
    if (m_bInvalid) {
        ReportInvalid();
        return;
    }
    double x = m_fX;
    const double y = m_fY + m_dOffset;
    const int start = m_bSwapped ? 1 : 0;
    if (m_bSwapped && m_curve.GetCount() > 0 && EqualSignificant(m_curve.GetPoint(0).x, x, 6))
        return;  // the origin point is fixed
    int match = -1;
    for (int i = start; i < m_curve.GetCount(); ++i)
        if (EqualSignificant(m_curve.GetPoint(i).x, x, 6)) {
            match = i;
            break;
        }
    if (match >= 0) {
        if (EqualSignificant(m_curve.GetPoint(match).value, y, 6))
            return;
        // An x equal to 6 digits means the existing point, so its exact x is used; the typed one
        // could differ in the last digits and give a second point beside it.
        x = m_curve.GetPoint(match).x;
    }
    const int index = m_curve.SetPoint(x, y);
    // The list is rebuilt before the selection, because SelectPoint sets the row in it.
    FillList();
    SelectPoint(index);
    m_graph.RefreshRange();
    EnableDlgItem(IDC_CURVE_ADD, false);
    SetDefaultButton(*this, 0);
    GotoDlgCtrl(GetDlgItem(IDC_CURVE_X));
}

void CCurveEditDlg::OnDelete()
{
    const int n = m_curve.GetCount();
    const int sel = m_nSelected;
    if (n > 0 && IsDeletable(sel)) {
        // The nominal value is taken before the deletion, while the point it comes from is still
        // there: the slope at the origin for a swapped curve, the value of the last remaining
        // point for a normal one.
        if (m_bSwapped)
            m_curve.m_fNominal = m_curve.GetPoint(0).c1;
        else if (n == 1)
            m_curve.m_fNominal = m_curve.GetPoint(0).value;
        m_curve.DeletePoint(sel);
        if (m_bSwapped && m_curve.GetCount() == 1)
            m_curve.SetSlope(0, m_curve.m_fNominal);  // the spline of one point has none
        FillList();
        // The next point moves up into the freed index. Deleting index 3 of 4 selects min(3, 2) =
        // 2, and an emptied curve gives -1.
        SelectPoint(std::min(sel, m_curve.GetCount() - 1));
        m_graph.RefreshRange();
    }
    // Delete is greyed now, so the focus moves to X. On a normal curve the fields still hold the
    // deleted point, and Add is enabled to put it back.
    if (!IsDeletable(m_nSelected)) {
        GotoDlgCtrl(GetDlgItem(IDC_CURVE_X));
        if (!m_bSwapped) {
            EnableDlgItem(IDC_CURVE_ADD, true);
            SetDefaultButton(*this, IDC_CURVE_ADD);
        }
    }
}

void CCurveEditDlg::OnZoomIn()
{
    // Zooming in from a zoomed-out view returns to the automatic range in one step, however often
    // the view was widened; OnZoomOut does the reverse.
    if (m_curve.m_nViewFlags & CMaterialCurve::kZoomedOut) {
        m_curve.m_nViewFlags = 0;
    } else {
        auto& r = m_curve.m_viewRange;
        // The lower left corner stays and the spans are halved: 0 to 10 becomes 0 to 5. Zooming
        // stops once either pair of limits would agree to 5 digits.
        const float x2 = r[2] - (r[2] - r[0]) / 2, y2 = r[3] - (r[3] - r[1]) / 2;
        if (EqualSignificant(x2, r[0], 5) || EqualSignificant(y2, r[1], 5))
            return;
        r[2] = x2;
        r[3] = y2;
        m_curve.m_nViewFlags = CMaterialCurve::kZoomedIn;
    }
    m_graph.RefreshRange();
}

void CCurveEditDlg::OnZoomOut()
{
    if (m_curve.m_nViewFlags & CMaterialCurve::kZoomedIn) {
        m_curve.m_nViewFlags = 0;
    } else {
        auto& r = m_curve.m_viewRange;
        // The upper limits move out by half the span: 0 to 10 becomes 0 to 15, then 0 to 22.5.
        r[2] += (r[2] - r[0]) / 2;
        r[3] += (r[3] - r[1]) / 2;
        m_curve.m_nViewFlags = CMaterialCurve::kZoomedOut;
    }
    m_graph.RefreshRange();
}

void CCurveEditDlg::OnGraphNotify()
{
    const NMGRAPHRECT& n = m_graph.LastNotify();
    // A drag of at most one pixel each way counts as a click and selects a point; anything larger
    // is a zoom rectangle.
    if (std::abs(n.right - n.left) <= 1 && std::abs(n.bottom - n.top) <= 1) {
        SelectPoint(m_graph.FindNearestPoint(n.left, n.top));
        UpdateAddChange();
        return;
    }
    float x1, y1, x2, y2;
    m_graph.ClientToGraph(n.left, n.top, x1, y1);
    m_graph.ClientToGraph(n.right, n.bottom, x2, y2);
    if (EqualSignificant(x1, x2, 5) || EqualSignificant(y1, y2, 5))
        return;
    // The corners are sorted, so the direction of the drag does not matter.
    m_curve.m_viewRange = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    m_curve.m_nViewFlags = CMaterialCurve::kZoomedIn;
    m_graph.RefreshRange();
}

void CCurveEditDlg::OnCancel()
{
    // Close: the nominal value first, then the check of the mode.
    if (m_bSwapped) {
        // An empty curve, or a zero slope at its first point, falls back to the vacuum
        // reluctivity, so the nominal slope does not become 0.
        const float c1 = m_curve.GetCount() > 0 ? m_curve.GetPoint(0).c1 : 0.0f;
        m_curve.m_fNominal = c1 != 0 ? c1 : F(kVacuumReluctivity);
    } else if (m_curve.GetCount() > 0) {
        m_curve.m_fNominal = m_curve.GetPoint(0).value;
    }
    int message = IDS_CURVE_MULTIVALUED;
    const int fault = m_bSwapped ? CheckSwappedCurve(m_curve) : CheckNormalCurve(m_curve, m_axes, &message);
    // Yes keeps the dialog open with the faulty point selected; any other answer closes it and
    // leaves the curve as it is.
    if (fault >= 0 && fw::ShowMessageId(message, fw::MbYesNo | fw::MbIconQuestion) == fw::AnswerYes) {
        SelectPoint(fault);
        return;
    }
    EndDialog(fw::IdCancel);
}

bool CCurveEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CValidatingDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Returning true uses up the key, so Enter on a row moves to X and does not go on to the
    // default button.
    if (watched == GetDlgItem(IDC_CURVE_LIST) && IsDeletable(m_nSelected)) {
        if (enter || key == Qt::Key_Insert) {
            GotoDlgCtrl(GetDlgItem(IDC_CURVE_X));
            return true;
        }
        if (key == Qt::Key_Delete) {
            OnDelete();
            return true;
        }
    }
    // Enter moves on to Y only from a usable number; otherwise the key takes its usual way through
    // the base.
    if (watched == GetDlgItem(IDC_CURVE_X) && enter && !m_editX.GetError() && !m_editX.IsBlank()) {
        GotoDlgCtrl(GetDlgItem(IDC_CURVE_Y));
        return true;
    }
    return CValidatingDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

bool EditMaterialCurveDialog(CMaterialCurve& curve, const CCurveAxis axes[2], double offset, bool swapped,
                             QWidget* parent)
{
    const bool wasModified = curve.m_bModified;
    // The flag is cleared so that it shows this dialog's changes alone, then combined with the old
    // state: a curve modified earlier but untouched here returns false and stays marked modified.
    curve.m_bModified = false;
    CCurveEditDlg dialog(curve, axes, offset, swapped, parent);
    dialog.DoModal();
    const bool changed = curve.m_bModified;
    curve.m_bModified = wasModified || changed;
    return changed;
}

bool EditMaterialCurveDialog(CMaterialCurve& curve, const CCurveAxis& abscissa, const CCurveAxis& ordinate,
                             double offset, bool swapped, QWidget* parent)
{
    const CCurveAxis axes[2] = {abscissa, ordinate};
    return EditMaterialCurveDialog(curve, axes, offset, swapped, parent);
}

void CCurvePointDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The text is taken out so that the style does not draw it as well, tab included.
    opt.text.clear();
    // Background, selection and focus as the style draws them, without the text.
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const int tab = static_cast<int>(text.indexOf(QLatin1Char('\t')));
    const QString first = tab >= 0 ? text.left(tab) : text;
    const QString second = tab >= 0 ? text.mid(tab + 1) : QString();
    const int gap = opt.fontMetrics.horizontalAdvance(QLatin1Char('_'));
    const QRect r = opt.rect;
    painter->save();
    painter->setPen(opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    // Each column is half the row less a gap on its right: a row 200 wide with a gap of 8 gives 0
    // to 92 and 100 to 192. A line without a tab goes into the first column.
    const QRect left(r.left(), r.top(), r.width() / 2 - gap, r.height());
    const QRect right(r.left() + r.width() / 2, r.top(), r.width() / 2 - gap, r.height());
    painter->drawText(left, Qt::AlignRight | Qt::AlignVCenter, first);
    painter->drawText(right, Qt::AlignRight | Qt::AlignVCenter, second);
    painter->restore();
}
