// Solving a problem linked to one the user has open in the program: the
// solve reads the linked problem as it is open, also when its file has not
// been written yet (solving a problem writes its results, not its problem
// file).  Driven through the Solve command of the running program, with the
// solve on its worker thread.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/CommandIds.h"
#include "shell/ProblemFiles.h"
#include "solvers/ScalarImport.h"
#include "solvers/StressImport.h"
#include "ui/postproc/ResultsAppFixture.h"

namespace {

const std::string kExamples = VELLUMET_TEST_FILES "/../../examples";

// The program with every solver stage, the import stages included.
class LinkedSolveTest : public ResultsAppTest<> {
protected:
    void SetUp() override
    {
        ResultsAppTest<>::SetUp();
        SetSolverStage(kStageImportScalarSources, ImportScalarSources);
        RegisterStressImportStage();
    }
    void TearDown() override
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            doc->SetModifiedFlag(0);
        ResultsAppTest<>::TearDown();
    }
    std::string Path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    CProblemDoc* Open(const std::string& name)
    {
        return dynamic_cast<CProblemDoc*>(app->OpenDocumentFile(Path(name)));
    }
    // Edit > Solve Problem, as the user chooses it; waits for the worker and
    // declines to see the results.  True when the results file is there.
    bool Solve(CProblemDoc& problem)
    {
        ui->PushAnswer(fw::AnswerCancel);
        if (!problem.ExecuteCommand(ID_SOLVE_PROBLEM))
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (problem.m_bSolving != 0 && std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 8; ++i)
            QApplication::processEvents();
        RunPostedNotices();  // the "solved" notice (the program posts it to its event loop)
        return problem.m_bSolving == 0 && std::filesystem::exists(ResultsPathOf(problem.GetPathName()));
    }
};

}  // namespace

TEST_F(LinkedSolveTest, ALinkedProblemThatIsOpenButNotSavedIsReadAsItIsOpen)
{
    struct Case {
        std::vector<std::string> files;
        std::string source, linked;  // the linked problem, and the problem that links to it
    };
    const Case cases[] = {
        {{"jouleflow.pbm", "jouleflow.mod", "jouleflow.dcf", "jouleheat.pbm", "jouleheat.dht"},
         "jouleflow.pbm", "jouleheat.pbm"},
        {{"pipeheat.pbm", "pipe.mod", "pipeheat.dht", "pipestress.pbm", "pipestress.dsa"},
         "pipeheat.pbm", "pipestress.pbm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linked);
        for (const std::string& name : c.files)
            std::filesystem::copy_file(kExamples + "/" + name, Path(name));
        CProblemDoc* source = Open(c.source);
        ASSERT_NE(source, nullptr);
        // The user has the problem only in the program: its file is not
        // written yet.
        std::filesystem::remove(Path(c.source));
        ui->Clear();
        ASSERT_TRUE(Solve(*source)) << testing::PrintToString(ui->Texts());

        CProblemDoc* linked = Open(c.linked);
        ASSERT_NE(linked, nullptr);
        ui->Clear();
        EXPECT_TRUE(Solve(*linked)) << testing::PrintToString(ui->Texts());
        ASSERT_EQ(ui->Texts().size(), 1u) << testing::PrintToString(ui->Texts());
        EXPECT_NE(ui->Texts()[0].find("has been solved"), std::string::npos) << ui->Texts()[0];
        EXPECT_FALSE(std::filesystem::exists(Path(c.source))) << "the solve wrote no problem file";
        EXPECT_EQ(ui->Unscripted(), 0);
    }
}
