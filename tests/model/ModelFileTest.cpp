// The model file: round trips, golden bytes, labels, stamps, units, extents,
// and models the file cannot hold.  Damaged files: ModelFileDamageTest.cpp.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MeshFixture.h"
#include "ModelFileTestSupport.h"
#include "ModelTestSupport.h"
#include "model/BoundaryRing.h"
#include "model/ModelDump.h"
#include "model/ModelFile.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Application.h"
#include "platform/core/Archive.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/StringTable.h"
#include "problem/ProblemTypes.h"
#include "shell/ProblemDoc.h"
#include "shell/TemplateSlots.h"
#include "support/LittleEndian.h"
#include "support/TestUi.h"

namespace {

using modelfiletest::LabelName;
using modelfiletest::LoadBytes;
using modelfiletest::RichModel;
using modelfiletest::SaveBytes;
using modeltest::ModelTest;

using fwtest::F32At;
using fwtest::U32At;

// The labels of every vertex, edge and block by name, in storage order.
std::vector<std::string> LabelNames(const CModelDoc& doc)
{
    // Names are compared instead of label indices, because saving may renumber labels. The
    // prefixes keep a vertex label from passing for an edge label of the same name. Two lists can
    // be compared directly only when both documents store their items in the same order.
    std::vector<std::string> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_vertices); p; p = cur.Next())
        out.push_back("v " + LabelName(doc, static_cast<CModelVertex*>(p)->nLabel));
    for (void* p = cur.First(doc.m_edges); p; p = cur.Next())
        out.push_back("e " + LabelName(doc, static_cast<CModelEdge*>(p)->nLabel));
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next())
        out.push_back("b " + LabelName(doc, static_cast<CModelBlock*>(p)->nLabel));
    return out;
}

std::vector<CPointF> InnerNodes(const CModelBlock* b)
{
    // The block must be meshed, since its node pool is dereferenced without a check. Nodes come in
    // storage order, so comparing two results also compares the order.
    std::vector<CPointF> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(*b->pMeshNodes); p; p = cur.Next())
        out.emplace_back(static_cast<CMeshNode*>(p)->x, static_cast<CMeshNode*>(p)->y);
    return out;
}

// Checks every meshed block's mesh: orientation of every triangle, after its
// boundary nodes are collected again.
void ExpectMeshesSound(const CModelDoc& doc)
{
    CItemPoolCursor cur;
    for (void* p = cur.First(doc.m_blocks); p; p = cur.Next()) {
        auto* b = static_cast<CModelBlock*>(p);
        if (!(b->nFlags & BF_MESHED))
            continue;
        CollectBlockBoundaryNodes(nullptr);
        // Three boundary nodes are the least that can enclose an area. A failed ASSERT leaves this
        // helper only, and the calling test goes on with the failure recorded.
        ASSERT_GE(CollectBlockBoundaryNodes(b), 3);
        EXPECT_EQ(meshfixture::CheckMeshOrientation(b), "");
    }
}

// Gives the tests on the rich model their own suite name; the tests on small hand-made drawings
// use ModelTest.
class ModelFileTest : public RichModel {};

TEST_F(ModelFileTest, WriteReadWriteGivesIdenticalBytes)
{
    Build();
    ExpectConsistent();
    // Saving is not read-only for the document: it packs the pools and drops unused labels. The
    // comparisons below therefore set the reloaded model against the document as it stands after
    // this call.
    const std::vector<std::uint8_t> first = SaveBytes(doc);
    EXPECT_EQ(CheckModelInvariants(doc), "");  // packing keeps the model whole

    std::unique_ptr<CModelDoc> again = LoadBytes(first);
    EXPECT_EQ(CheckModelInvariants(*again), "");
    EXPECT_EQ(again->m_nVertices, doc.m_nVertices);
    EXPECT_EQ(again->m_nEdges, doc.m_nEdges);
    EXPECT_EQ(again->m_nBlocks, doc.m_nBlocks);
    EXPECT_EQ(again->m_nLabels, doc.m_nLabels);
    EXPECT_EQ(again->m_nMeshNodes, doc.m_nMeshNodes);
    // No sorting is needed here, because the document has been packed and the file holds the
    // records in that same order.
    EXPECT_EQ(LabelNames(*again), LabelNames(doc));
    ExpectMeshesSound(*again);

    // The reloaded model is unmodified, so even the stamp is the same.
    const std::vector<std::uint8_t> second = SaveBytes(*again);
    EXPECT_EQ(second, first);
}

TEST_F(ModelFileTest, MeshesComeBackNodeForNode)
{
    Build();
    // Collected before saving, so the comparison would also notice if packing changed the nodes.
    std::vector<std::vector<CPointF>> before;
    for (CModelBlock* b : Blocks())
        if (b->nFlags & BF_MESHED)
            before.push_back(InnerNodes(b));
    ASSERT_EQ(before.size(), 3u);
    std::unique_ptr<CModelDoc> again = LoadBytes(SaveBytes(doc));
    std::vector<std::vector<CPointF>> after;
    CItemPoolCursor cur;
    for (void* p = cur.First(again->m_blocks); p; p = cur.Next())
        if (static_cast<CModelBlock*>(p)->nFlags & BF_MESHED)
            after.push_back(InnerNodes(static_cast<CModelBlock*>(p)));
    // The sizes are checked first, here and for the nodes of a block, because the loops index both
    // lists with the same number.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i].size(), before[i].size());
        for (std::size_t k = 0; k < after[i].size(); ++k) {
            // Exact equality is right because this model has one unit per metre, so scaling to
            // metres and back leaves the floats untouched.
            EXPECT_EQ(after[i][k].x, before[i][k].x);
            EXPECT_EQ(after[i][k].y, before[i][k].y);
        }
    }
}

TEST_F(ModelFileTest, PackingMovesRecordsAndKeepsEveryReference)
{
    // Records made first and deleted again leave holes at the front of every
    // list, so packing moves the last vertices, edges, blocks (a meshed one
    // among them) and labels forwards.
    Line(-8, -8, -7, -8);
    Line(-8, -6, -7, -6);
    V(-9, -9);
    Build();
    const std::vector<std::string> names = LabelNames(doc);
    // The throwaway items lie at x = -7 or further left and the built model lies to the right of
    // -6, so the start vertex is enough to tell them apart. Edges go first, since a vertex can be
    // deleted as isolated only once no edge uses it.
    for (CModelEdge* e : Edges())
        if (StartVertex(e)->x < -6.0f)
            doc.DeleteEdge(e);
    for (CModelVertex* v : Vertices())
        if (v->x < -6.0f)
            doc.DeleteIsolatedVertex(v);
    ExpectConsistent();
    // Without holes the save would have nothing to move, and the rest of the test would pass
    // without trying the packing.
    ASSERT_TRUE(doc.m_blocks.HasHoles());
    ASSERT_TRUE(doc.m_edges.HasHoles());
    // Taken after the deletions but before the save, so it lists what has to survive, in the order
    // before packing.
    const std::vector<std::string> kept = LabelNames(doc);

    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    EXPECT_FALSE(doc.m_blocks.HasHoles());
    EXPECT_FALSE(doc.m_labels.HasHoles());
    EXPECT_EQ(CheckModelInvariants(doc), "");
    ExpectMeshesSound(doc);
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    EXPECT_EQ(CheckModelInvariants(*again), "");
    ExpectMeshesSound(*again);
    EXPECT_EQ(SaveBytes(*again), bytes);
    // The same items carry the same label names, whatever moved.
    std::vector<std::string> sortedKept = kept, sortedAfter = LabelNames(*again);
    // Packing fills holes with records from the end, which changes the storage order. Sorting
    // leaves only the question of which names are present and how often.
    std::sort(sortedKept.begin(), sortedKept.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    EXPECT_EQ(sortedAfter, sortedKept);
    (void)names;
}

TEST_F(ModelTest, GoldenHeaderOfALabelledSquare)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Regions().at(0)->nLabel = static_cast<std::int16_t>(AddLabel("sq"));
    doc.m_tStamp = 0x01020304;
    // Must come after the drawing, which may mark the document as modified. A modified document
    // gets the current time as its stamp, and the golden bytes could then not match.
    doc.SetModifiedFlag(0);
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    // Numbers are stored with the lowest byte first, so the stamp 0x01020304 reads 04 03 02 01.
    // The table offset is 64 + 4 x 22 + 4 x 18 + 3 x 14 = 266, or 0x010A: header, edges, vertices
    // and blocks, with no mesh data in between.
    const std::vector<std::uint8_t> header = {
        'E', 'M', ' ', '3', '0', '0',                     // signature
        0x04, 0x03, 0x02, 0x01,                           // stamp
        0x00, 0x00,                                       // class
        0x04, 0x00, 0x04, 0x00, 0x03, 0x00, 0x01, 0x00,   // edges, vertices, blocks, labels
        0x0A, 0x01, 0x00, 0x00,                           // label table at 266
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,  // extents 0 0 1 1
        0, 0, 0, 0, 0, 0, 0xF0, 0x3F,                     // 1.0 unit per metre
        0, 0,                                             // zero
        0, 0, 0, 0,                                       // no mesh node
        0, 0, 0, 0, 0, 0, 0, 0,                           // zeros
        0, 0,                                             // no extension
    };
    // The 18 bytes at the end are the single label record, so nothing follows the table.
    ASSERT_EQ(bytes.size(), 266u + 18u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 64), header);
    // The first byte is the usage, here that of a label on a region. The text starts at the third
    // byte and is filled up with zeros to the length of the record.
    const std::vector<std::uint8_t> label = {0x01, 0x00, 's', 'q', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 266, bytes.end()), label);
}

TEST_F(ModelTest, GoldenFileOfOnePointVertex)
{
    V(0.5f, 0.25f);
    doc.m_tStamp = 0x01020304;
    doc.SetModifiedFlag(0);
    // The header gives the extents as 0 0 1 1 and not as the point itself, which has no width to
    // offer. The table offset is 64 + 18 + 2 x 14 = 110, or 0x6E, and equals the file size because
    // there is no label. The float 0.5 is 00 00 00 3F and 0.25 is 00 00 80 3E.
    const std::vector<std::uint8_t> expected = {
        'E', 'M', ' ', '3', '0', '0', 0x04, 0x03, 0x02, 0x01, 0x00, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00,    // 0 edges, 1 vertex, 2 blocks, 0 labels
        0x6E, 0x00, 0x00, 0x00,                            // label table at 110 (empty)
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
        0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        // vertex: no flag, (0.5, 0.25), no side (point vertex), spacing 0, no label
        0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3E, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF,
        // outer block: no contour, no owner
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        // point block: flag point, owner block 0, start = vertex 0
        0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
    };
    EXPECT_EQ(SaveBytes(doc), expected);

    // Loads the hand-written bytes and not the saved ones, so the reader is tested against the
    // format independently of the writer.
    std::unique_ptr<CModelDoc> again = LoadBytes(expected);
    EXPECT_EQ(CheckModelInvariants(*again), "");
    CItemPoolCursor cur;
    auto* v = static_cast<CModelVertex*>(cur.First(again->m_vertices));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->nFlags & VF_POINT);
    ASSERT_TRUE(v->pPointBlock);
    // Indices in the file have become pointers: the block's start 0 leads to this vertex and its
    // owner 0 to the outer block. The chain of blocks is built anew while reading.
    EXPECT_EQ(v->pPointBlock->pVertex, v);
    EXPECT_EQ(v->pPointBlock->pOwner, again->m_pOuterBlock);
    EXPECT_EQ(again->m_pOuterBlock->pNext, v->pPointBlock);
}

TEST_F(ModelTest, EmptyModelRoundTrips)
{
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    // Even an empty model writes one block record, the outer block, and neither mesh data nor
    // labels follow it.
    EXPECT_EQ(bytes.size(), 64u + kModelBlockBytes);
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    EXPECT_EQ(again->m_nBlocks, 1);
    ASSERT_TRUE(again->m_pOuterBlock);
    EXPECT_EQ(again->m_pOuterBlock->pNext, nullptr);
    EXPECT_EQ(SaveBytes(*again), bytes);
}

TEST_F(ModelTest, SingleTriangleMeshRoundTrips)
{
    Polygon({{0, 0}, {1, 0}, {0, 1}});
    for (CModelVertex* v : Vertices())
        v->fSpacing = 4.0f;  // no edge nodes: 3 boundary nodes
    CModelBlock* b = Regions().at(0);
    // The smallest mesh there is: no inner node and one triangle over the corners 0, 1 and 2. It
    // covers an empty list of inner nodes in the file.
    ASSERT_EQ(meshfixture::MeshBlock(doc, b, {}, {{{0, 1, 2}}}), 3);
    EXPECT_EQ(b->nMeshEdges, 3);
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    ExpectMeshesSound(*again);
    EXPECT_EQ(again->m_nMeshNodes, 3);
    EXPECT_EQ(SaveBytes(*again), bytes);
}

TEST_F(ModelTest, UnusedLabelIsDroppedAndReferencesFollowTheMove)
{
    const int unused = AddLabel("unused");
    const int region = AddLabel("region");
    const int edge = AddLabel("edge");
    // The unused label has to be the first one. Its removal then leaves a hole at index 0 that
    // another label must fill, so at least one reference has to change.
    ASSERT_EQ(unused, 0);
    Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    Regions().at(0)->nLabel = static_cast<std::int16_t>(region);
    Edges().at(0)->nLabel = static_cast<std::int16_t>(edge);
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    // The save has already removed the label from the document itself, not just left it out of the
    // file.
    EXPECT_EQ(doc.m_nLabels, 2);
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    ASSERT_EQ(again->m_nLabels, 2);
    CItemPoolCursor cur;
    for (void* p = cur.First(again->m_blocks); p; p = cur.Next()) {
        auto* b = static_cast<CModelBlock*>(p);
        // No owner and not the outer block means a region. The square's other contour has an owner
        // and carries no label of its own here.
        if (!b->pOwner && b != again->m_pOuterBlock) {
            EXPECT_EQ(LabelName(*again, b->nLabel), "region");
        }
    }
    EXPECT_EQ(LabelName(*again, static_cast<CModelEdge*>(cur.First(again->m_edges))->nLabel), "edge");
    EXPECT_EQ(LabelNames(*again), LabelNames(doc));
}

TEST_F(ModelTest, LabelUsedOnlyByAHoleIsKept)
{
    // A region relabelled after its island was drawn: the hole contour keeps
    // the old label, which no region uses any more.
    Polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
    Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
    // The point (1, 1) lies in the large square but outside the island, which starts at 2, so this
    // is the region around the hole.
    CModelBlock* outer = doc.BlockAtPoint(1, 1);
    std::vector<CModelBlock*> holes = HolesOf(outer);
    ASSERT_EQ(holes.size(), 1u);
    holes[0]->nLabel = static_cast<std::int16_t>(AddLabel("stale"));
    outer->nLabel = static_cast<std::int16_t>(AddLabel("air"));
    // Brings the counts up to date before they are read. The label "stale" was added first and is
    // therefore the first one in the pool.
    doc.UpdateLabelUsage();
    CItemPoolCursor cur;
    auto* stale = static_cast<CModelLabel*>(cur.First(doc.m_labels));
    EXPECT_EQ(stale->nUsage, 0);  // holes do not count as users

    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    // Dropping every label without usage would take "stale" as well and leave the hole with a
    // dangling index, so a label that is still referenced must stay.
    EXPECT_EQ(doc.m_nLabels, 2);
    EXPECT_EQ(LabelName(doc, holes[0]->nLabel), "stale");
    // Kept without usage: a hole contour is no region of its own.
    EXPECT_EQ(bytes[bytes.size() - 2 * 18], 0);
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    EXPECT_EQ(CheckModelInvariants(*again), "");
    EXPECT_EQ(LabelNames(*again), LabelNames(doc));
}

TEST_F(ModelTest, LabelUsedOnlyByAMeshedPartIsWrittenAsUsedByABlock)
{
    // The right square stands for a part cut from the left one (owner set,
    // chained after it), relabelled on its own.
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Line(2, 0, 4, 0);
    Line(4, 0, 4, 2);
    Line(4, 2, 2, 2);
    // A spacing of 1 puts one node in the middle of a side of length 2, which gives the fans
    // something to connect besides the corners.
    for (CModelVertex* v : Vertices())
        v->fSpacing = 1.0f;
    CModelBlock* whole = doc.BlockAtPoint(1, 1);
    CModelBlock* part = doc.BlockAtPoint(3, 1);
    // Both squares are meshed while they are still separate regions; the owner and the chain are
    // set by hand only afterwards.
    meshfixture::MeshFan(doc, whole);
    meshfixture::MeshFan(doc, part);
    whole->nLabel = static_cast<std::int16_t>(AddLabel("whole"));
    part->nLabel = static_cast<std::int16_t>(AddLabel("piece"));
    // The owner alone would make the block look like a hole contour. Being meshed is what sets it
    // apart, so its label must be written as used.
    part->pOwner = whole;
    whole->pNext = part;
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    ASSERT_EQ(doc.m_nLabels, 2);
    EXPECT_EQ(LabelName(doc, part->nLabel), "piece");
    // The header holds the table's offset at byte 20. The label index is read after the save,
    // because packing may have moved the label.
    const std::size_t table = U32At(bytes, 20);
    const std::size_t piece = table + 18 * static_cast<std::size_t>(part->nLabel);
    EXPECT_EQ(bytes[piece], MFL_BLOCK);
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    EXPECT_EQ(LabelNames(*again), LabelNames(doc));
    ExpectMeshesSound(*again);
}

TEST_F(ModelTest, UsageCountsRegionsAndItemsTheUserDrew)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    const int region = AddLabel("region");
    const int hole = AddLabel("hole");
    const int edgeLabel = AddLabel("edge");
    const int auxEdge = AddLabel("auxedge");
    const int vertexLabel = AddLabel("vertex");
    const int auxVertex = AddLabel("auxvertex");
    CModelBlock* r = doc.BlockAtPoint(3, 3);
    r->nLabel = static_cast<std::int16_t>(region);
    HolesOf(r).at(0)->nLabel = static_cast<std::int16_t>(hole);
    CModelEdge* e0 = EdgeBetween(0, 0, 4, 0);
    e0->nLabel = static_cast<std::int16_t>(edgeLabel);
    CModelEdge* e1 = EdgeBetween(4, 0, 4, 4);
    e1->nLabel = static_cast<std::int16_t>(auxEdge);
    // One flag covers two of the expectations below: neither this vertex nor the edge that ends in
    // it counts as a user of its label. The edge from (0, 0) to (4, 0) has no such end and does
    // count.
    EndVertex(e1)->nFlags |= VF_AUX;  // as if the splitter had made it
    EndVertex(e1)->nLabel = static_cast<std::int16_t>(auxVertex);
    VertexAt(1, 1)->nLabel = static_cast<std::int16_t>(vertexLabel);
    doc.UpdateLabelUsage();
    // Six different labels are used, so a usage that lands on the wrong item shows up under its
    // own index. The labels with usage 0 are all referenced, which shows that a reference alone is
    // not enough.
    const struct {
        int label;
        std::uint8_t usage;
    } expected[] = {{region, LU_BLOCK}, {hole, 0}, {edgeLabel, LU_EDGE}, {auxEdge, 0}, {vertexLabel, LU_VERTEX},
                    {auxVertex, 0}};
    for (const auto& x : expected)
        EXPECT_EQ(static_cast<CModelLabel*>(doc.m_labels.GetAt(x.label))->nUsage, x.usage) << x.label;
}

TEST_F(ModelTest, StampIsKeptUnlessModified)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}});
    doc.m_tStamp = 12345;
    doc.SetModifiedFlag(0);
    // Saved twice to show that the save itself neither changes the stamp nor marks the document as
    // modified.
    EXPECT_EQ(U32At(SaveBytes(doc), 6), 12345u);
    EXPECT_EQ(U32At(SaveBytes(doc), 6), 12345u);
    doc.SetModifiedFlag();
    // The clock may tick during the save, so the stamp is checked against the times just before
    // and after it and not against a single value.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    const std::uint32_t stamp = U32At(SaveBytes(doc), 6);
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    // The document takes over the new stamp, so it agrees with the file just written.
    EXPECT_EQ(doc.m_tStamp, stamp);
}

TEST_F(ModelTest, FileHoldsMetresAndTheUnitComesBack)
{
    // The unit is set before drawing, so the coordinates below count as millimetres and no
    // conversion of existing items gets in the way.
    doc.ApplyProblemSettings({UnitMillimetres, 1, false});
    Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    for (CModelVertex* v : Vertices())
        v->fSpacing = 2.5f;
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    // Header: class 1, 1000 units per metre, extents squared upwards: 20 x 20 mm.
    EXPECT_EQ(bytes[10], 1);
    double upm;
    // The factor is a double at byte 40, written here as 6 bytes of signature plus 34. It is
    // copied out because that address need not suit a double.
    std::memcpy(&upm, bytes.data() + 6 + 34, 8);
    EXPECT_EQ(upm, 1000.0);
    EXPECT_EQ(F32At(bytes, 6 + 18 + 8), 0.02f);
    EXPECT_EQ(F32At(bytes, 6 + 18 + 12), 0.02f);
    // Every vertex record in metres: x, y and spacing divided by 1000.
    const std::size_t vertices = 64 + 4 * kModelEdgeBytes;
    for (std::size_t i = 0; i < 4; ++i) {
        const float x = F32At(bytes, vertices + 18 * i + 2);
        EXPECT_TRUE(x == 0.0f || x == 0.02f) << x;
        EXPECT_EQ(F32At(bytes, vertices + 18 * i + 12), 0.0025f);
    }

    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    EXPECT_EQ(again->m_nUnit, UnitMillimetres);
    EXPECT_EQ(again->m_nClass, 1);
    EXPECT_EQ(again->m_dUnitsPerMetre, 1000.0);
    CItemPoolCursor cur;
    for (void* p = cur.First(again->m_vertices); p; p = cur.Next()) {
        const auto* v = static_cast<CModelVertex*>(p);
        // Rounded twice through float: within a few float steps of 20.
        EXPECT_TRUE(v->x == 0.0f || std::fabs(v->x - 20.0f) < 4e-6f) << v->x;
        EXPECT_NEAR(v->fSpacing, 2.5f, 1e-6);
    }
    // The tolerance is compared relative to its own size, since a fixed bound could be larger than
    // the value itself.
    EXPECT_NEAR(again->m_dTolerance, doc.m_dTolerance, doc.m_dTolerance * 1e-6);
}

TEST_F(ModelTest, AnOpenProblemConvertsTheFileToItsUnit)
{
    // Written in millimetres, opened while a problem in metres names the file.
    doc.ApplyProblemSettings({UnitMillimetres, 0, false});
    Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
    const std::string path = testing::TempDir() + "vellumet-converted.mod";
    ASSERT_TRUE(doc.OnSaveDocument(path));

    // Declared outside the inner block, so the application and its problem document outlive the
    // model opened there.
    fw::Application app;
    fw::DocTemplate* problems = app.AddDocTemplate(std::make_unique<fw::DocTemplate>(
        129, "CProblemDoc", "", "", [] { return std::make_unique<CProblemDoc>(); }, "\nDoc\nDoc\n\n\n\n"));
    // The template goes into the slot meant for problems, so that opening a model can find the
    // open problem documents.
    app.SetTemplateAt(kProblemTemplateSlot, problems);
    auto* problem = dynamic_cast<CProblemDoc*>(problems->CreateNewDocument());
    ASSERT_TRUE(problem);
    // The path links the two documents. Unit and class differ from what was saved, so the checks
    // below show that the problem's settings win over those in the file.
    problem->m_szModelPath = path;
    problem->m_nUnit = UnitMetres;
    problem->m_nClass = ClassAxisymmetric;
    {
        // The inner block ends the life of this document while the problem is still there, which
        // the check after it depends on.
        CModelDoc opened;
        opened.SetAutoDelete(false);
        ASSERT_TRUE(opened.OnOpenDocument(path));
        EXPECT_EQ(problem->m_pModelDoc, &opened);
        EXPECT_EQ(opened.m_nUnit, UnitMetres);
        EXPECT_EQ(opened.m_nClass, ClassAxisymmetric);
        EXPECT_EQ(opened.m_dUnitsPerMetre, 1.0);
        float maxX = 0.0f;
        CItemPoolCursor cur;
        for (void* p = cur.First(opened.m_vertices); p; p = cur.Next())
            maxX = std::max(maxX, static_cast<CModelVertex*>(p)->x);
        // The file holds 0.02f and one metre per unit leaves it unchanged, so equality is exact. A
        // second division would give 0.00002.
        EXPECT_EQ(maxX, 0.02f);  // divided back to metres once
        EXPECT_NEAR(opened.m_dTolerance, doc.m_dTolerance / 1000, doc.m_dTolerance * 1e-9);
    }
    // The closed model must have taken itself out of the problem, or the pointer would refer to a
    // destroyed object.
    EXPECT_EQ(problem->m_pModelDoc, nullptr);
    std::remove(path.c_str());
}

TEST_F(ModelTest, UnitFactorsNearAUnitSelectItOthersKeepTheUnit)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}});
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    const struct {
        // The match is made within a narrow band: 999.5 is 0.05 % away from 1000 and still selects
        // millimetres, while 998.0 is 0.2 % away and does not. A mile is 1609.344 m, so 1/1609 is
        // only about 0.02 % off.
        double factor;
        int unit;  // expected index (the fresh document has 0)
    } cases[] = {{999.5, UnitMillimetres}, {998.0, 0}, {100.0, UnitCentimetres}, {1.0 / 1609.0, UnitMiles},
                 {39.3701, UnitInches}, {2.0, 0}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> patched = bytes;
        // Overwrites just the factor at byte 40, so the coordinates in metres are the same for all
        // the cases.
        std::memcpy(patched.data() + 6 + 34, &c.factor, 8);
        std::unique_ptr<CModelDoc> again = LoadBytes(patched);
        EXPECT_EQ(again->m_nUnit, c.unit) << c.factor;
        // The stored factor scales the metres, matched to a unit or not.
        EXPECT_EQ(again->m_dUnitsPerMetre, c.factor);
        float maxX = 0.0f;
        CItemPoolCursor cur;
        for (void* p = cur.First(again->m_vertices); p; p = cur.Next())
            maxX = std::max(maxX, static_cast<CModelVertex*>(p)->x);
        // The largest x in the file is 1 m, so after loading it equals the factor itself: 39.3701
        // for inches, 2 for the factor that matches no unit.
        EXPECT_EQ(maxX, static_cast<float>(c.factor)) << c.factor;
    }
}

TEST_F(ModelTest, HeaderExtentsAreSquaredAndTheDocumentFitsTheModel)
{
    Polygon({{1, 2}, {5, 2}, {5, 3}, {1, 3}});  // 4 wide, 1 high
    // Far larger than the drawing, so the values below can only come from the model itself.
    doc.SetExtent(-100, -100, 100, 100);
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    EXPECT_EQ(F32At(bytes, 24), 1.0f);
    EXPECT_EQ(F32At(bytes, 28), 2.0f);
    EXPECT_EQ(F32At(bytes, 32), 5.0f);
    EXPECT_EQ(F32At(bytes, 36), 6.0f);  // y1 grown by w - h
    // Only the header is made square. The document keeps the true box of 4 by 1, and loading works
    // it out from the model again instead of taking 6 from the header.
    EXPECT_EQ(doc.GetExtent(), CRect2f(1, 2, 5, 3));
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    EXPECT_EQ(again->GetExtent(), CRect2f(1, 2, 5, 3));
}

TEST_F(ModelTest, StatusTextsWhileLoadingAndSaving)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}});
    const fwtest::TempDir dir;
    const std::string path = dir / "m.mod";
    fw::TestUi().Clear();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The second, empty text shows that the status line is cleared when the work is done.
    EXPECT_EQ(fw::TestUi().StatusTexts(), (std::vector<std::string>{"Saving model " + path + "...", ""}));
    CModelDoc other;
    other.SetAutoDelete(false);
    // Removes the texts of the save, so that the list compared next holds those of the loading
    // alone.
    fw::TestUi().Clear();
    ASSERT_TRUE(other.OnOpenDocument(path));
    EXPECT_EQ(fw::TestUi().StatusTexts(), (std::vector<std::string>{"Loading model " + path + "...", ""}));
    EXPECT_EQ(CheckModelInvariants(other), "");
}

TEST(ModelFileLimits, ModelThatTheFieldsCannotHoldIsRefusedAndTheOldFileStays)
{
    const fwtest::TempDir dir;
    const std::string path = dir / "big.mod";

    CModelDoc fits;
    fits.SetAutoDelete(false);
    // The largest allowed number comes first, so the limit is tested from both sides. With 16384
    // edges the sides are numbered from 0 to 32767.
    modelfiletest::BuildPolyline(fits, kMaxFileEdges);
    ASSERT_EQ(CheckModelInvariants(fits), "");
    ASSERT_TRUE(fits.OnSaveDocument(path));
    // Reads the file back to show that the limit suits the reader as well as the writer.
    std::unique_ptr<CModelDoc> back = LoadBytes(modelfiletest::ReadFileBytes(path));
    EXPECT_EQ(back->m_nEdges, kMaxFileEdges);
    EXPECT_EQ(CheckModelInvariants(*back), "");
    const auto oldSize = std::filesystem::file_size(path);

    CModelDoc tooMany;
    tooMany.SetAutoDelete(false);
    // One edge more must fail. It is saved to the same path, where the good file from above would
    // be lost if the check came only after the file had been replaced.
    modelfiletest::BuildPolyline(tooMany, kMaxFileEdges + 1);
    fw::TestUi().Clear();
    EXPECT_FALSE(tooMany.OnSaveDocument(path));
    EXPECT_EQ(fw::TestUi().Texts(),
              std::vector<std::string>{"Cannot save " + path + ": the model has 16385 edges, and a model file holds at most 16384."});
    EXPECT_EQ(std::filesystem::file_size(path), oldSize);
}

TEST_F(ModelTest, MeshedBlockTooLargeForTheFileIsRefused)
{
    Polygon({{0, 0}, {74, 0}, {74, 74}, {0, 74}});
    for (CModelVertex* v : Vertices())
        v->fSpacing = 1.0f;
    CModelBlock* b = Regions().at(0);
    // The count is 3 x 5476 + 148 = 16576: two directions of grid lines with 75 x 74 edges each,
    // and one diagonal for each of the 5476 cells.
    meshfixture::MeshGrid(doc, b, 74, 74);  // 3 x 74^2 + 2 x 74 mesh edges
    ASSERT_GT(b->nMeshEdges, kMaxFileMeshEdges);
    fw::ArchiveWriter ar;
    try {
        doc.Save(ar);
        // Reached only if the save returns normally. Without it the test would pass when no
        // exception is thrown.
        ADD_FAILURE() << "saved";
    } catch (const fw::TextError& e) {
        EXPECT_NE(e.Message().find("16576 mesh edges"), std::string::npos) << e.Message();
    }
    // The size is checked before the first byte goes out, so a refused model leaves no
    // half-written data behind.
    EXPECT_EQ(ar.Position(), 0u);
}

TEST_F(ModelTest, GridMeshRoundTrips)
{
    Polygon({{0, 0}, {8, 0}, {8, 5}, {0, 5}});
    for (CModelVertex* v : Vertices())
        v->fSpacing = 1.0f;
    CModelBlock* b = Regions().at(0);
    // Unlike the fans, a grid has many inner nodes and edges between them. The spacing of 1
    // matches its cells, so the boundary nodes fall on grid points.
    meshfixture::MeshGrid(doc, b, 8, 5);
    EXPECT_EQ(meshfixture::CheckMeshOrientation(b), "");
    const std::vector<std::uint8_t> bytes = SaveBytes(doc);
    std::unique_ptr<CModelDoc> again = LoadBytes(bytes);
    ExpectMeshesSound(*again);
    // An 8 by 5 grid has 9 x 6 = 54 nodes, with those on the boundary included.
    EXPECT_EQ(again->m_nMeshNodes, 9 * 6);
    EXPECT_EQ(SaveBytes(*again), bytes);
}

TEST_F(ModelTest, EmptiedDocumentHoldsNothing)
{
    Polygon({{0, 0}, {1, 0}, {1, 1}});
    AddLabel("x");
    doc.DeleteContents();
    // One sum is enough, since counts are not negative. It includes the outer block, so an emptied
    // document differs from a new one, which has one block.
    EXPECT_EQ(doc.m_nVertices + doc.m_nEdges + doc.m_nBlocks + doc.m_nLabels + doc.m_nMeshNodes, 0);
    EXPECT_EQ(doc.m_pOuterBlock, nullptr);
    EXPECT_EQ(doc.m_blocks.GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(ModelFileTest, DumpShowsRecordsLabelsAndMeshCounts)
{
    Build();
    const std::string path = testing::TempDir() + "dump.mod";
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::string text = DumpModelFile(path);
    // The dump is already held as text, so the file can go before the checks, and a failed one
    // leaves nothing behind.
    std::remove(path.c_str());
    // Fans over 8 boundary nodes (squares of side 2 and the circle, one edge
    // node per side): 9 nodes, 8 triangles, no other face.
    std::size_t fans = 0;
    // The search goes on one character behind the last hit, so no line is counted twice. The whole
    // line is compared because its numbers belong together: 8 boundary edges and 8 spokes make 16,
    // and each boundary edge forms one triangle with the centre.
    for (std::size_t at = text.find("nodes 9 (boundary 8, inner 1)  mesh edges 16  triangles 8\n"); at != std::string::npos;
         at = text.find("nodes 9 (boundary 8, inner 1)  mesh edges 16  triangles 8\n", at + 1))
        ++fans;
    EXPECT_EQ(fans, 3u) << text;
    // The phrase would appear if a mesh had faces other than triangles, and a fan has none.
    EXPECT_EQ(text.find("other faces"), std::string::npos);
    EXPECT_NE(text.find("\"iron\""), std::string::npos);
    EXPECT_NE(text.find("units/metre 1 m"), std::string::npos) << text;
    EXPECT_NE(text.find("arc r 1"), std::string::npos);
}

}  // namespace
