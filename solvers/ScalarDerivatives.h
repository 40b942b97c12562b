// CScalarDerivatives: the last stage of a solving pass of the scalar problem
// types.  It reads the solution body of the results file, computes a field
// vector at every node by a weighted least-squares fit of the potential over
// the node's mesh neighbours (weights 1/L^3), keeps separate vectors on the
// two sides of material interfaces, corrects them at interfaces and at the
// boundary of the active region, and rewrites the body in its final layout
// (ResultsFile.h): per node a float32 value and float32 pairs of the field
// vector - one for an interior node, one or two (interface edges) for an edge
// inner node, one per sector for a vertex.
//
// Field vector: minus the gradient for electrostatics, heat transfer and
// current flow; for magnetostatics the flux density (dA/dy, -dA/dx), in an
// axisymmetric problem with A/r added to the first component (2 dA/dy on the
// axis), where the file's values are r A.
//
// The mesh, labels and active sets are read through the linear solver's own
// loader (CScalarSolver), so both stages agree on which nodes are present.
// The stage belongs to one solving thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Archive.h"
#include "solvers/PartTimes.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarSolver.h"

class CScalarDerivatives : public CSolverStage {
public:
    CScalarDerivatives(CStageInput input, fw::Progress& progress);
    ~CScalarDerivatives();

    // 0 when the final body was written, -1 when the stage failed or was
    // stopped (the results file is then removed).
    int Run();

    // The five weighted sums Sxx, Syy, Sxy, Sxu, Syu of a node over the
    // neighbours in its ring (this block only).
    using Sums = std::array<double, 5>;
    static Sums LeastSquaresSums(const CSolverNode& node);
    // The field vector from the sums at radius r with value u (u = A in
    // axisymmetric magnetostatics).
    CPointD SolveGradient(const Sums& sums, double r, double u) const;

    // Edge classes.
    enum : std::uint8_t { EdgeInterface = 1, EdgeJump = 2 };
    // Vertex classes.
    enum : std::uint8_t { SeveralSectors = 1, SeveralJumpSectors = 2, TouchesInactive = 4 };
    std::uint8_t EdgeClass(std::int32_t edge) const { return m_edgeClass[static_cast<std::size_t>(edge)]; }
    std::uint8_t VertexClass(std::int32_t vertex) const { return m_vertexClass[static_cast<std::size_t>(vertex)]; }

private:
    struct SideData {
        Sums sums{};
        CPointD g{};
    };
    struct NodeData {
        Sums sums{};
        CPointD g[2]{};  // for the side-0 and the side-1 block
    };

    void Classify();
    bool IsMaterialJump(const CSolverEdge& edge) const;
    void ReadSolution(fw::ArchiveReader& model, fw::ArchiveReader& results, CPartTimes& times);
    // What a worker computes of one block (its own records only): the sums
    // of its boundary records; and the value and field vector of each
    // interior node, stored at `out` as the body holds them.
    struct BlockPart {
        std::vector<Sums> boundary;
    };
    void BlockSums(const CSolverBlock& block, BlockPart& part, CResultsBody::Cursor& out) const;
    // The part's boundary sums into the sides and edge nodes (in block
    // order, on the solving thread).
    void BlockGradients(const CSolverBlock& block, const BlockPart& part);
    void SmoothGradients();
    void CorrectEdgeNodes(std::int32_t edgeIndex);
    void CorrectVertex(std::int32_t vertexIndex);
    void WriteDerivatives();

    // Helpers of the corrections.
    struct Frame;
    // The frame of a side at (x, y): a material curve is taken at the side's
    // field vector g (magnetostatics: the reluctivity at |B|) or at the
    // node's value (heat transfer: lambda(T)).
    Frame SideFrame(const CSolverBlock* block, const CSolverBlock* other, CPointD n, double x, double y, CPointD g,
                    double value) const;
    double SurfaceSigma(const CSolverEdge& edge, double value) const;
    double Tangential(const CSolverEdge& edge, CPointD n) const;
    CPointD CoerciveOf(const CSolverBlock* block, double x, double y) const;
    bool IsActive(const CSolverBlock* block) const;
    SideData& Side(const CHalfSide* s);

    bool Magnetic() const;
    bool AxisymmetricMagnetic() const;

    std::unique_ptr<CScalarSolver> m_mesh;  // the loader and the records
    std::vector<std::uint8_t> m_edgeClass;
    std::vector<std::uint8_t> m_vertexClass;
    std::vector<SideData> m_sides;               // by side code (edge * 2 + side)
    std::vector<NodeData> m_nodes;               // the inner nodes of the active edges, edge by edge
    std::vector<std::size_t> m_nodeAt;           // by edge, where its inner nodes start in m_nodes
    NodeData& EdgeNodeData(std::size_t edge, std::int32_t k) { return m_nodes[m_nodeAt[edge] + static_cast<std::size_t>(k)]; }
    // The interior nodes' records, block by block: the end of the body.
    static constexpr std::size_t kInteriorRecordBytes = 12;
    std::unique_ptr<CResultsBody> m_interiorBody;
};

// The stage entry: 0 to go on, -1 to stop.  Reports its own failures.
int CalcScalarDerivatives(CProblemDoc& problem, fw::Progress& progress);
