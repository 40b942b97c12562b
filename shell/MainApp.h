// CMainApp: the application object.  It parses the command line, registers
// the document templates in their fixed order and table slots, chooses the
// file to open at start, restores the current folder, and runs the batch road
// ("-solve" and file patterns: every matching problem is opened, solved on
// this thread and closed, and the program ends).  It also runs Edit/Batch
// Solve over the open problems.
//
// This class is Qt-free so the batch road runs without a display; the desktop
// program derives CDesktopApp (shell/ui) from it and supplies the windows
// through the virtual hooks (main frame, splash, window placement, dialogs,
// progress window).
//
// Seams filled by other parts of the program before InitInstance:
//   SetDocumentFactory(kind, f)   the document class of each template kind
//                                 ("CModelDoc", "CDataDocES", ...); a kind
//                                 without one cannot open files yet
//   SetProblemSolver(f)           solves one problem on the calling thread and
//                                 answers whether it was solved; without one
//                                 the Solve command's own road does
//                                 (SolveProblemNow, SolveControl.h)
//   ResultsFamilies()             the postprocessor families (ProblemDoc.h),
//                                 whose templates are registered at start-up
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/CommandLine.h"
#include "platform/core/DocTemplate.h"

class CProblemDoc;

namespace fw {
class Progress;
}

// The command line: the framework's switches plus the batch flag ("solve",
// any case) and the files that every other argument matches.  A flag may
// also be written with two dashes ("--solve" is "-solve").
class CSolveCommandLineInfo : public fw::CommandLineInfo {
public:
    void ParseParam(const std::string& param, bool isFlag, bool isLast) override;

    std::vector<std::string> m_batchFiles;  // every match of every pattern, in order
    std::vector<std::string> m_unmatched;   // patterns that matched no file
    std::vector<std::string> m_openFiles;   // the file arguments as given, in order (desktop start)
    bool m_bBatch = false;
    // "embedding" or "automation": there is no component server here; the
    // switches are accepted and only suppress the splash window.
    bool m_bEmbedded = false;
};

// What the executable does with its arguments, decided before any window
// system is touched (a desktop start without a display would abort inside the
// toolkit, and a batch run must never wait for a window).
enum class StartMode {
    Help,          // "-h", "--help", "-help" or "-?": the usage on standard output
    Batch,         // "-solve": on the console, whatever the environment
    Desktop,       // the windows
    NeedsDisplay,  // the windows were asked for, but there is no display
};
StartMode ChooseStartMode(const std::vector<std::string>& args, bool hasDisplay);
// True for the batch flag in any of its spellings ("-solve", "/SOLVE", "--solve").
bool IsSolveFlag(const std::string& arg);
// The usage text of "-h" and the text of a desktop start without a display.
std::string UsageText();
std::string NeedsDisplayText();

// The template strings' resource ids, in registration order.
inline constexpr int IDR_PROBLEM_TEMPLATE = 129;
inline constexpr int IDR_MODEL_TEMPLATE = 130;

class CMainApp : public fw::Application {
public:
    CMainApp();
    ~CMainApp() override;

    // Start-up, step by step (see the class comment); `args` are the
    // arguments after the program's name.  True: run the event loop; false:
    // end the program (after a batch run, or on failure).
    virtual bool InitInstance(const std::vector<std::string>& args);

    // After a batch run: 0 when every named problem was solved, else 1.
    int BatchExitCode() const { return m_batchExitCode; }
    // Where a batch run writes a line per solved problem and its final count
    // (standard output unless set; messages and progress go to the user
    // interface, on the console standard error).
    void SetBatchOutput(std::ostream* out) { m_batchOut = out; }

    // An open problem with exactly this path, or one built directly from the
    // file without template or window (the caller deletes it when it has no
    // views); null for an empty path, a missing file or a failed open.
    CProblemDoc* OpenProblem(const std::string& path);

    // The first entry of the recent-file list that is an existing problem
    // file; else the first that exists; else empty.
    std::string ChooseStartFile() const;

    // Parses "(left,top,right,bottom)"; false unless four whole numbers are there.
    static bool ParseAppPosition(const std::string& text, int rect[4]);

    // Edit/Batch Solve: the dialog, the save question, then each chosen
    // problem solved in turn with the quiet flag set.
    void OnBatchSolve();
    // Solves `problems` in order under the quiet flag, after the save
    // question for modified model and data documents; false when the user or
    // a failed save stopped it before anything was solved.
    bool SolveProblems(const std::vector<CProblemDoc*>& problems);

    // --- seams ---
    void SetDocumentFactory(const std::string& kind, fw::DocTemplate::DocumentFactory factory);
    using ProblemSolver = std::function<bool(CProblemDoc& problem)>;
    static void SetProblemSolver(ProblemSolver solver);
    static const ProblemSolver& GetProblemSolver();

    // The templates, as the rest of the program reaches them (TemplateSlots.h
    // has the slot numbers).
    fw::DocTemplate* m_pProblemTemplate = nullptr;
    fw::DocTemplate* m_pModelTemplate = nullptr;

    // The progress of a solve: the desktop's window, or lines on standard
    // error in a batch run without display.
    virtual std::unique_ptr<fw::Progress> CreateProgress();

protected:
    // --- hooks of the desktop program (the defaults do nothing) ---
    // The settings store; the default keeps them in memory.
    virtual void InstallProfile() {}
    // Builds the main frame; false ends the program.
    virtual bool CreateMainFrame() { return true; }
    virtual void ShowSplash(bool enabled) { (void)enabled; }
    // Applies the stored window placement (parsed "AppPosition" or none).
    virtual void RestoreWindowPlacement(const int* rect, bool maximized) { (void)rect, (void)maximized; }
    // Runs the Batch Solve dialog; false on Cancel.  `chosen` gets the
    // checked problems in list order.
    virtual bool RunBatchSolveDialog(std::vector<CProblemDoc*>& chosen) { (void)chosen; return false; }
    virtual void OnAppAbout() {}
    virtual void OnHelp();

    // The documents a problem's solve reads that are open: model, data and
    // library data, in that order.
    static std::vector<fw::Document*> InvolvedDocuments(CProblemDoc& problem);

private:
    void AddTemplates();
    fw::DocTemplate* AddTemplate(int resourceId, const std::string& documentKind, const std::string& frameKind,
                                 const std::string& viewKind);
    void RestoreSettings();
    void RunBatch(const CSolveCommandLineInfo& cmd);

    // False (after saying why) when `path` is a file of another kind than a
    // problem: a model, a property data or a results file.
    bool CheckIsProblemFile(const std::string& path);

    std::map<std::string, fw::DocTemplate::DocumentFactory> m_factories;
    int m_batchExitCode = 0;
    std::ostream* m_batchOut = nullptr;
};

// The application as the shell sees it; null when none is running.
CMainApp* GetMainApp();
