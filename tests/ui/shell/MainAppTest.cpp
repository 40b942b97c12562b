// Start-up: the command line, the start file from the recent-file list, the
// stored window position, the batch road's exit status, and Batch Solve.
#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"
#include "shell/MainApp.h"
#include "shell/ProblemDoc.h"
#include "shell/ui/BatchSolveDlg.h"

namespace {

// Writes a one-byte file and returns its full path. The temporary stream closes at the end of its
// statement, so the file is complete on disk before the caller uses the path. The content is no
// valid problem or model; the file merely exists, which is enough for pattern matching and for the
// recent-file checks.
std::string Touch(const QTemporaryDir& dir, const char* name)
{
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path) << "x";
    return path;
}

TEST(SolveCommandLine, TheSolveFlagIsFoundInAnyCaseAndPlace)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"/solve"}, {"-SOLVE"}, {"/Solve"}, {"a.pbm", "-solve"}}) {
        // A fresh info for each row, so a flag set by an earlier row cannot make a later one pass.
        CSolveCommandLineInfo info;
        fw::ParseCommandLine(args, info);
        EXPECT_TRUE(info.m_bBatch) << args[0];
    }
    CSolveCommandLineInfo info;
    // "-solved" starts with the flag's text but must not count as it: the whole word is compared.
    // "-embedding" in the same call shows that parsing goes on past the unknown flag.
    fw::ParseCommandLine(std::vector<std::string>{"-solved", "-embedding"}, info);
    EXPECT_FALSE(info.m_bBatch);
    EXPECT_TRUE(info.m_bEmbedded);
    EXPECT_FALSE(info.showSplash);
}

TEST(SolveCommandLine, PatternsExpandToEveryMatchingFile)
{
    QTemporaryDir dir;
    const std::string a1 = Touch(dir, "a1.pbm"), a2 = Touch(dir, "a2.pbm"), b = Touch(dir, "b.pbm");
    CSolveCommandLineInfo info;
    fw::ParseCommandLine(std::vector<std::string>{"-solve", dir.filePath("a*.pbm").toStdString(), b,
                                                  dir.filePath("none*.pbm").toStdString()},
                         info);
    // The pattern a*.pbm gives a1 and a2, and the plain path adds b: 2 + 1 = 3. The pattern
    // without a match adds no file and is kept in m_unmatched instead.
    ASSERT_EQ(info.m_batchFiles.size(), 3u);
    EXPECT_EQ(info.m_batchFiles.back(), b);
    EXPECT_EQ(info.m_unmatched.size(), 1u);
}

TEST(MainApp, TheStartFileComesFromTheRecentFileList)
{
    fw::InstallScriptedUi();
    QTemporaryDir dir;
    const std::string model = Touch(dir, "m.mod"), problem = Touch(dir, "p.pbm");
    const std::string missingProblem = dir.filePath("gone.pbm").toStdString();
    CMainApp app;
    // A batch run with nothing named registers the templates and opens nothing.
    EXPECT_FALSE(app.InitInstance({"-solve"}));

    struct Case {
        std::vector<std::string> recent;  // most recent first
        std::string expected;
    };
    const Case cases[] = {
        {{model, problem}, problem},          // a problem wins over a more recent model
        {{model, missingProblem}, model},     // no existing problem: the first existing file
        {{missingProblem}, ""},               // nothing exists: nothing is opened
        {{}, ""},
    };
    for (const Case& c : cases) {
        app.RecentFiles().Clear();
        // Add puts its file at the front, so each row is added from back to front. For {model,
        // problem}, problem goes in first and model last, which leaves model as the most recent.
        for (auto it = c.recent.rbegin(); it != c.recent.rend(); ++it)
            app.RecentFiles().Add(*it);
        EXPECT_EQ(app.ChooseStartFile(), c.expected);
    }
}

TEST(MainApp, AppPositionNeedsFourNumbers)
{
    int r[4] = {};
    EXPECT_TRUE(CMainApp::ParseAppPosition("(10,20,810,620)", r));
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[3], 620);
    EXPECT_TRUE(CMainApp::ParseAppPosition(" ( -5 , 0 , 100 , 90 ) ", r));
    EXPECT_EQ(r[0], -5);
    // Each text breaks one rule: four numbers exactly, both parentheses, digits only, nothing
    // after the closing one, and values that fit an int (99999999999 does not).
    for (const char* bad : {"", "(1,2,3)", "(1,2,3,4", "1,2,3,4", "(1,2,3,4,5)", "(a,2,3,4)", "(1,2,3,4)x",
                            "(99999999999,2,3,4)"})
        EXPECT_FALSE(CMainApp::ParseAppPosition(bad, r)) << bad;
}

TEST(MainApp, ABatchRunSucceedsOnlyWhenEveryProblemIsSolved)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    QTemporaryDir dir;
    {
        CMainApp app;
        // InitInstance returns false after a batch run whether it succeeded or not, so the result
        // has to be read from BatchExitCode.
        EXPECT_FALSE(app.InitInstance({"-solve", dir.filePath("none*.pbm").toStdString()}));
        EXPECT_EQ(app.BatchExitCode(), 1);
    }
    ASSERT_FALSE(ui.Texts().empty());
    EXPECT_NE(ui.Texts().back().find("No file matches"), std::string::npos);

    // A file that is no problem cannot be solved.
    ui.Clear();
    // This file exists, so the run gets past the file matching and fails at the problem itself,
    // with a different message.
    const std::string junk = Touch(dir, "junk.pbm");
    {
        CMainApp app;
        EXPECT_FALSE(app.InitInstance({"-solve", junk}));
        EXPECT_EQ(app.BatchExitCode(), 1);
    }
    ASSERT_FALSE(ui.Texts().empty());
    EXPECT_NE(ui.Texts().back().find("could not be solved"), std::string::npos);
}

TEST(MainApp, ABatchRunSolvesEachProblemThroughTheSolver)
{
    fw::InstallScriptedUi();
    QTemporaryDir dir;
    const std::string path = dir.filePath("one.pbm").toStdString();
    {
        // The file is written under an application of its own, which is gone before the one under
        // test is built. The problem is declared after it and so is destroyed first.
        CMainApp writer;
        CProblemDoc problem;
        ASSERT_TRUE(problem.OnSaveDocument(path));
    }
    std::vector<std::string> solved;
    // The solver is set on the class, not on one application, and the lambda holds a reference to
    // the local vector. It must be cleared before the test ends, or a later batch run would call
    // it with a dangling reference.
    CMainApp::SetProblemSolver([&](CProblemDoc& p) {
        solved.push_back(p.GetPathName());
        return true;
    });
    CMainApp app;
    EXPECT_FALSE(app.InitInstance({"-solve", path}));
    CMainApp::SetProblemSolver({});
    EXPECT_EQ(app.BatchExitCode(), 0);
    EXPECT_EQ(solved, std::vector<std::string>{path});
}

TEST(BatchSolve, TheListIsSortedAndAllCheckedAndUncheckedLinesSolveNothing)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    CMainApp app;
    // Declared and passed out of alphabetical order, so the sorted list cannot come from the input
    // order.
    CProblemDoc c, a, b;
    c.SetTitle("coil.pbm");
    a.SetTitle("amplifier.pbm");
    b.SetTitle("busbar.pbm");
    CBatchSolveDlg dlg({&c, &a, &b});
    QListWidget* list = dlg.ProblemList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("amplifier.pbm"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("busbar.pbm"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("coil.pbm"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);

    // Solve hands back the checked lines in list order.
    list->item(1)->setCheckState(Qt::Unchecked);
    dlg.accept();
    EXPECT_EQ(dlg.Chosen(), (std::vector<CProblemDoc*>{&a, &c}));

    for (int i = 0; i < 3; ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    // The second accept replaces the earlier choice of a and c rather than adding to it.
    dlg.accept();
    EXPECT_TRUE(dlg.Chosen().empty());
    int calls = 0;
    // Counts the call and reports success in one expression, as the count is above 0 after the
    // increment.
    CMainApp::SetProblemSolver([&](CProblemDoc&) { return ++calls > 0; });
    EXPECT_TRUE(app.SolveProblems(dlg.Chosen()));
    CMainApp::SetProblemSolver({});
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ui.Texts().empty());
}

}  // namespace
