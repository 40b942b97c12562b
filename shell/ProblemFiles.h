// The parts of other files that the problem's checks read without opening
// their documents: the time of a results file, the header and the label
// table of a model file.  Every reader reads only the bytes it needs (results
// and model files may be large) and checks them; a missing, short or damaged
// file throws the file or archive error of the platform, never reads past
// the end and never allocates from an unchecked count.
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

// The results file of a problem: its path with the extension ".res".
std::string ResultsPathOf(const std::string& problemPath);

// The time of the solution recorded in a results file (signature "ER" " 310",
// then the first 4 bytes of its 38-byte header), read as unsigned seconds.
std::uint32_t ReadResultsTime(const std::string& resultsPath);

// What the checks take from a model file's 58-byte header (signature "EM" " 300").
struct CModelFileInfo {
    std::uint32_t timeStamp = 0;     // seconds, read as unsigned
    std::uint16_t labelCount = 0;    // number of label records
    std::uint32_t labelOffset = 0;   // file offset of the label table
};
CModelFileInfo ReadModelFileInfo(const std::string& modelPath);

// One record of a model file's label table.
struct CModelFileLabel {
    // Usage bits as the file stores them.
    enum : unsigned { UsedByBlock = 1, UsedByEdge = 2, UsedByVertex = 4 };
    unsigned usage = 0;
    std::string name;  // at most 16 bytes, without the padding zeros
};
// The label table of a model file, in file order.  A table that does not lie
// wholly inside the file is refused (ArchiveError(BadFormat)).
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
