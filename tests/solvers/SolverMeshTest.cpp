// The solver's mesh model: reading the model file, resolving labels, the
// checks that refuse a problem with the program's messages, and damaged
// model files, which must end the stage with the file's error message and
// leave no results file - never a crash, an overrun or a hang.
#include <gtest/gtest.h>

#include <random>

#include "StageHarness.h"
#include "support/TestUi.h"
#include "data/LabelKind.h"
#include "data/PropertyTags.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsSolvers.h"

using namespace solvertest;

namespace {

struct StageOutcome {
    int result = 0;
    std::vector<std::string> messages;
    bool resultsLeft = false;
};

// Runs the whole stage on the model file `bytes`.
StageOutcome RunStage(const std::vector<std::uint8_t>& bytes, const TestData& data, int type, int modelClass = 0)
{
    TempDir dir;
    CStageInput input;
    input.solve.m_nType = type;
    input.solve.m_nClass = modelClass;
    input.solve.m_szModelPath = dir.File("m.mod");
    input.solve.m_szPathName = dir.File("p.pbm");
    input.solve.m_pData = data.DataSnapshot();
    input.solve.m_pLibrary = data.LibrarySnapshot();
    input.checkModelFile = false;  // hand-made test models: the stage's own checks
    WriteBytes(input.solve.m_szModelPath, bytes);
    fw::TestUi().Clear();
    fw::ScriptedProgress progress;
    StageOutcome out;
    {
        CScalarSolver stage(input, progress);
        out.result = stage.Run();
    }
    out.messages = fw::TestUi().Texts();
    out.resultsLeft = FileExists(dir.File("p.res"));
    return out;
}

// Electrostatics on TwoSquares: both blocks of permittivity 1, the left
// edge at 0 V and the right one at 1 V.
std::unique_ptr<TestData> SquaresData()
{
    auto data = std::make_unique<TestData>(0);
    data->Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
    data->Add(LabelBlock, "Right", {{kTagMaterial, {1, 1}}});
    data->Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
    data->Add(LabelEdge, "Supply", {{kTagEdgeValue, {1, 0, 0}}});
    return data;
}

TestModel LabelledSquares(int n = 2)
{
    TestModel m = TwoSquares(n);
    m.edges[5].label = m.AddLabel("Ground");
    m.edges[2].label = m.AddLabel("Supply");
    return m;
}

}  // namespace

TEST(SolverMesh, LoadsTheMapOfTheModelFile)
{
    TestModel m = LabelledSquares(2);
    StageHarness h(m, *SquaresData(), 0);
    h.Load();
    CScalarSolver& s = h.Stage();
    ASSERT_EQ(s.Vertices().size(), 6u);
    ASSERT_EQ(s.Edges().size(), 7u);
    ASSERT_EQ(s.Blocks().size(), 3u);
    // Every side knows where it ends and which block it bounds.
    for (std::size_t e = 0; e < m.edges.size(); ++e) {
        EXPECT_EQ(s.Edges()[e].StartVertex(), &s.Vertices()[static_cast<std::size_t>(m.edges[e].v0)]) << e;
        EXPECT_EQ(s.Edges()[e].EndVertex(), &s.Vertices()[static_cast<std::size_t>(m.edges[e].v1)]) << e;
    }
    EXPECT_EQ(s.Edges()[6].side[0].block, &s.Blocks()[0]);  // the middle edge, upwards: left block on its left
    EXPECT_EQ(s.Edges()[6].side[1].block, &s.Blocks()[1]);
    EXPECT_EQ(s.Edges()[0].side[1].block, nullptr);  // outside: the outer block has no contour
    // Boundary nodes: four sides of one inner node each.
    EXPECT_EQ(s.Blocks()[0].boundaryCount, 8);
    EXPECT_EQ(s.Blocks()[1].interiorCount, 1);
    // Active sets: both blocks, every edge, every vertex; the walls fix their vertices.
    EXPECT_TRUE(s.Blocks()[0].flags & CSolverBlock::Active);
    EXPECT_FALSE(s.Blocks()[2].flags & CSolverBlock::Active);
    for (const CSolverEdge& e : s.Edges())
        EXPECT_TRUE(e.flags & CSolverEdge::Active);
    EXPECT_EQ(s.Vertices()[0].fixed, 1);
    EXPECT_EQ(s.Vertices()[1].fixed, 0);
    EXPECT_EQ(s.Vertices()[2].w, 1.0);
}

TEST(SolverMesh, LabelsResolveInTheDataFirstThenTheLibrary)
{
    TestModel m = LabelledSquares(2);
    TestData data(0);
    data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, "Left", {{kTagMaterial, {9, 9}}}, true);   // hidden by the data's
    data.Add(LabelBlock, "Right", {{kTagMaterial, {3, 4}}}, true);  // only in the library
    data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}}, true);
    data.Add(LabelEdge, "Supply", {{kTagEdgeValue, {1, 0, 0}}});
    StageHarness h(m, data, 0);
    h.Load();
    EXPECT_EQ(h.Stage().Blocks()[0].property->k1, 1.0f);
    EXPECT_EQ(h.Stage().Blocks()[1].property->k1, 3.0f);
    EXPECT_EQ(h.Stage().Blocks()[1].property->k2, 4.0f);
    EXPECT_TRUE(h.Stage().Edges()[5].flags & CSolverEdge::Prescribed);
}

TEST(SolverMesh, BlockWithoutMaterialIsLeftOut)
{
    // The right block's label has a source but no material: the block is
    // inactive, and the right wall, between it and nothing, loses its value.
    TestModel m = LabelledSquares(2);
    TestData data(0);
    data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, "Right", {{kTagSource, {5}}});
    data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
    data.Add(LabelEdge, "Supply", {{kTagEdgeValue, {1, 0, 0}}});
    StageHarness h(m, data, 0);
    h.Load();
    CScalarSolver& s = h.Stage();
    EXPECT_FALSE(s.Blocks()[1].flags & CSolverBlock::Active);
    EXPECT_TRUE(s.Edges()[6].flags & CSolverEdge::Active);  // the middle edge, through the left block
    EXPECT_FALSE(s.Edges()[2].flags & CSolverEdge::Active);
    EXPECT_FALSE(s.Edges()[2].flags & CSolverEdge::Prescribed);
    EXPECT_EQ(s.Edges()[2].property, nullptr);
    EXPECT_FALSE(s.Vertices()[2].vflags & CSolverVertex::Active);
    EXPECT_EQ(s.Vertices()[2].fixed, 0);
}

TEST(SolverMesh, AxisOfAnAxisymmetricMagneticProblemIsFixedAtZero)
{
    // The bottom of TwoSquares lies on the axis (y = 0): its edges become
    // prescribed at 0 without any label, which anchors the problem.
    TestModel m = TwoSquares(2);
    TestData data(1);
    data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, "Right", {{kTagMaterial, {1, 1}}});
    StageHarness h(m, data, 1, 1);
    h.Load();  // CheckBoundaryConditions passes
    CScalarSolver& s = h.Stage();
    EXPECT_TRUE(s.Edges()[0].flags & CSolverEdge::Prescribed);
    EXPECT_TRUE(s.Edges()[1].flags & CSolverEdge::Prescribed);
    EXPECT_FALSE(s.Edges()[3].flags & CSolverEdge::Prescribed);
    for (int v : {0, 1, 2}) {
        EXPECT_EQ(s.Vertices()[static_cast<std::size_t>(v)].fixed, 1);
        EXPECT_EQ(s.Vertices()[static_cast<std::size_t>(v)].w, 0.0);
    }
}

TEST(SolverMesh, AxisymmetricMagneticPrescribedValueIsRTimesA)
{
    // U0 + y (a x + b y / 2) on an edge labelled with U0 = 1, a = 2, b = 4.
    TestModel m = TwoSquares(2, 1);
    m.edges[5].label = m.AddLabel("Flux");
    TestData data(1);
    data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
    data.Add(LabelBlock, "Right", {{kTagMaterial, {1, 1}}});
    data.Add(LabelEdge, "Flux", {{kTagEdgeValue, {1, 2, 4}}});
    StageHarness h(m, data, 1, 1);
    h.Build();
    // Vertex 5 at (0, 2): 1 + 2 (0 + 4) = 9; the inner node at (0, 1.5): 1 + 1.5 (3) = 5.5.
    EXPECT_DOUBLE_EQ(h.Stage().Vertices()[5].w, 9.0);
    EXPECT_DOUBLE_EQ(h.Stage().Edges()[5].nodes[0].w, 5.5);
}

namespace {

struct CheckCase {
    const char* name;
    int type;
    int modelClass;
    std::function<void(TestModel&)> changeModel;
    std::function<void(TestData&)> changeData;
    std::string expected;
};

}  // namespace

TEST(SolverMesh, ChecksRefuseWithTheirMessages)
{
    const std::vector<CheckCase> cases = {
        {"unresolved block label", 0, 0, nullptr,
         [](TestData& d) { d.data.GetLabelList(LabelBlock).DeleteLabel("Right"); },
         "Unresolved block label:\nRight"},
        {"unresolved edge label", 0, 0, nullptr,
         [](TestData& d) { d.data.GetLabelList(LabelEdge).DeleteLabel("Supply"); },
         "Unresolved edge label:\nSupply"},
        {"unresolved vertex label", 0, 0, [](TestModel& m) { m.vertices[3].label = m.AddLabel("Pin"); }, nullptr,
         "Unresolved vertex label:\nPin"},
        {"unresolved label with control bytes, shown escaped", 0, 0,
         [](TestModel& m) { m.vertices[3].label = m.AddLabel("P\x1b[2J\x07in"); }, nullptr,
         "Unresolved vertex label:\nP\\x1b[2J\\x07in"},
        {"negative radius", 0, 1, [](TestModel& m) { m.vertices[0].y = -0.5f; }, nullptr,
         "R-coordinate cannot have negative value"},
        {"block without mesh", 0, 0,
         [](TestModel& m) {
             m.blocks[1].meshed = false;
             m.blocks[1].interior.clear();
             m.blocks[1].triangles.clear();
         },
         nullptr, "The block labelled 'Right' has no mesh"},
        {"no block with material", 0, 0, nullptr,
         [](TestData& d) {
             for (const char* name : {"Left", "Right"}) {
                 d.data.GetLabelList(LabelBlock).DeleteLabel(name);
                 d.Add(LabelBlock, name, {{kTagSource, {1}}});
             }
         },
         "None labelled block"},
        {"nothing anchors", 0, 0, [](TestModel& m) { m.edges[5].label = m.edges[2].label = -1; }, nullptr,
         "Not enough boundary conditions"},
        {"a value on an inactive edge anchors nothing", 0, 0,
         [](TestModel& m) {
             m.edges[5].label = -1;
             m.blocks[1].label = -1;  // the right wall now borders nothing active
         },
         nullptr, "Not enough boundary conditions"},
        {"convection without coefficient", 2, 0,
         [](TestModel& m) { m.edges[5].label = m.edges[2].label = m.AddLabel("Air"); },
         [](TestData& d) { d.Add(LabelEdge, "Air", {{kTagConvection, {300, 0}}}); },
         "Not enough boundary conditions"},
    };
    for (const CheckCase& c : cases) {
        TestModel m = LabelledSquares(2);
        if (c.changeModel)
            c.changeModel(m);
        TestData data(c.type);
        data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
        data.Add(LabelBlock, "Right", {{kTagMaterial, {1, 1}}});
        data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
        data.Add(LabelEdge, "Supply", {{kTagEdgeValue, {1, 0, 0}}});
        if (c.changeData)
            c.changeData(data);
        const StageOutcome out = RunStage(m.Write(), data, c.type, c.modelClass);
        EXPECT_EQ(out.result, -1) << c.name;
        EXPECT_EQ(out.messages, std::vector<std::string>{c.expected}) << c.name;
        EXPECT_FALSE(out.resultsLeft) << c.name;
    }
}

TEST(SolverMesh, FixedVertexInAnEqualPotentialGroupIsRefusedByProblemType)
{
    // The middle edge is equal-potential; the bottom-left edge is prescribed,
    // so the vertex (1, 0) they share is both fixed and in the group.
    const std::vector<std::pair<int, int>> typeAndText = {
        {0, IDS_CONTACT_ES}, {1, IDS_CONTACT_MS}, {2, IDS_CONTACT_HT}, {5, IDS_CONTACT_ES}};
    for (auto [type, text] : typeAndText) {
        TestModel m = LabelledSquares(2);
        m.edges[0].label = m.AddLabel("Wall");
        m.edges[6].label = m.AddLabel("Float");
        TestData data(type);
        data.Add(LabelBlock, "Left", {{kTagMaterial, {1, 1}}});
        data.Add(LabelBlock, "Right", {{kTagMaterial, {1, 1}}});
        data.Add(LabelEdge, "Ground", {{kTagEdgeValue, {0, 0, 0}}});
        data.Add(LabelEdge, "Supply", {{kTagEdgeValue, {1, 0, 0}}});
        data.Add(LabelEdge, "Wall", {{kTagEdgeValue, {0, 0, 0}}});
        data.Add(LabelEdge, "Float", {{kTagEdgeEqual, {}}});
        const StageOutcome out = RunStage(m.Write(), data, type);
        EXPECT_EQ(out.messages, std::vector<std::string>{fw::LoadString(text)}) << type;
    }
}

TEST(SolverMesh, DamagedModelFilesEndTheStageWithTheFileMessage)
{
    const TestModel m = LabelledSquares(2);
    const std::vector<std::uint8_t> good = m.Write();
    auto patch16 = [](std::vector<std::uint8_t> bytes, std::size_t at, int value) {
        bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        return bytes;
    };
    const std::size_t meshData = m.MeshDataStart();
    std::size_t edgeNodes = 0;
    for (const auto& e : m.edges)
        edgeNodes += e.inner.size();
    const std::size_t firstMesh = meshData + 8 * edgeNodes;  // the left block's first mesh edge
    const std::size_t leftInterior = firstMesh + 4 * 16;      // its interior node (16 mesh edges)
    struct Damage {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Damage> damages = {
        {"edge next side beyond the edges", patch16(good, m.EdgeRecord(0) + 18, 14)},
        {"edge next side negative", patch16(good, m.EdgeRecord(3) + 20, -3)},
        {"edge next side none", patch16(good, m.EdgeRecord(3) + 20, -1)},
        {"edge label beyond the labels", patch16(good, m.EdgeRecord(1) + 16, 9)},
        {"negative inner node count", patch16(good, m.EdgeRecord(1) + 14, -2)},
        {"vertex side of another vertex", patch16(good, m.VertexRecord(1) + 10, 0)},
        {"vertex side beyond the edges", patch16(good, m.VertexRecord(2) + 10, 200)},
        {"vertex label beyond the labels", patch16(good, m.VertexRecord(2) + 16, 4)},
        {"block start beyond the edges", patch16(good, m.BlockRecord(0) + 10, 99)},
        {"block boundary count wrong", patch16(good, m.BlockRecord(1) + 6, 7)},
        {"fewer mesh edges than boundary nodes", patch16(good, m.BlockRecord(1) + 4, 5)},
        {"block label beyond the labels", patch16(good, m.BlockRecord(1) + 12, 77)},
        {"mesh half beyond the block", patch16(good, firstMesh, 40)},
        {"mesh half none", patch16(good, firstMesh + 2, 0xFFFF)},
        {"mesh ring not closing", patch16(good, firstMesh, 0)},
        {"interior node half beyond the block", patch16(good, leftInterior + 8, 33)},
        {"interior nodes beyond the file", patch16(good, m.BlockRecord(0) + 2, 0xFFFF)},
        {"edge nodes beyond the file", patch16(good, m.EdgeRecord(0) + 14, 30000)},
    };
    for (const Damage& d : damages) {
        const StageOutcome out = RunStage(d.bytes, *SquaresData(), 0);
        EXPECT_EQ(out.result, -1) << d.name;
        ASSERT_EQ(out.messages.size(), 1u) << d.name;
        EXPECT_NE(out.messages[0].find("m.mod"), std::string::npos) << d.name << ": " << out.messages[0];
        EXPECT_FALSE(out.resultsLeft) << d.name;
    }
    // Wrong kind of file and newer version: the damaged-file report.
    std::vector<std::uint8_t> foreign = good;
    foreign[1] = 'X';
    std::vector<std::uint8_t> newer = good;
    newer[3] = '4';
    for (const auto& bytes : {foreign, newer}) {
        const StageOutcome out = RunStage(bytes, *SquaresData(), 0);
        ASSERT_EQ(out.messages.size(), 1u);
        EXPECT_NE(out.messages[0].find("m.mod"), std::string::npos);
    }
}

TEST(SolverMesh, EveryTruncationOfTheModelFileIsRefused)
{
    const std::vector<std::uint8_t> good = LabelledSquares(2).Write();
    for (std::size_t size = 0; size < good.size(); size += 3) {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        const StageOutcome out = RunStage(cut, *SquaresData(), 0);
        EXPECT_EQ(out.result, -1) << size;
        ASSERT_EQ(out.messages.size(), 1u) << size;
        EXPECT_NE(out.messages[0].find("m.mod"), std::string::npos) << size << ": " << out.messages[0];
    }
}

TEST(SolverMesh, RandomDamageNeverCrashes)
{
    // Bytes of the records and mesh data changed at random: the stage must
    // end with some message and leave no file, unless the change left a
    // model that can be solved (a moved node), which then solves.
    const TestModel m = LabelledSquares(3);
    const std::vector<std::uint8_t> good = m.Write();
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> at(TestModel::kHeaderStart, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<std::uint8_t> bytes = good;
        const int changes = 1 + trial % 4;
        for (int k = 0; k < changes; ++k)
            bytes[at(rng)] = static_cast<std::uint8_t>(byte(rng));
        const StageOutcome out = RunStage(bytes, *SquaresData(), 0);
        EXPECT_TRUE(out.result == 0 || out.result == -1) << trial;
        EXPECT_EQ(out.resultsLeft, out.result == 0) << trial;
    }
}
