#include "solvers/ScalarSolver.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/core/Archive.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemDoc.h"
#include "solvers/NonlinearSolver.h"
#include "solvers/ScalarDerivatives.h"

namespace {

// The parts of a solve timed for the benchmarks: with VELLUMET_STAGE_TIMES set,
// each part's wall time, the solving thread's own CPU time and that of the
// whole process (workers and the model check included) go to standard error.
class CPartTimes {
public:
    CPartTimes() : m_on(std::getenv("VELLUMET_STAGE_TIMES") != nullptr) { Mark(); }
    // The part that ended now.
    void Part(const char* name)
    {
        if (!m_on)
            return;
        const double wall = m_wall, thread = m_thread, process = m_process;
        Mark();
        std::fprintf(stderr, "  %-8s %6.3f s wall, CPU %6.3f s solving thread, %6.3f s all threads\n", name,
                     m_wall - wall, m_thread - thread, m_process - process);
    }

private:
    static double Seconds(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
    void Mark()
    {
        if (!m_on)
            return;
        m_wall = Seconds(CLOCK_MONOTONIC);
        m_thread = Seconds(CLOCK_THREAD_CPUTIME_ID);
        m_process = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    }

    bool m_on;
    double m_wall = 0, m_thread = 0, m_process = 0;
};

}  // namespace

CScalarSolver::CScalarSolver(CStageInput input, fw::Progress& progress)
    : CSolverStage(std::move(input), progress)
{
    InitList(m_macroEliminated);
    const CProblemSettings& settings = Settings();
    for (int i = 0; i < settings.m_nLinks && i < kMaxLinks; ++i)
        if (settings.m_Links[static_cast<std::size_t>(i)].m_nCode == LinkHeat)
            m_nOptions |= OptionImportsHeat;
}

CScalarSolver::~CScalarSolver() = default;

int CScalarSolver::Run()
{
    if (!OpenResultsFile(Settings().m_nLinks != 0 ? UpdateResults : CreateResults))
        return -1;
    return RunReportingFailures([&] {
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(Settings().m_szModelPath);
        ShowStatus(IDS_STAGE_LOADING_MODEL);
        CPartTimes times;
        WithModelCheck(
            [&] {
                LoadCheckedMesh(*this, model);
                PrescribedVertexValues();
                CheckBoundaryConditions();
                times.Part("load");
                BuildBlocks(model);
                times.Part("blocks");
                FinishInterface();
                times.Part("M");
                Iterate();
                times.Part("iterate");
            },
            [&] {
                times.Part("check");  // waiting for the model check beside
                WriteResults();
                times.Part("write");
            });
    });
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
