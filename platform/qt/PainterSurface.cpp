#include "platform/qt/PainterSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>
#include <QPrinter>
#include <QRegion>
#include <QScreen>

namespace fw {

namespace {

QColor ToQColor(Color c)
{
    return QColor(c.r, c.g, c.b);
}

QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

TextMetrics FromQt(const QFontMetrics& fm, const QFont& font)
{
    TextMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.height = m.ascent + m.descent;
    const int em = font.pixelSize() > 0 ? font.pixelSize() : m.height;
    m.internalLeading = std::max(0, m.height - em);
    m.externalLeading = std::max(0, fm.leading());
    m.aveCharWidth = fm.averageCharWidth();
    m.maxCharWidth = fm.maxWidth();
    return m;
}

class QtTextMeasurer : public TextMeasurer {
public:
    TextMetrics Metrics(const Font& font, int pixelHeight) override
    {
        const QFont f = PainterSurface::ToQFont(font, pixelHeight, ScreenDpi());
        return FromQt(QFontMetrics(f), f);
    }
    int Width(const Font& font, int pixelHeight, std::string_view utf8) override
    {
        return QFontMetrics(PainterSurface::ToQFont(font, pixelHeight, ScreenDpi())).horizontalAdvance(ToQString(utf8));
    }
    // The font's own advances (kerning included), without the screen's
    // hinting: a picture is drawn at any scale, and its player places the
    // glyphs at these positions.
    std::vector<double> PrefixWidths(const Font& font, int pixelHeight, std::string_view utf8) override
    {
        QFont f = PainterSurface::ToQFont(font, pixelHeight, ScreenDpi());
        f.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(f);
        const QString text = ToQString(utf8);
        std::vector<double> widths;
        for (qsizetype i = 0; i < text.size();) {
            i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            widths.push_back(metrics.horizontalAdvance(text.left(i)));
        }
        return widths;
    }
    std::string FaceName(const Font& font) override
    {
        // A family whose name a picture cannot hold (31 characters, plain
        // ones in a Windows metafile) keeps the name asked for.
        const QString family = QFontInfo(PainterSurface::ToQFont(font, 0, ScreenDpi())).family();
        bool plain = true;
        for (QChar c : family)
            plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        return family.isEmpty() || family.size() > 31 || !plain ? font.face : family.toStdString();
    }

private:
    static int ScreenDpi()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
    }
};

// The pixels of a thin line from a to b without b (Bresenham), each passed
// to `plot`; `dotted` keeps every other pixel, counting on from `phase`.
// Qt's own thin lines leave out the end that comes last in its drawing
// order, which is not always b, and XOR drawing needs exactly one of each
// joint.
template <class Plot>
void LinePixels(Point a, Point b, bool dotted, int& phase, Plot&& plot)
{
    const long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
    const long long dy = -std::llabs(static_cast<long long>(b.y) - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long long err = dx + dy;
    long long x = a.x, y = a.y;
    // Bounded by the line's length in pixels.
    for (long long n = std::max(dx, -dy); n > 0; --n) {
        if (!dotted || (phase++ % 2) == 0)
            plot(static_cast<int>(x), static_cast<int>(y));
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Clips the segment a-b to `box`; `endKept` tells whether b itself
// survived (then it stays the undrawn last point).  The same segment always
// clips the same way, so XOR drawing still erases what it drew.
bool ClipToBox(Point& a, Point& b, const QRect& box, bool& endKept)
{
    endKept = true;
    auto inside = [&box](Point p) {
        return p.x >= box.left() && p.x <= box.right() && p.y >= box.top() && p.y <= box.bottom();
    };
    if (inside(a) && inside(b))
        return true;  // nothing to cut (most lines of a picture)
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    if (!ClipSegmentToBox(x0, y0, x1, y1, box.left(), box.top(), box.right(), box.bottom()))
        return false;
    endKept = x1 == b.x && y1 == b.y;
    a = Point{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0))};
    b = Point{static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1))};
    return true;
}

// Pixels [px, end) of an RGB32 image written in `colour` under the raster
// operation, as the painter would write them.
inline void WritePixels(QRgb* px, QRgb* end, QRgb colour, RasterOp rop)
{
    switch (rop) {
    case RasterOp::Copy: std::fill(px, end, colour); break;
    case RasterOp::Xor:
        for (; px != end; ++px)
            *px = (*px ^ colour) | 0xff000000u;
        break;
    case RasterOp::Invert:
        for (; px != end; ++px)
            *px = ~*px | 0xff000000u;
        break;
    }
}

// Calls write(a, b) for the parts [a, b) of pixels [x0, x1) of row y inside
// the clip: the bands of a region (or the image), sorted by rows and
// disjoint, so each pixel comes once.  Rows come top to bottom; `firstRect`
// (0 at the top) keeps the place in the rectangles.  A clip of one
// rectangle is the limit the caller's scan kept to already.
template <class Write>
void ClipRow(const std::vector<QRect>& clip, std::size_t& firstRect, int y, int x0, int x1, Write&& write)
{
    if (clip.size() == 1) {
        write(x0, x1);
        return;
    }
    while (firstRect < clip.size() && clip[firstRect].bottom() < y)
        ++firstRect;
    for (std::size_t i = firstRect; i < clip.size() && clip[i].top() <= y; ++i) {
        const QRect& r = clip[i];
        if (r.bottom() < y)
            continue;
        const int a = std::max(x0, r.left()), b = std::min(x1, r.right() + 1);
        if (a < b)
            write(a, b);
    }
}

// The square of the distance from (x, y) to the segment p-q.
double SegmentDistance2(double x, double y, Point p, Point q)
{
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((x - p.x) * dx + (y - p.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x + t * dx - x, ey = p.y + t * dy - y;
    return ex * ex + ey * ey;
}

}  // namespace

void InstallQtTextMeasurer()
{
    SetTextMeasurer(std::make_unique<QtTextMeasurer>());
}

QFont PainterSurface::ToQFont(const Font& font, int pixelHeight, int dpiY)
{
    QFont f(QString::fromStdString(font.face));
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight == 0 ? 400 : font.weight, 100, 900)));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    if (pixelHeight < 0) {
        f.setPixelSize(std::max(1, -pixelHeight));  // the em height
    } else if (pixelHeight > 0) {
        // A cell height: scale a probe of known size to it.
        f.setPixelSize(100);
        const int cell = std::max(1, QFontMetrics(f).height());
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelHeight * 100.0 / cell))));
    } else {
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(8.0 * dpiY / 72))));  // 8 points
    }
    return f;
}

PainterSurface::PainterSurface(QImage* image) : m_image(image) {}

PainterSurface::PainterSurface(QPrinter* printer) : m_printer(printer)
{
    SetPrinting(true);
}

PainterSurface::~PainterSurface()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

void PainterSurface::SetImage(QImage* image)
{
    Suspend();
    m_image = image;
}

void PainterSurface::Suspend()
{
    if (m_image && m_painter) {
        if (m_painter->isActive())
            m_painter->end();
        m_painter.reset();
        m_bits = nullptr;
    }
}

bool PainterSurface::IsActive()
{
    return Begin() != nullptr;
}

bool PainterSurface::NewPage()
{
    return m_printer && Begin() && m_printer->newPage();
}

DeviceCaps PainterSurface::Caps() const
{
    DeviceCaps caps;
    if (m_printer) {
        caps.dpiX = caps.dpiY = std::max(1, m_printer->resolution());
        const QRect page = m_printer->pageLayout().paintRectPixels(m_printer->resolution());
        const QRect paper = m_printer->pageLayout().fullRectPixels(m_printer->resolution());
        caps.width = page.width();
        caps.height = page.height();
        caps.physicalOffsetX = page.left() - paper.left();
        caps.physicalOffsetY = page.top() - paper.top();
        caps.color = m_printer->colorMode() == QPrinter::Color;
    } else if (m_image) {
        caps.dpiX = std::max(1, m_image->logicalDpiX());
        caps.dpiY = std::max(1, m_image->logicalDpiY());
        caps.width = m_image->width();
        caps.height = m_image->height();
    }
    return caps;
}

Color PainterSurface::NearestColor(Color c) const
{
    if (m_printer && m_printer->colorMode() != QPrinter::Color) {
        const int grey = (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
        return Rgb(grey, grey, grey);
    }
    return c;
}

QPainter* PainterSurface::Begin()
{
    if (!m_painter) {
        if (m_printerFailed || (!m_printer && (!m_image || m_image->isNull())))
            return nullptr;
        m_painter = std::make_unique<QPainter>();
        const bool ok = m_printer ? m_painter->begin(m_printer) : m_painter->begin(m_image);
        if (!ok) {
            m_painter.reset();
            m_printerFailed = m_printer != nullptr;
            return nullptr;
        }
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_clipDirty = true;
        // While the painter is open the image's pixels stay where they are
        // (a copy taken meanwhile is a deep one).
        m_bits = m_image ? m_image->bits() : nullptr;
        m_stride = m_image ? m_image->bytesPerLine() : 0;
    }
    if (m_clipDirty) {
        if (HasClip()) {
            const Region clip = GetClipRegion();
            const std::vector<Rect>& rects = clip.Rects();
            std::vector<QRect> qrects;
            qrects.reserve(rects.size());
            for (const Rect& r : rects)
                qrects.emplace_back(r.left, r.top, r.Width(), r.Height());
            QRegion region;
            region.setRects(qrects.data(), static_cast<int>(qrects.size()));
            m_painter->setClipRegion(region);
            m_clipRects = std::move(qrects);
        } else if (m_image) {
            // Clipping to the whole image rather than switching it off: a
            // region set after clipping was switched off fills otherwise
            // than one set on a clipping painter, and XOR drawing must fill
            // the same pixels every time to take itself back.
            m_painter->setClipRect(m_image->rect());
            m_clipRects.assign(1, m_image->rect());
        } else {
            m_painter->setClipping(false);
        }
        m_clipBounds = QRect();
        for (const QRect& r : m_clipRects)
            m_clipBounds |= r;
        m_clipBounds &= m_image ? m_image->rect() : QRect();
        m_clipDirty = false;
    }
    return m_painter.get();
}

void PainterSurface::Drawn()
{
    if (m_onDrawn)
        m_onDrawn();
}

void PainterSurface::OnChange(Change what)
{
    if (what == Change::Clip)
        m_clipDirty = true;
}

void PainterSurface::OnRestore(int)
{
    m_clipDirty = true;
}

void PainterSurface::ApplyRop(QPainter& p) const
{
    // Raster operations exist on images only; printers always paint over.
    if (m_printer) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    switch (GetRasterOp()) {
    case RasterOp::Copy: p.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    case RasterOp::Xor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case RasterOp::Invert: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    }
}

QPen PainterSurface::CurrentPen() const
{
    const Pen& pen = GetPen();
    if (pen.style == PenStyle::None)
        return QPen(Qt::NoPen);
    QPen q(ToQColor(pen.color));
    if (pen.width <= 1) {
        q.setWidth(0);  // cosmetic: one pixel whatever the transformation
        q.setCapStyle(Qt::FlatCap);  // the last point stays undrawn, so segments meet once
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setWidth(pen.width);
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    if (pen.style == PenStyle::Dot)
        q.setDashPattern({1.0, 1.0});
    return q;
}

QBrush PainterSurface::ToQBrush(const Brush& b) const
{
    switch (b.style) {
    case BrushStyle::Solid: return QBrush(ToQColor(b.color));
    case BrushStyle::Hollow: return QBrush(Qt::NoBrush);
    case BrushStyle::Halftone: {
        // (x + y) even device pixels take the colour, the others white.
        QImage tile(2, 2, QImage::Format_RGB32);
        tile.fill(Qt::white);
        tile.setPixelColor(0, 0, ToQColor(b.color));
        tile.setPixelColor(1, 1, ToQColor(b.color));
        return QBrush(tile);
    }
    }
    return QBrush();
}

// ---------------------------------------------------------------------------
// Figures

void PainterSurface::DoLineTo(int x0, int y0, int x1, int y1)
{
    QPainter* p = Begin();
    if (!p)
        return;
    const Point device[2] = {LogicalToDevice(Point{x0, y0}), LogicalToDevice(Point{x1, y1})};
    StrokeDevicePath(*p, device, 2, false);
    Drawn();
}

void PainterSurface::DoPolyline(const std::vector<Point>& points)
{
    QPainter* p = Begin();
    if (!p)
        return;
    std::vector<Point> device;
    device.reserve(points.size());
    for (const Point& pt : points)
        device.push_back(LogicalToDevice(pt));
    StrokeDevicePath(*p, device.data(), device.size(), false);
    Drawn();
}

void PainterSurface::DoPolyPolygon(const std::vector<std::vector<Point>>& polygons)
{
    QPainter* p = Begin();
    if (!p)
        return;
    m_device.resize(polygons.size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        std::vector<Point>& device = m_device[i];
        device.clear();
        for (const Point& pt : polygons[i])
            device.push_back(LogicalToDevice(pt));
    }
    const Brush& brush = GetBrush();
    if (brush.style == BrushStyle::Solid && GetPen().style == PenStyle::None && FillsPixelsItself()) {
        if (m_keepingPieces) {
            // Filled with the others at EndPieces.
            if (m_pieceCount == m_pieces.size())
                m_pieces.emplace_back();
            Piece& piece = m_pieces[m_pieceCount++];
            piece.outlines.resize(m_device.size());
            for (std::size_t i = 0; i < m_device.size(); ++i)
                piece.outlines[i].assign(m_device[i].begin(), m_device[i].end());
            piece.colour = brush.color;
            return;
        }
        FillDevicePolygons(brush.color);
    } else {
        PainterFill(*p, m_device, brush);
    }
    for (const std::vector<Point>& device : m_device)
        StrokeDevicePath(*p, device.data(), device.size(), true);
    Drawn();
}

void PainterSurface::PainterFill(QPainter& p, const std::vector<std::vector<Point>>& device, const Brush& brush)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const std::vector<Point>& outline : device) {
        QPolygon q;
        for (const Point& d : outline)
            q << QPoint(d.x, d.y);
        path.addPolygon(q);
        path.closeSubpath();
    }
    ApplyRop(p);
    p.setBrushOrigin(0, 0);
    p.fillPath(path, ToQBrush(brush));
}

bool PainterSurface::FillsPixelsItself() const
{
    // An image, a view's or a picture's: polygons filled without an
    // outline are pieces of an area (the colour map's bands next to blocks
    // filled through their regions) and must take the pixels that a region
    // of the same outline holds, or two fills meeting along an edge leave a
    // seam or overlap where a pixel centre lies on it; the painter breaks
    // such ties its own way.  Outlined polygons (marks, arrowheads) stand
    // alone and stay with the painter, and so do printer pages, whose
    // device is not ours to write.
    return m_bits && m_image->format() == QImage::Format_RGB32;
}

void PainterSurface::FillDevicePolygons(Color colour)
{
    if (m_clipBounds.isEmpty())
        return;
    m_scan.Clear();
    for (const std::vector<Point>& device : m_device)
        m_scan.AddPolygon(device.data(), device.size());
    const QRgb rgb = qRgb(colour.r, colour.g, colour.b);
    const RasterOp rop = GetRasterOp();
    std::size_t firstRect = 0;
    const Rect bounds{m_clipBounds.left(), m_clipBounds.top(), m_clipBounds.right() + 1, m_clipBounds.bottom() + 1};
    for (m_scan.Start(bounds, false); m_scan.NextRow();) {
        const int y = m_scan.Row();
        auto* line = reinterpret_cast<QRgb*>(m_bits + y * m_stride);
        for (const auto& [x0, x1] : m_scan.Spans())
            ClipRow(m_clipRects, firstRect, y, x0, x1,
                    [&](int a, int b) { WritePixels(line + a, line + b, rgb, rop); });
    }
}

void PainterSurface::DoBeginPieces(const std::vector<Point>& outline)
{
    // Elsewhere (printers) the pieces are filled as they come.
    if (!Begin() || !FillsPixelsItself())
        return;
    m_keepingPieces = true;
    m_pieceCount = 0;
    m_outline.clear();
    for (const Point& pt : outline)
        m_outline.push_back(LogicalToDevice(pt));
}

void PainterSurface::DoEndPieces()
{
    if (!m_keepingPieces)
        return;
    m_keepingPieces = false;
    QPainter* p = Begin();  // open again if the image was suspended meanwhile
    if (!p)
        return;
    if (FillsPixelsItself()) {
        FillDevicePieces();
    } else {
        for (std::size_t i = 0; i < m_pieceCount; ++i)
            PainterFill(*p, m_pieces[i].outlines, Brush::Solid(m_pieces[i].colour));
    }
    Drawn();
}

void PainterSurface::FillDevicePieces()
{
    if (m_clipBounds.isEmpty() || m_pieceCount == 0)
        return;
    const Rect bounds{m_clipBounds.left(), m_clipBounds.top(), m_clipBounds.right() + 1, m_clipBounds.bottom() + 1};
    for (std::size_t i = 0; i < m_pieceCount; ++i) {
        Piece& piece = m_pieces[i];
        piece.scan.Clear();
        for (const std::vector<Point>& outline : piece.outlines)
            piece.scan.AddPolygon(outline.data(), outline.size());
        piece.scan.Start(bounds, false);
        piece.more = piece.scan.NextRow();
    }
    const RasterOp rop = GetRasterOp();
    std::size_t firstRect = 0;
    m_scan.Clear();
    m_scan.AddPolygon(m_outline.data(), m_outline.size());
    for (m_scan.Start(bounds, false); m_scan.NextRow();) {
        const std::vector<PolygonScan::Span>& spans = m_scan.Spans();
        if (spans.empty())
            continue;
        const int y = m_scan.Row(), left = spans.front().first;
        m_owners.assign(static_cast<std::size_t>(spans.back().second - left), -1);
        // The piece that holds each pixel's centre, the last one drawn where
        // they overlap; then the nearest piece for the pixels of the outline
        // that none holds.
        for (std::size_t i = 0; i < m_pieceCount; ++i) {
            Piece& piece = m_pieces[i];
            while (piece.more && piece.scan.Row() < y)
                piece.more = piece.scan.NextRow();
            if (!piece.more || piece.scan.Row() != y)
                continue;
            for (const auto& [x0, x1] : piece.scan.Spans()) {
                const int a = std::max(x0, left), b = std::min(x1, spans.back().second);
                if (a < b)
                    std::fill(m_owners.begin() + (a - left), m_owners.begin() + (b - left), static_cast<int>(i));
            }
        }
        for (const auto& [x0, x1] : spans)
            for (int x = x0; x < x1; ++x)
                if (int& owner = m_owners[static_cast<std::size_t>(x - left)]; owner < 0)
                    owner = NearestPiece(x + 0.5, y + 0.5);
        // Written in runs of one piece.
        auto* line = reinterpret_cast<QRgb*>(m_bits + y * m_stride);
        for (const auto& [x0, x1] : spans)
            ClipRow(m_clipRects, firstRect, y, x0, x1, [&](int a, int b) {
                while (a < b) {
                    const int owner = m_owners[static_cast<std::size_t>(a - left)];
                    int end = a + 1;
                    while (end < b && m_owners[static_cast<std::size_t>(end - left)] == owner)
                        ++end;
                    const Color c = m_pieces[static_cast<std::size_t>(owner)].colour;
                    WritePixels(line + a, line + end, qRgb(c.r, c.g, c.b), rop);
                    a = end;
                }
            });
    }
}

int PainterSurface::NearestPiece(double x, double y) const
{
    int nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < m_pieceCount; ++i)
        for (const std::vector<Point>& outline : m_pieces[i].outlines)
            for (std::size_t k = 0; k < outline.size(); ++k) {
                const double d = SegmentDistance2(x, y, outline[k], outline[(k + 1) % outline.size()]);
                if (d < best) {
                    best = d;
                    nearest = static_cast<int>(i);
                }
            }
    return nearest;
}

void PainterSurface::StrokeDevicePath(QPainter& p, const Point* device, std::size_t count, bool closed)
{
    const Pen& pen = GetPen();
    if (pen.style == PenStyle::None || count < 2)
        return;
    if (m_image && pen.width <= 1) {
        // Thin lines on an image: our own pixels, so each joint is drawn
        // once and the last point left out, whatever the direction.
        // Segments are clipped to the image first: a far-off end of a
        // zoomed-in edge must not cost a pixel list of its whole length.
        const QRect box(-2, -2, m_image->width() + 4, m_image->height() + 4);
        const bool dotted = pen.style == PenStyle::Dot;
        int phase = 0;
        auto stroke = [&](auto&& plot) {
            auto segment = [&](Point a, Point b) {
                bool endKept = true;
                if (!ClipToBox(a, b, box, endKept))
                    return;
                LinePixels(a, b, dotted, phase, plot);
                if (!endKept)
                    plot(b.x, b.y);  // outside the image: drawing it changes nothing
            };
            for (std::size_t i = 0; i + 1 < count; ++i)
                segment(device[i], device[i + 1]);
            if (closed)
                segment(device[count - 1], device[0]);
        };
        if (m_bits && m_image->format() == QImage::Format_RGB32) {
            // Written into the image's pixels: a mesh at fit is millions of
            // lines a few pixels long, and a painter call per line costs far
            // more than its pixels.  The clip is the painter's, to the pixel.
            const QRgb colour = qRgb(pen.color.r, pen.color.g, pen.color.b);
            const RasterOp rop = GetRasterOp();
            uchar* const bits = m_bits;
            const qsizetype stride = m_stride;
            const int x0 = m_clipBounds.left(), x1 = m_clipBounds.right();
            const int y0 = m_clipBounds.top(), y1 = m_clipBounds.bottom();
            const bool oneRect = m_clipRects.size() == 1;
            stroke([&](int x, int y) {
                if (x < x0 || x > x1 || y < y0 || y > y1)
                    return;
                if (!oneRect &&
                    std::none_of(m_clipRects.begin(), m_clipRects.end(), [&](const QRect& r) { return r.contains(x, y); }))
                    return;
                auto* px = reinterpret_cast<QRgb*>(bits + y * stride) + x;
                WritePixels(px, px + 1, colour, rop);
            });
            return;
        }
        QPolygon pixels;
        stroke([&](int x, int y) { pixels << QPoint(x, y); });
        ApplyRop(p);
        QPen dot(ToQColor(pen.color));
        dot.setWidth(0);
        p.setPen(dot);
        p.drawPoints(pixels);
        return;
    }
    ApplyRop(p);
    QPolygon poly;
    for (std::size_t i = 0; i < count; ++i)
        poly << QPoint(device[i].x, device[i].y);
    p.setPen(CurrentPen());
    p.setBrush(Qt::NoBrush);
    if (closed)
        p.drawPolygon(poly);
    else
        p.drawPolyline(poly);
}

void PainterSurface::DoRectangle(const Rect& r)
{
    QPainter* p = Begin();
    if (!p)
        return;
    const Rect d = LogicalToDevice(r).Normalized();
    if (d.IsEmpty())
        return;
    ApplyRop(*p);
    p->setBrushOrigin(0, 0);
    const bool outline = GetPen().style != PenStyle::None;
    // The outline is the rectangle's own border pixels; the fill stays inside
    // it so no pixel is drawn twice (which XOR would undo).
    if (outline)
        p->fillRect(QRect(d.left + 1, d.top + 1, d.Width() - 2, d.Height() - 2), ToQBrush(GetBrush()));
    else
        p->fillRect(QRect(d.left, d.top, d.Width(), d.Height()), ToQBrush(GetBrush()));
    if (outline) {
        const Point corners[4] = {Point{d.left, d.top}, Point{d.right - 1, d.top}, Point{d.right - 1, d.bottom - 1},
                                  Point{d.left, d.bottom - 1}};
        StrokeDevicePath(*p, corners, 4, true);
    }
    Drawn();
}

void PainterSurface::DoEllipse(const Rect& box)
{
    QPainter* p = Begin();
    if (!p)
        return;
    const Rect d = LogicalToDevice(box).Normalized();
    if (d.IsEmpty())
        return;
    ApplyRop(*p);
    p->setBrushOrigin(0, 0);
    p->setPen(CurrentPen());
    p->setBrush(ToQBrush(GetBrush()));
    p->drawEllipse(QRect(d.left, d.top, d.Width() - 1, d.Height() - 1));
    Drawn();
}

void PainterSurface::DoArc(const Rect& box, Point start, Point end)
{
    QPainter* p = Begin();
    if (!p)
        return;
    const std::vector<PointD> bez = ArcBezier(box, start, end);
    if (bez.size() < 4)
        return;
    // The Bezier points mapped to the device without rounding: the mapping is affine.
    const Size v = GetViewportExt(), w = GetWindowExt();
    const Point wo = GetWindowOrg(), vo = GetViewportOrg();
    auto map = [&](const PointD& q) {
        return QPointF((q.x - wo.x) * v.cx / w.cx + vo.x, (q.y - wo.y) * v.cy / w.cy + vo.y);
    };
    QPainterPath path(map(bez[0]));
    for (std::size_t i = 1; i + 2 < bez.size(); i += 3)
        path.cubicTo(map(bez[i]), map(bez[i + 1]), map(bez[i + 2]));
    ApplyRop(*p);
    p->strokePath(path, CurrentPen());
    Drawn();
}

void PainterSurface::DoFillRect(const Rect& r, const Brush& brush)
{
    QPainter* p = Begin();
    if (!p)
        return;
    const Rect d = LogicalToDevice(r).Normalized();
    ApplyRop(*p);
    p->setBrushOrigin(0, 0);
    p->fillRect(QRect(d.left, d.top, d.Width(), d.Height()), ToQBrush(brush));
    Drawn();
}

void PainterSurface::DoSetPixel(int x, int y, Color c)
{
    QPainter* p = Begin();
    if (!p)
        return;
    const Point d = LogicalToDevice(Point{x, y});
    ApplyRop(*p);
    p->fillRect(QRect(d.x, d.y, 1, 1), ToQColor(c));
    Drawn();
}

void PainterSurface::DoTextOut(int x, int y, std::string_view utf8)
{
    QPainter* p = Begin();
    if (!p)
        return;
    const Point d = LogicalToDevice(Point{x, y});
    const QFont font = ToQFont(GetFont(), LogicalLengthToDevice(GetFont().height, true), Caps().dpiY);
    const QFontMetrics fm(font, p->device());
    const QString text = ToQString(utf8);
    const int width = fm.horizontalAdvance(text);
    // Text is always upright: the reference point is placed in device pixels.
    int left = d.x;
    switch (GetTextAlign() & AlignHorizontalMask) {
    case AlignCenter: left -= width / 2; break;
    case AlignRight: left -= width; break;
    default: break;
    }
    int baseline = d.y + fm.ascent();
    switch (GetTextAlign() & AlignVerticalMask) {
    case AlignBottom: baseline = d.y - fm.descent(); break;
    case AlignBaseline: baseline = d.y; break;
    default: break;
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (GetBkMode() == BkMode::Opaque)
        p->fillRect(QRect(left, baseline - fm.ascent(), width, fm.ascent() + fm.descent()), ToQColor(GetBkColor()));
    p->setFont(font);
    p->setPen(ToQColor(GetTextColor()));
    p->drawText(QPoint(left, baseline), text);
    Drawn();
}

TextMetrics PainterSurface::MeasureMetrics(int pixelHeight) const
{
    const QFont font = ToQFont(GetFont(), pixelHeight, Caps().dpiY);
    if (m_printer)
        return FromQt(QFontMetrics(font, m_printer), font);
    if (m_image)
        return FromQt(QFontMetrics(font, m_image), font);
    return FromQt(QFontMetrics(font), font);
}

int PainterSurface::MeasureWidth(int pixelHeight, std::string_view utf8) const
{
    const QFont font = ToQFont(GetFont(), pixelHeight, Caps().dpiY);
    const QPaintDevice* device = m_printer ? static_cast<QPaintDevice*>(m_printer) : m_image;
    return (device ? QFontMetrics(font, device) : QFontMetrics(font)).horizontalAdvance(ToQString(utf8));
}

}  // namespace fw
