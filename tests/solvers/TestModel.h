// Small meshed models for the solver tests, written as model files.
//
// A TestModel is the planar map of a model - vertices, straight edges with
// evenly spaced inner mesh nodes, blocks given by one side of their contour,
// labels - plus a triangulation of each meshed block over its boundary nodes
// (in contour order from the block's start side) and its interior nodes.
// Write() produces the model file's bytes: the rings of sides round every
// vertex (clockwise), the boundary counts, and each block's mesh edges with
// their next-half codes derived from the counter-clockwise triangles, so
// tests state only geometry and triangles.
//
//   TestModel m;
//   int a = m.AddVertex(0, 0), b = m.AddVertex(1, 0), c = m.AddVertex(0, 1);
//   m.AddEdge(a, b); m.AddEdge(b, c); m.AddEdge(c, a);
//   int block = m.AddBlock(SideCode(0, 0), m.AddLabel("Iron"));
//   m.SetMesh(block, {}, {{0, 1, 2}});
//   WriteBytes(path, m.Write());
//
// Every node of the model has a global number (GlobalNodes) so that tests can
// assemble reference matrices over the whole mesh.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/DataDoc.h"
#include "data/DataSnapshot.h"
#include "foundation/Geometry.h"
#include "support/TempDir.h"

namespace solvertest {

inline int SideCode(int edge, int side) { return 2 * edge + side; }

class TestModel {
public:
    struct Vertex {
        float x, y;
        int label;
    };
    struct Edge {
        int v0, v1;  // side 0 runs from v0 to v1
        int label;
        std::vector<CPointF> inner;  // from v0 towards v1
    };
    struct Block {
        int start = -1;  // side code of a side of its contour; -1 for the outer block
        int label = -1;
        bool point = false;
        bool meshed = false;
        std::vector<CPointF> interior;
        std::vector<std::array<int, 3>> triangles;  // counter-clockwise, over boundary then interior nodes
    };
    struct Label {
        std::string name;
        int extraUsage = 0;  // usage bits written besides those of the items that use it
    };
    // One node of a block's boundary, in contour order.
    struct BoundaryNode {
        CPointF p;
        int vertex = -1;    // a vertex ...
        int edge = -1;      // ... or inner node k of an edge
        int k = -1;
    };

    int modelClass = 0;
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
    std::vector<Block> blocks;
    std::vector<Label> labels;

    int AddVertex(float x, float y, int label = -1);
    // A straight edge with `innerNodes` evenly spaced inner nodes.
    int AddEdge(int v0, int v1, int innerNodes = 0, int label = -1);
    int AddBlock(int startSide, int label = -1);
    int AddLabel(const std::string& name, int extraUsage = 0);
    void SetMesh(int block, std::vector<CPointF> interior, std::vector<std::array<int, 3>> triangles);

    // The next side in the clockwise ring of the side's origin.
    int NextSide(int sideCode) const;
    std::vector<BoundaryNode> Boundary(int block) const;

    // Global node numbers: vertices first, then the inner nodes edge by edge,
    // then the interior nodes block by block.
    int VertexNode(int v) const { return v; }
    int EdgeNode(int edge, int k) const;
    int InteriorNode(int block, int i) const;
    int NodeCount() const;
    CPointF NodePosition(int node) const;
    // The global numbers of a block's triangles.
    std::vector<std::array<int, 3>> GlobalTriangles(int block) const;

    std::vector<std::uint8_t> Write() const;

    // Byte offsets in the written file.
    static constexpr std::size_t kHeaderStart = 6;
    static constexpr std::size_t kRecordsStart = 64;
    std::size_t EdgeRecord(int e) const { return kRecordsStart + 22 * static_cast<std::size_t>(e); }
    std::size_t VertexRecord(int v) const { return EdgeRecord(static_cast<int>(edges.size())) + 18 * static_cast<std::size_t>(v); }
    std::size_t BlockRecord(int b) const { return VertexRecord(static_cast<int>(vertices.size())) + 14 * static_cast<std::size_t>(b); }
    std::size_t MeshDataStart() const { return BlockRecord(static_cast<int>(blocks.size())); }
};

// A rectangle [x0, x1] x [y0, y1] meshed as an nx by ny grid of cells, each
// cut into two triangles; the model's edges along the rectangle must carry
// the grid's boundary points as inner nodes (AddEdge with nx - 1 or ny - 1).
void MeshGrid(TestModel& model, int block, float x0, float y0, float x1, float y1, int nx, int ny);

// Two blocks side by side: [0, 1] x [0, 1] and [1, 2] x [0, 1], each meshed
// n by n, sharing the edge x = 1.  Vertices 0..5 counter-clockwise from
// (0, 0); edges 0 bottom-left, 1 bottom-right, 2 right, 3 top-right, 4
// top-left, 5 left, 6 middle (from (1, 0) up).  Blocks 0 (left) and 1
// (right) are labelled with labels 0 and 1; the outer block 2 has none.
TestModel TwoSquares(int n, float y0 = 0.0f);

// A 2 by 2 square with a slit from (1, 0) to (1, 1) (one inner node at
// (1, 0.5)): one block whose contour runs up one side of the slit and down
// the other, so two vertices' and the slit node's copies appear twice on its
// boundary.  Label 0 on the block.
TestModel SlitSquare(float y0 = 0.0f);

// The model with edge labels: edge index -> label name (labels added in
// the order first named).
TestModel WithEdgeLabels(TestModel m, const std::map<int, std::string>& names);

// The property data of a test: one data document per role.
struct TestData {
    explicit TestData(int problemType) : data(problemType), library(problemType) {}
    struct Item {
        std::uint16_t code;
        std::vector<float> values;
    };
    // Adds a label with float items to the data (or the library).
    CLabelItem* Add(int kind, const std::string& name, const std::vector<Item>& items, bool toLibrary = false);
    std::shared_ptr<const CDataSnapshot> DataSnapshot() const { return data.TakeSnapshot(); }
    std::shared_ptr<const CDataSnapshot> LibrarySnapshot() const { return library.TakeSnapshot(); }

    CDataDoc data;
    CDataDoc library;
};

using fwtest::TempDir;

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    fwtest::WriteFileBytes(path, bytes);
}
bool FileExists(const std::string& path);

}  // namespace solvertest
