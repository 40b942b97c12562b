// Device-pixel regions: the band form is canonical, the boolean operations
// agree with a pixel-by-pixel model, and polygons cover the pixels whose
// centres they contain.
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Region.h"

namespace {

using fw::Point;
using fw::Rect;
using fw::Region;

using PixelSet = std::set<std::pair<int, int>>;

PixelSet Pixels(const Region& r)
{
    PixelSet s;
    for (const Rect& b : r.Rects())
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                s.insert({x, y});
    return s;
}

PixelSet Pixels(const Rect& r)
{
    return Pixels(Region(r));
}

// The band invariants: sorted, within a band disjoint and not touching,
// bands with the same spans merged when they touch.
void ExpectCanonical(const Region& r)
{
    const auto& rects = r.Rects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        ASSERT_FALSE(rects[i].IsEmpty());
        if (i == 0)
            continue;
        const Rect& a = rects[i - 1];
        const Rect& b = rects[i];
        if (a.top == b.top) {
            EXPECT_EQ(a.bottom, b.bottom);
            EXPECT_LT(a.right, b.left) << "spans of one band must not touch";
        } else {
            EXPECT_LE(a.bottom, b.top) << "bands must not overlap";
        }
    }
}

TEST(Region, RectangleIsNormalisedAndEmptyRectanglesVanish)
{
    EXPECT_EQ(Region(Rect{10, 20, 0, 5}).Rects(), (std::vector<Rect>{Rect{0, 5, 10, 20}}));
    EXPECT_TRUE(Region(Rect{3, 3, 3, 9}).IsEmpty());
    EXPECT_EQ(Region(Rect{0, 0, 4, 4}).Bounds(), (Rect{0, 0, 4, 4}));
}

TEST(Region, SamePixelsGiveEqualRegionsWhateverTheConstruction)
{
    // An L shape built three ways.
    const Region a = Region(Rect{0, 0, 10, 5}).Union(Region(Rect{0, 5, 4, 10}));
    const Region b = Region(Rect{0, 0, 4, 10}).Union(Region(Rect{4, 0, 10, 5}));
    const Region c = Region(Rect{0, 0, 10, 10}).Subtract(Region(Rect{4, 5, 10, 10}));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    ExpectCanonical(a);
    EXPECT_EQ(a.Rects().size(), 2u);
}

TEST(Region, OperationsAgreeWithAPixelModel)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(-8, 24);
    std::uniform_int_distribution<int> opPick(0, 3);
    const Region::Op ops[] = {Region::Op::Union, Region::Op::Intersect, Region::Op::Subtract, Region::Op::Xor};
    Region region;
    PixelSet model;
    for (int step = 0; step < 400; ++step) {
        const Rect r{coord(rng), coord(rng), coord(rng), coord(rng)};
        const Region::Op op = ops[opPick(rng)];
        region = Region::Combine(region, Region(r), op);
        const PixelSet p = Pixels(r);
        PixelSet next;
        for (int y = -8; y <= 24; ++y)
            for (int x = -8; x <= 24; ++x) {
                const bool a = model.count({x, y}) > 0, b = p.count({x, y}) > 0;
                const bool in = op == Region::Op::Union       ? (a || b)
                                : op == Region::Op::Intersect ? (a && b)
                                : op == Region::Op::Subtract  ? (a && !b)
                                                              : (a != b);
                if (in)
                    next.insert({x, y});
            }
        model = next;
        ASSERT_EQ(Pixels(region), model) << "after step " << step;
        ExpectCanonical(region);
        for (int k = 0; k < 5; ++k) {
            const int x = coord(rng), y = coord(rng);
            ASSERT_EQ(region.Contains(x, y), model.count({x, y}) > 0);
        }
    }
}

TEST(Region, IntersectsMeansSharesAPixel)
{
    const Region r = Region(Rect{0, 0, 10, 10}).Subtract(Region(Rect{2, 2, 8, 8}));  // a frame
    EXPECT_TRUE(r.Intersects(Rect{-5, -5, 1, 1}));
    EXPECT_FALSE(r.Intersects(Rect{3, 3, 7, 7}));  // inside the hole
    EXPECT_FALSE(r.Intersects(Rect{10, 0, 12, 10}));  // touching the right edge is outside
    EXPECT_TRUE(r.Intersects(Rect{9, 9, 3, 3}));  // not normalised
}

const Rect kLimit{-1000, -1000, 1000, 1000};

TEST(RegionPolygon, AxisAlignedSquareCoversItsPixelsExactly)
{
    const Region r = Region::FromPolygon({Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{0, 10}}, kLimit);
    EXPECT_EQ(r, Region(Rect{0, 0, 10, 10}));
}

TEST(RegionPolygon, PixelCentresDecide)
{
    // A right triangle with legs 20: pixel (x, y) is in when its centre
    // (x + 0.5, y + 0.5) lies below the diagonal x + y < 20 (an edge pixel
    // centre never falls on it, the sum being odd).
    const Region r = Region::FromPolygon({Point{0, 0}, Point{20, 0}, Point{0, 20}}, kLimit);
    int expected = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool in = x + 0.5 + y + 0.5 < 20;
            expected += in;
            EXPECT_EQ(r.Contains(x, y), in) << x << "," << y;
        }
    EXPECT_EQ(Pixels(r).size(), static_cast<std::size_t>(expected));
    ExpectCanonical(r);
}

TEST(RegionPolygon, HoleByAlternateRuleEqualsDifference)
{
    const std::vector<Point> outer{{0, 0}, {30, 0}, {30, 20}, {0, 20}};
    const std::vector<Point> hole{{5, 5}, {12, 15}, {20, 6}};
    const Region both = Region::FromPolyPolygon({outer, hole}, kLimit);
    EXPECT_EQ(both, Region::FromPolygon(outer, kLimit).Subtract(Region::FromPolygon(hole, kLimit)));
    // The winding rule fills the hole when it runs the same way round.
    const Region wound = Region::FromPolyPolygon({outer, {{5, 5}, {20, 6}, {12, 15}}}, kLimit, true);
    EXPECT_EQ(wound, Region::FromPolygon(outer, kLimit));
}

TEST(RegionPolygon, LimitBoundsTheWork)
{
    // Coordinates far beyond any device: only the limit's pixels are made.
    const int big = 1 << 29;
    const Region r = Region::FromPolygon({Point{-big, -big}, Point{big, -big}, Point{big, big}, Point{-big, big}},
                                         Rect{0, 0, 50, 40});
    EXPECT_EQ(r, Region(Rect{0, 0, 50, 40}));
    EXPECT_TRUE(Region::FromPolygon({Point{0, 0}, Point{5, 5}}, kLimit).IsEmpty());  // no area
}

// Layers of polygons in one pass give the pixels of adding and cutting out
// each polygon's region in turn.  The cases are what a block's outlines
// look like: pieces that share edges (a fan of triangles tiling a
// polygon), holes and islands nested in each other, outlines crossing
// themselves, outlines fewer than three points long, pieces beyond the
// limit and a limit cutting through everything.
TEST(RegionPolygon, LayersGiveThePixelsOfAddingAndCuttingInTurn)
{
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> coord(-10, 50);
    std::uniform_int_distribution<int> count(0, 9);
    std::uniform_int_distribution<int> pick(0, 3);
    auto random = [&](int n) {
        std::vector<Point> p;
        for (int i = 0; i < n; ++i)
            p.push_back(Point{coord(rng), coord(rng)});
        return p;
    };
    auto square = [](int x0, int y0, int x1, int y1) {
        return std::vector<Point>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::vector<Point>> polygons;
        std::vector<bool> adds;
        switch (round % 4) {
        case 0: {  // a fan of triangles sharing edges, each added, holes cut out
            const std::vector<Point> ring = random(3 + count(rng));
            for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
                polygons.push_back({ring[0], ring[i], ring[i + 1]});
                adds.push_back(true);
            }
            polygons.push_back(random(3 + count(rng) % 3));
            adds.push_back(false);
            break;
        }
        case 1:  // nested: a square, a hole in it, an island in the hole, a hole in that
            for (int k = 0; k < 4; ++k) {
                polygons.push_back(square(-4 + 6 * k, -2 + 5 * k, 48 - 6 * k, 45 - 5 * k));
                adds.push_back(k % 2 == 0);
            }
            break;
        default:  // anything: self-crossing, short, coinciding
            for (int k = 0, n = 1 + count(rng); k < n; ++k) {
                polygons.push_back(random(count(rng)));
                adds.push_back(pick(rng) != 0);
            }
            if (round % 8 == 2)
                polygons.push_back(polygons.front());  // the same outline again, cut out
            adds.resize(polygons.size(), false);
            break;
        }
        const Rect limit = round % 3 == 0 ? kLimit : Rect{coord(rng), coord(rng), coord(rng), coord(rng)};
        Region expected;
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            const Region part = Region::FromPolygon(polygons[k], limit);
            expected = adds[k] ? expected.Union(part) : expected.Subtract(part);
        }
        const Region layered = Region::FromPolygonLayers(polygons, adds, limit);
        ASSERT_EQ(layered, expected) << "round " << round;
        ExpectCanonical(layered);
    }
}

TEST(Rect, IntersectionAndUnionIgnoreEmptyRectangles)
{
    EXPECT_EQ(Rect::Intersection(Rect{0, 0, 10, 10}, Rect{5, 5, 20, 20}), (Rect{5, 5, 10, 10}));
    EXPECT_TRUE(Rect::Intersection(Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}).IsEmpty());
    EXPECT_EQ(Rect::Union(Rect{}, Rect{3, 4, 1, 2}), (Rect{1, 2, 3, 4}));
}

}  // namespace
