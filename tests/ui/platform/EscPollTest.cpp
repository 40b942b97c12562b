// Esc polled from inside a paint event (a long picture): the events of the
// poll run, but the window is not painted again from inside its paint; the
// repaint asked meanwhile comes afterwards.  Esc is the one input the poll
// takes: clicks and keys that arrive during it are delivered afterwards, in
// their order, before what comes later.  Timers wait for the end of a
// drawing.  A worker's call (a solve's message box) waits for the end of
// the poll.
#include <atomic>
#include <chrono>
#include <thread>

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimerEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/QtUi.h"
#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/QtWarnings.h"

namespace {

// A picture whose window is damaged while it draws (a menu closed over
// it, the windows tiled) and that polls Esc, as the drawing routines do.
class PollingPicture : public QWidget {
public:
    PollingPicture(fw::QtUi& ui, QWidget* window) : QWidget(window), m_ui(ui) {}
    int paints = 0;
    int nestedPaints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_inPaint)
            ++nestedPaints;
        m_inPaint = true;
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (paints == 1) {
            window()->update();
            (void)m_ui.EscPressed();
        }
        m_inPaint = false;
    }

private:
    fw::QtUi& m_ui;
    bool m_inPaint = false;
};

TEST(EscPoll, APaintThatPollsEscIsNotPaintedAgainFromInside)
{
    QtWarnings warnings;
    fw::QtUi ui;
    {
        QWidget window;
        window.resize(300, 200);
        PollingPicture picture(ui, &window);
        picture.setGeometry(50, 50, 200, 100);
        window.show();
        for (int i = 0; i < 5 && picture.paints < 2; ++i)
            dialogtest::Pump();
        EXPECT_EQ(picture.nestedPaints, 0);
        // The window's repaint asked during the first paint still came.
        EXPECT_GE(picture.paints, 2);
    }
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

// Writes down the clicks and keys it receives.
class InputLog : public QWidget {
public:
    std::vector<std::string> seen;

protected:
    void mousePressEvent(QMouseEvent*) override { seen.push_back("press"); }
    void mouseReleaseEvent(QMouseEvent*) override { seen.push_back("release"); }
    void keyPressEvent(QKeyEvent* e) override { seen.push_back("key " + e->text().toStdString()); }
    void keyReleaseEvent(QKeyEvent* e) override { seen.push_back("up " + e->text().toStdString()); }
};

// A shown input log and the Qt backend whose poll it watches.
class EscPollInput : public testing::Test {
protected:
    void SetUp() override
    {
        log.resize(100, 100);
        log.show();
        dialogtest::Pump();
    }
    void TearDown() override { EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined(); }

    QtWarnings warnings;
    fw::QtUi ui;
    InputLog log;
};

TEST_F(EscPollInput, InputArrivingDuringThePollIsDeliveredAfterwardsInItsOrderAndEscIsTaken)
{
    const QPointF at(50, 50);
    auto mouse = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(
            &log, new QMouseEvent(type, at, log.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier));
    };
    auto key = [&](QEvent::Type type, int code, const QString& text) {
        QCoreApplication::postEvent(&log, new QKeyEvent(type, code, Qt::NoModifier, text));
    };
    mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, Qt::NoButton);
    key(QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
    key(QEvent::KeyRelease, Qt::Key_A, QStringLiteral("a"));
    key(QEvent::KeyPress, Qt::Key_Escape, QStringLiteral("\x1b"));
    key(QEvent::KeyPress, Qt::Key_B, QStringLiteral("b"));

    EXPECT_TRUE(ui.EscPressed());
    EXPECT_TRUE(log.seen.empty()) << "delivered inside the poll";
    dialogtest::Pump();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"press", "release", "key a", "up a", "key b"}));
}

// Input held by a poll keeps its place before input that the window system
// delivers after it, before the event loop has run: a release that came
// straight through would reach the widget before its press.  And what one
// poll held is not held again, behind later input, by the next poll.
TEST_F(EscPollInput, HeldInputKeepsItsPlaceBeforeInputThatArrivesAfterThePoll)
{
    const QPoint at(50, 50);
    QCoreApplication::postEvent(&log, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at),
                                                      QPointF(log.mapToGlobal(at)), Qt::LeftButton, Qt::LeftButton,
                                                      Qt::NoModifier));
    EXPECT_FALSE(ui.EscPressed());
    // A second poll of the same work looks again, with a key arriving.
    QCoreApplication::postEvent(&log, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(ui.EscPressed());
    EXPECT_TRUE(log.seen.empty()) << "delivered inside a poll";
    // The release comes from the window system now (delivered at once, and
    // the event loop then runs).
    QTest::mouseRelease(&log, Qt::LeftButton, Qt::NoModifier, at);
    dialogtest::Pump();
    EXPECT_EQ(log.seen, (std::vector<std::string>{"press", "key a", "release"}));
}

// Counts the ticks of its timer.
class Ticker : public QObject {
public:
    int ticks = 0;

protected:
    void timerEvent(QTimerEvent*) override { ++ticks; }
};

// A timer (a scroll bar's auto-repeat) does not run inside a drawing: its
// ticks wait for the drawing's end, once however many came meanwhile.
// Outside a drawing (a mesh being built polls too) timers run.
TEST(EscPoll, ATimerTicksAfterTheDrawingThatPollsOnceForAllItsTicks)
{
    QtWarnings warnings;
    fw::QtUi ui;
    Ticker ticker;
    const int id = ticker.startTimer(1);
    {
        const fw::DrawingScope drawing;
        for (int poll = 0; poll < 3; ++poll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            (void)ui.EscPressed();
        }
        EXPECT_EQ(ticker.ticks, 0) << "ticked inside the drawing";
    }
    ticker.killTimer(id);
    dialogtest::Pump();
    EXPECT_EQ(ticker.ticks, 1);

    ticker.ticks = 0;
    const int again = ticker.startTimer(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    (void)ui.EscPressed();
    EXPECT_GE(ticker.ticks, 1);
    ticker.killTimer(again);
    dialogtest::Pump();
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

// A solve's message arrives while the interface polls Esc (in a long
// drawing, with every input swallowed): it is not asked from inside the
// poll, where nobody could answer it, but right after, and the worker waits
// for it.
TEST(EscPoll, AWorkersCallWaitsForTheEndOfThePoll)
{
    QtWarnings warnings;
    fw::QtUi ui;
    bool polling = false;
    bool ranInPoll = false;
    std::atomic<bool> ran{false};
    std::atomic<bool> posting{false};
    std::thread worker([&] {
        posting = true;
        fw::RunOnInterfaceThread([&] {
            ranInPoll = polling;
            ran = true;
        });
    });
    while (!posting)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the call is queued by now
    polling = true;
    (void)ui.EscPressed();
    polling = false;
    EXPECT_FALSE(ran) << "asked from inside the poll";
    for (int i = 0; i < 200 && !ran; ++i) {
        dialogtest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ranInPoll);
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

}  // namespace
