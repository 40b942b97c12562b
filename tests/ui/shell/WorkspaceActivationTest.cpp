// Which window is active in the workspace, driven as the user drives it: a
// problem in the side bar, its results window and its model window.
// Closing the active child window makes the next one active (with its menu
// and keys), maximised when the closed one was; closing the last one leaves
// the problem window active.  The controls of a toolbar (the arc-angle box)
// never take the active window's place: after choosing or typing an angle,
// the model window still gets the toolbar's buttons and its keys.
#include <memory>
#include <string>

#include <gtest/gtest.h>

// The solver stages before any Qt header: Qt's "slots" keyword macro would
// empty the solver records' member of that name.
#include "ui/postproc/ResultsAppFixture.h"

#include "model/ModelDoc.h"
#include "platform/qt/ClipboardPicture.h"
#include "postproc/core/Contour.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"

#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/TableView.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/DockingBar.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/ProblemTreeView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

const CHitResult kNothing{};

template <class Base = testing::Test>
class WorkspaceTest : public ResultsAppTest<Base> {
protected:
    using ResultsAppTest<Base>::app;
    using ResultsAppTest<Base>::OpenExample;

    void SetUp() override
    {
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        ResultsAppTest<Base>::SetUp();
        if (this->HasFatalFailure())
            return;
        main = app->MainFrame();
        main->resize(1000, 800);
        ASSERT_TRUE(dialogtest::Activate(*main));
    }
    void TearDown() override
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            doc->SetModifiedFlag(0);
        ResultsAppTest<Base>::TearDown();
    }

    // The coax solved and its results shown (View Results), then its model
    // opened from the problem window (Geometry > Edit File): the model
    // window is the active one.
    void OpenCoaxResultsAndModel()
    {
        field = OpenExample("coax");
        ASSERT_NE(field, nullptr);
        CProblemTreeView* tree = ProblemTree();
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(tree->ExecuteCommand(ID_EDIT_GEOMETRY));
        dialogtest::Pump();
        CModelDoc* doc = ModelDoc();
        ASSERT_NE(doc, nullptr);
        ASSERT_FALSE(doc->GetViews().empty());
        model = dynamic_cast<CModelView*>(doc->GetViews()[0]);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(ActiveSubWindow(), SubWindowOf(model));
    }

    CProblemTreeView* ProblemTree() const
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            if (auto* problem = dynamic_cast<CProblemDoc*>(doc))
                for (fw::View* view : problem->GetViews())
                    if (auto* tree = dynamic_cast<CProblemTreeView*>(view))
                        return tree;
        return nullptr;
    }

    CModelDoc* ModelDoc() const
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            if (auto* m = dynamic_cast<CModelDoc*>(doc))
                return m;
        return nullptr;
    }

    static QMdiSubWindow* SubWindowOf(QWidget* view)
    {
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
                return sub;
        return nullptr;
    }

    QMdiSubWindow* ActiveSubWindow() const { return main->MdiArea()->activeSubWindow(); }

    // The window of `view` is the active one, as the user sees it: its menu
    // on the menu bar, its frame the one that takes the commands and the
    // keyboard focus inside it.
    void ExpectActive(QWidget* view, int menuId)
    {
        QMdiSubWindow* sub = SubWindowOf(view);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(ActiveSubWindow(), sub);
        EXPECT_EQ(main->GetActiveDockingFrame(), nullptr) << "a problem window took the commands";
        EXPECT_EQ(main->GetActiveChild(), dynamic_cast<fw::Frame*>(sub));
        EXPECT_EQ(main->CurrentMenuResource(), menuId);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == sub || sub->isAncestorOf(focus))) << "the keyboard is elsewhere";
    }

    // Ctrl+C on the keyboard (the results window's Copy Picture): the
    // picture goes to the clipboard.
    void ExpectCtrlCCopiesThePicture()
    {
        QApplication::clipboard()->clear();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        dialogtest::Pump();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(data->hasFormat(fw::kMimeEmf)) << "Ctrl+C did not reach the results window";
    }

    void PressIns()
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Insert);
        dialogtest::Pump();
    }

    // The button of command `id` on the toolbar `bar`.
    QWidget* Button(QToolBar* bar, int id) const { return bar->widgetForAction(main->Action(id)); }

    CMainFrame* main = nullptr;
    FieldView* field = nullptr;
    CModelView* model = nullptr;
};

// How the active window is closed: the window's own close (the close button
// of its title bar, or the one at the end of the menu bar while it is
// maximised) or File > Close.
enum class CloseBy { Window, FileClose };

void Close(fw::QtMainWindow* main, QMdiSubWindow* sub, CloseBy how)
{
    if (how == CloseBy::Window) {
        sub->close();
    } else {
        // The File menu opened from the menu bar and Close clicked in it.
        QMenu* file = main->MenuBarPopups().value(0);
        ASSERT_NE(file, nullptr);
        file->popup(main->mapToGlobal(QPoint(0, 0)));
        dialogtest::Pump();
        QAction* close = main->Action(ID_FILE_CLOSE);
        ASSERT_TRUE(file->actions().contains(close));
        ASSERT_TRUE(close->isEnabled());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(close).center());
    }
    dialogtest::Pump();
}

using WorkspaceActivationTest = WorkspaceTest<>;

struct CloseCase {
    bool maximised;
    CloseBy how;
};

class ClosingTheModelWindow : public WorkspaceTest<testing::TestWithParam<CloseCase>> {};

TEST_P(ClosingTheModelWindow, ActivatesTheResultsWindowMaximisedWhenTheModelWas)
{
    const CloseCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenCoaxResultsAndModel());
    QMdiSubWindow* results = SubWindowOf(field);
    QMdiSubWindow* modelWindow = SubWindowOf(model);
    ASSERT_TRUE(modelWindow->isMaximized()) << "the model follows the maximised results window";
    if (!c.maximised) {
        modelWindow->showNormal();
        results->showNormal();
        dialogtest::Pump();
        main->MdiArea()->setActiveSubWindow(modelWindow);
        dialogtest::Pump();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectActive(model, 130));

    ASSERT_NO_FATAL_FAILURE(Close(main, modelWindow, c.how));
    ASSERT_EQ(ModelDoc(), nullptr) << "the model did not close";
    ExpectActive(field, 137);
    EXPECT_EQ(results->isMaximized(), c.maximised);
    EXPECT_EQ(main->IsMDIMaximized(), c.maximised);
    ExpectCtrlCCopiesThePicture();
}

INSTANTIATE_TEST_SUITE_P(WorkspaceActivation, ClosingTheModelWindow,
                         testing::Values(CloseCase{true, CloseBy::Window}, CloseCase{true, CloseBy::FileClose},
                                         CloseCase{false, CloseBy::Window}, CloseCase{false, CloseBy::FileClose}),
                         [](const testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.maximised ? "Maximised" : "Normal") +
                                    (info.param.how == CloseBy::Window ? "ByItsCloseButton" : "ByFileClose");
                         });

TEST_F(WorkspaceActivationTest, ClosingAMaximisedTableActivatesItsFieldWindowMaximised)
{
    field = OpenExample("coax");
    ASSERT_NE(field, nullptr);
    CContour& contour = field->EditedContour();
    contour.AddPart()->AddLineOrArc(0.012f, 0.0f, kNothing, 0.038f, 0.0f, kNothing, 0);
    contour.Recalculate();
    TableView* table = field->OnTable();
    ASSERT_NE(table, nullptr);
    dialogtest::Pump();
    QMdiSubWindow* tableWindow = SubWindowOf(table);
    ASSERT_NE(tableWindow, nullptr);
    ASSERT_EQ(ActiveSubWindow(), tableWindow);
    ASSERT_TRUE(tableWindow->isMaximized());

    ASSERT_NO_FATAL_FAILURE(Close(main, tableWindow, CloseBy::Window));
    ExpectActive(field, 137);
    EXPECT_TRUE(SubWindowOf(field)->isMaximized());
    ExpectCtrlCCopiesThePicture();
}

TEST_F(WorkspaceActivationTest, ClosingTheLastChildWindowLeavesTheProblemWindowActive)
{
    ASSERT_NO_FATAL_FAILURE(OpenCoaxResultsAndModel());
    ASSERT_NO_FATAL_FAILURE(Close(main, SubWindowOf(model), CloseBy::FileClose));
    ASSERT_NO_FATAL_FAILURE(Close(main, SubWindowOf(field), CloseBy::FileClose));
    EXPECT_TRUE(main->ChildFrames().empty() || main->GetActiveChild() == nullptr);
    CProblemTreeView* tree = ProblemTree();
    ASSERT_NE(tree, nullptr);
    fw::Frame* problemWindow = tree->GetParentFrame();
    EXPECT_EQ(main->GetActiveDockingFrame(), problemWindow);
    EXPECT_EQ(main->CurrentMenuResource(), dynamic_cast<fw::QtDockingFrame*>(problemWindow)->MenuId());
}

// --- the arc-angle box --------------------------------------------------------

TEST_F(WorkspaceActivationTest, ChoosingAnAngleInTheBoxLeavesTheModelWindowActive)
{
    ASSERT_NO_FATAL_FAILURE(OpenCoaxResultsAndModel());
    CAngleToolBar* bar = main->ModelToolBar();
    ASSERT_NE(bar, nullptr);
    main->UpdateActions();
    ASSERT_TRUE(bar->isVisible());
    dialogtest::ClickInWindow(Button(bar, ID_MODEL_INSERT_MODE));
    ASSERT_EQ(model->m_bInsertMode, 1);

    // The box's list, opened with a click, and "Half arc (180°)" clicked in it.
    CAngleComboBox* box = bar->AngleBox();
    ASSERT_TRUE(box->isEnabled());
    dialogtest::ClickInWindow(box, QPoint(box->width() - 6, box->height() / 2));
    if (!box->view()->isVisible())
        box->showPopup();
    dialogtest::Pump();
    ASSERT_TRUE(box->view()->isVisible());
    const QPoint item = box->view()->visualRect(box->model()->index(2, 0)).center();
    QTest::mouseMove(box->view()->viewport(), item);
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {}, item);
    dialogtest::Pump();
    EXPECT_EQ(bar->GetAngle(), 180.0);

    // Zoom In on the toolbar zooms the model, whose toolbar stays.
    const float width = model->GetVisibleRect().Width();
    dialogtest::ClickInWindow(Button(bar, ID_VIEW_ZOOM_IN));
    main->UpdateActions();
    dialogtest::Pump();
    EXPECT_EQ(main->GetActiveDockingFrame(), nullptr) << "the problem window took the commands";
    EXPECT_EQ(main->CurrentMenuResource(), 130);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(model->m_bZoomMode == 1 || model->GetVisibleRect().Width() < width) << "Zoom In did not reach the model";
}

TEST_F(WorkspaceActivationTest, LeavingTheBoxAfterTypingLeavesTheModelsKeysWithIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenCoaxResultsAndModel());
    CAngleToolBar* bar = main->ModelToolBar();
    ASSERT_NE(bar, nullptr);
    main->UpdateActions();
    dialogtest::ClickInWindow(Button(bar, ID_MODEL_INSERT_MODE));
    ASSERT_EQ(model->m_bInsertMode, 1);

    // The key that ends the entry, and the angle it leaves (Esc empties the
    // text, which keeps the angle before).
    struct Case {
        Qt::Key key;
        const char* typed;
        double angle;
    };
    for (const Case c : {Case{Qt::Key_Return, "45", 45.0}, Case{Qt::Key_Tab, "-90", -90.0},
                         Case{Qt::Key_Escape, "30", -90.0}}) {
        SCOPED_TRACE(testing::Message() << "ended with key " << c.key);
        main->UpdateActions();
        CAngleComboBox* box = bar->AngleBox();
        ASSERT_TRUE(box->isEnabled());
        dialogtest::ClickInWindow(box->lineEdit());
        ASSERT_TRUE(box->hasFocus());
        dialogtest::Retype(c.typed);
        QTest::keyClick(QApplication::focusWidget(), c.key);
        dialogtest::Pump();
        EXPECT_EQ(bar->GetAngle(), c.angle);
        EXPECT_FALSE(box->hasFocus());
        EXPECT_EQ(main->GetActiveDockingFrame(), nullptr) << "the problem window took the commands";
        EXPECT_EQ(main->CurrentMenuResource(), 130);

        // Ins ends insert mode (the box goes disabled) and starts it again.
        PressIns();
        main->UpdateActions();
        EXPECT_EQ(model->m_bInsertMode, 0);
        PressIns();
        main->UpdateActions();
        EXPECT_EQ(model->m_bInsertMode, 1);
        EXPECT_EQ(main->GetActiveDockingFrame(), nullptr) << "the problem window took the commands";
        EXPECT_TRUE(bar->isVisible());
    }
}

}  // namespace
