// The drawing surface on Qt: a QPainter on a view's backing image, on a
// picture image or on printer pages.
//
// Every figure is mapped to device pixels here and drawn without
// antialiasing under the surface's pixel rules (DrawSurface.h), so XOR
// drawing (RasterOp::Xor, images only) erases exactly what it drew.  Thin
// lines on an RGB32 image are written into its pixels here, and so are solid
// polygons without an outline and the pieces of an outline (BeginPieces):
// they take the pixels of their regions (Region), as the fills clipped to a
// region do, on a view's image and on a picture's (the clipboard's) alike.
// On an image the painter is opened when something is drawn and closed by
// Suspend(), which the view calls before it shows or resizes the image; on a
// printer it stays open for the whole job.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFont>
#include <QPainter>
#include <QRect>

#include "platform/core/DrawSurface.h"

class QImage;
class QPrinter;

namespace fw {

class PainterSurface : public DrawSurface {
public:
    // Draws into `image` (which must outlive the surface and stay the same
    // size while a painter is open: call Suspend before resizing it).
    explicit PainterSurface(QImage* image);
    // Draws on the printer's pages; the surface counts as printing.  The
    // painter starts the job and ends it when the surface goes.
    explicit PainterSurface(QPrinter* printer);
    ~PainterSurface() override;

    DeviceCaps Caps() const override;
    Color NearestColor(Color c) const override;

    // Closes an image's painter (nothing for a printer).
    void Suspend();
    // Printers: the next page.  False when the printer refused.
    bool NewPage();
    // False when a printer could not start the job (no file, no printer).
    bool IsActive();
    // Called after each figure drawn (the view schedules a repaint).
    void SetOnDrawn(std::function<void()> onDrawn) { m_onDrawn = std::move(onDrawn); }
    // A new image of another size (the view was resized).
    void SetImage(QImage* image);

    // The Qt font of a surface font at a device pixel height (sign rule of Font::height).
    static QFont ToQFont(const Font& font, int pixelHeight, int dpiY);

protected:
    void DoLineTo(int x0, int y0, int x1, int y1) override;
    void DoPolyline(const std::vector<Point>& points) override;
    void DoPolyPolygon(const std::vector<std::vector<Point>>& polygons) override;
    void DoRectangle(const Rect& r) override;
    void DoEllipse(const Rect& box) override;
    void DoArc(const Rect& box, Point start, Point end) override;
    void DoFillRect(const Rect& r, const Brush& brush) override;
    void DoSetPixel(int x, int y, Color c) override;
    void DoTextOut(int x, int y, std::string_view utf8) override;
    void DoBeginPieces(const std::vector<Point>& outline) override;
    void DoEndPieces() override;
    TextMetrics MeasureMetrics(int pixelHeight) const override;
    int MeasureWidth(int pixelHeight, std::string_view utf8) const override;
    void OnChange(Change what) override;
    void OnRestore(int levels) override;

private:
    QPainter* Begin();  // the open painter with the clip in force; null when it cannot open
    void Drawn();
    QPen CurrentPen() const;
    // The pen along `count` device points (closed: back to the first).
    void StrokeDevicePath(QPainter& p, const Point* device, std::size_t count, bool closed);
    QBrush ToQBrush(const Brush& b) const;
    void ApplyRop(QPainter& p) const;
    // The inside of device outlines filled by the painter (alternate rule).
    void PainterFill(QPainter& p, const std::vector<std::vector<Point>>& device, const Brush& brush);
    // True when solid polygons without an outline are filled by writing the
    // image's pixels.
    bool FillsPixelsItself() const;
    // The inside of the outlines in m_device in `colour` under the raster
    // operation, pixel by pixel (FillsPixelsItself only).
    void FillDevicePolygons(Color colour);
    // The pixels of m_outline in the colours of the pieces kept since
    // BeginPieces (FillsPixelsItself only).
    void FillDevicePieces();
    // The index of the kept piece nearest to the point (device pixels).
    int NearestPiece(double x, double y) const;

    QImage* m_image = nullptr;
    QPrinter* m_printer = nullptr;
    std::unique_ptr<QPainter> m_painter;
    bool m_printerFailed = false;
    bool m_clipDirty = true;
    // The clip of an image's painter as rectangles and their bounds, for
    // the pixels that thin lines write themselves.
    std::vector<QRect> m_clipRects;
    QRect m_clipBounds;
    uchar* m_bits = nullptr;  // an image's pixels while its painter is open
    qsizetype m_stride = 0;
    // Kept from one polygon to the next: a colour map is millions of them.
    std::vector<std::vector<Point>> m_device;
    PolygonScan m_scan;
    // Between BeginPieces and EndPieces on an image whose pixels are written
    // here: the outline and the pieces so far (the first m_pieceCount of
    // m_pieces; the others are buffers kept for the next outline), in
    // device pixels.
    struct Piece {
        std::vector<std::vector<Point>> outlines;
        Color colour;
        PolygonScan scan;  // its rows, stepped along with the outline's
        bool more = false;  // the scan has a row
    };
    bool m_keepingPieces = false;
    std::vector<Point> m_outline;
    std::vector<Piece> m_pieces;
    std::size_t m_pieceCount = 0;
    std::vector<int> m_owners;  // the piece of each pixel of a row
    std::function<void()> m_onDrawn;
};

// Installs a text measurer with Qt's font metrics at the screen's
// resolution for the surfaces that cannot measure (picture writers).
void InstallQtTextMeasurer();

}  // namespace fw
