// The stress solver's conditions: the resolution of prescribed displacements
// at vertices (Cartesian and polar, on and off the axes), the restraint check
// (counts, and the rank of the restraint directions), edge pressure, and
// thermal strain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "StressRun.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/Progress.h"
#include "problem/ProblemTypes.h"

using namespace solvertest;

namespace {

constexpr float kE = 2.0e11f;
constexpr float kNu = 0.3f;

std::uint16_t Tag(int tag) { return PlainCode(tag); }

// The stage taken step by step on a model.
struct Steps {
    TempDir dir;
    CStageInput input;
    fw::ScriptedProgress progress;
    std::unique_ptr<CStressSolver> stage;
    std::unique_ptr<fw::ArchiveReader> model;

    Steps(const TestModel& m, const TestData& data, int modelClass = ClassPlaneParallel)
    {
        const std::string path = dir.File("m.mod");
        WriteBytes(path, m.Write());
        input.solve.m_nType = ProblemStress;
        input.solve.m_nClass = modelClass;
        input.solve.m_szModelPath = path;
        input.solve.m_szPathName = dir.File("p.pbm");
        input.solve.m_pData = data.DataSnapshot();
        input.solve.m_pLibrary = data.LibrarySnapshot();
        input.checkModelFile = false;  // a hand-made model: only what the stages read
        stage = std::make_unique<CStressSolver>(input, progress);
        model = std::make_unique<fw::ArchiveReader>(fw::ArchiveReader::FromFile(path));
    }
    // LoadMesh to PrescribedVertexValues.
    void Load()
    {
        stage->LoadMesh(*model);
        stage->ResolveLabels();
        stage->CheckBlockMeshes();
        stage->CheckLabelling();
        stage->FreeMeshLabels();
        stage->PrescribedVertexValues();
    }
};

// A triangle block with corner p and the other two corners one unit away
// along `toward` turned by +-45 degrees; edge 0 runs p -> b, edge 1 b -> c,
// edge 2 c -> p; optionally a dangling edge 3 from p outwards.
TestModel Corner(CPointF p, CPointF inward, bool dangling)
{
    TestModel m;
    const CPointF b{p.x + inward.x + inward.y, p.y + inward.y - inward.x};
    const CPointF c{p.x + inward.x - inward.y, p.y + inward.y + inward.x};
    const int vp = m.AddVertex(p.x, p.y), vb = m.AddVertex(b.x, b.y), vc = m.AddVertex(c.x, c.y);
    m.AddEdge(vp, vb);
    m.AddEdge(vb, vc);
    m.AddEdge(vc, vp);
    if (dangling)
        m.AddEdge(vp, m.AddVertex(p.x - inward.x, p.y - inward.y));
    const int block = m.AddBlock(SideCode(0, 0), m.AddLabel("Body"));
    m.AddBlock(-1);
    m.SetMesh(block, {}, {{0, 1, 2}});
    return m;
}

struct VertexCase {
    const char* name;
    CPointF p;
    CPointF inward;
    std::uint16_t vertexTag1;  // 0: none
    float vertexValue1;
    std::uint16_t edge0Tag;    // on edge p -> b; 0: none
    float edge0Value;
    std::uint16_t edge2Tag;    // on edge c -> p
    float edge2Value;
    bool dangling;             // a dangling edge with an x displacement
    std::uint16_t conditions;
    double ux, uy;
};

}  // namespace

TEST(StressConditions, PrescribedVertexValuesMergeFramesAndOwnValues)
{
    const VertexCase cases[] = {
        // A polar radial 0.1 and a Cartesian y 0.2 meet on the x axis: both
        // fixed in the Cartesian frame.
        {"(-2, 0) radial and y", {-2, 0}, {1, 0}, 0, 0, kTagDisplacementR, 0.1f, kTagDisplacementY, 0.2f, false,
         kStressBothFixed, -0.1, 0.2},
        // On the y axis the radial direction is y: the mean of 0.2 and -0.1.
        {"(0, -2) radial and y", {0, -2}, {0, 1}, 0, 0, kTagDisplacementR, 0.1f, kTagDisplacementY, 0.2f, false,
         kStressSecondFixed, 0, 0.05},
        // The polar edge alone: radial only, in the polar frame.
        {"(-2, 0) radial only", {-2, 0}, {1, 0}, 0, 0, kTagDisplacementR, 0.1f, 0, 0, false,
         kStressFirstFixed | kStressPolar, -0.1, 0},
        // Two formulas for x: their mean.
        {"mean of two x", {-2, 0.5f}, {1, 0}, 0, 0, kTagDisplacementX, 0.1f, kTagDisplacementX, 0.3f, false,
         kStressFirstFixed, 0.2, 0},
        // The vertex's own x wins over an edge's.
        {"own x", {-2, 0.5f}, {1, 0}, kTagFixedX, 0.7f, kTagDisplacementX, 0.1f, 0, 0, false, kStressFirstFixed, 0.7, 0},
        // Only an inactive edge marked it: off the axes held at (0, 0) ...
        {"inactive edge, off the axes", {-2, 0.5f}, {1, 0}, 0, 0, 0, 0, 0, 0, true, kStressBothFixed, 0, 0},
        // ... on an axis left free.
        {"inactive edge, on an axis", {-2, 0}, {1, 0}, 0, 0, 0, 0, 0, 0, true, 0, 0, 0},
    };
    for (const VertexCase& c : cases) {
        TestModel m = Corner(c.p, c.inward, c.dangling);
        TestData data(ProblemStress);
        data.Add(LabelBlock, "Body", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
        auto edgeLabel = [&](int edge, std::uint16_t tag, float value, const char* name) {
            if (!tag)
                return;
            m.edges[static_cast<std::size_t>(edge)].label = m.AddLabel(name);
            data.Add(LabelEdge, name, {{Tag(tag), {value, 0, 0}}});
        };
        edgeLabel(0, c.edge0Tag, c.edge0Value, "E0");
        edgeLabel(2, c.edge2Tag, c.edge2Value, "E2");
        if (c.dangling)
            edgeLabel(3, kTagDisplacementX, 0.5f, "Dangling");
        if (c.vertexTag1) {
            m.vertices[0].label = m.AddLabel("P");
            data.Add(LabelVertex, "P", {{Tag(c.vertexTag1), {c.vertexValue1}}});
        }
        Steps steps(m, data);
        steps.Load();
        const CStressVertex& v = steps.stage->Vertices()[0];
        EXPECT_EQ(v.conditions, c.conditions) << c.name;
        EXPECT_NEAR(v.w.x, c.ux, 1e-6) << c.name;
        EXPECT_NEAR(v.w.y, c.uy, 1e-6) << c.name;
    }
}

namespace {

struct RestraintCase {
    const char* name;
    int modelClass;
    float y0;
    std::vector<std::pair<int, std::uint16_t>> fixes;  // vertex, tag (value 0)
    bool passes;
};

// The model scaled by `scale` and moved by (x0, y0): every vertex, edge
// node and interior node.
TestModel Placed(TestModel m, float scale, float x0, float y0)
{
    auto place = [&](float& x, float& y) {
        x = x0 + scale * x;
        y = y0 + scale * y;
    };
    for (TestModel::Vertex& v : m.vertices)
        place(v.x, v.y);
    for (TestModel::Edge& e : m.edges)
        for (CPointF& p : e.inner)
            place(p.x, p.y);
    for (TestModel::Block& b : m.blocks)
        for (CPointF& p : b.interior)
            place(p.x, p.y);
    return m;
}

// Solves TwoSquares (or the model given) with the vertices of `fixes` held
// at 0; the solver's answer and what it showed.
StressRun SolveRestrained(TestModel m, const std::vector<std::pair<int, std::uint16_t>>& fixes, int modelClass)
{
    TestData data(ProblemStress);
    data.Add(LabelBlock, "Left", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
    data.Add(LabelBlock, "Right", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
    std::map<int, std::vector<TestData::Item>> items;
    for (const auto& [vertex, tag] : fixes)
        items[vertex].push_back({Tag(tag), {0}});
    for (const auto& [vertex, list] : items) {
        std::string name = "V";
        name += std::to_string(vertex);
        m.vertices[static_cast<std::size_t>(vertex)].label = m.AddLabel(name);
        data.Add(LabelVertex, name, list);
    }
    StressSetup setup;
    setup.modelClass = modelClass;
    setup.derivatives = false;
    return SolveStressModel(m.Write(), data, setup);
}

void ExpectRestraintAnswer(const StressRun& run, bool passes, const std::string& name)
{
    if (passes) {
        EXPECT_EQ(run.solved, 0) << name << (run.messages.empty() ? "" : ": " + run.messages[0]);
    } else {
        EXPECT_EQ(run.solved, -1) << name;
        ASSERT_EQ(run.messages.size(), 1u) << name;
        EXPECT_EQ(run.messages[0], "Not enough boundary conditions") << name;
    }
}

}  // namespace

TEST(StressConditions, RestraintCheckNeedsCountsAndAHeldBody)
{
    // TwoSquares: vertices 0 (0, y0), 1 (1, y0), 2 (2, y0), 3 (2, y0 + 1).
    const RestraintCase cases[] = {
        {"one vertex", ClassPlaneParallel, 0, {{0, kTagFixedX}, {0, kTagFixedY}}, false},
        {"two vertices", ClassPlaneParallel, 0, {{0, kTagFixedX}, {0, kTagFixedY}, {2, kTagFixedX}, {2, kTagFixedY}}, true},
        {"pin and roller", ClassPlaneParallel, 0, {{0, kTagFixedX}, {0, kTagFixedY}, {2, kTagFixedY}}, true},
        // x held at (1, 0) and (2, 0), y at (0, 0): the body can still turn.
        {"turning body", ClassPlaneParallel, 0, {{1, kTagFixedX}, {2, kTagFixedX}, {0, kTagFixedY}}, false},
        {"parallel rollers", ClassPlaneParallel, 0, {{0, kTagFixedY}, {1, kTagFixedY}, {2, kTagFixedY}}, false},
        // A radial restraint counts for both components.
        {"pin and radial", ClassPlaneParallel, 1, {{0, kTagFixedX}, {0, kTagFixedY}, {3, kTagFixedR}}, true},
        {"axisymmetric, radial only", ClassAxisymmetric, 1, {{0, kTagFixedY}}, false},
        {"axisymmetric, axial only", ClassAxisymmetric, 1, {{0, kTagFixedX}}, true},
    };
    for (const RestraintCase& c : cases)
        ExpectRestraintAnswer(SolveRestrained(TwoSquares(2, c.y0), c.fixes, c.modelClass), c.passes, c.name);
}

TEST(StressConditions, RestraintCheckDoesNotDependOnWhereThePartLies)
{
    // A part of 5 cm by 2.5 cm and one of 5 mm by 2.5 mm, at the origin and
    // far from it: held or turning, the answer is the same everywhere.
    struct Held {
        const char* name;
        std::vector<std::pair<int, std::uint16_t>> fixes;
        bool passes;
    };
    const Held held[] = {
        {"two vertices", {{0, kTagFixedX}, {0, kTagFixedY}, {2, kTagFixedX}, {2, kTagFixedY}}, true},
        {"pin and roller", {{0, kTagFixedX}, {0, kTagFixedY}, {2, kTagFixedY}}, true},
        {"pin and upright roller", {{0, kTagFixedX}, {0, kTagFixedY}, {3, kTagFixedX}}, true},
        {"turning body", {{1, kTagFixedX}, {2, kTagFixedX}, {0, kTagFixedY}}, false},
        {"parallel rollers", {{0, kTagFixedY}, {1, kTagFixedY}, {2, kTagFixedY}}, false},
    };
    const float scales[] = {0.025f, 0.0025f};
    const CPointF places[] = {{0, 0}, {1, 1}, {10, 10}};
    for (const float scale : scales)
        for (const CPointF at : places)
            for (const Held& h : held) {
                const std::string name = std::string(h.name) + ", size " + std::to_string(scale) + " at (" +
                                         std::to_string(at.x) + ", " + std::to_string(at.y) + ")";
                ExpectRestraintAnswer(SolveRestrained(Placed(TwoSquares(2), scale, at.x, at.y), h.fixes, ClassPlaneParallel),
                                      h.passes, name);
            }
}

TEST(StressConditions, PressurePushesIntoTheBodyOnEitherSide)
{
    // A 2 by 1 triangle on the x axis, above or below it; the bottom edge
    // (length 2) carries the pressure 5 and runs either way.  Each end gets
    // a L / 2 = 5 towards the body.
    struct PressureCase {
        bool above;
        bool reversed;
    };
    for (const PressureCase c : {PressureCase{true, false}, PressureCase{true, true}, PressureCase{false, false},
                                 PressureCase{false, true}}) {
        TestModel m;
        const float h = c.above ? 1.0f : -1.0f;
        const int a = m.AddVertex(0, 0), b = m.AddVertex(2, 0), top = m.AddVertex(0, h);
        const int bottom = c.reversed ? m.AddEdge(b, a) : m.AddEdge(a, b);
        // The block's contour counter-clockwise: a, b, top (above), or a, top, b (below).
        int start;
        if (c.above) {
            m.AddEdge(b, top);
            m.AddEdge(top, a);
            start = SideCode(bottom, c.reversed ? 1 : 0);
        } else {
            m.AddEdge(a, top);
            m.AddEdge(top, b);
            start = SideCode(bottom, c.reversed ? 0 : 1);
        }
        m.edges[static_cast<std::size_t>(bottom)].label = m.AddLabel("P");
        const int block = m.AddBlock(start, m.AddLabel("Body"));
        m.AddBlock(-1);
        m.SetMesh(block, {}, {{0, 1, 2}});
        TestData data(ProblemStress);
        data.Add(LabelBlock, "Body", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
        data.Add(LabelEdge, "P", {{Tag(kTagPressure), {5, 0, 0}}});
        Steps steps(m, data);
        steps.Load();
        steps.stage->ReadEdgeNodes(*steps.model);
        steps.stage->FinishEdge(steps.stage->Edges()[static_cast<std::size_t>(bottom)]);
        for (int v : {a, b}) {
            const CStressVertex& vertex = steps.stage->Vertices()[static_cast<std::size_t>(v)];
            EXPECT_NEAR(vertex.b.x, 0, 1e-6) << c.above << c.reversed;
            EXPECT_NEAR(vertex.b.y, c.above ? 5 : -5, 1e-6) << c.above << c.reversed;
        }
    }
}

TEST(StressConditions, ThermalStrainOfAFreeAndOfAClampedBar)
{
    // Plane stress, alpha 1e-5, delta T 100.
    const double alpha = 1e-5, dt = 100, strain = alpha * dt;
    for (const bool clamped : {false, true}) {
        TestModel m = TwoSquares(3, 0);
        TestData data(ProblemStress);
        const std::vector<float> thermal{static_cast<float>(alpha), static_cast<float>(alpha),
                                         static_cast<float>(alpha), static_cast<float>(dt), 0};
        data.Add(LabelBlock, "Left", {{Tag(kTagElastic), Isotropic(kE, kNu)}, {Tag(kTagThermal), thermal}});
        data.Add(LabelBlock, "Right", {{Tag(kTagElastic), Isotropic(kE, kNu)}, {Tag(kTagThermal), thermal}});
        m.vertices[0].label = m.AddLabel("Pin");
        data.Add(LabelVertex, "Pin", {{Tag(kTagFixedX), {0}}, {Tag(kTagFixedY), {0}}});
        if (clamped) {
            m = WithEdgeLabels(m, {{5, "Wall"}, {2, "Wall"}});
            data.Add(LabelEdge, "Wall", {{Tag(kTagDisplacementX), {0, 0, 0}}});
        } else {
            m.vertices[2].label = m.AddLabel("Roller");
            data.Add(LabelVertex, "Roller", {{Tag(kTagFixedY), {0}}});
        }
        const StressRun run = SolveStressModel(m.Write(), data, StressSetup{});
        ASSERT_EQ(run.solved, 0) << (run.messages.empty() ? "" : run.messages[0]);
        ASSERT_EQ(run.derived, 0);
        const double exx = clamped ? 0 : strain;
        const double eyy = clamped ? (1 + kNu) * strain : strain;
        const double d11 = kE / (1 - kNu * kNu), d12 = kNu * d11;
        for (const StressNode& n : run.nodes) {
            EXPECT_NEAR(n.u.x, exx * n.at.x, 1e-5 * strain) << clamped;
            EXPECT_NEAR(n.u.y, eyy * n.at.y, 1e-5 * strain) << clamped;
            for (const auto& s : n.strains) {
                EXPECT_NEAR(s[0], exx, 1e-4 * strain) << clamped;
                EXPECT_NEAR(s[1], eyy, 1e-4 * strain) << clamped;
                EXPECT_NEAR(s[2], 0, 1e-4 * strain) << clamped;
                // The stress of the strain less the thermal strain.
                const double sxx = d11 * (s[0] - strain) + d12 * (s[1] - strain);
                EXPECT_NEAR(sxx, clamped ? -kE * strain : 0, 1e-3 * kE * strain) << clamped;
            }
        }
    }
}

TEST(StressConditions, MaterialWithoutStiffnessIsASingularSystem)
{
    TestModel m = TwoSquares(2, 0);
    TestData data(ProblemStress);
    data.Add(LabelBlock, "Left", {{Tag(kTagElastic), {0, 0, 0, 0, 0, 0, 0}}});
    data.Add(LabelBlock, "Right", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
    m.vertices[0].label = m.AddLabel("Pin");
    m.vertices[2].label = m.AddLabel("Roller");
    data.Add(LabelVertex, "Pin", {{Tag(kTagFixedX), {0}}, {Tag(kTagFixedY), {0}}});
    data.Add(LabelVertex, "Roller", {{Tag(kTagFixedY), {0}}});
    const StressRun run = SolveStressModel(m.Write(), data, StressSetup{});
    EXPECT_EQ(run.solved, -1);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].rfind("The system of equations is singular.", 0), 0u) << run.messages[0];
}

TEST(StressDerivatives, MaterialInterfacesKeepAStrainPerSide)
{
    // Two squares side by side pulled in y: the strain is uniform in each
    // block, eyy = s0 / E on both sides, exx = -nu eyy with each block's nu.
    // Different materials: the interface nodes and the vertices on it carry
    // one record per side; equal materials under two labels: two equal records.
    const float s0 = 1e8f;
    for (const bool differ : {true, false}) {
        const float nuLeft = 0.1f, nuRight = differ ? 0.4f : 0.1f;
        TestModel m = WithEdgeLabels(TwoSquares(3, 0), {{0, "Floor"}, {1, "Floor"}, {3, "Top"}, {4, "Top"}});
        m.vertices[0].label = m.AddLabel("Pin");
        TestData data(ProblemStress);
        data.Add(LabelBlock, "Left", {{Tag(kTagElastic), Isotropic(kE, nuLeft)}});
        data.Add(LabelBlock, "Right", {{Tag(kTagElastic), Isotropic(kE, nuRight)}});
        data.Add(LabelEdge, "Floor", {{Tag(kTagDisplacementY), {0, 0, 0}}});
        data.Add(LabelEdge, "Top", {{Tag(kTagSurfaceForce), {0, s0}}});
        data.Add(LabelVertex, "Pin", {{Tag(kTagFixedX), {0}}});
        const StressRun run = SolveStressModel(m.Write(), data, StressSetup{});
        ASSERT_EQ(run.solved, 0) << (run.messages.empty() ? "" : run.messages[0]);
        ASSERT_EQ(run.derived, 0);
        const double eyy = s0 / kE;
        const double tolerance = 1e-4 * eyy;
        int interfaceNodes = 0;
        for (const StressNode& n : run.nodes) {
            const bool onInterface = std::abs(n.at.x - 1.0f) < 1e-6f;
            if (onInterface) {
                ++interfaceNodes;
                // Inner nodes of the interface edge and the vertices at its
                // ends on the outer boundary: one record per block.
                ASSERT_EQ(n.strains.size(), 2u) << n.at.x << ", " << n.at.y;
                std::vector<double> exx{n.strains[0][0], n.strains[1][0]};
                std::sort(exx.begin(), exx.end());
                EXPECT_NEAR(exx[0], -std::max(nuLeft, nuRight) * eyy, tolerance);
                EXPECT_NEAR(exx[1], -std::min(nuLeft, nuRight) * eyy, tolerance);
            } else {
                ASSERT_EQ(n.strains.size(), 1u) << n.at.x << ", " << n.at.y;
                EXPECT_NEAR(n.strains[0][0], -(n.at.x < 1.0f ? nuLeft : nuRight) * eyy, tolerance);
            }
            for (const auto& s : n.strains) {
                EXPECT_NEAR(s[1], eyy, tolerance);
                EXPECT_NEAR(s[2], 0, tolerance);
            }
        }
        EXPECT_EQ(interfaceNodes, 4);  // two vertices and two inner nodes
    }
}

TEST(StressConditions, UnresolvedLabelNamesAreShownEscaped)
{
    // A damaged or foreign model file may name a label with control bytes;
    // the message shows them as \xNN, as the scalar stages do.
    TestModel m = TwoSquares(2, 0);
    m.vertices[0].label = m.AddLabel("P\x1b[2J\x07in");
    TestData data(ProblemStress);
    data.Add(LabelBlock, "Left", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
    data.Add(LabelBlock, "Right", {{Tag(kTagElastic), Isotropic(kE, kNu)}});
    StressSetup setup;
    setup.derivatives = false;
    const StressRun run = SolveStressModel(m.Write(), data, setup);
    EXPECT_EQ(run.solved, -1);
    EXPECT_EQ(run.messages, std::vector<std::string>{"Unresolved vertex label:\nP\\x1b[2J\\x07in"});
}
