// The model view's Add Vertices and Grid Settings dialogs, driven offscreen
// as the user drives them: typed fields, clicked check boxes and buttons,
// and the two commands of the view running them modally.
//
// With VELLUMET_GRAB_DIR set, both dialogs are saved there as pictures
// (model-add-vertices.png, model-add-vertices-polar.png,
// model-grid-settings.png, model-grid-settings-micrometres.png).
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "model/ModelDoc.h"
#include "model/ModelInvariants.h"
#include "model/ui/AddVerticesDlg.h"
#include "model/ui/GridSettingsDlg.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/StringTable.h"
#include "resources/CommandIds.h"
#include "resources/ids/ModelDialogsIds.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"
#include "ui/dialogs/DialogTestSupport.h"

namespace {

using dialogtest::Pump;

// Model tolerance that the fixture sets on the document and the tests pass to AddVertex and
// AddEdge. The reuse check builds on it: 4 + 1.5 * 0.001 = 4.0015 lies within 0.002 of the vertex
// at 4.
constexpr double kTol = 1e-3;

// Gives an empty string when the variable is unset; callers test for that before saving, so an
// ordinary run writes no pictures.
QString GrabPath(const char* name)
{
    const char* dir = std::getenv("VELLUMET_GRAB_DIR");
    return dir ? QString::fromLocal8Bit(dir) + "/" + name : QString();
}

// Runs `act` on the modal dialog of type D once it is up: a repeating timer
// looks for it (the modal loop starts after the command was sent) and gives
// up after a bounded number of looks.
template <class D> class ModalAnswer : public QObject {
public:
    // Construct it before sending the command: a modal command does not return until its dialog
    // closes, so the timer that will close it must already be running, and the object must outlive
    // that call.
    explicit ModalAnswer(std::function<void(D&)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        // With `this` as the context object the connection ends with the object, so a late tick
        // cannot reach a destroyed one.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }
    // Checked after the command returns; it tells a dialog that was really answered from a command
    // that came back without showing one.
    bool answered = false;

private:
    void Look()
    {
        // At 5 ms a look, 4000 looks take at least 20 seconds. After that the timer stops and
        // `answered` stays false.
        if (++m_looks > 4000) {
            m_timer.stop();
            return;
        }
        // No modal widget, or one of another type, gives null here, and the timer simply looks
        // again at its next tick.
        auto* dlg = dynamic_cast<D*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        // Stopped before the action runs, because typing and clicking process events: a timer
        // still running could fire inside them and start the action a second time.
        m_timer.stop();
        answered = true;
        m_act(*dlg);
    }
    std::function<void(D&)> m_act;
    QTimer m_timer;
    int m_looks = 0;
};

// Runs the real application on a blank model saved to a temporary directory. SetUp leaves `doc`
// and `view` on that model with a shown, snapped-to grid of step 1; tests either hold a dialog
// open themselves through Open() or send the view's command and let a ModalAnswer respond.
class ModelDialogsTest : public testing::Test {
public:
    void SetUp() override
    {
        // Messages the program shows are recorded here and read back through Texts(), so a warning
        // does not stop the test waiting for a user.
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath("dialogs.mod").toStdString();
        {
            // The blank model goes to disk first so that the application can open it as a file;
            // the scope ends this document before that happens.
            CModelDoc blank;
            // The document lives on the stack, so it must not delete itself.
            blank.SetAutoDelete(false);
            ASSERT_TRUE(blank.OnNewDocument());
            ASSERT_TRUE(blank.OnSaveDocument(path));
        }
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        app = std::make_unique<CDesktopApp>();
        // A profile inside the temporary directory keeps the run apart from the user's own
        // settings; it is set before InitInstance so that start-up already uses it.
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        app->MainFrame()->resize(1000, 800);
        doc = dynamic_cast<CModelDoc*>(app->OpenDocumentFile(path));
        ASSERT_NE(doc, nullptr);
        // Lets queued window events run before the frames are searched for the new view.
        QApplication::processEvents();
        // Finds the view through its frame, matching on the document, since other windows may be
        // open in the same area.
        for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
            if (auto* frame = qobject_cast<CModelFrame*>(w))
                if (frame->ModelView() && frame->ModelView()->GetDocument() == doc)
                    view = frame->ModelView();
        ASSERT_NE(view, nullptr);
        // Known starting values for each test, whatever the profile or the file brought along.
        doc->m_dTolerance = kTol;
        view->m_bShowGrid = 1;
        view->m_userGrid = CViewGrid{};
        // Snapping is held as a pointer: m_pSnapGrid is the user grid while snapping is on and the
        // fine grid while it is off, which is what later tests compare.
        view->SetSnapToGrid(true);
        view->m_bScaleGridWithZoom = 1;
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // With the modified flags cleared, closing has no unsaved changes to ask about.
        for (fw::Document* d : app->GetOpenDocuments())
            d->SetModifiedFlag(0);
        app.reset();
        QApplication::processEvents();
        // processEvents() does not reliably carry out deleteLater() requests, so they are sent
        // explicitly; otherwise windows could live on into the next test.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows the dialog without a modal loop, so the test keeps control while it is up. Nothing is
    // carried to the view on OK this way; a test that wants that calls ApplyGridSettings itself.
    template <class D> std::unique_ptr<D> Open()
    {
        auto dlg = std::make_unique<D>(*view);
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
        EXPECT_TRUE(dlg->CreateDialogWindow());
        dialogtest::Activate(*dlg);
        return dlg;
    }
    // Retype names no target and types wherever the focus is, so the field gets the focus first.
    // The pumps let the focus change take effect before the keys and let dependent fields update
    // after them.
    static void TypeInto(fw::Dialog& dlg, int id, const std::string& text)
    {
        dlg.GotoDlgCtrl(dlg.GetDlgItem(id));
        Pump();
        dialogtest::Retype(text);
        Pump();
    }
    static std::string Text(fw::Dialog& dlg, int id) { return dlg.GetDlgItemText(id); }
    // A missing control, or one that is not a button, counts as unchecked.
    static bool Checked(fw::Dialog& dlg, int id)
    {
        auto* b = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
        return b && b->isChecked();
    }
    static void ClickItem(fw::Dialog& dlg, int id) { dialogtest::Click(dlg.GetDlgItem(id)); }
    // The pick distance of 0 leaves no slack: the vertex has to sit at the given point.
    const CModelVertex* VertexAt(float x, float y) const { return doc->VertexAtPoint(x, y, 0.0); }

    // Declared before the application and so destroyed after it, which keeps the files in place
    // while the program shuts down.
    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
    CModelDoc* doc = nullptr;
    CModelView* view = nullptr;
};

// ---------------------------------------------------------------------------
// Add Vertices

TEST_F(ModelDialogsTest, AddVerticesPutsEachVertexWhereTheFieldsSayAndStaysOpen)
{
    struct Case {
        const char* what;
        bool polar;
        const char* a;
        const char* b;
        // Compared with EXPECT_EQ, without tolerance. Plain 2 * cos(90 degrees) in floating point
        // gives about 1.2e-16 instead of 0, so quarter and half turns must come out exact.
        float x, y;  // the vertex, exactly
    };
    const Case cases[] = {
        {"Cartesian", false, "3", "4", 3.0f, 4.0f},
        {"polar, a quarter turn: exactly on the axis", true, "2", "90", 0.0f, 2.0f},
        {"polar, half a turn", true, "1.5", "180", -1.5f, 0.0f},
        {"polar, negative angle", true, "3", "-90", 0.0f, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty model. Tolerance and coordinate mode are set after the
        // reset and before the dialog opens, which takes its captions from them.
        doc->DeleteContents();
        doc->OnNewDocument();
        doc->m_dTolerance = kTol;
        doc->m_bPolar = c.polar;
        auto dlg = Open<CAddVerticesDlg>();
        // The second field is an angle in polar mode and a length otherwise; the first is a length
        // in both.
        EXPECT_EQ(Text(*dlg, IDC_ADDV_SECOND_UNIT), c.polar ? "(deg)" : "(m)");
        EXPECT_EQ(Text(*dlg, IDC_ADDV_FIRST_UNIT), "(m)");
        EXPECT_EQ(Text(*dlg, IDC_ADDV_FIRST_NAME), c.polar ? "&r ={}" : "&x ={}");
        TypeInto(*dlg, IDC_ADDV_FIRST, c.a);
        TypeInto(*dlg, IDC_ADDV_SECOND, c.b);
        ClickItem(*dlg, fw::IdOk);
        EXPECT_TRUE(dlg->isVisible()) << "Add keeps the dialog open";
        ASSERT_EQ(doc->m_nVertices, 1);
        const auto* v = static_cast<const CModelVertex*>(CItemPoolCursor().First(doc->m_vertices));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->x, c.x);
        EXPECT_EQ(v->y, c.y);
        // A second Add at the same place reuses the vertex.
        ClickItem(*dlg, fw::IdOk);
        EXPECT_EQ(doc->m_nVertices, 1);
        ClickItem(*dlg, fw::IdCancel);
        EXPECT_FALSE(dlg->isVisible()) << "Close ends it";
    }
}

TEST_F(ModelDialogsTest, AddVerticesOnAnEdgeSplitsItAndRefusesWhatIsNoNumber)
{
    // A straight edge from (0, 0) to (4, 0); the 0.0 is its arc angle.
    doc->AddEdge(doc->AddVertex(0, 0, kTol), doc->AddVertex(4, 0, kTol), 0.0, kTol);
    ASSERT_EQ(doc->m_nEdges, 1);
    auto dlg = Open<CAddVerticesDlg>();
    TypeInto(*dlg, IDC_ADDV_FIRST, "1");
    TypeInto(*dlg, IDC_ADDV_SECOND, "0");
    ClickItem(*dlg, fw::IdOk);
    // The two end vertices plus the new one at (1, 0), which turns the single edge into 0 to 1 and
    // 1 to 4.
    EXPECT_EQ(doc->m_nVertices, 3);
    EXPECT_EQ(doc->m_nEdges, 2) << "the edge is split at the new vertex";
    EXPECT_NE(VertexAt(1, 0), nullptr);
    // An empty string means that no broken rule was found in the model's structure.
    EXPECT_EQ(CheckModelInvariants(*doc), "");

    // Within twice the model tolerance of a vertex: nothing new.
    const double near = 4.0 + 1.5 * doc->m_dTolerance;
    // These two checks guard the test's own premise: after rounding to float, 4.0015 must still be
    // nearer than 0.002 to the vertex and yet differ from 4.
    ASSERT_LT(float(near) - 4.0, 2.0 * doc->m_dTolerance);
    ASSERT_GT(float(near), 4.0f);
    // Nine significant digits are enough to bring a float back unchanged from text. The second
    // field still holds 0, so the point is (4.0015, 0).
    TypeInto(*dlg, IDC_ADDV_FIRST, fw::FormatPrintf("%.9g", near));
    ClickItem(*dlg, fw::IdOk);
    EXPECT_EQ(doc->m_nVertices, 3);
    EXPECT_EQ(doc->m_nEdges, 2);

    // Not a number: the warning, the focus back in the field, nothing added.
    ui->Clear();
    TypeInto(*dlg, IDC_ADDV_FIRST, "7");
    // Starts like a number but has a letter left over, so reading just the leading 2 would not be
    // enough to refuse it.
    TypeInto(*dlg, IDC_ADDV_SECOND, "2x");
    ClickItem(*dlg, fw::IdOk);
    EXPECT_EQ(doc->m_nVertices, 3);
    ASSERT_FALSE(ui->Texts().empty());
    EXPECT_EQ(ui->Texts().front(), "Please enter a number");
    EXPECT_EQ(dlg->FocusedId(), IDC_ADDV_SECOND);
    EXPECT_TRUE(dlg->isVisible());
    // Typed without choosing a field: this relies on the warning having put the focus back in the
    // second one. The first still holds 7, hence the vertex at (7, 2).
    dialogtest::Retype("2");
    Pump();
    ClickItem(*dlg, fw::IdOk);
    EXPECT_NE(VertexAt(7, 2), nullptr);
    EXPECT_EQ(CheckModelInvariants(*doc), "");
    if (const QString path = GrabPath("model-add-vertices.png"); !path.isEmpty())
        dlg->grab().save(path);
}

TEST_F(ModelDialogsTest, TheAddVerticesCommandRunsTheDialogUntilClose)
{
    doc->m_bPolar = true;
    ModalAnswer<CAddVerticesDlg> answer([](CAddVerticesDlg& dlg) {
        // Radius 2 at 90 degrees gives (0, 2), and at 0 degrees (2, 0), both added in one run of
        // the dialog.
        for (const auto& [a, b] : {std::pair{"2", "90"}, std::pair{"2", "0"}}) {
            TypeInto(dlg, IDC_ADDV_FIRST, a);
            TypeInto(dlg, IDC_ADDV_SECOND, b);
            ClickItem(dlg, fw::IdOk);
        }
        // Add leaves the dialog open, so without this click the modal loop would go on and
        // SendCommand would not return.
        ClickItem(dlg, fw::IdCancel);
    });
    EXPECT_TRUE(view->SendCommand(ID_MODEL_ADD_VERTICES));
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(doc->m_nVertices, 2);
    EXPECT_NE(VertexAt(0, 2), nullptr);
    EXPECT_NE(VertexAt(2, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Grid Settings

TEST_F(ModelDialogsTest, GridStepsFollowEachOtherUnlessAnisotropic)
{
    auto dlg = Open<CGridSettingsDlg>();
    EXPECT_FALSE(Checked(*dlg, IDC_GRID_ANISOTROPIC)) << "equal steps open linked";
    EXPECT_TRUE(Checked(*dlg, IDC_GRID_SHOW));
    EXPECT_TRUE(Checked(*dlg, IDC_GRID_SNAP));
    EXPECT_EQ(Text(*dlg, IDC_GRID_UNIT_FIRST), "(m)");
    EXPECT_EQ(Text(*dlg, IDC_GRID_UNIT_LAST), "(m)");
    TypeInto(*dlg, IDC_GRID_STEP_X, "2");
    // The linked step follows while the focus is still in the horizontal field, and m_steps
    // already holds the value before OK.
    EXPECT_EQ(Text(*dlg, IDC_GRID_STEP_Y), "2");
    EXPECT_EQ(dlg->m_steps[1], 2.0f);

    ClickItem(*dlg, IDC_GRID_ANISOTROPIC);
    EXPECT_TRUE(Checked(*dlg, IDC_GRID_ANISOTROPIC));
    TypeInto(*dlg, IDC_GRID_STEP_X, "3");
    EXPECT_EQ(Text(*dlg, IDC_GRID_STEP_Y), "2") << "anisotropic: the vertical step keeps its own";
    TypeInto(*dlg, IDC_GRID_STEP_Y, "0.5");
    ClickItem(*dlg, fw::IdOk);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->m_steps[0], 3.0f);
    EXPECT_EQ(dlg->m_steps[1], 0.5f);

    // Opened on unequal steps: Anisotropic checked.
    view->m_userGrid.stepY = 4;
    auto other = Open<CGridSettingsDlg>();
    EXPECT_TRUE(Checked(*other, IDC_GRID_ANISOTROPIC));
    EXPECT_EQ(Text(*other, IDC_GRID_STEP_Y), "4");
    if (const QString path = GrabPath("model-grid-settings.png"); !path.isEmpty())
        other->grab().save(path);
}

TEST_F(ModelDialogsTest, ShowGridOffDisablesTheGridAndEndsSnapping)
{
    auto dlg = Open<CGridSettingsDlg>();
    // The controls that depend on Show Grid. Of the unit labels, whose ids run from FIRST to LAST,
    // the two ends stand for the range.
    const int grid[] = {IDC_GRID_SNAP, IDC_GRID_SCALE_WITH_ZOOM, IDC_GRID_ANISOTROPIC, IDC_GRID_STEP_X,
                        IDC_GRID_STEP_Y, IDC_GRID_ORIGIN_X, IDC_GRID_ORIGIN_Y, IDC_GRID_UNIT_FIRST,
                        IDC_GRID_UNIT_LAST};
    for (int id : grid)
        EXPECT_TRUE(dlg->GetDlgItem(id)->isEnabled()) << id;
    ClickItem(*dlg, IDC_GRID_SHOW);
    for (int id : grid)
        EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(dlg->GetDlgItem(fw::IdOk)->isEnabled());
    EXPECT_TRUE(Checked(*dlg, IDC_GRID_SNAP)) << "the check box itself is left as it was";
    ClickItem(*dlg, fw::IdOk);
    ASSERT_FALSE(dlg->isVisible());
    // The return value says whether the view needs repainting; the settings are taken over either
    // way.
    EXPECT_TRUE(view->ApplyGridSettings(*dlg)) << "showing the grid or not repaints";
    EXPECT_EQ(view->m_bShowGrid, 0);
    // The Snap box is still checked, but snapping needs both it and a shown grid, so the pointer
    // falls back to the fine grid.
    EXPECT_EQ(view->m_pSnapGrid, &view->m_fineGrid) << "no snapping to a grid that is not shown";

    // Back on: the controls again.
    auto again = Open<CGridSettingsDlg>();
    // Opened with the view's grid already off, the dialog must start with these controls disabled,
    // without a click to trigger it.
    for (int id : grid)
        EXPECT_FALSE(again->GetDlgItem(id)->isEnabled()) << id;
    ClickItem(*again, IDC_GRID_SHOW);
    for (int id : grid)
        EXPECT_TRUE(again->GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(ModelDialogsTest, StepsOfZeroOrLessAreRefusedAndTheDialogStaysOpen)
{
    struct Case {
        const char* what;
        int field;
        bool anisotropic;
        const char* text;
    };
    const Case cases[] = {
        {"zero, linked", IDC_GRID_STEP_X, false, "0"},
        {"negative, linked", IDC_GRID_STEP_X, false, "-1"},
        {"zero vertical step", IDC_GRID_STEP_Y, true, "0"},
        {"negative vertical step", IDC_GRID_STEP_Y, true, "-1"},
    };
    const std::string refusal = fw::LoadString(IDS_GRID_STEP_POSITIVE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->Clear();
        view->m_userGrid = CViewGrid{};
        // The horizontal step is 1, so a vertical 2 opens the dialog anisotropic and a vertical 1
        // opens it linked.
        view->m_userGrid.stepY = c.anisotropic ? 2.0 : 1.0;
        auto dlg = Open<CGridSettingsDlg>();
        ASSERT_EQ(Checked(*dlg, IDC_GRID_ANISOTROPIC), c.anisotropic);
        TypeInto(*dlg, c.field, c.text);
        // Leaving the field brings the focus back with the warning.
        ClickItem(*dlg, IDC_GRID_ORIGIN_X);
        // The click on the origin field tries to take the focus away; the refused step must win it
        // back.
        EXPECT_EQ(dlg->FocusedId(), c.field);
        ClickItem(*dlg, fw::IdOk);
        EXPECT_TRUE(dlg->isVisible()) << "OK is refused";
        EXPECT_EQ(dlg->FocusedId(), c.field);
        ASSERT_FALSE(ui->Texts().empty());
        // Both leaving the field and pressing OK may warn, so the number of messages is left open
        // and each one's text is checked.
        for (const std::string& t : ui->Texts())
            EXPECT_EQ(t, refusal);
        // A positive step is taken.
        dialogtest::Retype("0.25");
        Pump();
        ClickItem(*dlg, fw::IdOk);
        EXPECT_FALSE(dlg->isVisible());
        // The step ids are consecutive: IDC_GRID_STEP_X gives index 0 and IDC_GRID_STEP_Y index 1.
        EXPECT_EQ(dlg->m_steps[c.field - IDC_GRID_STEP_X], 0.25f);
    }
}

TEST_F(ModelDialogsTest, ARefusedVerticalStepDroppedForAnisotropicIsStillRefusedOnOk)
{
    view->m_userGrid.stepY = 2.0;
    auto dlg = Open<CGridSettingsDlg>();
    ASSERT_TRUE(Checked(*dlg, IDC_GRID_ANISOTROPIC));
    TypeInto(*dlg, IDC_GRID_STEP_Y, "0");
    // The way out: Anisotropic takes the focus without a warning.
    ui->Clear();
    // Moves the focus without clicking, because a click would also uncheck the box and hide the
    // case in which it stays checked.
    dlg->GotoDlgCtrl(dlg->GetDlgItem(IDC_GRID_ANISOTROPIC));
    Pump();
    EXPECT_EQ(dlg->FocusedId(), IDC_GRID_ANISOTROPIC);
    EXPECT_TRUE(ui->Texts().empty());
    // Kept anisotropic, OK still refuses the zero step.
    ClickItem(*dlg, fw::IdOk);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->FocusedId(), IDC_GRID_STEP_Y);
    // Unchecked: the vertical step follows the horizontal one and OK ends.
    ClickItem(*dlg, IDC_GRID_ANISOTROPIC);
    EXPECT_FALSE(Checked(*dlg, IDC_GRID_ANISOTROPIC));
    // The refused 0 is replaced by the horizontal step, still at its initial 1, which leaves
    // nothing for OK to refuse.
    EXPECT_EQ(Text(*dlg, IDC_GRID_STEP_Y), "1");
    ClickItem(*dlg, fw::IdOk);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->m_steps[1], 1.0f);
}

TEST_F(ModelDialogsTest, OnlyTheShownGridItsStepsAndOriginRepaint)
{
    struct Case {
        const char* what;
        // Sets the dialog's members directly. No window is created here, so the test covers
        // ApplyGridSettings alone and not the controls.
        std::function<void(CGridSettingsDlg&)> change;
        bool repaint;
    };
    const Case cases[] = {
        {"nothing", [](CGridSettingsDlg&) {}, false},
        {"Snap to Grid", [](CGridSettingsDlg& d) { d.m_bSnap = 0; }, false},
        {"Scale with Zoom", [](CGridSettingsDlg& d) { d.m_bScaleWithZoom = 0; }, false},
        {"Anisotropic alone", [](CGridSettingsDlg& d) { d.m_bAnisotropic = 1; }, false},
        {"a step", [](CGridSettingsDlg& d) { d.m_steps[1] = 2; }, true},
        {"an origin coordinate", [](CGridSettingsDlg& d) { d.m_origin[0] = 0.5f; }, true},
        {"Show Grid", [](CGridSettingsDlg& d) { d.m_bShowGrid = 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ApplyGridSettings changes the view in each round, so the starting state is restored
        // before the next; otherwise a case would be compared with the previous one's settings.
        view->m_bShowGrid = 1;
        view->m_userGrid = CViewGrid{};
        view->SetSnapToGrid(true);
        view->m_bScaleGridWithZoom = 1;
        CGridSettingsDlg dlg(*view);
        c.change(dlg);
        EXPECT_EQ(view->ApplyGridSettings(dlg), c.repaint);
        // Checked in the cases without a repaint too: these values must reach the view even when
        // the picture stays the same.
        EXPECT_EQ(view->m_userGrid.stepY, dlg.m_steps[1]);
        EXPECT_EQ(view->m_userGrid.originX, dlg.m_origin[0]);
        // For the Show Grid case m_bSnap is still 1 but m_bShowGrid is 0, so both sides are false.
        EXPECT_EQ(view->m_pSnapGrid == &view->m_userGrid, dlg.m_bSnap && dlg.m_bShowGrid);
        EXPECT_EQ(view->m_bScaleGridWithZoom, dlg.m_bScaleWithZoom);
    }
}

TEST_F(ModelDialogsTest, TheGridSettingsCommandAppliesOkAndIgnoresCancel)
{
    ModalAnswer<CGridSettingsDlg> cancel([](CGridSettingsDlg& dlg) {
        TypeInto(dlg, IDC_GRID_STEP_X, "5");
        ClickItem(dlg, fw::IdCancel);
    });
    EXPECT_TRUE(view->SendCommand(ID_MODEL_GRID_SETTINGS));
    EXPECT_TRUE(cancel.answered);
    // The 5 typed before Cancel must not have reached the view.
    EXPECT_EQ(view->m_userGrid.stepX, 1.0);

    // The first answer is still alive but stopped its timer when it ran, so it does not touch this
    // second dialog.
    ModalAnswer<CGridSettingsDlg> ok([](CGridSettingsDlg& dlg) {
        // 0.5 and 0.25 are exact in binary, so the dialog's float values compare equal to the
        // view's doubles below.
        TypeInto(dlg, IDC_GRID_STEP_X, "0.5");
        TypeInto(dlg, IDC_GRID_ORIGIN_Y, "0.25");
        ClickItem(dlg, IDC_GRID_SNAP);
        ClickItem(dlg, fw::IdOk);
    });
    EXPECT_TRUE(view->SendCommand(ID_MODEL_GRID_SETTINGS));
    EXPECT_TRUE(ok.answered);
    EXPECT_EQ(view->m_userGrid.stepX, 0.5);
    // The vertical step was not typed; it followed the horizontal one because the dialog opened
    // linked.
    EXPECT_EQ(view->m_userGrid.stepY, 0.5);
    EXPECT_EQ(view->m_userGrid.originY, 0.25);
    EXPECT_EQ(view->m_bShowGrid, 1);
    // The click on Snap turned it off, so the view no longer points at the user grid although that
    // grid is still shown.
    EXPECT_EQ(view->m_pSnapGrid, &view->m_fineGrid);
}


// Class, coordinates and unit are set before each dialog opens, as the captions are expected to
// reflect the document at that moment. Texts are compared with their markup in braces and the & of
// the keyboard shortcut left in.
TEST_F(ModelDialogsTest, CaptionsFollowTheModelClassCoordinatesAndUnit)
{
    struct Case {
        int modelClass;
        bool polar;
        int unit;
        const char* first;
        const char* second;
        const char* firstUnit;
        const char* secondUnit;
    };
    const Case cases[] = {
        {0, false, 1, "&x ={}", "&y ={}", "(mm)", "(mm)"},
        {0, true, 1, "&r ={}", "{gq} ={}", "(mm)", "(deg)"},
        {1, false, 2, "&z ={}", "&r ={}", "(cm)", "(cm)"},
        {1, true, 7, "{gr} ={}", "{gj} ={}", "({gm})", "(deg)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modelClass << " " << c.polar << " " << c.unit);
        doc->m_nClass = c.modelClass;
        doc->m_bPolar = c.polar;
        doc->m_nUnit = c.unit;
        auto dlg = Open<CAddVerticesDlg>();
        EXPECT_EQ(Text(*dlg, IDC_ADDV_FIRST_NAME), c.first);
        EXPECT_EQ(Text(*dlg, IDC_ADDV_SECOND_NAME), c.second);
        EXPECT_EQ(Text(*dlg, IDC_ADDV_FIRST_UNIT), c.firstUnit);
        EXPECT_EQ(Text(*dlg, IDC_ADDV_SECOND_UNIT), c.secondUnit);
        auto grid = Open<CGridSettingsDlg>();
        // Steps and origins are lengths even in polar mode, so each unit label matches the first
        // field's unit and none shows degrees.
        for (int id = IDC_GRID_UNIT_FIRST; id <= IDC_GRID_UNIT_LAST; ++id)
            EXPECT_EQ(Text(*grid, id), c.firstUnit) << id;
        // One case alone uses unit 7, so each picture is written once.
        if (c.unit == 7) {
            if (const QString path = GrabPath("model-add-vertices-polar.png"); !path.isEmpty())
                dlg->grab().save(path);
            if (const QString path = GrabPath("model-grid-settings-micrometres.png"); !path.isEmpty())
                grid->grab().save(path);
        }
    }
}


TEST_F(ModelDialogsTest, AHiddenGridKeepsItsOwnStepsForStepsOfZeroOrLess)
{
    // Show Grid off forgets the refused field and disables it; the grid
    // keeps its step, so showing it again later snaps to a real grid.
    view->m_userGrid.stepX = view->m_userGrid.stepY = 0.5;
    auto dlg = Open<CGridSettingsDlg>();
    // The steps are linked, so this zero would otherwise reach both of them, which is why both are
    // checked at the end.
    TypeInto(*dlg, IDC_GRID_STEP_X, "0");
    ClickItem(*dlg, IDC_GRID_SHOW);
    EXPECT_FALSE(Checked(*dlg, IDC_GRID_SHOW));
    // The pending refusal has to be gone, or OK would keep the dialog open over a field that is
    // now disabled.
    EXPECT_EQ(dlg->m_bInvalid, 0);
    ClickItem(*dlg, fw::IdOk);
    ASSERT_FALSE(dlg->isVisible());
    view->ApplyGridSettings(*dlg);
    // The grid's earlier 0.5 stays in place of the typed 0, while the hidden state itself is still
    // taken over.
    EXPECT_EQ(view->m_userGrid.stepX, 0.5);
    EXPECT_EQ(view->m_userGrid.stepY, 0.5);
    EXPECT_EQ(view->m_bShowGrid, 0);
}

}  // namespace
