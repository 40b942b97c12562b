// Automatic mesh spacing: the spacing of every vertex that the user did not
// give one and that no meshed block freezes.
//
//   RecalcSpacing(doc);   // before meshing; does nothing unless m_bSpacingDirty
//
// Two methods, chosen by whether any vertex has a user spacing:
//  - none: each vertex's spacing is bounded by 1.1 times the distances to its
//    neighbours in a sparse neighbour graph, to the edges at it and to the
//    other edges of the regions around it (an arc also by 0.765 times its
//    radius), never above a quarter of the model's larger side, and then
//    graded so that it grows by a limited factor along every link;
//  - some: the unknown spacings solve a discrete Laplace equation on the
//    neighbour graph with inverse-distance weights and the known spacings
//    fixed, by a minimum-degree sparse Cholesky factorisation.
// Known vertices: user spacing (VF_USERSPACING) or mesh node (VF_MESHNODE,
// frozen because a meshed block uses it).  Auxiliary vertices take no part.
// Computed spacings are rounded to 4 significant digits and only changed
// ones are written back (their edges are redrawn, each once).
//
// Interface thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class CModelDoc;
struct CModelVertex;

// Recomputes the spacing of every unknown vertex when the document's spacing
// is marked dirty, and clears the mark.  A failure (reported in a message
// box) changes no spacing and leaves the mark set, so the next run tries again.
void RecalcSpacing(CModelDoc& doc);

// The working object of one recalculation.  Entries (one per vertex) are
// referred to by index; the entry list holds the unknown entries first (in
// the reverse of the order they were added), then the known ones in order.
class CSpacingPropagator {
public:
    CSpacingPropagator(CModelDoc& doc, bool noUserSpacing);
    CSpacingPropagator(const CSpacingPropagator&) = delete;
    CSpacingPropagator& operator=(const CSpacingPropagator&) = delete;

    // A new entry for the vertex; answers its index.
    int AddVertex(CModelVertex* v);
    // A new link between two entries, its value rounded to float, appended to
    // both entries' rings.
    void AddLink(int a, int b, double value);
    // The neighbour graph (and, without user spacings, the limits by edges);
    // then the known entries leave the entry list.
    void BuildNeighbours();
    void LimitByEdges();
    // Without user spacings: unknown entries move to the result list, then
    // values are relaxed along the links until nothing changes.
    void LimitGradation();
    // With user spacings: minimum-degree Cholesky factorisation of the
    // entries still in the entry list, then the triangular solves.
    void Factorize();
    // Eliminates p (and the neighbours that only p's clique reaches, right
    // after it); answers the entry that follows p in the entry list, or -1.
    int EliminateEntry(int p);
    void Solve();

    // The result list, in order: the entries that received a value.
    std::vector<int> Results() const;
    CModelVertex* VertexOf(int entry) const { return m_entries[entry].pVertex; }
    float ValueOf(int entry) const { return m_entries[entry].value; }
    // Forgets every result, so that nothing is written back.
    void ClearResults();

    // Gradation factor: a spacing grows by at most this factor per link
    // length in LimitGradation.
    static constexpr double kGradation = 1.2;

private:
    enum : std::uint8_t { EN_KNOWN = 0x02 };
    struct Entry {
        std::uint8_t nFlags = 0;
        CModelVertex* pVertex = nullptr;
        // The circular entry list, by index.  An entry taken out keeps its
        // next, so a walk standing on it still finds the entries after it.
        int prev = -1;
        int next = -1;
        float diag = 0.0f;       // sum of link weights, then the pivot
        float value = 0.0f;      // spacing, or right-hand side and solution
        std::vector<int> ring;   // links, in the order they were added (dead ones skipped)
        int nLinks = 0;          // live links in the ring
        std::vector<std::pair<float, int>> factors;   // (coefficient, entry) after elimination
        bool eliminated = false;
    };
    struct Link {
        int a;
        int b;
        float value;
        bool alive;
    };
    static constexpr int kEntryList = 0;      // sentinel of the entry list

    bool IsKnown(int e) const { return (m_entries[e].nFlags & EN_KNOWN) != 0; }
    void Unlink(int e);
    void InsertBefore(int at, int e);
    // The first entry still in the entry list at or after e (following the
    // kept next of entries taken out); -1 at the end.
    int LiveFrom(int e) const;
    int OtherEnd(const Link& l, int e) const { return l.a == e ? l.b : l.a; }
    static std::uint64_t PairKey(int a, int b);
    int FindLink(int a, int b) const;
    // The entries linked to e by live links, in ring order, with the link ids.
    void Neighbours(int e, std::vector<std::pair<int, int>>& out) const;
    // Nothing but p and q lies in or on the circle over the diameter p-q.
    bool CircleIsEmpty(int p, int q) const;
    void EliminateOne(int p, std::vector<int>& cliqueNeighbours);

    CModelDoc& m_doc;
    bool m_bNoUserSpacing;
    double m_dDefaultSpacing;
    std::vector<Entry> m_entries;   // [0] is the sentinel of the entry list
    std::vector<int> m_results;     // the eliminated list, in order
    std::vector<Link> m_links;
    std::unordered_map<std::uint64_t, int> m_linkIndex;   // live links by entry pair
    std::unordered_map<const CModelVertex*, int> m_entryOf;
};
