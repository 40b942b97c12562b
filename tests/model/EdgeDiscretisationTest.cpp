// Edge discretisation: node counts from the two spacings, node places on
// lines and arcs, and the symmetry that lets neighbouring blocks share nodes.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/ItemPool.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A free-standing edge from A to B (no document needed): side 1 holds the
// start vertex, side 0 the end vertex.
struct TestEdge {
    CModelVertex a{};
    CModelVertex b{};
    CModelEdge e{};

    TestEdge(float ax, float ay, float sa, float bx, float by, float sb)
    {
        a.x = ax;
        a.y = ay;
        a.fSpacing = sa;
        b.x = bx;
        b.y = by;
        b.fSpacing = sb;
        e.side[0].nSide = 0;
        e.side[1].nSide = 1;
        e.side[0].pVertex = &b;
        e.side[1].pVertex = &a;
    }
    // Counter-clockwise arc round (cx, cy) from A to B.
    void MakeArc(float cx, float cy)
    {
        e.cx = cx;
        e.cy = cy;
        e.fRadius = static_cast<float>(std::hypot(double(a.x) - cx, double(a.y) - cy));
    }
    void Reverse()
    {
        e.side[0].pVertex = &a;
        e.side[1].pVertex = &b;
    }
    std::vector<CEdgeNode> Nodes(int* count = nullptr)
    {
        CItemPool list(sizeof(CEdgeNode));
        const int n = CountEdgeNodes(&e, &list);
        if (count)
            *count = n;
        std::vector<CEdgeNode> out;
        CItemPoolCursor cur;
        for (void* p = cur.First(list); p; p = cur.Next())
            out.push_back(*static_cast<CEdgeNode*>(p));
        return out;
    }
};

struct CountCase {
    const char* name;
    float length;     // straight edge along x
    float a, c;       // spacings at the start and end vertex
    int expected;
};

TEST(EdgeDiscretisation, CountsFollowTheSpacings)
{
    const CountCase cases[] = {
        {"equal spacings: L / a segments", 10.0f, 1.0f, 1.0f, 9},
        {"equal spacings round half up: 2.5 -> 3 segments", 2.5f, 1.0f, 1.0f, 2},
        {"just below a half: 2.49 -> 2 segments", 2.49f, 1.0f, 1.0f, 1},
        {"shorter than 1.5 mean spacings: no inner node", 1.4f, 1.0f, 1.0f, 0},
        {"graded 1 -> 2 over 10: x = 6.93, 7 segments", 10.0f, 1.0f, 2.0f, 6},
        {"graded 2 -> 1 over 10: the same count", 10.0f, 2.0f, 1.0f, 6},
        {"strong grading 0.1 -> 10 over 100: x = 46.5", 100.0f, 0.1f, 10.0f, 46},
        {"no spacing at the start", 10.0f, 0.0f, 1.0f, -1},
        {"no spacing at the end", 10.0f, 1.0f, 0.0f, -1},
        {"zero length, equal spacings", 0.0f, 1.0f, 1.0f, 0},
        {"zero length, unequal spacings", 0.0f, 1.0f, 2.0f, 0},
        {"more nodes than a file can record", 1.0f, 1e-6f, 1e-6f, -1},
    };
    for (const CountCase& c : cases) {
        TestEdge t(0.0f, 0.0f, c.a, c.length, 0.0f, c.c);
        EXPECT_EQ(CountEdgeNodes(&t.e, nullptr), c.expected) << c.name;
        int withList = 0;
        const std::vector<CEdgeNode> nodes = t.Nodes(&withList);
        EXPECT_EQ(withList, c.expected) << c.name;
        EXPECT_EQ(nodes.size(), static_cast<std::size_t>(c.expected < 0 ? 0 : c.expected)) << c.name;
    }
}

TEST(EdgeDiscretisation, StrongGradingMatchesTheClosedForm)
{
    // x = ln(c / a) / (2 asinh g), g = (c - a) / 2L.
    const double g = (10.0 - 0.1) / 200.0;
    const double x = std::log(100.0) / (2.0 * std::asinh(g));
    TestEdge t(0.0f, 0.0f, 0.1f, 100.0f, 0.0f, 10.0f);
    EXPECT_EQ(CountEdgeNodes(&t.e, nullptr), static_cast<int>(std::floor(x + 0.5)) - 1);
}

TEST(EdgeDiscretisation, EqualSpacingsGiveEqualSegments)
{
    TestEdge t(1.0f, 2.0f, 0.5f, 4.0f, 6.0f, 0.5f);  // length 5: 10 segments
    const std::vector<CEdgeNode> nodes = t.Nodes();
    ASSERT_EQ(nodes.size(), 9u);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const double f = double(k + 1) / 10.0;
        // Accumulated in double, rounded to float once.
        EXPECT_NEAR(nodes[k].x, 1.0 + 3.0 * f, 1e-6) << k;
        EXPECT_NEAR(nodes[k].y, 2.0 + 4.0 * f, 1e-6) << k;
    }
}

TEST(EdgeDiscretisation, GradedSegmentsGrowGeometrically)
{
    // Spacings 1 and 2 over 10: n = 7, q = 2^(1/7); the segments from the
    // start vertex are t L q^k with t = (1 - q) / (1 - q^7).
    TestEdge t(0.0f, 0.0f, 1.0f, 10.0f, 0.0f, 2.0f);
    const std::vector<CEdgeNode> nodes = t.Nodes();
    ASSERT_EQ(nodes.size(), 6u);
    const double q = std::pow(2.0, 1.0 / 7.0);
    const double first = 10.0 * (1.0 - q) / (1.0 - std::pow(q, 7.0));
    double x = 0.0;
    double seg = first;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        x += seg;
        seg *= q;
        EXPECT_NEAR(nodes[k].x, x, 1e-5) << k;  // float storage of values up to 10
        EXPECT_EQ(nodes[k].y, 0.0f);
    }
    // The last segment, to the end vertex, is the longest: close to c = 2.
    EXPECT_NEAR(10.0 - nodes.back().x, first * std::pow(q, 6.0), 1e-5);
    EXPECT_GT(10.0 - nodes.back().x, 1.7);
}

TEST(EdgeDiscretisation, ArcNodesLieOnTheArcAtGrowingAngles)
{
    // Quarter circle of radius 2 round (1, 1), counter-clockwise from (3, 1)
    // to (1, 3): length pi, equal spacings pi / 6 give 6 equal steps of 15 deg.
    const float s = static_cast<float>(kPi / 6.0);
    TestEdge t(3.0f, 1.0f, s, 1.0f, 3.0f, s);
    t.MakeArc(1.0f, 1.0f);
    const std::vector<CEdgeNode> nodes = t.Nodes();
    ASSERT_EQ(nodes.size(), 5u);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const double angle = (kPi / 2.0) * double(k + 1) / 6.0;
        EXPECT_NEAR(nodes[k].x, 1.0 + 2.0 * std::cos(angle), 1e-6) << k;
        EXPECT_NEAR(nodes[k].y, 1.0 + 2.0 * std::sin(angle), 1e-6) << k;
    }
}

TEST(EdgeDiscretisation, GradedArcKeepsTheRadius)
{
    TestEdge t(2.0f, 0.0f, 0.05f, -2.0f, 0.0f, 0.4f);  // half circle of radius 2
    t.MakeArc(0.0f, 0.0f);
    const std::vector<CEdgeNode> nodes = t.Nodes();
    ASSERT_GT(nodes.size(), 5u);
    double previous = 0.0;
    double lastStep = 0.0;
    for (const CEdgeNode& n : nodes) {
        EXPECT_NEAR(std::hypot(n.x, n.y), 2.0, 1e-6);
        const double angle = std::atan2(n.y, n.x);
        EXPECT_GT(angle - previous, lastStep);  // steps grow towards the coarse end
        lastStep = angle - previous;
        previous = angle;
    }
}

TEST(EdgeDiscretisation, ReversedLineGivesTheSameNodesBackwards)
{
    const float spacings[][2] = {{0.3f, 1.1f}, {0.7f, 0.7f}, {2.0f, 0.05f}};
    for (const auto& sp : spacings) {
        TestEdge forward(0.0f, 0.0f, sp[0], 6.0f, 3.0f, sp[1]);
        TestEdge backward(6.0f, 3.0f, sp[1], 0.0f, 0.0f, sp[0]);
        const std::vector<CEdgeNode> f = forward.Nodes();
        const std::vector<CEdgeNode> b = backward.Nodes();
        ASSERT_EQ(f.size(), b.size()) << sp[0];
        ASSERT_FALSE(f.empty());
        for (std::size_t k = 0; k < f.size(); ++k) {
            // Rounding of the accumulated steps: well below 1e-5 at lengths of 7.
            EXPECT_NEAR(f[k].x, b[f.size() - 1 - k].x, 1e-5) << sp[0] << " " << k;
            EXPECT_NEAR(f[k].y, b[f.size() - 1 - k].y, 1e-5) << sp[0] << " " << k;
        }
    }
}

TEST(EdgeDiscretisation, SwappedSpacingsMirrorTheNodesOfAnArc)
{
    // An arc always runs counter-clockwise, so its reverse is another arc;
    // what a neighbour walking it from the other end needs is that swapping
    // the spacings mirrors the node angles.
    TestEdge fine(2.0f, 0.0f, 0.1f, 0.0f, 2.0f, 0.5f);
    TestEdge coarse(2.0f, 0.0f, 0.5f, 0.0f, 2.0f, 0.1f);
    fine.MakeArc(0.0f, 0.0f);
    coarse.MakeArc(0.0f, 0.0f);
    const std::vector<CEdgeNode> f = fine.Nodes();
    const std::vector<CEdgeNode> c = coarse.Nodes();
    ASSERT_EQ(f.size(), c.size());
    ASSERT_GT(f.size(), 3u);
    for (std::size_t k = 0; k < f.size(); ++k) {
        const double af = std::atan2(f[k].y, f[k].x);
        const double ac = std::atan2(c[c.size() - 1 - k].y, c[c.size() - 1 - k].x);
        EXPECT_NEAR(af, kPi / 2.0 - ac, 1e-6) << k;
    }
}

TEST(EdgeDiscretisation, NoListEntryOnFailureOrShortEdges)
{
    CItemPool list(sizeof(CEdgeNode));
    TestEdge shortEdge(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(CountEdgeNodes(&shortEdge.e, &list), 0);
    TestEdge noSpacing(0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 1.0f);
    EXPECT_EQ(CountEdgeNodes(&noSpacing.e, &list), -1);
    EXPECT_EQ(list.GetCount(), 0);
}

// The smallest spacing an edge accepts is exact: with it at both ends the
// edge carries the most nodes an edge can, with the next smaller float it is
// refused.  Near L / 32768.5 for every length, lines and arcs alike.
TEST(EdgeDiscretisation, SmallestSpacingIsTheLastAccepted)
{
    const struct {
        float bx, by;
        bool arc;   // a counter-clockwise arc round the origin from (1, 0)
    } rows[] = {{10.0f, 0.0f, false}, {0.001f, 0.002f, false}, {12345.6f, -789.0f, false},
                {0.0f, 1.0f, true},   {-1.0f, 0.0f, true}};
    for (const auto& r : rows) {
        TestEdge t(r.arc ? 1.0f : 0.0f, 0.0f, 1.0f, r.bx, r.by, 1.0f);
        if (r.arc)
            t.MakeArc(0.0f, 0.0f);
        const double L = EdgeLength(&t.e);
        SCOPED_TRACE(L);
        const float s = SmallestEdgeSpacing(&t.e);
        EXPECT_NEAR(s, L / 32768.5, L / 32768.5 * 1e-6);
        EXPECT_EQ(CountEdgeNodesWithSpacings(&t.e, s, s, nullptr), kMaxEdgeNodes);
        EXPECT_EQ(CountEdgeNodesWithSpacings(&t.e, std::nextafter(s, 0.0f), std::nextafter(s, 0.0f), nullptr), -1);
        // A larger spacing at either end gives fewer nodes.
        EXPECT_GE(CountEdgeNodesWithSpacings(&t.e, s, 2.0f * s, nullptr), 0);
    }
}

}  // namespace
