// Template bodies of Elimination.h (included at its end).
#pragma once

namespace elimination_detail {

// A ring that does not close within its owner's degree, or a factor pool that
// does not match its list, is a fault of the caller's bookkeeping: stop with
// the internal-error message instead of walking on.
[[noreturn]] inline void BrokenStructure() { throw fw::IdError(IDS_INTERNAL_ERROR); }

template <class V> inline void InsertAfterRingPointer(TSolverNode<V>* node, THalf<V>* h)
{
    if (!node->ring) {
        h->next = h;
    } else {
        h->next = node->ring->next;
        node->ring->next = h;
    }
    node->ring = h;
    ++node->degree;
}

// One elimination under way: the ring of nodes to eliminate, the list of
// eliminated nodes and the two pools (the elimination context of the solving
// thread; it lives on that thread's stack for one call).
template <class V> class TEliminator {
public:
    using Node = TSolverNode<V>;
    using Half = THalf<V>;
    using Entry = TCouplingEntry<V>;
    using Factor = TFactorEntry<V>;
    using Coupling = typename V::Coupling;
    using Diagonal = typename V::Diagonal;

    TEliminator(Node& ring, Node& eliminated, CItemPool& couplings, CItemPool& factors)
        : m_ring(ring), m_eliminated(eliminated), m_couplings(couplings), m_factors(factors)
    {
    }

    void Run()
    {
        while (!ListIsEmpty(m_ring)) {
            // The least degree b and the first node in ring order that has it
            // (a later node wins only with a strictly smaller degree).
            Node* start = m_ring.next;
            std::int32_t b = start->degree;
            for (Node* n = start->next; n != &m_ring; n = n->next)
                if (n->degree < b) {
                    b = n->degree;
                    start = n;
                }
            // Sweep to the ring's end; degrees change as neighbours go.  Each
            // pass eliminates at least `start`, so the loop ends.
            Node* n = start;
            while (n != &m_ring)
                n = n->degree > b ? n->next : EliminateNode(n);
        }
    }

    // Eliminates k and then its candidates; answers the node at which the
    // sweep goes on.
    Node* EliminateNode(Node* k)
    {
        Node* resume = k->next;
        Node* candidate = EliminateOne(k, true, resume);
        while (candidate)
            candidate = EliminateOne(candidate, false, resume);
        // The last node's remaining neighbours form a clique now.
        for (Node* j : m_neighbours)
            j->flags &= static_cast<std::uint16_t>(~(kElimNeighbour | kElimCandidate));
        return resume;
    }

private:
    // Walks the ring of `owner` once from its ring pointer; fn(half) for each
    // half.  The walk may not take more steps than the owner's degree.
    template <class Fn> static void ForEachHalf(Node* owner, Fn&& fn)
    {
        Half* start = owner->ring;
        if (!start)
            return;
        Half* h = start;
        std::int32_t steps = 0;
        do {
            Half* next = h->next;
            if (++steps > owner->degree || !next)
                BrokenStructure();
            fn(h);
            h = next;
        } while (h != start);
    }

    // Eliminates one node.  `fill`: create the couplings that the update
    // needs between neighbours not yet coupled (a candidate needs none).
    // Answers the next candidate, or null.
    Node* EliminateOne(Node* k, bool fill, Node*& resume)
    {
        const Diagonal d = k->diagonal;
        if (!V::IsUsablePivot(d))
            throw fw::IdError(IDS_SINGULAR_SYSTEM);
        const Diagonal reciprocal = V::Reciprocal(d);
        k->diagonal = reciprocal;
        k->flags = 0;
        m_neighbours.clear();

        const std::int32_t count = k->degree;
        Node* candidate = nullptr;
        if (k->ring) {
            // 1. Mark the neighbours.
            std::int32_t seen = 0;
            ForEachHalf(k, [&](Half* h) {
                h->other->flags |= kElimNeighbour | kElimCandidate;
                ++seen;
            });
            if (seen != count)
                BrokenStructure();

            // 2. Point every neighbour's ring at the half before its coupling
            // with k; a neighbour with a neighbour outside k's is no candidate.
            ForEachHalf(k, [&](Half* h) {
                Node* j = h->other;
                Half* before = nullptr;
                ForEachHalf(j, [&](Half* g) {
                    if (g->next->other == k)
                        before = g;
                    if (g->other != k && !(g->other->flags & kElimNeighbour))
                        j->flags &= static_cast<std::uint16_t>(~kElimCandidate);
                });
                if (!before)
                    BrokenStructure();
                j->ring = before;
            });

            // 3. Factors, and the update of the neighbours among themselves.
            ForEachHalf(k, [&](Half* h) {
                Node* j = h->other;
                const Coupling a = ValueFrom(h);  // rows at k
                const Coupling l = V::Factor(a, d, reciprocal);
                StoreFrom(h, l);
                V::SubtractDiagonal(j->diagonal, V::DiagonalLoss(a, d, l));
                // Couplings (j, i) that exist, for the neighbours i of k after j.
                ForEachHalf(j, [&](Half* g) {
                    Node* i = g->other;
                    if (i == k || !(i->flags & kElimNeighbour) || (i->flags & kElimUpdated))
                        return;
                    // i's ring pointer precedes its half towards k.
                    const Coupling aki = ValueFrom(TwinOf(i->ring->next));
                    Coupling value = ValueFrom(g);  // rows at j
                    V::Subtract(value, V::Transpose(V::PairLoss(aki, l)));
                    StoreFrom(g, value);
                    i->flags |= kElimCoupled;
                });
                // The later neighbours of k not coupled to j get a coupling.
                for (Half* h2 = h->next; h2 != k->ring; h2 = h2->next) {
                    Node* i = h2->other;
                    if (i->flags & kElimCoupled)
                        i->flags &= static_cast<std::uint16_t>(~kElimCoupled);
                    else if (fill)
                        AddCoupling(m_couplings, i, j, V::Negate(V::PairLoss(ValueFrom(h2), l)));
                }
                j->flags |= kElimUpdated;
            });

            // 4. Move k out of its neighbours' rings into the factor.
            Half* h = k->ring;
            for (std::int32_t n = 0; n < count; ++n) {
                Half* next = h->next;
                Node* j = h->other;
                j->flags &= static_cast<std::uint16_t>(~kElimUpdated);
                if (j->flags & kElimCandidate)
                    candidate = j;
                Half* jk = TwinOf(h);
                Half* before = j->ring;
                if (before->next != jk)
                    BrokenStructure();
                if (before == jk)
                    j->ring = nullptr;
                else
                    before->next = jk->next;
                --j->degree;
                auto* f = static_cast<Factor*>(m_factors.Alloc());
                f->neighbour = j;
                f->l = ValueFrom(h);
                m_couplings.Free(EntryOf(h));
                m_neighbours.push_back(j);
                h = next;
            }
            k->ring = nullptr;
        }
        if (resume == k)
            resume = k->next;
        UnlinkFromList(k);
        AppendToList(m_eliminated, k);
        return candidate;
    }

    Node& m_ring;
    Node& m_eliminated;
    CItemPool& m_couplings;
    CItemPool& m_factors;
    std::vector<Node*> m_neighbours;  // of the node eliminated last
};

}  // namespace elimination_detail

template <class V>
TCouplingEntry<V>* AddCoupling(CItemPool& pool, TSolverNode<V>* a, TSolverNode<V>* b,
                               const typename V::Coupling& value)
{
    auto* e = static_cast<TCouplingEntry<V>*>(pool.Alloc());
    e->a = value;
    e->half[0].side = 0;
    e->half[0].other = b;
    e->half[1].side = 1;
    e->half[1].other = a;
    elimination_detail::InsertAfterRingPointer(a, &e->half[0]);
    elimination_detail::InsertAfterRingPointer(b, &e->half[1]);
    return e;
}

template <class V> void UnlinkHalf(TSolverNode<V>* owner, THalf<V>* h)
{
    THalf<V>* before = owner->ring;
    for (std::int32_t steps = 0; before && before->next != h; ++steps) {
        if (steps > owner->degree)
            elimination_detail::BrokenStructure();
        before = before->next;
    }
    if (!before)
        elimination_detail::BrokenStructure();
    if (before == h) {
        owner->ring = nullptr;
    } else {
        before->next = h->next;
        if (owner->ring == h)
            owner->ring = before;
    }
    --owner->degree;
}

template <class V>
void EliminateMinimumDegree(TSolverNode<V>& ring, TSolverNode<V>& eliminated, CItemPool& couplings,
                            CItemPool& factors)
{
    elimination_detail::TEliminator<V>(ring, eliminated, couplings, factors).Run();
}

template <class V> void SolveWithFactor(TSolverNode<V>& eliminated, const CItemPool& factors)
{
    using Node = TSolverNode<V>;
    using Factor = TFactorEntry<V>;
    CDensePoolWalk cursor(factors);
    auto* f = static_cast<const Factor*>(cursor.First());
    for (Node* k = eliminated.next; k != &eliminated; k = k->next) {
        const bool active = !V::IsZero(k->w);
        for (std::int32_t n = 0; n < k->degree; ++n) {
            if (!f)
                elimination_detail::BrokenStructure();
            if (active)
                V::ForwardUpdate(f->neighbour->w, f->l, k->w);
            f = static_cast<const Factor*>(cursor.Next());
        }
        k->w = V::MulPivot(k->diagonal, k->w);
    }
    f = static_cast<const Factor*>(cursor.Last());
    for (Node* k = eliminated.prev; k != &eliminated; k = k->prev)
        for (std::int32_t n = 0; n < k->degree; ++n) {
            if (!f)
                elimination_detail::BrokenStructure();
            V::BackwardUpdate(k->w, f->l, f->neighbour->w);
            f = static_cast<const Factor*>(cursor.Prev());
        }
}

// --- the compact factor ---

template <class V> void TCompactFactor<V>::Clear()
{
    m_nodePages = {};
    m_pages = {};
    m_pagePool.FreeAll();
    m_nNodes = 0;
    m_nEntries = 0;
    m_shortColumns = true;
}

template <class V> std::size_t TCompactFactor<V>::Bytes() const
{
    return (m_nodePages.capacity() + m_pages.capacity()) * sizeof(char*) +
           (m_nodePages.size() + m_pages.size()) * CItemPool::kChunkBytes;
}

template <class V> void TCompactFactor<V>::Take(Node& eliminated, CItemPool& factors)
{
    constexpr std::size_t kShortLimit = std::size_t(1) << 16;
    Clear();
    std::size_t n = 0;
    for (Node* k = eliminated.next; k != &eliminated; k = k->next) {
        if (!k || n >= INT32_MAX)
            elimination_detail::BrokenStructure();
        ++n;
    }
    std::vector<Node*> nodes;
    nodes.reserve(n);
    for (Node* k = eliminated.next; k != &eliminated; k = k->next)
        nodes.push_back(k);
    std::vector<std::uint32_t> ends(n);
    // While the pool is read, each node's degree holds its position and its
    // kElimTaken bit marks it as one of this factor's; both are put back
    // before anything is thrown.
    bool broken = false;
    std::size_t marked = 0;
    std::uint64_t total = 0;
    for (; marked < n; ++marked) {
        Node* k = nodes[marked];
        if (k->degree < 0 || (k->flags & kElimTaken)) {
            broken = true;
            break;
        }
        total += static_cast<std::uint64_t>(k->degree);
        ends[marked] = static_cast<std::uint32_t>(total);
        k->degree = static_cast<std::int32_t>(marked);
        k->flags |= kElimTaken;
    }
    if (!broken && (total > UINT32_MAX || total != static_cast<std::uint64_t>(factors.GetCount())))
        broken = true;
    m_shortColumns = n <= kShortLimit;
    if (!broken) {
        m_nEntries = static_cast<std::size_t>(total);
        if (m_shortColumns)
            Pack<std::uint16_t>(factors, ends, n, broken);
        else
            Pack<std::uint32_t>(factors, ends, n, broken);
    }
    for (std::size_t i = 0; i < marked; ++i) {
        Node* k = nodes[i];
        k->degree = static_cast<std::int32_t>(ends[i] - (i > 0 ? ends[i - 1] : 0));
        k->flags &= static_cast<std::uint16_t>(~kElimTaken);
    }
    if (broken) {
        Clear();
        elimination_detail::BrokenStructure();
    }
    m_nodePages.reserve((n + kNodesPerPage - 1) / kNodesPerPage);
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kNodesPerPage == 0)
            m_nodePages.push_back(static_cast<char*>(m_pagePool.Alloc()));
        auto* records = reinterpret_cast<NodeRecord*>(m_nodePages.back() + kPageHeader);
        new (records + i % kNodesPerPage) NodeRecord{nodes[i], nodes[i]->diagonal, ends[i]};
    }
    m_nNodes = n;
    factors.FreeAll();
}

template <class V>
template <class Index>
void TCompactFactor<V>::Pack(CItemPool& factors, const std::vector<std::uint32_t>& ends, std::size_t count,
                             bool& broken)
{
    using Factor = TFactorEntry<V>;
    constexpr std::size_t perPage = PageEntries<Index>();
    m_pages.reserve((m_nEntries + perPage - 1) / perPage);
    CDensePoolWalk cursor(factors);
    auto* f = static_cast<const Factor*>(cursor.First());
    char* page = nullptr;
    std::size_t slot = perPage;
    std::size_t e = 0;
    for (std::size_t i = 0; i < count; ++i)
        for (; e < ends[i]; ++e) {
            const Node* j = f ? f->neighbour : nullptr;
            if (!j || !(j->flags & kElimTaken) || static_cast<std::size_t>(j->degree) <= i) {
                broken = true;
                return;
            }
            if (slot == perPage) {
                page = static_cast<char*>(m_pagePool.Alloc());
                m_pages.push_back(page);
                slot = 0;
            }
            new (PageValues(page) + slot) Coupling(f->l);
            PageColumns<Index>(page)[slot] = static_cast<Index>(j->degree);
            ++slot;
            f = static_cast<const Factor*>(cursor.Next());
        }
}

template <class V> template <class Index> void TCompactFactor<V>::Walk(Vector* w) const
{
    constexpr std::size_t perPage = PageEntries<Index>();
    const std::size_t n = m_nNodes;
    char* const* pages = m_pages.data();
    // The pages are chunks spread over the slabs, too short for the
    // processor to find the next one by itself: the forward pass asks for the
    // next page of entries, and of node records, while it works on one.
    auto prefetch = [](const char* page) {
        for (std::size_t b = 0; b < CItemPool::kMaxElementSize; b += 64)
            __builtin_prefetch(page + b);
    };
    // Forward: the runs in order, each split where it crosses into the next page.
    std::size_t e = 0;
    std::size_t ahead = 0;  // the next page of entries to ask for
    for (std::size_t k = 0; k < n; ++k) {
        const NodeRecord& record = NodeRecordAt(k);
        if (k % kNodesPerPage == 0 && k / kNodesPerPage + 1 < m_nodePages.size())
            prefetch(m_nodePages[k / kNodesPerPage + 1]);
        if (e / perPage + 1 >= ahead && ahead < m_pages.size())
            prefetch(pages[ahead++]);
        const Vector wk = w[k];
        const std::size_t end = record.end;
        if (!V::IsZero(wk))
            while (e < end) {
                const std::size_t p = e / perPage;
                const std::size_t slot = e - p * perPage;
                const std::size_t stop = std::min(end - e, perPage - slot) + slot;
                const Coupling* values = PageValues(pages[p]);
                const Index* columns = PageColumns<Index>(pages[p]);
                for (std::size_t s = slot; s < stop; ++s)
                    V::ForwardUpdate(w[columns[s]], values[s], wk);
                e += stop - slot;
            }
        e = end;
        w[k] = V::MulPivot(record.pivot, wk);
    }
    // Backward: the runs from the last, each entry of a run from its last.
    for (std::size_t k = n; k-- > 0;) {
        Vector wk = w[k];
        const std::size_t begin = k > 0 ? NodeRecordAt(k - 1).end : 0;
        e = NodeRecordAt(k).end;
        while (e > begin) {
            const std::size_t p = (e - 1) / perPage;
            const std::size_t stop = e - p * perPage;  // one past the run's last slot in this page
            const std::size_t slot = std::max(begin, p * perPage) - p * perPage;
            const Coupling* values = PageValues(pages[p]);
            const Index* columns = PageColumns<Index>(pages[p]);
            for (std::size_t s = stop; s-- > slot;)
                V::BackwardUpdate(wk, values[s], w[columns[s]]);
            e -= stop - slot;
        }
        w[k] = wk;
    }
}

template <class V> void TCompactFactor<V>::Solve(Vector* w) const
{
    if (m_shortColumns)
        Walk<std::uint16_t>(w);
    else
        Walk<std::uint32_t>(w);
}

template <class V> void TCompactFactor<V>::SolveNodes(std::vector<Vector>& work) const
{
    const std::size_t n = m_nNodes;
    work.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        work[i] = NodeAt(i)->w;
    Solve(work.data());
    for (std::size_t i = 0; i < n; ++i)
        NodeAt(i)->w = work[i];
}
