// Sparse symmetric elimination in minimum-degree order, written once for
// every kind of unknown (EliminationValues.h): real now, complex and 2 by 2
// blocks for the time-harmonic and stress solvers.
//
// The matrix is held as a graph.  Every node (TSolverNode) carries its
// diagonal, a right-hand side b and a work value w, and a ring of halves:
// every off-diagonal coefficient is one coupling entry (TCouplingEntry) with
// two halves, half 0 in the ring of one end and half 1 in the ring of the
// other; a half names the node at its far end.  The entry's value has rows at
// the node whose ring holds half 0.  The mesh edges of a block read from the
// model file are such entries, so the mesh is the matrix's sparsity.
//
// EliminateMinimumDegree factorises the nodes of a ring (a circular list
// through prev/next with a sentinel head) as L D L^T, eliminating the nodes of
// least degree first.  Each eliminated node moves to the end of the list of
// eliminated nodes, keeps the reciprocal of its pivot in its diagonal and the
// count of its factor entries in its degree, and leaves its factor entries
// (TFactorEntry) at the end of the factor pool, so that SolveWithFactor can
// walk the list and the pool side by side.  Couplings created by fill-in
// come from the coupling pool; the couplings of eliminated nodes go back
// to it.
//
// Order rules (they decide which node goes first, so they are part of the
// result): a sweep starts at the first node, in ring order, of least degree
// b and walks to the ring's end, eliminating every node whose degree is at
// most b when the walk reaches it.  When every other neighbour of a
// neighbour j of the eliminated node k is also a neighbour of k, j is a
// candidate and is eliminated at once after k (the last such in k's ring
// order first), without creating couplings.
//
// A zero or non-finite pivot stops the elimination with the singular-system
// message (fw::IdError) rather than spreading NaN through the solution.
//
// Pools and rings belong to one solving thread; nothing here is shared, so
// two problems may be eliminated at once on two threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/ItemPool.h"
#include "solvers/DensePoolWalk.h"
#include "platform/core/Errors.h"
#include "resources/ids/StringsModel.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/EliminationValues.h"

template <class V> struct TSolverNode;

// One end of a coupling entry, in the ring of the node it leaves.
template <class V> struct THalf {
    std::uint8_t side;  // 0 or 1; half 0 first, so an entry in use keeps bit 0 of its first word clear
    THalf* next;        // the next half in the same node's ring
    TSolverNode<V>* other;  // the neighbour at the far end
};

// One off-diagonal coefficient between two nodes (pool element).
template <class V> struct TCouplingEntry {
    THalf<V> half[2];
    typename V::Coupling a;  // rows at the node whose ring holds half 0
};

// One entry of a node's factor (pool element): l with rows at the
// eliminated node, and the neighbour it couples to.
template <class V> struct TFactorEntry {
    TSolverNode<V>* neighbour;  // first, so an entry in use keeps bit 0 clear
    typename V::Coupling l;
};

// Elimination flags of a node (TSolverNode::flags).
enum : std::uint16_t {
    kElimNeighbour = 1,  // neighbour of the node being eliminated
    kElimCandidate = 2,  // may be eliminated right after it
    kElimUpdated = 4,    // already updated in this step
    kElimCoupled = 8,    // already coupled to the node being updated
    kElimTaken = 16,     // in the factor that TCompactFactor::Take is reading
};

// The node part of every solver node record, and the whole record of a
// block interior node.
template <class V> struct TSolverNode {
    typename V::Diagonal diagonal;  // the pivot; after elimination its reciprocal
    typename V::Vector b;           // right-hand side
    typename V::Vector w;           // work value: input and output of the factor solves
    float x;                        // coordinates in metres
    float y;
    THalf<V>* ring;                 // one half of the node's ring; null without couplings
    std::uint16_t flags;            // kElim... bits
    std::int32_t degree;            // couplings in the ring; after elimination, factor entries
    TSolverNode* prev;              // ring of nodes to eliminate, or list of eliminated nodes
    TSolverNode* next;
    typename V::Vector u;           // the solution a Newton pass is linearised at (0 elsewhere)
};

// --- halves and entries ---

template <class V> inline THalf<V>* TwinOf(THalf<V>* h) { return h->side == 0 ? h + 1 : h - 1; }
template <class V> inline TCouplingEntry<V>* EntryOf(THalf<V>* h)
{
    return reinterpret_cast<TCouplingEntry<V>*>(h - h->side);
}
// The entry's value with rows at the node whose ring holds h.
template <class V> inline typename V::Coupling ValueFrom(THalf<V>* h)
{
    const TCouplingEntry<V>* e = EntryOf(h);
    return h->side == 0 ? e->a : V::Transpose(e->a);
}
// Stores `value` (rows at the node whose ring holds h) into h's entry.
template <class V> inline void StoreFrom(THalf<V>* h, const typename V::Coupling& value)
{
    EntryOf(h)->a = h->side == 0 ? value : V::Transpose(value);
}

// --- node lists (a sentinel node linked to itself when empty) ---

template <class V> inline void InitList(TSolverNode<V>& head)
{
    head.prev = &head;
    head.next = &head;
}
template <class V> inline bool ListIsEmpty(const TSolverNode<V>& head) { return head.next == &head; }
// Appends `node` at the end of the list of `head`.
template <class V> inline void AppendToList(TSolverNode<V>& head, TSolverNode<V>* node)
{
    node->prev = head.prev;
    node->next = &head;
    head.prev->next = node;
    head.prev = node;
}
template <class V> inline void UnlinkFromList(TSolverNode<V>* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

// --- the operations ---

// A new coupling entry from `pool` between a and b with `value` (rows at a):
// half 0 goes into a's ring right after a->ring, half 1 into b's ring right
// after b->ring, and each ring pointer moves to its new half.  A node without
// couplings gets a ring of one half.  Both degrees grow by one.
template <class V>
TCouplingEntry<V>* AddCoupling(CItemPool& pool, TSolverNode<V>* a, TSolverNode<V>* b,
                               const typename V::Coupling& value);

// Unlinks h from the ring of the node `owner` that holds it (walking the ring
// to find the half before it) and lowers the owner's degree.
template <class V> void UnlinkHalf(TSolverNode<V>* owner, THalf<V>* h);

// Eliminates every node of the ring `ring` in minimum-degree order; see the
// file comment.  Throws fw::IdError(IDS_SINGULAR_SYSTEM) on a zero or
// non-finite pivot; the pools and lists are then half-way and only fit for
// freeing.
template <class V>
void EliminateMinimumDegree(TSolverNode<V>& ring, TSolverNode<V>& eliminated, CItemPool& couplings,
                            CItemPool& factors);

// Forward and backward substitution on the nodes' w with the factor left by
// EliminateMinimumDegree: afterwards w holds the solution of A x = w.
// Entries of a node whose value is zero at its turn are skipped.
template <class V> void SolveWithFactor(TSolverNode<V>& eliminated, const CItemPool& factors);

// The factor that EliminateMinimumDegree leaves, in the form its solves walk.
// A block's interior factor is solved twice in every iteration step, and the
// walk of the pool and the nodes is bound by memory traffic: each entry is a
// pointer and a value, and each step reads and writes w inside a large node
// record.  Here the work values are one array by place in elimination order
// (position); each node's reciprocal pivot and the end of its run of
// entries are a record by position; and the entries, node after node in
// elimination order, are (position of the neighbour, l).  Both are packed
// into pages: a page is one element of a pool of the largest element size,
// so the memory comes from the pools' slabs as the factor pool's did.  An
// entry page holds a run of values and then a run of positions - 16-bit
// positions when the factor has at most 65536 nodes; a node's entries may
// run on into the next page.
//
// Solve makes the same operations in the same order as SolveWithFactor on
// the pool the factor was taken from, so the results are the same bits.
// The factor keeps its nodes in order (NodeAt), so values can be moved
// between the nodes and the positions, but it never reads the nodes while
// it solves.
//
// A factor belongs to one thread at a time; Solve only reads it, so one
// factor may be solved on several threads with arrays of their own.
template <class V> class TCompactFactor {
public:
    using Values = V;
    using Node = TSolverNode<V>;
    using Vector = typename V::Vector;

    // Takes the factor that EliminateMinimumDegree left in the list
    // `eliminated` and the pool `factors`; the pool is emptied and its chunks
    // given back.  The nodes stay in the list unchanged.  A pool that does not
    // match the list (an entry towards a node outside it, or towards one
    // eliminated before it) throws the internal-error message.
    void Take(Node& eliminated, CItemPool& factors);
    // Gives every page and array back.
    void Clear();

    std::size_t Size() const { return m_nNodes; }
    std::size_t Entries() const { return m_nEntries; }
    // The bytes held: pages and arrays.
    std::size_t Bytes() const;
    // The node at `position` in elimination order.
    Node* NodeAt(std::size_t position) const { return NodeRecordAt(position).node; }

    // Forward and backward substitution on w, Size() values by position:
    // afterwards w holds the solution of A x = w.  Entries of a node whose
    // value is zero at its turn are skipped.
    void Solve(Vector* w) const;
    // The same on the nodes' own w, through `work` (scratch of any size).
    void SolveNodes(std::vector<Vector>& work) const;

private:
    using Coupling = typename V::Coupling;
    // What the solves need of an eliminated node, by position.
    struct NodeRecord {
        Node* node;
        typename V::Diagonal pivot;  // the reciprocal of its pivot
        std::uint32_t end;           // the end of its run of entries
    };
    static constexpr std::size_t kPageHeader = 8;  // left zero: a page in use keeps bit 0 clear
    static constexpr std::size_t kNodesPerPage = (CItemPool::kMaxElementSize - kPageHeader) / sizeof(NodeRecord);
    const NodeRecord& NodeRecordAt(std::size_t position) const
    {
        return reinterpret_cast<const NodeRecord*>(m_nodePages[position / kNodesPerPage] +
                                                   kPageHeader)[position % kNodesPerPage];
    }
    // Entries per page with positions of type Index.
    template <class Index> static constexpr std::size_t PageEntries()
    {
        return (CItemPool::kMaxElementSize - kPageHeader) / (sizeof(Coupling) + sizeof(Index));
    }
    static Coupling* PageValues(char* page) { return reinterpret_cast<Coupling*>(page + kPageHeader); }
    static const Coupling* PageValues(const char* page)
    {
        return reinterpret_cast<const Coupling*>(page + kPageHeader);
    }
    template <class Index> static const Index* PageColumns(const char* page)
    {
        return reinterpret_cast<const Index*>(page + kPageHeader + PageEntries<Index>() * sizeof(Coupling));
    }
    template <class Index> static Index* PageColumns(char* page)
    {
        return reinterpret_cast<Index*>(page + kPageHeader + PageEntries<Index>() * sizeof(Coupling));
    }
    template <class Index>
    void Pack(CItemPool& factors, const std::vector<std::uint32_t>& ends, std::size_t count, bool& broken);
    template <class Index> void Walk(Vector* w) const;

    CItemPool m_pagePool{CItemPool::kMaxElementSize};
    std::vector<char*> m_nodePages;  // the node records by position
    std::vector<char*> m_pages;      // the entries
    std::size_t m_nNodes = 0;
    std::size_t m_nEntries = 0;
    bool m_shortColumns = true;      // 16-bit positions
};

#include "solvers/Elimination.inl"
