// Measures and tests of model edges and contours: lengths and angles, the span
// of an arc, point on edge, point in contour, signed areas, distances,
// bounding rectangles and the arc geometry of an edge.  Pure functions of the
// records (ModelRecords.h), computed in double and rounded to float only where
// a float is stored.
//
// Conventions: an edge runs from its start vertex A (side 1's vertex) to its
// end vertex B (side 0's vertex); an arc with centre c and radius r runs
// counter-clockwise from A to B; cross(u, v) = u.x v.y - u.y v.x.
#pragma once

#include <vector>

#include "foundation/Geometry.h"
#include "model/ModelRecords.h"

// Bound of every ring and contour walk that has no document at hand: far
// beyond any real model, so only a damaged structure reaches it.
inline constexpr int kMaxWalk = 1 << 24;
// A ring or contour walk ran past its bound: throws the "Internal Error" id.
[[noreturn]] void ThrowDamagedModel();

inline double Cross(const CPointD& u, const CPointD& v) { return u.x * v.y - u.y * v.x; }
inline double Dot(const CPointD& u, const CPointD& v) { return u.x * v.x + u.y * v.y; }
inline double Norm2(const CPointD& u) { return u.x * u.x + u.y * u.y; }
inline CPointD PosOf(const CModelVertex* v) { return {v->x, v->y}; }
inline CPointD CentreOf(const CModelEdge* e) { return {e->cx, e->cy}; }

// Straight: |B - A|; arc: r times the counter-clockwise angle from A to B.
double EdgeLength(const CModelEdge* e);
// 0 for a straight edge; else the counter-clockwise angle from A - c to B - c, in [0, 2 pi).
double EdgeArcAngle(const CModelEdge* e);
// Arc: the point lies in the arc's angular span seen from the centre (ends
// included).  Straight: the point lies in the strip over the segment.
bool PointInEdgeSpan(const CModelEdge* e, double x, double y);
// The angular span test of an arc with centre c from a to b, for q (all
// relative to c).
bool InArcSpan(const CPointD& a, const CPointD& b, const CPointD& q);

// Winding test of a block's contour: 2 inside, 1 on the contour (the cases it
// detects: at a vertex, on a straight edge), 0 outside.  The outer block
// (no contour) gives 2, a degenerate block 0.  Holes (clockwise) give 2 for
// the points of their island.
int PointInContour(const CModelBlock* b, float x, float y);
// Signed area of a block's contour, arcs included; counter-clockwise is
// positive.  The block must have a contour (not the outer block).
double ContourArea(const CModelBlock* b);

// Distance from p to the edge; the nearest point of the edge in *nearest.
double DistancePointEdge(const CModelEdge* e, const CPointD& p, CPointD* nearest);
// Smallest distance between two edges, with the nearest point on each.
double DistanceEdgeEdge(const CModelEdge* e1, const CModelEdge* e2, CPointD* p1, CPointD* p2);

// Bounding rectangle of an edge (arcs: their extreme points within the span);
// with spacing, the squares of the user spacings of its end vertices too.
CRect2f GetEdgeRect(const CModelEdge* e, bool withSpacing);
// Bounding rectangle of a contour; whole: of the block's owner when it has
// one, and of the holes too when it is meshed.  Empty without a contour.
CRect2f GetContourRect(const CModelBlock* b, bool whole, bool withSpacing);
// A copy of the edge with each end that is an auxiliary vertex carried on to
// the first vertex that is not: the edge as the user drew it.  The copy's
// far-end side takes the ring place of the last piece's twin, so it can be
// walked like an edge.  `pieces`, when given, receives e and every piece
// crossed at its end vertex, in order.
void GetDrawnEdge(const CModelEdge* e, CModelEdge* copy, std::vector<CModelEdge*>* pieces = nullptr);

// The direction in which a side leaves its vertex v, normalised, and the
// curvature of its path there (1/r turning left, -1/r right, 0 straight).
struct CSideDirection {
    float x;
    float y;
    double curvature;
};
CSideDirection SideDirection(const CEdgeSide* s, const CModelVertex* v);

// 1 when (x, y) lies on the edge within tol (ends count only for auxiliary
// end vertices within tol, or as the ends of the segment/arc), else 0.
int PointOnEdge(const CModelEdge* e, double x, double y, double tol);
// PointOnEdge at the vertex with the tolerance min(tol, a tenth of the
// vertex's distance to the nearer end of the edge).
int VertexLiesOnEdge(const CModelEdge* e, const CModelVertex* v, double tol);
// Gives the edge the arc that subtends `angle` radians counter-clockwise from
// A to B (angle 0: straight).  Angles above pi give the major arc.
void SetEdgeArc(CModelEdge* e, double angle);
