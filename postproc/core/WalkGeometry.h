// The geometry of a contour walk: distances to a contour segment, arc
// sweeps, the direction of a segment at a point, and the crossings of a
// segment with straight mesh or model edge pieces.
//
// A segment is a CContourSegment (lines and arcs); an edge piece is handed
// over as a straight segment from one node to the next.  Every function
// takes the walk's tolerance as an argument: it belongs to the walk, so two
// walks with different tolerances never disturb each other.  Crossings at
// end points the two pieces share exactly are not reported (the walker
// finds the nodes it passes by their distance).
#pragma once

#include "postproc/core/Contour.h"

// The direction of a curve leaving a point: straight (sign 0), or an arc
// of `radius` running counter-clockwise (+1) or clockwise (-1).
struct CWalkDirection {
    float dx = 0.0f, dy = 0.0f;
    int sign = 0;
    float radius = 0.0f;
};

// A straight segment from a to b (references empty).
CContourSegment StraightSegment(CPointF a, CPointF b);

double DistanceToSegment(double x, double y, const CContourSegment& s);
// Whether the point's direction from the centre lies within the arc's
// sweep (an arc's start and end are within); false for a straight segment.
bool IsInArcSweep(double x, double y, const CContourSegment& arc);
CWalkDirection SegmentDirectionAt(const CContourSegment& s, CPointF p);
// Two straight pieces: the crossing at parameter t in (0, 1] along a,
// strictly between b's ends; 0 when they share an end exactly.
int LineIntersection(const CContourSegment& a, const CContourSegment& b, CPointD& out);
// One arc and one straight piece: up to two crossings, ascending along the
// straight piece; a tangent contact within R times the tolerance is one.
int ArcLineIntersection(const CContourSegment& a, const CContourSegment& b, double tolerance, CPointD out[2]);
// Either of the above, by the kinds of the two.
int SegmentPieceIntersections(const CContourSegment& s, const CContourSegment& piece, double tolerance, CPointD out[2]);

// Small vector helpers.
inline CPointF NegateVec2(CPointF v) { return {-v.x, -v.y}; }
// m is row-major 2x2.
inline CPointF TransformVec2(const double m[4], CPointF v)
{
    return {static_cast<float>(m[0] * v.x + m[1] * v.y), static_cast<float>(m[2] * v.x + m[3] * v.y)};
}
inline CPointF RotateVec2(CPointF v, double s, double c)
{
    return {static_cast<float>(c * v.x - s * v.y), static_cast<float>(s * v.x + c * v.y)};
}
