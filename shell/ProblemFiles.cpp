#include "shell/ProblemFiles.h"

#include <map>
#include <mutex>

#include "foundation/FilePaths.h"
#include "foundation/FileSignature.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"

namespace {

constexpr std::size_t kResultsHeaderBytes = 38;

std::uint32_t U32At(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::mutex& WritingMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Results path -> number of solves writing it.
std::map<std::string, int>& Writing()
{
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
    fw::BinaryFile file(resultsPath, fw::BinaryFile::ReadOnly);
    CFileSignature signature("ER", " 310");
    ReadFileSignature(file, signature);
    std::uint8_t header[kResultsHeaderBytes];
    file.Read(header, sizeof header);
    return U32At(header);
}

CModelFileHeader ReadModelFileHeader(const std::string& modelPath)
{
    // Only the signature and the header: the rest of a meshed model is large.
    fw::BinaryFile file(modelPath, fw::BinaryFile::ReadOnly);
    const std::uint64_t length = file.Length();
    const std::size_t wanted = kModelSignatureBytes + kModelHeaderBytes;
    std::vector<std::uint8_t> bytes(length < wanted ? static_cast<std::size_t>(length) : wanted);
    file.Read(bytes.data(), bytes.size());
    fw::ArchiveReader ar(std::move(bytes), modelPath);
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
    return std::move(records.labels);
}

CResultsWriteScope::CResultsWriteScope(std::string resultsPath) : m_path(std::move(resultsPath))
{
    std::lock_guard lock(WritingMutex());
    ++Writing()[m_path];
}

CResultsWriteScope::~CResultsWriteScope()
{
    std::lock_guard lock(WritingMutex());
    auto it = Writing().find(m_path);
    if (it != Writing().end() && --it->second <= 0)
        Writing().erase(it);
}

bool IsResultsFileBeingWritten(const std::string& resultsPath)
{
    std::lock_guard lock(WritingMutex());
    return Writing().count(resultsPath) != 0;
}
