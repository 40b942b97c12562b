/*
 * A setter changes the shared state under m_mutex and lets go of it before OnChanged, because
 * overrides fetch a copy with GetState, which takes the same mutex. Elapsed time and status text
 * depend on RefreshTimeLocked, which decides whether a refresh is due. The console version prints
 * texts that differ from those it saw last; the scripted one keeps a copy of each state it is told
 * of.
 */
#include "platform/core/Progress.h"

#include <chrono>
#include <ostream>

#include "platform/core/StringTable.h"

namespace fw {

namespace {

// The elapsed-time text and the status text refresh at most this often.
constexpr std::int64_t kRefreshMs = 250;

}  // namespace

std::int64_t Progress::SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Progress::Progress(Clock clock) : m_clock(std::move(clock))
{
    // An empty function passed as the clock is replaced, so m_clock can be called without a test
    // from here on.
    if (!m_clock)
        m_clock = &Progress::SteadyMilliseconds;
    m_start = m_clock();
}

void Progress::SetCaption(const std::string& caption)
{
    {
        std::lock_guard lock(m_mutex);
        m_state.caption = caption;
    }
    OnChanged();
}

void Progress::SetElapsedPattern(const std::string& printfPattern)
{
    std::lock_guard lock(m_mutex);
    m_elapsedPattern = printfPattern;
}

// The caller holds m_mutex. At 250 ms after the last refresh the answer is still false, at 251 ms
// true. It is true without a pattern as well, since SetStatus relies on it to show its text.
bool Progress::RefreshTimeLocked(std::int64_t now)
{
    if (m_lastRefresh != -1 && now - m_lastRefresh <= kRefreshMs)
        return false;
    m_lastRefresh = now;
    if (!m_elapsedPattern.empty()) {
        // Whole seconds, rounded down; a clock that steps back shows 0.
        long long seconds = now > m_start ? (now - m_start) / 1000 : 0;
        m_state.lines[TimeLine] = FormatPrintfArgs(m_elapsedPattern, {static_cast<int>(seconds)});
    }
    return true;
}

bool Progress::RefreshTime()
{
    bool refreshed;
    {
        std::lock_guard lock(m_mutex);
        refreshed = RefreshTimeLocked(m_clock());
    }
    if (refreshed)
        OnChanged();
    return refreshed;
}

void Progress::SetStatus(const std::string& text)
{
    bool shown;
    {
        std::lock_guard lock(m_mutex);
        shown = RefreshTimeLocked(m_clock());
        if (shown)
            m_state.lines[StatusLine] = text;
    }
    if (shown)
        OnChanged();
}

void Progress::SetText(Line line, const std::string& text)
{
    if (line == StatusLine) {
        SetStatus(text);
        return;
    }
    if (line != UpperLine && line != LowerLine)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_state.lines[line] = text;
    }
    OnChanged();
}

int Progress::SetProgress(int percent, Bar bar)
{
    // Runs before the lock is taken, so an event handled here may call back into this object. It
    // runs even when the bar is then refused with 0.
    Pump();
    if (bar < MainBar || bar >= BarCount)
        return 0;
    int previous;
    {
        std::lock_guard lock(m_mutex);
        // A refresh made here uses up the interval: a SetStatus within the next 250 ms is dropped.
        RefreshTimeLocked(m_clock());
        previous = m_state.bars[bar];
        m_state.bars[bar] = percent > 100 ? 100 : percent;
    }
    OnChanged();
    return previous;
}

void Progress::ShowOneBar()
{
    {
        std::lock_guard lock(m_mutex);
        m_state.twoBars = false;
    }
    OnChanged();
}

void Progress::ShowTwoBars()
{
    {
        std::lock_guard lock(m_mutex);
        m_state.twoBars = true;
    }
    OnChanged();
}

bool Progress::CancelRequested()
{
    Pump();
    OnPoll();
    // Reading and clearing are one step, so a press from another thread is either reported now or
    // left for the next call.
    return m_cancel.exchange(false);
}

Progress::State Progress::GetState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

// --- console ---

ConsoleProgress::ConsoleProgress(std::ostream& out, Clock clock) : Progress(std::move(clock)), m_out(out) {}

void ConsoleProgress::OnChanged()
{
    // Texts only: bars and the clock change too often to be worth a line.
    State state = GetState();
    std::lock_guard lock(m_outMutex);
    if (state.caption != m_lastShown.caption && !state.caption.empty())
        m_out << state.caption << '\n';
    const Line shown[] = {StatusLine, UpperLine, LowerLine};
    for (Line line : shown)
        if (state.lines[line] != m_lastShown.lines[line] && !state.lines[line].empty())
            m_out << "  " << state.lines[line] << '\n';
    m_out.flush();
    // Empty lines are remembered too, so a text that is cleared and then set again prints a second
    // time.
    m_lastShown = std::move(state);
}

// --- scripted ---

void ScriptedProgress::OnChanged()
{
    State state = GetState();
    std::lock_guard lock(m_historyMutex);
    m_history.push_back(std::move(state));
}

void ScriptedProgress::OnPoll()
{
    // Counting starts at 1, so the initial m_cancelAtPoll of 0 presses nothing.
    int poll = ++m_polls;
    if (poll == m_cancelAtPoll)
        RequestCancel();
}

std::vector<Progress::State> ScriptedProgress::History() const
{
    std::lock_guard lock(m_historyMutex);
    return m_history;
}

std::vector<std::string> ScriptedProgress::TextsOf(Line line) const
{
    std::lock_guard lock(m_historyMutex);
    std::vector<std::string> texts;
    // Only neighbours in the result are compared, and empty texts are passed over: A, B, A gives
    // three entries, but A, empty, A gives one.
    for (const State& s : m_history) {
        const std::string& t = s.lines[line];
        if (!t.empty() && (texts.empty() || texts.back() != t))
            texts.push_back(t);
    }
    return texts;
}

}  // namespace fw
