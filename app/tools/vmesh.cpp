// vmesh [-l] IN.mod OUT.mod: meshes every block of a model file, as the Build
// Mesh "In All Blocks" command does (old meshes are removed first; with -l
// only the labelled blocks are meshed, as "In Labelled Blocks"), writes
// the result and prints the mesh's figures: mesh nodes, triangles, parts,
// the smallest angle of any triangle and the mean of every triangle's
// smallest angle, and the time the meshing took (spacing included; reading,
// checking and writing not).  Every mesh is checked after the run.
//
// Exit status: 0 when every block was meshed, checked and written, 1 when
// one failed or the file or the figures could not be written (the message is
// on standard error), 2 for a usage error.
#include <chrono>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "model/MeshBuilder.h"
#include "model/MeshCheck.h"
#include "model/ModelDoc.h"
#include "platform/core/ConsoleUi.h"

namespace {

std::vector<CModelBlock*> Regions(const CModelDoc& doc)
{
    std::vector<CModelBlock*> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        auto* b = static_cast<CModelBlock*>(p);
        if (!b->pOwner && b != doc.m_pOuterBlock)
            out.push_back(b);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    const bool labelledOnly = argc == 4 && std::string(argv[1]) == "-l";
    if (argc != 3 && !labelledOnly) {
        std::fprintf(stderr, "usage: vmesh [-l] IN.mod OUT.mod\n");
        return 2;
    }
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    const std::string in = argv[argc - 2];
    const std::string out = argv[argc - 1];
    struct stat st;
    if (::stat(in.c_str(), &st) != 0) {
        std::fprintf(stderr, "vmesh: %s: no such file\n", in.c_str());
        return 1;
    }
    CModelDoc doc;
    doc.SetAutoDelete(false);
    if (!doc.OnOpenDocument(in))
        return 1;   // the reader has reported why

    const auto start = std::chrono::steady_clock::now();
    for (CModelBlock* b : Regions(doc))
        doc.RemoveMesh(b);
    const int result = BuildMesh(doc, nullptr, labelledOnly);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    CMeshStatistics stats;
    int meshed = 0;
    bool whole = true;
    for (CModelBlock* b : Regions(doc)) {
        if (!(b->nFlags & BF_MESHED))
            continue;
        ++meshed;
        const std::string problems = CheckRegionMesh(doc, b, &stats);
        if (!problems.empty()) {
            std::fprintf(stderr, "vmesh: a mesh is damaged:\n%s", problems.c_str());
            whole = false;
        }
    }
    const std::string counts = CheckMeshNodeCounts(doc);
    if (!counts.empty()) {
        std::fprintf(stderr, "vmesh: mesh-node counts:\n%s", counts.c_str());
        whole = false;
    }
    std::printf("blocks meshed: %d\n", meshed);
    std::printf("parts: %d\n", stats.nParts);
    std::printf("mesh nodes: %d\n", doc.m_nMeshNodes);
    std::printf("triangles: %d\n", stats.nTriangles);
    std::printf("min angle: %.2f deg\n", stats.nTriangles ? stats.minAngle : 0.0);
    std::printf("mean min angle: %.2f deg\n", stats.MeanMinAngle());
    std::printf("time: %.3f s\n", seconds);
    std::printf("triangles per second: %.0f\n", seconds > 0 ? stats.nTriangles / seconds : 0.0);
    if (!doc.OnSaveDocument(out))
        return 1;
    // Figures that could not be written (a full disk) fail the run too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vmesh: cannot write the figures: %s\n", std::strerror(errno));
        return 1;
    }
    return result == 0 && whole ? 0 : 1;
}
