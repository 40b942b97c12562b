// CScalarSolver: the linear solver stage of the scalar problem types
// (electrostatics, magnetostatics, heat transfer, current flow), plane and
// axisymmetric.  It solves div(K grad u) + f = 0 with first-order triangles
// on the mesh of the problem's model file and writes the potential to the
// problem's results file.
//
// The stage never forms one global matrix.  Run:
//  1. opens the results file (created; or, after an import stage, reopened
//     in place) and reads the model file into memory;
//  2. LoadMesh, ResolveLabels and the checks build the solver's own mesh
//     model (SolverRecords.h) from the model file and the label data, and
//     refuse what cannot be solved with the program's messages;
//  3. BuildAndFactorize reads the mesh block by block, builds each block's
//     element equations and condenses its interior onto its boundary with the
//     minimum-degree elimination (Elimination.h); then it applies the edge and
//     vertex conditions, merges equal-potential groups and factorises the
//     interface preconditioner M (edge chains, then the vertex system);
//  4. Iterate solves the interface system and WriteResults writes the body.
// Every failure is thrown (string id, formatted text or framework error),
// caught in Run, reported, and ends the stage with -1; the results file is
// then removed.
//
// Units: coordinates are the model file's floats in metres; in an
// axisymmetric problem y is the radius and the magnetostatic unknown is r*A.
//
// One stage object belongs to one solving thread.  The loops over blocks
// (build and condensation, the blocks' products in every iteration step, the
// back-substitution) run on the stage's workers (StageFrame.h, RunLoop): a
// block's own records are worked on by one worker, and what blocks add into
// the interface nodes is added on the solving thread in block order, so the
// results are the same bits whatever the number of workers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Geometry.h"
#include "solvers/MeshStage.h"
#include "solvers/SolverRecords.h"
#include "solvers/StageFrame.h"

class CLabelItem;
namespace fw {
class ArchiveReader;
}

extern template class TMeshStage<CScalarMeshTypes>;

class CScalarSolver : public TMeshStage<CScalarMeshTypes> {
public:
    // Option flags.
    enum : int { OptionImportsHeat = 8 };  // a link brings generated heat: initial right-hand sides

    CScalarSolver(CStageInput input, fw::Progress& progress);
    virtual ~CScalarSolver();

    // The whole stage: 0 when the results file was written, -1 when the stage
    // failed or was stopped.
    int Run();

    // --- solver mesh and labels (called by Run in this order) ---

    // LoadMesh (MeshStage.h) reads the model file's planar map.
    // Property records of every used label, from the data snapshot, else the
    // library snapshot.
    void ResolveLabels();
    // Block, edge and vertex flags from the properties; the active sets.
    void CheckBlockMeshes();
    // The labelled-block and contact checks; inactive items lose their conditions.
    void CheckLabelling();
    // The values of fixed vertices (held in their w).
    void PrescribedVertexValues();
    // Something must anchor the solution.
    void CheckBoundaryConditions();

    // --- element equations and condensation ---

    // The whole build: BuildBlocks then FinishInterface.
    void BuildAndFactorize(fw::ArchiveReader& model);
    // Imported values, edge nodes and every block's equations, each block's
    // interior condensed onto its boundary.  `model` is where LoadMesh left it.
    void BuildBlocks(fw::ArchiveReader& model);
    // Edge and vertex conditions, equal-potential groups, and the
    // factorisation of M (edge chains and the macro level).
    void FinishInterface();

    void ReadImportedValues();
    void ReadEdgeNodes(fw::ArchiveReader& model);
    // The values of a prescribed edge's inner nodes (held in their w).
    void PrescribedEdgeValues(CSolverEdge& edge);
    // A block's build in its three parts: reading its mesh (in file order,
    // on the solving thread), its equations and condensation (its own
    // records only: any worker), and the additions of its boundary into the
    // interface nodes (in block order, on the solving thread).
    void ReadBlock(CSolverBlock& block, fw::ArchiveReader& model);
    void CondenseBlock(CSolverBlock& block);
    // Walks a block's boundary ring: one slot per boundary node, in ring
    // order from the boundary start.
    std::vector<CBoundarySlot> WalkBoundary(const CSolverBlock& block) const;
    // The block's slots and fresh boundary records (copies of place, fixed
    // flag and value of their sources), and its boundary segments' entries.
    void GatherBoundary(CSolverBlock& block);
    void ReadBlockMesh(CSolverBlock& block, fw::ArchiveReader& model);
    // ReadBlockMesh in two parts, so that the second may run on a worker:
    // TakeBlockMesh (MeshStage.h) in file order on the solving thread, then
    // the mesh read from those bytes (no imported values: those come from
    // the results file, in file order).
    void ReadBlockMeshFrom(CSolverBlock& block, fw::ArchiveReader& bytes);
    void ElementMatrices(CSolverBlock& block);
    // The coercive force of a magnet's block into b of its boundary records.
    void CoerciveLoads(CSolverBlock& block);
    void MoveFixedColumns(CSolverBlock& block);
    // Adds the sums of the block's boundary records into their sources.
    void ScatterBoundary(const CSolverBlock& block);

    void FinishEdge(CSolverEdge& edge);
    void VertexConditions(CSolverVertex& vertex);
    void MergeConstNodes(CSolverVertex& vertex);
    // LDL^T of an edge's chain of inner nodes, condensed onto its two end
    // vertices (the edge's condensed coupling joins them afterwards).
    void FactorEdgeChain(CSolverEdge& edge);
    // The vertex system of M, eliminated in minimum-degree order into the
    // macro list and factor pool.
    void BuildMacroLevel();

    // --- interface iteration and results body (ScalarIteration.cpp) ---

    // The preconditioned conjugate-gradient iteration on the interface
    // system, run on y = M x until ||r||^2/||r0||^2 reaches the target of the
    // precision level.  Throws the non-convergence message at the iteration
    // cap and when a residual is not a finite number, and the stagnation
    // message when `stagnationIterations` iterations in a row bring the
    // residual no tenth below its lowest value (the cap stays the last guard).
    static constexpr int kStagnationIterations = 500;
    void Iterate(int stagnationIterations = kStagnationIterations);
    // ||r0||^2, or 0 when the condensed right-hand side is 0.
    double InitialResidual();
    // One step of the three-term recurrence; answers ||r||^2 after it.
    double IterationStep(double& rhoPrev, double& qPrev);
    // z = M^-1 r into w and N z into p; rho = r.z, s = z.N z.
    void PreconditionAndApply(double& rho, double& s);
    // The edge's part of N w into its inner nodes' p, on a worker; then, in
    // edge order on the solving thread, its part in its end vertices' p.
    void ApplyEdgeRemainder(CSolverEdge& edge);
    void AddEdgeRemainderAtEnds(CSolverEdge& edge);
    // The solve with M on the interface nodes' w.
    void SolveWithM();
    // The forward sweep of an edge chain with inner nodes; what it takes
    // from the start and end vertices' w is left in the two losses.
    void ForwardEdgeChain(CSolverEdge& edge, double& startLoss, double& endLoss);
    void BackEdgeChain(CSolverEdge& edge);
    void SolveMacroLevel() { SolveWithFactor(m_macroEliminated, m_macroFactors); }
    void SumGroupValues();
    void SpreadGroupValues();
    void SumGroupProducts();
    // Writes the signature, the header (the solve's start time) and the
    // solution body: the potential of every active node in the model's order.
    void WriteResults();
    // The solution of the condensed system into w of every node: the
    // interface (M^-1 y, group values, edge chains), then interfaceDone, then
    // every active block's interior from its boundary on the workers, with
    // blockDone(block) in block order on this thread (after CheckAbort when
    // `checkAbort`).
    void BackSubstitute(const std::function<void()>& interfaceDone,
                        const std::function<void(CSolverBlock&)>& blockDone, bool checkAbort = false);
    // The positions of the nodes of a results body, in its order: active
    // vertices, inner nodes of active edges, interior nodes of active blocks
    // (the blocks' meshes read).
    std::vector<CPointF> BodyNodePositions();
    // The iterations made by the last Iterate (0 when r0 was 0).
    int IterationCount() const { return m_nIterations; }

    // --- the records ---
    CSolverNode& MacroEliminated() { return m_macroEliminated; }
    CItemPool& MacroFactors() { return m_macroFactors; }
    int Options() const { return m_nOptions; }
    // A stage that reads the mesh through this one but no imported values
    // (the derivative stage) clears the options.
    void SetOptions(int options) { m_nOptions = options; }
    std::int32_t TotalMeshNodes() const { return m_nTotalMeshNodes; }
    // The representative of a vertex's equal-potential group (itself when it
    // is one, or belongs to none).
    static CSolverVertex* RepresentativeOf(CSolverVertex* vertex);

protected:
    // Every block's factor and boundary couplings, and the macro level's,
    // given back (chunks kept) before the system is built again.
    void ResetFactors();
    // An interface node of a block's boundary or one of its interior nodes?
    // The parts of the build that the nonlinear solver linearises: a block's
    // equations (ElementMatrices and MoveFixedColumns here), an edge's
    // conditions (FinishEdge), and the build's progress (percent of blocks
    // done; -1 for the macro level).
    virtual void BlockEquations(CSolverBlock& block);
    virtual void EdgeConditions(CSolverEdge& edge) { FinishEdge(edge); }
    virtual void ShowBuildProgress(int percent, int bar);

    // Set by a stage that solves for a correction of a solution held in u:
    // FinishEdge leaves convection to it and moves nothing of a fixed end
    // vertex to the right-hand side (its correction is 0).
    bool m_solvesCorrection = false;

private:
    // The value of an edge's prescribed formula at (x, y).
    double EdgeFormula(const CSolverEdge& edge, float x, float y) const;

    // The inner nodes of the active edges, edge by edge (CSolverEdge::nodes).
    TNodeArea<CEdgeNode> m_edgeNodes;

    // The macro level: eliminated vertices in order, and their factor.
    CSolverNode m_macroEliminated{};
    CItemPool m_macroFactors{sizeof(CFactorEntry)};

    int m_nOptions = 0;
    int m_nIterations = 0;

    // The interface nodes that take part, in the order of the iteration's
    // sums (made by InitialResidual), and a term per node for those sums:
    // the workers fill the terms, the solving thread adds them in order.
    std::vector<CInterfaceNode*> m_takingPart;
    std::vector<double> m_terms;
    // SolveWithM's losses of the edge chains' end vertices, two per edge.
    std::vector<double> m_edgeLosses;
};

// The block property of a label of a scalar problem (electrostatics,
// magnetostatics, heat transfer, current flow) as every stage reads it: the
// solver, the derivative and import stages of that problem and the import
// stages of the problems linked to it.  `name` names the label in messages.
void ReadBlockProperty(const CLabelItem& item, int problemType, const std::string& name, CBlockProperty& p);

// The stage entry of the linear scalar solver: 0 to go on, -1 to stop.  It
// reports its own failures and never throws.
int SolveScalar(CProblemDoc& problem, fw::Progress& progress);
// Gives the solving routine's stage table the entries of this file
// (start-up, before any solve).
void RegisterScalarSolverStages();

// The rotation of v into the frame whose first axis is d (sense +1) or back
// (sense -1): (v.x c + v.y n, v.y c - v.x n) with c = d.x/|d|, n = s d.y/|d|,
// rounded to floats; v unchanged when d is zero.
CPointF RotateVector(const CPointF& v, const CPointF& d, int sense);
// v / |v| in double precision; v unchanged when its length is 0.
CPointD UnitVector(const CPointF& v);
