// The readers behind a problem's checks, which look into other files without
// opening their documents: the time of a results file, the header and the
// label table of a model file.  On arbitrary bytes each either answers or
// throws the platform's file or archive error; an accepted label table holds
// what the model file's records promise.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/core/Errors.h"
#include "shell/ProblemFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    const std::string path = fuzz::WriteWorkFile("checks.bin", std::span<const std::uint8_t>(data, size));
    try {
        (void)ReadResultsTime(path);
    } catch (const fw::Exception&) {
    }
    bool headerRead = false;
    CModelFileHeader header{};
    try {
        header = ReadModelFileHeader(path);
        headerRead = true;
    } catch (const fw::Exception&) {
    }
    try {
        const std::vector<CModelFileLabel> labels = ReadModelFileLabels(path);
        // The whole file was read: its header was readable on its own, and
        // the table has the length the header gives.
        if (!headerRead || labels.size() != std::size_t(header.labels)) {
            std::fprintf(stderr, "label table of %zu labels, header read %d\n", labels.size(), int(headerRead));
            __builtin_trap();
        }
    } catch (const fw::Exception&) {
    }
    return 0;
}
