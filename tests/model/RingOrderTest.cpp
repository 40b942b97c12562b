// The clockwise order of the sides round a vertex is fixed when the sides are
// linked, and must stay an order when the model later grows: drawing far away
// raises the document's tolerance above the radius of a small arc, and the
// sides that leave a vertex in plainly different directions must not turn
// into "parallel" ones then.
#include <map>
#include <utility>
#include <vector>

#include "model/SideRings.h"
#include "tests/model/ModelTestSupport.h"

using namespace modeltest;

namespace {

using RingOrderTest = ModelTest;

// The ends of the sides round every vertex, in ring order from the vertex's
// first side.
std::map<std::pair<float, float>, std::vector<std::pair<float, float>>> Rings(const std::vector<CModelVertex*>& vs)
{
    std::map<std::pair<float, float>, std::vector<std::pair<float, float>>> out;
    for (const CModelVertex* v : vs) {
        if (v->nFlags & VF_POINT)
            continue;
        auto& ring = out[{v->x, v->y}];
        const CEdgeSide* s = v->pSide;
        do {
            ring.emplace_back(s->pVertex->x, s->pVertex->y);
            s = s->pNext;
        } while (s != v->pSide && ring.size() < 64);
    }
    return out;
}

struct Figure {
    const char* name;
    std::vector<std::pair<float, float>> polyline;  // closed when it has three points or more
    double firstBulgeAngle;                         // of the polyline's second side (0: straight)
    int circleHalves;                               // 1: the lower half of the circle, 2: all of it
};

// A small circle of radius 0.2 about (8.5, 1.5), crossed at right angles by
// the line x + y = 10; as a DXF drawing of a mirrored bulged square and a
// circle leaves them.
TEST_F(RingOrderTest, RingsStayInOrderWhenAFarEdgeRaisesTheTolerance)
{
    const float cx = 8.5f, cy = 1.5f, r = 0.2f;
    const Figure figures[] = {
        {"line through a half circle", {{9, 1}, {8, 2}}, 0.0, 1},
        {"line through a circle", {{9, 1}, {8, 2}}, 0.0, 2},
        {"bulged triangle and circle", {{8, 2}, {9, 2}, {9, 1}}, -1.8545904360032244, 2},
    };
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.name);
        Drawing d;
        const auto& p = f.polyline;
        const size_t sides = p.size() < 3 ? 1 : p.size();
        for (size_t i = 0; i < sides; ++i) {
            const auto& a = p[i];
            const auto& b = p[(i + 1) % p.size()];
            d.Arc(a.first, a.second, b.first, b.second, i == 1 ? f.firstBulgeAngle : 0.0);
        }
        // Half circles from (cx + r, cy) to (cx - r, cy): the upper one, and the lower.
        if (f.circleHalves == 2)
            d.Arc(cx + r, cy, cx - r, cy, kPi);
        d.Arc(cx + r, cy, cx - r, cy, -kPi);
        ASSERT_EQ(CheckModelInvariants(d.doc), "");
        ASSERT_EQ(CheckModelGeometry(d.doc), "");
        ASSERT_LT(d.doc.m_dTolerance, 1e-4);
        const auto before = Rings(d.Vertices());

        // A lone vertex far away: nothing near the figure changes, so every
        // ring keeps its sides and their order.
        d.V(1.05565555e9f, 90);
        ASSERT_GT(d.doc.m_dTolerance, 10 * r);
        EXPECT_EQ(CheckModelInvariants(d.doc), "");
        EXPECT_EQ(Rings(d.Vertices()), before);

        // The far line of the drawing: at this tolerance it passes the figure
        // close enough to split it, and the new rings are in order too.
        d.Line(0, 0, 1.05565555e9f, 90);
        EXPECT_EQ(CheckModelInvariants(d.doc), "");
    }
}

// Not only degenerate drawings: an arc of radius 10 that leaves a line at
// 0.86 degrees and comes back to it 0.3 further on makes a thin lens.  Drawn
// in a model 1 unit wide its sides are ordered by their directions; after a
// vertex 5000 units away the document's tolerance would call the two
// directions parallel and order them by curvature the other way round.
TEST_F(RingOrderTest, AThinLensKeepsItsOrderWhenTheModelGrows)
{
    const double radius = 10, theta = 0.015;
    const float qx = static_cast<float>(2 * radius * std::sin(theta));
    Line(-1, 0, 1, 0);
    Arc(0, 0, qx, 0, -2 * theta);  // clockwise, bulging up
    ASSERT_TRUE(VertexAt(0, 0));
    ASSERT_TRUE(VertexAt(qx, 0));
    ExpectConsistent();
    ASSERT_EQ(doc.m_nEdges, 4);
    const auto before = Rings(Vertices());
    ASSERT_EQ(before.at({0.0f, 0.0f}).size(), 3u);

    V(0, 5000);
    ASSERT_GT(doc.m_dTolerance, radius * theta * theta);
    EXPECT_EQ(CheckModelInvariants(doc), "");
    EXPECT_EQ(Rings(Vertices()), before);
}

// A side added at a vertex after the tolerance grew lands in the gap its
// direction falls into.
TEST_F(RingOrderTest, ASideAddedAfterTheToleranceGrewTakesItsOwnGap)
{
    Line(9, 1, 8, 2);
    Arc(8.7f, 1.5f, 8.3f, 1.5f, -kPi);
    Arc(8.7f, 1.5f, 8.3f, 1.5f, kPi);
    // Tolerance about 0.5, above the circle's radius.
    V(400000.0f, 0.0f);
    ASSERT_GT(doc.m_dTolerance, 0.4);
    // From the upper crossing straight up: between the line going up-left
    // and the arc leaving towards the right.
    CModelVertex* p = nullptr;
    for (CModelVertex* v : Vertices())
        if (!(v->nFlags & VF_POINT) && v->y > 1.6f && v->x < 8.4f)
            p = v;
    ASSERT_TRUE(p);
    doc.AddEdge(p, V(p->x, 10.0f), 0.0, kTol);
    EXPECT_EQ(CheckModelInvariants(doc), "");
    const auto ring = Rings({p}).begin()->second;
    ASSERT_EQ(ring.size(), 5u);
    // Clockwise from the new side (straight up): the arc towards (8.7, 1.5),
    // the line on to (8.64, 1.36), the arc towards (8.3, 1.5), the line to (8, 2).
    size_t up = 0;
    while (ring[up].second != 10.0f)
        ++up;
    const auto next = ring[(up + 1) % 5];
    const auto last = ring[(up + 4) % 5];
    EXPECT_EQ(next.first, 8.7f);
    EXPECT_EQ(last, std::make_pair(8.0f, 2.0f));
}

// Keys that leave a vertex at right angles compare by their directions with
// the tolerance of their own coordinates, however large the document is.
TEST_F(RingOrderTest, PerpendicularArcAndLineKeysCompareByDirection)
{
    Line(9, 1, 8, 2);
    Arc(8.7f, 1.5f, 8.3f, 1.5f, -kPi);
    V(1e9f, 0.0f);
    int perpendicular = 0;
    for (CModelVertex* v : Vertices()) {
        if ((v->nFlags & VF_POINT) || v->pSide->pNext == v->pSide)
            continue;
        const CEdgeSide* s = v->pSide;
        do {
            const CDirectionKey a = DirectionKey(s, false);
            const CDirectionKey b = DirectionKey(s->pNext, false);
            EXPECT_LT(KeyTolerance(a, b), 1e-4);
            const double cross = double(a.dx) * b.dy - double(a.dy) * b.dx;
            const double dot = double(a.dx) * b.dx + double(a.dy) * b.dy;
            const double lengths = std::sqrt(double(a.dx * a.dx + a.dy * a.dy) * double(b.dx * b.dx + b.dy * b.dy));
            if (std::abs(dot) < 1e-3 * lengths) {
                EXPECT_EQ(CompareDirections(a, b), cross > 0 ? 1 : -1);
                ++perpendicular;
            }
            s = s->pNext;
        } while (s != v->pSide);
    }
    EXPECT_GE(perpendicular, 4);
}

}  // namespace
