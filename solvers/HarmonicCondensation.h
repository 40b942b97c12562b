// The substructured solve of the time-harmonic system: every block's
// interior is condensed onto the interface (the vertices and edge inner
// nodes) with the minimum-degree elimination of Elimination.h in its complex
// kind (CComplexValues), and the interface system
//     S x = b',  S = M + N
// is solved by the preconditioned conjugate-gradient recurrence in
// three-term form on y = M x, as the linear scalar solver solves its own
// (ScalarIteration.cpp).  Products are never conjugated: the system is
// complex symmetric, not Hermitian, so the recurrence's bilinear form is the
// plain sum of products, while the convergence test uses sum |r|^2.
//
// M, the preconditioning part, holds what the block boundary segments put
// into it (the spring weight R of every segment and the eddy term along
// it); it is factorised once by the same elimination, in which the chains of
// edge nodes go first and their vertices after them.  N is the rest of the
// interface rows; the blocks' condensed parts are applied on demand by a
// solve with their interior factors.  The factorisations are made once and
// serve every field solution of the outer iteration over the conductors.
//
// Unknowns are numbered interface first: 0 .. interface - 1 the interface
// unknowns, then every block's interior unknowns in one range.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/ItemPool.h"
#include "solvers/Elimination.h"

// The node record of the complex elimination.
using CHarmonicNode = TSolverNode<CComplexValues>;

// One off-diagonal entry of the complex system (i != j, either order), or a
// diagonal entry (i == j) where a list holds both.
struct CHarmonicEntry {
    std::uint32_t i, j;
    std::complex<double> a;
};

// Sums the entries of each pair (and of each diagonal) into one; an entry
// whose two ends are one unknown (the nodes of one zero-flux group) adds twice
// its value to the diagonal.  The result is sorted, i < j for couplings.
void SumEntries(std::vector<CHarmonicEntry>& entries, std::vector<std::complex<double>>& diagonal);

// A set of nodes with diagonals and couplings, factorised as L D L^T in
// minimum-degree order, solved on demand.  Couplings come from the entries
// between its own nodes (local numbers).
class CHarmonicSparseFactor {
public:
    using Complex = std::complex<double>;
    CHarmonicSparseFactor() { InitList(m_eliminated); }
    CHarmonicSparseFactor(const CHarmonicSparseFactor&) = delete;
    CHarmonicSparseFactor& operator=(const CHarmonicSparseFactor&) = delete;

    // Throws fw::IdError(IDS_SINGULAR_SYSTEM) on a zero or non-finite pivot.
    void Factorize(const std::vector<Complex>& diagonal, const std::vector<CHarmonicEntry>& couplings);
    std::size_t Size() const { return m_nNodes; }
    // The work values by local number: set them, Solve, read them.
    Complex& W(std::size_t i) { return m_work[m_position[i]]; }
    void Solve() { m_factor.Solve(m_work.data()); }
    std::size_t FactorEntries() const { return m_nFactorEntries; }

private:
    std::unique_ptr<CHarmonicNode[]> m_nodes;
    std::size_t m_nNodes = 0;
    std::size_t m_nFactorEntries = 0;
    CHarmonicNode m_eliminated{};
    CItemPool m_factors{sizeof(TFactorEntry<CComplexValues>)};  // while it is eliminated
    TCompactFactor<CComplexValues> m_factor;
    std::vector<std::uint32_t> m_position;  // of each local number in the factor's order
    std::vector<Complex> m_work;            // by position
};

// One block's interior, condensed: its factor and its couplings with the
// interface unknowns it touches.
class CHarmonicBlockPart {
public:
    using Complex = std::complex<double>;
    // A coupling of an interface unknown (by its place in `boundary`) with
    // an interior node (local number).
    struct Link {
        std::uint32_t boundary;
        std::uint32_t interior;
        Complex a;
    };

    // The block's interior unknowns first .. first + diagonal.size() - 1;
    // `couplings` are the block's entries with at least one interior end
    // (interface unknowns below `first`).
    void Factorize(std::uint32_t first, const std::vector<Complex>& diagonal,
                   const std::vector<CHarmonicEntry>& couplings);

    // The interior values from the interior right-hand side `rhs` (of all
    // unknowns; null for none) less the couplings with the interface values
    // x (null for none): w_I = A_II^-1 (rhs_I - A_IB x_B).
    void SolveInterior(const Complex* rhs, const Complex* x);
    // After SolveInterior: the block's product on the interface, -A_BI w_I,
    // into Product() (by place in Boundary()).
    void BoundaryProducts();
    // The interior value of local node i after SolveInterior.
    Complex Interior(std::size_t i) { return m_factor.W(i); }

    std::uint32_t First() const { return m_first; }
    std::size_t InteriorCount() const { return m_factor.Size(); }
    const std::vector<std::uint32_t>& Boundary() const { return m_boundary; }
    const std::vector<Complex>& Product() const { return m_product; }
    std::size_t FactorEntries() const { return m_factor.FactorEntries(); }

private:
    std::uint32_t m_first = 0;
    CHarmonicSparseFactor m_factor;
    std::vector<std::uint32_t> m_boundary;  // interface unknowns, ascending
    std::vector<Link> m_links;
    std::vector<Complex> m_product;
};

// The interface part: M factorised, N as its diagonal and summed couplings.
class CHarmonicInterface {
public:
    using Complex = std::complex<double>;

    // `whole` (the interface rows of the assembled system between interface
    // unknowns, diagonals with i == j) and `preconditioner` (M, the same
    // form) over `count` interface unknowns: N = whole - M.
    void Build(std::size_t count, std::vector<CHarmonicEntry>& whole, std::vector<CHarmonicEntry>& preconditioner);
    std::size_t Size() const { return m_nCount; }
    // v = M^-1 v.
    void SolveWithM(std::vector<Complex>& v);
    // p = N w (overwrites p).
    void ApplyRemainder(const std::vector<Complex>& w, std::vector<Complex>& p) const;
    std::size_t FactorEntries() const { return m_m.FactorEntries(); }

private:
    std::size_t m_nCount = 0;
    CHarmonicSparseFactor m_m;
    std::vector<Complex> m_nDiagonal;
    std::vector<CHarmonicEntry> m_nCouplings;
};

// The interface iteration: the three-term preconditioned conjugate-gradient
// recurrence of the linear scalar solver (ScalarIteration.cpp) run on
// y = M x for (I + (S - M) M^-1) y = b', in complex values: rho = sum r w
// and s = sum w p are complex sums of products without conjugation, and the
// test of convergence is sum |r|^2 / sum |r0|^2 against the target.  r is
// the negative residual y + (S - M) M^-1 y - b'.
//
// With the unconjugated form rho or q may become 0 while r is not (a
// breakdown, which the Hermitian case cannot meet).  The recurrence then
// restarts once from its current iterate with the residual computed afresh;
// a second breakdown throws the breakdown message.  Throws the
// non-convergence message at the cap and the not-finite message when a
// residual is not a number.
class CComplexRecurrence {
public:
    using Complex = std::complex<double>;
    using Vector = std::vector<Complex>;

    std::function<void(Vector& v)> solveWithM;                             // v = M^-1 v
    std::function<void(const Vector& w, Vector& p)> applyRemainder;       // p = (S - M) w
    // After the initial residual (k = 1, ratio 1) and after every step k
    // (k = 2, 3, ...) with ratio = sum |r_k|^2 / sum |r_0|^2; may throw.
    std::function<void(int k, double ratio)> poll;

    // Iterates from y = b' until the target; answers the steps made.
    int Run(const Vector& b, double target, std::int64_t cap);
    // The iterate y (x = M^-1 y).
    const Vector& Iterate() const { return m_y; }
    int Restarts() const { return m_nRestarts; }

private:
    double Start();
    void PreconditionAndApply(Complex& rho, Complex& s);
    double Step(Complex& rhoPrev, Complex& qPrev, bool& broken);
    double Restart();

    Vector m_b, m_y, m_yPrev, m_r, m_rPrev, m_w, m_p;
    int m_nRestarts = 0;
};
