// SelectedBlockDrawBench: the cost of drawing a selected block that meshing
// split into many parts, against the same picture with nothing selected.
// Drawn with QPainter into a 1600 x 1000 image as the model window draws
// into its backing image (see ModelDrawBench).
//
//   SelectedBlockDrawBench                         # examples/coax.mod at 0.0001
//   VELLUMET_RING_MODEL=ring.mod SelectedBlockDrawBench
//
// The model: a model file (VELLUMET_RING_MODEL, default examples/coax.mod
// from the working folder) whose vertices all get the mesh spacing
// VELLUMET_RING_SPACING (default 0.0001) and are meshed here, the file's
// meshes removed first (a spacing of 0 keeps the file's meshes instead).  The region of most parts is the one selected.  The view
// shows the mesh, zoomed in by VELLUMET_RING_CLICKS Zoom In clicks (default
// two) on the middle of the model's extent.
//
// Figures, each with the selection off (s = 0) and on (s = 1):
//   BM_Picture/s/z    the whole window: DrawModel with the window as clip,
//                     zoomed in (z = 1) or the whole model shown (z = 0);
//   BM_ArrowStep/s    one scroll-arrow step to the right: the strip of one
//                     line step (10 pixels) at the window's right edge that
//                     the scroll uncovers, drawn with that strip as clip;
//   BM_SelectionOnOff the selection toggled on and off in a drawn window
//                     (DrawBlock mode 1 and outline, then mode 2), as a
//                     click on the block and a click beside it do;
//   BM_MoveMarks      the erase and redraw of the marks round a move
//                     (EraseMarkedInView, DrawMarkedInView) with the block
//                     selected and nothing moved, the whole model shown.
// Results and the figures before the change: selected_block.results.txt.

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ModelBenchView.h"
#include "foundation/DrawStyles.h"
#include "model/EdgeGeometry.h"
#include "model/MeshBuilder.h"
#include "model/ModelDoc.h"
#include "model/ModelDrawing.h"
#include "platform/core/ConsoleUi.h"

namespace {

using bench::ModelBenchView;
constexpr int kWidth = ModelBenchView::kWidth;
constexpr int kHeight = ModelBenchView::kHeight;
constexpr int kViewFlags = MVF_MESH;  // what the window shows

struct Model {
    CModelDoc doc;
    CModelBlock* ring = nullptr;  // the region of most parts
    int parts = 0;
    CRect2f fit;                  // the whole model
    CRect2f shown;                // after the Zoom In clicks
};

int ChainLength(const CModelBlock* b)
{
    int n = 0;
    for (; b; b = b->pNext)
        ++n;
    return n;
}

Model& TheModel()
{
    static std::unique_ptr<Model> model = [] {
        std::setlocale(LC_ALL, "C");
        fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
        auto m = std::make_unique<Model>();
        m->doc.SetAutoDelete(false);
        const char* env = std::getenv("VELLUMET_RING_MODEL");
        const std::string path = env && *env ? env : "examples/coax.mod";
        if (!m->doc.OnOpenDocument(path)) {
            std::fprintf(stderr, "SelectedBlockDrawBench: cannot read %s\n", path.c_str());
            std::exit(1);
        }
        // A spacing of 0 takes the file's meshes as they are.
        const char* h = std::getenv("VELLUMET_RING_SPACING");
        const float spacing = h && *h ? std::strtof(h, nullptr) : 0.0001f;
        CItemPoolCursor cur;
        if (spacing > 0.0f) {
            std::vector<CModelBlock*> regions;
            for (void* p = cur.First(m->doc.m_blocks); p; p = cur.Next()) {
                auto* b = static_cast<CModelBlock*>(p);
                if (!b->pOwner && b != m->doc.m_pOuterBlock)
                    regions.push_back(b);
            }
            for (CModelBlock* b : regions)
                m->doc.RemoveMesh(b);
            for (void* p = cur.First(m->doc.m_vertices); p; p = cur.Next()) {
                auto* v = static_cast<CModelVertex*>(p);
                v->fSpacing = spacing;
                v->nFlags |= VF_USERSPACING;
            }
            m->doc.m_bSpacingDirty = true;
            if (BuildMesh(m->doc, nullptr, false) != 0) {
                std::fprintf(stderr, "SelectedBlockDrawBench: meshing failed\n");
                std::exit(1);
            }
        }
        for (void* p = cur.First(m->doc.m_blocks); p; p = cur.Next()) {
            auto* b = static_cast<CModelBlock*>(p);
            if (b->pOwner || b == m->doc.m_pOuterBlock || !b->pStart)
                continue;
            const int n = ChainLength(b);
            if (n > m->parts) {
                m->parts = n;
                m->ring = b;
            }
        }
        if (!m->ring) {
            std::fprintf(stderr, "SelectedBlockDrawBench: no region\n");
            std::exit(1);
        }
        // Fit, then the Zoom In clicks on the middle of the window.
        ModelBenchView view(kViewFlags);
        const CRect2f extent = m->doc.GetExtent();
        view.Show(view.map.ZoomToExtentRect(extent), extent);
        m->fit = view.map.Visible();
        const char* c = std::getenv("VELLUMET_RING_CLICKS");
        const int clicks = c && *c ? std::atoi(c) : 2;
        for (int i = 0; i < clicks; ++i) {
            const fw::Rect centre{kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2};
            if (auto r = view.map.ZoomRect(CFloatMapping::kZoomIn, centre, extent))
                view.Show(*r, extent);
        }
        m->shown = view.map.Visible();
        return m;
    }();
    return *model;
}

void Select(Model& m, bool on)
{
    if (on && !(m.ring->nFlags & BF_SELECTED)) {
        m.ring->nFlags |= BF_SELECTED;
        ++m.doc.m_nSelBlocks;
    } else if (!on && (m.ring->nFlags & BF_SELECTED)) {
        m.ring->nFlags &= ~BF_SELECTED;
        --m.doc.m_nSelBlocks;
    }
}

void Counters(benchmark::State& state, const Model& m)
{
    state.counters["parts"] = m.parts;
    state.counters["meshNodes"] = m.doc.m_nMeshNodes;
}

void BM_Picture(benchmark::State& state)
{
    Model& m = TheModel();
    ModelBenchView view(kViewFlags);
    view.Show(state.range(1) ? m.shown : m.fit, m.doc.GetExtent());
    Select(m, state.range(0) != 0);
    for (auto _ : state)
        view.Paint(m.doc, fw::Rect{0, 0, kWidth, kHeight});
    Select(m, false);
    Counters(state, m);
}

void BM_ArrowStep(benchmark::State& state)
{
    Model& m = TheModel();
    ModelBenchView view(kViewFlags);
    view.Show(m.shown, m.doc.GetExtent());
    Select(m, state.range(0) != 0);
    constexpr int kLineStep = 10;  // pixels of one arrow click
    for (auto _ : state)
        view.Paint(m.doc, fw::Rect{kWidth - kLineStep, 0, kWidth, kHeight});
    Select(m, false);
    Counters(state, m);
}

void BM_SelectionOnOff(benchmark::State& state)
{
    Model& m = TheModel();
    ModelBenchView view(kViewFlags);
    view.Show(m.shown, m.doc.GetExtent());
    Select(m, true);
    for (auto _ : state) {
        DrawBlock(m.ring, view, true, 1);
        DrawBlockOutline(m.ring, view, true);
        DrawBlock(m.ring, view, true, 2);
    }
    Select(m, false);
    Counters(state, m);
}

void BM_MoveMarks(benchmark::State& state)
{
    Model& m = TheModel();
    ModelBenchView view(kViewFlags);
    // The whole model shown: a selection reaching beyond the window would
    // widen the view instead of being drawn.
    view.Show(m.fit, m.doc.GetExtent());
    Select(m, true);
    for (auto _ : state) {
        EraseMarkedInView(m.doc, view);
        DrawMarkedInView(m.doc, view);
    }
    Select(m, false);
    Counters(state, m);
}

}  // namespace

BENCHMARK(BM_Picture)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ArrowStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectionOnOff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MoveMarks)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
