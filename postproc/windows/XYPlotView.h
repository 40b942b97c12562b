// XYPlotView: field quantities as curves along the user contour of one field
// picture window (its owner), one class for the three families.  The
// horizontal axis is the distance along the contour, the vertical axis the
// value of the current curve group (XYPlotCurves.h); the curves are drawn
// through the contour walker with a separator at the start of every
// contour action, and markers every 72 pixels when asked for.  The legend
// (CLegendWndXY) docks in the frame's right bar; the XY-Plot Curves dialog
// (CXYCurvesDlg) edits the groups.
//
// A plot lives only while its owner's contour has exactly one part of
// positive length: a recalculation that finds otherwise closes its frame
// (once control is back in the event loop).  It also closes when its owner
// goes.  Each plot keeps its own axis titles and its own last marker place.
//
//   FieldView::OnXYPlot opens one per field view; Window/New Window copies one.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "foundation/ui/AxesView.h"
#include "foundation/ui/RubberBand.h"
#include "postproc/core/XYPlotCurves.h"

class CLegendWndXY;
class CResultsFamily;
class CXYPlotFrame;
class FieldView;
class ShowDoc;

class XYPlotView : public CAxesView {
    Q_OBJECT

public:
    // Style bits of the axes base: gridlines, the box and markers (19).
    static constexpr int kDrawMarkers = 16;
    static constexpr int kInitialStyle = 19;

    explicit XYPlotView(QWidget* parent = nullptr);
    ~XYPlotView() override;

    ShowDoc* GetDocument() const;
    CXYPlotFrame* Frame() const;
    // The document's family; the scalar family without a document.
    const CResultsFamily& Family() const;

    // Creation: the owner, and the groups from its family's table with the
    // group of its current quantity current; with a plot to copy from, that
    // plot's current group, mask, grey flag and style instead.
    void SetOwner(FieldView* owner, const XYPlotView* copyFrom);
    FieldView* Owner() const;

    // --- fw::View ---
    void OnInitialUpdate() override;
    // Hints 1 (its owner's contour), 2 and 3 recalculate, 2 also renames the
    // legend's curves; hint 4 (the phase) recalculates a plot of momentary
    // values and takes only the contour ranges again in a plot of RMS or
    // peak values (its axes and zoom stay); others are ignored.
    void OnUpdate(fw::View* sender, long hint, const void* object) override;
    void OnActivateView(bool activate) override;

    // --- CAxesView ---
    void OnDraw(fw::DrawSurface& dc) override;
    // With the legend, the plot takes the page less the legend's share.
    void OnPrint(fw::DrawSurface& page, fw::PrintInfo& info) override;

    // The contour ranges, every group's range, the horizontal range and the
    // titles, the zoom history forgotten; false (and the frame closing) when
    // the contour is not one part of positive length.
    bool RecalcCurves();
    // The contour ranges alone (m_ranges, at the document's phase); false
    // (and the frame closing) as RecalcCurves.
    bool ComputeContourRanges();
    void UpdateAxisTitles();
    // A group by its first quantity (an index out of the family's range
    // selects nothing) and a mask (0xFFFF keeps the mask); the legend's clicks.
    int SetAxisCurves(int index, std::uint32_t mask);
    // The merge of RecalcCurves for one group (the curves dialog's copy).
    void RecalcGroupRange(CurveGroup& group, int kind) const;
    bool ContourFits() const;

    // --- commands ---
    void OnXYPlotCurves();
    // 34005 opens or closes the legend, 34006 only closes it.
    void OnLegend(int id);
    void OnGrayScale();
    void OnZoomIn();
    void OnZoomOut();
    bool OnExportPicture();
    // The picture of 6 x 4 inches with the legend's share, into an export surface.
    void RenderExport(fw::DrawSurface& surface);
    // The legend's share of the frame's width (3/4 for the plot when the
    // legend's window is gone).
    double LegendShare() const;
    bool SendCommand(int id);
    std::string ReadoutText(int logicalX, int logicalY) const;

    // --- state ---
    std::vector<CurveGroup> m_groups;
    int m_nCurrent = 0;
    std::vector<float> m_ranges;
    int m_nShown = 0;
    bool m_bGray = false;
    bool m_bZoomMode = false;
    int m_nValueKind = 0;   // harmonic: 0 at the phase, 1 RMS or average, 2 peak
    CLegendWndXY* m_pLegend = nullptr;
    int m_nLastMarker = 0;   // the x of the last marker drawn, this paint
    double m_dLength = 0.0;  // the contour's length at the last recalculation

    CurveGroup& Current() { return m_groups.at(static_cast<std::size_t>(m_nCurrent)); }
    const CurveGroup& Current() const { return m_groups.at(static_cast<std::size_t>(m_nCurrent)); }
    const std::string& YName() const { return m_yName; }
    const std::string& YUnit() const { return m_yUnit; }
    const std::string& XName() const { return m_xName; }
    const std::string& XUnit() const { return m_xUnit; }
    bool IsClosing() const { return m_bClosing; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void CloseFrame();
    void ShowContextMenu(const QPoint& client);
    void DrawSeparator(fw::DrawSurface& dc, double d, double top);

    QPointer<FieldView> m_pOwner;
    // This plot's own axis texts (the axes base holds pointers to them).
    std::string m_xName, m_xUnit, m_yName, m_yUnit;
    bool m_bClosing = false;
};

// The zoom band of the plot: status pane 1 shows its two corners in graph
// units while it lives (the pane twice as wide).
class CXYZoomTracker : public CRubberBand {
public:
    explicit CXYZoomTracker(XYPlotView& view);
    ~CXYZoomTracker() override;
    void DrawShape(fw::DrawSurface& dc, const fw::Rect& previous, bool erasePrevious, bool drawCurrent) override;

private:
    XYPlotView& m_view;
    int m_savedPaneWidth = -1;
};

// Registers the view kind "XYPlotView" and the frame kind "CXYPlotFrame".
void RegisterXYPlotWindowKinds();
