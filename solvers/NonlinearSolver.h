// CNonlinearSolver: the scalar solver stage for magnetostatic and heat-transfer
// problems whose materials or sources are curves of the solution (B-H curves,
// lambda(T), q(T)) or whose edges radiate.  It takes the place of the linear
// stage when the problem's nonlinear flag is set.
//
// The discrete equations are those of the linear stage; they are solved by
// Newton's method without damping.  Every pass reads the mesh again from the
// model file, builds the equations linearised at the current solution u (the
// right-hand side b is the residual, the matrix the tangent operator),
// condenses every block onto its boundary exactly as the linear stage does,
// solves the interface system for the correction du with the same
// preconditioned iteration, and adds du to u.  The solution u lives in the
// node records from the first pass to WriteResults; fixed nodes hold their
// prescribed value in u from the start and take no correction.
//
// Linearisation (NonlinearElements.cpp):
//   magnetostatic curve  nu = H(B)/B as secant weight, plus the tangent term
//                        d nu / d(B^2) (exact Newton);
//   conductivity curve   lambda(T) at the triangle's mean temperature, updated
//                        from pass to pass (its slope is not used);
//   heat-source curve    q(T) with the mass term of its slope when it falls;
//   radiation            beta (Tr^4 - T^4) integrated exactly along each edge
//                        segment for T linear, with its derivative.
//
// The outer loop (CNewtonSchedule) stops when the squared size of the last
// correction relative to the first falls below 1e-7, 1e-12 or 1e-17 (draft,
// normal, high precision); the inner solves run to a tolerance tied to the
// residual reduction and the last correction ratio.
#pragma once

#include "solvers/ScalarSolver.h"

// The rules of the outer (Newton) loop, apart from the passes they steer, so
// that they can be followed on any sequence of measures.  A measure is a sum
// of squares: the residual measure of a pass (b over the free equations after
// the build), the correction measure (du over the free nodes).
class CNewtonSchedule {
public:
    // Precision targets of the squared correction ratio by precision level
    // (draft, normal, high).
    static constexpr double kTargets[3] = {1e-7, 1e-12, 1e-17};
    // The first inner solve's tolerance and the largest of any inner solve.
    static constexpr double kFirstTolerance = 1e-9;
    // The smallest tolerance asked of an inner solve: below it the rounding
    // of the condensed system decides, not the iteration.
    static constexpr double kSmallestTolerance = 1e-30;
    // Passes in a row whose ratio does not fall before giving up.
    static constexpr int kPassesWithoutProgress = 5;
    // Newton's method that works needs a few passes, a conductivity curve's
    // updates some tens; past this the process does not converge.
    static constexpr int kPassCap = 200;

    explicit CNewtonSchedule(int precisionLevel);

    // The first pass's residual and correction measures.  Throws the
    // not-finite message for a measure that is not a finite number.
    void First(double residual, double correction);
    // True when the loop ends: the first correction was 0, or the last
    // ratio fell below the target.
    bool Done() const { return m_done; }
    // The pass about to be built (2, 3, ... after First).
    int NextPass() const { return m_pass + 1; }
    // The tolerance of the inner solve of the next pass, given its residual
    // measure (throws for one that is not finite).
    double InnerTolerance(double residual);
    // The correction measure of that pass: the ratio to the first one decides
    // the end.  Throws 3068 on the fifth pass in a row whose ratio is not
    // below the one before and at the pass cap, the not-finite message for a
    // measure that is not a finite number.
    void Correction(double correction);
    // The last squared correction ratio (1 before the second pass).
    double LastRatio() const { return m_lastRatio; }
    double Target() const { return m_target; }
    // The outer progress in percent.
    int Percent() const;

private:
    double m_target;
    double m_r0 = 0;
    double m_d1 = 0;
    double m_lastRatio = 1.0;
    int m_failures = 0;
    int m_pass = 0;
    bool m_done = false;
};

class CNonlinearSolver : public CScalarSolver {
public:
    CNonlinearSolver(CStageInput input, fw::Progress& progress);
    ~CNonlinearSolver() override;

    // The whole stage: 0 when the results file was written, -1 when the stage
    // failed or was stopped.
    int Run();

    // One pass's build: the equations linearised at u, condensed; answers
    // the residual measure.  `model` stands at the start of the mesh data.
    double BuildAndFactorize(fw::ArchiveReader& model);
    // Solves for the correction to `tolerance` (squared residual ratio),
    // adds it to u and answers the correction measure.
    double InnerIterate(double tolerance);
    // The back-substitution, u += du at every free node, and the pools
    // emptied for the next pass; answers the correction measure.
    double FinishCorrection();
    // The solution u of every active node in the body's order.
    void WriteResults();

    // The flux density (du/dy, -du/dx) of the triangle (a, b, c) from the
    // nodes' u (axisymmetric: u = r A, and B_z gains A/r).
    CPointD FluxDensity(const CSolverNode& a, const CSolverNode& b, const CSolverNode& c) const;
    // The linearised equations of one block on its records: tangent weights,
    // residual, sources.
    void LinearisedElements(CSolverBlock& block);
    // Zeroes every coupling at a fixed boundary node (its correction is 0;
    // the residual holds its value already).
    void DropFixedColumns(CSolverBlock& block);
    // Convection and radiation of one edge: tangent terms and residual.
    void ConvectionAndRadiation(CSolverEdge& edge);

    // Passes built and inner iterations made so far.
    int Passes() const { return m_nPasses; }
    int InnerIterations() const { return m_nInnerIterations; }
    // The correction measures of every pass, in order.
    const std::vector<double>& Corrections() const { return m_corrections; }
    bool IsFirstPass() const { return m_bFirstPass; }

protected:
    void BlockEquations(CSolverBlock& block) override;
    void EdgeConditions(CSolverEdge& edge) override;
    void ShowBuildProgress(int percent, int bar) override;

private:
    // Before a later pass: the sums of the interface records, the edges'
    // couplings and marks, the equal-potential groups.
    void ClearForPass();
    double ResidualMeasure();

    bool m_bFirstPass = true;
    int m_nPasses = 0;
    int m_nInnerIterations = 0;
    std::vector<double> m_corrections;
};

// The stage entry of the nonlinear scalar solver: 0 to go on, -1 to stop.
int SolveNonlinear(CProblemDoc& problem, fw::Progress& progress);
