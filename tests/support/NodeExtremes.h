// What a range of a results document must hold: the smallest and largest
// value of every ranged slot over the nodes of the active blocks (boundary
// and inner), undefined slots left out, at a phase of the momentary values
// (the document's own unless given).  Evaluated node by node, apart from
// the document's own range code.
#pragma once

#include <algorithm>
#include <cfloat>
#include <vector>

#include "postproc/core/FieldQuantities.h"
#include "postproc/core/PictureSettings.h"
#include "postproc/core/ShowDoc.h"

namespace testsupport {

struct NodeExtremes {
    std::vector<float> lo, hi;
    // Some node has a value of the slot.
    bool Defined(int slot) const { return lo[static_cast<std::size_t>(slot)] <= hi[static_cast<std::size_t>(slot)]; }
    bool HeldBy(int slot, const CRangePair& r) const
    {
        return r.min <= lo[static_cast<std::size_t>(slot)] && r.max >= hi[static_cast<std::size_t>(slot)];
    }
};

inline NodeExtremes ValuesAtTheNodes(ShowDoc& doc, double phaseCos, double phaseSin)
{
    const auto count = static_cast<std::size_t>(std::min(doc.Family().RangedSlotCount(doc), kMaxQuantitySlots));
    NodeExtremes e{std::vector<float>(count, FLT_MAX), std::vector<float>(count, -FLT_MAX)};
    for (int b = 0; b < doc.BlockCount(); ++b) {
        CResultBlock& block = *doc.BlockAt(b);
        if (!(block.flags & CResultBlock::Active) || block.meshEdges.empty())
            continue;
        doc.LoadElementGeometry(block);
        const CEvaluation ev{&block, phaseCos, phaseSin};
        auto take = [&](const CResultNode& node) {
            const CQuantityRecord record = doc.GetQuantities(ev, node);
            for (std::size_t i = 0; i < count; ++i)
                if (!doc.IsQuantityUndefined(ev, static_cast<int>(i))) {
                    e.lo[i] = std::min(e.lo[i], record[i]);
                    e.hi[i] = std::max(e.hi[i], record[i]);
                }
        };
        const auto boundary =
            std::min(static_cast<std::size_t>(std::max<int>(block.boundaryCount, 0)), doc.BoundaryNodes().size());
        for (std::size_t i = 0; i < boundary; ++i)
            take(doc.BoundaryNodes()[i]);
        for (const CResultNode& node : block.inner)
            take(node);
    }
    return e;
}

inline NodeExtremes ValuesAtTheNodes(ShowDoc& doc) { return ValuesAtTheNodes(doc, doc.PhaseCos(), doc.PhaseSin()); }

}  // namespace testsupport
