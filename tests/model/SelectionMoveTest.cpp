// Move Selection: the transformation itself, the integrity check that refuses
// moves breaking the subdivision, the exact restoration after a refusal, the
// mesh rules, and random moves on random models.
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "model/MeshBuilder.h"
#include "model/TransformParams.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "resources/ids/ModelDialogsIds.h"
#include "tests/model/ModelFileTestSupport.h"
#include "tests/model/ModelTestSupport.h"

using namespace modeltest;
using modelfiletest::SaveBytes;

namespace {

// Builds parameters in mode 1, the Move dialog, whose transformation is chosen by moveKind. The
// constructor starts from the last used settings, so fields a caller does not set here carry
// whatever LastUsed holds.
CTransformParams Params(int kind)
{
    CTransformParams p(1, 0, 0, false);
    p.moveKind = kind;
    return p;
}
CTransformParams Displacement(float dx, float dy)
{
    CTransformParams p = Params(TK_DISPLACEMENT);
    p.vector = CPointF(dx, dy);
    return p;
}
CTransformParams Rotation(float px, float py, double degrees)
{
    CTransformParams p = Params(TK_ROTATION);
    p.point = CPointF(px, py);
    p.angle = degrees;
    // Setting angle alone turns nothing: the transformation works from the stored sine and cosine,
    // so they must be refreshed after every change of the angle.
    p.UpdateSineCosine();
    return p;
}
CTransformParams Scaling(float px, float py, double factor)
{
    CTransformParams p = Params(TK_SCALING);
    p.point = CPointF(px, py);
    p.factor = factor;
    return p;
}

// Restores the program-wide settings and the editor after each test.
class TransformSettingsGuard {
public:
    TransformSettingsGuard() : m_saved(CTransformParams::LastUsed()) {}
    ~TransformSettingsGuard()
    {
        CTransformParams::LastUsed() = m_saved;
        // Installs an empty editor rather than the previous one. The lambdas installed by the
        // tests may capture their locals by reference, so none may outlive its test.
        CTransformParams::SetEditor({});
    }

private:
    // A copy taken at construction, so changes made through LastUsed() during the test do not
    // reach it.
    CTransformSettings m_saved;
};

TEST(TransformPoint, ForwardsAndBackwards)
{
    struct Case {
        const char* what;
        CTransformParams params;
        float x, y;
        float fx, fy;  // sign 1, exactly
    };
    // The results are compared without tolerance, so quarter and half turns need exact sines and
    // cosines: a cosine of 6e-17 instead of 0 at 90 degrees would already fail the second row.
    // Doubling about (1, 1) takes (3, 2) to (1 + 2 * 2, 1 + 1 * 2) = (5, 3).
    const Case cases[] = {
        {"displacement", Displacement(2, -3), 1, 1, 3, -2},
        {"quarter turn about the origin", Rotation(0, 0, 90), 1, 0, 0, 1},
        {"half turn about (1, 1)", Rotation(1, 1, 180), 2, 1, 0, 1},
        {"clockwise quarter turn", Rotation(0, 0, -90), 0, 2, 2, 0},
        {"doubling about (1, 1)", Scaling(1, 1, 2), 3, 2, 5, 3},
        {"halving about the origin", Scaling(0, 0, 0.5), 4, -2, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CPointF f = CModelDoc::TransformPoint(c.x, c.y, c.params, 1);
        EXPECT_EQ(f.x, c.fx);
        EXPECT_EQ(f.y, c.fy);
        // Sign -1 applies the inverse with the same parameters, so the forward result has to come
        // back to the starting point exactly.
        const CPointF b = CModelDoc::TransformPoint(f.x, f.y, c.params, -1);
        EXPECT_EQ(b.x, c.x);
        EXPECT_EQ(b.y, c.y);
    }
    // A rotation by 30 degrees keeps the distance to the centre.
    const CPointF r = CModelDoc::TransformPoint(4, 3, Rotation(1, -1, 30), 1);
    // Seen from the centre (1, -1), the point (4, 3) lies at the offset (3, 4), hence the distance
    // 5.
    EXPECT_NEAR(std::hypot(r.x - 1.0, r.y + 1.0), 5.0, 1e-5);
    // The direction goes from about 53 to 83 degrees, well short of the jump of atan2 at 180, so
    // the plain difference is the angle turned.
    EXPECT_NEAR(std::atan2(r.y + 1.0, r.x - 1.0) - std::atan2(4.0, 3.0), kPi / 6, 1e-6);
    // Sine and cosine both zero (no angle was ever set) turn nothing.
    CTransformParams none = Params(TK_ROTATION);
    none.angle = 45;
    const CPointF n = CModelDoc::TransformPoint(3, 4, none, 1);
    EXPECT_EQ(n.x, 3.0f);
    EXPECT_EQ(n.y, 4.0f);
}

TEST(TransformParams, EditAnswersWhetherTheDialogAskedForAChangeAndKeepsTheLastSettings)
{
    TransformSettingsGuard guard;
    // Starts from default settings, so that what earlier tests left behind cannot influence the
    // first row.
    CTransformParams::LastUsed() = CTransformSettings{};
    struct Case {
        const char* what;
        int mode;
        bool ok;
        int kind;
        float vx;
        double angle, factor;
        // What Edit must answer: 1 if the dialog was accepted and the chosen transformation
        // changes something, 0 after Cancel or for an identity (zero vector, angle 0, factor 1).
        int expected;
    };
    // The rows run in order and share LastUsed. The Cancel row enters a vector of 5 after a row
    // that stored 0, so a cancelled edit that leaked into the settings would show.
    const Case cases[] = {
        {"Move by a vector", 1, true, TK_DISPLACEMENT, 1, 0, 1, 1},
        {"Move by the zero vector", 1, true, TK_DISPLACEMENT, 0, 0, 1, 0},
        {"Move, rotation by 0", 1, true, TK_ROTATION, 0, 0, 1, 0},
        {"Move, rotation by 10", 1, true, TK_ROTATION, 0, 10, 1, 1},
        {"Move, scaling by 1", 1, true, TK_SCALING, 0, 0, 1, 0},
        {"Move, scaling by 2", 1, true, TK_SCALING, 0, 0, 2, 1},
        {"Duplicate, symmetry", 0, true, TK_SYMMETRY, 0, 0, 1, 1},
        {"Move, Cancel", 1, false, TK_DISPLACEMENT, 5, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be a copy: a reference would follow LastUsed and compare the settings with
        // themselves after Cancel.
        const CTransformSettings before = CTransformParams::LastUsed();
        CTransformParams::SetEditor([&](CTransformParams& p) {
            (p.mode == 1 ? p.moveKind : p.duplicateKind) = c.kind;
            p.vector = CPointF(c.vx, 0);
            p.angle = c.angle;
            p.factor = c.factor;
            return c.ok;
        });
        CTransformParams p(c.mode, 0, 0, false);
        EXPECT_EQ(p.Edit(), c.expected);
        const CTransformSettings& last = CTransformParams::LastUsed();
        // Accepted settings are remembered even when Edit answers 0: the zero vector row must
        // replace the 1 stored by the row before it.
        if (c.ok) {
            EXPECT_EQ(last.vector.x, c.vx);
            EXPECT_EQ(last.factor, c.factor);
            EXPECT_EQ(c.mode == 1 ? last.moveKind : last.duplicateKind, c.kind);
        } else {
            EXPECT_EQ(last.vector.x, before.vector.x);
            EXPECT_EQ(last.moveKind, before.moveKind);
        }
        // The next dialog starts from the last settings.
        CTransformParams next(1, 0, 0, false);
        EXPECT_EQ(next.vector.x, last.vector.x);
        EXPECT_EQ(next.factor, last.factor);
    }
    CTransformParams::SetEditor({});
    EXPECT_EQ(CTransformParams(1, 0, 0, false).Edit(), 0) << "no dialog, no move";
}

class MoveTest : public ModelTest {
public:
    void SetUp() override { ui = &fw::InstallScriptedUi(); }

    // The lookups go by coordinates, so after a successful move a test has to ask at the new
    // position.
    CModelBlock* RegionAt(float x, float y) { return doc.BlockAtPoint(x, y); }
    void SelectRegion(float x, float y) { doc.SetBlockSelection(RegionAt(x, y), 1); }
    void SelectVertex(float x, float y) { doc.ToggleVertexSelection(VertexAt(x, y), 1); }
    void SelectEdge(float x0, float y0, float x1, float y1) { doc.SetEdgeSelection(EdgeBetween(x0, y0, x1, y1), 1); }

    // Moves; a refused move must leave the written file byte for byte as
    // it was and the model unmodified.
    int MoveChecked(const CTransformParams& params)
    {
        // Read before the move, because moving part of a meshed block drops its mesh even if the
        // move is then refused.
        const bool meshed = HasMesh();
        // Cleared first, so that IsModified() afterwards speaks of this move alone.
        doc.SetModifiedFlag(0);
        const std::vector<std::uint8_t> before = SaveBytes(doc);
        const CRect2f extent = doc.GetExtent();
        const int moved = doc.MoveSelection(params);
        if (moved == 0) {
            EXPECT_EQ(doc.GetExtent(), extent);
            // With any meshed block in the model the file may legitimately differ after a refusal,
            // so only the extent and the consistency are checked then.
            if (!meshed) {
                EXPECT_FALSE(doc.IsModified());
                EXPECT_TRUE(SaveBytes(doc) == before) << "a refused move changed the model";
            }
        } else {
            EXPECT_TRUE(doc.IsModified());
        }
        ExpectConsistent();
        return moved;
    }
    bool HasMesh()
    {
        for (CModelBlock* b : Blocks())
            if (b->nFlags & BF_MESHED)
                return true;
        return false;
    }
    void Square(float x0, float y0, float x1, float y1) { Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }

    // Set in SetUp; the tests read the messages shown by the document from it.
    fw::ScriptedUi* ui = nullptr;
};

TEST_F(MoveTest, IntegrityTable)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the builders cannot capture anything and receive the
        // fixture as an argument.
        void (*build)(MoveTest&);
        CTransformParams params;
        int moved;
    };
    const Case cases[] = {
        {"a vertex onto another vertex of its contour",
         [](MoveTest& t) {
             // The corner (4, 4) would land on (0, 4), which is already a corner of the same
             // contour.
             t.Square(0, 0, 4, 4);
             t.SelectVertex(4, 4);
         },
         Displacement(-4, 0), 0},
        {"a vertex a little way inside its square",
         [](MoveTest& t) {
             t.Square(0, 0, 4, 4);
             t.SelectVertex(4, 4);
         },
         Displacement(-1, -1), 1},
        {"a vertex across the opposite side (the contour turns over)",
         [](MoveTest& t) {
             // The apex goes to (2, -3), below the base. No sides cross in the result; only the
             // orientation of the triangle is reversed.
             t.Polygon({{0, 0}, {4, 0}, {2, 3}});
             t.SelectVertex(2, 3);
         },
         Displacement(0, -6), 0},
        {"an edge across a neighbouring edge",
         [](MoveTest& t) {
             // The line ends up at y = -1, wholly below the bottom side and crossing nothing, so
             // looking for crossings in the final position would not be enough to refuse it.
             t.Square(0, 0, 4, 4);
             t.Line(1, 1, 3, 1);
             t.SelectEdge(1, 1, 3, 1);
         },
         Displacement(0, -2), 0},
        {"an island out of its region",
         [](MoveTest& t) {
             t.Square(0, 0, 4, 4);
             t.Square(1, 1, 2, 2);
             t.SelectRegion(1.5f, 1.5f);
         },
         Displacement(10, 0), 0},
        {"an island within its region",
         [](MoveTest& t) {
             // The island lands on (2, 2) to (3, 3), still clear of the outer contour.
             t.Square(0, 0, 4, 4);
             t.Square(1, 1, 2, 2);
             t.SelectRegion(1.5f, 1.5f);
         },
         Displacement(1, 1), 1},
        {"one piece into another",
         [](MoveTest& t) {
             // The small square lands on (1, 1) to (2, 2), inside the large one without touching
             // it: separate pieces may not become nested by a move.
             t.Square(0, 0, 4, 4);
             t.Square(10, 0, 11, 1);
             t.SelectRegion(10.5f, 0.5f);
         },
         Displacement(-9, 1), 0},
        {"one piece next to another",
         [](MoveTest& t) {
             t.Square(0, 0, 4, 4);
             t.Square(10, 0, 11, 1);
             t.SelectRegion(10.5f, 0.5f);
         },
         Displacement(-5, 0), 1},
        {"one piece turned into another",
         [](MoveTest& t) {
             // The half turn maps (x, y) to (12 - x, -y), so the small square lands on x 1 to 2, y
             // -1 to 0. It overlaps the large one only along the bottom side, and that contact is
             // refused too.
             t.Square(0, 0, 4, 4);
             t.Square(10, 0, 11, 1);
             t.SelectRegion(10.5f, 0.5f);
         },
         Rotation(6, 0, 180), 0},
        {"a point vertex into a region",
         [](MoveTest& t) {
             // The vertex lands on (2, 2), free of any edge, but it would change from the outside
             // to the inside of the square.
             t.Square(0, 0, 4, 4);
             t.V(6, 6);
             t.SelectVertex(6, 6);
         },
         Displacement(-4, -4), 0},
        {"a point vertex within its region",
         [](MoveTest& t) {
             t.Square(0, 0, 4, 4);
             t.V(1, 1);
             t.SelectVertex(1, 1);
         },
         Displacement(2, 2), 1},
        {"a point vertex onto a corner",
         [](MoveTest& t) {
             t.Square(0, 0, 4, 4);
             t.V(1, 1);
             t.SelectVertex(1, 1);
         },
         Displacement(-1, -1), 0},
        {"a whole square scaled to an infinite size",
         [](MoveTest& t) {
             // The corner coordinate 4 becomes 4e38, beyond the largest float of about 3.4e38,
             // while 1 becomes 1e38 and still fits.
             t.Square(1, 1, 4, 4);
             t.SelectRegion(2, 2);
         },
         Scaling(0, 0, 1e38), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.DeleteContents();
        doc.OnNewDocument();
        c.build(*this);
        // Checks the model as built, so a faulty setup is not blamed on the move.
        ExpectConsistent();
        EXPECT_EQ(MoveChecked(c.params), c.moved);
    }
}

TEST_F(MoveTest, ScalingDoublesDistancesAndSpacingsAndArcsFollow)
{
    // A half disc: the arc from (2, 0) round (0, 2) to (-2, 0) and the diameter.
    Arc(2, 0, -2, 0, kPi);
    Line(-2, 0, 2, 0);
    VertexAt(2, 0)->fSpacing = 0.25f;
    VertexAt(2, 0)->nFlags |= VF_USERSPACING;
    SelectRegion(0, 1);
    // About (1, 0) each x becomes 1 + 2 * (x - 1): the ends 2 and -2 go to 3 and -5, the arc
    // centre 0 goes to -1 and the radius 2 becomes 4.
    ASSERT_EQ(MoveChecked(Scaling(1, 0, 2)), 1);
    ASSERT_NE(VertexAt(3, 0), nullptr);
    ASSERT_NE(VertexAt(-5, 0), nullptr);
    EXPECT_EQ(VertexAt(3, 0)->fSpacing, 0.5f);
    const CModelEdge* arc = nullptr;
    for (CModelEdge* e : Edges())
        if (IsArc(e))
            arc = e;
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->cx, -1.0f);
    EXPECT_EQ(arc->cy, 0.0f);
    EXPECT_EQ(arc->fRadius, 4.0f);

    // One end of the arc alone: the arc keeps the half turn it subtends.
    doc.OnUnselectAll();
    SelectVertex(3, 0);
    // The end goes from (3, 0) to (5, 0), giving a chord from -5 to 5. With the half turn kept,
    // the centre is its midpoint 0 and the radius 5. The arc pointer found above is read again, so
    // the edge has to be changed in place.
    ASSERT_EQ(MoveChecked(Displacement(2, 0)), 1);
    EXPECT_NEAR(EdgeArcAngle(arc), kPi, 1e-6);
    EXPECT_NEAR(arc->cx, 0.0, 1e-6);
    EXPECT_NEAR(arc->fRadius, 5.0, 1e-6);
}

TEST_F(MoveTest, AWholeMeshedBlockKeepsItsMeshAndAPartlyMovedOneLosesIt)
{
    Square(0, 0, 2, 2);
    Square(5, 0, 7, 2);
    ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    CModelBlock* left = RegionAt(1, 1);
    CModelBlock* right = RegionAt(6, 1);
    ASSERT_TRUE(left->nFlags & BF_MESHED);
    ASSERT_TRUE(right->nFlags & BF_MESHED);
    // The coordinates are copied out before the move, as the nodes themselves are about to change.
    std::vector<CPointF> nodes;
    CItemPoolCursor cur;
    for (void* p = cur.First(*left->pMeshNodes); p; p = cur.Next())
        nodes.push_back(CPointF(static_cast<CMeshNode*>(p)->x, static_cast<CMeshNode*>(p)->y));
    ASSERT_FALSE(nodes.empty());

    SelectRegion(1, 1);
    ASSERT_EQ(MoveChecked(Displacement(0, 3)), 1);
    left = RegionAt(1, 4);
    EXPECT_TRUE(left->nFlags & BF_MESHED);
    size_t i = 0;
    // Compares node by node in pool order, so the move must shift the existing nodes without
    // reordering them. The check of i protects the index, and the count after the loop catches
    // lost nodes.
    for (void* p = cur.First(*left->pMeshNodes); p; p = cur.Next(), ++i) {
        ASSERT_LT(i, nodes.size());
        EXPECT_EQ(static_cast<CMeshNode*>(p)->x, nodes[i].x);
        EXPECT_EQ(static_cast<CMeshNode*>(p)->y, nodes[i].y + 3.0f);
    }
    EXPECT_EQ(i, nodes.size());

    doc.OnUnselectAll();
    SelectVertex(7, 2);
    ASSERT_EQ(MoveChecked(Displacement(0.5f, 0.5f)), 1);
    EXPECT_FALSE(RegionAt(6, 1)->nFlags & BF_MESHED);
    EXPECT_TRUE(RegionAt(1, 4)->nFlags & BF_MESHED) << "the other block is left alone";

    // A refused move of part of a meshed block: the mesh went, the geometry
    // is exactly as it was.
    doc.OnUnselectAll();
    // This is the corner (2, 2) of the left block after its move up by 3. The displacement below
    // would put it on the corner (0, 5).
    SelectVertex(2, 5);
    ASSERT_EQ(doc.m_nSelVertices, 1);
    ASSERT_TRUE(RegionAt(1, 4)->nFlags & BF_MESHED);
    ASSERT_EQ(MoveChecked(Displacement(-2, 0)), 0);
    EXPECT_FALSE(RegionAt(1, 4)->nFlags & BF_MESHED);
    // MoveChecked skips its byte comparison for a meshed model, so the two corners involved are
    // looked up here.
    EXPECT_NE(VertexAt(0, 5), nullptr);
    EXPECT_NE(VertexAt(2, 5), nullptr);
}

TEST_F(MoveTest, TheCommandAsksAndSaysWhyAMoveWasRefused)
{
    TransformSettingsGuard guard;
    Square(0, 0, 4, 4);
    SelectVertex(4, 4);
    CTransformParams::SetEditor([](CTransformParams& p) {
        p.moveKind = TK_DISPLACEMENT;
        p.vector = CPointF(-4, 0);
        return true;
    });
    doc.OnMoveSelection();
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_EQ(ui->Texts()[0], "This transformation breaks the region's integrity");
    EXPECT_NE(VertexAt(4, 4), nullptr);

    // Drops the first message, so that the empty list below speaks of the second command alone.
    ui->Clear();
    CTransformParams::SetEditor([](CTransformParams& p) {
        p.moveKind = TK_DISPLACEMENT;
        p.vector = CPointF(1, 1);
        return true;
    });
    // The vertex is not selected again: the selection has to survive the refused move for this
    // command to take (4, 4) to (5, 5).
    doc.OnMoveSelection();
    EXPECT_TRUE(ui->Texts().empty());
    EXPECT_NE(VertexAt(5, 5), nullptr);
    ExpectConsistent();
}

// Random moves of random selections on random models: each is refused with
// the model exactly as it was, or stands with a consistent model.
TEST_F(MoveTest, RandomMovesLeaveTheModelUnchangedOrConsistent)
{
    int accepted = 0, refused = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        // A fresh generator for each seed makes a failing model repeatable from the seed in the
        // trace, without running the earlier ones.
        std::mt19937 rng(seed);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Coordinates from 0 to 8 in steps of 0.5; the coarse grid makes coinciding points and
        // touching edges frequent.
        auto coord = [&] { return 0.5f * static_cast<float>(uniform(0, 16)); };
        doc.DeleteContents();
        doc.OnNewDocument();
        RandomShapes(rng);
        ASSERT_EQ(CheckModelInvariants(doc), "") << "seed " << seed;
        // The steps build on each other: an accepted move leaves its result as the starting model
        // of the next step.
        for (int step = 0; step < 6; ++step) {
            std::ostringstream what;
            what << "seed " << seed << " step " << step;
            SCOPED_TRACE(what.str());
            doc.OnUnselectAll();
            const int picks = uniform(1, 3);
            for (int i = 0; i < picks; ++i)
                doc.SelectAtPoint(coord(), coord(), 0.3, 1);
            // The picks may hit nothing within the radius of 0.3; such a step counts neither as
            // accepted nor as refused.
            if (doc.m_nSelVertices + doc.m_nSelEdges + doc.m_nSelBlocks == 0)
                continue;
            CTransformParams params = Params(TK_DISPLACEMENT);
            switch (uniform(0, 2)) {
            case 0:
                params = Displacement(0.5f * static_cast<float>(uniform(-8, 8)), 0.5f * static_cast<float>(uniform(-8, 8)));
                break;
            case 1:
                params = Rotation(coord(), coord(), 15.0 * uniform(-12, 12));
                break;
            default:
                // Factors run from 0.25 to 3, so the selection is never collapsed to a point by a
                // factor of 0.
                params = Scaling(coord(), coord(), 0.25 * uniform(1, 12));
                break;
            }
            if (MoveChecked(params))
                ++accepted;
            else
                ++refused;
            // The checks in MoveChecked do not stop the test by themselves; without this, a broken
            // model would go on producing failures in later steps.
            if (HasFailure())
                return;
        }
    }
    // Both outcomes must occur in some number, or the loop would pass while exercising only one of
    // the two paths.
    EXPECT_GT(accepted, 10);
    EXPECT_GT(refused, 10);
}

}  // namespace
