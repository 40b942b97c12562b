/*
 * Gives an import stage read access to one linked problem. The constructor settles the path,
 * settings and label snapshots, preferring copies held in the solve's input over files. Labels are
 * then looked up in those snapshots, while results are opened separately through a path derived
 * from the problem's path. Because the two halves share no data, the labels can be released while
 * the results reader is still in use.
 */
#include "solvers/LinkedSources.h"

#include "foundation/FileSignature.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsModel.h"
#include "resources/ids/StringsSolvers.h"
#include "shell/ProblemFiles.h"
#include "solvers/ResultsFile.h"

// The scan runs on after a match, so matches at 0 and 2 give 2. The second bound keeps a larger
// link count inside the fixed array.
int LastLinkOf(const CProblemSettings& settings, int code, int type)
{
    int found = -1;
    for (int i = 0; i < settings.m_nLinks && i < kMaxLinks; ++i) {
        const CProblemLink& link = settings.m_Links[static_cast<std::size_t>(i)];
        if (link.m_nCode == code && link.m_nLinkedType == type)
            found = i;
    }
    return found;
}

CLinkedSource::CLinkedSource(const CSolveInput& problem, int index) : m_index(index)
{
    const CLinkedProblemInput* open = nullptr;
    if (index >= 0 && index < problem.m_nLinks && index < kMaxLinks) {
        m_path = problem.m_Links[static_cast<std::size_t>(index)].m_szPath;
        if (problem.m_Linked[static_cast<std::size_t>(index)].m_bOpen)
            open = &problem.m_Linked[static_cast<std::size_t>(index)];
    }
    try {
        // An index out of range leaves the path empty; throwing inside the try gives it the same
        // message as an unreadable file, with "?" as the name.
        if (m_path.empty())
            throw fw::FileError(fw::FileError::NotFound, m_path);
        if (open) {
            m_settings = open->m_settings;
            m_data = open->m_pData;
            m_library = open->m_pLibrary;
        } else {
            fw::ArchiveReader file = fw::ArchiveReader::FromFile(m_path);
            ReadProblemFile(file, m_path, m_settings);
        }
        // Tested separately from the open copy, so a copy without a snapshot still falls back to
        // the file its settings name. With no path the pointer stays null.
        if (!m_data && !m_settings.m_szDataPath.empty())
            m_data = ReadDataSnapshot(m_settings.m_szDataPath, m_settings.m_nType);
        if (!m_library && !m_settings.m_szLibraryPath.empty())
            m_library = ReadDataSnapshot(m_settings.m_szLibraryPath, m_settings.m_nType);
    } catch (const fw::Exception& e) {
        throw fw::TextError(fw::FormatIdPrintf(IDS_LINKED_PROBLEM_UNREADABLE, fw::PrintableText(Name())) + "\n" +
                            e.Message());
    }
    m_resultsPath = ResultsPathOf(m_path);
}

CLinkedSource::~CLinkedSource() = default;

std::string CLinkedSource::Name() const
{
    return m_path.empty() ? std::string("?") : fw::FileNameOf(m_path);
}

const CLabelItem& CLinkedSource::FindLabel(int kind, std::string_view name) const
{
    const CLabelItem* item = FindLabelIn(m_data.get(), m_library.get(), kind, name);
    if (!item)
        throw fw::TextError(fw::FormatIdPrintf(IDS_LINKED_LABEL_MISSING, fw::PrintableText(name),
                                               fw::PrintableText(Name())));
    return *item;
}

void CLinkedSource::DecodeLabels(std::span<const CMeshLabel> labels, std::uint8_t usage, int kind,
                                 const std::function<void(std::size_t, const CLabelItem&)>& decode) const
{
    std::size_t n = 0;
    for (const CMeshLabel& label : labels) {
        if (!(label.usage & usage))
            continue;
        // The counter advances only for labels that pass the usage test: if labels 0 and 3 match,
        // they decode as 0 and 1.
        decode(n++, FindLabel(kind, label.name));
    }
}

void CLinkedSource::ReleaseLabels()
{
    m_data.reset();
    m_library.reset();
}

fw::ArchiveReader& CLinkedSource::OpenResults()
{
    // A second call replaces the reader, so references from an earlier call become invalid.
    m_results = std::make_unique<fw::ArchiveReader>(fw::ArchiveReader::FromFile(m_resultsPath));
    CFileSignature signature("ER", " 310");
    ReadFileSignature(*m_results, signature);
    if (m_results->Remaining() < kResultsHeaderBytes)
        throw fw::FileError(fw::FileError::EndOfFile, m_resultsPath, -1);
    m_results->Skip(kResultsHeaderBytes);
    return *m_results;
}

fw::ArchiveReader& CLinkedSource::Results()
{
    if (!m_results)
        throw fw::IdError(IDS_INTERNAL_ERROR);
    return *m_results;
}

std::uint64_t CLinkedSource::BodyLength() const
{
    if (!m_results)
        return 0;
    // Position plus remaining is the whole length, so the answer stays the same as the body is
    // read.
    return m_results->Position() >= kResultsBodyStart ? m_results->Position() + m_results->Remaining() - kResultsBodyStart
                                                      : 0;
}

void CLinkedSource::CheckBodyLength(std::uint64_t bytes) const
{
    // The null test matters when zero bytes are expected, since an unopened file also has length
    // 0.
    if (!m_results || BodyLength() != bytes)
        FailDamaged();
}

void CLinkedSource::FailDamaged() const
{
    throw fw::TextError(fw::FormatIdPrintf(IDS_LINKED_RESULTS_DAMAGED, fw::PrintableText(Name())));
}
