/*
 * Connects the linear scalar solver to the solving routine: SolveScalar runs one stage object
 * through the shared stage frame, whose Run works through RunSolve, and the registration puts this
 * entry, the nonlinear one and the derivative one into the stage table.
 */
#include "solvers/ScalarSolver.h"

#include <optional>

#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/NonlinearSolver.h"
#include "solvers/ScalarDerivatives.h"

CScalarSolver::CScalarSolver(CStageInput input, fw::Progress& progress)
    : TMeshStage(std::move(input), progress)
{
    InitList(m_macroEliminated);
    const CProblemSettings& settings = Settings();
    // The second bound keeps the index below kMaxLinks whatever count the settings hold.
    for (int i = 0; i < settings.m_nLinks && i < kMaxLinks; ++i)
        if (settings.m_Links[static_cast<std::size_t>(i)].m_nCode == LinkHeat)
            m_nOptions |= OptionImportsHeat;
}

CScalarSolver::~CScalarSolver() = default;

int CScalarSolver::Run()
{
    return RunSolve(*this);
}

int SolveScalar(CProblemDoc& problem, fw::Progress& progress)
{
    return RunStageOf<CScalarSolver>(problem, progress);
}

void RegisterScalarSolverStages()
{
    SetSolverStage(kStageSolveScalar, SolveScalar);
    SetSolverStage(kStageSolveNonlinear, SolveNonlinear);
    SetSolverStage(kStageCalcScalarDerivatives, CalcScalarDerivatives);
}
