// ShowDoc: the results reader, the boundary buffer and the ranges.
//
// The body of a results file holds no counts: it lists the active nodes in
// the model's order (active vertices with one record per sector, the inner
// nodes of active edges with a second record on material interfaces, the
// interior nodes of active blocks), and the reader walks the model's mesh
// data in step with it.  A body that ends before the walk does, or goes on
// after it, belongs to another model or labelling: it is refused.
#include <algorithm>
#include <cstring>
#include <optional>

#include "foundation/FileSignature.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "postproc/core/GradientRecovery.h"
#include "postproc/core/ShowDoc.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemFiles.h"
#include "solvers/ModelReading.h"
#include "solvers/ResultsFile.h"

namespace {

bool IsActive(const CResultBlock* b) { return b && (b->flags & CResultBlock::Active); }
bool IsThermal(const CResultBlock* b) { return b && (b->flags & CResultBlock::Thermal); }
bool IsInterface(const CResultSide* s) { return (s->edge->flags & CResultEdge::Interface) != 0; }

// A results body: a read past its end means the file does not belong to this
// model and labelling ("File of results is invalid or is out of date").
class CBodyReader {
public:
    explicit CBodyReader(fw::ArchiveReader ar) : m_ar(std::move(ar))
    {
        CFileSignature signature("ER", " 310");
        ReadFileSignature(m_ar, signature);
        if (m_ar.Remaining() < kResultsHeaderBytes)
            throw fw::FileError(fw::FileError::EndOfFile, m_ar.Name(), -1);
        m_ar.Skip(kResultsHeaderBytes);
    }
    float F32()
    {
        Need(4);
        return m_ar.F32();
    }
    void Floats(float* out, int n)
    {
        Need(4 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            out[i] = m_ar.F32();
    }
    void Skip(std::uint64_t n)
    {
        if (n > m_ar.Remaining())
            throw fw::IdError(IDS_RESULTS_INVALID);
        m_ar.Skip(static_cast<std::size_t>(n));
    }
    void ExpectEnd() const
    {
        if (!m_ar.AtEnd())
            throw fw::IdError(IDS_RESULTS_INVALID);
    }

private:
    void Need(std::size_t n) const
    {
        if (n > m_ar.Remaining())
            throw fw::IdError(IDS_RESULTS_INVALID);
    }
    fw::ArchiveReader m_ar;
};

}  // namespace

// Gives every side round the vertex the record of its sector, reading one
// record (through `read`) per sector: one for the whole ring, or, at a vertex
// of several sectors, one per run of sides that ends at a material interface
// or, the first time only, at a side in an inactive block.  The walk starts
// after the first interface side and ends with it.  The writers order their
// records the same way.
template <class Read> static void LaySectors(CResultVertex& v, int floats, int sideCount, Read&& read)
{
    float record[kMaxSectorFloats] = {};
    auto put = [&](CResultSide* s) { std::memcpy(s->sector, record, sizeof(float) * static_cast<std::size_t>(floats)); };
    CResultSide* first = v.side;
    if (!(v.flags & CResultVertex::SeveralSectors)) {
        read(record);
        CResultSide* s = first;
        do {
            put(s);
            s = s->next;
        } while (s != first);
        return;
    }
    CResultSide* start = first;
    while (!IsInterface(start))
        start = start->next;  // SetLabelFlags saw an interface in this closed ring
    bool inactiveMet = false;
    read(record);
    CResultSide* s = start;
    for (int steps = 0; steps <= sideCount; ++steps) {
        s = s->next;
        put(s);
        if (s == start)
            break;
        if (IsInterface(s)) {
            read(record);
        } else if (!inactiveMet && !IsActive(s->block)) {
            inactiveMet = true;
            read(record);
        }
    }
}

void ShowDoc::LoadResults(fw::ArchiveReader& model)
{
    const int k = m_family.NodeFloats();
    const int fileNode = m_family.FileNodeFloats();
    const int sectorFile = m_family.FileSectorFloats();
    const int sectorFloats = m_family.SectorFloats();
    const bool lengths = m_family.NodeFloatsAreLengths();
    const bool gradients = m_family.RecoversGradients(m_nProblemType);
    const float upm = static_cast<float>(m_dUnitsPerMetre);
    const int sideCount = 2 * m_nEdges;

    // 1-2. The results file, and the linked heat-transfer results: they give
    //      the node float the results body lacks, the temperature.
    // The files, or the bytes given instead (OpenFromBytes).
    auto open = [&](const std::string& path, std::optional<std::vector<std::uint8_t>>& bytes) {
        if (bytes)
            return fw::ArchiveReader(std::move(*bytes), path);
        return fw::ArchiveReader::FromFile(path);
    };
    CBodyReader results(open(ResultsPathOf(m_pProblem ? m_pProblem->GetPathName() : GetPathName()), m_resultsBytes));
    std::optional<CBodyReader> heat;
    if (m_family.LinkedResultsType() >= 0 && m_bTemperatureLink)
        heat.emplace(open(m_heatResultsPath, m_heatBytes));
    const bool link = heat.has_value();
    auto heatInterface = [&](const CResultEdge& e) {
        const CResultBlock* a = e.side[0].block;
        const CResultBlock* b = e.side[1].block;
        return IsThermal(a) && IsThermal(b) &&
               (m_edgeHasLabel[static_cast<std::size_t>(&e - &m_pEdges[0])] || a->props != b->props);
    };
    auto readNode = [&](float* f) {
        results.Floats(f, fileNode);
        if (lengths)
            for (int i = 0; i < fileNode; ++i)
                f[i] *= upm;
    };

    // 3. The values ahead of the nodes (harmonic: the sources of the
    //    conductors with a given total current).
    m_family.ReadLeadingValues(m_pBlockProps, [&results] { return results.F32(); });

    // 4. Vertices.
    for (CResultVertex& v : m_pVertices) {
        if (!(v.flags & CResultVertex::Active))
            continue;
        readNode(v.f);
        LaySectors(v, sectorFloats, sideCount, [&](float* record) { results.Floats(record, sectorFile); });
    }
    // 5. Temperatures of the vertices at thermal edges; their gradient records are skipped.
    if (link)
        for (CResultVertex& v : m_pVertices) {
            if (!(v.flags & CResultVertex::EndsThermalEdge))
                continue;
            v.f[fileNode] = heat->F32();
            heat->Skip(8 * static_cast<std::uint64_t>(HeatRecordsAtVertex(v, m_edgeHasLabel, &m_pEdges[0])));
        }

    // 6. The boundary buffer, as long as the longest boundary of an active meshed block.
    int longest = 0;
    for (int i = 0; i < m_nBlocks; ++i) {
        const CResultBlock& b = *BlockAt(i);
        if (IsActive(&b) && b.meshEdgeCount > 0)
            longest = std::max(longest, static_cast<int>(b.boundaryCount));
    }
    m_pBoundaryNodes.assign(static_cast<std::size_t>(longest), CResultEdgeNode{});
    for (int i = 0; i < m_nBlocks; ++i)
        if (IsActive(BlockAt(i)))
            BlockAt(i)->boundary = m_pBoundaryNodes.data();

    // 7. Edges.
    for (int i = 0; i < m_nEdges; ++i) {
        CResultEdge& edge = *EdgeAt(i);
        const bool thermal = link && (edge.flags & CResultEdge::Thermal);
        if (!(edge.flags & CResultEdge::Active)) {
            model.Skip(kModelEdgeNodeBytes * static_cast<std::size_t>(edge.nodeCount));
            if (thermal)
                heat->Skip(static_cast<std::uint64_t>(edge.nodeCount) * (heatInterface(edge) ? 20 : 12));
            continue;
        }
        const bool interface = (edge.flags & CResultEdge::Interface) != 0;
        edge.AllocateNodes();
        for (int n = 0; n < edge.nodeCount; ++n) {
            CResultEdgeNode& node = edge.Node(n);
            node.x = model.F32() * upm;
            node.y = m_axis.Radius(model.F32()) * upm;
            readNode(node.f);
            results.Floats(node.f + k, sectorFile);
            if (interface)
                results.Floats(node.second, sectorFile);
            else
                std::memcpy(node.second, node.f + k, sizeof(node.second));
            if (thermal) {
                node.f[fileNode] = heat->F32();
                heat->Skip(heatInterface(edge) ? 16 : 8);
            }
        }
        // The end copies: the vertices with the records of their sectors.
        auto endCopy = [&](CResultEdgeNode& node, const CResultVertex& v, const CResultSide* first,
                           const CResultSide* second) {
            node.x = v.x;
            node.y = v.y;
            std::memcpy(node.f, v.f, sizeof(float) * static_cast<std::size_t>(k));
            std::memcpy(node.f + k, first->sector, sizeof(float) * static_cast<std::size_t>(sectorFloats));
            std::memcpy(node.second, second->sector, sizeof(float) * static_cast<std::size_t>(sectorFloats));
        };
        endCopy(edge.Node(-1), *edge.StartVertex(), &edge.side[0], edge.side[0].next);
        endCopy(edge.Node(edge.nodeCount), *edge.EndVertex(), edge.side[1].next, &edge.side[1]);
    }

    // 8. Blocks.
    std::unique_ptr<GradientWork> work;
    if (gradients)
        work = MakeGradientWork(*this);
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock& block = *BlockAt(i);
        if (!IsActive(&block)) {
            model.Skip(kModelMeshEdgeBytes * static_cast<std::size_t>(block.meshEdgeCount) +
                       kModelInnerNodeBytes * static_cast<std::size_t>(block.innerCount));
            if (link && IsThermal(&block))
                heat->Skip(12 * static_cast<std::uint64_t>(block.innerCount));
            continue;
        }
        const int halves = 2 * block.meshEdgeCount;
        block.meshEdges.assign(block.meshEdgeCount, CResultMeshEdge{});
        block.inner.assign(block.innerCount, CResultNode{});
        auto halfOf = [&](std::int16_t code) -> CResultMeshSide* {
            if (code < 0)
                return nullptr;
            if (code >= halves)
                ThrowDamagedModel(model);
            return &block.meshEdges[static_cast<std::size_t>(code >> 1)].half[code & 1];
        };
        for (CResultMeshEdge& e : block.meshEdges) {
            e.half[0].next = halfOf(model.I16());
            e.half[1].next = halfOf(model.I16());
        }
        if (block.meshEdgeCount > 0)
            LayBoundary(block, &model);
        for (CResultNode& node : block.inner) {
            node.x = model.F32() * upm;
            node.y = m_axis.Radius(model.F32()) * upm;
            node.incident = halfOf(model.I16());
            if (!node.incident)
                ThrowDamagedModel(model);
            LinkNodeSides(node, halves, model);
            readNode(node.f);
            results.Floats(node.f + k, sectorFile);
            if (link && IsThermal(&block)) {
                node.f[fileNode] = heat->F32();
                heat->Skip(8);
            }
        }
        // Every half of the mesh must now know its end node.
        for (const CResultMeshEdge& e : block.meshEdges)
            if (!e.half[0].end || !e.half[1].end)
                ThrowDamagedModel(model);
        if (work)
            RecoverNodeGradients(block, *work);
        else
            ComputeBlockRanges(block);
    }

    // 9. The recovered gradients at vertices and shared edge nodes.
    if (work) {
        RecoverVertexGradients(*work);
        work.reset();
        for (int i = 0; i < m_nBlocks; ++i)
            if (IsActive(BlockAt(i)) && BlockAt(i)->meshEdgeCount > 0) {
                LoadElementGeometry(*BlockAt(i));
                ComputeBlockRanges(*BlockAt(i));
            }
    }

    // 10. The document's ranges; both bodies must have ended exactly.
    ResetRanges();
    results.ExpectEnd();
    if (heat)
        heat->ExpectEnd();
}

void ShowDoc::LinkNodeSides(CResultNode& node, int halves, const fw::ArchiveReader& model)
{
    CResultMeshSide* h = node.incident;
    int steps = 0;
    do {
        if (!h || ++steps > halves)
            ThrowDamagedModel(model);
        Twin(h)->end = &node;
        h = h->next;
    } while (h != node.incident);
}

void ShowDoc::LayBoundary(CResultBlock& block, const fw::ArchiveReader* model)
{
    const int k = m_family.NodeFloats();
    const std::size_t sectorBytes = sizeof(float) * static_cast<std::size_t>(m_family.SectorFloats());
    const int halves = 2 * block.meshEdgeCount;
    CResultSide* start = block.start;
    if (!start || block.boundaryCount <= 0 || static_cast<std::size_t>(block.boundaryCount) > m_pBoundaryNodes.size())
        return;
    std::size_t pos = 0;  // buffer position
    int travel = 0;       // boundary position, in the order the boundary passes its nodes
    auto place = [&](CResultEdgeNode& node, int meshEdge) {
        node.incident = &block.meshEdges[static_cast<std::size_t>(meshEdge)].half[0];
        if (model)
            LinkNodeSides(node, halves, *model);
    };
    CResultSide* s = start;
    int steps = 0;
    do {
        const CResultEdge& edge = *s->edge;
        const int n = edge.nodeCount;
        if (pos + 1 + static_cast<std::size_t>(n) > static_cast<std::size_t>(block.boundaryCount))
            return;  // LoadMesh checked the counts; a merged boundary is not laid
        // The side's start vertex with the side's record.
        const CResultVertex& v = *StartVertex(s);
        CResultEdgeNode& vn = m_pBoundaryNodes[pos];
        vn = CResultEdgeNode{};
        vn.x = v.x;
        vn.y = v.y;
        std::memcpy(vn.f, v.f, sizeof(float) * static_cast<std::size_t>(k));
        std::memcpy(vn.f + k, s->sector, sectorBytes);
        std::memcpy(vn.second, s->sector, sectorBytes);
        place(vn, travel);
        // The edge's inner nodes in the edge's own order.
        const bool swap = s->side == 1 && (edge.flags & CResultEdge::Interface);
        for (int j = 0; j < n; ++j) {
            CResultEdgeNode& copy = m_pBoundaryNodes[pos + 1 + static_cast<std::size_t>(j)];
            copy = edge.HasNodes() ? edge.Node(j) : CResultEdgeNode{};
            if (swap) {
                float first[kMaxSectorFloats];
                std::memcpy(first, copy.f + k, sectorBytes);
                std::memcpy(copy.f + k, copy.second, sectorBytes);
                std::memcpy(copy.second, first, sectorBytes);
            }
            place(copy, s->side == 0 ? travel + 1 + j : travel + n - j);
        }
        pos += 1 + static_cast<std::size_t>(n);
        travel += 1 + n;
        s = Twin(s)->next;
    } while (s != start && ++steps <= 2 * m_nEdges);
}

void ShowDoc::LoadElementGeometry(CResultBlock& block)
{
    if (block.meshEdges.empty())
        return;
    LayBoundary(block, nullptr);
}

// --- ranges -----------------------------------------------------------------

void ShowDoc::WidenBlockRanges(const CEvaluation& ev, const CResultBlock& block, float* minima, float* maxima) const
{
    const int quantities = std::min<int>(m_nQuantities, static_cast<int>(block.minima.size()));
    // The quantities that are defined in this block.
    std::vector<int> defined;
    for (int q = 0; q < quantities; ++q)
        if (!IsQuantityUndefined(ev, q))
            defined.push_back(q);
    auto widen = [&](const CResultNode& node) {
        const CQuantityRecord record = GetQuantities(ev, node);
        for (int q : defined) {
            const auto i = static_cast<std::size_t>(q);
            minima[i] = std::min(minima[i], record[i]);
            maxima[i] = std::max(maxima[i], record[i]);
        }
    };
    const int count = std::min<int>(block.boundaryCount, static_cast<int>(m_pBoundaryNodes.size()));
    for (int i = 0; i < count; ++i)
        widen(m_pBoundaryNodes[static_cast<std::size_t>(i)]);
    for (const CResultNode& n : block.inner)
        widen(n);
}

void ShowDoc::ComputeBlockRanges(CResultBlock& block)
{
    m_pCurBlock = &block;
    WidenBlockRanges(EvaluationIn(&block), block, block.minima.data(), block.maxima.data());
    const int count = std::min<int>(block.boundaryCount, static_cast<int>(m_pBoundaryNodes.size()));
    for (int i = 0; i < count; ++i) {
        const CResultEdgeNode& n = m_pBoundaryNodes[static_cast<std::size_t>(i)];
        block.rect.Union(block.rect, CRect2f::FromPoint({n.x, n.y}));
    }
}

void ShowDoc::ResetRanges()
{
    std::fill(m_fMin.begin(), m_fMin.end(), FLT_MAX);
    std::fill(m_fMax.begin(), m_fMax.end(), -FLT_MAX);
    CRect2f extent = GetExtent();
    for (int i = 0; i < m_nBlocks; ++i) {
        const CResultBlock& b = *BlockAt(i);
        if (!IsActive(&b))
            continue;
        for (int q = 0; q < m_nQuantities && q < static_cast<int>(m_fMin.size()); ++q) {
            m_fMin[static_cast<std::size_t>(q)] = std::min(m_fMin[static_cast<std::size_t>(q)], b.minima[static_cast<std::size_t>(q)]);
            m_fMax[static_cast<std::size_t>(q)] = std::max(m_fMax[static_cast<std::size_t>(q)], b.maxima[static_cast<std::size_t>(q)]);
        }
        extent.Union(extent, b.rect);
    }
    // The views hear of the extent only when it changes: ranges computed
    // again for a new phase or new axes leave it as it was.
    if (extent != GetExtent())
        SetExtent(extent);
}

void ShowDoc::RefreshRanges()
{
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock& b = *BlockAt(i);
        if (!IsActive(&b))
            continue;
        std::fill(b.minima.begin(), b.minima.end(), FLT_MAX);
        std::fill(b.maxima.begin(), b.maxima.end(), -FLT_MAX);
        b.rect.SetEmpty();
        LoadElementGeometry(b);
        ComputeBlockRanges(b);
    }
    ResetRanges();
}

namespace {

// Does the block take part in the ranges of the rectangle (touching counts)?
bool MeetsRect(const CResultBlock& b, float x1, float y1, float x2, float y2)
{
    return !b.rect.IsEmpty() && x1 <= b.rect.x1 && x2 >= b.rect.x0 && y1 <= b.rect.y1 && y2 >= b.rect.y0;
}

}  // namespace

void ShowDoc::RangeInRect(float x1, float y1, float x2, float y2, float* minima, float* maxima) const
{
    for (int i = 0; i < m_nBlocks; ++i) {
        const CResultBlock& b = m_pBlocks[static_cast<std::size_t>(i)];
        if (!IsActive(&b) || !MeetsRect(b, x1, y1, x2, y2))
            continue;
        for (std::size_t q = 0; q < b.minima.size(); ++q) {
            minima[q] = std::min(minima[q], b.minima[q]);
            maxima[q] = std::max(maxima[q], b.maxima[q]);
        }
    }
}

void ShowDoc::RangeInRectAtPhase(double phaseCos, double phaseSin, float x1, float y1, float x2, float y2,
                                 float* minima, float* maxima)
{
    if (phaseCos == m_dPhaseCos && phaseSin == m_dPhaseSin) {
        RangeInRect(x1, y1, x2, y2, minima, maxima);
        return;
    }
    for (int i = 0; i < m_nBlocks; ++i) {
        CResultBlock& b = *BlockAt(i);
        if (!IsActive(&b) || !MeetsRect(b, x1, y1, x2, y2))
            continue;
        LoadElementGeometry(b);
        WidenBlockRanges(CEvaluation{&b, phaseCos, phaseSin}, b, minima, maxima);
    }
}

void FillRangeArray(float* values, int count, float value) { std::fill(values, values + count, value); }
