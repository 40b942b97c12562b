// The window around a graph view: CAxesGraphArea is the frame's client area,
// which holds the CAxesView at the plot's place and paints the margins with
// the axis labels and titles; CAxesFrame is the MDI child window of graphs
// (a child frame like the float views'), whose content is the graph area.
//
// Every resize of the area lays the axes out again and moves the view to
// the new plot, so the view's client area always is the plot.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/qt/PainterSurface.h"
#include "platform/qt/QtChildFrame.h"

class CAxesView;

class CAxesGraphArea : public QWidget {
    Q_OBJECT

public:
    explicit CAxesGraphArea(QWidget* parent = nullptr);
    ~CAxesGraphArea() override;

    // Takes the view as its child.
    void SetView(CAxesView* view);
    CAxesView* View() const { return m_view; }

    // Fills the margins around the plot in the window colour and draws the
    // labels and titles, on a surface in the area's client pixels.
    void OnPaint(fw::DrawSurface& dc);
    // The picture of the whole area (margins, labels and the plot), for tests and grabs.
    QImage Picture();

    // The graph area at the view's last placement: width, height, x, y.
    int m_rcGraph[4] = {0, 0, 0, 0};
    int m_bLabels = 1;  // the labels flag of the layout

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CAxesView* m_view = nullptr;
    QImage m_image;
    fw::PainterSurface m_surface{&m_image};
};

class CAxesFrame : public fw::QtChildFrame {
    Q_OBJECT

public:
    CAxesFrame(fw::QtMainWindow* main, int menuId);

    // The view goes into a new graph area, which becomes the frame's content.
    void SetView(fw::ViewParts view);
    CAxesGraphArea* GraphArea() const { return m_area; }

private:
    CAxesGraphArea* m_area = nullptr;
};
