// ShowDoc: the model's records, the labels and the flags that decide which
// parts of the model carry results, and the merge of inactive neighbours.
//
// The rules that decide the active sets, material interfaces and sectors are
// the solver stages' rules: the results bodies hold no counts, so the reader
// must rebuild exactly the sets the writer used.
#include <algorithm>
#include <cstring>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyStream.h"
#include "data/PropertyTags.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemFiles.h"
#include "solvers/ModelReading.h"

namespace {

bool IsActive(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }
bool IsThermal(const CResultBlock* b) { return b && (b->flags & CResultBlock::Thermal); }

}  // namespace

// The block label of `name`: in the data document, else in the library data
// document; null when neither has it (or neither exists).
const CLabelItem* ShowDoc::FindBlockLabel(const CProblemDoc* problem, const char* name, bool heatProblem) const
{
    if (m_findBlockLabel)
        return m_findBlockLabel(name, heatProblem);
    if (!problem)
        return nullptr;
    for (int index : {1, 2})
        if (const CDataDoc* doc = problem->GetDataDoc(index))
            if (const CLabelItem* item = doc->GetLabelList(LabelBlock).FindLabel(name))
                return item;
    return nullptr;
}

void ShowDoc::LoadMesh(fw::ArchiveReader& model)
{
    // Signature, header, the fixed records and the label table, each field
    // checked; the reader is left at the start of the mesh data.
    CModelFileRecords records;
    records.Read(model);
    m_nEdges = records.header.edges;
    m_nVertices = records.header.vertices;
    m_nBlocks = records.header.blocks;
    m_nLabels = records.header.labels;
    m_nMeshNodes = records.header.meshNodes;
    m_axis = CModelAxis(records.header, m_bAxisymmetric != 0);
    const int sideCodes = 2 * m_nEdges;

    SetExtent(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    m_pEdges = std::make_unique<CResultEdge[]>(static_cast<std::size_t>(m_nEdges));
    m_pBlocks = std::make_unique<CResultBlock[]>(static_cast<std::size_t>(m_nBlocks));
    m_pVertices.assign(static_cast<std::size_t>(m_nVertices), CResultVertex{});
    m_edgeHasLabel.assign(static_cast<std::size_t>(m_nEdges), 0);
    m_pOuterBlock = nullptr;

    auto sideOf = [&](std::uint16_t code) -> CResultSide* {
        return code == kModelNoRef ? nullptr : &EdgeAt(code >> 1)->side[code & 1];
    };

    // Edges.
    std::uint64_t meshBytes = 0;
    for (int i = 0; i < m_nEdges; ++i) {
        const CModelFileEdge& r = records.edges[static_cast<std::size_t>(i)];
        CResultEdge& edge = *EdgeAt(i);
        edge.flags = CResultEdge::Active;
        if (r.flags & MFE_CUT)
            edge.flags |= CResultEdge::Cut;
        edge.radius = static_cast<float>(r.radius * m_dUnitsPerMetre);
        edge.cx = static_cast<float>(r.cx * m_dUnitsPerMetre);
        edge.cy = static_cast<float>(r.cy * m_dUnitsPerMetre);
        edge.nodeCount = r.nodes;
        edge.label = r.label;
        m_edgeHasLabel[static_cast<std::size_t>(i)] = r.label >= 0 ? 1 : 0;
        edge.side[0].next = sideOf(r.next[0]);
        edge.side[1].next = sideOf(r.next[1]);
        meshBytes += kModelEdgeNodeBytes * static_cast<std::uint64_t>(r.nodes);
    }

    // Vertices; each walks its ring of sides and tells every side's twin
    // where it ends.  A side belongs to one ring only, and a ring must close.
    for (int i = 0; i < m_nVertices; ++i) {
        const CModelFileVertex& r = records.vertices[static_cast<std::size_t>(i)];
        CResultVertex& v = m_pVertices[static_cast<std::size_t>(i)];
        if (r.flags & MFV_AUX)
            v.flags |= CResultVertex::Auxiliary;
        v.x = static_cast<float>(r.x * m_dUnitsPerMetre);
        v.y = static_cast<float>(m_axis.Radius(r.y) * m_dUnitsPerMetre);
        v.side = sideOf(r.side);
        v.label = r.label;
        if (!v.side)
            continue;
        CResultSide* s = v.side;
        int steps = 0;
        do {
            CResultSide* twin = Twin(s);
            if (twin->end || ++steps > sideCodes)
                ThrowDamagedModel(model);
            twin->end = &v;
            s = s->next;
        } while (s != v.side);
    }
    for (int i = 0; i < m_nEdges; ++i)
        if (!EdgeAt(i)->side[0].end || !EdgeAt(i)->side[1].end)
            ThrowDamagedModel(model);

    // Blocks; each walks its boundary and claims its sides.  A meshed block's
    // boundary node count must be what its boundary holds.
    for (int i = 0; i < m_nBlocks; ++i) {
        const CModelFileBlock& r = records.blocks[static_cast<std::size_t>(i)];
        CResultBlock& block = *BlockAt(i);
        block.innerCount = r.innerNodes;
        block.meshEdgeCount = r.meshEdges;
        block.boundaryCount = r.boundaryNodes;
        block.owner = r.owner == kModelNoRef ? nullptr : BlockAt(r.owner);
        block.label = r.label;
        block.start = (r.flags & MFB_POINT) ? nullptr : sideOf(r.start);
        block.minima.assign(static_cast<std::size_t>(m_family.SlotCount()), FLT_MAX);
        block.maxima.assign(static_cast<std::size_t>(m_family.SlotCount()), -FLT_MAX);
        if (!block.owner && !block.start)
            m_pOuterBlock = &block;
        int count = 0;
        if (CResultSide* s = block.start) {
            int steps = 0;
            do {
                if (s->block || ++steps > sideCodes)
                    ThrowDamagedModel(model);
                s->block = &block;
                count += s->edge->nodeCount + 1;
                s = Twin(s)->next;
            } while (s != block.start);
        }
        if (block.meshEdgeCount > 0 &&
            (count == 0 || r.boundaryNodes != count || block.meshEdgeCount < count))
            ThrowDamagedModel(model);
        meshBytes += kModelMeshEdgeBytes * static_cast<std::uint64_t>(r.meshEdges) +
                     kModelInnerNodeBytes * static_cast<std::uint64_t>(r.innerNodes);
    }
    // The mesh data must hold every edge node and every block's mesh before
    // anything is sized from these counts.
    NeedModelRecords(model, 1, meshBytes);

    // Labels: usage bits reversed into the solver stages' form.  A label that
    // a block uses counts as a block label even when the file's usage bits
    // forget it (the solver resolves it so, and the property indices follow).
    m_pLabels = MeshLabelsOf(records);
    for (int i = 0; i < m_nBlocks; ++i)
        if (BlockAt(i)->label >= 0)
            m_pLabels[static_cast<std::size_t>(BlockAt(i)->label)].usage |= CMeshLabel::Block;
}

void ShowDoc::ResolveLabels()
{
    int count = 0;
    for (const CMeshLabel& label : m_pLabels)
        count += (label.usage & CMeshLabel::Block) ? 1 : 0;
    m_nBlockProps = count;
    m_pBlockProps.assign(static_cast<std::size_t>(count), CBlockProps{});

    int k = 0;
    for (CMeshLabel& label : m_pLabels) {
        if (!(label.usage & CMeshLabel::Block))
            continue;
        const CLabelItem* item = FindBlockLabel(m_pProblem, label.name, false);
        if (!item)
            throw fw::TextError(fw::LoadString(IDS_UNRESOLVED_BLOCK_LABEL) + label.name);
        label.blockProperty = k;
        CBlockProps& props = m_pBlockProps[static_cast<std::size_t>(k++)];
        for (PackedListIterator it(*item); it; it.Next())
            m_family.TakeBlockItem(m_nProblemType, it, props);
        m_family.FinishBlockProps(props, *this);
    }
}

void ShowDoc::ResolveTemperatureLink()
{
    if (m_findBlockLabel) {
        // OpenFromBytes: heat-transfer results given or not.
        m_bTemperatureLink = m_heatBytes ? 1 : 0;
        m_heatResultsPath = "heat-transfer results";
        if (m_bTemperatureLink)
            MarkHeatConductors(nullptr);
        return;
    }
    if (!m_pProblem)
        return;
    // The first linked problem of the family's linked type (heat transfer)
    // gives the temperatures.
    CProblemDoc* heat = nullptr;
    for (int i = 0; i < m_pProblem->m_nLinks && i < kMaxLinks; ++i) {
        CProblemDoc* linked = m_pProblem->OpenLinkedProblem(i);
        if (linked && linked->m_nType == m_family.LinkedResultsType()) {
            heat = linked;
            break;
        }
        CProblemDoc::ReleaseLinkedProblem(linked);
    }
    if (!heat)
        return;
    struct Release {
        CProblemDoc* p;
        ~Release() { CProblemDoc::ReleaseLinkedProblem(p); }
    } release{heat};
    m_bTemperatureLink = (heat->GetDataDoc(1) || heat->GetDataDoc(2)) ? 1 : 0;
    if (!m_bTemperatureLink)
        return;
    m_heatResultsPath = ResultsPathOf(heat->GetPathName());
    MarkHeatConductors(heat);
}

void ShowDoc::MarkHeatConductors(const CProblemDoc* heat)
{
    for (const CMeshLabel& label : m_pLabels) {
        if (!(label.usage & CMeshLabel::Block))
            continue;
        const CLabelItem* item = FindBlockLabel(heat, label.name, true);
        // A label the heat-transfer problem lacks could not have been solved
        // there; the linked results cannot belong to this model.
        if (!item)
            throw fw::TextError(fw::LoadString(IDS_UNRESOLVED_BLOCK_LABEL) + label.name);
        for (PackedListIterator it(*item); it; it.Next())
            if (it.Tag() == kTagMaterial || it.Tag() == kTagMaterialPolar) {
                m_pBlockProps[static_cast<std::size_t>(label.blockProperty)].flags |= CBlockProps::SaHeatConductor;
                break;
            }
    }
}

void ShowDoc::SetLabelFlags()
{
    // 1. Blocks: the property record of the label; material makes a block active.
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock& block = *BlockAt(i);
        block.flags &= static_cast<std::uint16_t>(~(CResultBlock::Active | CResultBlock::Thermal |
                                                    CResultBlock::Conducting | CResultBlock::HasSource));
        block.props = nullptr;
        if (block.label >= 0) {
            const CMeshLabel& label = m_pLabels[static_cast<std::size_t>(block.label)];
            block.props = &m_pBlockProps[static_cast<std::size_t>(label.blockProperty)];
            const CBlockProps& p = *block.props;
            if (p.flags & 1)
                block.flags |= CResultBlock::Active;
            block.flags |= m_family.BlockFlags(p);
        }
        // An active block with a boundary is a hole of its owner: pushed at
        // the head of the owner's hole list.
        if ((block.flags & CResultBlock::Active) && block.start && block.owner) {
            block.holeLink = block.owner->holeLink;
            block.owner->holeLink = &block;
        } else {
            block.owner = nullptr;
        }
        block.flags &= static_cast<std::uint16_t>(~0x0360);
    }

    // 2. Edges.  Only a family with a temperature link marks thermal blocks,
    //    so only its edges and vertices become thermal.
    for (int i = 0; i < m_nEdges; ++i) {
        CResultEdge& edge = *EdgeAt(i);
        const CResultBlock* a = edge.side[0].block;
        const CResultBlock* b = edge.side[1].block;
        const bool activeA = IsActive(a), activeB = IsActive(b);
        edge.flags &= static_cast<std::uint16_t>(CResultEdge::Cut);
        const bool differ = activeA && activeB && a->props != b->props;
        if (activeA || activeB)
            edge.flags |= CResultEdge::Active;
        if (activeA && activeB && (edge.label >= 0 || differ))
            edge.flags |= CResultEdge::Interface;
        if (IsThermal(a) || IsThermal(b))
            edge.flags |= CResultEdge::Thermal;
        if ((activeA || activeB) && (activeA != activeB || edge.label >= 0 || differ))
            edge.flags |= CResultEdge::BoundaryLine;
    }

    // 3. Vertices: the first side of an active edge becomes the vertex's side.
    for (CResultVertex& v : m_pVertices) {
        v.flags &= static_cast<std::uint16_t>(CResultVertex::Auxiliary);
        if (!v.side)
            continue;
        CResultSide* s = v.side;
        do {
            if (s->edge->flags & CResultEdge::Active) {
                v.flags |= CResultVertex::Active;
                v.side = s;
                break;
            }
            s = s->next;
        } while (s != v.side);
        int interfaces = 0, inactive = 0;
        s = v.side;
        do {
            if (s->edge->flags & CResultEdge::Interface)
                ++interfaces;
            else if (!IsActive(s->block))
                inactive = 1;
            s = s->next;
        } while (s != v.side);
        if (interfaces + inactive > 1)
            v.flags |= CResultVertex::SeveralSectors;
    }
    for (int i = 0; i < m_nEdges; ++i) {
        CResultEdge& edge = *EdgeAt(i);
        if (edge.flags & CResultEdge::Thermal) {
            edge.StartVertex()->flags |= CResultVertex::EndsThermalEdge;
            edge.EndVertex()->flags |= CResultVertex::EndsThermalEdge;
        }
    }
}

void ShowDoc::ClearInactiveLabels()
{
    for (int i = 0; i < m_nEdges; ++i)
        if (!(EdgeAt(i)->flags & CResultEdge::Active))
            EdgeAt(i)->label = -1;
    for (CResultVertex& v : m_pVertices)
        if (!(v.flags & CResultVertex::Active))
            v.label = -1;
}

void ShowDoc::MergeEdges()
{
    for (int i = 0; i < m_nEdges; ++i) {
        CResultEdge& edge = *EdgeAt(i);
        CResultBlock* keep = edge.side[0].block;
        CResultBlock* gone = edge.side[1].block;
        if ((edge.flags & CResultEdge::Active) || !keep || !gone || keep == gone)
            continue;
        int from = 0;  // the side whose follower starts the joined boundary
        if (gone->owner) {
            std::swap(keep, gone);
            from = 1;
        }
        // 1. The absorbed block's holes join the end of the survivor's chain.
        CResultBlock* tail = keep;
        int guard = m_nBlocks + 1;
        while (tail->holeLink && --guard > 0)
            tail = tail->holeLink;
        for (CResultBlock* hole = gone->holeLink; hole && guard-- > 0; hole = hole->holeLink)
            hole->owner = keep->owner ? keep->owner : keep;
        tail->holeLink = gone->holeLink;
        gone->holeLink = nullptr;

        // 2. Both sides leave the rings of their start vertices.
        CResultSide* after[2] = {nullptr, nullptr};
        for (int s = 0; s < 2; ++s) {
            CResultSide* side = &edge.side[s];
            CResultVertex* v = StartVertex(side);
            CResultSide* prev = side;
            int steps = 2 * m_nEdges + 1;
            while (prev->next != side && --steps > 0)
                prev = prev->next;
            if (prev->next != side)
                continue;  // not in a closed ring (cannot happen after LoadMesh)
            after[s] = side->next == side ? nullptr : side->next;
            prev->next = side->next;
            if (v && v->side == side)
                v->side = after[s];
            side->next = side;
        }

        // 3. The survivor's boundary continues through the joined ring.
        CResultSide* start = after[from] ? after[from] : after[1 - from];
        keep->start = start;
        gone->start = nullptr;
        if (start) {
            CResultSide* s = start;
            int steps = 2 * m_nEdges + 1;
            do {
                s->block = keep;
                s = Twin(s)->next;
            } while (s != start && --steps > 0);
        }
    }
}

int HeatRecordsAtVertex(const CResultVertex& vertex, const std::vector<std::uint8_t>& edgeHasLabel,
                        const CResultEdge* firstEdge)
{
    int interfaces = 0, other = 0;
    if (const CResultSide* s = vertex.side) {
        do {
            const CResultBlock* here = s->block;
            const CResultBlock* across = Twin(s)->block;
            if (IsThermal(here) && IsThermal(across) && (edgeHasLabel[static_cast<std::size_t>(s->edge - firstEdge)] || here->props != across->props))
                ++interfaces;
            else if (!IsThermal(here) || !IsThermal(across))
                other = 1;
            s = s->next;
        } while (s != vertex.side);
    }
    return std::max(1, interfaces + other);
}
