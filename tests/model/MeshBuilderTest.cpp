// The mesh driver end to end: meshes obey the counting and orientation rules,
// neighbours share their nodes, failures and Esc leave the model as it was,
// and mesh removal gives the geometry back.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "MeshTestSupport.h"
#include "platform/FakeWindows.h"
#include "platform/core/Application.h"
#include "model/AdvancingFront.h"
#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"
#include "model/BlockSplitting.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsModel.h"

using namespace meshtest;
using modeltest::kPi;

namespace {

TEST_F(MeshTest, TriangleGetsNoEdgeAndNoNode)
{
    Polygon({{0, 0}, {1, 0}, {0, 1}});
    UserSpacing(5.0f);
    ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    CModelBlock* r = RegionAt(0.2f, 0.2f);
    EXPECT_EQ(r->nMeshEdges, 3);
    EXPECT_EQ(r->nInnerNodes, 0);
    const CMeshStatistics st = CheckAllMeshes();
    EXPECT_EQ(st.nTriangles, 1);
    EXPECT_EQ(doc.m_nMeshNodes, 3);
}

// A square of side n with spacing 1 has 4 n boundary nodes.  With 40 the
// part is too large for one front (40 * 40 * 0.125 = 200 > 150) and is cut;
// with 32 it is below the smallest size that is ever cut (36).
TEST_F(MeshTest, SquareOf40NodesIsCutAndOf32IsNot)
{
    for (float side : {10.0f, 8.0f}) {
        SCOPED_TRACE(side);
        Drawing d;
        d.Polygon({{0, 0}, {side, 0}, {side, side}, {0, side}});
        for (CModelVertex* v : d.Vertices()) {
            v->fSpacing = 1.0f;
            v->nFlags |= VF_USERSPACING;
        }
        ASSERT_EQ(BuildMesh(d.doc, nullptr, false), 0);
        CModelBlock* r = d.doc.BlockAtPoint(1, 1);
        int parts = 0;
        for (CModelBlock* p = r; p; p = p->pNext)
            ++parts;
        if (side == 10.0f)
            EXPECT_GT(parts, 1);
        else
            EXPECT_EQ(parts, 1);
        CMeshStatistics st;
        EXPECT_EQ(CheckRegionMesh(d.doc, r, &st), "");
        EXPECT_EQ(CheckMeshNodeCounts(d.doc), "");
        EXPECT_NEAR(st.area, double(side) * side, 1e-3 * side * side);
        EXPECT_GT(st.minAngle, 25.0);
    }
}

TEST_F(MeshTest, HolesAndPointHolesAreLeftOut)
{
    Polygon({{0, 0}, {10, 0}, {10, 8}, {0, 8}});
    Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}});   // square hole
    Circle(7, 5, 1.5f, 6);                        // round hole of arcs
    V(3, 6.5f);                                   // point hole
    UserSpacing(0.4f);
    CModelBlock* region = RegionAt(1, 1);
    // The holes' own regions are not meshed when only the outer one is.
    ASSERT_EQ(BuildMesh(doc, region, false), 0);
    CMeshStatistics st;
    EXPECT_EQ(CheckRegionMesh(doc, region, &st), "");
    EXPECT_EQ(CheckMeshNodeCounts(doc), "");
    EXPECT_EQ(CheckModelInvariants(doc), "");
    // Outer minus the square minus the polygon of the circle's nodes.
    const double circle = 1.5 * 1.5 * kPi;
    EXPECT_NEAR(st.area, 80.0 - 4.0 - circle, 0.05 * circle);
    // The point hole is a node of the mesh: its vertex is a mesh node.
    EXPECT_TRUE(VertexAt(3, 6.5f)->nFlags & VF_MESHNODE);
    // No hole is left in the region's chain: all were bridged.
    for (CModelBlock* p = region->pNext; p; p = p->pNext)
        EXPECT_EQ(p->pOwner, region);
}

TEST_F(MeshTest, NeighboursShareTheirEdgeNodes)
{
    Polygon({{0, 0}, {6, 0}, {6, 4}, {0, 4}});
    Polygon({{6, 0}, {12, 0}, {12, 4}, {6, 4}});
    UserSpacing(0.5f);
    UserSpacingAt(6, 4, 0.2f);   // a graded shared edge
    CModelEdge* shared = EdgeBetween(6, 0, 6, 4);
    ASSERT_NE(shared, nullptr);
    CItemPool pts(sizeof(CEdgeNode));
    const int n = CountEdgeNodes(shared, &pts);
    ASSERT_GT(n, 10);
    ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    CheckAllMeshes();
    // The boundary nodes on the shared line, as each side has them.
    auto nodesOnLine = [&](CModelBlock* region) {
        std::vector<std::pair<float, float>> out;
        for (CModelBlock* p = region; p; p = p->pNext) {
            CollectBlockBoundaryNodes(nullptr);
            const int B = CollectBlockBoundaryNodes(p);
            for (int i = 0; i < B; ++i) {
                const auto* node = static_cast<const CMeshNode*>(BoundaryNodeList().GetAt(i));
                if (node->x == 6.0f && node->y > 0.0f && node->y < 4.0f)
                    out.emplace_back(node->x, node->y);
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    const auto left = nodesOnLine(RegionAt(3, 2));
    const auto right = nodesOnLine(RegionAt(9, 2));
    EXPECT_EQ(left, right);   // exactly the same nodes
    // And they are the edge's nodes before meshing, to float rounding (where
    // a cut split the edge, its pieces carry on the same progression).
    ASSERT_EQ(static_cast<int>(left.size()), n);
    std::vector<float> before;
    for (int k = 0; k < n; ++k)
        before.push_back(static_cast<const CEdgeNode*>(pts.GetAt(k))->y);
    std::sort(before.begin(), before.end());
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(left[static_cast<std::size_t>(k)].second, before[static_cast<std::size_t>(k)], 1e-5);
    // Removing one of the two keeps the shared nodes counted.
    doc.RemoveMesh(RegionAt(3, 2));
    EXPECT_EQ(CheckMeshNodeCounts(doc), "");
    for (CModelEdge* e : Edges()) {
        if (StartVertex(e)->x == 6.0f && EndVertex(e)->x == 6.0f) {
            EXPECT_TRUE(e->nFlags & EF_MESHNODES);
        }
    }
    EXPECT_EQ(CheckModelInvariants(doc), "");
}

TEST_F(MeshTest, SplitEdgeOfAMeshedNeighbourKeepsItsNodes)
{
    // The left block is meshed first; the right one, with a hole near the
    // shared edge, is bridged and cut across it, splitting the shared edge
    // at auxiliary vertices.
    Polygon({{0, 0}, {5, 0}, {5, 10}, {0, 10}});
    Polygon({{5, 0}, {15, 0}, {15, 10}, {5, 10}});
    Polygon({{5.6f, 4}, {7, 4}, {7, 6}, {5.6f, 6}});
    UserSpacing(0.3f);
    UserSpacingAt(5, 10, 0.9f);
    ASSERT_EQ(BuildMesh(doc, RegionAt(1, 1), false), 0);
    ASSERT_EQ(BuildMesh(doc, RegionAt(10, 1), false), 0);
    CheckAllMeshes();
    // The left mesh still fits its boundary: rechecked above through the
    // region's parts, with the shared edge now in pieces.
    int aux = 0;
    for (CModelVertex* v : Vertices())
        aux += (v->nFlags & VF_AUX) ? 1 : 0;
    EXPECT_GT(aux, 0);
    // Removing the left mesh keeps the pieces counted for the right one;
    // removing the right one then glues the shared edge again.
    doc.RemoveMesh(RegionAt(1, 1));
    CheckAllMeshes();
    doc.RemoveMesh(RegionAt(10, 1));
    ExpectNoMeshLeft();
    EXPECT_EQ(CheckModelInvariants(doc), "");
    EXPECT_NE(EdgeBetween(5, 0, 5, 10), nullptr);
}

TEST_F(MeshTest, OnlyTheSelectedBlockIsMeshed)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Polygon({{3, 0}, {5, 0}, {5, 2}, {3, 2}});
    UserSpacing(0.5f);
    CModelBlock* a = RegionAt(1, 1);
    CModelBlock* b = RegionAt(4, 1);
    b->nFlags |= BF_SELECTED;
    ++doc.m_nSelBlocks;
    ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    EXPECT_FALSE(a->nFlags & BF_MESHED);
    EXPECT_TRUE(b->nFlags & BF_MESHED);
    EXPECT_EQ(doc.m_nSelBlocks, 0);   // meshing unselects
    EXPECT_FALSE(doc.m_pOuterBlock->nFlags & BF_MESHED);
    // Labelled only: a is unlabelled and stays as it is.
    EXPECT_EQ(BuildMesh(doc, nullptr, true), 0);
    EXPECT_FALSE(a->nFlags & BF_MESHED);
    EXPECT_EQ(BuildMesh(doc, nullptr, false), 0);
    EXPECT_TRUE(a->nFlags & BF_MESHED);
    CheckAllMeshes();
}

TEST_F(MeshTest, HolesAndTheOutsideAreNotMeshedByThemselves)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    Polygon({{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    V(3, 3);
    UserSpacing(0.5f);
    RecalcSpacing(doc);
    const std::vector<std::uint8_t> start = FileBytes();
    CModelBlock* region = RegionAt(0.5f, 0.5f);
    std::vector<CModelBlock*> holes = HolesOf(region);
    ASSERT_EQ(holes.size(), 2u);
    for (CModelBlock* h : holes)
        EXPECT_EQ(MeshBlock(doc, h), -1);
    EXPECT_EQ(MeshBlock(doc, doc.m_pOuterBlock), -1);
    EXPECT_EQ(FileBytes(), start);
    EXPECT_TRUE(ui->Texts().empty());
}

TEST_F(MeshTest, RemoveMeshGivesTheGeometryBack)
{
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Polygon({{3, 3}, {6, 3}, {6, 6}, {3, 6}});
    V(8, 8);
    UserSpacing(0.35f);
    const int vertices = doc.m_nVertices, edges = doc.m_nEdges, blocks = doc.m_nBlocks;
    CModelBlock* region = RegionAt(1, 1);
    ASSERT_EQ(BuildMesh(doc, region, false), 0);
    const CMeshStatistics first = CheckAllMeshes();
    EXPECT_GT(doc.m_nEdges, edges);
    doc.RemoveMesh(region);
    ExpectNoMeshLeft();
    EXPECT_EQ(doc.m_nVertices, vertices);
    EXPECT_EQ(doc.m_nEdges, edges);
    EXPECT_EQ(doc.m_nBlocks, blocks);
    EXPECT_EQ(CheckModelInvariants(doc), "");
    EXPECT_EQ(CheckModelGeometry(doc), "");
    EXPECT_EQ(HolesOf(region).size(), 2u);
    // Meshing again builds the same mesh.
    ASSERT_EQ(BuildMesh(doc, region, false), 0);
    const CMeshStatistics second = CheckAllMeshes();
    EXPECT_EQ(second.nTriangles, first.nTriangles);
    EXPECT_EQ(second.nParts, first.nParts);
    EXPECT_DOUBLE_EQ(second.minAngle, first.minAngle);
    // Meshing a meshed block rebuilds it.
    ASSERT_EQ(MeshBlock(doc, region), 0);
    EXPECT_EQ(CheckAllMeshes().nTriangles, first.nTriangles);
    // A meshed model read back from its file: the parts are found again
    // (cut edges in their contours) and go with the mesh.
    fw::ArchiveWriter ar;
    doc.Save(ar);
    CModelDoc read;
    read.SetAutoDelete(false);
    fw::ArchiveReader in(ar.Take(), "meshed.mod");
    read.Load(in);
    CModelBlock* again = read.BlockAtPoint(1, 1);
    CMeshStatistics st;
    EXPECT_EQ(CheckRegionMesh(read, again, &st), "");
    EXPECT_EQ(st.nTriangles, first.nTriangles);
    read.RemoveMesh(again);
    EXPECT_EQ(read.m_nMeshNodes, 0);
    EXPECT_EQ(read.m_nEdges, edges);
    EXPECT_EQ(read.m_nVertices, vertices);
    EXPECT_EQ(read.m_nBlocks, blocks);
    EXPECT_EQ(CheckModelInvariants(read), "");
}

// Esc at any poll, in bridging, cutting, the front or smoothing, gives back
// the model byte for byte (its file, time stamp aside).
TEST_F(MeshTest, EscLeavesTheModelExactlyAsBefore)
{
    Polygon({{0, 0}, {12, 0}, {12, 9}, {0, 9}});
    Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
    Circle(8, 5, 1.5f, 5);
    V(3, 7);
    UserSpacing(0.3f);
    // A neighbour that is already meshed shares an edge.
    Polygon({{12, 0}, {16, 0}, {16, 9}, {12, 9}});
    UserSpacing(0.3f);
    ASSERT_EQ(BuildMesh(doc, RegionAt(14, 1), false), 0);
    RecalcSpacing(doc);
    int polls = 0;
    {
        // How many polls a whole run makes.
        auto& counter = fw::InstallScriptedUi();
        ASSERT_EQ(BuildMesh(doc, RegionAt(1, 1), false), 0);
        polls = counter.EscPolls();
        doc.RemoveMesh(RegionAt(1, 1));
    }
    ASSERT_GT(polls, 20);
    // Poll counts of later runs differ a little (saving packs the lists, and
    // ties go by storage order): a run that ends before its Esc is undone.
    int cancelled = 0;
    for (int at : {2, 3, 5, polls / 10, polls / 3, polls / 2, polls * 3 / 4, polls * 9 / 10}) {
        SCOPED_TRACE(at);
        auto& esc = fw::InstallScriptedUi();
        RecalcSpacing(doc);
        const std::vector<std::uint8_t> start = FileBytes();
        esc.PressEscAtPoll(at);
        if (BuildMesh(doc, RegionAt(1, 1), false) == 0) {
            doc.RemoveMesh(RegionAt(1, 1));
            continue;
        }
        ++cancelled;
        EXPECT_TRUE(esc.Texts().empty());   // silent
        EXPECT_EQ(FileBytes(), start);
        EXPECT_EQ(CheckModelInvariants(doc), "");
        EXPECT_EQ(CheckMeshNodeCounts(doc), "");
        EXPECT_FALSE(RegionAt(1, 1)->nFlags & BF_MESHED);
    }
    EXPECT_GE(cancelled, 7);
}

TEST_F(MeshTest, AFailedBlockShowsItsMessageAndStaysAsItWas)
{
    // Two arcs between two vertices with a spacing far above the circle:
    // two boundary nodes enclose nothing.
    Arc(1, 0, -1, 0, kPi);
    Arc(-1, 0, 1, 0, kPi);
    UserSpacing(50.0f);
    const std::vector<std::uint8_t> start = FileBytes();
    EXPECT_EQ(BuildMesh(doc, nullptr, false), -1);
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_EQ(ui->Texts()[0], fw::LoadString(IDS_SPACING_TOO_BIG));
    EXPECT_EQ(FileBytes(), start);
    ExpectNoMeshLeft();
}

TEST_F(MeshTest, TheActiveViewZoomsToAFailedBlock)
{
    fw::Application app;
    fwtest::FakeMainFrame main;
    app.SetMainFrame(&main);
    auto child = std::make_unique<fwtest::FakeChildFrame>();
    fwtest::FakeView* view = child->AddView(&doc);
    main.activeChild = child.get();
    // The rectangle lives in the zooming routine's frame: the view keeps a copy.
    fwtest::CopyHintAs<CRect2f>(kHintZoomToRect);
    Arc(1, 0, -1, 0, kPi);
    Arc(-1, 0, 1, 0, kPi);
    UserSpacing(50.0f);
    EXPECT_EQ(BuildMesh(doc, nullptr, false), -1);
    int zooms = 0;
    for (const fwtest::Update& u : view->updates) {
        if (u.hint != kHintZoomToRect)
            continue;
        ++zooms;
        ASSERT_TRUE(u.value.has_value());
        const auto* r = std::any_cast<CRect2f>(&u.value);
        // The contour's box (-1, -1, 1, 1), half-sizes 1.2 times as large.
        EXPECT_NEAR(r->x0, -1.2f, 1e-5);
        EXPECT_NEAR(r->y0, -1.2f, 1e-5);
        EXPECT_NEAR(r->x1, 1.2f, 1e-5);
        EXPECT_NEAR(r->y1, 1.2f, 1e-5);
    }
    EXPECT_EQ(zooms, 1);
    // A view of another document is left alone.
    CModelDoc other;
    other.SetAutoDelete(false);
    other.OnNewDocument();
    child->views.clear();
    fwtest::FakeView* elsewhere = child->AddView(&other);
    EXPECT_EQ(BuildMesh(doc, nullptr, false), -1);
    for (const fwtest::Update& u : elsewhere->updates)
        EXPECT_NE(u.hint, kHintZoomToRect);
    app.SetMainFrame(nullptr);
}

TEST_F(MeshTest, AVertexWithoutSpacingFailsTheBlockWithAMessage)
{
    Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    UserSpacing(0.5f);
    FrozenWithoutSpacingAt(4, 4);
    const std::vector<std::uint8_t> start = FileBytes();
    EXPECT_EQ(BuildMesh(doc, nullptr, false), -1);
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_EQ(ui->Texts()[0], fw::LoadString(IDS_BLOCK_NO_SPACING));
    EXPECT_EQ(FileBytes(), start);
}

// A vertex without spacing is named as such even where the other vertices'
// spacings are too small as well.
TEST_F(MeshTest, AMissingSpacingIsReportedBeforeATooSmallOne)
{
    Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    UserSpacing(0.0001f);
    FrozenWithoutSpacingAt(10, 10);
    EXPECT_EQ(BuildMesh(doc, nullptr, false), -1);
    EXPECT_EQ(ui->Texts(), std::vector<std::string>{fw::LoadString(IDS_BLOCK_NO_SPACING)});
}

// A spacing so small that an edge would need more nodes than it can carry
// (the 0.0001 cm on a 10 cm square asks for 100000 per side) is
// refused with that reason and the smallest spacing the block accepts, the
// largest of its refused edges' limits L / (32767 + 1.5) rounded up to 4
// digits: 10 / 32768.5 = 3.0517e-4, 100 / 32768.5 = 3.0517e-3, a half
// circle of radius 1 (pi) 9.5872e-5.  That spacing discretises the block's
// whole boundary; one unit less in the last digit does not.
TEST_F(MeshTest, ASpacingTooSmallForTheModelNamesTheSmallestAccepted)
{
    const struct {
        int unit;
        const char* name;
        std::vector<std::pair<float, float>> corners;   // none: a circle of two arcs
        float spacing;
        const char* smallest;
        const char* below;
    } rows[] = {
        {2, "cm", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.0001f, "0.0003052", "0.0003051"},
        // Micron, as the program names it.  The short sides (20000 nodes) are
        // accepted; the long ones set the limit.
        {7, "μ", {{0, 0}, {100, 0}, {100, 20}, {0, 20}}, 0.001f, "0.003052", "0.003051"},
        {0, "m", {}, 1e-5f, "0.00009588", "0.00009587"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.smallest);
        Drawing d;
        d.doc.m_nUnit = r.unit;
        if (r.corners.empty()) {
            d.Arc(1, 0, -1, 0, kPi);
            d.Arc(-1, 0, 1, 0, kPi);
        } else {
            for (std::size_t i = 0; i < r.corners.size(); ++i) {
                const auto& a = r.corners[i];
                const auto& b = r.corners[(i + 1) % r.corners.size()];
                d.Line(a.first, a.second, b.first, b.second);
            }
        }
        auto spacingEverywhere = [&](float s) {
            for (CModelVertex* v : d.Vertices()) {
                v->fSpacing = s;
                v->nFlags |= VF_USERSPACING;
            }
            d.doc.m_bSpacingDirty = true;
        };
        spacingEverywhere(r.spacing);
        ui->Clear();
        EXPECT_EQ(BuildMesh(d.doc, nullptr, false), -1);
        const std::string expected = fw::FormatId(IDS_SPACING_TOO_SMALL, {r.smallest, r.name, "32767"});
        EXPECT_EQ(ui->Texts(), std::vector<std::string>{expected});
        ASSERT_EQ(d.Regions().size(), 1u);
        CModelBlock* region = d.Regions()[0];
        EXPECT_FALSE(region->nFlags & BF_MESHED);

        spacingEverywhere(std::stof(r.smallest));
        CollectBlockBoundaryNodes(nullptr);
        EXPECT_GT(CollectBlockBoundaryNodes(region), 0);
        spacingEverywhere(std::stof(r.below));
        CollectBlockBoundaryNodes(nullptr);
        EXPECT_EQ(CollectBlockBoundaryNodes(region), -1);
        CollectBlockBoundaryNodes(nullptr);
    }
}

TEST_F(MeshTest, StatusShowsTheGrowingNodeCount)
{
    Polygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}});
    UserSpacing(0.25f);
    ASSERT_EQ(BuildMesh(doc, nullptr, false), 0);
    const std::vector<std::string> texts = ui->StatusTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), fw::LoadString(IDS_SPLITTING_BLOCK));
    EXPECT_EQ(texts.back(), "");   // idle again
    const std::string last = fw::FormatIdPrintf(IDS_BUILDING_MESH, doc.m_nMeshNodes);
    EXPECT_NE(std::find(texts.begin(), texts.end(), last), texts.end());
}

TEST_F(MeshTest, AutomaticSpacingMeshesAnUnspacedModel)
{
    Polygon({{0, 0}, {10, 0}, {10, 1}, {6, 1}, {6, 6}, {0, 6}});
    Circle(3, 3, 1, 8);
    ASSERT_EQ(BuildMesh(doc, RegionAt(0.5f, 0.5f), false), 0);
    const CMeshStatistics st = CheckAllMeshes();
    EXPECT_GT(st.nTriangles, 20);
    EXPECT_GT(st.minAngle, 15.0);
}

// Random polygons with random holes, meshed with user spacings of mixed
// sizes: every one must mesh, and every mesh must be whole and positive.
TEST_F(MeshTest, RandomPolygonsWithHolesAllMesh)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        Drawing d;
        // A star-shaped outer polygon round (0, 0).
        const int n = 5 + static_cast<int>(unit(rng) * 10);
        std::vector<std::pair<float, float>> outer;
        std::vector<double> radius;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * (i + 0.2 + 0.6 * unit(rng)) / n;
            const double r = 6.0 + 4.0 * unit(rng);
            radius.push_back(r);
            outer.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
        }
        for (int i = 0; i < n; ++i)
            d.Line(outer[i].first, outer[i].second, outer[(i + 1) % n].first, outer[(i + 1) % n].second);
        // Holes well inside: small squares, circles and points on a ring of radius 3.
        const int holes = static_cast<int>(unit(rng) * 4);
        for (int h = 0; h < holes; ++h) {
            const double a = 2 * kPi * h / std::max(holes, 1) + unit(rng);
            const float cx = static_cast<float>(3.0 * std::cos(a));
            const float cy = static_cast<float>(3.0 * std::sin(a));
            const int kind = static_cast<int>(unit(rng) * 3);
            if (kind == 0)
                d.Polygon({{cx - 0.6f, cy - 0.6f}, {cx + 0.6f, cy - 0.6f}, {cx + 0.6f, cy + 0.6f}, {cx - 0.6f, cy + 0.6f}});
            else if (kind == 1)
                d.Circle(cx, cy, 0.7f, 3 + static_cast<int>(unit(rng) * 5));
            else
                d.V(cx, cy);
        }
        const float base = static_cast<float>(0.2 + 0.6 * unit(rng));
        for (CModelVertex* v : d.Vertices()) {
            v->fSpacing = static_cast<float>(base * (0.5 + unit(rng)));
            v->nFlags |= VF_USERSPACING;
        }
        CModelBlock* region = d.doc.BlockAtPoint(0.1f, 0.1f);
        if (region->pOwner)
            region = region->pOwner;
        ASSERT_EQ(BuildMesh(d.doc, region, false), 0) << (ui->Texts().empty() ? "" : ui->Texts().back());
        CMeshStatistics st;
        EXPECT_EQ(CheckRegionMesh(d.doc, region, &st), "");
        EXPECT_EQ(CheckMeshNodeCounts(d.doc), "");
        EXPECT_EQ(CheckModelInvariants(d.doc), "");
        EXPECT_EQ(CheckModelGeometry(d.doc), "");   // no cut edge crosses an edge
        EXPECT_GT(st.minAngle, 5.0);
        d.doc.RemoveMesh(region);
        EXPECT_EQ(CheckModelInvariants(d.doc), "");
        EXPECT_EQ(d.doc.m_nMeshNodes, 0);
    }
}

// The indexes of large fronts give the same answers as walking the front:
// the same mesh, node for node.
TEST_F(MeshTest, FrontIndexesBuildTheSameMeshAsTheWalk)
{
    auto build = [](int threshold) {
        const int old = SetFrontIndexThreshold(threshold);
        Drawing d;
        d.Polygon({{0, 0}, {9, 0}, {9, 3}, {4, 3}, {4, 7}, {0, 7}});
        d.Circle(2, 2, 0.8f, 4);
        for (CModelVertex* v : d.Vertices()) {
            v->fSpacing = v->x > 5 ? 0.2f : 0.45f;
            v->nFlags |= VF_USERSPACING;
        }
        CModelBlock* region = d.doc.BlockAtPoint(0.2f, 0.2f);
        const int result = BuildMesh(d.doc, region, false);
        SetFrontIndexThreshold(old);
        EXPECT_EQ(result, 0);
        std::vector<float> coords;
        for (CModelBlock* p = region; p; p = p->pNext) {
            CItemPoolCursor cur;
            for (void* q = cur.First(*p->pMeshNodes); q; q = cur.Next()) {
                coords.push_back(static_cast<CMeshNode*>(q)->x);
                coords.push_back(static_cast<CMeshNode*>(q)->y);
            }
            coords.push_back(p->nMeshEdges);
        }
        return coords;
    };
    const std::vector<float> walked = build(1 << 30);
    const std::vector<float> indexed = build(4);
    EXPECT_GT(walked.size(), 100u);
    EXPECT_EQ(walked, indexed);
}

TEST(AngleCodeTest, CodesOfATable)
{
    const CPointF c(0, 0);
    struct Case {
        CPointF u, v;
        int code;
    };
    const Case cases[] = {
        {{1, 0}, {0, 1}, 15000},                  // 90 degrees counter-clockwise
        {{0, 1}, {1, 0}, kCodeStraight},          // 270: reflex
        {{1, 0}, {-1, 0}, kCodeStraight},         // 180: straight
        {{1, 0}, {2, 0}, kCodeStraight},          // 0
        {{1, 0}, {0.5f, 0.8660254f}, 10000},      // 60
        {{1, 0}, {1, 1}, 7500},                   // 45
        {{1, 0}, {-1, 0.0001f}, 29999},           // just under 180
    };
    for (const Case& k : cases)
        EXPECT_EQ(AngleCode(k.u, c, k.v), k.code) << k.v.x << "," << k.v.y;
}

TEST(EstimateMeshNodesTest, AreaOverSpacingSquared)
{
    modeltest::Drawing d;
    d.Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    for (CModelVertex* v : d.Vertices())
        v->fSpacing = 1.0f;
    EXPECT_NEAR(EstimateMeshNodes(d.doc), 130.0, 1e-9);
    d.Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
    for (CModelVertex* v : d.Vertices())
        v->fSpacing = 1.0f;
    // The hole's area is subtracted; its own region counts too.
    EXPECT_NEAR(EstimateMeshNodes(d.doc), 1.3 * 96 + 1.3 * 4, 1e-9);
    d.Vertices()[0]->fSpacing = 0.0f;
    EXPECT_EQ(EstimateMeshNodes(d.doc), 100000.0);
}

}  // namespace
