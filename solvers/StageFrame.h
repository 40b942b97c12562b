// The frame every solver stage shares: what the stage reads besides files,
// the results file it creates or rewrites, progress and Cancel, and the
// failure rule - a stage that fails or is stopped reports why (nothing for a
// stop) and leaves no results file behind.
//
// A stage is a plain object built on the stack of its entry function
// (SolveScalar, ...): the entry builds it, calls Run and returns Run's answer,
// 0 to go on with the next stage of the solving pass, -1 to stop the pass.
//
//   int SolveScalar(CProblemDoc& problem, fw::Progress& progress)
//   {
//       CScalarSolver stage(TakeStageInput(problem), progress);
//       return stage.Run();
//   }
//
// Threads: a stage runs on the thread of its solving pass (a worker, or the
// interface thread in a batch run) and owns everything it touches.  It reads
// the solve's input (taken when the solve started) and the files; the only
// value another thread writes is the solving flag, read without a lock.  Its
// loops over blocks may run on the stage's own worker pool (RunLoop); those
// workers touch only the stage's records, never a document, the progress or
// the results file, and they have ended when the stage object is gone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/DataSnapshot.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/Progress.h"
#include "platform/core/StringTable.h"
#include "shell/ProblemFile.h"
#include "shell/SolveControl.h"
#include "shell/SolveProgress.h"
#include "solvers/WorkerPool.h"

class CDataDoc;
class CProblemDoc;

// What a stage reads of its problem: the solve's input (settings, paths,
// start time, snapshots of the label lists, SolveControl.h) and the
// problem's solving flag, which the interface thread clears to stop the pass.
struct CStageInput {
    CSolveInput solve;
    const std::atomic<int>* solving = nullptr;  // null: nobody stops this stage from outside
    // Workers of the stage's loops over blocks: 0 for SolverWorkerCount of the
    // solve's setting; above 0 exactly that many (tests, benchmarks).
    int workers = 0;
    // The model file passes the model document's whole check before a stage
    // reads it (CheckModelFile).  Only the solver tests' hand-made models,
    // which hold no more than the stages read, go without it.
    bool checkModelFile = true;
};

// The input of a stage for the problem file `pbm` and the data file it
// names, read from disk as the batch run and the tools read them, without a
// problem document (benchmarks, tests).  `edit`, when given, may change the
// data document before its labels are taken.  False (the message shown)
// when the data file cannot be opened; a damaged problem file throws.
bool ReadStageInput(const std::string& pbm, CStageInput& input,
                    const std::function<void(CDataDoc&)>& edit = {});

// The input of a stage of `problem`'s running solve.  A problem without a
// solve input (the solving routine always sets one) is an internal error.
CStageInput TakeStageInput(CProblemDoc& problem);

// The entry of a stage in the stage table: runs a `Stage` (a CSolverStage)
// on `problem`'s running solve; -1, reported, when its input cannot be taken.
template <class Stage> int RunStageOf(CProblemDoc& problem, fw::Progress& progress);

class CSolverStage {
public:
    CSolverStage(CStageInput input, fw::Progress& progress);
    // Closes the results file and, when the stage failed or was stopped,
    // removes it.
    ~CSolverStage();
    CSolverStage(const CSolverStage&) = delete;
    CSolverStage& operator=(const CSolverStage&) = delete;

    // Throws the string-table text of `id` formatted with printf arguments.
    template <class... Args> [[noreturn]] void Fail(int id, const Args&... args) const
    {
        throw fw::TextError(fw::FormatIdPrintf(id, args...));
    }
    // Returns, or throws the silent stop (fw::IdError(0)): when the solving
    // flag has been cleared, or when Cancel was pressed since the last poll
    // and the user confirms the abort.
    void CheckAbort();
    // The status text of string `id` formatted with printf arguments (shown
    // only when the progress display's refresh is due).
    template <class... Args> void ShowStatus(int id, const Args&... args) { m_progress.SetStatus(id, args...); }
    void SetProgress(int percent) { m_progress.SetProgress(percent); }
    CSolveProgressDlg& Progress() { return m_progress; }
    // The stage's worker pool (WorkerPool.h), started on first use; its
    // threads end with the stage.
    CWorkerPool& Workers();
    // Runs `loop` over `count` items on the stage's workers, polling Cancel
    // and the solving flag (CheckAbort) while it waits.
    void RunLoop(std::size_t count, CWorkerPool::Loop loop);

    const CStageInput& Input() const { return m_input; }
    // The solve's settings, paths, start time and label snapshots.
    const CSolveInput& Settings() const { return m_input.solve; }
    int ProblemType() const { return m_input.solve.m_nType; }
    bool IsAxisymmetric() const;
    bool HasFailed() const { return m_nFailed != 0; }
    const std::string& ResultsPath() const { return m_resultsPath; }
    // The open results file (null before OpenResultsFile succeeded).
    fw::BinaryFile* ResultsFile() { return m_results.get(); }
    // What the open results file holds so far, read whole (a derivative
    // stage reads the solution an earlier stage wrote).
    fw::ArchiveReader ReadResultsBack();

    enum ResultsMode {
        CreateResults,  // create or truncate, write
        UpdateResults,  // read-write, no truncation (an earlier stage wrote it)
    };
    // Opens the results file.  A failure is reported at once and answers
    // false; the file is then left as it was (the failed flag stays clear).
    bool OpenResultsFile(ResultsMode mode);

protected:
    // Runs the stage's work: 0 when it returned, -1 when it threw (the failure
    // is reported, nothing for a stop, and the failed flag set).
    template <class Body> int RunReportingFailures(Body&& body)
    {
        if (fw::RunReportingErrors(body))
            return 0;
        m_nFailed = -1;
        return -1;
    }

private:
    CStageInput m_input;
    CSolveProgressDlg m_progress;
    std::string m_resultsPath;
    std::unique_ptr<fw::BinaryFile> m_results;
    std::unique_ptr<CWorkerPool> m_workers;
    int m_nFailed = 0;  // -1 once the stage failed or was stopped
};

template <class Stage> int RunStageOf(CProblemDoc& problem, fw::Progress& progress)
{
    std::optional<CStageInput> input;
    if (!fw::RunReportingErrors([&] { input.emplace(TakeStageInput(problem)); }))
        return -1;
    Stage stage(std::move(*input), progress);
    return stage.Run();
}
