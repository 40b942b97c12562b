// CFloatView: the window of every float-coordinate picture (the model editor
// and the postprocessor's field pictures).  It maps the document's world
// (y up) to its pixels through a CFloatMapping, zooms with a history,
// scrolls over the extent plus a margin, and hands out the drawing surface
// through GetDrawDC, so one drawing routine paints the window, the printer
// page and every picture.
//
// The window keeps a backing image: drawing code may draw, highlight and
// erase (XOR) items at any time through GetDrawDC; a paint only redraws the
// invalidated parts (OnDraw, clipped to them) and copies the image.  The
// surface's mapping is one logical unit per pixel with y up, logical (0, 0)
// the lower-left pixel; Qt's client coordinates (y down) convert with
// LogicalFromClient and ClientFromLogical.
//
// Scroll bars: the horizontal one runs 0..32767, the vertical one
// -32767..0, so the top of the bar is the top of the world.
#pragma once

#include <functional>
#include <memory>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRegion>

#include "foundation/FloatDoc.h"
#include "foundation/FloatMapping.h"
#include "platform/core/View.h"
#include "platform/qt/PainterSurface.h"
#include "platform/qt/PrintJob.h"

class CPictureDataSource;

class CFloatView : public QAbstractScrollArea, public fw::View, public fw::Printable {
    Q_OBJECT

public:
    // Fit mode 7 (equal scales) or 8 (independent scales); margins as
    // fractions of the extent (zoom to extent) and of the visible size (scrolling).
    explicit CFloatView(QWidget* parent = nullptr, int fitMode = CFloatMapping::kFitIsotropic,
                        double zoomMargin = 0.05, bool scrollBars = true, double scrollMargin = 0.05);
    ~CFloatView() override;

    CFloatDoc* GetFloatDoc() const;
    const CFloatMapping& Mapping() const { return m_map; }

    // --- Conversions (logical pixels, y up) ---------------------------------------
    CPointF ClientToWorld(int x, int y) const { return m_map.ClientToWorld(x, y); }
    CRect2f ClientRectToWorld(const fw::Rect& r) const { return m_map.ClientRectToWorld(r); }
    CPointI WorldToClient(const CPointF& p) const { return m_map.WorldToClient(p); }
    fw::Rect WorldRectToClient(const CRect2f& r) const { return m_map.WorldRectToClient(r); }
    // Qt client pixels (y down) and logical pixels (y up).
    fw::Point LogicalFromClient(int x, int y) const { return fw::Point{x, m_map.ClientHeight() - 1 - y}; }
    QPoint ClientFromLogical(fw::Point p) const { return QPoint(p.x, m_map.ClientHeight() - 1 - p.y); }
    const CRect2f& GetVisibleRect() const { return m_map.Visible(); }

    // The surface every drawing routine draws into: the printer or picture
    // surface while the view prints or renders one, else the window's.
    fw::DrawSurface& GetDrawDC();
    bool IsMonochrome() const { return m_monochrome; }
    void SetMonochrome(bool on) { m_monochrome = on; }
    bool IsRenderingPicture() const { return m_renderingPicture; }

    // --- View control --------------------------------------------------------------
    // Shows a world rectangle, updates the scroll bars and repaints.  Derived
    // views call it and then adapt their grids and pens.
    virtual void SetVisibleRect(const CRect2f& r);
    void ZoomToExtent();
    // Zoom In (32835) or Zoom Out (32836) with a rectangle in logical pixels.
    void Zoom(int command, const fw::Rect& logical);
    // A scroll-bar message (codes of CFloatMapping::ScrollCode, 0xFF for an
    // axis that does not scroll); true when the view moved (or would).
    bool OnScroll(int hCode, int vCode, int position, bool doScroll = true);
    bool OnScrollBy(int dx, int dy, bool doScroll = true);
    bool ScrollWorld(double dx, double dy, bool doScroll = true);
    // Bit 2: ranges and page sizes; bit 4: thumb positions (23: both).
    void UpdateScrollBars(int flags);
    bool HasScrollBars() const { return m_scrollBars; }

    // --- Repainting ----------------------------------------------------------------
    // Marks a logical rectangle (or everything) for redrawing at the next paint.
    void InvalidateLogical(const fw::Rect& r);
    void InvalidateAll();
    // Redraws what is invalid into the backing image now (before XOR feedback).
    void UpdateNow();
    // The backing image (tests read its pixels).
    const QImage& BackingImage();

    // --- fw::View ------------------------------------------------------------------
    void OnInitialUpdate() override;
    void OnUpdate(fw::View* sender, long hint, const void* object) override;
    // Draws the picture; the base draws nothing.
    virtual void OnDraw(fw::DrawSurface& dc);
    // False while the picture cannot be drawn (its document is drawing for
    // another window): the window's invalid parts wait, showing what they
    // showed, and are drawn on a later repaint.
    virtual bool CanDrawNow() const { return true; }

    // --- Printing and pictures -----------------------------------------------------
    void OnPrint(fw::DrawSurface& page, fw::PrintInfo& info) override;
    std::string PrintJobName() const override;
    // Draws the picture into a picture surface (a metafile, or a recording
    // for the clipboard): the document extent when all of it shows, else
    // the visible rectangle, anchored at the picture's lower-left corner.
    // `width` (device units), when positive, narrows the picture to the
    // left part of the surface (a window that draws its legend beside it).
    void RenderPicture(fw::DrawSurface& picture, bool monochrome, int width = 0);
    // Copy Picture: offers the picture on the clipboard, drawn on request.
    void OnEditCopyPicture();
    // Export Picture: the Save Picture dialog and the file.  False when
    // cancelled or failed (the failure was reported).
    bool OnFileExportPicture();
    // Print: the printer set-up dialog, then the page.
    void OnFilePrint();
    // The clipboard source this view put on the clipboard, while linked.
    CPictureDataSource* ClipboardSource() const;
    // Renders a pending clipboard picture now (the view is about to go).
    void OnDestroy();

    // Printing and pictures draw with a pen-and-brush set made for their
    // device (UseDeviceDrawStyles: monochrome, pixels per inch), current for
    // the drawing; the token's destruction restores the previous set.  A
    // hook installed here replaces that (tests record the requests).
    using DrawStylesHook = std::function<std::shared_ptr<void>(bool monochrome, int dpi)>;
    static void SetDrawStylesHook(DrawStylesHook hook);

    // The picture frame of Copy and Export Picture: 6 x 9 inches.
    static constexpr int kPictureWidthHimetric = 15240;
    static constexpr int kPictureHeightHimetric = 22860;
    // The reference device of pictures: the screen's pixels per inch.
    static int PictureDpi();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* event) override;

private:
    friend class CPictureDataSource;
    void OnScrollAction(bool vertical, int action);
    void FlushDirty();
    void EnsureImage();
    std::shared_ptr<void> UseDrawStyles(bool monochrome, int dpi);

    CFloatMapping m_map;
    bool m_scrollBars;
    QImage m_image;
    fw::PainterSurface m_surface{&m_image};
    QRegion m_dirty;  // client pixels still to redraw
    fw::DrawSurface* m_drawOverride = nullptr;
    bool m_monochrome = false;
    bool m_renderingPicture = false;
    bool m_fitWhenShown = false;
    bool m_inPaint = false;
    bool m_updatingBars = false;
    QPointer<CPictureDataSource> m_clipSource;
};
