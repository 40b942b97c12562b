// The substructured stress solve against a plain global assembly of the same
// triangles solved directly: every block condensed onto its boundary, the
// interface iterated to the high precision target, must give the
// displacements of K u = f with the constraints held by multipliers.  The
// reference builds each triangle's stiffness as w area B^T D B in Cartesian
// strains (D turned by the strain transformation for polar material axes,
// the hoop strain u_r / r_c at the centroid in axisymmetric problems), which
// shares nothing with the solver's edge-by-edge assembly.
#include <gtest/gtest.h>

#include <cmath>

#include "StressRun.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "problem/ProblemTypes.h"

using namespace solvertest;

namespace {

// Assemble weighs an axisymmetric triangle by its centroid radius alone, so the reference is per
// radian; this turns forces and springs given for the full ring into the same measure.
constexpr double kTwoPi = 6.283185307179586;

using Matrix = std::vector<std::vector<double>>;

// Gaussian elimination with partial pivoting; answers x of A x = b.
std::vector<double> SolveDense(Matrix a, std::vector<double> b)
{
    // Both arguments are copies, so the elimination can overwrite them while the caller's system
    // stays intact.
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Choosing the largest remaining entry in the column is a necessity here: SolveReference
        // appends constraint rows whose diagonal is 0, and dividing by that would fail without a
        // row swap.
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(a[i][k]) > std::abs(a[pivot][k]))
                pivot = i;
        std::swap(a[k], a[pivot]);
        std::swap(b[k], b[pivot]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const double f = a[i][k] / a[k][k];
            // Skips rows that already have nothing in this column, common in a finite element
            // matrix; the result is the same, only cheaper.
            if (f == 0.0)
                continue;
            for (std::size_t j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<double> x(n);
    // Back substitution from the last unknown. The decrement sits in the test because k is
    // unsigned: the body sees n - 1 down to 0 and the loop ends without needing a negative value.
    for (std::size_t k = n; k-- > 0;) {
        double s = b[k];
        for (std::size_t j = k + 1; j < n; ++j)
            s -= a[k][j] * x[j];
        x[k] = s / a[k][k];
    }
    return x;
}

// The test writes the same vectors into the solver's data and hands them to Assemble, so both
// sides start from identical float inputs.
struct Material {
    std::vector<float> elastic;
    // When set, the material axes follow the direction from the origin to each triangle's
    // centroid, and the thermal and body force components are taken in those axes too.
    bool polar = false;
    std::vector<float> thermal;  // alpha x, y, z, delta T, reference (empty: none)
    // Linear in position: fx = b0 + b2 x + b4 y and fy = b1 + b3 x + b5 y. The right block's
    // values give fx = 1e6 + 1e7 x and fy = -2e6 + 3e6 y.
    std::vector<float> body;     // six values (empty: none)
};

// One constraint: n . u_node = value.
struct Constraint {
    int node;
    double nx, ny, value;
};

// Two unknowns per node: node i has its x component at 2i and its y component at 2i + 1, in k and
// f alike.
struct Reference {
    Matrix k;
    std::vector<double> f;
};

// Sums stiffness, thermal load and body force triangle by triangle. Point forces, springs and
// constraints are not included; the test adds the first two to the result and passes the
// constraints to SolveReference.
Reference Assemble(const TestModel& model, const std::map<int, Material>& materials, int setting)
{
    const int n = model.NodeCount();
    Reference ref{Matrix(static_cast<std::size_t>(2 * n), std::vector<double>(static_cast<std::size_t>(2 * n), 0.0)),
                  std::vector<double>(static_cast<std::size_t>(2 * n), 0.0)};
    const bool axisymmetric = setting == CStressSolver::Axisymmetric;
    // Plane strain keeps the fourth strain although its row of B stays 0: the expansion along z is
    // suppressed there and still raises in-plane stress through d13 and d23 in the thermal load.
    const int strains = setting == CStressSolver::PlaneStress ? 3 : 4;
    for (const auto& [blockIndex, m] : materials) {
        const CElasticMatrix e = ElasticMatrix(m.elastic.data(), setting);
        // Strains are ordered xx, yy, shear, third normal, so the d13, d23 and d33 terms land in
        // the last row and column, and the shear modulus stands alone at index 2.
        double d[4][4] = {{e.d11, e.d12, 0, e.d13}, {e.d12, e.d22, 0, e.d23}, {0, 0, e.g, 0}, {e.d13, e.d23, 0, e.d33}};
        for (const auto& t : model.GlobalTriangles(blockIndex)) {
            CPointD p[3];
            for (int i = 0; i < 3; ++i) {
                const CPointF q = model.NodePosition(t[static_cast<std::size_t>(i)]);
                p[i] = {q.x, q.y};
            }
            // Twice the signed area. The corners must run counter-clockwise: a clockwise triangle
            // would give a negative area and subtract its stiffness.
            const double det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            const double area = det / 2;
            const double xc = (p[0].x + p[1].x + p[2].x) / 3, yc = (p[0].y + p[1].y + p[2].y) / 3;
            // In axisymmetric problems x is the axis and y the radius, so the centroid's y is the
            // weight.
            const double w = axisymmetric ? yc : 1.0;
            // Gradients of the shape functions.
            double bx[3], by[3];
            for (int i = 0; i < 3; ++i) {
                // The two corners after corner i, cyclically. For (0, 0), (1, 0), (0, 1) det is 1
                // and corner 0 gets the gradient (-1, -1), as 1 - x - y requires.
                const CPointD& a = p[(i + 1) % 3];
                const CPointD& b = p[(i + 2) % 3];
                bx[i] = (a.y - b.y) / det;
                by[i] = (b.x - a.x) / det;
            }
            // The strain transformation into the material frame.
            double c = 1, s = 0;
            const double rc = std::hypot(xc, yc);
            // At the origin the radial direction is undefined, so the Cartesian axes are kept
            // there.
            if (m.polar && rc > 0) {
                c = xc / rc;
                s = yc / rc;
            }
            // Rows are strains in the material frame, columns Cartesian ones. The shear is the
            // engineering strain, hence the factor 2 in the third row. At 45 degrees the first row
            // becomes 0.5, 0.5, 0.5, 0.
            const double tr[4][4] = {{c * c, s * s, c * s, 0},
                                     {s * s, c * c, -c * s, 0},
                                     {-2 * c * s, 2 * c * s, c * c - s * s, 0},
                                     {0, 0, 0, 1}};
            // T^T D T, which gives the same strain energy in Cartesian strains as D gives in the
            // material frame.
            double dc[4][4] = {};
            for (int i = 0; i < strains; ++i)
                for (int j = 0; j < strains; ++j)
                    for (int a = 0; a < strains; ++a)
                        for (int b = 0; b < strains; ++b)
                            dc[i][j] += tr[a][i] * d[a][b] * tr[b][j];
            // B: rows exx, eyy, gxy, ehoop; columns (x, y) of the three corners.
            double bm[4][6] = {};
            for (int i = 0; i < 3; ++i) {
                bm[0][2 * i] = bx[i];
                bm[1][2 * i + 1] = by[i];
                bm[2][2 * i] = by[i];
                bm[2][2 * i + 1] = bx[i];
                // Hoop strain is u_y / yc, and each shape function is 1/3 at the centroid. It
                // needs yc > 0, which the test ensures by placing the model at y0 = 1.
                if (axisymmetric)
                    bm[3][2 * i + 1] = 1.0 / (3 * yc);
            }
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j) {
                    double v = 0;
                    for (int a = 0; a < strains; ++a)
                        for (int b = 0; b < strains; ++b)
                            v += bm[a][i] * dc[a][b] * bm[b][j];
                    // Local unknown i belongs to corner i / 2 and component i % 2: i = 5 is the y
                    // displacement of the third corner.
                    const std::size_t gi = static_cast<std::size_t>(2 * t[static_cast<std::size_t>(i / 2)] + i % 2);
                    const std::size_t gj = static_cast<std::size_t>(2 * t[static_cast<std::size_t>(j / 2)] + j % 2);
                    // B is constant over the triangle, so the integral is just the product times
                    // the weighted area.
                    ref.k[gi][gj] += w * area * v;
                }
            if (!m.thermal.empty()) {
                const double dt = m.thermal[3];
                // Free expansion in the material frame, without shear. The left block's delta T of
                // 50 gives 5e-4, 1e-3, 0 and 7.5e-4.
                const double alpha[4] = {m.thermal[0] * dt, m.thermal[1] * dt, 0, m.thermal[2] * dt};
                double sigma[4] = {};
                for (int a = 0; a < strains; ++a)
                    for (int b = 0; b < strains; ++b)
                        for (int q = 0; q < strains; ++q)
                            sigma[a] += tr[b][a] * d[b][q] * alpha[q];
                for (int i = 0; i < 6; ++i) {
                    double v = 0;
                    for (int a = 0; a < strains; ++a)
                        v += bm[a][i] * sigma[a];
                    ref.f[static_cast<std::size_t>(2 * t[static_cast<std::size_t>(i / 2)] + i % 2)] += w * area * v;
                }
            }
            if (!m.body.empty()) {
                const std::vector<float>& b = m.body;
                // The position is in global coordinates, but the resulting components lie along
                // the material axes, so they are turned back before each corner gets a third.
                double fx = b[0] + b[2] * xc + b[4] * yc, fy = b[1] + b[3] * xc + b[5] * yc;
                const double gx = c * fx - s * fy, gy = s * fx + c * fy;  // out of the material frame
                for (int i = 0; i < 3; ++i) {
                    ref.f[static_cast<std::size_t>(2 * t[static_cast<std::size_t>(i)])] += w * area * gx / 3;
                    ref.f[static_cast<std::size_t>(2 * t[static_cast<std::size_t>(i)] + 1)] += w * area * gy / 3;
                }
            }
        }
    }
    return ref;
}

// Solves K u + C^T m = f together with C u = value, one extra row and column per constraint. The
// constraints must be independent, or the bordered matrix is singular.
std::vector<double> SolveReference(Reference ref, const std::vector<Constraint>& constraints)
{
    const std::size_t n = ref.f.size();
    const std::size_t m = constraints.size();
    Matrix a(n + m, std::vector<double>(n + m, 0.0));
    std::vector<double> b(n + m, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            a[i][j] = ref.k[i][j];
        b[i] = ref.f[i];
    }
    // Multipliers scaled to the stiffness, so the pivoting stays sound.
    double scale = 0;
    for (std::size_t i = 0; i < n; ++i)
        scale = std::max(scale, std::abs(ref.k[i][i]));
    for (std::size_t c = 0; c < m; ++c) {
        const Constraint& k = constraints[c];
        const std::size_t x = static_cast<std::size_t>(2 * k.node), y = x + 1;
        // Scaling a constraint row together with its value leaves u unchanged; only the
        // multipliers come out divided by the scale, and they are dropped below.
        a[n + c][x] = a[x][n + c] = k.nx * scale;
        a[n + c][y] = a[y][n + c] = k.ny * scale;
        b[n + c] = k.value * scale;
    }
    std::vector<double> u = SolveDense(a, b);
    u.resize(n);
    return u;
}

// The class and flags select the problem for the solver, while the setting selects it for the
// reference; the two descriptions must agree in each case.
struct AssemblyCase {
    const char* name;
    int modelClass;
    int flags;
    int setting;
};

}  // namespace

TEST(StressAssembly, SubstructuredSolveEqualsGlobalAssembly)
{
    const AssemblyCase cases[] = {
        {"plane stress", ClassPlaneParallel, 0, CStressSolver::PlaneStress},
        {"plane strain", ClassPlaneParallel, FlagPlaneStrain, CStressSolver::PlaneStrain},
        {"axisymmetric", ClassAxisymmetric, 0, CStressSolver::Axisymmetric},
    };
    for (const AssemblyCase& c : cases) {
        const float y0 = 1.0f;
        TestModel model = WithEdgeLabels(TwoSquares(3, y0), {{5, "Left"}});
        // Vertices 0 (0, 1), 2 (2, 1), 3 (2, 2), 4 (1, 2).
        model.vertices[0].label = model.AddLabel("Pin");
        model.vertices[2].label = model.AddLabel("Spring");
        model.vertices[3].label = model.AddLabel("Radial");
        model.vertices[4].label = model.AddLabel("Push");
        Material left{{2e11f, 1e11f, 1.5e11f, 0.25f, 0.3f, 0.2f, 6e10f}, false, {1e-5f, 2e-5f, 1.5e-5f, 50, 0}, {}};
        Material right{{1e11f, 2e11f, 1e11f, 0.3f, 0.25f, 0.2f, 5e10f}, true, {}, {1e6f, -2e6f, 1e7f, 0, 0, 3e6f}};
        TestData data(ProblemStress);
        data.Add(LabelBlock, "Left", {{PlainCode(kTagElastic), left.elastic}, {PlainCode(kTagThermal), left.thermal}});
        data.Add(LabelBlock, "Right", {{PlainCode(kTagElasticPolar), right.elastic}, {PlainCode(kTagBodyForce), right.body}});
        data.Add(LabelEdge, "Left", {{PlainCode(kTagDisplacementX), {0, 0, 0}}});
        data.Add(LabelVertex, "Pin", {{PlainCode(kTagFixedY), {0.001f}}});
        const float k = 1e9f, rest = 2e-4f;
        data.Add(LabelVertex, "Spring", {{PlainCode(kTagSupportX), {k, rest}}});
        data.Add(LabelVertex, "Radial", {{PlainCode(kTagFixedR), {-5e-4f}}});
        const float fx = 1e5f, fy = -2e5f;
        data.Add(LabelVertex, "Push", {{PlainCode(kTagPointForce), {fx, fy}}});

        StressSetup setup;
        // Only displacements are compared, so the strain derivatives are switched off below.
        setup.modelClass = c.modelClass;
        setup.flags = c.flags;
        setup.precision = 2;
        setup.derivatives = false;
        const StressRun run = SolveStressModel(model.Write(), data, setup);
        ASSERT_EQ(run.solved, 0) << c.name << (run.messages.empty() ? "" : run.messages[0]);

        Reference ref = Assemble(model, {{0, left}, {1, right}}, c.setting);
        const bool axisymmetric = c.setting == CStressSolver::Axisymmetric;
        const double perRadian = axisymmetric ? 1 / kTwoPi : 1.0;
        ref.k[4][4] += k * perRadian;  // vertex 2, x
        // The load is formed in single precision on purpose, with the stiffness rounded to float
        // before the multiplication. In the plane cases it is 1e9 * 2e-4 = 2e5.
        ref.f[4] += static_cast<double>(static_cast<float>(k * perRadian) * rest);
        ref.f[8] += fx * perRadian;    // vertex 4
        ref.f[9] += fy * perRadian;
        // Edge 5 joins vertices 0 and 5, so its zero x displacement applies to both ends and, in
        // the loop below, to its inner nodes. Vertex 0 also gets the pin's y value.
        std::vector<Constraint> constraints{{0, 1, 0, 0}, {0, 0, 1, 0.001f}, {5, 1, 0, 0}};
        for (int i = 0; i < static_cast<int>(model.edges[5].inner.size()); ++i)
            constraints.push_back({model.EdgeNode(5, i), 1, 0, 0});
        const double r = std::hypot(2.0, 2.0);
        // Vertex 3 lies at (2, 2), so its radial direction is (0.707, 0.707); the negative value
        // moves it 5e-4 towards the origin and leaves the tangential direction free.
        constraints.push_back({3, 2 / r, 2 / r, -5e-4f});
        const std::vector<double> u = SolveReference(ref, constraints);

        // The comparison below pairs entries by index, so the run must list its nodes in the
        // model's global numbering.
        ASSERT_EQ(run.nodes.size() * 2, u.size()) << c.name;
        double largest = 0;
        for (double v : u)
            largest = std::max(largest, std::abs(v));
        // The stage computes its element terms from float coordinates in
        // single precision (as its records define them), the reference in
        // double: they agree to float rounding, far below any discretisation
        // error and far above the iteration's target.
        double worst = 0;
        for (std::size_t i = 0; i < run.nodes.size(); ++i) {
            worst = std::max(worst, std::abs(run.nodes[i].u.x - u[2 * i]));
            worst = std::max(worst, std::abs(run.nodes[i].u.y - u[2 * i + 1]));
        }
        EXPECT_LT(worst, 1e-6 * largest) << c.name;
    }
}

TEST(StressAssembly, CoarseCouplingsChangeOnlyTheIteration)
{
    // Four blocks in a row (two pairs of squares) with long edges: the
    // preconditioner with and without the coarse vertex level must lead to
    // the same displacements at the high precision target.
    for (const int setting : {CStressSolver::PlaneStress, CStressSolver::PlaneStrain}) {
        TestModel model = WithEdgeLabels(TwoSquares(8, 0), {{5, "Left"}, {2, "Right"}});
        model.vertices[0].label = model.AddLabel("Pin");
        TestData data(ProblemStress);
        data.Add(LabelBlock, "Left", {{PlainCode(kTagElastic), {2e11f, 1e11f, 1.5e11f, 0.25f, 0.3f, 0.2f, 6e10f}}});
        data.Add(LabelBlock, "Right", {{PlainCode(kTagElasticPolar), {1e11f, 2e11f, 1e11f, 0.3f, 0.25f, 0.2f, 5e10f}},
                                       {PlainCode(kTagBodyForce), {1e6f, -2e6f, 1e7f, 0, 0, 3e6f}}});
        data.Add(LabelEdge, "Left", {{PlainCode(kTagDisplacementX), {0, 0, 0}}});
        data.Add(LabelEdge, "Right", {{PlainCode(kTagSurfaceForce), {1e7f, 2e6f}}});
        // With x held along the whole left edge, one y value is enough to stop the remaining rigid
        // motion.
        data.Add(LabelVertex, "Pin", {{PlainCode(kTagFixedY), {0}}});
        StressSetup setup;
        setup.flags = setting == CStressSolver::PlaneStrain ? FlagPlaneStrain : 0;
        setup.precision = 2;
        setup.derivatives = false;
        const StressRun with = SolveStressModel(model.Write(), data, setup);
        // Nothing else changes between the two runs, so any difference in the displacements comes
        // from the preconditioner.
        setup.coarse = false;
        const StressRun without = SolveStressModel(model.Write(), data, setup);
        ASSERT_EQ(with.solved, 0) << (with.messages.empty() ? "" : with.messages[0]);
        ASSERT_EQ(without.solved, 0) << (without.messages.empty() ? "" : without.messages[0]);
        // Guards the comparison: if the coarse level were left out of the first run, both runs
        // would be the same and agree trivially.
        EXPECT_TRUE(with.coarse);
        EXPECT_FALSE(without.coarse);
        ASSERT_EQ(with.nodes.size(), without.nodes.size());
        double largest = 0, worst = 0;
        for (std::size_t i = 0; i < with.nodes.size(); ++i) {
            largest = std::max({largest, std::abs(without.nodes[i].u.x), std::abs(without.nodes[i].u.y)});
            worst = std::max({worst, std::abs(with.nodes[i].u.x - without.nodes[i].u.x),
                              std::abs(with.nodes[i].u.y - without.nodes[i].u.y)});
        }
        // The high target (1e-30 on the squared residual ratio) leaves
        // rounding only.
        EXPECT_LT(worst, 1e-10 * largest) << setting;
        EXPECT_GT(with.iterations, 0);
        EXPECT_GT(without.iterations, 0);
    }
}
