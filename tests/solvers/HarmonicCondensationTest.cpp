// The substructured solve of complex symmetric systems: block interiors
// condensed by the complex elimination, the interface solved by the
// unconjugated recurrence with M as preconditioner, the interiors completed;
// against a dense Gaussian elimination of the whole system.  And the
// recurrence's breakdown: one restart, then the message.
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <random>

#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/HarmonicCondensation.h"

namespace {

using Complex = std::complex<double>;
using Vector = std::vector<Complex>;

// x = A^-1 b by Gaussian elimination with partial pivoting (dense).
Vector DenseSolve(std::vector<Vector> a, Vector b)
{
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(a[i][k]) > std::abs(a[pivot][k]))
                pivot = i;
        std::swap(a[k], a[pivot]);
        std::swap(b[k], b[pivot]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const Complex f = a[i][k] / a[k][k];
            for (std::size_t j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    Vector x(n);
    for (std::size_t k = n; k-- > 0;) {
        Complex sum = b[k];
        for (std::size_t j = k + 1; j < n; ++j)
            sum -= a[k][j] * x[j];
        x[k] = sum / a[k][k];
    }
    return x;
}

// A side x side grid of first-order triangles (couplings right, up and one
// diagonal): a stiffness matrix with weights in [0.5, 1.5] plus j times a
// mass-like term scaled by `eddy`, anchored at one corner.  M: 0.6 of every
// weight along the interface lines, and 0.2 on every interface diagonal.  The lines
// x = side/2 and y = side/2 cut it into four blocks; their nodes are the
// interface.  Unknowns are numbered interface first, then block by block.
struct SplitGrid {
    std::size_t n = 0, interface = 0;
    std::vector<std::uint32_t> number;              // grid node -> unknown
    std::vector<int> block;                         // grid node -> block (-1 interface)
    std::vector<std::uint32_t> first, count;        // per block: interior unknowns
    Vector diagonal;                                // by unknown
    std::vector<CHarmonicEntry> entries;            // by unknown
    std::vector<CHarmonicEntry> preconditioner;     // M: the interface lines' couplings and spring diagonals
};

SplitGrid MakeGrid(int side, double eddy, unsigned seed)
{
    SplitGrid g;
    const int half = side / 2;
    const auto nodes = static_cast<std::size_t>(side * side);
    g.block.assign(nodes, -1);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (x != half && y != half)
                g.block[static_cast<std::size_t>(y * side + x)] = (x > half ? 1 : 0) + (y > half ? 2 : 0);
    g.number.assign(nodes, 0);
    std::uint32_t next = 0;
    for (std::size_t k = 0; k < nodes; ++k)
        if (g.block[k] < 0)
            g.number[k] = next++;
    g.interface = next;
    for (int b = 0; b < 4; ++b) {
        g.first.push_back(next);
        for (std::size_t k = 0; k < nodes; ++k)
            if (g.block[k] == b)
                g.number[k] = next++;
        g.count.push_back(next - g.first.back());
    }
    g.n = next;
    g.diagonal.assign(g.n, Complex{});
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0.5, 1.5);
    auto couple = [&](int a, int b) {
        const double w = u(random), m = u(random) * eddy;
        const std::uint32_t i = g.number[static_cast<std::size_t>(a)], j = g.number[static_cast<std::size_t>(b)];
        g.entries.push_back({i, j, Complex(-w, m)});
        g.diagonal[i] += Complex(w, 2 * m);
        g.diagonal[j] += Complex(w, 2 * m);
        // Along an interface line: part of the weight is the spring of M.
        if (i < g.interface && j < g.interface) {
            const double r = 0.6 * w;
            g.preconditioner.push_back({i, i, Complex(r, 0)});
            g.preconditioner.push_back({j, j, Complex(r, 0)});
            g.preconditioner.push_back({i, j, Complex(-r, m)});
        }
    };
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int k = y * side + x;
            if (x + 1 < side)
                couple(k, k + 1);
            if (y + 1 < side)
                couple(k, k + side);
            if (x + 1 < side && y + 1 < side)
                couple(k, k + side + 1);
        }
    g.diagonal[g.number[0]] += Complex(1, 0);
    // M's anchoring, as the segments towards fixed nodes give it in a model.
    for (std::uint32_t i = 0; i < g.interface; ++i)
        g.preconditioner.push_back({i, i, Complex(0.2, 0)});
    return g;
}

}  // namespace

// The condensed blocks and the interface iteration give the solution of the
// whole system: real (a stiffness alone), mildly and strongly complex
// (the eddy term dominating), to 1e-10 relative.
TEST(HarmonicCondensation, SubstructuredSolveEqualsTheDenseSolve)
{
    for (double eddy : {0.0, 0.3, 20.0}) {
        SCOPED_TRACE(eddy);
        SplitGrid g = MakeGrid(13, eddy, 7);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> u(-1, 1);
        Vector rhs(g.n);
        for (Complex& v : rhs)
            v = Complex(u(random), u(random));

        // The blocks: their diagonals and their entries with an interior end.
        std::vector<std::unique_ptr<CHarmonicBlockPart>> parts;
        std::vector<CHarmonicEntry> whole;
        for (std::uint32_t i = 0; i < g.interface; ++i)
            whole.push_back({i, i, g.diagonal[i]});
        for (std::size_t b = 0; b < 4; ++b) {
            Vector diagonal(g.diagonal.begin() + g.first[b], g.diagonal.begin() + g.first[b] + g.count[b]);
            std::vector<CHarmonicEntry> couplings;
            for (const CHarmonicEntry& e : g.entries) {
                const bool in = (e.i >= g.first[b] && e.i < g.first[b] + g.count[b]) ||
                                (e.j >= g.first[b] && e.j < g.first[b] + g.count[b]);
                if (in)
                    couplings.push_back(e);
            }
            parts.push_back(std::make_unique<CHarmonicBlockPart>());
            parts.back()->Factorize(g.first[b], diagonal, couplings);
        }
        for (const CHarmonicEntry& e : g.entries)
            if (e.i < g.interface && e.j < g.interface)
                whole.push_back(e);
        CHarmonicInterface interface;
        std::vector<CHarmonicEntry> m = g.preconditioner;
        interface.Build(g.interface, whole, m);

        auto blocksApply = [&](const Complex* rhsAll, const Complex* x, Vector& into, double sign) {
            for (auto& part : parts) {
                part->SolveInterior(rhsAll, x);
                part->BoundaryProducts();
                for (std::size_t k = 0; k < part->Boundary().size(); ++k)
                    into[part->Boundary()[k]] += sign * part->Product()[k];
            }
        };
        Vector b(rhs.begin(), rhs.begin() + g.interface);
        blocksApply(rhs.data(), nullptr, b, 1.0);
        CComplexRecurrence recurrence;
        recurrence.solveWithM = [&](Vector& v) { interface.SolveWithM(v); };
        recurrence.applyRemainder = [&](const Vector& w, Vector& p) {
            interface.ApplyRemainder(w, p);
            blocksApply(nullptr, w.data(), p, -1.0);
        };
        const int steps = recurrence.Run(b, 1e-30, 1000);
        EXPECT_GT(steps, 1);
        EXPECT_LE(steps, 4 * static_cast<int>(g.interface));

        Vector x(g.n);
        Vector y = recurrence.Iterate();
        interface.SolveWithM(y);
        std::copy(y.begin(), y.end(), x.begin());
        for (auto& part : parts) {
            part->SolveInterior(rhs.data(), x.data());
            for (std::size_t k = 0; k < part->InteriorCount(); ++k)
                x[part->First() + k] = part->Interior(k);
        }

        std::vector<Vector> dense(g.n, Vector(g.n));
        for (std::size_t i = 0; i < g.n; ++i)
            dense[i][i] = g.diagonal[i];
        for (const CHarmonicEntry& e : g.entries) {
            dense[e.i][e.j] += e.a;
            dense[e.j][e.i] += e.a;
        }
        const Vector exact = DenseSolve(dense, rhs);
        double worst = 0, scale = 0;
        for (std::size_t i = 0; i < g.n; ++i) {
            worst = std::max(worst, std::abs(x[i] - exact[i]));
            scale = std::max(scale, std::abs(exact[i]));
        }
        EXPECT_LT(worst / scale, 1e-10);
    }
}

// Two unknowns, M = I and S - M = I/2: from b' = (2, 2j) the residual is
// r = (1, j), whose unconjugated form r r is 0 although r is not: the
// recurrence breaks down, restarts from its iterate (the same residual) and
// breaks down again: the breakdown message.  A zero right-hand side ends at
// once with y = 0, and a purely imaginary M is inverted without trouble.
TEST(HarmonicCondensation, RecurrenceBreakdownRestartsOnceThenFails)
{
    auto make = [](Complex m, Complex n) {
        CComplexRecurrence r;
        r.solveWithM = [m](Vector& v) {
            for (Complex& z : v)
                z /= m;
        };
        r.applyRemainder = [n](const Vector& w, Vector& p) {
            for (std::size_t i = 0; i < w.size(); ++i)
                p[i] = n * w[i];
        };
        return r;
    };
    CComplexRecurrence broken = make(1.0, 0.5);
    try {
        broken.Run({Complex(2, 0), Complex(0, 2)}, 1e-30, 100);
        ADD_FAILURE() << "no breakdown";
    } catch (const fw::TextError& e) {
        EXPECT_EQ(std::string(e.what()), fw::FormatIdPrintf(IDS_ITERATION_BREAKDOWN));
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(broken.Restarts(), 1);

    CComplexRecurrence zero = make(1.0, 0.5);
    EXPECT_EQ(zero.Run({Complex{}, Complex{}}, 1e-30, 100), 0);
    EXPECT_EQ(zero.Iterate()[0], Complex{});

    // M = 2j, S = 2j + (1 + j): x = b / (1 + 3j), y = M x.
    CComplexRecurrence imaginary = make(Complex(0, 2), Complex(1, 1));
    const Vector b{Complex(1, 0), Complex(0, -3), Complex(2, 5)};
    imaginary.Run(b, 1e-30, 100);
    EXPECT_EQ(imaginary.Restarts(), 0);
    for (std::size_t i = 0; i < b.size(); ++i) {
        const Complex x = imaginary.Iterate()[i] / Complex(0, 2);
        EXPECT_LT(std::abs(x - b[i] / Complex(1, 3)), 1e-14 * std::abs(b[i]));
    }
}
