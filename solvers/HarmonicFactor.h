// The sparse L D L^T factorisation of the time-harmonic system, a complex
// symmetric (not Hermitian) matrix: products never conjugate, as in the
// complex kind of the elimination (EliminationValues.h, CComplexValues).
//
// The unknowns are ordered by nested dissection on their positions: the
// nodes are split at the median of the longer side of their bounding box,
// the nodes of one half that touch the other form the separator, and each
// half is ordered the same way before its separator.  On a triangle mesh the
// separators are lines of about sqrt(n) nodes, so the factor holds about
// n log n entries and its work grows about as n^1.5, which the
// minimum-degree sweeps of Elimination.h do not reach on a whole mesh (they
// serve the blocks of a model, a few hundred nodes each).  The factor is
// computed row by row along its elimination tree (the up-looking form).
//
//   CHarmonicFactor f;
//   f.Factorize(n, diagonal, couplings, positions);  // throws on a zero pivot
//   f.Solve(x);                                       // x = A^-1 x
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/Geometry.h"

class CHarmonicFactor {
public:
    using Complex = std::complex<double>;
    // An off-diagonal entry (i != j; given once per pair, either order).
    struct Entry {
        std::uint32_t i, j;
        Complex a;
    };

    // Runs body(i) for i in 0 .. count - 1, in any order and at once
    // (rethrowing a failure); null runs them in turn.
    using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

    // Factorises the matrix of n unknowns with the given diagonal and
    // couplings (repeated pairs are summed); `at` gives each unknown's
    // position for the ordering.  The rows of the two halves of a dissection
    // depend on their own half only, so the parts below the first levels are
    // factorised through `parallel`; the result is the same bits either way.
    // Throws fw::IdError(IDS_SINGULAR_SYSTEM) on a zero or non-finite pivot.
    void Factorize(std::size_t n, const std::vector<Complex>& diagonal, std::vector<Entry>& couplings,
                   const std::vector<CPointF>& at, const ParallelFor& parallel = {});
    // Overwrites x with the solution of A y = x.
    void Solve(std::vector<Complex>& x) const;
    // Entries of L below the diagonal.
    std::size_t FactorEntries() const { return m_li.size(); }

    // The nested-dissection order of the nodes of a graph (CSR adjacency
    // `start`, `adjacent`) at positions `at`: order[k] is the node eliminated
    // k-th.
    // `phases`, when given, receives the ranges of new positions that may
    // be factorised at once: phase 0 the subtrees below the first levels,
    // then the separators of those levels from the deepest up.
    struct Range {
        std::size_t begin, end;
    };
    static std::vector<std::uint32_t> NestedDissection(const std::vector<std::size_t>& start,
                                                       const std::vector<std::uint32_t>& adjacent,
                                                       const std::vector<CPointF>& at,
                                                       std::vector<std::vector<Range>>* phases = nullptr);

private:
    std::vector<std::uint32_t> m_perm;   // new -> old
    std::vector<std::size_t> m_lp;       // column starts of L
    std::vector<std::uint32_t> m_li;     // row of each entry
    std::vector<Complex> m_lx;
    std::vector<Complex> m_d;
};
