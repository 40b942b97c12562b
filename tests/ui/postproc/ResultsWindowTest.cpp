// View Results in the desktop program: the three families' templates stand in
// their slots of the template table, and a solved problem's results open in
// a window of the "Postprocessing" template titled after the problem.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/ScalarProps.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/View.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/ResultsWindows.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "solvers/ScalarSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QTemporaryDir>

namespace {

class ResultsWindowTest : public testing::Test {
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
    }
    void TearDown() override
    {
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClearSolverStages();
        ResultsFamilies().Clear();
    }

    // Makes the example `name` in the folder and opens its problem as the
    // user does (without a window).
    CProblemDoc* OpenExample(const std::string& name)
    {
        vmexamples::Make(name, folder, 1.0);
        return dynamic_cast<CProblemDoc*>(
            ProblemTemplate()->OpenDocumentFile(folder + "/" + name + ".pbm", false, false));
    }

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};

}  // namespace

TEST_F(ResultsWindowTest, EveryFamilyHasItsThreeTemplatesInItsSlots)
{
    for (int f = 0; f < 3; ++f) {
        const int ids[] = {IDR_RESULTS_FIELD_TEMPLATE, IDR_RESULTS_PLOT_TEMPLATE, IDR_RESULTS_TABLE_TEMPLATE};
        const int tableSlots[] = {kPostprocessingTemplateSlot + f, kPlotTemplateSlot + f, kTableTemplateSlot + f};
        for (int k = 0; k < 3; ++k) {
            fw::DocTemplate* t = TemplateInSlot(tableSlots[k]);
            ASSERT_NE(t, nullptr) << f << " " << k;
            EXPECT_EQ(t->GetResourceId(), ids[k]);
            EXPECT_EQ(t->DocumentKind(), "ShowDoc");
            // No file filter or extension: File Open never offers them.
            EXPECT_TRUE(t->GetDocString(fw::DocTemplate::FilterExt).empty());
        }
    }
    EXPECT_EQ(TemplateInSlot(kPostprocessingTemplateSlot)->GetDocString(fw::DocTemplate::WindowTitle), "Postprocessing");
}

TEST_F(ResultsWindowTest, ViewResultsOpensTheResultsInAWindow)
{
    CProblemDoc* problem = OpenExample("resistor");
    ASSERT_NE(problem, nullptr);
    ASSERT_TRUE(SolveProblemNow(*problem));
    problem->OnAnalyzeResults();
    auto* doc = dynamic_cast<ShowDoc*>(problem->m_pResultsDoc);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(ui->Texts());
    EXPECT_EQ(doc->GetTitle(), "Postprocessing resistor.pbm");
    ASSERT_EQ(doc->GetViews().size(), 1u);
    fw::Frame* frame = doc->GetViews()[0]->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetDocTemplate(), TemplateInSlot(kPostprocessingTemplateSlot));
    // Solving again closes the results first.
    problem->CloseResultsDocument();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(problem->m_pResultsDoc, nullptr);
}

// Save As gives the problem a new name; its results windows, known by the
// old one, close with it.  The old file opens again as a problem of its own
// with its results, and the renamed problem has none yet.
TEST_F(ResultsWindowTest, AProblemSavedUnderAnotherNameLeavesItsResultsWithTheOldFile)
{
    const std::string old = folder + "/resistor.pbm";
    CProblemDoc* problem = OpenExample("resistor");
    ASSERT_NE(problem, nullptr);
    ASSERT_TRUE(SolveProblemNow(*problem));
    problem->OnAnalyzeResults();
    ASSERT_NE(problem->m_pResultsDoc, nullptr);
    EXPECT_EQ(app->FindOpenDocument(old), problem);

    ASSERT_TRUE(problem->DoSave(folder + "/renamed.pbm"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(problem->m_pResultsDoc, nullptr);
    EXPECT_EQ(problem->GetTitle(), "renamed.pbm");
    // No document keeps the old name, in its path or in its title.
    for (const auto& tmpl : app->GetDocTemplates())
        for (fw::Document* doc : tmpl->GetDocuments()) {
            EXPECT_NE(doc->GetPathName(), old) << doc->GetTitle();
            EXPECT_EQ(doc->GetTitle().find("resistor.pbm"), std::string::npos) << doc->GetTitle();
        }
    EXPECT_TRUE(std::filesystem::exists(folder + "/resistor.res"));

    // File Open of the old name opens that problem, whose results are current.
    auto* reopened = dynamic_cast<CProblemDoc*>(app->OpenDocumentFile(old));
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, problem);
    EXPECT_EQ(reopened->GetPathName(), old);
    EXPECT_EQ(reopened->CheckResults(nullptr), 0);
    reopened->OnAnalyzeResults();
    ASSERT_NE(reopened->m_pResultsDoc, nullptr);
    EXPECT_EQ(reopened->m_pResultsDoc->GetTitle(), "Postprocessing resistor.pbm");

    // The renamed problem has no results of its own yet: View Results offers to solve.
    ui->Clear();
    ui->PushAnswer(fw::AnswerCancel);
    problem->OnAnalyzeResults();
    EXPECT_EQ(problem->m_pResultsDoc, nullptr);
    EXPECT_EQ(ui->Texts().size(), 1u);
}

// A block given no material ("None") in the open data document and kept out
// of the solve (No at its save question) was solved with its material from
// the file.  Results over that document are out of date: View Results offers
// to solve and opens nothing, rather than reading the results against labels
// they were not solved with.
TEST_F(ResultsWindowTest, ABlockSetToNoneAndNotSavedIsNotShownAsSolved)
{
    CProblemDoc* problem = OpenExample("coax");
    ASSERT_NE(problem, nullptr);
    CDataDoc* data = problem->GetDataDoc(1);
    ASSERT_NE(data, nullptr);
    CLabelItem* dielectric = data->GetLabelList(LabelBlock).FindLabel("Dielectric");
    ASSERT_NE(dielectric, nullptr);
    PackBlockPropsES(*dielectric, CBlockPropsES{});
    data->SetModifiedFlag(1);

    ui->PushAnswer(fw::AnswerNo);
    ASSERT_TRUE(SolveProblemNow(*problem));
    EXPECT_TRUE(data->IsModified());
    ui->PushAnswer(fw::AnswerCancel);
    problem->OnAnalyzeResults();
    EXPECT_EQ(problem->m_pResultsDoc, nullptr);
    EXPECT_EQ(ui->Texts(), (std::vector<std::string>{"Save changes to " + folder + "/coax.des?",
                                                     "The problem data have changed. Do you want to solve the problem?"}));
    EXPECT_EQ(ui->Unscripted(), 0);
    data->SetModifiedFlag(0);
}
