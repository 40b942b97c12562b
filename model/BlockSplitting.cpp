#include "model/BlockSplitting.h"

#include <cfloat>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "platform/core/Errors.h"
#include "platform/core/Ui.h"
#include "resources/ids/StringsModel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void CheckEsc()
{
    if (fw::GetUi().EscPressed())
        throw fw::IdError(0);
}

// The inner nodes of an edge of the block's contour (or of a hole's) from
// its start vertex; an edge without nodes fails the block with its reason.
int EdgeNodes(const CModelDoc& doc, CModelBlock* block, const CModelEdge* e, CItemPool& list)
{
    list.Reset();
    const int n = CountEdgeNodes(e, &list);
    if (n < 0)
        ThrowContourNotDiscretised(doc, block);
    return n;
}

CEdgeNode NodeAt(const CItemPool& list, int k) { return *static_cast<const CEdgeNode*>(list.GetAt(k)); }

// A cut edge from a to b, linked with mesh directions.
CModelEdge* AddCutEdge(CModelDoc& doc, CModelVertex* a, CModelVertex* b)
{
    CModelEdge* e = doc.NewEdge();
    e->nFlags = EF_CUT;
    e->nLabel = -1;
    e->fRadius = 0.0f;
    e->side[0].nSide = 0;
    e->side[1].nSide = 1;
    e->side[1].pVertex = a;
    e->side[0].pVertex = b;
    doc.LinkEdge(e, true);
    return e;
}

// The vertex for an end of a cut: the side's start vertex, or an auxiliary
// vertex at inner node k (1-based, counted from the edge's start vertex).
struct CutEnd {
    CModelEdge* edge = nullptr;  // null: `vertex` is an existing vertex
    int k = 0;
    float x = 0.0f;
    float y = 0.0f;
    CModelVertex* vertex = nullptr;
};

// Makes the auxiliary vertices of the ends that lie inside edges.  Two ends
// on one edge: the farther from its start is split first, so the nearer
// keeps its node number on the first piece.
void ResolveEnds(CModelDoc& doc, CutEnd& a, CutEnd& b)
{
    CutEnd* order[2] = {&a, &b};
    if (a.edge && a.edge == b.edge && a.k < b.k)
        std::swap(order[0], order[1]);
    for (CutEnd* end : order)
        if (end->edge)
            end->vertex = SplitEdgeAtNode(doc, end->edge, end->k, end->x, end->y);
}

// The position of a candidate node on an edge for the bridge snapping.
struct Snap {
    double d2 = DBL_MAX;
    CutEnd end;
};

// Snaps a point on an edge to the nearest and second-nearest boundary node of
// the edge: its end vertex, its start vertex, then its inner nodes in order.
void SnapToNodes(const CModelDoc& doc, CModelBlock* block, const CModelEdge* e, const CPointD& p, CItemPool& list,
                 Snap& first, Snap& second)
{
    auto offer = [&](const CutEnd& c) {
        const double dx = double(c.x) - p.x;
        const double dy = double(c.y) - p.y;
        const double d2 = dx * dx + dy * dy;
        if (d2 < first.d2) {
            second = first;
            first = {d2, c};
        } else if (d2 < second.d2) {
            second = {d2, c};
        }
    };
    CModelVertex* A = StartVertex(e);
    CModelVertex* B = EndVertex(e);
    offer({nullptr, 0, B->x, B->y, B});
    offer({nullptr, 0, A->x, A->y, A});
    const int n = EdgeNodes(doc, block, e, list);
    for (int k = 1; k <= n; ++k) {
        const CEdgeNode node = NodeAt(list, k - 1);
        // A node exactly on a vertex is that vertex.
        if (node.x == A->x && node.y == A->y)
            offer({nullptr, 0, node.x, node.y, A});
        else if (node.x == B->x && node.y == B->y)
            offer({nullptr, 0, node.x, node.y, B});
        else
            offer({const_cast<CModelEdge*>(e), k, node.x, node.y, nullptr});
    }
}

}  // namespace

// --- auxiliary vertices ---

CModelVertex* SplitEdgeAtNode(CModelDoc& doc, CModelEdge* e, int k, float x, float y)
{
    const CModelVertex* A = StartVertex(e);
    const CModelVertex* B = EndVertex(e);
    const int n = CountEdgeNodes(e, nullptr) + 1;   // segments
    // The spacing of node k in the edge's progression a q^k, q = (c / a)^(1/n):
    // the pieces then count k and n - k segments with the same ratio, so
    // their nodes are the edge's nodes.
    const double a = A->fSpacing;
    const double c = B->fSpacing;
    const double q = std::pow(c / a, 1.0 / n);
    CModelVertex* v = doc.NewVertex(x, y);
    v->nFlags |= VF_AUX;
    if (e->nFlags & EF_MESHNODES)
        v->nFlags |= VF_MESHNODE;
    v->fSpacing = static_cast<float>(a * std::pow(q, k));
    doc.SplitEdge(e, v);
    v->nFlags &= ~VF_NEW;
    return v;
}

// --- bridging holes ---

void BridgeHoles(CModelDoc& doc, CModelBlock* block)
{
    CItemPool list(sizeof(CEdgeNode));
    int holes = 0;
    for (CModelBlock* h = block->pNext; h; h = h->pNext)
        if (++holes > doc.m_nBlocks)
            ThrowDamagedModel();
    for (int bridge = 0; block->pNext; ++bridge) {
        if (bridge > holes)
            ThrowDamagedModel();   // a bridge that joined no hole
        double best = 3.4028234663852886e38;
        const CModelEdge* outerEdge = nullptr;
        const CModelEdge* holeEdge = nullptr;
        CModelVertex* holeVertex = nullptr;
        CPointD nearOuter, nearHole;
        ForEachContourSide(block, [&](CEdgeSide* s) {
            CheckEsc();
            const CModelEdge* e = EdgeOf(s);
            int nh = 0;
            for (CModelBlock* h = block->pNext; h; h = h->pNext) {
                if (++nh > doc.m_nBlocks)
                    ThrowDamagedModel();
                if (h->nFlags & BF_POINT) {
                    CPointD p1;
                    const double d = DistancePointEdge(e, PosOf(h->pVertex), &p1);
                    if (d < best) {
                        best = d;
                        outerEdge = e;
                        holeEdge = nullptr;
                        holeVertex = h->pVertex;
                        nearOuter = p1;
                        nearHole = PosOf(h->pVertex);
                    }
                    continue;
                }
                ForEachContourSide(h, [&](CEdgeSide* t) {
                    CPointD p1, p2;
                    const double d = DistanceEdgeEdge(e, EdgeOf(t), &p1, &p2);
                    if (d < best) {
                        best = d;
                        outerEdge = e;
                        holeEdge = EdgeOf(t);
                        holeVertex = nullptr;
                        nearOuter = p1;
                        nearHole = p2;
                    }
                });
            }
        });
        if (!outerEdge)
            ThrowDamagedModel();
        // Snap both ends to boundary nodes; of the four pairs of nearest and
        // second-nearest nodes the shortest wins, the first on ties.
        Snap outer[2], hole[2];
        SnapToNodes(doc, block, outerEdge, nearOuter, list, outer[0], outer[1]);
        int holeCount = 2;
        if (holeEdge) {
            SnapToNodes(doc, block, holeEdge, nearHole, list, hole[0], hole[1]);
        } else {
            hole[0] = {0.0, {nullptr, 0, holeVertex->x, holeVertex->y, holeVertex}};
            holeCount = 1;
        }
        double bestPair = DBL_MAX;
        CutEnd endOuter, endHole;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < holeCount; ++j) {
                if (outer[i].d2 == DBL_MAX || hole[j].d2 == DBL_MAX)
                    continue;
                const double dx = double(outer[i].end.x) - hole[j].end.x;
                const double dy = double(outer[i].end.y) - hole[j].end.y;
                const double d2 = dx * dx + dy * dy;
                if (d2 < bestPair) {
                    bestPair = d2;
                    endOuter = outer[i].end;
                    endHole = hole[j].end;
                }
            }
        ResolveEnds(doc, endOuter, endHole);
        AddCutEdge(doc, endOuter.vertex, endHole.vertex);
    }
}

// --- the size estimate ---

double EstimateMeshNodes(const CModelDoc& doc)
{
    double sum = doc.m_nMeshNodes;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        const auto* b = static_cast<const CModelBlock*>(p);
        if (b->pOwner || b == doc.m_pOuterBlock || (b->nFlags & BF_MESHED))
            continue;
        int count = 0;
        double logs = 0.0;
        double area = 0.0;
        int nc = 0;
        for (const CModelBlock* c = b; c; c = c->pNext) {
            if (++nc > doc.m_nBlocks + 1)
                ThrowDamagedModel();
            if (c->nFlags & BF_POINT) {
                ++count;
                logs += std::log(double(c->pVertex->fSpacing));
                continue;
            }
            if (!c->pStart)
                continue;
            ForEachContourSide(c, [&](CEdgeSide* s) {
                ++count;
                logs += std::log(double(s->pVertex->fSpacing));
            });
            area += ContourArea(c);
        }
        if (count == 0)
            continue;
        const double g = std::exp(logs / count);
        sum += 1.3 * area / (g * g);
    }
    // Also a NaN (no spacing anywhere) counts as large.
    if (!(sum < 100000.0))
        return 100000.0;
    return sum;
}

// --- cutting into parts ---

namespace {

// The boundary nodes of g: each side's start vertex, then the edge's inner
// nodes in the side's direction.  Mode 2 when the contour runs along both
// sides of an edge (a bridge or a slit), else 0.
int BuildBoundary(const CModelDoc& doc, CModelBlock* g, CItemPool& list, CSplitBoundary& bd)
{
    bd.nodes.clear();
    int mode = 0;
    ForEachContourSide(g, [&](CEdgeSide* s) {
        if (Twin(s)->pBlock == g)
            mode = 2;
        const CModelVertex* o = Origin(s);
        bd.nodes.push_back({1, 0, o->x, o->y, 0.0f, 0.0f, 0, 0, s, 0});
        const int m = EdgeNodes(doc, g, EdgeOf(s), list);
        for (int j = 1; j <= m; ++j) {
            const CEdgeNode node = NodeAt(list, s->nSide == 0 ? j - 1 : m - j);
            bd.nodes.push_back({0, 0, node.x, node.y, 0.0f, 0.0f, 0, 0, s, j});
        }
    });
    return mode;
}

// Running sums, the boundary links and the candidate chain with step w (every
// vertex node and every w-th node after the last candidate), then the reflex
// bonus of the vertex nodes.
void BuildChain(CSplitBoundary& bd, int w)
{
    const int i = static_cast<int>(bd.nodes.size());
    double T = 0.0;
    double U = 0.0;
    for (int j = 0; j < i; ++j) {
        CSplitNode& a = bd.nodes[j];
        const CSplitNode& b = bd.nodes[(j + 1) % i];
        a.index = j;
        a.T = static_cast<float>(T);
        a.U = static_cast<float>(U);
        a.next = (j + 1) % i;
        T += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        U += double(a.x) * b.y - double(a.y) * b.x;
    }
    bd.T = T;
    bd.U = U;
    int last = 0;
    int since = 0;
    for (int j = 1; j < i; ++j) {
        ++since;
        if (bd.nodes[j].weight != 0 || since == w) {
            bd.nodes[last].nextCandidate = j;
            last = j;
            since = 0;
        }
    }
    bd.nodes[last].nextCandidate = 0;
    // A reflex corner attracts cuts: one more for every 9 degrees beyond straight.
    for (int j = 0; j < i; ++j) {
        CSplitNode& v = bd.nodes[j];
        if (v.weight == 0)
            continue;
        const CSplitNode& p = bd.nodes[(j + i - 1) % i];
        const CSplitNode& n = bd.nodes[(j + 1) % i];
        const CPointD dn(double(n.x) - v.x, double(n.y) - v.y);
        const CPointD dp(double(p.x) - v.x, double(p.y) - v.y);
        double theta = AngleOf(Dot(dn, dp), Cross(dn, dp));
        if (theta == 0.0)
            theta = 2 * kPi;
        if (theta > kPi)
            v.weight += static_cast<int>(std::floor((theta - kPi) * 20 / kPi));
    }
}

std::vector<int> CandidateChain(const CSplitBoundary& bd)
{
    std::vector<int> chain{0};
    for (int j = bd.nodes[0].nextCandidate; j != 0; j = bd.nodes[j].nextCandidate) {
        if (chain.size() > bd.nodes.size())
            ThrowDamagedModel();
        chain.push_back(j);
    }
    return chain;
}

// The boundary nodes strictly between two nodes, in boundary order.
std::vector<int> NodesBetween(const CSplitBoundary& bd, int from, int to)
{
    std::vector<int> out;
    for (int j = bd.nodes[from].next; j != to; j = bd.nodes[j].next) {
        if (out.size() > bd.nodes.size())
            ThrowDamagedModel();
        out.push_back(j);
    }
    return out;
}

// Length of the boundary segment from node j to its successor.
double SegmentLength(const CSplitBoundary& bd, int j)
{
    const CSplitNode& a = bd.nodes[j];
    const CSplitNode& b = bd.nodes[a.next];
    const double d = double(b.T) - a.T;
    if (d >= 0.0)
        return d;
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

// One direction of IsCutValid: the nodes strictly between start and end.
bool WalkIsClear(const CSplitBoundary& bd, int start, int end)
{
    const CSplitNode& S = bd.nodes[start];
    const CSplitNode& E = bd.nodes[end];
    const double vx = double(E.x) - S.x;
    const double vy = double(E.y) - S.y;
    const double L2 = vx * vx + vy * vy;
    const double lenV = std::sqrt(L2);
    bool haveM = false;
    double cM = 0, pM = 0, wMx = 0, wMy = 0;
    bool first = true;
    int count = 0;
    for (int j = S.next; j != end; j = bd.nodes[j].next) {
        if (++count > static_cast<int>(bd.nodes.size()))
            ThrowDamagedModel();
        const CSplitNode& N = bd.nodes[j];
        const double wx = double(N.x) - S.x;
        const double wy = double(N.y) - S.y;
        const double c = vy * wx - vx * wy;
        const double p = wx * vx + wy * vy;
        const double s = SegmentLength(bd, j);
        const bool within = first ? (0.0 <= p && p <= L2) : (0.0 < p && p < L2);
        if (std::fabs(c) < 0.7 * lenV * s && within)
            return false;   // a boundary node too near the chord
        if (haveM) {
            if ((cM > 0 && c > 0) || (cM < 0 && c < 0)) {
                // both on one side
            } else if (cM == 0.0 && std::fabs(c) < s) {
                // along the chord: overlapping projections cross
                if (!((pM < 0 && p < 0) || (pM > L2 && p > L2)))
                    return false;
            } else {
                const double mu = (wy * wMx - wx * wMy) / (cM - c);
                if (0.0 <= mu && mu <= 1.0)
                    return false;
            }
        }
        haveM = true;
        cM = c;
        pM = p;
        wMx = wx;
        wMy = wy;
        first = false;
    }
    return true;
}

}  // namespace

int IsCutValid(const CSplitBoundary& bd, int a, int b)
{
    CheckEsc();
    return WalkIsClear(bd, a, b) && WalkIsClear(bd, b, a) ? 1 : 0;
}

int FindBestCut(int pair[2], const CSplitBoundary& bd, const std::vector<int>& ringA, const std::vector<int>& ringB,
                bool sameRing, int mode, int minNodes)
{
    const int i = static_cast<int>(bd.nodes.size());
    const double T = bd.T;
    const double U = bd.U;
    const double D = U / (T * T);
    const int minSep = mode == 3 ? 1 : minNodes / 2;
    for (int pass = 1; pass <= 2; ++pass) {
        double best = 0.0;
        int bestA = -1;
        int bestB = -1;
        const std::size_t lastA = sameRing ? ringA.size() - 1 : ringA.size();
        for (std::size_t ia = 0; ia < lastA; ++ia) {
            CheckEsc();
            const CSplitNode& a = bd.nodes[ringA[ia]];
            for (std::size_t ib = sameRing ? ia + 1 : 0; ib < ringB.size(); ++ib) {
                const CSplitNode& b = bd.nodes[ringB[ib]];
                const int inside = b.index - a.index;
                const int outside = i + a.index - b.index;
                if (inside < minSep || outside < minSep)
                    continue;
                const double c = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
                const double A1 = (double(b.U) - a.U) + (double(b.x) * a.y - double(b.y) * a.x);
                const double P1 = c + (double(b.T) - a.T);
                const double A2 = U - A1;
                const double P2 = c + T - (double(b.T) - a.T);
                if (!(A1 > 0.0 && A2 > 0.0))
                    continue;
                const double k1 = A1 / (P1 * P1);
                const double k2 = A2 / (P2 * P2);
                double score = k1 * k2;
                if (a.weight != 0)
                    score *= 1.0 + 0.1 * a.weight;
                if (b.weight != 0)
                    score *= 1.0 + 0.1 * b.weight;
                if (inside < minNodes)
                    score *= double(inside) / minNodes;
                if (outside < minNodes)
                    score *= double(outside) / minNodes;
                if (!(score > best))
                    continue;
                if (mode == 0 && !(k1 > D && k2 > D))
                    continue;
                if (pass == 2 && !IsCutValid(bd, ringA[ia], ringB[ib]))
                    continue;
                best = score;
                bestA = ringA[ia];
                bestB = ringB[ib];
            }
        }
        if (best == 0.0)
            return 0;
        if (pass == 2 || IsCutValid(bd, bestA, bestB)) {
            pair[0] = bestA;
            pair[1] = bestB;
            return 1;
        }
    }
    return 0;
}

void CutIntoParts(CModelDoc& doc, std::vector<CModelBlock*>& parts)
{
    const double E = EstimateMeshNodes(doc);
    const int limit = static_cast<int>(150.0 * (1.0 + E / 30000.0));
    const int minNodes = static_cast<int>(std::sqrt(9.0 * limit));
    CItemPool list(sizeof(CEdgeNode));
    CSplitBoundary bd;
    // Every cut leaves parts of at least three boundary nodes, so a run that
    // cuts far more often than its boundary has nodes is going round in circles.
    long long cuts = 0;
    long long cap = -1;
    for (std::size_t gi = 0; gi < parts.size(); ++gi) {
        CModelBlock* g = parts[gi];
        for (;;) {
            int mode = BuildBoundary(doc, g, list, bd);
            const int i = static_cast<int>(bd.nodes.size());
            if (cap < 0)
                cap = 16LL * i + 1000;
            if (mode == 0 && i < minNodes)
                break;
            int w = i > minNodes ? static_cast<int>(std::ceil(0.5 * std::sqrt(double(i - minNodes)))) : 1;
            int pair[2] = {-1, -1};
            bool found = false;
            bool giveUp = false;
            for (int rebuild = 0; !found && !giveUp; ++rebuild) {
                if (rebuild > 64)
                    ThrowDamagedModel();
                BuildChain(bd, w);
                const double D = bd.U / (bd.T * bd.T);
                if (mode == 0) {
                    if (double(i) * i * D > limit) {
                        mode = 1;   // too large
                    } else if (D >= 0.115) {
                        giveUp = true;   // small and compact enough
                        break;
                    }
                }
                const std::vector<int> chain = CandidateChain(bd);
                for (;;) {
                    if (FindBestCut(pair, bd, chain, chain, true, mode, minNodes)) {
                        found = true;
                        break;
                    }
                    if (w > 1) {
                        if (mode == 0)
                            giveUp = true;
                        else
                            w /= 2;
                        break;
                    }
                    if (mode == 2) {
                        mode = 3;   // last resort: any valid chord
                        continue;
                    }
                    giveUp = true;
                    break;
                }
            }
            if (giveUp)
                break;
            if (w > 1) {
                // Refine around the two ends: all boundary nodes between their
                // neighbouring candidates.
                const int A = pair[0];
                const int B = pair[1];
                auto stepsBetween = [&](int from, int to) { return (to - from + i) % i; };
                auto insertMiddle = [&](int from, int to) {
                    const int half = w / 2;
                    if (half >= 1 && half < stepsBetween(from, to)) {
                        const int mid = (from + half) % i;
                        bd.nodes[from].nextCandidate = mid;
                        bd.nodes[mid].nextCandidate = to;
                    }
                };
                if (bd.nodes[A].nextCandidate == B)
                    insertMiddle(A, B);
                if (bd.nodes[B].nextCandidate == A)
                    insertMiddle(B, A);
                auto prevCandidate = [&](int x) {
                    int p = x;
                    for (int n = 0; bd.nodes[p].nextCandidate != x; ++n) {
                        if (n > i)
                            ThrowDamagedModel();
                        p = bd.nodes[p].nextCandidate;
                    }
                    return p;
                };
                const std::vector<int> ringA = NodesBetween(bd, prevCandidate(A), bd.nodes[A].nextCandidate);
                const std::vector<int> ringB = NodesBetween(bd, prevCandidate(B), bd.nodes[B].nextCandidate);
                int fine[2];
                if (FindBestCut(fine, bd, ringA, ringB, false, mode, minNodes)) {
                    pair[0] = fine[0];
                    pair[1] = fine[1];
                }
            }
            if (++cuts > cap)
                throw fw::IdError(IDS_SPACING_TOO_BIG);
            // Apply: the ends' vertices, then the cut edge, which splits g.
            CutEnd ends[2];
            for (int k = 0; k < 2; ++k) {
                const CSplitNode& node = bd.nodes[pair[k]];
                CutEnd& end = ends[k];
                end.x = node.x;
                end.y = node.y;
                if (node.onSide == 0) {
                    end.vertex = Origin(node.side);
                    continue;
                }
                CModelEdge* e = EdgeOf(node.side);
                const int m = CountEdgeNodes(e, nullptr);
                end.edge = e;
                end.k = node.side->nSide == 0 ? node.onSide : m + 1 - node.onSide;
            }
            ResolveEnds(doc, ends[0], ends[1]);
            const CModelEdge* cut = AddCutEdge(doc, ends[0].vertex, ends[1].vertex);
            // The block on the new edge's side 0 is the new part, unless it is g.
            CModelBlock* part = cut->side[0].pBlock != g ? cut->side[0].pBlock : cut->side[1].pBlock;
            parts.push_back(part);
        }
    }
}
