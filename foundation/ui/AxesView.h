// CAxesView: the base of every x-y graph window.  Its client area is exactly
// the plot of a graph; the graph area around it (CAxesGraphArea, the content
// of a CAxesFrame) paints the axis labels and titles in the margins.  The
// view keeps the requested value ranges, lays the axes out whenever the
// graph area changes size (AxisLayout.h), maps values to pixels, zooms with
// a ten-step history, prints on a page with one-inch margins, puts the graph
// on the clipboard as a picture and exports it to a picture file.
//
// Like the float views it draws into a backing image through GetDrawDC with
// one logical unit per pixel, y up, logical (0, 0) the plot's lower-left
// pixel; OnDraw draws the axes and grid, derived views their curves after it:
//
//   class CPlotView : public CAxesView {
//       void OnDraw(fw::DrawSurface& dc) override {
//           CAxesView::OnDraw(dc);
//           const CPointI p = WorldToClient(CPointF(x, y)); ...
//       }
//   };
//
// The axis texts are markup, held by pointer: they must outlive the view.
#pragma once

#include <array>
#include <memory>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "foundation/AxisLayout.h"
#include "foundation/Geometry.h"
#include "platform/core/View.h"
#include "platform/qt/ClipboardPicture.h"
#include "platform/qt/PainterSurface.h"
#include "platform/qt/PrintJob.h"

class CAxesView;
class CAxesGraphArea;

// Copy Picture of a graph window: drawn by the view on the first request;
// afterwards the picture lives on the clipboard without the view.
class CGraphDataSource : public fw::ClipboardPicture {
    Q_OBJECT

public:
    explicit CGraphDataSource(CAxesView* view);
    ~CGraphDataSource() override;
    CAxesView* View() const { return m_view; }
    // The view goes without rendering.
    void DetachView();

protected:
    void OnRendered() override;

private:
    CAxesView* m_view;
};

class CAxesView : public QWidget, public fw::View, public fw::Printable {
    Q_OBJECT

public:
    // Flags: kAxesGrid, kAxesBox.  Null texts stand for the empty text.
    CAxesView(int axesFlags, const char* xName, const char* xUnit, const char* yName, const char* yUnit,
              QWidget* parent = nullptr);
    ~CAxesView() override;

    // --- Layout ------------------------------------------------------------------
    // The graph area offers the view its rectangle (x, y, width, height in
    // the area's pixels): the axes are laid out for it and the view takes
    // the plot's place inside.  Nothing for an empty rectangle.
    void OnGraphAreaChanged(int x, int y, int width, int height);
    // Values x1, y1 .. x2, y2 to show; the layout follows.
    virtual void SetVisibleRect(float x1, float y1, float x2, float y2);
    const float* GetVisibleRect() const { return m_rcVisible; }
    CAxesGraphArea* GraphArea() const;
    int LabelsShown() const;

    // --- Conversions (logical pixels, y up) -----------------------------------
    CPointF ClientToWorld(int x, int y) const;
    CRect2f ClientRectToWorld(const fw::Rect& r) const;
    CPointI WorldToClient(const CPointF& p) const;
    // Qt client pixels (y down) and logical pixels (y up).
    fw::Point LogicalFromClient(int x, int y) const { return fw::Point{x, m_nClientHeight - 1 - y}; }

    // --- Drawing -----------------------------------------------------------------
    // The printer or picture surface while printing or rendering, else the window's.
    fw::DrawSurface& GetDrawDC();
    // The axes and grid; derived views draw their curves after it.
    virtual void OnDraw(fw::DrawSurface& dc);
    void InvalidateAll();
    // Draws what is pending into the backing image now.
    void UpdateNow();
    const QImage& BackingImage();

    // --- Zoom ---------------------------------------------------------------------
    // ID_VIEW_ZOOM_IN with a rectangle in logical pixels (a click of at most
    // 2 pixels zooms by 2 around it), or ID_VIEW_ZOOM_OUT back through the
    // history of the last ten views.  Zoom In goes no deeper than the float
    // views' depth limit (CFloatMapping::LeastPixel), with the ranges last
    // set from outside as the extent: at the limit it does nothing.
    void Zoom(int command, const fw::Rect& logical);
    int ZoomHistoryCount() const { return m_nZoomCount; }
    // Forgets the views zoomed from (they showed values no longer drawn).
    void ClearZoomHistory() { m_nZoomCount = m_nZoomBack = 0; }

    // --- Printing and pictures -----------------------------------------------------
    void OnPrint(fw::DrawSurface& page, fw::PrintInfo& info) override;
    std::string PrintJobName() const override;
    void OnFilePrint();
    void OnFilePrintPreview();
    // Draws the graph as a picture of width x height HIMETRIC (0: 6 x 4
    // inches) with its labels, in the device pen-and-brush set.
    void DrawPicture(fw::DrawSurface& dc, int widthHimetric = 0, int heightHimetric = 0, bool monochrome = false);
    void OnEditCopyPicture();
    // The Save Picture dialog and the file; false when cancelled or failed.
    bool OnFileExportPicture();
    // The same for a named file (.emf: filter 1, .wmf: filter 2).
    bool ExportPictureTo(const std::string& path, int filterIndex);
    CGraphDataSource* ClipboardSource() const { return m_pClipSource.data(); }
    // The view is about to go: a pending clipboard picture is drawn now.
    void OnDestroy();

    static constexpr int kPictureWidthHimetric = 15240;   // 6 inches
    static constexpr int kPictureHeightHimetric = 10160;  // 4 inches

    // --- State (names as the graph windows use them) ---------------------------
    double m_dOffset[2] = {0.5, 0.5};  // pixel = value * scale + offset
    double m_dScale[2] = {1.0, 1.0};
    // The values at the client's bottom-left and top-right pixel centres.
    float m_rcVisible[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    CAxisLayout m_axes[2];
    int m_nYTitleSize = 0, m_nXTitleSize = 0;
    int m_nAxesFlags;
    float m_ptMax[2] = {1, 1};
    float m_ptMin[2] = {0, 0};
    int m_nClientWidth = 0, m_nClientHeight = 0;
    bool m_bMonoPicture = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class CGraphDataSource;
    struct Saved;
    Saved SaveLayout() const;
    void RestoreLayout(const Saved& saved);
    void EnsureImage();
    void UpdateVisibleRect();
    // Where the view sits in its graph area: plot size and place.
    void PlaceInArea(int x, int y, int width, int height);

    // Zoom history: the next slot, the entries held, the steps taken back.
    int m_nZoomNext = 0;
    int m_nZoomCount = 0;
    int m_nZoomBack = 0;
    std::array<std::array<float, 4>, 10> m_zoomHistory{};
    // The ranges last set other than by a zoom (x1, y1, x2, y2): the
    // graph's values, which the depth limit keeps within reach of the pixels.
    std::array<float, 4> m_home{0, 0, 1, 1};
    bool m_bZooming = false;

    int m_bLabelsAlone = 1;  // the labels flag when no graph area holds the view
    fw::DrawSurface* m_pDrawDC = nullptr;
    QPointer<CGraphDataSource> m_pClipSource;
    QImage m_image;
    fw::PainterSurface m_surface{&m_image};
    bool m_dirty = true;
    bool m_inPaint = false;
};
