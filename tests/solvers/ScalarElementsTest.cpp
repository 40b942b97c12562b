// Element equations of the linear scalar stage on single triangles, against
// element matrices and loads worked out by hand, and the edge and vertex
// conditions.
#include <gtest/gtest.h>

#include <cmath>

#include "StageHarness.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"

using namespace solvertest;

namespace {

// One triangular block (a, b, c counter-clockwise), its three edges a-b, b-c,
// c-a, meshed as one element, labelled "Tri".
TestModel Triangle(CPointF a, CPointF b, CPointF c)
{
    TestModel m;
    const int va = m.AddVertex(a.x, a.y), vb = m.AddVertex(b.x, b.y), vc = m.AddVertex(c.x, c.y);
    m.AddEdge(va, vb);
    m.AddEdge(vb, vc);
    m.AddEdge(vc, va);
    const int block = m.AddBlock(SideCode(0, 0), m.AddLabel("Tri"));
    m.AddBlock(-1);
    m.SetMesh(block, {}, {{0, 1, 2}});
    return m;
}

// K as the stage holds it after the build: diagonals dM + dN of the
// vertices, couplings cM + cN of the edges (edge i joins vertex i and i+1).
struct TriangleEquations {
    double k[3][3];
    double b[3];
};

TriangleEquations Equations(CScalarSolver& s)
{
    TriangleEquations out{};
    for (int i = 0; i < 3; ++i) {
        const CSolverVertex& v = s.Vertices()[static_cast<std::size_t>(i)];
        out.k[i][i] = v.diagonal + v.dN;
        out.b[i] = v.b;
        const CSolverEdge& e = s.Edges()[static_cast<std::size_t>(i)];
        out.k[i][(i + 1) % 3] = out.k[(i + 1) % 3][i] = e.condensed + e.remainder;
    }
    return out;
}

struct TriangleCase {
    const char* name;
    int type;
    int modelClass;
    CPointF p0, p1, p2;
    std::vector<TestData::Item> block;
    double k[3][3];  // by hand
    double load[3];
    double tolerance;  // relative; single-precision constants in axisymmetric weights
};

}  // namespace

TEST(ScalarElements, TriangleMatricesAndLoadsByHand)
{
    const double third = 1.0 / 3.0;
    const std::vector<TriangleCase> cases = {
        // Right triangle, K = diag(2, 1): gradients (-1, -1), (1, 0), (0, 1),
        // area 1/2; source 3 gives each node area * s / 3.
        {"plane anisotropic", 0, 0, {0, 0}, {1, 0}, {0, 1},
         {{kTagMaterial, {2, 1}}, {kTagSource, {3}}},
         {{1.5, -1, -0.5}, {-1, 1, 0}, {-0.5, 0, 0.5}}, {0.5, 0.5, 0.5}, 1e-12},
        // Magnetostatics: the reluctivities act with their axes exchanged,
        // so k1 = 1, k2 = 2 acts as K = diag(2, 1).
        {"magnetostatic exchange", 1, 0, {0, 0}, {1, 0}, {0, 1},
         {{kTagMaterial, {1, 2}}},
         {{1.5, -1, -0.5}, {-1, 1, 0}, {-0.5, 0, 0.5}}, {0, 0, 0}, 1e-12},
        // Polar axes with k1 = k2 change nothing.
        {"polar isotropic", 2, 0, {1, 1}, {2, 1}, {1, 2},
         {{kTagMaterialPolar, {4, 4}}},
         {{4, -2, -2}, {-2, 2, 0}, {-2, 0, 2}}, {0, 0, 0}, 1e-12},
        // Axisymmetric heat transfer: weights times the centroid radius 4/3;
        // the load of node i is area s (2 ri + rj + rk) / 12.
        {"axisymmetric heat", 2, 1, {0, 1}, {1, 1}, {0, 2},
         {{kTagMaterial, {1, 1}}, {kTagSource, {12}}},
         {{4 * third, -2 * third, -2 * third}, {-2 * third, 2 * third, 0}, {-2 * third, 0, 2 * third}},
         {2.5, 2.5, 3}, 1e-7},
        // Axisymmetric magnetostatics: each edge weight over the mean radius
        // of its two nodes (edge a-b: 1; c-a: 1.5; b-c carries weight 0).
        {"axisymmetric magnetic", 1, 1, {0, 1}, {1, 1}, {0, 2},
         {{kTagMaterial, {1, 1}}, {kTagSource, {6}}},
         {{0.5 + 0.5 / 1.5, -0.5, -0.5 / 1.5}, {-0.5, 0.5, 0}, {-0.5 / 1.5, 0, 0.5 / 1.5}},
         {1, 1, 1}, 1e-12},
    };
    for (const TriangleCase& c : cases) {
        TestData data(c.type);
        data.Add(LabelBlock, "Tri", c.block);
        StageHarness h(Triangle(c.p0, c.p1, c.p2), data, c.type, c.modelClass);
        h.Build(false);
        const TriangleEquations eq = Equations(h.Stage());
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(eq.k[i][j], c.k[i][j], c.tolerance * 4) << c.name << " K" << i << j;
            EXPECT_NEAR(eq.b[i], c.load[i], c.tolerance * 4) << c.name << " b" << i;
        }
    }
}

TEST(ScalarElements, BoundarySplitKeepsTheSumAndPutsAPositivePartInM)
{
    // The weight of a boundary segment goes partly to M (dM and cM) and the
    // rest to N; for a right triangle with K = 1 the M part of the segment
    // (0,0)-(1,0) is R = cross / (3 |e|^2) = 1/3.
    TestData data(0);
    data.Add(LabelBlock, "Tri", {{kTagMaterial, {1, 1}}});
    StageHarness h(Triangle({0, 0}, {1, 0}, {0, 1}), data, 0);
    h.Build(false);
    const CSolverEdge& bottom = h.Stage().Edges()[0];
    EXPECT_NEAR(bottom.condensed, -1.0 / 3.0, 1e-15);
    EXPECT_NEAR(bottom.remainder, -0.5 + 1.0 / 3.0, 1e-15);
    // The hypotenuse's weight is 0; its M part is positive and N takes the rest.
    const CSolverEdge& hypotenuse = h.Stage().Edges()[1];
    EXPECT_GT(-hypotenuse.condensed, 0.0);
    EXPECT_NEAR(hypotenuse.condensed + hypotenuse.remainder, 0.0, 1e-15);
}

TEST(ScalarElements, PolarMaterialMatchesTheRotatedTensor)
{
    // k1 along the radius of the triangle's centroid direction, k2 across.
    const CPointF a{2, 0.5f}, b{3, 0.5f}, c{2, 1.5f};
    TestData data(0);
    data.Add(LabelBlock, "Tri", {{kTagMaterialPolar, {5, 1}}});
    TestModel m = Triangle(a, b, c);
    StageHarness h(m, data, 0);
    h.Build(false);
    const TriangleEquations eq = Equations(h.Stage());
    const Reference ref = AssembleReference(m, {{0, RefMaterial{5, 1, true, 0}}}, 0, 0);
    // Rotated edge vectors are rounded to floats: about 1e-7 relative.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(eq.k[i][j], ref.k[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 5e-6);
}

TEST(ScalarElements, RotateVectorExpressesAVectorInTheFrameOfADirection)
{
    const CPointF v{1, 2};
    EXPECT_EQ(RotateVector(v, {0, 0}, 1), v);  // no direction: unchanged
    const CPointF r = RotateVector(v, {0, 3}, 1);  // first axis along +y
    EXPECT_FLOAT_EQ(r.x, 2);
    EXPECT_FLOAT_EQ(r.y, -1);
    const CPointF back = RotateVector(r, {0, 3}, -1);
    EXPECT_FLOAT_EQ(back.x, 1);
    EXPECT_FLOAT_EQ(back.y, 2);
    const CPointD u = UnitVector({3, 4});
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.y, 0.8);
    EXPECT_EQ(UnitVector({0, 0}).x, 0.0);
}

namespace {

// The square [0, 1] x [y0, y0 + 1] of TwoSquares' left block with labels on
// its edges and vertices: builds, applies the edge and vertex conditions and
// returns the harness.
struct ConditionRun {
    ConditionRun(int type, int modelClass, const std::vector<TestData::Item>& edgeItems,
                 const std::vector<TestData::Item>& vertexItems, float y0 = 0)
        : data(type)
    {
        TestModel m = TwoSquares(2, y0);
        m.blocks[1].label = -1;  // only the left block is active
        m.edges[5].label = m.AddLabel("Left edge");
        m.vertices[0].label = m.AddLabel("Corner");
        data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
        data.Add(LabelEdge, "Left edge", edgeItems);
        data.Add(LabelVertex, "Corner", vertexItems);
        harness = std::make_unique<StageHarness>(m, data, type, modelClass);
        harness->Build(false);
    }
    CScalarSolver& Stage() { return harness->Stage(); }

    TestData data;
    std::unique_ptr<StageHarness> harness;
};

}  // namespace

TEST(ScalarElements, SurfaceSourceLoadsEachSegmentConsistently)
{
    // Edge 5 runs from (0, y0 + 1) down to (0, y0) with one inner node; q = 4.
    for (int modelClass : {0, 1}) {
        ConditionRun plain(2, modelClass, {}, {}, 1);
        ConditionRun loaded(2, modelClass, {{kTagEdgeSource, {4}}}, {}, 1);
        CScalarSolver& s = loaded.Stage();
        s.FinishEdge(s.Edges()[5]);
        const CSolverEdge& edge = s.Edges()[5];
        const double top = edge.StartVertex()->b - plain.Stage().Edges()[5].StartVertex()->b;
        const double middle = edge.nodes[0].b - plain.Stage().Edges()[5].nodes[0].b;
        const double bottom = edge.EndVertex()->b - plain.Stage().Edges()[5].EndVertex()->b;
        if (modelClass == 0) {
            EXPECT_DOUBLE_EQ(top, 1.0);      // L q / 2 with L = 0.5
            EXPECT_DOUBLE_EQ(middle, 2.0);
            EXPECT_DOUBLE_EQ(bottom, 1.0);
        } else {
            // The total is the integral of q r along the edge: 4 * 1.5 = 6;
            // node i of a segment takes L q/2 (2 ri + rj) / 3.
            EXPECT_NEAR(top + middle + bottom, 6.0, 1e-6);
            EXPECT_NEAR(top, 1.0 * (2 * 2 + 1.5) / 3, 1e-6);
            EXPECT_NEAR(bottom, 1.0 * (2 * 1 + 1.5) / 3, 1e-6);
        }
    }
}

TEST(ScalarElements, ConvectionAddsAMassTermAndTheAmbientLoad)
{
    // alpha = 6, T0 = 300 on edge 5 (two segments of length 0.5):
    // h = L alpha / 3 = 1 per segment, cM += h/2, b += 1.5 h T0.
    ConditionRun plain(2, 0, {}, {});
    ConditionRun convective(2, 0, {{kTagConvection, {300, 6}}}, {});
    CScalarSolver& s = convective.Stage();
    CScalarSolver& p = plain.Stage();
    s.FinishEdge(s.Edges()[5]);
    const CSolverEdge& e = s.Edges()[5];
    const CSolverEdge& e0 = p.Edges()[5];
    EXPECT_NEAR(e.StartVertex()->diagonal - e0.StartVertex()->diagonal, 1.0, 1e-6);
    EXPECT_NEAR(e.nodes[0].diagonal - e0.nodes[0].diagonal, 2.0, 1e-6);
    EXPECT_NEAR(e.condensed - e0.condensed, 0.5, 1e-6);
    EXPECT_NEAR(e.nodes[0].cM - e0.nodes[0].cM, 0.5, 1e-6);
    EXPECT_NEAR(e.nodes[0].b - e0.nodes[0].b, 900.0, 1e-3);
    EXPECT_NEAR(e.EndVertex()->b - e0.EndVertex()->b, 450.0, 1e-3);
    s.CheckBoundaryConditions();  // a positive coefficient anchors the problem
}

TEST(ScalarElements, PointSourceOnTheAxisPlaneIsPerRadian)
{
    // A point source of 1 in an axisymmetric heat-transfer problem adds
    // 1 / (2 pi) to its node; in a plane problem, 1.
    for (int modelClass : {0, 1}) {
        ConditionRun run(2, modelClass, {}, {{kTagVertexSource, {1}}}, 1);
        CScalarSolver& s = run.Stage();
        CSolverVertex& corner = s.Vertices()[0];
        const double before = corner.b;
        s.VertexConditions(corner);
        EXPECT_NEAR(corner.b - before, modelClass == 1 ? 1 / (2 * M_PI) : 1.0, 1e-15);
    }
}

TEST(ScalarElements, FixedVertexTakesTheIdentityEquation)
{
    ConditionRun run(0, 0, {}, {{kTagVertexValue, {7}}});
    CScalarSolver& s = run.Stage();
    CSolverVertex& corner = s.Vertices()[0];
    EXPECT_EQ(corner.fixed, 1);
    EXPECT_EQ(corner.w, 7.0);
    s.VertexConditions(corner);
    EXPECT_EQ(corner.diagonal, 1.0);
    EXPECT_EQ(corner.dN, 0.0);
    EXPECT_EQ(corner.b, 7.0);
}
