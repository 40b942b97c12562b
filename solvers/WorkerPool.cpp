#include "solvers/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

#include "platform/core/Profile.h"

namespace {

std::atomic<int> g_liveThreads{0};

// How long the caller sleeps between two polls while the workers are busy.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Items prepared and not finished, per worker: enough to keep every worker
// busy while the caller prepares and while one item holds up the finishing
// (its worker preempted for a time slice of a few milliseconds), few enough
// that a loop holds few blocks' prepared state at a time (a block's mesh
// bytes are a slice of the model's, not a copy).
constexpr std::size_t kWindowPerWorker = 8;

// How often the caller of a batch yields, waiting for the next item to
// finish, before it sleeps until a worker wakes it.
constexpr int kSpinsBeforeSleep = 200;

constexpr std::size_t kNoItem = std::numeric_limits<std::size_t>::max();

}  // namespace

CWorkerPool::CWorkerPool(int workers)
{
    if (workers <= 1)
        return;
    try {
        m_threads.reserve(static_cast<std::size_t>(workers));
        for (int w = 0; w < workers; ++w) {
            m_threads.emplace_back([this, w] { WorkerMain(w); });
            ++g_liveThreads;
        }
    } catch (const std::system_error&) {
        // Fewer threads than asked: work with those there are.
    } catch (const std::bad_alloc&) {
    }
    if (m_threads.size() == 1) {
        // One thread buys nothing over the caller: stop it.
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_workReady.notify_all();
        m_threads.front().join();
        --g_liveThreads;
        m_threads.clear();
        m_quit = false;
    }
    m_nWorkers = std::max<int>(1, static_cast<int>(m_threads.size()));
}

CWorkerPool::~CWorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_queue.clear();
    }
    m_workReady.notify_all();
    for (std::thread& t : m_threads) {
        t.join();
        --g_liveThreads;
    }
}

int CWorkerPool::LiveThreads()
{
    return g_liveThreads.load();
}

void CWorkerPool::WorkerMain(int worker)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [&] { return m_quit || m_batchOpen || !m_queue.empty(); });
        if (m_quit)
            return;
        const Loop* loop = m_loop;
        ++m_nRunning;
        if (m_batchOpen) {
            lock.unlock();
            WorkBatch(*loop, worker);
            lock.lock();
            // Nothing is left to take (or the loop stops): later wake-ups find
            // the batch closed.
            m_batchOpen = false;
            --m_nRunning;
            m_itemDone.notify_all();
            continue;
        }
        const std::size_t item = m_queue.front();
        m_queue.pop_front();
        lock.unlock();

        std::exception_ptr failure;
        try {
            if (loop->work)
                loop->work(item, worker);
        } catch (...) {
            failure = std::current_exception();
        }

        lock.lock();
        --m_nRunning;
        if (failure) {
            RecordFailure(item, failure);
            // Items after a failure never start; those before it have all
            // started already (the queue is in item order).
            m_queue.clear();
        } else {
            m_done[item] = 1;
        }
        m_itemDone.notify_all();
    }
}

void CWorkerPool::RecordFailure(std::size_t item, std::exception_ptr failure)
{
    if (!m_failure || item < m_failedItem) {
        m_failure = failure;
        m_failedItem = item;
    }
}

void CWorkerPool::WorkBatch(const Loop& loop, int worker)
{
    // Items are taken in ascending order, so when item k fails every item
    // before it has been taken and runs to its end: the lowest failing item
    // is the same whatever the timing.
    while (!m_stop.load(std::memory_order_relaxed)) {
        const std::size_t item = m_next.fetch_add(1, std::memory_order_relaxed);
        if (item >= m_batchCount)
            return;
        try {
            if (loop.work)
                loop.work(item, worker);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            RecordFailure(item, std::current_exception());
            m_stop.store(true);
            m_itemDone.notify_all();
            continue;
        }
        // The caller finishes this item once the items before it are done;
        // it is woken only when it sleeps waiting for one.
        m_batchDone[item].store(1);
        if (m_callerWaits.load()) {
            std::lock_guard lock(m_mutex);
            m_itemDone.notify_all();
        }
    }
}

void CWorkerPool::RunOnCaller(std::size_t count, const Loop& loop)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (loop.poll)
            loop.poll();
        if (loop.prepare)
            loop.prepare(i);
        if (loop.work)
            loop.work(i, 0);
        if (loop.finish)
            loop.finish(i);
    }
}

void CWorkerPool::Run(std::size_t count, const Loop& loop)
{
    if (m_threads.empty())
        RunOnCaller(count, loop);
    else if (!loop.prepare)
        RunBatch(count, loop);
    else
        RunWindowed(count, loop);
}

void CWorkerPool::RunBatch(std::size_t count, const Loop& loop)
{
    if (loop.poll)
        loop.poll();  // as one thread would before the first item
    if (count == 0)
        return;
    if (m_nBatchDoneSize < count) {
        m_batchDone = std::make_unique<std::atomic<char>[]>(count);
        m_nBatchDoneSize = count;
    }
    for (std::size_t i = 0; i < count; ++i)
        m_batchDone[i].store(0, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_mutex);
        m_loop = &loop;
        m_failure = nullptr;
        m_failedItem = kNoItem;
        m_batchCount = count;
        m_next.store(0);
        m_stop.store(false);
        m_batchOpen = true;
    }
    m_workReady.notify_all();

    // Finish the items in order as their work ends, while the workers go on
    // with later ones.  Between items that are not done yet the caller yields
    // a little (an item takes microseconds) before it sleeps; it polls every
    // poll interval.  After a worker's failure the items before the failed
    // one still end and are finished, as on one thread.
    std::exception_ptr callerFailure;
    bool finishFailed = false;
    std::size_t finished = 0;
    auto lastPoll = std::chrono::steady_clock::now();
    // Under m_mutex: nothing more will be finished.
    auto ended = [&] { return m_stop.load() && !(m_failure && finished < m_failedItem); };
    try {
        while (finished < count) {
            if (m_batchDone[finished].load()) {
                finishFailed = true;
                if (loop.finish)
                    loop.finish(finished);
                finishFailed = false;
                ++finished;
                continue;
            }
            for (int spin = 0; spin < kSpinsBeforeSleep && !m_batchDone[finished].load(); ++spin)
                std::this_thread::yield();
            if (!m_batchDone[finished].load()) {
                std::unique_lock lock(m_mutex);
                if (ended())
                    break;
                m_callerWaits.store(true);
                m_itemDone.wait_for(lock, kPollInterval, [&] { return m_batchDone[finished].load() || ended(); });
                m_callerWaits.store(false);
            }
            if (loop.poll && std::chrono::steady_clock::now() - lastPoll >= kPollInterval) {
                lastPoll = std::chrono::steady_clock::now();
                loop.poll();
            }
        }
    } catch (...) {
        callerFailure = std::current_exception();
        m_stop.store(true);
    }

    std::unique_lock lock(m_mutex);
    m_itemDone.wait(lock, [&] { return !m_batchOpen && m_nRunning == 0; });
    m_loop = nullptr;
    // A failed finish comes before the work of every item not finished; a
    // stop from poll gives way to a worker's failure.
    std::exception_ptr failure = finishFailed ? callerFailure : m_failure ? m_failure : callerFailure;
    m_failure = nullptr;
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
}

void CWorkerPool::RunWindowed(std::size_t count, const Loop& loop)
{
    {
        std::lock_guard lock(m_mutex);
        m_loop = &loop;
        m_queue.clear();
        m_done.assign(count, 0);
        m_failure = nullptr;
        m_failedItem = kNoItem;
    }
    const std::size_t window = kWindowPerWorker * static_cast<std::size_t>(m_nWorkers);
    std::size_t prepared = 0;  // items prepared and queued
    std::size_t finished = 0;  // items finished
    std::exception_ptr callerFailure;
    std::size_t callerItem = kNoItem;  // the item at whose turn the caller threw

    try {
        while (finished < count) {
            bool ready = false;
            {
                std::unique_lock lock(m_mutex);
                if (m_failure)
                    break;
                ready = finished < prepared && m_done[finished];
                if (!ready && !(prepared < count && prepared - finished < window)) {
                    m_itemDone.wait_for(lock, kPollInterval,
                                        [&] { return m_failure || (finished < prepared && m_done[finished]); });
                    if (m_failure)
                        break;
                    ready = finished < prepared && m_done[finished];
                }
            }
            if (ready) {
                callerItem = finished;
                if (loop.finish)
                    loop.finish(finished);
                ++finished;
            } else if (prepared < count && prepared - finished < window) {
                callerItem = prepared;
                if (loop.poll)
                    loop.poll();
                if (loop.prepare)
                    loop.prepare(prepared);
                {
                    std::lock_guard lock(m_mutex);
                    m_queue.push_back(prepared);
                }
                m_workReady.notify_one();
                ++prepared;
            } else {
                // Waited a poll interval with nothing to do: Cancel?  (On one
                // thread this poll would come before the next item.)
                callerItem = prepared;
                if (loop.poll)
                    loop.poll();
            }
        }
    } catch (...) {
        callerFailure = std::current_exception();
    }

    // Stop: nothing after the failure starts; wait for the items under way.
    // Items prepared before the caller's failure and not yet taken still run:
    // on one thread their work would have come first, and may fail first.
    std::exception_ptr failure;
    {
        std::unique_lock lock(m_mutex);
        std::erase_if(m_queue, [&](std::size_t item) { return !callerFailure || item >= callerItem; });
        m_itemDone.wait(lock, [&] { return m_queue.empty() && m_nRunning == 0; });
        m_loop = nullptr;
        failure = m_failure;
        if (callerFailure && (!failure || callerItem <= m_failedItem))
            failure = callerFailure;
        m_failure = nullptr;
        m_done.clear();
    }
    if (failure)
        std::rethrow_exception(failure);
}

int SolverWorkerCount(int setting)
{
    int n = static_cast<int>(std::thread::hardware_concurrency());
    if (n < 1)
        n = 1;
    if (setting > 0)
        n = std::min(n, setting);
    if (const char* env = std::getenv("VELLUMET_THREADS")) {
        int value = 0;
        if (fw::ParseInt(env, value) && value > 0)
            n = std::min(n, value);
    }
    return n;
}
