// DXF import on arbitrary text: the import ends (with its report) whatever
// the file holds, adds only through the geometry kernel, and leaves a model
// that satisfies every topology rule.  Esc is pressed after a bounded number
// of entities, so huge drawings end early.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "FuzzSupport.h"
#include "model/DxfImport.h"
#include "model/ModelDoc.h"
#include "model/ModelInvariants.h"
#include "platform/core/Errors.h"
#include "platform/core/ScriptedUi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    const std::string path = fuzz::WriteWorkFile("fuzz.dxf", std::span<const std::uint8_t>(data, size));
    CModelDoc doc;
    doc.SetAutoDelete(false);
    doc.OnNewDocument();
    fw::InstallScriptedUi().PressEscAtPoll(2000);
    try {
        const CDxfImportReport report = ImportDxf(doc, path);
        (void)FormatDxfReport(report, path);
    } catch (const fw::Exception&) {
    }
    const std::string broken = CheckModelInvariants(doc);
    if (!broken.empty()) {
        std::fprintf(stderr, "the import broke an invariant: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}
