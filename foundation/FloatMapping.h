// The mapping of a float view: world coordinates (y up) to the logical
// pixels of its window, the visible world rectangle, the zoom history and
// the scroll-bar arithmetic.  CFloatView (foundation/ui) owns one and adds
// the window; everything here is plain arithmetic, so it is tested without
// widgets.
//
// Logical pixels: one per device pixel, y up, (0, 0) the lower-left pixel of
// the client area.  A world point (wx, wy) lies at logical pixel
// (wx * scale x + origin x, wy * scale y + origin y).  Fields are float32, as
// the view keeps them; each result is computed in double and rounded once.
//
// Depth limit: a view zooms no deeper than float32 coordinates and integer
// pixels resolve.  On each axis a pixel is at least 2^-21 of the largest
// |coordinate| the view can show there (the extent's, or the visible
// rectangle's when that reaches further): 4 to 8 float32 steps, so
// neighbouring pixels read different coordinates, the visible rectangle
// never collapses and |origin| stays below about 2^21 pixels, where float32
// still holds quarter pixels.  The extent then spans at most 2^22 pixels of
// the window.  A window narrower than 512 pixels counts as 512 wide for
// this (the visible size is at least 2^-12 of that coordinate), so that a
// printer page or picture of up to 2^15 pixels (27 inches at 1200 dpi),
// fitted to the visible rectangle, still places the whole extent within
// 2^28 pixels, half the range that WorldToClient keeps unclamped.  Every
// edge therefore reaches the drawing code at its true ends and is drawn
// straight.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/Geometry.h"
#include "platform/core/Region.h"

class CFloatMapping {
public:
    // Fit modes: equal scales on both axes, or independent scales (the
    // numbers are the picture mapping modes of the same names).
    static constexpr int kFitIsotropic = 7;
    static constexpr int kFitAnisotropic = 8;

    // Scroll-bar codes; for the horizontal bar "up" means left.
    enum ScrollCode : int {
        ScLineUp = 0,
        ScLineDown = 1,
        ScPageUp = 2,
        ScPageDown = 3,
        ScThumbPosition = 4,
        ScThumbTrack = 5,
        ScTop = 6,
        ScBottom = 7,
        ScEndScroll = 8,
        ScNone = 0xFF,  // this axis does not scroll
    };

    // The state that printing and picture rendering replace for their duration.
    struct Saved {
        float originX, originY, scaleX, scaleY;
        CRect2f visible;
    };

    // What the scroll bars show (UpdateScrollBars).
    struct ScrollBars {
        int hPage = 0, vPage = 0;  // page sizes (scroll units)
        int hPos = 0, vPos = 0;    // thumb positions; the vertical bar runs from -32767 (top) to 0
    };

    // Result of ScrollWorld: whether the view moved and by how many pixels
    // the picture must follow (x right, y up in logical pixels).
    struct Scroll {
        bool moved = false;
        int shiftX = 0, shiftY = 0;
    };

    CFloatMapping(int fitMode, double zoomMargin, double scrollMargin);

    // --- State --------------------------------------------------------------------
    float OriginX() const { return m_originX; }
    float OriginY() const { return m_originY; }
    float ScaleX() const { return m_scaleX; }
    float ScaleY() const { return m_scaleY; }
    const CRect2f& Visible() const { return m_visible; }
    int FitMode() const { return m_fitMode; }
    int ClientWidth() const { return m_clientCx; }
    int ClientHeight() const { return m_clientCy; }
    void SetClientSize(int cx, int cy);
    // Which axes may scroll: a bar that exists and is enabled.
    void SetScrollUsable(bool x, bool y);
    Saved Save() const;
    void Restore(const Saved& s);

    // --- Conversions (logical pixels, y up) ------------------------------------------
    CPointF ClientToWorld(int x, int y) const;
    // Left and top give x0 and y0; right and bottom give x1 and y1.
    CRect2f ClientRectToWorld(const fw::Rect& r) const;
    CPointI WorldToClient(const CPointF& p) const;
    // Covers both corner pixels: left X(x0), right X(x1) + 1, bottom Y(y1), top Y(y0) - 1.
    fw::Rect WorldRectToClient(const CRect2f& r) const;

    // The least world size of a pixel on an axis of `client` pixels whose
    // document reaches |coordinate| = `reach` (0 for none), for a visible
    // range round `centre`: the depth limit, which the graph views share.
    static double LeastPixel(double reach, double centre, int client);
    // A Zoom In held back by the depth limit that would not shrink the
    // pixel below this part of its size on some axis does nothing.
    static constexpr double kLeastZoom = 0.99;
    // floor(v) as a pixel coordinate: saturated at +-INT_MAX / 4 (world
    // points far outside the window stay representable, with room for
    // offsets), NaN gives 0.
    static int FloorToPixel(double v);

    // --- View control ----------------------------------------------------------------
    // Shows `r` (with the document extent for the loose axis of the isotropic
    // fit); the view then updates its scroll bars and repaints.  `r` first
    // passes through LimitedRect, so any rectangle gives finite scales.
    void SetVisibleRect(const CRect2f& r, const CRect2f& extent);
    // `r` as the view may show it: ordered, coordinates beyond +-kMaxCoord
    // capped there (a NaN bound takes the extent's side, or 0 .. 1), and
    // grown round its centre to the depth limit where it is smaller.  A
    // rectangle within the limit comes back unchanged.
    CRect2f LimitedRect(const CRect2f& r, const CRect2f& extent) const;
    // Whether the view is deeper than the depth limit for `extent` by more
    // than the factor `slack` (an extent that has grown since the zoom).
    bool BeyondLimit(const CRect2f& extent, double slack) const;
    // Clears the zoom history and answers the extent grown by the zoom margin.
    CRect2f ZoomToExtentRect(const CRect2f& extent);
    // Zoom In (32835) or Zoom Out (32836) with the dragged rectangle in
    // logical pixels; answers the rectangle to show (through the view's
    // virtual SetVisibleRect), within the depth limit.  Zoom In answers
    // nothing, and keeps the history as it is, when the view is already as
    // deep as the limit lets it go.  Other commands answer the visible
    // rectangle.
    std::optional<CRect2f> ZoomRect(int command, const fw::Rect& dragged, const CRect2f& extent);
    int HistoryCount() const { return m_historyCount; }
    int HistoryStepsBack() const { return m_stepsBack; }

    // --- Scrolling ---------------------------------------------------------------------
    // The extent grown by the scroll margin times the visible size on each side.
    CRect2f ScrollableArea(const CRect2f& extent) const;
    // Distance from the scrollable area's lower edge to the visible rectangle's, world units.
    double ScrollPosX(const CRect2f& extent) const;
    double ScrollPosY(const CRect2f& extent) const;
    double ScrollMaxX(const CRect2f& extent) const;
    double ScrollMaxY(const CRect2f& extent) const;
    // A scroll-bar message: the world distance per axis it asks for.
    // `position` is the thumb position of ScThumbPosition.
    CPointD ScrollDelta(int hCode, int vCode, int position, const CRect2f& extent) const;
    // Moves the view by world distances, clamped to the scrollable area.
    // With doScroll false only answers whether it would move.
    Scroll ScrollWorld(double dx, double dy, bool doScroll, const CRect2f& extent);
    // Bit 2: the scroll scales and page sizes; bit 4: the thumb positions.
    ScrollBars UpdateScrollBars(int flags, const CRect2f& extent);
    double ScrollScaleX() const { return m_scrollScaleX; }
    double ScrollScaleY() const { return m_scrollScaleY; }

    // A plain resize: the world point at the lower-left pixel stays, the
    // scales stay, the visible rectangle's upper-right corner follows.
    void Resize(int cx, int cy);

    // --- Printing and pictures ------------------------------------------------------
    // The document extent when it lies wholly inside the visible rectangle,
    // else the visible rectangle.
    CRect2f PrintedArea(const CRect2f& extent) const;
    // Fits `area` to a page of the given pixels: isotropic fits start the
    // tight axis at the first pixel and centre the other; the visible
    // rectangle becomes the area.
    void FitToPage(int width, int height, const CRect2f& area);
    // The same for a picture, anchored at its lower-left corner on both axes.
    void FitToPicture(int width, int height, const CRect2f& area);

    static constexpr int kHistorySize = 10;
    // Coordinates of a shown rectangle stay within +-kMaxCoord, far beyond
    // any model, so that endless zooming out keeps the scales finite.
    static constexpr double kMaxCoord = 1e30;
    static constexpr int kZoomIn = 32835;
    static constexpr int kZoomOut = 32836;

private:
    // The least world size of a pixel on each axis for showing `r` (ordered
    // and finite) with the extent `e` (empty when the document has none).
    void LeastPixels(const CRect2f& r, const CRect2f& e, double& x, double& y) const;
    // The scales that fit the area `a` to a page or picture.
    void PageScales(int width, int height, const CRect2f& a, double& sx, double& sy) const;
    // The visible rectangle from the origin and scales: the pixel centres
    // of the lower-left and upper-right pixels.
    void VisibleFromOrigin();

    int m_fitMode;
    double m_zoomMargin;
    double m_scrollMargin;
    float m_originX = 0.5f, m_originY = 0.5f;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    CRect2f m_visible{0.5f, 0.5f, 0.5f, 0.5f};
    int m_historyNext = 0, m_historyCount = 0, m_stepsBack = 0;
    std::array<CRect2f, kHistorySize> m_history{};
    float m_scrollScaleX = 1.0f, m_scrollScaleY = 1.0f;
    int m_lineStepX = 10, m_lineStepY = 10;
    float m_pageFraction = 0.65f;
    int m_hPage = 0, m_vPage = 0;
    int m_clientCx = 0, m_clientCy = 0;
    bool m_scrollX = true, m_scrollY = true;
};
