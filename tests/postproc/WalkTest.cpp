// The contour walk: its geometry (distances, sweeps, crossings) and the walker over random meshes, along an interface in both
// modes, across a region without results, and along a picked edge.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PictureWorld.h"
#include "postproc/core/ContourWalker.h"
#include "postproc/core/Picking.h"
#include "postproc/core/WalkGeometry.h"

using namespace picturetest;

namespace {

// Checks the contour walk on results whose potential is an affine function a x + b y + c, so the
// value at a step end can be worked out by hand and compared up to float rounding. The geometry
// tests need no document; the others build a small mesh, wrap it in a results document and start a
// CContourWalker on it with Init. NextElement then moves from piece to piece of the segment, and
// NextStep moves through the steps inside a piece that has results. Walk runs this double loop,
// checks each step and returns sums which the tests compare with lengths found independently. The
// last test reads value ranges along a contour instead of steps.
constexpr double kPi = 3.141592653589793;
const CHitResult kNothing{};

// Positive degrees turn counter-clockwise from the first point to the second: (1, 0) to (0, 1)
// with 90 has its centre at the origin.
CContourSegment Arc(float x0, float y0, float x1, float y1, double degrees)
{
    // The contour lives only for this call, so the segment is returned as a copy and not by the
    // pointer that AddLineOrArc gives.
    CContour c;
    return *c.AddPart()->AddLineOrArc(x0, y0, kNothing, x1, y1, kNothing, degrees * kPi / 180.0);
}

// --- geometry --------------------------------------------------------------------

TEST(WalkGeometry, DistancesAndSweeps)
{
    const CContourSegment line = StraightSegment({0, 0}, {2, 0});
    // The foot of the perpendicular, (1, 0), lies within the line, so the plain distance to the
    // line counts.
    EXPECT_DOUBLE_EQ(DistanceToSegment(1, 1, line), 1.0);
    EXPECT_DOUBLE_EQ(DistanceToSegment(5, 4, line), 5.0);   // beyond the end: to the end point
    EXPECT_DOUBLE_EQ(DistanceToSegment(-3, 4, line), 5.0);
    const CContourSegment quarter = Arc(1, 0, 0, 1, 90);   // centre (0, 0)
    EXPECT_TRUE(IsInArcSweep(1, 0, quarter));               // its start
    EXPECT_TRUE(IsInArcSweep(0.6, 0.6, quarter));
    EXPECT_FALSE(IsInArcSweep(-0.7, -0.7, quarter));        // opposite its middle
    // A straight segment has no sweep, so the answer is false even for a point near it.
    EXPECT_FALSE(IsInArcSweep(0.5, 0.5, line));
    // The direction to (2, 2) lies within the sweep, so the distance is the one to the circle:
    // 2.828 - 1 = 1.828.
    EXPECT_NEAR(DistanceToSegment(2, 2, quarter), 2 * std::sqrt(2.0) - 1, 1e-6);
    // Straight down is outside the sweep, so the nearer end counts: (1, 0) at 1.414, not (0, 1) at
    // 2.
    EXPECT_NEAR(DistanceToSegment(0, -1, quarter), std::sqrt(2.0), 1e-6);
}

// Ends that both segments share are not counted as crossings. The line from (1, 0) to (-1, 2)
// meets the circle at (1, 0) and (0, 1), and only the second is reported.
TEST(WalkGeometry, CrossingsOfLinesAndArcs)
{
    CPointD p[2];
    struct Case {
        const char* name;
        CContourSegment a, b;
        int count;
        // In the row with two crossings the first is the one at x = -0.866, nearest the start of
        // the line, although the arc runs from (1, 0) and meets the other one first. Rows with a
        // count of 0 leave these unused.
        double x, y;   // the first crossing
    };
    const double tol = 1e-6;
    const Case cases[] = {
        {"two lines crossing", StraightSegment({0, 0}, {2, 2}), StraightSegment({0, 2}, {2, 0}), 1, 1, 1},
        {"lines sharing an end exactly", StraightSegment({0, 0}, {2, 2}), StraightSegment({0, 0}, {2, 0}), 0, 0, 0},
        {"lines apart", StraightSegment({0, 0}, {1, 0}), StraightSegment({0, 1}, {1, 2}), 0, 0, 0},
        {"a line through a half circle twice", Arc(1, 0, -1, 0, 180), StraightSegment({-2, 0.5f}, {2, 0.5f}), 2,
         -std::sqrt(0.75), 0.5},
        {"a tangent line: one crossing", Arc(1, 0, -1, 0, 180), StraightSegment({-2, 1}, {2, 1}), 1, 0, 1},
        {"a line passing outside", Arc(1, 0, -1, 0, 180), StraightSegment({-2, 1.01f}, {2, 1.01f}), 0, 0, 0},
        {"a line sharing one arc end", Arc(1, 0, -1, 0, 180), StraightSegment({1, 0}, {-1, 2}), 1, 0, 1},
        {"a line sharing both arc ends", Arc(1, 0, -1, 0, 180), StraightSegment({1, 0}, {-1, 0}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = SegmentPieceIntersections(c.a, c.b, tol, p);
        // A wrong count ends the test here, before p[0] is read as a crossing that may not have
        // been written.
        ASSERT_EQ(n, c.count);
        if (n > 0) {
            EXPECT_NEAR(p[0].x, c.x, 1e-6);
            EXPECT_NEAR(p[0].y, c.y, 1e-6);
        }
    }
}

// --- the walker over random meshes ----------------------------------------------

// The unit square meshed n by n with its interior nodes moved at random by
// up to a fifth of a cell (the triangles keep their orientation).
TestModel RandomSquare(std::mt19937& rng, int n)
{
    TestModel m = Square(n);
    std::uniform_real_distribution<float> jitter(-0.2f / n, 0.2f / n);
    // Only interior nodes move. The outline stays the exact unit square, which ClippedLength
    // relies on.
    for (CPointF& p : m.blocks[0].interior) {
        p.x += jitter(rng);
        p.y += jitter(rng);
    }
    return m;
}

// The length of the line (a, b) inside the unit square.
double ClippedLength(CPointD a, CPointD b)
{
    // The part of the line inside is kept as a parameter range t0..t1, cut down by x and then by
    // y. From (-0.5, 0.5) to (0.5, 0.5), x allows 0.5..1.5, leaving 0.5..1 and a length of 0.5.
    double t0 = 0, t1 = 1;
    const double d[2] = {b.x - a.x, b.y - a.y}, s[2] = {a.x, a.y};
    for (int k = 0; k < 2; ++k) {
        // A line parallel to this pair of sides would divide by zero below. It is either outside
        // for its whole length or not limited by them.
        if (d[k] == 0) {
            if (s[k] < 0 || s[k] > 1)
                return 0;
            continue;
        }
        double u0 = (0 - s[k]) / d[k], u1 = (1 - s[k]) / d[k];
        // A line running towards smaller coordinates reaches the far side first, so the two
        // parameters are put in ascending order.
        if (u0 > u1)
            std::swap(u0, u1);
        t0 = std::max(t0, u0);
        t1 = std::min(t1, u1);
    }
    // An empty range means that the line misses the square, or touches it at a single point.
    return t1 > t0 ? (t1 - t0) * std::hypot(d[0], d[1]) : 0.0;
}

// activeLength comes from the piece bounds and stepLength from the steps themselves, so a gap or
// an overlap between steps shows as a difference between the two.
struct WalkSummary {
    double activeLength = 0;   // of the pieces with results
    double stepLength = 0;
    int steps = 0, nodeHits = 0;
};

// Walks the segment checking the invariants of every step; the field is a x + b y + c.
WalkSummary Walk(ShowDoc& doc, const CContourSegment& s, double a, double b, double c, int mode = 3)
{
    WalkSummary sum;
    CContourWalker w;
    w.Init(doc, s, mode);
    int pieces = 0;
    double lastPieceEnd = 0;
    while (w.NextElement()) {
        EXPECT_LT(++pieces, 1000) << "the walk must end";
        // EXPECT_LT reports but does not stop, so the break is what turns an endless walk into a
        // failed test instead of a hang.
        if (pieces >= 1000)
            break;
        // lastPieceEnd starts at 0, so this also requires the first piece to begin at the start of
        // the segment. Pieces without results take part too, as it is updated before they are
        // passed over.
        EXPECT_NEAR(w.PieceStart(), lastPieceEnd, 1e-9);  // pieces join
        lastPieceEnd = w.PieceEnd();
        if (!w.HasResults())
            continue;
        sum.activeLength += w.PieceEnd() - w.PieceStart();
        CWalkLocation previous;
        bool first = true;
        int steps = 0;
        while (w.NextStep()) {
            EXPECT_LT(++steps, 10000) << "the steps must end";
            if (steps >= 10000)
                break;
            const CWalkLocation& from = w.StepStart();
            const CWalkLocation& to = w.StepEnd();
            if (first) {
                EXPECT_NEAR(from.length, w.PieceStart(), 1e-9);
            } else {
                // Compared without a tolerance: a step must start at the very point where the one
                // before it ended.
                EXPECT_EQ(from.point.x, previous.point.x);  // steps join
                EXPECT_EQ(from.point.y, previous.point.y);
            }
            // A step no longer than the tolerance must not be handed out, not even where the
            // segment passes close to a node.
            EXPECT_GT(to.length, from.length + w.Tolerance());
            sum.stepLength += to.length - from.length;
            ++sum.steps;
            CResultNode n0, n1;
            w.GetStepPoints(n0, n1);
            for (const CResultNode* n : {&n0, &n1}) {
                // Affine: exact up to float storage.
                EXPECT_NEAR(n->f[0], a * n->x + b * n->y + c, 1e-5);
                // The meshes store minus the gradient in f[1] and f[2], which is the same
                // everywhere for an affine field.
                EXPECT_FLOAT_EQ(n->f[1], static_cast<float>(-a));
                EXPECT_FLOAT_EQ(n->f[2], static_cast<float>(-b));
            }
            if (to.kind == CWalkLocation::AtNode) {
                ++sum.nodeHits;
                // Exact equality again: at a node the record is taken over as it is, not
                // interpolated from a triangle.
                EXPECT_EQ(n1.x, to.node->x);   // the node's own record
                EXPECT_EQ(n1.y, to.node->y);
                EXPECT_EQ(n1.f[0], to.node->f[0]);
            }
            previous = to;
            first = false;
        }
        // Without a step, previous was never set and has no length to compare.
        if (!first) {
            EXPECT_NEAR(previous.length, w.PieceEnd(), 1e-6);  // the steps fill the piece
        }
    }
    return sum;
}

// The lines have an independent reference in ClippedLength. It handles straight lines only, so for
// arcs just the sums of steps and pieces are compared.
TEST(ContourWalker, RandomMeshesLinesAndArcs)
{
    // The fixed seed makes a failing mesh and trial come up again on the next run.
    std::mt19937 rng(1234);
    // The range reaches 0.3 beyond the square on each side, so lines also start or end outside it,
    // or miss it altogether.
    std::uniform_real_distribution<float> coord(-0.3f, 1.3f);
    std::uniform_real_distribution<double> angle(-300.0, 300.0);
    for (int mesh = 0; mesh < 8; ++mesh) {
        // Grid sizes run 2, 3, 4, 5, 6 and then 2, 3, 4 again.
        const int n = 2 + mesh % 5;
        const double a = 2.0 + mesh, b = -3.0, c = 0.5;
        Results r(ProblemElectrostatics, RandomSquare(rng, n), [&](float x, float y) {
            return std::vector<float>{static_cast<float>(a * x + b * y + c), static_cast<float>(-a), static_cast<float>(-b)};
        });
        ShowDoc& doc = *r.doc;
        for (int trial = 0; trial < 25; ++trial) {
            SCOPED_TRACE(testing::Message() << "mesh " << mesh << " trial " << trial);
            const CPointF p0(coord(rng), coord(rng)), p1(coord(rng), coord(rng));
            const CContourSegment line = StraightSegment(p0, p1);
            const WalkSummary w = Walk(doc, line, a, b, c);
            EXPECT_NEAR(w.stepLength, w.activeLength, 1e-6);
            EXPECT_NEAR(w.activeLength, ClippedLength(p0, p1), 1e-5);
            double deg = angle(rng);
            // Small angles make huge radii: 1 degree over a chord of 1 gives a radius of about 57.
            // Such nearly straight arcs are replaced by 45 degrees.
            if (std::fabs(deg) < 5)
                deg = 45;
            const CContourSegment arc = Arc(p0.x, p0.y, p1.x, p1.y, deg);
            const WalkSummary wa = Walk(doc, arc, a, b, c);
            EXPECT_NEAR(wa.stepLength, wa.activeLength, 1e-6);
        }
    }
}

TEST(ContourWalker, LineThroughNodesTakesTheirRecords)
{
    // The diagonal of a 4 by 4 grid passes through the grid's nodes.
    Results r(ProblemElectrostatics, Square(4), [](float x, float y) { return std::vector<float>{x + 2 * y, -1, -2}; });
    const WalkSummary w = Walk(*r.doc, StraightSegment({0, 0}, {1, 1}), 1, 2, 0);
    // Steps end at (0.25, 0.25), (0.5, 0.5), (0.75, 0.75) and (1, 1). The corner (0, 0) only
    // starts a step, and nodeHits counts step ends.
    EXPECT_GE(w.nodeHits, 4);
    EXPECT_NEAR(w.stepLength, std::sqrt(2.0), 1e-6);
    // A segment shorter than the tolerance gives no piece.
    CContourWalker tiny;
    tiny.Init(*r.doc, StraightSegment({0.5f, 0.5f}, {0.5f, 0.5f}));
    EXPECT_FALSE(tiny.NextElement());
}

TEST(ContourWalker, AlongAnInterfaceTheModePicksTheBlock)
{
    struct Case {
        const char* name;
        bool rightActive;
        int mode;
        int block;
    };
    const Case cases[] = {
        {"mode 3: the other face", true, 3, 1},
        {"mode 0: the running side's block", true, 0, 0},
        {"mode 3 falls back to the own side", false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestModel m = solvertest::TwoSquares(3);
        std::vector<int> skip;
        m.blocks[1].label = m.blocks[0].label;  // one material: no second sector record on the edge
        if (!c.rightActive) {
            m.blocks[1].label = -1;
            // These are the nodes of the right block alone: 2 vertices, 2 inner nodes on each of 3
            // edges and 4 interior nodes, 12 in all. The nodes on the shared edge keep their
            // results because the left block needs them.
            skip = {2, 3};
            for (int e : {1, 2, 3})
                for (int k = 0; k < 2; ++k)
                    skip.push_back(m.EdgeNode(e, k));
            for (int i = 0; i < 4; ++i)
                skip.push_back(m.InteriorNode(1, i));
        }
        Results r(ProblemElectrostatics, m, [](float x, float y) { return std::vector<float>{x - y, -1, 1}; }, 0,
                  skip);
        CContourWalker w;
        // Up the shared edge (its side 0 runs up, with the left block on its left).
        w.Init(*r.doc, StraightSegment({1, 0.1f}, {1, 0.9f}), c.mode);
        ASSERT_TRUE(w.NextElement());
        EXPECT_EQ(w.Block(), r.doc->BlockAt(c.block));
        int steps = 0;
        while (w.NextStep())
            ++steps;
        EXPECT_GE(steps, 3);  // nodes at 1/3 and 2/3
        // The whole stretch along the interface is a single piece; it is not split at the mesh
        // nodes or repeated for the other block.
        EXPECT_FALSE(w.NextElement());
    }
}

TEST(ContourWalker, AHoleIsASkippedPieceAndSamplingResumesAtReentry)
{
    // Three unit squares in a row; the middle one has no results.
    TestModel m;
    const int n = 3;
    int v[8];
    for (int i = 0; i < 4; ++i) {
        v[i] = m.AddVertex(static_cast<float>(i), 0);
        v[4 + i] = m.AddVertex(static_cast<float>(i), 1);
    }
    int bottom[3], top[3], upright[4];
    for (int i = 0; i < 3; ++i) {
        bottom[i] = m.AddEdge(v[i], v[i + 1], n - 1);
        // The top edges run from right to left, so that bottom and top both go counter-clockwise
        // around their square.
        top[i] = m.AddEdge(v[5 + i], v[4 + i], n - 1);
    }
    for (int i = 0; i < 4; ++i)
        upright[i] = m.AddEdge(v[i], v[4 + i], n - 1);
    (void)top;
    (void)upright;
    const int left = m.AddBlock(solvertest::SideCode(bottom[0], 0), m.AddLabel("Left"));
    const int middle = m.AddBlock(solvertest::SideCode(bottom[1], 0), -1);
    const int right = m.AddBlock(solvertest::SideCode(bottom[2], 0), m.AddLabel("Right"));
    m.AddBlock(-1);
    solvertest::MeshGrid(m, left, 0, 0, 1, 1, n, n);
    solvertest::MeshGrid(m, middle, 1, 0, 2, 1, n, n);
    solvertest::MeshGrid(m, right, 2, 0, 3, 1, n, n);
    // Only the nodes that belong to the middle square alone are listed. Those on the uprights are
    // shared with a neighbour that has results.
    std::vector<int> skip;
    for (int k = 0; k < n - 1; ++k)
        skip.insert(skip.end(), {m.EdgeNode(bottom[1], k), m.EdgeNode(top[1], k)});
    for (int i = 0; i < (n - 1) * (n - 1); ++i)
        skip.push_back(m.InteriorNode(middle, i));
    Results r(ProblemElectrostatics, m, [](float x, float y) { return std::vector<float>{3 * x + y, -3, -1}; }, 0,
              skip);
    // The length runs from 0 to 2, with the borders x = 1 and x = 2 at lengths 0.5 and 1.5.
    const CContourSegment line = StraightSegment({0.5f, 0.4f}, {2.5f, 0.4f});
    CContourWalker w;
    w.Init(*r.doc, line);
    std::vector<std::pair<double, bool>> pieces;
    double resumeX = -1;
    while (w.NextElement()) {
        pieces.push_back({w.PieceEnd(), w.HasResults()});
        // NextStep stands before the size test, so the first piece also takes one step and is then
        // left unfinished. NextElement must still go on to the next piece from there.
        if (w.HasResults() && w.NextStep() && pieces.size() == 3)
            resumeX = w.StepStart().point.x;
    }
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(pieces[0].second);
    EXPECT_FALSE(pieces[1].second);
    EXPECT_TRUE(pieces[2].second);
    EXPECT_NEAR(pieces[0].first, 0.5, 1e-6);
    EXPECT_NEAR(pieces[1].first, 1.5, 1e-6);
    // Sampling starts again on the border itself, not at the first mesh line beyond it.
    EXPECT_FLOAT_EQ(static_cast<float>(resumeX), 2.0f);
    const WalkSummary sum = Walk(*r.doc, line, 3, 1, 0);
    // Half a unit in the left square and half in the right; the middle adds nothing.
    EXPECT_NEAR(sum.stepLength, 1.0, 1e-6);
}

// A walk started inside another (as a redraw during an Esc poll would) does
// not disturb it: the same steps with or without the inner walk.
TEST(ContourWalker, NestedWalksDoNotDisturbEachOther)
{
    Results r(ProblemElectrostatics, Square(5), [](float x, float) { return std::vector<float>{x, -1, 0}; });
    const CContourSegment outer = StraightSegment({0.1f, 0.13f}, {0.93f, 0.71f});
    const CContourSegment inner = Arc(0.9f, 0.1f, 0.1f, 0.9f, 120);
    // Records the length at each step end, with a complete inner walk run after each outer step if
    // nest is set.
    const auto lengths = [&](bool nest) {
        std::vector<double> out;
        CContourWalker w;
        w.Init(*r.doc, outer);
        while (w.NextElement())
            while (w.NextStep()) {
                out.push_back(w.StepEnd().length);
                if (nest) {
                    CContourWalker other;
                    // The inner walk uses another mode and ten times the tolerance, so settings
                    // leaking from one walker into the other would change the outer steps.
                    other.Init(*r.doc, inner, 0, 10 * r.doc->Tolerance());
                    while (other.NextElement())
                        while (other.NextStep()) {
                        }
                    // The inner walk loaded the same block's records: nothing of ours changed.
                }
            }
        return out;
    };
    // The doubles are compared exactly; even a difference in rounding would mean that the walks
    // share state.
    EXPECT_EQ(lengths(false), lengths(true));
}

// A picked edge: one piece, a step per interval between the edge's mesh
// nodes, the nodes' own records at the step ends.
TEST(ContourWalker, APickedEdgeStepsFromNodeToNode)
{
    Results r(ProblemElectrostatics, Square(4), [](float x, float y) { return std::vector<float>{5 * x + y, -5, -1}; });
    ShowDoc& doc = *r.doc;
    CContour contour;
    contour.SetEdgeCount(doc.EdgeCount());
    // Side 0 runs from x = 0 to 1 and side 1 runs back.
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        contour.Clear();
        CContourPart* p = contour.AddPart();
        CContourSegment* s = p->AddSegment();
        s->SetFromEdgeSide(&doc.EdgeAt(0)->side[side]);   // the bottom edge, 3 inner nodes
        CContourWalker w;
        w.Init(doc, *s);
        ASSERT_TRUE(w.NextElement());
        // Holds for both sides: the side that faces out of the square still takes its results from
        // the block within.
        EXPECT_EQ(w.Block(), doc.BlockAt(0));
        int steps = 0;
        float lastX = side == 0 ? 0.0f : 1.0f;
        while (w.NextStep()) {
            ++steps;
            CResultNode a, b;
            w.GetStepPoints(a, b);
            // Each step starts at exactly the x where the last one ended, beginning with the end
            // vertex of the edge.
            EXPECT_EQ(a.x, lastX);
            EXPECT_NEAR(b.x - a.x, side == 0 ? 0.25 : -0.25, 1e-6);
            EXPECT_EQ(a.y, 0.0f);
            for (const CResultNode* n : {&a, &b}) {
                EXPECT_NEAR(n->f[0], 5 * n->x, 1e-5);
                EXPECT_FLOAT_EQ(n->f[1], -5.0f);
            }
            lastX = b.x;
        }
        EXPECT_EQ(steps, 4);
        EXPECT_FALSE(w.NextElement());
    }
}

// Ranges along a one-part contour: the potential's extremes are at the
// line's ends (affine field), x and y span the line, the normal is constant.
TEST(ContourRanges, AlongOnePartOnly)
{
    Results r(ProblemElectrostatics, Square(4), [](float x, float y) { return std::vector<float>{2 * x - 5 * y + 1, -2, 5}; });
    ShowDoc& doc = *r.doc;
    const int slots = doc.Family().ContourSlotCount();
    ASSERT_EQ(slots, 23);
    CContour contour;
    contour.AddPart()->AddLineOrArc(0.1f, 0.2f, kNothing, 0.9f, 0.6f, kNothing, 0);
    contour.Recalculate();
    // Each slot holds its minimum at 2 * slot and its maximum at 2 * slot + 1. The 7 is a filler
    // that the computed ranges must replace.
    std::vector<float> ranges(2 * static_cast<std::size_t>(slots), 7.0f);
    doc.ComputeQuantityRanges(contour, ranges.data());
    const auto v = [](double x, double y) { return 2 * x - 5 * y + 1; };
    // The potential is 0.2 at the start and -0.2 at the end, so the minimum belongs to the end of
    // the line.
    EXPECT_NEAR(ranges[0], std::min(v(0.1, 0.2), v(0.9, 0.6)), 1e-5);
    EXPECT_NEAR(ranges[1], std::max(v(0.1, 0.2), v(0.9, 0.6)), 1e-5);
    EXPECT_FLOAT_EQ(ranges[2 * 18], 0.1f);
    EXPECT_FLOAT_EQ(ranges[2 * 18 + 1], 0.9f);
    EXPECT_FLOAT_EQ(ranges[2 * 19], 0.2f);
    EXPECT_FLOAT_EQ(ranges[2 * 19 + 1], 0.6f);
    EXPECT_EQ(ranges[2 * 20], 0.0f);
    // The unit normal points to the right of the running direction (0.8, 0.4), so its x part is
    // 0.4 / 0.894 = 0.447.
    const double nx = 0.4 / std::hypot(0.8, 0.4);
    EXPECT_NEAR(ranges[2 * 21], nx, 1e-6);
    EXPECT_NEAR(ranges[2 * 21 + 1], nx, 1e-6);
    // Every slot was reached.
    for (int i = 0; i < slots; ++i)
        EXPECT_LE(ranges[2 * i], ranges[2 * i + 1]) << i;

    // Two parts: untouched.
    contour.AddPart()->AddLineOrArc(0.1f, 0.1f, kNothing, 0.2f, 0.2f, kNothing, 0);
    contour.Recalculate();
    std::vector<float> untouched(ranges.size(), 7.0f);
    doc.ComputeQuantityRanges(contour, untouched.data());
    // The buffer must come back exactly as filled; the caller's values are not reset to an unset
    // range.
    EXPECT_EQ(untouched, std::vector<float>(ranges.size(), 7.0f));
}

}  // namespace
