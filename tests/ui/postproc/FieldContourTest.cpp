// The user contour in a real field window, offscreen, on the solved coaxial
// capacitor (an annulus of radii 1 cm and 4 cm round an unmeshed inner
// conductor): the Contour commands' enabling, checks and texts through the
// window's command route; lines and an arc dragged with the mouse, closing
// into a filled region; edges picked into a chain round the outer circle;
// blocks picked, merged and taken out again, the annulus' hole ring picking
// its owner; the Add Lines dialog adding to the window's own contour; the
// other windows of the document keeping theirs, a new window starting with
// a copy of its source's; paper drawing the contour with
// copy, never XOR.  Every change drawn with XOR and taken back leaves the
// window's picture exactly as it was.
#include <cmath>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/core/RecordingSurface.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/ContourCommands.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/ContourEditDlg.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/ResultsWindows.h"
#include "resources/CommandIds.h"
#include "resources/ids/ContourEditIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"
#include "solvers/ScalarSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include "platform/qt/ClipboardPicture.h"
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInner = 0.01, kOuter = 0.04;   // the coax's radii

class FieldContourTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        ResultsFamilies().Clear();
        RegisterResultsWindows();
        RegisterScalarSolverStages();
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        const std::string folder = dir.path().toStdString();
        vmexamples::Make("coax", folder, 1.0);
        auto* problem = dynamic_cast<CProblemDoc*>(ProblemTemplate()->OpenDocumentFile(folder + "/coax.pbm", false, false));
        ASSERT_TRUE(problem && SolveProblemNow(*problem));
        problem->OnAnalyzeResults();
        doc = dynamic_cast<ShowDoc*>(problem->m_pResultsDoc);
        ASSERT_TRUE(doc && !doc->GetViews().empty());
        dialogtest::Pump();
        view = dynamic_cast<FieldView*>(doc->GetViews()[0]);
        ASSERT_NE(view, nullptr);
        if (auto* sub = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()))
            sub->resize(900, 600);
        dialogtest::Pump();
        view->UpdateNow();
    }
    void TearDown() override
    {
        view = nullptr;
        doc = nullptr;
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClearSolverStages();
        ResultsFamilies().Clear();
    }

    CContour& Contour() { return view->m_Contour; }
    QWidget* Port() const { return view->viewport(); }
    // The window pixel of a model point, and the model point of a pixel.
    QPoint At(double x, double y) const
    {
        const CPointI l = view->ViewMapping().WorldToClient(CPointF(static_cast<float>(x), static_cast<float>(y)));
        return view->ClientFromLogical(fw::Point{l.x, l.y});
    }
    CPointF World(QPoint c) const
    {
        const fw::Point p = view->LogicalFromClient(c.x(), c.y());
        return view->ClientToWorld(p.x, p.y);
    }
    // The model point of a pixel where the window's pick puts it (onto a
    // vertex or an edge within the pick tolerance).
    CPointF Snapped(QPoint c) const
    {
        CPointF p = World(c);
        doc->HitTest(p, view->m_dHitTol, view->m_dHitTol, true);
        return p;
    }
    void PostMouse(QEvent::Type type, QPoint at, Qt::MouseButton button)
    {
        const Qt::MouseButtons held = type == QEvent::MouseMove ? Qt::MouseButtons(button) : Qt::NoButton;
        QCoreApplication::postEvent(Port(), new QMouseEvent(type, QPointF(at), Port()->mapToGlobal(QPointF(at)), button, held, {}));
    }
    // A press at `from`, the pointer on to `to`, released there (the
    // tracker's own loop takes the posted events).
    void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
    {
        PostMouse(QEvent::MouseMove, (from + to) / 2, button);
        PostMouse(QEvent::MouseMove, to, button);
        PostMouse(QEvent::MouseButtonRelease, to, button);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), Port()->mapToGlobal(QPointF(from)), button, button, {});
        QApplication::sendEvent(Port(), &press);
        QApplication::processEvents();
    }
    void Click(double x, double y) { Drag(At(x, y), At(x, y)); }
    void SetAngle(double degrees) { GetMainFrame()->PostToolBar()->SetAngle(degrees); }
    fw::CommandState Query(int id) { return view->QueryCommand(id); }
    // With VELLUMET_GRAB_DIR set, the window as it is now goes there.
    void Grab(const char* name)
    {
        if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
            view->UpdateNow();
            view->viewport()->grab().save(QString::fromStdString(std::string(grab) + "/" + name + ".png"));
        }
    }
    QImage Picture()
    {
        view->UpdateNow();
        return view->BackingImage().copy();
    }
    // The edges of the outer circle, each with a point of its own on it.
    std::vector<std::pair<CResultEdge*, CPointD>> OuterEdges()
    {
        std::vector<std::pair<CResultEdge*, CPointD>> edges;
        for (int i = 0; i < doc->EdgeCount(); ++i) {
            CResultEdge* e = doc->EdgeAt(i);
            if (!(e->flags & CResultEdge::Active) || !e->HasNodes() || e->nodeCount < 1)
                continue;
            const CPointD p = EdgePoint(*e, e->nodeCount / 2);
            if (std::fabs(std::hypot(p.x, p.y) - kOuter) < 1e-5)
                edges.emplace_back(e, p);
        }
        return edges;
    }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
    ShowDoc* doc = nullptr;
    FieldView* view = nullptr;
};

// The enabling, check and text of every Contour command for one state.
struct Expected {
    const char* state;
    bool addLines, close, oneStep, clear;
    const char* pickText;
    const char* deleteText;
};

void ExpectCommands(const std::function<fw::CommandState(int)>& query, const Expected& e, bool pickMode)
{
    SCOPED_TRACE(e.state);
    EXPECT_EQ(query(ID_POST_CONTOUR_ADD_LINES).enabled, e.addLines);
    EXPECT_EQ(query(ID_POST_CONTOUR_CLOSE).enabled, e.close);
    EXPECT_EQ(query(ID_POST_CONTOUR_CHANGE_DIRECTION).enabled, e.oneStep);
    EXPECT_EQ(query(ID_POST_XY_PLOT).enabled, e.oneStep);
    EXPECT_EQ(query(ID_POST_CONTOUR_CLEAR).enabled, e.clear);
    EXPECT_EQ(query(ID_POST_INTEGRAL_VALUES).enabled, e.clear);
    EXPECT_EQ(query(ID_POST_TABLE).enabled, e.clear);
    const fw::CommandState pick = query(ID_POST_CONTOUR_PICK);
    EXPECT_EQ(pick.text, e.pickText);
    EXPECT_EQ(pick.check, pickMode ? 1 : 0);
    EXPECT_EQ(query(ID_POST_CONTOUR_ANGLE).enabled, pickMode);
    const fw::CommandState del = query(ID_POST_CONTOUR_DELETE_LAST);
    EXPECT_EQ(del.text, e.deleteText);
    EXPECT_EQ(del.enabled, std::string(e.deleteText) != "Can't Delete Last");
}

}  // namespace

TEST_F(FieldContourTest, LinesAndAnArcDraggedCloseIntoARegionAndXorLeavesNoTrace)
{
    const auto query = [this](int id) { return Query(id); };
    const QImage bare = Picture();
    ExpectCommands(query, {"empty", true, false, false, false, "&Pick Elements (Line/Edge/Block)", "Can't Delete Last"}, false);

    // Pick Elements: the contour mode with the cross cursor.
    EXPECT_TRUE(view->SendCommand(ID_POST_CONTOUR_PICK));
    EXPECT_EQ(view->m_bContourMode, 1);
    EXPECT_EQ(Port()->cursor().shape(), Qt::CrossCursor);

    // A straight line A-B.
    SetAngle(0);
    const QPoint a = At(0.012, 0.02), b = At(0.022, 0.02), c = At(0.022, 0.03);
    Drag(a, b);
    ASSERT_EQ(Contour().m_nParts, 1);
    CContourPart* part = Contour().FirstPart();
    ASSERT_EQ(part->SegmentCount(), 1);
    EXPECT_EQ(part->m_pFirst->Start(), Snapped(a));
    EXPECT_EQ(part->m_pFirst->End(), Snapped(b));
    EXPECT_FALSE(part->m_pFirst->IsArc());
    ExpectCommands(query, {"one line", true, true, true, true, "&Pick Elements (Line)", "&Delete Last Line"}, true);
    const QImage oneLine = Picture();
    EXPECT_NE(oneLine, bare);

    // A quarter arc B-C, counter-clockwise: the press anywhere, the line goes on from B.
    SetAngle(90);
    Drag(At(0.017, 0.025), c);
    ASSERT_EQ(part->SegmentCount(), 2);
    const CContourSegment* arc = part->GetLastSegment();
    EXPECT_EQ(arc->Start(), Snapped(b));
    EXPECT_EQ(arc->End(), Snapped(c));
    ASSERT_TRUE(arc->IsArc());
    EXPECT_FALSE(arc->IsClockwise());
    Grab("contour-line-arc");
    const CPointD centre = ArcCentre(arc->x0, arc->y0, arc->x1, arc->y1, kPi / 2);
    EXPECT_NEAR(arc->cx, centre.x, 1e-7);
    EXPECT_NEAR(arc->cy, centre.y, 1e-7);

    // Back to A closes the part: a counter-clockwise region, the mode ends.
    SetAngle(0);
    Drag(c, a);
    EXPECT_TRUE(part->IsClosed());
    EXPECT_EQ(view->m_bContourMode, 0);
    EXPECT_EQ(Contour().GetCloseState(), 0) << "a closed part with lines takes nothing more";
    // A right triangle of legs 1 cm with a quarter-circle cap of radius 1/sqrt(2) cm on its leg.
    const double r2 = 0.5e-4;
    EXPECT_NEAR(Contour().m_dArea, 0.5e-4 + r2 / 2 * (kPi / 2 - 1), 3e-6);
    const QImage region = Picture();
    Grab("contour-region");
    // The region drawn bit by bit is what a full paint shows.
    view->InvalidateAll();
    EXPECT_EQ(Picture(), region);
    ExpectCommands(query, {"closed", false, false, true, true, "&Pick Elements", "&Delete Last Line"}, false);

    // Delete Last takes the closing line back; Change Direction; Clear.
    EXPECT_TRUE(view->SendCommand(ID_POST_CONTOUR_DELETE_LAST));
    EXPECT_FALSE(part->IsClosed());
    EXPECT_EQ(part->SegmentCount(), 2);
    EXPECT_TRUE(view->SendCommand(ID_POST_CONTOUR_CHANGE_DIRECTION));
    EXPECT_EQ(part->m_pFirst->Start(), Snapped(c));
    EXPECT_TRUE(view->SendCommand(ID_POST_CONTOUR_DELETE_LAST));   // the line, first before the reversal
    ASSERT_EQ(part->SegmentCount(), 1);
    EXPECT_EQ(part->m_pFirst->Start(), Snapped(c));
    EXPECT_TRUE(part->m_pFirst->IsArc());
    EXPECT_TRUE(view->SendCommand(ID_POST_CONTOUR_DELETE_LAST));
    EXPECT_EQ(Contour().m_nParts, 0);
    EXPECT_EQ(Picture(), bare) << "every XOR drawing was taken back";
    ExpectCommands(query, {"emptied", true, false, false, false, "&Pick Elements (Line/Edge/Block)", "Can't Delete Last"}, false);

    // Esc during a drag adds nothing; so does a drag shorter than the pick tolerance.
    view->SendCommand(ID_POST_CONTOUR_PICK);
    PostMouse(QEvent::MouseMove, b, Qt::LeftButton);
    QCoreApplication::postEvent(Port(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(a), Port()->mapToGlobal(QPointF(a)), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(Port(), &press);
    QApplication::processEvents();
    EXPECT_EQ(Contour().m_nParts, 0);
    // Close from the menu: a line back to the start, the mode ends; Delete
    // Last opens the part again.
    Drag(a, b);
    Drag(b, c);
    ASSERT_EQ(Contour().m_nParts, 1);
    EXPECT_TRUE(view->SendCommand(ID_POST_CONTOUR_CLOSE));
    part = Contour().FirstPart();
    EXPECT_TRUE(part->IsClosed());
    EXPECT_EQ(part->SegmentCount(), 3);
    EXPECT_EQ(part->GetLastSegment()->End(), Snapped(a));
    EXPECT_EQ(view->m_bContourMode, 0);
    EXPECT_EQ(Contour().m_nLastAction, kActionClose);
    EXPECT_EQ(Query(ID_POST_CONTOUR_DELETE_LAST).text, "&Delete Last Line");
    EXPECT_NEAR(Contour().m_dArea, 0.5e-4, 2e-6);
    view->SendCommand(ID_POST_CONTOUR_DELETE_LAST);
    EXPECT_FALSE(part->IsClosed());
    EXPECT_EQ(part->SegmentCount(), 2);
    EXPECT_TRUE(Query(ID_POST_CONTOUR_CLOSE).enabled);
    view->SendCommand(ID_POST_CONTOUR_CLEAR);
    EXPECT_EQ(Contour().m_nParts, 0);
    EXPECT_EQ(Picture(), bare);
}

TEST_F(FieldContourTest, EdgesPickedIntoAChainRoundTheOuterCircle)
{
    const QImage bare = Picture();
    view->SendCommand(ID_POST_CONTOUR_PICK);
    const auto edges = OuterEdges();
    ASSERT_GE(edges.size(), 2u);
    // Click each edge that continues the part, until the circle is closed.
    // The first edge begins a part; the same edge again is not taken twice.
    Click(edges[0].second.x, edges[0].second.y);
    ASSERT_EQ(Contour().m_nParts, 1);
    const int firstChain = Contour().FirstPart()->SegmentCount();
    EXPECT_GE(firstChain, 1);
    Grab("contour-edge-open");
    EXPECT_EQ(Contour().GetCloseState(), 2) << "an open part ending at a vertex";
    EXPECT_EQ(Query(ID_POST_CONTOUR_PICK).text, "&Pick Elements (Line/Edge)");
    Click(edges[0].second.x, edges[0].second.y);
    EXPECT_EQ(Contour().FirstPart()->SegmentCount(), firstChain);
    std::vector<bool> taken(edges.size(), false);
    taken[0] = true;
    for (std::size_t pass = 0; pass < edges.size(); ++pass)
        for (std::size_t i = 0; i < edges.size(); ++i) {
            if (taken[i] || Contour().FirstPart()->IsClosed())
                continue;   // a closed part takes blocks only
            const int before = Contour().FirstPart() ? Contour().FirstPart()->SegmentCount() : 0;
            Click(edges[i].second.x, edges[i].second.y);
            const int after = Contour().FirstPart() ? Contour().FirstPart()->SegmentCount() : 0;
            if (after > before) {
                taken[i] = true;
                EXPECT_EQ(Contour().m_nLastAction, kActionEdge);
            }
        }
    ASSERT_EQ(Contour().m_nParts, 1);
    CContourPart* part = Contour().FirstPart();
    EXPECT_TRUE(part->IsClosed());
    EXPECT_NEAR(std::fabs(Contour().m_dArea), kPi * kOuter * kOuter, 1e-6);
    for (const CContourSegment* s = part->m_pFirst; s; s = s->m_pNext)
        EXPECT_TRUE(s->IsPicked());
    EXPECT_EQ(view->m_bContourMode, 1) << "picked edges leave the mode on";
    EXPECT_EQ(Query(ID_POST_CONTOUR_DELETE_LAST).text, "&Delete Last Edge");
    const int n = part->SegmentCount();
    Grab("contour-edges");

    // Delete Last takes the last picked chain out as one.
    view->SendCommand(ID_POST_CONTOUR_DELETE_LAST);
    EXPECT_FALSE(part->IsClosed());
    EXPECT_LT(part->SegmentCount(), n);
    view->SendCommand(ID_POST_CONTOUR_CLEAR);
    EXPECT_EQ(Picture(), bare);
}

TEST_F(FieldContourTest, BlocksPickedMergeAndComeOutAgainAndAHolePicksItsOwner)
{
    const QImage bare = Picture();
    view->SendCommand(ID_POST_CONTOUR_PICK);
    const double annulus = kPi * (kOuter * kOuter - kInner * kInner);
    // The annulus: its outer ring counter-clockwise, its hole ring clockwise.
    Click(0.025, 0.0);
    Grab("contour-annulus");
    EXPECT_EQ(Contour().m_nParts, 2);
    EXPECT_NEAR(Contour().m_dArea, annulus, 1e-6);
    EXPECT_EQ(Contour().m_nLastAction, kActionBlock);
    EXPECT_EQ(Contour().GetCloseState(), 4);
    EXPECT_EQ(Query(ID_POST_CONTOUR_PICK).text, "&Pick Elements (Block)");
    EXPECT_EQ(Query(ID_POST_CONTOUR_DELETE_LAST).text, "&Delete Last Block");
    EXPECT_FALSE(Query(ID_POST_CONTOUR_ADD_LINES).enabled);
    EXPECT_FALSE(Query(ID_POST_XY_PLOT).enabled) << "two parts";
    // The same block again takes it out.
    Click(0.0, 0.025);
    EXPECT_EQ(Contour().m_nParts, 0);

    // The inner conductor, then the annulus round it: one disc.
    Click(0.0, 0.0);
    EXPECT_EQ(Contour().m_nParts, 1);
    EXPECT_NEAR(Contour().m_dArea, kPi * kInner * kInner, 1e-7);
    Click(-0.025, 0.0);
    Grab("contour-blocks");
    EXPECT_EQ(Contour().m_nParts, 1);
    EXPECT_NEAR(Contour().m_dArea, kPi * kOuter * kOuter, 1e-6);
    // Delete Last takes the annulus out again, and then there is nothing to undo.
    view->SendCommand(ID_POST_CONTOUR_DELETE_LAST);
    EXPECT_NEAR(Contour().m_dArea, kPi * kInner * kInner, 1e-7);
    EXPECT_EQ(Query(ID_POST_CONTOUR_DELETE_LAST).text, "Can't Delete Last");
    view->SendCommand(ID_POST_CONTOUR_CLEAR);
    EXPECT_EQ(Picture(), bare);

    // A hole ring of the annulus stands for the annulus: picking it picks its owner.
    CResultBlock* hole = nullptr;
    for (int i = 0; i < doc->BlockCount() && !hole; ++i)
        if (doc->BlockAt(i)->owner && doc->BlockAt(i)->owner != doc->OuterBlock())
            hole = doc->BlockAt(i);
    ASSERT_NE(hole, nullptr) << "the annulus has a hole record";
    Contour().AddBlockBoundary(*doc, hole);
    Contour().Recalculate();
    EXPECT_EQ(Contour().m_nParts, 2);
    EXPECT_NEAR(Contour().m_dArea, annulus, 1e-6);
}

TEST_F(FieldContourTest, AddLinesDialogAddsToTheWindowsOwnContourWhichANewWindowCopies)
{
    // A second window of the same document.
    view->Frame()->OnWindowNew();
    dialogtest::Pump();
    ASSERT_EQ(doc->GetViews().size(), 2u);
    auto* other = dynamic_cast<FieldView*>(doc->GetViews()[1]);
    ASSERT_NE(other, nullptr);
    other->UpdateNow();
    const QImage otherBare = other->BackingImage().copy();

    SetAngle(0);
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CContourEditDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        driven = true;
        const auto add = [&](const char* x, const char* y) {
            for (const auto& [id, text] : {std::pair{IDC_CONTOUR_FIRST, x}, std::pair{IDC_CONTOUR_SECOND, y}}) {
                dlg->GotoDlgCtrl(dlg->GetDlgItem(id));
                dialogtest::Pump();
                dialogtest::Retype(text);
            }
            dialogtest::Click(dlg->GetDlgItem(fw::IdOk));
        };
        EXPECT_EQ(dlg->GetDlgItemText(fw::IdOk), "Set Start Point");
        add("0.015", "0.015");
        add("0.03", "0.015");
        EXPECT_EQ(dlg->GetDlgItemText(fw::IdOk), "Add Line");
        dialogtest::Click(dlg->GetDlgItem(fw::IdCancel));
    });
    EXPECT_TRUE(Query(ID_POST_CONTOUR_ADD_LINES).enabled);
    view->SendCommand(ID_POST_CONTOUR_ADD_LINES);
    ASSERT_TRUE(driven);
    ASSERT_EQ(Contour().m_nParts, 1);
    const CContourSegment* s = Contour().FirstPart()->m_pFirst;
    EXPECT_EQ(s->Start(), CPointF(0.015f, 0.015f));
    EXPECT_EQ(s->End(), CPointF(0.03f, 0.015f));
    EXPECT_EQ(Contour().m_nLastAction, kActionLine);
    // The other window keeps its own, empty contour: its picture and its
    // commands are as they were.
    other->UpdateNow();
    EXPECT_EQ(other->BackingImage(), otherBare);
    EXPECT_EQ(other->m_Contour.m_nParts, 0);
    EXPECT_FALSE(other->QueryCommand(ID_POST_CONTOUR_CLOSE).enabled);
    EXPECT_FALSE(other->QueryCommand(ID_POST_TABLE).enabled);
    EXPECT_TRUE(Query(ID_POST_CONTOUR_CLOSE).enabled);

    // A new window of this one starts with a copy of its contour.
    view->Frame()->OnWindowNew();
    dialogtest::Pump();
    ASSERT_EQ(doc->GetViews().size(), 3u);
    auto* copy = dynamic_cast<FieldView*>(doc->GetViews()[2]);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->m_Contour.m_nParts, 1);
    const CContourSegment* t = copy->m_Contour.FirstPart()->m_pFirst;
    EXPECT_NE(t, s);
    EXPECT_EQ(t->Start(), s->Start());
    EXPECT_EQ(t->End(), s->End());
    EXPECT_EQ(copy->m_Contour.m_dLength, Contour().m_dLength);
    EXPECT_TRUE(copy->QueryCommand(ID_POST_CONTOUR_CLOSE).enabled);
    // Clearing the source leaves the copy; the copy goes on by itself.
    view->SendCommand(ID_POST_CONTOUR_CLEAR);
    EXPECT_EQ(Contour().m_nParts, 0);
    ASSERT_EQ(copy->m_Contour.m_nParts, 1);
    copy->SendCommand(ID_POST_CONTOUR_DELETE_LAST);
    EXPECT_EQ(copy->m_Contour.m_nParts, 0);
    EXPECT_EQ(other->m_Contour.m_nParts, 0);
}

TEST_F(FieldContourTest, EachWindowClosesItsContourWithItsOwnPickTolerance)
{
    // Two windows of one document, the second zoomed far in: its pick
    // tolerance is a small part of the first one's.
    view->Frame()->OnWindowNew();
    dialogtest::Pump();
    ASSERT_EQ(doc->GetViews().size(), 2u);
    auto* zoomed = dynamic_cast<FieldView*>(doc->GetViews()[1]);
    ASSERT_NE(zoomed, nullptr);
    zoomed->SetVisibleRect(CRect2f(0.014f, 0.014f, 0.016f, 0.016f));
    ASSERT_LT(10.0 * zoomed->m_dHitTol, view->m_dHitTol);
    // An open triangle in each window whose end misses its start by a
    // distance the coarse window closes and the zoomed one does not.
    const double gap = 0.5 * view->m_dHitTol;
    ASSERT_GT(gap, 2.0 * zoomed->m_dHitTol);
    const CHitResult none;
    const auto triangle = [&](FieldView* w) {
        CContour& c = w->EditedContour();
        CContourPart* p = c.AddPart();
        p->AddLineOrArc(0.015f, 0.015f, none, 0.03f, 0.015f, none, 0.0);
        p->AddLineOrArc(0.03f, 0.015f, none, 0.02f, 0.03f, none, 0.0);
        p->AddLineOrArc(0.02f, 0.03f, none, 0.015f, static_cast<float>(0.015 + gap), none, 0.0);
        c.Recalculate();
        return p->IsClosed();
    };
    // The zoomed window edits first; the coarse one's edit must not change
    // the distance the zoomed window's contour closes within.
    EXPECT_FALSE(triangle(zoomed));
    EXPECT_TRUE(triangle(view));
    zoomed->m_Contour.Recalculate();
    EXPECT_FALSE(zoomed->m_Contour.FirstPart()->IsClosed());
    EXPECT_TRUE(Contour().FirstPart()->IsClosed());
}

TEST_F(FieldContourTest, PaperAndPicturesDrawTheContourWithCopy)
{
    view->SendCommand(ID_POST_CONTOUR_PICK);
    Click(0.0, 0.0);   // the inner conductor: a filled disc
    ASSERT_EQ(Contour().m_nParts, 1);
    fw::RecordingSurface picture(fw::PictureCaps(15240, 22860, 96));
    picture.SetPrinting(true);
    view->RenderExport(picture);
    const std::string text = picture.Text();
    EXPECT_EQ(text.find("rop xor"), std::string::npos) << "no XOR on paper";
    EXPECT_NE(text.find("solid 255,0,0"), std::string::npos) << "the contour's red region";
}

TEST_F(FieldContourTest, AChangeOfLengthUnitTakesTheContourAlong)
{
    // A picked edge and a line from its end, in metres; then millimetres.
    view->SendCommand(ID_POST_CONTOUR_PICK);
    const auto edges = OuterEdges();
    ASSERT_FALSE(edges.empty());
    Click(edges[0].second.x, edges[0].second.y);
    ASSERT_EQ(Contour().m_nParts, 1);
    const CContourSegment* last = Contour().FirstPart()->GetLastSegment();
    Drag(At(last->x1, last->y1), At(0.005, 0.005));
    ASSERT_EQ(Contour().FirstPart()->GetLastSegment()->IsEntered(), true);
    const double length = Contour().m_dLength;
    const CPointF end = Contour().FirstPart()->GetLastSegment()->End();
    doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + 1);
    dialogtest::Pump();
    EXPECT_NEAR(Contour().m_dLength, 1000.0 * length, 1e-6 * length * 1000.0);
    const CContourSegment* line = Contour().FirstPart()->GetLastSegment();
    EXPECT_NEAR(line->x1, 1000.0 * end.x, 1e-3);
    EXPECT_NEAR(line->y1, 1000.0 * end.y, 1e-3);
    // The picked edge still sits on its vertices: the chain continues from them.
    const CContourSegment* edge = Contour().FirstPart()->m_pFirst;
    ASSERT_TRUE(edge->IsPicked());
    const CResultVertex* v = edge->m_pSide->end;
    EXPECT_EQ(edge->End(), CPointF(v->x, v->y));
    // Delete Last leaves the edge, open at its vertex.
    view->SendCommand(ID_POST_CONTOUR_DELETE_LAST);
    EXPECT_TRUE(Contour().FirstPart()->GetLastSegment()->IsPicked());
    EXPECT_EQ(Contour().GetCloseState(), 2);
}

