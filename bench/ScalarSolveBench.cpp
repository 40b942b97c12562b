// ScalarSolveBench PROBLEM.pbm: solves a plane coaxial capacitor problem made
// by vmakeexamples (coax.pbm: radii 1 cm and 4 cm, 100 V across) with the
// linear scalar stage, reads the solution body back and prints one line
//   nodes N iterations K maxerr E rmserr R poolMB P elementMB U
// with the largest and the root-mean-square difference, over the nodes, from
// the analytic potential 100 ln(b/r)/ln(b/a), and the memory of the item
// pools once the solve is done (the slabs held, against the bytes of the
// elements in use in the stage's pools and of its blocks' factors and links).  bench/scalar_vs_peers.sh times
// `vellumet -solve` separately and uses this for the error column.
//
// Exit status 0 when the solve succeeded, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/DriverFrame.h"
#include "solvers/ScalarSolver.h"

int main(int argc, char** argv)
{
    const bench::DriverCall call{"ScalarSolveBench", "coax.pbm", 1, 1, 2};
    return bench::RunStageDriver(argc, argv, call, [&](CStageInput& input, fw::ScriptedProgress& progress) {
        CScalarSolver stage(input, progress);
        if (stage.Run() != 0)
            return 1;

        // Memory while the stage still holds its factors.
        double elementBytes = 0;
        auto add = [&](const CItemPool& pool) {
            elementBytes += static_cast<double>(pool.GetCount()) * static_cast<double>(pool.GetElementSize());
        };
        for (CSolverBlock& block : stage.Blocks()) {
            add(block.couplings);
            elementBytes += static_cast<double>(block.factor.Bytes());
            elementBytes += static_cast<double>((block.interiorLinks.capacity() + block.boundaryLinks.capacity()) *
                                                sizeof(TBlockLink<CRealValues>));
        }
        add(stage.MacroFactors());
        const double poolBytes = static_cast<double>(CItemPool::CountSlabs().slabs) * CItemPool::kSlabBytes;

        const std::vector<CPointF> at = stage.BodyNodePositions();

        fw::ArchiveReader body = bench::ReadResultsBody(argv[1]);
        const double a = 0.01, b = 0.04, volts = 100;
        double worst = 0, sum = 0;
        for (const CPointF& p : at) {
            const double r = std::hypot(static_cast<double>(p.x), static_cast<double>(p.y));
            const double e = body.F64() - volts * std::log(b / r) / std::log(b / a);
            worst = std::max(worst, std::abs(e));
            sum += e * e;
        }
        std::printf("nodes %zu iterations %d maxerr %.6g rmserr %.6g poolMB %.1f elementMB %.1f\n", at.size(),
                    stage.IterationCount(), worst, std::sqrt(sum / static_cast<double>(at.size())), poolBytes / 1048576.0,
                    elementBytes / 1048576.0);
        return 0;
    });
}
