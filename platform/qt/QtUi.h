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
    bool PromptFileName(std::string& path, bool open, const std::string& title, const std::string& filter,
                        const std::string& defaultExt) override;

    // Where status texts go (the main frame's pane 0); an empty text stands
    // for the idle text.  Without a sink status texts are dropped.
    void SetStatusSink(std::function<void(const std::string&)> sink) { m_statusSink = std::move(sink); }
    // The window that owns message boxes and dialogs (the main window); may be null.
    void SetOwnerWindow(QWidget* owner) { m_owner = owner; }

private:
    int MessageBoxHere(const std::string& text, unsigned flags);
    bool PromptHere(std::string& path, bool open, const std::string& title, const std::string& filter,
                    const std::string& defaultExt);

    std::function<void(const std::string&)> m_statusSink;
    QPointer<QWidget> m_owner;  // cleared when the window goes
    int m_waitDepth = 0;
    std::chrono::steady_clock::time_point m_lastEscPoll{};
};

// The caption of every message box: the application's name.
std::string MessageBoxCaption();

// True on the thread that runs the Qt event loop.
bool OnInterfaceThread();

// Runs `fn` on the interface thread and waits for it (at once when already there).
void RunOnInterfaceThread(const std::function<void()>& fn);

}  // namespace fw
