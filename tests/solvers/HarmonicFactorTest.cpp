// The complex symmetric factorisation of the time-harmonic stage against the
// minimum-degree elimination of the same matrix (Elimination.h with complex
// values), on grid matrices with the structure of the stage's systems
// (stiffness plus j times a mass term), and its nested-dissection order.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <set>
#include <thread>

#include "solvers/Elimination.h"
#include "solvers/HarmonicFactor.h"

namespace {

using Complex = std::complex<double>;

// A symmetric matrix in parts: the diagonal by unknown, each off-diagonal coupling listed once for
// both triangles, and the node positions that the dissection orders by.
struct GridSystem {
    std::size_t n = 0;
    std::vector<Complex> diagonal;
    std::vector<CHarmonicFactor::Entry> entries;
    std::vector<CPointF> at;
};

// An nx by ny grid of nodes with triangle-mesh couplings (right, up and one
// diagonal), complex symmetric: real weights with a random imaginary mass part.
GridSystem Grid(int nx, int ny, unsigned seed, double imaginaryShift)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0.5, 1.5);
    GridSystem g;
    g.n = static_cast<std::size_t>(nx * ny);
    g.diagonal.assign(g.n, Complex{});
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            g.at.push_back({static_cast<float>(x), static_cast<float>(y)});
    // One coupling puts -w + jm off the diagonal and w + 2jm on both diagonals. The real parts of
    // each row therefore cancel, while the imaginary parts add up.
    auto couple = [&](int a, int b) {
        const double w = u(random), m = u(random) * imaginaryShift;
        g.entries.push_back({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), Complex(-w, m)});
        g.diagonal[static_cast<std::size_t>(a)] += Complex(w, 2 * m);
        g.diagonal[static_cast<std::size_t>(b)] += Complex(w, 2 * m);
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int k = y * nx + x;
            if (x + 1 < nx)
                couple(k, k + 1);
            if (y + 1 < ny)
                couple(k, k + nx);
            if (x + 1 < nx && y + 1 < ny)
                couple(k, k + nx + 1);
        }
    // With a shift of 0 every row sums to zero and the constant vector would solve the homogeneous
    // system. The extra 1 on node 0 makes the matrix regular.
    g.diagonal[0] += Complex(1, 0);  // anchored like a fixed neighbour
    return g;
}

// Each stored entry acts in both directions with the same value, not its conjugate, because the
// matrix is symmetric and not Hermitian.
std::vector<Complex> Multiply(const GridSystem& g, const std::vector<Complex>& x)
{
    std::vector<Complex> y(g.n);
    for (std::size_t i = 0; i < g.n; ++i)
        y[i] = g.diagonal[i] * x[i];
    for (const auto& e : g.entries) {
        y[e.i] += e.a * x[e.j];
        y[e.j] += e.a * x[e.i];
    }
    return y;
}

// The field w carries the right-hand side in and the solution out. The ring links the nodes by
// address, so the vector is sized up front and must not grow afterwards.
std::vector<Complex> SolveByElimination(const GridSystem& g, const std::vector<Complex>& b)
{
    using Node = TSolverNode<CComplexValues>;
    std::vector<Node> nodes(g.n);
    Node ring{}, eliminated{};
    InitList(ring);
    InitList(eliminated);
    CItemPool couplings(sizeof(TCouplingEntry<CComplexValues>)), factors(sizeof(TFactorEntry<CComplexValues>));
    for (std::size_t i = 0; i < g.n; ++i) {
        nodes[i] = Node{};
        nodes[i].diagonal = g.diagonal[i];
        nodes[i].w = b[i];
        AppendToList(ring, &nodes[i]);
    }
    for (const auto& e : g.entries)
        AddCoupling(couplings, &nodes[e.i], &nodes[e.j], e.a);
    EliminateMinimumDegree(ring, eliminated, couplings, factors);
    SolveWithFactor(eliminated, factors);
    std::vector<Complex> x(g.n);
    for (std::size_t i = 0; i < g.n; ++i)
        x[i] = nodes[i].w;
    return x;
}

}  // namespace

TEST(HarmonicFactor, SolvesLikeTheEliminationAndLeavesNoResidual)
{
    struct Case {
        int nx, ny;
        double shift;  // the size of the imaginary (eddy) part
    };
    // The first case is purely real with 6 unknowns, the third has 1320 with a dominant imaginary
    // part, and the last is a narrow strip.
    for (const Case c : {Case{3, 2, 0.0}, Case{17, 9, 0.3}, Case{40, 33, 5.0}, Case{64, 3, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny);
        GridSystem g = Grid(c.nx, c.ny, 7u + static_cast<unsigned>(c.nx), c.shift);
        std::vector<Complex> b(g.n);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> u(-1, 1);
        for (Complex& v : b)
            v = {u(random), u(random)};
        const std::vector<Complex> reference = SolveByElimination(g, b);
        // The factorisation works on its own copy of the entries, so Multiply below still sees the
        // original matrix whatever happens to that list.
        GridSystem copy = g;
        CHarmonicFactor factor;
        factor.Factorize(g.n, g.diagonal, copy.entries, g.at);
        std::vector<Complex> x = b;
        factor.Solve(x);
        // Both measures are largest absolute values over all unknowns, made relative. The residual
        // needs no reference solution, so it would also expose an error that both solvers share.
        double scale = 0, difference = 0, residual = 0, bNorm = 0;
        const std::vector<Complex> ax = Multiply(g, x);
        for (std::size_t i = 0; i < g.n; ++i) {
            scale = std::max(scale, std::abs(reference[i]));
            difference = std::max(difference, std::abs(x[i] - reference[i]));
            residual = std::max(residual, std::abs(ax[i] - b[i]));
            bNorm = std::max(bNorm, std::abs(b[i]));
        }
        EXPECT_LT(difference / scale, 1e-10);
        EXPECT_LT(residual / bNorm, 1e-10);
    }
}

TEST(HarmonicFactor, PurelyImaginaryPivotsAndZeroPivots)
{
    // [[j, 1], [1, j]] x = (1, 0): x = (j, -1) / (j^2 - 1) = (-j/2, 1/2).
    std::vector<CHarmonicFactor::Entry> entries{{0, 1, Complex(1, 0)}};
    // The first pivot is j and the second j - 1/j = 2j, so neither has a real part. A pivot test
    // or reciprocal that looked at the real part alone would fail here.
    CHarmonicFactor f;
    f.Factorize(2, {Complex(0, 1), Complex(0, 1)}, entries, {{0, 0}, {1, 0}});
    std::vector<Complex> x{Complex(1, 0), Complex(0, 0)};
    f.Solve(x);
    EXPECT_NEAR(std::abs(x[0] - Complex(0, -0.5)), 0.0, 1e-15);
    EXPECT_NEAR(std::abs(x[1] - Complex(0.5, 0)), 0.0, 1e-15);
    // A singular system (its second pivot -1 - j j = 0) is refused.
    std::vector<CHarmonicFactor::Entry> singular{{0, 1, Complex(0, 1)}};
    // The second pivot vanishes whichever unknown goes first, as 1 - (j j)/(-1) is 0 too. A
    // conjugated product would give -1 - 1 = -2 and wrongly pass.
    EXPECT_THROW(f.Factorize(2, {Complex(1, 0), Complex(-1, 0)}, singular, {{0, 0}, {1, 0}}), fw::IdError);
}

TEST(HarmonicFactor, NestedDissectionIsAPermutationWithSeparatorsLast)
{
    GridSystem g = Grid(31, 31, 1u, 0.0);
    // Neighbour counts are stored one place further on, so that the running sum turns them into
    // offsets: the neighbours of k lie from start[k] up to start[k + 1]. Corner node 0 touches 1,
    // 31 and 32, hence start[1] = 3.
    std::vector<std::size_t> start(g.n + 1, 0);
    for (const auto& e : g.entries) {
        ++start[e.i + 1];
        ++start[e.j + 1];
    }
    for (std::size_t k = 0; k < g.n; ++k)
        start[k + 1] += start[k];
    std::vector<std::uint32_t> adjacent(start[g.n]);
    // The write positions advance in a copy, since start itself must still hold the offsets for
    // the call below.
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (const auto& e : g.entries) {
        adjacent[fill[e.i]++] = e.j;
        adjacent[fill[e.j]++] = e.i;
    }
    const std::vector<std::uint32_t> order = CHarmonicFactor::NestedDissection(start, adjacent, g.at);
    // This has to stop the test, because the loop below indexes the last 31 places of the order.
    ASSERT_EQ(order.size(), g.n);
    EXPECT_EQ(std::set<std::uint32_t>(order.begin(), order.end()).size(), g.n);
    // The last nodes are the first separator: one grid line (31 nodes) in the middle.
    std::set<float> xs;
    for (std::size_t k = g.n - 31; k < g.n; ++k)
        xs.insert(g.at[order[k]].x);
    // A straight column gives one x value, and the second allows a separator that steps between
    // two columns. A cut along a row would show 31 values and fail.
    EXPECT_LE(xs.size(), 2u);
}

// The parts of one phase factorised on threads at once give the same bits as
// in turn.
TEST(HarmonicFactor, ThreadsGiveTheSameBits)
{
    GridSystem g = Grid(70, 61, 11u, 2.0);
    std::vector<Complex> b(g.n, Complex(1, -2));
    // Each run gets its own entry list, so neither can see what the other did to it.
    GridSystem copy1 = g, copy2 = g;
    CHarmonicFactor alone, together;
    alone.Factorize(g.n, g.diagonal, copy1.entries, g.at);
    together.Factorize(g.n, g.diagonal, copy2.entries, g.at,
                       [](std::size_t count, const std::function<void(std::size_t)>& body) {
                           // One thread per part, all joined before returning, so no part is still
                           // running when the caller goes on. The join also keeps the reference to
                           // body valid, while i is copied because the loop moves on.
                           std::vector<std::thread> threads;
                           for (std::size_t i = 0; i < count; ++i)
                               threads.emplace_back([&body, i] { body(i); });
                           for (std::thread& t : threads)
                               t.join();
                       });
    std::vector<Complex> x1 = b, x2 = b;
    alone.Solve(x1);
    together.Solve(x2);
    // The comparison is exact, without a tolerance: sums added up in an order that depended on
    // thread timing could differ in the last bits and fail here.
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(alone.FactorEntries(), together.FactorEntries());
}
