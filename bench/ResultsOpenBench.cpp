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
#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "platform/core/Archive.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Errors.h"
#include "platform/core/Ui.h"
#include "postproc/core/ShowDoc.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc != 2) {
        std::fprintf(stderr, "usage: ResultsOpenBench PROBLEM.pbm\n");
        return 1;
    }
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    const std::string pbm = argv[1];
    try {
        fw::ArchiveReader ar = fw::ArchiveReader::FromFile(pbm);
        CProblemSettings settings;
        ReadProblemFile(ar, pbm, settings);
        const CResultsFamily* family = ResultsFamilyOfType(settings.m_nType);
        if (!family)
            return 1;
        CDataDoc data(settings.m_nType);
        data.SetAutoDelete(false);
        if (!data.OnOpenDocument(settings.m_szDataPath))
            return 1;
        auto lookup = [&](std::string_view name, bool) -> const CLabelItem* {
            return data.GetLabelList(LabelBlock).FindLabel(name);
        };

        const auto start = std::chrono::steady_clock::now();
        ShowDoc doc(*family);
        auto whole = [](const std::string& path) {
            fw::ArchiveReader file = fw::ArchiveReader::FromFile(path);
            return file.Bytes(file.Size());
        };
        doc.OpenFromBytes(settings.m_nType, settings.m_nClass, whole(settings.m_szModelPath), whole(ResultsPathOf(pbm)),
                          lookup);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("nodes %d seconds %.3f peakMB %.1f\n", doc.m_nMeshNodes, seconds,
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
    } catch (const fw::Exception& e) {
        std::fprintf(stderr, "ResultsOpenBench: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
