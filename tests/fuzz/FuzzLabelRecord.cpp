// The label records that arrive by the clipboard or a drop (CDataDoc::
// PasteLabel), from any program.  The first byte picks the document's
// problem type; the rest is the record.  A refused record adds nothing; an
// accepted label copies out and pastes back as the same bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "data/DataDoc.h"
#include "data/LabelList.h"
#include "platform/core/Errors.h"

namespace {

int LabelCount(const CDataDoc& doc)
{
    int n = 0;
    for (int kind = 0; kind < kLabelKindCount; ++kind)
        n += doc.GetLabelList(kind).GetCount();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::FreshInterface();
    static const int kTypes[] = {0, 1, 2, 4, 5, 6};
    const int type = kTypes[data[0] % 6];
    std::unique_ptr<CDataDoc> doc = CreateDataDoc(type);
    const std::span<const std::uint8_t> record(data + 1, size - 1);
    CLabelItem* label = nullptr;
    try {
        label = doc->PasteLabel(record);
    } catch (const fw::Exception&) {
        if (LabelCount(*doc) != 0)
            __builtin_trap();  // a refused record left a label behind
        return 0;
    }
    if (!label || LabelCount(*doc) != 1)
        __builtin_trap();
    for (int kind = 0; kind < kLabelKindCount; ++kind) {
        if (doc->GetLabelList(kind).GetCount() == 0)
            continue;
        const std::string name = label->GetName();
        const std::vector<std::uint8_t> copy = doc->CopyLabel(name, kind);
        CLabelItem* again = doc->PasteLabel(copy);
        if (!again || doc->CopyLabel(again->GetName(), kind).size() != copy.size())
            __builtin_trap();
    }
    return 0;
}
