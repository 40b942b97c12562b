// StressImportBench PIPESTRESS.pbm: the heated pipe made by vmakeexamples
// (pipestress.pbm linked to pipeheat.pbm by its temperature: plane strain,
// radii a = 5 cm and b = 10 cm, 400 K at the bore and 300 K outside, steel
// with alpha = 1.2e-5 /K against 300 K, one quarter).  The heat problem must
// have been solved.  Runs the import and the stress solver stages, reads the
// displacement body back and prints one line
//   nodes N boreerr E maxerr M
// with the largest relative error of the radial displacement at the bore and
// over all nodes against the thermoelastic solution of the free thick pipe
// (plane strain, T = Tb + (Ta - Tb) ln(b/r) / ln(b/a)):
//   u = (1 + nu) / (1 - nu) alpha [I(r) / r + ((1 - 2 nu) r^2 + a^2) I(b)
//       / ((b^2 - a^2) r)],   I(r) = integral from a to r of (T - Tref) s ds,
// relative to the largest |u_r|.  bench/stress_import_vs_peers.sh times
// `vellumet -solve` of both problems separately and uses this for the error.
//
// Exit status 0 when both stages succeeded, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/DriverFrame.h"
#include "solvers/StressImport.h"
#include "solvers/StressSolver.h"

int main(int argc, char** argv)
{
    const bench::DriverCall call{"StressImportBench", "pipestress.pbm", 1, 1, 2};
    return bench::RunStageDriver(argc, argv, call, [&](CStageInput& input, fw::ScriptedProgress& progress) {
        {
            CStressImport stage(input, progress);
            if (stage.Run() != 0)
                return 1;
        }
        CStressSolver stage(input, progress);
        if (stage.Run() != 0)
            return 1;
        const std::vector<CPointF> at = stage.BodyNodePositions();
        fw::ArchiveReader body = bench::ReadResultsBody(argv[1]);

        const double a = 0.05, b = 0.1, ta = 400, tb = 300, alpha = 1.2e-5, nu = 0.3;
        const double k = (ta - tb) / std::log(b / a);
        auto integral = [&](double r) {
            auto f = [&](double s) { return s * s / 2 * std::log(b / s) + s * s / 4; };
            return k * (f(r) - f(a));
        };
        auto exact = [&](double r) {
            return (1 + nu) / (1 - nu) * alpha *
                   (integral(r) / r + ((1 - 2 * nu) * r * r + a * a) * integral(b) / ((b * b - a * a) * r));
        };
        double scale = 0;
        for (double r = a; r <= b; r += (b - a) / 200)
            scale = std::max(scale, std::abs(exact(r)));
        double bore = 0, worst = 0;
        for (const CPointF& q : at) {
            const double r = std::hypot(static_cast<double>(q.x), static_cast<double>(q.y));
            const double ux = body.F64(), uy = body.F64();
            const double err = std::abs((ux * q.x + uy * q.y) / r - exact(r)) / scale;
            worst = std::max(worst, err);
            if (r < a * 1.0001)
                bore = std::max(bore, err);
        }
        std::printf("nodes %zu boreerr %.6g maxerr %.6g\n", at.size(), bore, worst);
        return 0;
    });
}
