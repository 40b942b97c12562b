// CHarmonicSolver: the solver stage of time-harmonic magnetics (problem type
// 6).  Every quantity varies as the real part of a complex amplitude times
// e^(j omega t); the stage computes the complex amplitude of the vector
// potential A (plane-parallel) or of the flux function r A (axisymmetric,
// x = z, y = r) at every active node:
//     plane:        -div(nu grad A) + j omega sigma A = Js
//     axisymmetric: -div((nu/r) grad psi) + j omega sigma psi/r = Js
// with first-order triangles, and writes it to the results file as the
// intermediate harmonic body (two float64 per node, after the conductor
// entries).  CalcHarmonicDerivatives (HarmonicDerivatives.h) then rewrites
// the body in its final form.
//
// The model file is read through the linear scalar stage's loader (the
// geometry, the rings and every block's mesh are the same for both); this
// stage resolves the labels with the harmonic tags, makes its own checks and
// builds one complex symmetric (not Hermitian) system over the unknowns of
// the whole active region.  Fixed nodes (prescribed edges and vertices, the
// axis) are moved to the right-hand side; the nodes of a zero-normal-flux
// group share one unknown.  Every block's interior is condensed onto the
// interface on the stage's workers as the block is read, and each field
// solution is an interface iteration with M as preconditioner followed by
// the interiors (HarmonicCondensation.h).  The factorisations are made once
// and serve every field solution.  UseGlobalFactor selects instead one
// factorisation of the whole system in nested-dissection order
// (HarmonicFactor.h); each field solution is then one forward and backward
// substitution.
//
// Conductors with a given total current I0 (tag 60): with a conductivity at a
// nonzero frequency (eddy conductors) the current divides into a source part
// driven by one voltage across the conductor and the eddy part
// -j omega sigma A.  SolveConductors finds the source parts by an outer
// three-term conjugate-gradient recurrence on the conductors' source
// currents, each step one field solution.  Other tag-60 blocks carry I0
// divided by their area measure as a fixed source density.
//
// The stage belongs to one solving thread.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/ItemPool.h"
#include "solvers/EliminationValues.h"
#include "solvers/HarmonicCondensation.h"
#include "solvers/HarmonicFactor.h"
#include "solvers/ScalarSolver.h"
#include "solvers/SolverRecords.h"
#include "solvers/StageFrame.h"

namespace fw {
class ArchiveReader;
}

// A complex amplitude (real part first), as the elimination holds it.
using CPhasor = std::complex<double>;

// A value with its phase in degrees as a complex amplitude (exact at
// multiples of 90 degrees).
CPhasor PhaseToComplex(double value, double phaseDegrees);

struct CHarmonicBlockProperty {
    enum : std::uint16_t {
        Material = 1,
        Source = 2,
        Polar = 0x10,
        TotalCurrent = 0x20,
        EddyConductor = 0x40,  // total current, conductivity and a nonzero frequency
    };
    std::uint16_t flags = 0;
    float nu1 = 0, nu2 = 0;     // reluctivities along the principal axes (m/H)
    float sigma = 0;            // conductivity (S/m)
    CPhasor source{};          // tag 20 amplitude, or the total current of tag 60; then the source current
    CPhasor previousSource{};  // outer iteration
    CPhasor search{};
    CPhasor previousSearch{};
    CPhasor eddy{};            // eddy current of the last field solution
    double area = 0;            // area measure S of a conductor with a total current
    std::string name;           // the label's name (messages)
};

// The block property of a time-harmonic label as every stage reads it: the
// solver, the derivative stage and the import stages of the problems linked
// to it (`name` is left as it is).
void ReadHarmonicBlockProperty(const CLabelItem& item, CHarmonicBlockProperty& p);

struct CHarmonicEdgeProperty {
    enum : std::uint16_t { Prescribed = 1, TangentialField = 2, ZeroFlux = 8 };
    std::uint16_t flags = 0;
    float a0 = 0, a = 0, b = 0, phase = 0;  // A = A0 + a x + b y
    float ht = 0, htPhase = 0;              // tangential field strength (A/m)
};

struct CHarmonicVertexProperty {
    enum : int { Prescribed = 1, PointCurrent = 2 };
    int flags = 0;
    float a0 = 0, phase = 0;
    float current = 0, currentPhase = 0;
};

class CHarmonicSolver : public CSolverStage {
public:
    // Edge flags of the mesh reader's records used by this stage.
    static constexpr std::uint16_t EdgeTangentialField = CSolverEdge::SurfaceSource;
    static constexpr std::uint16_t EdgeZeroFlux = CSolverEdge::EqualPotential;
    // The outer iteration's cap.
    static constexpr int kMaxOuterSteps = 1000;

    CHarmonicSolver(CStageInput input, fw::Progress& progress);
    ~CHarmonicSolver();

    int Run();

    // --- mesh, labels and checks ---
    void LoadMesh(fw::ArchiveReader& model);
    void ResolveLabels();
    void CheckBlockMeshes();
    void CheckLabelling();
    void PrescribedVertexValues();
    void CheckBoundaryConditions();

    // --- equations ---
    // Reads the edge nodes and every active block's mesh, assembles the
    // complex system and factorises it.
    void BuildAndFactorize(fw::ArchiveReader& model);
    // The outer iteration over the eddy conductors; leaves the final
    // solution in Values().
    void SolveConductors();
    // The intermediate body: conductor entries, then two float64 per node.
    void WriteResults();

    // --- what tests and the derivative stage read ---
    float Omega() const { return m_omega; }
    CScalarSolver& Mesh() { return *m_mesh; }
    const std::vector<CHarmonicBlockProperty>& BlockProperties() const { return m_blockProperties; }
    const std::vector<CHarmonicEdgeProperty>& EdgeProperties() const { return m_edgeProperties; }
    const std::vector<CHarmonicVertexProperty>& VertexProperties() const { return m_vertexProperties; }
    // Property index of a block, an edge or a vertex (-1 for none).
    int BlockPropertyOf(std::size_t block) const { return m_blockProperty[block]; }
    int EdgePropertyOf(std::size_t edge) const { return m_edgeProperty[edge]; }
    int VertexPropertyOf(std::size_t vertex) const { return m_vertexProperty[vertex]; }
    // The solution at every body node (A or r A), in body order, and the
    // nodes' positions.
    const std::vector<CPhasor>& Values() const { return m_value; }
    const std::vector<CPointF>& Positions() const { return m_at; }
    // The outer steps of the last SolveConductors.
    int OuterSteps() const { return m_nOuterSteps; }
    // The interface iterations of all field solutions of the last
    // SolveConductors (0 with the global factor).
    int InnerIterations() const { return m_nInnerIterations; }
    // Before Run: solve with one factorisation of the whole system instead
    // of the substructured iteration (the same solution within rounding).
    void UseGlobalFactor(bool global) { m_globalFactor = global; }
    // Before Run: the eddy term's diagonal on block boundary segments goes
    // into the preconditioner M with its coupling (the default), or into N.
    // Both give one solution; with M holding the whole segment's eddy term
    // the iteration needs far fewer steps when the skin depth is well below
    // the element size (33 against 30 steps at h = delta/4, 83 against 43
    // at h = 10 delta, 268 against 50 at h = 1000 delta on a slab).
    void PutEddyDiagonalIntoM(bool inM) { m_eddyDiagonalInM = inM; }
    // The entries of the factors (block interiors and M; or the global factor).
    std::size_t FactorEntries() const;
    // The centre of an arc edge (null for a straight edge).
    const CPointD* ArcCentre(std::size_t edge)
    {
        return edge < m_arcCentre.size() && !(m_mesh->Edges()[edge].flags & CSolverEdge::Straight) ? &m_arcCentre[edge]
                                                                                                   : nullptr;
    }
    // The value of an edge's prescribed potential at (x, y) (0 without one).
    CPhasor EdgeValue(std::size_t edge, float x, float y) const;

private:
    struct ConductorWeight {
        std::int32_t node;  // body index
        double weight;
    };
    struct Triplet {
        std::uint32_t i, j;
        CPhasor a;
    };

    // One block's equations in unknown numbers while it is condensed.
    struct BlockEquations {
        std::uint32_t first = 0;                     // its first interior unknown
        std::uint32_t count = 0;                     // its interior unknowns
        std::vector<CHarmonicEntry> diagonal;        // i == j
        std::vector<CHarmonicEntry> couplings;
        std::vector<CHarmonicEntry> preconditioner;  // M: diagonals (i == j) and couplings
    };

    bool IsActive(const CSolverBlock* b) const { return b && (b->flags & CSolverBlock::Active); }
    void AssembleBlock(CSolverBlock& block, std::int32_t firstInterior);
    // Condenses a block's interior (any worker); leaves in `equations` only
    // its rows between interface unknowns.
    void CondenseBlock(BlockEquations& equations, CHarmonicBlockPart& part) const;
    // --- the substructured field solution (HarmonicIteration.cpp) ---
    // x (of every unknown) from the right-hand side of every unknown.
    std::vector<CPhasor> SolveSubstructured(const std::vector<CPhasor>& rhs);
    // b' = b_B - A_BI A_II^-1 b_I.
    std::vector<CPhasor> CondensedRightHandSide(const std::vector<CPhasor>& rhs);
    // p = (S - M) w for the interface vector w.
    void ApplyRemainder(const std::vector<CPhasor>& w, std::vector<CPhasor>& p);
    // x = M^-1 y on the interface, then every block's interior.
    std::vector<CPhasor> CompleteSolution(const std::vector<CPhasor>& rhs, const std::vector<CPhasor>& y);

    void EdgeConditions();
    void Factorize();
    // One field solution with `rhs` (per unknown): the body values, with the
    // fixed nodes at their values (`withFixed`) or at 0.
    void SolveField(const std::vector<CPhasor>& rhs, bool withFixed);
    // The right-hand sides of a field solution: mode 0 none of the
    // problem's own (the response to the conductors alone), modes -1 and 1
    // the problem's own (kept from the build, never overwritten); then the
    // conductors' search vectors S as sources, S / area per unit weight.
    std::vector<CPhasor> SetConductorSources(int mode) const;
    void ConductorIntegrals();
    // Outer step `step` of `estimate`: one field solution (SolveField) with
    // its progress, closed by "Recalculating sources".
    void Iterate(int step, int estimate, const std::vector<CPhasor>& rhs, bool withFixed);
    // The status text and the bar of inner step k, with d the share of the
    // way to the target (0 before the first step).
    void ShowIteration(int k, double d);

    void AddCoupling(std::int32_t p, std::int32_t q, const CPhasor& a);
    // An entry of M between body nodes p and q (p == q: a diagonal).
    void AddPreconditioner(std::int32_t p, std::int32_t q, const CPhasor& a);
    void AddDiagonal(std::int32_t p, const CPhasor& d);
    void AddLoad(std::int32_t p, const CPhasor& f);

    std::unique_ptr<CScalarSolver> m_mesh;  // the loader of the geometry and the meshes
    float m_omega = 0;
    std::vector<CMeshLabel> m_labels;
    std::vector<CHarmonicBlockProperty> m_blockProperties;
    std::vector<CHarmonicEdgeProperty> m_edgeProperties;
    std::vector<CHarmonicVertexProperty> m_vertexProperties;
    std::vector<int> m_blockProperty, m_edgeProperty, m_vertexProperty;
    std::vector<CPhasor> m_vertexValue;  // prescribed values of fixed vertices
    std::vector<CPointD> m_arcCentre;    // per edge

    // Body nodes: active vertices, inner nodes of active edges, interior
    // nodes of active blocks.
    std::vector<std::int32_t> m_vertexBody;  // -1 for inactive
    std::vector<std::int32_t> m_edgeBody;    // first inner node
    std::vector<CPointF> m_at;
    std::vector<CPhasor> m_fixedValue;
    std::vector<std::int32_t> m_unknown;     // -1: fixed
    std::int32_t m_nUnknowns = 0;

    std::vector<CPhasor> m_diagonal, m_rhs;
    std::vector<Triplet> m_triplets;
    // Per block property with a total current: the weights of its nodes.
    std::vector<std::vector<ConductorWeight>> m_weights;

    CHarmonicFactor m_factor;

    bool m_globalFactor = false;
    bool m_eddyDiagonalInM = true;
    BlockEquations* m_into = nullptr;             // the block being assembled (substructured)
    std::uint32_t m_nInterface = 0;               // interface unknowns: 0 .. m_nInterface - 1
    std::vector<std::unique_ptr<CHarmonicBlockPart>> m_parts;  // active blocks in order
    std::vector<CHarmonicEntry> m_whole;          // the interface rows of the system, while built
    std::vector<CHarmonicEntry> m_preconditioner; // M, while built
    CHarmonicInterface m_interface;
    int m_nInnerIterations = 0;

    std::vector<CPhasor> m_value;
    int m_nOuterSteps = 0;
    int m_nOuterEstimate = 1;
};

int SolveHarmonic(CProblemDoc& problem, fw::Progress& progress);
int CalcHarmonicDerivatives(CProblemDoc& problem, fw::Progress& progress);
// Gives the solving routine's stage table the two harmonic stages.
void RegisterHarmonicSolverStages();
