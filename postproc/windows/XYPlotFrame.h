// CXYPlotFrame: the child frame of an X-Y plot.  It is a field frame (two
// side bars of docked windows, Window/New Window through its template) whose
// content is the plot's graph area: the plot and its axis labels between the
// bars.  The legend docks in the right bar under the title "Curves for ".
// The side bars are the field frame's (CXYPlotBar).
#pragma once

#include "postproc/windows/FieldFrame.h"

class CAxesGraphArea;
class XYPlotView;

using CXYPlotBar = CFieldFrameBar;

class CXYPlotFrame : public FieldFrame {
    Q_OBJECT

public:
    CXYPlotFrame(fw::QtMainWindow* main, int menuId);

    // The plot goes into a graph area, the frame's inner window's content.
    void SetView(fw::ViewParts view);
    CAxesGraphArea* GraphArea() const { return m_area; }
    XYPlotView* Plot() const;
    // "XY-Plot", a blank and the document part of the framework's title;
    // then the bars' titles.
    void OnUpdateFrameTitle() override;

private:
    CAxesGraphArea* m_area = nullptr;
};
