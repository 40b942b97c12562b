// NonlinearSolveBench PROBLEM.pbm: solves the wire-in-a-sleeve problem made by
// `vmakeexamples DIR FACTOR sleevecubic` (wire of radius 5 mm carrying 2000 A,
// iron sleeve 1 cm to 2 cm with H = h1 B + h3 B^3, A = 0 at 5 cm) with the
// nonlinear scalar stage and the derivative stage, and prints one line
//   nodes N passes P inner K dAerr E brms R bmax M
// with the Newton passes, the inner iterations of all passes, the relative
// error of A(r1) - A(r2) against the integral of the exact B, and the root
// mean square and largest relative error of the azimuthal flux density of the
// final body at the blocks' interior nodes inside the sleeve (B solves h1 B + h3 B^3 =
// I / (2 pi r) there).  bench/nonlinear_vs_peers.sh times `vellumet -solve`
// separately and uses this for the passes and error columns.
//
// Exit status 0 when the solve succeeded, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/tools/ExampleModels.h"
#include "bench/DriverFrame.h"
#include "shell/ProblemFiles.h"
#include "solvers/NonlinearSolver.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarDerivatives.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double ExactB(double r, const vmexamples::SleeveGeometry& g)
{
    const double h1 = vmexamples::kSleeveH1, h3 = vmexamples::kSleeveH3;
    const double h = g.current / (2 * kPi * r);
    double b = std::cbrt(h / h3);
    for (int i = 0; i < 60; ++i)
        b -= (h1 * b + h3 * b * b * b - h) / (h1 + 3 * h3 * b * b);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    const bench::DriverCall call{"NonlinearSolveBench", "sleevecubic.pbm", 1, 1, 2};
    return bench::RunStageDriver(argc, argv, call, [&](CStageInput& input, fw::ScriptedProgress& progress) {
        const vmexamples::SleeveGeometry g;
        CNonlinearSolver stage(input, progress);
        if (stage.Run() != 0)
            return 1;
        const std::vector<CPointF> at = stage.BodyNodePositions();
        CScalarDerivatives derivatives(input, progress);
        if (derivatives.Run() != 0)
            return 1;

        // A(r1) - A(r2) from the solution the stage holds at the vertices
        // and edge nodes on the two circles.
        auto meanOn = [&](double r) {
            double sum = 0;
            int count = 0;
            auto take = [&](const CSolverNode& node) {
                if (std::abs(std::hypot(static_cast<double>(node.x), node.y) - r) < 1e-5 * r) {
                    sum += node.u;
                    ++count;
                }
            };
            for (const CSolverVertex& v : stage.Vertices())
                if (v.vflags & CSolverVertex::Active)
                    take(v);
            for (const CSolverEdge& edge : stage.Edges())
                if (edge.flags & CSolverEdge::Active)
                    for (std::int32_t k = 0; k < edge.innerCount; ++k)
                        take(edge.nodes[k]);
            return count ? sum / count : 0.0;
        };
        // The flux density of the blocks' interior nodes: the final body ends
        // with them, a float value and one float pair each.
        std::size_t interior = 0;
        for (const CSolverBlock& block : stage.Blocks())
            if (block.flags & CSolverBlock::Active)
                interior += static_cast<std::size_t>(block.interiorCount);
        fw::ArchiveReader body = fw::ArchiveReader::FromFile(ResultsPathOf(argv[1]));
        if (body.Size() < kResultsBodyStart + 12 * interior)
            return 1;
        body.Skip(body.Size() - 12 * interior);
        const std::vector<CPointF> inside(at.end() - static_cast<std::ptrdiff_t>(interior), at.end());
        double exactDifference = 0;
        const int panels = 4000;
        for (int k = 0; k <= panels; ++k)
            exactDifference += (k == 0 || k == panels ? 1 : (k % 2 ? 4 : 2)) * ExactB(g.r1 + (g.r2 - g.r1) * k / panels, g);
        exactDifference *= (g.r2 - g.r1) / panels / 3;
        const double dAerr = std::abs(meanOn(g.r1) - meanOn(g.r2) - exactDifference) / exactDifference;

        double worst = 0, sum = 0;
        int count = 0;
        for (const CPointF& p : inside) {
            body.F32();
            const double bx = body.F32(), by = body.F32();
            const double r = std::hypot(static_cast<double>(p.x), p.y);
            if (r <= g.r1 || r >= g.r2)
                continue;
            const double bt = (-bx * p.y + by * p.x) / r;
            const double e = std::abs(bt - ExactB(r, g)) / ExactB(r, g);
            worst = std::max(worst, e);
            sum += e * e;
            ++count;
        }
        std::printf("nodes %zu passes %d inner %d dAerr %.4g brms %.4g bmax %.4g\n", at.size(), stage.Passes(),
                    stage.InnerIterations(), dAerr, count ? std::sqrt(sum / count) : 0.0, worst);
        return 0;
    });
}
