/*
 * Frame for an X-Y plot: SetView wraps an axes view in a graph area before handing it to
 * FieldFrame, and Plot later reaches the view through that area. Other views go to the base
 * unwrapped, and Plot then answers null if no area was made before.
 */
#include "postproc/windows/XYPlotFrame.h"

#include "foundation/ui/AxesFrame.h"
#include "platform/core/StringTable.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/StringIds.h"

CXYPlotFrame::CXYPlotFrame(fw::QtMainWindow* main, int menuId) : FieldFrame(main, menuId)
{
    setMinimumSize(100, 0);
}

void CXYPlotFrame::SetView(fw::ViewParts view)
{
    auto* plot = dynamic_cast<CAxesView*>(view.widget);
    if (!plot) {
        FieldFrame::SetView(view);
        return;
    }
    m_area = new CAxesGraphArea;
    m_area->SetView(plot);
    FieldFrame::SetView(fw::ViewParts{m_area, view.view});
}

XYPlotView* CXYPlotFrame::Plot() const { return m_area ? dynamic_cast<XYPlotView*>(m_area->View()) : nullptr; }

void CXYPlotFrame::OnUpdateFrameTitle()
{
    FieldFrame::OnUpdateFrameTitle();
    const QString title = windowTitle();
    if (title.isEmpty())
        return;
    // Only the resource text before its first newline is used, or all of it when there is none.
    const std::string text = fw::LoadString(IDR_RESULTS_PLOT_TEMPLATE);
    const QString name = QString::fromStdString(text.substr(0, text.find('\n')));
    const QString part = DocumentPart();
    setWindowTitle(part.isEmpty() ? name : name + QLatin1Char(' ') + part);
    LeftBar()->UpdateTitle();
    RightBar()->UpdateTitle();
}
