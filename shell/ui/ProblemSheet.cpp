// The Problem Properties sheet, the new-problem wizard and their pages.
#include "shell/ui/ProblemSheet.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/NumberFormat.h"
#include "foundation/ui/ControlGroup.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/FullPath.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/core/View.h"
#include "platform/qt/QtUi.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ResultsCheck.h"
#include "shell/TemplateSlots.h"

namespace {

// The type list's entries stand for these problem types.
constexpr int kTypeOrder[6] = {ProblemElectrostatics, ProblemMagnetostatics, ProblemCurrentFlow,
                               ProblemHarmonic,   ProblemHeatTransfer,   ProblemStress};

constexpr const char* kModelExtension = ".mod";
// The leading dot is part of the value: paths are built by plain appending, while the file
// dialog's default suffix skips it with + 1.
constexpr const char* kProblemExtension = ".pbm";

// Gives an empty string when getcwd fails, for instance when the path does not fit the 4096-byte
// buffer or the folder has been removed.
std::string CurrentFolder()
{
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()))
        return buffer.data();
    return {};
}

// The filter name of a template ("Vellumet Problems (*.pbm)"), or one made
// from the extension when the program has no such template.
std::string FilterOf(fw::DocTemplate* tmpl, const std::string& extension)
{
    // A missing template and one with an empty filter name end the same way: for ".pbm" the result
    // is "(*.pbm)".
    if (tmpl) {
        const std::string name = tmpl->GetDocString(fw::DocTemplate::FilterName);
        if (!name.empty())
            return name;
    }
    return "(*" + extension + ")";
}

// An open document of the file comes forward (the template finds it under
// any spelling); else the template opens the file visibly.
void OpenOrActivate(fw::DocTemplate* tmpl, const std::string& path)
{
    // An empty edit, or a type without a template, makes this a no-op.
    if (tmpl && !path.empty())
        tmpl->OpenDocumentFile(path, true);
}

// Picks one entry out of a string resource that holds several; the link page uses it for the two
// captions of its add button.
std::string Line(int id, int index) { return GetListItem(fw::LoadString(id), index); }

// Whether a problem open in the program is the file `path`: under any
// spelling of its path, or as the same file reached through a link (the
// lookup every open document is found by).
bool IsOpenProblem(const std::string& path)
{
    fw::DocTemplate* tmpl = ProblemTemplate();
    return tmpl && tmpl->FindDocument(path);
}

}  // namespace

// --- CBrowseFolderDlg ----------------------------------------------------------

CBrowseFolderDlg::CBrowseFolderDlg(std::string fileName, std::string folder, std::string filter)
    : m_strFileName(std::move(fileName)), m_strFolder(std::move(folder)), m_strFilter(std::move(filter))
{
}

// Runs Qt's file dialog when the program's user interface is the Qt one, and otherwise asks that
// interface for a name. Either way m_strPath is set only on acceptance, so after false it still
// has its earlier value.
bool CBrowseFolderDlg::DoModal()
{
    // Folder "/work" and name "coil" give "/work/coil.pbm". A name that has an extension keeps it,
    // and an empty name gets none, so the dialog does not propose a bare ".pbm".
    std::string start = m_strFolder.empty() ? m_strFileName : m_strFolder + "/" + m_strFileName;
    if (!SplitPath(start).name.empty() && SplitPath(start).extension.empty())
        start += kProblemExtension;
    const std::string title = fw::LoadString(IDS_CREATE_NEW_PROBLEM);
    if (!dynamic_cast<fw::QtUi*>(&fw::GetUi())) {
        std::string path = start;
        if (!fw::GetUi().PromptFileName(path, false, title, m_strFilter, kProblemExtension))
            return false;
        m_strPath = path;
        return true;
    }
    QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog is asked for because a native one may ignore the label texts set below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(QString::fromStdString(m_strFilter));
    dialog.setDefaultSuffix(QString::fromStdString(std::string(kProblemExtension + 1)));
    dialog.setDirectory(QString::fromStdString(m_strFolder));
    dialog.selectFile(QString::fromStdString(start));
    dialog.setLabelText(QFileDialog::LookIn,
                        QString::fromStdString(fw::LoadString(IDS_CREATE_IN)).remove(QLatin1Char('&')));
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(fw::LoadString(IDS_CREATE_BUTTON)));
    // Acceptance without a selected file counts as a cancel, which also keeps front() off an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_strPath = dialog.selectedFiles().front().toStdString();
    return true;
}

// --- Create Problem ------------------------------------------------------------

CProblemFilePage::CProblemFilePage(CProblemDoc& copy)
    : CValidatingPage(IDD_CREATE_PROBLEM), m_strFolder(CurrentFolder()), m_pCopy(&copy)
{
    // Typing a name withdraws the mark left by browsing, so OnWizardNext makes its own checks
    // again. UpdateData comes first because UpdateNext looks at m_strName, not at the edit.
    OnNotify(fw::Notify::EditChange, 1107, [this] {
        UpdateData(true);
        UpdateNext();
        m_bBrowsed = 0;
    });
    OnNotify(fw::Notify::EditChange, 1146, [this] { m_bBrowsed = 0; });
    OnNotify(fw::Notify::ButtonClicked, 1011, [this] { OnBrowse(); });
}

void CProblemFilePage::DoDataExchange(fw::DataExchange& dx)
{
    fw::DdxText(dx, 1146, m_strFolder, 256);
    fw::DdxText(dx, 1107, m_strName, 256);
}

// Next is offered only while there is a name. No Back is given, since this is the first page of
// the wizard; outside a wizard nothing happens.
void CProblemFilePage::UpdateNext()
{
    if (GetSheet() && GetSheet()->IsWizard())
        GetSheet()->SetWizardButtons(m_strName.empty() ? 0u : unsigned(fw::WizNext));
}

// The buttons are set each time the page comes up, because the later pages set Back, Next or
// Finish for themselves.
bool CProblemFilePage::OnSetActive()
{
    const bool ok = CValidatingPage::OnSetActive();
    UpdateNext();
    return ok;
}

// Starts the dialog from what is typed now, then splits the chosen path into the two edits. The
// extension is dropped here, since OnWizardNext appends it again.
void CProblemFilePage::OnBrowse()
{
    UpdateData(true);
    fw::DocTemplate* tmpl = ProblemTemplate();
    const std::string filterName = FilterOf(tmpl, kProblemExtension);
    CBrowseFolderDlg dlg(m_strName, m_strFolder, filterName);
    if (!dlg.DoModal())
        return;
    const CPathParts parts = SplitPath(dlg.GetPathName());
    std::string folder = parts.directory;
    // Trailing slashes go, but the size test keeps the root: "/work/" becomes "/work" and "/"
    // stays as it is.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    m_strFolder = folder;
    m_strName = parts.name;
    UpdateData(false);
    UpdateNext();
    // Set last, so that a change notice raised while the edits are being filled cannot clear it
    // again.
    m_bBrowsed = 1;
}

// Returns true when the caller may go on: the folder exists, its state cannot be found out, or it
// has just been made. False means that the user declined or the folder could not be made, and the
// user has been told of the failure.
bool CProblemFilePage::OfferFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error) || error)
        return true;  // there, or not known: the file's own test speaks
    if (fw::ShowMessageId(IDS_CREATE_FOLDER_QUESTION, {folder}, fw::MbYesNo | fw::MbIconQuestion) != fw::AnswerYes)
        return false;
    // create_directories also returns false without an error when there was nothing left to make,
    // for example because the folder appeared in the meantime; only false together with an error
    // is a failure.
    if (!std::filesystem::create_directories(folder, error) && error) {
        fw::ShowMessageId(IDS_CREATE_FOLDER_FAILED, {folder, error.message()}, fw::MbOk | fw::MbIconWarning);
        return false;
    }
    return true;
}

// Returns -1 to keep the page and 0 to go on. The copy gets its paths only at the end, after every
// question and check has passed, so a refusal leaves them as they were.
int CProblemFilePage::OnWizardNext()
{
    if (!CValidatingPage::OnKillActive())
        return -1;
    std::string folder = m_strFolder;
    if (folder.empty())
        folder = CurrentFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string named = folder + "/" + m_strName + kProblemExtension;
    // This one full path serves the open-problem test, the questions and the document itself, so
    // they all speak of the same file.
    const std::string path = fw::FullPathName(named);
    // A second document of one file would save over the first: the open
    // problem is named and the page kept, however the name was chosen.
    if (IsOpenProblem(path)) {
        fw::ShowMessageId(IDS_PROBLEM_IS_OPEN, {path}, fw::MbOk | fw::MbIconWarning);
        return -1;
    }
    // A browsed name skips these checks, as Qt's save dialog by default asks about replacing a
    // file itself. Editing either field afterwards brings them back.
    if (!m_bBrowsed) {
        // A folder that is not there yet is named, not the file: the user
        // may have it made here.
        if (!OfferFolder(SplitPath(path).directory))
            return -1;
        // The name is tried without creating anything that stays: an
        // existing file is asked about, a new one probed and removed.
        if (fw::FileExists(path)) {
            if (fw::ShowMessageId(IDS_REPLACE_QUESTION, {path}, fw::MbYesNo | fw::MbIconWarning) != fw::AnswerYes)
                return -1;
        } else {
            // An edit that is attached to no control, used only for its CheckName, which answers
            // nonzero and fills in the message when the name will not do.
            CFileNameEdit probe;
            probe.m_szPath = path;
            std::string error;
            if (probe.CheckName(error) != 0) {
                fw::ShowMessage(error, fw::MbOk | fw::MbIconWarning);
                return -1;
            }
        }
    }
    m_pCopy->SetPathName(path, false);
    // The model and data paths are derived from the problem's own path with other extensions. The
    // data extension goes by the type the copy has now; the General page derives the path again
    // when the type is changed there.
    m_pCopy->m_szModelPath = MergePath(kModelExtension, path, "pn");
    m_pCopy->m_szDataPath = MergePath(DataFileExtension(m_pCopy->m_nType), path, "pn");
    return 0;
}

// --- General -------------------------------------------------------------------

CProblemGeneralPage::CProblemGeneralPage(CProblemDoc& copy, bool wizard)
    : CValidatingPage(wizard ? IDD_NEW_PARAMETERS : IDD_GENERAL), m_editFrequency(&copy.m_fFrequency, 0),
      m_pCopy(&copy)
{
    // A type that is not in the list gives -1, which the exchange shows as no choice and which
    // leaves the copy's type alone.
    m_nTypePos = PositionOfType(copy.m_nType);
    // Held apart from the flags as a radio index; the sheet's TakeFlags puts it back when the
    // dialog has closed.
    m_nFormulation = (copy.m_nFlags & FlagPlaneStrain) ? 1 : 0;
    OnNotify(fw::Notify::EditChange, 1004, [this] { OnFrequencyChange(); });
    OnNotifyRange(fw::Notify::EditKillFocus, 1008, 1010, [this](int id) { OnFileKillFocus(id); });
    OnNotifyRange(fw::Notify::EditSetFocus, 1004, 1010, [this](int id) { OnFocusTo(id); });
    // Moving to another button turns Browse and Edit off, as no file edit is then in use. These
    // two are excepted because they act on the file edit that was left for them and would
    // otherwise be disabled on the way to being clicked; OK and Cancel are excepted too.
    OnNotifyRange(fw::Notify::ButtonSetFocus, 1, 0xFFFF, [this](int id) {
        OnButtonSetFocus(id);
        if (id != fw::IdOk && id != fw::IdCancel && id != 1011 && id != 1018) {
            EnableDlgItem(1011, false);
            EnableDlgItem(1018, false);
        }
    });
    OnNotify(fw::Notify::ButtonClicked, 1011, [this] {
        if (m_nCurrentEdit >= 0)
            m_edits[static_cast<std::size_t>(m_nCurrentEdit)].OnBrowse();
    });
    OnNotify(fw::Notify::ButtonClicked, 1018, [this] { fw::RunReportingErrors([this] { OnEditFile(); }); });
}

int CProblemGeneralPage::TypeAtPosition(int pos) { return pos >= 0 && pos < 6 ? kTypeOrder[pos] : -1; }

// The inverse of TypeAtPosition: ProblemStress is at position 5, and a type missing from the table
// gives -1.
int CProblemGeneralPage::PositionOfType(int type)
{
    for (int i = 0; i < 6; ++i)
        if (kTypeOrder[i] == type)
            return i;
    return -1;
}

// The edits are attached before the base class sets up the page, so that an exchange started there
// finds them; ApplyType stops early while the data edit is not attached.
bool CProblemGeneralPage::OnInitDialog()
{
    for (std::size_t i = 0; i < 3; ++i)
        m_edits[i].SubclassDlgItem(1008 + static_cast<int>(i), *this);
    m_editFrequency.SubclassDlgItem(1004, *this);
    // The model edit's kind is the same for each problem type, so it is set once; ApplyType sets
    // the kinds of the other two.
    m_edits[0].SetFileType(kModelExtension, FilterOf(ModelTemplate(), kModelExtension));
    EnableDlgItem(1011, false);
    EnableDlgItem(1018, false);
    return CValidatingPage::OnInitDialog();
}

bool CProblemGeneralPage::OnSetActive()
{
    if (GetSheet() && GetSheet()->IsWizard())
        GetSheet()->SetWizardButtons(fw::WizBack | fw::WizNext);
    // The edits are refilled from the copy on every activation, together with their base path,
    // because the wizard's file page may have given the problem a new name in between.
    const std::string* paths[3] = {&m_pCopy->m_szModelPath, &m_pCopy->m_szDataPath, &m_pCopy->m_szLibraryPath};
    for (std::size_t i = 0; i < 3; ++i) {
        m_edits[i].SetBase(m_pCopy->GetPathName());
        m_edits[i].SetPath(*paths[i]);
    }
    // Remembers the data path made by the wizard, so that ApplyType can tell it from one the user
    // has entered.
    if (GetSheet() && GetSheet()->IsWizard() && m_strMadeDataPath.empty())
        m_strMadeDataPath = m_pCopy->m_szDataPath;
    const bool ok = CValidatingPage::OnSetActive();
    // The chosen type's file kinds and groups.
    ApplyType(m_nTypePos >= 0 ? TypeAtPosition(m_nTypePos) : m_pCopy->m_nType);
    return ok;
}

void CProblemGeneralPage::DoDataExchange(fw::DataExchange& dx)
{
    fw::DdxComboIndex(dx, 1000, m_nTypePos);
    fw::DdxRadio(dx, 1001, m_pCopy->m_nClass);
    fw::DdxRadio(dx, 1005, m_pCopy->m_nPrecision);
    fw::DdxRadio(dx, 1012, m_nFormulation);
    // A type-3 problem shows no type chosen and keeps its own.
    const int type = m_nTypePos >= 0 ? TypeAtPosition(m_nTypePos) : m_pCopy->m_nType;
    // ApplyType rewrites the file edits, so a saving exchange calls it only when the type or the
    // class has changed. A loading exchange always does.
    if (dx.IsSaving() && type == m_nShownType && m_pCopy->m_nClass == m_nShownClass)
        return;
    ApplyType(type);
}

// Fits the page to a type: the kinds of the data and library edits, the wizard's own data path,
// and which control groups are visible.
void CProblemGeneralPage::ApplyType(int type)
{
    // Has to be worked out before m_nShownType is overwritten. The value -2 means that no type has
    // been shown yet, so the first call never counts as a change.
    const bool typeChanged = m_nShownType != -2 && type != m_nShownType;
    m_nShownType = type;
    m_nShownClass = m_pCopy->m_nClass;
    // Data and library files take the chosen type's kind (browse filter and
    // default extension).  A path the user holds keeps its name; only the
    // data path made for a new problem follows the type.
    if (!m_edits[1].IsAttached())
        return;
    fw::DocTemplate* data = DataTemplateOf(type);
    const std::string extension = DataFileExtension(type);
    for (std::size_t i = 1; i < 3; ++i) {
        // Read before the edit's kind is changed, and put back afterwards.
        const std::string held = m_edits[i].GetPath();
        if (data)
            m_edits[i].SetDocTemplate(*data);
        else if (!extension.empty())
            m_edits[i].SetFileType(extension, FilterOf(nullptr, extension));
        // Only the data edit follows, and only while it holds exactly the made path; a single
        // changed character ends it. Outside the wizard no made path is recorded, so there nothing
        // follows.
        const bool follows = i == 1 && typeChanged && !held.empty() && held == m_strMadeDataPath && !extension.empty();
        if (follows) {
            // The new path is recorded as the made one, so a further change of type is followed as
            // well.
            m_strMadeDataPath = MergePath(extension, held, "pn");
            m_edits[i].SetPath(m_strMadeDataPath);
        } else {
            m_edits[i].SetPath(held);
        }
    }
    // One group needs both the stress type and the plane-parallel class, which is why a change of
    // the class alone must also reach this method.
    const bool stressPlane = type == ProblemStress && m_pCopy->m_nClass == ClassPlaneParallel;
    CControlGroup(*this, 1002, 0, 1013).EnableAndShow(stressPlane);
    CControlGroup(*this, 1013, 0, 1016).EnableAndShow(type == ProblemHarmonic);
}

// Records a bad frequency without showing a message; OnFocusTo reports it when the user moves on.
// Zero is accepted. A good value clears the error only if it was this field's own, so one pending
// for a file name survives.
void CProblemGeneralPage::OnFrequencyChange()
{
    std::string message;
    if (m_editFrequency.GetError(&message)) {
        m_bInvalid = 1;
        m_nInvalidId = 1004;
        m_strInvalid = message;
    } else if (m_editFrequency.GetValue() < 0.0f) {
        m_bInvalid = 1;
        m_nInvalidId = 1004;
        m_strInvalid = fw::LoadString(IDS_FREQUENCY_NEGATIVE);
    } else if (m_nInvalidId == 1004) {
        m_bInvalid = 0;
    }
}

void CProblemGeneralPage::OnFileKillFocus(int id)
{
    OnEditKillFocus(id);
    // An error pending for another field is left in place and is not replaced by one about this
    // file name.
    if (m_bInvalid && m_nInvalidId != id)
        return;
    UpdateData(true);
    if (m_nCurrentEdit < 0)
        return;
    std::string error;
    CFileNameEdit& edit = m_edits[static_cast<std::size_t>(m_nCurrentEdit)];
    if (edit.CheckName(error) != 0) {
        m_bInvalid = 1;
        // The three file edits have consecutive ids, so index 0 is 1008 and index 2 is 1010.
        m_nInvalidId = 1008 + m_nCurrentEdit;
        m_strInvalid = error;
    } else if (m_nInvalidId == 1008 + m_nCurrentEdit) {
        m_bInvalid = 0;
    }
}

// Lets the focus go to another field only when no error is pending elsewhere. The field in error
// itself is let through, so that it can be corrected.
void CProblemGeneralPage::OnFocusTo(int id)
{
    // A pending frequency counts only where the frequency is shown.
    const bool pending = m_bInvalid && (m_nInvalidId != 1004 || m_nShownType == ProblemHarmonic);
    if (pending && id != m_nInvalidId) {
        // Returning here leaves m_nCurrentEdit and the two buttons as they were, since the move is
        // not accepted.
        ReportInvalid();
        return;
    }
    const bool fileEdit = id >= 1008 && id <= 1010;
    if (fileEdit)
        m_nCurrentEdit = id - 1008;
    EnableDlgItem(1011, fileEdit);
    EnableDlgItem(1018, fileEdit);
}

void CProblemGeneralPage::OnEditFile()
{
    if (m_nCurrentEdit < 0)
        return;
    const std::string path = m_edits[static_cast<std::size_t>(m_nCurrentEdit)].GetPath();
    // The type is taken from the list, because the copy gets the chosen type only in OnKillActive.
    // Data and library files share the template of that type.
    const int type = m_nTypePos >= 0 ? TypeAtPosition(m_nTypePos) : m_pCopy->m_nType;
    OpenOrActivate(m_nCurrentEdit == 0 ? ModelTemplate() : DataTemplateOf(type), path);
}

// The file paths and the type reach the copy here, once the base class has let the page go. Class
// and precision are exchanged with the copy directly, so they are there already.
bool CProblemGeneralPage::OnKillActive()
{
    if (!CValidatingPage::OnKillActive())
        return false;
    m_pCopy->m_szModelPath = m_edits[0].GetPath();
    m_pCopy->m_szDataPath = m_edits[1].GetPath();
    m_pCopy->m_szLibraryPath = m_edits[2].GetPath();
    if (m_nTypePos >= 0)
        m_pCopy->m_nType = TypeAtPosition(m_nTypePos);
    return true;
}

// --- Coordinates ---------------------------------------------------------------

CProblemCoordinatesPage::CProblemCoordinatesPage(CProblemDoc& copy, bool wizard)
    : CValidatingPage(wizard ? IDD_NEW_COORDINATES : IDD_COORDINATES), m_pCopy(&copy)
{
    m_nPolar = (copy.m_nFlags & FlagPolar) ? 1 : 0;
}

void CProblemCoordinatesPage::DoDataExchange(fw::DataExchange& dx)
{
    if (!dx.IsSaving() && GetSheet() && GetSheet()->IsWizard())
        GetSheet()->SetWizardButtons(fw::WizBack | fw::WizFinish);
    fw::DdxRadio(dx, 1018, m_nPolar);
    fw::DdxRadio(dx, 1090, m_pCopy->m_nUnit);
}

bool CProblemCoordinatesPage::OnSetActive()
{
    // This is the wizard's last page, as a new problem gets no links page; hence Finish in place
    // of Next.
    if (GetSheet() && GetSheet()->IsWizard())
        GetSheet()->SetWizardButtons(fw::WizBack | fw::WizFinish);
    return CValidatingPage::OnSetActive();
}

// --- Links ---------------------------------------------------------------------

CProblemLinksPage::CProblemLinksPage(CProblemDoc& copy) : CValidatingPage(IDD_LINKS), m_pCopy(&copy)
{
    OnNotify(fw::Notify::EditChange, 1081, [this] { UpdateButtons(); });
    OnNotify(fw::Notify::EditKillFocus, 1081, [this] { OnProblemKillFocus(); });
    OnNotify(fw::Notify::ButtonClicked, 1011, [this] { m_editProblem.OnBrowse(); });
    OnNotify(fw::Notify::ButtonClicked, 31910, [this] { OnAdd(); });
    OnNotify(fw::Notify::ButtonClicked, 4, [this] { OnDelete(); });
    OnNotify(fw::Notify::ButtonClicked, 1078, [this] { OnDeleteAll(); });
}

bool CProblemLinksPage::OnInitDialog()
{
    m_editProblem.SubclassDlgItem(1081, *this);
    m_editProblem.SetBase(m_pCopy->GetPathName());
    m_editProblem.SetFileType(kProblemExtension, FilterOf(ProblemTemplate(), kProblemExtension));
    return CValidatingPage::OnInitDialog();
}

// The index must be that of a link in use. The line begins with the link's type text, and
// DoDataExchange relies on that to find the line belonging to a type.
std::string CProblemLinksPage::LinkLine(int index) const
{
    const CProblemLink& link = m_pCopy->m_Links[static_cast<std::size_t>(index)];
    const int text = LinkTableText(m_pCopy->m_nType, link.m_nLinkedType);
    return fw::LoadString(text) + ":\t" + MakeRelativePath(link.m_szPath, m_pCopy->GetPathName());
}

bool CProblemLinksPage::OnSetActive()
{
    // 1.
    bool usable = false;
    // Links are possible when the table has a text for at least one linked type. This is asked at
    // each activation because the General page may have changed the problem's type.
    for (int linked = 0; linked < kProblemTypeCount; ++linked)
        usable = usable || LinkTableText(m_pCopy->m_nType, linked) != 0;
    bool after = false;
    // Everything from control 1085 on, in the order of Controls(), is switched together.
    // UpdateButtons later reads the state of 1085 to learn whether links are usable.
    for (const ControlInfo& info : Controls()) {
        after = after || info.id == 1085;
        if (after && info.widget)
            info.widget->setEnabled(usable);
    }
    EnableDlgItem(31910, false);
    m_editProblem.SetPath({});
    ResetContent(1083);
    ResetContent(1084);
    if (usable) {
        // 2.
        std::vector<int> added;
        for (int linked = 0; linked < kProblemTypeCount; ++linked) {
            const int text = LinkTableText(m_pCopy->m_nType, linked);
            // Several linked types may share one text, which is then listed once.
            if (text == 0 || std::find(added.begin(), added.end(), text) != added.end())
                continue;
            added.push_back(text);
            const int at = AddString(1083, fw::LoadString(text));
            // The string id travels with the entry, and OnAdd stores it as the link's code.
            SetItemData(1083, at, text);
        }
        for (int i = 0; i < m_pCopy->m_nLinks && i < kMaxLinks; ++i)
            AddString(1084, LinkLine(i));
    } else {
        // 3.
        m_pCopy->m_nLinks = 0;
        m_nSource = -1;
        m_nType = -1;
    }
    // With 2 links a remembered selection of 2 or more points at nothing, so it is dropped before
    // the lists are given their selections.
    if (m_nSource >= m_pCopy->m_nLinks)
        m_nSource = -1;
    // 4.
    UpdateData(false);
    return CValidatingPage::OnSetActive();
}

// Keeps the link list, the type list and the path edit in step. The selections from before the
// exchange are kept to tell which of the two lists the user has changed.
void CProblemLinksPage::DoDataExchange(fw::DataExchange& dx)
{
    const int oldSource = m_nSource;
    const int oldType = m_nType;
    fw::DdxListIndex(dx, 1084, m_nSource);
    fw::DdxComboIndex(dx, 1083, m_nType);
    if (dx.IsSaving() && m_nSource == oldSource && m_nType != oldType && m_nType >= 0) {
        // Another type for the same source: the line of that type, if any.
        const std::string text = GetItemText(1083, m_nType);
        m_nSource = -1;
        // Looks for a line that starts with the type's text. If there is none the selection stays
        // -1, and the add button then appends a link and does not replace one.
        for (int i = 0; i < GetCount(1084); ++i)
            if (GetItemText(1084, i).rfind(text, 0) == 0) {
                m_nSource = i;
                break;
            }
        SetCurSel(1084, m_nSource);
    } else if ((!dx.IsSaving() || m_nSource != oldSource) && m_nSource >= 0 && m_nSource < m_pCopy->m_nLinks) {
        // When the page is loaded or another link is selected, the type and the path are taken
        // from that link.
        const CProblemLink& link = m_pCopy->m_Links[static_cast<std::size_t>(m_nSource)];
        const std::string text = fw::LoadString(LinkTableText(m_pCopy->m_nType, link.m_nLinkedType));
        m_nType = -1;
        for (int i = 0; i < GetCount(1083); ++i)
            if (GetItemText(1083, i) == text)
                m_nType = i;
        SetCurSel(1083, m_nType);
        m_editProblem.SetPath(link.m_szPath);
    }
    UpdateButtons();
}

void CProblemLinksPage::UpdateButtons()
{
    const bool usable = GetDlgItem(1085) && GetDlgItem(1085)->isEnabled();
    EnableDlgItem(4, usable && m_nSource >= 0);
    EnableDlgItem(1078, usable && m_pCopy->m_nLinks > 0);
    SetDlgItemText(31910, Line(IDS_ADD_UPDATE, m_nSource >= 0 ? 1 : 0));
    // Replacing the selected link needs no free slot; appending one does.
    const bool room = m_nSource >= 0 || m_pCopy->m_nLinks < kMaxLinks;
    // A path that has failed its check keeps the button off, even though the edit is not empty.
    EnableDlgItem(31910, usable && room && !m_editProblem.GetPath().empty() && !(m_bInvalid && m_nInvalidId == 1081));
}

void CProblemLinksPage::OnProblemKillFocus()
{
    OnEditKillFocus(1081);
    std::string error;
    if (m_editProblem.CheckName(error) != 0) {
        m_bInvalid = 1;
        m_nInvalidId = 1081;
        m_strInvalid = error;
        EnableDlgItem(31910, false);
    } else if (m_nInvalidId == 1081) {
        m_bInvalid = 0;
    }
}

// Replaces the selected link, or appends one when none is selected. The link is checked before it
// is stored, so a refused one leaves the copy's links as they were.
void CProblemLinksPage::OnAdd()
{
    UpdateData(true);
    if (m_nType < 0 || m_editProblem.GetPath().empty())
        return;
    // 1.
    CProblemLink link;
    link.m_nCode = static_cast<std::int32_t>(GetItemData(1083, m_nType));
    link.m_szPath = m_editProblem.GetPath();
    link.m_nLinkedType = -1;
    link.m_fValue = -1.0f;
    // 2.
    std::string text;
    if (!CheckLink(*m_pCopy, link, &text, 0)) {
        // 4.
        m_bInvalid = 1;
        m_nInvalidId = 1081;
        m_strInvalid = text;
        // With an empty text there is nothing to report, so the page is marked as having warned
        // already; the error itself stays pending.
        m_bWarned = text.empty() ? 1 : 0;
        ReportInvalid();
        return;
    }
    if (m_nInvalidId == 1081)
        m_bInvalid = 0;
    // 3.
    if (m_nSource < 0) {
        if (m_pCopy->m_nLinks >= kMaxLinks)
            return;
        // With 2 links the new one gets index 2, becomes the selected one, and the count goes to
        // 3.
        m_nSource = m_pCopy->m_nLinks++;
    }
    m_pCopy->m_Links[static_cast<std::size_t>(m_nSource)] = link;
    const std::string line = LinkLine(m_nSource);
    // An index the list already has means a replaced link, and the lines are built anew. Otherwise
    // the list is one line short: with 2 lines and index 2 the new line goes in at the end.
    if (m_nSource < GetCount(1084)) {
        ResetContent(1084);
        for (int i = 0; i < m_pCopy->m_nLinks; ++i)
            AddString(1084, LinkLine(i));
    } else {
        InsertString(1084, m_nSource, line);
    }
    UpdateData(false);
}

void CProblemLinksPage::OnDelete()
{
    UpdateData(true);
    if (m_nSource < 0 || m_nSource >= m_pCopy->m_nLinks)
        return;
    // The links after the deleted one move down by one, so those in use stay at the front without
    // gaps. Of 3 links, deleting index 0 moves 1 to 0 and 2 to 1, and the slot left over at 2 is
    // cleared.
    for (int i = m_nSource; i + 1 < m_pCopy->m_nLinks; ++i)
        m_pCopy->m_Links[static_cast<std::size_t>(i)] = m_pCopy->m_Links[static_cast<std::size_t>(i + 1)];
    --m_pCopy->m_nLinks;
    m_pCopy->m_Links[static_cast<std::size_t>(m_pCopy->m_nLinks)] = CProblemLink{};
    ResetContent(1084);
    for (int i = 0; i < m_pCopy->m_nLinks; ++i)
        AddString(1084, LinkLine(i));
    // The selection keeps its index and so passes to the next link; after the last one was deleted
    // it steps back, and it becomes -1 when none is left.
    if (m_nSource >= m_pCopy->m_nLinks)
        m_nSource = m_pCopy->m_nLinks - 1;
    UpdateData(false);
}

void CProblemLinksPage::OnDeleteAll()
{
    for (int i = 0; i < kMaxLinks; ++i)
        m_pCopy->m_Links[static_cast<std::size_t>(i)] = CProblemLink{};
    m_pCopy->m_nLinks = 0;
    // The list is emptied before the saving exchange below, so that no old selection can be read
    // back from it.
    ResetContent(1084);
    m_nSource = -1;
    UpdateData(true);
    UpdateButtons();
}

// --- the sheet -----------------------------------------------------------------

CProblemSheet::CProblemSheet(CProblemDoc& copy, bool isNew, QWidget* parent)
    : fw::PropertySheet({}, parent), m_pCopy(&copy), m_generalPage(copy, isNew), m_coordinatesPage(copy, isNew),
      m_bNew(isNew ? 1 : 0)
{
    // 1.
    std::string caption = fw::LoadString(IDS_PROBLEM_PROPERTIES);
    if (!copy.GetPathName().empty())
        caption += " - " + copy.GetTitle();
    SetTitle(caption);
    // 3.
    if (isNew && copy.GetPathName().empty()) {
        // Only a new problem without a path needs this page. It goes first because it sets the
        // path from which the model and data paths on the next page are made.
        m_pFilePage = std::make_unique<CProblemFilePage>(copy);
        AddPage(m_pFilePage.get());
    }
    AddPage(&m_generalPage);
    AddPage(&m_coordinatesPage);
    if (!isNew) {
        m_pLinksPage = std::make_unique<CProblemLinksPage>(copy);
        AddPage(m_pLinksPage.get());
    }
    // 4.
    ShowApplyButton(false);
    if (isNew)
        SetWizardMode();
}

CProblemSheet::~CProblemSheet() = default;

// Turns the two radio indexes back into flag bits and leaves the other bits of m_nFlags untouched.
void CProblemSheet::TakeFlags()
{
    int& flags = m_pCopy->m_nFlags;
    flags = m_coordinatesPage.m_nPolar ? (flags | FlagPolar) : (flags & ~FlagPolar);
    flags = m_generalPage.m_nFormulation ? (flags | FlagPlaneStrain) : (flags & ~FlagPlaneStrain);
}

// The pages work on the caller's copy directly, and the flags are taken even after a cancel, so
// the copy may have changed either way; only a true result means that the user accepted it.
bool CProblemSheet::Run()
{
    const int answer = DoModal();
    TakeFlags();
    return answer == fw::IdOk || answer == fw::IdWizFinish;
}

// Hands the document class its two dialogs as callbacks. Each call builds a sheet that lasts only
// for that call and works on the copy it was given.
void InstallProblemSheets()
{
    CProblemDoc::SetNewProblemWizard([](CProblemDoc& copy) {
        CProblemSheet sheet(copy, true);
        return sheet.Run();
    });
    CProblemDoc::SetProblemPropertiesSheet([](CProblemDoc& copy) {
        CProblemSheet sheet(copy, false);
        return sheet.Run();
    });
}
