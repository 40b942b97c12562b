// Angular order of the sides that leave a vertex, and contour ownership.
//
// The ring of a vertex runs clockwise.  Sides are compared by a direction key:
// the chord of a straight edge, the tangent of travel of an arc (with the
// sign of its curvature and its radius, so that sides leaving in the same
// tangent direction are still told apart), or, while a block is being split
// for meshing, the direction to the first mesh node on the edge.
// CModelDoc::InsertSideInRing and CModelDoc::LinkEdge use them.
//
// The tolerance band that lets nearly tangent sides be ordered by curvature
// is that of the coordinates the two keys are made from (the vertex and the
// arcs' centres), not the document's: the document's tolerance grows with
// the extent, and a ring ordered before a far edge was drawn must still be
// in order after it (rings are never re-sorted).  A fixed band also keeps a
// ring's order when the model is saved and read again.
#pragma once

#include "model/ModelRecords.h"

struct CDirectionKey {
    float dx;
    float dy;
    int k;        // curvature sign: +1 turning left, -1 right, 0 straight
    float r;      // radius of an arc key
    float scale = 0.0f;  // largest distance from the origin of the points the key is made from
};

// The key of side s at its origin.  With meshDirections an arc is keyed by
// the chord to its first mesh node from the origin (k = 0).
CDirectionKey DirectionKey(const CEdgeSide* s, bool meshDirections);

// Sign of cross(k1, k2): 1 when k2 turns counter-clockwise from k1 (by less
// than a half turn), -1 clockwise, 0 parallel.  Directions within the
// tolerance band of tol count as parallel and are ordered by curvature: the
// path curving more to the left is the more counter-clockwise one.
int CompareDirections(const CDirectionKey& k1, const CDirectionKey& k2, double tol);

// The same with the tolerance of the keys' own coordinates (KeyTolerance):
// the comparison that orders rings.
int CompareDirections(const CDirectionKey& k1, const CDirectionKey& k2);

// The coincidence tolerance (CModelDoc::kToleranceFactor per unit) of the
// farther of the points two keys are made from.
double KeyTolerance(const CDirectionKey& k1, const CDirectionKey& k2);

// The side whose next is s (s itself in a ring of one).
CEdgeSide* PrevSideInRing(CEdgeSide* s);

// Makes b the block of every side of its contour (a point block: points its
// vertex at it), drops the cached boundary nodes, sets the part flag when the
// contour holds a cut edge and the degenerate flag when every side has b on
// both sides.  Answers the first side whose twin lies in another block (the
// start side when none; null for a point block).
CEdgeSide* SetContourOwner(CModelBlock* b);

// Number of sides in the ring of s, stopping at `cap` (a damaged ring).
int RingSize(const CEdgeSide* s, int cap);
