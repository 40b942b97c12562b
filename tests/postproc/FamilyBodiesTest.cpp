// The readers of the stress and time-harmonic bodies, on results files that
// the tests write from the bodies' layouts (values that name their node), on
// two meshed squares side by side: which nodes are present, how many sector
// records a vertex has, interfaces with two records per node, the conductor
// entries and sources of the harmonic family, and the temperatures of a
// linked heat-transfer problem with its records skipped.  A body that is a
// byte short or long, or heat results of another model, is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "PostprocWorld.h"
#include "data/PropertyTags.h"
#include "platform/core/StringTable.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "shell/ProblemFiles.h"
#include "solvers/TestModel.h"
#include "support/TempDir.h"

using namespace postproctest;
using solvertest::TestModel;

namespace {

constexpr int kN = 3;  // cells per square side: 2 inner nodes per edge, 4 interior nodes per block

// One case of the sector rules on the two squares (vertices 0..5
// counter-clockwise from (0, 0), vertex 1 = (1, 0) and 4 = (1, 1) at the ends
// of the middle edge 6; block 0 left, 1 right, 2 outside).
struct SectorCase {
    const char* name;
    bool sameLabel;        // both squares carry the left square's label
    bool labelledSeam;     // the middle edge has a label
    bool rightInactive;    // the right square has no label
    std::set<int> activeVertices;
    std::map<int, int> records;  // vertex -> records (others 1)
    bool seamInterface;
    bool splitSeam = false;  // the middle line is two edges meeting at vertex 6, (1, 0.5)
};

const SectorCase kSectorCases[] = {
    {"two materials", false, false, false, {0, 1, 2, 3, 4, 5}, {{1, 2}, {4, 2}}, true},
    {"one material", true, false, false, {0, 1, 2, 3, 4, 5}, {}, false},
    {"one material, labelled seam", true, true, false, {0, 1, 2, 3, 4, 5}, {{1, 2}, {4, 2}}, true},
    {"right square inactive", false, false, true, {0, 1, 4, 5}, {}, false},
    {"two materials, the seam split by a vertex", false, false, false, {0, 1, 2, 3, 4, 5, 6}, {{1, 2}, {4, 2}, {6, 2}}, true, true},
    {"one material, the seam split by a vertex", true, false, false, {0, 1, 2, 3, 4, 5, 6}, {}, false, true},
};

// The two squares with the middle line split at (1, 0.5): edges 6 (1, 0) ->
// (1, 0.5) and 7 (1, 0.5) -> (1, 1); meshed 2 by 2.
TestModel SplitSeamSquares()
{
    TestModel m;
    const int v0 = m.AddVertex(0, 0), v1 = m.AddVertex(1, 0), v2 = m.AddVertex(2, 0);
    const int v3 = m.AddVertex(2, 1), v4 = m.AddVertex(1, 1), v5 = m.AddVertex(0, 1), v6 = m.AddVertex(1, 0.5f);
    m.AddEdge(v0, v1, 1);
    m.AddEdge(v1, v2, 1);
    m.AddEdge(v2, v3, 1);
    m.AddEdge(v3, v4, 1);
    m.AddEdge(v4, v5, 1);
    m.AddEdge(v5, v0, 1);
    m.AddEdge(v1, v6);
    m.AddEdge(v6, v4);
    const int left = m.AddBlock(solvertest::SideCode(0, 0), m.AddLabel("Left"));
    const int right = m.AddBlock(solvertest::SideCode(1, 0), m.AddLabel("Right"));
    m.AddBlock(-1);
    solvertest::MeshGrid(m, left, 0, 0, 1, 1, 2, 2);
    solvertest::MeshGrid(m, right, 1, 0, 2, 1, 2, 2);
    return m;
}

TestModel Squares(const SectorCase& c, int modelClass)
{
    TestModel m = c.splitSeam ? SplitSeamSquares() : solvertest::TwoSquares(kN);
    m.modelClass = modelClass;
    if (c.sameLabel)
        m.blocks[1].label = m.blocks[0].label;
    if (c.rightInactive)
        m.blocks[1].label = -1;
    if (c.labelledSeam)
        m.edges[6].label = m.AddLabel("Seam");
    return m;
}

bool EdgeActive(const TestModel& m, const SectorCase& c, int e)
{
    (void)m;
    return !(c.rightInactive && (e == 1 || e == 2 || e == 3));
}

// Node values that name the node: node floats 0.001 (id + 1) and -0.002 (id + 1),
// record r of a node (id) 100 id + 10 r + component.
struct Writer {
    int nodeFloats, sectorFloats;
    fw::ArchiveWriter out;
    int id = 0;
    void Node()
    {
        ++id;
        out.F32(0.001f * static_cast<float>(id));
        if (nodeFloats > 1)
            out.F32(-0.002f * static_cast<float>(id));
    }
    void Record(int r)
    {
        for (int c = 0; c < sectorFloats; ++c)
            out.F32(static_cast<float>(100 * id + 10 * r + c));
    }
};

std::vector<std::uint8_t> Body(const TestModel& m, const SectorCase& c, int nodeFloats, int sectorFloats,
                               const std::vector<std::array<float, 2>>& conductors = {})
{
    Writer w{nodeFloats, sectorFloats, {}};
    for (const auto& s : conductors) {
        w.out.F32(s[0]);
        w.out.F32(s[1]);
    }
    for (int v = 0; v < static_cast<int>(m.vertices.size()); ++v) {
        if (!c.activeVertices.count(v))
            continue;
        w.Node();
        const int records = c.records.count(v) ? c.records.at(v) : 1;
        for (int r = 0; r < records; ++r)
            w.Record(r);
    }
    for (int e = 0; e < static_cast<int>(m.edges.size()); ++e) {
        if (!EdgeActive(m, c, e))
            continue;
        for (std::size_t k = 0; k < m.edges[static_cast<std::size_t>(e)].inner.size(); ++k) {
            w.Node();
            w.Record(0);
            if (e == 6 && c.seamInterface)
                w.Record(1);
        }
    }
    for (int b = 0; b < 2; ++b) {
        if (b == 1 && c.rightInactive)
            continue;
        for (std::size_t k = 0; k < m.blocks[static_cast<std::size_t>(b)].interior.size(); ++k) {
            w.Node();
            w.Record(0);
        }
    }
    return w.out.Take();
}

// The data items that make a block carry results in each family.
Item MaterialItem(int type)
{
    if (type == ProblemStress)
        return {PlainCode(kTagElastic), {2e11f, 2e11f, 2e11f, 0.3f, 0.3f, 0.3f, 7.7e10f}};
    return {PlainCode(kTagMaterial), {1e6f, 1e6f}};
}

}  // namespace

class FamilyBodies : public PostprocWorld {
protected:
    // Writes model, data and problem "p" of `type` for the case, and a results
    // file with `body`; opens the problem.
    CProblemDoc* Setup(const SectorCase& c, int type, const std::vector<std::uint8_t>& body,
                       const std::vector<Label>& extra = {}, int modelClass = 0)
    {
        const TestModel m = Squares(c, modelClass);
        fwtest::WriteFileBytes(Path("p.mod"), m.Write());
        std::vector<Label> labels = {{LabelBlock, "Left", {MaterialItem(type)}},
                                     {LabelBlock, "Right", {MaterialItem(type)}}};
        labels.insert(labels.end(), extra.begin(), extra.end());
        WriteData("p.dat", type, labels);
        WriteProblem("p.pbm", type, "p.mod", "p.dat", modelClass);
        fwtest::WriteFileBytes(ResultsPathOf(Path("p.pbm")), ResultsFile(body));
        return OpenProblem("p.pbm");
    }
};

TEST_F(FamilyBodies, SectorRecordsAndInterfacesOfTheStressAndHarmonicBodies)
{
    for (int type : {ProblemStress, ProblemHarmonic}) {
        const CResultsFamily& family = *ResultsFamilyOfType(type);
        for (const SectorCase& c : kSectorCases) {
            SCOPED_TRACE(std::string(family.GetName()) + ": " + c.name);
            const TestModel m = Squares(c, 0);
            CProblemDoc* problem = Setup(c, type, Body(m, c, family.FileNodeFloats(), family.FileSectorFloats()));
            ASSERT_NE(problem, nullptr);
            ShowDoc* doc = ViewResults(*problem);
            ASSERT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
            EXPECT_EQ(&doc->Family(), &family);
            const int sf = family.SectorFloats();

            // Vertices: present as the case says, with their records.
            int id = 0;
            for (int v = 0; v < doc->VertexCount(); ++v) {
                const CResultVertex& vx = doc->Vertices()[static_cast<std::size_t>(v)];
                ASSERT_EQ((vx.flags & CResultVertex::Active) != 0, c.activeVertices.count(v) == 1) << v;
                if (!(vx.flags & CResultVertex::Active))
                    continue;
                ++id;
                EXPECT_FLOAT_EQ(vx.f[0], 0.001f * static_cast<float>(id));
                EXPECT_FLOAT_EQ(vx.f[1], -0.002f * static_cast<float>(id));
                std::set<float> seen;
                const CResultSide* s = vx.side;
                do {
                    seen.insert(s->sector[0]);
                    for (int k = 0; k < sf; ++k)
                        EXPECT_EQ(std::fmod(s->sector[k], 10.0f), static_cast<float>(k));
                    EXPECT_EQ(std::floor(s->sector[0] / 100.0f), static_cast<float>(id));
                    s = s->next;
                } while (s != vx.side);
                const int records = c.records.count(v) ? c.records.at(v) : 1;
                EXPECT_EQ(static_cast<int>(seen.size()), records) << v;
                // Across the seam, the two squares see different records.
                if (c.seamInterface && (v == 1 || v == 4 || v == 6)) {
                    std::map<const CResultBlock*, float> byBlock;
                    s = vx.side;
                    do {
                        byBlock[s->block] = s->sector[0];
                        s = s->next;
                    } while (s != vx.side);
                    EXPECT_NE(byBlock[doc->BlockAt(0)], byBlock[doc->BlockAt(1)]);
                }
            }
            // Edge nodes: the seam's carry two records on an interface, else one copied.
            const CResultEdge& seam = *doc->EdgeAt(6);
            ASSERT_TRUE(seam.HasNodes());
            for (int k = 0; k < seam.nodeCount; ++k) {
                const CResultEdgeNode& n = seam.Node(k);
                if (c.seamInterface)
                    EXPECT_EQ(n.second[0], n.f[family.NodeFloats()] + 10.0f);
                else
                    EXPECT_EQ(n.second[0], n.f[family.NodeFloats()]);
            }
            EXPECT_EQ((seam.flags & CResultEdge::Interface) != 0, c.seamInterface);
            EXPECT_EQ(doc->BlockAt(1)->inner.size(), c.rightInactive ? 0u : m.blocks[1].interior.size());
            doc->OnCloseDocument();
            problem->OnCloseDocument();
            EXPECT_TRUE(TakeMessages().empty());
        }
    }
}

TEST_F(FamilyBodies, StressDisplacementsAreLengthsInTheDisplayUnit)
{
    const SectorCase& c = kSectorCases[0];
    const TestModel m = Squares(c, 0);
    CProblemDoc* problem = Setup(c, ProblemStress, Body(m, c, 2, 3));
    ASSERT_NE(problem, nullptr);
    ShowDoc* doc = ViewResults(*problem);
    ASSERT_NE(doc, nullptr);
    const float ux = doc->Vertices()[0].f[0], x = doc->Vertices()[1].x;
    doc->OnLengthUnits(ID_VIEW_UNIT_FIRST + UnitMillimetres);
    EXPECT_FLOAT_EQ(doc->Vertices()[0].f[0], ux * 1000.0f);
    EXPECT_FLOAT_EQ(doc->Vertices()[1].x, x * 1000.0f);
    // The first interior node follows the 6 vertices and the 7 edges' 2 inner nodes each.
    EXPECT_FLOAT_EQ(doc->BlockAt(0)->inner[0].f[1], -0.002f * 21 * 1000.0f);
}

TEST_F(FamilyBodies, HarmonicConductorEntriesAndSources)
{
    struct SourceCase {
        int modelClass;
        bool conducting;
        float re, im;
    };
    const SourceCase cases[] = {
        {0, true, 0.0f, 10.0f},
        {1, true, 0.0f, static_cast<float>(10.0 / (2 * 3.14159265358979323846))},
        {0, false, 0.0f, 2.0f},
    };
    for (const SourceCase& sc : cases) {
        SCOPED_TRACE(std::to_string(sc.modelClass) + (sc.conducting ? " conducting" : " not conducting"));
        const SectorCase& c = kSectorCases[0];
        const TestModel m = Squares(c, sc.modelClass);
        // Left: a conductor with a given total current (its source comes from
        // the file); Right: current density 2 at 90 degrees.
        fwtest::WriteFileBytes(Path("p.mod"), m.Write());
        std::vector<Item> right = {MaterialItem(ProblemHarmonic), {PlainCode(kTagSource), {2.0f, 90.0f}}};
        if (sc.conducting)
            right.push_back({PlainCode(kTagConductivity), {5.0f}});
        WriteData("p.dat", ProblemHarmonic,
                  {{LabelBlock, "Left", {MaterialItem(ProblemHarmonic), {PlainCode(kTagTotalCurrent), {100.0f, 0.0f}}}},
                   {LabelBlock, "Right", right}});
        WriteProblem("p.pbm", ProblemHarmonic, "p.mod", "p.dat", sc.modelClass);
        fwtest::WriteFileBytes(ResultsPathOf(Path("p.pbm")), ResultsFile(Body(m, c, 2, 4, {{3.5f, -1.25f}})));
        CProblemDoc* problem = OpenProblem("p.pbm");
        ASSERT_NE(problem, nullptr);
        ShowDoc* doc = ViewResults(*problem);
        ASSERT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
        const CBlockProps& left = *doc->BlockAt(0)->props;
        const CBlockProps& rightProps = *doc->BlockAt(1)->props;
        EXPECT_EQ(left.sourceRe, 3.5f);
        EXPECT_EQ(left.sourceIm, -1.25f);
        EXPECT_NEAR(rightProps.sourceRe, sc.re, 1e-6);
        EXPECT_NEAR(rightProps.sourceIm, sc.im, 1e-6);
        EXPECT_NE(doc->BlockAt(1)->flags & CResultBlock::HasSource, 0);
        EXPECT_EQ((doc->BlockAt(1)->flags & CResultBlock::Conducting) != 0, sc.conducting);
        // The body after the conductor entries: the first vertex's A.
        EXPECT_FLOAT_EQ(doc->Vertices()[0].f[0], 0.001f);
        doc->OnCloseDocument();
        problem->OnCloseDocument();
    }
}

TEST_F(FamilyBodies, ABodyThatDoesNotEndWithTheFileIsRefused)
{
    const SectorCase& c = kSectorCases[0];
    for (int type : {ProblemStress, ProblemHarmonic}) {
        const CResultsFamily& family = *ResultsFamilyOfType(type);
        const std::vector<std::uint8_t> body =
            Body(Squares(c, 0), c, family.FileNodeFloats(), family.FileSectorFloats());
        for (int change : {-1, +1, -4, +12}) {
            SCOPED_TRACE(std::string(family.GetName()) + " " + std::to_string(change));
            std::vector<std::uint8_t> damaged = body;
            damaged.resize(static_cast<std::size_t>(static_cast<int>(body.size()) + change), 0);
            CProblemDoc* problem = Setup(c, type, damaged);
            ASSERT_NE(problem, nullptr);
            EXPECT_EQ(ViewResults(*problem), nullptr);
            EXPECT_EQ(TakeMessages(), std::vector<std::string>{fw::LoadString(IDS_RESULTS_INVALID)});
            problem->OnCloseDocument();
        }
    }
}

// --- the temperature link of stress problems ----------------------------------

class TemperatureLink : public FamilyBodies {
protected:
    // The heat-transfer body of the squares: temperature 300 + node, then the
    // gradient records (8 bytes each) the heat problem's sectors hold.
    static std::vector<std::uint8_t> HeatBody(bool rightConducts, int extraBytes = 0)
    {
        fw::ArchiveWriter w;
        int id = 0;
        auto node = [&](int records) {
            w.F32(300.0f + static_cast<float>(++id));
            for (int r = 0; r < records; ++r) {
                w.F32(-1.0f);
                w.F32(-2.0f);
            }
        };
        const std::vector<int> vertices = rightConducts ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{0, 1, 4, 5};
        for (int v : vertices)
            node(rightConducts && (v == 1 || v == 4) ? 2 : 1);
        for (int e = 0; e < 7; ++e) {
            if (!rightConducts && (e == 1 || e == 2 || e == 3))
                continue;
            for (int k = 0; k < kN - 1; ++k)
                node(rightConducts && e == 6 ? 2 : 1);
        }
        for (int b = 0; b < (rightConducts ? 2 : 1); ++b)
            for (int k = 0; k < 4; ++k)
                node(1);
        w.Zeros(static_cast<std::size_t>(extraBytes));
        return w.Take();
    }

    // The stress problem "p" (two materials) linked to the heat problem "h".
    CProblemDoc* SetupLinked(bool rightConducts, bool rightInHeatData, int extraHeatBytes = 0)
    {
        const SectorCase& c = kSectorCases[0];
        const TestModel m = Squares(c, 0);
        std::vector<Label> heat = {{LabelBlock, "Left", {{PlainCode(kTagMaterial), {1.0f, 1.0f}}}}};
        if (rightInHeatData)
            heat.push_back({LabelBlock, "Right", rightConducts ? std::vector<Item>{{PlainCode(kTagMaterial), {2.0f, 2.0f}}}
                                                               : std::vector<Item>{{PlainCode(kTagSource), {5.0f}}}});
        fwtest::WriteFileBytes(Path("p.mod"), m.Write());
        WriteData("h.dat", ProblemHeatTransfer, heat);
        WriteProblem("h.pbm", ProblemHeatTransfer, "p.mod", "h.dat");
        fwtest::WriteFileBytes(ResultsPathOf(Path("h.pbm")), ResultsFile(HeatBody(rightConducts, extraHeatBytes)));
        CProblemLink link;
        link.m_nCode = LinkTemperature;
        link.m_szPath = "h.pbm";
        link.m_nLinkedType = ProblemHeatTransfer;
        link.m_fValue = 0.0f;
        WriteData("p.dat", ProblemStress, {{LabelBlock, "Left", {MaterialItem(ProblemStress)}},
                                            {LabelBlock, "Right", {MaterialItem(ProblemStress)}}});
        WriteProblem("p.pbm", ProblemStress, "p.mod", "p.dat", 0, {link});
        fwtest::WriteFileBytes(ResultsPathOf(Path("p.pbm")), ResultsFile(Body(m, c, 2, 3)));
        return OpenProblem("p.pbm");
    }
};

TEST_F(TemperatureLink, TemperaturesOfTheLinkedHeatProblemWithItsRecordsSkipped)
{
    for (bool rightConducts : {true, false}) {
        SCOPED_TRACE(rightConducts ? "both squares conduct heat" : "only the left square conducts heat");
        CProblemDoc* problem = SetupLinked(rightConducts, true);
        ASSERT_NE(problem, nullptr);
        ShowDoc* doc = OpenStressResults(*problem);
        ASSERT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
        EXPECT_EQ(doc->HasTemperatureLink(), 1);
        // Vertex temperatures in heat body order; none where no thermal edge ends.
        const std::vector<int> thermal = rightConducts ? std::vector<int>{0, 1, 2, 3, 4, 5} : std::vector<int>{0, 1, 4, 5};
        int id = 0;
        for (int v = 0; v < 6; ++v) {
            const bool isThermal = std::find(thermal.begin(), thermal.end(), v) != thermal.end();
            EXPECT_EQ(doc->Vertices()[static_cast<std::size_t>(v)].f[2], isThermal ? 300.0f + static_cast<float>(++id) : 0.0f) << v;
        }
        // The seam's nodes, and the right square's interior, read after the records skipped.
        const CResultEdge& seam = *doc->EdgeAt(6);
        const int seamFirst = static_cast<int>(thermal.size()) + (rightConducts ? 6 : 3) * (kN - 1) + 1;
        EXPECT_EQ(seam.Node(0).f[2], 300.0f + static_cast<float>(seamFirst));
        EXPECT_EQ(doc->BlockAt(0)->inner[3].f[2], 300.0f + static_cast<float>(seamFirst + (kN - 1) + 3));
        EXPECT_EQ(doc->BlockAt(1)->inner[0].f[2], rightConducts ? 300.0f + static_cast<float>(seamFirst + (kN - 1) + 4) : 0.0f);
        EXPECT_EQ(doc->EdgeAt(2)->Node(0).f[2], rightConducts ? 300.0f + static_cast<float>(thermal.size() + 2 * (kN - 1) + 1) : 0.0f);
        doc->OnCloseDocument();
        problem->OnCloseDocument();
    }
}

TEST_F(TemperatureLink, HeatResultsOfAnotherModelOrAMissingLabelAreRefused)
{
    {
        CProblemDoc* problem = SetupLinked(true, true, 12);
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(OpenStressResults(*problem), nullptr);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{fw::LoadString(IDS_RESULTS_INVALID)});
        problem->OnCloseDocument();
    }
    {
        CProblemDoc* problem = SetupLinked(true, false);
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(OpenStressResults(*problem), nullptr);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{fw::LoadString(IDS_UNRESOLVED_BLOCK_LABEL) + "Right"});
        problem->OnCloseDocument();
    }
}
