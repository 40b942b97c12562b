/*
 * Factorises a sparse complex symmetric matrix as L D L^T, with the plain transpose and no
 * conjugation, and solves with the factor by substitution. The unknowns are first renumbered by
 * recursive bisection of their coordinates, so that each half is independent of the other and the
 * nodes between them come last. That ordering also yields the row ranges that may be factorised at
 * once. Factorize leaves the permutation, the columns of L and the reciprocal pivots in the
 * members, and Solve only reads them, so it needs a completed Factorize and can then serve many
 * right-hand sides.
 */
#include "solvers/HarmonicFactor.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Errors.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/EliminationValues.h"

namespace {

using Complex = CHarmonicFactor::Complex;

// Parts of at most this many nodes are ordered as they come.
constexpr std::size_t kLeafNodes = 32;
// Levels of the dissection whose halves are factorised at once.
constexpr int kParallelLevels = 3;

// Serves one ordering only: Run moves the order out of the object. The graph and the coordinates
// are held by reference and must outlive it.
class Dissection {
public:
    using Range = CHarmonicFactor::Range;
    Dissection(const std::vector<std::size_t>& start, const std::vector<std::uint32_t>& adjacent,
               const std::vector<CPointF>& at, std::vector<std::vector<Range>>* phases)
        : m_start(start), m_adjacent(adjacent), m_at(at), m_mark(at.size(), 0), m_phases(phases)
    {
        // Phase 0 takes the whole subtrees, and phase p > 0 the separators found at depth
        // kParallelLevels - p. With three levels the root separator (depth 0) is phase 3, the
        // last.
        m_order.reserve(at.size());
        if (m_phases)
            m_phases->assign(kParallelLevels + 1, {});
    }

    std::vector<std::uint32_t> Run()
    {
        std::vector<std::uint32_t> all(m_at.size());
        for (std::uint32_t i = 0; i < all.size(); ++i)
            all[i] = i;
        Split(all, 0);
        return std::move(m_order);
    }

private:
    // Splits `nodes` at dissection level `depth` (levels from kParallelLevels
    // on are recorded as whole subtrees).
    void Split(std::vector<std::uint32_t>& nodes, int depth)
    {
        const std::size_t begin = m_order.size();
        // A part that is already small at a shallower depth also goes to phase 0, since it depends
        // on no other range. An empty part records no range and never reaches Halves, which reads
        // nodes[0].
        if (depth == kParallelLevels || nodes.size() <= kLeafNodes) {
            SplitWhole(nodes);
            if (m_phases && m_order.size() > begin)
                (*m_phases)[0].push_back({begin, m_order.size()});
            return;
        }
        std::vector<std::uint32_t> left, right, separator;
        Halves(nodes, left, right, separator);
        Split(left, depth + 1);
        Split(right, depth + 1);
        const std::size_t from = m_order.size();
        // The separator follows both halves, so its rows are eliminated after every column they
        // can depend on.
        m_order.insert(m_order.end(), separator.begin(), separator.end());
        if (m_phases && m_order.size() > from)
            (*m_phases)[static_cast<std::size_t>(kParallelLevels - depth)].push_back({from, m_order.size()});
    }

    // Orders like Split but records nothing: the caller enters the whole subtree as one contiguous
    // range, worked through by one task.
    void SplitWhole(std::vector<std::uint32_t>& nodes)
    {
        if (nodes.size() <= kLeafNodes) {
            m_order.insert(m_order.end(), nodes.begin(), nodes.end());
            return;
        }
        std::vector<std::uint32_t> left, right, separator;
        Halves(nodes, left, right, separator);
        SplitWhole(left);
        SplitWhole(right);
        m_order.insert(m_order.end(), separator.begin(), separator.end());
    }

    // The halves of `nodes` (emptied) at the median of the longer side, and
    // the nodes of the second half that touch the first.
    void Halves(std::vector<std::uint32_t>& nodes, std::vector<std::uint32_t>& left, std::vector<std::uint32_t>& right,
                std::vector<std::uint32_t>& separator)
    {
        float x0 = m_at[nodes[0]].x, x1 = x0, y0 = m_at[nodes[0]].y, y1 = y0;
        for (std::uint32_t n : nodes) {
            x0 = std::min(x0, m_at[n].x);
            x1 = std::max(x1, m_at[n].x);
            y0 = std::min(y0, m_at[n].y);
            y1 = std::max(y1, m_at[n].y);
        }
        const bool alongX = x1 - x0 >= y1 - y0;
        const std::size_t half = nodes.size() / 2;
        // Ties in the coordinate are broken by node number, so coincident nodes still divide at
        // exactly `half`. Of 101 nodes, 50 go left and 51 remain to be shared between right and
        // separator.
        std::nth_element(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(half), nodes.end(),
                         [&](std::uint32_t a, std::uint32_t b) {
                             const float pa = alongX ? m_at[a].x : m_at[a].y;
                             const float pb = alongX ? m_at[b].x : m_at[b].y;
                             return pa != pb ? pa < pb : a < b;
                         });
        // A new id for each split saves clearing m_mark. Ids start at 1, so the initial 0 matches
        // no split, and neighbours outside this part carry other ids and are ignored.
        const std::uint64_t id = ++m_nextId;
        left.assign(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(half));
        for (std::uint32_t n : left)
            m_mark[n] = id;
        for (std::size_t k = half; k < nodes.size(); ++k) {
            const std::uint32_t n = nodes[k];
            bool touches = false;
            for (std::size_t p = m_start[n]; p < m_start[n + 1] && !touches; ++p)
                touches = m_mark[m_adjacent[p]] == id;
            (touches ? separator : right).push_back(n);
        }
        // Swapping releases the memory, which clear() would keep, before the recursion goes
        // deeper.
        std::vector<std::uint32_t>().swap(nodes);
    }

    const std::vector<std::size_t>& m_start;
    const std::vector<std::uint32_t>& m_adjacent;
    const std::vector<CPointF>& m_at;
    std::vector<std::uint64_t> m_mark;
    std::uint64_t m_nextId = 0;
    std::vector<std::uint32_t> m_order;
    std::vector<std::vector<Range>>* m_phases;
};

bool Usable(const Complex& d) { return CComplexValues::IsUsablePivot(d); }

}  // namespace

std::vector<std::uint32_t> CHarmonicFactor::NestedDissection(const std::vector<std::size_t>& start,
                                                             const std::vector<std::uint32_t>& adjacent,
                                                             const std::vector<CPointF>& at,
                                                             std::vector<std::vector<Range>>* phases)
{
    return Dissection(start, adjacent, at, phases).Run();
}

// `couplings` holds each off-diagonal pair once, in either order; a repeated pair is summed. It is
// emptied on the way to save memory, while `diagonal` stays in the caller's numbering.
void CHarmonicFactor::Factorize(std::size_t n, const std::vector<Complex>& diagonal, std::vector<Entry>& couplings,
                                const std::vector<CPointF>& at, const ParallelFor& parallel)
{
    // The adjacency of the unknowns, for the ordering.
    std::vector<std::size_t> start(n + 1, 0);
    // Counts are kept one place up, so that the running sum turns them into start positions.
    // Couplings (0,1) and (1,2) give 0,1,2,1 and then 0,1,3,4.
    for (const Entry& e : couplings) {
        ++start[e.i + 1];
        ++start[e.j + 1];
    }
    for (std::size_t k = 0; k < n; ++k)
        start[k + 1] += start[k];
    std::vector<std::uint32_t> adjacent(start[n]);
    {
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (const Entry& e : couplings) {
            adjacent[fill[e.i]++] = e.j;
            adjacent[fill[e.j]++] = e.i;
        }
    }
    std::vector<std::vector<Range>> phases;
    m_perm = NestedDissection(start, adjacent, at, &phases);
    std::vector<std::size_t>().swap(start);
    std::vector<std::uint32_t>().swap(adjacent);
    // m_perm maps new to old numbers, `inverse` old to new.
    std::vector<std::uint32_t> inverse(n);
    for (std::size_t k = 0; k < n; ++k)
        inverse[m_perm[k]] = static_cast<std::uint32_t>(k);

    // The strict upper triangle in the new order, by columns.
    std::vector<std::size_t> ap(n + 1, 0);
    // Symmetry lets each coupling be stored once, in the column of its later unknown and the row
    // of its earlier one.
    for (const Entry& e : couplings)
        ++ap[std::max(inverse[e.i], inverse[e.j]) + 1];
    for (std::size_t k = 0; k < n; ++k)
        ap[k + 1] += ap[k];
    std::vector<std::uint32_t> ai(ap[n]);
    std::vector<Complex> ax(ap[n]);
    {
        std::vector<std::size_t> fill(ap.begin(), ap.end() - 1);
        for (const Entry& e : couplings) {
            const std::uint32_t a = inverse[e.i], b = inverse[e.j];
            const std::size_t p = fill[std::max(a, b)]++;
            ai[p] = std::min(a, b);
            ax[p] = e.a;
        }
    }
    std::vector<Entry>().swap(couplings);

    // Symbolic: the elimination tree and the entries of every column of L.
    std::vector<std::int64_t> parent(n, -1);
    std::vector<std::uint32_t> flag(n), lnz(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        flag[k] = static_cast<std::uint32_t>(k);
        // Climbs the tree from each entry until a node already marked for row k. With couplings
        // (0,1) and (0,2), row 1 sets parent[0] = 1; row 2 then passes 0 and 1, so lnz becomes
        // 2,1,0 and includes the fill-in at (2,1).
        for (std::size_t p = ap[k]; p < ap[k + 1]; ++p)
            for (std::size_t i = ai[p]; flag[i] != k; i = static_cast<std::size_t>(parent[i])) {
                if (parent[i] == -1)
                    parent[i] = static_cast<std::int64_t>(k);
                ++lnz[i];
                flag[i] = static_cast<std::uint32_t>(k);
            }
    }
    m_lp.assign(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k)
        m_lp[k + 1] = m_lp[k] + lnz[k];
    m_li.assign(m_lp[n], 0);
    m_lx.assign(m_lp[n], Complex{});
    m_d.assign(n, Complex{});

    // Numeric, row by row: row k of L from the solve of the rows before it.
    // Row k reads and writes only the columns of its own subtree of the
    // elimination tree, so the ranges of one phase may run at once; each
    // has its own pattern array.
    std::vector<Complex> y(n);
    // From here lnz counts the entries filled so far in each column; the final places are already
    // fixed by m_lp.
    std::fill(lnz.begin(), lnz.end(), 0);
    auto rows = [&](std::size_t first, std::size_t last) {
        std::vector<std::uint32_t> pattern(n);
        for (std::size_t k = first; k < last; ++k) {
            std::size_t top = n;
            // Ends the climbs of this row, and also discards the mark left by the symbolic pass,
            // which could otherwise equal a later row and cut its pattern short.
            flag[k] = static_cast<std::uint32_t>(k);
            y[k] = diagonal[m_perm[k]];
            for (std::size_t p = ap[k]; p < ap[k + 1]; ++p) {
                std::size_t i = ai[p];
                y[i] += ax[p];
                std::size_t length = 0;
                for (; flag[i] != k; i = static_cast<std::size_t>(parent[i])) {
                    pattern[length++] = static_cast<std::uint32_t>(i);
                    flag[i] = static_cast<std::uint32_t>(k);
                }
                // Each path is moved to the back of the array, so that a column always stands
                // before its ancestors. For the path 0, 1 with n = 3, pattern[1..2] becomes 0, 1.
                while (length > 0)
                    pattern[--top] = pattern[--length];
            }
            Complex d = y[k];
            y[k] = Complex{};
            for (; top < n; ++top) {
                const std::size_t i = pattern[top];
                const Complex yi = y[i];
                // y must be all zero again when the row ends, because the next row adds into it.
                y[i] = Complex{};
                const std::size_t end = m_lp[i] + lnz[i];
                for (std::size_t p = m_lp[i]; p < end; ++p)
                    y[m_li[p]] -= CComplexValues::Mul(m_lx[p], yi);
                const Complex l = CComplexValues::Mul(yi, m_d[i]);  // m_d holds reciprocal pivots
                // yi is still l times the pivot of column i, so l * yi is the term l^2 d_i to
                // subtract.
                d -= CComplexValues::Mul(l, yi);
                m_li[end] = static_cast<std::uint32_t>(k);
                m_lx[end] = l;
                ++lnz[i];
            }
            if (!Usable(d))
                throw fw::IdError(IDS_SINGULAR_SYSTEM);
            m_d[k] = CComplexValues::Reciprocal(d);
        }
    };
    // A phase reads columns completed by earlier ones, so `parallel` must return only when all its
    // ranges are done.
    for (const std::vector<Range>& phase : phases) {
        if (parallel && phase.size() > 1)
            parallel(phase.size(), [&](std::size_t i) { rows(phase[i].begin, phase[i].end); });
        else
            for (const Range& r : phase)
                rows(r.begin, r.end);
    }
}

// Overwrites x, given in the caller's numbering, with the solution in the same numbering.
void CHarmonicFactor::Solve(std::vector<Complex>& x) const
{
    const std::size_t n = m_d.size();
    std::vector<Complex> y(n);
    for (std::size_t k = 0; k < n; ++k)
        y[k] = x[m_perm[k]];
    // Forward substitution with the unit diagonal of L implied; a zero entry changes nothing below
    // it and is skipped.
    for (std::size_t j = 0; j < n; ++j) {
        const Complex yj = y[j];
        if (yj.real() == 0.0 && yj.imag() == 0.0)
            continue;
        for (std::size_t p = m_lp[j]; p < m_lp[j + 1]; ++p)
            y[m_li[p]] -= CComplexValues::Mul(m_lx[p], yj);
    }
    for (std::size_t j = 0; j < n; ++j)
        y[j] = CComplexValues::Mul(y[j], m_d[j]);
    // Back substitution with the transpose of L: the rows in column j all lie beyond j, so their
    // values are already final.
    for (std::size_t j = n; j-- > 0;) {
        Complex s = y[j];
        for (std::size_t p = m_lp[j]; p < m_lp[j + 1]; ++p)
            s -= CComplexValues::Mul(m_lx[p], y[m_li[p]]);
        y[j] = s;
    }
    for (std::size_t k = 0; k < n; ++k)
        x[m_perm[k]] = y[k];
}
