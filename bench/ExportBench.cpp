// ExportBench PROBLEM.pbm [N [GRID.txt]]: opens the results of a solved
// problem as View Results does and writes the field export's grid file of
// N x N nodes (default 1000) over the model's extent: a text file with the
// potential (quantity 0) beside x and y, the default number format, nodes
// without field written as zeros.  Prints
//   nodes M grid G seconds T
// (M: mesh nodes; G: grid nodes; T: WriteExportFile alone, wall time: the
// location of every node, from its neighbour's element, the evaluation and
// the writing).  The file goes to GRID.txt when given, else beside the
// problem as PROBLEM-grid.txt.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
//   cmake --build build-bench --target vellumet vmakeexamples ExportBench
//   bench/export_vs_peers.sh build-bench
//
// Exit status 0 when the file was written, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/DriverFrame.h"
#include "postproc/core/FieldExport.h"

int main(int argc, char** argv)
{
    return bench::RunDriver(argc, argv, {"ExportBench", "PROBLEM.pbm [N [GRID.txt]]", 1, bench::kAnyCount}, [&] {
        const int n = argc > 2 ? std::max(2, std::atoi(argv[2])) : 1000;
        const std::string pbm = argv[1];
        const auto results = bench::OpenResults(pbm);
        if (!results)
            return 1;
        ShowDoc& doc = *results->doc;

        CExportSettings s;
        const CRect2f e = doc.GetExtent();
        SetUpExportSettings(s, e, results->family, results->settings.m_nType, pbm);
        s.m_dStepX = (static_cast<double>(e.x1) - e.x0) / (n - 1);
        s.m_dStepY = (static_cast<double>(e.y1) - e.y0) / (n - 1);
        s.m_nMask = 0x1;
        s.m_strPath = argc > 3 ? argv[3] : ReplaceExtension(pbm, "-grid.txt");
        const CExportGrid grid = ExportGridSize(s.m_fArea, s.m_dStepX, s.m_dStepY);

        const auto start = std::chrono::steady_clock::now();
        WriteExportFile(s, MakeExportSource(doc, 1));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("nodes %d grid %lld seconds %.3f\n", doc.MeshNodeCount(), grid.Nodes(), seconds);
        return 0;
    });
}
