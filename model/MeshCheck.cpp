/*
 * Tests finished meshes against their own records and returns the contradictions as lines of text,
 * so an empty string means that no test failed. One check follows a region's chain of parts and
 * tests each part's counts, boundary order, node rings, triangles and area, gathering statistics
 * on the way. The other recounts the document's mesh nodes from blocks, edges and vertices and
 * compares flags and total. The mesh is only read, but the region check refills the shared
 * boundary-node list for each part, so a list collected earlier by the caller does not survive it.
 */
#include "model/MeshCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "foundation/ItemPool.h"
#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Takes atan2 of the cross product's size and the dot product, which gives 0 to 180 degrees
// whatever the order of b and c and needs no division by side lengths. For b - a = (1,0) and c - a
// = (1,1) that is atan2(1, 1), or 45.
double Angle(const CMeshNode* a, const CMeshNode* b, const CMeshNode* c)
{
    // The angle at a between b and c.
    const double ux = double(b->x) - a->x, uy = double(b->y) - a->y;
    const double vx = double(c->x) - a->x, vy = double(c->y) - a->y;
    return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy) * kDegreesPerRadian;
}

// One part's mesh; problems go to out.
void CheckPart(CModelBlock* part, std::ostringstream& out, CMeshStatistics& st)
{
    CollectBlockBoundaryNodes(nullptr);
    const int B = CollectBlockBoundaryNodes(part);
    const int E = part->nMeshEdges;
    const int I = part->nInnerNodes;
    if (B < 3) {
        out << "part with " << B << " boundary nodes\n";
        return;
    }
    if (part->pMeshEdges->GetCount() != E || part->pMeshNodes->GetCount() != I)
        out << "counts " << E << "/" << I << " but pools hold " << part->pMeshEdges->GetCount() << "/"
            << part->pMeshNodes->GetCount() << "\n";
    // Euler's formula for a triangulated polygon without holes. With one inner node and four
    // boundary nodes, 3 + 8 - 3 = 8 edges: four on the boundary and four spokes.
    if (E != 3 * I + 2 * B - 3)
        out << "mesh edges " << E << " != 3 * " << I << " + 2 * " << B << " - 3\n";
    CItemPool& list = BoundaryNodeList();
    std::vector<CMeshEdge*> edges;
    CItemPoolCursor cur;
    for (void* p = cur.First(*part->pMeshEdges); p; p = cur.Next())
        edges.push_back(static_cast<CMeshEdge*>(p));
    // The loops below index the first B edges directly, so a shorter pool has to stop here.
    if (static_cast<int>(edges.size()) < B) {
        out << "fewer mesh edges than boundary nodes\n";
        return;
    }
    // A set, so that a node met twice in the boundary list has its ring walked once and its sides
    // counted once.
    std::unordered_set<const CMeshNode*> nodes;
    for (int i = 0; i < B; ++i) {
        const auto* node = static_cast<const CMeshNode*>(list.GetAt(i));
        nodes.insert(node);
        const CMeshEdge* e = edges[i];
        // The first B edges in pool order must follow the boundary list. Side 0 of edge i runs
        // from node i to node i + 1, side 1 runs back, and the last edge closes to node 0.
        if (e->side[1].pNode != node || e->side[0].pNode != list.GetAt((i + 1) % B))
            out << "mesh edge " << i << " is not boundary segment " << i << "\n";
    }
    for (void* p = cur.First(*part->pMeshNodes); p; p = cur.Next())
        nodes.insert(static_cast<const CMeshNode*>(p));
    // Rings: every side leaves the node whose ring holds it, each side once.
    std::size_t sides = 0;
    for (const CMeshNode* n : nodes) {
        const CMeshSide* s = n->pSide;
        if (!s) {
            out << "node without side\n";
            continue;
        }
        int k = 0;
        do {
            // A side stores the node it runs to, so the node it leaves is read from its twin.
            if (Twin(const_cast<CMeshSide*>(s))->pNode != n) {
                out << "side in the ring of a node it does not leave\n";
                break;
            }
            ++sides;
            s = s->pNext;
            // Bounds the walk when damaged links form a loop that misses the starting side.
            if (++k > E + 1) {
                out << "ring that does not close\n";
                break;
            }
        } while (s != n->pSide);
    }
    // A side leaves just one node, so with sound rings this total shows whether any side is
    // missing from them.
    if (sides != 2 * edges.size())
        out << "rings hold " << sides << " sides of " << 2 * edges.size() << "\n";
    // Faces.
    std::unordered_set<const CMeshSide*> outer;
    // Side 1 of a boundary edge faces out of the part and borders no triangle, so the face walk
    // leaves it out.
    for (int i = 0; i < B; ++i)
        outer.insert(&edges[i]->side[1]);
    int faceSides = 0;
    for (CMeshEdge* e : edges)
        for (CMeshSide& s0 : e->side) {
            if (outer.count(&s0))
                continue;
            ++faceSides;
            // The next side of a face is the ring successor of the twin, which leaves the node
            // just reached. Three such steps must lead back to s0.
            CMeshSide* s1 = Twin(&s0)->pNext;
            CMeshSide* s2 = Twin(s1)->pNext;
            if (Twin(s2)->pNext != &s0) {
                out << "face that is not a triangle\n";
                continue;
            }
            const CMeshNode* a = Twin(&s0)->pNode;
            const CMeshNode* b = s0.pNode;
            const CMeshNode* c = s1->pNode;
            const double area2 = (double(b->x) - a->x) * (double(c->y) - a->y) -
                                 (double(b->y) - a->y) * (double(c->x) - a->x);
            // Written as a negated comparison so that a NaN area is reported too, along with flat
            // and clockwise triangles.
            if (!(area2 > 0.0)) {
                out << "triangle (" << a->x << "," << a->y << ") (" << b->x << "," << b->y << ") (" << c->x << ","
                    << c->y << ") not counter-clockwise\n";
                continue;
            }
            // Each triangle once: at its side with the lowest address.
            if (&s0 > s1 || &s0 > s2)
                continue;
            const double m = std::min({Angle(a, b, c), Angle(b, c, a), Angle(c, a, b)});
            st.minAngle = std::min(st.minAngle, m);
            // Adds up the smallest angle of each triangle, not all three; divided by nTriangles it
            // gives the mean smallest angle.
            st.sumAngles += m;
            st.area += area2 / 2;
            ++st.nTriangles;
        }
    // Each triangle has three sides: one inner and four boundary nodes give 4 triangles and 12
    // sides, which is 16 sides less the 4 outer ones.
    if (faceSides != 3 * (2 * I + B - 2))
        out << "faces " << faceSides / 3.0 << " != 2 * " << I << " + " << B << " - 2\n";
    // The triangles fill the polygon of the boundary nodes exactly once.
    double polygon = 0.0;
    for (int i = 0; i < B; ++i) {
        const auto* a = static_cast<const CMeshNode*>(list.GetAt(i));
        const auto* b = static_cast<const CMeshNode*>(list.GetAt((i + 1) % B));
        polygon += double(a->x) * b->y - double(a->y) * b->x;
    }
    polygon /= 2;
    // The tolerance is relative to the polygon's area. The comparison holds only while st covers
    // this part alone, so the caller passes a fresh one.
    if (std::fabs(st.area - polygon) > 1e-4 * std::fabs(polygon))
        out << "triangles cover " << st.area << " of a part of area " << polygon << "\n";
    st.nInnerNodes += I;
    ++st.nParts;
}

}  // namespace

void CMeshStatistics::Add(const CMeshStatistics& o)
{
    nParts += o.nParts;
    nTriangles += o.nTriangles;
    nInnerNodes += o.nInnerNodes;
    minAngle = std::min(minAngle, o.minAngle);
    sumAngles += o.sumAngles;
    area += o.area;
}

std::string CheckRegionMesh(CModelDoc& doc, CModelBlock* region, CMeshStatistics* stats)
{
    std::ostringstream out;
    if (!(region->nFlags & BF_MESHED))
        return "region not meshed\n";
    CMeshStatistics total;
    int n = 0;
    for (CModelBlock* part = region; part; part = part->pNext) {
        // A chain cannot be longer than the number of blocks, so a higher count means that it
        // loops.
        if (++n > doc.m_nBlocks) {
            out << "chain of parts does not end\n";
            break;
        }
        if (part != region && part->pOwner != region)
            out << "part not owned by its region\n";
        if (!(part->nFlags & BF_MESHED)) {
            out << "part not meshed\n";
            continue;
        }
        CMeshStatistics st;
        CheckPart(part, out, st);
        total.Add(st);
    }
    CollectBlockBoundaryNodes(nullptr);
    // Added to what the caller already holds, so one object can gather several regions; an
    // unmeshed region leaves it untouched.
    if (stats)
        stats->Add(total);
    return out.str();
}

std::string CheckMeshNodeCounts(const CModelDoc& doc)
{
    std::ostringstream out;
    long long total = 0;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        const auto* b = static_cast<const CModelBlock*>(p);
        if (b->nFlags & BF_MESHED)
            total += b->nInnerNodes;
    }
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next()) {
        const auto* e = static_cast<const CModelEdge*>(p);
        // One meshed neighbour is enough, matching ClearBlockMesh, which keeps an edge's nodes
        // counted while the other side is still meshed.
        const bool meshedSide = (e->side[0].pBlock && (e->side[0].pBlock->nFlags & BF_MESHED)) ||
                                (e->side[1].pBlock && (e->side[1].pBlock->nFlags & BF_MESHED));
        const bool flagged = (e->nFlags & EF_MESHNODES) != 0;
        if (meshedSide != flagged)
            out << "edge (" << StartVertex(e)->x << "," << StartVertex(e)->y << ")-(" << EndVertex(e)->x << ","
                << EndVertex(e)->y << ") flagged " << flagged << " next to a meshed block " << meshedSide << "\n";
        // The total follows the flag, not the neighbours, and an edge between two meshed blocks
        // counts once. Five inner nodes, four edges with two nodes each and four vertices make 5 +
        // 8 + 4 = 17.
        if (flagged)
            total += CountEdgeNodes(e, nullptr);
    }
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<const CModelVertex*>(p);
        bool meshedSide = false;
        ForEachSideAt(v, [&](CEdgeSide* s) { meshedSide = meshedSide || (s->pBlock && (s->pBlock->nFlags & BF_MESHED)); });
        const bool flagged = (v->nFlags & VF_MESHNODE) != 0;
        if (meshedSide != flagged)
            out << "vertex (" << v->x << "," << v->y << ") flagged " << flagged << " next to a meshed block "
                << meshedSide << "\n";
        if (flagged)
            ++total;
    }
    if (total != doc.m_nMeshNodes)
        out << "mesh-node total " << doc.m_nMeshNodes << " but " << total << " counted\n";
    return out.str();
}
