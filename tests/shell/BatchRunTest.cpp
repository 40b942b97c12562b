// The batch run ("-solve") as a script meets it: it never asks a question or
// opens a window, goes on after each failure, says why a file that is no
// problem cannot be solved, and prints a line per solved problem and a final
// count on its output.
#include <filesystem>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"
#include "shell/MainApp.h"
#include "shell/SolveControl.h"
#include "solvers/ScalarSolver.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kExamples = VELLUMET_TEST_FILES "/../../examples";

// Records like the scripted backend, and fails the test at any question or
// file dialog: a batch run may only tell (an OK box, on the console a line).
class NoQuestionsUi : public fw::ScriptedUi {
public:
    int MessageBox(const std::string& text, unsigned flags) override
    {
        if ((flags & 0xF) != fw::MbOk)
            ADD_FAILURE() << "a batch run asked: " << text;
        return fw::ScriptedUi::MessageBox(text, flags);
    }
    bool RunFileDialog(std::string& path, fw::FileDialogRequest& request) override
    {
        ADD_FAILURE() << "a batch run opened a file dialog: " << request.title;
        return fw::ScriptedUi::RunFileDialog(path, request);
    }
};

// "<folder>/<name> solved in <seconds with one decimal> s".
bool IsSolvedLine(const std::string& line, const std::string& name)
{
    const std::string middle = "/" + name + " solved in ";
    const std::size_t at = line.find(middle);
    if (at == std::string::npos || line.size() < at + middle.size() + 2 || line.substr(line.size() - 2) != " s")
        return false;
    const std::string seconds = line.substr(at + middle.size(), line.size() - 2 - at - middle.size());
    const std::size_t dot = seconds.find('.');
    return dot != std::string::npos && dot > 0 && dot + 2 == seconds.size() &&
           std::count_if(seconds.begin(), seconds.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ==
               static_cast<long>(seconds.size()) - 1;
}

class BatchRun : public testing::Test {
protected:
    void SetUp() override
    {
        auto strict = std::make_unique<NoQuestionsUi>();
        ui = strict.get();
        fw::SetUi(std::move(strict));
        RegisterScalarSolverStages();
        for (const char* name : {"coax.pbm", "coax.mod", "coax.des", "wire.pbm", "wire.mod", "wire.dms"})
            fs::copy_file(kExamples + "/" + name, dir / name);
    }
    void TearDown() override
    {
        ClearSolverStages();
        fw::InstallScriptedUi();
    }

    bool Shown(const std::string& part) const
    {
        for (const std::string& text : ui->Texts())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    fwtest::TempDir dir;
    NoQuestionsUi* ui = nullptr;
};

TEST_F(BatchRun, FailuresAreToldAndTheRunGoesOn)
{
    fwtest::WriteBytes(dir / "junk.pbm", "EP 400 and then nothing a problem has");
    std::ostringstream out;
    {
        CMainApp app;
        app.SetBatchOutput(&out);
        EXPECT_FALSE(app.InitInstance(
            {"-solve", dir / "junk.pbm", dir / "coax.mod", dir / "none*.pbm", dir / "coax.pbm", dir / "wire.pbm"}));
        EXPECT_EQ(app.BatchExitCode(), 1);
    }
    // The problems after the failures were solved.
    EXPECT_TRUE(fs::exists(dir / "coax.res"));
    EXPECT_TRUE(fs::exists(dir / "wire.res"));

    // A line per solved problem as it ends, then the count.
    std::istringstream lines(out.str());
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 3u) << out.str();
    EXPECT_TRUE(IsSolvedLine(got[0], "coax.pbm")) << got[0];
    EXPECT_TRUE(IsSolvedLine(got[1], "wire.pbm")) << got[1];
    EXPECT_EQ(got[2], "2 solved, 3 failed");

    // The model is called a model, not a damaged problem; each failure is told.
    EXPECT_TRUE(Shown("coax.mod is a model file, not a problem"));
    for (const std::string& text : ui->Texts()) {
        if (text.find("coax.mod") != std::string::npos) {
            EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(Shown("No file matches"));
    EXPECT_TRUE(Shown("junk.pbm could not be solved"));
}

TEST_F(BatchRun, EveryProblemSolvedEndsWithStatusZero)
{
    std::ostringstream out;
    CMainApp app;
    app.SetBatchOutput(&out);
    EXPECT_FALSE(app.InitInstance({"--solve", dir / "*.pbm"}));
    EXPECT_EQ(app.BatchExitCode(), 0);
    EXPECT_NE(out.str().find("2 solved, 0 failed"), std::string::npos) << out.str();
    EXPECT_TRUE(ui->Texts().empty());

    // Nothing named solves nothing: that is no success.
    std::ostringstream none;
    CMainApp empty;
    empty.SetBatchOutput(&none);
    EXPECT_FALSE(empty.InitInstance({"-solve"}));
    EXPECT_EQ(empty.BatchExitCode(), 1);
    EXPECT_EQ(none.str(), "0 solved, 0 failed\n");
}

}  // namespace
