// The parts of other files that the problem's checks read without opening
// their documents: the time of a results file, the header and the label
// table of a model file (through the model file's own records).  A missing,
// short or damaged file throws the file or archive error of the platform,
// never reads past the end and never allocates from an unchecked count.
//
// Also the registry of results files being written: a solve registers its
// results file for as long as its stages run, so no check reads a file that
// is only half written (the problem's own, or a linked problem's).
//
// Any thread may call these; the registry is under a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ModelFileFormat.h"

// The results file of a problem: its path with the extension ".res".
std::string ResultsPathOf(const std::string& problemPath);

// The time of the solution recorded in a results file (signature "ER" " 310",
// then the first 4 bytes of its 38-byte header), read as unsigned seconds.
std::uint32_t ReadResultsTime(const std::string& resultsPath);

// The signature and header of a model file (the stamp, the label count and
// offset), without the rest of the file.
CModelFileHeader ReadModelFileHeader(const std::string& modelPath);

// The label table of a model file, in file order, through the model file's
// own reader (every record and reference checked).
std::vector<CModelFileLabel> ReadModelFileLabels(const std::string& modelPath);

// --- results files being written ---

// Registers `resultsPath` as being written for the lifetime of the object.
// Registrations nest (the same path twice stays registered until both go).
class CResultsWriteScope {
public:
    explicit CResultsWriteScope(std::string resultsPath);
    ~CResultsWriteScope();
    CResultsWriteScope(const CResultsWriteScope&) = delete;
    CResultsWriteScope& operator=(const CResultsWriteScope&) = delete;

private:
    std::string m_path;
};

// True while a solve writes that results file.
bool IsResultsFileBeingWritten(const std::string& resultsPath);
