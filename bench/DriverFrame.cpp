/*
 * Wraps a driver's work in argument checking and error reporting, and loads a solved problem in
 * two steps. ReadProblemResults reads the settings, picks the results family from the problem type
 * and opens the data document; Open then builds the results document from the model and results
 * files, resolving labels through that data document, so it must come second.
 */
#include "bench/DriverFrame.h"

#include <clocale>
#include <cstdio>
#include <iostream>

#include "data/LabelKind.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Errors.h"
#include "platform/core/Ui.h"
#include "shell/ProblemFiles.h"
#include "solvers/ResultsFile.h"

namespace bench {

int Usage(const DriverCall& call)
{
    std::fprintf(stderr, "usage: %s %s\n", call.name, call.arguments);
    return call.usageStatus;
}

int RunDriver(int argc, char**, const DriverCall& call, const std::function<int()>& body)
{
    std::setlocale(LC_ALL, "C");
    // Subtracting the program name from argc, instead of adding one to maxArgs, keeps the test
    // from overflowing when maxArgs is kAnyCount, the largest int.
    if (argc - 1 < call.minArgs || argc - 1 > call.maxArgs)
        return Usage(call);
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    try {
        return body();
    } catch (const fw::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", call.name, e.Message().c_str());
        return 1;
    }
}

int RunStageDriver(int argc, char** argv, const DriverCall& call,
                   const std::function<int(CStageInput&, fw::ScriptedProgress&)>& body)
{
    return RunDriver(argc, argv, call, [&] {
        // Stays 1 unless body returns: both a failed read and an error caught by
        // RunReportingErrors leave it untouched.
        int status = 1;
        fw::RunReportingErrors([&] {
            CStageInput input;
            if (!ReadStageInput(argv[1], input))
                return;
            fw::ScriptedProgress progress;
            status = body(input, progress);
        });
        return status;
    });
}

fw::ArchiveReader ReadResultsBody(const std::string& pbm)
{
    fw::ArchiveReader body = fw::ArchiveReader::FromFile(ResultsPathOf(pbm));
    body.Skip(kResultsBodyStart);
    return body;
}

ProblemResults::ProblemResults(const std::string& problemPath, const CProblemSettings& problem,
                               const CResultsFamily& resultsFamily)
    : pbm(problemPath), settings(problem), family(resultsFamily), data(problem.m_nType)
{
    // The document is a member here, not a heap object of its own, so it must not delete itself.
    data.SetAutoDelete(false);
}

ShowDoc& ProblemResults::Open()
{
    doc = std::make_unique<ShowDoc>(family);
    auto whole = [](const std::string& path) {
        fw::ArchiveReader file = fw::ArchiveReader::FromFile(path);
        return file.Bytes(file.Size());
    };
    // Captures this, so the lookup is good only while this object stays where it is; the bool is
    // ignored and block labels alone are searched.
    auto lookup = [this](std::string_view name, bool) -> const CLabelItem* {
        return data.GetLabelList(LabelBlock).FindLabel(name);
    };
    doc->OpenFromBytes(settings.m_nType, settings.m_nClass, whole(settings.m_szModelPath), whole(ResultsPathOf(pbm)),
                       lookup);
    return *doc;
}

std::unique_ptr<ProblemResults> ReadProblemResults(const std::string& pbm)
{
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(pbm);
    CProblemSettings settings;
    ReadProblemFile(ar, pbm, settings);
    const CResultsFamily* family = ResultsFamilyOfType(settings.m_nType);
    if (!family)
        return nullptr;
    auto results = std::make_unique<ProblemResults>(pbm, settings, *family);
    if (!results->data.OnOpenDocument(settings.m_szDataPath))
        return nullptr;
    return results;
}

std::unique_ptr<ProblemResults> OpenResults(const std::string& pbm)
{
    std::unique_ptr<ProblemResults> results = ReadProblemResults(pbm);
    // A null result passes through unopened, so callers must test for it before using doc.
    if (results)
        results->Open();
    return results;
}

}  // namespace bench
