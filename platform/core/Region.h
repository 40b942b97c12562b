// Integer points and rectangles of the drawing surface, and Region: a set of
// device pixels, used for clipping and for filling shapes made of several
// outlines (a block with holes, a union of mesh parts).
//
// A Rect covers the pixels x in [left, right) and y in [top, bottom) once
// normalised; its fields are named as on the screen (y down), but a rectangle
// in y-up logical coordinates simply has top < bottom numerically reversed,
// which Normalized() puts right.
//
// A Region is kept as y-x bands: rectangles sorted by top, then left; the
// rectangles of one band share top and bottom, do not overlap or touch, and
// no two neighbouring bands with equal spans are left unmerged.  So two
// regions of the same pixels compare equal, and the band list is what the
// picture writers store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fw {

struct Point {
    int x = 0, y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    // No pixel: zero or negative width or height (not normalised counts as it is).
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr Rect Normalized() const
    {
        return Rect{left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left,
                    top < bottom ? bottom : top};
    }
    constexpr Rect Inflated(int dx, int dy) const { return Rect{left - dx, top - dy, right + dx, bottom + dy}; }
    constexpr Rect Offset(int dx, int dy) const { return Rect{left + dx, top + dy, right + dx, bottom + dy}; }
    constexpr bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Both normalised; empty result when they share no pixel.
    static Rect Intersection(const Rect& a, const Rect& b);
    // The smallest rectangle around both; an empty one does not count.
    static Rect Union(const Rect& a, const Rect& b);
};

class Region {
public:
    enum class Op : std::uint8_t { Union, Intersect, Subtract, Xor };

    Region() = default;
    explicit Region(const Rect& r);  // normalised first
    // The pixels whose centres (x + 0.5, y + 0.5) lie inside the polygon
    // (closed implicitly), by the alternate (even-odd) or the winding rule,
    // kept inside `limit` (which bounds the work: one pass per pixel row).
    // A centre exactly on an edge belongs to the polygon on the edge's right
    // (larger x): two polygons that share an edge take each pixel along it
    // once.
    static Region FromPolygon(const std::vector<Point>& points, const Rect& limit, bool winding = false);
    static Region FromPolyPolygon(const std::vector<std::vector<Point>>& polygons, const Rect& limit,
                                  bool winding = false);
    // Rectangles in any order, overlapping or not.
    static Region FromRects(const std::vector<Rect>& rects);
    // Polygons laid one over the other in order, each adding its pixels
    // (adds[i]) or cutting them out: a pixel belongs when the last polygon
    // that holds it (alternate rule, as FromPolygon) adds.  The same pixels
    // as starting from an empty region and taking the Union or the
    // Subtract of each FromPolygon in turn, made in one pass over the rows
    // however many polygons there are, and kept inside `limit`.
    static Region FromPolygonLayers(const std::vector<std::vector<Point>>& polygons, const std::vector<bool>& adds,
                                    const Rect& limit);

    static Region Combine(const Region& a, const Region& b, Op op);
    Region Union(const Region& b) const { return Combine(*this, b, Op::Union); }
    Region Intersect(const Region& b) const { return Combine(*this, b, Op::Intersect); }
    Region Subtract(const Region& b) const { return Combine(*this, b, Op::Subtract); }

    bool IsEmpty() const { return m_rects.empty(); }
    Rect Bounds() const;  // (0, 0, 0, 0) when empty
    bool Contains(int x, int y) const;
    bool Intersects(const Rect& r) const;  // `r` normalised first
    Region Offset(int dx, int dy) const;
    // The bands, as described above.
    const std::vector<Rect>& Rects() const { return m_rects; }
    // True when the region is one rectangle (or empty).
    bool IsRectangle() const { return m_rects.size() <= 1; }

    friend bool operator==(const Region&, const Region&) = default;

private:
    std::vector<Rect> m_rects;
};

// The pixel rows of polygons by Region::FromPolyPolygon's rule, one row at a
// time: the runs of pixels inside it.  Regions are built from it, and so are
// the fills that write pixels themselves, so a polygon and a region of the
// same outline take the same pixels.  Its buffers are kept from one scan to
// the next: scanning many small polygons allocates nothing after the first.
//
//   scan.Clear();
//   scan.AddPolygon(points.data(), points.size());
//   for (scan.Start(limit, false); scan.NextRow();)
//       for (auto [x0, x1] : scan.Spans()) ... pixels x0..x1 - 1 of scan.Row()
class PolygonScan {
public:
    using Span = std::pair<int, int>;  // pixels [first, second)

    // Forgets the polygons.
    void Clear();
    // One closed outline in device pixels; fewer than 3 points add nothing.
    // `layer` places it for StartLayers.
    void AddPolygon(const Point* points, std::size_t count, std::size_t layer = 0);
    // Starts from the top: the rows and runs stay inside `limit` (normalised first).
    void Start(const Rect& limit, bool winding);
    // Starts from the top with the outlines laid one over the other by
    // their layers: a pixel is in a run when the last layer that holds it
    // (alternate rule) adds, `adds[layer]`.
    void StartLayers(const Rect& limit, std::vector<bool> adds);
    // Steps to the next row that the polygons cross; false after the last.
    // A row may have no run (a gap between outlines).
    bool NextRow();
    int Row() const { return static_cast<int>(m_row); }
    // The runs of the row, left to right, neither overlapping nor touching.
    const std::vector<Span>& Spans() const { return m_spans; }

private:
    struct Edge {
        double x0, y0, x1, y1;  // y0 < y1
        int dir;                // +1 downwards in the outline's order, -1 upwards
        std::size_t layer;
    };
    struct Crossing {
        double x;
        int dir;
        std::size_t layer;
    };
    // Adds the pixels between crossings `i` and `i + 1` to the row's runs.
    void AddRun(std::size_t i);
    void LayerRuns();

    std::vector<Edge> m_edges;
    std::vector<const Edge*> m_active;
    std::vector<Crossing> m_crossings;
    std::vector<Span> m_spans;
    Rect m_limit;
    bool m_winding = false;
    bool m_layered = false;
    std::vector<bool> m_adds;             // per layer, when layered
    std::vector<std::size_t> m_holding;   // the layers holding the current x, ascending
    std::int64_t m_row = 0, m_lastRow = -1;
    std::size_t m_next = 0;
};

}  // namespace fw
