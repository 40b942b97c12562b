// Operations of neighbouring parts of the model subsystem that the geometry
// kernel calls: edge discretisation and the boundary-node list of the model
// file.  KernelSeams.cpp holds stand-ins until those parts are built; each
// stand-in goes when its real operation arrives (the declarations stay).
#pragma once

class CItemPool;
struct CModelBlock;
struct CModelEdge;

// Number of inner mesh nodes of an edge from the spacings of its end vertices
// (-1 when either has none); with a list, appends their positions from the
// start vertex towards the end vertex.
int CountEdgeNodes(const CModelEdge* edge, CItemPool* list);

// Fills the shared boundary-node list with a block's boundary nodes; with
// null only forgets the block whose nodes the list holds.  Every operation
// that re-links model items calls it with null first.
int CollectBlockBoundaryNodes(CModelBlock* block);
