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

#include <cstdint>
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
    static Region FromPolygon(const std::vector<Point>& points, const Rect& limit, bool winding = false);
    static Region FromPolyPolygon(const std::vector<std::vector<Point>>& polygons, const Rect& limit,
                                  bool winding = false);
    // Rectangles in any order, overlapping or not.
    static Region FromRects(const std::vector<Rect>& rects);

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

}  // namespace fw
