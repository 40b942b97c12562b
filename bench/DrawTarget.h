// What the drawing benchmarks draw into.  With the user interface built
// (VELLUMET_BENCH_WITH_QT) it is an image painted by QPainter, as a window
// paints its backing image; without, a surface that only counts the calls,
// which times the traversal alone.
//
//   bench::DrawTarget target{1600, 1200};
//   DrawSomething(target.surface);
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/DrawSurface.h"

#ifdef VELLUMET_BENCH_WITH_QT
#include <QImage>

#include "platform/qt/PainterSurface.h"
#endif

namespace bench {

#ifdef VELLUMET_BENCH_WITH_QT
struct DrawTarget {
    DrawTarget(int width, int height) : image(width, height, QImage::Format_RGB32), surface(&image)
    {
        image.fill(Qt::white);
    }
    QImage image;
    fw::PainterSurface surface;
};
#else
class CountingSurface : public fw::DrawSurface {
public:
    CountingSurface(int width, int height) : m_width(width), m_height(height) {}
    fw::DeviceCaps Caps() const override { return {96, 96, m_width, m_height, 0, 0, true}; }
    long calls = 0;

protected:
    void DoLineTo(int, int, int, int) override { ++calls; }
    void DoPolyline(const std::vector<fw::Point>&) override { ++calls; }
    void DoPolyPolygon(const std::vector<std::vector<fw::Point>>&) override { ++calls; }
    void DoRectangle(const fw::Rect&) override { ++calls; }
    void DoEllipse(const fw::Rect&) override { ++calls; }
    void DoArc(const fw::Rect&, fw::Point, fw::Point) override { ++calls; }
    void DoFillRect(const fw::Rect&, const fw::Brush&) override { ++calls; }
    void DoSetPixel(int, int, fw::Color) override { ++calls; }
    void DoTextOut(int, int, std::string_view) override { ++calls; }

private:
    int m_width;
    int m_height;
};
struct DrawTarget {
    DrawTarget(int width, int height) : surface(width, height) {}
    CountingSurface surface;
};
#endif

}  // namespace bench
