// Solving a problem: the Solve command's checks and save questions, the
// snapshot the solve reads, the solving routine with its stage table, the
// "solved" notice, and View Results.
//
// The road of one solve (CProblemDoc::Solve, interface thread):
//   1. refused while the problem solves;
//   2. the results check: a missing or damaged model or data file, or a bad
//      link, shows its message and stops (current results solve again);
//      then for the problem, and each open model, data and library data
//      document of it, whose file was changed outside the program since it
//      was read or written, the reload question: Yes reads it again, No keeps
//      it as it is and counts it as modified (so step 4 asks before its file
//      is replaced), Cancel stops; a reloaded problem is checked again;
//   3. the problem flags are recomputed (links, nonlinear);
//   4. the save question for the problem itself when modified, then for each
//      modified open model, data and library data document of the problem;
//      Cancel or a failed save stops; No solves the problem's settings as
//      they stand (results of unsaved solution settings are removed when the
//      problem closes without them) and the other documents from their files;
//   5. an open results document of the problem is closed;
//   6. the snapshot (CSolveInput): the settings, the start time (the time the
//      results record), and the label lists of the data documents - copied
//      from memory, or read from the file of a document whose save the user
//      declined; the nonlinear flag of the solve is taken from these; and
//      each linked problem that is open, as the user has it (the link check
//      read the same documents);
//   7. SolveThreadProc on a new thread, or on this one (batch).
//
// SolveThreadProc holds the problem's solve lock for the whole solve, shows
// the progress ("Solving %s") and runs the stages of the problem's type in
// table order; the first stage that answers non-zero ends the run:
//   scalar types 0, 1, 2, 5  ImportScalarSources (links only), SolveNonlinear
//                            (nonlinear) or SolveScalar, CalcScalarDerivatives
//   stress 4                 ImportStressLoads (links only), SolveStress,
//                            CalcStressDerivatives
//   time-harmonic 6          SolveHarmonic, CalcHarmonicDerivatives
//   heat dynamics 3          none (counts as solved)
// The solvers provide the stage functions by these names (SetSolverStage);
// a type whose stages are not all there is refused with a message instead
// of running half a solve.  When every stage went on, the quiet flag is
// clear and nobody asked the solve to stop, command 32707 is posted to the
// problem's first view.
//
// Threads: the stages run on the solving thread and read only the snapshot,
// files and documents they open themselves; the solving flag and Cancel are
// atomic; the interface thread never blocks on the solve lock while the
// worker may wait for it (see CProblemDoc::StopSolving).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Progress.h"
#include "platform/core/StageRegistry.h"
#include "shell/ProblemFile.h"

class CDataSnapshot;
class CProblemDoc;

// A linked problem as the user has it open when a solve starts: its
// settings and the label lists of the data documents it holds (null: the
// stage reads that file).  A linked problem that is not open is read from
// its files by the stage that needs it.
struct CLinkedProblemInput {
    bool m_bOpen = false;
    CProblemSettings m_settings;
    std::shared_ptr<const CDataSnapshot> m_pData;
    std::shared_ptr<const CDataSnapshot> m_pLibrary;
};

// What one solve reads, fixed when it starts.  Immutable once made.
struct CSolveInput : CProblemSettings {
    std::string m_szPathName;  // the problem file
    std::string m_szTitle;
    // The time at which the solve started: the time its results record, so
    // any edit made during the solve leaves them out of date.
    std::uint32_t m_tStart = 0;
    // The label lists of the data and library data documents (null: none).
    std::shared_ptr<const CDataSnapshot> m_pData;
    std::shared_ptr<const CDataSnapshot> m_pLibrary;
    // The linked problems, in the order of the links: an open one need not
    // have been saved (solving it writes its results, not its file).
    std::array<CLinkedProblemInput, kMaxLinks> m_Linked{};
    // The application's quiet flag when the solve started (batch work): no
    // "solved" notice follows such a solve.
    bool m_bQuiet = false;
    // The profile's limit on the solver's worker threads (0: no limit).
    int m_nThreads = 0;
};

// --- the stage table ---

// A stage entry: (problem, progress) -> 0 to go on, anything else to stop.
// It reports its own failures (nothing for a cancel) and deletes the results
// file when it fails or is cancelled.  CSolveProgressDlg (SolveProgress.h)
// wraps the progress for the stages' texts and Cancel test.
using CStageEntry = fw::StageRegistry<CProblemDoc>::Stage;

// The stage names of the table above.
inline constexpr const char* kStageImportScalarSources = "ImportScalarSources";
inline constexpr const char* kStageSolveScalar = "SolveScalar";
inline constexpr const char* kStageSolveNonlinear = "SolveNonlinear";
inline constexpr const char* kStageCalcScalarDerivatives = "CalcScalarDerivatives";
inline constexpr const char* kStageImportStressLoads = "ImportStressLoads";
inline constexpr const char* kStageSolveStress = "SolveStress";
inline constexpr const char* kStageCalcStressDerivatives = "CalcStressDerivatives";
inline constexpr const char* kStageSolveHarmonic = "SolveHarmonic";
inline constexpr const char* kStageCalcHarmonicDerivatives = "CalcHarmonicDerivatives";

// Gives the stage `name` its function (an empty one removes it).  Answers
// false for a name the table does not hold.  Interface thread, before any
// solve starts.
bool SetSolverStage(std::string_view name, CStageEntry stage);
// Removes every stage function (tests).
void ClearSolverStages();
// The stages, in table order, that have a function (the platform's registry;
// its conditions read the problem's solve input).
const fw::StageRegistry<CProblemDoc>& SolverStages();
// The names of the stages a solve of `problem` runs, in order; every name
// whether or not it has a function yet.
std::vector<std::string> StageNamesFor(const CProblemDoc& problem);

// --- the solving routine ---

// Runs the stages of `problem` on the calling thread as described above.
// True when every stage went on (heat dynamics: always).  The problem's
// solve input must have been set (CProblemDoc::Solve does); it is released
// when the solve ends, so the problem keeps no data snapshot afterwards.
// A failure to register the results file as being written (out of memory)
// is reported as the solve's failure, and nothing runs.
bool SolveThreadProc(CProblemDoc& problem);
// Makes registering the results file of every solve call `fault` first, so
// a test can make it fail; an empty function removes it (tests).
void SetResultsScopeFault(std::function<void()> fault);

// The progress of a solve.  The default asks the application (the desktop's
// window, or lines on standard error), else writes to standard error.
using CSolveProgressFactory = std::function<std::unique_ptr<fw::Progress>()>;
void SetSolveProgressFactory(CSolveProgressFactory factory);

// How the solving thread hands the "solved" notice to the interface thread:
// the user interface installs a poster that queues the call on its event
// loop.  Without one the calls wait in a queue that RunPostedNotices runs.
using CInterfacePoster = std::function<void(std::function<void()>)>;
void SetInterfacePoster(CInterfacePoster poster);
// Runs the queued notices on the calling (interface) thread; answers how many.
int RunPostedNotices();

// Solves `problem` on this thread (Solve not threaded); the batch run and
// Batch Solve call it.  True when it was solved.
bool SolveProblemNow(CProblemDoc& problem);
