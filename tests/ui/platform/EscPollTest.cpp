// Esc polled from inside a paint event (a long picture): the events of the
// poll run, but the window is not painted again from inside its paint; the
// repaint asked meanwhile comes afterwards.  Esc is the one input the poll
// takes: clicks and keys that arrive during it are delivered afterwards, in
// their order, before what comes later.  Timers wait for the end of a
// drawing.  A worker's call (a solve's message box) waits for the end of
// the poll.
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/qt/QtUi.h"
#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/QtWarnings.h"
#include "ui/platform/UserInput.h"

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
    void timerEvent(QTimerEvent* e) override
    {
        seen.push_back("tick");
        killTimer(e->timerId());
    }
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
    // One event a pass, as the user gives them.
    userinput::PumpUntil([&] { return log.seen.size() >= 5; });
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

// Keys typed into a window just before the user went to another program,
// handed over in one batch with the window system's word that the program
// has lost the keyboard: they reach the window they were typed into, which
// stays inactive.  (A held key makes its window active only when a window
// of the program that the window system gave the keyboard has gone since.)
TEST_F(EscPollInput, KeysTypedBeforeTheUserWentToAnotherProgramLeaveItInactive)
{
    ASSERT_TRUE(dialogtest::Activate(log));
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            log.windowHandle(), type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::AsynchronousDelivery>(
        nullptr, Qt::ActiveWindowFocusReason);
    userinput::PumpUntil([&] { return log.seen.size() >= 2; });
    EXPECT_EQ(log.seen, (std::vector<std::string>{"key a", "up a"}));
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
}

// A press that waits in the window system's queue while the interface is
// busy, and a timer that comes due after it, before anything looks at the
// queue: in one pass of the event loop the due tick would go first.  The
// look takes the press first, in a drawing and outside one, and the tick
// comes after it.
TEST_F(EscPollInput, ATimerDueAfterInputThatWaitsInTheQueueTicksAfterIt)
{
    const QPoint at(50, 50);
    int timestamp = 1000000;
    auto mouse = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        timestamp += 10000;
        qt_handleMouseEvent(log.windowHandle(), QPointF(at), QPointF(log.mapToGlobal(at)), buttons, Qt::LeftButton,
                            type, Qt::NoModifier, timestamp);
    };
    for (const bool drawing : {true, false}) {
        SCOPED_TRACE(drawing ? "drawing" : "other work");
        log.seen.clear();
        std::optional<fw::DrawingScope> scope;
        if (drawing)
            scope.emplace();
        log.startTimer(150);
        // From another thread the press waits in the queue, and the call
        // returns once the interface has taken it.
        std::thread user([&] { mouse(QEvent::MouseButtonPress, Qt::LeftButton); });
        // Busy until the press is queued and the tick is due.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(ui.EscPressed());
        scope.reset();
        for (int i = 0; i < 5 && log.seen.size() < 2; ++i)
            dialogtest::Pump();
        user.join();
        mouse(QEvent::MouseButtonRelease, Qt::NoButton);
        dialogtest::Pump();
        EXPECT_EQ(log.seen, (std::vector<std::string>{"press", "tick", "release"}));
    }
}

// Input that the window system hands over while a poll looks at the
// queue, to the top-level window under it: each event is made when its turn
// comes, as the window system's are.
int NextTimestamp()
{
    // Far apart, so that no two clicks make a double click.
    static int timestamp = 3000000;
    return timestamp += 10000;
}

void QueueMouse(QWidget* w, QPoint at, QEvent::Type type, Qt::MouseButtons buttons)
{
    QWidget* top = w->window();
    QMetaObject::invokeMethod(
        qApp,
        [window = QPointer<QWindow>(top->windowHandle()), local = QPointF(w->mapTo(top, at)),
         global = QPointF(w->mapToGlobal(at)), type, buttons] {
            if (window)
                qt_handleMouseEvent(window, local, global, buttons, Qt::LeftButton, type, Qt::NoModifier,
                                    NextTimestamp());
        },
        Qt::QueuedConnection);
}

void QueueClick(QWidget* w, QPoint at)
{
    QueueMouse(w, at, QEvent::MouseButtonPress, Qt::LeftButton);
    QueueMouse(w, at, QEvent::MouseButtonRelease, Qt::NoButton);
}

void QueueKey(QWidget* window, int key, const QString& text)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QMetaObject::invokeMethod(
            qApp,
            [handle = QPointer<QWindow>(window->windowHandle()), type, key, text] {
                if (handle)
                    qt_handleKeyEvent(handle, type, key, Qt::NoModifier, text);
            },
            Qt::QueuedConnection);
}

// A drawing that looks at the queue once, after `input` came.
void DrawWhile(fw::QtUi& ui, const std::function<void()>& input)
{
    const fw::DrawingScope drawing;
    input();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(ui.EscPressed());
}

// A click during a drawing opens a dialog afterwards, and what is typed
// after the click goes into that dialog, as it would have had the click
// come after the drawing, though the pointer moved off the button.
TEST(EscPollAfterwards, KeysTypedAfterAClickThatOpensADialogGoIntoTheDialog)
{
    QtWarnings warnings;
    fw::QtUi ui;
    QWidget window;
    window.resize(300, 200);
    QPushButton open(QStringLiteral("Open"), &window);
    open.setGeometry(10, 10, 100, 30);
    QLineEdit other(&window);
    other.setGeometry(10, 60, 200, 30);
    QString typed, otherTyped;
    QObject::connect(&open, &QPushButton::clicked, [&] {
        QDialog dialog(&window);
        auto* name = new QLineEdit(&dialog);
        new QLineEdit(&dialog);  // where Tab goes
        name->setFocus();
        // The dialog is left once the queue is empty again.
        QTimer::singleShot(300, &dialog, &QDialog::accept);
        dialog.exec();
        typed = name->text();
    });
    ASSERT_TRUE(dialogtest::Activate(window));
    other.setFocus();

    DrawWhile(ui, [&] {
        QueueClick(&open, QPoint(50, 15));
        // The pointer moves on, off the button.
        QueueMouse(&other, QPoint(100, 15), QEvent::MouseMove, Qt::NoButton);
        for (const char c : {'a', 'b', 'c'})
            QueueKey(&window, Qt::Key_A + (c - 'a'), QString(QChar(c)));
        QueueKey(&window, Qt::Key_Tab, QString());
    });
    for (int i = 0; i < 50 && typed.isEmpty(); ++i) {
        dialogtest::Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(typed, QStringLiteral("abc"));
    EXPECT_EQ(other.text(), QString());
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

// A click on a menu bar's title and then on the item that the menu shows
// there, both during a drawing: the menu opens afterwards and the click
// chooses its item, not the widget under the menu.
TEST(EscPollAfterwards, AClickOnAMenuTitleAndThenOnItsItemChoosesTheItem)
{
    QtWarnings warnings;
    fw::QtUi ui;
    QMainWindow window;
    window.resize(400, 300);
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("View"));
    view->addAction(QStringLiteral("Toolbar"));
    view->addAction(QStringLiteral("Status Bar"));
    QAction* legend = view->addAction(QStringLiteral("Legend"));
    legend->setCheckable(true);
    QListWidget under;
    under.addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")});
    window.setCentralWidget(&under);
    ASSERT_TRUE(dialogtest::Activate(window));
    // Where the item appears.
    const QPoint title = window.menuBar()->actionGeometry(view->menuAction()).center();
    view->popup(window.menuBar()->mapToGlobal(window.menuBar()->actionGeometry(view->menuAction()).bottomLeft()));
    dialogtest::Pump();
    const QPoint item = view->mapToGlobal(view->actionGeometry(legend).center());
    view->hide();
    dialogtest::Pump();
    ASSERT_NE(under.itemAt(under.viewport()->mapFromGlobal(item)), nullptr) << "nothing under the item";
    bool underPressed = false;
    QObject::connect(&under, &QListWidget::itemPressed, [&] { underPressed = true; });

    DrawWhile(ui, [&] {
        QueueClick(window.menuBar(), title);
        QueueClick(&under, under.mapFromGlobal(item));
    });
    for (int i = 0; i < 10; ++i)
        dialogtest::Pump();
    EXPECT_TRUE(legend->isChecked());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(underPressed);
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

using userinput::GiveAfterwards;
using userinput::GiveDuringADrawing;
using userinput::GiveInOneBatch;
using userinput::UserInput;

// Writes down what it receives.  A press starts a gesture that runs a loop
// of its own until the button is let go, with the mouse and keyboard
// grabbed, as a rubber band does; what comes in that loop is marked so.
class GestureLog : public QWidget {
public:
    std::vector<std::string> seen;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        Write("press");
        grabMouse();
        grabKeyboard();
        QEventLoop loop;
        m_inGesture = true;
        m_released = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        QTimer wake;
        wake.start(50);
        while (!m_released && std::chrono::steady_clock::now() < end)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        m_inGesture = false;
        releaseKeyboard();
        releaseMouse();
        Write(m_released ? "gesture ends" : "gesture never ends");
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        Write("release");
        m_released = true;
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { Write("double click"); }
    void keyPressEvent(QKeyEvent* e) override { Write("key " + e->text().toStdString()); }
    void closeEvent(QCloseEvent* e) override
    {
        Write("close");
        e->ignore();
    }

private:
    void Write(const std::string& what) { seen.push_back(m_inGesture ? what + " (in gesture)" : what); }

    bool m_inGesture = false;
    bool m_released = false;
};

// A shown gesture log and the Qt backend whose poll and queue it is given through.
class GestureInput : public testing::Test {
protected:
    void SetUp() override
    {
        log.resize(200, 200);
        ASSERT_TRUE(dialogtest::Activate(log));
    }
    void TearDown() override { EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined(); }

    QtWarnings warnings;
    fw::QtUi ui;
    GestureLog log;
    const QPoint at{50, 50};
};

// Input given during a drawing acts afterwards as it acts when given after
// the drawing, and input that comes in one batch as it acts when given one
// event at a time: a double click is a click and a double click, not two
// presses and a double click; a gesture's loop gets its release and ends
// before the input after it comes.
TEST_F(GestureInput, InputGivenDuringADrawingOrInOneBatchActsAsInputGivenAfterIt)
{
    const struct {
        const char* name;
        std::function<void(UserInput&)> give;
        std::vector<std::string> live;
    } cases[] = {
        {"a double click",
         [&](UserInput& in) { in.Click(&log, at).Click(&log, at, 120); },
         {"press", "release (in gesture)", "gesture ends", "double click", "release"}},
        {"five clicks 0.3 s apart",
         [&](UserInput& in) {
             in.Click(&log, at);
             for (int i = 0; i < 4; ++i)
                 in.Click(&log, at, 300);
         },
         {"press", "release (in gesture)", "gesture ends", "double click", "release", "press",
          "release (in gesture)", "gesture ends", "double click", "release", "press", "release (in gesture)",
          "gesture ends"}},
        {"a click and keys",
         [&](UserInput& in) { in.Click(&log, at).Key(Qt::Key_A, Qt::NoModifier, "a"); },
         {"press", "release (in gesture)", "gesture ends", "key a"}},
        {"a key during the gesture",
         [&](UserInput& in) {
             in.Mouse(&log, at, QEvent::MouseButtonPress)
                 .Key(Qt::Key_B, Qt::NoModifier, "b")
                 .Mouse(&log, at, QEvent::MouseButtonRelease, 50)
                 .Key(Qt::Key_C, Qt::NoModifier, "c");
         },
         {"press", "key b (in gesture)", "release (in gesture)", "gesture ends", "key c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.seen.clear();
        UserInput after(log);
        c.give(after);
        GiveAfterwards(after);
        ASSERT_EQ(log.seen, c.live);
        log.seen.clear();
        UserInput during(log);
        c.give(during);
        GiveDuringADrawing(ui, during);
        EXPECT_EQ(log.seen, c.live) << "during a drawing";
        log.seen.clear();
        UserInput batch(log);
        c.give(batch);
        GiveInOneBatch(batch);
        EXPECT_EQ(log.seen, c.live) << "in one batch";
    }
}

// A request to close the window that comes in one batch with a gesture in
// it acts when the gesture has ended: the window would go under the handler
// that runs the gesture.
TEST_F(GestureInput, ACloseRequestInOneBatchWithAGestureActsWhenTheGestureHasEnded)
{
    UserInput batch(log);
    batch.Mouse(&log, at, QEvent::MouseButtonPress)
        .Close()
        .Mouse(&log, at, QEvent::MouseButtonRelease, 50)
        .Key(Qt::Key_C, Qt::NoModifier, "c");
    GiveInOneBatch(batch);
    EXPECT_EQ(log.seen, (std::vector<std::string>{"press", "release (in gesture)", "gesture ends", "close", "key c"}));
}

// Writes down what it receives.  A press opens a menu of one item, run
// from the press's handler, as a view's context menu is.
class MenuLog : public QWidget {
public:
    std::vector<std::string> seen;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        seen.push_back("press");
        QMenu menu;
        QObject::connect(menu.addAction(QStringLiteral("One")), &QAction::triggered, [this] { seen.push_back("one"); });
        // Should the menu take no input, it is left after a while.
        QTimer::singleShot(3000, &menu, &QMenu::close);
        menu.exec(mapToGlobal(e->position().toPoint()));
        seen.push_back("menu ends");
    }
    void keyPressEvent(QKeyEvent* e) override { seen.push_back("key " + e->text().toStdString()); }
};

// A menu that a handler runs takes input up to the key that chooses its
// item, and what comes after goes to the window once the handler has
// returned: given one event at a time and in one batch.
TEST(EscPollAfterwards, AMenuThatAHandlerRunsTakesInputUpToItsEndAndNothingAfter)
{
    QtWarnings warnings;
    fw::QtUi ui;
    MenuLog log;
    log.resize(200, 200);
    ASSERT_TRUE(dialogtest::Activate(log));
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "in one batch" : "one event at a time");
        log.seen.clear();
        UserInput input(log);
        input.Click(&log, QPoint(50, 50))
            .Key(Qt::Key_Down)
            .Key(Qt::Key_Return, Qt::NoModifier, "\r")
            .Key(Qt::Key_C, Qt::NoModifier, "c");
        if (batch)
            GiveInOneBatch(input);
        else
            GiveAfterwards(input);
        EXPECT_EQ(log.seen, (std::vector<std::string>{"press", "one", "menu ends", "key c"}));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}

// A click that opens a dialog, given during a drawing or in one batch with
// what follows: what comes after it goes into the dialog as it would have
// had it come after the drawing, one event at a time.  A
// shortcut of the window behind acts there only when no dialog is open; a
// request to close the window behind the dialog is dropped.
TEST(EscPollAfterwards, WhatComesAfterAClickThatOpensADialogGoesIntoTheDialog)
{
    QtWarnings warnings;
    fw::QtUi ui;
    QWidget window;
    window.resize(300, 200);
    QPushButton open(QStringLiteral("Open"), &window);
    open.setGeometry(10, 10, 100, 30);
    auto* copy = new QAction(QStringLiteral("Copy"), &window);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    window.addAction(copy);
    int copies = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++copies; });
    QString typed;
    bool dialogLeft = false;
    QObject::connect(&open, &QPushButton::clicked, [&] {
        QDialog dialog(&window);
        auto* name = new QLineEdit(&dialog);
        name->setFocus();
        QObject::connect(name, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        // Should the dialog take no input, it is left after a while.
        QTimer::singleShot(3000, &dialog, &QDialog::reject);
        dialogLeft = dialog.exec() == QDialog::Accepted;
        typed = name->text();
    });
    ASSERT_TRUE(dialogtest::Activate(window));
    const struct {
        const char* name;
        std::function<void(UserInput&)> give;
        int copies;
        const char* typed;
        bool afterwardsToo;  // a close request to a blocked window is dropped by the window system
    } cases[] = {
        {"a shortcut alone", [](UserInput& in) { in.Key(Qt::Key_C, Qt::ControlModifier); }, 1, "", true},
        {"a shortcut after the click",
         [&](UserInput& in) {
             in.Click(&open, QPoint(50, 15))
                 .Key(Qt::Key_C, Qt::ControlModifier)
                 .Key(Qt::Key_X, Qt::NoModifier, "x")
                 .Key(Qt::Key_Return, Qt::NoModifier, "\r");
         },
         0, "x", true},
        {"a close request after the click",
         [&](UserInput& in) {
             in.Click(&open, QPoint(50, 15))
                 .Close()
                 .Key(Qt::Key_Y, Qt::NoModifier, "y")
                 .Key(Qt::Key_Return, Qt::NoModifier, "\r");
         },
         0, "y", false},
    };
    enum class Given { Afterwards, DuringADrawing, InOneBatch };
    for (const Given given : {Given::Afterwards, Given::DuringADrawing, Given::InOneBatch}) {
        for (const auto& c : cases) {
            if (given == Given::Afterwards && !c.afterwardsToo)
                continue;
            static const char* const kGiven[] = {", afterwards", ", during a drawing", ", in one batch"};
            SCOPED_TRACE(std::string(c.name) + kGiven[static_cast<int>(given)]);
            copies = 0;
            typed.clear();
            dialogLeft = false;
            ASSERT_TRUE(dialogtest::Activate(window));
            UserInput input(window);
            c.give(input);
            if (given == Given::DuringADrawing)
                GiveDuringADrawing(ui, input);
            else if (given == Given::InOneBatch)
                GiveInOneBatch(input);
            else
                GiveAfterwards(input);
            EXPECT_EQ(copies, c.copies);
            EXPECT_EQ(typed, QString::fromLatin1(c.typed));
            EXPECT_EQ(dialogLeft, *c.typed != 0) << "the dialog took no Return";
            EXPECT_TRUE(window.isVisible());
        }
    }
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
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
    // The next pass of the event loop.
    QCoreApplication::processEvents();
    ticker.killTimer(id);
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
