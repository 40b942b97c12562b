#include "foundation/FloatMapping.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int FloorToInt(double v)
{
    // World points far outside the window (a long edge of a zoomed-in
    // model) stay representable; nothing is drawn there.
    constexpr double kLimit = double(INT_MAX / 4);
    // floor by truncation and a step down for negative fractions: the same
    // value, cheaper for the millions of mesh nodes of a repaint.
    const double c = std::clamp(v, -kLimit, kLimit);
    const int i = static_cast<int>(c);
    return c < i ? i - 1 : i;
}

}  // namespace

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
    return CPointI{FloorToInt(double(p.x) * m_scaleX + m_originX), FloorToInt(double(p.y) * m_scaleY + m_originY)};
}

fw::Rect CFloatMapping::WorldRectToClient(const CRect2f& r) const
{
    const CPointI a = WorldToClient(CPointF(r.x0, r.y0)), b = WorldToClient(CPointF(r.x1, r.y1));
    return fw::Rect{a.x, a.y - 1, b.x + 1, b.y};
}

// ---------------------------------------------------------------------------
// View control

void CFloatMapping::SetVisibleRect(const CRect2f& r, const CRect2f& extent)
{
    CRect2f u;
    u.Union(r, extent);
    const int cx = m_clientCx, cy = m_clientCy;
    double sx = (cx - 1) / (double(r.x1) - r.x0);
    double sy = (cy - 1) / (double(r.y1) - r.y0);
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
    const CPointF lo = ClientToWorld(0, 0), hi = ClientToWorld(cx - 1, cy - 1);
    m_visible = CRect2f(lo.x, lo.y, hi.x, hi.y);
}

CRect2f CFloatMapping::ZoomToExtentRect(const CRect2f& e)
{
    m_historyNext = m_historyCount = m_stepsBack = 0;
    const double mx = m_zoomMargin * (double(e.x1) - e.x0), my = m_zoomMargin * (double(e.y1) - e.y0);
    return CRect2f(static_cast<float>(e.x0 - mx), static_cast<float>(e.y0 - my), static_cast<float>(e.x1 + mx),
                   static_cast<float>(e.y1 + my));
}

CRect2f CFloatMapping::ZoomRect(int command, const fw::Rect& dragged)
{
    const fw::Rect d = dragged.Normalized();
    const CRect2f v = m_visible;
    if (command == kZoomIn) {
        m_history[m_historyNext] = v;
        m_historyNext = (m_historyNext + 1) % kHistorySize;
        m_historyCount = std::min(m_historyCount + 1, kHistorySize);
        m_stepsBack = 0;
        if (d.Width() > 2 || d.Height() > 2)
            return ClientRectToWorld(d);
        // A click: half the visible size round the clicked pixel.
        const CPointF c = ClientToWorld((d.left + d.right) / 2, (d.top + d.bottom) / 2);
        const double hw = (double(v.x1) - v.x0) / 4, hh = (double(v.y1) - v.y0) / 4;
        return CRect2f(static_cast<float>(c.x - hw), static_cast<float>(c.y - hh), static_cast<float>(c.x + hw),
                       static_cast<float>(c.y + hh));
    }
    if (command == kZoomOut) {
        if (m_historyCount > 0) {
            --m_historyCount;
            ++m_stepsBack;
            m_historyNext = (m_historyNext + kHistorySize - 1) % kHistorySize;
            return m_history[m_historyNext];
        }
        // No history: twice the size round the same centre.
        const double hw = (double(v.x1) - v.x0) / 2, hh = (double(v.y1) - v.y0) / 2;
        return CRect2f(static_cast<float>(v.x0 - hw), static_cast<float>(v.y0 - hh), static_cast<float>(v.x1 + hw),
                       static_cast<float>(v.y1 + hh));
    }
    return v;
}

// ---------------------------------------------------------------------------
// Scrolling

CRect2f CFloatMapping::ScrollableArea(const CRect2f& e) const
{
    const double mx = m_scrollMargin * (double(m_visible.x1) - m_visible.x0);
    const double my = m_scrollMargin * (double(m_visible.y1) - m_visible.y0);
    return CRect2f(static_cast<float>(e.x0 - mx), static_cast<float>(e.y0 - my), static_cast<float>(e.x1 + mx),
                   static_cast<float>(e.y1 + my));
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
        int k = static_cast<int>(std::floor((n - p) * scale + 0.5));
        if (p + k / scale < 0)
            k = static_cast<int>(std::ceil(-p * scale));
        if (m > 0 && p + k / scale > m)
            k = static_cast<int>(std::floor((m - p) * scale));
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
    ShiftVisible(result.shiftX / double(m_scaleX), result.shiftY / double(m_scaleY));
    return result;
}

void CFloatMapping::ShiftVisible(double dx, double dy)
{
    m_visible = CRect2f(static_cast<float>(m_visible.x0 + dx), static_cast<float>(m_visible.y0 + dy),
                        static_cast<float>(m_visible.x1 + dx), static_cast<float>(m_visible.y1 + dy));
}

CFloatMapping::ScrollBars CFloatMapping::UpdateScrollBars(int flags, const CRect2f& e)
{
    if (flags & 2) {
        const CRect2f a = ScrollableArea(e);
        m_scrollScaleX = static_cast<float>(32768.0 / (double(a.x1) - a.x0));
        m_scrollScaleY = static_cast<float>(32768.0 / (double(a.y1) - a.y0));
        auto page = [](double size, double q) {
            const double v = std::floor(size * q + 0.5);
            return v > 32766 ? 32767 : static_cast<int>(std::max(0.0, v));
        };
        m_hPage = page(double(m_visible.x1) - m_visible.x0, m_scrollScaleX);
        m_vPage = page(double(m_visible.y1) - m_visible.y0, m_scrollScaleY);
    }
    ScrollBars bars;
    bars.hPage = m_hPage;
    bars.vPage = m_vPage;
    if (flags & 4) {
        bars.hPos = static_cast<int>(std::clamp(std::floor(ScrollPosX(e) * m_scrollScaleX + 0.5), -32768.0, 32767.0));
        bars.vPos = -static_cast<int>(std::clamp(std::floor(ScrollPosY(e) * m_scrollScaleY + 0.5), -32768.0, 32767.0)) -
                    m_vPage;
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

void CFloatMapping::FitToPage(int width, int height, const CRect2f& a)
{
    double sx = (width - 1) / (double(a.x1) - a.x0);
    double sy = (height - 1) / (double(a.y1) - a.y0);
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
    double sx = (width - 1) / (double(a.x1) - a.x0);
    double sy = (height - 1) / (double(a.y1) - a.y0);
    if (m_fitMode == kFitIsotropic)
        sx = sy = std::min(sx, sy);
    m_scaleX = static_cast<float>(sx);
    m_scaleY = static_cast<float>(sy);
    m_originX = static_cast<float>(0.5 - sx * a.x0);
    m_originY = static_cast<float>(0.5 - sy * a.y0);
    m_visible = a;
}
