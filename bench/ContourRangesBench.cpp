// ContourRangesBench PROBLEM.pbm [SEGMENTS]: opens the results of a solved
// problem as View Results does, lays a one-part contour of SEGMENTS
// (default 1000) straight lines zigzagging across the model's extent (from
// left to right, up and down between a tenth and nine tenths of its
// height), and computes the ranges of every contour slot along it once
// (ShowDoc::ComputeQuantityRanges: the walk through the mesh and the
// quantities at every sample).  Prints
//   nodes N segments S samples M seconds T
// (T: the ranges alone, wall time; M: the step ends the walk sampled) and
// writes the sample points, one "x y" per line, to SAMPLES.txt beside the
// problem when asked with a third argument, for the peers to evaluate at.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
//   cmake --build build-bench --target vellumet vmakeexamples ContourRangesBench
//   bench/contour_vs_peers.sh build-bench
//
// Exit status 0 when the ranges were computed, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/DriverFrame.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ContourWalker.h"

int main(int argc, char** argv)
{
    const bench::DriverCall call{"ContourRangesBench", "PROBLEM.pbm [SEGMENTS [SAMPLES.txt]]", 1, bench::kAnyCount};
    return bench::RunDriver(argc, argv, call, [&] {
        const int segments = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
        const auto results = bench::OpenResults(argv[1]);
        if (!results)
            return 1;
        ShowDoc& doc = *results->doc;

        const CRect2f e = doc.GetExtent();
        CContour contour;
        CContourPart* part = contour.AddPart();
        const CHitResult none{};
        const double w = static_cast<double>(e.x1) - e.x0, h = static_cast<double>(e.y1) - e.y0;
        CPointF from(e.x0, static_cast<float>(e.y0 + 0.1 * h));
        for (int i = 1; i <= segments; ++i) {
            const CPointF to(static_cast<float>(e.x0 + w * i / segments),
                             static_cast<float>(e.y0 + (i % 2 ? 0.9 : 0.1) * h));
            part->AddLineOrArc(from.x, from.y, none, to.x, to.y, none, 0.0);
            from = to;
        }
        contour.Recalculate();
        std::vector<float> ranges(2 * static_cast<std::size_t>(results->family.ContourSlotCount()));

        const auto start = std::chrono::steady_clock::now();
        doc.ComputeQuantityRanges(contour, ranges.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // The sample points, counted (and written) outside the timing.
        long samples = 0;
        std::FILE* out = argc > 3 ? std::fopen(argv[3], "w") : nullptr;
        for (const CContourSegment* s = part->m_pFirst; s; s = s->m_pNext) {
            CContourWalker walker;
            walker.Init(doc, *s, 3);
            while (walker.NextElement())
                while (walker.NextStep()) {
                    samples += 2;
                    if (out)
                        for (const CWalkLocation* l : {&walker.StepStart(), &walker.StepEnd()})
                            std::fprintf(out, "%.9g %.9g\n", l->point.x / doc.UnitsPerMetre(),
                                         l->point.y / doc.UnitsPerMetre());
                }
        }
        if (out)
            std::fclose(out);
        std::printf("nodes %d segments %d samples %ld seconds %.3f\n", doc.MeshNodeCount(), segments, samples, seconds);
        return 0;
    });
}
