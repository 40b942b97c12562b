// What the engine needs of the user interface, without Qt.
//
// Engine code that must ask or show something calls fw::GetUi().  The Qt
// backend is installed at start-up, a console backend serves batch runs, and
// tests install fw::ScriptedUi (ScriptedUi.h), which records what was shown
// and answers questions from a script.  Calls may come from any thread; a
// backend forwards them to the interface thread when it must.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

// Message-box buttons and icons (combine one of each), and the answers.
enum MbFlags : unsigned {
    MbOk = 0x0,
    MbOkCancel = 0x1,
    MbAbortRetryIgnore = 0x2,
    MbYesNoCancel = 0x3,
    MbYesNo = 0x4,
    MbRetryCancel = 0x5,
    MbIconError = 0x10,
    MbIconQuestion = 0x20,
    MbIconWarning = 0x30,
    MbIconInformation = 0x40,
    MbDefButton2 = 0x100,
    MbDefButton3 = 0x200,
};
enum MbAnswer { AnswerOk = 1, AnswerCancel = 2, AnswerAbort = 3, AnswerRetry = 4, AnswerIgnore = 5, AnswerYes = 6, AnswerNo = 7 };

// What a file dialog offers, and which file type the user chose.
//
// The name the user gives is completed before anything else looks at it: a
// name without extension gets the extension of the type selected when the
// user accepts (the caller's `defaultExt` when that type names none, as "All
// Files" does), so the question about replacing a file, or an open dialog's
// search, sees the real file.
struct FileDialogRequest {
    bool open = false;  // an open dialog (the file must exist), else a save dialog
    std::string title;
    std::string filter;      // "Name (*.ext);;All Files (*)"
    std::string defaultExt;  // ".pbm"
    // A save dialog asks before it replaces an existing file (once, about
    // the completed name); off for files that are merged rather than replaced.
    bool overwritePrompt = true;
    // 1-based index into `filter`: the type selected when the dialog opens,
    // and on OK the type selected when the user accepted.
    int filterIndex = 1;
    // A save dialog asks this of the completed name when the user accepts,
    // before the replace question: true refuses the name (the function has
    // said why) and the dialog stays for another.  Empty: every name goes.
    std::function<bool(const std::string& path)> refuseName;
};

class Ui {
public:
    virtual ~Ui() = default;
    // A modal message box; answers one of MbAnswer.
    virtual int MessageBox(const std::string& text, unsigned flags) = 0;
    // Pane 0 of the main frame's status bar; empty restores the idle text.
    virtual void SetStatusText(const std::string& text) = 0;
    // True when Esc was pressed since the last call (long work on the interface thread).
    virtual bool EscPressed() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Handles pending interface events while the interface thread waits for
    // something (a solving thread that may itself wait for the interface).
    virtual void Idle() {}
    // A file dialog (FileDialogRequest).  `path` holds the proposed name and
    // receives the chosen one, completed with its extension; `request`
    // receives the chosen type.  False when the user cancelled or the
    // backend cannot ask (batch runs).
    virtual bool RunFileDialog(std::string& path, FileDialogRequest& request)
    {
        (void)path, (void)request;
        return false;
    }
    // The usual file dialog: the first type selected, and a save dialog asks
    // before it replaces a file.
    bool PromptFileName(std::string& path, bool open, const std::string& title, const std::string& filter,
                        const std::string& defaultExt, std::function<bool(const std::string&)> refuseName = {})
    {
        FileDialogRequest request;
        request.open = open;
        request.title = title;
        request.filter = filter;
        request.defaultExt = defaultExt;
        request.refuseName = std::move(refuseName);
        return RunFileDialog(path, request);
    }
};

Ui& GetUi();
// Installs a backend and returns the previous one (so tests can restore it).
std::unique_ptr<Ui> SetUi(std::unique_ptr<Ui> ui);

// Message boxes by text or string id, with positional (%1) arguments.
int ShowMessage(const std::string& text, unsigned flags = MbOk | MbIconWarning);
int ShowMessageId(int id, unsigned flags = MbOk | MbIconWarning);
// String `id` with %1, %2... replaced by `args`.
int ShowMessageId(int id, const std::vector<std::string>& args, unsigned flags = MbOk | MbIconWarning);

// The answer a box gives when nobody can be asked (batch runs, an empty
// script): its default button (MbDefButton2/3 honoured).
int DefaultAnswer(unsigned flags);

class WaitCursor {
public:
    WaitCursor() { GetUi().BeginWaitCursor(); }
    ~WaitCursor() { GetUi().EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace fw
