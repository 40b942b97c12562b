/*
 * Reads selected parts of results and model files, and keeps a process-wide count of the results
 * files being written. The header readers load just the leading bytes into an archive and parse
 * from there, while the label reader takes in the whole model file. The registry is a map from
 * path to count behind one mutex: CResultsWriteScope raises and lowers the count, and
 * IsResultsFileBeingWritten looks the path up.
 */
#include "shell/ProblemFiles.h"

#include <map>
#include <mutex>

#include "foundation/FilePaths.h"
#include "foundation/FileSignature.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"

namespace {

constexpr std::size_t kResultsSignatureBytes = 6;
constexpr std::size_t kResultsHeaderBytes = 38;

// The first `count` bytes of a file (fewer when it is shorter), as an archive
// named after the file: the checks read headers only, and results and meshed
// models may be large.
fw::ArchiveReader ReadFileStart(const std::string& path, std::size_t count)
{
    fw::BinaryFile file(path, fw::BinaryFile::ReadOnly);
    const std::uint64_t length = file.Length();
    // Compared in 64 bits before narrowing, so the cast only ever sees a length smaller than
    // `count`.
    std::vector<std::uint8_t> bytes(length < count ? static_cast<std::size_t>(length) : count);
    file.Read(bytes.data(), bytes.size());
    return fw::ArchiveReader(std::move(bytes), path);
}

std::mutex& WritingMutex()
{
    // A function-local static is built on first use, and the language makes that initialization
    // thread-safe.
    static std::mutex mutex;
    return mutex;
}

// Results path -> number of solves writing it.
std::map<std::string, int>& Writing()
{
    // Callers hold WritingMutex() for as long as they use the returned map or an iterator into it.
    static std::map<std::string, int> writing;
    return writing;
}

}  // namespace

std::string ResultsPathOf(const std::string& problemPath)
{
    return MergePath(".res", problemPath, "pn");
}

std::uint32_t ReadResultsTime(const std::string& resultsPath)
{
    fw::ArchiveReader ar = ReadFileStart(resultsPath, kResultsSignatureBytes + kResultsHeaderBytes);
    CFileSignature signature("ER", " 310");
    ReadFileSignature(ar, signature);
    // A file cut to 30 bytes has 24 left after the signature and fails here, although the four
    // bytes of the time are present.
    ar.CheckCount(1, kResultsHeaderBytes);  // the whole header must be there
    return ar.U32();
}

CModelFileHeader ReadModelFileHeader(const std::string& modelPath)
{
    fw::ArchiveReader ar = ReadFileStart(modelPath, kModelSignatureBytes + kModelHeaderBytes);
    CFileSignature signature(kModelFileMagic, kModelFileVersion);
    ReadFileSignature(ar, signature);
    CModelFileHeader header;
    header.Read(ar);
    return header;
}

std::vector<CModelFileLabel> ReadModelFileLabels(const std::string& modelPath)
{
    fw::ArchiveReader ar = fw::ArchiveReader::FromFile(modelPath);
    CModelFileRecords records;
    records.Read(ar);
    // `records` is about to be destroyed, and returning a member would copy it without the
    // explicit move.
    return std::move(records.labels);
}

CResultsWriteScope::CResultsWriteScope(std::string resultsPath) : m_path(std::move(resultsPath))
{
    std::lock_guard lock(WritingMutex());
    // A path not yet in the map is inserted with 0 and becomes 1; a nested scope on it makes 2.
    ++Writing()[m_path];
}

CResultsWriteScope::~CResultsWriteScope()
{
    std::lock_guard lock(WritingMutex());
    auto it = Writing().find(m_path);
    // The entry must go when its count reaches zero, because the query tests for the key and not
    // for the count.
    if (it != Writing().end() && --it->second <= 0)
        Writing().erase(it);
}

bool IsResultsFileBeingWritten(const std::string& resultsPath)
{
    std::lock_guard lock(WritingMutex());
    // Keys are compared as exact strings, so the query must spell the path as the writing scope
    // did.
    return Writing().count(resultsPath) != 0;
}
