// The frame that every command-line benchmark driver in bench/ shares: its
// main() is one call of RunDriver (or RunStageDriver for the solver stages),
// and the drivers that measure the postprocessor open the results of a solved
// problem through ProblemResults, as View Results opens them.  Each driver
// keeps only what it measures and prints.
//
//   int main(int argc, char** argv)
//   {
//       return bench::RunDriver(argc, argv, {"ExportBench", "PROBLEM.pbm [N [GRID.txt]]", 1, 3}, [&] {
//           const auto results = bench::OpenResults(argv[1]);
//           ...
//       });
//   }
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "data/DataDoc.h"
#include "platform/core/Archive.h"
#include "platform/core/Progress.h"
#include "postproc/core/ShowDoc.h"
#include "shell/ProblemFile.h"
#include "solvers/StageFrame.h"

namespace bench {

// How a driver is called: its name (the usage line and the error messages
// begin with it), its arguments as the usage line shows them, how many
// arguments it takes after its own name, and its exit status when called
// wrongly.
struct DriverCall {
    const char* name;
    const char* arguments;
    int minArgs;
    int maxArgs;
    int usageStatus = 1;
};

// The maxArgs of a driver that passes over any arguments beyond those it reads.
constexpr int kAnyCount = std::numeric_limits<int>::max();

// Prints "usage: NAME ARGUMENTS" to stderr and returns the call's usage status.
int Usage(const DriverCall& call);

// A driver's main(): numbers in the C locale, messages through the console
// backend onto stderr, the usage line when the argument count is out of
// range, then `body`, whose value is the exit status; a fw::Exception that
// leaves it is printed as "NAME: message" and gives status 1.
int RunDriver(int argc, char** argv, const DriverCall& call, const std::function<int()>& body);

// A solver driver's main(): RunDriver around reading the stage input of the
// problem file argv[1] (the data file's failure shown, status 1) and `body`
// with it and a progress that nobody watches; an error the stages throw is
// shown through the message-box interface and gives status 1.
int RunStageDriver(int argc, char** argv, const DriverCall& call,
                   const std::function<int(CStageInput&, fw::ScriptedProgress&)>& body);

// The solution body of the results file of the problem file `pbm`: the
// results file read whole, positioned where the body starts.
fw::ArchiveReader ReadResultsBody(const std::string& pbm);

// The results of a solved problem: its settings, its data document (the
// block labels the results refer to; it lives as long as the results) and,
// once Open has run, the results document.
struct ProblemResults {
    ProblemResults(const std::string& problemPath, const CProblemSettings& problem,
                   const CResultsFamily& resultsFamily);

    // Reads the model and results files and lays the results onto the mesh
    // (and, for electrostatics, recovers the field gradient): the opening
    // that View Results does.
    ShowDoc& Open();

    std::string pbm;
    CProblemSettings settings;
    const CResultsFamily& family;
    CDataDoc data;
    std::unique_ptr<ShowDoc> doc;
};

// Reads the problem file `pbm` and its data file, without opening the
// results; null when the problem's type has no results or the data file does
// not open (the message shown).  A damaged problem file throws.
std::unique_ptr<ProblemResults> ReadProblemResults(const std::string& pbm);

// ReadProblemResults, then Open.
std::unique_ptr<ProblemResults> OpenResults(const std::string& pbm);

}  // namespace bench
