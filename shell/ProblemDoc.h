// CProblemDoc: the document of a problem file (.pbm).
//
// A problem names the files that describe it (model, property data, library
// data), carries the settings that decide its solution and the display
// settings (CProblemSettings, ProblemFile.h), and keeps in a time stamp when
// a setting that affects the solution last changed.  At run time it ties
// together the open documents that belong to it (model, data, library data,
// results) and carries the lock and the flag of a running solve.
//
// Problems are opened through the problem template (a window with the
// problem tree), or built directly without template or window for batch
// solving and for linked problems.  The Problem Properties sheet edits a copy
// (the copy constructor) and brings the result back with CopySettings; when
// CompareSettings answers 2 the caller marks the problem with
// SetModifiedFlag(2), which renews the time stamp.
//
// Threads: the interface thread owns the document.  A solving thread reads
// the settings, paths, links and document pointers, holds m_SolveLock for the
// whole solve and writes only m_bSolving.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Document.h"
#include "platform/core/ResultsRegistry.h"
#include "shell/ProblemFile.h"

class CDataDoc;
class CDataSnapshot;
struct CSolveInput;
namespace fw {
class View;
}

class CProblemDoc : public fw::Document, public CProblemSettings {
public:
    // The defaults of a new problem; the time stamp is the current time.
    CProblemDoc();
    // The copy that Problem Properties edits: settings, path name, title and
    // the valid links; its own lock, solving flag 0, no document pointers.
    CProblemDoc(const CProblemDoc& other);
    // Stops a running solve, unlocks the data documents, leaves the template,
    // then refreshes the views of the open data document that uses this
    // problem's data path (so their trees drop this problem).  The results
    // document went before, with the close (OnCloseDocument).
    ~CProblemDoc() override;
    CProblemDoc& operator=(const CProblemDoc&) = delete;

    // --- settings ---
    // Brings the settings of an edited copy back: the values, then the model
    // document of a changed model path, then for a changed type, data path or
    // library path the save question and unlock of the old document and the
    // lock of the one of the new path read as a file of the new type (none
    // when that file is of another type: its open says so), then the paths
    // and links.  Cancel (or a failed save) at a save question keeps that old
    // document and its path, and for a new type also the old type with both
    // documents, so no edit is lost and no document is held under a type it
    // was not read as; the answer is then false.
    bool CopySettings(const CProblemDoc& source);
    // 2: the solution is affected; 1: only the display changes; 0: equal.
    int CompareSettings(const CProblemDoc& other) const { return CompareProblemSettings(*this, other); }
    // Recomputes flag 4 (has links) and flag 2 (nonlinear); refreshes the
    // views when the flags changed.  Run before every solve and every save.
    void UpdateProblemFlags();

    // --- framework overrides ---
    // The framework's behaviour, then all views of the problem are refreshed.
    // A new name (Save As) first closes the open results document.
    void SetPathName(const std::string& path, bool addToRecent = true) override;
    // Also true while a solve runs, so closing always reaches SaveModified.
    bool IsModified() const override;
    // 0 clears and 1 sets the modified flag; a value above 1 also renews the
    // time stamp (the solution is out of date).  Any non-zero value refreshes
    // the views of the open data document with this problem's data path.
    void SetModifiedFlag(int value = 1) override;
    // The new-problem wizard when the user interface installed one
    // (SetNewProblemWizard); without it the problem keeps its defaults.
    bool OnNewDocument() override;
    // A missing file: the question "%1 does not exist. Do you want to create
    // it now?"; OK makes a new problem under that path.  An existing file is
    // read; on success the data document's views are refreshed.
    bool OnOpenDocument(const std::string& path) override;
    // Recomputes the problem flags, then saves (atomically).  Results solved
    // from unsaved settings under this file's name are then the file's own
    // (see OnCloseDocument).
    bool OnSaveDocument(const std::string& path) override;
    // While a solve runs, asks whether to abort it and waits for it to stop;
    // then the save question of the problem, then those of the data and the
    // library data document.  False keeps the problem open.  From its start
    // the problem is being closed (m_bClosing) unless it answers false.
    bool SaveModified() override;
    // Forgets the documents this problem holds (unlocking the data documents).
    void DeleteContents() override;
    // The file is read into a copy, whose settings are then brought back as
    // Problem Properties brings them (CopySettings: the documents of changed
    // paths found, the old ones asked about and let go), so a file that
    // cannot be read changes nothing.  False also when a save question of a
    // document let go of was refused: the problem then counts as modified.
    bool ReloadFromFile() override;
    // The framework's, with the problem's settings counted as changed in a
    // way that affects the solution (SetModifiedFlag(2)).
    void KeepOverChangedFile() override;
    // The open results document closes first (its windows too), while the
    // problem is whole.  When the last solve read settings that affect the
    // solution and were never saved, the results of that solve are removed
    // (a running solve is stopped first), so the settings in the file never
    // take them for their own.  Then the framework's close, which may delete
    // this.
    void OnCloseDocument() override;
    // The problem file; Load also finds the open model document and the data
    // documents and locks those.
    void Load(fw::ArchiveReader& ar) override;
    void Save(fw::ArchiveWriter& ar) override;

    // Closes an open results document (its windows too) and forgets it.
    void CloseResultsDocument();

    // --- the documents of the problem (ProblemDocuments.cpp) ---
    // 1: the data document, 2: the library data document; null when none is held.
    CDataDoc* GetDataDoc(int index) const;
    // The problem of link `index`: on the interface thread the open one with
    // that path; else one built from the file without template or window
    // (null when the path is empty, the file is missing or cannot be read).
    // Give it back with ReleaseLinkedProblem.  Any thread.
    CProblemDoc* OpenLinkedProblem(int index) const;
    // Deletes a problem that OpenLinkedProblem (or OpenProblemDocument) built;
    // one that the user has open stays.  Null is ignored.
    static void ReleaseLinkedProblem(CProblemDoc* problem);
    // Tells this problem's views (but `sender`), then the views of the open
    // data document with this problem's data path.  The model editing
    // commands call it so the label trees follow changes of label use.
    void UpdateAllViewsWithData(fw::View* sender, long hint = 0, const void* object = nullptr);

    // --- results and link checks (ResultsCheck.cpp) ---
    // 0 results current; -1 missing or out of date; -2 model or data file
    // missing or damaged; -3 a link is wrong.  `text`, when given, receives
    // the message of the last test that failed (empty when none did).
    int CheckResults(std::string* text);

    // --- solving (SolveControl.cpp) ---
    // The Solve command: checks, flags, save questions, then the solving
    // routine on a new thread (`threaded`) or on this one.  Not threaded, the
    // answer is true when every stage went on; threaded, when the solve
    // started.  False also when it was refused (already solving, a failed
    // check, a refused save question).
    bool Solve(bool threaded);
    // Asks the problem itself (when modified), then each open model, data
    // and library data document of the problem the save question; false at
    // the first refusal.  `declined`, when given, receives the model and data
    // documents still modified afterwards (the user answered No: the solve
    // reads their files).  A problem kept unsaved is solved as it stands in
    // memory.
    bool SaveInvolvedDocuments(std::vector<fw::Document*>* declined = nullptr);
    // The question about a file changed outside the program
    // (AskAboutChangedFile) for the problem itself, then for each open model,
    // data and library data document of it; false at the first Cancel or
    // failed reload.  `problemReloaded`, when given, tells whether the
    // problem itself was read again (it may name other files now).
    bool AskAboutChangedFiles(bool* problemReloaded = nullptr);
    // What the running solve reads (settings, paths, links and the snapshots
    // of the label lists), taken when it started; null when none ever ran.
    // The solver stages read this instead of the members, which the
    // interface may change while they run.
    const CSolveInput* SolveInput() const { return m_pSolveInput.get(); }
    // Solve sets it before the solving routine runs (tests may set their own).
    void SetSolveInput(std::shared_ptr<const CSolveInput> input) { m_pSolveInput = std::move(input); }
    // The snapshot of the data (1) or library data (2) labels of the running
    // solve; null when that document is not part of it.
    const CDataSnapshot* GetDataSnapshot(int index) const;
    // Edit/Analyze Results ("View Results").
    void OnAnalyzeResults();
    // The "solved" notice that the solving routine posts to the problem's
    // first view; the problem tree handles it itself, else it comes here:
    // offers to show the results.
    void OnSolveDone();

    // Posts the "solved" notice (command 32707) to the problem's first
    // view; while the problem is being closed the notice waits for
    // OnCloseRefused.  Any thread.
    void PostSolvedNotice();
    // A close of the problem was refused (its own question, or another
    // document's at the program's exit): the problem is no longer being
    // closed, and a solve that ended meanwhile offers its results now.
    void OnCloseRefused() override;

    // Becomes false when the problem is destroyed (interface thread), so a
    // notice posted for it can tell that it is gone.
    std::shared_ptr<const bool> LifeToken() const { return m_pAlive; }
    // Ends a running solve: clears the solving flag and waits until the
    // solving thread has left the solve lock (the destructor does too).  The
    // wait lets the interface work (fw::Ui::Idle), since the solving thread
    // may be waiting for a question it forwarded.
    void StopSolving();

    // The new-problem wizard of the user interface (the Create Problem
    // sheet): edits `copy` and answers false on Cancel.
    using NewProblemWizard = std::function<bool(CProblemDoc& copy)>;
    static void SetNewProblemWizard(NewProblemWizard wizard);

    // Problem Properties (33002 on the problem tree's items): the sheet edits
    // a copy; on OK a copy that differs is brought back (CopySettings), the
    // problem is marked modified by how much its settings changed - compared
    // before and after, so a path kept at a cancelled save question counts
    // as unchanged - (2 renews the time stamp), its flags are recomputed and
    // its views refreshed.  A changed polar flag sends 40002 (polar) or
    // 40001 (Cartesian), a changed unit 40011 + unit, to the open model and
    // then the open results document.  Nothing without an installed sheet.
    void OnProblemProperties();
    // The Problem Properties sheet of the user interface: edits `copy` (its
    // flags included) and answers true on OK.
    using ProblemPropertiesSheet = std::function<bool(CProblemDoc& copy)>;
    static void SetProblemPropertiesSheet(ProblemPropertiesSheet sheet);

    // --- run-time state (not stored) ---
    std::mutex m_SolveLock;            // held by the solving thread for a whole solve
    std::atomic<int> m_bSolving{0};    // non-zero while a solve runs; cleared to ask it to stop
    // Set from the first question of a close on (SaveModified), until the
    // close is refused (OnCloseRefused) or the problem solves again: a solve
    // that ends meanwhile offers its results only if the problem stays open.
    std::atomic<bool> m_bClosing{false};
    // The open results document of this problem (a postprocessor family's
    // document): set by View Results, cleared by Solve, by this problem's
    // close and by the results document's own destructor.
    fw::Document* m_pResultsDoc = nullptr;
    // The open model document whose path is m_szModelPath: found at load and
    // when the model path changes; the model document also sets it when it is
    // opened or created and clears it when it is destroyed.
    fw::Document* m_pModelDoc = nullptr;
    // The data and library data documents, each locked once by this problem.
    fw::Document* m_pDataDoc = nullptr;
    fw::Document* m_pLibraryDoc = nullptr;

private:
    void AttachDocuments();
    // The open documents of the model file, the data file and the library
    // file, in that order, each once.
    std::vector<fw::Document*> OpenDocumentsOfFiles() const;
    void ReleaseDataDocuments();
    // Asks the save question of the document held in one slot (m_pDataDoc
    // or m_pLibraryDoc), then unlocks and forgets it.  False (nothing
    // changed) when the question was refused.
    static bool LetGoOfDataDocument(fw::Document*& held);
    void RefreshDataViews();
    bool IsNonlinearByLabels() const;
    void RegisterCommands();

    std::shared_ptr<const CSolveInput> m_pSolveInput;
    // A solved notice that arrived while the problem was being closed
    // (interface thread only).
    bool m_bSolvedWhileClosing = false;
    // True while a setting that affects the solution (a change that renews
    // the time stamp) is not in the problem's file: from construction and
    // from such a change until the problem is read from or saved to its file.
    bool m_bSolutionUnsaved = true;
    // The results of the last solve that read such unsaved settings: their
    // file and the time they record (the solve's start).  Forgotten when the
    // settings are saved to this problem's file or a solve of saved settings
    // writes the same file; removed by OnCloseDocument otherwise.
    std::string m_szUnsavedResultsPath;
    std::uint32_t m_tUnsavedResultsTime = 0;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);

    std::string m_ioPath;  // the file being read or written (paths are relative to it)
};

// The open problem documents of the problem template, in opening order.
std::vector<CProblemDoc*> GetOpenProblems();

// The open model document with exactly this path; null when none (or the
// path is empty).
fw::Document* FindModelDocument(const std::string& path);

// The property data document of `problemType` for `path`: null for an empty
// path and for heat dynamics; else the open document of the type's data
// template with that path, else the template opens it hidden with the quiet
// flag set (a missing file becomes a new empty document) - both on the
// interface thread only; on any other thread (or without templates) a
// private document is read from the file (null when it is missing or cannot
// be read).
// Not locked: the caller locks what it keeps.  ProblemDocuments.cpp.
fw::Document* OpenDataDoc(int problemType, const std::string& path);

// The postprocessor families (results documents by problem type).  The
// postprocessor adds them at start-up; View Results opens through them.
using CResultsFamilies = fw::ResultsRegistry<CProblemDoc, fw::Document>;
CResultsFamilies& ResultsFamilies();
