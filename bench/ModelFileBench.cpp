// Writing and reading a model file with about a million mesh nodes: a 15 x 15
// grid of square blocks of side 70, spacing 1 everywhere, each block meshed
// with a structured 70 x 70 grid of triangles (4761 inner nodes, 14840 mesh
// edges per block).  Both must take seconds, not minutes.
//
//   build/bin/ModelFileBench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/model/MeshFixture.h"
#include "model/ModelDoc.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"

namespace {

constexpr int kBlocks = 15;  // per side
constexpr int kSide = 70;    // mesh cells per block side

std::string BenchPath()
{
    return (std::filesystem::temp_directory_path() / "vellumet-model-bench.mod").string();
}

// The model, built once.
CModelDoc& Model()
{
    static CModelDoc* doc = [] {
        auto* d = new CModelDoc;
        d->SetAutoDelete(false);
        d->OnNewDocument();
        const double tol = 1e-3;
        const float end = static_cast<float>(kBlocks * kSide);
        for (int i = 0; i <= kBlocks; ++i) {
            const float at = static_cast<float>(i * kSide);
            d->AddEdge(d->AddVertex(0.0f, at, tol), d->AddVertex(end, at, tol), 0.0, tol);
            d->AddEdge(d->AddVertex(at, 0.0f, tol), d->AddVertex(at, end, tol), 0.0, tol);
        }
        CItemPoolCursor cur;
        for (void* p = cur.First(d->m_vertices); p; p = cur.Next())
            static_cast<CModelVertex*>(p)->fSpacing = 1.0f;
        for (int j = 0; j < kBlocks; ++j)
            for (int i = 0; i < kBlocks; ++i) {
                CModelBlock* b = d->BlockAtPoint(static_cast<float>((i + 0.5) * kSide), static_cast<float>((j + 0.5) * kSide));
                meshfixture::MeshGrid(*d, b, kSide, kSide);
            }
        return d;
    }();
    return *doc;
}

void BM_WriteModelFile(benchmark::State& state)
{
    CModelDoc& doc = Model();
    for (auto _ : state) {
        fw::ArchiveWriter ar;
        doc.Save(ar);
        fw::WriteFileAtomically(BenchPath(), ar.Data());
    }
    state.counters["mesh nodes"] = doc.m_nMeshNodes;
}

void BM_ReadModelFile(benchmark::State& state)
{
    {
        fw::ArchiveWriter ar;
        Model().Save(ar);
        fw::WriteFileAtomically(BenchPath(), ar.Data());
    }
    int nodes = 0;
    for (auto _ : state) {
        CModelDoc doc;
        doc.SetAutoDelete(false);
        fw::ArchiveReader ar = fw::ArchiveReader::FromFile(BenchPath());
        doc.Load(ar);
        nodes = doc.m_nMeshNodes;
    }
    state.counters["mesh nodes"] = nodes;
    std::remove(BenchPath().c_str());
}

}  // namespace

BENCHMARK(BM_WriteModelFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadModelFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
