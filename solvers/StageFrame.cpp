/*
 * Gives a solver stage its input, results file, worker pool and way to stop. The input is read
 * from disk or copied from a problem whose solve is running, and the results path is derived from
 * it. OpenResultsFile must succeed before ReadResultsBack, while the pool starts at first use. A
 * stop travels as an IdError with id 0, and the destructor goes by the failed flag when it decides
 * whether the results file stays.
 */
#include "solvers/StageFrame.h"

#include <vector>

#include "data/DataDoc.h"
#include "platform/core/Archive.h"
#include "platform/core/HugePages.h"
#include "platform/core/Ui.h"
#include "resources/ids/StringsModel.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemFiles.h"

bool ReadStageInput(const std::string& pbm, CStageInput& input, const std::function<void(CDataDoc&)>& edit)
{
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(pbm);
    CProblemSettings settings;
    ReadProblemFile(ar, pbm, settings);
    CDataDoc data(settings.m_nType);
    // The document is a local object, so it must not delete itself when it closes.
    data.SetAutoDelete(false);
    if (!data.OnOpenDocument(settings.m_szDataPath))
        return false;
    if (edit)
        edit(data);
    static_cast<CProblemSettings&>(input.solve) = settings;
    input.solve.m_szPathName = pbm;
    input.solve.m_pData = data.TakeSnapshot();
    return true;
}

CStageInput TakeStageInput(CProblemDoc& problem)
{
    const CSolveInput* solve = problem.SolveInput();
    if (!solve)
        throw fw::IdError(IDS_INTERNAL_ERROR);
    return CStageInput{*solve, &problem.m_bSolving, 0};
}

CSolverStage::CSolverStage(CStageInput input, fw::Progress& progress)
    : m_input(std::move(input)), m_progress(progress), m_resultsPath(ResultsPathOf(m_input.solve.m_szPathName))
{
}

CSolverStage::~CSolverStage()
{
    // The file is closed first, so that the removal below does not act on a file this stage still
    // holds open.
    if (m_results) {
        try {
            m_results->Close();
        } catch (const fw::Exception&) {
            // A failed close of a file that is about to be removed, or whose
            // writes were checked as they happened, changes nothing.
        }
        m_results.reset();
    }
    if (m_nFailed != 0 && fw::FileExists(m_resultsPath))
        fw::RemoveFile(m_resultsPath);
}

bool CSolverStage::IsAxisymmetric() const
{
    return m_input.solve.m_nClass == ClassAxisymmetric;
}

void CSolverStage::CheckAbort()
{
    // The flag is tested before the progress, so a pass already stopped from outside does not ask
    // the user to confirm.
    if (m_input.solving && m_input.solving->load() == 0)
        throw fw::IdError(0);
    if (m_progress.CancelConfirmed())
        throw fw::IdError(0);
}

bool CSolverStage::OpenResultsFile(ResultsMode mode)
{
    return fw::RunReportingErrors([&] {
        m_results = std::make_unique<fw::BinaryFile>(
            m_resultsPath, mode == CreateResults ? fw::BinaryFile::Create : fw::BinaryFile::ReadWrite);
    });
}

CWorkerPool& CSolverStage::Workers()
{
    if (!m_workers)
        m_workers = std::make_unique<CWorkerPool>(m_input.workers > 0 ? m_input.workers
                                                                      : SolverWorkerCount(m_input.solve.m_nThreads));
    return *m_workers;
}

void CSolverStage::RunLoop(std::size_t count, CWorkerPool::Loop loop)
{
    // Replaces any poll the caller had set in its loop.
    loop.poll = [this] { CheckAbort(); };
    Workers().Run(count, loop);
}

fw::ArchiveReader CSolverStage::ReadResultsBack()
{
    fw::BinaryFile& file = *ResultsFile();
    std::vector<std::uint8_t> bytes = fw::HugePageVector<std::uint8_t>(static_cast<std::size_t>(file.Length()));
    file.Seek(0);
    file.Read(bytes.data(), bytes.size());
    return fw::ArchiveReader(std::move(bytes), ResultsPath());
}
