// Every reader of a model file makes one check: random damage of each
// example model is either refused by the model document, the dump tool's
// reader, the shared check and the solver stage alike, or accepted by all of
// them; and an accepted file solves to what the document reads (the
// document's own copy of it, saved again, gives the same solution).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataSnapshot.h"
#include "model/ModelDoc.h"
#include "model/ModelDump.h"
#include "model/ModelFile.h"
#include "platform/core/Archive.h"
#include "platform/core/Errors.h"
#include "platform/core/Progress.h"
#include "platform/core/StringTable.h"
#include "shell/ProblemFile.h"
#include "shell/SolveControl.h"
#include "solvers/ResultsDump.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarSolver.h"
#include "support/TempDir.h"
#include "support/TestUi.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kExamples = std::string(VELLUMET_TEST_FILES) + "/../../examples";

// A damaged file's refusal: the archive error or the file error for short data.
bool IsDamageError(const fw::Exception& e)
{
    if (dynamic_cast<const fw::ArchiveError*>(&e))
        return true;
    const auto* file = dynamic_cast<const fw::FileError*>(&e);
    return file && file->GetCause() == fw::FileError::EndOfFile;
}

// Runs `read`: true when it accepted the file, false when it refused it as
// damaged.  Any other failure fails the test.
template <class Fn> bool Accepts(const char* reader, Fn&& read)
{
    try {
        read();
        return true;
    } catch (const fw::Exception& e) {
        EXPECT_TRUE(IsDamageError(e)) << reader << ": " << e.Message();
        return false;
    } catch (const std::exception& e) {
        ADD_FAILURE() << reader << ": " << e.what();
        return false;
    }
}

struct Example {
    std::string name;
    CProblemSettings settings;
    std::shared_ptr<const CDataSnapshot> data;
    std::shared_ptr<const CDataSnapshot> library;
    Bytes model;
};

Example LoadExample(const std::string& name)
{
    Example ex;
    ex.name = name;
    const std::string problem = kExamples + "/" + name + ".pbm";
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(problem);
    ReadProblemFile(ar, problem, ex.settings);
    ex.data = ReadDataSnapshot(ex.settings.m_szDataPath, ex.settings.m_nType);
    if (!ex.settings.m_szLibraryPath.empty())
        ex.library = ReadDataSnapshot(ex.settings.m_szLibraryPath, ex.settings.m_nType);
    ex.model = fwtest::ReadFileBytes(ex.settings.m_szModelPath);
    return ex;
}

CStageInput InputFor(const Example& ex, const std::string& modelPath, const std::string& problemPath)
{
    CStageInput input;
    static_cast<CProblemSettings&>(input.solve) = ex.settings;
    input.solve.m_szModelPath = modelPath;
    input.solve.m_szPathName = problemPath;
    input.solve.m_szTitle = ex.name;
    input.solve.m_pData = ex.data;
    input.solve.m_pLibrary = ex.library;
    input.solve.m_nLinks = 0;
    return input;
}

// The solver's reading of the model: the mesh records, then every block's
// mesh as the build reads it.  A problem-level failure (a label the data do
// not hold, a point on the wrong side of the axis) is no refusal of the
// file: such a file counts as accepted.
bool SolverAccepts(const Example& ex, const std::string& modelPath, const std::string& problemPath)
{
    fw::ScriptedProgress progress;
    CScalarSolver stage(InputFor(ex, modelPath, problemPath), progress);
    fw::ArchiveReader model = fw::ArchiveReader::FromFile(modelPath);
    try {
        stage.LoadMesh(model);
    } catch (const fw::Exception& e) {
        return !IsDamageError(e);
    }
    try {
        stage.ResolveLabels();
        stage.CheckBlockMeshes();
        stage.CheckLabelling();
        stage.FreeMeshLabels();
        stage.PrescribedVertexValues();
        stage.CheckBoundaryConditions();
        stage.BuildBlocks(model);
    } catch (const fw::Exception& e) {
        EXPECT_FALSE(IsDamageError(e)) << "the solver refused a file after the check passed it: " << e.Message();
    }
    return true;
}

// The solution that a whole solve of the model at `modelPath` writes; empty
// when the solve fails.
std::vector<double> Solve(const Example& ex, const std::string& modelPath, const std::string& problemPath)
{
    fw::ScriptedProgress progress;
    int result = -1;
    {
        CScalarSolver stage(InputFor(ex, modelPath, problemPath), progress);
        result = stage.Run();
    }
    std::vector<double> solution;
    if (result != 0)
        return solution;
    fw::ArchiveReader res = fw::ArchiveReader::FromFile(std::filesystem::path(problemPath).replace_extension(".res"));
    res.Seek(kResultsBodyStart);
    // The first body: one float64 per active node (the derivative stage
    // has not run).
    while (res.Remaining() >= 8)
        solution.push_back(res.F64());
    return solution;
}

// The document's reading of `bytes`, saved again: what the user would see
// and save.
Bytes ResavedByTheDocument(const Bytes& bytes, const std::string& name)
{
    CModelDoc doc;
    doc.SetAutoDelete(false);
    fw::ArchiveReader ar(bytes, name);
    doc.Load(ar);
    fw::ArchiveWriter out;
    doc.Save(out);
    return out.Data();
}

Bytes Damage(const Bytes& original, std::mt19937& random)
{
    Bytes b = original;
    std::uniform_int_distribution<int> kind(0, 9);
    const int k = kind(random);
    if (k == 0) {
        // Cut short anywhere.
        b.resize(std::uniform_int_distribution<std::size_t>(0, b.size() - 1)(random));
        return b;
    }
    // One to three bytes changed; most damage lands in the records and the
    // mesh, where a change can still look plausible.
    const int changes = 1 + k % 3;
    for (int i = 0; i < changes; ++i) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, b.size() - 1)(random);
        if (k % 2)
            b[at] = static_cast<std::uint8_t>(b[at] ^ (1u << std::uniform_int_distribution<int>(0, 7)(random)));
        else
            b[at] = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
    }
    return b;
}

double MaxAbs(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

TEST(ModelFileAgreement, EveryReaderRefusesOrAcceptsTheSameDamagedExamples)
{
    constexpr int kDamagesPerModel = 160;
    constexpr int kSolvesPerModel = 4;
    int solvedTotal = 0;
    for (const char* name : {"wall", "coax", "resistor", "wire", "axicoil"}) {
        SCOPED_TRACE(name);
        const Example ex = LoadExample(name);
        ASSERT_FALSE(ex.model.empty());
        fwtest::TempDir dir;
        const std::string modelPath = dir.File("m.mod");
        const std::string problemPath = dir.File("p.pbm");
        const std::string resavedPath = dir.File("r.mod");
        const std::string resavedProblem = dir.File("r.pbm");
        std::mt19937 random(20261214u + static_cast<unsigned>(std::strlen(name)));
        int refused = 0, accepted = 0, solved = 0;
        for (int n = 0; n < kDamagesPerModel; ++n) {
            const Bytes bytes = Damage(ex.model, random);
            if (bytes == ex.model)
                continue;
            SCOPED_TRACE("damage " + std::to_string(n));
            fwtest::WriteFileBytes(modelPath, bytes);
            const bool document = Accepts("document", [&] {
                CModelDoc doc;
                doc.SetAutoDelete(false);
                fw::ArchiveReader ar(bytes, modelPath);
                doc.Load(ar);
            });
            const bool check = Accepts("check", [&] {
                fw::ArchiveReader ar(bytes, modelPath);
                CheckModelFile(ar);
            });
            const bool dump = Accepts("dump", [&] { DumpModelFile(modelPath); });
            const bool solver = SolverAccepts(ex, modelPath, problemPath);
            ASSERT_EQ(check, document);
            ASSERT_EQ(dump, document);
            ASSERT_EQ(solver, document);
            (document ? accepted : refused)++;
            if (!document || solved >= kSolvesPerModel)
                continue;

            // An accepted file solves to what the document reads.
            fwtest::WriteFileBytes(resavedPath, ResavedByTheDocument(bytes, modelPath));
            const std::vector<double> direct = Solve(ex, modelPath, problemPath);
            const std::vector<double> viaDocument = Solve(ex, resavedPath, resavedProblem);
            ASSERT_EQ(direct.empty(), viaDocument.empty());
            if (direct.empty())
                continue;  // a problem-level failure, the same both ways
            ++solved;
            ASSERT_EQ(direct.size(), viaDocument.size());
            const double scale = std::max(MaxAbs(viaDocument), 1e-30);
            for (std::size_t i = 0; i < direct.size(); ++i)
                ASSERT_NEAR(direct[i], viaDocument[i], 1e-4 * scale) << "node " << i;
        }
        // The damage reached both outcomes.
        EXPECT_GT(refused, 0);
        EXPECT_GT(accepted, 0);
        solvedTotal += solved;
        fw::TestUi().Clear();
    }
    // Some accepted damage was solved both ways and compared.
    EXPECT_GT(solvedTotal, 0);
}

// The dump tool reads a results file: its header, and the active node count
// of the problem beside it, which the solution body fits exactly.
TEST(ResultsDump, CountsTheNodesOfTheProblemBesideTheFile)
{
    const Example ex = LoadExample("wall");
    fwtest::TempDir dir;
    const std::string problemPath = dir.File("wall.pbm");
    std::filesystem::copy_file(kExamples + "/wall.pbm", problemPath);
    std::filesystem::copy_file(ex.settings.m_szModelPath, dir.File("wall.mod"));
    std::filesystem::copy_file(ex.settings.m_szDataPath,
                               dir.File(std::filesystem::path(ex.settings.m_szDataPath).filename().string()));
    const std::vector<double> solution = Solve(ex, dir.File("wall.mod"), problemPath);
    ASSERT_FALSE(solution.empty());
    const std::string resultsPath = dir.File("wall.res");

    const std::string text = DumpResultsFile(resultsPath);
    EXPECT_NE(text.find(fw::FormatPrintf("body        %zu bytes from offset 44", 8 * solution.size())),
              std::string::npos) << text;
    EXPECT_NE(text.find(fw::FormatPrintf("nodes       %zu active", solution.size())), std::string::npos) << text;
    EXPECT_NE(text.find("layout      solution"), std::string::npos) << text;

    // A body cut short no longer fits; a foreign signature or a short header
    // is refused.
    Bytes bytes = fwtest::ReadFileBytes(resultsPath);
    fwtest::WriteFileBytes(resultsPath, Bytes(bytes.begin(), bytes.end() - 8));
    EXPECT_NE(DumpResultsFile(resultsPath).find("does not fit"), std::string::npos);
    for (const Bytes& damaged : {Bytes(bytes.begin(), bytes.begin() + 20), Bytes{'E', 'X', ' ', '3', '1', '0'}}) {
        fwtest::WriteFileBytes(resultsPath, damaged);
        EXPECT_THROW(DumpResultsFile(resultsPath), fw::Exception);
    }
}

}  // namespace
