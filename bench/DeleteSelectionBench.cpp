// Edit/Select All then Edit/Delete Selection on grids of N x N square cells
// (2 N (N + 1) edges: about 2k edges at N = 31 up to 50k at N = 158).
//
// BM_DeleteAll runs the command as it is.  BM_DeleteAllOneAtATime removes
// the same edges and vertices in the same order the way the command did
// before: the search for the next marked edge starts over from the first
// record after every deletion, and every removal recomputes the model's
// extents.  The two rows for one N compare the costs.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "model/ModelDoc.h"

namespace {

constexpr double kTol = 1e-3;

void DrawGrid(CModelDoc& doc, int n)
{
    const float e = static_cast<float>(n);
    for (int i = 0; i <= n; ++i) {
        const float c = static_cast<float>(i);
        doc.AddEdge(doc.AddVertex(c, 0, kTol), doc.AddVertex(c, e, kTol), 0.0, kTol);
        doc.AddEdge(doc.AddVertex(0, c, kTol), doc.AddVertex(e, c, kTol), 0.0, kTol);
    }
}

// Each run deletes from a fresh drawing of the grid, everything selected.
void Fresh(CModelDoc& doc, int n)
{
    doc.DeleteContents();
    doc.OnNewDocument();
    DrawGrid(doc, n);
    doc.OnSelectAll();
}

template <class T> T* FirstMarked(const CItemPool& pool, std::uint16_t flag)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(pool); p; p = cur.Next())
        if (static_cast<T*>(p)->nFlags & flag)
            return static_cast<T*>(p);
    return nullptr;
}

// Select All selects every region and edge, so every edge is marked and
// every vertex goes: the old loop, restarting its search each time.  The
// marks are Delete's own, set by hand as the command sets them.
void DeleteOneAtATime(CModelDoc& doc)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next())
        static_cast<CModelEdge*>(p)->nFlags |= EF_DELETEMARK;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next())
        static_cast<CModelVertex*>(p)->nFlags |= VF_DELETEMARK;
    doc.OnUnselectAll();
    while (CModelEdge* e = FirstMarked<CModelEdge>(doc.m_edges, EF_DELETEMARK))
        doc.DeleteEdge(e);
    while (CModelVertex* v = FirstMarked<CModelVertex>(doc.m_vertices, VF_DELETEMARK))
        doc.DeleteIsolatedVertex(v);
}

// Times `deleteAll` on a fresh grid of state.range(0) cells a side, all of
// it selected, once per iteration; the whole grid must be gone after it.
template <class DeleteAll> void TimeDeletion(benchmark::State& state, DeleteAll deleteAll)
{
    const int n = static_cast<int>(state.range(0));
    CModelDoc doc;
    doc.SetAutoDelete(false);
    int edges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fresh(doc, n);
        edges = doc.m_nEdges;
        state.ResumeTiming();
        deleteAll(doc);
    }
    if (doc.m_nEdges != 0 || doc.m_nVertices != 0)
        state.SkipWithError("the grid was not deleted");
    state.counters["edges"] = edges;
}

void BM_DeleteAll(benchmark::State& state)
{
    TimeDeletion(state, [](CModelDoc& doc) { doc.OnDeleteSelection(); });
}

void BM_DeleteAllOneAtATime(benchmark::State& state)
{
    TimeDeletion(state, DeleteOneAtATime);
}

}  // namespace

BENCHMARK(BM_DeleteAll)->Arg(31)->Arg(50)->Arg(71)->Arg(100)->Arg(158)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeleteAllOneAtATime)
    ->Arg(31)
    ->Arg(50)
    ->Arg(71)
    ->Arg(100)
    ->Arg(158)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
