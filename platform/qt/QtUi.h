// The Qt backend of the user-interface interface (platform/core/Ui.h):
// message boxes, the status text, Esc polling, the wait cursor and the file
// dialogs.
//
// Calls from a worker thread are carried to the interface thread and the
// worker waits for the answer there; the interface thread itself never waits
// on a worker.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "platform/core/Ui.h"

namespace fw {

class QtUi : public Ui {
public:
    QtUi();
    ~QtUi() override;

    int MessageBox(const std::string& text, unsigned flags) override;
    void SetStatusText(const std::string& text) override;
    bool EscPressed() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void Idle() override;
    bool RunFileDialog(std::string& path, FileDialogRequest& request) override;

    // Where status texts go (the main frame's pane 0); an empty text stands
    // for the idle text.  Without a sink status texts are dropped.
    void SetStatusSink(std::function<void(const std::string&)> sink) { m_statusSink = std::move(sink); }
    // The window that owns message boxes and dialogs (the main window); may be null.
    void SetOwnerWindow(QWidget* owner) { m_owner = owner; }

private:
    int MessageBoxHere(const std::string& text, unsigned flags);
    bool FileDialogHere(std::string& path, FileDialogRequest& request);

    std::function<void(const std::string&)> m_statusSink;
    QPointer<QWidget> m_owner;  // cleared when the window goes
    int m_waitDepth = 0;
    std::chrono::steady_clock::time_point m_lastEscPoll{};
};

// Marks a drawing made on the interface thread outside a paint event (a
// view that draws at once, a print, a picture): while one runs, the Esc
// poll holds every window's repaints until it is over, as it does inside a
// paint, so no other picture is drawn, or refused, in the middle of it.
class DrawingScope {
public:
    DrawingScope();
    ~DrawingScope();
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;
};

// Runs `fn`, while `owner` lives, just before each key press, mouse press,
// wheel turn or context-menu key that the user gives reaches the windows,
// after everything given before it has been handled.  Commands take their
// states from the input before them there (a selection enables Delete),
// however fast the input comes, in one batch too.  Interface thread only.
void BeforeEachPress(QObject* owner, std::function<void()> fn);

// The extension ("wmf", without the dot) that the name filter "Name (*.wmf)"
// gives a name typed without one: that of its first pattern; empty when the
// pattern has none of its own ("*", "*.*", "*.d??").
QString FilterSuffix(const QString& nameFilter);

// The caption of every message box: the application's name.
std::string MessageBoxCaption();

// True on the thread that runs the Qt event loop.
bool OnInterfaceThread();

// Runs `fn` on the interface thread and waits for it (at once when already there).
void RunOnInterfaceThread(const std::function<void()>& fn);

}  // namespace fw
