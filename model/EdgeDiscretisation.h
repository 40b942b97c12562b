// Edge discretisation: the mesh nodes that a model edge carries between its
// two vertices.  Their number and places follow from the mesh spacings of the
// two end vertices and the edge's length alone, so the same edge always gives
// the same nodes: two blocks that share an edge share its nodes exactly, and
// the model file stores only their count.  Every user (the mesher and block
// splitter, the boundary-node collection of a block, the model file, the
// drawing of discretised edges) calls CountEdgeNodes.
//
//   CItemPool nodes(sizeof(CEdgeNode));
//   int n = CountEdgeNodes(edge, &nodes);   // -1: an end vertex has no spacing
//
// The segments between successive nodes form a geometric progression from
// about the start vertex's spacing to about the end vertex's.  Arithmetic is
// in double; a node is rounded to float only when it is stored.
#pragma once

class CItemPool;
struct CModelEdge;

// One node of an edge, model units (the element of CountEdgeNodes' list).
struct CEdgeNode {
    float x;
    float y;
};

// The most inner nodes one edge may carry: the model file records the count
// in a signed 16-bit field.  A spacing that asks for more fails (-1) like a
// missing spacing; the mesher tells the two apart when it reports the failure
// (ThrowContourNotDiscretised, BoundaryRing.h).
inline constexpr int kMaxEdgeNodes = 0x7FFF;

// Number of inner mesh nodes of the edge (0 or more), or -1 when either end
// vertex has no spacing (spacing not above 0) or the spacings ask for more
// than kMaxEdgeNodes nodes.  With a list (a pool of CEdgeNode), appends their
// positions in order from the start vertex (side 1's vertex) towards the end
// vertex (side 0's); the end vertices themselves are not appended, and
// nothing is appended on -1 or 0.  Callers that walk the edge along side 1
// read the list backwards.
int CountEdgeNodes(const CModelEdge* edge, CItemPool* list);
// The same with the spacings given for the start and end vertex in place of
// the vertices' own (drawing fills a block's outline through nodes even where
// no spacing is set, without writing to the model).
int CountEdgeNodesWithSpacings(const CModelEdge* edge, float startSpacing, float endSpacing, CItemPool* list);

// The smallest spacing that, given to both end vertices, lets the edge carry
// its nodes (no more than kMaxEdgeNodes), model units: a float just above
// the edge's length / (kMaxEdgeNodes + 1.5).  Any larger spacings at both
// ends give no more nodes, so they are accepted too.
float SmallestEdgeSpacing(const CModelEdge* edge);
