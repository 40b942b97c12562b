// Progress of long work on a worker thread (the solver stages): status
// texts, one or two progress bars, the elapsed time and a Cancel request.
//
// The state lives here, under a lock, so a worker may call every operation
// while the interface thread shows it: a backend overrides OnChanged (called
// after each change, without the lock held, on the caller's thread) and reads
// GetState(); the Qt backend forwards that to its window on the interface
// thread.  Cancel is an atomic flag that the Cancel button sets from any
// thread; CancelRequested reports it once and clears it.
//
// Throttle: the elapsed-time text and the one-bar status text share one
// clock.  The first refresh is always due; later ones only when more than
// 250 ms have passed since the last, so a stage reporting from a tight loop
// costs at most four text updates a second.  Status texts that arrive while
// no refresh is due are dropped; the upper and lower lines of the two-bar
// layout are shown at once.
//
//   layout     lines shown            bars shown
//   one bar    StatusLine             MainBar
//   two bars   UpperLine, LowerLine   UpperBar, LowerBar
//   always     TimeLine, the Cancel button
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace fw {

class Progress {
public:
    enum Line { StatusLine = 0, UpperLine, LowerLine, TimeLine, LineCount };
    enum Bar { MainBar = 0, UpperBar, LowerBar, BarCount };

    struct State {
        std::string caption;
        std::array<std::string, LineCount> lines;
        std::array<int, BarCount> bars{};  // 0..100 (a negative value is kept as given)
        bool twoBars = false;
    };

    // Milliseconds of a monotonic clock; tests pass their own.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t SteadyMilliseconds();

    explicit Progress(Clock clock = &Progress::SteadyMilliseconds);
    virtual ~Progress() = default;
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The window caption ("Solving ...").
    void SetCaption(const std::string& caption);
    // The elapsed-time text: a printf pattern with one %d for whole seconds
    // (the shell passes its "Time elapsed: %d sec").  Empty: no time text.
    void SetElapsedPattern(const std::string& printfPattern);

    // The one-bar status text, shown only when a time refresh is due.
    void SetStatus(const std::string& text);
    // UpperLine and LowerLine show at once; StatusLine acts as SetStatus;
    // TimeLine is refused (it belongs to the clock).
    void SetText(Line line, const std::string& text);
    // Refreshes the elapsed-time text when due; true when it did.
    bool RefreshTime();
    // Lets the backend process events, refreshes the time when due, and sets
    // the bar (values above 100 become 100).  Answers the previous position.
    int SetProgress(int percent, Bar bar = MainBar);
    void ShowOneBar();
    void ShowTwoBars();

    // The Cancel button (any thread).
    void RequestCancel() { m_cancel.store(true); }
    // Lets the backend process events; true once per Cancel press (the flag
    // is cleared), so a stage whose user declines to stop sees the next press.
    bool CancelRequested();

    State GetState() const;

protected:
    // The state changed; read it with GetState().  Called on the caller's thread.
    virtual void OnChanged() {}
    // Gives the backend a chance to handle its events (a Cancel click on the
    // same thread in a batch solve).
    virtual void Pump() {}
    // CancelRequested calls this after Pump and before it reads the flag.
    virtual void OnPoll() {}

private:
    bool RefreshTimeLocked(std::int64_t now);

    Clock m_clock;
    mutable std::mutex m_mutex;
    State m_state;
    std::string m_elapsedPattern;
    std::int64_t m_start = 0;
    std::int64_t m_lastRefresh = -1;  // -1: no refresh yet
    std::atomic<bool> m_cancel{false};
};

// Writes each shown text as a line to a stream (batch runs: standard error).
class ConsoleProgress : public Progress {
public:
    explicit ConsoleProgress(std::ostream& out, Clock clock = &Progress::SteadyMilliseconds);

protected:
    void OnChanged() override;

private:
    std::ostream& m_out;
    std::mutex m_outMutex;
    State m_lastShown;
};

// For tests: records every distinct state change and presses Cancel from a script.
class ScriptedProgress : public Progress {
public:
    explicit ScriptedProgress(Clock clock = &Progress::SteadyMilliseconds) : Progress(std::move(clock)) {}

    // Presses Cancel just before the `n`-th call of CancelRequested (1-based) answers.
    void CancelAtPoll(int n) { m_cancelAtPoll = n; }
    int Polls() const { return m_polls; }
    // Every state seen by OnChanged, in order.
    std::vector<State> History() const;
    // The texts that line `line` showed, in order, without repeats.
    std::vector<std::string> TextsOf(Line line) const;

protected:
    void OnChanged() override;
    void OnPoll() override;

private:
    mutable std::mutex m_historyMutex;
    std::vector<State> m_history;
    int m_cancelAtPoll = 0;
    std::atomic<int> m_polls{0};
};

}  // namespace fw
