// The selection and mesh commands of the model document: the enabling of the
// mesh commands, which blocks each command meshes, picking and rubber bands,
// split edges, selection by label, and the counts after random selections.
#include <random>
#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "SelectionTestSupport.h"
#include "resources/ids/CommandsModel.h"

using namespace meshtest;
using modeltest::SelectionProblems;

namespace {

// The order matters: Enabled() writes one digit per entry, so the expected strings in the enabling
// test are read by position here. The six build commands come first, then the four remove
// commands. The random test indexes this array with rng() % 10, so a change in its length must be
// carried over there and into every expected string.
constexpr int kMeshIds[] = {
    ID_MODEL_BUILD_MESH,          ID_MODEL_BUILD_MESH_ALL,        ID_MODEL_BUILD_MESH_LABELLED,
    ID_MODEL_BUILD_MESH_NONMESHED, ID_MODEL_BUILD_MESH_LABELLED_NONMESHED, ID_MODEL_BUILD_MESH_SELECTION,
    ID_MODEL_REMOVE_MESH,         ID_MODEL_REMOVE_MESH_ALL,       ID_MODEL_REMOVE_MESH_NONLABELLED,
    ID_MODEL_REMOVE_MESH_SELECTION,
};

// Fixture with three separate squares whose blocks are looked up by an inner point each time they
// are needed, so the tests hold no block pointer across a meshing command.
class SelectionTest : public MeshTest {
protected:
    // Three unit-spaced squares side by side, left to right: A at x 0..2,
    // B at 3..5, C at 6..8.
    void ThreeSquares()
    {
        // The squares are 2 wide and start 3 apart, which leaves a gap of 1. They share no vertex
        // or edge, so the model has 12 of each, and the counts in the tests rest on that.
        for (float x0 : {0.0f, 3.0f, 6.0f})
            Polygon({{x0, 0}, {x0 + 2, 0}, {x0 + 2, 2}, {x0, 2}});
        UserSpacing(0.5f);
    }
    CModelBlock* A() { return RegionAt(1, 1); }
    CModelBlock* B() { return RegionAt(4, 1); }
    CModelBlock* C() { return RegionAt(7, 1); }
    static bool Meshed(const CModelBlock* b) { return (b->nFlags & BF_MESHED) != 0; }
    // Letters are always appended in the order A, B, C, so a plain string comparison works as a
    // set comparison. Expected values must be written in that order too; an empty string means
    // that none of the three is meshed.
    std::string MeshedSet() { return std::string(Meshed(A()) ? "A" : "") + (Meshed(B()) ? "B" : "") + (Meshed(C()) ? "C" : ""); }
    // The enabled mesh commands as a string of 0 and 1, in kMeshIds' order.
    std::string Enabled()
    {
        std::string out;
        for (int id : kMeshIds)
            out += doc.QueryCommand(id).enabled ? '1' : '0';
        return out;
    }
    // Run after a command to check both the model's structure and the selection. SelectionProblems
    // gives an empty string when it finds nothing, so a failure prints the problem itself.
    void Expect()
    {
        ExpectConsistent();
        EXPECT_EQ(SelectionProblems(doc), "");
    }
};

// Puts the document into each state and compares the enabled flags of all ten commands at once.
// With A labelled and meshed the string is 1111001100: the fifth digit is 0 because no labelled
// block is left without a mesh, and the ninth is 0 because the only mesh belongs to a labelled
// block.
TEST_F(SelectionTest, MeshCommandsAreEnabledByTheRegionsTheyActOn)
{
    ThreeSquares();
    const int label = AddLabel("iron");
    struct Case {
        const char* what;
        bool labelA, meshA, selectB, meshB;
        const char* enabled;  // 32811..32820
    };
    const Case cases[] = {
        // build: tool all lab non labnon sel | remove: tool all nonlab sel
        {"nothing meshed, no label", false, false, false, false, "1101000000"},
        {"A labelled", true, false, false, false, "1111100000"},
        {"A labelled and meshed", true, true, false, false, "1111001100"},
        {"B selected", false, false, true, false, "1101010000"},
        {"B selected and meshed", false, false, true, true, "1101011111"},
        {"A labelled and meshed, B selected", true, true, true, false, "1111011100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one document, so selection and meshes left by the previous case are
        // cleared first. Only A is ever labelled here, so rewriting A's label, with -1 for none,
        // completes the reset.
        doc.OnUnselectAll();
        doc.OnRemoveMesh(ID_MODEL_REMOVE_MESH_ALL);
        A()->nLabel = static_cast<std::int16_t>(c.labelA ? label : -1);
        if (c.meshA) {
            ASSERT_EQ(BuildMesh(doc, A(), false), 0);
        }
        if (c.meshB) {
            ASSERT_EQ(BuildMesh(doc, B(), false), 0);
        }
        if (c.selectB)
            doc.SetBlockSelection(B(), 1);
        EXPECT_EQ(Enabled(), c.enabled);
        Expect();
    }
}

// Each row gives the meshed, labelled and selected squares before a command as sets of letters,
// then the meshes and the number of selected blocks expected after it.
TEST_F(SelectionTest, EachBuildAndRemoveCommandMeshesItsBlocks)
{
    ThreeSquares();
    const int label = AddLabel("iron");
    struct Case {
        const char* what;
        const char* meshedBefore;
        const char* labelled;
        const char* selected;
        int id;
        const char* meshedAfter;
        int selectedAfter;
    };
    // The rows pin down the toolbar's precedence: a selection wins over labels, and labels win
    // over "all". Building by label also drops other meshes, so BC meshed with A labelled ends as
    // A, while building by selection keeps them, so AC with A selected stays AC. Every build row
    // ends with nothing selected, whereas removing from the selected A and C leaves both selected.
    const Case cases[] = {
        {"toolbar without labels meshes all", "", "", "", ID_MODEL_BUILD_MESH, "ABC", 0},
        {"toolbar with a label rebuilds the labelled only", "BC", "A", "", ID_MODEL_BUILD_MESH, "A", 0},
        {"toolbar with a selection meshes just the selected", "", "A", "AB", ID_MODEL_BUILD_MESH, "AB", 0},
        {"toolbar rebuilds a selected meshed block", "AC", "", "A", ID_MODEL_BUILD_MESH, "AC", 0},
        {"in all blocks ignores the selection", "", "", "B", ID_MODEL_BUILD_MESH_ALL, "ABC", 0},
        {"in labelled removes the unlabelled meshes", "BC", "A", "", ID_MODEL_BUILD_MESH_LABELLED, "A", 0},
        {"in nonmeshed keeps the meshes", "B", "", "", ID_MODEL_BUILD_MESH_NONMESHED, "ABC", 0},
        {"in labelled nonmeshed", "B", "AC", "", ID_MODEL_BUILD_MESH_LABELLED_NONMESHED, "ABC", 0},
        {"in labelled nonmeshed leaves unlabelled", "", "C", "", ID_MODEL_BUILD_MESH_LABELLED_NONMESHED, "C", 0},
        {"in selection", "", "", "AC", ID_MODEL_BUILD_MESH_SELECTION, "AC", 0},
        {"toolbar remove with a selection", "ABC", "", "B", ID_MODEL_REMOVE_MESH, "AC", 1},
        {"toolbar remove: the unlabelled first", "ABC", "A", "", ID_MODEL_REMOVE_MESH, "A", 0},
        {"toolbar remove: all when every mesh is labelled", "AB", "AB", "", ID_MODEL_REMOVE_MESH, "", 0},
        {"remove from all", "ABC", "A", "", ID_MODEL_REMOVE_MESH_ALL, "", 0},
        {"remove from nonlabelled", "ABC", "B", "", ID_MODEL_REMOVE_MESH_NONLABELLED, "B", 0},
        {"remove from selection", "ABC", "", "AC", ID_MODEL_REMOVE_MESH_SELECTION, "B", 2},
    };
    auto has = [](const char* set, char c) { return std::string(set).find(c) != std::string::npos; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.OnUnselectAll();
        doc.OnRemoveMesh(ID_MODEL_REMOVE_MESH_ALL);
        ASSERT_EQ(MeshedSet(), "");
        const char names[] = "ABC";
        for (int i = 0; i < 3; ++i) {
            // The points are x = 1, 4 and 7, the same ones that A(), B() and C() use. Each
            // square's label is written in every case, so none survives from an earlier row.
            CModelBlock* b = RegionAt(1.0f + 3.0f * static_cast<float>(i), 1);
            b->nLabel = static_cast<std::int16_t>(has(c.labelled, names[i]) ? label : -1);
            if (has(c.meshedBefore, names[i])) {
                ASSERT_EQ(BuildMesh(doc, b, false), 0);
            }
        }
        // Selecting waits for a second loop so that no mesh is built between the first selection
        // and the command under test.
        for (int i = 0; i < 3; ++i)
            if (has(c.selected, names[i]))
                doc.SetBlockSelection(RegionAt(1.0f + 3.0f * static_cast<float>(i), 1), 1);
        ASSERT_TRUE(doc.ExecuteCommand(c.id));
        EXPECT_EQ(MeshedSet(), c.meshedAfter);
        EXPECT_EQ(doc.m_nSelBlocks, c.selectedAfter);
        Expect();
        // HasFailure() covers the whole test so far, so after one failed row the mesh check is
        // skipped for the later rows as well.
        if (!HasFailure())
            CheckAllMeshes();
    }
}

TEST_F(SelectionTest, SelectAllAndUnselectAllThroughTheirCommands)
{
    ThreeSquares();
    V(10, 10);  // a point vertex: its point block is never selected itself
    ASSERT_EQ(BuildMesh(doc, B(), false), 0);  // B's edges may be cut into pieces
    ASSERT_TRUE(doc.ExecuteCommand(ID_MODEL_SELECT_ALL));
    EXPECT_EQ(doc.m_nSelBlocks, 3);
    // Four corners for each of three squares plus the point vertex make 13. Vertices that meshing
    // B may add on its edges must not be counted, and pieces of a cut edge count as one edge
    // below.
    EXPECT_EQ(doc.m_nSelVertices, 13);
    EXPECT_EQ(doc.m_nSelEdges, 12);
    Expect();
    ASSERT_TRUE(doc.ExecuteCommand(ID_MODEL_UNSELECT_ALL));
    EXPECT_EQ(doc.m_nSelBlocks + doc.m_nSelEdges + doc.m_nSelVertices, 0);
    Expect();
}

// The expected counts are running totals, because nothing is cleared between rows. Rows cannot be
// reordered or removed without recomputing those after them: the last row, for example, brings the
// vertex count to 0 by toggling the vertex that the first row selected.
TEST_F(SelectionTest, PickingPrefersVerticesThenEdgesThenRegions)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Polygon({{1, 1}, {1, 3}, {3, 3}, {3, 1}});  // an inner region in a hole
    const double tol = 0.1;
    struct Case {
        float x, y;
        // 1 selects, 0 unselects and -1 toggles.
        int mode;
        int vertices, edges, blocks;
    };
    const Case cases[] = {
        {0.15f, 0.0f, 1, 1, 0, 0},    // within twice the tolerance of a vertex
        {2.0f, 0.05f, 1, 1, 1, 0},    // on an edge
        {2.0f, 0.05f, 1, 1, 1, 0},    // selecting twice changes nothing
        {2.0f, 0.05f, -1, 1, 0, 0},   // toggling unselects
        {0.5f, 2.0f, 1, 1, 0, 1},     // the region round the hole
        {2.0f, 2.0f, 1, 1, 0, 2},     // the inner region
        {20.0f, 20.0f, 1, 1, 0, 2},   // outside: nothing
        {0.5f, 2.0f, 0, 1, 0, 1},     // mode 0 unselects
        {0.0f, 0.0f, -1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " mode " << c.mode);
        doc.SelectAtPoint(c.x, c.y, tol, c.mode);
        EXPECT_EQ(doc.m_nSelVertices, c.vertices);
        EXPECT_EQ(doc.m_nSelEdges, c.edges);
        EXPECT_EQ(doc.m_nSelBlocks, c.blocks);
        EXPECT_EQ(SelectionProblems(doc), "");
    }
}

TEST_F(SelectionTest, RubberBandSelectsWhatLiesWhollyInsideAndNeverUnselects)
{
    ThreeSquares();
    doc.SelectAtPoint(7, 1, 0.01, 1);  // C selected beforehand
    ASSERT_EQ(doc.m_nSelBlocks, 1);
    // A zero-size band is a click: it toggles nothing but selects A.
    doc.SelectInRect(CRect2f(1, 1, 1, 1), 0.01, 1);
    // C from the earlier pick and A from the click.
    EXPECT_EQ(doc.m_nSelBlocks, 2);
    EXPECT_TRUE(A()->nFlags & BF_SELECTED);
    doc.OnUnselectAll();
    doc.SelectAtPoint(7, 1, 0.01, 1);
    // Corners given the wrong way round; the band holds B whole and A's right edge.
    doc.SelectInRect(CRect2f(5.5f, 2.5f, 1.5f, -0.5f), 0.01, 1);
    EXPECT_TRUE(B()->nFlags & BF_SELECTED);
    EXPECT_FALSE(A()->nFlags & BF_SELECTED);
    EXPECT_TRUE(C()->nFlags & BF_SELECTED);  // kept
    EXPECT_EQ(doc.m_nSelBlocks, 2);
    EXPECT_EQ(doc.m_nSelVertices, 6);  // A's right two and B's four
    EXPECT_EQ(doc.m_nSelEdges, 5);     // A's right edge and B's four
    Expect();
}

TEST_F(SelectionTest, OnePieceOfASplitEdgeSelectsTheWholeEdge)
{
    // A long thin block: meshing it cuts it, and its long edges get
    // auxiliary vertices.
    Polygon({{0, 0}, {40, 0}, {40, 1}, {0, 1}});
    UserSpacing(0.5f);
    ASSERT_EQ(BuildMesh(doc, RegionAt(1, 0.5f), false), 0);
    int aux = 0;
    for (CModelVertex* v : Vertices())
        aux += (v->nFlags & VF_AUX) ? 1 : 0;
    // Without auxiliary vertices there would be no split edge, and the checks below would prove
    // nothing.
    ASSERT_GT(aux, 0) << "the block was not cut";
    // A later piece of the bottom edge (not the one that stands for it).
    CModelEdge* piece = nullptr;
    // Takes the first edge on y = 0 that starts at an auxiliary vertex, which rules out a piece
    // starting at an original corner. Edges with EF_CUT are skipped because they are not part of
    // the outline.
    for (CModelEdge* e : Edges())
        if (!piece && !(e->nFlags & EF_CUT) && StartVertex(e)->y == 0 && EndVertex(e)->y == 0 &&
            (StartVertex(e)->nFlags & VF_AUX))
            piece = e;
    ASSERT_NE(piece, nullptr) << "the bottom edge was not split";
    doc.SetEdgeSelection(piece, 1);
    // The flag is set on every piece, but the count treats them as the single edge they came from.
    EXPECT_EQ(doc.m_nSelEdges, 1);
    int selectedPieces = 0;
    int bottomPieces = 0;
    for (CModelEdge* e : Edges()) {
        if ((e->nFlags & EF_CUT) || StartVertex(e)->y != 0 || EndVertex(e)->y != 0)
            continue;
        ++bottomPieces;
        selectedPieces += (e->nFlags & EF_SELECTED) ? 1 : 0;
    }
    // With only one piece the next comparison would hold trivially.
    EXPECT_GT(bottomPieces, 1);
    EXPECT_EQ(selectedPieces, bottomPieces);
    Expect();
    // Select All counts the bottom edge once; removing the mesh glues it back selected.
    doc.OnSelectAll();
    EXPECT_EQ(doc.m_nSelEdges, 4);
    EXPECT_EQ(doc.m_nSelVertices, 4);
    Expect();
    doc.OnRemoveMesh(ID_MODEL_REMOVE_MESH_ALL);
    EXPECT_EQ(Edges().size(), 4u);
    Expect();
}

// The first argument of SelectByLabel picks the kind: 0 blocks, 1 edges, 2 vertices. One label is
// put on all three kinds, so each call must select its own kind and clear the one before.
TEST_F(SelectionTest, SelectByLabelReplacesTheSelectionOnlyWhenTheLabelIsUsed)
{
    ThreeSquares();
    const int iron = AddLabel("iron");
    AddLabel("Iron");  // another case: another label, used by nothing
    A()->nLabel = static_cast<std::int16_t>(iron);
    C()->nLabel = static_cast<std::int16_t>(iron);
    EdgeBetween(3, 0, 5, 0)->nLabel = static_cast<std::int16_t>(iron);
    VertexAt(0, 0)->nLabel = static_cast<std::int16_t>(iron);
    // Selects B, which carries no label, so its flag shows whether a lookup replaced the
    // selection.
    doc.SelectAtPoint(4, 1, 0.01, 1);
    doc.SelectByLabel(0, "Iron");  // unused name: the selection stays
    doc.SelectByLabel(2, "copper");
    EXPECT_TRUE(B()->nFlags & BF_SELECTED);
    EXPECT_EQ(doc.m_nSelBlocks, 1);
    doc.SelectByLabel(0, "iron");
    EXPECT_EQ(doc.m_nSelBlocks, 2);
    EXPECT_TRUE((A()->nFlags & BF_SELECTED) && (C()->nFlags & BF_SELECTED));
    doc.SelectByLabel(1, "iron");
    EXPECT_EQ(doc.m_nSelBlocks, 0);
    EXPECT_EQ(doc.m_nSelEdges, 1);
    doc.SelectByLabel(2, "iron");
    EXPECT_EQ(doc.m_nSelEdges, 0);
    EXPECT_EQ(doc.m_nSelVertices, 1);
    EXPECT_TRUE(VertexAt(0, 0)->nFlags & VF_SELECTED);
    Expect();
}

// Mixes picks, bands, select all, mesh commands and label lookups, and after every step compares
// the selection and the model with their rules. This reaches orders of commands that the fixed
// tables do not list.
TEST_F(SelectionTest, CountsFollowTheFlagsAfterRandomSelections)
{
    // The fixed seed makes the generator's sequence repeatable, so a reported step number can be
    // reached again with the same build.
    std::mt19937 rng(24);
    std::uniform_real_distribution<float> coord(-1.0f, 9.0f);
    ThreeSquares();
    // This square lies inside A and the circle inside C, which adds nested regions. The points
    // used by A() and C() now fall within these inner shapes, so only B() still names its whole
    // square.
    Polygon({{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}});
    Circle(7, 1, 0.6f, 3);
    UserSpacing(0.5f);
    ASSERT_EQ(BuildMesh(doc, B(), false), 0);
    for (int step = 0; step < 300; ++step) {
        const int what = static_cast<int>(rng() % 6);
        // x runs from -1 to 9 and y from about -0.33 to 3, so the squares at x 0 to 8 and y 0 to 2
        // are hit often, with some misses around them.
        const float x = coord(rng), y = coord(rng) / 3;
        switch (what) {
        case 0:
        case 1:
            // The remainder is cast to int before 1 is subtracted, giving -1, 0 or 1; in unsigned
            // arithmetic 0 - 1 would wrap round.
            doc.SelectAtPoint(x, y, 0.2, static_cast<int>(rng() % 3) - 1);
            break;
        case 2:
            // The second corner is drawn independently, so bands with swapped corners occur too.
            doc.SelectInRect(CRect2f(x, y, coord(rng), coord(rng) / 3), 0.2, 1);
            break;
        case 3:
            if (rng() % 4 == 0)
                doc.OnUnselectAll();
            else
                doc.OnSelectAll();
            break;
        case 4:
            // The result is ignored because the command drawn may be disabled in the current
            // state.
            doc.ExecuteCommand(kMeshIds[rng() % 10]);
            break;
        default:
            // No label is added in this test, so this lookup has to leave the selection as it is.
            doc.SelectByLabel(0, "none");
            break;
        }
        // ASSERT stops at the first bad step, before later steps can blur its cause.
        ASSERT_EQ(SelectionProblems(doc), "") << "step " << step;
        ASSERT_EQ(CheckModelInvariants(doc), "") << "step " << step;
    }
}

}  // namespace
