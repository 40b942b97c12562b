/*
 * Builds and queries pixel sets held as sorted bands of rectangles, and turns polygon outlines
 * into rows of pixel runs. Boolean operations cut both operands into horizontal strips at every
 * band edge, combine the spans of each strip, and hand the result to AppendBand, which restores
 * the canonical form. Polygon regions take the same last step, fed one pixel row at a time by
 * PolygonScan. A scan needs its outlines added first, then a start call, then NextRow until it
 * returns false; the row number and spans are valid between those steps.
 */
#include "platform/core/Region.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace fw {

Rect Rect::Intersection(const Rect& a, const Rect& b)
{
    const Rect p = a.Normalized(), q = b.Normalized();
    Rect r{std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right), std::min(p.bottom, q.bottom)};
    // Disjoint inputs give crossed edges, such as left 8 and right 5 for [0, 5) and [8, 10); they
    // are replaced by zeros so that empty results compare equal.
    return r.IsEmpty() ? Rect{} : r;
}

Rect Rect::Union(const Rect& a, const Rect& b)
{
    const Rect p = a.Normalized(), q = b.Normalized();
    // An empty rectangle still has coordinates, and taking them into the min and max would stretch
    // the result towards a place that holds no pixel.
    if (p.IsEmpty())
        return q.IsEmpty() ? Rect{} : q;
    if (q.IsEmpty())
        return p;
    return Rect{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right), std::max(p.bottom, q.bottom)};
}

namespace {

using Span = std::pair<int, int>;  // [first, second)

struct Band {
    int top, bottom;
    std::vector<Span> spans;
};

std::vector<Band> ToBands(const std::vector<Rect>& rects)
{
    std::vector<Band> bands;
    for (const Rect& r : rects) {
        // Relies on the band order of the input: rectangles with equal top are adjacent and share
        // one bottom, so the first one's bottom serves for the band and its spans arrive sorted by
        // left.
        if (bands.empty() || bands.back().top != r.top)
            bands.push_back(Band{r.top, r.bottom, {}});
        bands.back().spans.emplace_back(r.left, r.right);
    }
    return bands;
}

// Appends one band, merging it into the previous band when they touch and
// have the same spans (the canonical form).
void AppendBand(std::vector<Rect>& out, int top, int bottom, const std::vector<Span>& spans)
{
    // Rows without spans are not stored; a gap shows only as a bottom that differs from the next
    // top, which also keeps bands on either side of it from merging.
    if (spans.empty() || bottom <= top)
        return;
    // The previous band: the trailing rectangles sharing one top.
    std::size_t start = out.size();
    while (start > 0 && out[start - 1].top == out.back().top)
        --start;
    // The span count is compared before the spans, which keeps out[start + i] in range. For
    // example, [2, 5) on rows 0 to 1 followed by [2, 5) on rows 1 to 2 becomes one rectangle from
    // 0 to 2.
    if (!out.empty() && out.back().bottom == top && out.size() - start == spans.size()) {
        bool same = true;
        for (std::size_t i = 0; i < spans.size() && same; ++i)
            same = out[start + i].left == spans[i].first && out[start + i].right == spans[i].second;
        if (same) {
            for (std::size_t i = start; i < out.size(); ++i)
                out[i].bottom = bottom;
            return;
        }
    }
    for (const Span& s : spans)
        out.push_back(Rect{s.first, top, s.second, bottom});
}

bool Inside(bool a, bool b, Region::Op op)
{
    switch (op) {
    case Region::Op::Union: return a || b;
    case Region::Op::Intersect: return a && b;
    case Region::Op::Subtract: return a && !b;
    case Region::Op::Xor: return a != b;
    }
    return false;
}

// Boolean combination of two sorted, disjoint span lists.
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Region::Op op)
{
    std::vector<int> xs;
    xs.reserve(2 * (a.size() + b.size()));
    for (const Span& s : a) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    for (const Span& s : b) {
        xs.push_back(s.first);
        xs.push_back(s.second);
    }
    // The sorted ends cut the row into pieces on which membership cannot change, so testing each
    // piece's left end is enough. With a = [0, 10), b = [4, 6) and Subtract, the cuts 0, 4, 6, 10
    // give [0, 4) and [6, 10).
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const int x = xs[i];
        while (ia < a.size() && a[ia].second <= x)
            ++ia;
        while (ib < b.size() && b[ib].second <= x)
            ++ib;
        const bool inA = ia < a.size() && a[ia].first <= x;
        const bool inB = ib < b.size() && b[ib].first <= x;
        if (!Inside(inA, inB, op))
            continue;
        // Neighbouring pieces are joined, or the union of [0, 5) and [5, 9) would come out as two
        // touching spans and break the canonical form.
        if (!out.empty() && out.back().second == x)
            out.back().second = xs[i + 1];
        else
            out.emplace_back(x, xs[i + 1]);
    }
    return out;
}

}  // namespace

Region::Region(const Rect& r)
{
    const Rect n = r.Normalized();
    if (!n.IsEmpty())
        m_rects.push_back(n);
}

// Works in y as CombineSpans does in x: every band edge of either region starts a new strip, and
// within a strip each region has one fixed span list.
Region Region::Combine(const Region& a, const Region& b, Op op)
{
    const std::vector<Band> ba = ToBands(a.m_rects), bb = ToBands(b.m_rects);
    std::vector<int> ys;
    for (const Band& x : ba) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    for (const Band& x : bb) {
        ys.push_back(x.top);
        ys.push_back(x.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    static const std::vector<Span> none;
    Region out;
    std::size_t ia = 0, ib = 0;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const int y = ys[i];
        while (ia < ba.size() && ba[ia].bottom <= y)
            ++ia;
        while (ib < bb.size() && bb[ib].bottom <= y)
            ++ib;
        // Bands ending at or above y have been skipped, and the current one cannot end inside the
        // strip because its bottom is itself a cut. Only its top needs checking.
        const std::vector<Span>& sa = (ia < ba.size() && ba[ia].top <= y) ? ba[ia].spans : none;
        const std::vector<Span>& sb = (ib < bb.size() && bb[ib].top <= y) ? bb[ib].spans : none;
        // A strip cut by an edge of just one region may equal the strip above it; AppendBand
        // merges them again.
        AppendBand(out.m_rects, y, ys[i + 1], CombineSpans(sa, sb, op));
    }
    return out;
}

Region Region::FromRects(const std::vector<Rect>& rects)
{
    Region out;
    // Each step sweeps the whole region gathered so far, so the cost grows faster than the number
    // of rectangles.
    for (const Rect& r : rects)
        out = Combine(out, Region(r), Op::Union);
    return out;
}

Region Region::FromPolygon(const std::vector<Point>& points, const Rect& limit, bool winding)
{
    return FromPolyPolygon({points}, limit, winding);
}

Region Region::FromPolyPolygon(const std::vector<std::vector<Point>>& polygons, const Rect& limit, bool winding)
{
    // All outlines go into one scan, so their crossings are counted together and an outline inside
    // another can cut a hole.
    PolygonScan scan;
    for (const std::vector<Point>& poly : polygons)
        scan.AddPolygon(poly.data(), poly.size());
    Region out;
    for (scan.Start(limit, winding); scan.NextRow();)
        AppendBand(out.m_rects, scan.Row(), scan.Row() + 1, scan.Spans());
    return out;
}

Region Region::FromPolygonLayers(const std::vector<std::vector<Point>>& polygons, const std::vector<bool>& adds,
                                 const Rect& limit)
{
    PolygonScan scan;
    // The index is the layer number, so an outline too short to add edges still uses up its place
    // and the flags stay aligned. Polygons without a flag are left out.
    for (std::size_t k = 0; k < polygons.size() && k < adds.size(); ++k)
        scan.AddPolygon(polygons[k].data(), polygons[k].size(), k);
    Region out;
    for (scan.StartLayers(limit, adds); scan.NextRow();)
        AppendBand(out.m_rects, scan.Row(), scan.Row() + 1, scan.Spans());
    return out;
}

void PolygonScan::Clear()
{
    m_edges.clear();
    m_active.clear();
    m_spans.clear();
    m_lastRow = -1;
    m_row = 0;
}

// Add every outline before starting the scan: m_active points into m_edges, which grows here and
// is sorted by Start.
void PolygonScan::AddPolygon(const Point* points, std::size_t count, std::size_t layer)
{
    if (count < 3)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const Point p = points[i], q = points[(i + 1) % count];
        if (p.y == q.y)
            continue;  // horizontal edges cross no pixel centre row
        // Stored from its upper end whatever the outline's direction, so an
        // edge that two outlines share crosses each row at the same x to the bit.
        if (p.y < q.y)
            m_edges.push_back(Edge{double(p.x), double(p.y), double(q.x), double(q.y), 1, layer});
        else
            m_edges.push_back(Edge{double(q.x), double(q.y), double(p.x), double(p.y), -1, layer});
    }
}

void PolygonScan::StartLayers(const Rect& limit, std::vector<bool> adds)
{
    // Start turns layering off, so the flag has to be set after this call.
    Start(limit, false);
    m_layered = true;
    m_adds = std::move(adds);
    std::size_t layers = m_adds.size();
    for (const Edge& e : m_edges)
        layers = std::max(layers, e.layer + 1);
    // Gives every layer that has edges a flag, so LayerRuns can index without a check; layers
    // beyond the given flags cut.
    m_adds.resize(layers, false);
    m_holding.clear();
}

void PolygonScan::Start(const Rect& limit, bool winding)
{
    m_limit = limit.Normalized();
    m_winding = winding;
    m_layered = false;
    m_active.clear();
    m_spans.clear();
    m_next = 0;
    m_row = 0;
    m_lastRow = -1;
    // Leaves m_row past m_lastRow, so the first NextRow returns false.
    if (m_edges.empty() || m_limit.IsEmpty())
        return;
    // Sorting by upper end lets NextRow pick up new edges with one index that only moves forward.
    std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    double yMax = m_edges.front().y1;
    for (const Edge& e : m_edges)
        yMax = std::max(yMax, e.y1);
    // Pixel row y samples at y + 0.5; an edge counts for rows with y0 <= y + 0.5 < y1.
    const std::int64_t firstRow =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(m_edges.front().y0 - 0.5)), m_limit.top);
    // An outline from y = 3 to y = 7 gives a first row of ceil(2.5) = 3 and a last row of
    // ceil(6.5) - 1 = 6. If it lies wholly outside the limit's rows, the first row exceeds the
    // last and the scan yields nothing.
    m_lastRow =
        std::min<std::int64_t>(static_cast<std::int64_t>(std::ceil(yMax - 0.5)) - 1, std::int64_t(m_limit.bottom) - 1);
    m_row = firstRow - 1;  // NextRow steps onto the first
}

bool PolygonScan::NextRow()
{
    if (m_row >= m_lastRow)
        return false;
    ++m_row;
    const double yc = double(m_row) + 0.5;
    // When the limit starts below the outline's top, the first step takes in all edges of the
    // skipped rows at once; those already finished are removed just after.
    while (m_next < m_edges.size() && m_edges[m_next].y0 <= yc)
        m_active.push_back(&m_edges[m_next++]);
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(), [yc](const Edge* e) { return e->y1 <= yc; }),
                   m_active.end());
    m_crossings.clear();
    // The division is sound because AddPolygon drops edges of zero height.
    for (const Edge* e : m_active)
        m_crossings.push_back({e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir, e->layer});
    std::sort(m_crossings.begin(), m_crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x || (a.x == b.x && a.dir < b.dir); });
    m_spans.clear();
    if (m_layered) {
        LayerRuns();
        return true;
    }
    int wind = 0;
    for (std::size_t i = 0; i + 1 < m_crossings.size(); ++i) {
        // For two nested squares drawn in the same direction, winding counts 1, 2, 1, 0 and fills
        // the middle, while the alternate rule gives 1, 0, 1, 0 and leaves a hole.
        wind = m_winding ? wind + m_crossings[i].dir : (wind ^ 1);
        if (wind != 0)
            AddRun(i);
    }
    return true;
}

// Keeps the layers around the current x in ascending order, so the last entry is the topmost and
// alone decides. With layer 0 adding from 0 to 10 and layer 1 cutting from 3 to 6, the runs are
// [0, 3) and [6, 10).
void PolygonScan::LayerRuns()
{
    for (std::size_t i = 0; i < m_crossings.size(); ++i) {
        // Each crossing takes the pointer into its layer or out of it.
        const std::size_t layer = m_crossings[i].layer;
        const auto at = std::lower_bound(m_holding.begin(), m_holding.end(), layer);
        if (at != m_holding.end() && *at == layer)
            m_holding.erase(at);
        else
            m_holding.insert(at, layer);
        // Crossings at one x all count before the pixels after it.
        if (i + 1 < m_crossings.size() && m_crossings[i + 1].x != m_crossings[i].x && !m_holding.empty() &&
            m_adds[m_holding.back()])
            AddRun(i);
    }
    // A closed outline crosses a row an even number of times: only a damaged
    // one leaves a layer open at the row's end.
    m_holding.clear();
}

void PolygonScan::AddRun(std::size_t i)
{
    // Pixels whose centre x + 0.5 lies in [xa, xb), inside the limit.
    const Rect& lim = m_limit;
    // ceil(x - 0.5) is the first pixel whose centre is at or right of x: crossings at 2.5 and 5.2
    // give 2 and 5, so pixels 2 to 4. Clamping happens in double, before the cast to int.
    const int a = static_cast<int>(std::clamp(std::ceil(m_crossings[i].x - 0.5), double(lim.left), double(lim.right)));
    const int b = static_cast<int>(std::clamp(std::ceil(m_crossings[i + 1].x - 0.5), double(lim.left), double(lim.right)));
    if (b <= a)
        return;
    // Separate runs can meet after rounding: one ending at 5.1 and one starting at 5.3 both land
    // on 5, and must become one span.
    if (!m_spans.empty() && m_spans.back().second >= a)
        m_spans.back().second = std::max(m_spans.back().second, b);
    else
        m_spans.emplace_back(a, b);
}

Rect Region::Bounds() const
{
    if (m_rects.empty())
        return Rect{};
    // The first rectangle already has the smallest top, as the list is sorted by it, so the loop
    // leaves top alone.
    Rect b = m_rects.front();
    for (const Rect& r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::Contains(int x, int y) const
{
    for (const Rect& r : m_rects) {
        // Sorted tops mean no later rectangle can reach up to y.
        if (r.top > y)
            break;
        if (r.Contains(Point{x, y}))
            return true;
    }
    return false;
}

bool Region::Intersects(const Rect& rect) const
{
    const Rect n = rect.Normalized();
    if (n.IsEmpty())
        return false;
    for (const Rect& r : m_rects) {
        if (r.top >= n.bottom)
            break;
        if (!Rect::Intersection(r, n).IsEmpty())
            return true;
    }
    return false;
}

Region Region::Offset(int dx, int dy) const
{
    Region out = *this;
    // Shifting every rectangle equally keeps order, gaps and merges, so the bands need no
    // rebuilding as long as the sums fit in an int.
    for (Rect& r : out.m_rects)
        r = r.Offset(dx, dy);
    return out;
}

}  // namespace fw
