// Move Selection: moving, turning or scaling the selected items in place
// while the model stays a valid planar subdivision.
//
// The move marks what moves (vertices), what it touches (edges, contours,
// regions), removes the meshes it would distort, moves, and then checks that
// no two items came too close, no edges cross and no contour changed its
// nesting.  A refused move puts every position, centre, radius, spacing and
// mesh node back from a snapshot taken just before the move, so the model is
// exactly what it was (the meshes removed before the move stay removed).
#include <cmath>
#include <vector>

#include "model/BoundaryRing.h"
#include "model/CommandMarks.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "model/TransformParams.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "resources/ids/ModelDialogsIds.h"

namespace {

template <class T> T* At(void* p) { return static_cast<T*>(p); }

// These tests read the marks that MarkMovedVertices and ClassifyMove leave behind, so their
// answers hold only after both have run. A touched edge has at least one moving end. A whole edge
// moves with both ends, so it keeps its shape apart from scale.
bool Moved(const CModelVertex* v) { return (v->nFlags & VF_MOVEMARK) != 0; }
bool Touched(const CModelEdge* e) { return (e->nFlags & EF_MOVETOUCHED) != 0; }
bool Whole(const CModelEdge* e) { return (e->nFlags & EF_MOVED) != 0; }
bool ContourTouched(const CModelBlock* b) { return (b->nFlags & BF_CONTOURTOUCHED) != 0; }
bool ContourWhole(const CModelBlock* b) { return (b->nFlags & BF_CONTOURWHOLE) != 0; }

bool IsFinite(const CPointF& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The vertices of a contour, in contour order; a point block's one vertex.
std::vector<CModelVertex*> ContourVertices(const CModelBlock* b)
{
    std::vector<CModelVertex*> out;
    if (b->nFlags & BF_POINT)
        out.push_back(b->pVertex);
    else
        ForEachContourSide(b, [&](CEdgeSide* s) { out.push_back(s->pVertex); });
    return out;
}

// The sides of a contour (none for a point block or the outer block).
std::vector<CEdgeSide*> ContourSides(const CModelBlock* b)
{
    std::vector<CEdgeSide*> out;
    ForEachContourSide(b, [&](CEdgeSide* s) { out.push_back(s); });
    return out;
}

// Rules shared by the contour and pair checks.
class MoveRules {
public:
    explicit MoveRules(const CModelDoc& doc) : m_doc(doc), m_tol(doc.m_dTolerance) {}

    // Two vertices of which exactly one moved stay at least tol apart.
    bool VertexVertex(const CModelVertex* a, const CModelVertex* b) const
    {
        // A pair that both moved or both stood still passes unmeasured, since the move did not
        // bring one towards the other.
        if (a == b || Moved(a) == Moved(b))
            return true;
        return std::hypot(double(a->x) - b->x, double(a->y) - b->y) >= m_tol;
    }
    // A vertex off the edge (not one of its ends) stays tol away unless both
    // stood still or both moved as one.
    bool VertexEdge(const CModelVertex* v, const CModelEdge* e) const
    {
        if (v == StartVertex(e) || v == EndVertex(e))
            return true;
        // The distance is measured when edge and vertex did not move alike: a still vertex by a
        // touched edge, or a moved vertex by a still one. An edge with one moving end is measured
        // against every vertex, moved or not, because the edge itself swings or stretches.
        const bool check = (Touched(e) && !Moved(v)) || (Moved(v) && !Touched(e)) || (Touched(e) && !Whole(e));
        if (!check)
            return true;
        return DistancePointEdge(e, PosOf(v), nullptr) >= m_tol;
    }
    // Two edges do not cross unless both stood still or both moved as one.
    bool EdgeEdge(const CModelEdge* e1, const CModelEdge* e2) const
    {
        if (e1 == e2)
            return true;
        const bool t1 = Touched(e1), t2 = Touched(e2);
        // Two touched edges are skipped only when both are whole. A whole edge next to one with a
        // single moving end is still tested, because the second changes direction relative to the
        // first.
        const bool check = (t1 != t2) || ((t1 || t2) && !(Whole(e1) && Whole(e2)));
        if (!check)
            return true;
        CPointF points[2];
        return m_doc.IntersectEdges(e1, e2, points) == 0;
    }
    // All three rules between the sides of two contours (the same contour
    // when a == b: each pair once).
    bool Sides(const std::vector<CEdgeSide*>& a, const std::vector<CEdgeSide*>& b, bool same) const
    {
        for (size_t i = 0; i < a.size(); ++i) {
            // Within one contour j starts at i + 1, so four sides give six pairs instead of
            // sixteen. Nothing is lost, because each pair tests the vertex of either side against
            // the other edge.
            for (size_t j = same ? i + 1 : 0; j < b.size(); ++j) {
                const CModelEdge* e1 = EdgeOf(a[i]);
                const CModelEdge* e2 = EdgeOf(b[j]);
                if (!VertexEdge(a[i]->pVertex, e2) || !VertexEdge(b[j]->pVertex, e1) || !EdgeEdge(e1, e2))
                    return false;
            }
        }
        return true;
    }
    bool Vertices(const std::vector<CModelVertex*>& a, const std::vector<CModelVertex*>& b, bool same) const
    {
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = same ? i + 1 : 0; j < b.size(); ++j)
                if (!VertexVertex(a[i], b[j]))
                    return false;
        return true;
    }
    // A point against every edge of a contour.
    bool PointSides(const CModelVertex* v, const std::vector<CEdgeSide*>& sides) const
    {
        for (const CEdgeSide* s : sides)
            if (!VertexEdge(v, EdgeOf(s)))
                return false;
        return true;
    }

private:
    const CModelDoc& m_doc;
    double m_tol;
};

// Where everything a move may change stood before it.
struct MoveSnapshot {
    struct Vertex {
        CModelVertex* v;
        float x, y, spacing;
    };
    struct Edge {
        CModelEdge* e;
        float radius, cx, cy;
    };
    struct Node {
        CMeshNode* n;
        float x, y;
    };
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<Node> nodes;

    // Selects items by the same marks that ApplyMove reads, so the marks must be final by now and
    // must not change before ApplyMove runs. An item marked later would be moved but not put back.
    void Take(CModelDoc& doc)
    {
        CItemPoolCursor cur;
        for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
            auto* v = At<CModelVertex>(p);
            if (Moved(v))
                vertices.push_back({v, v->x, v->y, v->fSpacing});
        }
        for (void* p = cur.First(doc.m_edges); p; p = cur.Next()) {
            auto* e = At<CModelEdge>(p);
            if (Touched(e))
                edges.push_back({e, e->fRadius, e->cx, e->cy});
        }
        for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
            auto* b = At<CModelBlock>(p);
            if (!(b->nFlags & BF_MOVETOUCHED) || !b->pMeshNodes)
                continue;
            CItemPoolCursor nc;
            for (void* q = nc.First(*b->pMeshNodes); q; q = nc.Next()) {
                auto* n = At<CMeshNode>(q);
                nodes.push_back({n, n->x, n->y});
            }
        }
    }
    void Restore() const
    {
        for (const Vertex& s : vertices) {
            s.v->x = s.x;
            s.v->y = s.y;
            s.v->fSpacing = s.spacing;
        }
        for (const Edge& s : edges) {
            s.e->fRadius = s.radius;
            s.e->cx = s.cx;
            s.e->cy = s.cy;
        }
        for (const Node& s : nodes) {
            s.n->x = s.x;
            s.n->y = s.y;
        }
        // ApplyMove made this call on the moved nodes, so it is repeated once the old node
        // positions are back.
        CollectBlockBoundaryNodes(nullptr);
    }
};

}  // namespace

// A sign of 1 applies the transform and -1 its inverse. Sums are formed in double and narrowed to
// float at the end, so going forth and back can differ from the start by rounding.
CPointF CModelDoc::TransformPoint(float x, float y, const CTransformParams& params, int sign)
{
    const CPointD p(params.point);
    const CPointD d(x - p.x, y - p.y);
    switch (params.moveKind) {
    case TK_DISPLACEMENT:
        return CPointF(static_cast<float>(x + sign * double(params.vector.x)),
                       static_cast<float>(y + sign * double(params.vector.y)));
    case TK_ROTATION: {
        double c = params.cosine, s = params.sine;
        const double n = std::hypot(c, s);
        // Dividing by the length keeps a pair that is not of unit length from scaling the figure
        // as well as turning it: (3, 4) becomes (0.6, 0.8). With cosine 0 and sine 1 about the
        // origin, (1, 0) goes to (0, 1) for sign 1 and to (0, -1) for sign -1.
        if (n != 0.0) {
            c /= n;
            s /= n;
        } else {
            // No angle was ever set: the offset stays as it is.
            c = 1.0;
        }
        // The transposed product: (c dx - sign s dy, sign s dx + c dy).
        const CMatrix2D turn(c, sign * s, -sign * s, c);
        return CPointF(p + turn * d);
    }
    case TK_SCALING: {
        // With factor 2 about (1, 1), the point (3, 1) has offset (2, 0) and goes to (5, 1). With
        // sign -1 the offset is halved and the point goes to (2, 1).
        const double f = sign > 0 ? params.factor : 1.0 / params.factor;
        return CPointF(p + d * f);
    }
    default:
        return CPointF(x, y);
    }
}

// Rebuilds the vertex marks from the selection flags, so it can be called again after the model
// has changed. The vertex pass has to finish first: it clears old marks, and would wipe those that
// selected edges and regions add afterwards.
void CModelDoc::MarkMovedVertices()
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        v->nFlags &= ~VF_MOVEMARK;
        if (v->nFlags & VF_SELECTED)
            v->nFlags |= VF_MOVEMARK;
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = At<CModelEdge>(p);
        if (e->nFlags & EF_SELECTED) {
            StartVertex(e)->nFlags |= VF_MOVEMARK;
            EndVertex(e)->nFlags |= VF_MOVEMARK;
        }
    }
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        auto* region = At<CModelBlock>(p);
        if (!(region->nFlags & BF_SELECTED))
            continue;
        // A selected region takes along the vertices of every item in its chain, so its inner
        // contours and points travel with its outline.
        ForEachChainItem(region, [](CModelBlock* b) {
            for (CModelVertex* v : ContourVertices(b))
                v->nFlags |= VF_MOVEMARK;
        });
    }
}

// Derives edge, contour and region marks from the vertex marks, so MarkMovedVertices must run
// before it. It also adds vertex marks of its own, on ends of edge pieces and on contours of
// wholly moving regions, which ApplyMove then obeys.
void CModelDoc::ClassifyMove()
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_blocks); p; p = cur.Next())
        At<CModelBlock>(p)->nFlags &= ~(BF_MOVETOUCHED | BF_MOVEWHOLE | BF_CONTOURTOUCHED | BF_CONTOURWHOLE);
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = At<CModelEdge>(p);
        e->nFlags &= ~(EF_MOVETOUCHED | EF_MOVED);
        if (e->nFlags & EF_CUT)
            continue;
        if (Moved(StartVertex(e)) && Moved(EndVertex(e))) {
            e->nFlags |= EF_MOVETOUCHED | EF_MOVED;
            continue;
        }
        // A piece whose own ends are not both marked is judged by the edge it was drawn as. If
        // both drawn ends move, the piece moves whole and its own ends are marked too; otherwise
        // an auxiliary vertex in the middle would stay behind and bend the edge.
        CModelEdge drawn;
        GetDrawnEdge(e, &drawn);
        const bool a = Moved(StartVertex(&drawn)), b = Moved(EndVertex(&drawn));
        if (a || b)
            e->nFlags |= EF_MOVETOUCHED;
        if (a && b) {
            e->nFlags |= EF_MOVED;
            StartVertex(e)->nFlags |= VF_MOVEMARK;
            EndVertex(e)->nFlags |= VF_MOVEMARK;
        }
    }
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        auto* region = At<CModelBlock>(p);
        // Items with an owner are reached through the chain of the region that owns them, so each
        // region is classified once.
        if (region->pOwner)
            continue;
        bool touched = false, whole = true;
        ForEachChainItem(region, [&](CModelBlock* b) {
            bool some = false, all = true;
            // The outer block has no contour of its own. Counting it as untouched but whole leaves
            // the verdict on its region to the other items in the chain.
            if (b == m_pOuterBlock) {
                some = false;
                all = true;
            } else {
                for (const CModelVertex* v : ContourVertices(b)) {
                    // Auxiliary vertices have no say here, because they follow the drawn edges.
                    // Counting an unmarked one would make a fully moving contour look partly
                    // moved.
                    if (v->nFlags & VF_AUX)
                        continue;
                    if (Moved(v))
                        some = true;
                    else
                        all = false;
                }
            }
            if (some)
                b->nFlags |= BF_CONTOURTOUCHED;
            if (all)
                b->nFlags |= BF_CONTOURWHOLE;
            touched = touched || some;
            whole = whole && all;
        });
        // This needs a second walk, since whether the region is touched or whole is known only
        // after every contour has been seen. One still contour makes the region not whole, even if
        // its others move completely.
        ForEachChainItem(region, [&](CModelBlock* b) {
            if (touched)
                b->nFlags |= BF_MOVETOUCHED;
            if (whole)
                b->nFlags |= BF_MOVEWHOLE;
            // When the whole region moves, every side of such a contour moves with it. Cut edges
            // on it, which the edge pass skipped, get their marks here.
            if (whole && (b->nFlags & BF_PART)) {
                ForEachContourSide(b, [](CEdgeSide* s) {
                    s->pVertex->nFlags |= VF_MOVEMARK;
                    EdgeOf(s)->nFlags |= EF_MOVETOUCHED | EF_MOVED;
                });
            }
        });
    }
}

// Carries out the move on whatever is marked, without checking the result. Vertices go first, then
// arcs, because a partly moved arc is rebuilt from the new positions of its ends. With a null
// extent no bounds are gathered; otherwise the rectangle only grows from what the caller put in.
void CModelDoc::ApplyMove(int sign, const CTransformParams& params, CRect2f* extent)
{
    const bool scaling = params.moveKind == TK_SCALING;
    const double f = scaling ? (sign > 0 ? params.factor : 1.0 / params.factor) : 1.0;
    CItemPoolCursor cur;
    // The angle each partly moved arc subtends, taken before its ends move.
    struct Bent {
        CModelEdge* e;
        double angle;
        double chord;
    };
    std::vector<Bent> bent;
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = At<CModelEdge>(p);
        // An arc with one moving end has no transformed centre that would fit both ends. Its angle
        // is kept instead: a 90 degree arc over a chord of 2 has radius about 1.41, and over a
        // chord stretched to 4 about 2.83.
        if (Touched(e) && !Whole(e) && IsArc(e)) {
            const CPointD d = PosOf(EndVertex(e)) - PosOf(StartVertex(e));
            bent.push_back({e, EdgeArcAngle(e), std::sqrt(Norm2(d))});
        }
    }
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        auto* v = At<CModelVertex>(p);
        if (!Moved(v))
            continue;
        const CPointF q = TransformPoint(v->x, v->y, params, sign);
        v->x = q.x;
        v->y = q.y;
        if (scaling)
            v->fSpacing = static_cast<float>(v->fSpacing * f);
        if (extent)
            extent->Union(*extent, CRect2f::FromPoint(q));
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        auto* e = At<CModelEdge>(p);
        // Arcs that move whole keep their angle, so carrying the centre and scaling the radius is
        // enough. Straight edges need nothing beyond their vertices.
        if (!Touched(e) || !Whole(e) || !IsArc(e))
            continue;
        const CPointF c = TransformPoint(e->cx, e->cy, params, sign);
        e->cx = c.x;
        e->cy = c.y;
        if (scaling)
            e->fRadius = static_cast<float>(e->fRadius * f);
    }
    for (const Bent& b : bent) {
        const CPointD d = PosOf(EndVertex(b.e)) - PosOf(StartVertex(b.e));
        // Between ends that nearly coincide an angle does not fix a usable arc, so the rebuild is
        // left out if the chord was or has become no longer than the tolerance.
        if (b.chord > m_dTolerance && std::sqrt(Norm2(d)) > m_dTolerance)
            SetEdgeArc(b.e, b.angle);
    }
    // An arc can bulge beyond its end points, so its rectangle is added too, and only now that
    // centres and radii are up to date.
    if (extent) {
        for (void* p = cur.First(m_edges); p; p = cur.Next()) {
            auto* e = At<CModelEdge>(p);
            if (Touched(e) && IsArc(e))
                extent->Union(*extent, GetEdgeRect(e, false));
        }
    }
    // In MoveSelection the meshes still present in touched regions belong to regions that move
    // whole, so transforming their nodes keeps the elements in shape.
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        auto* b = At<CModelBlock>(p);
        if (!(b->nFlags & BF_MOVETOUCHED) || !b->pMeshNodes)
            continue;
        CItemPoolCursor nc;
        for (void* q = nc.First(*b->pMeshNodes); q; q = nc.Next()) {
            auto* n = At<CMeshNode>(q);
            const CPointF t = TransformPoint(n->x, n->y, params, sign);
            n->x = t.x;
            n->y = t.y;
        }
    }
    CollectBlockBoundaryNodes(nullptr);
}

// Checks one contour against itself and returns 0 if it is sound, -1 if not. Points and blocks
// without a start side have nothing to compare.
int CModelDoc::CheckContourAfterMove(const CModelBlock* b) const
{
    if (b->nFlags & BF_POINT)
        return 0;
    if (!b->pStart)
        return 0;
    // The outline of a region must keep a positive signed area; a move that turns it inside out
    // makes the area negative. Writing the test as a negated comparison also refuses a zero area
    // and a NaN.
    if (!b->pOwner && !(ContourArea(b) > 0.0))
        return -1;
    const MoveRules rules(*this);
    const std::vector<CModelVertex*> vs = ContourVertices(b);
    if (!rules.Vertices(vs, vs, true))
        return -1;
    const std::vector<CEdgeSide*> sides = ContourSides(b);
    return rules.Sides(sides, sides, true) ? 0 : -1;
}

// Checks two items of one region's chain, p being the earlier one. Distances and crossings come
// first, then nesting: an item must lie inside the region's outline and outside its other
// contours.
int CModelDoc::CheckContourPairAfterMove(const CModelBlock* p, const CModelBlock* q) const
{
    if (p == m_pOuterBlock)
        return 0;
    const MoveRules rules(*this);
    const bool pointP = (p->nFlags & BF_POINT) != 0, pointQ = (q->nFlags & BF_POINT) != 0;
    if (pointP && pointQ) {
        const CModelVertex* a = p->pVertex;
        const CModelVertex* b = q->pVertex;
        if (Moved(a) == Moved(b))
            return 0;
        return std::hypot(double(a->x) - b->x, double(a->y) - b->y) > m_dTolerance ? 0 : -1;
    }
    if (pointP || pointQ) {
        const CModelBlock* point = pointP ? p : q;
        const CModelBlock* contour = pointP ? q : p;
        const CModelVertex* v = point->pVertex;
        if (!rules.Vertices({const_cast<CModelVertex*>(v)}, ContourVertices(contour), false))
            return -1;
        if (!rules.PointSides(v, ContourSides(contour)))
            return -1;
        // The result 2 is taken as inside and 0 as outside. Any other result fails in both
        // branches, so a point that is not clearly on the required side refuses the move.
        const int where = PointInContour(contour, v->x, v->y);
        if (!contour->pOwner)
            return where == 2 ? 0 : -1;
        return where == 0 ? 0 : -1;
    }
    if (!rules.Vertices(ContourVertices(p), ContourVertices(q), false))
        return -1;
    if (!rules.Sides(ContourSides(p), ContourSides(q), false))
        return -1;
    // One vertex of each contour is enough to decide nesting, because the edges have just been
    // found not to cross and a contour then lies entirely on one side of the other.
    const CModelVertex* fp = p->pStart->pVertex;
    const CModelVertex* fq = q->pStart->pVertex;
    if (!p->pOwner)
        return PointInContour(p, fq->x, fq->y) == 2 ? 0 : -1;
    // Both directions are needed. If q has swallowed p, the vertex of p lies inside q while the
    // vertex of q is still outside p.
    if (PointInContour(p, fq->x, fq->y) == 2 || PointInContour(q, fp->x, fp->y) == 2)
        return -1;
    return 0;
}

// Runs in two passes: each partly moved contour against itself, then pairs of contours within each
// region that was touched but did not move whole. Contours and regions that moved as one are
// skipped.
int CModelDoc::CheckMoveIntegrity() const
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        const auto* b = At<const CModelBlock>(p);
        if (ContourTouched(b) && !ContourWhole(b) && CheckContourAfterMove(b) != 0)
            return -1;
    }
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        auto* region = At<CModelBlock>(p);
        if (region->pOwner || !(region->nFlags & BF_MOVETOUCHED) || (region->nFlags & BF_MOVEWHOLE))
            continue;
        std::vector<const CModelBlock*> items;
        ForEachChainItem(region, [&](CModelBlock* b) { items.push_back(b); });
        for (size_t i = 0; i < items.size(); ++i) {
            for (size_t j = i + 1; j < items.size(); ++j) {
                const CModelBlock* a = items[i];
                const CModelBlock* b = items[j];
                // Skips pairs whose relative position cannot have changed: both untouched, or both
                // touched and whole. A whole contour beside a still one is compared, and so is any
                // pair with a partly moved contour.
                if (ContourTouched(a) == ContourTouched(b) &&
                    (!ContourTouched(a) || (ContourWhole(a) && ContourWhole(b))))
                    continue;
                if (CheckContourPairAfterMove(a, b) != 0)
                    return -1;
            }
        }
    }
    return 0;
}

// Overflow has to be caught separately, because an infinite distance passes a test for at least
// the tolerance. Scaling a coordinate of 1e30 by 1e10, for example, exceeds the range of float.
bool CModelDoc::MovedGeometryIsFinite() const
{
    CItemPoolCursor cur;
    for (void* p = cur.First(m_vertices); p; p = cur.Next()) {
        const auto* v = At<const CModelVertex>(p);
        if (Moved(v) && (!IsFinite(CPointF(v->x, v->y)) || !std::isfinite(v->fSpacing)))
            return false;
    }
    for (void* p = cur.First(m_edges); p; p = cur.Next()) {
        const auto* e = At<const CModelEdge>(p);
        if (Touched(e) && (!IsFinite(CPointF(e->cx, e->cy)) || !std::isfinite(e->fRadius)))
            return false;
    }
    for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
        const auto* b = At<const CModelBlock>(p);
        if (!(b->nFlags & BF_MOVETOUCHED) || !b->pMeshNodes)
            continue;
        CItemPoolCursor nc;
        for (void* q = nc.First(*b->pMeshNodes); q; q = nc.Next())
            if (!IsFinite(CPointF(At<CMeshNode>(q)->x, At<CMeshNode>(q)->y)))
                return false;
    }
    return true;
}

// Returns 1 if the selection was moved and 0 if the move was refused.
int CModelDoc::MoveSelection(const CTransformParams& params)
{
    const CCommandMarks<CModelVertex> vertexMarks(m_vertices, VF_MOVEMARK);
    const CCommandMarks<CModelEdge> edgeMarks(m_edges, EF_MOVETOUCHED | EF_MOVED);
    const CCommandMarks<CModelBlock> blockMarks(m_blocks,
                                                BF_MOVETOUCHED | BF_MOVEWHOLE | BF_CONTOURTOUCHED | BF_CONTOURWHOLE);
    MarkMovedVertices();
    ClassifyMove();
    // Meshes that the move would distort go first; each removal re-links
    // blocks, so the search starts over.
    for (bool removed = true; removed;) {
        // Leaving the inner loop after each removal drops a cursor that the re-linking may have
        // made stale. The marks are then rebuilt before the next search, and the loop ends with
        // the first search that finds no partly moved mesh.
        removed = false;
        CItemPoolCursor cur;
        for (void* p = cur.First(m_blocks); p; p = cur.Next()) {
            auto* b = At<CModelBlock>(p);
            if ((b->nFlags & BF_MESHED) && (b->nFlags & BF_MOVETOUCHED) && !(b->nFlags & BF_MOVEWHOLE)) {
                RemoveMesh(b);
                removed = true;
                break;
            }
        }
        if (removed) {
            MarkMovedVertices();
            ClassifyMove();
        }
    }
    // Erasing must come before ApplyMove, while the marked items still have the coordinates they
    // were drawn with. Both ways out below draw them again, at the old or the new place.
    EraseMarked();
    CRect2f extent = GetExtent();
    MoveSnapshot before;
    before.Take(*this);
    ApplyMove(1, params, &extent);
    // The finite test comes first, so the geometric checks run on real numbers only.
    if (!MovedGeometryIsFinite() || CheckMoveIntegrity() != 0) {
        before.Restore();
        DrawMarked();
        return 0;
    }
    // Reached only by an accepted move, so a refusal leaves the spacing state and the stored
    // extent as they were here.
    m_bSpacingDirty = true;
    SetModifiedFlag();
    SetExtent(extent);
    DrawMarked();
    return 1;
}

void CModelDoc::OnMoveSelection()
{
    // Any result of Edit other than 1 ends the command before a mark is set or a mesh removed.
    CTransformParams params(1, m_nUnit, m_nClass, m_bPolar);
    if (params.Edit() != 1)
        return;
    if (MoveSelection(params) == 0)
        fw::GetUi().MessageBox(fw::LoadString(IDS_MOVE_BREAKS_INTEGRITY), fw::MbOk | fw::MbIconWarning);
}
