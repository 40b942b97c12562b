/*
 * Holds the label data of one problem type as a document: it opens, creates, saves and reloads the
 * data file, edits its block, edge and vertex labels, and tells open problems about changes. The
 * label lists and a time stamp are the shared state; loading replaces both, and edits made through
 * the label operations set the modified flag, which renews the stamp. Label editing goes from
 * EditLabel to a virtual method per label kind, while RunLabelSheet looks up a dialog callback
 * registered for the problem type and kind. Callbacks must therefore be registered before a sheet
 * is run.
 */
#include "data/DataDoc.h"

#include <array>
#include <ctime>
#include <optional>

#include "data/DataSnapshot.h"
#include "platform/core/Application.h"
#include "platform/core/Archive.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "problem/OpenProblems.h"
#include "problem/ProblemTypes.h"
#include "resources/ids/StringsData.h"
#include "resources/ids/StringsShell.h"

namespace {

std::uint32_t CurrentTimeStamp()
{
    // The stamp is kept as 32 bits, so the wider time value is narrowed here.
    return static_cast<std::uint32_t>(std::time(nullptr));
}

// Label sheets registered by the user interface, by problem type and label kind.
std::array<std::array<CDataDoc::LabelSheet, kLabelKindCount>, kProblemTypeCount>& LabelSheets()
{
    // Built on first use, so registration works whatever the order in which other static objects
    // are initialised. Slots start out empty, which RunLabelSheet tests for.
    static std::array<std::array<CDataDoc::LabelSheet, kLabelKindCount>, kProblemTypeCount> sheets;
    return sheets;
}

void CheckKind(int kind)
{
    // Guards the indexing of the label lists: the operations that change labels call this first,
    // so a bad kind throws before anything is touched.
    if (!IsValidLabelKind(kind))
        throw fw::ArchiveError(fw::ArchiveError::BadIndex);
}

}  // namespace

const char* DataClipboardFormatName(int problemType)
{
    // Indexed by problem type, so the order of the entries must follow the problem type numbers.
    static const char* const kNames[kProblemTypeCount] = {
        "Electrostatics Data Item", "Magnetics Data Item",    "Heat Transfer Data Item",
        "",                         "Stress Analysis Data Item", "Current Flow Data Item",
        "Harmonic Magnetics Data Item",
    };
    return IsValidProblemType(problemType) ? kNames[problemType] : "";
}

int DataTitleSuffixId(int problemType)
{
    // The title strings must have consecutive ids in problem type order: type 2 takes
    // IDS_DATA_TITLE_FIRST + 2. A result of 0 means the type has no data documents.
    return HasDataDocuments(problemType) ? IDS_DATA_TITLE_FIRST + problemType : 0;
}

std::unique_ptr<CDataDoc> CreateDataDoc(int problemType)
{
    switch (problemType) {
    case ProblemElectrostatics: return std::make_unique<CDataDocES>();
    case ProblemMagnetostatics: return std::make_unique<CDataDocMS>();
    case ProblemHeatTransfer: return std::make_unique<CDataDocHT>();
    case ProblemStress: return std::make_unique<CDataDocSA>();
    case ProblemCurrentFlow: return std::make_unique<CDataDocCF>();
    case ProblemHarmonic: return std::make_unique<CDataDocHE>();
    // Callers must be ready for null, which is the answer for any type without a document class
    // here.
    default: return nullptr;
    }
}

// --- construction and framework overrides -------------------------------------------

CDataDoc::CDataDoc(int problemType) : m_tTimeStamp(CurrentTimeStamp()), m_nProblemType(problemType) {}

CDataDoc::~CDataDoc() = default;

const char* CDataDoc::GetClipboardFormatName() const
{
    return DataClipboardFormatName(m_nProblemType);
}

void CDataDoc::SetModifiedFlag(int modified)
{
    fw::Document::SetModifiedFlag(modified);
    // Clearing the flag leaves the stamp alone; only a change renews it.
    if (modified)
        m_tTimeStamp = CurrentTimeStamp();
}

bool CDataDoc::OnOpenDocument(const std::string& path)
{
    if (fw::FileExists(path))
        return fw::Document::OnOpenDocument(path);
    // Problems open their data files with the quiet flag set: a missing file
    // then becomes a new document without the question.
    const fw::Application* app = fw::GetApp();
    if (!(app && app->IsQuiet())) {
        const int answer = fw::GetUi().MessageBox(fw::FormatId(IDS_FILE_CREATE_QUESTION, {fw::PrintableText(path)}),
                                                  fw::MbOkCancel | fw::MbIconQuestion);
        if (answer != fw::AnswerOk)
            return false;
    }
    // The path is set after the new document exists, so that a later save goes to the file that
    // was asked for.
    if (!OnNewDocument())
        return false;
    SetPathName(path, true);
    return true;
}

void CDataDoc::OnChangedViewList()
{
    // A document that loses its last view while something still holds a lock on it gets a new
    // frame. The IsClosing test keeps a document that is being closed from opening a window again.
    if (!HasViews() && LockCount() != 0 && !IsClosing()) {
        if (fw::DocTemplate* tmpl = GetDocTemplate()) {
            fw::QuietScope quiet;
            if (fw::Frame* frame = tmpl->CreateNewFrame(this, nullptr))
                frame->InitialUpdateFrame(this, false);
        }
    }
    fw::Document::OnChangedViewList();
}

void CDataDoc::DeleteContents()
{
    m_lists.RemoveAll();
}

void CDataDoc::Load(fw::ArchiveReader& ar)
{
    // Reading goes into a local list that is swapped in only on success, so a file that fails to
    // read with an exception leaves the present labels and stamp as they were.
    CLabelLists read;
    const CDataFileHeader header = ReadDataFile(ar, read, m_nProblemType);
    m_lists.Swap(read);
    m_tTimeStamp = header.timeStamp;
}

void CDataDoc::Save(fw::ArchiveWriter& ar)
{
    // An unmodified document keeps its stamp when written. For example, with an edit stamped 1000
    // and a save at 1060, the file gets 1060; saving again without edits writes 1060 once more.
    m_tWrittenStamp = IsModified() ? CurrentTimeStamp() : m_tTimeStamp;
    WriteDataFile(ar, m_nProblemType, m_tWrittenStamp, m_lists, m_savePath.empty() ? GetPathName() : m_savePath);
}

bool CDataDoc::OnSaveDocument(const std::string& path)
{
    // Save receives only the archive, so the target path is handed to it through this member.
    // Outside a save it is empty and Save falls back to the document's own path.
    m_savePath = path;
    const bool saved = fw::Document::OnSaveDocument(path);
    m_savePath.clear();
    // The document now holds what its file holds, stamp included: results
    // solved between the edit and this save read the file as it was before.
    if (saved)
        m_tTimeStamp = m_tWrittenStamp;
    return saved;
}

void CDataDoc::CheckFile(fw::ArchiveReader& ar)
{
    // The file is parsed in full into a throwaway list, then the archive is put back where it was
    // so that the real load can start from the same place.
    const std::size_t start = ar.Position();
    CLabelLists scratch;
    ReadDataFile(ar, scratch, m_nProblemType);
    ar.Seek(start);
}

bool CDataDoc::ReloadFromFile()
{
    if (!fw::Document::ReloadFromFile())
        return false;
    // The null sender and zero hint name no particular view or change, as the whole content may
    // differ after a reload.
    if (IOpenProblems* problems = OpenProblems())
        problems->UpdateProblemsOfData(this, nullptr, 0, nullptr);
    return true;
}

// --- change notices -------------------------------------------------------------------

void CDataDoc::UpdateAllViewsAndProblems(fw::View* sender, long hint, const void* object)
{
    UpdateAllViews(sender, hint, object);
    if (IOpenProblems* problems = OpenProblems())
        problems->UpdateProblemsOfData(this, sender, hint, object);
}

// --- label operations -------------------------------------------------------------------

CLabelItem* CDataDoc::NewLabel(int kind)
{
    CheckKind(kind);
    CLabelList& list = m_lists[kind];
    CLabelItem* label = list.AddLabel(fw::LoadString(IDS_NEW_LABEL_NAME));
    // The label is added under the standard name first and then renamed if needed, so repeated
    // calls do not leave two labels with one name.
    list.MakeUniqueLabelName(label);
    SetModifiedFlag();
    return label;
}

void CDataDoc::RemoveLabel(std::string_view name, int kind)
{
    CheckKind(kind);
    m_lists[kind].DeleteLabel(name);
    SetModifiedFlag();
}

void CDataDoc::RenameLabel(std::string_view oldName, std::string_view newName, int kind)
{
    CheckKind(kind);
    m_lists[kind].RenameLabelInList(oldName, newName);
    SetModifiedFlag();
}

std::vector<std::uint8_t> CDataDoc::CopyLabel(std::string_view name, int kind) const
{
    // Unlike the changing operations, copying answers a bad kind or an unknown name with an empty
    // record instead of throwing.
    if (!IsValidLabelKind(kind))
        return {};
    const CLabelItem* label = m_lists[kind].FindLabel(name);
    return label ? MakeClipboardRecord(kind, *label) : std::vector<std::uint8_t>{};
}

CLabelItem* CDataDoc::PasteLabel(std::span<const std::uint8_t> record)
{
    CLabelItem* label = ReadClipboardRecord(record, m_lists, m_nProblemType);
    // Reached only when the record was read without an exception, so a rejected paste does not
    // mark the document as modified.
    SetModifiedFlag();
    return label;
}

int CDataDoc::EditLabel(std::string_view name, int kind)
{
    CheckKind(kind);
    // The model class and length unit of the first open problem that uses
    // this document; plane-parallel and metres when none does.
    int modelClass = ClassPlaneParallel, unit = UnitMetres;
    if (IOpenProblems* problems = OpenProblems()) {
        if (std::optional<CModelProblemSettings> settings = problems->SettingsOfDataUser(this, GetPathName())) {
            modelClass = settings->nClass;
            unit = settings->nUnit;
        }
    }

    CLabelList& list = m_lists[kind];
    CLabelItem* label = list.FindLabel(name);
    // A name the model uses but the file does not define: edit a new label,
    // kept only when the user confirms the sheet.
    const bool added = label == nullptr;
    if (added)
        label = list.AddLabel(name);
    int result = 0;
    try {
        switch (kind) {
        case LabelBlock: result = EditBlockLabel(*label, modelClass, unit); break;
        case LabelEdge: result = EditEdgeLabel(*label, modelClass, unit); break;
        default: result = EditVertexLabel(*label, modelClass, unit); break;
        }
    } catch (...) {
        // A label added just for this edit must not outlive a sheet that throws; one that was
        // there before stays.
        if (added)
            list.DeleteLabel(name);
        throw;
    }
    if (added) {
        // Only an added label is settled here: a nonzero result keeps it and marks the document,
        // zero removes it again. For an existing label the result is just passed back.
        if (result)
            SetModifiedFlag();
        else
            list.DeleteLabel(name);
    }
    return result;
}

int CDataDoc::EditBlockLabel(CLabelItem&, int, int)
{
    // Zero counts as not confirmed, so without an override EditLabel drops a label it had just
    // added.
    return 0;
}

int CDataDoc::EditEdgeLabel(CLabelItem&, int, int)
{
    return 0;
}

int CDataDoc::EditVertexLabel(CLabelItem&, int, int)
{
    return 0;
}

void CDataDoc::SetLabelSheet(int problemType, int kind, LabelSheet sheet)
{
    if (!IsValidProblemType(problemType) || !IsValidLabelKind(kind))
        return;
    // A later registration for the same type and kind replaces the earlier one.
    LabelSheets()[static_cast<std::size_t>(problemType)][static_cast<std::size_t>(kind)] = std::move(sheet);
}

int CDataDoc::RunLabelSheet(int kind, CLabelItem& label, int modelClass, int unit)
{
    if (!IsValidProblemType(m_nProblemType) || !IsValidLabelKind(kind))
        return 0;
    const LabelSheet& sheet = LabelSheets()[static_cast<std::size_t>(m_nProblemType)][static_cast<std::size_t>(kind)];
    // With no sheet registered the result is 0, the same as a sheet that was not confirmed.
    return sheet ? sheet(*this, label, modelClass, unit) : 0;
}

std::shared_ptr<const CDataSnapshot> CDataDoc::TakeSnapshot() const
{
    return std::make_shared<CDataSnapshot>(*this);
}
