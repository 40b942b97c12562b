// The results and link checks.
#include "shell/ResultsCheck.h"

#include <ctime>

#include "data/DataDoc.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/Errors.h"
#include "platform/core/FullPath.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "resources/ids/StringsShell.h"
#include "shell/ProblemDoc.h"
#include "shell/ProblemDocuments.h"
#include "shell/ProblemFiles.h"

namespace {

// A link check opens the linked problem, whose own results check checks its
// links in turn.  The link table makes such chains short (current flow or
// time-harmonic -> heat transfer -> stress analysis); this bound only keeps
// a damaged or hand-made chain from running without end.
constexpr int kMaxLinkDepth = 8;
thread_local int t_linkDepth = 0;

class LinkDepthScope {
public:
    LinkDepthScope() { ++t_linkDepth; }
    ~LinkDepthScope() { --t_linkDepth; }
    LinkDepthScope(const LinkDepthScope&) = delete;
    LinkDepthScope& operator=(const LinkDepthScope&) = delete;
};

void SetText(std::string* text, int id, const std::vector<std::string>& args = {})
{
    if (text)
        *text = fw::FormatId(id, args);
}

// The time of the results file, or nothing when it cannot be read.
bool TryReadResultsTime(const std::string& path, std::uint32_t& time)
{
    try {
        time = ReadResultsTime(path);
        return true;
    } catch (const fw::Exception&) {
        return false;
    }
}

}  // namespace

int CProblemDoc::CheckResults(std::string* text)
{
    if (text)
        text->clear();
    int answer = 0;

    // 1-2. The results file: its time, and the problem's stamp against it.
    std::uint32_t resultsTime = static_cast<std::uint32_t>(std::time(nullptr));
    const std::string resultsPath = ResultsPathOf(GetPathName());
    if (m_bSolving != 0 || IsResultsFileBeingWritten(resultsPath)) {
        // Half-written results are never read.
        SetText(text, IDS_RESULTS_INVALID);
        answer = -1;
    } else if (!fw::FileExists(resultsPath)) {
        SetText(text, IDS_NOT_SOLVED_YET);
        answer = -1;
    } else if (!TryReadResultsTime(resultsPath, resultsTime)) {
        SetText(text, IDS_RESULTS_INVALID);
        answer = -1;
    } else if (resultsTime < m_tTimeStamp) {
        SetText(text, IDS_PROBLEM_CHANGED);
        answer = -1;
    }

    // 3. The model: an open one with unsaved changes is out of date as it
    //    stands; otherwise its file must be there, whole, and not newer.
    fw::Document* model = m_pModelDoc ? m_pModelDoc : FindModelDocument(m_szModelPath);
    if (model && model->IsModified()) {
        SetText(text, IDS_MODEL_CHANGED);
        answer = -1;
    } else {
        bool readable = !m_szModelPath.empty();
        CModelFileHeader header;
        if (readable) {
            try {
                header = ReadModelFileHeader(m_szModelPath);
            } catch (const fw::Exception&) {
                readable = false;
            }
        }
        if (!readable) {
            SetText(text, IDS_MODEL_MISSING);
            answer = -2;
        } else if (answer == 0 && resultsTime < header.stamp) {
            SetText(text, IDS_MODEL_CHANGED);
            answer = -1;
        }
    }

    // 4. The data, then the library data: a named file needs its document.
    //    A document with unsaved changes is out of date as it stands, as an
    //    open model is: a solve whose save question was answered No read the
    //    file, older than the edit, while the results window would take the
    //    block properties from the document.
    for (int index = 1; index <= 2; ++index) {
        const std::string& path = index == 1 ? m_szDataPath : m_szLibraryPath;
        if (path.empty())
            continue;
        const CDataDoc* doc = GetDataDoc(index);
        if (!doc) {
            SetText(text, IDS_DATA_MISSING);
            answer = -2;
        } else if (answer == 0 && (doc->IsModified() || resultsTime < doc->GetTimeStamp())) {
            SetText(text, IDS_DATA_CHANGED);
            answer = -1;
        }
    }

    // 4b. An open document of the problem whose file was changed outside
    //     the program since it was read no longer matches its file: the
    //     results window would take properties from it.
    if (answer > -2) {
        for (const fw::Document* doc : {static_cast<fw::Document*>(this), model, m_pDataDoc, m_pLibraryDoc}) {
            if (doc && doc->IsFileChanged()) {
                SetText(text, IDS_FILE_CHANGED_OUTSIDE, {fw::PrintableText(doc->GetPathName())});
                answer = -1;
            }
        }
    }

    // 5. The links.  A linked solution newer than these results makes them
    //    out of date whether or not a text is wanted (a linked problem's own
    //    check runs without one), so the answer never depends on the text.
    for (int i = 0; i < m_nLinks && i < kMaxLinks; ++i) {
        bool linkedIsNewer = false;
        if (!CheckLink(*this, m_Links[static_cast<std::size_t>(i)], text, resultsTime, &linkedIsNewer))
            answer = -3;
        else if (answer == 0 && linkedIsNewer)
            answer = -1;  // the link passed with "%1 has changed"
    }
    return answer;
}

bool CheckLink(CProblemDoc& problem, CProblemLink& link, std::string* text, std::uint32_t resultsTime,
               bool* linkedIsNewer)
{
    if (linkedIsNewer)
        *linkedIsNewer = false;
    // 1. The linked problem.
    CProblemDoc* linked = OpenProblemDocument(link.m_szPath);
    if (!linked) {
        SetText(text, IDS_LINK_NOT_FOUND, {fw::PrintableText(link.m_szPath)});
        return false;
    }

    bool valid = true;
    // 2. Kind and type.  A link just added still holds the list text as code.
    const int linkedType = linked->m_nType;
    if (link.m_nLinkedType < 0) {
        valid = LinkTextFitsType(link.m_nCode, linkedType);
        if (valid)
            link.m_nCode = LinkKindOfText(link.m_nCode);
    } else {
        valid = LinkTableText(problem.m_nType, linkedType) > 0 && LinkKindFitsType(link.m_nCode, linkedType);
    }
    if (!valid) {
        SetText(text, IDS_LINK_WRONG_DATA, {linked->GetTitle(), ProblemTypeName(linkedType)});
    } else if (problem.m_szModelPath != linked->m_szModelPath &&
               !fw::IsSameFile(problem.m_szModelPath, linked->m_szModelPath)) {
        // 3. One model for both.
        SetText(text, IDS_LINK_OTHER_MODEL);
        valid = false;
    } else if (problem.m_nClass != linked->m_nClass) {
        // 4. One class for both.
        SetText(text, IDS_LINK_OTHER_PLANE);
        valid = false;
    } else {
        // 5. The link remembers what it links to.
        link.m_nLinkedType = linkedType;
        // 6. The linked solution must be there and current.
        if (resultsTime != 0) {
            int linkedAnswer = -1;
            if (t_linkDepth < kMaxLinkDepth) {
                LinkDepthScope depth;
                linkedAnswer = linked->CheckResults(nullptr);
            }
            std::uint32_t linkedTime = 0;
            if (linkedAnswer != 0) {
                SetText(text, IDS_LINK_OUT_OF_DATE, {linked->GetTitle()});
                valid = false;
            } else if (TryReadResultsTime(ResultsPathOf(linked->GetPathName()), linkedTime) &&
                       linkedTime > resultsTime) {
                SetText(text, IDS_LINK_CHANGED, {linked->GetTitle()});
                if (linkedIsNewer)
                    *linkedIsNewer = true;
            }
        }
    }

    // 7.
    CProblemDoc::ReleaseLinkedProblem(linked);
    return valid;
}
