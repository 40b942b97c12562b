// Boundary nodes of a block and the initial ring of boundary mesh edges.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "model/BoundaryRing.h"
#include "model/EdgeDiscretisation.h"

namespace {

using modeltest::ModelTest;

std::vector<CMeshNode*> ListNodes()
{
    std::vector<CMeshNode*> out;
    CItemPoolCursor cur;
    for (void* p = cur.First(BoundaryNodeList()); p; p = cur.Next())
        out.push_back(static_cast<CMeshNode*>(p));
    return out;
}

class BoundaryRingTest : public ModelTest {
protected:
    void SetUp() override { CollectBlockBoundaryNodes(nullptr); }
    void TearDown() override { CollectBlockBoundaryNodes(nullptr); }

    // The square (0,0)-(2,2) with spacing 1 at every corner: one node in the
    // middle of each side.
    CModelBlock* Square()
    {
        Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
        for (CModelVertex* v : Vertices())
            v->fSpacing = 1.0f;
        return Regions().at(0);
    }
};

TEST_F(BoundaryRingTest, NodesFollowTheContourWithEdgeNodesInSideDirection)
{
    CModelBlock* b = Square();
    ASSERT_EQ(CollectBlockBoundaryNodes(b), 8);
    const std::vector<CMeshNode*> nodes = ListNodes();
    ASSERT_EQ(nodes.size(), 8u);
    // Counter-clockwise from the origin of the start side: vertex, mid-point,
    // vertex, ... each mid-point halfway to the next vertex.
    for (std::size_t i = 0; i < 8; i += 2) {
        const CMeshNode* v = nodes[i];
        const CMeshNode* mid = nodes[i + 1];
        const CMeshNode* next = nodes[(i + 2) % 8];
        EXPECT_EQ(mid->x, (v->x + next->x) / 2) << i;
        EXPECT_EQ(mid->y, (v->y + next->y) / 2) << i;
        const double cross = double(mid->x - v->x) * (next->y - v->y) - double(mid->y - v->y) * (next->x - v->x);
        EXPECT_EQ(cross, 0.0);
    }
    const CModelVertex* first = Origin(b->pStart);
    EXPECT_EQ(nodes[0]->x, first->x);
    EXPECT_EQ(nodes[0]->y, first->y);
    double area = 0.0;
    for (std::size_t i = 0; i < 8; ++i)
        area += double(nodes[i]->x) * nodes[(i + 1) % 8]->y - double(nodes[(i + 1) % 8]->x) * nodes[i]->y;
    EXPECT_EQ(area / 2, 4.0);  // counter-clockwise
}

TEST_F(BoundaryRingTest, PairsEntriesWithTheFirstAllocationsOfAnEmptyBlock)
{
    CModelBlock* b = Square();
    ASSERT_EQ(CollectBlockBoundaryNodes(b), 8);
    EXPECT_EQ(b->pMeshEdges->GetCount(), 0);
    for (CMeshNode* n : ListNodes())
        EXPECT_EQ(static_cast<void*>(n->pSide), b->pMeshEdges->Alloc());
}

TEST_F(BoundaryRingTest, CachedBlockAnswersAtOnceAndNullForgetsIt)
{
    CModelBlock* b = Square();
    ASSERT_EQ(CollectBlockBoundaryNodes(b), 8);
    const std::vector<CMeshNode*> before = ListNodes();
    // A change the cache does not see: the count stays until it is dropped.
    for (CModelVertex* v : Vertices())
        v->fSpacing = 0.5f;
    EXPECT_EQ(CollectBlockBoundaryNodes(b), 8);
    EXPECT_EQ(BoundaryNodesBlock(), b);
    EXPECT_EQ(CollectBlockBoundaryNodes(nullptr), 0);
    EXPECT_EQ(BoundaryNodesBlock(), nullptr);
    EXPECT_EQ(CollectBlockBoundaryNodes(b), 16);
    // Refilled from the first element: the first nodes sit where they did.
    EXPECT_EQ(ListNodes()[0], before[0]);
}

TEST_F(BoundaryRingTest, VertexWithoutSpacingFailsAndEmptiesTheList)
{
    CModelBlock* b = Square();
    Vertices()[2]->fSpacing = 0.0f;
    b->pMeshEdges->Alloc();
    EXPECT_EQ(CollectBlockBoundaryNodes(b), -1);
    EXPECT_EQ(BoundaryNodeList().GetCount(), 0);
    EXPECT_EQ(b->pMeshEdges->GetCount(), 0);
    EXPECT_EQ(BoundaryNodesBlock(), nullptr);
}

TEST_F(BoundaryRingTest, NeighboursShareTheNodesOfTheirCommonEdge)
{
    Polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    Line(2, 0, 4, 0);
    Line(4, 0, 4, 2);
    Line(4, 2, 2, 2);
    for (CModelVertex* v : Vertices())
        v->fSpacing = 0.3f;
    const std::vector<CModelBlock*> regions = Regions();
    ASSERT_EQ(regions.size(), 2u);
    auto shared = [&](CModelBlock* b) {
        CollectBlockBoundaryNodes(b);
        std::vector<std::pair<float, float>> out;
        for (CMeshNode* n : ListNodes())
            if (n->x == 2.0f && n->y > 0.0f && n->y < 2.0f)
                out.emplace_back(n->x, n->y);
        return out;
    };
    std::vector<std::pair<float, float>> left = shared(regions[0]);
    const std::vector<std::pair<float, float>> right = shared(regions[1]);
    ASSERT_FALSE(left.empty());
    // Walked in opposite directions: the same positions, bit for bit.
    std::reverse(left.begin(), left.end());
    EXPECT_EQ(left, right);
}

TEST_F(BoundaryRingTest, RingOfBoundarySegments)
{
    CModelBlock* b = Square();
    ASSERT_EQ(BuildBoundaryRing(b), 8);
    EXPECT_EQ(b->nMeshEdges, 8);
    EXPECT_EQ(b->pMeshEdges->GetCount(), 8);
    const std::vector<CMeshNode*> e = ListNodes();
    std::vector<CMeshEdge*> m;
    CItemPoolCursor cur;
    for (void* p = cur.First(*b->pMeshEdges); p; p = cur.Next())
        m.push_back(static_cast<CMeshEdge*>(p));
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t next = (i + 1) % 8;
        const std::size_t prev = (i + 7) % 8;
        EXPECT_EQ(m[i]->side[0].pNode, e[next]) << i;
        EXPECT_EQ(m[i]->side[1].pNode, e[i]) << i;
        // Ring of e(i): side 0 of m(i) and side 1 of m(i-1), each the other's next.
        EXPECT_EQ(m[i]->side[0].pNext, &m[prev]->side[1]) << i;
        EXPECT_EQ(m[prev]->side[1].pNext, &m[i]->side[0]) << i;
        EXPECT_EQ(e[i]->pSide, &m[prev]->side[1]) << i;
    }
    // Inside faces on the left of side 0: the contour walk twin(s).next goes
    // round the boundary forwards.
    const CMeshSide* s = &m[0]->side[0];
    for (std::size_t i = 1; i <= 8; ++i) {
        s = Twin(const_cast<CMeshSide*>(s))->pNext;
        EXPECT_EQ(s, &m[i % 8]->side[0]) << i;
    }
}

TEST_F(BoundaryRingTest, SingleTriangleBlockHasThreeSegments)
{
    Polygon({{0, 0}, {1, 0}, {0, 1}});
    for (CModelVertex* v : Vertices())
        v->fSpacing = 5.0f;  // no inner edge nodes
    EXPECT_EQ(BuildBoundaryRing(Regions().at(0)), 3);
}

TEST_F(BoundaryRingTest, UndiscretisableContourLeavesNoMeshEdges)
{
    CModelBlock* b = Square();
    Vertices()[1]->fSpacing = 0.0f;
    EXPECT_EQ(BuildBoundaryRing(b), -1);
    EXPECT_EQ(b->nMeshEdges, 0);
    EXPECT_EQ(b->pMeshEdges->GetCount(), 0);
}

}  // namespace
