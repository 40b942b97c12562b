// The walk of one contour segment through the mesh of a results document.
//
// The segment is cut into pieces, one per stretch inside one block (or
// along one model edge, where the mode picks the block of one side), and
// every piece inside a block with results into steps, one per mesh
// triangle crossed.  The samples are the points where the segment meets
// the mesh: its ends, where it enters and leaves blocks, every crossing of
// a triangle side and every node it passes through (a node hit takes the
// node's own record).  A picked model edge gives one piece with a step per
// interval between the edge's mesh nodes.
//
//   CContourWalker w;
//   w.Init(doc, segment);
//   while (w.NextElement()) {
//       if (!w.HasResults()) continue;          // a stretch outside the results
//       while (w.NextStep()) { CResultNode a, b; w.GetStepPoints(a, b); ... }
//   }
//
// The tolerance and every mark the walk needs are the walker's own: a walk
// started while another is in progress (a redraw during an Esc poll)
// disturbs nothing.  Every walk ends: a step must advance by more than the
// tolerance and a piece takes at most a bound set by its block's triangles.
// NextElement loads the block's boundary records into the document's
// shared buffer (ShowDoc::LoadElementGeometry), so records of an earlier
// block must not be used after it.
//
// Interface thread only.
#pragma once

#include <vector>

#include "postproc/core/Contour.h"
#include "postproc/core/ResultRecords.h"

class ShowDoc;

// Where a sample lies.
struct CWalkLocation {
    enum : int { Nothing = 0, OnEdge = 1, AtNode = 2, InElement = 4, Unlocated = 16 };
    int kind = Nothing;
    CPointF point;
    double length = 0.0;                 // along the segment from its start
    const CResultNode* node = nullptr;   // AtNode
};

class CContourWalker {
public:
    // Mode along a model edge between two blocks: bit 0 prefers the block
    // of the other face (the one on the right of the direction of travel),
    // bit 1 falls back to the other block when the preferred one has no
    // results.  3: the other face when it has results, else the own side's;
    // 0: always the side running with the segment.
    // `tolerance` < 0 takes the document's.
    void Init(ShowDoc& doc, const CContourSegment& segment, int mode = 3, double tolerance = -1.0);
    // The next piece; false after the last.
    bool NextElement();
    // The next step of the current piece; false after its last (or at once
    // for a piece without results).
    bool NextStep();
    // The records at the step's two ends: a node's own record, or the
    // linear interpolation of the step's triangle at the point.
    void GetStepPoints(CResultNode& start, CResultNode& end) const;

    // The model vertices the segment passes within the tolerance (a picked
    // edge: its two vertices), known from Init on.  What lies on the contour
    // is decided by these, not by an exact test that rounding would sway.
    const std::vector<const CResultVertex*>& TouchedVertices() const { return m_touched; }

    // A triangle near the segment's start (the last of the previous
    // segment's walk): the first triangle is then found by walking from it
    // instead of searching the whole block.  Ignored when of another block.
    void SetStartHint(CResultMeshSide* element) { m_pHint = element; }
    // The triangle of the last step taken; null before the first.
    CResultMeshSide* LastElement() const { return m_pElement; }

    CResultBlock* Block() const { return m_pBlock; }
    bool HasResults() const;
    const CContourSegment& Segment() const { return m_segment; }
    double PieceStart() const { return m_pieceFrom; }
    double PieceEnd() const { return m_pieceTo; }
    const CWalkLocation& StepStart() const { return m_stepStart; }
    const CWalkLocation& StepEnd() const { return m_stepEnd; }
    double Tolerance() const { return m_dTolerance; }
    double Length() const { return m_dLength; }
    // The point at a length along the segment.
    CPointF PointAt(double length) const;

private:
    struct Piece {
        double from = 0.0, to = 0.0;
        CResultBlock* block = nullptr;
        bool alongEdge = false;
        int set = 0;   // picked edges: 1 takes the nodes' second sector set
    };
    void CutIntoPieces();
    void ClassifyPiece(Piece& piece) const;
    // An arc segment on the circle of an arc edge (same centre and radius
    // within the tolerance) whose point `m` lies on the edge.
    bool RunsAlongArcEdge(const CResultEdge& edge, CPointF m) const;
    bool NextEdgeStep();
    // The triangle of the block (given by one of its halves) that best holds
    // the point, among all (`candidates` null) or the given ones.
    CResultMeshSide* BestElement(double x, double y, const std::vector<CResultMeshSide*>* candidates) const;
    bool IsOutward(const CResultMeshSide* h) const;
    bool InBlock(const CResultMeshSide* h) const;
    // From `start`, across the side the point lies beyond, until a triangle
    // holds it; null when the block's boundary is in the way.
    CResultMeshSide* WalkTo(CResultMeshSide* start, double x, double y) const;
    // The first triangle of a piece: from the hint, among the triangles on
    // the block's boundary (a piece that enters the block), by a walk, and
    // at last by a search of the whole block.
    CResultMeshSide* FirstElement(double x, double y) const;
    // The elements round the sample: a node's ring, or both sides of a triangle side.
    void ElementsAround(const CWalkLocation& at, CResultMeshSide* element, CResultMeshSide* side,
                        std::vector<CResultMeshSide*>& out) const;

    ShowDoc* m_pDoc = nullptr;
    CContourSegment m_segment;
    int m_nMode = 3;
    double m_dTolerance = 0.0;
    double m_dLength = 0.0;
    std::vector<Piece> m_pieces;
    std::vector<const CResultVertex*> m_touched;
    // The model edges whose rectangles meet the segment's, with their rectangles.
    std::vector<CResultEdge*> m_nearEdges;
    std::vector<CRect2f> m_nearRects;
    std::size_t m_nextPiece = 0;
    CResultBlock* m_pBlock = nullptr;
    double m_pieceFrom = 0.0, m_pieceTo = 0.0;
    int m_nSet = 0;
    bool m_bPieceStarted = false;
    bool m_bPieceDone = false;
    int m_nStepsLeft = 0;
    CResultMeshSide* m_pElement = nullptr;   // the triangle of the step taken last
    CResultMeshSide* m_pExitSide = nullptr;  // the side the last step left through
    CResultMeshSide* m_pHint = nullptr;
    CWalkLocation m_stepStart, m_stepEnd;
    int m_nEdgeNode = 0;                      // picked edges: index of the step end in side order
};
