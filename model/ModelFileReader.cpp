#include "model/ModelFileReader.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/ModelDoc.h"
#include "model/ModelFileFormat.h"
#include "model/SideRings.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "resources/ids/StringsModel.h"

namespace {

class ModelReader {
public:
    ModelReader(CModelDoc& doc, fw::ArchiveReader& ar, const CModelFileRecords& rec)
        : m_doc(doc), m_ar(ar), m_rec(rec), m_f(doc.m_dUnitsPerMetre), m_sides(2 * rec.edges.size())
    {
    }

    void Read()
    {
        Allocate();
        ReadEdges();
        ReadVertices();
        CheckArcs();
        ReadBlocks();
        LinkHoles();
        CheckContours();
        ReadMesh();
        ReadLabels();
    }

private:
    [[noreturn]] void Fail(fw::ArchiveError::Cause cause) const { m_ar.Fail(cause); }
    void Require(bool ok, fw::ArchiveError::Cause cause = fw::ArchiveError::BadIndex) const
    {
        if (!ok)
            Fail(cause);
    }

    float Scale(float v) const { return static_cast<float>(double(v) * m_f); }
    // A reference the records have range-checked.
    CEdgeSide* SideAt(std::uint16_t ref) const { return &m_edges[ref >> 1]->side[ref & 1]; }

    void Allocate()
    {
        for (std::size_t i = 0; i < m_rec.edges.size(); ++i)
            m_edges.push_back(m_doc.NewEdge());
        for (std::size_t i = 0; i < m_rec.vertices.size(); ++i) {
            m_vertices.push_back(static_cast<CModelVertex*>(m_doc.m_vertices.Alloc()));
            ++m_doc.m_nVertices;
        }
        for (std::size_t i = 0; i < m_rec.blocks.size(); ++i)
            m_blocks.push_back(m_doc.NewBlock());
    }

    void ReadEdges()
    {
        for (std::size_t i = 0; i < m_edges.size(); ++i) {
            const CModelFileEdge& r = m_rec.edges[i];
            CModelEdge* e = m_edges[i];
            e->nFlags = static_cast<std::uint16_t>(((r.flags & MFE_MESHNODES) ? EF_MESHNODES : 0) |
                                                   ((r.flags & MFE_CUT) ? EF_CUT : 0));
            e->fRadius = Scale(r.radius);
            e->cx = Scale(r.cx);
            e->cy = Scale(r.cy);
            e->nLabel = r.label;
            for (int k = 0; k < 2; ++k) {
                e->side[k].nSide = k;
                e->side[k].pNext = SideAt(r.next[k]);
            }
        }
    }

    void ReadVertices()
    {
        for (std::size_t i = 0; i < m_vertices.size(); ++i) {
            const CModelFileVertex& r = m_rec.vertices[i];
            CModelVertex* v = m_vertices[i];
            v->nFlags = static_cast<std::uint16_t>(((r.flags & MFV_MESHNODE) ? VF_MESHNODE : 0) |
                                                   ((r.flags & MFV_USERSPACING) ? VF_USERSPACING : 0) |
                                                   ((r.flags & MFV_AUX) ? VF_AUX : 0));
            v->x = Scale(r.x);
            v->y = Scale(r.y);
            v->fSpacing = Scale(r.spacing);
            v->nLabel = r.label;
            if (v->nFlags & VF_MESHNODE)
                ++m_doc.m_nMeshNodes;
            if (r.side == kModelNoRef)
                continue;  // a point vertex: its point block claims it
            // Every side of the ring ends its twin here.  A side already
            // claimed by a ring means two rings share it, or the walk entered
            // a loop that misses its start.
            v->pSide = SideAt(r.side);
            CEdgeSide* s = v->pSide;
            std::size_t steps = 0;
            do {
                CEdgeSide* twin = Twin(s);
                Require(!twin->pVertex && ++steps <= m_sides);
                twin->pVertex = v;
                s = s->pNext;
            } while (s != v->pSide);
        }
        for (CModelEdge* e : m_edges)
            Require(e->side[0].pVertex && e->side[1].pVertex);  // every side in a ring
    }

    // An arc's ends lie on its circle: the radius agrees with the distance
    // from the centre to each end within the precision of the stored
    // floats (a few steps of the largest coordinate involved).  A radius
    // off its ends would bend the arc through other edges and turn contours
    // the wrong way.
    void CheckArcs() const
    {
        for (const CModelEdge* e : m_edges) {
            if (!IsArc(e))
                continue;
            const CPointD c = CentreOf(e);
            const double r = e->fRadius;
            const double slack = CModelDoc::kToleranceFactor * (r + std::hypot(c.x, c.y));
            for (const CModelVertex* v : {StartVertex(e), EndVertex(e)})
                Require(std::fabs(std::sqrt(Norm2(PosOf(v) - c)) - r) <= slack, fw::ArchiveError::BadFormat);
        }
    }

    // Regions and parts run counter-clockwise, holes clockwise, and only
    // holes may enclose no area: the contours the topology spells must be
    // the ones the geometry draws.  The tolerance is the one the document
    // has once loaded (its extents fitted to the model).
    void CheckContours() const
    {
        CRect2f r;
        r.Intersect(m_doc.GetExtent(), m_doc.GetExtents());
        if (r.IsEmpty())
            r = m_doc.GetExtent();
        const double tol = CModelDoc::kToleranceFactor * std::max(std::hypot(double(r.x0), double(r.y0)),
                                                                  std::hypot(double(r.x1), double(r.y1)));
        for (const CModelBlock* b : m_blocks) {
            if (!b->pStart || (b->nFlags & BF_POINT))
                continue;
            const bool hole = b->pOwner && !((b->nFlags & BF_PART) || (b->pOwner->nFlags & BF_MESHED));
            bool allTwins = true;
            double perimeter = 0.0;
            const CEdgeSide* s = b->pStart;
            do {
                allTwins = allTwins && Twin(s)->pBlock == b;
                perimeter += EdgeLength(EdgeOf(s));
                s = Twin(s)->pNext;
            } while (s != b->pStart);
            const double area = ContourArea(b);
            const double eps = 10.0 * tol * perimeter + 1e-12;
            if (hole)
                Require(allTwins || area <= eps, fw::ArchiveError::BadFormat);
            else
                Require(!allTwins && area >= -eps, fw::ArchiveError::BadFormat);
        }
    }

    void ReadBlocks()
    {
        for (std::size_t i = 0; i < m_blocks.size(); ++i) {
            const CModelFileBlock& r = m_rec.blocks[i];
            CModelBlock* b = m_blocks[i];
            const bool meshed = (r.flags & MFB_MESHED) != 0;
            b->nFlags = static_cast<std::uint16_t>(((r.flags & MFB_FILEFLAG) ? BF_FILEFLAG : 0) |
                                                   (meshed ? BF_MESHED : 0) |
                                                   ((r.flags & MFB_POINT) ? BF_POINT | BF_DEGENERATE : 0));
            b->nLabel = r.label;
            b->pOwner = r.owner == kModelNoRef ? nullptr : m_blocks[r.owner];
            if (meshed) {
                b->nInnerNodes = r.innerNodes;
                b->nMeshEdges = r.meshEdges;
            } else {
                // Readers skip mesh data by these counts: without a mesh
                // there is none.
                Require(r.innerNodes == 0 && r.meshEdges == 0, fw::ArchiveError::BadFormat);
            }
            if (b->nFlags & BF_POINT) {
                // The point vertex; a point block is a hole of the region
                // holding the point, and is never meshed.
                CModelVertex* v = m_vertices[r.start];
                Require(!v->pSide && !(v->nFlags & VF_POINT) && b->pOwner && !meshed);
                v->nFlags |= VF_POINT;
                v->pPointBlock = b;
                b->pVertex = v;
            } else if (r.start == kModelNoRef) {
                Require(!m_doc.m_pOuterBlock && !b->pOwner && !meshed, fw::ArchiveError::BadFormat);
                m_doc.m_pOuterBlock = b;
            } else {
                // Claim the contour: every side belongs to exactly one.
                b->pStart = SideAt(r.start);
                CEdgeSide* s = b->pStart;
                std::size_t steps = 0;
                do {
                    Require(!s->pBlock && ++steps <= m_sides);
                    s->pBlock = b;
                    s = NextInContour(s);
                } while (s != b->pStart);
                SetContourOwner(b);
                m_doc.m_nMeshNodes += b->nInnerNodes;
            }
        }
        Require(m_doc.m_pOuterBlock != nullptr, fw::ArchiveError::BadFormat);
        for (CModelEdge* e : m_edges)
            Require(e->side[0].pBlock && e->side[1].pBlock);  // every side in a contour
        for (CModelVertex* v : m_vertices)
            Require(v->pSide != nullptr);  // point vertices hold their point block here
    }

    // Holes (and parts and point blocks) at the head of their owner's chain,
    // in block order.  Owners are regions or the outer block, so chains do
    // not nest and cannot loop.
    void LinkHoles()
    {
        for (CModelBlock* b : m_blocks) {
            CModelBlock* owner = b->pOwner;
            if (!owner)
                continue;
            Require(!owner->pOwner && !(owner->nFlags & BF_POINT));
            b->pNext = owner->pNext;
            owner->pNext = b;
        }
    }

    void ReadMesh()
    {
        // Edge nodes are recomputed from the spacings; the stored counts must
        // agree, or the boundary of a mesh would not be what was written.
        std::size_t stored = 0;
        for (std::size_t i = 0; i < m_edges.size(); ++i) {
            const int nodes = m_rec.edges[i].nodes;
            if (m_edges[i]->nFlags & EF_MESHNODES) {
                Require(CountEdgeNodes(m_edges[i], nullptr) == nodes, fw::ArchiveError::BadFormat);
                m_doc.m_nMeshNodes += nodes;
            } else {
                Require(nodes == 0, fw::ArchiveError::BadFormat);
            }
            stored += static_cast<std::size_t>(nodes);
        }
        m_ar.CheckCount(stored, kModelEdgeNodeBytes);
        // The stored nodes are what the spacings give (the solvers read them
        // as stored, this document recomputes them: both must see one model).
        CItemPool list(sizeof(CEdgeNode));
        for (CModelEdge* e : m_edges) {
            if (!(e->nFlags & EF_MESHNODES))
                continue;
            list.Reset();
            CountEdgeNodes(e, &list);
            const CModelVertex* a = Origin(&e->side[0]);
            const CModelVertex* b = Origin(&e->side[1]);
            const double chord = std::hypot(double(b->x) - a->x, double(b->y) - a->y) / m_f;
            CItemPoolCursor cur;
            for (void* p = cur.First(list); p; p = cur.Next()) {
                const auto* node = static_cast<const CEdgeNode*>(p);
                const double x = m_ar.F32();
                const double y = m_ar.F32();
                const double nx = node->x / m_f;
                const double ny = node->y / m_f;
                // Rounding through the file's unit moves a node by a few
                // float steps of its coordinates, never more.
                const double slack = 1e-5 * (chord + std::fabs(nx) + std::fabs(ny));
                Require(std::fabs(x - nx) <= slack && std::fabs(y - ny) <= slack, fw::ArchiveError::BadFormat);
            }
        }
        // The header's total (every vertex, edge and block mesh node) agrees.
        Require(m_rec.header.meshNodes == m_doc.m_nMeshNodes, fw::ArchiveError::BadFormat);
        for (std::size_t i = 0; i < m_blocks.size(); ++i)
            if (m_blocks[i]->nFlags & BF_MESHED)
                ReadBlockMesh(m_blocks[i], m_rec.blocks[i]);
    }

    CMeshSide* MeshSideAt(const std::vector<CMeshEdge*>& edges, std::uint16_t ref) const
    {
        Require(ref < 2 * edges.size());
        return &edges[ref >> 1]->side[ref & 1];
    }

    // Walks the ring of mesh sides leaving `node` and makes it the end of
    // each side's twin.
    void LinkNodeRing(CMeshNode* node, std::size_t sides) const
    {
        CMeshSide* s = node->pSide;
        std::size_t steps = 0;
        do {
            CMeshSide* twin = Twin(s);
            Require(!twin->pNode && ++steps <= sides);
            twin->pNode = node;
            s = s->pNext;
        } while (s != node->pSide);
    }

    void ReadBlockMesh(CModelBlock* b, const CModelFileBlock& r)
    {
        // Every edge round a meshed block carries its nodes in the file.
        const CEdgeSide* s = b->pStart;
        do {
            Require(EdgeOf(s)->nFlags & EF_MESHNODES, fw::ArchiveError::BadFormat);
            s = Twin(s)->pNext;
        } while (s != b->pStart);
        const int boundary = CollectBlockBoundaryNodes(b);
        Require(boundary >= 0 && boundary == r.boundaryNodes && boundary <= r.meshEdges, fw::ArchiveError::BadFormat);
        m_ar.CheckCount(std::size_t(r.meshEdges) * kModelMeshEdgeBytes + std::size_t(r.innerNodes) * kModelInnerNodeBytes,
                        1);
        std::vector<CMeshEdge*> edges(r.meshEdges);
        for (CMeshEdge*& m : edges)
            m = static_cast<CMeshEdge*>(b->pMeshEdges->Alloc());
        // The first allocations are the boundary segments paired with the
        // boundary nodes.
        CItemPool& list = BoundaryNodeList();
        CItemPoolCursor cur;
        std::size_t i = 0;
        for (void* p = cur.First(list); p; p = cur.Next(), ++i)
            if (static_cast<CMeshNode*>(p)->pSide != &edges[i]->side[0])
                throw fw::IdError(IDS_INTERNAL_ERROR);
        for (CMeshEdge* m : edges) {
            m->side[0].nSide = 0;
            m->side[1].nSide = 1;
            m->side[0].pNext = MeshSideAt(edges, m_ar.U16());
            m->side[1].pNext = MeshSideAt(edges, m_ar.U16());
        }
        std::vector<CMeshNode*> nodes(r.innerNodes);
        for (CMeshNode*& node : nodes) {
            node = static_cast<CMeshNode*>(b->pMeshNodes->Alloc());
            node->x = m_ar.F32();
            node->y = m_ar.F32();
            Require(std::isfinite(node->x) && std::isfinite(node->y), fw::ArchiveError::BadFormat);
            node->x = Scale(node->x);
            node->y = Scale(node->y);
            node->pSide = MeshSideAt(edges, m_ar.U16());
        }
        const std::size_t sides = 2 * edges.size();
        for (CMeshNode* node : nodes)
            LinkNodeRing(node, sides);
        for (void* p = cur.First(list); p; p = cur.Next())
            LinkNodeRing(static_cast<CMeshNode*>(p), sides);
        for (CMeshEdge* m : edges)
            Require(m->side[0].pNode && m->side[1].pNode);  // every mesh side in a ring
    }

    void ReadLabels()
    {
        for (const CModelFileLabel& r : m_rec.labels) {
            auto* l = static_cast<CModelLabel*>(m_doc.m_labels.Alloc());
            std::memcpy(l->szName, r.name.data(), r.name.size() < 16 ? r.name.size() : 16);
            l->szName[16] = '\0';
            ++m_doc.m_nLabels;
        }
    }

    CModelDoc& m_doc;
    fw::ArchiveReader& m_ar;
    const CModelFileRecords& m_rec;
    const double m_f;           // units per metre
    const std::size_t m_sides;  // sides in the model: the bound of every walk
    std::vector<CModelEdge*> m_edges;
    std::vector<CModelVertex*> m_vertices;
    std::vector<CModelBlock*> m_blocks;
};

}  // namespace

void ReadModelBody(CModelDoc& doc, fw::ArchiveReader& ar, const CModelFileRecords& rec)
{
    ModelReader(doc, ar, rec).Read();
}
