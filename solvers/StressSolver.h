// CStressSolver: the solver stage of stress analysis (problem type 4).  It
// computes the displacement of every active mesh node of a linear elastic
// body of orthotropic materials, in plane stress, plane strain or an
// axisymmetric setting, with first-order triangles, and writes the
// displacements (two float64 per node) to the results file.
//
// The design is that of the linear scalar solver (ScalarSolver.h) with a pair
// of unknowns per node and 2 by 2 blocks as coefficients (CBlock2Values of
// EliminationValues.h): every block's interior is condensed onto its boundary
// by the shared minimum-degree elimination, and the interface (vertices and
// edge inner nodes) is solved by the conjugate-gradient iteration
// preconditioned with M (springs along the block boundaries, condensed along
// every edge chain onto its vertices, then the vertex system eliminated).
//
// Every block is built by one call (BuildBlock) that works on the block's own
// boundary records, pools and scratch: reading its mesh (ReadBlockMesh) takes
// the model file in order, ElementMatrices, BoundaryConstraints,
// PrepareElimination and FactorizeBlock touch the block alone, and only
// ScatterBoundary writes the shared interface records.  The block's part of
// the iteration works on its own boundary records likewise.  So the blocks
// can be built and applied on several threads once their mesh bytes are read
// in order and the scatters are serialised.
//
// Pairs: (x, y) in metres; in an axisymmetric problem x is axial and y
// radial, and everything is per radian.  A condition in the polar frame acts
// along the radial (c, s) and tangential (-s, c) directions at the node.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/ItemPool.h"
#include "solvers/Elimination.h"
#include "solvers/MeshStage.h"
#include "solvers/SolverRecords.h"
#include "solvers/StageFrame.h"

namespace fw {
class ArchiveReader;
}

using CStressValues = CBlock2Values;
using CStressNode = TSolverNode<CBlock2Values>;
using CStressCoupling = TCouplingEntry<CBlock2Values>;
using CStressFactor = TFactorEntry<CBlock2Values>;
using CStressBoundaryCoupling = TBoundaryCoupling<CBlock2Values>;
using CStressHalf = THalf<CBlock2Values>;

// Condition flags of an interface node.
enum : std::uint16_t {
    kStressBothFixed = 1,    // both components prescribed (the node takes no part)
    kStressFirstFixed = 2,   // the first component only
    kStressSecondFixed = 4,  // the second component only
    kStressPolar = 8,        // the components are radial and tangential
};

// An interface node: a vertex or an inner node of an edge, and a record of a
// block's boundary.  `w` holds the prescribed pair (Cartesian; a free
// component 0) until the iteration, `fixed` is 1 with kStressBothFixed.
struct CStressEdgeNode : TEdgeNode<CBlock2Values> {
    std::uint16_t conditions;
};

// --- property records ---

struct CStressBlockProps {
    enum : std::uint16_t { Elastic = 1, BodyForce = 2, Thermal = 8, Polar = 0x10 };
    std::uint16_t flags = 0;
    float elastic[7] = {};   // Ex, Ey, Ez, nu xy, nu xz, nu yz, G xy
    float thermal[5] = {};   // alpha x, y, z, delta T, reference temperature
    float body[6] = {};      // fx0, fy0, fx per x, fy per x, fx per y, fy per y
};

// The block property of a stress label as every stage reads it: the
// solver, the derivative stage and the import stage.
void ReadStressBlockProps(const CLabelItem& item, CStressBlockProps& p);

struct CStressEdgeProps {
    enum : std::uint16_t { Load = 2, First = 4, Second = 8, Polar = 0x10, Pressure = 0x20, Force = 0x40 };
    std::uint16_t flags = 0;
    float first[3] = {};     // a + b x + c y
    float second[3] = {};
    float force[2] = {};     // surface force
    float pressure[3] = {};  // p = a + b x + c y
};

struct CStressVertexProps {
    enum : std::uint8_t { PointForce = 2, Support = 4, First = 8, Second = 0x10, Polar = 0x20 };
    std::uint8_t flags = 0;
    float fixed[2] = {};
    float force[2] = {};
    float support[4] = {};   // k1, rest 1, k2, rest 2
};

// --- the planar map ---

struct CStressVertex;
struct CStressEdge;
struct CStressBlock;

struct CStressHalfSide {
    std::uint8_t side = 0;
    CStressHalfSide* next = nullptr;
    CStressVertex* end = nullptr;
    CStressBlock* block = nullptr;
    CStressEdge* edge = nullptr;
};

struct CStressVertex : CStressEdgeNode {
    enum : std::uint16_t { Active = 1, PointForce = 2, Support = 4 };
    std::uint16_t state;
    CStressHalfSide* side;
    const CStressVertexProps* property;
    std::int32_t label;
};

struct CStressEdge {
    enum : std::uint16_t { Active = 1, BothFixed = 2, Load = 4, FirstFixed = 8, SecondFixed = 0x10, Polar = 0x20 };
    std::uint16_t flags = 0;
    // The chain couplings of the start vertex with the first inner node (the
    // end vertex without inner nodes), rows at the start vertex: cM in M
    // (after the chain factorisation the condensed coupling of the two
    // vertices) and cN in N.
    CGenTensor2D cM{};
    CGenTensor2D cN{};
    std::int32_t innerCount = 0;
    std::unique_ptr<CStressEdgeNode[]> nodes;
    const CStressEdgeProps* property = nullptr;
    std::int32_t label = -1;
    CStressHalfSide side[2];
    // Plane problems with coarse couplings: the condensed chain coupling
    // moved into N (rows at the start vertex), and per side the coupling in M
    // of the side's vertex P with the third corner R of its coarse triangle
    // (rows at P; R null for no triangle).
    CGenTensor2D remainder{};
    CGenTensor2D coarse[2]{};
    CStressVertex* coarseR[2] = {nullptr, nullptr};

    CStressVertex* StartVertex() const { return side[1].end; }
    CStressVertex* EndVertex() const { return side[0].end; }
};

inline CStressHalfSide* Twin(CStressHalfSide* s) { return &s->edge->side[1 - s->side]; }
inline const CStressHalfSide* Twin(const CStressHalfSide* s) { return &s->edge->side[1 - s->side]; }
inline CStressVertex* Origin(const CStressHalfSide* s) { return Twin(s)->end; }

// A record of a block's boundary and the interface node it copies.
struct CStressSlot {
    CStressEdgeNode* source = nullptr;
    CStressVertex* vertex = nullptr;  // the source when it is a vertex
    CGenTensor2D* cM = nullptr;       // the chain couplings of the segment to the next record
    CGenTensor2D* cN = nullptr;
    bool transposed = false;          // the stored couplings have their rows at the next record
};

struct CStressBlock {
    enum : std::uint16_t { Active = 1, BodyForce = 2, Thermal = 8, Polar = 0x10 };

    CStressBlock()
    {
        InitList(ringHead);
        InitList(eliminatedHead);
    }
    CStressBlock(const CStressBlock&) = delete;
    CStressBlock& operator=(const CStressBlock&) = delete;

    std::uint16_t flags = 0;
    std::int32_t interiorCount = 0;
    std::int32_t meshEdgeCount = 0;
    std::int32_t boundaryCount = 0;
    std::int32_t label = -1;
    bool pointBlock = false;
    CStressHalfSide* boundaryStart = nullptr;
    const CStressBlockProps* property = nullptr;
    CStressNode* interior = nullptr;

    // The block's own boundary records (one per boundary node, in ring order)
    // and where they come from; the boundary couplings point into them.
    std::vector<CStressEdgeNode> boundary;
    std::vector<CStressSlot> boundarySlots;

    // The pools serve the build and elimination; TakeBlockFactor moves the
    // factor and boundary couplings into `factor` and the links.
    CItemPool couplings{sizeof(CStressCoupling)};
    CItemPool factors{sizeof(CStressFactor)};
    CItemPool boundaryToInterior{sizeof(CStressBoundaryCoupling)};
    CItemPool boundaryToBoundary{sizeof(CStressBoundaryCoupling)};
    CStressNode ringHead{};
    CStressNode eliminatedHead{};
    TCompactFactor<CBlock2Values> factor;
    std::vector<TBlockLink<CBlock2Values>> interiorLinks;
    std::vector<TBlockLink<CBlock2Values>> boundaryLinks;
};

// The elastic matrix of a material in one setting (single precision).
struct CElasticMatrix {
    float d11 = 0, d22 = 0, d12 = 0, g = 0;
    float d33 = 0, d13 = 0, d23 = 0;  // plane strain and axisymmetric
};
// kind: 0 plane stress, 1 plane strain, 2 axisymmetric.
CElasticMatrix ElasticMatrix(const float elastic[7], int kind);

// The block turned into (sense +1) or out of (sense -1) the frame whose first
// axis is the direction of d: R M R^T into it, R^T M R out of it, with
// R = ((c, s), (-s, c)); d at the origin leaves the block as it is.  (The
// symmetric block turns by RotateTensor2D, foundation/Tensor.h.)
CGenTensor2D Rotate2x2(const CGenTensor2D& m, const CPointD& d, int sense);
CPair2D RotatePair(const CPair2D& v, const CPointD& d, int sense);

// The projector I - n n^T onto the free direction of a node with one
// prescribed component along n; 0 for a node with both prescribed; I for a
// free node.
CGenTensor2D FreeProjector(const CStressEdgeNode& node);
// Has the node a prescribed component?
bool IsConstrained(const CStressEdgeNode& node);

// The record types of the stress stage's mesh model (MeshStage.h); its
// edges keep no straight flag.
struct CStressMeshTypes {
    using Values = CBlock2Values;
    using Node = CStressNode;
    using Vertex = CStressVertex;
    using Edge = CStressEdge;
    using Block = CStressBlock;
    using HalfSide = CStressHalfSide;
    using BlockProperty = CStressBlockProps;
    using EdgeProperty = CStressEdgeProps;
    using VertexProperty = CStressVertexProps;
    static constexpr std::uint16_t StraightEdge = 0;
};

extern template class TMeshStage<CStressMeshTypes>;

class CStressSolver : public TMeshStage<CStressMeshTypes> {
public:
    enum : int { OptionTemperature = 1, OptionForces = 6 };
    enum Setting : int { PlaneStress = 0, PlaneStrain = 1, Axisymmetric = 2 };

    CStressSolver(CStageInput input, fw::Progress& progress);
    ~CStressSolver();

    int Run();

    // --- model and conditions (StressMesh.cpp; LoadMesh in MeshStage.h) ---
    void ResolveLabels();
    void CheckBlockMeshes();
    void CheckLabelling();
    void PrescribedVertexValues();
    // At least one restraint of each component and two of one (plane), or
    // one axial (axisymmetric); a plane body must also be held against both
    // translations and the rotation.
    void CheckBoundaryConditions();
    void PrescribedEdgeNodeValues(CStressEdge& edge);

    // --- the build (StressCondensation.cpp) ---
    void BuildAndFactorize(fw::ArchiveReader& model);
    void ReadImportedValues();
    void ReadEdgeNodes(fw::ArchiveReader& model);
    // One block, self-contained: its boundary records, mesh, element blocks,
    // constraints, and its interior condensed; then the scatter into the
    // shared interface records.
    void BuildBlock(CStressBlock& block, fw::ArchiveReader& model);
    void WalkBoundary(CStressBlock& block) const;
    void GatherBoundary(CStressBlock& block, std::vector<CStressCoupling*>& entries) const;
    void ReadBlockMesh(CStressBlock& block, fw::ArchiveReader& model, std::vector<CStressCoupling*>& entries);
    // ReadBlockMesh in two parts, so that the second may run on a worker:
    // TakeBlockMesh in file order, then ParseBlockMesh on those bytes
    // (MeshStage.h; imported loads only when reading the file itself).
    // ElementMatrices, BoundaryConstraints, PrepareElimination and
    // FactorizeBlock: the block alone, on any worker.
    void CondenseBlock(CStressBlock& block, const std::vector<CStressCoupling*>& entries) const;
    void ElementMatrices(CStressBlock& block, const std::vector<CStressCoupling*>& entries) const;
    void BoundaryConstraints(CStressBlock& block) const;
    void ScatterBoundary(CStressBlock& block);

    void FinishEdge(CStressEdge& edge);
    void ApplyVertexConditions(CStressVertex& vertex);
    void FactorEdgeChain(CStressEdge& edge);
    // Plane problems: the vertex level of M becomes a coarse stiffness of
    // the block corners (what M gains, N loses), so M no longer depends on
    // long chains.  Skipped (M keeps the condensed chains) when a block side
    // has no coarse triangle, which would leave a vertex without stiffness in M.
    void BuildCoarseCouplings();
    bool CoarseCouplingsUsed() const { return m_bCoarseUsed; }
    // Tests compare the solve with and without them.
    void SetCoarseCouplings(bool on) { m_bCoarseWanted = on; }
    void FactorizeMacroLevel();

    // --- iteration and results (StressIteration.cpp) ---
    void Iterate();
    double InitialResidual();
    double IterationStep(double& rhoPrev, double& qPrev);
    void PreconditionAndApply(double& rho, double& s);
    void ApplyEdgeRemainder(CStressEdge& edge);
    void SolveWithM();
    void ForwardEdgeChain(CStressEdge& edge);
    void BackEdgeChain(CStressEdge& edge);
    void SolveMacroLevel() { SolveWithFactor(m_macroEliminated, m_macroFactors); }
    void WriteResults();
    std::vector<CPointF> BodyNodePositions();
    int IterationCount() const { return m_nIterations; }

    // --- the records ---
    Setting SettingKind() const;
    int Options() const { return m_nOptions; }
    void SetOptions(int options) { m_nOptions = options; }
    // The unit direction of a node's one prescribed component (Cartesian).
    static CPointD ConstraintDirection(const CStressEdgeNode& node);

private:
    CStressNode m_macroEliminated{};
    CItemPool m_macroFactors{sizeof(CStressFactor)};

    int m_nOptions = 0;
    int m_nIterations = 0;
    bool m_bCoarseWanted = true;
    bool m_bCoarseUsed = false;
};

int SolveStress(CProblemDoc& problem, fw::Progress& progress);
void RegisterStressSolverStages();
