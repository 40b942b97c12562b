// Label bookkeeping of the model: which kinds of item use each label.
#include "model/ModelDoc.h"

namespace {

CModelLabel* LabelAt(const CItemPool& labels, int ordinal)
{
    if (ordinal < 0)
        return nullptr;
    void* p = labels.GetAt(ordinal);
    return p && !CItemPool::IsFree(p) ? static_cast<CModelLabel*>(p) : nullptr;
}

void AddUsage(const CItemPool& labels, int ordinal, std::uint8_t bit)
{
    if (CModelLabel* label = LabelAt(labels, ordinal))
        label->nUsage |= bit;
}

}  // namespace

void CModelDoc::UpdateLabelUsage()
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_labels); p; p = cur.Next())
        static_cast<CModelLabel*>(p)->nUsage = 0;
    // Holes and parts carry their region's label (or a stale one): only
    // regions count.  Edge pieces that end at an auxiliary vertex are the
    // splitter's; the piece that ends at the drawn vertex counts.
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        const auto* b = static_cast<const CModelBlock*>(p);
        if (!b->pOwner && b != m_pOuterBlock)
            AddUsage(m_labels, b->nLabel, LU_BLOCK);
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        if (!(EndVertex(e)->nFlags & VF_AUX))
            AddUsage(m_labels, e->nLabel, LU_EDGE);
    }
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        if (!(v->nFlags & VF_AUX))
            AddUsage(m_labels, v->nLabel, LU_VERTEX);
    }
}
