// import_heat_bench coaxheat.pbm: the heat half of the coaxial resistor made
// by vmakeexamples (coaxflow.pbm solved first): runs the import stage and the
// linear heat solver on it again and prints one line
//   nodes N import S heat S peak T exactpeak X peakerr E maxerr M
// with the seconds of the import stage and of the heat solve, the highest
// nodal temperature, the closed-form peak T0 + sigma V^2/(8 k), their
// difference, and the largest nodal error against
// T(r) = T0 + sigma V^2 u (L - u)/(2 k L^2), u = ln(r/a), L = ln(b/a).
// bench/import_vs_peers.sh times `vellumet -solve` separately and uses this
// for the error columns.
//
// Exit status 0 when both stages succeeded, 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/tools/ExampleModels.h"
#include "bench/DriverFrame.h"
#include "solvers/ScalarImport.h"
#include "solvers/ScalarSolver.h"

int main(int argc, char** argv)
{
    const bench::DriverCall call{"import_heat_bench", "coaxheat.pbm", 1, 1, 2};
    return bench::RunStageDriver(argc, argv, call, [&](CStageInput& input, fw::ScriptedProgress& progress) {
        input.solve.m_tStart = static_cast<std::uint32_t>(std::time(nullptr));
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        {
            CScalarImport import(input, progress);
            if (import.Run() != 0)
                return 1;
        }
        const auto t1 = Clock::now();
        CScalarSolver solver(input, progress);
        if (solver.Run() != 0)
            return 1;
        const auto t2 = Clock::now();
        const std::vector<CPointF> at = solver.BodyNodePositions();
        fw::ArchiveReader body = bench::ReadResultsBody(argv[1]);
        using namespace vmexamples;
        const double l = std::log(kCoaxHeatB / kCoaxHeatA);
        const double scale = kJouleSigma * kJouleVoltage * kJouleVoltage / (2 * kJouleK * l * l);
        double peak = -1e300, worst = 0;
        for (const CPointF& p : at) {
            const double t = body.F64();
            const double u = std::log(std::hypot(static_cast<double>(p.x), static_cast<double>(p.y)) / kCoaxHeatA);
            peak = std::max(peak, t);
            worst = std::max(worst, std::abs(t - (kJouleT0 + scale * u * (l - u))));
        }
        const double exactPeak = kJouleT0 + kJouleSigma * kJouleVoltage * kJouleVoltage / (8 * kJouleK);
        auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
        std::printf("nodes %zu import %.3f heat %.3f peak %.8g exactpeak %.8g peakerr %.3g maxerr %.3g\n", at.size(),
                    seconds(t1 - t0), seconds(t2 - t1), peak, exactPeak, peak - exactPeak, worst);
        return 0;
    });
}
