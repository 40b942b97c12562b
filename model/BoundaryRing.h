// The boundary nodes of a meshed block and the initial ring of boundary mesh
// edges.
//
// A block's boundary nodes are not stored in the block: they are the vertices
// and edge nodes of its contour, collected on demand into one shared list
// (records laid out as CMeshNode).  Boundary node i is the i-th entry in
// storage order: walking the contour from the block's start side, the side's
// origin vertex, then the edge's inner nodes in the side's direction.  The
// first B mesh edges of a meshed block (in storage order) are the boundary
// segments, mesh edge i leaving boundary node i by its side 0.  Mesh sides
// that end at boundary nodes point into the shared list, so they are valid
// only while the list holds that block's nodes; because the list is refilled
// from its first element each time, collecting a block again puts its nodes
// back at the same addresses.
//
// Every operation that moves, deletes, splits or re-links model items first
// calls CollectBlockBoundaryNodes(nullptr) so that a stale list is never used.
//
// Interface thread only (the list is program-wide).
#pragma once

class CItemPool;
class CModelDoc;
struct CModelBlock;

// Fills the shared list with the block's boundary nodes and pairs entry i with
// side 0 of the block's i-th mesh edge in storage order (allocating zero-filled
// mesh edges for the rest; when the block had none, its mesh-edge pool is
// emptied again afterwards, so that its first B allocations return exactly the
// paired edges, in order).  Returns the number of boundary nodes, or -1 when
// an edge of the contour has no discretisation (CountEdgeNodes gives -1): then
// the block's mesh edges and the list are emptied.  With the block whose nodes
// the list already holds, answers its count at once; with null, only forgets
// that block and answers 0.
int CollectBlockBoundaryNodes(CModelBlock* block);

// The reason why a block's contour cannot be discretised, thrown as the
// mesher's failure: fw::IdError(IDS_BLOCK_NO_SPACING) when an edge of the
// block or of an item of its chain (its holes) ends at a vertex without
// spacing; otherwise an edge asks for more nodes than it can carry, and
// fw::TextError(IDS_SPACING_TOO_SMALL) names the smallest spacing, in the
// model's length unit, that all such edges accept (SmallestEdgeSpacing,
// rounded up to 4 significant digits).
[[noreturn]] void ThrowContourNotDiscretised(const CModelDoc& doc, CModelBlock* block);

// Collects the block's boundary nodes e(0)..e(B-1) and makes one mesh edge per
// boundary segment: side 0 of m(i) runs from e(i) to e(i+1), side 1 back
// (indices modulo B); the ring of e(i) is {side 0 of m(i), side 1 of m(i-1)},
// and each entry's side becomes side 1 of m(i-1).  The block's mesh-edge count
// becomes B.  For an unmeshed block (the mesher's part).  Returns B, or -1
// (mesh-edge count 0) when the contour cannot be discretised.
int BuildBoundaryRing(CModelBlock* block);

// The shared list (of CMeshNode) and the block whose nodes it holds (null
// when none).
CItemPool& BoundaryNodeList();
const CModelBlock* BoundaryNodesBlock();
