// Deleting the selection, labels, spacings and selection statistics of the
// model document.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "MeshTestSupport.h"
#include "ModelFileTestSupport.h"
#include "SelectionTestSupport.h"
#include "platform/core/StringTable.h"
#include "platform/core/View.h"
#include "resources/CommandIds.h"
#include "resources/ids/StringsModel.h"

using namespace meshtest;
using modeltest::SelectionProblems;

namespace {

// Drives the document's deletion, label, spacing and statistics calls on small drawn models, then
// checks what the model looks like afterwards. A test draws, selects, pushes an answer where a
// question may come, and runs the command. Expect gathers the fixture's consistency check with the
// selection and label checks, which answer an empty string when nothing is wrong. The last test
// listens to the redraw hints sent while records are being erased, and replays the recorded
// removals on a second document.
class DeletionTest : public MeshTest {
protected:
    int CountRegions() { return static_cast<int>(Regions().size()); }
    // Every label reference of the model names a live label record.
    std::string LabelReferenceProblems(const CModelDoc& d)
    {
        std::string out;
        auto check = [&](int label, const char* what) {
            if (label < 0)
                return;
            // Negative numbers mean "no label" and have returned already. A label number can point
            // past the pool's records or at a slot that was freed, and both count as unresolved.
            const void* p = d.m_labels.GetAt(label);
            if (!p || CItemPool::IsFree(p))
                out += std::string(what) + " label " + std::to_string(label) + " does not resolve\n";
        };
        for (auto* v : modeltest::Records<CModelVertex>(d.m_vertices))
            check(v->nLabel, "vertex");
        for (auto* e : modeltest::Records<CModelEdge>(d.m_edges))
            check(e->nLabel, "edge");
        for (auto* b : modeltest::Records<CModelBlock>(d.m_blocks))
            check(b->nLabel, "block");
        return out;
    }
    // Called at the end of a test, or of a table case, once the model is at rest. The two string
    // checks list their problems, so a failure prints which record is wrong.
    void Expect()
    {
        ExpectConsistent();
        EXPECT_EQ(SelectionProblems(doc), "");
        EXPECT_EQ(LabelReferenceProblems(doc), "");
    }
};

// The question is expected only where a selected vertex cannot go by joining its two edges, as at
// a square's corner. Merges, and deletions of regions or edges, run without one.
TEST_F(DeletionTest, DeletingTheSelectionTable)
{
    const std::string question = fw::LoadString(IDS_DELETE_HIGHLIGHTED);
    struct Case {
        const char* what;
        std::function<void(DeletionTest&)> draw;
        std::function<void(DeletionTest&)> select;
        int answer;     // to question 103; 0: no question expected
        int vertices, edges, regions;
    };
    auto square = [](DeletionTest& t) { t.Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}); };
    auto twoSquares = [](DeletionTest& t) {
        t.Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
        t.Polygon({{2, 0}, {4, 0}, {4, 2}, {2, 2}});
    };
    auto vertexAt = [](float x, float y) {
        return [x, y](DeletionTest& t) { t.doc.ToggleVertexSelection(t.VertexAt(x, y), 1); };
    };
    // The last three numbers are the vertices, edges and regions left. Two squares sharing a side
    // have 6 vertices and 7 edges; deleting the left region takes its 4 edges, the shared one
    // included, and the 2 vertices that lose their last edge. That leaves 4 vertices and 3 edges,
    // which no longer close the right square, so 0 regions.
    const Case cases[] = {
        {"collinear midpoint merges without a question",
         [](DeletionTest& t) { t.Polygon({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}); }, vertexAt(1, 0), 0, 4, 4, 1},
        {"a square's corner, Yes", square, vertexAt(0, 0), fw::AnswerYes, 3, 2, 0},
        {"a square's corner, No", square, vertexAt(0, 0), fw::AnswerNo, 4, 4, 1},
        {"a region goes with its boundary", twoSquares, [](DeletionTest& t) { t.doc.SelectAtPoint(1, 1, 0.01, 1); }, 0,
         4, 3, 0},
        {"a region with a hole loses the hole's boundary too",
         [](DeletionTest& t) {
             t.Polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
             // The inner square is a region of its own and is not selected, yet it disappears,
             // because its boundary is also the hole boundary of the selected region.
             t.Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
             // A vertex without edges inside the selected region. The expected count of 0 vertices
             // means that it goes with the region.
             t.V(5, 5);
         },
         [](DeletionTest& t) { t.doc.SelectAtPoint(1, 1, 0.01, 1); }, 0, 0, 0, 0},
        {"a square's edge keeps its vertices", square,
         [](DeletionTest& t) { t.doc.SetEdgeSelection(t.EdgeBetween(0, 0, 2, 0), 1); }, 0, 4, 3, 0},
        {"the three arcs of a circle: one merge, the rest stay",
         [](DeletionTest& t) { t.Circle(0, 0, 1, 3); },
         [](DeletionTest& t) {
             // All three vertices are selected, but one merge leaves two arcs on two vertices, and
             // those stay. Even so no question comes up, and the selection ends empty.
             for (CModelVertex* v : t.Vertices())
                 t.doc.ToggleVertexSelection(v, 1);
         },
         0, 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.DeleteContents();
        doc.OnNewDocument();
        // Installed again for each case, so that the texts compared below hold only this case's
        // question.
        ui = &fw::InstallScriptedUi();
        c.draw(*this);
        // The label is set after drawing and before deleting, so a region that survives a merge
        // has to carry it over the change to its boundary.
        const int label = AddLabel("iron");
        for (CModelBlock* b : Regions())
            b->nLabel = static_cast<std::int16_t>(label);
        c.select(*this);
        if (c.answer)
            ui->PushAnswer(c.answer);
        ASSERT_TRUE(doc.ExecuteCommand(ID_EDIT_CLEAR));
        // The whole list is compared: a case with an answer must ask exactly once, and a case
        // without one must stay silent.
        EXPECT_EQ(ui->Texts(), c.answer ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(ui->Unscripted(), 0);
        EXPECT_EQ(doc.m_nVertices, c.vertices);
        EXPECT_EQ(doc.m_nEdges, c.edges);
        EXPECT_EQ(CountRegions(), c.regions);
        for (CModelBlock* b : Regions())
            EXPECT_EQ(b->nLabel, label) << "a region lost its label";
        // No must leave the selection as it was, here the one corner. In the other cases nothing
        // may stay selected, since a selected record could have been deleted.
        if (c.answer == fw::AnswerNo)
            EXPECT_EQ(doc.m_nSelVertices, 1);
        else
            EXPECT_EQ(doc.m_nSelVertices + doc.m_nSelEdges + doc.m_nSelBlocks, 0);
        Expect();
    }
}

TEST_F(DeletionTest, YesDeletesASelectedPointVertexThatCutEdgesTieToAMesh)
{
    // An unmeshed square, and a meshed one with a point vertex inside: the
    // mesh ties the point vertex with cut edges.  The unmeshed corner cannot
    // merge, so the question is asked.
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Polygon({{4, 0}, {8, 0}, {8, 4}, {4, 4}});
    V(6, 2);
    UserSpacing(1.0f);
    ASSERT_EQ(BuildMesh(doc, RegionAt(5, 1), false), 0);
    CModelVertex* point = VertexAt(6, 2);
    ASSERT_NE(point, nullptr);
    // A vertex tied by cut edges no longer has the point flag, so a deletion that looked at this
    // flag alone would pass it over.
    ASSERT_FALSE(point->nFlags & VF_POINT) << "the mesh ties the vertex";
    doc.ToggleVertexSelection(VertexAt(0, 0), 1);
    doc.ToggleVertexSelection(point, 1);
    ui->PushAnswer(fw::AnswerYes);
    ASSERT_TRUE(doc.ExecuteCommand(ID_EDIT_CLEAR));
    EXPECT_EQ(ui->Texts(), std::vector<std::string>{fw::LoadString(IDS_DELETE_HIGHLIGHTED)});
    EXPECT_EQ(VertexAt(0, 0), nullptr);
    EXPECT_EQ(VertexAt(6, 2), nullptr) << "the point vertex stays";
    // Deleting the point vertex drops the mesh of the region around it, but the region itself
    // stays and is still found at (5, 1).
    EXPECT_FALSE(RegionAt(5, 1)->nFlags & BF_MESHED);
    EXPECT_EQ(doc.m_nSelVertices + doc.m_nSelEdges + doc.m_nSelBlocks, 0);
    Expect();
    CheckAllMeshes();
}

TEST_F(DeletionTest, MergingTheThreeArcsOfACircleKeepsTheCircleRound)
{
    Circle(0, 0, 1, 3);
    // Taken singly, each of the three vertices could be merged away. Only the first merge changes
    // this for the other two, which is why the same check expects 0 at the end.
    for (CModelVertex* v : Vertices())
        EXPECT_EQ(CanMergeAtVertex(v, doc.m_dTolerance), 1);
    doc.OnSelectAll();
    doc.OnUnselectAll();
    for (CModelVertex* v : Vertices())
        doc.ToggleVertexSelection(v, 1);
    doc.OnDeleteSelection();
    // Whatever is left still bounds the unit disc.
    double area = 0;
    // The sum covers whatever regions remain. An arc replaced by its chord, or bent to the wrong
    // side, would move the area away from pi by far more than 1e-4.
    for (CModelBlock* b : Regions())
        area += ContourArea(b);
    EXPECT_NEAR(area, modeltest::kPi, 1e-4);
    for (CModelVertex* v : Vertices())
        EXPECT_EQ(CanMergeAtVertex(v, doc.m_dTolerance), 0) << "a vertex that could go was left";
    Expect();
}

TEST_F(DeletionTest, MergeRefusesWhatCannotJoin)
{
    const int label = AddLabel("a");
    Line(0, 0, 1, 0);
    Line(1, 0, 2, 0.5f);                 // a corner: not on the joined line
    Line(4, 0, 5, 0);
    Line(5, 0, 6, 0);                    // labels differ
    // Only the second of the two collinear edges gets the label. A joined edge could carry just
    // one of the two values, so the merge is refused.
    EdgeBetween(5, 0, 6, 0)->nLabel = static_cast<std::int16_t>(label);
    Line(8, 0, 9, 0);
    Line(9, 0, 10, 0);
    Line(9, 0, 9, 1);                    // three edges
    Arc(12, 0, 13, 0, 0.5);
    Line(13, 0, 14, 0);                  // arc and line
    Line(16, 0, 17, 0);
    Line(17, 0, 18, 0);                  // mergeable
    struct Case {
        float x, y;
        int can;
    };
    // Only x = 17 joins two unlabelled, collinear lines with no third edge, so it alone expects 1.
    // The vertex at (0, 0) is the free end of the first line and has no second edge to join.
    for (const Case& c : {Case{1, 0, 0}, Case{5, 0, 0}, Case{9, 0, 0}, Case{13, 0, 0}, Case{17, 0, 1}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.x);
        EXPECT_EQ(CanMergeAtVertex(VertexAt(c.x, c.y), doc.m_dTolerance), c.can);
    }
    // A free end has one edge: it cannot be merged, so deleting it asks.
    EXPECT_EQ(doc.MergeAtVertex(VertexAt(1, 0)), 0);
    // A refused merge answers 0 and must leave the vertex in place, while the accepted one below
    // replaces two edges by a single edge from 16 to 18.
    EXPECT_NE(VertexAt(1, 0), nullptr);
    EXPECT_EQ(doc.MergeAtVertex(VertexAt(17, 0)), 1);
    EXPECT_EQ(VertexAt(17, 0), nullptr);
    EXPECT_NE(EdgeBetween(16, 0, 18, 0), nullptr);
    Expect();
}

TEST_F(DeletionTest, LabelsByNameAreExactAndNeverCut)
{
    // The empty name answers -1, the value of an unlabelled record, and adds nothing: the count
    // below is 2 after "coil" and "Coil", which differ only in case.
    EXPECT_EQ(doc.FindOrAddLabel(""), -1);
    const int a = doc.FindOrAddLabel("coil");
    EXPECT_EQ(doc.FindOrAddLabel("coil"), a);
    const int b = doc.FindOrAddLabel("Coil");
    EXPECT_NE(b, a);
    EXPECT_EQ(doc.m_nLabels, 2);
    // Sixteen bytes fit; seventeen (in UTF-8) are refused with a message.
    const std::string sixteen = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // 8 x e-acute
    // The limit counts bytes, not characters: 8 letters of 2 bytes make 16 and are accepted. One
    // more ASCII letter makes 17.
    EXPECT_GE(doc.FindOrAddLabel(sixteen.c_str()), 0);
    EXPECT_TRUE(ui->Texts().empty());
    const std::string seventeen = sixteen + "x";
    // Refusal has its own value, -2, so that a caller can tell it from -1, "no label". The label
    // count stays at 3 and the message quotes the refused name in full.
    EXPECT_EQ(doc.FindOrAddLabel(seventeen.c_str()), -2);
    EXPECT_EQ(doc.m_nLabels, 3);
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_NE(ui->Texts()[0].find(seventeen), std::string::npos);
    // A refused name leaves the selection's labels alone.
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    doc.SelectAtPoint(0.5f, 0.5f, 0.01, 1);
    doc.SetSelectionLabels(nullptr, nullptr, "coil");
    EXPECT_EQ(Regions()[0]->nLabel, a);
    // If the -2 of a refused name were stored, or taken as "no label", the region would lose
    // "coil". The empty name below is the way to remove a label, giving -1.
    doc.SetSelectionLabels(nullptr, nullptr, seventeen.c_str());
    EXPECT_EQ(Regions()[0]->nLabel, a);
    doc.SetSelectionLabels(nullptr, nullptr, "");
    EXPECT_EQ(Regions()[0]->nLabel, -1);
    Expect();
}

TEST_F(DeletionTest, ARelabelledRegionWithAHoleSavesAndReopensWithEveryLabelResolved)
{
    Polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
    Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
    doc.SelectAtPoint(1, 1, 0.01, 1);
    doc.SetSelectionLabels(nullptr, nullptr, "old");
    doc.OnUnselectAll();
    // The hole is made after the label: give it the region's label as a
    // hole keeps it when its region is relabelled later.
    CModelBlock* region = RegionAt(1, 1);
    ASSERT_FALSE(HolesOf(region).empty());
    // The holes now share the label number of "old". If relabelling changed only the region and
    // the record of "old" were then freed, the holes would be left with a number that no longer
    // resolves.
    for (CModelBlock* h : HolesOf(region))
        h->nLabel = region->nLabel;
    doc.SelectAtPoint(1, 1, 0.01, 1);
    doc.SetSelectionLabels(nullptr, nullptr, "new");
    EXPECT_EQ(modelfiletest::LabelName(doc, region->nLabel), "new");
    // Brings the label usage up to date first, so that the checks see the label table as it stands
    // after "old" was replaced.
    doc.UpdateLabelUsage();
    Expect();
    auto reopened = modelfiletest::LoadBytes(modelfiletest::SaveBytes(doc));
    ASSERT_NE(reopened, nullptr);
    // The same check runs on the loaded copy, because label numbers must resolve against the table
    // that was read back from the file.
    EXPECT_EQ(LabelReferenceProblems(*reopened), "");
    EXPECT_EQ(CheckModelInvariants(*reopened), "");
}

TEST_F(DeletionTest, SpacingCloseToTheAutomaticValueKeepsTheMesh)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    UserSpacing(0.5f);
    ASSERT_EQ(BuildMesh(doc, RegionAt(1, 1), false), 0);
    CModelVertex* v = VertexAt(0, 0);
    // Makes the vertex look as if its spacing had been computed: no user flag, and a value 0.00002
    // away from 0.5. The dirty flag is cleared so that a later change to it can be seen.
    v->nFlags &= ~VF_USERSPACING;
    v->fSpacing = 0.50002f;
    doc.m_bSpacingDirty = false;
    doc.ToggleVertexSelection(v, 1);
    // 0.5 and 0.50002 are close enough to count as the same spacing. The vertex becomes a user
    // spacing, but the mesh stays and no recalculation falls due.
    doc.SetSelectionSpacing(0.5);
    EXPECT_TRUE(RegionAt(1, 1)->nFlags & BF_MESHED);
    EXPECT_TRUE(v->nFlags & VF_USERSPACING);
    EXPECT_FALSE(doc.m_bSpacingDirty);
    // A real change: the mesh of the adjoining region is dropped, the value is written and the
    // spacing step becomes due.
    doc.SetSelectionSpacing(0.6);
    EXPECT_FALSE(RegionAt(1, 1)->nFlags & BF_MESHED);
    EXPECT_FLOAT_EQ(v->fSpacing, 0.6f);
    EXPECT_TRUE(doc.m_bSpacingDirty);
    // Zero is no spacing value but takes the user's setting back, leaving the vertex to the
    // automatic method.
    doc.SetSelectionSpacing(0);
    EXPECT_FALSE(v->nFlags & VF_USERSPACING);
    Expect();
}

TEST_F(DeletionTest, SelectionStatistics)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Polygon({{3, 0}, {5, 0}, {5, 2}, {3, 2}});
    const int iron = doc.FindOrAddLabel("iron");
    RegionAt(1, 1)->nLabel = static_cast<std::int16_t>(iron);
    VertexAt(0, 0)->fSpacing = 1.0f;
    VertexAt(2, 0)->fSpacing = 2.0f;
    VertexAt(0, 0)->nFlags |= VF_USERSPACING;
    VertexAt(2, 0)->nFlags |= VF_USERSPACING;
    doc.ToggleVertexSelection(VertexAt(0, 0), 1);
    doc.ToggleVertexSelection(VertexAt(2, 0), 1);
    CSelectionStats s;
    doc.GetSelectionStats(s);
    // Mode 1 means that the selected vertices all have user spacings. Their values 1 and 2 differ,
    // so there is no common spacing to show and the field is -1.
    EXPECT_EQ(s.spacingMode, 1);
    EXPECT_EQ(s.spacing, -1.0);
    // Index 0 counts the whole model, index 1 the selection: 8 vertices in two separate squares,
    // of which 2 are selected.
    EXPECT_EQ(s.vertices[0].vertices, 8);
    EXPECT_EQ(s.vertices[1].vertices, 2);
    EXPECT_EQ(s.vertices[1].withSpacing, 2);
    EXPECT_EQ(s.vertexLabel, -1);
    // -3 stands for no region selected. Once both regions are selected it becomes -2, because one
    // has the label "iron" and the other has none.
    EXPECT_EQ(s.blockLabel, -3);
    EXPECT_EQ(s.blocks[0].regions, 2);
    EXPECT_EQ(s.blocks[0].labelled, 1);
    EXPECT_NEAR(s.blocks[0].area, 8.0, 1e-9);
    EXPECT_EQ(s.edges[0].edges, 8);
    doc.OnUnselectAll();
    doc.SelectAtPoint(1, 1, 0.01, 1);
    doc.SelectAtPoint(4, 1, 0.01, 1);
    doc.GetSelectionStats(s);
    EXPECT_EQ(s.blockLabel, -2);
    EXPECT_EQ(s.blocks[1].regions, 2);
    EXPECT_NEAR(s.blocks[1].area, 8.0, 1e-9);
    EXPECT_EQ(s.spacingMode, -2);  // the regions' corners: two user spacings, six automatic
}

TEST_F(DeletionTest, RandomSelectionsDeletionsAndLabelsKeepTheModelAndCountsSound)
{
    const char* names[] = {"", "a", "b", "Iron core"};
    int removedEdges = 0, removedVertices = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        // Whole coordinates from 0 to 8 make lines meet, overlap and share vertices often, which
        // wide random values would seldom do.
        auto coord = [&rng] { return static_cast<float>(rng() % 9); };
        doc.DeleteContents();
        doc.OnNewDocument();
        ui = &fw::InstallScriptedUi();
        for (int step = 0; step < 80; ++step) {
            // Of ten values, 0 to 2 draw a line, 3 an arc, 4 to 6 select, 7 labels and 8 deletes.
            // The last, 9, selects everything one time in three and otherwise clears the
            // selection.
            const int what = static_cast<int>(rng() % 10);
            const float x = coord(), y = coord();
            if (what < 4)
                doc.OnUnselectAll();  // as the view does before it draws
            if (what < 3) {
                Line(x, y, coord(), coord());
            } else if (what == 3) {
                const float x1 = coord(), y1 = coord();
                // An arc needs two different end points, so a pair that coincides is passed over.
                if (x1 != x || y1 != y)
                    Arc(x, y, x1, y1, 0.5 + static_cast<double>(rng() % 4));
            } else if (what == 4) {
                // The half steps aim at the middle of a grid cell, where a region is more likely
                // to be hit than a vertex. The mode runs through -1, 0 and 1.
                doc.SelectAtPoint(x + 0.5f, y + 0.5f, 0.05, static_cast<int>(rng() % 3) - 1);
            } else if (what == 5) {
                doc.SelectAtPoint(x, y, 0.05, 1);  // on a vertex when one is there
            } else if (what == 6) {
                doc.SelectInRect(CRect2f(x - 0.5f, y - 0.5f, coord() + 0.5f, coord() + 0.5f), 0.05, 1);
            } else if (what == 7) {
                doc.SetSelectionLabels(names[rng() % 4], names[rng() % 4], names[rng() % 4]);
            } else if (what == 8) {
                // Whether the deletion asks depends on the random selection, so an answer is made
                // ready in either case.
                ui->PushAnswer(rng() % 2 ? fw::AnswerYes : fw::AnswerNo);
                const int edges = doc.m_nEdges, vertices = doc.m_nVertices;
                doc.OnDeleteSelection();
                removedEdges += std::max(0, edges - doc.m_nEdges);
                removedVertices += std::max(0, vertices - doc.m_nVertices);
            } else if (rng() % 3 == 0) {
                doc.OnSelectAll();
            } else {
                doc.OnUnselectAll();
            }
            // Checked after each step and fatal, so the walk stops at the first step that damages
            // the model, and the trace names its seed.
            ASSERT_EQ(CheckModelInvariants(doc), "") << "step " << step;
            ASSERT_EQ(SelectionProblems(doc), "") << "step " << step;
            ASSERT_EQ(LabelReferenceProblems(doc), "") << "step " << step;
        }
    }
    // The walk really deleted things.
    EXPECT_GT(removedEdges, 10);
    EXPECT_GT(removedVertices, 10);
}

// Records, as DeleteEdge and DeleteIsolatedVertex erase them, the storage
// ordinals of the edges and vertices that the Delete command removes, and
// checks at each edge that no marked edge comes before it.
class DeletionOrderView : public fw::View {
public:
    explicit DeletionOrderView(CModelDoc& doc) : m_doc(doc) {}
    void OnUpdate(fw::View*, long hint, const void* object) override
    {
        if (hint != CModelDoc::kHintRedrawItem)
            return;
        // The hint was tested first because it decides what the object pointer is: only a redraw
        // hint comes with this request structure.
        const auto* r = static_cast<const CModelRedrawRequest*>(object);
        // Mode 2 is the request to erase. Other redraws of the same records say nothing about
        // deletion.
        if (r->nMode != 2)
            return;
        if (r->kind == CModelRedrawRequest::Edge) {
            const auto* e = static_cast<const CModelEdge*>(r->pItem);
            // Unmarked edges and cut edges also get erased, for instance when a mesh is dropped,
            // but they are not part of the order under test.
            if (!(e->nFlags & EF_MARK) || (e->nFlags & EF_CUT))
                return;
            // The record is still in its pool while it is being erased, so its ordinal can be read
            // here. Afterwards it could not.
            const int ordinal = m_doc.m_edges.IndexOf(e);
            // Edges already deleted are no longer among the records, so a marked edge with a lower
            // ordinal is one that should have gone earlier.
            for (auto* other : modeltest::Records<CModelEdge>(m_doc.m_edges))
                if (other != e && (other->nFlags & EF_MARK) && m_doc.m_edges.IndexOf(other) < ordinal)
                    ++outOfOrder;
            edges.push_back(ordinal);
        } else if (r->kind == CModelRedrawRequest::Vertex) {
            const auto* v = static_cast<const CModelVertex*>(r->pItem);
            if (v->nFlags & VF_MOVEMARK)
                vertices.push_back(m_doc.m_vertices.IndexOf(v));
        }
    }
    std::vector<int> edges, vertices;
    int outOfOrder = 0;

private:
    CModelDoc& m_doc;
};

TEST_F(DeletionTest, ManyDeletionsTakeTheMarkedEdgesInStorageOrderAndEndAsOneAtATime)
{
    // Each model is drawn twice: the command deletes in one, and the other
    // replays the same removals one by one, each followed by the extents
    // of the model it leaves.  Both must end byte for byte alike.
    struct Case {
        const char* what;
        bool mesh;
        std::function<void(CModelDoc&)> select;
    };
    auto draw = [](DeletionTest& t, CModelDoc& d, bool mesh) {
        auto line = [&d](float x0, float y0, float x1, float y1) {
            // Draws on the document passed in rather than with the fixture's helpers, because the
            // same calls must also build the twin.
            d.AddEdge(d.AddVertex(x0, y0, kTol), d.AddVertex(x1, y1, kTol), 0.0, kTol);
        };
        for (int i = 0; i <= 6; ++i) {
            // Seven lines each way give a 6 by 6 grid of unit cells, so neighbouring regions share
            // most of their edges.
            line(static_cast<float>(i), 0, static_cast<float>(i), 6);
            line(0, static_cast<float>(i), 6, static_cast<float>(i));
        }
        d.AddEdge(d.AddVertex(6, 0, kTol), d.AddVertex(6, 6, kTol), 1.0, kTol);       // an arc outside
        // Lies wholly inside the cell from (2, 2) to (3, 3) and touches none of its sides, so it
        // bounds no region.
        d.AddEdge(d.AddVertex(2.25f, 2.25f, kTol), d.AddVertex(2.75f, 2.75f, kTol), 0.0, kTol);  // a loose edge
        d.AddVertex(4.5f, 4.5f, kTol);                                                // a point
        (void)t;
        if (mesh)
            BuildMesh(d, nullptr, false);
    };
    const Case cases[] = {
        {"everything", false, [](CModelDoc& d) { d.OnSelectAll(); }},
        {"everything, meshed", true, [](CModelDoc& d) { d.OnSelectAll(); }},
        {"some regions and edges", false,
         [](CModelDoc& d) {
             d.SelectInRect(CRect2f(-0.5f, -0.5f, 3.5f, 2.5f), 0.01, 1);
             // x = 5 is a grid line and y = 5.5 lies midway between two crossings, so this picks a
             // single edge. The next point lies beyond the last grid line, on the arc's side.
             d.SelectAtPoint(5, 5.5f, 0.01, 1);
             d.SelectAtPoint(6.5f, 3, 0.01, 1);
         }},
        {"some regions, meshed", true, [](CModelDoc& d) { d.SelectInRect(CRect2f(1.5f, 1.5f, 5.5f, 6.5f), 0.01, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.DeleteContents();
        doc.OnNewDocument();
        draw(*this, doc, c.mesh);
        c.select(doc);
        ASSERT_GT(doc.m_nSelBlocks + doc.m_nSelEdges, 0);
        DeletionOrderView recorder(doc);
        // Attached only for the deletion, so that redraws from drawing and selecting are not
        // recorded, and removed before the recorder goes out of scope.
        doc.AddView(&recorder);
        doc.OnDeleteSelection();
        doc.RemoveView(&recorder);
        EXPECT_EQ(recorder.outOfOrder, 0);
        EXPECT_FALSE(recorder.edges.empty());
        ASSERT_EQ(CheckModelInvariants(doc), "");

        CModelDoc twin;
        // The twin is a local variable, so the framework must not delete it.
        twin.SetAutoDelete(false);
        twin.OnNewDocument();
        draw(*this, twin, c.mesh);
        c.select(twin);
        twin.OnUnselectAll();
        // Both documents were built by the same calls, so an ordinal names the same record in
        // each. Edges go first because a vertex is isolated only once its edges are gone.
        for (int ordinal : recorder.edges)
            twin.DeleteEdge(static_cast<CModelEdge*>(twin.m_edges.GetAt(ordinal)));
        for (int ordinal : recorder.vertices)
            twin.DeleteIsolatedVertex(static_cast<CModelVertex*>(twin.m_vertices.GetAt(ordinal)));
        EXPECT_EQ(doc.GetExtent(), twin.GetExtent());
        EXPECT_EQ(doc.m_dTolerance, twin.m_dTolerance);
        EXPECT_EQ(doc.m_nVertices, twin.m_nVertices);
        EXPECT_EQ(doc.m_nEdges, twin.m_nEdges);
        // Compares the complete files, which also catches differences in storage order or leftover
        // flags that the counts above would miss.
        EXPECT_EQ(modelfiletest::SaveBytes(doc), modelfiletest::SaveBytes(twin));
    }
}

}  // namespace
