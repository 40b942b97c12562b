// The solving progress as the stages see it: the refresh throttle, the line
// texts, the bars, the layouts and Cancel.
#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"
#include "shell/SolveProgress.h"
#include "support/ManualClock.h"

namespace {

using fwtest::ManualClock;

class SolveProgress : public testing::Test {
protected:
    SolveProgress() : progress(clock.Fn()), dlg(progress)
    {
        progress.SetElapsedPattern("Time elapsed: %d sec");
    }
    fw::Progress::State State() const { return progress.GetState(); }

    ManualClock clock;
    fw::ScriptedProgress progress;
    CSolveProgressDlg dlg;
};

TEST_F(SolveProgress, StatusTextsAreShownAtMostEveryQuarterSecond)
{
    dlg.SetStatus("Block %d of %d", 1, 7);  // the first is always shown
    EXPECT_EQ(State().lines[fw::Progress::StatusLine], "Block 1 of 7");
    EXPECT_EQ(State().lines[fw::Progress::TimeLine], "Time elapsed: 0 sec");

    clock.now += 250;  // not more than 250 ms: dropped
    dlg.SetStatus("Block %d of %d", 2, 7);
    EXPECT_EQ(State().lines[fw::Progress::StatusLine], "Block 1 of 7");

    clock.now += 1;
    dlg.SetText(CSolveProgressDlg::IDC_STATUS_TEXT, "Block %d of %d", 3, 7);  // 1005 is the status text
    EXPECT_EQ(State().lines[fw::Progress::StatusLine], "Block 3 of 7");

    clock.now += 2000;
    EXPECT_TRUE(dlg.RefreshTime());
    EXPECT_EQ(State().lines[fw::Progress::TimeLine], "Time elapsed: 2 sec");
    EXPECT_FALSE(dlg.RefreshTime());
}

TEST_F(SolveProgress, TheTwoBarTextsShowAtOnce)
{
    dlg.ShowTwoBars();
    EXPECT_TRUE(State().twoBars);
    dlg.SetStatus("first");
    dlg.SetText(CSolveProgressDlg::IDC_UPPER_TEXT, "Newton pass %d", 1);
    dlg.SetText(CSolveProgressDlg::IDC_LOWER_TEXT, "residual %.1e", 0.5);
    dlg.SetText(CSolveProgressDlg::IDC_UPPER_TEXT, "Newton pass %d", 2);  // no throttle
    dlg.SetText(CSolveProgressDlg::IDC_TIME_TEXT, "not mine");             // the clock's line
    EXPECT_EQ(State().lines[fw::Progress::UpperLine], "Newton pass 2");
    EXPECT_EQ(State().lines[fw::Progress::LowerLine], "residual 5.0e-01");
    EXPECT_EQ(State().lines[fw::Progress::TimeLine], "Time elapsed: 0 sec");
    dlg.ShowOneBar();
    EXPECT_FALSE(State().twoBars);
}

TEST_F(SolveProgress, StatusPatternsComeFromTheStringTable)
{
    dlg.SetStatus(3051, "beam.pbm");  // "Solving %s"
    EXPECT_EQ(State().lines[fw::Progress::StatusLine], "Solving beam.pbm");
    // A pattern whose conversions do not fit the arguments is formatted
    // safely, never read as the wrong type.
    clock.now += 1000;
    dlg.SetStatus("%s and %d", 42);
    EXPECT_FALSE(State().lines[fw::Progress::StatusLine].empty());
}

TEST_F(SolveProgress, BarsKeepTheirRangeAndAnswerThePreviousPosition)
{
    EXPECT_EQ(dlg.SetProgress(40), 0);
    EXPECT_EQ(dlg.SetProgress(250), 40);
    EXPECT_EQ(State().bars[fw::Progress::MainBar], 100);  // a full bar
    EXPECT_EQ(dlg.SetProgress(30, CSolveProgressDlg::LowerBar), 0);
    EXPECT_EQ(State().bars[fw::Progress::LowerBar], 30);
    EXPECT_EQ(State().bars[fw::Progress::MainBar], 100);
}

TEST_F(SolveProgress, CancelIsReportedOncePerPress)
{
    EXPECT_EQ(dlg.PumpMessages(), 0);
    dlg.OnCancel();
    dlg.OnCancel();  // pressed twice before one poll
    EXPECT_EQ(dlg.PumpMessages(), 1);
    EXPECT_EQ(dlg.PumpMessages(), 0);
    dlg.SetProgress(10);  // setting a bar does not look at Cancel
    dlg.OnCancel();
    dlg.SetProgress(20);
    EXPECT_EQ(dlg.PumpMessages(), 1);
}

TEST_F(SolveProgress, ACancelPressIsConfirmedByTheUser)
{
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    EXPECT_FALSE(dlg.CancelConfirmed()) << "no press, no question";
    EXPECT_TRUE(ui.Messages().empty());

    ui.PushAnswers({fw::AnswerNo, fw::AnswerYes});
    dlg.OnCancel();
    EXPECT_FALSE(dlg.CancelConfirmed()) << "No goes on";
    EXPECT_FALSE(dlg.CancelConfirmed()) << "the press was used up";
    dlg.OnCancel();
    EXPECT_TRUE(dlg.CancelConfirmed());
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0].text, "Do you really want to abort the solving procedure?");
    EXPECT_EQ(ui.Messages()[0].flags & 0xF, static_cast<unsigned>(fw::MbYesNo));
}

}  // namespace
