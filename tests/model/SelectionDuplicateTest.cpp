// Duplicate Selection: the copy transform, rows, fans and mirror images of
// copies that merge with what is there, the labels carried over, the preview
// in every view, No leaving everything as it was, an exception while copies
// are made, and random duplicates on random models.
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/MeshBuilder.h"
#include "model/ModelDrawing.h"
#include "model/SelectionDuplicate.h"
#include "model/TransformParams.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "platform/core/View.h"
#include "resources/CommandIds.h"
#include "resources/ids/ModelDialogsIds.h"
#include "tests/model/ModelFileTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SelectionTestSupport.h"

using namespace modeltest;
using modelfiletest::SaveBytes;

namespace {

// Runs Duplicate Selection on small drawn models and checks geometry, counts, labels, selection
// and views afterwards. The builders make parameters for a row, a fan or a mirror image.
// DuplicateTest::Run queues the answer to the question and calls the document, which shows its
// preview, asks through AskingUi and then makes the copies or drops them. A test's onAsk hook runs
// while that question is open, the moment to look at the preview in a RecordingView or to arm a
// view to throw. Answers must be queued before the call, and the global interface, editor and last
// used settings are put back after each test.
CTransformParams Duplicate(int kind, int copies)
{
    CTransformParams p(0, 0, 0, false);
    // Overwrites the settings part with defaults, so whatever the constructor put there is gone
    // and a test depends only on the values it passes.
    static_cast<CTransformSettings&>(p) = CTransformSettings{};
    p.duplicateKind = kind;
    p.copies = copies;
    return p;
}
CTransformParams Displacement(float dx, float dy, int copies)
{
    CTransformParams p = Duplicate(TK_DISPLACEMENT, copies);
    p.vector = CPointF(dx, dy);
    return p;
}
CTransformParams Rotation(float px, float py, double degrees, int copies)
{
    CTransformParams p = Duplicate(TK_ROTATION, copies);
    p.point = CPointF(px, py);
    p.angle = degrees;
    // Has to follow the assignment of angle: the call takes no argument and works from the stored
    // fields.
    p.UpdateSineCosine();
    return p;
}
// The line goes through (px, py) at lineDegrees from the x axis: Symmetry(2, 0, 90, n) mirrors in
// x = 2 and takes (3, 5) to (1, 5). The count is stored, but a mirror makes one image whatever it
// says.
CTransformParams Symmetry(float px, float py, double lineDegrees, int copies)
{
    CTransformParams p = Duplicate(TK_SYMMETRY, copies);
    p.point = CPointF(px, py);
    p.lineAngle = lineDegrees;
    p.UpdateSineCosine();
    return p;
}

// Client size of the test views. The mapping and the recording surface both use it, so the pixels
// HasLine works out agree with the recorded ones.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

// A model view without a window: a mapping, a recorder, and the rectangles
// it was asked to show.  Armed, it throws on the n-th vertex the document
// asks it to redraw.
class RecordingView : public fw::View, public CModelDrawView {
public:
    explicit RecordingView(const CRect2f& visible) : map(CFloatMapping::kFitIsotropic, 0.1, 0.9)
    {
        map.SetClientSize(kWidth, kHeight);
        map.SetVisibleRect(visible, visible);
        dc.SetYUpMapping(0, kHeight - 1);
        m_nViewFlags = 15;
        // The steps are reciprocals of the scale, so the client size and the visible rectangle
        // must be set first.
        m_fineGrid.SetSteps(1.0 / map.ScaleX(), 1.0 / map.ScaleY());
        m_userGrid = CViewGrid{0, 0, 1, 1};
    }
    fw::DrawSurface& DrawDC() override { return dc; }
    const CFloatMapping& ViewMapping() const override { return map; }
    void InvalidateDrawn(const fw::Rect&) override { ++invalidated; }
    // Notes the request and also carries it out. Tests can count the calls, while drawing and
    // HasLine go on with the new mapping, as they would in a real view.
    void ShowWorldRect(const CRect2f& r) override
    {
        shown.push_back(r);
        map.SetVisibleRect(r, r);
    }
    void OnUpdate(fw::View*, long hint, const void* object) override
    {
        // The hint is tested before the cast because it tells what object points to. The decrement
        // stands last, so only vertex redraws count: armed with 2, the first one is drawn and
        // leaves 1, the second reaches 0 and throws. The counter then stays at 0, which means
        // unarmed.
        if (throwAtVertex > 0 && hint == CModelDoc::kHintRedrawItem &&
            static_cast<const CModelRedrawRequest*>(object)->kind == CModelRedrawRequest::Vertex &&
            --throwAtVertex == 0)
            throw std::runtime_error("redraw failed");
        if (auto* doc = dynamic_cast<CModelDoc*>(GetDocument()))
            OnModelViewUpdate(*doc, *this, hint, object);
    }
    // A straight line between two world points was drawn (either way).
    bool HasLine(float x0, float y0, float x1, float y1) const
    {
        // Uses the mapping as it is now, not as it was when the line was drawn. A line seen only
        // in a widened view has to be looked for before the view is set back.
        auto px = [&](float x, float y) {
            const CPointI p = map.WorldToClient(CPointF(x, y));
            return std::to_string(p.x) + " " + std::to_string(p.y);
        };
        // Searches everything recorded since the last Clear, so a line that was drawn and later
        // erased is still found.
        for (const std::string& c : dc.Calls())
            if (c == "lineto " + px(x0, y0) + " " + px(x1, y1) || c == "lineto " + px(x1, y1) + " " + px(x0, y0))
                return true;
        return false;
    }

    CFloatMapping map;
    fw::RecordingSurface dc{fw::DeviceCaps{96, 96, kWidth, kHeight, 0, 0, true}};
    std::vector<CRect2f> shown;
    int invalidated = 0;
    int throwAtVertex = 0;
};

// The scripted interface, with something to do when the question is asked.
class AskingUi : public fw::ScriptedUi {
public:
    std::function<void()> onAsk;
    int MessageBox(const std::string& text, unsigned flags) override
    {
        // The whole mask is compared, so plain messages do not run the hook. It runs before the
        // base class takes the queued answer, while the document is still waiting inside
        // DuplicateSelection.
        if (onAsk && (flags & fw::MbYesNo) == fw::MbYesNo)
            onAsk();
        return fw::ScriptedUi::MessageBox(text, flags);
    }
};

// Fixture with a scripted interface and any number of views on the document. It owns the views;
// the document only has them registered.
class DuplicateTest : public ModelTest {
public:
    void SetUp() override
    {
        auto owned = std::make_unique<AskingUi>();
        // Ownership passes to fw::SetUi on the next line; the plain pointer serves to queue
        // answers and read messages until TearDown puts the previous interface back.
        ui = owned.get();
        m_previous = fw::SetUi(std::move(owned));
        m_saved = CTransformParams::LastUsed();
    }
    void TearDown() override
    {
        // The views are members of this class and die before doc, which belongs to a base class.
        // Left registered, they would be dangling pointers in the document.
        for (RecordingView* v : m_views)
            doc.RemoveView(v);
        fw::SetUi(std::move(m_previous));
        CTransformParams::LastUsed() = m_saved;
        // Editors set by a test capture its local variables by reference and must not outlive it.
        CTransformParams::SetEditor({});
    }

    // A view stays registered until TearDown, so a test that calls this in a loop has one more
    // view in each round.
    RecordingView& AddView(const CRect2f& visible)
    {
        m_owned.push_back(std::make_unique<RecordingView>(visible));
        doc.AddView(m_owned.back().get());
        m_views.push_back(m_owned.back().get());
        return *m_owned.back();
    }
    void Square(float x0, float y0, float x1, float y1) { Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); }
    CModelBlock* RegionAt(float x, float y) { return doc.BlockAtPoint(x, y); }
    void SelectRegion(float x, float y) { doc.SetBlockSelection(RegionAt(x, y), 1); }
    std::string LabelOf(const CModelBlock* b) const
    {
        // nLabel is an ordinal in the label pool, as AddLabel answers it; a negative one means no
        // label. Null and unlabelled blocks both give an empty string.
        if (!b || b->nLabel < 0)
            return "";
        return static_cast<const CModelLabel*>(doc.m_labels.GetAt(b->nLabel))->szName;
    }
    // 0 counts vertices, 1 edges, anything else regions. Regions leaves out the outer block and
    // owned blocks, so the last figure is not m_nBlocks.
    int Count(int what) const
    {
        return what == 0 ? doc.m_nVertices : what == 1 ? doc.m_nEdges : static_cast<int>(Regions().size());
    }
    // Duplicates with the answer given; the working pools are empty after.
    void Run(const CTransformParams& params, int answer)
    {
        // The question comes up inside DuplicateSelection, so its answer has to be waiting. Tests
        // that expect an exception or a refusal call the document directly instead.
        ui->PushAnswer(answer);
        doc.DuplicateSelection(params);
        EXPECT_EQ(doc.m_vertexCopies.GetCount(), 0);
        EXPECT_EQ(doc.m_edgeCopies.GetCount(), 0);
        EXPECT_FALSE(doc.m_bDuplicatePreview);
    }
    void ExpectSelectionSound() { EXPECT_EQ(SelectionProblems(doc), ""); }

    AskingUi* ui = nullptr;

private:
    std::unique_ptr<fw::Ui> m_previous;
    CTransformSettings m_saved;
    std::vector<std::unique_ptr<RecordingView>> m_owned;
    std::vector<RecordingView*> m_views;
};

TEST(CopyTransform, PlacesEachCopy)
{
    struct Case {
        const char* what;
        CTransformParams params;
        int copy;
        float x, y;
        float ex, ey;
    };
    // The third copy by (2, 0) moves x = 1 to 1 + 3 * 2 = 7. The second quarter turn about (1, 1)
    // is a half turn and takes (2, 1) to (0, 1). The mirror at 45 degrees swaps x and y.
    const Case cases[] = {
        {"third displaced copy", Displacement(2, 0, 3), 3, 1, 1, 7, 1},
        {"displacement down and left", Displacement(-1.5f, -2, 2), 1, 0, 0, -1.5f, -2},
        {"second quarter turn about (1, 1)", Rotation(1, 1, 90, 3), 2, 2, 1, 0, 1},
        {"first quarter turn about the origin", Rotation(0, 0, 90, 1), 1, 1, 0, 0, 1},
        {"full turn in four copies", Rotation(0, 0, 90, 4), 4, 3, -2, 3, -2},
        {"mirror in the line x = 2", Symmetry(2, 0, 90, 5), 1, 3, 5, 1, 5},
        {"mirror in the line y = 1", Symmetry(0, 1, 0, 1), 1, 2, 3, 2, -1},
        {"mirror in the diagonal", Symmetry(0, 0, 45, 1), 1, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before TransformCopyPoint, which is not told the number of the copy.
        SetCopyTransform(c.params, c.copy);
        const CPointF q = TransformCopyPoint(c.params, c.x, c.y);
        // Angles that are not multiples of 90 degrees go through float sines.
        EXPECT_NEAR(q.x, c.ex, 1e-6);
        EXPECT_NEAR(q.y, c.ey, 1e-6);
    }
    EXPECT_EQ(DuplicateCopyCount(Symmetry(0, 0, 30, 7)), 1) << "one mirror image whatever the copies say";
    EXPECT_EQ(DuplicateCopyCount(Rotation(0, 0, 30, 7)), 7);
}

// Rows and fans of copies of a square region: the counts tell whether the
// copies merged with the source and with each other.
TEST_F(DuplicateTest, CopiesOfASquareMergeWhereTheyTouch)
{
    struct Case {
        const char* what;
        float size;
        CTransformParams params;
        int vertices, edges, regions;
        std::vector<CPointF> copies;  // a point inside each new region
        int selected;                 // regions selected after
    };
    // The touching 2 x 2 squares share sides: 4 + 3 * 2 = 10 vertices and 4 + 3 * 3 = 13 edges.
    // Unit squares by the same vector stay apart, 4 * 4 = 16 of each. Quarter turns about a corner
    // fill a block of two by two unit squares with 9 vertices and 12 edges; a fourth turn lands on
    // the source and adds nothing but its selection.
    const Case cases[] = {
        {"three copies by (2, 0) touching", 2, Displacement(2, 0, 3), 10, 13, 4, {{3, 1}, {5, 1}, {7, 1}}, 3},
        {"three copies by (2, 0) apart", 1, Displacement(2, 0, 3), 16, 16, 4, {{2.5f, .5f}, {4.5f, .5f}, {6.5f, .5f}}, 3},
        {"three quarter turns about a corner", 1, Rotation(0, 0, 90, 3), 9, 12, 4,
         {{-.5f, .5f}, {-.5f, -.5f}, {.5f, -.5f}}, 3},
        {"four quarter turns: the last lands on the source", 1, Rotation(0, 0, 90, 4), 9, 12, 4,
         {{-.5f, .5f}, {-.5f, -.5f}, {.5f, -.5f}}, 4},
        {"a half turn about the centre lands on the source", 2, Rotation(1, 1, 180, 1), 4, 4, 1, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the fixture's document, so each starts by emptying it and setting it up
        // anew.
        doc.DeleteContents();
        doc.OnNewDocument();
        Square(0, 0, c.size, c.size);
        const int iron = AddLabel("iron");
        RegionAt(0.5f, 0.5f)->nLabel = static_cast<std::int16_t>(iron);
        SelectRegion(0.5f, 0.5f);
        Run(c.params, fw::AnswerYes);
        // The messages of earlier cases are still in the list, so the last one is read.
        EXPECT_EQ(ui->Texts().back(), "Do you want to create\nall the hilighted items?");
        EXPECT_EQ(ui->Messages().back().flags, unsigned(fw::MbYesNo | fw::MbIconQuestion));
        EXPECT_EQ(Count(0), c.vertices);
        EXPECT_EQ(Count(1), c.edges);
        EXPECT_EQ(Count(2), c.regions);
        for (const CPointF& p : c.copies) {
            const CModelBlock* b = RegionAt(p.x, p.y);
            ASSERT_NE(b, doc.m_pOuterBlock) << p.x << " " << p.y;
            EXPECT_EQ(LabelOf(b), "iron");
            EXPECT_TRUE(b->nFlags & BF_SELECTED) << "the copies become the selection";
        }
        // The source is selected again only where a copy landed on it.
        EXPECT_EQ(doc.m_nSelBlocks, c.selected);
        // Only a region was selected, so the sides and corners of its copies must not count as
        // selected items of their own.
        EXPECT_EQ(doc.m_nSelEdges, 0);
        EXPECT_EQ(doc.m_nSelVertices, 0);
        ExpectSelectionSound();
        ExpectConsistent();
    }
}

// A half disc whose arc bulges to +x, mirrored in the y axis: one image,
// bulging to -x.
TEST_F(DuplicateTest, SymmetryMakesOneImageWithArcsBulgingOutwards)
{
    // The arc has centre (1, 1) and radius 1, and the line closes it along x = 1.
    Arc(1, 0, 1, 2, kPi);  // counter-clockwise round (1, 1) through (2, 1)
    Line(1, 2, 1, 0);
    RegionAt(1.5f, 1)->nLabel = static_cast<std::int16_t>(AddLabel("coil"));
    SelectRegion(1.5f, 1);
    ASSERT_EQ(doc.m_nSelBlocks, 1);
    // Asks for three copies and gets one image, hence twice the 2 vertices, 2 edges and 1 region
    // of the source.
    Run(Symmetry(0, 0, 90, 3), fw::AnswerYes);
    EXPECT_EQ(Count(0), 4);
    EXPECT_EQ(Count(1), 4);
    ASSERT_EQ(Count(2), 2);
    // A mirror reverses the sense of an arc. The image should reach from x = -2 to x = -1, so -1.8
    // and -1.5 lie in it; an arc that kept its sense would bulge the other way and take in -0.5.
    const CModelBlock* image = RegionAt(-1.8f, 1);
    EXPECT_NE(image, doc.m_pOuterBlock) << "the image bulges to -x";
    EXPECT_EQ(RegionAt(-0.5f, 1), doc.m_pOuterBlock);
    EXPECT_EQ(RegionAt(-1.5f, 1), image);
    const CModelEdge* arc = nullptr;
    // The source arc has its centre at x = 1, so the sign of cx tells the image from it.
    for (CModelEdge* e : Edges())
        if (IsArc(e) && e->cx < 0)
            arc = e;
    ASSERT_NE(arc, nullptr);
    EXPECT_FLOAT_EQ(arc->cx, -1.0f);
    EXPECT_FLOAT_EQ(arc->cy, 1.0f);
    EXPECT_FLOAT_EQ(arc->fRadius, 1.0f);
    EXPECT_NEAR(ContourArea(image), kPi / 2, 1e-5);
    EXPECT_EQ(LabelOf(image), "coil") << "the mirror swaps the sides of every edge";
    EXPECT_EQ(doc.m_nSelBlocks, 1);
    EXPECT_TRUE(image->nFlags & BF_SELECTED);
    ExpectSelectionSound();
    ExpectConsistent();
}

// A label follows its region only if that region itself was selected. Selected edges can enclose
// the same area again, but the region that arises there has no selected source and stays
// unlabelled.
TEST_F(DuplicateTest, LabelsGoOnlyToCopiesOfSelectedRegions)
{
    struct Case {
        const char* what;
        bool selectRegion;   // else its four edges
        bool selectHoleRegion;
        const char* copyLabel;
        const char* copyHoleLabel;
    };
    const Case cases[] = {
        {"the region", true, false, "iron", ""},
        {"only its edges", false, false, "", ""},
        {"the region and the region of its hole", true, true, "iron", "air"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc.DeleteContents();
        doc.OnNewDocument();
        // A 4 x 4 square with a 2 x 2 hole that is a region of its own.
        Square(0, 0, 4, 4);
        // Makes (0.5, 0.5) and (2, 2) points of two different regions, labelled apart so that a
        // mix-up shows.
        Square(1, 1, 3, 3);
        const int iron = AddLabel("iron");
        const int air = AddLabel("air");
        const int rim = AddLabel("rim");
        RegionAt(0.5f, 0.5f)->nLabel = static_cast<std::int16_t>(iron);
        RegionAt(2, 2)->nLabel = static_cast<std::int16_t>(air);
        for (CModelEdge* e : Edges())
            e->nLabel = static_cast<std::int16_t>(rim);
        if (c.selectRegion) {
            SelectRegion(0.5f, 0.5f);
        } else {
            for (CModelEdge* e : Edges())
                if (e->side[0].pBlock == RegionAt(0.5f, 0.5f) || e->side[1].pBlock == RegionAt(0.5f, 0.5f))
                    doc.SetEdgeSelection(e, 1);
        }
        if (c.selectHoleRegion)
            SelectRegion(2, 2);
        Run(Displacement(10, 0, 1), fw::AnswerYes);
        // The probe points are the source points moved by 10: (0.5, 0.5) becomes (10.5, 0.5), and
        // (2, 2) in the hole becomes (12, 2).
        EXPECT_EQ(LabelOf(RegionAt(10.5f, 0.5f)), c.copyLabel);
        EXPECT_EQ(LabelOf(RegionAt(12, 2)), c.copyHoleLabel);
        for (CModelEdge* e : Edges())
            EXPECT_EQ(e->nLabel, rim) << "edges keep their labels";
        ExpectSelectionSound();
        ExpectConsistent();
    }
}

// No: the file the model writes is what it was, and so are the views, one
// of which had to widen to show the copies.
TEST_F(DuplicateTest, NoLeavesTheModelAndTheViewsAsTheyWere)
{
    Square(0, 0, 2, 2);
    // Chord 2 and a quarter turn give a radius of about 1.41, so the arc sags about 0.41 below the
    // x axis. The point (3, -0.2) selected further down is inside this lens.
    Arc(2, 0, 4, 0, kPi / 2);
    Line(4, 0, 2, 0);
    RecordingView& wide = AddView(CRect2f(-1, -20, 40, 20));
    // Ends at x = 5 while the third copy reaches x = 16, so this view has to widen; the other one
    // reaches 40 and need not.
    RecordingView& near = AddView(CRect2f(-1, -1, 5, 3));
    const CRect2f wideBefore = wide.map.Visible();
    const CRect2f nearBefore = near.map.Visible();
    SelectRegion(1, 1);
    SelectRegion(3, -0.2f);
    // Cleared after the drawing and selecting, so that IsModified speaks for the duplication
    // alone.
    doc.SetModifiedFlag(0);
    const std::vector<std::uint8_t> before = SaveBytes(doc);
    bool previewShown = false;
    // The lines are looked for here because the near view has its old mapping again once Run
    // returns. The top of the square, (0, 2) to (2, 2), moved by three times 4 is (12, 2) to (14,
    // 2).
    ui->onAsk = [&] {
        previewShown = doc.m_bDuplicatePreview;
        EXPECT_TRUE(near.HasLine(12, 2, 14, 2)) << "the third copy is drawn in the widened view";
        EXPECT_TRUE(wide.HasLine(12, 2, 14, 2));
    };
    Run(Displacement(4, 0, 3), fw::AnswerNo);
    EXPECT_TRUE(previewShown);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(SaveBytes(doc) == before) << "No changed the model";
    EXPECT_TRUE(wide.shown.empty()) << "the copies were in sight";
    ASSERT_EQ(near.shown.size(), 2u) << "widened for the preview, then set back";
    // This view was never told to show another rectangle, so it must match exactly, without a
    // tolerance.
    EXPECT_EQ(wide.map.Visible(), wideBefore);
    const CRect2f& back = near.map.Visible();
    // Set back through the pixel mapping: float rounding of the scale.
    EXPECT_NEAR(back.x0, nearBefore.x0, 1e-5);
    EXPECT_NEAR(back.y0, nearBefore.y0, 1e-5);
    EXPECT_NEAR(back.x1, nearBefore.x1, 1e-5);
    EXPECT_NEAR(back.y1, nearBefore.y1, 1e-5);
    EXPECT_GT(wide.invalidated, 0) << "the preview was erased";
    ExpectSelectionSound();
    ExpectConsistent();
}

// Two views: a repaint during the question draws the preview (the model
// drawing's last step); after Yes the copies are selected once.
TEST_F(DuplicateTest, TwoViewsShowThePreviewAndTheCopiesAreSelectedOnce)
{
    // Together with the next two lines this gives one region, one edge and one lone vertex to
    // select, so each kind of item goes through the same run.
    Square(0, 0, 1, 1);
    Line(3, 0, 3, 1);
    V(5, 5);
    RecordingView& a = AddView(CRect2f(-1, -1, 20, 10));
    RecordingView& b = AddView(CRect2f(-1, -1, 20, 10));
    SelectRegion(0.5f, 0.5f);
    doc.SetEdgeSelection(EdgeBetween(3, 0, 3, 1), 1);
    doc.ToggleVertexSelection(VertexAt(5, 5), 1);
    ui->onAsk = [&] {
        for (RecordingView* v : {&a, &b}) {
            // Drops the lines recorded when the preview first appeared; those found below can only
            // come from the repaint.
            v->dc.Clear();
            DrawModel(doc, *v);
            EXPECT_TRUE(v->HasLine(2, 1, 3, 1)) << "copy 1 of the square's top";
            EXPECT_TRUE(v->HasLine(4, 1, 5, 1)) << "copy 2 of the square's top";
            EXPECT_TRUE(v->HasLine(5, 0, 5, 1)) << "copy 1 of the edge";
            EXPECT_TRUE(v->HasLine(7, 0, 7, 1)) << "copy 2 of the edge";
        }
    };
    Run(Displacement(2, 0, 2), fw::AnswerYes);
    // Two copies of three items give two of each kind. Copy 1 of the edge, at x = 5, is also the
    // right side of copy 2 of the square, and the merged edge is still counted once.
    EXPECT_EQ(doc.m_nSelBlocks, 2);
    EXPECT_EQ(doc.m_nSelEdges, 2);
    EXPECT_EQ(doc.m_nSelVertices, 2);
    EXPECT_TRUE(VertexAt(7, 5)->nFlags & VF_SELECTED);
    EXPECT_TRUE(VertexAt(9, 5)->nFlags & VF_SELECTED);
    // No copy landed on (5, 5), so the source has lost its selection to the copies.
    EXPECT_FALSE(VertexAt(5, 5)->nFlags & VF_SELECTED);
    ExpectSelectionSound();
    ExpectConsistent();
}

// The command: the dialog in Duplicate mode, and nothing without a change.
TEST_F(DuplicateTest, TheCommandRunsTheDialogInDuplicateMode)
{
    Square(0, 0, 1, 1);
    SelectRegion(0.5f, 0.5f);
    int mode = -1;
    // Stands in for the dialog; answering true accepts the values. It captures mode by reference
    // and is replaced further down, before mode goes out of scope.
    CTransformParams::SetEditor([&](CTransformParams& p) {
        mode = p.mode;
        p.duplicateKind = TK_DISPLACEMENT;
        p.vector = CPointF(0, 0);
        return true;
    });
    // This first run goes through the command routing, the second calls the handler itself.
    fw::CommandMessage run{fw::CommandMessage::Execute, ID_MODEL_DUPLICATE_SELECTION, nullptr};
    EXPECT_TRUE(doc.OnCmdMsg(run));
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(ui->Texts().empty()) << "a zero vector asks nothing";

    // A mirror in the x axis puts the image of the unit square right below it. The two share the
    // side on y = 0, and (0.5, -0.5) lies in the new region.
    CTransformParams::SetEditor([](CTransformParams& p) {
        p.duplicateKind = TK_SYMMETRY;
        p.point = CPointF(0, 0);
        p.lineAngle = 0;
        return true;
    });
    ui->PushAnswer(fw::AnswerYes);
    doc.OnDuplicateSelection();
    EXPECT_NE(RegionAt(0.5f, -0.5f), doc.m_pOuterBlock);
    EXPECT_EQ(Count(2), 2);
    ExpectConsistent();
}

TEST_F(DuplicateTest, ACopyBeyondTheFloatRangeIsRefusedAndChangesNothing)
{
    Square(0, 0, 1, 1);
    SelectRegion(0.5f, 0.5f);
    doc.SetModifiedFlag(0);
    const std::vector<std::uint8_t> before = SaveBytes(doc);
    // The first copy at 3e38 still fits a float, the second at 6e38 is past the limit of about
    // 3.4e38. The refusal therefore has to look at the last copy before making the first. No
    // answer is queued because no question is expected.
    doc.DuplicateSelection(Displacement(3e38f, 0, 2));
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_EQ(ui->Texts()[0], "This transformation breaks the region's integrity");
    EXPECT_TRUE(SaveBytes(doc) == before);
    EXPECT_EQ(doc.m_nSelBlocks, 1) << "refused before anything changed";
    EXPECT_EQ(doc.m_vertexCopies.GetCount(), 0);
}

// An exception while the copies are made (here a view that fails to redraw
// the n-th new vertex): it passes on, the preview is over, the working pools
// are empty, and the model holds the copies made so far, consistent.
TEST_F(DuplicateTest, AnExceptionWhileCopyingLeavesAConsistentModel)
{
    // Three copies of a square standing apart make 12 new vertices, so even the fifth redraw comes
    // while copies are being made.
    for (int failAt : {1, 2, 3, 5}) {
        SCOPED_TRACE(failAt);
        doc.DeleteContents();
        doc.OnNewDocument();
        RecordingView& view = AddView(CRect2f(-1, -1, 10, 3));
        Square(0, 0, 1, 1);
        Arc(1, 0, 1, 1, kPi / 3);
        SelectRegion(0.5f, 0.5f);
        // Armed only once the question is open, so vertex redraws from drawing the model and
        // showing the preview do not count.
        ui->onAsk = [&] { view.throwAtVertex = failAt; };
        ui->PushAnswer(fw::AnswerYes);
        EXPECT_THROW(doc.DuplicateSelection(Displacement(2, 0, 3)), std::runtime_error);
        view.throwAtVertex = 0;
        EXPECT_FALSE(doc.m_bDuplicatePreview);
        EXPECT_EQ(doc.m_vertexCopies.GetCount(), 0);
        EXPECT_EQ(doc.m_edgeCopies.GetCount(), 0);
        // These flags are working marks of the operation; one left behind would be taken for a
        // mark of the next run.
        for (CModelVertex* v : Vertices())
            EXPECT_FALSE(v->nFlags & (VF_NEW | VF_MOVEMARK | VF_COPYSELECT));
        ExpectSelectionSound();
        ExpectConsistent();
        // The command works again.
        SelectRegion(0.5f, 0.5f);
        // The old hook would arm the view again during the next question and make the run below
        // throw.
        ui->onAsk = nullptr;
        Run(Displacement(0, 2, 1), fw::AnswerYes);
        EXPECT_NE(RegionAt(0.5f, 2.5f), doc.m_pOuterBlock);
        ExpectConsistent();
    }
}

// Random duplicates of random selections on random models: No changes
// nothing; Yes leaves a consistent model with a sound selection.
TEST_F(DuplicateTest, RandomDuplicatesLeaveTheModelConsistent)
{
    int made = 0;
    for (unsigned seed = 1; seed <= 250; ++seed) {
        // One generator serves the model, the picks and the parameters, so a seed number is enough
        // to repeat a failure with the same compiler and library.
        std::mt19937 rng(seed);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto coord = [&] { return 0.5f * static_cast<float>(uniform(0, 16)); };
        doc.DeleteContents();
        doc.OnNewDocument();
        const int label = AddLabel("L");
        RandomShapes(rng);
        for (CModelBlock* b : Regions())
            if (uniform(0, 1))
                b->nLabel = static_cast<std::int16_t>(label);
        // Some models are meshed: copies that cross a mesh remove it, and
        // copies may land on edges cut at auxiliary vertices.
        const bool meshed = uniform(0, 2) == 0;
        if (meshed)
            BuildMesh(doc, nullptr, false);
        // Checked before the first duplicate, so a fault in drawing or meshing is not blamed on
        // the copying.
        ASSERT_EQ(CheckModelInvariants(doc), "") << "seed " << seed;
        for (int step = 0; step < 3; ++step) {
            std::ostringstream what;
            what << "seed " << seed << " step " << step;
            SCOPED_TRACE(what.str());
            // After a Yes the copies are selected; without this, the next step would duplicate
            // them along with its own picks.
            doc.OnUnselectAll();
            const int picks = uniform(1, 3);
            for (int i = 0; i < picks; ++i) {
                const std::vector<CModelBlock*> regions = Regions();
                const std::vector<CModelEdge*> edges = Edges();
                const std::vector<CModelVertex*> vertices = Vertices();
                // Needs a non-empty list, since the upper bound would be -1 otherwise. The
                // conditions below see to that, and a pick of a kind that is lacking falls through
                // to the vertices.
                auto any = [&](const auto& items) { return items[static_cast<size_t>(uniform(0, int(items.size()) - 1))]; };
                const int kind = uniform(0, 3);
                if (kind <= 1 && !regions.empty())
                    doc.SetBlockSelection(any(regions), 1);
                else if (kind == 2 && !edges.empty())
                    doc.SetEdgeSelection(any(edges), 1);
                else if (!vertices.empty())
                    doc.ToggleVertexSelection(any(vertices), 1);
            }
            if (doc.m_nSelVertices + doc.m_nSelEdges + doc.m_nSelBlocks == 0)
                continue;
            // Only gives params a value to start with; each branch of the switch replaces it.
            CTransformParams params = Displacement(0, 0, 1);
            const int copies = uniform(1, 3);
            switch (uniform(0, 2)) {
            case 0:
                // Moves by -4 to 4 in half units, the grid RandomShapes draws on, so copies often
                // meet or cover existing vertices and edges exactly.
                params = Displacement(0.5f * static_cast<float>(uniform(-8, 8)),
                                      0.5f * static_cast<float>(uniform(-8, 8)), copies);
                break;
            case 1:
                params = Rotation(coord(), coord(), 15.0 * uniform(-12, 12), copies);
                break;
            default:
                // Multiples of 15 from 0 to 165 cover each line direction once, as 180 degrees
                // would be the same mirror line as 0.
                params = Symmetry(coord(), coord(), 15.0 * uniform(0, 11), copies);
                break;
            }
            // About one step in four answers No and must leave the saved bytes and the modified
            // flag alone.
            if (uniform(0, 3) == 0) {
                doc.SetModifiedFlag(0);
                const std::vector<std::uint8_t> before = SaveBytes(doc);
                Run(params, fw::AnswerNo);
                EXPECT_TRUE(SaveBytes(doc) == before) << "No changed the model";
                EXPECT_FALSE(doc.IsModified());
            } else {
                Run(params, fw::AnswerYes);
                ++made;
            }
            EXPECT_EQ(CheckModelInvariants(doc), "");
            EXPECT_EQ(CheckModelGeometry(doc), "");
            ExpectSelectionSound();
            // The expectations above do not end the test. Leaving here stops at the first bad
            // step, before later steps build on a broken model.
            if (HasFailure())
                return;
        }
    }
    // Guards against a run that skips nearly everything: of at most 750 steps, more than 100 must
    // really have made copies.
    EXPECT_GT(made, 100);
}

}  // namespace
