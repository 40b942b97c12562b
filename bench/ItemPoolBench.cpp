// Element pool: Alloc/Free and the ordinal lookups IndexOf/GetAt over pools of
// up to a million elements.  Each must cost the same per call whatever the
// pool's size (file readers and writers call IndexOf/GetAt once per
// reference), so the per-item times of the 1k and 1M rows should match.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "foundation/ItemPool.h"

namespace {

constexpr std::size_t kElementSize = 24;   // a typical mesh record

void Fill(CItemPool& pool, std::vector<void*>& out, int n)
{
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.push_back(pool.Alloc());
}

// Allocate n elements into a fresh pool, then free them all.
void BM_AllocFree(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<void*> items;
    items.reserve(n);
    for (auto _ : state) {
        CItemPool pool(kElementSize);
        items.clear();
        for (int i = 0; i < n; ++i)
            items.push_back(pool.Alloc());
        for (void* p : items)
            pool.Free(p);
        benchmark::DoNotOptimize(pool.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * n * 2);
}

// Free and re-allocate random elements of a full pool (LIFO reuse).
void BM_FreeAllocChurn(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CItemPool pool(kElementSize);
    std::vector<void*> items;
    Fill(pool, items, n);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pick(0, n - 1);
    for (auto _ : state) {
        const int i = pick(rng);
        pool.Free(items[i]);
        items[i] = pool.Alloc();
        benchmark::DoNotOptimize(items[i]);
    }
    state.SetItemsProcessed(state.iterations());
}

// IndexOf of random elements of a pool of n.
void BM_IndexOf(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CItemPool pool(kElementSize);
    std::vector<void*> items;
    Fill(pool, items, n);
    std::mt19937 rng(2);
    std::vector<void*> order(4096);
    for (void*& p : order)
        p = items[std::uniform_int_distribution<int>(0, n - 1)(rng)];
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool.IndexOf(order[k++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}

// GetAt of random ordinals of a pool of n.
void BM_GetAt(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CItemPool pool(kElementSize);
    std::vector<void*> items;
    Fill(pool, items, n);
    std::mt19937 rng(3);
    std::vector<int> order(4096);
    for (int& o : order)
        o = std::uniform_int_distribution<int>(0, n - 1)(rng);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pool.GetAt(order[k++ & 4095]));
    }
    state.SetItemsProcessed(state.iterations());
}

// A file writer's pattern: walk the pool and write the ordinal of each element.
void BM_WalkWithOrdinals(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CItemPool pool(kElementSize);
    std::vector<void*> items;
    Fill(pool, items, n);
    for (auto _ : state) {
        std::int64_t sum = 0;
        CItemPoolCursor cur;
        for (void* p = cur.First(pool); p; p = cur.Next())
            sum += pool.IndexOf(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_AllocFree)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeAllocChurn)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_IndexOf)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_GetAt)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_WalkWithOrdinals)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
