// StressSolveBench PROBLEM.pbm: solves the thick cylinder made by
// vmakeexamples (cylinder.pbm: plane strain, radii 5 cm and 10 cm, 100 MPa at
// the bore, steel, one quarter) with the stress solver stage, reads the
// displacement body back and prints one line
//   nodes N iterations K boreerr E maxerr M
// with the largest relative error of the radial displacement at the bore
// and over all nodes, against Lame's u_r = (1 + nu) p a^2 ((1 - 2 nu) r +
// b^2 / r) / (E (b^2 - a^2)), relative to u_r(a).  bench/stress_vs_peers.sh
// times `vellumet -solve` separately and uses this for the error column.
//
// Exit status 0 when the solve succeeded, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/DriverFrame.h"
#include "solvers/StressSolver.h"

int main(int argc, char** argv)
{
    const bench::DriverCall call{"StressSolveBench", "cylinder.pbm", 1, 1, 2};
    return bench::RunStageDriver(argc, argv, call, [&](CStageInput& input, fw::ScriptedProgress& progress) {
        CStressSolver stage(input, progress);
        if (stage.Run() != 0)
            return 1;
        const std::vector<CPointF> at = stage.BodyNodePositions();

        fw::ArchiveReader body = bench::ReadResultsBody(argv[1]);
        const double a = 0.05, b = 0.1, p = 1e8, e = 2e11, nu = 0.3;
        auto exact = [&](double r) { return (1 + nu) * p * a * a * ((1 - 2 * nu) * r + b * b / r) / (e * (b * b - a * a)); };
        double bore = 0, worst = 0;
        for (const CPointF& q : at) {
            const double r = std::hypot(static_cast<double>(q.x), static_cast<double>(q.y));
            const double ux = body.F64(), uy = body.F64();
            const double err = std::abs((ux * q.x + uy * q.y) / r - exact(r)) / exact(a);
            worst = std::max(worst, err);
            if (r < a * 1.0001)
                bore = std::max(bore, err);
        }
        std::printf("nodes %zu iterations %d boreerr %.6g maxerr %.6g\n", at.size(), stage.IterationCount(), bore, worst);
        return 0;
    });
}
