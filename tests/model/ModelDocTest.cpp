// The model document's life cycle, extent, tolerance and the requests it
// sends its views.
#include <ctime>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/View.h"
#include "shell/ProblemDoc.h"
#include "shell/TemplateSlots.h"
#include "tests/model/ModelTestSupport.h"

using namespace modeltest;

namespace {

// A view that records what its document tells it.
class RecordingView : public fw::View {
public:
    struct Update {
        long hint;
        CModelRedrawRequest::Kind kind;
        const void* item;
        int mode;
    };
    // The object pointer is read as a redraw request only under kHintRedrawItem, since other hints
    // may carry something else or nothing. Their records keep the placeholders: kind Vertex, a
    // null item and mode -1. A check on kind Vertex alone would therefore also match them.
    void OnUpdate(fw::View*, long hint, const void* object) override
    {
        Update u{hint, CModelRedrawRequest::Vertex, nullptr, -1};
        if (hint == CModelDoc::kHintRedrawItem) {
            const auto* r = static_cast<const CModelRedrawRequest*>(object);
            u.kind = r->kind;
            u.item = r->pItem;
            u.mode = r->nMode;
        }
        updates.push_back(u);
    }
    std::vector<Update> updates;
};

TEST(ModelDocTest, NewModelIsStampedWithTheCreationTime)
{
    CModelDoc doc;
    // The document is a local variable, so the framework must not delete it.
    doc.SetAutoDelete(false);
    // The stamp counts whole seconds and the clock may tick over during the call, so the test
    // brackets it between two readings instead of expecting one value.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_TRUE(doc.OnNewDocument());
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_GE(doc.m_tStamp, before);
    EXPECT_LE(doc.m_tStamp, after);
    EXPECT_EQ(doc.m_nBlocks, 1);
    EXPECT_EQ(doc.m_dUnitsPerMetre, 1.0);
    EXPECT_TRUE(doc.m_bSpacingDirty);
    EXPECT_EQ(doc.GetExtent(), CRect2f(0, 0, 1, 1));
}

TEST(ModelDocTest, ToleranceFollowsTheFartherCornerOfTheExtent)
{
    CModelDoc doc;
    doc.SetAutoDelete(false);
    // The distance runs from the origin to whichever corner lies farther away. For (-6, -8) to (1,
    // 1) the lower corner wins with 10 against about 1.41; in the last case both corners are 5
    // away.
    struct Case {
        float x0, y0, x1, y1;
        double distance;
    } cases[] = {{0, 0, 3, 4, 5}, {-6, -8, 1, 1, 10}, {0, 0, 1, 1, std::sqrt(2.0)}, {-3, -4, 3, 4, 5}};
    for (const Case& c : cases) {
        doc.SetExtent(c.x0, c.y0, c.x1, c.y1);
        EXPECT_DOUBLE_EQ(doc.m_dTolerance, c.distance * 1.1920928955078125e-6);
    }
}

TEST(ModelDocTest, AProblemsLengthUnitScalesTheExtentAndTheTolerance)
{
    CModelDoc doc;
    doc.SetAutoDelete(false);
    doc.OnNewDocument();
    doc.SetExtent(0, 0, 3, 4);
    // The new model starts at 1 unit per metre, so changing to 1000 multiplies the extent by 1000.
    // Corner (3, 4) becomes (3000, 4000), whose distance of 5000 gives the new tolerance.
    doc.ApplyProblemSettings({1 /* mm */, 1 /* axisymmetric */, true});
    EXPECT_DOUBLE_EQ(doc.m_dUnitsPerMetre, 1000.0);
    EXPECT_EQ(doc.m_nUnit, 1);
    EXPECT_EQ(doc.m_nClass, 1);
    EXPECT_TRUE(doc.m_bPolar);
    EXPECT_EQ(doc.GetExtent(), CRect2f(0, 0, 3000, 4000));
    EXPECT_DOUBLE_EQ(doc.m_dTolerance, 5000 * 1.1920928955078125e-6);
}

TEST(ModelDocTest, OpenProblemsNamingTheFileHoldTheModelAndTheFirstGivesItsUnit)
{
    fw::Application app;
    fw::DocTemplate* problems = app.AddDocTemplate(std::make_unique<fw::DocTemplate>(
        129, "CProblemDoc", "", "", [] { return std::make_unique<CProblemDoc>(); }, "\nDoc\nDoc\n\n\n\n"));
    // The model is handed no reference to the problems below. It can find them only through this
    // template slot, so the slot is filled before the model is created.
    app.SetTemplateAt(kProblemTemplateSlot, problems);
    const std::string path = "/models/motor.mod";
    auto open = [&](const std::string& model, int unit, int flags) {
        auto* p = dynamic_cast<CProblemDoc*>(problems->CreateNewDocument());
        p->m_szModelPath = model;
        p->m_nUnit = unit;
        p->m_nClass = ClassAxisymmetric;
        p->m_nFlags = flags;
        return p;
    };
    CProblemDoc* first = open(path, UnitMillimetres, FlagPolar);
    CProblemDoc* second = open(path, UnitCentimetres, 0);
    // This path differs from the model's only in the case of one letter, which is enough to keep
    // the problem from being attached.
    CProblemDoc* other = open("/models/Motor.mod", UnitKilometres, 0);
    {
        // The inner scope destroys the model while the problems still exist, so their pointers can
        // be read afterwards.
        CModelDoc doc;
        doc.SetAutoDelete(false);
        // The path has to be set before OnNewDocument, because that call matches it against the
        // problems' model paths.
        doc.SetPathName(path, false);
        ASSERT_TRUE(doc.OnNewDocument());
        EXPECT_EQ(first->m_pModelDoc, &doc);
        EXPECT_EQ(second->m_pModelDoc, &doc);
        EXPECT_EQ(other->m_pModelDoc, nullptr);
        // Both matching problems are attached, but the first one's millimetres win over the second
        // one's centimetres. The default unit extent accordingly grows to 1000.
        EXPECT_EQ(doc.m_nUnit, UnitMillimetres);
        EXPECT_EQ(doc.m_nClass, ClassAxisymmetric);
        EXPECT_TRUE(doc.m_bPolar);
        EXPECT_DOUBLE_EQ(doc.m_dUnitsPerMetre, 1000.0);
        EXPECT_EQ(doc.GetExtent(), CRect2f(0, 0, 1000, 1000));
    }
    // A destroyed model leaves no pointer behind.
    EXPECT_EQ(first->m_pModelDoc, nullptr);
    EXPECT_EQ(second->m_pModelDoc, nullptr);
}

TEST(ModelDocTest, OpeningAMissingFileOffersToCreateIt)
{
    const std::string path = testing::TempDir() + "vellumet-missing-model.mod";
    // A file left by an earlier run would be opened without the question.
    std::remove(path.c_str());
    {
        fw::ScriptedUi& ui = fw::InstallScriptedUi();
        // The answer is queued first because the question comes up inside OnOpenDocument.
        ui.PushAnswer(fw::AnswerCancel);
        CModelDoc doc;
        doc.SetAutoDelete(false);
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(ui.Texts().size(), 1u);
        EXPECT_EQ(ui.Texts()[0], path + " does not exist. Do you want to create it now?");
        EXPECT_EQ(doc.m_pOuterBlock, nullptr);
    }
    {
        fw::ScriptedUi& ui = fw::InstallScriptedUi();
        ui.PushAnswer(fw::AnswerOk);
        CModelDoc doc;
        doc.SetAutoDelete(false);
        EXPECT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetPathName(), path);
        ASSERT_TRUE(doc.m_pOuterBlock);
        EXPECT_EQ(doc.m_nBlocks, 1);
        EXPECT_EQ(ui.Unscripted(), 0);
    }
}

TEST(ModelDocTest, ViewsHearOfNewExtentsAndOfItemsToRedraw)
{
    Drawing d;
    RecordingView view;
    // The view is attached before anything is drawn, so the first vertex's requests are recorded
    // too.
    d.doc.AddView(&view);
    CModelVertex* a = d.V(0, 0);
    // The vertex is drawn, and the extent grows to hold it.
    bool drewVertex = false, extent = false;
    for (const auto& u : view.updates) {
        drewVertex |= u.hint == CModelDoc::kHintRedrawItem && u.kind == CModelRedrawRequest::Vertex && u.item == a &&
                      u.mode == 0;
        extent |= u.hint == CFloatDoc::kHintExtentChanged;
    }
    EXPECT_TRUE(drewVertex);
    EXPECT_TRUE(extent);
    view.updates.clear();
    d.Line(0, 0, 2, 0);
    CModelEdge* e = d.Edges()[0];
    // The hint needs no check here: updates other than redraw requests are recorded as Vertex, so
    // kind Edge already implies one.
    bool drewEdge = false;
    for (const auto& u : view.updates)
        drewEdge |= u.kind == CModelRedrawRequest::Edge && u.item == e && u.mode == 0;
    EXPECT_TRUE(drewEdge);
    // Splitting erases the edge, then draws both pieces; deleting erases.
    view.updates.clear();
    // The point (1, 0) lies inside the edge from (0, 0) to (2, 0), so adding it splits that edge
    // in two.
    d.V(1, 0);
    std::vector<int> edgeModes;
    for (const auto& u : view.updates)
        if (u.hint == CModelDoc::kHintRedrawItem && u.kind == CModelRedrawRequest::Edge)
            edgeModes.push_back(u.mode);
    // Comparing the whole list fixes the order as well as the count: mode 2 erases the old edge
    // before mode 0 draws each piece. An erase coming later would wipe out pieces lying on the
    // same line.
    EXPECT_EQ(edgeModes, (std::vector<int>{2, 0, 0}));
    view.updates.clear();
    CModelEdge* piece = d.Edges()[0];
    d.doc.DeleteEdge(piece);
    bool erased = false;
    // After the deletion the piece's pointer is only compared as an address, never dereferenced.
    for (const auto& u : view.updates)
        erased |= u.kind == CModelRedrawRequest::Edge && u.item == piece && u.mode == 2;
    EXPECT_TRUE(erased);
    EXPECT_TRUE(d.doc.IsModified());
    // The view is declared after the drawing and so is destroyed first; it must be detached while
    // it still exists.
    d.doc.RemoveView(&view);
}

TEST(ModelDocTest, NoRegionForAPointShowsInternalError)
{
    Drawing d;
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    // Without its outer block the model has no region for a point outside.
    CModelBlock* outer = d.doc.m_pOuterBlock;
    outer->pOwner = outer;  // hides it from the search
    // The failed search reports the error and still returns the outer block, so the caller gets a
    // block and not null.
    EXPECT_EQ(d.doc.BlockAtPoint(5, 5), outer);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Internal Error"});
    // The owner is reset so that the document is not torn down with a block that owns itself.
    outer->pOwner = nullptr;
}

}  // namespace
