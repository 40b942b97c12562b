// What the executable does with its arguments, decided before any window
// system starts: help, batch run, desktop, or "needs a display"; and the
// files the desktop start opens.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/MainApp.h"
#include "support/TempDir.h"

namespace {

TEST(StartMode, TheArgumentsAndTheDisplayDecide)
{
    struct Case {
        std::vector<std::string> args;
        bool display;
        StartMode expected;
    };
    const Case cases[] = {
        {{}, true, StartMode::Desktop},
        {{}, false, StartMode::NeedsDisplay},
        {{"a.pbm", "b.pbm"}, false, StartMode::NeedsDisplay},
        {{"a.pbm", "b.pbm"}, true, StartMode::Desktop},
        {{"-nologo"}, false, StartMode::NeedsDisplay},
        // Help wins wherever it stands, display or not.
        {{"-h"}, false, StartMode::Help},
        {{"--help"}, true, StartMode::Help},
        {{"-HELP"}, false, StartMode::Help},
        {{"-?"}, false, StartMode::Help},
        {{"-solve", "a.pbm", "-h"}, false, StartMode::Help},
        // The batch run never needs a display and never uses one.
        {{"-solve", "a.pbm"}, false, StartMode::Batch},
        {{"-solve", "a.pbm"}, true, StartMode::Batch},
        {{"--solve", "a.pbm"}, false, StartMode::Batch},
        {{"a.pbm", "/SOLVE"}, false, StartMode::Batch},
        {{"--SOLVE"}, true, StartMode::Batch},
        // Near misses are no flags of ours.
        {{"-solved"}, true, StartMode::Desktop},
        {{"---solve"}, false, StartMode::NeedsDisplay},
        {{"-hh"}, true, StartMode::Desktop},
        {{"help"}, true, StartMode::Desktop},  // a file named "help"
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        EXPECT_EQ(ChooseStartMode(c.args, c.display), c.expected) << shown << (c.display ? "(display)" : "");
    }
}

TEST(StartMode, TheTextsSayWhatToDo)
{
    EXPECT_NE(UsageText().find("-solve"), std::string::npos);
    EXPECT_NE(UsageText().find("--help"), std::string::npos);
    EXPECT_NE(NeedsDisplayText().find("display"), std::string::npos);
    EXPECT_NE(NeedsDisplayText().find("-solve"), std::string::npos);
}

TEST(SolveCommandLine, EveryFileArgumentIsOpenedInOrder)
{
    fwtest::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> open;
        bool batch;
    };
    const std::string a = dir / "a.pbm", b = dir / "b.mod", gone = dir / "gone.pbm";
    const Case cases[] = {
        {{gone, a, b}, {gone, a, b}, false},  // a missing file first keeps its place
        {{"-nologo", a, "--nologo", b}, {a, b}, false},
        {{"--solve", a}, {a}, true},
        {{"-pt", a, "printer", "driver", "port"}, {a}, false},  // the printer's names are no files
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        CSolveCommandLineInfo info;
        fw::ParseCommandLine(c.args, info);
        EXPECT_EQ(info.m_openFiles, c.open);
        EXPECT_EQ(info.m_bBatch, c.batch);
    }
    CSolveCommandLineInfo info;
    fw::ParseCommandLine(std::vector<std::string>{"--nologo"}, info);
    EXPECT_FALSE(info.showSplash);  // two dashes work for the framework's switches too
}

}  // namespace
