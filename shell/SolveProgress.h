// CSolveProgressDlg: what the solver stages see of the solving progress
// window - status texts from string-table patterns with printf arguments, the
// line texts of the two-bar layout, the progress bars, the layouts and the
// Cancel poll - over the platform's progress interface (fw::Progress), which
// keeps the state, the 250 ms refresh throttle of the elapsed time and the
// one-bar status text, and the atomic Cancel flag.  The window itself is the
// user interface's backend of fw::Progress; batch runs without a display use
// the console backend, tests the scripted one.
//
//   int SolveScalar(CProblemDoc& problem, fw::Progress& progress)
//   {
//       CSolveProgressDlg dlg(progress);
//       dlg.SetStatus(IDS_ASSEMBLING, block, blockCount);   // throttled
//       dlg.SetProgress(percent);
//       if (dlg.CancelConfirmed() || problem.m_bSolving == 0) ... stop
//   }
//
// The object holds no state of its own, so a stage may make one wherever it
// needs it; every copy shows in the same window.
//
// Controls of the window as the stages name them (text controls):
//   1005  the status text of the one-bar layout (throttled like SetStatus)
//   1092  the upper text of the two-bar layout (shown at once)
//   1006  the lower text of the two-bar layout (shown at once)
//   1036  the elapsed time (owned by the clock; not written by stages)
//
// Thread: the thread that solves (a worker, or the interface thread in batch
// solves).  Only OnCancel may come from another thread.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Progress.h"
#include "platform/core/StringTable.h"

class CSolveProgressDlg {
public:
    static constexpr int IDC_STATUS_TEXT = 1005;
    static constexpr int IDC_UPPER_TEXT = 1092;
    static constexpr int IDC_LOWER_TEXT = 1006;
    static constexpr int IDC_TIME_TEXT = 1036;

    // The bars, as the stages address them.
    static constexpr fw::Progress::Bar MainBar = fw::Progress::MainBar;
    static constexpr fw::Progress::Bar UpperBar = fw::Progress::UpperBar;
    static constexpr fw::Progress::Bar LowerBar = fw::Progress::LowerBar;

    explicit CSolveProgressDlg(fw::Progress& progress) : m_progress(progress) {}

    fw::Progress& Progress() const { return m_progress; }

    // The window's caption ("Solving beam.pbm").
    void SetCaption(const std::string& caption) { m_progress.SetCaption(caption); }

    // The Cancel button (any thread): remembered until the next PumpMessages.
    void OnCancel() { m_progress.RequestCancel(); }

    // The one-bar status text: the pattern of string `id` (or the pattern
    // text) formatted with printf arguments.  Shown, together with a fresh
    // elapsed time, only when a refresh is due (the first call after creation,
    // then more than 250 ms after the last refresh); otherwise dropped.
    template <class... Args>
    void SetStatus(int id, const Args&... args)
    {
        m_progress.SetStatus(Format(fw::LoadString(id), args...));
    }
    template <class... Args>
    void SetStatus(const char* pattern, const Args&... args)
    {
        m_progress.SetStatus(Format(pattern, args...));
    }

    // A text control: 1005 behaves as SetStatus; 1092 and 1006 show at once;
    // any other control is left alone.
    template <class... Args>
    void SetText(int controlId, int id, const Args&... args)
    {
        ShowText(controlId, Format(fw::LoadString(id), args...));
    }
    template <class... Args>
    void SetText(int controlId, const char* pattern, const Args&... args)
    {
        ShowText(controlId, Format(pattern, args...));
    }

    // Refreshes the elapsed time when due; true when it did.
    bool RefreshTime() { return m_progress.RefreshTime(); }

    // Lets the window handle its events, refreshes the time when due and sets
    // the bar (above 100 shows as 100).  Answers the bar's previous position
    // (low 16 bits).  Does not look at Cancel.
    int SetProgress(int value, fw::Progress::Bar bar = MainBar);

    // Lets the window handle its events, then answers 1 once per Cancel press
    // (the press is forgotten) and 0 otherwise.
    int PumpMessages() { return m_progress.CancelRequested() ? 1 : 0; }

    // The stages' Cancel test: PumpMessages reported a press and the user
    // answers Yes to "Do you really want to abort the solving procedure?".
    // A No goes on; the next press is asked again.
    bool CancelConfirmed();

    void ShowTwoBars() { m_progress.ShowTwoBars(); }
    void ShowOneBar() { m_progress.ShowOneBar(); }

private:
    template <class... Args>
    static std::string Format(std::string_view pattern, const Args&... args)
    {
        return fw::FormatPrintfArgs(pattern, std::vector<fw::PrintfArg>{fw::PrintfArg(args)...});
    }
    void ShowText(int controlId, const std::string& text);

    fw::Progress& m_progress;
};
