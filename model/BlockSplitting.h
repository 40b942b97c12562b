// Block splitting for meshing: before the advancing front runs, a block is
// made simply connected and cut into parts of moderate size.
//
//   BridgeHoles(doc, block);            // every hole joined to the outer contour
//   std::vector<CModelBlock*> parts{block};
//   CutIntoParts(doc, parts);           // appends every new part
//
// Both stages add cut edges (straight, flag EF_CUT, label -1) between
// boundary nodes of the block; where one ends inside an edge, an auxiliary
// vertex (VF_AUX) splits the edge at that mesh-node position.  The vertex
// gets the spacing that the edge's geometric progression has at that node,
// so both pieces reproduce the edge's nodes and a meshed neighbour on the
// edge keeps its boundary nodes.  Removing the mesh (MeshBuilder.h) removes
// cut edges and auxiliary vertices again.
//
// A cut is chosen by scoring chords between candidate boundary nodes: the
// product of the compactness (doubled area over squared perimeter) of the
// two sides, favouring reflex corners and penalising sides with few nodes;
// the best chord must not pass near or across the boundary (IsCutValid).
//
// Esc (fw::Ui::EscPressed) stops every stage with fw::IdError(0).
#pragma once

#include <vector>

class CModelDoc;
struct CModelBlock;
struct CModelEdge;
struct CModelVertex;
struct CEdgeSide;

// Joins every hole of the block (proper holes and point holes) to its outer
// contour by a cut edge between the nearest pair of boundary nodes.
void BridgeHoles(CModelDoc& doc, CModelBlock* block);

// The expected number of mesh nodes of the whole model once every unmeshed
// region is meshed: the current total plus 1.3 area / g^2 per region, g the
// geometric mean spacing of its vertices; at most 100000.
double EstimateMeshNodes(const CModelDoc& doc);

// Cuts every block of the list, and every part it appends, until each is
// small or compact or cannot be cut.  Throws 32847 when the cuts do not end.
void CutIntoParts(CModelDoc& doc, std::vector<CModelBlock*>& parts);

// An auxiliary vertex at (x, y), inner node k (from 1, counted from the
// start vertex) of edge e, that splits e there.  Its spacing continues the
// edge's progression, so the pieces carry the edge's other nodes.
CModelVertex* SplitEdgeAtNode(CModelDoc& doc, CModelEdge* e, int k, float x, float y);

// One boundary node of the block being cut.
struct CSplitNode {
    int weight;          // vertex node: 1 plus the reflex bonus; edge node: 0
    int index;           // position in the boundary walk, from 0
    float x;
    float y;
    float T;             // boundary length from node 0 to this node
    float U;             // doubled-area term summed from node 0 to this node
    int next;            // the next node of the boundary (the last: 0)
    int nextCandidate;   // the candidate chain
    CEdgeSide* side;     // the contour side the node lies on
    int onSide;          // 0 at the side's start vertex, j for its j-th inner node
};

// The whole boundary of the block being cut, with its sums.
struct CSplitBoundary {
    std::vector<CSplitNode> nodes;
    double T = 0.0;   // perimeter
    double U = 0.0;   // doubled area
};

// The best chord (a, b) between a node of ring A and a node of ring B (index
// vectors of nodes; ring A == ring B means the whole candidate chain, b then
// running after a).  Score and admission as described at the top; mode 0
// also asks that both sides be more compact than the whole (D), mode 3 lets
// the ends be one node apart instead of minNodes / 2.  1 with the pair, or 0.
int FindBestCut(int pair[2], const CSplitBoundary& bd, const std::vector<int>& ringA, const std::vector<int>& ringB,
                bool sameRing, int mode, int minNodes);

// 1 when the chord between nodes a and b passes near no boundary node and
// crosses no boundary segment, walking the boundary both ways.
int IsCutValid(const CSplitBoundary& bd, int a, int b);
