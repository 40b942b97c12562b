// Damaged model files are refused with the file or archive error, never a
// crash, a hang or a huge allocation: every truncation, foreign and newer
// signatures, every kind of reference out of range, rings and contours that
// do not close, counts that disagree, and random byte changes.
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelFileTestSupport.h"
#include "model/BoundaryRing.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Errors.h"
#include "support/LittleEndian.h"
#include "support/TestUi.h"

namespace {

using modelfiletest::LoadBytes;
using modeltest::kPi;
using modelfiletest::SaveBytes;
using Bytes = std::vector<std::uint8_t>;

// Where the sections of a model file lie (from its header).
struct Layout {
    // The order of these counts matters, because LayoutOf fills them by position from four header
    // fields. Only the first three move an offset; labels is the length of the table that the
    // header locates separately.
    std::size_t edges, vertices, blocks, labels;
    // Edge records follow the 64-byte header directly, and each later table starts where the one
    // before it ends, so a count used as an index gives the start of the next table. With 4 edges,
    // 4 vertices and 3 blocks of 22, 18 and 14 bytes, vertices start at 152, blocks at 224 and
    // mesh data at 266.
    std::size_t edgeAt(std::size_t i) const { return 64 + kModelEdgeBytes * i; }
    std::size_t vertexAt(std::size_t i) const { return edgeAt(edges) + kModelVertexBytes * i; }
    std::size_t blockAt(std::size_t i) const { return vertexAt(vertices) + kModelBlockBytes * i; }
    std::size_t meshData() const { return blockAt(blocks); }
};

using fwtest::PutF32;
using fwtest::PutF64;
using fwtest::PutI32;
using fwtest::PutU16;
using fwtest::U16At;

// The buffer must hold at least the first 20 bytes of a header. The counts are taken as they
// stand, so the result is meaningful for a well-formed file only.
Layout LayoutOf(const Bytes& b)
{
    return {U16At(b, 12), U16At(b, 14), U16At(b, 16), U16At(b, 18)};
}

// The error a damaged file must give: the framework's file or archive error.
testing::AssertionResult Refused(const Bytes& bytes)
{
    // The loaded model is dropped at once, since only the way loading ends matters. Handlers are
    // tried in order, so the two accepted kinds come before the general one. An exception outside
    // these types, such as std::bad_alloc from a huge count, is not turned into a success here.
    try {
        LoadBytes(bytes);
    } catch (const fw::ArchiveError&) {
        return testing::AssertionSuccess();
    } catch (const fw::FileError& e) {
        // Running out of bytes is the one file cause that counts as a proper refusal. Another
        // cause would mean that the file access failed, not that the damage was noticed.
        if (e.GetCause() == fw::FileError::EndOfFile)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "file error " << e.Message();
    } catch (const fw::Exception& e) {
        return testing::AssertionFailure() << "wrong kind of failure: " << e.Message();
    }
    return testing::AssertionFailure() << "accepted";
}

// Holds one well-formed file with its offsets. The tests copy the bytes, change the copy in place
// and load it, so a refusal can be traced to that one change.
class ModelFileDamageTest : public modelfiletest::RichModel {
protected:
    void SetUp() override
    {
        Build();
        // The offsets must come from the saved bytes and not from the document's pools, as saving
        // packs the records and may give them other indices.
        m_good = SaveBytes(doc);
        m_at = LayoutOf(m_good);
        // The cases that damage the label count or the table offset need a table with entries. A
        // fatal failure in SetUp also keeps the test body from running on a useless file.
        ASSERT_GT(m_at.labels, 0u);
    }

    // Index of the first block record whose flags have `flag` (and, when
    // given, whose start field is not none).
    std::size_t FirstBlock(std::uint16_t flag, bool withStart = true) const
    {
        // The comparison with flag asks for the whole mask, so a mask of several bits needs them
        // all. The result is a record index, not an offset, and SIZE_MAX means none was found;
        // callers must rule that out before passing it to blockAt.
        for (std::size_t i = 0; i < m_at.blocks; ++i) {
            const std::size_t at = m_at.blockAt(i);
            if ((U16At(m_good, at) & flag) == flag && (!withStart || U16At(m_good, at + 10) != kModelNoRef))
                return i;
        }
        return SIZE_MAX;
    }
    std::size_t FirstMeshedEdge() const
    {
        // Looks at the flag alone and leaves the node count at offset 14 unread. SIZE_MAX again
        // stands for no match.
        for (std::size_t i = 0; i < m_at.edges; ++i)
            if (U16At(m_good, m_at.edgeAt(i)) & MFE_MESHNODES)
                return i;
        return SIZE_MAX;
    }
    // Start of the first meshed block's mesh data.
    std::size_t FirstBlockMesh() const
    {
        // The mesh data opens with the nodes of the edges, so their counts are added up and
        // skipped. What follows is the mesh of the first meshed block, which is why the result
        // fits together with FirstBlock(MFB_MESHED) and no later block.
        std::size_t nodes = 0;
        for (std::size_t i = 0; i < m_at.edges; ++i)
            nodes += U16At(m_good, m_at.edgeAt(i) + 14);
        return m_at.meshData() + kModelEdgeNodeBytes * nodes;
    }

    // Stays unchanged after SetUp. The offsets in m_at hold for a damaged copy too, because the
    // damage overwrites bytes without changing the size.
    Bytes m_good;
    Layout m_at{};
};

TEST_F(ModelFileDamageTest, TheGoodFileIsAccepted)
{
    // Without this baseline the refusals below would prove nothing, as a reader that refuses
    // whatever it is given would pass them.
    auto again = LoadBytes(m_good);
    EXPECT_EQ(CheckModelInvariants(*again), "");
}

TEST_F(ModelFileDamageTest, EveryTruncationIsRefused)
{
    // Starts with the empty file and stops one byte short of the full length, which is the good
    // file and must load. The length is printed on failure to show which section was cut.
    for (std::size_t n = 0; n < m_good.size(); ++n)
        EXPECT_TRUE(Refused(Bytes(m_good.begin(), m_good.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
}

TEST_F(ModelFileDamageTest, DamagedFieldsAreRefused)
{
    // The cases need records of particular kinds, so these are searched for in the good file. The
    // indices then stay right when the fixture's model changes.
    const std::size_t meshedBlock = FirstBlock(MFB_MESHED);
    const std::size_t pointBlock = FirstBlock(MFB_POINT);
    // A region has no owner but does have a start side. The outer block has no owner either, so
    // the start field is what tells them apart.
    const std::size_t region = [&] {
        for (std::size_t i = 0; i < m_at.blocks; ++i)
            if (U16At(m_good, m_at.blockAt(i) + 8) == kModelNoRef && U16At(m_good, m_at.blockAt(i) + 10) != kModelNoRef)
                return i;
        return SIZE_MAX;
    }();
    // The owner must itself have a start, which leaves out contours lying directly in the outer
    // block. Point blocks also have an owner and are ruled out by their flag. The owner can be
    // used as an index without a range check because the good file has just been written.
    const std::size_t hole = [&] {
        for (std::size_t i = 0; i < m_at.blocks; ++i) {
            const std::uint16_t owner = U16At(m_good, m_at.blockAt(i) + 8);
            if (owner != kModelNoRef && !(U16At(m_good, m_at.blockAt(i)) & MFB_POINT) &&
                U16At(m_good, m_at.blockAt(owner) + 10) != kModelNoRef)
                return i;
        }
        return SIZE_MAX;
    }();
    const std::size_t outer = [&] {
        for (std::size_t i = 0; i < m_at.blocks; ++i)
            if (U16At(m_good, m_at.blockAt(i) + 10) == kModelNoRef)
                return i;
        return SIZE_MAX;
    }();
    const std::size_t meshedEdge = FirstMeshedEdge();
    // A missing record would leave SIZE_MAX as an index, and the damage would then be written far
    // outside the buffer. These checks must therefore stay ahead of the table.
    ASSERT_NE(meshedBlock, SIZE_MAX);
    ASSERT_NE(pointBlock, SIZE_MAX);
    ASSERT_NE(region, SIZE_MAX);
    ASSERT_NE(hole, SIZE_MAX);
    ASSERT_NE(outer, SIZE_MAX);
    ASSERT_NE(meshedEdge, SIZE_MAX);
    // An edge has two sides, numbered 2 x edge and 2 x edge + 1, so valid sides run from 0 to 2E -
    // 1 and 2E is the first one out of range. For plain indices the count itself is the first bad
    // value.
    const auto E = static_cast<std::uint16_t>(m_at.edges);
    const auto V = static_cast<std::uint16_t>(m_at.vertices);
    const auto B = static_cast<std::uint16_t>(m_at.blocks);
    const auto L = static_cast<std::uint16_t>(m_at.labels);
    const std::size_t mesh = FirstBlockMesh();
    // Needed to find places inside the mesh: 4 bytes for the two side references of a mesh edge
    // come first, then the inner nodes, whose side reference lies 8 bytes into the record.
    const std::uint16_t meshEdges = U16At(m_good, m_at.blockAt(meshedBlock) + 4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The first vertex's ring: its first side r0, then r1 = next(r0).
    const std::uint16_t r0 = U16At(m_good, m_at.vertexAt(0) + 10);
    // A side number splits into the edge (shifted right by one) and the end (lowest bit), which
    // picks one of two next fields. Side 5, for example, is side 1 of edge 2, and its successor is
    // stored at offset 20 of that record.
    const std::uint16_t r1 = U16At(m_good, m_at.edgeAt(r0 >> 1) + 18 + 2 * (r0 & 1));

    // A case pairs the text shown on failure with one change to a fresh copy. The lambdas capture
    // local variables by reference, so the table can be used only inside this test.
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"foreign magic", [](Bytes& b) { b[1] = 'X'; }},
        {"newer version", [](Bytes& b) { b[5] = '1'; }},
        {"class 2", [](Bytes& b) { PutU16(b, 10, 2); }},
        {"units per metre NaN", [&](Bytes& b) { PutF64(b, 40, nan); }},
        {"units per metre infinite", [&](Bytes& b) { PutF64(b, 40, inf); }},
        {"units per metre 0", [](Bytes& b) { PutF64(b, 40, 0.0); }},
        {"units per metre negative", [](Bytes& b) { PutF64(b, 40, -1000.0); }},
        {"extent NaN", [&](Bytes& b) { PutF32(b, 28, static_cast<float>(nan)); }},
        {"header extension past the end", [](Bytes& b) { PutU16(b, 62, 30000); }},
        {"header extension negative", [](Bytes& b) { PutU16(b, 62, 0xFFFE); }},
        {"edge count beyond the file", [](Bytes& b) { PutU16(b, 12, 0xFFFF); }},
        {"label count beyond the table", [&](Bytes& b) { PutU16(b, 18, static_cast<std::uint16_t>(L + 1)); }},
        {"label table offset negative", [](Bytes& b) { PutI32(b, 20, -1); }},
        {"label table offset 0 (header never rewritten)", [](Bytes& b) { PutI32(b, 20, 0); }},
        {"label table offset past the end", [&](Bytes& b) { PutI32(b, 20, static_cast<std::int32_t>(b.size())); }},
        {"edge next side past the count", [&](Bytes& b) { PutU16(b, m_at.edgeAt(0) + 18, static_cast<std::uint16_t>(2 * E)); }},
        {"edge next side none", [&](Bytes& b) { PutU16(b, m_at.edgeAt(0) + 20, kModelNoRef); }},
        {"edge label past the count", [&](Bytes& b) { PutU16(b, m_at.edgeAt(0) + 16, L); }},
        {"edge label -2", [&](Bytes& b) { PutU16(b, m_at.edgeAt(0) + 16, 0xFFFE); }},
        {"edge radius NaN", [&](Bytes& b) { PutF32(b, m_at.edgeAt(0) + 2, static_cast<float>(nan)); }},
        {"edge radius negative", [&](Bytes& b) { PutF32(b, m_at.edgeAt(0) + 2, -1.0f); }},
        {"edge node count negative", [&](Bytes& b) { PutU16(b, m_at.edgeAt(0) + 14, 0xFFFF); }},
        {"edge node count not the spacings'", [&](Bytes& b) {
             // The edge is a meshed one, so its spacings determine how many nodes belong on it.
             // One node more also shifts the place where the block meshes would be read.
             const std::size_t at = m_at.edgeAt(meshedEdge) + 14;
             PutU16(b, at, static_cast<std::uint16_t>(U16At(b, at) + 1));
         }},
        {"edge without mesh flag but with nodes", [&](Bytes& b) {
             PutU16(b, m_at.edgeAt(meshedEdge), static_cast<std::uint16_t>(U16At(b, m_at.edgeAt(meshedEdge)) & ~MFE_MESHNODES));
         }},
        {"vertex side past the count", [&](Bytes& b) { PutU16(b, m_at.vertexAt(0) + 10, static_cast<std::uint16_t>(2 * E)); }},
        {"vertex x infinite", [&](Bytes& b) { PutF32(b, m_at.vertexAt(0) + 2, static_cast<float>(inf)); }},
        {"vertex spacing negative", [&](Bytes& b) { PutF32(b, m_at.vertexAt(0) + 12, -1.0f); }},
        {"vertex label past the count", [&](Bytes& b) { PutU16(b, m_at.vertexAt(0) + 16, L); }},
        {"two vertices share a ring", [&](Bytes& b) { PutU16(b, m_at.vertexAt(1) + 10, U16At(b, m_at.vertexAt(0) + 10)); }},
        {"a ring that never closes", [&](Bytes& b) {
             // A walk from r0 goes to r1 and then stays there without meeting r0 again, so the
             // reader has to limit its steps. This needs r1 to differ from r0; otherwise the bytes
             // stay the same and the check below reports it.
             PutU16(b, m_at.edgeAt(r1 >> 1) + 18 + 2 * (r1 & 1), r1);  // r1 follows itself
         }},
        {"vertex that is neither in a ring nor a point", [&](Bytes& b) {
             PutU16(b, m_at.vertexAt(0) + 10, kModelNoRef);
         }},
        {"block owner past the count", [&](Bytes& b) { PutU16(b, m_at.blockAt(0) + 8, B); }},
        {"block owns itself", [&](Bytes& b) { PutU16(b, m_at.blockAt(hole) + 8, static_cast<std::uint16_t>(hole)); }},
        {"block owned by a hole", [&](Bytes& b) { PutU16(b, m_at.blockAt(region) + 8, static_cast<std::uint16_t>(hole)); }},
        {"block start past the count", [&](Bytes& b) { PutU16(b, m_at.blockAt(region) + 10, static_cast<std::uint16_t>(2 * E)); }},
        {"block label past the count", [&](Bytes& b) { PutU16(b, m_at.blockAt(region) + 12, L); }},
        {"two blocks claim one contour", [&](Bytes& b) {
             PutU16(b, m_at.blockAt(hole) + 10, U16At(b, m_at.blockAt(region) + 10));
         }},
        {"no outer block", [&](Bytes& b) { PutU16(b, m_at.blockAt(outer) + 10, r0); }},
        {"two outer blocks", [&](Bytes& b) { PutU16(b, m_at.blockAt(region) + 10, kModelNoRef); }},
        {"outer block meshed", [&](Bytes& b) { PutU16(b, m_at.blockAt(outer), MFB_MESHED); }},
        {"point block vertex past the count", [&](Bytes& b) { PutU16(b, m_at.blockAt(pointBlock) + 10, V); }},
        {"point block on a vertex with a ring", [&](Bytes& b) { PutU16(b, m_at.blockAt(pointBlock) + 10, 0); }},
        {"point block without owner", [&](Bytes& b) { PutU16(b, m_at.blockAt(pointBlock) + 8, kModelNoRef); }},
        {"unmeshed block with mesh counts", [&](Bytes& b) { PutU16(b, m_at.blockAt(region) + 4, 3); }},
        {"boundary node count not the contour's", [&](Bytes& b) {
             const std::size_t at = m_at.blockAt(meshedBlock) + 6;
             PutU16(b, at, static_cast<std::uint16_t>(U16At(b, at) + 1));
         }},
        {"fewer mesh edges than boundary nodes", [&](Bytes& b) {
             // A closed boundary has as many edges as nodes, so a mesh cannot have fewer. A fan
             // with 8 boundary nodes would be given 7 mesh edges here.
             PutU16(b, m_at.blockAt(meshedBlock) + 4, static_cast<std::uint16_t>(U16At(b, m_at.blockAt(meshedBlock) + 6) - 1));
         }},
        {"mesh side reference 2 x count", [&](Bytes& b) { PutU16(b, mesh, static_cast<std::uint16_t>(2 * meshEdges)); }},
        {"mesh side reference none", [&](Bytes& b) { PutU16(b, mesh + 2, kModelNoRef); }},
        {"inner node side none", [&](Bytes& b) { PutU16(b, mesh + 4 * meshEdges + 8, kModelNoRef); }},
        {"mesh ring that never closes", [&](Bytes& b) { PutU16(b, mesh + 4 * 3, 6); }},  // side 0 of edge 3 follows itself
        {"inner node infinite", [&](Bytes& b) { PutF32(b, mesh + 4 * meshEdges, static_cast<float>(inf)); }},
        {"arc radius 0.3 % short of its ends", [&](Bytes& b) {
             // The first edge with a positive radius is taken as the arc. Its centre and ends stay
             // put, so a radius of 1 becomes 0.997 and no longer reaches them. The copy through
             // memcpy avoids reading a float at an unaligned address.
             for (std::size_t i = 0; i < m_at.edges; ++i) {
                 float r = 0;
                 std::memcpy(&r, &b[m_at.edgeAt(i) + 2], 4);
                 if (r > 0) {
                     PutF32(b, m_at.edgeAt(i) + 2, r * 0.997f);
                     return;
                 }
             }
         }},
        {"edge flag bit the format keeps 0", [&](Bytes& b) {
             // The bit is added to the flags already there, so the record is otherwise as valid as
             // before and the extra bit is the only reason to refuse it.
             PutU16(b, m_at.edgeAt(0), static_cast<std::uint16_t>(U16At(b, m_at.edgeAt(0)) | 0x8));
         }},
        {"edge flag bit 0", [&](Bytes& b) { PutU16(b, m_at.edgeAt(0), static_cast<std::uint16_t>(U16At(b, m_at.edgeAt(0)) | 0x1)); }},
        {"vertex flag bit the format keeps 0", [&](Bytes& b) {
             PutU16(b, m_at.vertexAt(0), static_cast<std::uint16_t>(U16At(b, m_at.vertexAt(0)) | 0x10));
         }},
        {"block flag bit the format keeps 0", [&](Bytes& b) {
             PutU16(b, m_at.blockAt(region), static_cast<std::uint16_t>(U16At(b, m_at.blockAt(region)) | 0x8000));
         }},
        {"spacing of a meshed vertex changed", [&](Bytes& b) {
             // The stored node counts were made with the old spacing, so changing it at one meshed
             // vertex makes them disagree with what the spacings give.
             for (std::size_t i = 0; i < m_at.vertices; ++i)
                 if (U16At(b, m_at.vertexAt(i)) & MFV_MESHNODE) {
                     PutF32(b, m_at.vertexAt(i) + 12, 0.1f);
                     return;
                 }
         }},
    };
    for (const auto& c : cases) {
        Bytes damaged = m_good;
        c.damage(damaged);
        // A case that changes nothing would hand over the good file and fail with a misleading
        // "accepted". Stopping here names the case that lost its effect.
        ASSERT_NE(damaged, m_good) << c.name;
        EXPECT_TRUE(Refused(damaged)) << c.name;
    }
}

// The geometry must draw the contours the topology spells: a model whose
// every x is mirrored keeps its rings, contours, arcs and radii, but turns
// each region clockwise.  Mirrored back it is the good file again.
TEST(ModelFileGeometryTest, AModelMirroredInItsRecordsIsRefused)
{
    modeltest::Drawing d;
    d.Polygon({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    d.Arc(4, 0, 4, 3, kPi / 2);  // a bulge outwards, a region of its own
    d.Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}});  // a hole
    ASSERT_EQ(CheckModelInvariants(d.doc), "");
    const Bytes good = SaveBytes(d.doc);
    const Layout at = LayoutOf(good);
    auto mirrored = [&](const Bytes& from) {
        Bytes b = from;
        // Negating a float flips its sign bit only, zero included, so doing it twice restores the
        // same bytes. The second half of the test relies on that.
        auto negate = [&](std::size_t pos) {
            float v = 0;
            std::memcpy(&v, &b[pos], 4);
            PutF32(b, pos, -v);
        };
        for (std::size_t i = 0; i < at.edges; ++i)
            negate(at.edgeAt(i) + 6);  // centre x
        for (std::size_t i = 0; i < at.vertices; ++i)
            negate(at.vertexAt(i) + 2);
        float x0 = 0, x1 = 0;  // the header's extents follow
        std::memcpy(&x0, &b[24], 4);
        std::memcpy(&x1, &b[32], 4);
        // The ends of the range swap as well as change sign, so the lower bound stays the lower
        // one: 0 to 4 becomes -4 to 0.
        PutF32(b, 24, -x1);
        PutF32(b, 32, -x0);
        return b;
    };
    EXPECT_TRUE(Refused(mirrored(good)));
    // Shows that the refusal above came from the orientation and not from a slip in the mirroring
    // itself, which would also spoil the doubly mirrored file.
    auto again = LoadBytes(mirrored(mirrored(good)));
    EXPECT_EQ(CheckModelInvariants(*again), "");
}

TEST_F(ModelFileDamageTest, OpeningADamagedFileReportsIt)
{
    Bytes damaged = m_good;
    PutU16(damaged, m_at.edgeAt(0) + 18, static_cast<std::uint16_t>(2 * m_at.edges));
    const std::string path = testing::TempDir() + "damaged.mod";
    {
        // The inner block closes the stream, so the bytes are on disk before the document opens
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    }
    CModelDoc other;
    // The document lives on the stack, so the framework must not delete it.
    other.SetAutoDelete(false);
    fw::TestUi().Clear();
    EXPECT_FALSE(other.OnOpenDocument(path));
    EXPECT_EQ(fw::TestUi().Texts(), std::vector<std::string>{"Cannot read " + path + ": it is damaged or not a file of this kind."});
    EXPECT_EQ(other.m_nEdges + other.m_nVertices + other.m_nBlocks, 0);  // emptied again
    std::remove(path.c_str());
}

// Random byte changes: whatever the reader accepts must be a model the
// program can walk and save again.
TEST_F(ModelFileDamageTest, RandomChangesNeverBreakTheReader)
{
    std::mt19937 random(20240611);
    // Starts behind the six signature bytes, since a change there would be refused at once and the
    // round would not reach the records. The upper bound is inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> position(6, m_good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> howMany(1, 4);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = m_good;
        // Between one and four writes; two may hit the same place or put back the value already
        // there, so a round can also load an undamaged file.
        for (int k = howMany(random); k > 0; --k)
            damaged[position(random)] = static_cast<std::uint8_t>(byte(random));
        std::unique_ptr<CModelDoc> model;
        try {
            model = LoadBytes(damaged);
        } catch (const fw::Exception&) {
            continue;
        }
        ++accepted;
        CItemPoolCursor cur;
        for (void* p = cur.First(model->m_blocks); p; p = cur.Next()) {
            auto* b = static_cast<CModelBlock*>(p);
            if (b->nFlags & BF_MESHED) {
                // The null call makes the collection start afresh for this block instead of
                // building on what an earlier one left.
                CollectBlockBoundaryNodes(nullptr);
                EXPECT_GE(CollectBlockBoundaryNodes(b), 0);
                (void)meshfixture::CheckMeshOrientation(b);
            }
        }
        // An accepted model may still be one that cannot be saved, so a framework exception is a
        // valid outcome. An exception of another type would fail the test.
        try {
            SaveBytes(*model);
        } catch (const fw::Exception&) {
        }
    }
    EXPECT_GT(accepted, 0);  // changes of coordinates and spacings are fine
    CollectBlockBoundaryNodes(nullptr);
}

}  // namespace
