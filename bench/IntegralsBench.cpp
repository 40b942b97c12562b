// IntegralsBench PROBLEM.pbm: opens the results of a solved electrostatic
// problem as View Results does and times two integral quantities: the
// stored energy over a square round the whole model (every triangle of
// every block) and the charge on a circle of a quarter of the model's
// width round its centre (the walk through the mesh and the flux at every
// sample).  Prints
//   nodes N energy W seconds T1 charge Q seconds T2
// (SI units; T1, T2 the integrations alone, wall time).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
//   cmake --build build-bench --target vellumet vmakeexamples IntegralsBench
//   bench/integrals_vs_peers.sh build-bench
//
// Exit status 0 when both were integrated, 1 otherwise.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "bench/DriverFrame.h"
#include "postproc/core/Contour.h"
#include "postproc/core/IntegralQuantities.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunDriver(argc, argv, {"IntegralsBench", "PROBLEM.pbm", 1, bench::kAnyCount}, [&] {
        const auto results = bench::OpenResults(argv[1]);
        if (!results)
            return 1;
        ShowDoc& doc = *results->doc;

        const CRect2f e = doc.GetExtent();
        const double w = static_cast<double>(e.x1) - e.x0, h = static_cast<double>(e.y1) - e.y0;
        const float cx = static_cast<float>(e.x0 + w / 2), cy = static_cast<float>(e.y0 + h / 2);
        const CHitResult none{};
        CContour contour;
        contour.SetEdgeCount(doc.EdgeCount());

        // The energy: a square round everything.
        const float m = static_cast<float>(0.1 * std::max(w, h));
        const CPointF box[4] = {{e.x0 - m, e.y0 - m}, {e.x1 + m, e.y0 - m}, {e.x1 + m, e.y1 + m}, {e.x0 - m, e.y1 + m}};
        CContourPart* square = contour.AddPart();
        for (int i = 0; i < 4; ++i)
            square->AddLineOrArc(box[i].x, box[i].y, none, box[(i + 1) % 4].x, box[(i + 1) % 4].y, none, 0.0);
        contour.Recalculate();
        IntegralVector energy(doc);
        auto start = std::chrono::steady_clock::now();
        const IntegralStatus s1 = IntegrateBlocks(doc, 12 | (0x12 << 16), contour, energy);
        const double t1 = Seconds(start);

        // The charge: a circle of a quarter of the width.
        contour.Clear();
        const float r = static_cast<float>(w / 4);
        CContourPart* circle = contour.AddPart();
        circle->AddLineOrArc(cx + r, cy, none, cx - r, cy, none, 3.141592653589793);
        circle->AddLineOrArc(cx - r, cy, none, cx + r, cy, none, 3.141592653589793);
        contour.Recalculate();
        IntegralVector charge(doc);
        start = std::chrono::steady_clock::now();
        const IntegralStatus s2 = IntegrateContour(doc, 5 | (0x1 << 16), contour, charge);
        const double t2 = Seconds(start);

        std::printf("nodes %d energy %.6g seconds %.3f charge %.6g seconds %.3f\n", doc.MeshNodeCount(), energy[0], t1,
                    charge[0], t2);
        return s1 == IntegralStatus::Complete && s2 == IntegralStatus::Complete ? 0 : 1;
    });
}
