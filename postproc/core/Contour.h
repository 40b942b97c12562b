// The user contour of a field view: the path along which quantities are
// plotted, tabulated and integrated.  A contour is a list of parts; a part
// is a chain of segments; a segment is an entered line, an entered arc or a
// picked model edge (one segment per edge record of a chain through
// auxiliary vertices).
//
// The contour owns its parts and segments through two item pools; every
// pointer into it goes stale at Clear.  Lengths, areas and the contour's
// flags are valid after Recalculate, which every editing operation is
// followed by.  Coordinates are floats in the document's length unit,
// lengths and areas doubles.
//
// Picking (ContourPicking.cpp) keeps marks in the results document's
// records: edge flags kEdgeInContour and kEdgeOnPickBoundary, block flags
// kBlockPicked .. kBlockVisited.
//
// Interface thread only.
#pragma once

#include <cstdint>

#include "foundation/Geometry.h"
#include "foundation/ItemPool.h"
#include "postproc/core/Picking.h"
#include "postproc/core/ResultRecords.h"

class CContour;
class CContourPart;
class ShowDoc;

// Marks of the contour in the results document's records.
inline constexpr std::uint16_t kEdgeOnPickBoundary = 0x40;  // traced by the block pick in progress
inline constexpr std::uint16_t kEdgeInContour = 0x80;       // a side is a picked segment
inline constexpr std::uint16_t kBlockPicked = 0x20;         // in the region being picked
inline constexpr std::uint16_t kBlockInside = 0x40;         // enclosed (or crossed) by the contour
inline constexpr std::uint16_t kBlockCrossed = 0x80;        // crossed by an entered line
inline constexpr std::uint16_t kBlockToVisit = 0x100;       // flood fill
inline constexpr std::uint16_t kBlockVisited = 0x200;

// What Delete Last undoes.
enum ContourLastAction : int { kActionNone = 0, kActionLine = 3, kActionBlock = 4, kActionEdge = 5, kActionClose = 7 };

class CContourSegment {
public:
    enum : int {
        Entered = 2 | 4,     // both bits together on an entered line or arc
        EnteredBit = 4,      // the bit the operations test
        ChainStart = 8,      // first segment of a picked edge chain
        ChainEnd = 16,       // last segment of a picked edge chain
        Clockwise = 32,      // the arc runs clockwise
    };

    int m_nFlags = 0;
    CResultSide* m_pSide = nullptr;   // picked edges: the side in the contour's direction
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    CHitResult m_start, m_end;        // what each end lies on
    float cx = 0.0f, cy = 0.0f, radius = 0.0f;   // radius 0: straight
    CContourSegment* m_pNext = nullptr;
    CContourSegment* m_pPrev = nullptr;

    bool IsArc() const { return radius != 0.0f; }
    bool IsClockwise() const { return (m_nFlags & Clockwise) != 0; }
    bool IsEntered() const { return (m_nFlags & EnteredBit) != 0; }
    bool IsPicked() const { return m_pSide != nullptr; }
    CPointF Start() const { return {x0, y0}; }
    CPointF End() const { return {x1, y1}; }

    // The length from the start to a point on the segment; an arc's start
    // gives 0 and its end the whole arc (measured in the arc's sense).
    double LengthTo(double x, double y) const;
    double GetLength() const { return LengthTo(x1, y1); }
    // The unit normal to the right of the direction of travel; at an end
    // shared with a neighbour of the part, the mean of both normals unless
    // the joint turns by 45 degrees or more.
    CPointF GetNormalAt(float x, float y) const;
    // This segment's own normal at its start or end (not normalised).
    CPointD LocalNormal(bool atEnd) const;
    // Fills the segment for a model edge side and marks the edge as in the contour.
    void SetFromEdgeSide(CResultSide* side);
    void Clear() { *this = CContourSegment{}; }
};

class CContourPart {
public:
    enum : int { HasEntered = 2, Closed = 4 };

    int m_nFlags = 0;
    CContourSegment* m_pFirst = nullptr;
    CContourPart* m_pPrev = nullptr;
    CContourPart* m_pNext = nullptr;
    CContour* m_pContour = nullptr;
    double m_dLength = 0.0;
    double m_dArea = 0.0;   // closed: positive counter-clockwise; open: 0

    bool IsClosed() const { return (m_nFlags & Closed) != 0; }
    CContourSegment* GetLastSegment() const;
    int SegmentCount() const;

    // A zeroed segment from the contour's pool appended at the end.
    CContourSegment* AddSegment();
    // A line (angle 0) or an arc turning through `angle` radians from start
    // to end (counter-clockwise when positive).  Closes the part when the end
    // equals the first start exactly.  Lengths are left to the caller.
    CContourSegment* AddLineOrArc(float x0, float y0, const CHitResult& startRef, float x1, float y1,
                                  const CHitResult& endRef, double angle);
    // Flags and closure; with lengths also the length and the signed area.
    void Recalculate(bool withLengths);
    // Reverses the direction: the area changes sign.
    void Reverse();
    // The length from the part's start to (x, y) on `segment`; a segment not
    // in the part gives the whole length.
    double GetDistance(const CContourSegment* segment, double x, double y) const;
    // Removes the last entered segment, or the last picked edge chain.
    void DeleteLastChain();
    void RemoveLastAction() { DeleteLastChain(); }

    // --- picked edges (ContourPicking.cpp) ---
    // Whether the edge's chain is already in the part, in either direction.
    bool ContainsEdge(const CResultEdge& edge) const;
    // Whether the edge's chain can continue the part (an empty part takes
    // any); a chain that meets the part's start reverses the part first.
    bool CanAppendEdge(const CResultEdge& edge);
    // Appends the whole chain of the side's edge; returns its first segment.
    CContourSegment* AppendEdge(CResultSide* side);
    // The last segment whose edge carries both contour marks, or null.
    CContourSegment* FindSharedSegment() const;
};

class CContour {
public:
    enum : int { HasEntered = 1, SomeClosed = 2 };

    CContour();
    ~CContour();
    CContour(const CContour&) = delete;
    CContour& operator=(const CContour&) = delete;

    // The view's pick tolerance (model units): twice it is the closing distance.
    void SetPickTolerance(double t) { m_dPickTolerance = t; }
    double PickTolerance() const { return m_dPickTolerance; }
    // The results document's edge count, for the chain following of picked
    // edges (set by the owner once the document is open).
    void SetEdgeCount(int n) { m_nEdgeCount = n; }
    int EdgeCount() const { return m_nEdgeCount; }

    void Clear();
    CContourPart* AddPart();
    // Delete Last on a part (null: the first): the part, or null when it
    // went empty and was removed, or when it is not in the contour.
    CContourPart* RemovePart(CContourPart* part);
    void Recalculate();
    // 1 empty, 2 one open part ending at a vertex, 3 one open part ending
    // elsewhere, 4 closed parts of picked elements only, 0 nothing can be added.
    int GetCloseState() const;
    // On a change of length unit: coordinates and lengths times c, areas times c^2.
    void Scale(double c);
    // Appends deep copies of the other contour's parts.
    void CopyFrom(const CContour& other);

    // --- picked blocks (ContourPicking.cpp) ---
    void AddBlockBoundary(ShowDoc& doc, CResultBlock* block);
    // A new part after the last one receives the segments after `segment`.
    void SplitPartAfter(CContourPart* part, CContourSegment* segment);
    // Joins open parts where one ends on the reference the other starts on.
    void JoinParts();
    // Unlinks and frees an empty-or-not part with its segments.
    void FreePart(CContourPart* part);

    CContourPart* FirstPart() const { return m_head.m_pNext != &m_head ? m_head.m_pNext : nullptr; }
    // The part after `part`, or null after the last.
    CContourPart* NextPart(const CContourPart* part) const { return part->m_pNext != &m_head ? part->m_pNext : nullptr; }
    bool Contains(const CContourPart* part) const;
    void FreeSegment(CContourSegment* s) { m_segmentPool.Free(s); }

    int m_nFlags = 0;
    int m_nParts = 0;
    int m_nLastAction = kActionNone;
    CResultBlock* m_pLastPickedBlock = nullptr;
    CContourPart* m_pCurrentPart = nullptr;
    double m_dLength = 0.0;
    double m_dArea = 0.0;

private:
    friend class CContourPart;
    CItemPool m_partPool;
    CItemPool m_segmentPool;
    CContourPart m_head;   // sentinel of the circular part list
    double m_dPickTolerance = 0.0;
    int m_nEdgeCount = 0;
};

// The centre of an arc turning through `angle` radians from a to b
// (counter-clockwise when positive; pi gives the chord's midpoint).
CPointD ArcCentre(double ax, double ay, double bx, double by, double angle);

// Clears the in-contour mark on every edge of the document, then sets it on
// the edge of every picked segment of the contour.
void MarkContourEdges(ShowDoc& doc, const CContour& contour);
// Marks the blocks inside the contour's closed parts (kBlockInside; blocks
// crossed by entered lines also kBlockCrossed) and clears the pick marks;
// for the outer block as `picked`, marks every block not owned by it as picked.
void MarkBlocksInContour(ShowDoc& doc, const CContour& contour, const CResultBlock* picked);
// The first side of the picked region's boundary rings (the block and its
// hole list; for the outer block its hole list) that starts at a vertex
// that is not auxiliary, is not yet traced and separates a picked block
// from one that is not; null when every boundary is traced.
const CResultSide* FindRegionBoundarySide(ShowDoc& doc, CResultBlock* block);
