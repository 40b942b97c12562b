// Random drawing and deleting: after every step the model must be a
// consistent planar subdivision, and the region that BlockAtPoint names for a
// point must be the one a plain winding count finds.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "tests/model/ModelTestSupport.h"

using namespace modeltest;

namespace {

// Draws and deletes at random on a Drawing, with the seed fixing the course, and checks the model
// as it goes. Step picks one operation by weight, applies it to doc and answers a text for the
// failure trace. CheckRegions compares BlockAtPoint with a count built on ReferenceWinding and
// answers an empty string when they agree. Both draw from the same generator, so another sample
// count or one extra draw changes every later step of a seed. The parameterised test runs 120
// steps, then takes the model apart down to its outer block.
class RandomModel : public Drawing {
public:
    explicit RandomModel(unsigned seed, bool onGrid) : m_rng(seed), m_onGrid(onGrid) {}

    // One random operation; answers what it did.
    std::string Step()
    {
        std::ostringstream what;
        // The bounds are cumulative weights out of 100: 35 lines, 22 arcs, 8 joins, 28 edge
        // deletions, 4 vertex deletions, 3 lone vertices. Drawing outweighs deleting, so the model
        // tends to grow.
        const int op = Uniform(0, 99);
        if (op < 35) {
            // The draws stand in one declaration because its initialisers run from left to right.
            // As arguments of Line they would have no fixed order, and a seed could give another
            // model under another compiler.
            const float x0 = Coord(), y0 = Coord(), x1 = Near(x0), y1 = Near(y0);
            what << "line " << x0 << " " << y0 << " " << x1 << " " << y1;
            Line(x0, y0, x1, y1);
        } else if (op < 57) {
            const float x0 = Coord(), y0 = Coord(), x1 = Near(x0), y1 = Near(y0);
            // Angles of a few common arcs and some arbitrary ones, either way.
            static const double angles[] = {kPi / 2, kPi, kPi / 3, 1.5 * kPi, 0.7, 2.5};
            // The bound 5 is the last index of angles and has to change with the table.
            double angle = angles[Uniform(0, 5)];
            if (Uniform(0, 1))
                angle = -angle;
            what << "arc " << x0 << " " << y0 << " " << x1 << " " << y1 << " " << angle;
            Arc(x0, y0, x1, y1, angle);
        } else if (op < 65) {
            auto vs = Vertices();
            if (vs.size() >= 2) {
                // The two draws are independent, so a and b can be the same vertex or already
                // joined; the checks after the step cover those cases as well.
                CModelVertex* a = vs[Uniform(0, int(vs.size()) - 1)];
                CModelVertex* b = vs[Uniform(0, int(vs.size()) - 1)];
                what << "join " << a->x << " " << a->y << " " << b->x << " " << b->y;
                doc.AddEdge(a, b, Uniform(0, 2) == 0 ? kPi / 2 : 0.0, kTol);
            }
        } else if (op < 93) {
            auto es = Edges();
            if (!es.empty()) {
                CModelEdge* e = es[Uniform(0, int(es.size()) - 1)];
                what << "delete edge " << StartVertex(e)->x << " " << StartVertex(e)->y << " "
                     << EndVertex(e)->x << " " << EndVertex(e)->y;
                doc.DeleteEdge(e);
            }
        } else if (op < 97) {
            // Takes the first vertex flagged VF_POINT in pool order. Without one nothing is
            // deleted and the step answers an empty text.
            for (CModelVertex* v : Vertices()) {
                if (v->nFlags & VF_POINT) {
                    what << "delete vertex " << v->x << " " << v->y;
                    doc.DeleteIsolatedVertex(v);
                    break;
                }
            }
        } else {
            const float x = Coord(), y = Coord();
            what << "vertex " << x << " " << y;
            V(x, y);
        }
        return what.str();
    }

    // Compares BlockAtPoint with the winding-count answer at random points
    // that keep clear of every edge.
    std::string CheckRegions(int samples)
    {
        std::ostringstream out;
        auto edges = Edges();
        auto regions = Regions();
        for (int i = 0; i < samples; ++i) {
            // Both coordinates are drawn before the clearance test, so a skipped sample uses up as
            // many random numbers as a checked one.
            const float x = static_cast<float>(Real(-1, 9));
            const float y = static_cast<float>(Real(-1, 9));
            bool clear = true;
            for (CModelEdge* e : edges)
                clear = clear && DistancePointEdge(e, CPointD(x, y), nullptr) > 2e-3;
            if (!clear)
                continue;
            const CModelBlock* expected = doc.m_pOuterBlock;
            int found = 0;
            for (CModelBlock* r : regions) {
                if (ReferenceWinding(r, x, y) == 0)
                    continue;
                // The contours on the owner's pNext chain are cut out of it. With a 4 x 4 square
                // round a 2 x 2 one, the centre is inside the large contour but also inside its
                // hole, so only the inner region counts. Comparing with 0 accepts contours of
                // either direction.
                bool inIsland = false;
                for (CModelBlock* h = r->pNext; h && !inIsland; h = h->pNext)
                    inIsland = ReferenceWinding(h, x, y) != 0;
                if (!inIsland) {
                    expected = r;
                    ++found;
                }
            }
            // With two hits, expected is merely the last region found, so the overlap is reported
            // instead of comparing BlockAtPoint with it.
            if (found > 1)
                out << "point (" << x << ", " << y << ") lies in " << found << " regions\n";
            else if (doc.BlockAtPoint(x, y) != expected)
                out << "BlockAtPoint (" << x << ", " << y << ") names the wrong region\n";
        }
        return out.str();
    }

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_rng); }
    // On a grid of quarter units (collinear edges, shared ends, exact
    // crossings) or anywhere.
    float Coord() { return m_onGrid ? 0.5f * Uniform(0, 16) : static_cast<float>(Real(0, 8)); }
    // A coordinate up to 3 units from c: short edges keep the model small.
    float Near(float c)
    {
        // The offset is up to 3 either way and is not clamped: ends range from -3 to 11, and an
        // offset of 0 in both directions gives coinciding ends.
        return m_onGrid ? c + 0.5f * Uniform(-6, 6) : static_cast<float>(c + Real(-3, 3));
    }

    std::mt19937 m_rng;
    bool m_onGrid;
};

struct RandomCase {
    unsigned seed;
    bool onGrid;
};

class RandomModelTest : public testing::TestWithParam<RandomCase> {};

TEST_P(RandomModelTest, InvariantsHoldAfterEveryInsertionAndDeletion)
{
    const RandomCase c = GetParam();
    RandomModel m(c.seed, c.onGrid);
    const int steps = 120;
    for (int step = 0; step < steps; ++step) {
        const std::string what = m.Step();
        // The trace lives until the end of the loop body, so a failure in CheckRegions names the
        // step too.
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        ASSERT_EQ(CheckModelInvariants(m.doc), "");
        ASSERT_EQ(CheckModelGeometry(m.doc), "");
        if (getenv("VM_TRACE_RANDOM"))
            std::fprintf(stderr, "%d: V %d E %d B %d\n", step, m.doc.m_nVertices, m.doc.m_nEdges, m.doc.m_nBlocks);
        if (step % 10 == 9) {
            ASSERT_EQ(m.CheckRegions(40), "");
        }
    }
    // Delete everything again: the model returns to its new state.
    for (int n = 0; m.doc.m_nEdges > 0 && n < 100000; ++n) {
        // back() needs a non-empty list, which the count in the loop condition stands for. The
        // limit on n ends the loop should a deletion fail to lower that count.
        m.doc.DeleteEdge(m.Edges().back());
        if (n % 16 == 0) {
            ASSERT_EQ(CheckModelInvariants(m.doc), "");
        }
    }
    // Runs only after the edges are gone, when the vertices still left have no sides. The list is
    // a snapshot, so deleting while walking it is possible.
    for (CModelVertex* v : m.Vertices())
        m.doc.DeleteIsolatedVertex(v);
    EXPECT_EQ(m.doc.m_nVertices, 0);
    EXPECT_EQ(m.doc.m_nBlocks, 1);
    EXPECT_EQ(CheckModelInvariants(m.doc), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomModelTest,
                         testing::Values(RandomCase{1, true}, RandomCase{2, true}, RandomCase{3, true},
                                         RandomCase{4, true}, RandomCase{11, false}, RandomCase{12, false},
                                         RandomCase{13, false}, RandomCase{14, false}),
                         [](const testing::TestParamInfo<RandomCase>& info) {
                             // Gives names such as grid1 and free11; the framework needs them
                             // unique and free of punctuation.
                             return std::string(info.param.onGrid ? "grid" : "free") + std::to_string(info.param.seed);
                         });

}  // namespace
