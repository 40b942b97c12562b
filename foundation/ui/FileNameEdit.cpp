// The file-name edit.
#include "foundation/ui/FileNameEdit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/FilePaths.h"
#include "foundation/FloatParse.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "resources/ids/StringsFoundation.h"

namespace {

// Keeps a held path and an edit's text in step. SetPath, Browse and accepted drops store the path
// and then write the text through ShowPath; typing runs the other way, from OnReflect to OnChange,
// which stores the path and leaves the text as typed. The m_programWriting counter keeps the first
// direction from setting off the second. CheckName finally tries the stored path on the file
// system.
std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    return files;
}

}  // namespace

CFileNameEdit::CFileNameEdit() = default;
CFileNameEdit::~CFileNameEdit() = default;

void CFileNameEdit::PreSubclassWindow()
{
    GetWidget()->setAcceptDrops(true);
    ShowPath();
}

void CFileNameEdit::SetPath(const std::string& path)
{
    m_szPath = path;
    ShowPath();
}

// Does not refresh the text; the new base shows at the next ShowPath.
void CFileNameEdit::SetBase(const std::string& baseFile) { m_strBase = baseFile; }

void CFileNameEdit::ShowPath()
{
    if (!IsAttached())
        return;
    // The program's own text is not read back as a typed name.
    ++m_programWriting;
    fw::ControlHost::DefSetWindowText(GetWidget(), MakeRelativePath(m_szPath, m_strBase));
    --m_programWriting;
}

void CFileNameEdit::SetFileType(const std::string& defaultExtension, const std::string& filterName)
{
    m_strDefExt = defaultExtension;
    m_strFilter = filterName;
    // With ".dat", the name "Data files" becomes "Data files (*.dat)"; a filter that already has a
    // "(*" pattern is left alone.
    if (!m_strDefExt.empty() && m_strFilter.find("(*") == std::string::npos)
        m_strFilter += " (*" + m_strDefExt + ")";
    if (!m_szPath.empty() && !m_strDefExt.empty()) {
        // Folder and name stay; the extension becomes the new one.
        m_szPath = MergePath(MergePath(m_strDefExt, m_szPath, "pn"), m_strDefExt, "e");
    }
    ShowPath();
}

void CFileNameEdit::SetDocTemplate(const fw::DocTemplate& tmpl)
{
    SetFileType(tmpl.GetDocString(fw::DocTemplate::FilterExt), tmpl.GetDocString(fw::DocTemplate::FilterName));
}

void CFileNameEdit::OnBrowse()
{
    // The dialog works on a copy, so a cancelled choice leaves the held path unchanged.
    std::string path = m_szPath;
    if (fw::GetUi().PromptFileName(path, true, fw::LoadString(IDS_BROWSE_FILES), m_strFilter, m_strDefExt))
        SetPath(path);
    // As the dialog moves to a control: the focus with the whole text selected.
    if (GetHost())
        GetHost()->GotoDlgCtrl(GetWidget());
}

void CFileNameEdit::OnDropFiles(const std::vector<std::string>& files)
{
    if (files.empty())
        return;
    const std::string& first = files.front();
    const QString extension = QString::fromStdString(SplitPath(first).extension);
    // While no type is set the default extension is empty, and only a file without an extension
    // matches.
    if (extension.compare(QString::fromStdString(m_strDefExt), Qt::CaseInsensitive) == 0)
        SetPath(first);
}

bool CFileNameEdit::OnReflect(fw::Notify code)
{
    if (code == fw::Notify::EditChange && m_programWriting == 0)
        OnChange();
    return false;
}

void CFileNameEdit::OnChange()
{
    const std::string text = fw::ControlHost::DefWindowText(GetWidget());
    const std::string trimmed(TrimBlanks(text));
    if (trimmed.empty()) {
        m_szPath.clear();
        return;
    }
    // With the default ".dat", "model" becomes "model.dat", while "model.txt" keeps its own
    // extension.
    const std::string named = SplitPath(trimmed).extension.empty() ? MergePath(trimmed, m_strDefExt, "e") : trimmed;
    const std::optional<std::string> absolute = MakeAbsolutePath(named, m_strBase);
    // A name that cannot be made absolute is kept as completed.
    m_szPath = absolute ? *absolute : named;
}

bool CFileNameEdit::OnEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag-enter and drag-move events both derive from QDropEvent, so one cast serves
        // both cases.
        auto* drag = static_cast<QDropEvent*>(event);
        if (LocalFiles(drag->mimeData()).empty())
            return false;  // text: the edit's own drop
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> files = LocalFiles(drop->mimeData());
        if (files.empty())
            return false;
        // The drop counts as handled even when the extension does not match, so the edit's own
        // drop handling does not see it.
        OnDropFiles(files);
        drop->acceptProposedAction();
        return true;
    }
    default: return false;
    }
}

int CFileNameEdit::CheckName(std::string& error)
{
    if (m_szPath.empty())
        return 0;
    const char* path = m_szPath.c_str();
    // Created here exclusively: a file that this call made, and only such a
    // file, is removed again; a file that exists (or appears meanwhile) is
    // never touched.
    const int created = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (created >= 0) {
        ::close(created);
        ::unlink(path);
        // A typed name appears in its completed form only now; on failure the text stays as the
        // user left it.
        ShowPath();
        return 0;
    }
    // Saved at once, because later system calls may overwrite errno.
    int err = errno;
    if (err == EEXIST) {
        // Opening without access: only that the file is there and reachable.
        const int existing = ::open(path, O_PATH | O_CLOEXEC);
        if (existing >= 0) {
            struct stat st {};
            // If fstat fails, the name is treated as not being a folder and is accepted.
            const bool isDirectory = ::fstat(existing, &st) == 0 && S_ISDIR(st.st_mode);
            ::close(existing);
            if (!isDirectory) {
                ShowPath();
                return 0;
            }
            // Creating over a folder reports EEXIST, which would mislead here; the message says
            // that the name is a folder instead.
            err = EISDIR;
        } else {
            // The name is taken but cannot be opened, as with a dangling symbolic link; the second
            // error tells why.
            err = errno;
        }
    }
    error = fw::FileError::FromErrno(err, m_szPath).Message();
    return 1;
}
