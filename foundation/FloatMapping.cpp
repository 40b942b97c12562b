#include "foundation/FloatMapping.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The depth limit (see FloatMapping.h): a pixel of at least this part of
// the largest |coordinate| shown...
constexpr double kPixelPerReach = 0x1p-21;
// ...on a window of at least this many pixels, so that pages and pictures
// of up to 2^15 pixels keep the extent within 2^28 of theirs.
constexpr double kLimitPixels = 512;
// Window sizes beyond any screen count as this many pixels, which keeps the
// limit's arithmetic (1 - reach part x pixels) positive.
constexpr double kMaxPixels = 65536;
// The least pixel of all, for a view of nothing but the point 0.
constexpr double kLeastPixel = 1e-30;

// The extent the limit and the fit may use: empty when the document has
// none or a damaged one (a bound that is not finite), else capped at
// +-kMaxCoord.
CRect2f UsableExtent(const CRect2f& e)
{
    if (e.IsEmpty() || !std::isfinite(e.x0) || !std::isfinite(e.y0) || !std::isfinite(e.x1) || !std::isfinite(e.y1))
        return CRect2f();
    auto cap = [](float v) {
        return static_cast<float>(std::clamp(double(v), -CFloatMapping::kMaxCoord, CFloatMapping::kMaxCoord));
    };
    return CRect2f(cap(e.x0), cap(e.y0), cap(e.x1), cap(e.y1));
}

// A world coordinate computed in double, as float32: capped at
// +-kMaxCoord, so that it cannot overflow (NaN stays NaN).
float ToCoord(double v)
{
    return static_cast<float>(std::isnan(v) ? v : std::clamp(v, -CFloatMapping::kMaxCoord, CFloatMapping::kMaxCoord));
}

// A value as an int within [lo, hi]; NaN gives the value of that range
// nearest 0.
int ClampToInt(double v, double lo, double hi)
{
    return static_cast<int>(std::isnan(v) ? std::clamp(0.0, lo, hi) : std::clamp(v, lo, hi));
}

}  // namespace

double CFloatMapping::LeastPixel(double reach, double centre, int client)
{
    const double c = std::clamp(double(client), 1.0, kMaxPixels);
    const double k = kPixelPerReach * std::max(c, kLimitPixels) / c;
    // The visible range reaches at most |centre| + client x pixel (the loose
    // axis of an isotropic fit shows more than was asked), hence the division.
    return std::max({k * reach, k * std::fabs(centre) / (1 - k * c), kLeastPixel});
}

int CFloatMapping::FloorToPixel(double v)
{
    constexpr int kLimit = INT_MAX / 4;
    if (!(v > -kLimit))  // below the range, or NaN
        return std::isnan(v) ? 0 : -kLimit;
    // floor by truncation and a step down for negative fractions: the same
    // value, cheaper for the millions of mesh nodes of a repaint.
    const double c = std::min(v, double(kLimit));
    const int i = static_cast<int>(c);
    return c < i ? i - 1 : i;
}

CFloatMapping::CFloatMapping(int fitMode, double zoomMargin, double scrollMargin)
    : m_fitMode(fitMode), m_zoomMargin(zoomMargin), m_scrollMargin(scrollMargin)
{
    m_history.fill(CRect2f(0.0f, 0.0f, 0.0f, 0.0f));
}

void CFloatMapping::SetClientSize(int cx, int cy)
{
    m_clientCx = std::max(0, cx);
    m_clientCy = std::max(0, cy);
}

void CFloatMapping::SetScrollUsable(bool x, bool y)
{
    m_scrollX = x;
    m_scrollY = y;
}

CFloatMapping::Saved CFloatMapping::Save() const
{
    return Saved{m_originX, m_originY, m_scaleX, m_scaleY, m_visible};
}

void CFloatMapping::Restore(const Saved& s)
{
    m_originX = s.originX;
    m_originY = s.originY;
    m_scaleX = s.scaleX;
    m_scaleY = s.scaleY;
    m_visible = s.visible;
}

// ---------------------------------------------------------------------------
// Conversions

CPointF CFloatMapping::ClientToWorld(int x, int y) const
{
    return CPointF(static_cast<float>((x - double(m_originX) + 0.5) / m_scaleX),
                   static_cast<float>((y - double(m_originY) + 0.5) / m_scaleY));
}

CRect2f CFloatMapping::ClientRectToWorld(const fw::Rect& r) const
{
    const CPointF a = ClientToWorld(r.left, r.top), b = ClientToWorld(r.right, r.bottom);
    return CRect2f(a.x, a.y, b.x, b.y);
}

CPointI CFloatMapping::WorldToClient(const CPointF& p) const
{
    return CPointI{FloorToPixel(double(p.x) * m_scaleX + m_originX), FloorToPixel(double(p.y) * m_scaleY + m_originY)};
}

fw::Rect CFloatMapping::WorldRectToClient(const CRect2f& r) const
{
    const CPointI a = WorldToClient(CPointF(r.x0, r.y0)), b = WorldToClient(CPointF(r.x1, r.y1));
    return fw::Rect{a.x, a.y - 1, b.x + 1, b.y};
}

// ---------------------------------------------------------------------------
// View control

void CFloatMapping::SetVisibleRect(const CRect2f& request, const CRect2f& extent)
{
    const CRect2f r = LimitedRect(request, extent);
    CRect2f u;
    u.Union(r, UsableExtent(extent));
    const int cx = m_clientCx, cy = m_clientCy;
    // A window of one pixel or none (not shown yet) counts as two pixels wide.
    double sx = std::max(cx - 1, 1) / (double(r.x1) - r.x0);
    double sy = std::max(cy - 1, 1) / (double(r.y1) - r.y0);
    if (m_fitMode == kFitAnisotropic) {
        m_originX = static_cast<float>(0.5 - r.x0 * sx);
        m_originY = static_cast<float>(0.5 - r.y0 * sy);
    } else if (m_fitMode == kFitIsotropic) {
        const double s = std::min(sx, sy);
        // The loose axis: centre the union when it fits, else centre the
        // request but keep no blank beyond the union on either side.
        auto loose = [s](int c, double rLo, double rHi, double uLo, double uHi) {
            if ((uHi - uLo) * s < c)
                return (c / 2) - s * (uLo + uHi) / 2;
            const double m = (rLo + rHi) / 2;
            if (2 * s * (m - uLo) < c)
                return 0.5 - s * uLo;
            if (2 * s * (uHi - m) < c)
                return c - 0.5 - s * uHi;
            return (c / 2) - s * m;
        };
        if (sx < sy) {
            m_originX = static_cast<float>(0.5 - r.x0 * s);
            m_originY = static_cast<float>(loose(cy, r.y0, r.y1, u.y0, u.y1));
        } else {
            m_originY = static_cast<float>(0.5 - r.y0 * s);
            m_originX = static_cast<float>(loose(cx, r.x0, r.x1, u.x0, u.x1));
        }
        sx = sy = s;
    }
    m_scaleX = static_cast<float>(sx);
    m_scaleY = static_cast<float>(sy);
    VisibleFromOrigin();
}

void CFloatMapping::VisibleFromOrigin()
{
    const CPointF lo = ClientToWorld(0, 0), hi = ClientToWorld(m_clientCx - 1, m_clientCy - 1);
    m_visible = CRect2f(lo.x, lo.y, hi.x, hi.y);
}

void CFloatMapping::LeastPixels(const CRect2f& r, const CRect2f& e, double& x, double& y) const
{
    const bool extent = !e.IsEmpty();
    const double reachX = extent ? std::max(std::fabs(double(e.x0)), std::fabs(double(e.x1))) : 0.0;
    const double reachY = extent ? std::max(std::fabs(double(e.y0)), std::fabs(double(e.y1))) : 0.0;
    x = LeastPixel(reachX, (double(r.x0) + r.x1) / 2, m_clientCx);
    y = LeastPixel(reachY, (double(r.y0) + r.y1) / 2, m_clientCy);
    if (m_fitMode == kFitIsotropic)
        x = y = std::max(x, y);  // one scale for both axes
}

CRect2f CFloatMapping::LimitedRect(const CRect2f& r, const CRect2f& extent) const
{
    const CRect2f e = UsableExtent(extent);
    struct Axis {
        double lo, hi;
        int pixels;  // the pixel count the fit divides by
        double Span() const { return hi - lo; }
        // To `span`, round the centre.
        void Grow(double span)
        {
            const double m = (lo + hi) / 2;
            lo = m - span / 2;
            hi = m + span / 2;
        }
    };
    auto axis = [&e](float lo, float hi, float eLo, float eHi, int client) {
        double a = lo, b = hi;
        if (std::isnan(a) || std::isnan(b)) {
            a = e.IsEmpty() ? 0.0 : eLo;
            b = e.IsEmpty() ? 1.0 : eHi;
        }
        a = std::clamp(a, -kMaxCoord, kMaxCoord);
        b = std::clamp(b, -kMaxCoord, kMaxCoord);
        return Axis{std::min(a, b), std::max(a, b), std::max(client - 1, 1)};
    };
    Axis x = axis(r.x0, r.x1, e.x0, e.x1, m_clientCx);
    Axis y = axis(r.y0, r.y1, e.y0, e.y1, m_clientCy);
    double leastX, leastY;
    LeastPixels(CRect2f(static_cast<float>(x.lo), static_cast<float>(y.lo), static_cast<float>(x.hi),
                        static_cast<float>(y.hi)),
                e, leastX, leastY);
    // Isotropic fits have one least pixel for both axes, so the tighter
    // axis, which sets the one scale, is held at it as well.
    if (x.Span() < leastX * x.pixels)
        x.Grow(leastX * x.pixels);
    if (y.Span() < leastY * y.pixels)
        y.Grow(leastY * y.pixels);
    return CRect2f(static_cast<float>(x.lo), static_cast<float>(y.lo), static_cast<float>(x.hi),
                   static_cast<float>(y.hi));
}

bool CFloatMapping::BeyondLimit(const CRect2f& extent, double slack) const
{
    double leastX, leastY;
    LeastPixels(m_visible, UsableExtent(extent), leastX, leastY);
    // NaN scales count as beyond.
    return !(m_scaleX * leastX <= slack) || !(m_scaleY * leastY <= slack);
}

CRect2f CFloatMapping::ZoomToExtentRect(const CRect2f& e)
{
    m_historyNext = m_historyCount = m_stepsBack = 0;
    const double mx = m_zoomMargin * (double(e.x1) - e.x0), my = m_zoomMargin * (double(e.y1) - e.y0);
    return CRect2f(ToCoord(e.x0 - mx), ToCoord(e.y0 - my), ToCoord(e.x1 + mx), ToCoord(e.y1 + my));
}

std::optional<CRect2f> CFloatMapping::ZoomRect(int command, const fw::Rect& dragged, const CRect2f& extent)
{
    const fw::Rect d = dragged.Normalized();
    const CRect2f v = m_visible;
    if (command == kZoomIn) {
        CRect2f want;
        if (d.Width() > 2 || d.Height() > 2) {
            want = ClientRectToWorld(d);
        } else {
            // A click: half the visible size round the clicked pixel.
            const CPointF c = ClientToWorld((d.left + d.right) / 2, (d.top + d.bottom) / 2);
            const double hw = (double(v.x1) - v.x0) / 4, hh = (double(v.y1) - v.y0) / 4;
            want = CRect2f(static_cast<float>(c.x - hw), static_cast<float>(c.y - hh), static_cast<float>(c.x + hw),
                           static_cast<float>(c.y + hh));
        }
        const CRect2f shown = LimitedRect(want, extent);
        if (!(shown == want)) {
            // Held back by the depth limit: a zoom that would magnify on
            // neither axis is none, and leaves no history.
            const double px = (double(shown.x1) - shown.x0) / std::max(m_clientCx - 1, 1);
            const double py = (double(shown.y1) - shown.y0) / std::max(m_clientCy - 1, 1);
            const double pixelX = m_fitMode == kFitIsotropic ? std::max(px, py) : px;
            const double pixelY = m_fitMode == kFitIsotropic ? std::max(px, py) : py;
            if (!(pixelX * m_scaleX < kLeastZoom) && !(pixelY * m_scaleY < kLeastZoom))
                return std::nullopt;
        }
        m_history[m_historyNext] = v;
        m_historyNext = (m_historyNext + 1) % kHistorySize;
        m_historyCount = std::min(m_historyCount + 1, kHistorySize);
        m_stepsBack = 0;
        return shown;
    }
    if (command == kZoomOut) {
        if (m_historyCount > 0) {
            --m_historyCount;
            ++m_stepsBack;
            m_historyNext = (m_historyNext + kHistorySize - 1) % kHistorySize;
            return LimitedRect(m_history[m_historyNext], extent);
        }
        // No history: twice the size round the same centre (capped: zooming
        // out for ever stays finite).
        const double hw = (double(v.x1) - v.x0) / 2, hh = (double(v.y1) - v.y0) / 2;
        return LimitedRect(CRect2f(static_cast<float>(v.x0 - hw), static_cast<float>(v.y0 - hh),
                                   static_cast<float>(v.x1 + hw), static_cast<float>(v.y1 + hh)),
                           extent);
    }
    return v;
}

// ---------------------------------------------------------------------------
// Scrolling

CRect2f CFloatMapping::ScrollableArea(const CRect2f& extent) const
{
    // A document without a usable extent scrolls round what it shows.
    const CRect2f usable = UsableExtent(extent);
    const CRect2f& e = usable.IsEmpty() ? m_visible : usable;
    const double mx = m_scrollMargin * (double(m_visible.x1) - m_visible.x0);
    const double my = m_scrollMargin * (double(m_visible.y1) - m_visible.y0);
    return CRect2f(ToCoord(e.x0 - mx), ToCoord(e.y0 - my), ToCoord(e.x1 + mx), ToCoord(e.y1 + my));
}

double CFloatMapping::ScrollPosX(const CRect2f& e) const
{
    return double(m_visible.x0) - ScrollableArea(e).x0;
}

double CFloatMapping::ScrollPosY(const CRect2f& e) const
{
    return double(m_visible.y0) - ScrollableArea(e).y0;
}

double CFloatMapping::ScrollMaxX(const CRect2f& e) const
{
    const CRect2f a = ScrollableArea(e);
    return (double(a.x1) - a.x0) - (double(m_visible.x1) - m_visible.x0);
}

double CFloatMapping::ScrollMaxY(const CRect2f& e) const
{
    const CRect2f a = ScrollableArea(e);
    return (double(a.y1) - a.y0) - (double(m_visible.y1) - m_visible.y0);
}

CPointD CFloatMapping::ScrollDelta(int hCode, int vCode, int position, const CRect2f& e) const
{
    // One axis: the new position from the current one, c the client size on
    // that axis.  "Towards higher" is right for the horizontal bar and up
    // (line up, page up) for the vertical one.
    auto axis = [&](int code, bool vertical) -> double {
        const double p = vertical ? ScrollPosY(e) : ScrollPosX(e);
        const double s = vertical ? m_scaleY : m_scaleX;
        const double q = vertical ? m_scrollScaleY : m_scrollScaleX;
        const double m = vertical ? ScrollMaxY(e) : ScrollMaxX(e);
        const int c = vertical ? m_clientCy : m_clientCx;
        const double line = (vertical ? m_lineStepY : m_lineStepX) / s;
        const double page = std::floor(c * double(m_pageFraction) + 0.5) / s;
        const double sign = vertical ? -1.0 : 1.0;  // vertical "up" codes move towards higher y
        switch (code) {
        case ScLineUp: return p - sign * line;
        case ScLineDown: return p + sign * line;
        case ScPageUp: return p - sign * page;
        case ScPageDown: return p + sign * page;
        case ScThumbPosition:
            if (vertical) {
                const double height = double(m_visible.y1) - m_visible.y0;
                return std::floor((-position / q - height) * s + 0.5) / s;
            }
            return std::floor(position * s / q + 0.5) / s;
        case ScTop: return vertical ? m : 0.0;
        case ScBottom: return vertical ? 0.0 : m;
        default: return p;  // thumb track, end of scroll, no code
        }
    };
    CPointD d;
    if (hCode != ScNone)
        d.x = axis(hCode, false) - ScrollPosX(e);
    if (vCode != ScNone)
        d.y = axis(vCode, true) - ScrollPosY(e);
    return d;
}

CFloatMapping::Scroll CFloatMapping::ScrollWorld(double dx, double dy, bool doScroll, const CRect2f& e)
{
    if (!m_scrollX)
        dx = 0;
    if (!m_scrollY)
        dy = 0;
    // New position per axis, kept in [0, max]; an axis whose visible size
    // exceeds the scrollable area (max below 0) has nowhere to go and stays.
    auto target = [](double p, double d, double m) { return m <= 0 ? p : std::clamp(p + d, 0.0, m); };
    const double px = ScrollPosX(e), py = ScrollPosY(e);
    const double nx = target(px, dx, ScrollMaxX(e)), ny = target(py, dy, ScrollMaxY(e));
    // The picture moves by whole pixels, rounded, but never past an end of
    // the scrollable area (rounding would otherwise step over it and make
    // the next scroll towards that end jump back).
    auto pixels = [](double p, double n, double m, double scale) {
        int k = FloorToPixel((n - p) * scale + 0.5);
        if (p + k / scale < 0)
            k = -FloorToPixel(p * scale);  // ceil(-p x scale)
        if (m > 0 && p + k / scale > m)
            k = FloorToPixel((m - p) * scale);
        return k;
    };
    Scroll result;
    result.shiftX = nx == px ? 0 : pixels(px, nx, ScrollMaxX(e), m_scaleX);
    result.shiftY = ny == py ? 0 : pixels(py, ny, ScrollMaxY(e), m_scaleY);
    result.moved = result.shiftX != 0 || result.shiftY != 0;
    if (!result.moved || !doScroll) {
        result.shiftX = result.shiftY = 0;
        return result;
    }
    m_originX = static_cast<float>(double(m_originX) - result.shiftX);
    m_originY = static_cast<float>(double(m_originY) - result.shiftY);
    // The visible rectangle follows from the origin, not by adding shifts
    // to it: at a deep zoom float32 rounding of each step would let it
    // drift from the pixels shown.
    VisibleFromOrigin();
    return result;
}

CFloatMapping::ScrollBars CFloatMapping::UpdateScrollBars(int flags, const CRect2f& e)
{
    if (flags & 2) {
        const CRect2f a = ScrollableArea(e);
        m_scrollScaleX = static_cast<float>(32768.0 / (double(a.x1) - a.x0));
        m_scrollScaleY = static_cast<float>(32768.0 / (double(a.y1) - a.y0));
        auto page = [](double size, double q) {
            const double v = std::floor(size * q + 0.5);
            return v > 32766 ? 32767 : ClampToInt(v, 0, 32766);
        };
        m_hPage = page(double(m_visible.x1) - m_visible.x0, m_scrollScaleX);
        m_vPage = page(double(m_visible.y1) - m_visible.y0, m_scrollScaleY);
    }
    ScrollBars bars;
    bars.hPage = m_hPage;
    bars.vPage = m_vPage;
    if (flags & 4) {
        bars.hPos = ClampToInt(std::floor(ScrollPosX(e) * m_scrollScaleX + 0.5), -32768, 32767);
        bars.vPos = -ClampToInt(std::floor(ScrollPosY(e) * m_scrollScaleY + 0.5), -32768, 32767) - m_vPage;
    }
    return bars;
}

void CFloatMapping::Resize(int cx, int cy)
{
    m_visible.x1 = static_cast<float>(m_visible.x1 - (m_clientCx - cx) / double(m_scaleX));
    m_visible.y1 = static_cast<float>(m_visible.y1 - (m_clientCy - cy) / double(m_scaleY));
    SetClientSize(cx, cy);
}

// ---------------------------------------------------------------------------
// Printing and pictures

CRect2f CFloatMapping::PrintedArea(const CRect2f& e) const
{
    const bool inside = m_visible.Contains(CPointF(e.x0, e.y0)) && m_visible.Contains(CPointF(e.x1, e.y1));
    return inside ? e : m_visible;
}

void CFloatMapping::PageScales(int width, int height, const CRect2f& a, double& sx, double& sy) const
{
    const double w = double(a.x1) - a.x0, h = double(a.y1) - a.y0;
    sx = w > 0 ? (width - 1) / w : 0.0;
    sy = h > 0 ? (height - 1) / h : 0.0;
    // An area of no size on an axis (the extent of a straight line or of a
    // point) gives that axis no scale: it takes the other axis's, and a
    // point the window's.
    const bool okX = sx > 0 && std::isfinite(sx), okY = sy > 0 && std::isfinite(sy);
    if (!okX)
        sx = okY ? sy : m_scaleX;
    if (!okY)
        sy = okX ? sx : m_scaleY;
}

void CFloatMapping::FitToPage(int width, int height, const CRect2f& a)
{
    double sx, sy;
    PageScales(width, height, a, sx, sy);
    if (m_fitMode == kFitIsotropic) {
        const double s = std::min(sx, sy);
        if (sx < sy) {
            m_originX = static_cast<float>(0.5 - s * a.x0);
            m_originY = static_cast<float>((height / 2) - s * (double(a.y0) + a.y1) / 2);
        } else {
            m_originY = static_cast<float>(0.5 - s * a.y0);
            m_originX = static_cast<float>((width / 2) - s * (double(a.x0) + a.x1) / 2);
        }
        sx = sy = s;
    } else {
        m_originX = static_cast<float>(0.5 - sx * a.x0);
        m_originY = static_cast<float>(0.5 - sy * a.y0);
    }
    m_scaleX = static_cast<float>(sx);
    m_scaleY = static_cast<float>(sy);
    m_visible = a;
}

void CFloatMapping::FitToPicture(int width, int height, const CRect2f& a)
{
    double sx, sy;
    PageScales(width, height, a, sx, sy);
    if (m_fitMode == kFitIsotropic)
        sx = sy = std::min(sx, sy);
    m_scaleX = static_cast<float>(sx);
    m_scaleY = static_cast<float>(sy);
    m_originX = static_cast<float>(0.5 - sx * a.x0);
    m_originY = static_cast<float>(0.5 - sy * a.y0);
    m_visible = a;
}
