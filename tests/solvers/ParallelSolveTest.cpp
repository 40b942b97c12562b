// The solver stages on several workers: the worker pool's ordered loop, the
// same results file bytes with 1, 2 and 8 workers, Cancel while the workers
// are busy, and a failing block among many reported once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "FinalBody.h"
#include "StageHarness.h"
#include "app/tools/ExampleModels.h"
#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsShell.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"
#include "solvers/ResultsFile.h"
#include "solvers/NonlinearSolver.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/WorkerPool.h"
#include "support/TestUi.h"

using namespace solvertest;

namespace {

constexpr int kWorkerCounts[] = {1, 2, 8};

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    fw::BinaryFile file(path, fw::BinaryFile::ReadOnly);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Length()));
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

// --- the pool's loop ---

struct LoopRecord {
    std::vector<std::size_t> prepared, finished;
    std::vector<std::atomic<int>> worked;
    std::atomic<int> badWorker{0};
    double sum = 0;  // added in finish: the order shows in the bits
    explicit LoopRecord(std::size_t n) : worked(n) {}
};

CWorkerPool::Loop RecordingLoop(LoopRecord& r, int workers)
{
    CWorkerPool::Loop loop;
    loop.prepare = [&r](std::size_t i) { r.prepared.push_back(i); };
    loop.work = [&r, workers](std::size_t i, int w) {
        if (w < 0 || w >= workers)
            ++r.badWorker;
        ++r.worked[i];
    };
    loop.finish = [&r](std::size_t i) {
        r.finished.push_back(i);
        r.sum += 1.0 / (static_cast<double>(i) + 0.37);
    };
    return loop;
}

}  // namespace

TEST(WorkerPool, EveryItemOnceAndPrepareAndFinishInOrder)
{
    constexpr std::size_t n = 500;
    std::vector<std::size_t> ascending(n);
    for (std::size_t i = 0; i < n; ++i)
        ascending[i] = i;
    double sumOnOne = 0;
    for (int workers : kWorkerCounts) {
        SCOPED_TRACE(workers);
        CWorkerPool pool(workers);
        EXPECT_EQ(pool.Workers(), workers);
        for (int round = 0; round < 3; ++round) {  // a pool runs loop after loop
            LoopRecord r(n);
            pool.Run(n, RecordingLoop(r, workers));
            EXPECT_EQ(r.prepared, ascending);
            EXPECT_EQ(r.finished, ascending);
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(r.worked[i].load(), 1) << i;
            EXPECT_EQ(r.badWorker.load(), 0);
            if (workers == 1 && round == 0)
                sumOnOne = r.sum;
            EXPECT_EQ(std::memcmp(&r.sum, &sumOnOne, sizeof sumOnOne), 0);
        }
        LoopRecord empty(0);
        pool.Run(0, RecordingLoop(empty, workers));
        EXPECT_TRUE(empty.finished.empty());
    }
    EXPECT_EQ(CWorkerPool::LiveThreads(), 0);
}

TEST(WorkerPool, ABatchFinishesEarlyItemsWhileLaterOnesWork)
{
    // The products of an iteration step: the caller adds the first blocks'
    // products while the workers still work on the last ones, so the serial
    // additions do not wait for the whole batch.  The last item's work waits
    // for the first item's finish (ten seconds at most).
    for (int workers : {2, 8}) {
        SCOPED_TRACE(workers);
        CWorkerPool pool(workers);
        constexpr std::size_t n = 64;
        std::atomic<bool> firstFinished{false};
        std::atomic<bool> lastSawIt{false};
        std::vector<std::size_t> finished;
        CWorkerPool::Loop loop;
        loop.work = [&](std::size_t i, int) {
            if (i != n - 1)
                return;
            for (int k = 0; k < 10000 && !firstFinished.load(); ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lastSawIt = firstFinished.load();
        };
        loop.finish = [&](std::size_t i) {
            finished.push_back(i);
            if (i == 0)
                firstFinished = true;
        };
        pool.Run(n, loop);
        EXPECT_TRUE(lastSawIt.load());
        ASSERT_EQ(finished.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(finished[i], i);
    }
    EXPECT_EQ(CWorkerPool::LiveThreads(), 0);
}

TEST(WorkerPool, TheFailureOfTheLowestItemIsThrownOnce)
{
    // (failing work items, failing prepare item or -1, expected message)
    struct Case {
        std::set<std::size_t> work;
        long prepare;
        std::string expected;
    };
    const Case cases[] = {
        {{37}, -1, "work 37"},
        {{150, 37, 38}, -1, "work 37"},
        {{0}, -1, "work 0"},
        {{199}, -1, "work 199"},
        {{}, 60, "prepare 60"},
        {{40}, 60, "work 40"},  // the work of an earlier item comes first on one thread
        {{80}, 60, "prepare 60"},
    };
    for (int workers : kWorkerCounts) {
        for (bool withPrepare : {true, false}) {  // without: the loop runs as one batch
            for (const Case& c : cases) {
                if (!withPrepare && c.prepare >= 0)
                    continue;
                SCOPED_TRACE(testing::Message() << workers << " workers, " << c.expected << (withPrepare ? "" : ", batch"));
                CWorkerPool pool(workers);
                std::atomic<int> finishedAfterFailure{0};
                const std::size_t firstBad = std::min(c.work.empty() ? 1000 : *c.work.begin(),
                                                      c.prepare < 0 ? 1000 : static_cast<std::size_t>(c.prepare));
                CWorkerPool::Loop loop;
                if (withPrepare)
                    loop.prepare = [&](std::size_t i) {
                        if (static_cast<long>(i) == c.prepare)
                            throw std::runtime_error("prepare " + std::to_string(i));
                    };
                loop.work = [&](std::size_t i, int) {
                    if (c.work.count(i))
                        throw std::runtime_error("work " + std::to_string(i));
                };
                loop.finish = [&](std::size_t i) {
                    if (i >= firstBad)
                        ++finishedAfterFailure;
                };
                int thrown = 0;
                try {
                    pool.Run(200, loop);
                } catch (const std::runtime_error& e) {
                    ++thrown;
                    EXPECT_EQ(std::string(e.what()), c.expected);
                }
                EXPECT_EQ(thrown, 1);
                EXPECT_EQ(finishedAfterFailure.load(), 0);
                // The pool is fit for the next loop.
                LoopRecord r(50);
                pool.Run(50, RecordingLoop(r, workers));
                EXPECT_EQ(r.finished.size(), 50u);
            }
        }
    }
    EXPECT_EQ(CWorkerPool::LiveThreads(), 0);
}

TEST(WorkerPool, AStopFromPollEndsTheLoopAfterTheItemsUnderWay)
{
    for (int workers : kWorkerCounts) {
        SCOPED_TRACE(workers);
        CWorkerPool pool(workers);
        std::atomic<int> running{0}, started{0};
        std::atomic<bool> stopped{false};
        int polls = 0;
        CWorkerPool::Loop loop;
        loop.poll = [&] {
            if (++polls == 3) {
                stopped = true;
                throw fw::IdError(0);
            }
        };
        loop.work = [&](std::size_t, int) {
            ++started;
            ++running;
            // On workers an item lasts until the stop (or ten seconds): the
            // loop cannot end before it.  On the caller, polls come between items.
            for (int k = 0; workers > 1 && !stopped.load() && k < 10000; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --running;
        };
        std::size_t finished = 0;
        loop.finish = [&](std::size_t) { ++finished; };
        int startedAtStop = 0;
        try {
            pool.Run(10000000, loop);
            ADD_FAILURE() << "the stop did not end the loop";
        } catch (const fw::IdError& e) {
            EXPECT_EQ(e.Id(), 0);
            startedAtStop = started.load();
        }
        // Nothing runs once Run has returned, and nothing starts afterwards.
        EXPECT_EQ(running.load(), 0);
        EXPECT_EQ(started.load(), startedAtStop);
        EXPECT_EQ(finished, workers > 1 ? 0u : 2u);  // no item's work ended before the stop
        // Cut short: items that start between the stop and the pool seeing it
        // end at once, far from all of them.
        EXPECT_LT(startedAtStop, 1000000);
        EXPECT_TRUE(stopped.load());
    }
    EXPECT_EQ(CWorkerPool::LiveThreads(), 0);
}

TEST(WorkerPool, WorkerCountIsLoweredBySettingAndEnvironment)
{
    const int all = SolverWorkerCount(0);
    EXPECT_GE(all, 1);
    EXPECT_EQ(SolverWorkerCount(1), 1);
    EXPECT_EQ(SolverWorkerCount(all + 5), all);  // a setting never raises it
    ::setenv("VELLUMET_THREADS", "1", 1);
    EXPECT_EQ(SolverWorkerCount(0), 1);
    ::setenv("VELLUMET_THREADS", "many", 1);  // not a number: ignored
    EXPECT_EQ(SolverWorkerCount(0), all);
    ::setenv("VELLUMET_THREADS", "0", 1);
    EXPECT_EQ(SolverWorkerCount(0), all);
    ::unsetenv("VELLUMET_THREADS");
}

// --- the stages ---

namespace {

// A row of `blocks` unit squares [i, i + 1] x [0, 1], each meshed n by n,
// the left wall at 0 V, the right wall at `blocks` V: u = x exactly (first
// order triangles reproduce a linear field).  Block `bad`, when not -1,
// takes the label "Void", whose permittivity is 0.
struct SquareRow {
    SquareRow(int blocks, int n, std::vector<int> bad = {}) : data(0)
    {
        std::vector<int> bottom, top;
        for (int i = 0; i <= blocks; ++i) {
            bottom.push_back(model.AddVertex(static_cast<float>(i), 0));
            top.push_back(model.AddVertex(static_cast<float>(i), 1));
        }
        std::vector<int> below, above, side;
        for (int i = 0; i < blocks; ++i) {
            below.push_back(model.AddEdge(bottom[i], bottom[i + 1], n - 1));
            above.push_back(model.AddEdge(top[i + 1], top[i], n - 1));
        }
        for (int i = 0; i <= blocks; ++i)
            side.push_back(model.AddEdge(bottom[i], top[i], n - 1));
        const int body = model.AddLabel("Body");
        const int empty = bad.empty() ? -1 : model.AddLabel("Void");
        for (int i = 0; i < blocks; ++i) {
            const bool isBad = std::find(bad.begin(), bad.end(), i) != bad.end();
            const int block = model.AddBlock(SideCode(below[i], 0), isBad ? empty : body);
            MeshGrid(model, block, static_cast<float>(i), 0, static_cast<float>(i + 1), 1, n, n);
        }
        model.AddBlock(-1);
        model.edges[static_cast<std::size_t>(side.front())].label = model.AddLabel("Low");
        model.edges[static_cast<std::size_t>(side.back())].label = model.AddLabel("High");
        data.Add(LabelBlock, "Body", {{kTagMaterial, {1, 1}}});
        if (!bad.empty())
            data.Add(LabelBlock, "Void", {{kTagMaterial, {0, 0}}});
        data.Add(LabelEdge, "Low", {{kTagEdgeValue, {0, 0, 0}}});
        data.Add(LabelEdge, "High", {{kTagEdgeValue, {static_cast<float>(blocks), 0, 0}}});
        WriteBytes(dir.File("m.mod"), model.Write());
        input.solve.m_nType = 0;
        input.solve.m_szModelPath = dir.File("m.mod");
        input.solve.m_szPathName = dir.File("p.pbm");
        input.solve.m_tStart = 7;
        input.solve.m_nPrecision = 2;  // high
        input.solve.m_pData = data.DataSnapshot();
        input.checkModelFile = false;  // a hand-made model: only what the stages read
    }
    std::string Results() const { return dir.File("p.res"); }

    TempDir dir;
    TestModel model;
    TestData data;
    CStageInput input;
};

// Both stages of a solving pass with `workers` workers; the results file's
// bytes (empty when a stage failed).
std::vector<std::uint8_t> SolveWith(CStageInput input, int workers, const std::string& results)
{
    input.workers = workers;
    fw::ScriptedProgress progress;
    // A problem with curves or radiation is solved by the nonlinear stage.
    if (input.solve.m_nFlags & FlagNonlinear) {
        CNonlinearSolver stage(input, progress);
        if (stage.Run() != 0)
            return {};
    } else {
        CScalarSolver stage(input, progress);
        if (stage.Run() != 0)
            return {};
    }
    {
        CScalarDerivatives derivatives(input, progress);
        if (derivatives.Run() != 0)
            return {};
    }
    return FileBytes(results);
}

// Presses Cancel at the first poll after the status line showed a text that
// starts with `prefix` (every status text is shown: the clock always says a
// refresh is due).
class CancelAfterText : public fw::Progress {
public:
    explicit CancelAfterText(std::string prefix)
        : Progress([] {
              static std::atomic<std::int64_t> now{0};
              return now += 1000;
          }),
          m_prefix(std::move(prefix))
    {
    }
    bool Pressed() const { return m_pressed; }

protected:
    void OnChanged() override
    {
        if (GetState().lines[StatusLine].rfind(m_prefix, 0) == 0)
            m_armed = true;
    }
    void OnPoll() override
    {
        if (m_armed && !m_pressed) {
            m_pressed = true;
            RequestCancel();
        }
    }

private:
    std::string m_prefix;
    std::atomic<bool> m_armed{false};
    std::atomic<bool> m_pressed{false};
};

}  // namespace

TEST(ParallelSolve, ARowOfBlocksSolvesExactlyAndTheSameWithAnyNumberOfWorkers)
{
    SquareRow row(24, 6);
    std::vector<std::uint8_t> one;
    for (int workers : kWorkerCounts) {
        SCOPED_TRACE(workers);
        fw::ScriptedUi& ui = fw::InstallScriptedUi();
        const std::vector<std::uint8_t> bytes = SolveWith(row.input, workers, row.Results());
        EXPECT_TRUE(ui.Messages().empty());
        ASSERT_FALSE(bytes.empty());
        if (workers == 1) {
            one = bytes;
            continue;
        }
        EXPECT_TRUE(bytes == one) << "the results differ from those of one worker";
    }
    // u = x at every node of the final body (value, then the field -grad u = (-1, 0)).
    fw::ScriptedProgress progress;
    CStageInput input = row.input;
    input.workers = 8;
    CScalarSolver stage(input, progress);
    ASSERT_EQ(stage.Run(), 0);
    const std::vector<CPointF> at = stage.BodyNodePositions();
    const std::vector<double> u = ReadSolutionBody(row.Results());
    ASSERT_EQ(u.size(), at.size());
    for (std::size_t i = 0; i < u.size(); ++i)
        ASSERT_NEAR(u[i], at[i].x, 1e-7) << i;
}

TEST(ParallelSolve, EveryExampleGivesTheSameResultsFileWithAnyNumberOfWorkers)
{
    for (const std::string& name : vmexamples::Names()) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string folder = std::filesystem::path(dir.File("x")).parent_path().string();
        vmexamples::Make(name, folder, 1.0);
        const std::string pbm = dir.File(name + ".pbm");
        fw::ArchiveReader ar = fw::ArchiveReader::FromFile(pbm);
        CProblemSettings settings;
        ReadProblemFile(ar, pbm, settings);
        // The scalar stages run their block loops on the workers; the stress
        // and time-harmonic examples are solved by their own stages.
        if (settings.m_nType == ProblemStress || settings.m_nType == ProblemHarmonic)
            continue;
        CDataDoc data(settings.m_nType);
        data.SetAutoDelete(false);
        ASSERT_TRUE(data.OnOpenDocument(settings.m_szDataPath));
        CStageInput input;
        static_cast<CProblemSettings&>(input.solve) = settings;
        input.solve.m_szPathName = pbm;
        input.solve.m_tStart = 2;
        input.solve.m_pData = data.TakeSnapshot();

        std::vector<std::uint8_t> one;
        for (int workers : kWorkerCounts) {
            SCOPED_TRACE(workers);
            fw::ScriptedUi& ui = fw::InstallScriptedUi();
            const std::vector<std::uint8_t> bytes = SolveWith(input, workers, ResultsPathOf(pbm));
            for (const auto& shown : ui.Messages())
                ADD_FAILURE() << shown.text;
            ASSERT_FALSE(bytes.empty());
            if (workers == 1)
                one = bytes;
            else
                EXPECT_TRUE(bytes == one) << "the results differ from those of one worker";
        }
    }
    EXPECT_EQ(CWorkerPool::LiveThreads(), 0);
}

TEST(ParallelSolve, CancelWhileTheWorkersAreBusyLeavesNoResultsAndNoThread)
{
    // During the block build, and during the iteration.
    const std::string building = fw::FormatIdPrintf(IDS_BUILDING_PROGRESS, 0, '%');
    const std::string iteration = fw::FormatIdPrintf(IDS_ITERATION, 1);
    const std::string phases[] = {building.substr(0, building.find('0')), iteration.substr(0, iteration.find('1'))};
    for (const std::string& phase : phases) {
        for (int workers : {2, 8}) {
            SCOPED_TRACE(testing::Message() << phase << ", " << workers << " workers");
            SquareRow row(40, 5);
            row.input.workers = workers;
            fw::ScriptedUi& ui = fw::InstallScriptedUi();
            ui.PushAnswer(fw::AnswerYes);
            CancelAfterText progress(phase);
            {
                CScalarSolver stage(row.input, progress);
                EXPECT_EQ(stage.Run(), -1);
                EXPECT_TRUE(progress.Pressed());
            }
            EXPECT_EQ(CWorkerPool::LiveThreads(), 0);
            EXPECT_EQ(ui.Texts(), std::vector<std::string>{fw::LoadString(IDS_ABORT_SOLVING)});
            EXPECT_FALSE(FileExists(row.Results()));
        }
    }
}

TEST(ParallelSolve, FailingBlocksAmongManyFailTheStageOnce)
{
    // One bad block, and two (the first in block order is the one reported;
    // both give the same message).
    const std::vector<int> bad[] = {{17}, {5, 29}};
    for (const std::vector<int>& blocks : bad) {
        for (int workers : kWorkerCounts) {
            SCOPED_TRACE(workers);
            SquareRow row(32, 5, blocks);
            row.input.workers = workers;
            fw::ScriptedUi& ui = fw::InstallScriptedUi();
            fw::ScriptedProgress progress;
            {
                CScalarSolver stage(row.input, progress);
                EXPECT_EQ(stage.Run(), -1);
            }
            EXPECT_EQ(ui.Texts(), std::vector<std::string>{fw::LoadString(IDS_SINGULAR_SYSTEM)});
            EXPECT_FALSE(FileExists(row.Results()));
            EXPECT_EQ(CWorkerPool::LiveThreads(), 0);
        }
    }
}
