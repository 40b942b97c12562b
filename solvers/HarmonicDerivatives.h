// CHarmonicDerivatives: the last stage of a time-harmonic solve.  It reads
// the complex potentials of the intermediate body, fits the complex flux
// density at every node by weighted least squares over the node's mesh
// neighbours (weights 1/L^3; the real and imaginary parts share the
// geometry), keeps one-sided fits where the material jumps, and rewrites the
// body in its final form: per node the value as two float32 and one or more
// flux-density records of four float32 (B1 re, B2 re, B1 im, B2 im), after
// the conductor entries that the solver wrote.
//
// B1 = dA/dy and B2 = -dA/dx; in an axisymmetric problem (x = z, y = r) the
// file holds r A, B1 = dA/dr + A/r (2 dA/dr on the axis) and B2 = -dA/dz.
//
// The active sets, the material interfaces and the sectors round a vertex
// are those of ActiveSectors.h, so the number of records per node is what
// the results reader expects.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/core/Archive.h"
#include "solvers/ActiveSectors.h"
#include "solvers/HarmonicSolver.h"

class CHarmonicDerivatives : public CSolverStage {
public:
    CHarmonicDerivatives(CStageInput input, fw::Progress& progress);
    ~CHarmonicDerivatives();

    int Run();

    // Sxx, Syy, Sxy, Srx, Sry, Six, Siy.
    using Sums = std::array<double, 7>;
    // B1 re, B2 re, B1 im, B2 im.
    using Record = std::array<double, 4>;
    // The flux density from the sums at radius r with value A (no field when
    // the neighbourhood is degenerate, det = 0).
    Record SolveComplexGradient(const Sums& sums, double r, const CPhasor& value) const;

    // The unit direction in which a side leaves its vertex: towards the
    // other end vertex of a straight edge, along the tangent of an arc
    // (arcs run counter-clockwise round their centre from the start vertex).
    CPointD SideDirection(const CHalfSide* s) const;
    // The unit normal of an edge at its inner node k: the chord from the
    // start to the end vertex turned by -90 degrees, or for an arc the
    // direction from its centre to the node.
    CPointD EdgeNormal(std::size_t edge, std::int32_t k) const;
    // After Run: the flux-density record of side `side` of an edge's inner
    // node k.
    const Record& EdgeNodeRecord(std::size_t edge, std::int32_t k, int side) const
    {
        return m_nodes[edge][static_cast<std::size_t>(k)].record[side];
    }
    CHarmonicSolver& Solver() { return *m_solver; }

    // Edge and vertex classes (ActiveSectors.h).
    std::uint8_t EdgeClass(std::size_t edge) const { return m_edgeClass[edge]; }
    std::uint8_t VertexClass(std::size_t vertex) const { return m_vertexClass[vertex]; }

private:
    struct SideData {
        Sums sums{};
        Record record{};
    };
    struct NodeData {
        Sums sums{};
        Record record[2]{};
    };

    void ClassifyItems();
    bool IsMaterialJump(std::size_t edge) const;
    void ReadSolution(fw::ArchiveReader& model, fw::ArchiveReader& results);
    Sums LeastSquaresRingSums(const CSolverNode& node, const CSolverBlock& block, std::int32_t firstInterior) const;
    void BlockGradients(CSolverBlock& block, std::int32_t firstInterior);
    void SharedNodeGradients();
    // The one-sided records corrected with the interface and boundary
    // conditions (before writing).
    void EdgeInterfaceCorrection(std::size_t edge);
    void VertexInterfaceCorrection(std::size_t vertex);
    // m = nu t for the block on a side at (x, y); null block: none.
    bool TangentOf(const CSolverBlock* block, double x, double y, const CPointD& t, CPointD& m) const;
    // The properties of an edge's label (null for none).
    const CHarmonicEdgeProperty* EdgePropertyOf(std::size_t edge) const;
    void WriteDerivatives();
    SideData& Side(const CHalfSide* s);
    bool IsActive(const CSolverBlock* b) const { return b && (b->flags & CSolverBlock::Active); }
    std::vector<CRingSide> RingOf(CSolverVertex& v, std::vector<CHalfSide*>& ring);

    std::unique_ptr<CHarmonicSolver> m_solver;  // the loader of the mesh and the labels
    std::vector<std::uint8_t> m_edgeClass, m_vertexClass;
    std::vector<SideData> m_sides;
    std::vector<std::vector<NodeData>> m_nodes;
    std::vector<CPhasor> m_value;      // A at every body node
    std::vector<std::int32_t> m_vertexBody, m_edgeBody;
    std::size_t m_bodyStart = 0;        // file position of the first node record
    fw::ArchiveWriter m_interiorBody;   // the interior nodes' final records, in block order
};
