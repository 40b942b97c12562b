// HarmonicSolveBench PROBLEM.pbm [global]: solves the round copper wire with a given
// total current made by vmakeexamples (acwire.pbm: radius 5 mm, 100 A at
// 50 Hz, A = 0 at 5 cm) with the time-harmonic stage and prints one line
//   nodes N outer K ratio R exact X relerr E poolMB P
// with the resistance ratio R_ac/R_dc of the solution, Re(Js S)/I (the
// source current density times the conductor's area over the total current:
// the voltage per metre over R_dc I), the ratio of the round wire,
// Re[(k a/2) J0(k a)/J1(k a)] with k = (1 - j)/delta, their relative
// difference, the item pools' memory after the solve, the solver stage's
// wall time, its inner iterations and factor entries.  With `global` the
// stage solves with one factorisation of the whole system instead of the
// substructured iteration.
// bench/harmonic_vs_peers.sh times `vellumet -solve` separately and uses
// this for the error column.
//
// Exit status 0 when the solve succeeded, 1 otherwise.
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "bench/DriverFrame.h"
#include "foundation/ItemPool.h"
#include "solvers/HarmonicSolver.h"

namespace {

std::complex<double> BesselJ(int order, std::complex<double> z)
{
    std::complex<double> term = order == 0 ? std::complex<double>(1) : z / 2.0;
    std::complex<double> sum = term;
    for (int m = 1; m < 200; ++m) {
        term *= -(z * z / 4.0) / (static_cast<double>(m) * (m + order));
        sum += term;
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::DriverCall call{"HarmonicSolveBench", "acwire.pbm [global]", 1, 2, 2};
    const bool global = argc == 3 && std::string(argv[2]) == "global";
    if (argc == 3 && !global)
        return bench::Usage(call);
    return bench::RunStageDriver(argc, argv, call, [&](CStageInput& input, fw::ScriptedProgress& progress) {
        CHarmonicSolver stage(input, progress);
        stage.UseGlobalFactor(global);
        const auto started = std::chrono::steady_clock::now();
        if (stage.Run() != 0)
            return 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double poolBytes = static_cast<double>(CItemPool::CountSlabs().slabs) * CItemPool::kSlabBytes;
        int status = 1;
        for (const CHarmonicBlockProperty& p : stage.BlockProperties()) {
            if (!(p.flags & CHarmonicBlockProperty::EddyConductor))
                continue;
            const double total = std::abs(p.source + p.eddy);
            const double ratio = p.source.real() / total;
            const double mu0 = 4e-7 * 3.14159265358979323846;
            const double delta = std::sqrt(2 / (static_cast<double>(stage.Omega()) * mu0 * p.sigma));
            const double a = std::sqrt(p.area / 3.14159265358979323846);
            const std::complex<double> ka = std::complex<double>(1, -1) / delta * 0.005;
            const double exact = (ka / 2.0 * BesselJ(0, ka) / BesselJ(1, ka)).real();
            std::printf("nodes %zu outer %d ratio %.8g exact %.8g relerr %.3g poolMB %.1f meshedRadius %.6g "
                        "seconds %.3f inner %d factorEntries %zu\n",
                        stage.Values().size(), stage.OuterSteps(), ratio, exact, ratio / exact - 1,
                        poolBytes / 1048576.0, a, seconds, stage.InnerIterations(), stage.FactorEntries());
            status = 0;
        }
        return status;
    });
}
