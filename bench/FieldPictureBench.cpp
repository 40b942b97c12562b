// FieldPictureBench PROBLEM.pbm [FLAGS [OUT.png]]: opens the results of a
// solved problem as View Results does, sets the picture a new field window
// gets (the family's defaults; the view fits the model into 1600 x 1200
// pixels) with the layers FLAGS (default: scalar colour map, mesh, field
// lines and vectors, 15; stress colour map, deformed shape and boundary,
// vectors, tensors and mesh, 63; harmonic colour map, field lines, vectors
// and mesh, 43), draws it once into a 1600 x 1200 image and prints
//   nodes N triangles T seconds S
// (S: the drawing alone, wall time).  With the user interface built the
// picture is drawn by QPainter, as the field window will draw it, and OUT.png
// receives it; without, the calls are only counted.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
//   cmake --build build-bench --target vellumet vmakeexamples FieldPictureBench
//   build-bench/bin/vmakeexamples work 0.053 && build-bench/bin/vellumet -solve work/coax.pbm
//   build-bench/bin/FieldPictureBench work/coax.pbm 15 coax.png
//
// Exit status 0 when the picture was drawn, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/DrawTarget.h"
#include "bench/DriverFrame.h"
#include "foundation/FloatMapping.h"
#include "postproc/core/FieldPicture.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

class BenchView : public CFieldDrawView {
public:
    BenchView() : map(CFloatMapping::kFitIsotropic, 0.1, 0.5)
    {
        map.SetClientSize(kWidth, kHeight);
        target.surface.SetYUpMapping(0, kHeight - 1);
    }
    fw::DrawSurface& DrawDC() override { return target.surface; }
    const CFloatMapping& ViewMapping() const override { return map; }
    bool PollEsc() override { return false; }

    CFloatMapping map;
    bench::DrawTarget target{kWidth, kHeight};
};

}  // namespace

int main(int argc, char** argv)
{
    const bench::DriverCall call{"FieldPictureBench", "PROBLEM.pbm [FLAGS [OUT.png]]", 1, bench::kAnyCount};
    return bench::RunDriver(argc, argv, call, [&] {
        const auto results = bench::OpenResults(argv[1]);
        if (!results)
            return 1;
        ShowDoc& doc = *results->doc;
        const CResultsFamily& family = results->family;

        BenchView view;
        const CRect2f extent = doc.GetExtent();
        view.map.SetVisibleRect(view.map.ZoomToExtentRect(extent), extent);
        SetDefaultPicture(view.picture, doc);
        SetDefaultRanges(view.picture.settings, doc, doc.Minima().data(), doc.Maxima().data(),
                         static_cast<double>(view.map.Visible().x1) - view.map.Visible().x0);
        const int defaults[] = {15, 63, 43};
        view.picture.plotFlags = argc > 2 ? std::atoi(argv[2]) : defaults[family.GetIndex()];
        if (family.GetIndex() == CResultsFamily::Stress)
            view.picture.quantity = 2;  // von Mises

        long triangles = 0;
        for (int i = 0; i < doc.BlockCount(); ++i)
            if (doc.BlockAt(i)->flags & CResultBlock::Active)
                triangles += (static_cast<long>(doc.BlockAt(i)->meshEdgeCount) * 2 - doc.BlockAt(i)->boundaryCount) / 3;

        const auto start = std::chrono::steady_clock::now();
        doc.DrawPicture(view);
#ifdef VELLUMET_BENCH_WITH_QT
        view.target.surface.Suspend();  // the painter ends: every figure is on the image
#endif
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("nodes %d triangles %ld seconds %.3f\n", doc.MeshNodeCount(), triangles, seconds);
#ifdef VELLUMET_BENCH_WITH_QT
        if (argc > 3 && !view.target.image.save(QString::fromLocal8Bit(argv[3]))) {
            std::fprintf(stderr, "FieldPictureBench: cannot write %s\n", argv[3]);
            return 1;
        }
#endif
        return 0;
    });
}
