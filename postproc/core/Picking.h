// Picking and triangle geometry of a results document, for every family: which
// vertex, edge, block or mesh element lies at a point, whether a point lies in
// a block or a triangle, and the field inside a triangle.  The field picture,
// the contour commands, the mesh walker and the local values ask these.
//
// A mesh element (triangle) is addressed by any one of its three mesh halves;
// from a half the next half of the same element is the next half (round the
// node it ends at) of its twin.  Its corners are the nodes its halves end at,
// counter-clockwise from the given half's.  Boundary nodes live in the
// document's shared boundary buffer, so a block's geometry is loaded
// (ShowDoc::LoadElementGeometry) before its elements are read; the routines
// that take the document load it themselves.
//
// Points are model units; tolerances are doubles (0: none where said).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/Geometry.h"
#include "postproc/core/FieldQuantities.h"
#include "postproc/core/ResultRecords.h"

class ShowDoc;
struct CEvaluation;

// What lies at a point: 1 an edge, 2 a vertex, 4 a block, 16 nothing.
struct CHitResult {
    enum : int { Edge = 1, Vertex = 2, Block = 4, None = 16 };
    int kind = None;
    void* object = nullptr;

    CResultVertex* AsVertex() const { return kind == Vertex ? static_cast<CResultVertex*>(object) : nullptr; }
    CResultEdge* AsEdge() const { return kind == Edge ? static_cast<CResultEdge*>(object) : nullptr; }
    CResultBlock* AsBlock() const { return kind == Block ? static_cast<CResultBlock*>(object) : nullptr; }
};

// Marks on mesh halves (bit 0 tells the halves apart): the drawing layers'
// and the element search's, so a search during a drawing leaves the
// drawing's marks alone.
inline constexpr std::uint8_t kHalfDrawnMark = 2;
inline constexpr std::uint8_t kHalfVisitMark = 8;

// --- edges and blocks ------------------------------------------------------------

// Point i of an edge's node polyline: -1 its start vertex, nodeCount its end
// vertex, the inner nodes between.
CPointD EdgePoint(const CResultEdge& e, int i);
// The next side leaving the same vertex whose edge is not cut (the side itself
// when there is none).
const CResultSide* NextUncut(const CResultSide* s, int edgeCount);
// Walks a block's boundary ring: f(side) for each side until f answers
// false, at most 2 edgeCount + 2 sides.
template <class F>
void ForEachBoundarySide(const CResultBlock& block, int edgeCount, F f)
{
    const CResultSide* s = block.start;
    if (!s)
        return;
    int steps = 0;
    do {
        if (!f(s))
            return;
        s = Twin(s)->next;
    } while (s && s != block.start && ++steps < 2 * edgeCount + 2);
}

// The unit tangent of an edge leaving `vertex` along `side`, and its
// curvature (arcs: +1/R along side 0, -1/R along side 1).  A zero tangent is
// returned as it is.
struct CEdgeDirection {
    double dx = 0.0, dy = 0.0;
    double curvature = 0.0;
};
CEdgeDirection EdgeDirectionAt(const CResultSide* side, const CResultVertex* vertex);
// Straight edge: the point projects onto the edge.  Arc: the point lies in
// the arc's sector (counter-clockwise from its start vertex to its end vertex).
bool ArcSectorContains(const CResultEdge& edge, double x, double y);
// The edge's two vertices, widened by the circle's extremes within an arc's sector.
CRect2f EdgeBoundingRect(const CResultEdge& edge);
// The signed area inside the block's boundary ring (arcs as arcs).
long double BlockArea(const CResultBlock& block, int edgeCount);
// A copy of an edge's ends with chains through auxiliary vertices followed to
// the first vertex that is not auxiliary: per side the vertex it ends at and
// the side that leaves that vertex back along the chain.
struct CMergedEdge {
    const CResultEdge* edge = nullptr;
    CResultVertex* end[2] = {nullptr, nullptr};
    CResultSide* back[2] = {nullptr, nullptr};
};
CMergedEdge MergedEdge(const CResultEdge& edge, int edgeCount);
// 1 inside, 0 on the boundary, -1 outside (or a block without boundary).
int BlockContainsPoint(const CResultBlock& block, double x, double y, int edgeCount);
// The distance from the point to the block's boundary ring (the node
// polylines of its edges: its boundary mesh edges); infinite for a block
// without boundary or, when the block has results, for a point farther than
// `tolerance` outside its rectangle.
double BlockBoundaryDistance(const CResultBlock& block, double x, double y, int edgeCount, double tolerance);
// The point of the segment a-b nearest (x, y).
CPointD NearestOnSegment(double ax, double ay, double bx, double by, double x, double y);
// The point within `tolerance` of the segment (x1, y1)-(x2, y2); with snap
// it moves onto the segment.
bool SegmentNearPoint(CPointF& point, float x1, float y1, float x2, float y2, double tolerance, bool snap);
// The point near the edge's node polyline, or within tolerance of an inner node.
bool EdgeNearPoint(const CResultEdge& edge, CPointF& point, double tolerance, bool snap);

// --- mesh elements ---------------------------------------------------------------

inline CResultMeshSide* NextInElement(CResultMeshSide* h) { return Twin(h)->next; }
inline const CResultMeshSide* NextInElement(const CResultMeshSide* h) { return Twin(h)->next; }

// The element of the block that holds the point (a point on an element edge
// belongs to the first element met in mesh-edge order), or null.
CResultMeshSide* FindElementInBlock(ShowDoc& doc, CResultBlock& block, double x, double y);
// True when the point lies in the element; a point on an edge shared by two
// elements belongs to exactly one of them (the edge's start corner greater
// than its end corner by x, then y).
bool PointInTriangle(const CResultMeshSide* element, double x, double y);

// A corner with the value of one quantity.
struct CTriangleCorner {
    float x = 0.0f, y = 0.0f, value = 0.0f;
};
// The element's corners with the quantity at each (evaluated in the
// evaluation's block); marks the element's halves drawn.
std::array<CTriangleCorner, 3> TriangleCornerValues(const ShowDoc& doc, const CEvaluation& ev, CResultMeshSide* element,
                                                    int slot);
// Ascending by value: compare-and-swap (0, 2), (0, 1), (1, 2).
void SortTriangleByValue(CTriangleCorner* corners);
// The linear interpolation of the corners' six node floats at the point: a
// node record at (x, y).  A degenerate element gives its first corner's floats.
CResultNode InterpolateInTriangle(const CResultMeshSide* element, double x, double y);
// Views of it: the pair after the value (scalar: the field vector), and the
// harmonic family's complex potential and complex flux density.
inline CPointD InterpolateGradientInTriangle(const CResultMeshSide* element, double x, double y)
{
    const CResultNode n = InterpolateInTriangle(element, x, y);
    return {n.f[1], n.f[2]};
}
inline CPointD InterpolateComplexInTriangle(const CResultMeshSide* element, double x, double y)
{
    const CResultNode n = InterpolateInTriangle(element, x, y);
    return {n.f[0], n.f[1]};
}
inline CComplexVector InterpolateComplexGradientInTriangle(const CResultMeshSide* element, double x, double y)
{
    const CResultNode n = InterpolateInTriangle(element, x, y);
    return {n.f[2], n.f[3], n.f[4], n.f[5]};
}

// --- picking ----------------------------------------------------------------------

// The model edge nearest the point (a vertex nearer than every edge picks one
// of its edges by their directions); null beyond a non-zero tolerance.
CResultEdge* PickAtPoint(ShowDoc& doc, double x, double y, double tolerance);
// The active block at the point, else the smallest inner block without
// results that holds it, else null.
CResultBlock* PickBlockAtPoint(ShowDoc& doc, double x, double y);
