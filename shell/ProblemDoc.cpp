#include "shell/ProblemDoc.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/FullPath.h"
#include "platform/core/PrintableText.h"
#include "platform/core/Ui.h"
#include "problem/OpenProblems.h"
#include "resources/ids/CommandsShell.h"
#include "resources/ids/StringsShell.h"
#include "shell/ProblemDocuments.h"
#include "shell/ProblemFiles.h"
#include "shell/TemplateSlots.h"

namespace {

// What model and data documents tell the open problems (OpenProblems.h),
// answered from the problem template's documents.
class COpenProblemDocs final : public IOpenProblems {
public:
    std::optional<CModelProblemSettings> AttachModel(fw::Document* model, const std::string& path) override
    {
        std::optional<CModelProblemSettings> first;
        if (path.empty())
            return first;
        // One file under any spelling (case counts: file names on Linux are
        // case-sensitive).
        for (CProblemDoc* problem : GetOpenProblems()) {
            if (!fw::IsSameFile(problem->m_szModelPath, path))
                continue;
            problem->m_pModelDoc = model;
            if (!first)
                first = CModelProblemSettings{problem->m_nUnit, problem->m_nClass, (problem->m_nFlags & FlagPolar) != 0};
        }
        return first;
    }

    void DetachModel(const fw::Document* model) override
    {
        for (CProblemDoc* problem : GetOpenProblems())
            if (problem->m_pModelDoc == model)
                problem->m_pModelDoc = nullptr;
    }

    std::vector<fw::Document*> ProblemsOfModel(const fw::Document* model) override
    {
        std::vector<fw::Document*> out;
        for (CProblemDoc* problem : GetOpenProblems())
            if (problem->m_pModelDoc == model)
                out.push_back(problem);
        return out;
    }

    void UpdateProblemsOfModel(const fw::Document* model, const std::string& path, long hint,
                               const void* object) override
    {
        for (CProblemDoc* problem : GetOpenProblems())
            if (problem->m_pModelDoc == model || fw::IsSameFile(problem->m_szModelPath, path))
                problem->UpdateAllViewsWithData(nullptr, hint, object);
    }

    void UpdateProblemsOfData(const fw::Document* data, fw::View* sender, long hint, const void* object) override
    {
        for (CProblemDoc* problem : GetOpenProblems())
            if (problem->m_pDataDoc == data || problem->m_pLibraryDoc == data)
                problem->UpdateAllViews(sender, hint, object);
    }

    std::optional<CModelProblemSettings> SettingsOfDataUser(const fw::Document* data, const std::string& path) override
    {
        for (const CProblemDoc* problem : GetOpenProblems()) {
            const bool uses = problem->m_pDataDoc == data || problem->m_pLibraryDoc == data ||
                              fw::IsSameFile(problem->m_szDataPath, path) || fw::IsSameFile(problem->m_szLibraryPath, path);
            if (uses)
                return CModelProblemSettings{problem->m_nUnit, problem->m_nClass, (problem->m_nFlags & FlagPolar) != 0};
        }
        return std::nullopt;
    }

    CLabelNamesByKind LabelNamesUsedFromData(const fw::Document* data, const std::string& path) override
    {
        CLabelNamesByKind used;
        for (const CProblemDoc* problem : GetOpenProblems()) {
            const bool uses = problem->m_pDataDoc == data || fw::IsSameFile(problem->m_szDataPath, path);
            if (!uses)
                continue;
            CLabelNamesByKind library;
            CollectLabelNames(*problem, 2, {&library[0], &library[1], &library[2]});
            CollectModelLabels(*problem, {&used[0], &used[1], &used[2]}, {&library[0], &library[1], &library[2]});
        }
        return used;
    }
};

// Lives as long as the program (trivially destroyed, so a model document
// destroyed late at exit still finds it).
constinit COpenProblemDocs g_openProblemDocs;

// The first problem document built installs the notices; one installed
// before (a test's own) is kept.
void InstallOpenProblemDocs()
{
    static const bool installed = [] {
        if (!OpenProblems())
            SetOpenProblems(&g_openProblemDocs);
        return true;
    }();
    (void)installed;
}

CProblemDoc::NewProblemWizard& Wizard()
{
    static CProblemDoc::NewProblemWizard wizard;
    return wizard;
}

CProblemDoc::ProblemPropertiesSheet& PropertiesSheet()
{
    static CProblemDoc::ProblemPropertiesSheet sheet;
    return sheet;
}

// The data document of `path` read as a file of `problemType`, locked for
// the problem that holds it; null when there is none.
fw::Document* AttachDataDocument(int problemType, const std::string& path)
{
    fw::Document* doc = OpenDataDoc(problemType, path);
    if (doc)
        doc->Lock();
    return doc;
}

// The current C time as the files store it (unsigned 32-bit seconds).
std::uint32_t CurrentTimeStamp()
{
    return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and settings

CProblemDoc::CProblemDoc()
{
    InstallOpenProblemDocs();
    m_tTimeStamp = CurrentTimeStamp();
    RegisterCommands();
}

CProblemDoc::CProblemDoc(const CProblemDoc& other) : fw::Document(), CProblemSettings()
{
    InstallOpenProblemDocs();
    m_tTimeStamp = other.m_tTimeStamp;
    m_nType = other.m_nType;
    m_nClass = other.m_nClass;
    m_nPrecision = other.m_nPrecision;
    m_nFlags = other.m_nFlags;
    m_nUnit = other.m_nUnit;
    m_nLinks = other.m_nLinks;
    m_fFrequency = other.m_fFrequency;
    m_szModelPath = other.m_szModelPath;
    m_szDataPath = other.m_szDataPath;
    m_szLibraryPath = other.m_szLibraryPath;
    for (int i = 0; i < m_nLinks && i < kMaxLinks; ++i)
        m_Links[static_cast<std::size_t>(i)] = other.m_Links[static_cast<std::size_t>(i)];
    // The copy has no template and no views: only the names are taken.
    if (!other.GetPathName().empty())
        fw::Document::SetPathName(other.GetPathName(), false);
    fw::Document::SetTitle(other.GetTitle());
    RegisterCommands();
}

CProblemDoc::~CProblemDoc()
{
    // A solve still running (the program closing without questions) is
    // stopped and waited for: its thread works on this object.
    StopSolving();
    *m_pAlive = false;
    ReleaseDataDocuments();
    // Leave the template before the data views refresh, so the trees that
    // list the problems of a data document no longer find this one.
    if (fw::DocTemplate* tmpl = GetDocTemplate())
        tmpl->RemoveDocument(this);
    RefreshDataViews();
}

bool CProblemDoc::CopySettings(const CProblemDoc& source)
{
    // A data document is read as a file of one problem type: a new type
    // finds both documents again, as a new path does.
    const bool retyped = m_nType != source.m_nType;
    const bool newData = retyped || m_szDataPath != source.m_szDataPath;
    const bool newLibrary = retyped || m_szLibraryPath != source.m_szLibraryPath;
    // A refused save question keeps the old document and its path: the
    // user's unsaved edits stay in the document the problem still holds.
    // The old type then stays too, since those documents are of that type.
    const bool dataLetGo = !newData || LetGoOfDataDocument(m_pDataDoc);
    const bool libraryLetGo = !newLibrary || LetGoOfDataDocument(m_pLibraryDoc);
    const bool typeTaken = !retyped || (dataLetGo && libraryLetGo);

    m_tTimeStamp = source.m_tTimeStamp;
    if (typeTaken)
        m_nType = source.m_nType;
    m_nClass = source.m_nClass;
    m_nPrecision = source.m_nPrecision;
    m_nFlags = source.m_nFlags;
    m_nUnit = source.m_nUnit;
    m_nLinks = source.m_nLinks;
    m_fFrequency = source.m_fFrequency;

    if (m_szModelPath != source.m_szModelPath)
        m_pModelDoc = FindModelDocument(source.m_szModelPath);
    // A document let go of for a type that was not taken comes back.
    if (newData && dataLetGo) {
        if (typeTaken)
            m_szDataPath = source.m_szDataPath;
        m_pDataDoc = AttachDataDocument(m_nType, m_szDataPath);
    }
    if (newLibrary && libraryLetGo) {
        if (typeTaken)
            m_szLibraryPath = source.m_szLibraryPath;
        m_pLibraryDoc = AttachDataDocument(m_nType, m_szLibraryPath);
    }

    m_szModelPath = source.m_szModelPath;
    for (int i = 0; i < m_nLinks && i < kMaxLinks; ++i)
        m_Links[static_cast<std::size_t>(i)] = source.m_Links[static_cast<std::size_t>(i)];
    return dataLetGo && libraryLetGo;
}

bool CProblemDoc::LetGoOfDataDocument(fw::Document*& held)
{
    // Cancel (or a save that failed) keeps the document and its edits.
    if (held && !held->SaveModified())
        return false;
    if (fw::Document* old = std::exchange(held, nullptr))
        old->Unlock();  // may close and delete it
    return true;
}

void CProblemDoc::UpdateProblemFlags()
{
    const int old = m_nFlags;
    m_nFlags &= ~(FlagNonlinear | FlagHasLinks);
    if (m_nLinks != 0)
        m_nFlags |= FlagHasLinks;
    if (m_nType == ProblemMagnetostatics || m_nType == ProblemHeatTransfer) {
        if (IsNonlinearByLabels())
            m_nFlags |= FlagNonlinear;
    }
    if (m_nFlags != old)
        UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------
// Framework overrides

void CProblemDoc::SetPathName(const std::string& path, bool addToRecent)
{
    // The results windows show the solution of the file under the old name
    // and are known by that name: they close, as at a new solve.  The
    // results file stays beside the old file and opens with it.
    if (m_pResultsDoc && fw::FullPathName(path) != GetPathName())
        CloseResultsDocument();
    fw::Document::SetPathName(path, addToRecent);
    UpdateAllViews(nullptr);
}

bool CProblemDoc::IsModified() const
{
    return m_bSolving != 0 || fw::Document::IsModified();
}

void CProblemDoc::SetModifiedFlag(int value)
{
    fw::Document::SetModifiedFlag(value);
    if (value > 1) {
        m_tTimeStamp = CurrentTimeStamp();
        m_bSolutionUnsaved = true;
    }
    if (value != 0)
        RefreshDataViews();
}

void CProblemDoc::SetNewProblemWizard(NewProblemWizard wizard)
{
    Wizard() = std::move(wizard);
}

bool CProblemDoc::OnNewDocument()
{
    // The framework's new document forgets the path; a problem made for a
    // missing file (OnOpenDocument) keeps the name the user gave.
    const std::string path = GetPathName();
    if (!fw::Document::OnNewDocument())
        return false;
    if (!path.empty())
        fw::Document::SetPathName(path, false);
    const NewProblemWizard& wizard = Wizard();
    if (!wizard)
        return true;
    CProblemDoc copy(*this);
    if (!wizard(copy))
        return false;
    if (!copy.GetPathName().empty())
        SetPathName(copy.GetPathName(), true);
    CopySettings(copy);
    SetModifiedFlag(1);
    UpdateProblemFlags();
    return true;
}

void CProblemDoc::SetProblemPropertiesSheet(ProblemPropertiesSheet sheet)
{
    PropertiesSheet() = std::move(sheet);
}

void CProblemDoc::OnProblemProperties()
{
    const ProblemPropertiesSheet& sheet = PropertiesSheet();
    if (!sheet)
        return;
    // 1.
    const int oldFlags = m_nFlags;
    const int oldUnit = m_nUnit;
    CProblemDoc copy(*this);
    if (!sheet(copy))
        return;
    // 2.  The change is measured on what CopySettings really took.
    if (CompareSettings(copy) != 0) {
        const CProblemSettings before = *this;
        CopySettings(copy);
        const int change = CompareProblemSettings(before, *this);
        if (change != 0) {
            SetModifiedFlag(change);
            UpdateProblemFlags();
            UpdateAllViews(nullptr);
        }
    }
    // 3.  The model and results windows follow the display settings.
    std::vector<int> commands;
    if ((oldFlags ^ m_nFlags) & FlagPolar)
        commands.push_back((m_nFlags & FlagPolar) ? ID_VIEW_POLAR : ID_VIEW_CARTESIAN);
    if (oldUnit != m_nUnit)
        commands.push_back(ID_VIEW_UNIT_FIRST + m_nUnit);
    for (int id : commands)
        for (fw::Document* doc : {m_pModelDoc, m_pResultsDoc})
            if (doc)
                doc->ExecuteCommand(id);
}

bool CProblemDoc::OnOpenDocument(const std::string& path)
{
    if (!fw::FileExists(path)) {
        if (fw::ShowMessageId(IDS_FILE_CREATE_QUESTION, {fw::PrintableText(path)}, fw::MbOkCancel | fw::MbIconQuestion) !=
            fw::AnswerOk)
            return false;
        SetPathName(path, true);
        return OnNewDocument();
    }
    m_ioPath = path;
    const bool opened = fw::Document::OnOpenDocument(path);
    m_ioPath.clear();
    if (opened)
        RefreshDataViews();
    return opened;
}

bool CProblemDoc::OnSaveDocument(const std::string& path)
{
    UpdateProblemFlags();
    m_ioPath = path;
    const bool saved = fw::Document::OnSaveDocument(path);
    m_ioPath.clear();
    if (saved) {
        m_bSolutionUnsaved = false;
        if (m_szUnsavedResultsPath == ResultsPathOf(path))
            m_szUnsavedResultsPath.clear();
    }
    return saved;
}

bool CProblemDoc::ReloadFromFile()
{
    const std::string path = GetPathName();
    if (!fw::FileExists(path))
        return false;
    CProblemDoc read;
    read.fw::Document::SetPathName(path, false);
    if (!read.OnOpenDocument(path))
        return false;
    const bool taken = CopySettings(read);
    if (!taken) {
        SetModifiedFlag(2);
        return false;
    }
    // The settings are the file's again, stamp included.
    m_bSolutionUnsaved = false;
    SetModifiedFlag(0);
    SetFileVersion(read.GetFileVersion());
    UpdateProblemFlags();
    UpdateAllViews(nullptr);
    RefreshDataViews();
    return true;
}

void CProblemDoc::KeepOverChangedFile()
{
    fw::Document::KeepOverChangedFile();
    SetModifiedFlag(2);
}

bool CProblemDoc::SaveModified()
{
    // The questions below let the interface work, and a solve may end while
    // they are open: it must not offer its results then.
    m_bClosing = true;
    struct KeptOpen {
        CProblemDoc& problem;
        bool kept = true;
        ~KeptOpen()
        {
            if (kept)
                problem.OnCloseRefused();
        }
    } keptOpen{*this};
    if (m_bSolving != 0) {
        if (fw::ShowMessageId(IDS_ABORT_SOLVING, fw::MbYesNo | fw::MbIconWarning) != fw::AnswerYes)
            return false;
        StopSolving();
    }
    if (!fw::Document::SaveModified())
        return false;
    if (m_pDataDoc && !m_pDataDoc->SaveModified())
        return false;
    if (m_pLibraryDoc && !m_pLibraryDoc->SaveModified())
        return false;
    keptOpen.kept = false;
    return true;
}

void CProblemDoc::StopSolving()
{
    m_bSolving = 0;
    // The solving thread may be waiting for the interface (a question it
    // forwards), so the interface thread must not block on the lock: it polls
    // and lets the interface work in between.
    while (!m_SolveLock.try_lock()) {
        fw::GetUi().Idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_SolveLock.unlock();
}

void CProblemDoc::DeleteContents()
{
    ReleaseDataDocuments();
    m_pModelDoc = nullptr;
}

void CProblemDoc::OnCloseDocument()
{
    // Not from the destructor: the results windows go while everything they
    // show and the windows around them are still whole.
    m_bClosing = true;
    CloseResultsDocument();
    // Results of solution settings that are being thrown away: their time is
    // later than the stamp in the problem's file, so the results check would
    // take them for that file's.  Only the results that solve wrote go: a
    // later solve (of the file, after a Save As under another name) may have
    // replaced them.
    if (!m_szUnsavedResultsPath.empty()) {
        StopSolving();
        const std::string path = std::exchange(m_szUnsavedResultsPath, {});
        bool written = false;
        try {
            written = ReadResultsTime(path) == m_tUnsavedResultsTime;
        } catch (const fw::Exception&) {
            // Missing or unreadable: a failed solve has removed them already.
        }
        if (written)
            fw::RemoveFile(path);
    }
    fw::Document::OnCloseDocument();
}

void CProblemDoc::Load(fw::ArchiveReader& ar)
{
    const std::string owner = m_ioPath.empty() ? ar.Name() : m_ioPath;
    ReadProblemFile(ar, owner, *this);
    m_bSolutionUnsaved = false;
    AttachDocuments();
}

void CProblemDoc::Save(fw::ArchiveWriter& ar)
{
    const std::string owner = m_ioPath.empty() ? GetPathName() : m_ioPath;
    const std::vector<std::uint8_t> bytes = WriteProblemFile(*this, owner);
    ar.Bytes(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------
// The documents of the problem

void CProblemDoc::AttachDocuments()
{
    ReleaseDataDocuments();
    // A problem read on a solving thread (a linked problem) keeps no pointer
    // to the interface's model, which may close while it lives.
    const fw::Application* app = fw::GetApp();
    m_pModelDoc = !app || app->IsInterfaceThread() ? FindModelDocument(m_szModelPath) : nullptr;
    m_pDataDoc = AttachDataDocument(m_nType, m_szDataPath);
    m_pLibraryDoc = AttachDataDocument(m_nType, m_szLibraryPath);
}

void CProblemDoc::ReleaseDataDocuments()
{
    // Unlocking may close the document: forget it first.
    if (fw::Document* doc = std::exchange(m_pDataDoc, nullptr))
        doc->Unlock();
    if (fw::Document* doc = std::exchange(m_pLibraryDoc, nullptr))
        doc->Unlock();
}

void CProblemDoc::CloseResultsDocument()
{
    // The results document clears the pointer itself when it goes; forget it
    // first so nothing here touches it after the close.
    if (fw::Document* doc = std::exchange(m_pResultsDoc, nullptr))
        doc->OnCloseDocument();
}

void CProblemDoc::RefreshDataViews()
{
    // Views belong to the interface thread; a problem that a solving thread
    // opened privately (a linked problem) tells nobody.
    const fw::Application* app = fw::GetApp();
    if (m_szDataPath.empty() || (app && !app->IsInterfaceThread()))
        return;
    if (fw::DocTemplate* tmpl = DataTemplateOf(m_nType))
        if (fw::Document* doc = tmpl->FindDocument(m_szDataPath))
            doc->UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------

std::vector<CProblemDoc*> GetOpenProblems()
{
    std::vector<CProblemDoc*> problems;
    if (fw::DocTemplate* tmpl = ProblemTemplate())
        for (fw::Document* doc : tmpl->GetDocuments())
            if (auto* problem = dynamic_cast<CProblemDoc*>(doc))
                problems.push_back(problem);
    return problems;
}

fw::Document* FindModelDocument(const std::string& path)
{
    if (path.empty())
        return nullptr;
    fw::DocTemplate* tmpl = ModelTemplate();
    return tmpl ? tmpl->FindDocument(path) : nullptr;
}

CResultsFamilies& ResultsFamilies()
{
    static CResultsFamilies families;
    return families;
}
