// CWorkerPool: the worker threads of one solver stage, and the ordered loop
// the stages run on them.
//
// Most of a solve is a loop over independent blocks whose results go back
// into shared interface records.  Run splits each step of such a loop in
// three:
//
//   prepare(i)    on the calling (solving) thread, in ascending order:
//                 what must be sequential before the block's work, such as
//                 reading its mesh from the model file;
//   work(i, w)    on worker w (0 <= w < Workers()), several items at once,
//                 in any order: what touches only the item's own records and
//                 worker w's scratch, and reads shared records nobody writes
//                 during the loop (finish of earlier items runs meanwhile);
//   finish(i)     on the calling thread, in ascending order, once work(i)
//                 has ended: what adds into shared records.
//
// Because every addition into shared records is made by finish in item
// order, a loop gives the same bits whatever the number of workers.  poll()
// runs on the calling thread before every prepare and while it waits for the
// workers, so Cancel and the solving flag are seen while the workers are busy
// (it may throw to stop the loop).
//
// Failures: a throw from any step stops the loop: no further item starts, the
// items under way end, and Run rethrows one failure only - the one the loop
// would have met first had it run on one thread (the lowest item; at one item,
// prepare before work before finish).  A stop thrown by poll is rethrown the
// same way unless a worker failed on an earlier item.
//
// With one worker there is no thread at all: Run calls poll, prepare, work
// and finish of each item in turn on the calling thread.
//
// A loop without prepare (the products of an iteration step) is run as one
// batch: the workers take items in ascending order from a shared counter, and
// the caller finishes each item in order as soon as its work and that of
// every item before it have ended, while the workers go on with later items.  A
// loop with prepare keeps a window of a few items per worker prepared and not
// finished, so a build that reads every block holds few at a time.
//
// The pool's threads start with the pool and are joined by its destructor;
// between loops they sleep.  A pool belongs to one solving thread; Run is not
// reentrant.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CWorkerPool {
public:
    struct Loop {
        std::function<void(std::size_t item)> prepare;            // may be empty
        std::function<void(std::size_t item, int worker)> work;   // may be empty
        std::function<void(std::size_t item)> finish;             // may be empty
        std::function<void()> poll;                                // may be empty
    };

    // `workers` below 1 counts as 1.  When a thread cannot be started the pool
    // works with those it has (none: as one worker).
    explicit CWorkerPool(int workers);
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    int Workers() const { return m_nWorkers; }
    // The ordered loop over items 0 .. count - 1 (see the file comment).
    void Run(std::size_t count, const Loop& loop);

    // Threads of all pools that have not ended yet.
    static int LiveThreads();

private:
    void WorkerMain(int worker);
    // A worker's share of a batch: items from the shared counter until there
    // are none or the loop stops.  Called and returns with m_mutex unlocked.
    void WorkBatch(const Loop& loop, int worker);
    void RecordFailure(std::size_t item, std::exception_ptr failure);  // under m_mutex
    void RunOnCaller(std::size_t count, const Loop& loop);
    void RunBatch(std::size_t count, const Loop& loop);
    void RunWindowed(std::size_t count, const Loop& loop);

    int m_nWorkers = 1;
    std::vector<std::thread> m_threads;

    // Shared with the workers, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_workReady;  // workers wait for items or quit
    std::condition_variable m_itemDone;   // the caller waits for ends
    const Loop* m_loop = nullptr;
    std::deque<std::size_t> m_queue;      // prepared items not yet started
    std::vector<char> m_done;             // by item: work ended without a throw
    std::size_t m_nRunning = 0;
    std::size_t m_failedItem = 0;         // the lowest failed item (valid with m_failure)
    std::exception_ptr m_failure;
    bool m_quit = false;
    // A batch under way: open while items may be left; its counter and size.
    bool m_batchOpen = false;
    std::size_t m_batchCount = 0;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};      // no further item starts
    // By batch item: its work ended without a throw; and whether the caller
    // sleeps waiting for one (then workers wake it).
    std::unique_ptr<std::atomic<char>[]> m_batchDone;
    std::size_t m_nBatchDoneSize = 0;
    std::atomic<bool> m_callerWaits{false};
};

// The number of workers of a solve: the hardware threads, lowered by the
// profile's setting when it is above 0 and by the environment variable
// VELLUMET_THREADS when it holds a whole number above 0.
int SolverWorkerCount(int setting);
