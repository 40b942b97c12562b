// The whole-file model check that the scalar solver and its derivative stage
// run beside their own reading: a model file that the check refuses but the
// stage's own reading would solve must still end both stages with the
// check's message and no results file, whatever the number of workers; and
// a sound file solves to the same bytes with and without the check.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataSnapshot.h"
#include "model/ModelFile.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/Progress.h"
#include "shell/ProblemFile.h"
#include "solvers/ScalarDerivatives.h"
#include "solvers/ScalarSolver.h"
#include "support/TempDir.h"
#include "support/TestUi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kExamples = std::string(VELLUMET_TEST_FILES) + "/../../examples";

struct Problem {
    CProblemSettings settings;
    std::shared_ptr<const CDataSnapshot> data;
    std::shared_ptr<const CDataSnapshot> library;
    Bytes model;
};

Problem LoadProblem(const std::string& name)
{
    Problem p;
    const std::string path = kExamples + "/" + name + ".pbm";
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(path);
    ReadProblemFile(ar, path, p.settings);
    p.data = ReadDataSnapshot(p.settings.m_szDataPath, p.settings.m_nType);
    if (!p.settings.m_szLibraryPath.empty())
        p.library = ReadDataSnapshot(p.settings.m_szLibraryPath, p.settings.m_nType);
    p.model = fwtest::ReadFileBytes(p.settings.m_szModelPath);
    return p;
}

struct Outcome {
    int result = 0;
    std::vector<std::string> messages;
    bool resultsLeft = false;
    Bytes results;
};

// Runs the solver stage, then (when it succeeded and `derivatives`) the
// derivative stage, on the model `bytes` in `dir`.  `checkSolver` and
// `checkDerivatives` say which stage makes the whole-file check.  With
// `laterBytes` the model file holds those bytes when the derivative stage
// starts (the file changed between the stages).
Outcome Solve(const Problem& p, const Bytes& bytes, fwtest::TempDir& dir, int workers, bool checkSolver,
              bool derivatives, bool checkDerivatives, const Bytes* laterBytes = nullptr)
{
    CStageInput input;
    static_cast<CProblemSettings&>(input.solve) = p.settings;
    input.solve.m_szModelPath = dir.File("m.mod");
    input.solve.m_szPathName = dir.File("p.pbm");
    input.solve.m_szTitle = std::string(1, 'p');   // not a literal: GCC 12 -O2 misreads its copy as an overlap
    input.solve.m_pData = p.data;
    input.solve.m_pLibrary = p.library;
    input.solve.m_nLinks = 0;
    input.workers = workers;
    fwtest::WriteFileBytes(input.solve.m_szModelPath, bytes);
    std::filesystem::remove(dir.File("p.res"));
    fw::TestUi().Clear();
    fw::ScriptedProgress progress;
    Outcome out;
    input.checkModelFile = checkSolver;
    {
        CScalarSolver stage(input, progress);
        out.result = stage.Run();
    }
    if (out.result == 0 && derivatives) {
        if (laterBytes)
            fwtest::WriteFileBytes(input.solve.m_szModelPath, *laterBytes);
        input.checkModelFile = checkDerivatives;
        CScalarDerivatives stage(input, progress);
        out.result = stage.Run();
    }
    out.messages = fw::TestUi().Texts();
    out.resultsLeft = std::filesystem::exists(dir.File("p.res"));
    if (out.resultsLeft) {
        out.results = fwtest::ReadFileBytes(dir.File("p.res"));
        // The header's solve time is the only part that may differ.
        for (std::size_t i = 6; i < 10 && i < out.results.size(); ++i)
            out.results[i] = 0;
    }
    return out;
}

// The check's own message for `bytes`, or empty when it passes them.
std::string CheckMessage(const Bytes& bytes, const std::string& name)
{
    try {
        fw::ArchiveReader ar(bytes, name);
        CheckModelFile(ar);
    } catch (const fw::Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(ModelCheckBeside, ARefusedModelFailsBothStagesWithTheChecksMessage)
{
    for (const char* name : {"coax", "wall", "resistor"}) {
        SCOPED_TRACE(name);
        const Problem p = LoadProblem(name);
        ASSERT_FALSE(p.model.empty());
        fwtest::TempDir dir;
        const std::string modelPath = dir.File("m.mod");

        // A sound file: the same bytes with and without the check.
        const Outcome plain = Solve(p, p.model, dir, 1, false, true, false);
        ASSERT_EQ(plain.result, 0);
        for (int workers : {1, 8}) {
            const Outcome checked = Solve(p, p.model, dir, workers, true, true, true);
            EXPECT_EQ(checked.result, 0);
            EXPECT_EQ(checked.results, plain.results) << workers;
        }

        // Damage that the check refuses and that the stages' own reading
        // solves all the same.
        std::mt19937 random(20261215u);
        int found = 0;
        for (int n = 0; n < 400 && found < 3; ++n) {
            Bytes bytes = p.model;
            for (int i = 0; i < 2; ++i) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
                bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1u << std::uniform_int_distribution<int>(0, 7)(random)));
            }
            const std::string message = CheckMessage(bytes, modelPath);
            if (message.empty())
                continue;
            if (Solve(p, bytes, dir, 1, false, true, false).result != 0)
                continue;
            ++found;
            SCOPED_TRACE("damage " + std::to_string(n));
            for (int workers : {1, 8}) {
                const Outcome solver = Solve(p, bytes, dir, workers, true, false, false);
                EXPECT_EQ(solver.result, -1) << workers;
                EXPECT_EQ(solver.messages, std::vector<std::string>{message}) << workers;
                EXPECT_FALSE(solver.resultsLeft) << workers;
                // The solver without the check, then the derivative stage with it.
                const Outcome derivatives = Solve(p, bytes, dir, workers, false, true, true);
                EXPECT_EQ(derivatives.result, -1) << workers;
                EXPECT_EQ(derivatives.messages, std::vector<std::string>{message}) << workers;
                EXPECT_FALSE(derivatives.resultsLeft) << workers;
                // The solver checks the sound file, which is then damaged:
                // the derivative stage checks what it reads, not what the
                // solver checked.
                const Outcome changed = Solve(p, p.model, dir, workers, true, true, true, &bytes);
                EXPECT_EQ(changed.result, -1) << workers;
                EXPECT_EQ(changed.messages, std::vector<std::string>{message}) << workers;
                EXPECT_FALSE(changed.resultsLeft) << workers;
            }
        }
        EXPECT_GT(found, 0);
        fw::TestUi().Clear();
    }
}

}  // namespace
