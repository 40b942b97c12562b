// Input given as a user gives it, through the window system's entry, and
// given during a drawing that looks at the event queue for Esc.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/core/Ui.h"
#include "platform/qt/QtUi.h"

namespace userinput {

// Input as a user gives it, through the window system's entry: one event a
// pass of the event loop, so that a loop that a handler runs (a gesture's,
// a dialog's) sees the next event only after it has looked at the one
// before.  Keys go to the window that has the keyboard focus when they come.
class UserInput {
public:
    explicit UserInput(QWidget& window) : m_window(&window) {}

    // A button event at `at` in `w`, `ms` after the previous one.
    UserInput& Mouse(QWidget* w, QPoint at, QEvent::Type type, int ms = 10000)
    {
        m_time += ms;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        m_steps->list.push_back([w = QPointer<QWidget>(w), at, type, buttons, time = m_time] {
            if (!w)
                return;
            QWidget* top = w->window();
            qt_handleMouseEvent(top->windowHandle(), QPointF(w->mapTo(top, at)), QPointF(w->mapToGlobal(at)),
                                buttons, Qt::LeftButton, type, Qt::NoModifier, time);
        });
        return *this;
    }
    UserInput& Click(QWidget* w, QPoint at, int ms = 10000)
    {
        return Mouse(w, at, QEvent::MouseButtonPress, ms).Mouse(w, at, QEvent::MouseButtonRelease, 50);
    }
    UserInput& Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            m_steps->list.push_back([window = m_window, type, key, modifiers, text] {
                QWindow* focus = QGuiApplication::focusWindow();
                if (!focus && window)
                    focus = window->windowHandle();
                if (focus)
                    qt_handleKeyEvent(focus, type, key, modifiers, text);
            });
        return *this;
    }
    // A request to close the window.  (The window manager's is dropped
    // while a dialog blocks the window; this one is not, when it comes
    // outside a drawing.)
    UserInput& Close()
    {
        m_steps->list.push_back([window = m_window] {
            QCloseEvent close;
            if (window)
                QCoreApplication::sendEvent(window->windowHandle(), &close);
        });
        return *this;
    }

    // Hands the events over from the event loop, beginning now.
    void Give() { Next(m_steps, 0); }
    bool Given() const { return m_steps->given == m_steps->list.size(); }

private:
    // Steps still to come when the input is gone are not given.
    struct Steps {
        std::vector<std::function<void()>> list;
        std::size_t given = 0;
    };

    static void Next(const std::weak_ptr<Steps>& weak, std::size_t i)
    {
        const std::shared_ptr<Steps> steps = weak.lock();
        if (!steps || i >= steps->list.size())
            return;
        QMetaObject::invokeMethod(
            qApp,
            [weak, i] {
                const std::shared_ptr<Steps> steps = weak.lock();
                if (!steps)
                    return;
                // The next comes in the next pass, also when this one's
                // handler runs a loop of its own.
                Next(weak, i + 1);
                steps->given = i + 1;
                const std::function<void()> step = steps->list[i];
                step();
            },
            Qt::QueuedConnection);
    }

    QPointer<QWidget> m_window;
    std::shared_ptr<Steps> m_steps = std::make_shared<Steps>();
    // Far from every earlier click, so that none makes a double click with them.
    int m_time = s_time += 1000000;
    static inline int s_time = 5000000;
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

inline void GiveAfterwards(UserInput& input)
{
    input.Give();
    PumpUntil([&] { return input.Given(); });
    PumpUntil([] { return false; }, 1000);
}

}  // namespace userinput
