// Geometry kernel: the cost of inserting one edge into models of a few
// hundred to a few thousand edges (a grid of N x N square cells, as DXF
// imports and dense drawings make), and of building such a model line by
// line.  Each insertion walks the vertex and edge lists a bounded number of
// times, so the per-insertion time grows about linearly with the model; the
// rows for N = 10 .. 50 show how much.
#include <benchmark/benchmark.h>

#include "model/ModelDoc.h"

namespace {

constexpr double kTol = 1e-3;

void DrawGrid(CModelDoc& doc, int n)
{
    for (int i = 0; i <= n; ++i) {
        const float c = static_cast<float>(i);
        const float e = static_cast<float>(n);
        doc.AddEdge(doc.AddVertex(c, 0, kTol), doc.AddVertex(c, e, kTol), 0.0, kTol);
        doc.AddEdge(doc.AddVertex(0, c, kTol), doc.AddVertex(e, c, kTol), 0.0, kTol);
    }
}

struct GridModel {
    explicit GridModel(int n)
    {
        doc.SetAutoDelete(false);
        doc.OnNewDocument();
        DrawGrid(doc, n);
    }
    CModelDoc doc;
};

// A diagonal across one cell in the middle of the grid (splits a region),
// then deleted again so every iteration sees the same model.
void BM_InsertDiagonal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    GridModel m(n);
    const float c = static_cast<float>(n / 2);
    CModelVertex* a = m.doc.VertexAtPoint(c, c, kTol);
    CModelVertex* b = m.doc.VertexAtPoint(c + 1, c + 1, kTol);
    for (auto _ : state) {
        m.doc.AddEdge(a, b, 0.0, kTol);
        state.PauseTiming();
        m.doc.DeleteEdge(m.doc.EdgeAtPoint(c + 0.5f, c + 0.5f, kTol));
        state.ResumeTiming();
    }
    state.counters["edges"] = m.doc.m_nEdges;
}

// An arc across one cell, crossing two of its sides (two new vertices, five
// new edges), then removed again.
void BM_InsertCrossingArc(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    GridModel m(n);
    const float c = static_cast<float>(n / 2);
    for (auto _ : state) {
        CModelVertex* a = m.doc.AddVertex(c + 0.25f, c - 0.25f, kTol);
        CModelVertex* b = m.doc.AddVertex(c + 0.75f, c + 0.25f, kTol);
        m.doc.AddEdge(a, b, 1.0, kTol);
        state.PauseTiming();
        // Remove what the arc added: every edge not on the grid lines, then
        // glue the grid edges back at the crossing vertices.
        for (int guard = 0; guard < 16; ++guard) {
            CModelEdge* victim = nullptr;
            CItemPoolCursor cur;
            for (void* p = cur.First(m.doc.m_edges); p; p = cur.Next())
                if (static_cast<CModelEdge*>(p)->fRadius != 0.0f)
                    victim = static_cast<CModelEdge*>(p);
            if (!victim)
                break;
            m.doc.DeleteEdge(victim);
        }
        CItemPoolCursor cur;
        for (void* p = cur.First(m.doc.m_vertices); p; p = cur.Next()) {
            auto* v = static_cast<CModelVertex*>(p);
            const bool offGrid = v->x != static_cast<float>(static_cast<int>(v->x)) ||
                                 v->y != static_cast<float>(static_cast<int>(v->y));
            if (offGrid) {
                v->nFlags |= VF_AUX;
                m.doc.RemoveAuxVertex(v);
            }
        }
        state.ResumeTiming();
    }
    state.counters["edges"] = m.doc.m_nEdges;
}

// Building the whole grid: 2 (N + 1) lines, each crossing N + 1 others.
void BM_BuildGrid(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        GridModel m(n);
        benchmark::DoNotOptimize(m.doc.m_nEdges);
    }
    state.counters["edges"] = 2.0 * n * (n + 1);
}

}  // namespace

BENCHMARK(BM_InsertDiagonal)->Arg(10)->Arg(20)->Arg(35)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertCrossingArc)->Arg(10)->Arg(20)->Arg(35)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGrid)->Arg(10)->Arg(20)->Arg(35)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
