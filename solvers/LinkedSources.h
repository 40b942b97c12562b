// The problems an import stage takes its sources from: the links of the
// problem being solved, each as the solve's input holds it.
//
// An import stage (generated heat for heat transfer, loads for stress) reads
// the results of the problems its problem links to, node by node in step
// with the common model.  What every such stage needs of a linked problem is
// here: its settings (type, class, frequency), its block labels resolved in
// its own data and library data, and its results file, checked and read
// whole.  A linked problem the user has open comes from the copy the solve
// took of it on the interface thread when it started (it need not have been
// saved: solving it wrote its results, not its file); any other is read
// from its files.  Never from a document the interface thread may be
// editing.  The link check that precedes every solve has already refused a
// linked problem whose results are older than its settings and data.
//
//   const int link = LastLinkOf(Settings(), LinkHeat, ProblemCurrentFlow);
//   CLinkedSource source(Settings(), link);       // the problem and its labels
//   source.DecodeLabels(meshLabels, CMeshLabel::Block, LabelBlock,
//                       [&](std::size_t i, const CLabelItem& item) { ... });
//   fw::ArchiveReader& body = source.OpenResults();  // at the body's start
//   source.CheckBodyLength(bytesTheActiveSetsNeed);
//   source.ReleaseLabels();                        // the results stay
//
// Failures end the stage with a message that names the linked problem:
//  - the linked problem file or one of its data files cannot be read:
//    IDS_LINKED_PROBLEM_UNREADABLE with the problem's file name;
//  - a label of the model is in neither of its data files:
//    IDS_LINKED_LABEL_MISSING with the label and the problem;
//  - its results file is missing, of another kind or shorter than its
//    header: the framework's file and archive errors (they name the file);
//  - its body is not as long as its active sets say:
//    IDS_LINKED_RESULTS_DAMAGED with the problem.
//
// Threads: a CLinkedSource belongs to the stage that made it (the solving
// thread); it reads files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "data/DataSnapshot.h"
#include "platform/core/Archive.h"
#include "shell/ProblemFile.h"
#include "shell/SolveControl.h"
#include "solvers/SolverRecords.h"

// The index of the last link of `settings` with `code` whose linked problem
// is of `type`; -1 when there is none.  (With several such links the last
// one counts.)
int LastLinkOf(const CProblemSettings& settings, int code, int type);

class CLinkedSource {
public:
    // Link `index` of `problem`: the linked problem as the solve's input
    // took it from the open document, else its file; then its data and
    // library data, from the input's copies or else their files.  Throws
    // the text of IDS_LINKED_PROBLEM_UNREADABLE naming the linked problem
    // when the link is out of range or any of these cannot be read.
    CLinkedSource(const CSolveInput& problem, int index);
    ~CLinkedSource();
    CLinkedSource(const CLinkedSource&) = delete;
    CLinkedSource& operator=(const CLinkedSource&) = delete;

    int LinkIndex() const { return m_index; }
    // The linked problem's settings as its file holds them.
    const CProblemSettings& Settings() const { return m_settings; }
    int Type() const { return m_settings.m_nType; }
    float Frequency() const { return m_settings.m_fFrequency; }
    const std::string& PathName() const { return m_path; }
    // The name the messages give the linked problem (its file name).
    std::string Name() const;

    // The label `name` of `kind` in the linked problem's data, else its
    // library data; throws IDS_LINKED_LABEL_MISSING naming the label and the
    // linked problem when it is in neither.
    const CLabelItem& FindLabel(int kind, std::string_view name) const;
    // For every mesh label with a usage bit of `usage`, in label order:
    // decode(n, item), n counting those labels from 0 (the order of the
    // stages' property records), item the label of `kind` found as FindLabel
    // finds it.
    void DecodeLabels(std::span<const CMeshLabel> labels, std::uint8_t usage, int kind,
                      const std::function<void(std::size_t, const CLabelItem&)>& decode) const;
    // Forgets the label data (after decoding; the results stay).
    void ReleaseLabels();

    // Reads the linked problem's results file whole, checks its signature
    // ("ER" " 310") and its 38-byte header, and answers the reader at the
    // start of the body.  The framework's errors when the file cannot be
    // read, is of another kind or newer, or is shorter than its header.
    fw::ArchiveReader& OpenResults();
    // The reader OpenResults made (it must have been called).
    fw::ArchiveReader& Results();
    const std::string& ResultsPath() const { return m_resultsPath; }
    // The body's length in bytes (0 before OpenResults).
    std::uint64_t BodyLength() const;
    // Refuses a body whose length is not `bytes`, the length the linked
    // problem's active sets give: IDS_LINKED_RESULTS_DAMAGED naming the
    // linked problem.  A file that does not fit is never read out of step.
    void CheckBodyLength(std::uint64_t bytes) const;
    // The same refusal, for a reader that finds the body damaged later.
    [[noreturn]] void FailDamaged() const;

private:
    int m_index = -1;
    std::string m_path;
    CProblemSettings m_settings;
    std::shared_ptr<const CDataSnapshot> m_data;
    std::shared_ptr<const CDataSnapshot> m_library;
    std::string m_resultsPath;
    std::unique_ptr<fw::ArchiveReader> m_results;
};
