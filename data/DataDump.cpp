/*
 * Loads a whole data file into label lists of its own, then walks them kind by kind and turns the
 * property items into text. The lists are complete before the first line of output is built, so a
 * file the reader refuses throws and gives no partial text. DumpDataFile writes the header and
 * label lines, and DumpItem chooses from an item's code, tag and payload whether it appears as a
 * curve, as floats or as raw bytes.
 */
#include "data/DataDump.h"

#include "data/DataFile.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "problem/ProblemTypes.h"

namespace {

// Indexed by kind number, so the order has to stay that of the lists in the file.
const char* const kKindNames[kLabelKindCount] = {"block", "edge", "vertex"};

std::string DumpItem(const PackedListIterator& it, int type, int kind)
{
    std::string out = fw::FormatPrintf("    tag %3d  code 0x%04x  %-26s", it.Tag(), it.Code(),
                                       TagName(type, kind, it.Tag()));
    const std::span<const std::uint8_t> payload = it.PayloadBytes();
    // The payload is checked before any load because the point count comes from the payload itself
    // and then steers the loop. A curve item that fails the check is printed by the branches below
    // instead.
    if (it.IsCurve() && CurvePayloadIsWhole(payload)) {
        const unsigned count = LoadU16(payload.data());
        // The four view floats follow the 16-bit count at byte offsets 2, 6, 10 and 14. Nine
        // significant digits are enough to tell any two float32 values apart.
        out += fw::FormatPrintf(" curve, %u points, view %.9g %.9g %.9g %.9g\n", count,
                                static_cast<double>(LoadF32(payload.data() + 2)),
                                static_cast<double>(LoadF32(payload.data() + 6)),
                                static_cast<double>(LoadF32(payload.data() + 10)),
                                static_cast<double>(LoadF32(payload.data() + 14)));
        for (unsigned i = 0; i < count; ++i) {
            const std::uint8_t* p = payload.data() + kCurveHeaderBytes + kCurvePointBytes * i;
            out += "      ";
            for (int k = 0; k < 5; ++k)
                out += fw::FormatPrintf(" %.9g", static_cast<double>(LoadF32(p + 4 * k)));
            out += "\n";
        }
        return out;
    }
    // A tag whose known size is 0 also takes the first branch and prints no values. The loop stops
    // before a partial float: a 10-byte payload gives two values.
    if (TagPayloadBytes(type, kind, it.Tag()) >= 0) {
        // Known tags hold float32 values.
        for (std::size_t i = 0; i + 4 <= payload.size(); i += 4)
            out += fw::FormatPrintf(" %.9g", static_cast<double>(LoadF32(payload.data() + i)));
    } else {
        out += " bytes";
        for (std::uint8_t b : payload)
            out += fw::FormatPrintf(" %02x", b);
    }
    return out + "\n";
}

}  // namespace

std::string DumpDataFile(const std::string& path)
{
    fw::ArchiveReader reader = fw::ArchiveReader::FromFile(path);
    CLabelLists lists;
    const CDataFileHeader header = ReadDataFile(reader, lists);
    const int type = header.problemType;  // checked by the reader

    std::string out = "data file " + fw::PrintableText(path) + "\n";
    out += fw::FormatPrintf("time stamp  %u\n", static_cast<unsigned>(header.timeStamp));
    out += fw::FormatPrintf("type        %d %s\n", type, ProblemTypeName(type).c_str());
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        out += fw::FormatPrintf("%-11s %d labels at offset %d\n", kKindNames[kind], header.counts[kind],
                                static_cast<int>(header.offsets[kind]));
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        for (const CLabelItem* label : lists[kind]) {
            out += fw::FormatPrintf("%s \"%s\"  %zu bytes\n", kKindNames[kind], fw::PrintableText(label->GetName()).c_str(),
                                    label->GetStreamSize());
            for (PackedListIterator it(*label); it; it.Next())
                out += DumpItem(it, type, kind);
        }
    return out;
}
