/*
 * Fills one part of a block with triangles. TriangulatePart collects the boundary nodes, builds
 * their ring and counts them, then hands over to CFront::Run and after it to SmoothPart. Run
 * repeats one cycle: SmallestCodeFrom picks a node, AngleCode and Crosses judge the move, and
 * AddFrontNode or CloseFrontNode links the new edges and renews the codes and segments beside
 * them. The boundary nodes lie in one shared list that drawing another block can refill, so both
 * stages check whose nodes it holds after polling Esc. Smoothing has to come last: it moves the
 * inner nodes the front made and leaves the links alone.
 */
#include "model/AdvancingFront.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/ItemPool.h"
#include "foundation/NumericHelpers.h"
#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "platform/core/Errors.h"
#include "platform/core/Ui.h"
#include "problem/StatusText.h"
#include "resources/ids/StringsModel.h"

namespace {

// Read once, when a CFront is built, so a change reaches later fronts but not one already running.
int g_indexThreshold = 48;

// 30000 / pi, as the codes are defined.
constexpr double kCodesPerRadian = 9549.296585513720;
constexpr double kPi = 3.14159265358979323846;
// Lies above the highest code that is stored, 32500, so a leaf with this value cannot win the
// minimum while the front still has a node.
constexpr std::uint16_t kOffFront = 0xFFFF;

CMeshNode* NextNode(const CMeshNode* f) { return f->pSide->pNode; }
CMeshNode* PrevNode(const CMeshNode* f) { return f->pSide->pNext->pNode; }
// Bit 0 of nCode is not part of the code; SetCode keeps it when it stores a new one.
int CodeOf(const CMeshNode* n) { return n->nCode >> 1; }
CPointF Pos(const CMeshNode* n) { return {n->x, n->y}; }

// A node's sides form a circular list, so there is no end to treat apart. Inserted after a front
// side, the new side lands where PrevNode looks, which gives the node a new previous neighbour
// while pSide stays as it is.
void InsertAfter(CMeshSide* at, CMeshSide* s)
{
    s->pNext = at->pNext;
    at->pNext = s;
}

bool EscDown() { return fw::GetUi().EscPressed(); }

// A value equal to a limit counts as inside, so a segment that only touches the box still goes on
// to the exact test.
int PositionCode(float v, float lo, float hi) { return v < lo ? -1 : (v > hi ? 1 : 0); }

// The test of one front segment e1-e2 (e1 met first walking backwards)
// against the segment a-b.
bool SegmentHits(const CPointF& a, const CPointF& b, const CPointF& e1, const CPointF& e2)
{
    const float xlo = std::min(a.x, b.x), xhi = std::max(a.x, b.x);
    const float ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
    const int cx1 = PositionCode(e1.x, xlo, xhi), cx2 = PositionCode(e2.x, xlo, xhi);
    const int cy1 = PositionCode(e1.y, ylo, yhi), cy2 = PositionCode(e2.y, ylo, yhi);
    // Two ends beyond the same side of the box around a-b rule out a hit without any
    // multiplication.
    if ((cx1 != 0 && cx1 == cx2) || (cy1 != 0 && cy1 == cy2))
        return false;
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    const double r1x = double(e1.x) - b.x, r1y = double(e1.y) - b.y;
    const double r2x = double(e2.x) - b.x, r2y = double(e2.y) - b.y;
    // s1 and s2 tell on which side of the line through a and b each end lies; equal signs mean the
    // line is not reached.
    const double s1 = dy * r1x - dx * r1y;
    const double s2 = dy * r2x - dx * r2y;
    if ((s1 > 0 && s2 > 0) || (s1 < 0 && s2 < 0))
        return false;
    if (s1 != 0.0 || s2 != 0.0) {
        // mu is the place of the meeting point along the segment, 0 at b and 1 at a, and touching
        // an end counts as a hit. With b (0,0), a (4,0), e1 (1,1) and e2 (1,-1), s1 is -4, s2 is 4
        // and mu is -2 / -8 = 0.25. The divisor cannot be 0 here, because s1 and s2 are not both
        // zero and do not share a sign.
        const double mu = (r1x * r2y - r1y * r2x) / (s1 - s2);
        return 0.0 <= mu && mu <= 1.0;
    }
    // Collinear: the projections on a-b overlap unless both lie before or both after.
    const double L = dx * dx + dy * dy;
    // The projections are left unscaled, so they run from 0 at b to L, the squared length, at a.
    const double p1 = r1x * dx + r1y * dy;
    const double p2 = r2x * dx + r2y * dy;
    return !((p1 < 0 && p2 < 0) || (p1 > L && p2 > L));
}

// A single node lying on the segment a-b.
bool NodeOnSegment(const CPointF& a, const CPointF& b, const CPointF& e)
{
    if (PositionCode(e.x, std::min(a.x, b.x), std::max(a.x, b.x)) != 0 ||
        PositionCode(e.y, std::min(a.y, b.y), std::max(a.y, b.y)) != 0)
        return false;
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    const double rx = double(e.x) - b.x, ry = double(e.y) - b.y;
    // Only a node exactly on the line counts; there is no tolerance.
    if (dy * rx - dx * ry != 0.0)
        return false;
    const double p = rx * dx + ry * dy;
    return 0.0 <= p && p <= dx * dx + dy * dy;
}

// The front of one part and its indexes.
class CFront {
public:
    CFront(CModelDoc& doc, CModelBlock* part);
    void Run();

private:
    // Ids 0 to B - 1 are the boundary nodes in list order, and inner nodes follow from B in pool
    // order. The vectors marked "by id" are indexed this way.
    int Id(const CMeshNode* n) const;
    void SetCode(CMeshNode* n, int code);
    void SetFrontSide(CMeshNode* n, CMeshSide* s);
    int InteriorCode(const CMeshNode* f) const { return AngleCode(Pos(PrevNode(f)), Pos(f), Pos(NextNode(f))); }
    CMeshNode* SmallestCodeFrom(CMeshNode* s) const;
    bool Crosses(const CPointF& a, const CPointF& b, const CMeshNode* start, const CMeshNode* stop);
    CMeshEdge* NewMeshEdge(int count);
    CMeshNode* CloseFrontNode(CMeshNode* x);
    CMeshNode* AddFrontNode(CMeshNode* x, float qx, float qy);
    // Polling Esc lets the window repaint, and drawing another block's mesh
    // refills the shared boundary list; the front's own state is then put back.
    void PollEsc();

    // --- the index of codes in front order ---
    void TreeSet(int rank, std::uint16_t code);
    int FirstAtMost(int from, std::uint16_t m) const;
    // --- the grid of front segments, keyed by their tail (the segment runs
    //     from a node to its next front node) ---
    void CellRange(const CPointF& a, const CPointF& b, int box[4]) const;
    void AddSegment(int tail);
    void RemoveSegment(int tail);
    void GrowIds(int count);

    CModelDoc& m_doc;
    CModelBlock* m_part;
    CItemPool& m_list;
    // Stays fixed for the whole run, since it is the offset between pool index and id of the inner
    // nodes.
    int m_nBoundary;
    // Nodes on the front now: closing a triangle lowers it by one, adding a node leaves it,
    // because the new node replaces X.
    int m_nFront;
    std::vector<CMeshNode> m_mirror;   // the boundary nodes' front state
    bool m_bIndexed;
    // rank: position in front order (boundary node i: B - 1 - i; a new node
    // takes the rank of the node it replaces), so the walk from S visits
    // ranks rank(S), rank(S) + 1, ... cyclically.
    std::vector<int> m_rank;             // by id
    // The node that holds each rank now. A node that has left the front keeps its old entry in
    // m_rank, but its rank is blanked in the tree or belongs to its successor.
    std::vector<CMeshNode*> m_atRank;
    std::vector<CMeshNode*> m_node;      // by id
    int m_nLeaves = 0;
    // A binary tree in one array: the root is at 1, the children of i are at 2i and 2i + 1, and
    // the leaf of rank r is at m_nLeaves + r. Each inner entry is the smaller of its two children.
    std::vector<std::uint16_t> m_tree;
    double m_gx0 = 0, m_gy0 = 0, m_gInv = 1;
    int m_nx = 1, m_ny = 1;
    std::vector<std::vector<int>> m_cells;
    std::vector<int> m_segHead;          // by tail id; -1 when not registered
    std::vector<std::array<int, 4>> m_segBox;
    // The number of the last query that looked at a segment, so one lying in several cells is
    // tested once per query.
    std::vector<unsigned> m_stamp;
    unsigned m_nStamp = 0;
};

// Takes the part's mesh edge count as the number of boundary nodes, which holds only while the
// ring is closed and no inner edge exists. The shared list must hold this part's nodes at that
// time.
CFront::CFront(CModelDoc& doc, CModelBlock* part)
    : m_doc(doc), m_part(part), m_list(BoundaryNodeList()), m_nBoundary(part->nMeshEdges), m_nFront(part->nMeshEdges)
{
    const int B = m_nBoundary;
    m_bIndexed = B >= g_indexThreshold;
    m_node.resize(B);
    for (int i = 0; i < B; ++i)
        m_node[i] = static_cast<CMeshNode*>(m_list.GetAt(i));
    if (m_bIndexed) {
        m_rank.resize(B);
        m_atRank.resize(B);
        for (int i = 0; i < B; ++i) {
            m_rank[i] = B - 1 - i;
            m_atRank[B - 1 - i] = m_node[i];
        }
        // A power of two keeps all leaves on one level; 50 nodes get 64 leaves. The spare ones
        // keep kOffFront and so are not found.
        m_nLeaves = 1;
        while (m_nLeaves < B)
            m_nLeaves *= 2;
        m_tree.assign(2 * m_nLeaves, kOffFront);
        // The grid: cells of about two mean boundary segments.
        double x0 = m_node[0]->x, x1 = x0, y0 = m_node[0]->y, y1 = y0, perimeter = 0.0;
        for (int i = 0; i < B; ++i) {
            const CMeshNode* a = m_node[i];
            const CMeshNode* b = m_node[(i + 1) % B];
            x0 = std::min(x0, double(a->x));
            x1 = std::max(x1, double(a->x));
            y0 = std::min(y0, double(a->y));
            y1 = std::max(y1, double(a->y));
            perimeter += std::hypot(double(b->x) - a->x, double(b->y) - a->y);
        }
        double cell = 2.0 * perimeter / B;
        // Written as a negation so that a NaN is caught as well as a zero perimeter.
        if (!(cell > 0.0))
            cell = 1.0;
        // At most about 4 cells per boundary node however thin the part.
        const double maxCells = 4.0 * B + 16;
        // Doubling ends, because each factor falls to 2 at most. For 100 nodes spaced 1 apart
        // round a 25 by 25 square the cell is 2 and the estimate 14 x 14 = 196, below the cap of
        // 416, so nothing is doubled.
        while (std::ceil((x1 - x0) / cell + 1) * std::ceil((y1 - y0) / cell + 1) > maxCells)
            cell *= 2;
        m_gx0 = x0;
        m_gy0 = y0;
        m_gInv = 1.0 / cell;
        m_nx = static_cast<int>((x1 - x0) * m_gInv) + 1;
        m_ny = static_cast<int>((y1 - y0) * m_gInv) + 1;
        m_cells.resize(std::size_t(m_nx) * m_ny);
        m_segHead.assign(B, -1);
        m_segBox.resize(B);
        m_stamp.assign(B, 0);
    }
    // The copies must exist before the codes are set, since SetCode writes through to them.
    m_mirror.resize(B);
    for (int i = 0; i < B; ++i)
        m_mirror[i] = *m_node[i];
    for (int i = 0; i < B; ++i)
        SetCode(m_node[i], InteriorCode(m_node[i]));
    if (m_bIndexed)
        for (int i = 0; i < B; ++i)
            AddSegment(i);
}

int CFront::Id(const CMeshNode* n) const
{
    // A negative index means the node is not in the part's pool, so it is looked up in the
    // boundary list.
    const int k = m_part->pMeshNodes->IndexOf(n);
    if (k >= 0)
        return m_nBoundary + k;
    return m_list.IndexOf(n);
}

void CFront::GrowIds(int count)
{
    m_node.resize(count, nullptr);
    if (m_bIndexed) {
        m_rank.resize(count, -1);
        m_segHead.resize(count, -1);
        m_segBox.resize(count);
        m_stamp.resize(count, 0);
    }
}

// Keeps the three places that hold a code in step: the node, its mirror if it is a boundary node,
// and the tree. Writing nCode directly would leave the other two stale. The largest code, 32500,
// becomes 65000 when shifted and still fits 16 bits.
void CFront::SetCode(CMeshNode* n, int code)
{
    n->nCode = static_cast<std::uint16_t>((code << 1) | (n->nCode & 1));
    const int id = Id(n);
    if (id < m_nBoundary)
        m_mirror[id].nCode = n->nCode;
    if (m_bIndexed)
        TreeSet(m_rank[id], static_cast<std::uint16_t>(code));
}

void CFront::SetFrontSide(CMeshNode* n, CMeshSide* s)
{
    n->pSide = s;
    const int id = Id(n);
    if (id < m_nBoundary)
        m_mirror[id].pSide = s;
}

// Restores only the front side and the code, the two values the mirror follows. It relies on the
// refilled list having the same nodes in the same order and places, because m_node keeps its
// pointers. The restoring comes before the throw, so the list is this part's again on either way
// out.
void CFront::PollEsc()
{
    const bool esc = EscDown();
    if (BoundaryNodesBlock() != m_part) {
        CollectBlockBoundaryNodes(m_part);
        for (int i = 0; i < m_nBoundary; ++i) {
            m_node[i]->pSide = m_mirror[i].pSide;
            m_node[i]->nCode = m_mirror[i].nCode;
        }
    }
    if (esc)
        throw fw::IdError(0);
}

void CFront::TreeSet(int rank, std::uint16_t code)
{
    int i = rank + m_nLeaves;
    m_tree[i] = code;
    for (i >>= 1; i >= 1; i >>= 1)
        m_tree[i] = std::min(m_tree[2 * i], m_tree[2 * i + 1]);
}

// Finds the lowest rank from `from` on whose code is at most m, or -1. With leaves 9, 5, 7, 5,
// from = 2 and m = 5, it starts at entry 6 (value 7), sees that its right sibling, entry 7, holds
// 5, and answers rank 3.
int CFront::FirstAtMost(int from, std::uint16_t m) const
{
    if (from >= m_nLeaves)
        return -1;
    int i = from + m_nLeaves;
    if (m_tree[i] > m) {
        // Up to the first right sibling that holds such a leaf, then down.
        for (;;) {
            if (i == 1)
                return -1;
            if (!(i & 1) && m_tree[i + 1] <= m) {
                ++i;
                break;
            }
            i >>= 1;
        }
        // The left child is preferred, which gives the lowest rank under this entry.
        while (i < m_nLeaves)
            i = m_tree[2 * i] <= m ? 2 * i : 2 * i + 1;
    }
    return i - m_nLeaves;
}

CMeshNode* CFront::SmallestCodeFrom(CMeshNode* s) const
{
    if (m_bIndexed) {
        // The root holds the smallest code. Searching from the rank of s and then again from 0
        // copies the cyclic walk below, so ties go to the same node. The second search cannot
        // fail, as some leaf holds the root's value.
        const std::uint16_t m = m_tree[1];
        int r = FirstAtMost(m_rank[Id(s)], m);
        if (r < 0)
            r = FirstAtMost(0, m);
        return m_atRank[r];
    }
    CMeshNode* best = s;
    int code = CodeOf(s);
    int n = 0;
    for (CMeshNode* f = NextNode(s); f != s; f = NextNode(f)) {
        // More steps than the front has nodes means the links do not lead back to s.
        if (++n > m_nFront)
            ThrowDamagedModel();
        // Strictly less, so the first node met keeps a tie.
        if (CodeOf(f) < code) {
            code = CodeOf(f);
            best = f;
        }
    }
    return best;
}

void CFront::CellRange(const CPointF& a, const CPointF& b, int box[4]) const
{
    // A point outside the grid goes to the border cell. Clamping keeps the order of coordinates,
    // so two boxes that overlap still share a cell and no crossing is lost.
    auto cx = [&](double x) { return std::clamp(static_cast<int>(std::floor((x - m_gx0) * m_gInv)), 0, m_nx - 1); };
    auto cy = [&](double y) { return std::clamp(static_cast<int>(std::floor((y - m_gy0) * m_gInv)), 0, m_ny - 1); };
    box[0] = cx(std::min(a.x, b.x));
    box[1] = cy(std::min(a.y, b.y));
    box[2] = cx(std::max(a.x, b.x));
    box[3] = cy(std::max(a.y, b.y));
}

// Reads the head through the tail's front side, so SetFrontSide must have run first. The segment
// is entered in each cell of its bounding box.
void CFront::AddSegment(int tail)
{
    const CMeshNode* t = m_node[tail];
    const CMeshNode* h = NextNode(t);
    m_segHead[tail] = Id(h);
    int box[4];
    CellRange(Pos(t), Pos(h), box);
    std::copy(box, box + 4, m_segBox[tail].begin());
    for (int y = box[1]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[2]; ++x)
            m_cells[std::size_t(y) * m_nx + x].push_back(tail);
}

void CFront::RemoveSegment(int tail)
{
    // The box stored by AddSegment is used, so this has to run before the same tail is added
    // again, which overwrites it.
    const auto& box = m_segBox[tail];
    for (int y = box[1]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[2]; ++x) {
            std::vector<int>& cell = m_cells[std::size_t(y) * m_nx + x];
            const auto it = std::find(cell.begin(), cell.end(), tail);
            if (it != cell.end()) {
                *it = cell.back();
                // Filling the gap with the last entry changes the order in the cell, which does
                // not matter: Crosses only asks whether there is a hit.
                cell.pop_back();
            }
        }
    m_segHead[tail] = -1;
}

bool CFront::Crosses(const CPointF& a, const CPointF& b, const CMeshNode* start, const CMeshNode* stop)
{
    // Small fronts may test no segment at all; the walk settles those.
    if (!m_bIndexed || m_nFront < 8)
        return SegmentCrossesFront(a, b, start, stop);
    // The walk tests exactly the front segments that touch neither start
    // nor stop, and only those within the bounding box of a-b can cross.
    const int s0 = Id(start);
    const int s1 = Id(stop);
    // Zero is the stamp of segments not yet looked at, so when the counter wraps the stamps are
    // cleared and counting restarts at 1.
    if (++m_nStamp == 0) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0);
        m_nStamp = 1;
    }
    int box[4];
    CellRange(a, b, box);
    for (int y = box[1]; y <= box[3]; ++y)
        for (int x = box[0]; x <= box[2]; ++x)
            for (int tail : m_cells[std::size_t(y) * m_nx + x]) {
                if (m_stamp[tail] == m_nStamp)
                    continue;
                m_stamp[tail] = m_nStamp;
                const int head = m_segHead[tail];
                if (tail == s0 || tail == s1 || head == s0 || head == s1)
                    continue;
                if (SegmentHits(a, b, Pos(m_node[head]), Pos(m_node[tail])))
                    return true;
            }
    return false;
}

CMeshEdge* CFront::NewMeshEdge(int count)
{
    // Checks room for `count` edges but allocates one. A caller that needs more takes the others
    // itself and raises nMeshEdges, so a refusal comes before anything is linked.
    if (m_part->nMeshEdges + count > kMaxPartMeshEdges)
        throw fw::IdError(IDS_PART_TOO_FINE);
    auto* e = static_cast<CMeshEdge*>(m_part->pMeshEdges->Alloc());
    e->side[0].nSide = 0;
    e->side[1].nSide = 1;
    return e;
}

CMeshNode* CFront::CloseFrontNode(CMeshNode* x)
{
    CMeshNode* p = PrevNode(x);
    CMeshNode* n = NextNode(x);
    CMeshEdge* e = NewMeshEdge(1);
    e->side[0].pNode = p;   // leaves n towards p
    e->side[1].pNode = n;   // leaves p towards n
    // At n the new side follows the front side and so becomes its link back to p. At p it is made
    // the front side, and the side after it still leads to p's previous node.
    InsertAfter(n->pSide, &e->side[0]);
    InsertAfter(p->pSide, &e->side[1]);
    ++m_part->nMeshEdges;
    --m_nFront;
    if (m_bIndexed) {
        const int ix = Id(x);
        const int ip = Id(p);
        RemoveSegment(ix);
        RemoveSegment(ip);
        // No node takes over the rank of x, so it is blanked; otherwise the search could still
        // pick x.
        TreeSet(m_rank[ix], kOffFront);
        SetFrontSide(p, &e->side[1]);
        AddSegment(ip);
    } else {
        SetFrontSide(p, &e->side[1]);
    }
    // Only the angles at n and p have changed. Setting their codes also lifts an earlier
    // rejection.
    SetCode(n, InteriorCode(n));
    SetCode(p, InteriorCode(p));
    return p;
}

CMeshNode* CFront::AddFrontNode(CMeshNode* x, float qx, float qy)
{
    CMeshNode* p = PrevNode(x);
    CMeshNode* n = NextNode(x);
    // Both limits are tested before the first allocation.
    if (m_part->nInnerNodes >= 0xFFFF)
        throw fw::IdError(IDS_PART_TOO_FINE);
    CMeshEdge* eqn = NewMeshEdge(3);
    CMeshEdge* eqx = static_cast<CMeshEdge*>(m_part->pMeshEdges->Alloc());
    CMeshEdge* eqp = static_cast<CMeshEdge*>(m_part->pMeshEdges->Alloc());
    auto* q = static_cast<CMeshNode*>(m_part->pMeshNodes->Alloc());
    q->x = qx;
    q->y = qy;
    for (CMeshEdge* e : {eqx, eqp}) {
        e->side[0].nSide = 0;
        e->side[1].nSide = 1;
    }
    // Side 0 leaves the old node towards q, side 1 leaves q.
    eqn->side[0].pNode = q;
    eqn->side[1].pNode = n;
    eqx->side[0].pNode = q;
    eqx->side[1].pNode = x;
    eqp->side[0].pNode = q;
    eqp->side[1].pNode = p;
    InsertAfter(n->pSide, &eqn->side[0]);
    InsertAfter(x->pSide, &eqx->side[0]);
    InsertAfter(p->pSide, &eqp->side[0]);
    // q's ring, clockwise: to n, to p, to x.
    eqn->side[1].pNext = &eqp->side[1];
    eqp->side[1].pNext = &eqx->side[1];
    eqx->side[1].pNext = &eqn->side[1];
    q->pSide = &eqn->side[1];
    ++m_part->nInnerNodes;
    m_part->nMeshEdges = static_cast<std::uint16_t>(m_part->nMeshEdges + 3);
    const int iq = m_nBoundary + m_part->pMeshNodes->IndexOf(q);
    // The vectors must reach the new id before anything below writes to it.
    GrowIds(iq + 1);
    m_node[iq] = q;
    if (m_bIndexed) {
        const int ix = Id(x);
        const int ip = Id(p);
        RemoveSegment(ix);
        RemoveSegment(ip);
        // q stands between p and n just as x did, so it takes over the rank, and SetCode(q) then
        // overwrites the leaf that held the code of x.
        m_rank[iq] = m_rank[ix];
        m_atRank[m_rank[iq]] = q;
        SetFrontSide(p, &eqp->side[0]);
        AddSegment(ip);
        AddSegment(iq);
    } else {
        SetFrontSide(p, &eqp->side[0]);
    }
    SetCode(n, InteriorCode(n));
    SetCode(q, InteriorCode(q));
    SetCode(p, InteriorCode(p));
    return p;
}

void CFront::Run()
{
    CMeshNode* S = m_node[0];
    int rejectedInARow = 0;
    for (;;) {
        if (m_nFront == 3)
            return;   // the last triangle needs no edge
        PollEsc();
        CMeshNode* X = SmallestCodeFrom(S);
        const int code = CodeOf(X);
        // Even the sharpest node is straight, reflex or rejected, so no move is left.
        if (code >= kCodeStraight)
            throw fw::IdError(IDS_SPACING_TOO_BIG);
        CMeshNode* P = PrevNode(X);
        CMeshNode* N = NextNode(X);
        CMeshNode* PP = PrevNode(P);
        CMeshNode* NN = NextNode(N);
        const CPointF x = Pos(X), p = Pos(P), n = Pos(N), pp = Pos(PP), nn = Pos(NN);
        bool tryAdd;
        if (code <= 12500) {
            // One code is 0.006 degrees: 12500 is 75 degrees, 14950 is 89.7 and 5000 is 30. A
            // right angle has code 15000 and so tries a new node first.
            tryAdd = false;   // 75 degrees or less
        } else if (code <= 14950) {
            // Close only when the triangle keeps 30 degrees at P and at N.
            tryAdd = !(AngleCode(n, p, x) >= 5000 && AngleCode(x, n, p) >= 5000);
        } else {
            tryAdd = true;
        }
        if (tryAdd) {
            const double dPx = double(p.x) - x.x, dPy = double(p.y) - x.y;
            const double dNx = double(n.x) - x.x, dNy = double(n.y) - x.y;
            const double lP = std::sqrt(dPx * dPx + dPy * dPy);
            const double lN = std::sqrt(dNx * dNx + dNy * dNy);
            const double lPN = std::hypot(double(p.x) - n.x, double(p.y) - n.y);
            // A mean of three lengths, the last being the side that two equal sides at 120 degrees
            // would have over this base. With lP = lN = 1 at 120 degrees, lPN is 1.732 and h is 1;
            // the two unit vectors add up to length 1, so q lies 1 from X and makes two
            // equilateral triangles.
            const double h = (lP + lN + lPN / 1.73205081) * (1.0 / 3.0);
            const CPointF uP(static_cast<float>(dPx / lP), static_cast<float>(dPy / lP));
            const CPointF uN(static_cast<float>(dNx / lN), static_cast<float>(dNy / lN));
            const CPointF sum(uP.x + uN.x, uP.y + uN.y);
            const CPointF step(static_cast<float>(h * sum.x), static_cast<float>(h * sum.y));
            const CPointF q(x.x + step.x, x.y + step.y);
            // The new segments must stay within the corners at P and N. These angles are measured
            // afresh because the stored code of P or N may be the rejected mark. A reflex corner
            // gives 32000, more than any angle below straight, so it does not limit the move.
            if (AngleCode(q, p, x) <= AngleCode(pp, p, x) && AngleCode(x, n, q) <= AngleCode(x, n, nn) &&
                !Crosses(q, n, N, N) && !Crosses(q, p, P, P)) {
                S = AddFrontNode(X, q.x, q.y);
                rejectedInARow = 0;
                if (++m_doc.m_nMeshNodes % 10 == 0) {
                    ShowStatusText(IDS_BUILDING_MESH, m_doc.m_nMeshNodes);
                }
                continue;
            }
        }
        // Also reached when a new node did not fit, so a wide angle may still be closed.
        if (AngleCode(n, p, x) <= AngleCode(pp, p, x) && AngleCode(x, n, p) <= AngleCode(x, n, nn) &&
            !Crosses(p, n, P, N)) {
            S = CloseFrontNode(X);
            rejectedInARow = 0;
            continue;
        }
        // Rejected until a neighbouring move changes its angle.  Between
        // two moves each front node can be rejected once, then every code
        // is 32000 or more and the front gives up.
        SetCode(X, kCodeRejected);
        S = X;
        if (++rejectedInARow > m_nFront + 1)
            throw fw::IdError(IDS_SPACING_TOO_BIG);
    }
}

}  // namespace

int AngleCode(const CPointF& u, const CPointF& c, const CPointF& v)
{
    const double ux = double(u.x) - c.x, uy = double(u.y) - c.y;
    const double vx = double(v.x) - c.x, vy = double(v.y) - c.y;
    const double angle = AngleOf(ux * vx + uy * vy, ux * vy - uy * vx);
    // A zero angle is coded as straight too, otherwise a collapsed corner would look like the
    // sharpest and be chosen first.
    if (angle == 0.0 || angle >= kPi)
        return kCodeStraight;
    return static_cast<int>(std::floor(angle * kCodesPerRadian + 0.5));
}

bool SegmentCrossesFront(const CPointF& a, const CPointF& b, const CMeshNode* start, const CMeshNode* stop)
{
    const CMeshNode* w = PrevNode(start);
    // Nothing lies between the two ends, so there is nothing to cross.
    if (w == stop)
        return false;
    bool tested = false;
    for (int n = 0;; ++n) {
        if (n > kMaxWalk)
            ThrowDamagedModel();
        const CMeshNode* u = PrevNode(w);
        if (u == stop)
            break;
        tested = true;
        if (SegmentHits(a, b, Pos(w), Pos(u)))
            return true;
        w = u;
    }
    // Happens on a front of four when P and N are to be joined: the walk meets just the node
    // opposite X.
    return !tested && NodeOnSegment(a, b, Pos(w));
}

int SetFrontIndexThreshold(int boundaryNodes)
{
    const int old = g_indexThreshold;
    g_indexThreshold = boundaryNodes;
    return old;
}

void TriangulateFront(CModelDoc& doc, CModelBlock* part)
{
    CFront front(doc, part);
    front.Run();
}

void SmoothPart(CModelDoc& doc, CModelBlock* part, int maxSweeps)
{
    (void)doc;
    const int B = CollectBlockBoundaryNodes(part);
    // A hundredth of the shortest boundary segment, squared.
    double shortest = 3.4028234663852886e38;
    for (int i = 0; i < B; ++i) {
        // Relies on the boundary edges being the first B items of the edge pool, with the front's
        // edges after them.
        const auto* e = static_cast<const CMeshEdge*>(part->pMeshEdges->GetAt(i));
        const CMeshNode* a = e->side[1].pNode;
        const CMeshNode* b = e->side[0].pNode;
        const double dx = double(a->x) - b->x;
        const double dy = double(a->y) - b->y;
        shortest = std::min(shortest, dx * dx + dy * dy);
    }
    // Compared with squared distances: a shortest segment of 2 gives 4 x 0.0001 = 0.0004, a move
    // of 0.02.
    const double tol = 0.0001 * shortest;
    // Gauss-Seidel sweeps shrink the largest move geometrically; far more
    // sweeps than any real part needs mean the moves do not settle.
    const int ringCap = part->nMeshEdges + 1;
    for (int sweep = 0;; ++sweep) {
        // Tested before the sweep, so at most maxSweeps sweeps run. A part without inner nodes
        // returns after the first.
        if (sweep >= maxSweeps)
            throw fw::IdError(IDS_MESH_NOT_SMOOTHED);
        const bool esc = EscDown();
        if (BoundaryNodesBlock() != part)
            CollectBlockBoundaryNodes(part);   // a repaint drew another block
        if (esc)
            throw fw::IdError(0);
        bool converged = true;
        CItemPoolCursor cur;
        for (void* p = cur.First(*part->pMeshNodes); p; p = cur.Next()) {
            auto* node = static_cast<CMeshNode*>(p);
            double sx = 0.0, sy = 0.0;
            int count = 0;
            CMeshSide* s = node->pSide;
            do {
                sx += s->pNode->x;
                sy += s->pNode->y;
                // A node cannot have more sides than the part has edges, so a longer ring does not
                // close.
                if (++count > ringCap)
                    ThrowDamagedModel();
                s = s->pNext;
            } while (s != node->pSide);
            // Rounded to float before the orientation test, so the test sees exactly the position
            // that would be stored.
            const float nx = static_cast<float>(sx / count);
            const float ny = static_cast<float>(sy / count);
            // Every triangle round the node must stay counter-clockwise:
            // (node, far end of s->pNext, far end of s) for consecutive sides.
            bool keeps = true;
            s = node->pSide;
            do {
                const CMeshNode* a0 = s->pNode;
                const CMeshNode* a1 = s->pNext->pNode;
                // The ring runs clockwise, so turning from a1 to a0 is counter-clockwise and the
                // product is positive. With the node at (0,0), a0 (0,1) and a1 (1,0) it is 1.
                const double cross = (double(a1->x) - nx) * (double(a0->y) - ny) -
                                     (double(a1->y) - ny) * (double(a0->x) - nx);
                // Refuses a triangle of zero area and a NaN as well as one turned over.
                if (!(cross > 0.0)) {
                    keeps = false;
                    break;
                }
                s = s->pNext;
            } while (s != node->pSide);
            if (!keeps)
                continue;   // stays; moved by 0
            if (converged) {
                const double dx = double(nx) - node->x;
                const double dy = double(ny) - node->y;
                if (dx * dx + dy * dy > tol)
                    converged = false;
            }
            // Stored at once, so the nodes after this one in the sweep average the new position.
            node->x = nx;
            node->y = ny;
        }
        if (converged)
            return;
    }
}

void TriangulatePart(CModelDoc& doc, CModelBlock* part)
{
    CollectBlockBoundaryNodes(nullptr);
    const int count = CollectBlockBoundaryNodes(part);
    // A negative count means that some edge of the contour could not be divided into nodes.
    if (count < 0)
        ThrowContourNotDiscretised(doc, part);
    if (count > kMaxPartMeshEdges)
        throw fw::IdError(IDS_PART_TOO_FINE);
    if (count < 3)
        throw fw::IdError(IDS_SPACING_TOO_BIG);   // no area between the nodes
    // The front walks these links and takes its size from the edges made here, so the ring comes
    // first.
    BuildBoundaryRing(part);
    // Count the contour's nodes once: nodes shared with a meshed neighbour
    // are counted already.
    ForEachContourSide(part, [&](CEdgeSide* s) {
        CModelEdge* e = EdgeOf(s);
        // The flag stays on the edge, so one with 4 inner nodes between two parts adds 4 once,
        // whichever part is meshed first.
        if (!(e->nFlags & EF_MESHNODES)) {
            doc.m_nMeshNodes += CountEdgeNodes(e, nullptr);
            e->nFlags |= EF_MESHNODES;
        }
        if (!(s->pVertex->nFlags & VF_MESHNODE)) {
            ++doc.m_nMeshNodes;
            s->pVertex->nFlags |= VF_MESHNODE;
        }
    });
    // Set before the front runs, so after a throw the flag and the counts above remain for the
    // caller to undo.
    part->nFlags |= BF_MESHED;
    TriangulateFront(doc, part);
    SmoothPart(doc, part);
    doc.RedrawBlockMesh(part);
}
