// The user-interface backend of the tests: records every message box, status
// text and wait cursor, and answers questions from a script.
//
//   auto& ui = fw::InstallScriptedUi();     // fresh backend for this test
//   ui.PushAnswers({fw::AnswerYes});
//   doc.SaveModified();
//   EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Save changes to a.mod?"});
//
// A question with no scripted answer gets the box's default button and is
// counted in Unscripted(), so a test can tell that it asked more than it meant.
// Calls may come from worker threads; everything is under one lock.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Ui.h"

namespace fw {

class ScriptedUi : public Ui {
public:
    struct Shown {
        std::string text;
        unsigned flags;
        int answer;
    };

    int MessageBox(const std::string& text, unsigned flags) override;
    void SetStatusText(const std::string& text) override;
    bool EscPressed() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    bool RunFileDialog(std::string& path, FileDialogRequest& request) override;

    // --- the script ---
    void PushAnswer(int answer);
    void PushAnswers(const std::vector<int>& answers);
    // File dialogs answer these names in order; an empty script cancels.  A
    // save dialog goes on to the next name when the request refuses one.
    void PushFileName(const std::string& path);
    // EscPressed answers true on its `n`-th call (1-based) and false otherwise.
    void PressEscAtPoll(int n);

    // --- what was shown ---
    std::vector<Shown> Messages() const;
    std::vector<std::string> Texts() const;
    std::vector<std::string> StatusTexts() const;
    // Titles of the file dialogs that were opened.
    std::vector<std::string> FileDialogs() const;
    int Unscripted() const;
    int WaitCursorDepth() const;
    int EscPolls() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::deque<std::string> m_fileNames;
    std::vector<Shown> m_messages;
    std::vector<std::string> m_status;
    std::vector<std::string> m_fileDialogs;
    int m_unscripted = 0;
    int m_waitDepth = 0;
    int m_escPolls = 0;
    int m_escAt = 0;
};

// Installs a fresh ScriptedUi and returns it (the previous backend is dropped).
ScriptedUi& InstallScriptedUi();

}  // namespace fw
