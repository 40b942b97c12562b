/*
 * Serves the Ui calls from two queues, one of message-box answers and one of file names, and logs
 * what was shown. A test fills the queues, runs the code under test, then reads the logs through
 * getters that hand back copies, so other threads can go on recording. One mutex guards all of
 * this state and is not recursive, so nothing that locks it again may be called while it is held.
 */
#include "platform/core/ScriptedUi.h"

namespace fw {

int ScriptedUi::MessageBox(const std::string& text, unsigned flags)
{
    std::lock_guard lock(m_mutex);
    int answer;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    } else {
        // DefaultAnswer is a free function that takes no lock, so calling it with m_mutex held
        // cannot deadlock. MbYesNo | MbDefButton2 gives AnswerNo here.
        answer = DefaultAnswer(flags);
        // A plain notice (OK only) needs no script; a question does.
        if ((flags & 0xFu) != MbOk)
            ++m_unscripted;
    }
    m_messages.push_back({text, flags, answer});
    return answer;
}

void ScriptedUi::SetStatusText(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_status.push_back(text);
}

bool ScriptedUi::EscPressed()
{
    std::lock_guard lock(m_mutex);
    ++m_escPolls;
    // Equality makes exactly one poll answer true: after PressEscAtPoll(3), the third. An m_escAt
    // of 0 means no press is scripted, yet polls are still counted for EscPolls.
    return m_escAt != 0 && m_escPolls == m_escAt;
}

void ScriptedUi::BeginWaitCursor()
{
    std::lock_guard lock(m_mutex);
    ++m_waitDepth;
}

void ScriptedUi::EndWaitCursor()
{
    std::lock_guard lock(m_mutex);
    --m_waitDepth;
}

bool ScriptedUi::RunFileDialog(std::string& path, FileDialogRequest& request)
{
    {
        std::lock_guard lock(m_mutex);
        m_fileDialogs.push_back(request.title);
    }
    // Like the dialog, a refused name waits for the next one; the refusal
    // shows its message, so it is asked outside the lock.
    for (;;) {
        std::string name;
        {
            std::lock_guard lock(m_mutex);
            if (m_fileNames.empty())
                return false;
            name = m_fileNames.front();
            m_fileNames.pop_front();
        }
        // A queued empty name scripts a cancel in the middle of a sequence: it is used up and
        // `path` keeps its value.
        if (name.empty())
            return false;
        if (!request.open && request.refuseName && request.refuseName(name))
            continue;
        path = name;
        return true;
    }
}

void ScriptedUi::PushAnswer(int answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

void ScriptedUi::PushAnswers(const std::vector<int>& answers)
{
    std::lock_guard lock(m_mutex);
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void ScriptedUi::PushFileName(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_fileNames.push_back(path);
}

void ScriptedUi::PressEscAtPoll(int n)
{
    std::lock_guard lock(m_mutex);
    m_escAt = n;
    // Restarting the count makes `n` relative to this call, not to polls already made.
    m_escPolls = 0;
}

std::vector<ScriptedUi::Shown> ScriptedUi::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> ScriptedUi::Texts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const Shown& s : m_messages)
        out.push_back(s.text);
    return out;
}

std::vector<std::string> ScriptedUi::StatusTexts() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::vector<std::string> ScriptedUi::FileDialogs() const
{
    std::lock_guard lock(m_mutex);
    return m_fileDialogs;
}

int ScriptedUi::Unscripted() const
{
    std::lock_guard lock(m_mutex);
    return m_unscripted;
}

int ScriptedUi::WaitCursorDepth() const
{
    std::lock_guard lock(m_mutex);
    return m_waitDepth;
}

int ScriptedUi::EscPolls() const
{
    std::lock_guard lock(m_mutex);
    return m_escPolls;
}

void ScriptedUi::Clear()
{
    std::lock_guard lock(m_mutex);
    m_answers.clear();
    m_fileNames.clear();
    m_messages.clear();
    m_status.clear();
    m_fileDialogs.clear();
    m_unscripted = 0;
    m_waitDepth = 0;
    m_escPolls = 0;
    m_escAt = 0;
}

ScriptedUi& InstallScriptedUi()
{
    auto ui = std::make_unique<ScriptedUi>();
    // Taken before the move, which leaves `ui` null. The reference is valid until another SetUi
    // replaces the backend and its owner drops it.
    ScriptedUi& ref = *ui;
    SetUi(std::move(ui));
    return ref;
}

}  // namespace fw
