// The keys of the windows, pressed on the keyboard in the running program:
// each window's keys work while that window is active, as its menu shows.
// Ins toggles the model window's insert mode from the first model window of
// a session on; a data window, whose menu binds no Ins, does nothing with
// it, also after a model window or a table window (whose Ins inserts a row)
// was active.
#include <memory>
#include <string>

#include <gtest/gtest.h>

// The solver stages before any Qt header: Qt's "slots" keyword macro would
// empty the solver records' member of that name.
#include "ui/postproc/ResultsAppFixture.h"

#include "app/tools/ExampleModels.h"
#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "model/ModelDoc.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ShowDoc.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"

#include "data/ui/DataTreeView.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/TableDialogs.h"
#include "postproc/windows/TableView.h"
#include "shell/ui/MainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

const CHitResult kNothing{};

class FrameKeysTest : public ResultsAppTest<> {
protected:
    void SetUp() override
    {
        ResultsAppTest<>::SetUp();
        if (HasFatalFailure())
            return;
        app->MainFrame()->resize(1000, 800);
        ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    }

    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // An empty model opened in its window (the active window).
    CModelView* OpenModel()
    {
        const std::string path = Path("keys.mod");
        {
            CModelDoc blank;
            blank.SetAutoDelete(false);
            if (!blank.OnNewDocument() || !blank.OnSaveDocument(path))
                return nullptr;
        }
        auto* doc = dynamic_cast<CModelDoc*>(app->OpenDocumentFile(path));
        dialogtest::Pump();
        return doc && !doc->GetViews().empty() ? dynamic_cast<CModelView*>(doc->GetViews()[0]) : nullptr;
    }

    // A new electrostatics data file with the block label "iron" selected in
    // its window (the active window), so the tree's New Label is enabled.
    CDataTreeView* OpenData()
    {
        ui->PushAnswer(fw::AnswerOk);  // "does not exist. Do you want to create it now?"
        auto* doc = dynamic_cast<CDataDoc*>(app->OpenDocumentFile(Path("keys.des")));
        if (!doc)
            return nullptr;
        doc->GetLabelList(LabelBlock).AddLabel("iron");
        doc->UpdateAllViewsAndProblems(nullptr, 0, nullptr);
        dialogtest::Pump();
        auto* tree = dynamic_cast<CDataTreeView*>(doc->GetViews().empty() ? nullptr : doc->GetViews()[0]);
        if (tree)
            tree->setCurrentItem(tree->FindLabelItem("iron", LabelBlock, 0));
        return tree;
    }

    // The coax's table of values along a radial contour line (the active window).
    TableView* OpenCoaxTable()
    {
        auto* field = OpenExample("coax");
        if (!field)
            return nullptr;
        CContour& contour = field->EditedContour();
        contour.AddPart()->AddLineOrArc(0.012f, 0.0f, kNothing, 0.038f, 0.0f, kNothing, 0);
        contour.Recalculate();
        TableView* table = field->OnTable();
        dialogtest::Pump();
        return table;
    }

    // Brings the window of `view` forward, as a click on its title does.
    void Activate(QWidget* view)
    {
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* frame = dynamic_cast<fw::Frame*>(w)) {
                frame->ActivateFrame();
                break;
            }
        dialogtest::Pump();
        ASSERT_TRUE(app->MainFrame()->isActiveWindow());
        ASSERT_TRUE(view->hasFocus() || view->isAncestorOf(QApplication::focusWidget()));
    }

    // Ins pressed on the keyboard, with the focus where the windows put it.
    void PressIns()
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Insert);
        dialogtest::Pump();
    }

    // Ins in the data window: the tree neither makes a label nor starts
    // editing one, and its labels stay as they were.
    void ExpectInsDoesNothingIn(CDataTreeView* tree)
    {
        Activate(tree);
        CDataDoc* doc = tree->GetDataDocument();
        ASSERT_TRUE(app->QueryCommand(ID_ITEM_NEW).enabled) << "New Label could run here";
        PressIns();
        EXPECT_FALSE(tree->IsEditing());
        EXPECT_EQ(doc->GetLabelList(LabelBlock).GetCount(), 1);
        EXPECT_EQ(doc->GetLabelList(LabelEdge).GetCount(), 0);
        EXPECT_EQ(doc->GetLabelList(LabelVertex).GetCount(), 0);
    }
};

}  // namespace

TEST_F(FrameKeysTest, InsTogglesInsertModeInAModelWindowOfAFreshSessionAndNothingInADataWindow)
{
    CModelView* view = OpenModel();
    ASSERT_NE(view, nullptr);
    Activate(view);
    EXPECT_EQ(view->m_bInsertMode, 0);
    PressIns();
    EXPECT_EQ(view->m_bInsertMode, 1);
    PressIns();
    EXPECT_EQ(view->m_bInsertMode, 0);
    // In zoom mode Ins enters insert mode.
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_VIEW_ZOOM_IN));
    ASSERT_EQ(view->m_bZoomMode, 1);
    PressIns();
    EXPECT_EQ(view->m_bZoomMode, 0);
    EXPECT_EQ(view->m_bInsertMode, 1);

    // The data window's menu binds no Ins: the model window's key stays with it.
    CDataTreeView* tree = OpenData();
    ASSERT_NE(tree, nullptr);
    ExpectInsDoesNothingIn(tree);
    EXPECT_EQ(view->m_bSavedInsertMode, 1) << "the model window keeps its mode";

    // Back in the model window, Ins works again.
    Activate(view);
    EXPECT_EQ(view->m_bInsertMode, 1);
    PressIns();
    EXPECT_EQ(view->m_bInsertMode, 0);
}

TEST_F(FrameKeysTest, AfterATableWindowInsStillTogglesTheModelsModeAndDoesNothingInADataWindow)
{
    CModelView* view = OpenModel();
    ASSERT_NE(view, nullptr);
    CDataTreeView* tree = OpenData();
    ASSERT_NE(tree, nullptr);
    TableView* table = OpenCoaxTable();
    ASSERT_NE(table, nullptr);

    // The table's own Ins: its Insert dialog (answered with Cancel).
    Activate(table);
    bool insertDialogShown = false;
    QTimer::singleShot(0, [&insertDialogShown] {
        QWidget* modal = QApplication::activeModalWidget();
        insertDialogShown = dynamic_cast<CInsertRowDlg*>(modal) != nullptr;
        if (auto* dlg = qobject_cast<QDialog*>(modal))
            dlg->reject();
    });
    PressIns();
    EXPECT_TRUE(insertDialogShown) << "the table's Ins opens its Insert dialog";

    ExpectInsDoesNothingIn(tree);

    Activate(view);
    PressIns();
    EXPECT_EQ(view->m_bInsertMode, 1);
}
