// The report of a DXF import and the text of the message that ends it
// (DxfImport.h).
#include "model/DxfImport.h"

#include <cstdio>
#include <string>

#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "resources/StringIds.h"

namespace {

// A length for the message: six significant digits.
std::string ShortNumber(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

bool CDxfImportReport::NeedsMessage() const
{
    return stop != Completed || !skippedKinds.empty() || arcsUnderTransform || outOfPlane || meshPolylines ||
           undefinedInserts || recursiveInserts || incomplete || outOfRange || merged || straightened ||
           suppressed;
}

std::string FormatDxfReport(const CDxfImportReport& r, const std::string& path)
{
    const std::string shown = fw::PrintableText(path);
    std::string text;
    switch (r.stop) {
    case CDxfImportReport::Completed: break;
    case CDxfImportReport::Cancelled: text = fw::LoadString(IDS_OPERATION_CANCELED); break;
    case CDxfImportReport::EndOfFile: text = fw::FormatId(IDS_DXF_STOP_END_OF_FILE, {shown}); break;
    case CDxfImportReport::Damaged:
        text = fw::FormatId(IDS_DXF_STOP_DAMAGED, {shown, std::to_string(r.stopLine)});
        break;
    case CDxfImportReport::InsertNoHeader: text = fw::FormatId(IDS_DXF_STOP_INSERT_NO_HEADER, {shown}); break;
    case CDxfImportReport::UnclosedBlock: text = fw::FormatId(IDS_DXF_STOP_UNCLOSED_BLOCK, {shown}); break;
    case CDxfImportReport::KernelFailure: text = fw::FormatId(IDS_DXF_STOP_KERNEL, {shown, r.stopText}); break;
    }
    std::string left;
    auto line = [&](int count, int id) {
        if (count > 0)
            left += fw::FormatId(id, {std::to_string(count)}) + "\n";
    };
    if (!r.skippedKinds.empty()) {
        int total = 0;
        std::string kinds;
        for (const auto& [kind, count] : r.skippedKinds) {
            total += count;
            if (!kinds.empty())
                kinds += ", ";
            kinds += fw::PrintableText(kind) + " " + std::to_string(count);
        }
        left += fw::FormatId(IDS_DXF_LEFT_KINDS, {std::to_string(total), kinds}) + "\n";
    }
    line(r.arcsUnderTransform, IDS_DXF_LEFT_ARCS_TRANSFORM);
    line(r.outOfPlane, IDS_DXF_LEFT_OUT_OF_PLANE);
    line(r.meshPolylines, IDS_DXF_LEFT_MESHES);
    line(r.undefinedInserts, IDS_DXF_LEFT_UNDEFINED_BLOCKS);
    line(r.recursiveInserts, IDS_DXF_LEFT_RECURSIVE_BLOCKS);
    line(r.incomplete, IDS_DXF_LEFT_INCOMPLETE);
    line(r.outOfRange, IDS_DXF_LEFT_OUT_OF_RANGE);
    line(r.suppressed, IDS_DXF_LEFT_LINE_TYPE);
    if (r.merged > 0)
        left += fw::FormatId(IDS_DXF_LEFT_MERGED, {std::to_string(r.merged), ShortNumber(r.minSize)}) + "\n";
    if (r.straightened > 0)
        left += fw::FormatId(IDS_DXF_LEFT_STRAIGHTENED, {std::to_string(r.straightened), ShortNumber(r.maxRadius)}) +
                "\n";
    if (!left.empty()) {
        if (!text.empty())
            text += "\n\n";
        text += fw::FormatId(IDS_DXF_LEFT_OUT, {shown}) + "\n" + left;
        text.pop_back();
    }
    if (r.stop != CDxfImportReport::Completed)
        text += "\n\n" + fw::LoadString(IDS_DXF_KEPT);
    return text;
}
