// Picking model edges and blocks into the contour: a chain through
// auxiliary vertices goes in and out as one, a closed part of edges marks
// the blocks inside it, neighbouring block picks merge into the union's
// boundary and a repeated pick takes the block out again.
#include <gtest/gtest.h>

#include <cmath>

#include "PictureWorld.h"
#include "postproc/core/Contour.h"

using namespace picturetest;

namespace {

Results Potential(const TestModel& m)
{
    return Results(ProblemElectrostatics, m, [](float x, float y) { return std::vector<float>{x + y, -1, -1}; });
}

// Two unit squares side by side of one material (no second record on the shared edge).
TestModel TwoSquares(int n)
{
    TestModel m = solvertest::TwoSquares(n);
    m.blocks[1].label = m.blocks[0].label;
    return m;
}

// Segments join end to start, and the part's chain marks are balanced.
void ExpectJoined(const CContourPart& p)
{
    for (const CContourSegment* s = p.m_pFirst; s && s->m_pNext; s = s->m_pNext) {
        EXPECT_EQ(s->x1, s->m_pNext->x0);
        EXPECT_EQ(s->y1, s->m_pNext->y0);
        EXPECT_EQ(s->m_end.object, s->m_pNext->m_start.object);
    }
}

TEST(ContourPicking, AChainThroughAuxiliaryVerticesGoesInAndOutAsOne)
{
    Results r = Potential(Square(3));
    ShowDoc& doc = *r.doc;
    // The square's corners (1, 0) and (1, 1) become auxiliary: edges 0, 1, 2 are one chain.
    doc.Vertices()[1].flags |= CResultVertex::Auxiliary;
    doc.Vertices()[2].flags |= CResultVertex::Auxiliary;
    CContour contour;
    contour.SetEdgeCount(doc.EdgeCount());
    CContourPart* p = contour.AddPart();
    CResultEdge& middle = *doc.EdgeAt(1);
    ASSERT_TRUE(p->CanAppendEdge(middle));
    CContourSegment* first = p->AppendEdge(&middle.side[0]);
    contour.Recalculate();
    ASSERT_EQ(p->SegmentCount(), 3);
    EXPECT_EQ(first, p->m_pFirst);
    EXPECT_TRUE(first->m_nFlags & CContourSegment::ChainStart);
    EXPECT_FALSE(first->m_pNext->m_nFlags & (CContourSegment::ChainStart | CContourSegment::ChainEnd));
    EXPECT_TRUE(p->GetLastSegment()->m_nFlags & CContourSegment::ChainEnd);
    ExpectJoined(*p);
    EXPECT_NEAR(contour.m_dLength, 3.0, 1e-6);
    for (int e : {0, 1, 2}) {
        EXPECT_TRUE(p->ContainsEdge(*doc.EdgeAt(e))) << e;
        EXPECT_TRUE(doc.EdgeAt(e)->flags & kEdgeInContour) << e;
    }
    EXPECT_FALSE(p->ContainsEdge(*doc.EdgeAt(3)));
    EXPECT_EQ(contour.GetCloseState(), 2);  // ends at a vertex: an edge may follow
    // The closing edge 3 meets the chain's end: appended, the part closes.
    ASSERT_TRUE(p->CanAppendEdge(*doc.EdgeAt(3)));
    p->AppendEdge(&doc.EdgeAt(3)->side[0]);
    contour.Recalculate();
    EXPECT_TRUE(p->IsClosed());
    EXPECT_NEAR(std::fabs(p->m_dArea), 1.0, 1e-6);
    ExpectJoined(*p);
    // Delete Last: the single edge, then the three-edge chain at once, then the part.
    EXPECT_EQ(contour.RemovePart(nullptr), p);
    EXPECT_EQ(p->SegmentCount(), 3);
    EXPECT_FALSE(doc.EdgeAt(3)->flags & kEdgeInContour);
    EXPECT_EQ(contour.RemovePart(nullptr), nullptr);
    EXPECT_EQ(contour.m_nParts, 0);
    for (int e : {0, 1, 2})
        EXPECT_FALSE(doc.EdgeAt(e)->flags & kEdgeInContour) << e;
}

TEST(ContourPicking, AnEdgeMeetingThePartsStartReversesIt)
{
    Results r = Potential(Square(2));
    ShowDoc& doc = *r.doc;
    CContour contour;
    contour.SetEdgeCount(doc.EdgeCount());
    CContourPart* p = contour.AddPart();
    p->AppendEdge(&doc.EdgeAt(1)->side[0]);
    const CPointF start = p->m_pFirst->Start(), end = p->GetLastSegment()->End();
    // Edge 0 or edge 2 touches one end; whichever touches the start reverses the part first.
    for (int e : {0, 2}) {
        const CMergedEdge m = MergedEdge(*doc.EdgeAt(e), doc.EdgeCount());
        const bool atStart = (m.end[0]->x == start.x && m.end[0]->y == start.y) ||
                             (m.end[1]->x == start.x && m.end[1]->y == start.y);
        const bool atEnd = (m.end[0]->x == end.x && m.end[0]->y == end.y) ||
                           (m.end[1]->x == end.x && m.end[1]->y == end.y);
        if (atStart && !atEnd) {
            ASSERT_TRUE(p->CanAppendEdge(*doc.EdgeAt(e)));
            EXPECT_EQ(p->m_pFirst->Start().x, end.x);  // reversed
            EXPECT_EQ(p->m_pFirst->Start().y, end.y);
            p->AppendEdge(&doc.EdgeAt(e)->side[0]);
            ExpectJoined(*p);
            EXPECT_EQ(p->SegmentCount(), 2);
            return;
        }
    }
    FAIL() << "no edge met the part's start";
}

TEST(ContourPicking, NeighbouringBlocksMergeAndARepeatedPickTakesOneOut)
{
    Results r = Potential(TwoSquares(2));
    ShowDoc& doc = *r.doc;
    CResultBlock* left = doc.BlockAt(0);
    CResultBlock* right = doc.BlockAt(1);
    CContour contour;
    contour.AddBlockBoundary(doc, left);
    contour.Recalculate();
    ASSERT_EQ(contour.m_nParts, 1);
    EXPECT_TRUE(contour.FirstPart()->IsClosed());
    EXPECT_NEAR(contour.m_dArea, 1.0, 1e-6);
    EXPECT_EQ(contour.GetCloseState(), 4);   // only blocks may follow
    ExpectJoined(*contour.FirstPart());

    contour.AddBlockBoundary(doc, right);
    contour.Recalculate();
    ASSERT_EQ(contour.m_nParts, 1);
    EXPECT_TRUE(contour.FirstPart()->IsClosed());
    EXPECT_NEAR(contour.m_dArea, 2.0, 1e-6);
    EXPECT_NEAR(contour.m_dLength, 6.0, 1e-6);
    EXPECT_FALSE(doc.EdgeAt(6)->flags & kEdgeInContour);  // the shared edge is gone
    ExpectJoined(*contour.FirstPart());

    // Both blocks are inside the closed part of picked edges.
    MarkBlocksInContour(doc, contour, nullptr);
    EXPECT_TRUE(left->flags & kBlockInside);
    EXPECT_TRUE(right->flags & kBlockInside);
    EXPECT_FALSE(doc.OuterBlock()->flags & kBlockInside);

    // Picking the right block again takes it out.
    contour.AddBlockBoundary(doc, right);
    contour.Recalculate();
    ASSERT_EQ(contour.m_nParts, 1);
    EXPECT_TRUE(contour.FirstPart()->IsClosed());
    EXPECT_NEAR(contour.m_dArea, 1.0, 1e-6);
    EXPECT_NEAR(contour.m_dLength, 4.0, 1e-6);
    ExpectJoined(*contour.FirstPart());
    MarkBlocksInContour(doc, contour, nullptr);
    EXPECT_TRUE(left->flags & kBlockInside);
    EXPECT_FALSE(right->flags & kBlockInside);
}

TEST(ContourPicking, AClosedLineContourMarksTheBlocksItCrosses)
{
    Results r = Potential(TwoSquares(2));
    ShowDoc& doc = *r.doc;
    CContour contour;
    contour.SetPickTolerance(0.01);
    CContourPart* p = contour.AddPart();
    const CHitResult none{};
    // A triangle inside the left square only.
    p->AddLineOrArc(0.1f, 0.1f, none, 0.9f, 0.1f, none, 0);
    p->AddLineOrArc(0.9f, 0.1f, none, 0.5f, 0.9f, none, 0);
    p->AddLineOrArc(0.5f, 0.9f, none, 0.1f, 0.1f, none, 0);
    contour.Recalculate();
    MarkBlocksInContour(doc, contour, nullptr);
    EXPECT_EQ(doc.BlockAt(0)->flags & (kBlockInside | kBlockCrossed), kBlockInside | kBlockCrossed);
    EXPECT_FALSE(doc.BlockAt(1)->flags & kBlockInside);
}

}  // namespace
