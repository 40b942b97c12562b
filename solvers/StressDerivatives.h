// CStressDerivatives: the last stage of a stress solving pass.  It reads the
// displacements that the solver wrote (two float64 per node), computes at
// every node the in-plane strain (exx, eyy, exy = (dux/dy + duy/dx) / 2) by a
// weighted least-squares fit of the displacement differences to the node's
// mesh neighbours (weights 1/L^3), one strain per material sector at a
// vertex and one per side at the inner nodes of a material interface, and
// rewrites the body in its final layout, all float32 in the node order of the
// results file (ResultsFile.h):
//
//   active vertex            ux, uy, then k strain records (exx, eyy, exy)
//   inner node, active edge  ux, uy, the side-0 strain [, the side-1 strain
//                            when the edge is a material interface]
//   interior node            ux, uy, the strain
//
// k is 1 unless the vertex has several sectors (ActiveSectors.h): then one
// record for each side that closes a sector, walking from the first
// interface side.  The mesh, labels and active sets are read through the
// solver's own loader (CStressSolver), so both stages agree on the nodes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Archive.h"
#include "solvers/ActiveSectors.h"
#include "solvers/StressSolver.h"

// A strain record.
struct CStrain {
    double xx = 0, yy = 0, xy = 0;
};

class CStressDerivatives : public CSolverStage {
public:
    CStressDerivatives(CStageInput input, fw::Progress& progress);
    ~CStressDerivatives();

    int Run();

    // The seven sums S1..S7 of a node over the neighbours in its ring: w dx^2,
    // w dy^2, w dx dy, w dx du, w dy du, w dx dv, w dy dv with w = 1/L^3.
    using Sums = std::array<double, 7>;
    static Sums GradientSums(const CStressNode& node);
    // The strain of the least-squares gradients; none (zeros) when the
    // neighbours lie on one line.
    static CStrain StrainFromSums(const Sums& s);

    std::uint8_t EdgeClass(std::size_t edge) const { return m_edgeClass[edge]; }
    std::uint8_t VertexClass(std::size_t vertex) const { return m_vertexClass[vertex]; }
    // The strain records of an active vertex in the final body.
    std::size_t VertexRecordCount(std::size_t vertex);
    // The loader and records (after Run).
    CStressSolver& Mesh() { return *m_mesh; }

private:
    struct SideData {
        Sums sums{};
        CStrain strain{};
    };
    struct NodeData {
        Sums sums{};
        CStrain strain[2]{};
    };

    void SetActiveFlags();
    bool IsMaterialJump(const CStressEdge& edge) const;
    void ReadSolution(fw::ArchiveReader& model, fw::ArchiveReader& results);
    // A block's part of the walk, computed on a worker from the block's own
    // records: the sums of its boundary records (ring order) and the strains
    // of its interior nodes.
    struct BlockPart {
        std::vector<Sums> boundary;
        std::vector<CStrain> interior;
    };
    static void BlockSums(const CStressBlock& block, BlockPart& part);
    // The part's sums into the sides and edge nodes and its interior records
    // into the body: in block order, on the solving thread.
    void BlockStrains(CStressBlock& block, const BlockPart& part);
    void SolveSharedNodes();
    void WriteDerivatives();
    SideData& Side(const CStressHalfSide* s);
    std::vector<CStressHalfSide*> Ring(CStressVertex& v);
    std::vector<CRingSide> RingInfo(const std::vector<CStressHalfSide*>& ring);

    std::unique_ptr<CStressSolver> m_mesh;
    std::vector<std::uint8_t> m_edgeClass;
    std::vector<std::uint8_t> m_vertexClass;
    std::vector<SideData> m_sides;
    std::vector<std::vector<NodeData>> m_nodes;
    fw::ArchiveWriter m_interiorBody;
};

int CalcStressDerivatives(CProblemDoc& problem, fw::Progress& progress);
