// File/Close from the menu on the window of the data file of an open
// problem, on a real X server: the window goes, the program answers at once
// (the document keeps one hidden window for its problem) and the problem
// then solves from the data it still holds.
#include <string>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "platform/core/DocTemplate.h"
#include "resources/ids/CommandsPlatform.h"
#include "shell/ui/MainFrame.h"
#include "ui/shell/ChildFrameCounter.h"
#include "ui/postproc/ResultsAppFixture.h"

// Qt after the engine headers (see ResultsAppFixture.h).
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

class DataWindowCloseTest : public ResultsAppTest<> {};

}  // namespace

TEST_F(DataWindowCloseTest, FileCloseOnTheDataWindowOfAnOpenProblemThenSolve)
{
    const std::string folder = dir.path().toStdString();
    vmexamples::Make("coax", folder, 1.0);
    CMainFrame* main = app->MainFrame();
    main->resize(1000, 700);
    ASSERT_TRUE(dialogtest::Activate(*main));
    auto* problem = dynamic_cast<CProblemDoc*>(app->OpenDocumentFile(folder + "/coax.pbm"));
    ASSERT_NE(problem, nullptr);

    // File/Open of the problem's data file shows the document it holds.
    auto* doc = dynamic_cast<CDataDoc*>(app->OpenDocumentFile(folder + "/coax.des"));
    ASSERT_EQ(doc, problem->m_pDataDoc);
    dialogtest::Pump();
    QPointer<QMdiSubWindow> window = main->MdiArea()->activeSubWindow();
    ASSERT_FALSE(window.isNull());
    ASSERT_FALSE(window->isHidden());

    // A frame counter stops a document that keeps making itself windows.
    const ChildFrameCounter frames;

    // An edit, kept with No at the question.
    doc->NewLabel(LabelVertex);
    doc->UpdateAllViewsAndProblems(nullptr, LabelVertex, "New Label");
    ui->PushAnswer(fw::AnswerNo);
    QAction* close = main->Action(ID_FILE_CLOSE);
    main->UpdateActions({close});
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    for (int i = 0; i < 3; ++i) {
        dialogtest::Pump();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_EQ(frames.Made(), 1) << "one hidden window for the problem";
    EXPECT_TRUE(window.isNull());
    ASSERT_EQ(app->FindOpenDocument(folder + "/coax.des"), doc);
    EXPECT_FALSE(doc->IsShown());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_NE(doc->GetLabelList(LabelVertex).FindLabel("New Label"), nullptr);

    // The program still answers: the problem solves and its results open.
    ASSERT_TRUE(SolveProblemNow(*problem));
    problem->OnAnalyzeResults();
    dialogtest::Pump();
    EXPECT_NE(problem->m_pResultsDoc, nullptr);
    doc->SetModifiedFlag(0);
}
