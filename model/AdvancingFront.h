// Advancing-front triangulation of one part of a block, and smoothing.
//
//   TriangulatePart(doc, part);   // throws fw::IdError: 0 on Esc, else a message id
//
// A part is a simply connected region whose boundary nodes (the vertices and
// edge nodes of its contour, BoundaryRing.h) run counter-clockwise.  The
// front starts as that boundary, walked backwards.  Each step takes the
// front node X with the sharpest interior angle and either closes the
// triangle P, X, N across it (P and N its front neighbours) or places a new
// node Q in front of it, making the triangles P, X, Q and X, N, Q; a move is
// taken only when the new segments stay inside the angles at P and N and
// cross no front segment.  When three nodes are left the last triangle
// closes by itself.  Then every inner node moves to the mean of its
// neighbours, sweep after sweep, until no node moves by more than a hundredth
// of the shortest boundary segment; a move that would turn a triangle over
// is not made, so every triangle keeps its counter-clockwise orientation.
//
// Angles are compared as integer codes in units of pi / 30000: 32000 marks a
// straight or reflex angle, 32500 a node rejected until a neighbouring move
// changes its angle.  On equal codes the node met first walking the front
// from the last touched node wins.  On large fronts the search for the
// smallest code and the crossing tests use indexes (a tree of codes in front
// order, a grid of front segments) that give the same answers as walking the
// front, so time per step does not grow with the front.
//
// The mesh is a half-edge structure in the part's pools (ModelRecords.h):
// a node's sides form a clockwise ring, the front side of a front node F
// leads to its next front node N and the side after it in F's ring to the
// previous front node P.  Triangles are the faces and are never stored.
//
// Interface thread only.
#pragma once

class CModelDoc;
struct CModelBlock;
struct CMeshNode;
struct CPointF;

// The most mesh edges one part may have: the model file refers to a mesh
// side by a signed 16-bit number, 2 x edge + side.
inline constexpr int kMaxPartMeshEdges = 16384;
// Angle codes.
inline constexpr int kCodeStraight = 32000;   // straight, reflex or degenerate
inline constexpr int kCodeRejected = 32500;

// Code of the angle at c turned counter-clockwise from u - c to v - c.
int AngleCode(const CPointF& u, const CPointF& c, const CPointF& v);

// Whether the segment a-b crosses a front segment met walking the front
// backwards from the node before `start` to `stop` (the segment that ends at
// `stop` is not tested).  When that walk tests no segment, the single node it
// meets counts as a crossing when it lies on a-b.
bool SegmentCrossesFront(const CPointF& a, const CPointF& b, const CMeshNode* start, const CMeshNode* stop);

// Meshes one unmeshed part: boundary ring, node counts, front, smoothing,
// and a redraw of the part's mesh.  Throws fw::IdError(0) on Esc, 32847 when
// the front cannot go on (or its cap is reached), IDS_MESH_NOT_SMOOTHED when
// smoothing does not settle, the reason when the boundary cannot be
// discretised (ThrowContourNotDiscretised), IDS_PART_TOO_FINE when the part
// would need more mesh edges than a block holds.  The caller removes what was
// built.
void TriangulatePart(CModelDoc& doc, CModelBlock* part);

// The front of a part whose boundary ring is built and codes are set.
void TriangulateFront(CModelDoc& doc, CModelBlock* part);

// Laplacian smoothing of the part's inner nodes: Gauss-Seidel sweeps until
// no node moves by more than a hundredth of the shortest boundary segment.
// Far more sweeps than any real part needs (kMaxSmoothingSweeps) mean the
// nodes do not settle: fw::IdError(IDS_MESH_NOT_SMOOTHED).
inline constexpr int kMaxSmoothingSweeps = 20000;
void SmoothPart(CModelDoc& doc, CModelBlock* part, int maxSweeps = kMaxSmoothingSweeps);

// Fronts of at least this many boundary nodes use the indexes; smaller ones
// walk the front.  Answers the previous value (tests compare both ways).
int SetFrontIndexThreshold(int boundaryNodes);
