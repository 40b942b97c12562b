/*
 * Turns a results file into readable text and names which of two body layouts it holds. The body
 * stores no count, so the layout is judged by length alone: the dump reads signature and header,
 * measures what remains and compares it with the number of nodes a solve would write. That number
 * comes from loading the problem of the same name, with its data and mesh, through the scalar
 * stage. Errors in the results file itself reach the caller, while an fw exception met during the
 * counting becomes part of the text.
 */
#include "solvers/ResultsDump.h"

#include <filesystem>
#include <optional>

#include "data/DataSnapshot.h"
#include "foundation/FileSignature.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"
#include "platform/core/Progress.h"
#include "platform/core/StringTable.h"
#include "shell/ProblemFile.h"
#include "solvers/ResultsFile.h"
#include "solvers/ScalarSolver.h"

namespace {

// The active nodes of the problem beside a results file: vertices, edge inner
// nodes and block interior nodes that a solve writes, counted by the solver's
// own loader.  Nothing when the problem, its model or its data cannot be read
// (the text says why).
std::optional<long long> ActiveNodes(const std::string& resultsPath, std::string& why)
{
    // Only the extension changes, so run/coil.res leads to run/coil.pbm in the same folder.
    const std::string problemPath = std::filesystem::path(resultsPath).replace_extension(".pbm").string();
    if (!fw::FileExists(problemPath)) {
        why = "no problem file " + fw::PrintableText(problemPath);
        return std::nullopt;
    }
    try {
        CStageInput input;
        fw::ArchiveReader problem = fw::ArchiveReader::FromFile(problemPath);
        ReadProblemFile(problem, problemPath, input.solve);
        input.solve.m_szPathName = problemPath;
        input.solve.m_pData = ReadDataSnapshot(input.solve.m_szDataPath, input.solve.m_nType);
        if (!input.solve.m_szLibraryPath.empty())
            input.solve.m_pLibrary = ReadDataSnapshot(input.solve.m_szLibraryPath, input.solve.m_nType);
        fw::ScriptedProgress progress;
        // The input is moved into the stage, so the model path below is read back from the stage's
        // settings. The progress object is declared first and therefore outlives the stage that
        // was handed it.
        CScalarSolver stage(std::move(input), progress);
        fw::ArchiveReader model = fw::ArchiveReader::FromFile(stage.Settings().m_szModelPath);
        // The sums come after loading, label resolution and both checks, so a step that throws
        // leaves a reason in `why` and no partial count.
        stage.LoadMesh(model);
        stage.ResolveLabels();
        stage.CheckBlockMeshes();
        stage.CheckLabelling();
        long long nodes = 0;
        for (const CSolverVertex& v : stage.Vertices())
            nodes += (v.vflags & CSolverVertex::Active) ? 1 : 0;
        for (const CSolverEdge& e : stage.Edges())
            nodes += (e.flags & CSolverEdge::Active) ? e.innerCount : 0;
        for (const CSolverBlock& b : stage.Blocks())
            nodes += (b.flags & CSolverBlock::Active) ? b.interiorCount : 0;
        return nodes;
    } catch (const fw::Exception& e) {
        why = e.Message();
    }
    return std::nullopt;
}

}  // namespace

std::string DumpResultsFile(const std::string& path)
{
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(path);
    CFileSignature signature("ER", " 310");
    ReadFileSignature(ar, signature);
    if (ar.Remaining() < kResultsHeaderBytes)
        throw fw::FileError(fw::FileError::EndOfFile, path, -1);
    const std::uint32_t time = ar.U32();
    std::size_t nonzero = 0;
    // Starts at 4 because the time has already taken the first four header bytes; the other 34 are
    // expected to be zero.
    for (std::size_t i = 4; i < kResultsHeaderBytes; ++i)
        nonzero += ar.U8() != 0 ? 1 : 0;
    const std::size_t body = ar.Remaining();

    std::string out = "results file " + fw::PrintableText(path) + "\n";
    out += fw::FormatPrintf("version     %d\n", signature.versionNumber);
    out += fw::FormatPrintf("solved at   %u\n", static_cast<unsigned>(time));
    if (nonzero != 0)
        out += fw::FormatPrintf("header      %zu reserved bytes not zero\n", nonzero);
    out += fw::FormatPrintf("body        %zu bytes from offset %zu\n", body, kResultsBodyStart);
    std::string why;
    const std::optional<long long> nodes = ActiveNodes(path, why);
    if (!nodes) {
        out += "nodes       unknown (" + why + ")\n";
        return out;
    }
    out += fw::FormatPrintf("nodes       %lld active\n", *nodes);
    // A solution takes 8 bytes per node, a final body at least 4 + 8 = 12. For 100 nodes, 800
    // bytes is a solution, 1200 or more a final body, and 1000 fits neither.
    const auto solution = static_cast<unsigned long long>(*nodes) * 8;
    if (body == solution)
        out += "layout      solution: one float64 per node\n";
    else if (body >= static_cast<unsigned long long>(*nodes) * 12 && body != 0)
        out += "layout      final: per node a float32 value and float32 pairs of the field vector\n";
    else
        out += "layout      does not fit the nodes of the problem beside it\n";
    return out;
}
