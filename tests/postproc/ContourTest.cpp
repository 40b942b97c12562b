// The contour model: arcs from a chord and an angle, lengths along arcs,
// tolerant closing, signed areas with arcs and their reversal, normals at
// joints, the close states, Delete Last, scaling and copying.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "postproc/core/Contour.h"

namespace {

constexpr double kPi = 3.141592653589793;
const CHitResult kNothing{};

// Callers pass the address of a plain int, so the tests hold only while the contour treats the
// object as an identity and reads no vertex through it.
CHitResult VertexRef(void* v) { return CHitResult{CHitResult::Vertex, v}; }

struct ArcCase {
    const char* name;
    double degrees;
    double cx, cy;
};

// Float storage of the centre: 1e-6.
TEST(ContourModel, ArcCentreFromChordAndAngle)
{
    // Positive angles turn counter-clockwise, which puts the centre of a quarter turn to the left
    // of the chord. For the unit chord at 90 degrees the radius is 0.5 / sin 45 = 0.707 and the
    // centre lies 0.5 / tan 45 = 0.5 above the midpoint, at (0.5, 0.5). At 180 degrees that offset
    // is zero.
    const ArcCase cases[] = {
        {"quarter turn counter-clockwise", 90.0, 0.5, 0.5},
        {"quarter turn clockwise mirrors it", -90.0, 0.5, -0.5},
        {"half turn: the chord's midpoint", 180.0, 0.5, 0.0},
        {"half turn clockwise", -180.0, 0.5, 0.0},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        CContour contour;
        CContourSegment* s = contour.AddPart()->AddLineOrArc(0, 0, kNothing, 1, 0, kNothing, c.degrees * kPi / 180.0);
        EXPECT_NEAR(s->cx, c.cx, 1e-6);
        EXPECT_NEAR(s->cy, c.cy, 1e-6);
        // The arc starts at the origin, so the centre's distance from the origin is the radius.
        EXPECT_NEAR(s->radius, std::hypot(c.cx, c.cy), 1e-6);
        EXPECT_EQ(s->IsClockwise(), c.degrees < 0.0);
        // The arc's sweep is the angle asked for.
        EXPECT_NEAR(s->GetLength(), std::fabs(c.degrees) * kPi / 180.0 * s->radius, 1e-6);
    }
}

TEST(ContourModel, LengthAlongAnArcFromStartToEnd)
{
    // 270 degrees, and nearly a full turn: 0 at the start, the whole sweep at the end.
    for (double degrees : {270.0, -270.0, 359.0}) {
        SCOPED_TRACE(degrees);
        CContour contour;
        CContourSegment* s = contour.AddPart()->AddLineOrArc(0, 0, kNothing, 1, 0, kNothing, degrees * kPi / 180.0);
        // Start and end are told apart by the angle swept from the start; a result wrapped up by a
        // full turn would give the whole circumference here instead of 0.
        EXPECT_EQ(s->LengthTo(s->x0, s->y0), 0.0);
        // The tolerance grows with the radius because the points are stored as floats. At 359
        // degrees the unit chord gives a radius of 0.5 / sin 179.5 = 57.3, so about 6e-4 is
        // allowed.
        EXPECT_NEAR(s->LengthTo(s->x1, s->y1), std::fabs(degrees) * kPi / 180.0 * s->radius, 1e-5 * s->radius);
    }
    CContour contour;
    CContourSegment* s = contour.AddPart()->AddLineOrArc(0, 0, kNothing, 1, 0, kNothing, 1.5 * kPi);
    EXPECT_NEAR(s->GetLength(), 1.5 * kPi * s->radius, 1e-6);
}

TEST(ContourModel, ClosingWithinTwiceTheToleranceMovesTheEnd)
{
    struct Case {
        const char* name;
        float endX;
        bool startsAtVertex;
        bool closed;
    };
    // With a tolerance of 0.01 the limit is 0.02, so a gap of 0.015 closes and 0.025 does not. A
    // start tied to a vertex keeps the part open even at 0.015.
    const Case cases[] = {
        {"within twice the tolerance", 0.015f, false, true},
        {"beyond it", 0.025f, false, false},
        {"a part that starts at a vertex stays open", 0.015f, true, false},
    };
    int vertex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContour contour;
        contour.SetPickTolerance(0.01);
        CContourPart* p = contour.AddPart();
        p->AddLineOrArc(0, 0, c.startsAtVertex ? VertexRef(&vertex) : kNothing, 1, 0, kNothing, 0);
        p->AddLineOrArc(1, 0, kNothing, 1, 1, kNothing, 0);
        CContourSegment* last = p->AddLineOrArc(1, 1, kNothing, c.endX, 0, kNothing, 0);
        // A gap within tolerance is closed in this call, so the closed flag, the moved end and the
        // area are checked only after it.
        contour.Recalculate();
        EXPECT_EQ(p->IsClosed(), c.closed);
        EXPECT_EQ(contour.m_nFlags & CContour::SomeClosed, c.closed ? CContour::SomeClosed : 0);
        if (c.closed) {
            // The end is moved exactly onto the start, leaving the triangle (0, 0), (1, 0), (1, 1)
            // of area 0.5. An open part keeps its end and has area 0.
            EXPECT_EQ(last->x1, 0.0f);
            EXPECT_NEAR(p->m_dArea, 0.5, 1e-6);
        } else {
            EXPECT_EQ(last->x1, c.endX);
            EXPECT_EQ(p->m_dArea, 0.0);
        }
    }
}

// A unit square's lower half closed by a half-circle arc underneath, in
// both senses: area 1 + pi/8 counter-clockwise, its negative reversed.
TEST(ContourModel, AreaWithArcsIsSignedAndReverseNegatesIt)
{
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        CContour contour;
        CContourPart* p = contour.AddPart();
        if (!clockwise) {
            p->AddLineOrArc(0, 0, kNothing, 1, 0, kNothing, kPi);  // counter-clockwise: bulges to the right, below
            p->AddLineOrArc(1, 0, kNothing, 1, 1, kNothing, 0);
            p->AddLineOrArc(1, 1, kNothing, 0, 1, kNothing, 0);
            p->AddLineOrArc(0, 1, kNothing, 0, 0, kNothing, 0);
        } else {
            p->AddLineOrArc(0, 0, kNothing, 0, 1, kNothing, 0);
            p->AddLineOrArc(0, 1, kNothing, 1, 1, kNothing, 0);
            p->AddLineOrArc(1, 1, kNothing, 1, 0, kNothing, 0);
            p->AddLineOrArc(1, 0, kNothing, 0, 0, kNothing, -kPi);  // clockwise: bulges to the left, below
        }
        EXPECT_TRUE(p->IsClosed());  // closed at once: the end equals the first start exactly
        contour.Recalculate();
        // The half circle on the unit chord has radius 0.5, so it adds pi * 0.25 / 2 = pi / 8 to
        // the square and pi / 2 to the length.
        const double area = 1.0 + kPi / 8.0;
        EXPECT_NEAR(p->m_dArea, clockwise ? -area : area, 1e-6);
        EXPECT_NEAR(contour.m_dLength, 3.0 + kPi / 2.0, 1e-6);
        const double length = p->m_dLength;
        p->Reverse();
        // Checked before Recalculate, so Reverse itself has to negate the stored area. The second
        // check recomputes it from the reversed segments, which fails if an arc kept its old sense
        // and bulged to the other side.
        EXPECT_NEAR(p->m_dArea, clockwise ? area : -area, 1e-6);
        contour.Recalculate();
        EXPECT_NEAR(p->m_dArea, clockwise ? area : -area, 1e-6);
        EXPECT_NEAR(p->m_dLength, length, 1e-6);
        // Reversing keeps the chain joined.
        for (const CContourSegment* s = p->m_pFirst; s->m_pNext; s = s->m_pNext)
            EXPECT_EQ(s->End().x, s->m_pNext->Start().x);
    }
}

// Random closed polygons: the shoelace area is the area, and reversing twice restores every point.
TEST(ContourModel, RandomPolygonsReverseTwiceIsIdentity)
{
    // The fixed seed makes each run use the same polygons.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> r(0.5f, 2.0f);
    for (int trial = 0; trial < 50; ++trial) {
        CContour contour;
        CContourPart* p = contour.AddPart();
        // Gives 3 to 8 corners. Neighbouring corners are at most 120 degrees apart around the
        // origin, so every shoelace term is positive, whatever the radii.
        const int n = 3 + trial % 6;
        std::vector<CPointF> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / n;
            const float rr = r(rng);
            pts.push_back({static_cast<float>(rr * std::cos(a)), static_cast<float>(rr * std::sin(a))});
        }
        double shoelace = 0;
        for (int i = 0; i < n; ++i) {
            // The modulo brings the last segment back to pts[0] exactly, so the polygon closes
            // without relying on the pick tolerance.
            const CPointF a = pts[i], b = pts[(i + 1) % n];
            p->AddLineOrArc(a.x, a.y, kNothing, b.x, b.y, kNothing, 0);
            // Uses the stored float coordinates widened to double, which is why the areas can
            // agree to 1e-9.
            shoelace += 0.5 * (double(a.x) * b.y - double(b.x) * a.y);
        }
        contour.Recalculate();
        ASSERT_TRUE(p->IsClosed());
        EXPECT_NEAR(p->m_dArea, shoelace, 1e-9);
        EXPECT_GT(p->m_dArea, 0.0);
        p->Reverse();
        p->Reverse();
        int i = 0;
        for (const CContourSegment* s = p->m_pFirst; s; s = s->m_pNext, ++i) {
            // Exact equality: reversing must swap the end points, not recompute them.
            EXPECT_EQ(s->x0, pts[i].x);
            EXPECT_EQ(s->y0, pts[i].y);
        }
        // Distances along the part grow from 0 to its length.
        EXPECT_EQ(p->GetDistance(p->m_pFirst, pts[0].x, pts[0].y), 0.0);
        const CContourSegment* last = p->GetLastSegment();
        EXPECT_NEAR(p->GetDistance(last, last->x1, last->y1), p->m_dLength, 1e-9);
    }
}

TEST(ContourModel, NormalsAtJoints)
{
    CContour contour;
    CContourPart* p = contour.AddPart();
    CContourSegment* a = p->AddLineOrArc(0, 0, kNothing, 1, 0, kNothing, 0);
    CContourSegment* b = p->AddLineOrArc(1, 0, kNothing, 2, 0, kNothing, 0);   // straight joint
    CContourSegment* c = p->AddLineOrArc(2, 0, kNothing, 2, 1, kNothing, 0);   // right angle
    struct Case {
        const char* name;
        const CContourSegment* s;
        float x, y, nx, ny;
    };
    // For travel along (1, 0) the right-hand normal is (0, -1). At the right angle the two normals
    // are not averaged, so the same point gives (0, -1) from b and (1, 0) from c; the caller's
    // segment decides.
    const Case cases[] = {
        {"inside a line: to the right of travel", a, 0.5f, 0.0f, 0.0f, -1.0f},
        {"a straight joint: the common normal", a, 1.0f, 0.0f, 0.0f, -1.0f},
        {"the same joint from the other side", b, 1.0f, 0.0f, 0.0f, -1.0f},
        {"a right-angle corner: the segment's own", b, 2.0f, 0.0f, 0.0f, -1.0f},
        {"the corner from the next segment", c, 2.0f, 0.0f, 1.0f, 0.0f},
        {"the open start: its own", a, 0.0f, 0.0f, 0.0f, -1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const CPointF n = k.s->GetNormalAt(k.x, k.y);
        EXPECT_NEAR(n.x, k.nx, 1e-6);
        EXPECT_NEAR(n.y, k.ny, 1e-6);
    }
    // A shallow joint (30 degrees) gives the mean of both normals.
    CContour bent;
    CContourPart* q = bent.AddPart();
    CContourSegment* first = q->AddLineOrArc(0, 0, kNothing, 1, 0, kNothing, 0);
    q->AddLineOrArc(1, 0, kNothing, 1 + static_cast<float>(std::cos(kPi / 6)), 0.5f, kNothing, 0);
    const CPointF n = first->GetNormalAt(1, 0);
    // The normals point at -90 and -60 degrees, so their mean is -75, which is -pi / 2 + pi / 12.
    EXPECT_NEAR(std::atan2(n.y, n.x), -kPi / 2 + kPi / 12, 1e-6);
    // On an arc: radial, outward for counter-clockwise.
    CContour arc;
    CContourSegment* s = arc.AddPart()->AddLineOrArc(1, 0, kNothing, -1, 0, kNothing, kPi);
    // At (0, 1) this arc travels along (-1, 0), and the right of that is (0, 1): the same rule as
    // for lines.
    const CPointF m = s->GetNormalAt(0, 1);
    EXPECT_NEAR(m.x, 0.0, 1e-6);
    EXPECT_NEAR(m.y, 1.0, 1e-6);
}

TEST(ContourModel, CloseStatesAndDeleteLast)
{
    CContour contour;
    // States seen in this test: 1 for an empty contour, 2 for one open part ending at a vertex, 3
    // for one ending at a free point, 0 for two open parts.
    EXPECT_EQ(contour.GetCloseState(), 1);
    int vertex = 0;
    CContourPart* p = contour.AddPart();
    p->AddLineOrArc(0, 0, kNothing, 1, 0, VertexRef(&vertex), 0);
    contour.Recalculate();
    EXPECT_EQ(contour.GetCloseState(), 2);
    p->AddLineOrArc(1, 0, VertexRef(&vertex), 1, 1, kNothing, 0);
    contour.Recalculate();
    EXPECT_EQ(contour.GetCloseState(), 3);
    CContourPart* q = contour.AddPart();
    q->AddLineOrArc(5, 5, kNothing, 6, 6, kNothing, 0);
    contour.Recalculate();
    EXPECT_EQ(contour.GetCloseState(), 0);  // two open parts
    // Delete Last: one segment at a time; the part goes when empty.
    EXPECT_EQ(contour.RemovePart(q), nullptr);
    EXPECT_EQ(contour.m_nParts, 1);
    // A null argument means the last part. The part is returned while it still has segments, and
    // null once its last segment has taken it out.
    EXPECT_EQ(contour.RemovePart(nullptr), p);
    EXPECT_EQ(p->SegmentCount(), 1);
    // Null is also the answer for an unknown part, so the segment count below shows that nothing
    // was removed. Since q has already gone, it may only be compared with the contour's parts, not
    // read.
    EXPECT_EQ(contour.RemovePart(q), nullptr);  // no longer in the contour: nothing changes
    EXPECT_EQ(p->SegmentCount(), 1);
    EXPECT_EQ(contour.RemovePart(nullptr), nullptr);
    EXPECT_EQ(contour.m_nParts, 0);
    EXPECT_EQ(contour.GetCloseState(), 1);
    // The totals are back to zero without a call to Recalculate.
    EXPECT_EQ(contour.m_dLength, 0.0);
}

TEST(ContourModel, ScaleAndCopyKeepTheGeometry)
{
    CContour contour;
    CContourPart* p = contour.AddPart();
    // A quarter arc of radius sqrt 2 over a chord of 2, closed by the chord: length 2.221 + 2,
    // area pi / 2 - 1 = 0.571.
    p->AddLineOrArc(0, 0, kNothing, 2, 0, kNothing, kPi / 2);
    p->AddLineOrArc(2, 0, kNothing, 0, 0, kNothing, 0);
    contour.Recalculate();
    const double length = contour.m_dLength, area = contour.m_dArea;
    contour.Scale(10.0);
    // Scale multiplies the stored totals itself, by 10 and by 10 squared, so they agree to 1e-9.
    // Recomputing from the float points below is less exact and gets wider tolerances.
    EXPECT_NEAR(contour.m_dLength, 10 * length, 1e-9);
    EXPECT_NEAR(contour.m_dArea, 100 * area, 1e-9);
    contour.Recalculate();  // recomputed from the scaled points: the same
    EXPECT_NEAR(contour.m_dLength, 10 * length, 1e-4);
    EXPECT_NEAR(contour.m_dArea, 100 * area, 1e-3);

    CContour copy;
    // Any non-null address will do; it is only compared, to show that CopyFrom replaces the old
    // value with null.
    copy.m_pLastPickedBlock = reinterpret_cast<CResultBlock*>(&copy);
    copy.CopyFrom(contour);
    EXPECT_EQ(copy.m_nParts, 1);
    EXPECT_EQ(copy.m_pLastPickedBlock, nullptr);
    EXPECT_EQ(copy.m_dLength, contour.m_dLength);
    const CContourSegment* s = copy.FirstPart()->m_pFirst;
    const CContourSegment* t = contour.FirstPart()->m_pFirst;
    for (; s && t; s = s->m_pNext, t = t->m_pNext) {
        EXPECT_NE(s, t);
        EXPECT_EQ(s->x1, t->x1);
        EXPECT_EQ(s->radius, t->radius);
    }
    // Both pointers must be null here, so the two chains have the same number of segments.
    EXPECT_EQ(s, t);
    // If the copy shared segments with the source, the area recomputed after this would be lost.
    contour.Clear();  // the copy owns its own segments
    copy.Recalculate();
    EXPECT_NEAR(copy.m_dArea, 100 * area, 1e-3);
}

}  // namespace
