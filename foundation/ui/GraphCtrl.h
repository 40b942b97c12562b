// CGraphCtrl: an x-y graph with axes inside a dialog.  A control of the
// dialog template ("custom 1046 ... class=GraphCtrl", or a static) is taken
// over, grown by a sunken border of 2 pixels on each side and laid out with
// the axis layout of the graph windows (AxisLayout.h), labels and titles
// inside the control.  A click or drag with the left or right button inside
// the plot is tracked with the rubber band and reported to the dialog as
// kNotifyGraphClick or kNotifyGraphRClick; LastNotify() holds the rectangle
// in plot pixels (origin at the plot's bottom-left pixel, y up).
//
//   CGraphCtrl m_graph{kAxesGrid, "H", "A/m", "B", "T"};
//   m_graph.SubclassDlgItem(1046, *this);   // in OnInitDialog
//   m_graph.SetRange(0, 0, 1000, 2);
//   OnNotify(kNotifyGraphClick, 1046, [this] { Pick(m_graph.LastNotify()); });
//
// Derived graphs draw their content after the frame in OnPaint, in plot
// coordinates clipped to the plot's inside; outside a paint they draw
// through GetDrawDC after SelectPlotClip.  The control keeps its picture in
// a backing image, so such drawing shows at once.
#pragma once

#include <QImage>

#include "foundation/AxisLayout.h"
#include "platform/qt/Control.h"
#include "platform/qt/PainterSurface.h"

class QWidget;

// Sets g_fPixPerPtX / g_fPixPerPtY from the screen's logical resolution (the
// graph control and the graph windows, before every layout on the screen).
void SetAxisResolutionFromScreen();

// Notification codes of the graph control (the left and the right button).
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_RCLICK = -5;
inline constexpr fw::Notify kNotifyGraphClick = static_cast<fw::Notify>(static_cast<int>(fw::Notify::User) + 2);
inline constexpr fw::Notify kNotifyGraphRClick = static_cast<fw::Notify>(static_cast<int>(fw::Notify::User) + 5);

// What the control reports with a click or drag: the sender, the code
// (NM_CLICK or NM_RCLICK) and the tracked rectangle in plot pixels, not
// normalised (left, top: where the gesture started).
struct NMGRAPHRECT {
    struct {
        QWidget* hwndFrom = nullptr;
        int idFrom = 0;
        int code = 0;
    } hdr;
    int reserved1 = 0, reserved2 = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

class CGraphCtrl : public fw::Control {
public:
    // Flags: kAxesGrid, kAxesBox.  The texts (markup) are held by pointer
    // and must outlive the control; null stands for the empty text.
    CGraphCtrl(int axesFlags, const char* xName, const char* xUnit, const char* yName, const char* yUnit);
    ~CGraphCtrl() override;

    // Registers the control class "GraphCtrl" for dialog templates.
    static void RegisterClass();

    // Values x1, y1 .. x2, y2; lays the axes out again.  The caller redraws.
    void SetRange(float x1, float y1, float x2, float y2);
    // Plot pixel (y up) to values, and values to plot pixel.
    void ClientToGraph(int px, int py, float& x, float& y) const;
    void GraphToClient(float x, float y, int& px, int& py) const;

    // Border, background, titles, labels, axes and grid on a surface in
    // client pixels; leaves the surface in plot coordinates, clipped to the
    // plot's inside.
    void DrawFrame(fw::DrawSurface& dc);
    // The plot coordinates and clip of DrawFrame's end.
    void SelectPlotClip(fw::DrawSurface& dc) const;
    // The control's own surface (its backing image).
    fw::DrawSurface& GetDrawDC() { return m_surface; }
    // Paints the whole control onto another surface of the control's size
    // (a recording in tests).
    void PaintTo(fw::DrawSurface& dc) { OnPaint(dc); }
    // Draws the whole control again at the next paint.
    void Redraw();
    // Paints what is pending into the backing image now.
    void UpdateNow();
    const QImage& BackingImage();

    const NMGRAPHRECT& LastNotify() const { return m_notify; }
    const CAxisLayout* Axes() const { return m_axes; }
    int LabelsShown() const { return m_bLabels; }

    double m_dOffset[2] = {0.5, 0.5};  // pixel = value * scale + offset
    double m_dScale[2] = {1.0, 1.0};
    // Values at the plot pixels (0, 0) and (m_nWidth - 1, m_nHeight - 1).
    float m_rcVisible[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    CAxisLayout m_axes[2];
    int m_bLabels = 1;
    int m_nYTitleSize = 0, m_nXTitleSize = 0;
    int m_nAxesFlags;
    float m_ptMax[2] = {1, 1};
    float m_ptMin[2] = {0, 0};
    int m_nWidth = 0, m_nHeight = 0;  // the graph area: the control's size before the border

protected:
    void PreSubclassWindow() override;
    bool OnEvent(QEvent* event) override;
    // The paint: DrawFrame; derived graphs draw their content after it.
    virtual void OnPaint(fw::DrawSurface& dc);
    void OnLButtonDown(int x, int y) { OnButtonDown(x, y, false); }
    void OnRButtonDown(int x, int y) { OnButtonDown(x, y, true); }

private:
    void Layout();
    void OnButtonDown(int x, int y, bool right);
    void EnsureImage();

    QImage m_image;
    fw::PainterSurface m_surface{&m_image};
    bool m_dirty = true;
    NMGRAPHRECT m_notify;
};
