// ResultsOpenBench PROBLEM.pbm: opens the results of a solved problem the way
// View Results does - the model file's records and mesh, the labels resolved
// against the problem's data file, the results body laid onto the mesh (and,
// for electrostatics, the field gradient recovered) - and prints one line
//   nodes N seconds S peakMB M
// with the mesh nodes, the wall time of reading both files and opening, and
// the process's peak memory.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON -DVELLUMET_UI=OFF
//   cmake --build build-bench --target vellumet vmakeexamples ResultsOpenBench
//   build-bench/bin/vmakeexamples work 0.053 && build-bench/bin/vellumet -solve work/coax.pbm
//   build-bench/bin/ResultsOpenBench work/coax.pbm
//
// Exit status 0 when the results opened, 1 otherwise.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "bench/DriverFrame.h"

int main(int argc, char** argv)
{
    return bench::RunDriver(argc, argv, {"ResultsOpenBench", "PROBLEM.pbm", 1, 1}, [&] {
        const auto results = bench::ReadProblemResults(argv[1]);
        if (!results)
            return 1;

        const auto start = std::chrono::steady_clock::now();
        const ShowDoc& doc = results->Open();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("nodes %d seconds %.3f peakMB %.1f\n", doc.MeshNodeCount(), seconds,
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
        return 0;
    });
}
