// Progress of a solve: the 250 ms refresh throttle, bars, layouts and a
// Cancel that is reported once, also across threads.
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/Progress.h"
#include "support/ManualClock.h"

namespace {

using fwtest::ManualClock;

TEST(Progress, StatusTextsShareTheThrottleWithTheElapsedTime)
{
    ManualClock clock;
    fw::ScriptedProgress p(clock.Fn());
    p.SetElapsedPattern("Time elapsed: %d sec");

    p.SetStatus("Loading model");  // the first refresh is always due
    EXPECT_EQ(p.GetState().lines[fw::Progress::StatusLine], "Loading model");
    EXPECT_EQ(p.GetState().lines[fw::Progress::TimeLine], "Time elapsed: 0 sec");

    clock.now += 250;  // not more than 250 ms: dropped
    p.SetStatus("Dropped");
    EXPECT_EQ(p.GetState().lines[fw::Progress::StatusLine], "Loading model");

    clock.now += 1;
    p.SetStatus("Solving");
    EXPECT_EQ(p.GetState().lines[fw::Progress::StatusLine], "Solving");

    clock.now += 2748;  // 2999 ms after the start: whole seconds, rounded down
    EXPECT_TRUE(p.RefreshTime());
    EXPECT_EQ(p.GetState().lines[fw::Progress::TimeLine], "Time elapsed: 2 sec");
    EXPECT_FALSE(p.RefreshTime());

    // The upper and lower lines show at once; the time line is the clock's.
    p.SetText(fw::Progress::UpperLine, "Newton pass 1");
    p.SetText(fw::Progress::LowerLine, "Iteration 3");
    p.SetText(fw::Progress::TimeLine, "forged");
    fw::Progress::State s = p.GetState();
    EXPECT_EQ(s.lines[fw::Progress::UpperLine], "Newton pass 1");
    EXPECT_EQ(s.lines[fw::Progress::LowerLine], "Iteration 3");
    EXPECT_EQ(s.lines[fw::Progress::TimeLine], "Time elapsed: 2 sec");
    EXPECT_EQ(p.TextsOf(fw::Progress::StatusLine), (std::vector<std::string>{"Loading model", "Solving"}));
}

TEST(Progress, BarsClampAboveAndAnswerTheOldPosition)
{
    ManualClock clock;
    fw::ScriptedProgress p(clock.Fn());
    EXPECT_EQ(p.SetProgress(40), 0);
    EXPECT_EQ(p.SetProgress(250), 40);
    EXPECT_EQ(p.GetState().bars[fw::Progress::MainBar], 100);
    EXPECT_EQ(p.SetProgress(-5, fw::Progress::LowerBar), 0);
    EXPECT_EQ(p.GetState().bars[fw::Progress::LowerBar], -5);  // passed as given
    EXPECT_EQ(p.SetProgress(10, fw::Progress::Bar(7)), 0);    // no such bar: ignored

    p.ShowTwoBars();
    EXPECT_TRUE(p.GetState().twoBars);
    p.ShowOneBar();
    EXPECT_FALSE(p.GetState().twoBars);
}

TEST(Progress, CancelIsReportedOncePerPress)
{
    fw::ScriptedProgress p;
    EXPECT_FALSE(p.CancelRequested());
    p.RequestCancel();
    p.RequestCancel();  // pressed twice before one poll
    EXPECT_TRUE(p.CancelRequested());
    EXPECT_FALSE(p.CancelRequested());
    p.SetProgress(5);  // setting a bar does not consume a press
    p.RequestCancel();
    p.SetProgress(6);
    EXPECT_TRUE(p.CancelRequested());

    fw::ScriptedProgress scripted;
    scripted.CancelAtPoll(3);
    EXPECT_FALSE(scripted.CancelRequested());
    EXPECT_FALSE(scripted.CancelRequested());
    EXPECT_TRUE(scripted.CancelRequested());
    EXPECT_FALSE(scripted.CancelRequested());
    EXPECT_EQ(scripted.Polls(), 4);
}

TEST(Progress, AWorkerReportsWhileAnotherThreadCancels)
{
    fw::ScriptedProgress p;
    std::atomic<bool> started{false};
    int stopsSeen = 0;
    std::thread worker([&] {
        // A stage loop with its cap: it stops at the first Cancel it sees.
        for (int i = 0; i < 10000000; ++i) {
            p.SetProgress(i % 101);
            p.SetText(fw::Progress::LowerLine, "step " + std::to_string(i));
            started = true;
            if (p.CancelRequested()) {
                ++stopsSeen;
                break;
            }
        }
    });
    while (!started)
        std::this_thread::yield();
    p.RequestCancel();
    worker.join();
    EXPECT_EQ(stopsSeen, 1);
    EXPECT_FALSE(p.CancelRequested());
}

TEST(Progress, ConsoleShowsEachNewText)
{
    ManualClock clock;
    std::ostringstream out;
    fw::ConsoleProgress p(out, clock.Fn());
    p.SetCaption("Solving a.pbm");
    p.SetStatus("Reading mesh");
    p.SetProgress(50);
    p.SetProgress(60);
    p.SetText(fw::Progress::LowerLine, "Iteration 1");
    EXPECT_EQ(out.str(), "Solving a.pbm\n  Reading mesh\n  Iteration 1\n");
}

}  // namespace
