// The compact factor (TCompactFactor): the solve of a factor taken from the
// elimination's pool against the walk of that pool, bit for bit, for the
// three kinds of unknowns; factors whose entries run across pages and factors
// with more nodes than 16-bit positions reach; and the refusal of a pool that
// does not match its list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "platform/core/Errors.h"
#include "resources/ids/StringsModel.h"
#include "solvers/Elimination.h"

namespace {

// Random values of each kind: couplings in [-1, 1], diagonals that dominate
// their rows (so every pivot is usable), right-hand sides with zeros among
// them (a zero at its turn skips its node's entries in the forward pass).
struct RealMaker {
    using V = CRealValues;
    std::uniform_real_distribution<double> u{-1.0, 1.0};
    double Coupling(std::mt19937& rng) { return u(rng); }
    double Diagonal(std::mt19937&, double rowSum) { return 1.0 + rowSum; }
    double Vector(std::mt19937& rng) { return u(rng); }
    static double Size(double a) { return std::abs(a); }
};

struct ComplexMaker {
    using V = CComplexValues;
    using C = std::complex<double>;
    std::uniform_real_distribution<double> u{-1.0, 1.0};
    C Coupling(std::mt19937& rng) { return {u(rng), u(rng)}; }
    C Diagonal(std::mt19937& rng, double rowSum) { return {1.0 + rowSum, u(rng)}; }
    C Vector(std::mt19937& rng) { return {u(rng), u(rng)}; }
    static double Size(const C& a) { return std::abs(a.real()) + std::abs(a.imag()); }
};

struct BlockMaker {
    using V = CBlock2Values;
    std::uniform_real_distribution<double> u{-1.0, 1.0};
    CGenTensor2D Coupling(std::mt19937& rng) { return {u(rng), u(rng), u(rng), u(rng)}; }
    CSymTensor2D Diagonal(std::mt19937& rng, double rowSum) { return {2.0 + rowSum, 2.0 + rowSum, 0.5 * u(rng)}; }
    CPair2D Vector(std::mt19937& rng) { return {u(rng), u(rng)}; }
    static double Size(const CGenTensor2D& a)
    {
        return std::abs(a.m00) + std::abs(a.m01) + std::abs(a.m10) + std::abs(a.m11);
    }
};

// One system: its couplings and diagonals, eliminated on its own nodes.
template <class V> struct System {
    using Node = TSolverNode<V>;
    explicit System(std::size_t n) : nodes(n)
    {
        InitList(ring);
        InitList(eliminated);
        for (Node& node : nodes)
            AppendToList(ring, &node);
    }
    void Eliminate() { EliminateMinimumDegree(ring, eliminated, couplings, factors); }

    std::vector<Node> nodes;
    Node ring{};
    Node eliminated{};
    CItemPool couplings{sizeof(TCouplingEntry<V>)};
    CItemPool factors{sizeof(TFactorEntry<V>)};
};

template <class T> bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Builds the same random system twice (pairs (a, b) of `pattern`), eliminates
// both, solves one by the pool walk and the other by its compact factor, and
// expects the same bits everywhere; also that Take leaves the nodes' degrees
// and list as they were and empties the pool.
template <class Maker>
void ExpectCompactSolveMatchesPoolWalk(std::mt19937& rng, std::size_t n,
                                       const std::vector<std::pair<std::size_t, std::size_t>>& pattern,
                                       const char* name)
{
    using V = typename Maker::V;
    Maker maker;
    System<V> walked(n), compact(n);
    std::vector<double> rowSum(n, 0.0);
    for (auto [a, b] : pattern) {
        const auto value = maker.Coupling(rng);
        AddCoupling<V>(walked.couplings, &walked.nodes[a], &walked.nodes[b], value);
        AddCoupling<V>(compact.couplings, &compact.nodes[a], &compact.nodes[b], value);
        rowSum[a] += Maker::Size(value);
        rowSum[b] += Maker::Size(value);
    }
    for (std::size_t i = 0; i < n; ++i)
        walked.nodes[i].diagonal = compact.nodes[i].diagonal = maker.Diagonal(rng, rowSum[i]);
    walked.Eliminate();
    compact.Eliminate();

    TCompactFactor<V> factor;
    const std::size_t entries = static_cast<std::size_t>(compact.factors.GetCount());
    factor.Take(compact.eliminated, compact.factors);
    ASSERT_EQ(factor.Size(), n) << name;
    EXPECT_EQ(factor.Entries(), entries) << name;
    EXPECT_EQ(compact.factors.GetCount(), 0) << name;
    EXPECT_EQ(compact.factors.GetChunkCount(), 0) << name;  // its chunks given back
    std::size_t position = 0;
    for (auto* k = compact.eliminated.next; k != &compact.eliminated; k = k->next, ++position) {
        ASSERT_EQ(factor.NodeAt(position), k) << name;
        const std::size_t i = static_cast<std::size_t>(k - compact.nodes.data());
        EXPECT_EQ(k->degree, walked.nodes[i].degree) << name;
        EXPECT_EQ(k->flags, walked.nodes[i].flags) << name;
    }

    for (int round = 0; round < 3; ++round) {
        std::vector<typename V::Vector> w(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto value = (round == 1 && i % 3 == 0) ? typename V::Vector{} : maker.Vector(rng);
            walked.nodes[i].w = value;
            w[i] = value;
        }
        // The compact solve works by position; the walk by node.
        std::vector<typename V::Vector> byPosition(n);
        for (std::size_t p = 0; p < n; ++p)
            byPosition[p] = w[static_cast<std::size_t>(factor.NodeAt(p) - compact.nodes.data())];
        SolveWithFactor(walked.eliminated, walked.factors);
        factor.Solve(byPosition.data());
        for (std::size_t p = 0; p < n; ++p) {
            const std::size_t i = static_cast<std::size_t>(factor.NodeAt(p) - compact.nodes.data());
            ASSERT_TRUE(SameBits(byPosition[p], walked.nodes[i].w)) << name << " round " << round << " node " << i;
        }
        // SolveNodes: the same solve on the nodes' own values.
        for (std::size_t i = 0; i < n; ++i)
            compact.nodes[i].w = w[i];
        std::vector<typename V::Vector> work;
        factor.SolveNodes(work);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(SameBits(compact.nodes[i].w, walked.nodes[i].w)) << name << " node " << i;
    }
}

std::vector<std::pair<std::size_t, std::size_t>> RandomPattern(std::mt19937& rng, std::size_t n, double p)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            if (u(rng) < p)
                pairs.emplace_back(a, b);
    std::shuffle(pairs.begin(), pairs.end(), rng);
    return pairs;
}

// Sizes and densities: small sparse systems, and dense ones whose last
// nodes have more entries than a page holds (a run split across pages).
struct PatternCase {
    std::size_t n;
    double p;
};
constexpr PatternCase kPatterns[] = {{1, 0.0}, {2, 1.0}, {12, 0.3}, {60, 0.1}, {150, 0.05}, {260, 0.6}};

template <class Maker> void RunPatterns(const char* name, unsigned seed)
{
    std::mt19937 rng(seed);
    for (const PatternCase& c : kPatterns) {
        const auto pattern = RandomPattern(rng, c.n, c.p);
        ExpectCompactSolveMatchesPoolWalk<Maker>(rng, c.n, pattern, name);
    }
}

}  // namespace

TEST(CompactFactor, RealSolveHasTheBitsOfThePoolWalk)
{
    RunPatterns<RealMaker>("real", 3);
}

TEST(CompactFactor, ComplexSolveHasTheBitsOfThePoolWalk)
{
    RunPatterns<ComplexMaker>("complex", 5);
}

TEST(CompactFactor, BlockSolveHasTheBitsOfThePoolWalk)
{
    RunPatterns<BlockMaker>("block", 9);
}

// More nodes than 16-bit positions can name: a ladder (two chains with rungs)
// of 70000 nodes, whose fill reaches across the whole order.
TEST(CompactFactor, MoreNodesThanShortPositionsReach)
{
    const std::size_t n = 70000;
    std::vector<std::pair<std::size_t, std::size_t>> pattern;
    for (std::size_t i = 0; i + 2 < n; i += 2) {
        pattern.emplace_back(i, i + 2);
        pattern.emplace_back(i + 1, i + 3);
        pattern.emplace_back(i, i + 1);
    }
    pattern.emplace_back(0, n - 1);  // closes the ladder into a ring
    std::mt19937 rng(13);
    ExpectCompactSolveMatchesPoolWalk<RealMaker>(rng, n, pattern, "ladder");
}

// A pool that does not belong to its list is refused, and the nodes keep
// their degrees and flags.
TEST(CompactFactor, RefusesAPoolThatDoesNotMatchItsList)
{
    using V = CRealValues;
    auto build = [](System<V>& s) {
        for (std::size_t i = 0; i + 1 < s.nodes.size(); ++i)
            AddCoupling<V>(s.couplings, &s.nodes[i], &s.nodes[i + 1], 0.5);
        AddCoupling<V>(s.couplings, &s.nodes[0], &s.nodes[3], 0.25);
        for (auto& node : s.nodes)
            node.diagonal = 4.0;
        s.Eliminate();
    };
    auto degrees = [](const System<V>& s) {
        std::vector<std::int32_t> d;
        for (const auto& node : s.nodes)
            d.push_back(node.degree | (node.flags << 24));
        return d;
    };
    auto expectRefused = [&](System<V>& s, const char* what) {
        const auto before = degrees(s);
        TCompactFactor<V> factor;
        try {
            factor.Take(s.eliminated, s.factors);
            ADD_FAILURE() << what << ": taken";
        } catch (const fw::IdError& e) {
            EXPECT_EQ(e.Id(), IDS_INTERNAL_ERROR) << what;
        }
        EXPECT_EQ(degrees(s), before) << what;
        EXPECT_EQ(factor.Size(), 0u) << what;
    };

    {   // An entry towards the node eliminated first: behind every other.
        System<V> s(6);
        build(s);
        auto* last = static_cast<TFactorEntry<V>*>(s.factors.GetAt(s.factors.GetCount() - 1));
        last->neighbour = s.eliminated.next;
        expectRefused(s, "backwards");
    }
    {   // An entry towards a node outside the list.
        System<V> s(6);
        build(s);
        TSolverNode<V> stranger{};
        static_cast<TFactorEntry<V>*>(s.factors.GetAt(0))->neighbour = &stranger;
        expectRefused(s, "stranger");
    }
    {   // One entry more in the pool than the degrees count.
        System<V> s(6);
        build(s);
        static_cast<TFactorEntry<V>*>(s.factors.Alloc())->neighbour = s.eliminated.prev;
        expectRefused(s, "extra");
    }
}
