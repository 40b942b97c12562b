// The Solve command, the solving routine and its stage table, View Results.
#include "shell/SolveControl.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "data/DataDoc.h"
#include "data/DataSnapshot.h"
#include "platform/core/Application.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/Profile.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/core/View.h"
#include "resources/CommandIds.h"
#include "resources/ids/StringsShell.h"
#include "shell/MainApp.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemDocuments.h"
#include "shell/ProblemFiles.h"
#include "shell/SolveProgress.h"
#include "shell/TemplateSlots.h"

namespace {

// --- the stage table ---------------------------------------------------------

enum class When { Always, HasLinks, Linear, Nonlinear };

struct StageRow {
    int problemType;
    const char* name;
    When when;
};

// In run order per type.  Heat dynamics (3) has no row: nothing to run.
constexpr StageRow kStageTable[] = {
    {0, kStageImportScalarSources, When::HasLinks},  {0, kStageSolveNonlinear, When::Nonlinear},
    {0, kStageSolveScalar, When::Linear},            {0, kStageCalcScalarDerivatives, When::Always},
    {1, kStageImportScalarSources, When::HasLinks},  {1, kStageSolveNonlinear, When::Nonlinear},
    {1, kStageSolveScalar, When::Linear},            {1, kStageCalcScalarDerivatives, When::Always},
    {2, kStageImportScalarSources, When::HasLinks},  {2, kStageSolveNonlinear, When::Nonlinear},
    {2, kStageSolveScalar, When::Linear},            {2, kStageCalcScalarDerivatives, When::Always},
    {5, kStageImportScalarSources, When::HasLinks},  {5, kStageSolveNonlinear, When::Nonlinear},
    {5, kStageSolveScalar, When::Linear},            {5, kStageCalcScalarDerivatives, When::Always},
    {4, kStageImportStressLoads, When::HasLinks},    {4, kStageSolveStress, When::Always},
    {4, kStageCalcStressDerivatives, When::Always},  {6, kStageSolveHarmonic, When::Always},
    {6, kStageCalcHarmonicDerivatives, When::Always},
};

// The settings a stage condition reads: the running solve's snapshot, else
// (before a solve, on the interface thread) the problem itself.
const CProblemSettings& SettingsOf(const CProblemDoc& problem)
{
    if (const CSolveInput* input = problem.SolveInput())
        return *input;
    return problem;
}

bool Applies(When when, const CProblemDoc& problem)
{
    const CProblemSettings& s = SettingsOf(problem);
    switch (when) {
    case When::HasLinks: return s.m_nLinks != 0;
    case When::Linear: return (s.m_nFlags & FlagNonlinear) == 0;
    case When::Nonlinear: return (s.m_nFlags & FlagNonlinear) != 0;
    case When::Always: break;
    }
    return true;
}

struct StageTable {
    std::map<std::string, CStageEntry, std::less<>> functions;
    fw::StageRegistry<CProblemDoc> registry;

    // The registry holds the rows that have a function, in table order, so
    // the order of SetSolverStage calls does not matter.
    void Rebuild()
    {
        registry.Clear();
        for (const StageRow& row : kStageTable) {
            auto it = functions.find(row.name);
            if (it == functions.end())
                continue;
            const When when = row.when;
            registry.Add(row.problemType, row.name, it->second,
                         [when](const CProblemDoc& problem) { return Applies(when, problem); });
        }
    }
};

StageTable& Stages()
{
    static StageTable table;
    return table;
}

// --- progress, notices --------------------------------------------------------

CSolveProgressFactory& ProgressFactory()
{
    static CSolveProgressFactory factory;
    return factory;
}

std::unique_ptr<fw::Progress> MakeProgress()
{
    if (const CSolveProgressFactory& factory = ProgressFactory())
        if (std::unique_ptr<fw::Progress> progress = factory())
            return progress;
    if (CMainApp* app = GetMainApp())
        if (std::unique_ptr<fw::Progress> progress = app->CreateProgress())
            return progress;
    return std::make_unique<fw::ConsoleProgress>(std::cerr);
}

struct NoticeQueue {
    std::mutex mutex;
    CInterfacePoster poster;
    std::deque<std::function<void()>> pending;
};

NoticeQueue& Notices()
{
    static NoticeQueue queue;
    return queue;
}

void PostToInterface(std::function<void()> call)
{
    NoticeQueue& q = Notices();
    CInterfacePoster poster;
    {
        std::lock_guard lock(q.mutex);
        poster = q.poster;
        if (!poster) {
            q.pending.push_back(std::move(call));
            return;
        }
    }
    poster(std::move(call));
}

bool IsQuietNow()
{
    const fw::Application* app = fw::GetApp();
    return app && app->IsQuiet();
}

// The "Settings" key "SolverThreads" of the profile: the most worker threads a
// solve may use (missing or 0: as many as the machine has).  Read here, on the
// interface thread, when the solve starts.
int SolverThreadSetting()
{
    fw::Application* app = fw::GetApp();
    if (!app)
        return 0;
    return std::max(0, app->GetProfile().GetInt("Settings", "SolverThreads", 0));
}

// --- the snapshot ---------------------------------------------------------------

std::shared_ptr<const CDataSnapshot> SnapshotOf(const CDataDoc* doc, const std::string& path, int type,
                                                 bool fromFile)
{
    if (path.empty() || !doc)
        return nullptr;
    // A document whose save the user declined is solved as its file stands.
    return fromFile ? ReadDataSnapshot(path, type) : doc->TakeSnapshot();
}

std::shared_ptr<const CSolveInput> MakeSolveInput(const CProblemDoc& problem,
                                                  const std::vector<fw::Document*>& declined)
{
    auto input = std::make_shared<CSolveInput>();
    static_cast<CProblemSettings&>(*input) = problem;
    input->m_szPathName = problem.GetPathName();
    input->m_szTitle = problem.GetTitle();
    input->m_tStart = static_cast<std::uint32_t>(std::time(nullptr));
    input->m_bQuiet = IsQuietNow();
    input->m_nThreads = SolverThreadSetting();
    auto isDeclined = [&](const fw::Document* doc) {
        return std::find(declined.begin(), declined.end(), doc) != declined.end();
    };
    const CDataDoc* data = problem.GetDataDoc(1);
    const CDataDoc* library = problem.GetDataDoc(2);
    input->m_pData = SnapshotOf(data, problem.m_szDataPath, problem.m_nType, isDeclined(data));
    input->m_pLibrary = SnapshotOf(library, problem.m_szLibraryPath, problem.m_nType, isDeclined(library));
    for (int i = 0; i < problem.m_nLinks && i < kMaxLinks; ++i) {
        const CProblemDoc* open = FindOpenProblemDocument(problem.m_Links[static_cast<std::size_t>(i)].m_szPath);
        if (!open)
            continue;
        CLinkedProblemInput& linked = input->m_Linked[static_cast<std::size_t>(i)];
        linked.m_bOpen = true;
        linked.m_settings = static_cast<const CProblemSettings&>(*open);
        if (const CDataDoc* doc = open->GetDataDoc(1); doc && !open->m_szDataPath.empty())
            linked.m_pData = doc->TakeSnapshot();
        if (const CDataDoc* doc = open->GetDataDoc(2); doc && !open->m_szLibraryPath.empty())
            linked.m_pLibrary = doc->TakeSnapshot();
    }

    // The solve is nonlinear by what it reads: the labels of the model file
    // and of the snapshots (the same as the problem's flag unless the user
    // kept unsaved edits out of the solve).
    input->m_nFlags &= ~FlagNonlinear;
    if (input->m_nType == ProblemMagnetostatics || input->m_nType == ProblemHeatTransfer) {
        CLabelNames blocks, edges;
        CollectModelFileLabels(input->m_szModelPath, {&blocks, &edges, nullptr});
        const CDataSnapshot* d = input->m_pData.get();
        const CDataSnapshot* l = input->m_pLibrary.get();
        if (LabelsMakeNonlinear(input->m_nType, blocks, edges,
                                [&](int kind, std::string_view name) { return FindLabelIn(d, l, kind, name); }))
            input->m_nFlags |= FlagNonlinear;
    }
    return input;
}

// --- the solving routine ----------------------------------------------------------

std::function<void()>& ResultsScopeFault()
{
    static std::function<void()> fault;
    return fault;
}

// Reports a failure that ended a solve before any stage ran: its own
// message (out of memory included), else "%1 could not be solved.".
void ReportSolveFailure(std::exception_ptr failure, const std::string& title)
{
    fw::RunReportingErrors([&] {
        try {
            std::rethrow_exception(failure);
        } catch (const fw::Exception&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            throw fw::TextError(e.what());
        } catch (...) {
            throw fw::TextError(fw::FormatId(IDS_BATCH_NOT_SOLVED, {title}));
        }
    });
}

// Runs the stages; every failure is reported here or by the stage.  On the
// worker, `started` is set once the solve lock is held and the solve is
// registered, so the Solve command can return.
bool RunSolve(CProblemDoc& problem, std::promise<void>* started)
{
    std::unique_ptr<fw::Progress> progress;  // outlives the lock: see below
    bool solved = false;
    {
        std::unique_lock lock(problem.m_SolveLock);
        problem.m_bSolving = 1;
        // The snapshot is the solve's own: released whatever ends the solve,
        // still under the solve lock (Solve takes it before it sets the next).
        struct ReleaseInput {
            CProblemDoc& problem;
            ~ReleaseInput() { problem.SetSolveInput(nullptr); }
        } releaseInput{problem};
        const CSolveInput* input = problem.SolveInput();
        const std::string resultsPath = ResultsPathOf(input ? input->m_szPathName : problem.GetPathName());
        std::optional<CResultsWriteScope> writing;
        std::exception_ptr failure;
        try {
            if (ResultsScopeFault())
                ResultsScopeFault()();
            writing.emplace(resultsPath);
        } catch (...) {
            // Nothing ran yet: the solve does not start, and says why.
            failure = std::current_exception();
        }
        if (started)
            started->set_value();
        if (!writing || !input) {
            if (failure)
                ReportSolveFailure(failure, input ? input->m_szTitle : problem.GetTitle());
            problem.m_bSolving = 0;
            return false;
        }

        const int type = input->m_nType;
        const std::vector<std::string> names = StageNamesFor(problem);
        bool complete = true;
        for (const std::string& name : names)
            if (!Stages().functions.count(name))
                complete = false;

        fw::RunReportingErrors([&] {
            progress = MakeProgress();
            progress->SetElapsedPattern(fw::LoadString(IDS_TIME_ELAPSED));
            CSolveProgressDlg dlg(*progress);
            dlg.SetCaption(fw::FormatIdPrintf(IDS_SOLVING_CAPTION, input->m_szTitle));
            if (names.empty()) {
                solved = true;  // heat dynamics: nothing to run
            } else if (!complete) {
                fw::ShowMessageId(IDS_NO_SOLVER, {fw::PrintableText(input->m_szTitle), ProblemTypeName(type)});
            } else {
                try {
                    solved = Stages().registry.Run(type, problem, *progress) == 0;
                    // A stage that stopped (failed, cancelled, or asked to stop)
                    // leaves no results behind, whatever it did itself.
                    if (!solved)
                        fw::RemoveFile(resultsPath);
                } catch (const fw::Exception&) {
                    // A stage that throws has not cleaned up after itself.
                    fw::RemoveFile(resultsPath);
                    throw;
                } catch (const std::bad_alloc&) {
                    fw::RemoveFile(resultsPath);
                    throw;
                } catch (const std::exception& e) {
                    fw::RemoveFile(resultsPath);
                    throw fw::TextError(e.what());
                }
            }
        });

        // Whether the problem is being closed is decided when the notice
        // arrives, on the interface thread, which also ends a close.
        if (solved && !input->m_bQuiet && problem.m_bSolving != 0)
            problem.PostSolvedNotice();
        writing.reset();
        problem.m_bSolving = 0;
    }
    // The progress window goes after the lock: the interface may be waiting
    // for the lock (closing the problem), and the window's end needs it.
    progress.reset();
    return solved;
}

}  // namespace

// --- stage table ----------------------------------------------------------------

bool SetSolverStage(std::string_view name, CStageEntry stage)
{
    const bool known = std::any_of(std::begin(kStageTable), std::end(kStageTable),
                                   [&](const StageRow& row) { return name == row.name; });
    if (!known)
        return false;
    StageTable& table = Stages();
    if (stage)
        table.functions[std::string(name)] = std::move(stage);
    else if (auto it = table.functions.find(name); it != table.functions.end())
        table.functions.erase(it);
    table.Rebuild();
    return true;
}

void ClearSolverStages()
{
    Stages().functions.clear();
    Stages().Rebuild();
}

const fw::StageRegistry<CProblemDoc>& SolverStages() { return Stages().registry; }

std::vector<std::string> StageNamesFor(const CProblemDoc& problem)
{
    std::vector<std::string> names;
    const int type = SettingsOf(problem).m_nType;
    for (const StageRow& row : kStageTable)
        if (row.problemType == type && Applies(row.when, problem))
            names.emplace_back(row.name);
    return names;
}

// --- progress and notices ----------------------------------------------------------

void SetSolveProgressFactory(CSolveProgressFactory factory) { ProgressFactory() = std::move(factory); }

void SetInterfacePoster(CInterfacePoster poster)
{
    NoticeQueue& q = Notices();
    std::deque<std::function<void()>> waiting;
    {
        std::lock_guard lock(q.mutex);
        q.poster = std::move(poster);
        if (q.poster)
            waiting.swap(q.pending);
    }
    // Notices that arrived before the poster follow through it.
    for (std::function<void()>& call : waiting)
        PostToInterface(std::move(call));
}

int RunPostedNotices()
{
    NoticeQueue& q = Notices();
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(q.mutex);
        calls.swap(q.pending);
    }
    for (std::function<void()>& call : calls)
        call();
    return static_cast<int>(calls.size());
}

// --- the solving routine and the Solve command ------------------------------------------

bool SolveThreadProc(CProblemDoc& problem) { return RunSolve(problem, nullptr); }

void SetResultsScopeFault(std::function<void()> fault) { ResultsScopeFault() = std::move(fault); }

bool SolveProblemNow(CProblemDoc& problem) { return problem.Solve(false); }

void CProblemDoc::RegisterCommands()
{
    OnCommand(ID_SOLVE_PROBLEM, [this] { fw::RunReportingErrors([this] { Solve(true); }); });
    OnUpdate(ID_SOLVE_PROBLEM, [this](fw::CommandUi& ui) { ui.Enable(m_bSolving == 0); });
    // Results that are being written are not shown: no View Results while solving.
    OnCommand(ID_ANALYZE_RESULTS, [this] { fw::RunReportingErrors([this] { OnAnalyzeResults(); }); });
    OnUpdate(ID_ANALYZE_RESULTS, [this](fw::CommandUi& ui) { ui.Enable(m_bSolving == 0); });
    OnCommand(ID_SOLVE_DONE, [this] { fw::RunReportingErrors([this] { OnSolveDone(); }); });
}

const CDataSnapshot* CProblemDoc::GetDataSnapshot(int index) const
{
    const CSolveInput* input = SolveInput();
    if (!input)
        return nullptr;
    return index == 1 ? input->m_pData.get() : index == 2 ? input->m_pLibrary.get() : nullptr;
}

std::vector<fw::Document*> CProblemDoc::OpenDocumentsOfFiles() const
{
    std::vector<fw::Document*> involved;
    auto add = [&](fw::Document* doc) {
        if (doc && std::find(involved.begin(), involved.end(), doc) == involved.end())
            involved.push_back(doc);
    };
    auto addOpen = [&](fw::DocTemplate* tmpl, const std::string& path) {
        if (tmpl)
            add(tmpl->FindDocument(path));
    };
    addOpen(ModelTemplate(), m_szModelPath);
    add(m_pModelDoc);
    addOpen(DataTemplateOf(m_nType), m_szDataPath);
    add(m_pDataDoc);
    addOpen(DataTemplateOf(m_nType), m_szLibraryPath);
    add(m_pLibraryDoc);
    return involved;
}

bool CProblemDoc::AskAboutChangedFiles(bool* problemReloaded)
{
    // The problem first: a reloaded problem may name other files.
    const bool problemChanged = IsFileChanged();
    if (!AskAboutChangedFile())
        return false;
    if (problemReloaded)
        *problemReloaded = problemChanged && !IsModified();
    for (fw::Document* doc : OpenDocumentsOfFiles())
        if (!doc->AskAboutChangedFile())
            return false;
    return true;
}

bool CProblemDoc::SaveInvolvedDocuments(std::vector<fw::Document*>* declined)
{
    // The problem's own settings are read like the files: its save question
    // comes first.  Only its own question: the data documents follow below.
    if (!fw::Document::SaveModified())
        return false;

    for (fw::Document* doc : OpenDocumentsOfFiles()) {
        if (!doc->SaveModified())
            return false;
        // Still modified after the question: the user answered No.
        if (declined && doc->IsModified())
            declined->push_back(doc);
    }
    return true;
}

bool CProblemDoc::Solve(bool threaded)
{
    // 1. One solve at a time; its results are not read or written twice.
    if (m_bSolving != 0 || IsResultsFileBeingWritten(ResultsPathOf(GetPathName())))
        return false;
    if (!m_SolveLock.try_lock())
        return false;  // a solve is still ending
    m_SolveLock.unlock();
    // The results are named after the problem file: an untitled problem has none.
    if (GetPathName().empty()) {
        fw::ShowMessageId(IDS_SAVE_BEFORE_SOLVING, fw::MbOk | fw::MbIconWarning);
        return false;
    }

    // 2. The results check: only a missing or damaged file or a bad link
    //    stops.  Then the documents whose files were changed outside the
    //    program: reloaded, kept (as changed) or the solve stops; a reloaded
    //    problem may name other files, which are checked in turn.
    auto filesStop = [this] {
        std::string text;
        const int check = CheckResults(&text);
        if (check != -2 && check != -3)
            return false;
        fw::ShowMessage(text, fw::MbOk | fw::MbIconWarning);
        return true;
    };
    bool problemReloaded = false;
    if (filesStop() || !AskAboutChangedFiles(&problemReloaded) || (problemReloaded && filesStop()))
        return false;
    // 3-5.
    UpdateProblemFlags();
    std::vector<fw::Document*> declined;
    if (!SaveInvolvedDocuments(&declined))
        return false;
    CloseResultsDocument();

    // 6. What the stages read.  A problem that solves again was not closed.
    m_bClosing = false;
    m_bSolvedWhileClosing = false;
    std::shared_ptr<const CSolveInput> input;
    if (!fw::RunReportingErrors([&] { input = MakeSolveInput(*this, declined); }))
        return false;
    m_pSolveInput = std::move(input);
    // Results of settings the user kept out of the file must not outlive
    // them (OnCloseDocument); a solve of saved settings replaces such results.
    const std::string resultsPath = ResultsPathOf(GetPathName());
    if (m_bSolutionUnsaved) {
        m_szUnsavedResultsPath = resultsPath;
        m_tUnsavedResultsTime = m_pSolveInput->m_tStart;
    } else if (m_szUnsavedResultsPath == resultsPath) {
        m_szUnsavedResultsPath.clear();
    }

    // 7.
    if (!threaded)
        return RunSolve(*this, nullptr);
    // The flag is set before the thread starts, so a second Solve is refused
    // at once; the command returns once the worker holds the solve lock.
    m_bSolving = 1;
    // The worker owns the promise, so nothing it touches after telling
    // "started" lives on this stack.
    std::promise<void> started;
    std::future<void> running = started.get_future();
    try {
        std::thread([this, promise = std::move(started)]() mutable { RunSolve(*this, &promise); }).detach();
    } catch (const std::system_error&) {
        m_bSolving = 0;
        fw::ReportError(fw::MemoryError());
        return false;
    }
    running.wait();
    return true;
}

void CProblemDoc::OnAnalyzeResults()
{
    if (m_bSolving != 0)
        return;
    // 1. An open results window comes forward.
    if (m_pResultsDoc) {
        for (fw::View* view : m_pResultsDoc->GetViews())
            if (fw::Frame* frame = view->GetParentFrame()) {
                frame->ActivateFrame();
                break;
            }
        return;
    }
    // 2. The check; out-of-date results offer to solve.
    std::string text;
    switch (CheckResults(&text)) {
    case 0: m_pResultsDoc = ResultsFamilies().Open(m_nType, *this); break;
    case -1:
        if (fw::ShowMessageId(IDS_SOLVE_QUESTION, {text}, fw::MbOkCancel | fw::MbIconQuestion) == fw::AnswerOk)
            Solve(true);
        break;
    default: fw::ShowMessage(text, fw::MbOk | fw::MbIconWarning); break;
    }
}

void CProblemDoc::OnSolveDone()
{
    if (fw::ShowMessageId(IDS_SOLVED_QUESTION, {GetTitle()}, fw::MbOkCancel | fw::MbIconWarning) == fw::AnswerOk)
        OnAnalyzeResults();
}

// Command 32707 to the problem's first view, if the problem still exists and
// has a view when the notice arrives (on the interface thread).  A problem
// that is being closed then keeps the notice until the close is refused
// (OnCloseRefused).
void CProblemDoc::PostSolvedNotice()
{
    std::shared_ptr<const bool> alive = LifeToken();
    PostToInterface([alive, this] {
        if (!*alive || GetViews().empty())
            return;
        if (m_bClosing) {
            m_bSolvedWhileClosing = true;
            return;
        }
        GetViews().front()->ExecuteCommand(ID_SOLVE_DONE);
    });
}

void CProblemDoc::OnCloseRefused()
{
    m_bClosing = false;
    if (std::exchange(m_bSolvedWhileClosing, false))
        PostSolvedNotice();
}
