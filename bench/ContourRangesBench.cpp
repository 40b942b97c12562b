// ContourRangesBench PROBLEM.pbm [SEGMENTS]: opens the results of a solved
// problem as View Results does, lays a one-part contour of SEGMENTS
// (default 1000) straight lines zigzagging across the model's extent (from
// left to right, up and down between a tenth and nine tenths of its
// height), and computes the ranges of every contour slot along it once
// (ShowDoc::ComputeQuantityRanges: the walk through the mesh and the
// quantities at every sample).  Prints
//   nodes N segments S samples M seconds T
// (T: the ranges alone, wall time; M: the step ends the walk sampled) and
// writes the sample points, one "x y" per line, to SAMPLES.txt beside the
// problem when asked with a third argument, for the peers to evaluate at.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
//   cmake --build build-bench --target vellumet vmakeexamples ContourRangesBench
//   bench/contour_vs_peers.sh build-bench
//
// Exit status 0 when the ranges were computed, 1 otherwise.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "platform/core/Archive.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Errors.h"
#include "platform/core/Ui.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ContourWalker.h"
#include "postproc/core/ShowDoc.h"
#include "shell/ProblemFile.h"
#include "shell/ProblemFiles.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    if (argc < 2) {
        std::fprintf(stderr, "usage: ContourRangesBench PROBLEM.pbm [SEGMENTS [SAMPLES.txt]]\n");
        return 1;
    }
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    const std::string pbm = argv[1];
    const int segments = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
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
        ShowDoc doc(*family);
        auto whole = [](const std::string& path) {
            fw::ArchiveReader file = fw::ArchiveReader::FromFile(path);
            return file.Bytes(file.Size());
        };
        doc.OpenFromBytes(settings.m_nType, settings.m_nClass, whole(settings.m_szModelPath), whole(ResultsPathOf(pbm)),
                          lookup);

        const CRect2f e = doc.GetExtent();
        CContour contour;
        CContourPart* part = contour.AddPart();
        const CHitResult none{};
        const double w = static_cast<double>(e.x1) - e.x0, h = static_cast<double>(e.y1) - e.y0;
        CPointF from(e.x0, static_cast<float>(e.y0 + 0.1 * h));
        for (int i = 1; i <= segments; ++i) {
            const CPointF to(static_cast<float>(e.x0 + w * i / segments),
                             static_cast<float>(e.y0 + (i % 2 ? 0.9 : 0.1) * h));
            part->AddLineOrArc(from.x, from.y, none, to.x, to.y, none, 0.0);
            from = to;
        }
        contour.Recalculate();
        std::vector<float> ranges(2 * static_cast<std::size_t>(family->ContourSlotCount()));

        const auto start = std::chrono::steady_clock::now();
        doc.ComputeQuantityRanges(contour, ranges.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // The sample points, counted (and written) outside the timing.
        long samples = 0;
        std::FILE* out = argc > 3 ? std::fopen(argv[3], "w") : nullptr;
        for (const CContourSegment* s = part->m_pFirst; s; s = s->m_pNext) {
            CContourWalker walker;
            walker.Init(doc, *s, 3);
            while (walker.NextElement())
                while (walker.NextStep()) {
                    samples += 2;
                    if (out)
                        for (const CWalkLocation* l : {&walker.StepStart(), &walker.StepEnd()})
                            std::fprintf(out, "%.9g %.9g\n", l->point.x / doc.m_dUnitsPerMetre,
                                         l->point.y / doc.m_dUnitsPerMetre);
                }
        }
        if (out)
            std::fclose(out);
        std::printf("nodes %d segments %d samples %ld seconds %.3f\n", doc.m_nMeshNodes, segments, samples, seconds);
    } catch (const fw::Exception& e) {
        std::fprintf(stderr, "ContourRangesBench: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
