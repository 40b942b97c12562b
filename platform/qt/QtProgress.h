// The solving progress window: the Qt backend of fw::Progress.
//
// The progress state lives in fw::Progress (any thread may change it); the
// window lives on the interface thread.  Each change is forwarded to the
// window as a queued call, so a worker never waits for the window, and a
// change that arrives after the window is gone is dropped.  Cancel (the
// button, Esc, or closing the window) sets the atomic cancel flag; the stage
// sees it once through CancelRequested.
//
// Layout (dialog units, 186 x 82): status text and bar of the one-bar layout,
// upper and lower texts and bars of the two-bar layout, the elapsed time and
// the Cancel button.
#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

#include "platform/core/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace fw {

class QtProgressWindow : public QDialog {
    Q_OBJECT

public:
    explicit QtProgressWindow(Progress& progress, QWidget* parent = nullptr);

    // Shows `state`: texts, bars and the layout.
    void ShowState(const Progress::State& state);

    QLabel* Line(Progress::Line line) const { return m_lines[line]; }
    QProgressBar* Bar(Progress::Bar bar) const { return m_bars[bar]; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    // Enter does nothing; Esc and the window's close act as Cancel.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    Progress& m_progress;
    QLabel* m_lines[Progress::LineCount] = {};
    QProgressBar* m_bars[Progress::BarCount] = {};
    QPushButton* m_cancel = nullptr;
};

class QtProgress : public Progress {
public:
    // Builds the window on the interface thread (waiting for it when called
    // from a worker); `elapsedPattern` is the printf text of the elapsed time.
    explicit QtProgress(const std::string& elapsedPattern, Clock clock = &Progress::SteadyMilliseconds);
    // Destroys the window on the interface thread.
    ~QtProgress() override;

    // The window (interface thread only).
    QtProgressWindow* Window() const { return m_window->data(); }

protected:
    void OnChanged() override;
    // On the interface thread (batch solves) the window's events are handled
    // here, so Cancel can be pressed; a worker leaves that to the event loop.
    void Pump() override;

private:
    // The holder is made once, before any thread reports; the pointer in it
    // is read and written on the interface thread only (a solving thread
    // hands its states over with the holder, never reading the pointer).
    const std::shared_ptr<QPointer<QtProgressWindow>> m_window = std::make_shared<QPointer<QtProgressWindow>>();
};

}  // namespace fw
