// The solving progress window: Cancel reaches the stage once, the layouts,
// and the bars' limits.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/FakeWindows.h"
#include "platform/core/Application.h"
#include "platform/qt/QtProgress.h"

namespace {

void PressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

void Wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(QtProgress, CancelIsReportedOncePerPress)
{
    fw::QtProgress progress("Time elapsed: %d sec");
    ASSERT_NE(progress.Window(), nullptr);
    EXPECT_FALSE(progress.CancelRequested());

    // Two presses before one poll count once; the next press is seen again.
    progress.Window()->CancelButton()->click();
    progress.Window()->CancelButton()->click();
    EXPECT_TRUE(progress.CancelRequested());
    EXPECT_FALSE(progress.CancelRequested());
    PressKey(progress.Window(), Qt::Key_Escape);
    EXPECT_TRUE(progress.CancelRequested());
    // Enter does nothing; closing the window acts as Cancel and keeps it open.
    PressKey(progress.Window(), Qt::Key_Return);
    EXPECT_FALSE(progress.CancelRequested());
    progress.Window()->close();
    EXPECT_TRUE(progress.CancelRequested());
    EXPECT_TRUE(progress.Window()->isVisible());
}

TEST(QtProgress, ShowsTextsBarsAndLayouts)
{
    std::int64_t now = 0;
    fw::QtProgress progress("Time elapsed: %d sec", [&now] { return now; });
    progress.SetCaption("Solving a");
    progress.SetStatus("first");
    now = 100;
    progress.SetStatus("second");  // within 250 ms: dropped
    EXPECT_EQ(progress.SetProgress(250), 0);
    fw::QtProgressWindow* w = progress.Window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Solving a"));
    EXPECT_EQ(w->Line(fw::Progress::StatusLine)->text(), QStringLiteral("first"));
    EXPECT_EQ(w->Line(fw::Progress::TimeLine)->text(), QStringLiteral("Time elapsed: 0 sec"));
    EXPECT_EQ(w->Bar(fw::Progress::MainBar)->value(), 100);

    progress.ShowTwoBars();
    progress.SetText(fw::Progress::UpperLine, "upper");
    EXPECT_TRUE(w->Line(fw::Progress::StatusLine)->isHidden());
    EXPECT_TRUE(w->Bar(fw::Progress::MainBar)->isHidden());
    EXPECT_FALSE(w->Bar(fw::Progress::UpperBar)->isHidden());
    EXPECT_FALSE(w->Bar(fw::Progress::LowerBar)->isHidden());
    EXPECT_EQ(w->Line(fw::Progress::UpperLine)->text(), QStringLiteral("upper"));
    progress.ShowOneBar();
    EXPECT_FALSE(w->Line(fw::Progress::StatusLine)->isHidden());
    EXPECT_TRUE(w->Bar(fw::Progress::UpperBar)->isHidden());
}

TEST(QtProgress, AWorkerReportsWhileTheWindowStaysOnTheInterfaceThread)
{
    fw::QtProgress progress("Time elapsed: %d sec");
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i <= 100; ++i)
            progress.SetProgress(i);
        done = true;
    });
    for (int i = 0; i < 500 && !done; ++i)
        Wait(5);
    worker.join();
    Wait(20);  // the queued updates arrive
    EXPECT_EQ(progress.Window()->Bar(fw::Progress::MainBar)->value(), 100);
}

// The program's main window is a widget and the application's main frame.
class WidgetMainFrame : public QWidget, public fwtest::FakeMainFrame {};

TEST(QtProgress, TheWindowBelongsToTheMainWindowWhateverWindowIsActive)
{
    fw::Application app;
    WidgetMainFrame main;
    app.SetMainFrame(&main);
    main.show();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    {
        fw::QtProgress progress("Time elapsed: %d sec");
        ASSERT_NE(progress.Window(), nullptr);
        EXPECT_EQ(progress.Window()->parentWidget(), &main);
    }
    app.SetMainFrame(nullptr);
    // Without a main window the window stands alone.
    fw::QtProgress alone("Time elapsed: %d sec");
    EXPECT_EQ(alone.Window()->parentWidget(), nullptr);
}

// A solving thread may report after the window has gone (the interface
// closed it): its states are dropped, nothing touches the window.
TEST(QtProgress, AWorkerReportingAfterTheWindowWentIsHarmless)
{
    fw::QtProgress progress("Time elapsed: %d sec");
    delete progress.Window();
    EXPECT_EQ(progress.Window(), nullptr);
    std::thread worker([&] {
        for (int i = 0; i <= 100; ++i)
            progress.SetProgress(i);
        progress.SetStatus("after");
    });
    worker.join();
    Wait(20);  // the queued states arrive and find no window
    EXPECT_EQ(progress.Window(), nullptr);
}

}  // namespace
