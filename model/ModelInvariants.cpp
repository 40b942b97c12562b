/*
 * Tests whether the half-edge structure of a model document holds together and returns the
 * problems as text, one per line. A Checker collects pointers to the records in the pools, then
 * runs its stages in a fixed order, each only if nothing has failed so far, because the later
 * stages follow rings and chains that earlier ones have walked with guards. The vertex stage also
 * notes which sides it met in rings, and the edge stage looks them up. A second, independent
 * function tests edges and vertices geometrically for crossings and stray contacts.
 */
#include "model/ModelInvariants.h"

#include <cmath>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/EdgeGeometry.h"
#include "model/ModelDoc.h"
#include "model/SideRings.h"

namespace {

// Good for one Run: Gather appends to the vectors and the problem count is not reset, so a second
// Run would see each record twice. It holds a reference to the document and raw pointers into its
// pools, so the document must stay alive and unchanged meanwhile.
class Checker {
public:
    explicit Checker(const CModelDoc& doc) : m_doc(doc) {}

    std::string Run()
    {
        Gather();
        if (Problems() == 0)
            CheckVertices();
        if (Problems() == 0)
            CheckEdges();
        if (Problems() == 0)
            CheckBlocks();
        if (Problems() == 0)
            CheckChains();
        // Must follow CheckChains: the placement test walks pOwner and pNext without a guard of
        // its own, and a chain that does not end would keep it looping.
        if (Problems() == 0)
            CheckHolePlacement();
        if (Problems() == 0)
            CheckEuler();
        return m_out.str();
    }

private:
    int Problems() const { return m_nProblems; }
    // Counts the problem and hands back the stream, so the caller writes the text and ends it with
    // a newline. The count, not the text, is what stops the later stages.
    std::ostream& Fail()
    {
        ++m_nProblems;
        return m_out;
    }

    // The address must be the start of a record: IndexOf also finds an index for an address inside
    // one (LiveSide depends on that), so the comparison with GetAt is what rejects a pointer into
    // the middle.
    template <class T> bool Live(const CItemPool& pool, const T* p) const
    {
        if (!p)
            return false;
        const int i = pool.IndexOf(p);
        return i >= 0 && pool.GetAt(i) == static_cast<const void*>(p) && !CItemPool::IsFree(p);
    }
    // A side has no pool of its own; it is embedded in an edge. The edge is found from the side's
    // address, which must then be exactly that of side[0] or side[1].
    bool LiveSide(const CEdgeSide* s) const
    {
        if (!s)
            return false;
        const int i = m_doc.m_edges.IndexOf(s);
        if (i < 0)
            return false;
        const auto* e = static_cast<const CModelEdge*>(m_doc.m_edges.GetAt(i));
        return !CItemPool::IsFree(e) && (s == &e->side[0] || s == &e->side[1]);
    }
    bool LabelOk(int label) const
    {
        if (label == -1)
            return true;
        const void* p = m_doc.m_labels.GetAt(label);
        return label >= 0 && p && !CItemPool::IsFree(p);
    }

    void Gather()
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(m_doc.m_vertices); p; p = cur.Next())
            m_vertices.push_back(static_cast<const CModelVertex*>(p));
        for (void* p = cur.First(m_doc.m_edges); p; p = cur.Next())
            m_edges.push_back(static_cast<const CModelEdge*>(p));
        for (void* p = cur.First(m_doc.m_blocks); p; p = cur.Next())
            m_blocks.push_back(static_cast<const CModelBlock*>(p));
        // Three numbers must agree: the records met by the cursor, the document's own counter and
        // the pool's count.
        if (int(m_vertices.size()) != m_doc.m_nVertices || m_doc.m_vertices.GetCount() != m_doc.m_nVertices)
            Fail() << "vertex count " << m_doc.m_nVertices << " but " << m_vertices.size() << " records\n";
        if (int(m_edges.size()) != m_doc.m_nEdges || m_doc.m_edges.GetCount() != m_doc.m_nEdges)
            Fail() << "edge count " << m_doc.m_nEdges << " but " << m_edges.size() << " records\n";
        if (int(m_blocks.size()) != m_doc.m_nBlocks || m_doc.m_blocks.GetCount() != m_doc.m_nBlocks)
            Fail() << "block count " << m_doc.m_nBlocks << " but " << m_blocks.size() << " records\n";
        if (m_doc.m_pendingEdges.GetCount() != 0)
            Fail() << "pending queue not empty\n";
        const CModelBlock* outer = m_doc.m_pOuterBlock;
        if (!Live(m_doc.m_blocks, outer))
            Fail() << "no outer block\n";
        else if (outer->pStart || outer->pOwner || (outer->nFlags & (BF_POINT | BF_DEGENERATE)))
            Fail() << "outer block has a contour, an owner or point flags\n";
        // Bound for the ring and contour walks. E edges have 2E sides, so a longer walk has gone
        // round without meeting its start; with 3 edges there are 6 sides and the cap is 8.
        m_cap = 2 * int(m_edges.size()) + 2;
    }

    void CheckVertices()
    {
        // Counts how many edge sides end at each vertex. Both sides of an edge are counted, so
        // each of its two vertices gets one from it, and a vertex missing from the map has no
        // edge.
        std::unordered_map<const CModelVertex*, int> ends;
        for (const CModelEdge* e : m_edges)
            for (int k = 0; k < 2; ++k)
                ++ends[e->side[k].pVertex];
        for (const CModelVertex* v : m_vertices) {
            if (!LabelOk(v->nLabel))
                Fail() << "vertex label " << v->nLabel << " out of range\n";
            const bool point = (v->nFlags & VF_POINT) != 0;
            if (v->nFlags & VF_NEW)
                Fail() << "vertex still flagged new\n";
            // The flag also tells which member of the pSide/pPointBlock union is in use, so after
            // a mismatch the vertex is skipped instead of being read through the wrong member.
            if (point != (ends.count(v) == 0)) {
                Fail() << "vertex (" << v->x << ", " << v->y << ") point flag " << point << " but "
                       << ends[v] << " edge ends\n";
                continue;
            }
            if (point) {
                const CModelBlock* b = v->pPointBlock;
                // A point block needs both flags, hence the comparison with the whole mask instead
                // of a test for either bit. The link must also run back to this vertex, and an
                // owner must be set.
                if (!Live(m_doc.m_blocks, b) || (b->nFlags & (BF_POINT | BF_DEGENERATE)) != (BF_POINT | BF_DEGENERATE) ||
                    b->pVertex != v || !b->pOwner)
                    Fail() << "point vertex (" << v->x << ", " << v->y << ") without a proper point block\n";
                continue;
            }
            CheckRing(v);
        }
    }

    void CheckRing(const CModelVertex* v)
    {
        const CEdgeSide* first = v->pSide;
        std::vector<const CEdgeSide*> ring;
        const CEdgeSide* s = first;
        // The test comes last so that a ring of one side, whose pNext is itself, is still walked
        // once. A null or stale pNext ends the walk at the LiveSide test of the next round.
        do {
            if (!LiveSide(s) || int(ring.size()) > m_cap) {
                Fail() << "ring of (" << v->x << ", " << v->y << ") broken\n";
                return;
            }
            if (Origin(s) != v)
                Fail() << "ring of (" << v->x << ", " << v->y << ") holds a side from elsewhere\n";
            // The set is shared by the rings of all vertices, so this catches a side met a second
            // time, whether in another ring or in a loop that misses the first side.
            if (!m_inRing.insert(s).second)
                Fail() << "side in two rings\n";
            ring.push_back(s);
            s = s->pNext;
        } while (s != first);
        // One or two sides are in clockwise order whichever way they are linked; only three or
        // more can be out of order.
        const int n = int(ring.size());
        if (n < 3)
            return;
        // Each side must lie in the clockwise gap between its neighbours.
        // Rings that block splitting cut into were ordered by mesh directions.
        // The comparison is the kernel's own, with the keys' tolerance.
        bool mesh = false;
        // One cut edge switches the keys of the whole ring to mesh directions, so that keys of the
        // same kind are compared with each other.
        for (const CEdgeSide* side : ring)
            mesh = mesh || (EdgeOf(side)->nFlags & EF_CUT);
        for (int i = 0; i < n; ++i) {
            const CEdgeSide* r = ring[(i + n - 1) % n];
            const CEdgeSide* p = ring[i];
            const CEdgeSide* q = ring[(i + 1) % n];
            const CDirectionKey kp = DirectionKey(p, mesh);
            const CDirectionKey kr = DirectionKey(r, mesh);
            const CDirectionKey kq = DirectionKey(q, mesh);
            const int cNew = CompareDirections(kp, kq);
            const int cOld = CompareDirections(kp, kr);
            const int cRs = CompareDirections(kq, kr);
            // If q sorts after r, p must lie after r and not after q. Otherwise the gap wraps past
            // the end of the key order and one of the two is enough. With plain numbers as keys,
            // r=10, p=20, q=30 passes by the second half; r=30, p=40, q=10 passes by the first, as
            // p is after r.
            const bool inGap = (cRs < 1 && (cNew <= 0 || cOld == 1)) || (cRs == 1 && cNew <= 0 && cOld == 1);
            if (!inGap) {
                Fail() << "ring of (" << v->x << ", " << v->y << ") not clockwise at side to ("
                       << p->pVertex->x << ", " << p->pVertex->y << ")\n";
                return;
            }
        }
    }

    void CheckEdges()
    {
        for (const CModelEdge* e : m_edges) {
            if (!LabelOk(e->nLabel))
                Fail() << "edge label " << e->nLabel << " out of range\n";
            if (e->nFlags & EF_PENDING)
                Fail() << "linked edge flagged pending\n";
            // EdgeOf steps back by nSide to find the edge, so a wrong number would make it and
            // Twin compute an address outside this edge.
            if (e->side[0].nSide != 0 || e->side[1].nSide != 1)
                Fail() << "edge side numbers wrong\n";
            const CModelVertex* a = StartVertex(e);
            const CModelVertex* b = EndVertex(e);
            if (!Live(m_doc.m_vertices, a) || !Live(m_doc.m_vertices, b) || a == b) {
                Fail() << "edge ends missing or equal\n";
                continue;
            }
            // The comparison rejects negative radii and NaN, isfinite rejects infinity. Zero does
            // not get here, since it marks a straight edge.
            if (IsArc(e) && !(e->fRadius > 0.0f && std::isfinite(e->fRadius)))
                Fail() << "arc with radius " << e->fRadius << "\n";
            for (int k = 0; k < 2; ++k) {
                const CModelBlock* blk = e->side[k].pBlock;
                // Neither the outer block nor a point block has contour sides. A side facing the
                // unbounded region carries the hole block of its piece instead.
                if (!Live(m_doc.m_blocks, blk) || blk == m_doc.m_pOuterBlock || (blk->nFlags & BF_POINT))
                    Fail() << "edge (" << a->x << ", " << a->y << ")-(" << b->x << ", " << b->y << ") side " << k
                           << " has no proper block\n";
                // CheckVertices filled the set by walking from the vertices, so a side absent from
                // it cannot be reached from its origin.
                if (!m_inRing.count(&e->side[k]))
                    Fail() << "edge side not in its origin's ring\n";
            }
        }
    }

    void CheckBlocks()
    {
        long sides = 0;
        for (const CModelBlock* b : m_blocks) {
            if (!LabelOk(b->nLabel))
                Fail() << "block label " << b->nLabel << " out of range\n";
            if (b == m_doc.m_pOuterBlock)
                continue;
            if (!b->pMeshNodes || !b->pMeshEdges)
                Fail() << "block without mesh pools\n";
            if (b->nFlags & BF_POINT) {
                if (!Live(m_doc.m_vertices, b->pVertex) || b->pVertex->pPointBlock != b ||
                    !(b->pVertex->nFlags & VF_POINT))
                    Fail() << "point block not owned by its vertex\n";
                continue;
            }
            if (!LiveSide(b->pStart)) {
                Fail() << "block without start side\n";
                continue;
            }
            bool allTwins = true, anyCut = false, broken = false;
            double perimeter = 0.0;
            int n = 0;
            const CEdgeSide* s = b->pStart;
            do {
                if (!LiveSide(s) || n > m_cap) {
                    broken = true;
                    break;
                }
                if (s->pBlock != b)
                    Fail() << "contour side carries another block\n";
                // allTwins stays true only if the contour has this block on both sides of each
                // edge, as with a lone line, which encloses no area.
                if (Twin(s)->pBlock != b)
                    allTwins = false;
                if (EdgeOf(s)->nFlags & EF_CUT)
                    anyCut = true;
                perimeter += EdgeLength(EdgeOf(s));
                ++n;
                // The twin leaves the vertex where s ends, and the next side clockwise from it
                // continues the contour with the block still on the left.
                s = Twin(s)->pNext;
            } while (s != b->pStart);
            if (broken) {
                Fail() << "contour does not close\n";
                continue;
            }
            sides += n;
            if (allTwins != ((b->nFlags & BF_DEGENERATE) != 0))
                Fail() << "degenerate flag " << ((b->nFlags & BF_DEGENERATE) != 0) << " of a contour of " << n
                       << " sides is wrong\n";
            if (anyCut != ((b->nFlags & BF_PART) != 0))
                Fail() << "part flag wrong\n";
            const double area = ContourArea(b);
            // The allowance grows with the perimeter, because shifting points by the tolerance
            // changes the area in proportion to the length. Tolerance 0.001 and perimeter 40 give
            // 0.4. The small constant keeps it above zero.
            const double eps = 10.0 * m_doc.m_dTolerance * perimeter + 1e-12;
            // Counter-clockwise contours have positive area. A region or part may fall below zero
            // only by the allowance and may not be degenerate; a hole may be degenerate, and
            // otherwise must not exceed the allowance.
            if (!IsHole(b) && (area < -eps || allTwins))
                Fail() << "region contour with area " << area << (allTwins ? " (degenerate)" : "") << "\n";
            if (IsHole(b) && !allTwins && area > eps)
                Fail() << "hole contour with area " << area << "\n";
        }
        // Each side carries one block, so if the contours together hold 2E sides, none is left
        // out. A square with a diagonal has 5 edges: two triangles of 3 sides and an outside
        // contour of 4 make 10.
        if (sides != 2 * long(m_edges.size()))
            Fail() << "contours hold " << sides << " sides, edges have " << 2 * m_edges.size() << "\n";
    }

    void CheckChains()
    {
        int holes = 0, chained = 0;
        for (const CModelBlock* b : m_blocks) {
            if (b->pOwner) {
                ++holes;
                if (!Live(m_doc.m_blocks, b->pOwner) || b->pOwner->pOwner)
                    Fail() << "hole owned by a missing block or by a hole\n";
                continue;
            }
            int n = 0;
            for (const CModelBlock* h = b->pNext; h; h = h->pNext) {
                // A chain cannot hold more blocks than exist, so passing that number means it runs
                // in a circle.
                if (++n > int(m_blocks.size()) || !Live(m_doc.m_blocks, h)) {
                    Fail() << "hole chain does not end\n";
                    break;
                }
                if (h->pOwner != b)
                    Fail() << "chained hole names another owner\n";
                ++chained;
            }
        }
        // Parts count here too, as they have an owner. Each chained block has been matched with
        // its chain head, so equal totals mean that no owned block is missing from its owner's
        // chain.
        if (holes != chained)
            Fail() << holes << " holes but " << chained << " chained\n";
    }

    // A piece of a block split for meshing: chained to that block like a
    // hole, but a region of its own (counter-clockwise, a face).
    static bool IsPart(const CModelBlock* b)
    {
        // Under a meshed owner the whole chain counts as parts, so those blocks are left out of
        // the hole placement test and count as faces in CheckEuler.
        return b->pOwner && ((b->nFlags & BF_PART) || (b->pOwner->nFlags & BF_MESHED));
    }
    static bool IsHole(const CModelBlock* b) { return b->pOwner && !IsPart(b); }

    // The point of a hole by which its place is judged: a vertex of it.
    static const CModelVertex* TestVertex(const CModelBlock* h)
    {
        return (h->nFlags & BF_POINT) ? h->pVertex : h->pStart->pVertex;
    }

    // Whether p lies in the face of region r: inside its contour (on it counts
    // when `onCounts`) and in no island of its holes other than `skip`.
    bool InFace(const CModelBlock* r, const CModelVertex* p, const CModelBlock* skip, bool onCounts) const
    {
        // The result is used as 0 for outside, 1 for on the contour and 2 for inside. r may be the
        // outer block, which has no contour.
        const int in = PointInContour(r, p->x, p->y);
        if (in == 0 || (in == 1 && !onCounts))
            return false;
        // Only a point strictly inside an island is excluded; one on the island's border still
        // belongs to the face.
        for (const CModelBlock* h = r->pNext; h; h = h->pNext)
            if (h != skip && IsHole(h) && PointInContour(h, p->x, p->y) == 2)
                return false;
        return true;
    }

    void CheckHolePlacement()
    {
        for (const CModelBlock* h : m_blocks) {
            if (!IsHole(h))
                continue;
            const CModelVertex* v = TestVertex(h);
            // The hole itself is skipped, since its own vertex must not be judged against it.
            // Touching the owner's contour is allowed here, but contact with another region's
            // contour does not count as lying in it below.
            if (!InFace(h->pOwner, v, h, true))
                Fail() << "hole at (" << v->x << ", " << v->y << ") lies outside its owner's region\n";
            for (const CModelBlock* r : m_blocks)
                if (!r->pOwner && r != h->pOwner && InFace(r, v, h, false))
                    Fail() << "hole at (" << v->x << ", " << v->y << ") lies in another region\n";
        }
    }

    void CheckEuler()
    {
        long faces = 0, pieces = 0;
        // The outer block has no owner and counts as a face. A lone triangle has V=3, E=3, two
        // faces (inside and outer) and one piece: 3-3+2 = 1+1. A point vertex inside it adds one
        // to V and one to the pieces.
        for (const CModelBlock* b : m_blocks)
            (IsHole(b) ? pieces : faces) += 1;
        const long lhs = long(m_vertices.size()) - long(m_edges.size()) + faces;
        if (lhs != 1 + pieces)
            Fail() << "Euler: V - E + F = " << lhs << " but 1 + C = " << 1 + pieces << "\n";
    }

    const CModelDoc& m_doc;
    std::ostringstream m_out;
    int m_nProblems = 0;
    int m_cap = 0;
    std::vector<const CModelVertex*> m_vertices;
    std::vector<const CModelEdge*> m_edges;
    std::vector<const CModelBlock*> m_blocks;
    // Sides met by CheckRing, kept for the lookup in CheckEdges.
    std::unordered_set<const CEdgeSide*> m_inRing;
};

}  // namespace

std::string CheckModelInvariants(const CModelDoc& doc)
{
    return Checker(doc).Run();
}

// Lists all problems without stopping at the first. The links between records are taken as sound
// here; CheckModelInvariants is the test for those.
std::string CheckModelGeometry(const CModelDoc& doc)
{
    std::vector<const CModelEdge*> edges;
    std::vector<const CModelVertex*> vertices;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next())
        edges.push_back(static_cast<const CModelEdge*>(p));
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next())
        vertices.push_back(static_cast<const CModelVertex*>(p));
    std::ostringstream out;
    for (size_t i = 0; i < edges.size(); ++i) {
        // Starting at i + 1 takes each pair once and spares an edge from being tested against
        // itself: 10 edges give 45 pairs. Only the first point of a pair is reported, even if two
        // arcs meet twice.
        for (size_t j = i + 1; j < edges.size(); ++j) {
            CPointF pts[2];
            if (doc.IntersectEdges(edges[i], edges[j], pts) > 0)
                out << "edges cross at (" << pts[0].x << ", " << pts[0].y << ")\n";
        }
        for (const CModelVertex* v : vertices) {
            // An edge's own ends lie on it by definition, so they are left out before the distance
            // test.
            if (StartVertex(edges[i]) == v || EndVertex(edges[i]) == v)
                continue;
            if (PointOnEdge(edges[i], v->x, v->y, doc.m_dTolerance))
                out << "vertex (" << v->x << ", " << v->y << ") lies on an edge\n";
        }
    }
    return out.str();
}
