// The model file reader (.mod) on arbitrary bytes, through the checked
// records that every reader shares and through the model document.  A file
// the document accepts must satisfy every topology rule of the kernel.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "model/ModelDoc.h"
#include "model/ModelFileFormat.h"
#include "model/ModelInvariants.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        fw::ArchiveReader ar(bytes, "fuzz.mod");
        CModelFileRecords records;
        records.Read(ar);
    } catch (const fw::Exception&) {
    }

    CModelDoc doc;
    bool accepted = false;
    try {
        fw::ArchiveReader ar(bytes, "fuzz.mod");
        doc.Load(ar);
        accepted = true;
    } catch (const fw::Exception&) {
        doc.DeleteContents();
    }
    if (accepted) {
        const std::string broken = CheckModelInvariants(doc);
        if (!broken.empty()) {
            std::fprintf(stderr, "accepted model breaks an invariant: %s\n", broken.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
