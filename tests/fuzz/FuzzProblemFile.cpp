// The problem file reader (.pbm) on arbitrary bytes: a damaged file raises
// the program's own file or archive error and leaves the settings as they
// were; anything else (a crash, another exception, a hang) is a finding.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "problem/ProblemTypes.h"
#include "shell/ProblemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    CProblemSettings settings;
    const CProblemSettings before = settings;
    fw::ArchiveReader ar(std::vector<std::uint8_t>(data, data + size), "fuzz.pbm");
    try {
        int version = 0;
        ReadProblemFile(ar, "/fuzz/dir/fuzz.pbm", settings, &version);
        // What was read is written back: the writer must accept what the
        // reader accepted (a saved file always reopens).
        const std::vector<std::uint8_t> again = WriteProblemFile(settings, "/fuzz/dir/fuzz.pbm");
        CProblemSettings reread;
        fw::ArchiveReader ar2(again, "again.pbm");
        ReadProblemFile(ar2, "/fuzz/dir/fuzz.pbm", reread);
        // The frequency is kept in the file for time-harmonic problems only:
        // another type's frequency record is read but not written back.
        if (settings.m_nType != ProblemHarmonic)
            reread.m_fFrequency = settings.m_fFrequency;
        if (CompareProblemSettings(settings, reread) != 0)
            __builtin_trap();
    } catch (const fw::Exception&) {
        if (CompareProblemSettings(settings, before) != 0)
            __builtin_trap();  // a refused file changed the settings
    }
    return 0;
}
