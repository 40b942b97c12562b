// Minimum-degree elimination: solutions against a dense factorisation for the
// three kinds of unknowns, the elimination order on small graphs, and the
// refusal of unusable pivots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "platform/core/Errors.h"
#include "resources/ids/StringsSolvers.h"
#include "solvers/Elimination.h"

namespace {

template <class V> struct Graph {
    using Node = TSolverNode<V>;
    explicit Graph(int n) : nodes(static_cast<std::size_t>(n))
    {
        InitList(ring);
        InitList(eliminated);
        for (Node& node : nodes)
            AppendToList(ring, &node);
    }
    void Couple(int a, int b, const typename V::Coupling& value)
    {
        AddCoupling(couplings, &nodes[static_cast<std::size_t>(a)], &nodes[static_cast<std::size_t>(b)], value);
    }
    void Eliminate() { EliminateMinimumDegree(ring, eliminated, couplings, factors); }
    std::vector<int> Order() const
    {
        std::vector<int> order;
        for (const Node* n = eliminated.next; n != &eliminated; n = n->next)
            order.push_back(static_cast<int>(n - nodes.data()));
        return order;
    }

    std::vector<Node> nodes;
    Node ring{};
    Node eliminated{};
    CItemPool couplings{sizeof(TCouplingEntry<V>)};
    CItemPool factors{sizeof(TFactorEntry<V>)};
};

// Dense Gaussian elimination with partial pivoting (T = double or complex).
template <class T> std::vector<T> DenseSolve(std::vector<std::vector<T>> a, std::vector<T> b)
{
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c]))
                p = r;
        std::swap(a[c], a[p]);
        std::swap(b[c], b[p]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const T f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<T> x(n);
    for (std::size_t r = n; r-- > 0;) {
        T s = b[r];
        for (std::size_t k = r + 1; k < n; ++k)
            s -= a[r][k] * x[k];
        x[r] = s / a[r][r];
    }
    return x;
}

// A random sparse pattern over n nodes: each pair coupled with probability p.
std::vector<std::pair<int, int>> RandomPattern(std::mt19937& rng, int n, double p)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (u(rng) < p)
                pairs.emplace_back(a, b);
    std::shuffle(pairs.begin(), pairs.end(), rng);
    return pairs;
}

// Tolerance: the matrices are diagonally dominant (condition numbers of a few
// units), so both factorisations agree to a few hundred ulps.
constexpr double kTolerance = 1e-11;

}  // namespace

TEST(Elimination, RealSolutionMatchesDenseSolve)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        const int n = 5 + trial * 3;
        Graph<CRealValues> g(n);
        std::vector<std::vector<double>> dense(n, std::vector<double>(n, 0.0));
        for (auto [a, b] : RandomPattern(rng, n, 0.15)) {
            const double v = u(rng);
            dense[a][b] = dense[b][a] = v;
            g.Couple(a, b, v);
        }
        std::vector<double> rhs(n);
        for (int i = 0; i < n; ++i) {
            double sum = 1.0;
            for (int k = 0; k < n; ++k)
                sum += std::abs(dense[i][k]);
            dense[i][i] = sum;
            g.nodes[i].diagonal = sum;
            rhs[i] = (trial % 3 == 0 && i % 2 == 0) ? 0.0 : u(rng);  // zeros exercise the skip
            g.nodes[i].w = rhs[i];
        }
        g.Eliminate();
        EXPECT_TRUE(ListIsEmpty(g.ring));
        EXPECT_EQ(g.couplings.GetCount(), 0);  // every coupling became a factor entry
        SolveWithFactor(g.eliminated, g.factors);
        const std::vector<double> x = DenseSolve(dense, rhs);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(g.nodes[i].w, x[i], kTolerance) << "trial " << trial << " node " << i;
    }
}

TEST(Elimination, ComplexSymmetricSolutionMatchesDenseSolve)
{
    using C = std::complex<double>;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 10; ++trial) {
        const int n = 8 + trial * 4;
        Graph<CComplexValues> g(n);
        std::vector<std::vector<C>> dense(n, std::vector<C>(n, C{}));
        for (auto [a, b] : RandomPattern(rng, n, 0.2)) {
            const C v(u(rng), u(rng));
            dense[a][b] = dense[b][a] = v;  // symmetric, not Hermitian
            g.Couple(a, b, v);
        }
        std::vector<C> rhs(n);
        for (int i = 0; i < n; ++i) {
            double sum = 1.0;
            for (int k = 0; k < n; ++k)
                sum += std::abs(dense[i][k]);
            // Some pivots purely imaginary: the reciprocal must still be right.
            dense[i][i] = (i % 4 == 0) ? C(0.0, 2.0 * sum) : C(2.0 * sum, 0.5 * sum);
            g.nodes[i].diagonal = dense[i][i];
            rhs[i] = C(u(rng), u(rng));
            g.nodes[i].w = rhs[i];
        }
        g.Eliminate();
        SolveWithFactor(g.eliminated, g.factors);
        const std::vector<C> x = DenseSolve(dense, rhs);
        for (int i = 0; i < n; ++i)
            EXPECT_LT(std::abs(g.nodes[i].w - x[i]), kTolerance) << "trial " << trial << " node " << i;
    }
}

TEST(Elimination, BlockSolutionMatchesDenseSolve)
{
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 10; ++trial) {
        const int n = 6 + trial * 3;
        Graph<CBlock2Values> g(n);
        std::vector<std::vector<double>> dense(2 * n, std::vector<double>(2 * n, 0.0));
        for (auto [a, b] : RandomPattern(rng, n, 0.2)) {
            // A general block with rows at a; the b rows see its transpose.
            const CGenTensor2D c{u(rng), u(rng), u(rng), u(rng)};
            dense[2 * a][2 * b] = c.m00;
            dense[2 * a][2 * b + 1] = c.m01;
            dense[2 * a + 1][2 * b] = c.m10;
            dense[2 * a + 1][2 * b + 1] = c.m11;
            dense[2 * b][2 * a] = c.m00;
            dense[2 * b + 1][2 * a] = c.m01;
            dense[2 * b][2 * a + 1] = c.m10;
            dense[2 * b + 1][2 * a + 1] = c.m11;
            // Half the pairs are added from the other end, so both
            // orientations of the stored block are exercised.
            if ((a + b) % 2 == 0)
                g.Couple(a, b, c);
            else
                g.Couple(b, a, CBlock2Values::Transpose(c));
        }
        std::vector<double> rhs(2 * n);
        for (int i = 0; i < n; ++i) {
            double sum = 2.0;
            for (int k = 0; k < 2 * n; ++k)
                sum += std::abs(dense[2 * i][k]) + std::abs(dense[2 * i + 1][k]);
            const CSymTensor2D d{sum, 1.5 * sum, 0.3 * u(rng)};
            dense[2 * i][2 * i] = d.xx;
            dense[2 * i + 1][2 * i + 1] = d.yy;
            dense[2 * i][2 * i + 1] = dense[2 * i + 1][2 * i] = d.xy;
            g.nodes[i].diagonal = d;
            rhs[2 * i] = u(rng);
            rhs[2 * i + 1] = (i % 3 == 0) ? 0.0 : u(rng);
            g.nodes[i].w = {rhs[2 * i], rhs[2 * i + 1]};
        }
        g.Eliminate();
        SolveWithFactor(g.eliminated, g.factors);
        const std::vector<double> x = DenseSolve(dense, rhs);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(g.nodes[i].w.x, x[2 * i], kTolerance) << "trial " << trial << " node " << i;
            EXPECT_NEAR(g.nodes[i].w.y, x[2 * i + 1], kTolerance) << "trial " << trial << " node " << i;
        }
    }
}

namespace {

// Ring order, couplings, and the order the elimination must follow.
struct OrderCase {
    const char* name;
    int nodes;
    std::vector<int> ringOrder;
    std::vector<std::pair<int, int>> couplings;  // added in this order
    std::vector<int> expected;
};

}  // namespace

TEST(Elimination, OrderOnSmallGraphs)
{
    const std::vector<OrderCase> cases = {
        // Ends of degree 1 go first, in ring order, each sweep walking on; the
        // last middle node becomes a candidate of its last neighbour.
        {"path", 5, {2, 0, 4, 1, 3}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {0, 4, 1, 3, 2}},
        // Leaves in ring order; the centre is the candidate of the last leaf.
        {"star", 5, {0, 1, 2, 3, 4}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, {1, 2, 3, 4, 0}},
        // Every neighbour of 0 is a candidate; the last in 0's ring order (2)
        // goes next, then the last in 2's ring order, and so on.
        {"clique", 4, {0, 1, 2, 3}, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}, {0, 2, 1, 3}},
        // Equal least degrees: the first in ring order goes first.
        {"two pairs", 4, {3, 1, 2, 0}, {{0, 1}, {2, 3}}, {3, 2, 1, 0}},
        // A node without couplings is eliminated with the others of degree 0.
        {"isolated", 3, {1, 0, 2}, {{0, 2}}, {1, 0, 2}},
    };
    for (const OrderCase& c : cases) {
        Graph<CRealValues> g(c.nodes);
        InitList(g.ring);
        for (int i : c.ringOrder)
            AppendToList(g.ring, &g.nodes[static_cast<std::size_t>(i)]);
        for (auto [a, b] : c.couplings)
            g.Couple(a, b, -1.0);
        for (auto& node : g.nodes)
            node.diagonal = 10.0;
        g.Eliminate();
        EXPECT_EQ(g.Order(), c.expected) << c.name;
        // The degree of an eliminated node counts its factor entries.
        int entries = 0;
        for (auto& node : g.nodes)
            entries += node.degree;
        EXPECT_EQ(entries, g.factors.GetCount()) << c.name;
    }
}

TEST(Elimination, FillCouplingsJoinTheNeighbours)
{
    // A cycle 0-1-2-3-0: eliminating 0 couples 1 and 3 with -a*a/d.
    Graph<CRealValues> g(4);
    g.Couple(0, 1, -1.0);
    g.Couple(1, 2, -1.0);
    g.Couple(2, 3, -1.0);
    g.Couple(3, 0, -1.0);
    for (auto& node : g.nodes)
        node.diagonal = 4.0;
    g.Eliminate();
    EXPECT_EQ(g.Order().front(), 0);
    // 0 goes with two factor entries l = -1/4; 1 then has neighbours 2 and 3.
    EXPECT_EQ(g.nodes[0].degree, 2);
    EXPECT_DOUBLE_EQ(g.nodes[0].diagonal, 0.25);
    EXPECT_DOUBLE_EQ(g.nodes[1].diagonal, 1.0 / (4.0 - 0.25));
}

TEST(Elimination, UnusablePivotStopsWithTheSingularMessage)
{
    for (double pivot : {0.0, std::nan(""), static_cast<double>(INFINITY)}) {
        // Node 2 has no coupling, so it goes first with its own diagonal.
        Graph<CRealValues> g(3);
        g.Couple(0, 1, -1.0);
        g.nodes[0].diagonal = 2.0;
        g.nodes[1].diagonal = 2.0;
        g.nodes[2].diagonal = pivot;
        try {
            g.Eliminate();
            ADD_FAILURE() << "pivot " << pivot << " accepted";
        } catch (const fw::IdError& e) {
            EXPECT_EQ(e.Id(), IDS_SINGULAR_SYSTEM);
        }
    }
    {
        // [[1, 1], [1, 1]]: the second pivot becomes 0 during the elimination.
        Graph<CRealValues> g(2);
        g.Couple(0, 1, 1.0);
        g.nodes[0].diagonal = 1.0;
        g.nodes[1].diagonal = 1.0;
        EXPECT_THROW(g.Eliminate(), fw::IdError);
    }
    // A 2 by 2 pivot block with determinant 0.
    Graph<CBlock2Values> g(1);
    g.nodes[0].diagonal = CSymTensor2D{1.0, 4.0, 2.0};
    EXPECT_THROW(g.Eliminate(), fw::IdError);
}
