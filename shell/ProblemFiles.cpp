#include "shell/ProblemFiles.h"

#include <map>
#include <mutex>

#include "foundation/FilePaths.h"
#include "foundation/FileSignature.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"

namespace {

constexpr std::size_t kResultsHeaderBytes = 38;
constexpr std::size_t kModelHeaderBytes = 58;
constexpr std::size_t kModelLabelRecordBytes = 18;
constexpr std::size_t kModelLabelNameBytes = 16;

std::uint16_t U16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t U32At(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

CModelFileInfo ReadModelHeader(fw::BinaryFile& file)
{
    CFileSignature signature("EM", " 300");
    ReadFileSignature(file, signature);
    std::uint8_t header[kModelHeaderBytes];
    file.Read(header, sizeof header);
    CModelFileInfo info;
    info.timeStamp = U32At(header + 0);
    info.labelCount = U16At(header + 12);
    info.labelOffset = U32At(header + 14);
    return info;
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

CModelFileInfo ReadModelFileInfo(const std::string& modelPath)
{
    fw::BinaryFile file(modelPath, fw::BinaryFile::ReadOnly);
    return ReadModelHeader(file);
}

std::vector<CModelFileLabel> ReadModelFileLabels(const std::string& modelPath)
{
    fw::BinaryFile file(modelPath, fw::BinaryFile::ReadOnly);
    const CModelFileInfo info = ReadModelHeader(file);
    std::vector<CModelFileLabel> labels;
    if (info.labelCount == 0)
        return labels;
    // The table must lie inside the file before anything is sized from its count.
    const std::uint64_t tableBytes = std::uint64_t{info.labelCount} * kModelLabelRecordBytes;
    if (info.labelOffset < 6 + kModelHeaderBytes || info.labelOffset + tableBytes > file.Length())
        throw fw::ArchiveError(fw::ArchiveError::BadFormat, modelPath);
    file.Seek(info.labelOffset);
    labels.reserve(info.labelCount);
    for (unsigned i = 0; i < info.labelCount; ++i) {
        std::uint8_t record[kModelLabelRecordBytes];
        file.Read(record, sizeof record);
        CModelFileLabel label;
        label.usage = U16At(record);
        const char* name = reinterpret_cast<const char*>(record + 2);
        std::size_t length = 0;
        while (length < kModelLabelNameBytes && name[length] != '\0')
            ++length;
        label.name.assign(name, length);
        labels.push_back(std::move(label));
    }
    return labels;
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
