// The property data file reader (.des .dms .dht .dcf .dsa .dhe) on arbitrary
// bytes.  The problem type comes from the file's own header, so one target
// covers all six kinds; each is read once as the document of its type would
// read it and once with no expected type.  A refused file changes nothing.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "data/DataFile.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"

namespace {

int LabelCount(const CLabelLists& lists)
{
    int n = 0;
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        n += lists[kind].GetCount();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FreshInterface();
    const std::vector<std::uint8_t> bytes(data, data + size);
    static const int kTypes[] = {-1, 0, 1, 2, 4, 5, 6};
    for (int type : kTypes) {
        CLabelLists lists;
        try {
            fw::ArchiveReader ar(bytes, "fuzz.des");
            const CDataFileHeader header = ReadDataFile(ar, lists, type);
            // What was read is written back and read again alike.
            fw::ArchiveWriter out;
            WriteDataFile(out, header.problemType, header.timeStamp, lists);
            CLabelLists again;
            fw::ArchiveReader ar2(out.Take(), "again.des");
            ReadDataFile(ar2, again, header.problemType);
            if (LabelCount(again) != LabelCount(lists))
                __builtin_trap();
        } catch (const fw::Exception&) {
            if (LabelCount(lists) != 0)
                __builtin_trap();  // a refused file left labels behind
        }
    }
    return 0;
}
