// A model the reader accepts must also mesh (or fail with a message) without
// a crash: its blocks are meshed with Esc pressed after a bounded number of
// polls, so huge or slow meshes end early.  Afterwards the model still
// satisfies every topology rule.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/BlockSplitting.h"
#include "model/MeshBuilder.h"
#include "model/ModelDoc.h"
#include "model/ModelInvariants.h"
#include "model/ModelRecords.h"
#include "foundation/ItemPool.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/ScriptedUi.h"

namespace {

// Past this estimate a model is not meshed at all (the input is about the
// reader and the mesher's robustness, not its speed).
constexpr double kNodeBudget = 20000;
constexpr int kEscPoll = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    CModelDoc doc;
    try {
        fw::ArchiveReader ar(std::vector<std::uint8_t>(data, data + size), "fuzz.mod");
        doc.Load(ar);
    } catch (const fw::Exception&) {
        return 0;
    }
    const double estimate = EstimateMeshNodes(doc);
    if (!(estimate <= kNodeBudget))
        return 0;
    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    ui.PressEscAtPoll(kEscPoll);
    try {
        // The examples come meshed: take the meshes off first, so the
        // mesher runs on them too (a bounded number of regions).
        for (int round = 0; round < 64; ++round) {
            CModelBlock* meshed = nullptr;
            CItemPoolCursor cur;
            for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
                auto* b = static_cast<CModelBlock*>(p);
                if ((b->nFlags & BF_MESHED) && !(b->nFlags & BF_PART)) {
                    meshed = b;
                    break;
                }
            }
            if (!meshed || doc.RemoveMesh(meshed) != 0)
                break;
        }
        BuildMesh(doc, nullptr, false);
    } catch (const fw::Exception&) {
    }
    const std::string broken = CheckModelInvariants(doc);
    if (!broken.empty()) {
        std::fprintf(stderr, "meshing broke an invariant: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}
