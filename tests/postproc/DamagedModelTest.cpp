// Damaged model files refused by the results document: a file cut inside
// each kind of record, references out of range, rings that do not close,
// mesh data that does not fit the block; each gives one message and no
// document, never a crash.  Also the merge of inactive neighbours.
#include <gtest/gtest.h>

#include <functional>

#include "PostprocWorld.h"
#include "data/PropertyTags.h"
#include "platform/core/Errors.h"
#include "shell/ProblemFiles.h"
#include "solvers/TestModel.h"
#include "support/LittleEndian.h"

using namespace postproctest;
using solvertest::TestModel;

namespace {

constexpr int kN = 3;

std::vector<std::uint8_t> Body(int nodes)
{
    // Electrostatics, one material: a value and one field pair per node.
    fw::ArchiveWriter w;
    for (int i = 0; i < nodes; ++i) {
        w.F32(static_cast<float>(i));
        w.F32(1.0f);
        w.F32(0.0f);
    }
    return w.Take();
}

}  // namespace

class DamagedModel : public PostprocWorld {
protected:
    void SetUp() override
    {
        model = solvertest::TwoSquares(kN);
        model.blocks[1].label = model.blocks[0].label;
        WriteData("p.des", ProblemElectrostatics, {{LabelBlock, "Left", {{PlainCode(kTagMaterial), {1.0f, 1.0f}}}}});
        WriteProblem("p.pbm", ProblemElectrostatics, "p.mod", "p.des");
        // 6 vertices, 7 edges with 2 inner nodes, 2 x 4 interior nodes.
        fwtest::WriteFileBytes(ResultsPathOf(Path("p.pbm")), ResultsFile(Body(6 + 14 + 8)));
    }

    // Opens the results of a model file changed by `damage`; answers the messages.
    std::vector<std::string> OpenWith(const std::function<void(std::vector<std::uint8_t>&)>& damage)
    {
        std::vector<std::uint8_t> bytes = model.Write();
        damage(bytes);
        fwtest::WriteFileBytes(Path("p.mod"), bytes);
        CProblemDoc* problem = OpenProblem("p.pbm");
        EXPECT_NE(problem, nullptr);
        if (!problem)
            return {};
        ShowDoc* doc = OpenScalarResults(*problem);
        const bool opened = doc != nullptr;
        if (doc)
            doc->OnCloseDocument();
        problem->OnCloseDocument();
        std::vector<std::string> texts = TakeMessages();
        if (opened)
            texts.insert(texts.begin(), "(opened)");
        return texts;
    }

    std::size_t MeshEdgesOfBlock0() const { return model.MeshDataStart() + 8 * 14; }

    TestModel model;
};

TEST_F(DamagedModel, TheUndamagedModelOpens)
{
    EXPECT_EQ(OpenWith([](std::vector<std::uint8_t>&) {}), std::vector<std::string>{"(opened)"});
}

TEST_F(DamagedModel, EachDamageGivesOneMessageAndNoDocument)
{
    const std::string damaged = fw::ArchiveError(fw::ArchiveError::BadIndex, Path("p.mod")).Message();
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        bool badIndex;  // the damaged-file message exactly (else any one message)
    };
    const std::size_t meshEdges = MeshEdgesOfBlock0();
    const std::size_t edgesOfBlock0 = fwtest::U16At(model.Write(), model.BlockRecord(0) + 4);
    const std::size_t firstInnerNode = meshEdges + 4 * edgesOfBlock0;
    const Case cases[] = {
        {"cut in the edge records", [&](auto& b) { b.resize(model.EdgeRecord(3) + 5); }, false},
        {"cut in the vertex records", [&](auto& b) { b.resize(model.VertexRecord(2) + 7); }, false},
        {"cut in the block records", [&](auto& b) { b.resize(model.BlockRecord(1) + 3); }, false},
        {"cut in the mesh data", [&](auto& b) { b.resize(firstInnerNode + 4); }, false},
        {"side reference out of range", [&](auto& b) { fwtest::PutU16(b, model.EdgeRecord(0) + 18, 0x7000); }, false},
        {"label ordinal out of range", [&](auto& b) { fwtest::PutU16(b, model.BlockRecord(0) + 12, 40); }, false},
        {"a vertex ring that does not close",
         [&](auto& b) { fwtest::PutU16(b, model.EdgeRecord(0) + 18, static_cast<std::uint16_t>(solvertest::SideCode(1, 0))); }, true},
        {"a boundary node count the boundary does not hold",
         [&](auto& b) { fwtest::PutU16(b, model.BlockRecord(0) + 6, static_cast<std::uint16_t>(3 * kN + 1)); }, true},
        {"a mesh-side reference out of range", [&](auto& b) { fwtest::PutU16(b, meshEdges, 0x7FF0); }, true},
        {"an interior node without a mesh side", [&](auto& b) { fwtest::PutU16(b, firstInnerNode + 8, 0xFFFF); }, true},
        {"a mesh ring that does not close",
         [&](auto& b) {
             // The half after the first boundary mesh edge's first half: itself.
             fwtest::PutU16(b, meshEdges, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> texts = OpenWith(c.damage);
        ASSERT_EQ(texts.size(), 1u) << testing::PrintToString(texts);
        EXPECT_NE(texts[0], "(opened)");
        EXPECT_FALSE(texts[0].empty());
        if (c.badIndex) {
            EXPECT_EQ(texts[0], damaged);
        }
    }
}

TEST_F(DamagedModel, AModelWithoutLabelledBlocksOpensWithEverythingInactiveAndMergesTheRegions)
{
    model.blocks[0].label = model.blocks[1].label = -1;
    fwtest::WriteFileBytes(ResultsPathOf(Path("p.pbm")), ResultsFile({}));
    fwtest::WriteFileBytes(Path("p.mod"), model.Write());
    CProblemDoc* problem = OpenProblem("p.pbm");
    ASSERT_NE(problem, nullptr);
    ShowDoc* doc = OpenScalarResults(*problem);
    ASSERT_NE(doc, nullptr) << testing::PrintToString(TakeMessages());
    for (int i = 0; i < doc->BlockCount(); ++i)
        EXPECT_EQ(doc->BlockAt(i)->flags & CResultBlock::Active, 0);
    for (int i = 0; i < doc->EdgeCount(); ++i)
        EXPECT_EQ(doc->EdgeAt(i)->flags & CResultEdge::Active, 0);
    for (const CResultVertex& v : doc->Vertices())
        EXPECT_EQ(v.flags & CResultVertex::Active, 0);
    EXPECT_TRUE(doc->GetExtent().IsEmpty());
    EXPECT_EQ(doc->Minima()[0], FLT_MAX);
    EXPECT_EQ(doc->Tolerance(), 0.0);  // not one from the empty extent's FLT_MAX corners

    // The middle edge is gone from the rings; the left square took the right one.
    const CResultEdge& seam = *doc->EdgeAt(6);
    for (int v : {1, 4}) {
        const CResultVertex& vx = doc->Vertices()[static_cast<std::size_t>(v)];
        const CResultSide* s = vx.side;
        int sides = 0;
        do {
            EXPECT_NE(s->edge, &seam);
            ++sides;
            s = s->next;
        } while (s != vx.side && sides < 10);
        EXPECT_EQ(sides, 2);
    }
    CResultBlock* left = doc->BlockAt(0);
    EXPECT_EQ(doc->BlockAt(1)->start, nullptr);
    ASSERT_NE(left->start, nullptr);
    const CResultSide* s = left->start;
    int sides = 0;
    do {
        EXPECT_EQ(s->block, left);
        ++sides;
        s = Twin(s)->next;
    } while (s != left->start && sides < 20);
    EXPECT_EQ(sides, 6);
}
