// The float view's mapping: the conversions and fits of a 101 x 51 client,
// the zoom history, scrolling within the margins, resizing, the print and
// picture fits, and the depth limit of zooming with any rectangle asked for.
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/FloatMapping.h"

namespace {

// Results pass through float32 fields: about 1e-6 relative.
constexpr float kTol = 1e-5f;

void ExpectRect(const CRect2f& r, double x0, double y0, double x1, double y1, double tol = kTol)
{
    EXPECT_NEAR(r.x0, x0, tol);
    EXPECT_NEAR(r.y0, y0, tol);
    EXPECT_NEAR(r.x1, x1, tol);
    EXPECT_NEAR(r.y1, y1, tol);
}

CFloatMapping Client101x51(int fit)
{
    CFloatMapping m(fit, 0.05, 0.05);
    m.SetClientSize(101, 51);
    return m;
}

TEST(FloatMapping, IsotropicFitCentresTheLooseAxis)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitIsotropic);
    const CRect2f r(0, 0, 10, 10);
    m.SetVisibleRect(r, r);
    EXPECT_EQ(m.ScaleX(), 5.0f);
    EXPECT_EQ(m.ScaleY(), 5.0f);
    EXPECT_EQ(m.OriginY(), 0.5f);   // y is tight
    EXPECT_EQ(m.OriginX(), 25.0f);  // 50 - 5 x 5: the extent centred
    ExpectRect(m.Visible(), -4.9, 0, 15.1, 10);
}

TEST(FloatMapping, AnisotropicFitUsesBothScales)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitAnisotropic);
    const CRect2f r(0, 0, 10, 10);
    m.SetVisibleRect(r, r);
    EXPECT_EQ(m.ScaleX(), 10.0f);
    EXPECT_EQ(m.ScaleY(), 5.0f);
    EXPECT_EQ(m.OriginX(), 0.5f);
    EXPECT_EQ(m.OriginY(), 0.5f);
    ExpectRect(m.Visible(), 0, 0, 10, 10);
}

TEST(FloatMapping, LooseAxisShowsNoBlankBeyondALargeUnion)
{
    // The extent is much wider than the request: the request is centred,
    // unless that would show blank beyond the extent's edge.
    CFloatMapping m = Client101x51(CFloatMapping::kFitIsotropic);
    const CRect2f extent(0, 0, 100, 10);
    m.SetVisibleRect(CRect2f(40, 0, 50, 10), extent);  // centred: 50 - 5 x 45
    EXPECT_EQ(m.OriginX(), 50.0f - 225.0f);
    m.SetVisibleRect(CRect2f(0, 0, 10, 10), extent);  // near the left edge: the extent starts at pixel 0
    EXPECT_EQ(m.OriginX(), 0.5f);
    ExpectRect(m.Visible(), 0, 0, 20, 10);
    m.SetVisibleRect(CRect2f(90, 0, 100, 10), extent);  // near the right edge: it ends at the last pixel
    EXPECT_EQ(m.OriginX(), 100.5f - 500.0f);
    EXPECT_NEAR(m.Visible().x1, 100, kTol);
}

TEST(FloatMapping, ConversionsRoundTripAndCoverCornerPixels)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitIsotropic);
    const CRect2f r(0, 0, 10, 10);
    m.SetVisibleRect(r, r);
    // Pixel centres map to world points that map back to the same pixel.
    for (int x : {0, 1, 50, 100})
        for (int y : {0, 7, 50}) {
            const CPointF w = m.ClientToWorld(x, y);
            EXPECT_EQ(m.WorldToClient(w), (CPointI{x, y}));
        }
    EXPECT_EQ(m.WorldToClient(CPointF(0, 0)), (CPointI{25, 0}));
    const fw::Rect d = m.WorldRectToClient(CRect2f(0, 0, 10, 10));
    EXPECT_EQ(d, (fw::Rect{25, -1, 76, 50}));
    const CRect2f back = m.ClientRectToWorld(fw::Rect{25, 0, 75, 50});
    ExpectRect(back, 0.1, 0, 10.1, 10);
}

TEST(FloatMapping, ZoomInClickHalvesTheViewAndADragShowsTheRectangle)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitAnisotropic);
    const CRect2f r(0, 0, 10, 10);
    m.SetVisibleRect(r, r);
    // A 2 x 2 rectangle is a click: half the size round the centre pixel.
    const CRect2f click = *m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{48, 24, 50, 26}, r);
    const CPointF c = m.ClientToWorld(49, 25);
    ExpectRect(click, c.x - 2.5, c.y - 2.5, c.x + 2.5, c.y + 2.5);
    // A 3 x 1 rectangle is a drag: that rectangle.
    const CRect2f drag = *m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{13, 20, 10, 21}, r);
    const CRect2f expected = m.ClientRectToWorld(fw::Rect{10, 20, 13, 21});
    ExpectRect(drag, expected.x0, expected.y0, expected.x1, expected.y1, 0);
    EXPECT_EQ(m.HistoryCount(), 2);
}

TEST(FloatMapping, ZoomHistoryKeepsTheLastTenViews)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitAnisotropic);
    const CRect2f extent(0, 0, 1024, 1024);
    m.SetVisibleRect(m.ZoomToExtentRect(extent), extent);
    std::vector<CRect2f> shown{m.Visible()};
    for (int i = 0; i < 11; ++i) {
        m.SetVisibleRect(*m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{50, 25, 50, 25}, extent), extent);
        shown.push_back(m.Visible());
    }
    EXPECT_EQ(m.HistoryCount(), 10);
    // Ten Zoom Outs step back through the last ten views...
    for (int i = 0; i < 10; ++i) {
        const CRect2f r = *m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{}, extent);
        const CRect2f& want = shown[shown.size() - 2 - i];
        ExpectRect(r, want.x0, want.y0, want.x1, want.y1, 0);
        m.SetVisibleRect(r, extent);
    }
    EXPECT_EQ(m.HistoryCount(), 0);
    EXPECT_EQ(m.HistoryStepsBack(), 10);
    // ...and the eleventh doubles the view round its centre.
    const CRect2f v = m.Visible();
    const CRect2f r = *m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{}, extent);
    ExpectRect(r, v.x0 - v.Width() / 2, v.y0 - v.Height() / 2, v.x1 + v.Width() / 2, v.y1 + v.Height() / 2, 1e-3);
}

TEST(FloatMapping, ZoomToExtentForgetsTheHistory)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitAnisotropic);
    const CRect2f extent(0, 0, 10, 20);
    m.SetVisibleRect(m.ZoomToExtentRect(extent), extent);
    m.SetVisibleRect(*m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{50, 25, 50, 25}, extent), extent);
    const CRect2f e = m.ZoomToExtentRect(extent);
    ExpectRect(e, -0.5, -1, 10.5, 21);  // grown by the 5 % zoom margin
    m.SetVisibleRect(e, extent);
    EXPECT_EQ(m.HistoryCount(), 0);
    const CRect2f out = *m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{}, extent);
    EXPECT_NEAR(out.Width(), 2 * m.Visible().Width(), 1e-4);
}

class FloatMappingScroll : public testing::Test {
protected:
    void SetUp() override
    {
        m.SetClientSize(101, 51);
        m.SetVisibleRect(CRect2f(40, 40, 50, 45), extent);  // scales 10 and 10
        m.UpdateScrollBars(2 | 4, extent);
    }
    const CRect2f extent{0, 0, 100, 100};
    CFloatMapping m{CFloatMapping::kFitAnisotropic, 0.05, 0.05};
};

TEST_F(FloatMappingScroll, PositionsAreMeasuredFromTheScrollableArea)
{
    // Area: the extent grown by 5 % of the visible size (10 x 5) on each side.
    ExpectRect(m.ScrollableArea(extent), -0.5, -0.25, 100.5, 100.25);
    EXPECT_NEAR(m.ScrollPosX(extent), 40.5, 1e-5);
    EXPECT_NEAR(m.ScrollMaxX(extent), 91, 1e-5);
    const CFloatMapping::ScrollBars bars = m.UpdateScrollBars(2 | 4, extent);
    EXPECT_EQ(bars.hPage, static_cast<int>(std::floor(10 * 32768.0 / 101 + 0.5)));
    EXPECT_EQ(bars.hPos, static_cast<int>(std::floor(40.5 * 32768.0 / 101 + 0.5)));
    EXPECT_EQ(bars.vPos, -static_cast<int>(std::floor(40.25 * 32768.0 / 100.5 + 0.5)) - bars.vPage);
}

TEST_F(FloatMappingScroll, LinesPagesAndEndsMoveTheViewByWholePixels)
{
    const float originX = m.OriginX();
    CPointD d = m.ScrollDelta(CFloatMapping::ScLineDown, CFloatMapping::ScNone, 0, extent);  // line right
    EXPECT_NEAR(d.x, 1.0, 1e-6);  // 10 pixels at 10 per unit
    CFloatMapping::Scroll s = m.ScrollWorld(d.x, d.y, true, extent);
    EXPECT_TRUE(s.moved);
    EXPECT_EQ(s.shiftX, 10);
    EXPECT_EQ(m.OriginX(), originX - 10);
    EXPECT_NEAR(m.Visible().x0, 41, 1e-5);
    d = m.ScrollDelta(CFloatMapping::ScNone, CFloatMapping::ScPageUp, 0, extent);  // towards higher y
    EXPECT_NEAR(d.y, 3.3, 1e-5);  // floor(51 x 0.65 + 0.5) = 33 pixels
    // The left end clamps at position 0; the top end is the maximum of y.
    d = m.ScrollDelta(CFloatMapping::ScTop, CFloatMapping::ScTop, 0, extent);
    s = m.ScrollWorld(d.x, d.y, true, extent);
    // Within a pixel (0.1 units) and never beyond: the view moves by whole pixels.
    EXPECT_GE(m.ScrollPosX(extent), 0);
    EXPECT_LT(m.ScrollPosX(extent), 0.1);
    EXPECT_LE(m.ScrollPosY(extent), m.ScrollMaxY(extent));
    EXPECT_GT(m.ScrollPosY(extent), m.ScrollMaxY(extent) - 0.1);
    // Further left changes nothing.
    d = m.ScrollDelta(CFloatMapping::ScLineUp, CFloatMapping::ScNone, 0, extent);
    EXPECT_FALSE(m.ScrollWorld(d.x, d.y, true, extent).moved);
}

TEST_F(FloatMappingScroll, ThumbTrackDoesNothingAndThumbPositionInvertsTheBar)
{
    EXPECT_EQ(m.ScrollDelta(CFloatMapping::ScThumbTrack, CFloatMapping::ScThumbTrack, 999, extent), (CPointD{0, 0}));
    const CFloatMapping::ScrollBars bars = m.UpdateScrollBars(4, extent);
    const CPointD d = m.ScrollDelta(CFloatMapping::ScThumbPosition, CFloatMapping::ScThumbPosition, bars.vPos, extent);
    EXPECT_NEAR(d.y, 0, 0.1);  // the vertical thumb position leads back to where the view is
}

TEST_F(FloatMappingScroll, AnAxisWithoutAUsableBarStays)
{
    m.SetScrollUsable(false, true);
    EXPECT_FALSE(m.ScrollWorld(5, 0, true, extent).moved);
    EXPECT_TRUE(m.ScrollWorld(5, 5, false, extent).moved);  // y could; asking moves nothing
    EXPECT_NEAR(m.Visible().y0, 40, 1e-5);
}

TEST(FloatMapping, ResizeKeepsTheLowerLeftWorldPointAndTheScales)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitIsotropic);
    const CRect2f r(0, 0, 10, 10);
    m.SetVisibleRect(r, r);
    const CPointF lowerLeft = m.ClientToWorld(0, 0);
    m.Resize(151, 41);  // wider, and shorter from the top
    EXPECT_EQ(m.ClientToWorld(0, 0), lowerLeft);
    EXPECT_EQ(m.ScaleX(), 5.0f);
    ExpectRect(m.Visible(), -4.9, 0, 25.1, 8);
}

TEST(FloatMapping, PrintedAreaIsTheExtentWhenAllOfItShows)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitIsotropic);
    const CRect2f extent(0, 0, 10, 10);
    m.SetVisibleRect(CRect2f(-1, -1, 11, 11), extent);
    EXPECT_EQ(m.PrintedArea(extent), extent);
    m.SetVisibleRect(CRect2f(2, 2, 5, 5), extent);
    EXPECT_EQ(m.PrintedArea(extent), m.Visible());
}

TEST(FloatMapping, PageFitCentresTheLooseAxisAndPictureFitAnchorsLowerLeft)
{
    CFloatMapping m(CFloatMapping::kFitIsotropic, 0.05, 0.05);
    const CRect2f area(0, 0, 10, 20);
    m.FitToPage(1001, 1001, area);  // scales 100 and 50: y tight
    EXPECT_EQ(m.ScaleX(), 50.0f);
    EXPECT_EQ(m.OriginY(), 0.5f);
    EXPECT_EQ(m.OriginX(), 500.0f - 250.0f);
    EXPECT_EQ(m.Visible(), area);
    m.FitToPicture(1001, 1001, area);
    EXPECT_EQ(m.ScaleX(), 50.0f);
    EXPECT_EQ(m.OriginX(), 0.5f);
    EXPECT_EQ(m.OriginY(), 0.5f);
    const CFloatMapping::Saved saved = m.Save();
    m.FitToPage(11, 21, area);
    m.Restore(saved);
    EXPECT_EQ(m.ScaleY(), 50.0f);
}

// ---------------------------------------------------------------------------
// The depth limit

// The gap from |v| to the next float32 away from zero.
double FloatStep(double v)
{
    const float f = std::fabs(static_cast<float>(v));
    return double(std::nextafter(f, FLT_MAX)) - f;
}

// What the drawing code may be given without WorldToClient clamping it.
constexpr double kUnclamped = INT_MAX / 4;

// Zoom In with a rectangle (a click when at most 2 pixels); false when the
// command did nothing.
bool ZoomIn(CFloatMapping& m, const fw::Rect& d, const CRect2f& extent)
{
    const std::optional<CRect2f> r = m.ZoomRect(CFloatMapping::kZoomIn, d, extent);
    if (r)
        m.SetVisibleRect(*r, extent);
    return r.has_value();
}

// The state of a mapping that must stay finite and consistent at any zoom.
void ExpectSane(CFloatMapping& m, const CRect2f& extent)
{
    EXPECT_TRUE(std::isfinite(m.ScaleX()) && m.ScaleX() > 0) << m.ScaleX();
    EXPECT_TRUE(std::isfinite(m.ScaleY()) && m.ScaleY() > 0) << m.ScaleY();
    EXPECT_TRUE(std::isfinite(m.OriginX()) && std::isfinite(m.OriginY()));
    const CRect2f& v = m.Visible();
    EXPECT_TRUE(std::isfinite(v.x0) && std::isfinite(v.x1) && std::isfinite(v.y0) && std::isfinite(v.y1));
    EXPECT_LT(v.x0, v.x1);
    EXPECT_LT(v.y0, v.y1);
    const CFloatMapping::ScrollBars bars = m.UpdateScrollBars(2 | 4, extent);
    EXPECT_GE(bars.hPage, 0);
    EXPECT_LE(bars.hPage, 32767);
    EXPECT_GE(bars.vPage, 0);
    EXPECT_LE(bars.vPage, 32767);
}

TEST(FloatMappingDepth, ZoomInStopsAtTheLimitAndLeavesTheHistoryAsItIs)
{
    for (int fit : {CFloatMapping::kFitIsotropic, CFloatMapping::kFitAnisotropic}) {
        SCOPED_TRACE(fit);
        CFloatMapping m = Client101x51(fit);
        const CRect2f extent(0, 0, 10, 10);
        m.SetVisibleRect(m.ZoomToExtentRect(extent), extent);
        const float fitScale = m.ScaleX();
        int clicks = 0;
        CRect2f beforeLast;
        while (clicks < 60) {
            const CRect2f v = m.Visible();
            if (!ZoomIn(m, fw::Rect{50, 25, 50, 25}, extent))
                break;
            beforeLast = v;
            ++clicks;
        }
        // Over a thousand times deeper than the fit, yet it stopped.
        EXPECT_LT(clicks, 60);
        EXPECT_GT(m.ScaleX() / fitScale, 1e3);
        // A pixel still spans several float steps of the largest coordinate,
        // so neighbouring pixels read different coordinates.
        EXPECT_GE(1 / m.ScaleX(), 4 * FloatStep(10));
        EXPECT_GE(1 / m.ScaleY(), 4 * FloatStep(10));
        for (int x : {0, 49, 50, 99})
            EXPECT_LT(m.ClientToWorld(x, 25).x, m.ClientToWorld(x + 1, 25).x);
        // At the limit a click, a drag and a click elsewhere do nothing and
        // push no history: Zoom Out goes back to the view before the last zoom.
        const CRect2f atLimit = m.Visible();
        for (const fw::Rect& d : {fw::Rect{50, 25, 50, 25}, fw::Rect{40, 20, 60, 30}, fw::Rect{0, 0, 1, 1}})
            EXPECT_FALSE(ZoomIn(m, d, extent));
        EXPECT_EQ(m.Visible(), atLimit);
        const CRect2f back = *m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{}, extent);
        ExpectRect(back, beforeLast.x0, beforeLast.y0, beforeLast.x1, beforeLast.y1, 0);
        EXPECT_EQ(m.HistoryStepsBack(), 1);
    }
}

TEST(FloatMappingDepth, AThousandthOfTheModelShowsAtItsSizeAndAFinerDetailAtTheLimit)
{
    // The far corner of a model 0..L, where float steps are coarsest; the
    // client's 100 x 50 pixel steps match the detail's shape.
    const float L = 1000;
    const CRect2f extent(0, 0, L, L);
    CFloatMapping m = Client101x51(CFloatMapping::kFitIsotropic);
    const double d = L / 1000.0;
    m.SetVisibleRect(CRect2f(L - d, L - d / 2, L, L), extent);
    // The size asked for, within float storage of L (6e-5) per edge.
    ExpectRect(m.Visible(), L - d, L - d / 2, L, L, 2 * FloatStep(L));

    // A thousand times finer: shown at the limit, round the same centre.
    const double f = d / 1000;
    m.SetVisibleRect(CRect2f(L - f, L - f / 2, L, L), extent);
    ExpectSane(m, extent);
    const CRect2f v = m.Visible();
    const float limitScale = m.ScaleX();
    EXPECT_GE(1 / m.ScaleX(), 4 * FloatStep(L));
    EXPECT_LT(v.Width(), d);  // still deeper than the thousandth
    EXPECT_NEAR((double(v.x0) + v.x1) / 2, L - f / 2, 1 / m.ScaleX());
    EXPECT_NEAR((double(v.y0) + v.y1) / 2, L - f / 4, 1 / m.ScaleY());

    // A drag far below the limit from a view not yet at it zooms to the
    // limit round the dragged rectangle's centre, and is remembered.
    m.SetVisibleRect(CRect2f(L - d, L - d / 2, L, L), extent);
    const CRect2f dragged = m.ClientRectToWorld(fw::Rect{70, 30, 73, 33});
    ASSERT_TRUE(ZoomIn(m, fw::Rect{70, 30, 73, 33}, extent));
    EXPECT_EQ(m.HistoryCount(), 1);
    EXPECT_NEAR(m.ScaleX() / limitScale, 1, 0.01);
    const CRect2f z = m.Visible();
    EXPECT_NEAR((double(z.x0) + z.x1) / 2, (double(dragged.x0) + dragged.x1) / 2, 1 / m.ScaleX());
    EXPECT_NEAR((double(z.y0) + z.y1) / 2, (double(dragged.y0) + dragged.y1) / 2, 1 / m.ScaleY());
}

TEST(FloatMappingDepth, DegenerateDamagedAndHugeRectanglesGiveFiniteScales)
{
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* what;
        CRect2f rect;
    } cases[] = {
        {"no width", CRect2f(5, 2, 5, 8)},
        {"a point", CRect2f(5, 5, 5, 5)},
        {"the point 0", CRect2f(0, 0, 0, 0)},
        {"a NaN corner", CRect2f(nan, 2, 8, 8)},
        {"all NaN", CRect2f(nan, nan, nan, nan)},
        {"infinite", CRect2f(-inf, -inf, inf, inf)},
        {"float's largest", CRect2f(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX)},
        {"reversed", CRect2f(8, 8, 2, 2)},
    };
    const CRect2f extents[] = {CRect2f(0, 0, 10, 10), CRect2f(), CRect2f(nan, 0, 10, inf), CRect2f(0, 0, 0, 0)};
    for (int fit : {CFloatMapping::kFitIsotropic, CFloatMapping::kFitAnisotropic})
        for (const CRect2f& extent : extents)
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << c.what << ", fit " << fit << ", extent " << extent.x0);
                CFloatMapping m = Client101x51(fit);
                m.SetVisibleRect(c.rect, extent);
                ExpectSane(m, extent);
            }
    // Zoom Out with no history doubles the view: for ever, it stays finite.
    CFloatMapping m = Client101x51(CFloatMapping::kFitIsotropic);
    const CRect2f extent(0, 0, 10, 10);
    m.SetVisibleRect(extent, extent);
    for (int i = 0; i < 300; ++i)
        m.SetVisibleRect(*m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{}, extent), extent);
    ExpectSane(m, extent);
    // Windows of one pixel or none (not shown yet).
    for (int size : {0, 1}) {
        m.SetClientSize(size, size);
        m.SetVisibleRect(extent, extent);
        EXPECT_TRUE(std::isfinite(m.ScaleX()) && m.ScaleX() > 0) << size;
        EXPECT_TRUE(std::isfinite(m.Visible().x0)) << size;
    }
}

// A view zoomed in as far as 60 clicks at the centre of a model 0..10 go.
class FloatMappingDeep : public testing::Test {
protected:
    void SetUp() override
    {
        m.SetClientSize(101, 51);
        m.SetVisibleRect(m.ZoomToExtentRect(extent), extent);
        for (int i = 0; i < 60; ++i)
            ZoomIn(m, fw::Rect{50, 25, 50, 25}, extent);
        m.UpdateScrollBars(2 | 4, extent);
    }
    // One scroll-bar message: checks what must hold after it.
    CFloatMapping::Scroll Scroll(int hCode, int vCode, int position = 0)
    {
        const CPointF centre = m.ClientToWorld(50, 25);
        const CPointD d = m.ScrollDelta(hCode, vCode, position, extent);
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
        const CFloatMapping::Scroll s = m.ScrollWorld(d.x, d.y, true, extent);
        ExpectSane(m, extent);
        // The thumbs lie within their bars (0 .. 32768 less the page, and
        // -32767 .. 1 less the page), give or take the rounding of a unit.
        const CFloatMapping::ScrollBars bars = m.UpdateScrollBars(4, extent);
        EXPECT_GE(bars.hPos, -1);
        EXPECT_LE(bars.hPos, 32768 - bars.hPage + 1);
        EXPECT_GE(bars.vPos, -32767 - 1);
        EXPECT_LE(bars.vPos, 1 - bars.vPage + 1);
        // The picture moved by whole pixels: the world point at the centre
        // pixel is now that many pixels away, and the coordinates read at
        // a pixel lead back to it.
        EXPECT_EQ(m.WorldToClient(centre), (CPointI{50 - s.shiftX, 25 - s.shiftY}));
        EXPECT_EQ(m.WorldToClient(m.ClientToWorld(50, 25)), (CPointI{50, 25}));
        // The visible rectangle is what the pixels show.
        const CPointF lo = m.ClientToWorld(0, 0), hi = m.ClientToWorld(100, 50);
        EXPECT_EQ(m.Visible(), CRect2f(lo.x, lo.y, hi.x, hi.y));
        // The whole extent reaches the drawing code unclamped.
        for (const CPointF& corner : {CPointF(0, 0), CPointF(10, 10)}) {
            const CPointI p = m.WorldToClient(corner);
            EXPECT_LT(std::abs(p.x), kUnclamped);
            EXPECT_LT(std::abs(p.y), kUnclamped);
        }
        return s;
    }
    const CRect2f extent{0, 0, 10, 10};
    CFloatMapping m{CFloatMapping::kFitIsotropic, 0.05, 0.05};
};

TEST_F(FloatMappingDeep, EveryScrollActionMovesByWholePixelsWithTheBarsInRange)
{
    using M = CFloatMapping;
    EXPECT_EQ(Scroll(M::ScLineDown, M::ScNone).shiftX, 10);  // line right
    EXPECT_EQ(Scroll(M::ScLineUp, M::ScNone).shiftX, -10);
    EXPECT_EQ(Scroll(M::ScNone, M::ScLineUp).shiftY, 10);
    EXPECT_EQ(Scroll(M::ScNone, M::ScLineDown).shiftY, -10);
    EXPECT_EQ(Scroll(M::ScPageDown, M::ScPageUp).shiftX, 66);  // floor(101 x 0.65 + 0.5)
    Scroll(M::ScPageUp, M::ScPageDown);
    // An arrow held down: many lines one way, then back.
    for (int i = 0; i < 150; ++i)
        Scroll(M::ScNone, M::ScLineUp);
    for (int i = 0; i < 80; ++i)
        Scroll(M::ScNone, M::ScLineDown);
    // The thumbs put where they are move the view by less than a scroll
    // unit; put elsewhere they move the view there.
    const M::ScrollBars bars = m.UpdateScrollBars(4, extent);
    const CRect2f before = m.Visible();
    Scroll(M::ScThumbPosition, M::ScNone, bars.hPos);
    Scroll(M::ScNone, M::ScThumbPosition, bars.vPos);
    EXPECT_LT(std::fabs(m.Visible().x0 - before.x0), 1 / m.ScrollScaleX());
    EXPECT_LT(std::fabs(m.Visible().y0 - before.y0), 1 / m.ScrollScaleY());
    Scroll(M::ScThumbPosition, M::ScNone, 1000);
    EXPECT_NEAR(m.ScrollPosX(extent), 1000 / m.ScrollScaleX(), 1.5 / m.ScaleX());
    // The ends of both bars.
    Scroll(M::ScTop, M::ScTop);
    EXPECT_LT(m.ScrollPosX(extent), 1 / m.ScaleX());
    EXPECT_GT(m.ScrollPosY(extent), m.ScrollMaxY(extent) - 1 / m.ScaleY());
    Scroll(M::ScBottom, M::ScBottom);
    EXPECT_GT(m.ScrollPosX(extent), m.ScrollMaxX(extent) - 1 / m.ScaleX());
    EXPECT_LT(m.ScrollPosY(extent), 1 / m.ScaleY());
}

}  // namespace
