// Input given as a user gives it, through the window system's entry: one
// event at a time, during a drawing that looks at the event queue for Esc,
// or in one batch, as the window system hands over what the user did while
// the program was busy.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include "platform/core/Ui.h"
#include "platform/qt/QtUi.h"

namespace userinput {

// Input as a user gives it, through the window system's entry: one event a
// pass of the event loop, so that a loop that a handler runs (a gesture's,
// a dialog's) sees the next event only after it has looked at the one
// before; or all of it in the window system's queue at once.  Keys go to
// the window that has the keyboard focus when they come.
class UserInput {
public:
    explicit UserInput(QWidget& window) : m_window(&window) {}

    // A button event at `at` in `w`, `ms` after the previous one.
    UserInput& Mouse(QWidget* w, QPoint at, QEvent::Type type, int ms = 10000, Qt::MouseButton button = Qt::LeftButton)
    {
        m_time += ms;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        m_steps->list.push_back([w = QPointer<QWidget>(w), at, type, button, buttons, time = m_time](bool queued) {
            if (!w)
                return;
            QWidget* top = w->window();
            const QPointF local(w->mapTo(top, at)), global(w->mapToGlobal(at));
            if (queued)
                QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                    top->windowHandle(), static_cast<ulong>(time), local, global, buttons, button, type,
                    Qt::NoModifier);
            else
                qt_handleMouseEvent(top->windowHandle(), local, global, buttons, button, type, Qt::NoModifier,
                                    time);
        });
        return *this;
    }
    // A press, moves by `step` and a release at the end.
    UserInput& Drag(QWidget* w, QPoint from, QPoint step, int moves)
    {
        Mouse(w, from, QEvent::MouseButtonPress);
        for (int i = 1; i <= moves; ++i)
            Mouse(w, from + i * step, QEvent::MouseMove, 30);
        return Mouse(w, from + moves * step, QEvent::MouseButtonRelease, 30);
    }
    UserInput& Click(QWidget* w, QPoint at, int ms = 10000)
    {
        return Mouse(w, at, QEvent::MouseButtonPress, ms).Mouse(w, at, QEvent::MouseButtonRelease, 50);
    }
    // A click with the right button at `at` in `w`, a point of its window
    // taken now: should `w` have gone by the time the click is given, the
    // click goes to what is under that point of the window then.
    UserInput& RightClick(QWidget* w, QPoint at)
    {
        const QPoint inTop = w->mapTo(w->window(), at);
        QWidget* top = w->window();
        return Mouse(top, inTop, QEvent::MouseButtonPress, 10000, Qt::RightButton)
            .Mouse(top, inTop, QEvent::MouseButtonRelease, 50, Qt::RightButton);
    }
    UserInput& Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            m_steps->list.push_back([window = m_window, type, key, modifiers, text](bool queued) {
                QWindow* focus = QGuiApplication::focusWindow();
                if (!focus && window)
                    focus = window->windowHandle();
                if (!focus)
                    return;
                if (queued)
                    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                        focus, type, key, modifiers, text);
                else
                    qt_handleKeyEvent(focus, type, key, modifiers, text);
            });
        return *this;
    }
    // A request to close the window.  (The window manager's is dropped
    // while a dialog blocks the window; this one is not, when it comes
    // outside a drawing, unless it comes in a batch.)
    UserInput& Close()
    {
        m_steps->list.push_back([window = m_window](bool queued) {
            if (!window)
                return;
            if (queued) {
                QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                    window->windowHandle());
                return;
            }
            QCloseEvent close;
            QCoreApplication::sendEvent(window->windowHandle(), &close);
        });
        return *this;
    }

    // Hands the events over from the event loop, beginning now; with
    // `msBetween`, at a user's pace, that much apart.
    void Give(int msBetween = 0) { Next(m_steps, 0, msBetween); }
    // Puts every event in the window system's queue now, for the event loop
    // to take at once.
    void GiveInOneBatch()
    {
        for (const auto& step : m_steps->list)
            step(true);
        m_steps->given = m_steps->list.size();
    }
    bool Given() const { return m_steps->given == m_steps->list.size(); }

private:
    // Steps still to come when the input is gone are not given.
    struct Steps {
        std::vector<std::function<void(bool queued)>> list;
        std::size_t given = 0;
    };

    static void Next(const std::weak_ptr<Steps>& weak, std::size_t i, int msBetween)
    {
        const std::shared_ptr<Steps> steps = weak.lock();
        if (!steps || i >= steps->list.size())
            return;
        auto give = [weak, i, msBetween] {
            const std::shared_ptr<Steps> steps = weak.lock();
            if (!steps)
                return;
            // The next comes in the next pass (or after the pause), also
            // when this one's handler runs a loop of its own.
            Next(weak, i + 1, msBetween);
            steps->given = i + 1;
            const std::function<void(bool)> step = steps->list[i];
            step(false);
        };
        if (msBetween > 0 && i > 0)
            QTimer::singleShot(msBetween, qApp, give);
        else
            QMetaObject::invokeMethod(qApp, give, Qt::QueuedConnection);
    }

    QPointer<QWidget> m_window;
    std::shared_ptr<Steps> m_steps = std::make_shared<Steps>();
    // Far from every earlier click, so that none makes a double click with them.
    int m_time = s_time += 1000000;
    static inline int s_time = 5000000;
};

// The window manager's part in where the keyboard goes: when a dialog
// goes, the window under it is activated, as the window system reports it
// some time later (`ms`: a program of its own, it answers after a moment,
// soon enough for a user's next key).  The offscreen platform activates a
// window when it is shown, and no other when it goes.
class WindowManager : public QObject {
public:
    explicit WindowManager(QWidget& main, int ms = 0) : m_main(&main), m_ms(ms) { qApp->installEventFilter(this); }
    ~WindowManager() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<QDialog*>(watched) && m_main) {
            auto activate = [main = m_main] {
                if (main)
                    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::AsynchronousDelivery>(
                        main->windowHandle(), Qt::ActiveWindowFocusReason);
            };
            if (m_ms > 0)
                QTimer::singleShot(m_ms, this, activate);
            else
                activate();
        }
        return false;
    }

private:
    QPointer<QWidget> m_main;
    int m_ms;
};

// The events processed until `done`, for at most about `ms` milliseconds.
inline void PumpUntil(const std::function<bool()>& done, int ms = 3000)
{
    for (int i = 0; i < ms / 15 && !done(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The input given during a drawing, which looks at the queue until all of
// it has come, and then delivered.
inline void GiveDuringADrawing(fw::Ui& ui, UserInput& input)
{
    {
        const fw::DrawingScope drawing;
        input.Give();
        for (int i = 0; i < 100 && !input.Given(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            EXPECT_FALSE(ui.EscPressed());
        }
        EXPECT_TRUE(input.Given());
    }
    PumpUntil([] { return false; }, 1000);
}

inline void GiveAfterwards(UserInput& input, int msBetween = 0)
{
    input.Give(msBetween);
    PumpUntil([&] { return input.Given(); }, 3000 + msBetween * 100);
    PumpUntil([] { return false; }, 1000);
}

// The input in one batch, as the window system hands over what was given
// while the program was busy, and then what follows from it.
inline void GiveInOneBatch(UserInput& input)
{
    input.GiveInOneBatch();
    PumpUntil([] { return false; }, 1000);
}

// The input one event at a time (`msBetween` apart) or, with `inOneBatch`,
// in one batch.
inline void Give(UserInput& input, bool inOneBatch, int msBetween = 0)
{
    if (inOneBatch)
        GiveInOneBatch(input);
    else
        GiveAfterwards(input, msBetween);
}

}  // namespace userinput
