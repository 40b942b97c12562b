/*
 * Computes a spacing for the vertices that have neither a user spacing nor a frozen mesh node, and
 * writes it back to the model. RecalcSpacing drives one propagator in a fixed order: add the
 * vertices, build the neighbour graph, run one of two methods, then read the results. Both methods
 * share the entry list, the links and each entry's value, but value means a spacing bound in the
 * one and the right-hand side, later the solution, in the other. Vertices stay untouched until the
 * calculation has ended, so a reported failure just empties the result list.
 */
#include "model/MeshSpacing.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_set>

#include "foundation/NumericHelpers.h"
#include "model/EdgeGeometry.h"
#include "model/MeshWalks.h"
#include "model/ModelDoc.h"
#include "platform/core/Errors.h"
#include "problem/StatusText.h"
#include "resources/ids/StringsModel.h"

namespace {

template <class T> T* At(void* p) { return static_cast<T*>(p); }

bool IsKnownVertex(const CModelVertex* v) { return (v->nFlags & (VF_USERSPACING | VF_MESHNODE)) != 0; }

}  // namespace

// --- the propagator ---

CSpacingPropagator::CSpacingPropagator(CModelDoc& doc, bool noUserSpacing)
    : m_doc(doc), m_bNoUserSpacing(noUserSpacing)
{
    const CRect2f ext = doc.GetExtents();
    m_dDefaultSpacing = 0.25 * std::max(double(ext.x1) - ext.x0, double(ext.y1) - ext.y0);
    // The sentinel takes index 0, so vertex entries start at 1. Linked to itself it stands for an
    // empty list, and inserting or unlinking needs no special case at either end.
    m_entries.emplace_back();   // the sentinel
    m_entries[kEntryList].prev = m_entries[kEntryList].next = kEntryList;
}

// The entry must still be in the list: its own prev and next stay as they were, so a second call
// would write stale neighbours back into the list.
void CSpacingPropagator::Unlink(int e)
{
    Entry& x = m_entries[e];
    m_entries[x.prev].next = x.next;
    m_entries[x.next].prev = x.prev;
}

// Inserting before the sentinel appends at the back; inserting before the sentinel's next puts the
// entry at the front.
void CSpacingPropagator::InsertBefore(int at, int e)
{
    Entry& x = m_entries[e];
    x.next = at;
    x.prev = m_entries[at].prev;
    m_entries[x.prev].next = e;
    m_entries[at].prev = e;
}

// Tests the eliminated mark, not list membership. With A, B, C in the list and A, then B taken
// out, A's kept next leads to B and B's to C, so a walk from A answers C.
int CSpacingPropagator::LiveFrom(int e) const
{
    for (std::size_t n = 0; e != kEntryList; ++n) {
        if (n > m_entries.size())
            ThrowDamagedModel();
        if (!m_entries[e].eliminated)
            return e;
        e = m_entries[e].next;
    }
    return -1;
}

// Without user spacings the value starts as an upper bound that later steps lower; otherwise it
// stays 0, because BuildNeighbours sums the right-hand side into it. Adding unknown u1, known k1,
// unknown u2, known k2 gives the list u2, u1, k1, k2. BuildNeighbours relies on this split twice:
// to stop at the first known entry and to strip the known ones from the back.
int CSpacingPropagator::AddVertex(CModelVertex* v)
{
    const int e = static_cast<int>(m_entries.size());
    m_entries.emplace_back();
    Entry& x = m_entries.back();
    x.pVertex = v;
    const bool known = IsKnownVertex(v);
    if (known)
        x.nFlags |= EN_KNOWN;
    if (m_bNoUserSpacing)
        x.value = known ? v->fSpacing : static_cast<float>(m_dDefaultSpacing);
    // Unknown entries go to the front, known ones to the back.
    InsertBefore(known ? kEntryList : m_entries[kEntryList].next, e);
    m_entryOf[v] = e;
    return e;
}

// The key does not depend on the order of the pair: (7, 3) and (3, 7) both put 3 in the high half
// and 7 in the low half.
std::uint64_t CSpacingPropagator::PairKey(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
}

int CSpacingPropagator::FindLink(int a, int b) const
{
    const auto it = m_linkIndex.find(PairKey(a, b));
    return it == m_linkIndex.end() ? -1 : it->second;
}

// Does not look for an existing link of the pair; a second one would take over the index slot
// while both stayed in the rings. Callers either meet each pair once or ask FindLink first.
// Growing m_links can move its elements, so no reference to a Link may be held across this call.
void CSpacingPropagator::AddLink(int a, int b, double value)
{
    const int id = static_cast<int>(m_links.size());
    m_links.push_back({a, b, static_cast<float>(value), true});
    m_entries[a].ring.push_back(id);
    m_entries[b].ring.push_back(id);
    ++m_entries[a].nLinks;
    ++m_entries[b].nLinks;
    m_linkIndex[PairKey(a, b)] = id;
}

void CSpacingPropagator::Neighbours(int e, std::vector<std::pair<int, int>>& out) const
{
    out.clear();
    for (int id : m_entries[e].ring)
        if (m_links[id].alive)
            out.emplace_back(OtherEnd(m_links[id], e), id);
}

// Scans the whole entry list, so it must run while the known entries are still in it. For P (0,0)
// and Q (4,0) the centre is (2,0) and r2 is 4: a vertex at (2,2) lies on the circle and blocks the
// pair, one at (2,3) gives 9 and does not.
bool CSpacingPropagator::CircleIsEmpty(int p, int q) const
{
    const CModelVertex* P = m_entries[p].pVertex;
    const CModelVertex* Q = m_entries[q].pVertex;
    const double mx = (double(P->x) + Q->x) / 2;
    const double my = (double(P->y) + Q->y) / 2;
    const double dx = double(P->x) - Q->x;
    const double dy = double(P->y) - Q->y;
    const double r2 = (dx * dx + dy * dy) / 4;
    int n = 0;
    for (int e = m_entries[kEntryList].next; e != kEntryList; e = m_entries[e].next) {
        if (++n > static_cast<int>(m_entries.size()))
            ThrowDamagedModel();
        if (e == p || e == q)
            continue;
        const CModelVertex* v = m_entries[e].pVertex;
        const double ex = v->x - mx;
        const double ey = v->y - my;
        if (ex * ex + ey * ey <= r2)
            return false;
    }
    return true;
}

// Each unknown entry looks at the entries after it in the list, so a pair is met once, from its
// earlier end. Links made by earlier entries show up as p's partners. Known entries come last and
// are met as q, which leaves pairs of two known entries unlinked.
void CSpacingPropagator::BuildNeighbours()
{
    // The list in order, for the candidate sets.
    std::vector<int> order;
    for (int e = m_entries[kEntryList].next; e != kEntryList; e = m_entries[e].next) {
        if (order.size() > m_entries.size())
            ThrowDamagedModel();
        order.push_back(e);
    }
    struct Candidate {
        double d2;
        int entry;
        bool alive;
    };
    std::vector<Candidate> cands;
    std::vector<std::pair<int, int>> partners;
    for (std::size_t ip = 0; ip < order.size(); ++ip) {
        const int p = order[ip];
        if (IsKnown(p))
            break;
        const CModelVertex* P = m_entries[p].pVertex;
        const CPointD pp = PosOf(P);
        // Candidates: the entries after p that none of p's partners shadows.
        Neighbours(p, partners);
        cands.clear();
        for (std::size_t iq = ip + 1; iq < order.size(); ++iq) {
            const int s = order[iq];
            const CPointD ps = PosOf(m_entries[s].pVertex);
            bool shadowed = false;
            for (const auto& [h, link] : partners) {
                (void)link;
                const CPointD ph = PosOf(m_entries[h].pVertex);
                // A dot product of zero or less means an angle of at least 90 degrees at h, so h
                // lies in or on the circle over p-s. With p (0,0), h (2,0), s (3,1) it is
                // (-2,0)·(1,1) = -2, and s is dropped before the costlier scan in CircleIsEmpty.
                if (Dot(pp - ph, ps - ph) <= 0.0) {
                    shadowed = true;
                    break;
                }
            }
            if (!shadowed)
                cands.push_back({Norm2(ps - pp), s, true});
        }
        // Nearest first; equal distances keep list order.
        std::stable_sort(cands.begin(), cands.end(),
                         [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; });
        for (std::size_t ic = 0; ic < cands.size(); ++ic) {
            if (!cands[ic].alive)
                continue;
            cands[ic].alive = false;
            const int q = cands[ic].entry;
            const CPointD pq = PosOf(m_entries[q].pVertex);
            // An entry without links takes its nearest candidate untested. Entries earlier in the
            // list may lie in the circle although they did not link to p, and the test could then
            // leave p without a neighbour.
            if (m_entries[p].nLinks == 0 || CircleIsEmpty(p, q)) {
                const double d = std::sqrt(cands[ic].d2);
                if (m_bNoUserSpacing) {
                    AddLink(p, q, d);
                    // At a distance of 10 both ends are held to 11, but a known q keeps its frozen
                    // value.
                    const float bound = static_cast<float>(1.1 * d);
                    m_entries[p].value = std::min(m_entries[p].value, bound);
                    if (!IsKnown(q))
                        m_entries[q].value = std::min(m_entries[q].value, bound);
                } else {
                    // Builds p's row of the linear system. A known neighbour moves to the
                    // right-hand side; an unknown one gets the off-diagonal -w and adds w to both
                    // diagonals. An unknown 2 away from a known spacing of 1 and 4 away from a
                    // known spacing of 4 gets diag 0.5 + 0.25 = 0.75 and value 0.5 + 1 = 1.5,
                    // which solves to 2.
                    const double w = 1.0 / d;
                    m_entries[p].diag = static_cast<float>(m_entries[p].diag + w);
                    if (IsKnown(q)) {
                        m_entries[p].value =
                            static_cast<float>(m_entries[p].value + w * m_entries[q].pVertex->fSpacing);
                    } else {
                        m_entries[q].diag = static_cast<float>(m_entries[q].diag + w);
                        AddLink(p, q, -w);
                    }
                }
            }
            // Whatever lies behind q, seen from p, is q's business.
            for (std::size_t jc = ic + 1; jc < cands.size(); ++jc) {
                if (!cands[jc].alive)
                    continue;
                const CPointD pf = PosOf(m_entries[cands[jc].entry].pVertex);
                if (Dot(pf - pq, pp - pq) <= 0.0)
                    cands[jc].alive = false;
            }
        }
    }
    if (m_bNoUserSpacing)
        LimitByEdges();
    // The known entries leave the list (they keep their links).
    for (int n = 0;; ++n) {
        // Taking entries from the back until an unknown one appears works because AddVertex keeps
        // the known ones there. If they stayed, the next step would treat them as unknowns and put
        // them on the result list.
        const int last = m_entries[kEntryList].prev;
        if (last == kEntryList || !IsKnown(last))
            break;
        if (n > static_cast<int>(m_entries.size()))
            ThrowDamagedModel();
        Unlink(last);
    }
}

void CSpacingPropagator::LimitByEdges()
{
    // The edges themselves: a link of the edge's length, and a bound on the
    // spacing of each unknown end.
    CItemPoolCursor cur;
    for (void* p = cur.First(m_doc.m_edges); p; p = cur.Next()) {
        const auto* e = At<CModelEdge>(p);
        const CModelVertex* va = StartVertex(e);
        const CModelVertex* vb = EndVertex(e);
        const auto ia = m_entryOf.find(va);
        const auto ib = m_entryOf.find(vb);
        if (ia == m_entryOf.end() || ib == m_entryOf.end())
            continue;  // an auxiliary end: a meshed block's edge
        const int a = ia->second;
        const int b = ib->second;
        if (IsKnown(a) && IsKnown(b))
            continue;
        const double L = EdgeLength(e);
        const int link = FindLink(a, b);
        // The pair may already be linked by its straight distance; the shorter of the two lengths
        // stays, which gives the tighter limit in LimitGradation.
        if (link < 0)
            AddLink(a, b, L);
        else if (m_links[link].value > L)
            m_links[link].value = static_cast<float>(L);
        // A straight edge of length 10 allows 11 at its ends; an arc of radius 10 allows 7.65,
        // whatever its length.
        const float bound = static_cast<float>(IsArc(e) ? 0.765 * e->fRadius : 1.1 * L);
        for (int x : {a, b})
            if (!IsKnown(x))
                m_entries[x].value = std::min(m_entries[x].value, bound);
    }
    // The other edges of the regions around each unknown vertex.
    std::vector<const CModelBlock*> regions;
    for (int e = m_entries[kEntryList].next; e != kEntryList; e = m_entries[e].next) {
        if (IsKnown(e))
            continue;
        CModelVertex* v = m_entries[e].pVertex;
        regions.clear();
        // A block with an owner is replaced by that owner, so the walk below starts at the head of
        // the chain and covers the holes and parts too. The search keeps a region that meets v
        // with several sides from being walked repeatedly.
        auto addRegion = [&](const CModelBlock* b) {
            if (!b)
                return;
            const CModelBlock* r = b->pOwner ? b->pOwner : b;
            if (std::find(regions.begin(), regions.end(), r) == regions.end())
                regions.push_back(r);
        };
        // A point vertex has no ring of sides, so its region is reached through its point block.
        if (v->nFlags & VF_POINT)
            addRegion(v->pPointBlock);
        else
            ForEachSideAt(v, [&](CEdgeSide* s) { addRegion(s->pBlock); });
        const CPointD pv = PosOf(v);
        double nearest = HUGE_VAL;
        for (const CModelBlock* r : regions) {
            int n = 0;
            for (const CModelBlock* c = r; c; c = c->pNext) {
                if (++n > m_doc.m_nBlocks + 1)
                    ThrowDamagedModel();
                ForEachContourSide(c, [&](CEdgeSide* s) {
                    const CModelEdge* edge = EdgeOf(s);
                    // Edges that end at v are at distance 0 and would force its spacing to 0; the
                    // loop above has already bounded v by them.
                    if (StartVertex(edge) == v || EndVertex(edge) == v)
                        return;
                    nearest = std::min(nearest, DistancePointEdge(edge, pv, nullptr));
                });
            }
        }
        // HUGE_VAL is left when no other edge was found, and the entry then keeps its earlier
        // bound.
        if (nearest != HUGE_VAL)
            m_entries[e].value = std::min(m_entries[e].value, static_cast<float>(1.1 * nearest));
    }
}

// Needs the known entries to be off the list already, so that the results hold unknown ones alone.
// Known entries still act through their links: they can lower a neighbour but are not changed
// themselves.
void CSpacingPropagator::LimitGradation()
{
    for (int e = m_entries[kEntryList].next; e != kEntryList;) {
        const int next = m_entries[e].next;
        Unlink(e);
        m_entries[e].eliminated = true;
        m_results.push_back(e);
        e = next;
    }
    // (k - 1) in double, as the bound is written.
    const double k = kGradation;
    const double km1 = k - 1.0;
    // All entries count as changed at first, so the first pass examines every live link. Later
    // passes look just at links whose smaller end fell in the pass before, since the other bounds
    // have already been applied.
    std::vector<char> changedBefore(m_entries.size(), 1);
    std::vector<char> changedNow(m_entries.size(), 0);
    // Each pass carries a decrease one link further and every decrease is a
    // strictly smaller float, so the passes end; the cap only guards that.
    const std::size_t cap = 16 * m_entries.size() + 4096;
    for (std::size_t pass = 0;; ++pass) {
        if (pass > cap)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        bool any = false;
        std::fill(changedNow.begin(), changedNow.end(), 0);
        for (const Link& l : m_links) {
            if (!l.alive)
                continue;
            // s: the smaller end (the first on equal values), r the other.
            const bool aSmaller = m_entries[l.a].value <= m_entries[l.b].value;
            const int s = aSmaller ? l.a : l.b;
            const int r = aSmaller ? l.b : l.a;
            if (!changedBefore[s] || IsKnown(r))
                continue;
            // For a link of length 6 and a smaller value of 3 the bound is (0.2 * 6 + 3) / 1.2 =
            // 3.5. If the smaller value exceeds the link length, the bound falls below that value,
            // so two unknown ends lower each other in turn towards the link length.
            const float bound = static_cast<float>((km1 * l.value + m_entries[s].value) / k);
            if (bound < m_entries[r].value) {
                m_entries[r].value = bound;
                changedNow[r] = 1;
                any = true;
            }
        }
        if (!any)
            break;
        std::swap(changedBefore, changedNow);
    }
}

// Each round fixes the smallest link count and walks on from the first entry that has it,
// eliminating those at or below it; low counts keep the number of new links small. In a chain
// a-b-c the counts are 1, 2, 1: a goes first, b drops to 1 and follows, then c, and no link is
// added.
void CSpacingPropagator::Factorize()
{
    const std::size_t cap = m_entries.size() + 1;
    for (std::size_t round = 0; m_entries[kEntryList].next != kEntryList; ++round) {
        if (round > cap)
            ThrowDamagedModel();
        // The smallest link count; the first entry with it starts the walk.
        int first = -1;
        int least = 0;
        for (int e = m_entries[kEntryList].next; e != kEntryList; e = m_entries[e].next) {
            if (first < 0 || m_entries[e].nLinks < least) {
                first = e;
                least = m_entries[e].nLinks;
            }
        }
        for (int e = first; e >= 0;) {
            if (m_entries[e].nLinks <= least)
                e = EliminateEntry(e);
            else
                e = LiveFrom(m_entries[e].next);
        }
    }
    // Solve works from the factor columns stored in the entries, so the links are no longer
    // needed.
    m_links.clear();
    m_linkIndex.clear();
}

// One step of the factorisation: scales p's column by the root of its diagonal, subtracts the
// products from the neighbours' diagonals and mutual links, then takes p out of the graph. The
// clique neighbours are collected first, while p's links are still alive.
void CSpacingPropagator::EliminateOne(int p, std::vector<int>& cliqueNeighbours)
{
    std::vector<std::pair<int, int>> nb;
    Neighbours(p, nb);
    // Neighbours whose every link leads to p or to p's other neighbours: once
    // p is gone they are joined only to that clique.
    cliqueNeighbours.clear();
    {
        std::unordered_set<int> clique;
        clique.insert(p);
        for (const auto& [r, id] : nb)
            clique.insert(r);
        std::vector<std::pair<int, int>> rn;
        for (const auto& [r, id] : nb) {
            (void)id;
            Neighbours(r, rn);
            bool inside = true;
            for (const auto& [t, tid] : rn) {
                (void)tid;
                if (!clique.count(t)) {
                    inside = false;
                    break;
                }
            }
            if (inside)
                cliqueNeighbours.push_back(r);
        }
    }
    Entry& x = m_entries[p];
    // A pivot of 0 leaves the column unscaled, and Solve skips its divisions by the same test.
    const double pivot = x.diag > 0.0f ? std::sqrt(double(x.diag)) : 0.0;
    x.diag = static_cast<float>(pivot);
    // The scaled values are copied because AddLink below can move the elements of m_links.
    std::vector<float> v(nb.size());
    for (std::size_t i = 0; i < nb.size(); ++i) {
        Link& l = m_links[nb[i].second];
        if (x.diag != 0.0f)
            l.value = static_cast<float>(l.value / double(x.diag));
        v[i] = l.value;
    }
    // With diag 4 and links of -2 to r and t, the pivot is 2 and both scaled values are -1. Each
    // neighbour's diag falls by 1, and the link r-t falls by 1 or is created with -1.
    for (std::size_t i = 0; i < nb.size(); ++i) {
        Entry& r = m_entries[nb[i].first];
        r.diag = static_cast<float>(r.diag - double(v[i]) * v[i]);
        for (std::size_t j = i + 1; j < nb.size(); ++j) {
            const double prod = double(v[i]) * v[j];
            const int id = FindLink(nb[i].first, nb[j].first);
            if (id >= 0)
                m_links[id].value = static_cast<float>(m_links[id].value - prod);
            else
                AddLink(nb[i].first, nb[j].first, -prod);
        }
    }
    // p's links become its factor column.
    x.factors.clear();
    for (std::size_t i = 0; i < nb.size(); ++i) {
        Link& l = m_links[nb[i].second];
        x.factors.emplace_back(l.value, nb[i].first);
        // The dead link stays in the neighbour's ring, where Neighbours skips it. Its index entry
        // must go and the neighbour's count must drop, because FindLink and the choice of the next
        // pivot depend on them.
        l.alive = false;
        m_linkIndex.erase(PairKey(l.a, l.b));
        --m_entries[nb[i].first].nLinks;
    }
    x.nLinks = 0;
    x.ring.clear();
    Unlink(p);
    x.eliminated = true;
    // The order of this list is the elimination order, which both passes of Solve rely on.
    m_results.push_back(p);
}

// Once p is gone, its former neighbours are all linked to each other, so a neighbour confined to
// that group can be eliminated next without creating a link. The queue grows during the loop,
// hence the walk by index, and an entry queued twice is skipped by its eliminated mark.
int CSpacingPropagator::EliminateEntry(int p)
{
    std::vector<int> queue{p};
    std::vector<int> clique;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const int e = queue[i];
        if (m_entries[e].eliminated)
            continue;
        EliminateOne(e, clique);
        queue.insert(queue.end(), clique.begin(), clique.end());
        if (queue.size() > 4 * m_entries.size() + 16)
            ThrowDamagedModel();
    }
    return LiveFrom(m_entries[p].next);
}

// The forward pass divides by the pivot and pushes each value into entries eliminated later; the
// reverse pass then finds the values it needs already final. For a lone unknown with diag 0.75 and
// value 1.5 the pivot is about 0.866, and the two divisions give about 1.732 and then 2.
void CSpacingPropagator::Solve()
{
    for (int e : m_results) {
        Entry& x = m_entries[e];
        // A zero adds nothing to later entries, so the forward step can be left out.
        if (x.value == 0.0f)
            continue;
        if (x.diag != 0.0f)
            x.value = static_cast<float>(x.value / double(x.diag));
        for (const auto& [coef, r] : x.factors)
            m_entries[r].value = static_cast<float>(m_entries[r].value - double(coef) * x.value);
    }
    for (auto it = m_results.rbegin(); it != m_results.rend(); ++it) {
        Entry& x = m_entries[*it];
        double value = x.value;
        for (const auto& [coef, r] : x.factors)
            value -= double(coef) * m_entries[r].value;
        if (x.diag != 0.0f)
            value /= x.diag;
        x.value = static_cast<float>(value);
    }
}

std::vector<int> CSpacingPropagator::Results() const { return m_results; }

void CSpacingPropagator::ClearResults() { m_results.clear(); }

// --- the recalculation ---

void RecalcSpacing(CModelDoc& doc)
{
    if (!doc.m_bSpacingDirty)
        return;
    doc.m_bSpacingDirty = false;
    bool anyUser = false;
    bool anyUnknown = false;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p && !(anyUser && anyUnknown); p = cur.Next()) {
        const auto* v = At<CModelVertex>(p);
        if (v->nFlags & VF_AUX)
            continue;
        // Mesh nodes do not count as user spacings: a model whose known vertices are all mesh
        // nodes takes the gradation method, with those nodes as fixed values.
        if (v->nFlags & VF_USERSPACING)
            anyUser = true;
        if (!IsKnownVertex(v))
            anyUnknown = true;
    }
    if (!anyUnknown)
        return;
    ShowStatusText(IDS_RECALC_SPACING);
    // Whatever ends the step (a failure reported below, or any other
    // exception passing through), the idle text comes back, and a step that
    // did not finish stays due.
    struct StepEnd {
        CModelDoc& doc;
        bool finished = false;
        ~StepEnd()
        {
            if (!finished)
                doc.m_bSpacingDirty = true;
            try {
                ShowStatusText(0);
            } catch (...) {
                // The status line is only a courtesy; never end the program for it.
            }
        }
    } stepEnd{doc};
    CSpacingPropagator prop(doc, !anyUser);
    bool failed = false;
    try {
        // Auxiliary vertices get no entry, which is why LimitByEdges must allow for edge ends it
        // cannot find.
        for (void* p = cur.First(doc.m_vertices); p; p = cur.Next()) {
            auto* v = At<CModelVertex>(p);
            if (!(v->nFlags & VF_AUX))
                prop.AddVertex(v);
        }
        prop.BuildNeighbours();
        if (!anyUser) {
            prop.LimitGradation();
        } else {
            prop.Factorize();
            prop.Solve();
        }
    } catch (const fw::Exception& e) {
        failed = true;
        // With the results gone the write-back below has nothing to do, and the vertices keep
        // their old spacings.
        prop.ClearResults();
        fw::ReportError(e);
    } catch (const std::bad_alloc&) {
        failed = true;
        prop.ClearResults();
        fw::ReportError(fw::MemoryError());
    }
    // Only changed spacings are written; each edge at a changed vertex is
    // erased once before and drawn once after.
    std::vector<CModelEdge*> touched;
    std::unordered_set<CModelEdge*> seen;
    for (int e : prop.Results()) {
        CModelVertex* v = prop.VertexOf(e);
        // Rounding comes before the comparison, so 3.14159 counts as unchanged against a stored
        // 3.142 and causes no redraw.
        const float value = static_cast<float>(RoundSignificant(prop.ValueOf(e), 4));
        if (value == v->fSpacing)
            continue;
        ForEachSideAt(v, [&](CEdgeSide* s) {
            CModelEdge* edge = EdgeOf(s);
            // An edge whose two ends both change is met twice. It is erased at the first meeting,
            // before either end has its new spacing, and drawn again after the loop, when both
            // have theirs.
            if (seen.insert(edge).second) {
                touched.push_back(edge);
                doc.RedrawEdge(edge, 2);
            }
        });
        v->fSpacing = value;
    }
    for (CModelEdge* edge : touched)
        doc.RedrawEdge(edge, 0);
    // A failed run changed nothing; the next run must try again.
    stepEnd.finished = !failed;
}
