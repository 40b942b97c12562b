// Consistency checks and quality figures of built meshes, for tests and the
// vmesh tool:
//
//   CMeshStatistics stats;
//   EXPECT_EQ(CheckRegionMesh(doc, region, &stats), "");
//   EXPECT_EQ(CheckMeshNodeCounts(doc), "");
//
// Per part of a meshed region: the counts in the block match its pools;
// mesh edges = 3 inner + 2 boundary - 3; the first B mesh edges are the
// boundary segments; every side lies in the ring of the node it leaves;
// every face left of a side (but the boundary's outer sides) is a triangle
// with positive area; triangles = 2 inner + boundary - 2; and the triangles'
// areas add up to the area inside the boundary nodes (no overlap).
#pragma once

#include <string>

class CModelDoc;
struct CModelBlock;

struct CMeshStatistics {
    int nParts = 0;
    int nTriangles = 0;
    int nInnerNodes = 0;
    double minAngle = 180.0;   // degrees, smallest angle of any triangle
    double sumAngles = 0.0;    // of the smallest angle of every triangle
    double area = 0.0;         // of the triangles
    // Mean over the triangles of their smallest angle, degrees.
    double MeanMinAngle() const { return nTriangles ? sumAngles / nTriangles : 0.0; }
    void Add(const CMeshStatistics& other);
};

// The problems found in the mesh of a meshed region and its parts, one per
// line, or "".  Adds the region's figures to *stats when given.
std::string CheckRegionMesh(CModelDoc& doc, CModelBlock* region, CMeshStatistics* stats = nullptr);

// The model's mesh-node total against its meshed blocks, edges and vertices,
// and the mesh-node flags against the meshed blocks around them.
std::string CheckMeshNodeCounts(const CModelDoc& doc);
