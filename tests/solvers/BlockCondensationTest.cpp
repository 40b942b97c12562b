// Block condensation: the interface operator and loads that the stage keeps
// after building every block (interior factors, boundary couplings, diagonals
// and chain couplings) must equal the Schur complement of a plain global
// assembly, for plane and axisymmetric problems, several blocks, a block
// whose contour runs along both sides of a slit, fixed values and
// equal-potential groups; and the factorised preconditioner must invert its
// own vertex system.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "StageHarness.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/BinaryFile.h"

using namespace solvertest;

namespace {

double MaxAbs(const Dense& k)
{
    double m = 0;
    for (const auto& row : k)
        for (double v : row)
            m = std::max(m, std::abs(v));
    return m;
}

std::vector<int> InteriorNodes(const TestModel& m, const std::set<int>& blocks)
{
    std::vector<int> out;
    for (int b : blocks)
        for (std::size_t i = 0; i < m.blocks[static_cast<std::size_t>(b)].interior.size(); ++i)
            out.push_back(m.InteriorNode(b, static_cast<int>(i)));
    return out;
}

// Compares the rows and columns of `nodes`.
void ExpectSameOperator(const Dense& actual, const Dense& expected, const std::vector<int>& nodes, double tolerance,
                        const std::string& what)
{
    const double scale = std::max(1.0, MaxAbs(expected));
    for (int i : nodes)
        for (int j : nodes)
            EXPECT_NEAR(actual[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)],
                        expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], tolerance * scale)
                << what << " (" << i << ", " << j << ")";
}

void ExpectSameLoads(const std::vector<double>& actual, const std::vector<double>& expected,
                     const std::vector<int>& nodes, double tolerance, const std::string& what)
{
    double scale = 1.0;
    for (double v : expected)
        scale = std::max(scale, std::abs(v));
    for (int i : nodes)
        EXPECT_NEAR(actual[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], tolerance * scale)
            << what << " node " << i;
}

// The interface nodes of a model: vertices and edge inner nodes.
std::vector<int> InterfaceNodes(const TestModel& m)
{
    std::vector<int> out;
    for (int i = 0; i < m.InteriorNode(0, 0); ++i)
        out.push_back(i);
    return out;
}

struct CondensationCase {
    const char* name;
    TestModel model;
    int type;
    int modelClass;
    std::map<int, RefMaterial> materials;           // block -> reference material
    std::map<int, std::vector<TestData::Item>> items;  // label index -> block items
    double tolerance;
};

}  // namespace

TEST(BlockCondensation, InterfaceOperatorEqualsTheSchurComplementOfTheGlobalMatrix)
{
    const std::vector<CondensationCase> cases = {
        {"two squares, plane electrostatics", TwoSquares(4), 0, 0,
         {{0, {2, 1, false, 3}}, {1, {1, 5, false, -1}}},
         {{0, {{kTagMaterial, {2, 1}}, {kTagSource, {3}}}}, {1, {{kTagMaterial, {1, 5}}, {kTagSource, {-1}}}}},
         1e-12},
        {"two squares, axisymmetric heat", TwoSquares(4, 0.5f), 2, 1,
         {{0, {1, 1, false, 2}}, {1, {3, 0.5, false, 0}}},
         {{0, {{kTagMaterial, {1, 1}}, {kTagSource, {2}}}}, {1, {{kTagMaterial, {3, 0.5f}}}}},
         1e-6},
        {"two squares, axisymmetric magnetostatics", TwoSquares(2, 0.5f), 1, 1,
         // reluctivities k1, k2 act as kx = k2, ky = k1
         {{0, {4, 2, false, 1}}, {1, {1, 1, false, 0}}},
         {{0, {{kTagMaterial, {2, 4}}, {kTagSource, {1}}}}, {1, {{kTagMaterial, {1, 1}}}}},
         1e-12},
        {"two squares, polar material", TwoSquares(4, 0.25f), 5, 0,
         {{0, {6, 1, true, 0}}, {1, {1, 1, false, 0}}},
         {{0, {{kTagMaterialPolar, {6, 1}}}}, {1, {{kTagMaterialPolar, {1, 1}}}}},
         2e-6},
        {"slit", SlitSquare(), 0, 0,
         {{0, {1, 2, false, 1}}},
         {{0, {{kTagMaterial, {1, 2}}, {kTagSource, {1}}}}},
         1e-12},
        {"slit, axisymmetric", SlitSquare(1), 2, 1,
         {{0, {1, 2, false, 1}}},
         {{0, {{kTagMaterial, {1, 2}}, {kTagSource, {1}}}}},
         1e-6},
    };
    for (const CondensationCase& c : cases) {
        TestData data(c.type);
        for (const auto& [label, items] : c.items)
            data.Add(LabelBlock, c.model.labels[static_cast<std::size_t>(label)].name, items);
        StageHarness h(c.model, data, c.type, c.modelClass);
        h.Build(false);
        const Dense s = h.CondensedOperator();
        const std::vector<double> g = h.CondensedLoads();

        Reference ref = AssembleReference(c.model, c.materials, c.type, c.modelClass);
        std::set<int> blocks;
        for (const auto& [b, m] : c.materials)
            blocks.insert(b);
        Condense(ref.k, ref.f, InteriorNodes(c.model, blocks));
        const std::vector<int> interfaceNodes = InterfaceNodes(c.model);
        ExpectSameOperator(s, ref.k, interfaceNodes, c.tolerance, c.name);
        ExpectSameLoads(g, ref.f, interfaceNodes, c.tolerance, c.name);
    }
}

TEST(BlockCondensation, SlitCopiesAddUp)
{
    // The vertex at (1, 0) sits twice on the slit block's boundary; its
    // diagonal must hold the weights of the triangles on both sides.
    TestModel m = SlitSquare();
    TestData data(0);
    data.Add(LabelBlock, "Body", {{kTagMaterial, {1, 1}}});
    StageHarness h(m, data, 0);
    h.Build(false);
    Reference ref = AssembleReference(m, {{0, {1, 1, false, 0}}}, 0, 0);
    const CSolverVertex& foot = h.Stage().Vertices()[1];
    // No interior node touches (1, 0): its row is the element sum as it stands.
    EXPECT_NEAR(foot.diagonal + foot.dN, ref.k[1][1], 1e-12);
    EXPECT_GT(ref.k[1][1], 0.9);  // both sides count: 1 from the left and right triangles together
    const CEdgeNode& slitNode = h.Stage().Edges()[5].nodes[0];
    const int g = m.EdgeNode(5, 0);
    EXPECT_NEAR(slitNode.diagonal + slitNode.dN,
                ref.k[static_cast<std::size_t>(g)][static_cast<std::size_t>(g)], 1e-12);
}

namespace {

// TwoSquares(n) in electrostatics with K = 1 in both blocks and a charge in
// the left one, and edge labels as given (label name -> items; edges -> label).
struct ConditionedSquares {
    ConditionedSquares(int n, const std::map<int, std::string>& edgeLabels,
                       const std::map<std::string, std::vector<TestData::Item>>& edgeItems)
        : model(TwoSquares(n)), data(0)
    {
        std::map<std::string, int> labelIndex;
        for (const auto& [edge, name] : edgeLabels) {
            if (!labelIndex.count(name))
                labelIndex[name] = model.AddLabel(name);
            model.edges[static_cast<std::size_t>(edge)].label = labelIndex[name];
        }
        data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}, {kTagSource, {4}}});
        data.Add(LabelBlock, "Right", {{kTagMaterial, {2, 2}}});
        for (const auto& [name, items] : edgeItems)
            data.Add(LabelEdge, name, items);
        harness = std::make_unique<StageHarness>(model, data, 0);
        harness->Build(true);
        reference = AssembleReference(model, {{0, {1, 1, false, 4}}, {1, {2, 2, false, 0}}}, 0, 0);
    }
    CScalarSolver& Stage() { return harness->Stage(); }
    void FinishEdges()
    {
        for (CSolverEdge& e : Stage().Edges())
            if (e.flags & CSolverEdge::Active)
                Stage().FinishEdge(e);
    }
    void VertexConditions()
    {
        for (CSolverVertex& v : Stage().Vertices())
            if ((v.vflags & CSolverVertex::Active) && (v.fixed || (v.vflags & CSolverVertex::PointSource)))
                Stage().VertexConditions(v);
    }
    // Global nodes that are fixed: the vertices and inner nodes of `edges`.
    std::set<int> NodesOf(const std::set<int>& edges) const
    {
        std::set<int> out;
        for (int e : edges) {
            const TestModel::Edge& edge = model.edges[static_cast<std::size_t>(e)];
            out.insert(edge.v0);
            out.insert(edge.v1);
            for (std::size_t k = 0; k < edge.inner.size(); ++k)
                out.insert(model.EdgeNode(e, static_cast<int>(k)));
        }
        return out;
    }

    TestModel model;
    TestData data;
    std::unique_ptr<StageHarness> harness;
    Reference reference;
};

}  // namespace

TEST(BlockCondensation, FixedValuesMoveToTheRightHandSides)
{
    // U = 1 + 2y on the left edge, 0 on the right edge.
    ConditionedSquares sq(4, {{5, "Left wall"}, {2, "Right wall"}},
                          {{"Left wall", {{kTagEdgeValue, {1, 0, 2}}}}, {"Right wall", {{kTagEdgeValue, {0, 0, 0}}}}});
    sq.FinishEdges();
    sq.VertexConditions();
    const Dense s = sq.harness->CondensedOperator();
    const std::vector<double> g = sq.harness->CondensedLoads();

    // Reference: f - K[:, F] u_F, then the fixed nodes dropped and the interiors condensed.
    Reference ref = sq.reference;
    const std::set<int> fixed = sq.NodesOf({5, 2});
    for (int node : fixed) {
        const CPointF p = sq.model.NodePosition(node);
        const double u = p.x == 0 ? 1 + 2.0 * p.y : 0.0;
        for (std::size_t i = 0; i < ref.f.size(); ++i) {
            ref.f[i] -= ref.k[i][static_cast<std::size_t>(node)] * u;
            ref.k[i][static_cast<std::size_t>(node)] = 0;
        }
        for (double& v : ref.k[static_cast<std::size_t>(node)])
            v = 0;
        // The stage holds the value and the identity equation.
        const CPointF q = sq.model.NodePosition(node);
        (void)q;
    }
    Condense(ref.k, ref.f, InteriorNodes(sq.model, {0, 1}));
    std::vector<int> free;
    for (int node : InterfaceNodes(sq.model))
        if (!fixed.count(node))
            free.push_back(node);
    ExpectSameOperator(s, ref.k, free, 1e-12, "fixed values");
    ExpectSameLoads(g, ref.f, free, 1e-12, "fixed values");

    // Fixed nodes keep their values in w and take identity equations.
    const CSolverEdge& left = sq.Stage().Edges()[5];
    for (int k = 0; k < left.innerCount; ++k)
        EXPECT_DOUBLE_EQ(left.nodes[k].w, 1 + 2.0 * left.nodes[k].y);
    const CSolverVertex& corner = sq.Stage().Vertices()[5];  // (0, 1)
    EXPECT_EQ(corner.fixed, 1);
    EXPECT_DOUBLE_EQ(corner.w, 3.0);
    EXPECT_EQ(corner.diagonal, 1.0);
    EXPECT_EQ(corner.b, 3.0);
}

TEST(BlockCondensation, EqualPotentialGroupSharesOneUnknown)
{
    // The middle edge holds one value (its vertices (1, 0) and (1, 1) and its
    // inner nodes); the left edge is fixed at 0 and the right one at 1.
    ConditionedSquares sq(4, {{6, "Floating"}, {5, "Ground"}, {2, "Supply"}},
                          {{"Floating", {{kTagEdgeEqual, {}}}},
                           {"Ground", {{kTagEdgeValue, {0, 0, 0}}}},
                           {"Supply", {{kTagEdgeValue, {1, 0, 0}}}}});
    sq.FinishEdges();
    sq.VertexConditions();
    for (CSolverVertex& v : sq.Stage().Vertices())
        if ((v.vflags & CSolverVertex::Active) && (v.vflags & CSolverVertex::GroupMember) &&
            (v.vflags & CSolverVertex::Representative))
            sq.Stage().MergeConstNodes(v);
    // Vertex 1 comes first in vertex order, so it represents the group.
    CSolverVertex& rep = sq.Stage().Vertices()[1];
    EXPECT_EQ(CScalarSolver::RepresentativeOf(&sq.Stage().Vertices()[4]), &rep);
    EXPECT_EQ(CScalarSolver::RepresentativeOf(&rep), &rep);
    EXPECT_EQ(sq.Stage().Edges()[6].representative, &rep);

    std::map<int, int> group{{4, 1}};
    for (std::size_t k = 0; k < sq.model.edges[6].inner.size(); ++k)
        group[sq.model.EdgeNode(6, static_cast<int>(k))] = 1;
    const Dense s = sq.harness->CondensedOperator(group);
    const std::vector<double> g = sq.harness->CondensedLoads(group);

    Reference ref = sq.reference;
    const std::set<int> fixed = sq.NodesOf({5, 2});
    for (int node : fixed) {
        const double u = sq.model.NodePosition(node).x == 0 ? 0.0 : 1.0;
        for (std::size_t i = 0; i < ref.f.size(); ++i) {
            ref.f[i] -= ref.k[i][static_cast<std::size_t>(node)] * u;
            ref.k[i][static_cast<std::size_t>(node)] = 0;
        }
        for (double& v : ref.k[static_cast<std::size_t>(node)])
            v = 0;
    }
    MergeInto(ref.k, ref.f, group);
    Condense(ref.k, ref.f, InteriorNodes(sq.model, {0, 1}));
    std::vector<int> free;
    for (int node : InterfaceNodes(sq.model))
        if (!fixed.count(node) && !group.count(node))
            free.push_back(node);
    ExpectSameOperator(s, ref.k, free, 1e-12, "equal potential");
    ExpectSameLoads(g, ref.f, free, 1e-12, "equal potential");
}

namespace {

// M as the stage holds it over the nodes that take part (not fixed), with
// group members mapped to their representative: diagonals dM and chain
// couplings cM.
Dense PreconditionerOf(StageHarness& h, const std::map<int, int>& group)
{
    CScalarSolver& s = h.Stage();
    Dense m = Zeros(h.NodeCount());
    auto at = [&](const CSolverNode* node) {
        const int g = h.GlobalOf(node);
        const auto it = group.find(g);
        return static_cast<std::size_t>(it == group.end() ? g : it->second);
    };
    auto fixedNode = [](const CSolverNode* node) { return static_cast<const CInterfaceNode*>(node)->fixed != 0; };
    auto couple = [&](const CSolverNode* a, const CSolverNode* b, double value) {
        if (fixedNode(a) || fixedNode(b))
            return;
        m[at(a)][at(b)] += value;
        m[at(b)][at(a)] += value;
    };
    for (CSolverVertex& v : s.Vertices())
        if ((v.vflags & CSolverVertex::Active) && !v.fixed)
            m[at(&v)][at(&v)] += v.diagonal;
    for (CSolverEdge& e : s.Edges()) {
        if (!(e.flags & CSolverEdge::Active))
            continue;
        const int n = e.innerCount;
        const CSolverNode* first = n > 0 ? static_cast<const CSolverNode*>(&e.nodes[0]) : e.EndVertex();
        couple(e.StartVertex(), first, e.condensed);
        for (int i = 0; i < n; ++i) {
            if (!e.nodes[i].fixed)
                m[at(&e.nodes[i])][at(&e.nodes[i])] += e.nodes[i].diagonal;
            const CSolverNode* next = i + 1 < n ? static_cast<const CSolverNode*>(&e.nodes[i + 1]) : e.EndVertex();
            couple(&e.nodes[i], next, e.nodes[i].cM);
        }
    }
    return m;
}

// The inverse of the macro-level system, column by column, through the
// stage's macro factor: rows and columns by global vertex number.
Dense MacroInverse(StageHarness& h, const std::vector<int>& vertices)
{
    CScalarSolver& s = h.Stage();
    Dense inv = Zeros(h.NodeCount());
    for (int j : vertices) {
        for (int v : vertices)
            s.Vertices()[static_cast<std::size_t>(v)].w = v == j ? 1.0 : 0.0;
        SolveWithFactor(s.MacroEliminated(), s.MacroFactors());
        for (int v : vertices)
            inv[static_cast<std::size_t>(v)][static_cast<std::size_t>(j)] = s.Vertices()[static_cast<std::size_t>(v)].w;
    }
    return inv;
}

void FactorizeInterface(ConditionedSquares& sq)
{
    CScalarSolver& s = sq.Stage();
    for (CSolverEdge& e : s.Edges())
        if ((e.flags & CSolverEdge::Active) && !(e.flags & (CSolverEdge::Prescribed | CSolverEdge::EqualPotential)))
            s.FactorEdgeChain(e);
    sq.VertexConditions();
    for (CSolverVertex& v : s.Vertices())
        if ((v.vflags & CSolverVertex::Active) && (v.vflags & CSolverVertex::GroupMember) &&
            (v.vflags & CSolverVertex::Representative))
            s.MergeConstNodes(v);
    s.BuildMacroLevel();
}

}  // namespace

TEST(BlockCondensation, MacroLevelInvertsTheVertexSystemOfM)
{
    // Right edge fixed: vertices 0, 1, 4, 5 carry the macro level.
    ConditionedSquares sq(4, {{2, "Supply"}}, {{"Supply", {{kTagEdgeValue, {1, 0, 0}}}}});
    sq.FinishEdges();
    Dense m = PreconditionerOf(*sq.harness, {});
    std::vector<double> unused(m.size(), 0.0);
    std::vector<int> inner;
    for (int e : {0, 1, 3, 4, 5, 6})
        for (std::size_t k = 0; k < sq.model.edges[static_cast<std::size_t>(e)].inner.size(); ++k)
            inner.push_back(sq.model.EdgeNode(e, static_cast<int>(k)));
    Condense(m, unused, inner);
    FactorizeInterface(sq);

    const std::vector<int> vertices{0, 1, 4, 5};
    const Dense inv = MacroInverse(*sq.harness, vertices);
    // inv times the condensed M is the identity.
    for (int i : vertices)
        for (int j : vertices) {
            double sum = 0;
            for (int k : vertices)
                sum += m[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] *
                       inv[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << i << ", " << j;
        }
}

TEST(BlockCondensation, PlainEdgeInsideAGroupAddsTwiceItsCoupling)
{
    // Edges 0, 6 and 4 are equal-potential and join vertices 0, 1, 4 and 5
    // into one group; the plain left edge 5 joins two of its vertices.  The
    // right edge is fixed, so the group value is the whole macro level.
    ConditionedSquares sq(4, {{0, "Floating"}, {6, "Floating"}, {4, "Floating"}, {2, "Supply"}},
                          {{"Floating", {{kTagEdgeEqual, {}}}}, {"Supply", {{kTagEdgeValue, {1, 0, 0}}}}});
    sq.FinishEdges();
    std::map<int, int> group{{1, 0}, {4, 0}, {5, 0}};
    for (int e : {0, 6, 4})
        for (std::size_t k = 0; k < sq.model.edges[static_cast<std::size_t>(e)].inner.size(); ++k)
            group[sq.model.EdgeNode(e, static_cast<int>(k))] = 0;
    Dense m = PreconditionerOf(*sq.harness, group);
    std::vector<double> unused(m.size(), 0.0);
    std::vector<int> inner;
    for (int e : {1, 3, 5})
        for (std::size_t k = 0; k < sq.model.edges[static_cast<std::size_t>(e)].inner.size(); ++k)
            inner.push_back(sq.model.EdgeNode(e, static_cast<int>(k)));
    Condense(m, unused, inner);
    FactorizeInterface(sq);

    const Dense inv = MacroInverse(*sq.harness, {0});
    EXPECT_NEAR(inv[0][0] * m[0][0], 1.0, 1e-12);
}

TEST(BlockCondensation, ImportedHeatStartsTheRightHandSides)
{
    // A heat-transfer problem linked to a current-flow problem: one float per
    // active node of the results file starts each node's right-hand side.
    TestModel model = TwoSquares(2);
    TestData data(2);
    data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, "Right", {{kTagMaterial, {1, 1}}});
    StageHarness plain(model, data, 2);
    plain.Build(false);

    StageHarness linked(model, data, 2);
    linked.Input().solve.m_nLinks = 1;
    linked.Input().solve.m_Links[0].m_nCode = LinkHeat;
    // Node order: active vertices, edge inner nodes edge by edge, interior
    // nodes block by block; the value of node i is 10 + i.
    const int nodes = model.NodeCount();
    {
        fw::ArchiveWriter w;
        w.Bytes("ER 310", 6);
        w.Zeros(38);
        for (int i = 0; i < nodes; ++i)
            w.F32(10.0f + static_cast<float>(i));
        WriteBytes(linked.ResultsPath(), w.Take());
    }
    linked.Reset();
    ASSERT_TRUE(linked.Stage().OpenResultsFile(CSolverStage::UpdateResults));
    linked.Build(false);
    for (int node = 0; node < nodes; ++node) {
        const CSolverNode* a = nullptr;
        const CSolverNode* b = nullptr;
        for (auto* h : {&plain, &linked}) {
            CScalarSolver& s = h->Stage();
            const CSolverNode* found = nullptr;
            for (CSolverVertex& v : s.Vertices())
                if (h->GlobalOf(&v) == node)
                    found = &v;
            for (CSolverEdge& e : s.Edges())
                for (int k = 0; k < e.innerCount; ++k)
                    if (h->GlobalOf(&e.nodes[k]) == node)
                        found = &e.nodes[k];
            for (CSolverBlock& blk : s.Blocks())
                for (int k = 0; k < blk.interiorCount; ++k)
                    if (h->GlobalOf(&blk.interior[k]) == node)
                        found = &blk.interior[k];
            (h == &plain ? a : b) = found;
        }
        ASSERT_TRUE(a && b) << node;
        EXPECT_NEAR(b->b - a->b, 10.0 + node, 1e-12) << node;
    }
}
