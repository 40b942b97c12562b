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
// busy while the caller prepares, few enough that a loop that prepares much
// (the block build reads every block's mesh) holds few blocks at a time.
constexpr std::size_t kWindowPerWorker = 3;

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

    std::exception_ptr callerFailure;
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool ended = m_itemDone.wait_for(lock, kPollInterval, [&] { return !m_batchOpen && m_nRunning == 0; });
        if (ended)
            break;
        if (callerFailure || !loop.poll)
            continue;
        lock.unlock();
        try {
            loop.poll();
        } catch (...) {
            callerFailure = std::current_exception();
            m_stop.store(true);
        }
        lock.lock();
    }
    // A batch that stopped may close with items never taken.
    m_batchOpen = false;
    m_loop = nullptr;
    std::exception_ptr failure = m_failure ? m_failure : callerFailure;
    m_failure = nullptr;
    lock.unlock();
    if (failure)
        std::rethrow_exception(failure);
    if (loop.finish)
        for (std::size_t i = 0; i < count; ++i)
            loop.finish(i);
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
