// A problem whose files the readers accept must also solve (or fail with a
// message) without a crash.  The input is a model file and a data file
// (FuzzSupport.h SplitInput); the problem type is the data file's own
// (electrostatics, magnetostatics, heat transfer or current flow), the class
// and precision come from two bits of the data's time stamp.  The linear
// scalar stage and its derivative stage run on this thread; Cancel is
// pressed (and the abort confirmed) after a bounded number of polls, so a
// slow iteration ends early.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "data/DataFile.h"
#include "data/DataSnapshot.h"
#include "model/ModelFileFormat.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/Progress.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/Ui.h"
#include "problem/ProblemTypes.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StageFrame.h"

namespace {

constexpr int kMeshNodeBudget = 20000;
// Every example converges within this many polls; a damaged problem whose
// iteration does not converge is cancelled after it, well inside the time
// limit even on a loaded machine (2000 polls took 9 s on a 2800-node mesh
// under the sanitizers, and timed out under load).
constexpr int kCancelPoll = 300;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::span<const std::uint8_t> modelBytes, dataBytes;
    if (!fuzz::SplitInput({data, size}, modelBytes, dataBytes))
        return 0;
    fuzz::FreshInterface();

    // Only models the shared reader accepts and that are small enough.
    try {
        fw::ArchiveReader ar(std::vector<std::uint8_t>(modelBytes.begin(), modelBytes.end()), "fuzz.mod");
        CModelFileRecords records;
        records.Read(ar);
        if (records.header.meshNodes > kMeshNodeBudget)
            return 0;
    } catch (const fw::Exception& e) {
        fuzz::PrintError("model", e);
        return 0;
    }

    const std::string modelPath = fuzz::WriteWorkFile("fuzz.mod", modelBytes);
    const std::string dataPath = fuzz::WriteWorkFile("fuzz.des", dataBytes);
    // The problem type is the data file's own.
    int type = -1;
    std::shared_ptr<const CDataSnapshot> snapshot;
    try {
        CLabelLists lists;
        fw::ArchiveReader ar(std::vector<std::uint8_t>(dataBytes.begin(), dataBytes.end()), "fuzz.des");
        type = ReadDataFile(ar, lists).problemType;
        if (type != ProblemElectrostatics && type != ProblemMagnetostatics && type != ProblemHeatTransfer &&
            type != ProblemCurrentFlow)
            return 0;
        snapshot = ReadDataSnapshot(dataPath, type);
    } catch (const fw::Exception& e) {
        fuzz::PrintError("data", e);
        return 0;
    }

    CStageInput input;
    input.solve.m_nType = type;
    input.solve.m_nClass = (snapshot->GetTimeStamp() & 1) ? ClassAxisymmetric : ClassPlaneParallel;
    input.solve.m_nPrecision = static_cast<int>((snapshot->GetTimeStamp() >> 1) % 3);
    input.solve.m_szModelPath = modelPath;
    input.solve.m_szPathName = fuzz::WorkFolder() + "/fuzz.pbm";
    input.solve.m_pData = snapshot;

    fw::ScriptedUi& ui = fw::InstallScriptedUi();
    for (int i = 0; i < 4; ++i)
        ui.PushAnswer(fw::AnswerYes);  // confirms the abort after Cancel
    {
        fw::ScriptedProgress progress;
        progress.CancelAtPoll(kCancelPoll);
        CScalarSolver stage(input, progress);
        if (stage.Run() != 0) {
            fuzz::PrintMessages("solve");
            return 0;
        }
    }
    {
        fw::ScriptedProgress progress;
        progress.CancelAtPoll(kCancelPoll);
        CScalarDerivatives stage(input, progress);
        stage.Run();
        fuzz::PrintMessages("derivatives");
    }
    return 0;
}
