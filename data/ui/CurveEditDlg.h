// The curve editor: the points of a material curve (CMaterialCurve) in a
// list, two fields for a new or changed point, and a graph of the
// interpolated curve with zoom.  The magnetostatic block page edits the B(H)
// curve with it, the heat-transfer block page lambda(T) and q(T):
//
//   CCurveAxis axes[2] = {{"B", "T", 1, 0.0, "iron"}, {"H", "A/m", 1, 2.0}};
//   EditMaterialCurveDialog(curve, axes, hc, true);   // swapped: H across, B up
//
// The dialog changes the curve in place and always ends through Close,
// which checks that the curve makes physical sense (a single-valued B(H),
// a function that keeps the sign its ordinate must have) and offers to go
// on editing when it does not.
//
// Swapped mode (the B(H) curve): the curve stores the abscissa entry's
// quantity as x (B) and the ordinate entry's as value (H), the graph shows
// the ordinate across and the abscissa up, every value is shown minus the
// offset (the coercive force) and entered plus it, and the first point is
// the fixed origin point, which cannot be deleted.
//
// The rules the dialog applies (automatic range, closing checks) are free
// functions below, so they can be checked without a window.
#pragma once

#include <array>
#include <string>

#include <QStyledItemDelegate>

#include "data/MaterialCurve.h"
#include "foundation/ui/FloatEdit.h"
#include "foundation/ui/GraphCtrl.h"
#include "foundation/ui/ValidatingDialog.h"

// The view range of the graph (horizontal first, as shown): x1, y1, x2, y2.
using CCurveRange = std::array<float, 4>;

// The automatic view range: 10 percent margins, the origin always inside.
CCurveRange CurveAutoRange(const CMaterialCurve& curve, const CCurveAxis axes[2], double offset, bool swapped);
// The closing checks: the index of the point to select when the curve fails
// (and the string to ask), or -1 when it passes.
int CheckSwappedCurve(const CMaterialCurve& curve);
int CheckNormalCurve(const CMaterialCurve& curve, const CCurveAxis axes[2], int* messageId = nullptr);
// The reluctivity of vacuum, 1 / mu0: the nominal value of a B(H) curve
// whose origin point has no slope.
inline constexpr double kVacuumReluctivity = 1.0 / 1.2566370614359173e-6;

// The graph of the dialog: the curve sampled once per pixel (every point's
// own x hit exactly) and a square marker per point.
class CCurveGraph : public CGraphCtrl {
public:
    CCurveGraph(const char* xName, const char* xUnit, const char* yName, const char* yUnit);

    void Attach(CMaterialCurve* curve, const CCurveAxis* axes, double offset, bool swapped);
    // The automatic range unless zoomed (stored in the curve), then the
    // curve's view range to the graph, redrawn at once.
    void RefreshRange();
    // The point nearest to plot pixel (px, py) among those inside the view
    // range, measured in pixels; -1 when none lies in it.
    int FindNearestPoint(int px, int py) const;
    // Marks point `index` (-1: none); only the two markers are drawn again.
    void SetHighlight(int index);
    int Highlight() const { return m_nHighlight; }
    // The plotted position (across, up) of point i.
    void PlottedPoint(int i, float& h, float& v) const;

    static constexpr fw::Color kCurveColor = fw::Rgb(0, 170, 85);
    static constexpr fw::Color kHighlightColor = fw::Rgb(170, 0, 85);

protected:
    void OnPaint(fw::DrawSurface& dc) override;

private:
    void DrawMarker(fw::DrawSurface& dc, int i);
    CMaterialCurve* m_pCurve = nullptr;
    const CCurveAxis* m_pAxes = nullptr;
    double m_dValueOffset = 0;  // the coercive force of a swapped curve
    bool m_bSwapped = false;
    int m_nHighlight = -1;
};

// An edit that the dialog can empty.
class CCurveFieldEdit : public CFloatEdit {
public:
    using CFloatEdit::CFloatEdit;
    void SetEmpty();
    void Show(float value);
    bool IsBlank() const;
};

class CCurveEditDlg : public CValidatingDialog {
public:
    CCurveEditDlg(CMaterialCurve& curve, const CCurveAxis axes[2], double offset, bool swapped,
                  QWidget* parent = nullptr);
    ~CCurveEditDlg() override;

    bool OnInitDialog() override;
    // Close: the nominal value, then the check of the mode.
    void OnCancel() override;

    // What the buttons and the graph do (public for tests and keys).
    void OnAddChange();
    void OnDelete();
    void OnZoomIn();
    void OnZoomOut();
    void OnGraphNotify();
    // Selects point `index` (-1: none) in the list, the fields and the graph.
    void SelectPoint(int index, bool typedX = false);
    int SelectedPoint() const { return m_nSelected; }

    CCurveGraph& Graph() { return m_graph; }
    CMaterialCurve& Curve() { return m_curve; }
    // The list line of point i: x, a tab, the value minus the offset.
    std::string PointLine(int i) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillList();
    void OnXChange();
    void OnYChange();
    // The rule of a field: "" when `v` keeps it, else the warning.
    std::string RuleBreak(int fieldId, double v) const;
    void CheckField(int id, const CCurveFieldEdit& edit, float value);
    void UpdateAddChange();
    bool IsDeletable(int index) const;

    CMaterialCurve& m_curve;
    CCurveAxis m_axes[2];
    double m_dOffset;
    bool m_bSwapped;
    int m_nSelected = -2;
    float m_fX = 0, m_fY = 0;
    CCurveFieldEdit m_editX{&m_fX, 0};
    CCurveFieldEdit m_editY{&m_fY, 0};
    // The graph's axis texts (held by pointer): built before the graph.
    std::array<std::string, 4> m_graphTexts;
    CCurveGraph m_graph;
};

// Runs the editor on `curve` modally; true when the curve was changed.  The
// curve's modified flag stays set when it was set before.
bool EditMaterialCurveDialog(CMaterialCurve& curve, const CCurveAxis axes[2], double offset, bool swapped,
                             QWidget* parent = nullptr);
bool EditMaterialCurveDialog(CMaterialCurve& curve, const CCurveAxis& abscissa, const CCurveAxis& ordinate,
                             double offset, bool swapped, QWidget* parent = nullptr);
// The delegate that draws the point list: both numbers right-aligned, the
// first at the middle of the line, the second at its right end.
class CCurvePointDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
