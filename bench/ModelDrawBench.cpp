// ModelDrawBench: repaint figures of the model drawing on a large meshed
// model, drawn with QPainter into a 1600 x 1000 image as the model window
// draws into its backing image.
//
//   VELLUMET_DRAW_MODEL=plate-0.02.mod ModelDrawBench
//
// The model is a meshed model file (for example a plate of MeshBenchModels
// meshed by vmesh); without one, a smaller plate is drawn and meshed here.
// Figures: the full repaint at fit and at ten times zoom (the meshes, edges,
// vertices and spacing circles), and the redraw of one selected block (XOR
// fill and outline), which should cost the same whatever the model's size.
//
// Figures (Release, a meshed 20 x 10 plate of 2.76 M triangles, 1600 x 1000,
// BM_FullRepaint/1: one full repaint at fit).  The machine was shared with
// other builds (load about 30 on 8 cores), so the figures are the CPU time
// of three runs of three repaints and callgrind's instruction count inside
// DrawModel, not wall time:
//   before: thin lines through QPainter::drawPoints, with a vector and a
//           point list per line       1.59 - 1.64 s CPU   12.0 G instructions
//   after:  thin lines written into the view image's pixels, integer
//           mapping at one unit per pixel, lines inside the image not
//           clipped, floor by truncation
//                                     0.35 - 0.38 s CPU    3.2 G instructions
// Scaled to the 1.25 M triangles of the plate meshed at 0.02 that is about
// 0.16 s per full repaint, from 0.7 s.

#include <benchmark/benchmark.h>

#include <clocale>
#include <iostream>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ModelBenchView.h"
#include "foundation/DrawStyles.h"
#include "model/MeshBuilder.h"
#include "model/ModelDoc.h"
#include "model/ModelDrawing.h"
#include "model/EdgeGeometry.h"
#include "platform/core/Archive.h"
#include "platform/core/ConsoleUi.h"

namespace {

using bench::ModelBenchView;
constexpr int kWidth = ModelBenchView::kWidth;
constexpr int kHeight = ModelBenchView::kHeight;
constexpr int kViewFlags = 15;  // what the window shows

struct Model {
    CModelDoc doc;
    CModelBlock* small = nullptr;  // a small region to select
    long triangles = 0;
};

Model& TheModel()
{
    static std::unique_ptr<Model> model = [] {
        std::setlocale(LC_ALL, "C");
        fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
        auto m = std::make_unique<Model>();
        m->doc.SetAutoDelete(false);
        const char* path = std::getenv("VELLUMET_DRAW_MODEL");
        if (path && *path) {
            if (!m->doc.OnOpenDocument(path)) {
                std::fprintf(stderr, "ModelDrawBench: cannot read %s\n", path);
                std::exit(1);
            }
        } else {
            // A 20 x 10 plate with a row of square holes, meshed here.
            m->doc.OnNewDocument();
            auto V = [&](float x, float y) { return m->doc.AddVertex(x, y, 1e-6); };
            auto poly = [&](std::initializer_list<std::pair<float, float>> pts) {
                std::vector<std::pair<float, float>> p(pts);
                for (std::size_t i = 0; i < p.size(); ++i) {
                    const auto& a = p[i];
                    const auto& b = p[(i + 1) % p.size()];
                    m->doc.AddEdge(V(a.first, a.second), V(b.first, b.second), 0.0, 1e-6);
                }
            };
            poly({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
            for (int i = 0; i < 5; ++i) {
                const float x = 2.0f + 4.0f * i;
                poly({{x, 4.5f}, {x + 1, 4.5f}, {x + 1, 5.5f}, {x, 5.5f}});
            }
            CItemPoolCursor cur;
            for (void* p = cur.First(m->doc.m_vertices); p; p = cur.Next()) {
                auto* v = static_cast<CModelVertex*>(p);
                v->fSpacing = 0.05f;
                v->nFlags |= VF_USERSPACING;
            }
            m->doc.m_bSpacingDirty = true;
            if (BuildMesh(m->doc, nullptr, false) != 0) {
                std::fprintf(stderr, "ModelDrawBench: meshing failed\n");
                std::exit(1);
            }
        }
        // The smallest region (by its rectangle) is the one selected.
        double smallest = 1e300;
        CItemPoolCursor cur;
        for (void* p = cur.First(m->doc.m_blocks); p; p = cur.Next()) {
            auto* b = static_cast<CModelBlock*>(p);
            if (b->nFlags & BF_MESHED)
                m->triangles += b->nMeshEdges ? (b->nMeshEdges * 2L) / 3 : 0;
            if (b->pOwner || b == m->doc.m_pOuterBlock || !b->pStart)
                continue;
            const CRect2f r = GetContourRect(b, true, false);
            const double area = double(r.Width()) * r.Height();
            if (area < smallest) {
                smallest = area;
                m->small = b;
            }
        }
        return m;
    }();
    return *model;
}

CRect2f Zoomed(const CRect2f& e, double factor)
{
    const double cx = (double(e.x0) + e.x1) / 2, cy = (double(e.y0) + e.y1) / 2;
    const double hw = (double(e.x1) - e.x0) / (2 * factor), hh = (double(e.y1) - e.y0) / (2 * factor);
    return CRect2f(static_cast<float>(cx - hw), static_cast<float>(cy - hh), static_cast<float>(cx + hw),
                   static_cast<float>(cy + hh));
}

void BM_FullRepaint(benchmark::State& state)
{
    Model& m = TheModel();
    ModelBenchView view(kViewFlags);
    const CRect2f extent = m.doc.GetExtent();
    view.Show(Zoomed(extent, static_cast<double>(state.range(0))), extent);
    for (auto _ : state)
        DrawModel(m.doc, view);
    state.counters["triangles"] = static_cast<double>(m.triangles);
}

void BM_SelectedBlockRedraw(benchmark::State& state)
{
    Model& m = TheModel();
    ModelBenchView view(kViewFlags);
    const CRect2f extent = m.doc.GetExtent();
    view.Show(Zoomed(extent, 1.0), extent);
    CModelBlock* b = m.small;
    if (!b) {
        state.SkipWithError("no region to select");
        return;
    }
    b->nFlags |= BF_SELECTED;
    // Selected, then erased again: two XOR-free passes per iteration would
    // hide the fill, so each iteration draws it (XOR) and erases it.
    for (auto _ : state) {
        DrawBlock(b, view, true, 1);
        DrawBlockOutline(b, view, true);
        DrawBlock(b, view, true, 2);
    }
    b->nFlags &= ~BF_SELECTED;
    state.counters["triangles"] = static_cast<double>(m.triangles);
}

}  // namespace

BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectedBlockRedraw)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
