// The outer (Newton) loop of the nonlinear scalar solver, its inner solves
// and the results body.
#include "solvers/NonlinearSolver.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/ResultsFile.h"

namespace {

// An inner iteration that no longer reduces its residual by a tenth in this
// many steps has reached the rounding floor of the condensed system (or the
// tangent is not positive definite): the correction is taken as it stands
// and the outer loop judges it.
constexpr int kInnerStagnation = 500;
constexpr double kInnerDecrease = 0.9;
// The step cap is four steps per unknown but at least this many: 100 unknowns still get 1000
// steps, 10000 get 40000.
constexpr int kMinInnerCap = 1000;
constexpr int kInnerPerUnknown = 4;

// ln(ratio) / ln(target) within [0.02, 1]: a progress estimate.
double ProgressEstimate(double ratio, double target)
{
    // For a target below 1 this is the share of the way covered on a log scale: ratio 1e-3 with
    // target 1e-6 gives 0.5. A ratio of 0 gives infinity, which the upper bound turns into 1.
    double d = std::log(std::abs(ratio)) / std::log(target);
    // Written as a negation so that a NaN also ends at the floor. A ratio above 1 gives a negative
    // share and lands here too. The floor keeps callers that divide by the result away from zero.
    if (!(d >= 0.02))
        d = 0.02;
    return std::min(d, 1.0);
}

}  // namespace

// --- the outer loop's rules ---

CNewtonSchedule::CNewtonSchedule(int precisionLevel)
    : m_target(kTargets[std::clamp(precisionLevel, 0, 2)])
{
}

// Sets the references that later passes are measured against. Both arguments are sums of squares,
// so a ratio of 1e-6 means values about 1e-3 as large.
void CNewtonSchedule::First(double residual, double correction)
{
    if (!std::isfinite(residual) || !std::isfinite(correction))
        throw fw::TextError(fw::LoadString(IDS_NEWTON_NOT_FINITE));
    m_r0 = residual;
    m_d1 = correction;
    m_pass = 1;
    // A zero first correction means u already solves the equations. Ending here also keeps
    // Correction from dividing by a zero m_d1.
    m_done = correction == 0.0;
}

// Called once in each pass after the first, before Correction, because it advances the pass number
// that Correction holds against the cap.
double CNewtonSchedule::InnerTolerance(double residual)
{
    if (!std::isfinite(residual))
        throw fw::TextError(fw::LoadString(IDS_NEWTON_NOT_FINITE));
    ++m_pass;
    // The last correction was larger than the first one, so this pass is solved tightly and inner
    // error cannot add to the divergence.
    if (m_lastRatio > 1.0)
        return std::max(1e-4 * m_target, kSmallestTolerance);
    // The tolerance follows the better of the two progress measures: a residual ratio of 0.01 and
    // a correction ratio of 0.5 give 1e-5 before clamping. Early passes stay cheap, and accuracy
    // grows as the solution settles.
    const double q = m_r0 > 0.0 ? residual / m_r0 : 1.0;
    return std::clamp(1e-3 * std::min(q, m_lastRatio), kSmallestTolerance, kFirstTolerance);
}

void CNewtonSchedule::Correction(double correction)
{
    if (!std::isfinite(correction))
        throw fw::TextError(fw::LoadString(IDS_NEWTON_NOT_FINITE));
    const double previous = m_lastRatio;
    m_lastRatio = correction / m_d1;
    // Passes without progress count only in a row, since one smaller correction clears the count.
    // An equal correction counts as no progress.
    if (m_lastRatio < previous)
        m_failures = 0;
    else if (++m_failures >= kPassesWithoutProgress)
        throw fw::TextError(fw::LoadString(IDS_NEWTON_NO_CONVERGENCE));
    // The target is tested before the cap, so a pass that converges exactly at the cap still
    // succeeds.
    if (m_lastRatio < m_target)
        m_done = true;
    else if (m_pass >= kPassCap)
        throw fw::TextError(fw::LoadString(IDS_NEWTON_NO_CONVERGENCE));
}

int CNewtonSchedule::Percent() const
{
    if (m_done)
        return 100;
    return static_cast<int>(100 * ProgressEstimate(m_lastRatio, m_target) + 0.5);
}

// --- the stage ---

CNonlinearSolver::CNonlinearSolver(CStageInput input, fw::Progress& progress)
    : CScalarSolver(std::move(input), progress)
{
    m_solvesCorrection = true;
    Progress().ShowTwoBars();
}

// The destructor restores the single bar, so this also happens when the run fails.
CNonlinearSolver::~CNonlinearSolver() { Progress().ShowOneBar(); }

int CNonlinearSolver::Run()
{
    if (!OpenResultsFile(Settings().m_nLinks != 0 ? UpdateResults : CreateResults))
        return -1;
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        CSolveProgressDlg& dialog = Progress();
        dialog.SetText(CSolveProgressDlg::IDC_UPPER_TEXT, IDS_NEWTON_PASS, 1);
        LoadMesh(model);
        ResolveLabels();
        CheckBlockMeshes();
        CheckLabelling();
        FreeMeshLabels();
        PrescribedVertexValues();
        CheckBoundaryConditions();

        // The block data starts here. It is read again for each pass, because the equations are
        // rebuilt around the new u.
        const std::size_t meshData = model.Position();
        CNewtonSchedule schedule(Settings().m_nPrecision);
        // The residual must be taken before InnerIterate, which changes u and drops the factors.
        const double r0 = BuildAndFactorize(model);
        const double d1 = InnerIterate(CNewtonSchedule::kFirstTolerance);
        schedule.First(r0, d1);
        // Cleared only after the first build: while it is set, ConvectionAndRadiation overwrites u
        // on radiating edges with the hot start, which would discard the corrections of later
        // passes.
        m_bFirstPass = false;
        if (!schedule.Done())
            dialog.SetProgress(5, CSolveProgressDlg::UpperBar);
        while (!schedule.Done()) {
            dialog.SetText(CSolveProgressDlg::IDC_UPPER_TEXT, IDS_NEWTON_PASS, schedule.NextPass());
            model.Seek(meshData);
            const double r = BuildAndFactorize(model);
            const double tolerance = schedule.InnerTolerance(r);
            schedule.Correction(InnerIterate(tolerance));
            dialog.SetProgress(schedule.Percent(), CSolveProgressDlg::UpperBar);
        }
        dialog.SetProgress(100, CSolveProgressDlg::UpperBar);
        dialog.SetText(CSolveProgressDlg::IDC_UPPER_TEXT, IDS_SAVING_SOLUTION);
        WriteResults();
    });
}

void CNonlinearSolver::ShowBuildProgress(int percent, int bar)
{
    if (percent < 0)
        return;  // no text of its own for the macro level
    Progress().SetText(CSolveProgressDlg::IDC_LOWER_TEXT, IDS_BUILDING_PROGRESS, percent, '%');
    Progress().SetProgress(bar, CSolveProgressDlg::LowerBar);
}

// Zeroes the sums that the build adds into, which would otherwise carry over from the last pass.
// The solution u is kept, as the next equations are linearised at it.
void CNonlinearSolver::ClearForPass()
{
    for (CSolverVertex& v : Vertices()) {
        if (!(v.vflags & CSolverVertex::Active))
            continue;
        v.diagonal = v.b = v.dN = v.p = v.r = v.rPrev = v.yPrev = 0;
        // Every pass merges the equal-potential groups afresh.
        if (v.vflags & CSolverVertex::GroupMember) {
            v.vflags |= CSolverVertex::Representative;
            v.representative = nullptr;
        }
    }
    for (CSolverEdge& edge : Edges()) {
        edge.condensed = edge.remainder = 0;
        // The complement is computed as an int, hence the cast back to the width of the flags.
        edge.flags &= static_cast<std::uint16_t>(~CSolverEdge::Visited);
        edge.representative = nullptr;
    }
}

double CNonlinearSolver::BuildAndFactorize(fw::ArchiveReader& model)
{
    if (m_nPasses > 0)
        ClearForPass();
    ++m_nPasses;
    BuildBlocks(model);
    FinishInterface();
    return ResidualMeasure();
}

double CNonlinearSolver::ResidualMeasure()
{
    // Neither elimination nor the interface factorisation touches b: it is
    // still the residual of the free equations.
    double sum = 0;
    for (const CSolverBlock& block : Blocks())
        if (block.flags & CSolverBlock::Active)
            for (std::int32_t i = 0; i < block.interiorCount; ++i)
                sum += block.interior[i].b * block.interior[i].b;
    // Equal-potential edges are left out here, and grouped vertices below, while FinishCorrection
    // does count their corrections when they are not fixed.
    for (const CSolverEdge& edge : Edges())
        if ((edge.flags & CSolverEdge::Active) && !(edge.flags & (CSolverEdge::Prescribed | CSolverEdge::EqualPotential)))
            for (std::int32_t k = 0; k < edge.innerCount; ++k)
                sum += edge.nodes[k].b * edge.nodes[k].b;
    for (const CSolverVertex& v : Vertices())
        if ((v.vflags & CSolverVertex::Active) && !v.fixed && !(v.vflags & CSolverVertex::GroupMember))
            sum += v.b * v.b;
    return sum;
}

double CNonlinearSolver::InnerIterate(double tolerance)
{
    CSolveProgressDlg& dialog = Progress();
    dialog.SetProgress(0, CSolveProgressDlg::LowerBar);
    const double r0 = InitialResidual();
    if (!std::isfinite(r0))
        Fail(IDS_ITERATION_NOT_FINITE);
    CheckAbort();
    dialog.SetText(CSolveProgressDlg::IDC_LOWER_TEXT, IDS_INNER_ITERATION, 1);

    // Only vertices and inner edge nodes count as unknowns; block interiors are eliminated
    // beforehand and recovered in FinishCorrection.
    std::int64_t unknowns = 0;
    for (const CSolverVertex& v : Vertices())
        unknowns += (v.vflags & CSolverVertex::Active) && !v.fixed ? 1 : 0;
    for (const CSolverEdge& edge : Edges())
        if ((edge.flags & CSolverEdge::Active) && !(edge.flags & CSolverEdge::Prescribed))
            unknowns += edge.innerCount;
    const std::int64_t cap = std::max<std::int64_t>(kMinInnerCap, kInnerPerUnknown * unknowns);

    // With a zero starting residual no step is taken, but FinishCorrection still runs, so the
    // factors are released and the pass is recorded.
    if (r0 != 0.0) {
        double rhoPrev = 0, qPrev = 0;
        double lowest = 1.0;
        int lowestAt = 1;
        // c is the number shown in the dialog, where 1 was set above, so c - 1 steps are done when
        // the cap is tested.
        for (int c = 2;; ++c) {
            const double ratio = IterationStep(rhoPrev, qPrev) / r0;
            ++m_nInnerIterations;
            if (!std::isfinite(ratio))
                Fail(IDS_ITERATION_NOT_FINITE);
            const double e = ProgressEstimate(ratio, tolerance);
            // The expected total is c / e: step 30 at 0.25 shows 120. Below 0.1 the extrapolation
            // is too rough to show.
            if (e >= 0.1)
                dialog.SetText(CSolveProgressDlg::IDC_LOWER_TEXT, IDS_INNER_ITERATION_ESTIMATED, c,
                               static_cast<int>(c / e));
            else
                dialog.SetText(CSolveProgressDlg::IDC_LOWER_TEXT, IDS_INNER_ITERATION, c);
            dialog.SetProgress(static_cast<int>(100 * e + 0.5), CSolveProgressDlg::LowerBar);
            CheckAbort();
            if (!(ratio > tolerance))
                break;
            // The mark moves only on a drop of more than a tenth below it: from 1.0, 0.95 leaves
            // it and 0.89 moves it. Slow but steady progress therefore still counts once it adds
            // up.
            if (ratio < kInnerDecrease * lowest) {
                lowest = ratio;
                lowestAt = c;
            } else if (c - lowestAt >= kInnerStagnation || c - 1 >= cap) {
                break;
            }
        }
    }
    dialog.SetProgress(100, CSolveProgressDlg::LowerBar);
    return FinishCorrection();
}

double CNonlinearSolver::FinishCorrection()
{
    double measure = 0;
    // Must come before the sums below and before ResetFactors: it fills in the corrections w of
    // the eliminated nodes from those of the interface.
    BackSubstitute(nullptr, nullptr, true);
    for (CSolverVertex& v : Vertices())
        if ((v.vflags & CSolverVertex::Active) && !v.fixed) {
            v.u += v.w;
            measure += v.w * v.w;
        }
    for (CSolverEdge& edge : Edges())
        if ((edge.flags & CSolverEdge::Active) && !(edge.flags & CSolverEdge::Prescribed))
            for (std::int32_t k = 0; k < edge.innerCount; ++k) {
                CEdgeNode& node = edge.nodes[k];
                node.u += node.w;
                measure += node.w * node.w;
            }
    for (CSolverBlock& block : Blocks())
        if (block.flags & CSolverBlock::Active)
            for (std::int32_t i = 0; i < block.interiorCount; ++i) {
                CSolverNode& node = block.interior[i];
                node.u += node.w;
                measure += node.w * node.w;
            }
    ResetFactors();
    m_corrections.push_back(measure);
    // The sum of squares over all free nodes, which CNewtonSchedule compares with that of the
    // first pass.
    return measure;
}

// Values go out as vertices, then inner edge nodes, then block interiors, in container order.
// Prescribed nodes are included; only inactive parts are skipped.
void CNonlinearSolver::WriteResults()
{
    fw::BinaryFile& file = *ResultsFile();
    fw::ArchiveWriter out;
    WriteResultsHeader(out, Settings().m_tStart);
    for (const CSolverVertex& v : Vertices())
        if (v.vflags & CSolverVertex::Active)
            out.F64(v.u);
    for (const CSolverEdge& edge : Edges())
        if (edge.flags & CSolverEdge::Active)
            for (std::int32_t k = 0; k < edge.innerCount; ++k)
                out.F64(edge.nodes[k].u);
    for (const CSolverBlock& block : Blocks())
        if (block.flags & CSolverBlock::Active)
            for (std::int32_t i = 0; i < block.interiorCount; ++i)
                out.F64(block.interior[i].u);
    // The whole body is assembled in memory first, so the file is not touched until every value
    // has been gathered.
    file.Seek(0);
    file.Write(out.Data().data(), out.Data().size());
    file.Flush();
}

int SolveNonlinear(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CNonlinearSolver>(problem, progress);
}
