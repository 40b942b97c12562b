// The float view's mapping: the conversions and fits of a 101 x 51 client,
// the zoom history, scrolling within the margins, resizing, and the print
// and picture fits.
#include <cmath>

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
    const CRect2f click = m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{48, 24, 50, 26});
    const CPointF c = m.ClientToWorld(49, 25);
    ExpectRect(click, c.x - 2.5, c.y - 2.5, c.x + 2.5, c.y + 2.5);
    // A 3 x 1 rectangle is a drag: that rectangle.
    const CRect2f drag = m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{13, 20, 10, 21});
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
        m.SetVisibleRect(m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{50, 25, 50, 25}), extent);
        shown.push_back(m.Visible());
    }
    EXPECT_EQ(m.HistoryCount(), 10);
    // Ten Zoom Outs step back through the last ten views...
    for (int i = 0; i < 10; ++i) {
        const CRect2f r = m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{});
        const CRect2f& want = shown[shown.size() - 2 - i];
        ExpectRect(r, want.x0, want.y0, want.x1, want.y1, 0);
        m.SetVisibleRect(r, extent);
    }
    EXPECT_EQ(m.HistoryCount(), 0);
    EXPECT_EQ(m.HistoryStepsBack(), 10);
    // ...and the eleventh doubles the view round its centre.
    const CRect2f v = m.Visible();
    const CRect2f r = m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{});
    ExpectRect(r, v.x0 - v.Width() / 2, v.y0 - v.Height() / 2, v.x1 + v.Width() / 2, v.y1 + v.Height() / 2, 1e-3);
}

TEST(FloatMapping, ZoomToExtentForgetsTheHistory)
{
    CFloatMapping m = Client101x51(CFloatMapping::kFitAnisotropic);
    const CRect2f extent(0, 0, 10, 20);
    m.SetVisibleRect(m.ZoomToExtentRect(extent), extent);
    m.SetVisibleRect(m.ZoomRect(CFloatMapping::kZoomIn, fw::Rect{50, 25, 50, 25}), extent);
    const CRect2f e = m.ZoomToExtentRect(extent);
    ExpectRect(e, -0.5, -1, 10.5, 21);  // grown by the 5 % zoom margin
    m.SetVisibleRect(e, extent);
    EXPECT_EQ(m.HistoryCount(), 0);
    const CRect2f out = m.ZoomRect(CFloatMapping::kZoomOut, fw::Rect{});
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

}  // namespace
