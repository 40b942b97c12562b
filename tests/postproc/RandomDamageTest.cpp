// The readers on randomly damaged model and results bytes (the entry the
// fuzz targets use): each opening either succeeds or ends with one of the
// program's errors, never a crash, a hang or a read outside the data (the
// tests run under the address sanitizer).  What opens keeps its invariants:
// every mesh half knows its end node and every vertex ring closes.
#include <gtest/gtest.h>

#include <random>

#include "data/LabelKind.h"
#include "data/LabelList.h"
#include "data/PropertyTags.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "postproc/core/ShowDoc.h"
#include "problem/ProblemTypes.h"
#include "solvers/TestModel.h"

namespace {

// A body whose values are not checked here: enough floats for every node of
// the two squares with the records of the richest layout.
std::vector<std::uint8_t> Body(std::size_t floats)
{
    fw::ArchiveWriter w;
    w.Bytes("ER", 2);
    w.Bytes(" 310", 4);
    w.Zeros(38);
    for (std::size_t i = 0; i < floats; ++i)
        w.F32(static_cast<float>(i % 97));
    return w.Take();
}

void CheckInvariants(ShowDoc& doc)
{
    for (int i = 0; i < doc.BlockCount(); ++i)
        for (const CResultMeshEdge& e : doc.BlockAt(i)->meshEdges) {
            ASSERT_NE(e.half[0].end, nullptr);
            ASSERT_NE(e.half[1].end, nullptr);
        }
    for (const CResultVertex& v : doc.Vertices()) {
        if (!v.side)
            continue;
        const CResultSide* s = v.side;
        int steps = 0;
        do {
            s = s->next;
            ASSERT_LE(++steps, 2 * doc.EdgeCount());
        } while (s != v.side);
    }
}

}  // namespace

TEST(RandomDamage, DamagedModelAndResultsBytesOpenOrFailCleanly)
{
    CLabelList labels(LabelBlock);
    const float elastic[7] = {2e11f, 2e11f, 2e11f, 0.3f, 0.3f, 0.3f, 7.7e10f};
    const float material[2] = {1.0f, 1.0f};
    for (const char* name : {"Left", "Right"}) {
        CLabelItem* item = labels.AddLabel(name);
        item->AppendPropertyItem(material, PlainCode(kTagMaterial), sizeof(material));
        item->AppendPropertyItem(elastic, PlainCode(kTagElastic), sizeof(elastic));
    }
    auto lookup = [&](std::string_view name, bool) { return static_cast<const CLabelItem*>(labels.FindLabel(name)); };

    solvertest::TestModel squares = solvertest::TwoSquares(3);
    const std::vector<std::uint8_t> model = squares.Write();
    std::mt19937 random(20261214);
    int opened = 0, refused = 0;
    for (int round = 0; round < 600; ++round) {
        const int type = std::array<int, 3>{ProblemElectrostatics, ProblemStress, ProblemHarmonic}[round % 3];
        std::vector<std::uint8_t> m = model;
        // Exact bodies for the layout of each family (from the two-materials case).
        std::vector<std::uint8_t> r = Body(type == ProblemElectrostatics ? 28 * 3 + 8 : type == ProblemStress ? 28 * 5 + 12 : 28 * 6 + 16);
        std::vector<std::uint8_t>& target = (random() % 3 == 0) ? r : m;
        switch (random() % 4) {
        case 0:  // cut
            target.resize(random() % (target.size() + 1));
            break;
        case 1:  // one byte changed
            target[random() % target.size()] = static_cast<std::uint8_t>(random());
            break;
        case 2:  // a 16-bit field anywhere set to a small or a large value
        {
            const std::size_t at = random() % (target.size() - 1);
            const std::uint16_t v = (random() % 2) ? static_cast<std::uint16_t>(random() % 64) : 0xFFFF;
            target[at] = static_cast<std::uint8_t>(v);
            target[at + 1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        default:  // several bytes changed
            for (int k = 0; k < 8; ++k)
                target[random() % target.size()] = static_cast<std::uint8_t>(random());
            break;
        }
        ShowDoc doc(*ResultsFamilyOfType(type));
        try {
            std::optional<std::vector<std::uint8_t>> heat;
            if (type == ProblemStress && round % 2 == 0)
                heat = Body(28 * 3 + 8);
            doc.OpenFromBytes(type, round % 2, m, r, lookup, heat);
            ++opened;
            CheckInvariants(doc);
        } catch (const fw::Exception&) {
            ++refused;
        }
    }
    // Both roads were taken.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

// A stress problem whose blocks carry no elasticity (nothing has results) but
// conduct heat in the linked heat-transfer problem, with a labelled edge
// between them: the heat-transfer body still holds two records per node of
// that edge and at its ends.  The edge's label counts as the model file
// gives it, although the stress document drops the labels of inactive edges.
TEST(RandomDamage, HeatRecordsOfInactiveLabelledEdgesAreSkippedByTheModelsLabels)
{
    CLabelList stressLabels(LabelBlock), heatLabels(LabelBlock);
    const float material[2] = {1.0f, 1.0f};
    for (const char* name : {"Left", "Right"}) {
        stressLabels.AddLabel(name);
        heatLabels.AddLabel(name)->AppendPropertyItem(material, PlainCode(kTagMaterial), sizeof(material));
    }
    auto lookup = [&](std::string_view name, bool heat) {
        return static_cast<const CLabelItem*>((heat ? heatLabels : stressLabels).FindLabel(name));
    };
    solvertest::TestModel squares = solvertest::TwoSquares(3);
    squares.blocks[1].label = squares.blocks[0].label;  // one material: only the label makes the seam an interface
    squares.edges[6].label = squares.AddLabel("Seam");
    // Heat body: 28 nodes with a temperature and a record, one more record at
    // the seam's two ends and at its two inner nodes.
    fw::ArchiveWriter heat;
    heat.Bytes("ER", 2);
    heat.Bytes(" 310", 4);
    heat.Zeros(38);
    for (int i = 0; i < 28 * 3 + 4 * 2; ++i)
        heat.F32(300.0f);
    ShowDoc doc(StressResultsFamily());
    std::vector<std::uint8_t> results = Body(0);
    EXPECT_NO_THROW(doc.OpenFromBytes(ProblemStress, 0, squares.Write(), results, lookup, heat.Take()));
    EXPECT_EQ(doc.HasTemperatureLink(), 1);
    EXPECT_EQ(doc.EdgeAt(6)->label, -1);  // dropped: the edge has no results
    EXPECT_EQ(doc.Vertices()[1].f[2], 300.0f);
}

// A block whose boundary runs up one side of a slit and down the other: the
// slit's nodes appear twice in the block's boundary, every mesh half finds
// its end, and a uniform field has a zero gradient everywhere.
TEST(RandomDamage, ABoundaryThroughBothSidesOfASlitOpens)
{
    CLabelList labels(LabelBlock);
    const float material[2] = {1.0f, 1.0f};
    labels.AddLabel("Body")->AppendPropertyItem(material, PlainCode(kTagMaterial), sizeof(material));
    auto lookup = [&](std::string_view name, bool) { return static_cast<const CLabelItem*>(labels.FindLabel(name)); };
    // 6 vertices, the slit's inner node, 3 interior nodes; one record each
    // (one material; the slit is no interface).  u = -x, E = (1, 0).
    fw::ArchiveWriter body;
    body.Bytes("ER", 2);
    body.Bytes(" 310", 4);
    body.Zeros(38);
    for (int i = 0; i < 10; ++i) {
        body.F32(0.0f);
        body.F32(1.0f);
        body.F32(0.0f);
    }
    ShowDoc doc(ScalarResultsFamily());
    ASSERT_NO_THROW(doc.OpenFromBytes(ProblemElectrostatics, 0, solvertest::SlitSquare().Write(), body.Take(), lookup));
    CheckInvariants(doc);
    const CResultBlock& block = *doc.BlockAt(0);
    EXPECT_EQ(block.boundaryCount, 9);
    ASSERT_EQ(block.inner.size(), 3u);
    for (const CResultNode& n : block.inner) {
        EXPECT_EQ(n.f[3], 0.0f);
        EXPECT_EQ(n.f[4], 0.0f);
        EXPECT_EQ(n.f[5], 0.0f);
    }
    for (const CResultVertex& v : doc.Vertices())
        EXPECT_EQ(v.side->sector[2], 0.0f);
    EXPECT_EQ(doc.GetExtent(), CRect2f(0.0f, 0.0f, 2.0f, 2.0f));
}
