// The complex condensation of the time-harmonic system and its interface
// parts (see HarmonicCondensation.h).
#include "solvers/HarmonicCondensation.h"

#include <algorithm>

namespace {

using Complex = std::complex<double>;

Complex Mul(const Complex& a, const Complex& b) { return CComplexValues::Mul(a, b); }

bool PairLess(const CHarmonicEntry& a, const CHarmonicEntry& b)
{
    // The value takes no part in the order, so entries of one pair compare equal and the stable
    // sort keeps them as they came.
    return a.i != b.i ? a.i < b.i : a.j < b.j;
}

}  // namespace

// The diagonal has to be sized for every index already and is added to, not cleared; Build relies
// on that when it starts from the negated diagonal of M.
void SumEntries(std::vector<CHarmonicEntry>& entries, std::vector<Complex>& diagonal)
{
    std::size_t kept = 0;
    for (CHarmonicEntry e : entries) {
        if (e.i == e.j) {
            diagonal[e.i] += e.a;
            continue;
        }
        // Swapping the ends leaves the value alone because the system is symmetric: (7, 3) becomes
        // (3, 7) and can merge with another (3, 7).
        if (e.i > e.j)
            std::swap(e.i, e.j);
        entries[kept++] = e;
    }
    entries.resize(kept);
    // A stable sort keeps the order of the additions, so every run sums alike.
    std::stable_sort(entries.begin(), entries.end(), PairLess);
    kept = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Equal pairs are neighbours after the sort, so comparing with the last kept entry is
        // enough: (1,2), (1,2), (1,4) shrink to two entries.
        if (kept > 0 && entries[kept - 1].i == entries[k].i && entries[kept - 1].j == entries[k].j)
            entries[kept - 1].a += entries[k].a;
        else
            entries[kept++] = entries[k];
    }
    entries.resize(kept);
}

// --- a sparse factor in minimum-degree order ---

void CHarmonicSparseFactor::Factorize(const std::vector<Complex>& diagonal, const std::vector<CHarmonicEntry>& couplings)
{
    m_nNodes = diagonal.size();
    m_nodes = std::make_unique<CHarmonicNode[]>(m_nNodes);
    m_factors.Reset();
    InitList(m_eliminated);
    // The coupling entries live only as long as this call; later solves need just m_factor,
    // m_position and m_work.
    CItemPool pool(sizeof(TCouplingEntry<CComplexValues>));
    for (std::size_t i = 0; i < m_nNodes; ++i)
        m_nodes[i].diagonal = diagonal[i];
    for (const CHarmonicEntry& e : couplings) {
        if (e.i == e.j || e.i >= m_nNodes || e.j >= m_nNodes)
            throw fw::IdError(IDS_INTERNAL_ERROR);
        AddCoupling<CComplexValues>(pool, &m_nodes[e.i], &m_nodes[e.j], e.a);
    }
    CHarmonicNode ring{};
    InitList(ring);
    for (std::size_t i = 0; i < m_nNodes; ++i)
        AppendToList(ring, &m_nodes[i]);
    EliminateMinimumDegree(ring, m_eliminated, pool, m_factors);
    m_factor.Take(m_eliminated, m_factors);
    m_nFactorEntries = m_factor.Entries();
    // Inverts the elimination order, so that W can take local numbers. If node 3 is eliminated
    // first, m_position[3] is 0 and W(3) is m_work[0].
    m_position.assign(m_nNodes, 0);
    for (std::size_t p = 0; p < m_nNodes; ++p)
        m_position[static_cast<std::size_t>(m_factor.NodeAt(p) - m_nodes.get())] = static_cast<std::uint32_t>(p);
    m_work.assign(m_nNodes, Complex{});
}

// --- a block's interior ---

void CHarmonicBlockPart::Factorize(std::uint32_t first, const std::vector<Complex>& diagonal,
                                   const std::vector<CHarmonicEntry>& couplings)
{
    m_first = first;
    const std::uint32_t end = first + static_cast<std::uint32_t>(diagonal.size());
    auto interior = [&](std::uint32_t u) { return u >= first && u < end; };
    std::vector<CHarmonicEntry> inner;
    m_boundary.clear();
    // With first = 10 and four diagonals the interior is 10..13: the coupling (10, 12) goes to the
    // inner list as (0, 2), and (12, 3) makes 3 a boundary unknown.
    for (const CHarmonicEntry& e : couplings) {
        const bool ii = interior(e.i), ij = interior(e.j);
        if (ii && ij)
            inner.push_back({e.i - first, e.j - first, e.a});
        else if (ii || ij)
            m_boundary.push_back(ii ? e.j : e.i);
        else
            throw fw::IdError(IDS_INTERNAL_ERROR);
    }
    std::sort(m_boundary.begin(), m_boundary.end());
    m_boundary.erase(std::unique(m_boundary.begin(), m_boundary.end()), m_boundary.end());
    m_links.clear();
    for (const CHarmonicEntry& e : couplings) {
        const bool ii = interior(e.i), ij = interior(e.j);
        if (ii == ij)
            continue;
        const std::uint32_t b = ii ? e.j : e.i;
        // The first pass put every such b into the sorted list, so the search hits it exactly: in
        // {3, 5, 9} unknown 5 has place 1.
        const std::uint32_t place =
            static_cast<std::uint32_t>(std::lower_bound(m_boundary.begin(), m_boundary.end(), b) - m_boundary.begin());
        m_links.push_back({place, (ii ? e.i : e.j) - first, e.a});
    }
    m_product.assign(m_boundary.size(), Complex{});
    m_factor.Factorize(diagonal, inner);
}

void CHarmonicBlockPart::SolveInterior(const Complex* rhs, const Complex* x)
{
    const std::size_t n = m_factor.Size();
    // Every work value is set anew, since Solve leaves its previous result in the same storage.
    for (std::size_t i = 0; i < n; ++i)
        m_factor.W(i) = rhs ? rhs[m_first + i] : Complex{};
    if (x)
        for (const Link& l : m_links)
            m_factor.W(l.interior) -= Mul(l.a, x[m_boundary[l.boundary]]);
    m_factor.Solve();
}

void CHarmonicBlockPart::BoundaryProducts()
{
    std::fill(m_product.begin(), m_product.end(), Complex{});
    // The links that served SolveInterior as A_IB serve here as A_BI; no transposing is needed in
    // a symmetric system.
    for (const Link& l : m_links)
        m_product[l.boundary] -= Mul(l.a, m_factor.W(l.interior));
}

// --- the interface ---

void CHarmonicInterface::Build(std::size_t count, std::vector<CHarmonicEntry>& whole,
                               std::vector<CHarmonicEntry>& preconditioner)
{
    m_nCount = count;
    std::vector<Complex> mDiagonal(count);
    SumEntries(preconditioner, mDiagonal);
    // N = whole - M: the preconditioner's entries negated join the whole.
    m_nDiagonal.assign(count, Complex{});
    // Starting from minus M's diagonal lets the summation of the whole below leave the difference
    // in place.
    for (std::size_t i = 0; i < count; ++i)
        m_nDiagonal[i] = -mDiagonal[i];
    whole.reserve(whole.size() + preconditioner.size());
    for (const CHarmonicEntry& e : preconditioner)
        whole.push_back({e.i, e.j, -e.a});
    SumEntries(whole, m_nDiagonal);
    m_nCouplings.clear();
    // Entries that M holds completely cancel to zero and are dropped, which shortens every
    // ApplyRemainder.
    for (const CHarmonicEntry& e : whole)
        if (e.a.real() != 0.0 || e.a.imag() != 0.0)
            m_nCouplings.push_back(e);
    // Swapping with an empty vector gives the memory back before the factorisation needs its own;
    // the caller's list is empty afterwards.
    std::vector<CHarmonicEntry>().swap(whole);
    m_m.Factorize(mDiagonal, preconditioner);
    std::vector<CHarmonicEntry>().swap(preconditioner);
}

void CHarmonicInterface::SolveWithM(std::vector<Complex>& v)
{
    for (std::size_t i = 0; i < m_nCount; ++i)
        m_m.W(i) = v[i];
    m_m.Solve();
    for (std::size_t i = 0; i < m_nCount; ++i)
        v[i] = m_m.W(i);
}

// p must already have Size() elements and must not be w, which is still read after p has been
// written. Each coupling is stored once and applied in both directions.
void CHarmonicInterface::ApplyRemainder(const std::vector<Complex>& w, std::vector<Complex>& p) const
{
    for (std::size_t i = 0; i < m_nCount; ++i)
        p[i] = Mul(m_nDiagonal[i], w[i]);
    for (const CHarmonicEntry& e : m_nCouplings) {
        p[e.i] += Mul(e.a, w[e.j]);
        p[e.j] += Mul(e.a, w[e.i]);
    }
}
