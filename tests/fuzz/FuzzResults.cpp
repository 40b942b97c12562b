// The results readers of the three families on arbitrary model and results
// bytes (ShowDoc::OpenFromBytes, the entry the program's own opening uses
// after it has read the files).  The first byte picks the family's problem
// type (electrostatics, stress, time-harmonic) and the model class; the rest
// is split into the model file and the results file (FuzzSupport.h).  Every
// block label resolves to one label that carries the materials of every
// family, so the readers are reached.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyTags.h"
#include "platform/core/Errors.h"
#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"

namespace {

const CLabelItem* AnyLabel()
{
    static CLabelList labels(LabelBlock);
    static const CLabelItem* label = [] {
        CLabelItem* item = labels.AddLabel("Any");
        const float material[2] = {1.0f, 1.0f};
        const float elastic[7] = {2e11f, 2e11f, 2e11f, 0.3f, 0.3f, 0.3f, 7.7e10f};
        item->AppendPropertyItem(material, PlainCode(kTagMaterial), sizeof(material));
        item->AppendPropertyItem(elastic, PlainCode(kTagElastic), sizeof(elastic));
        return item;
    }();
    return label;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::span<const std::uint8_t> model, results;
    if (!fuzz::SplitInput({data + 1, size - 1}, model, results))
        return 0;
    fuzz::FreshInterface();
    static const int kTypes[] = {ProblemElectrostatics, ProblemStress, ProblemHarmonic};
    const int type = kTypes[data[0] % 3];
    const int modelClass = (data[0] >> 2) & 1;
    ShowDoc doc(*ResultsFamilyOfType(type));
    try {
        doc.OpenFromBytes(type, modelClass, {model.begin(), model.end()}, {results.begin(), results.end()},
                          [](std::string_view, bool) { return AnyLabel(); });
    } catch (const fw::Exception&) {
    }
    return 0;
}
