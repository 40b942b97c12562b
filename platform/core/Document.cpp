#include "platform/core/Document.h"

#include <algorithm>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Application.h"
#include "platform/core/Archive.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/BinaryFile.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Errors.h"
#include "platform/core/Frame.h"
#include "platform/core/FullPath.h"
#include "platform/core/PrintableText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/core/View.h"
#include "resources/ids/CommandsPlatform.h"
#include "resources/ids/StringsPlatform.h"

namespace fw {

Document::Document()
{
    OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { DoSave({}); });
    OnCommand(ID_FILE_CLOSE, [this] {
        if (SaveModified())
            OnCloseDocument();  // `this` may be gone now
    });
}

Document::~Document()
{
    if (Application* app = GetApp())
        app->ForgetSaveAnswer(this);
    for (View* view : m_views)
        view->m_document = nullptr;
    m_views.clear();
    if (m_template)
        m_template->RemoveDocument(this);
}

void Document::SetPathName(const std::string& path, bool addToRecent)
{
    // However the file was named, the document knows it by its full path:
    // a later open under another spelling finds it (DocTemplate::FindDocument).
    m_pathName = FullPathName(path);
    SetTitle(FileNameOf(m_pathName));
    if (addToRecent && !m_pathName.empty())
        if (Application* app = GetApp())
            app->AddToRecentFileList(m_pathName);
}

void Document::SetTitle(const std::string& title)
{
    m_title = title;
    UpdateFrameTitles();
}

int Document::FrameNumber(const Frame* frame) const
{
    if (!frame || !frame->IsFrameVisible())
        return 0;
    // The shown frames of the same template, each once, in view order.
    std::vector<const Frame*> frames;
    for (const View* view : m_views) {
        const Frame* f = view->GetParentFrame();
        if (f && f->IsFrameVisible() && f->GetDocTemplate() == frame->GetDocTemplate() &&
            std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    }
    const auto it = std::find(frames.begin(), frames.end(), frame);
    if (frames.size() < 2 || it == frames.end())
        return 0;
    return static_cast<int>(it - frames.begin()) + 1;
}

std::vector<Frame*> Document::ViewFrames(bool shownOnly) const
{
    std::vector<Frame*> frames;
    for (const View* view : m_views)
        if (Frame* f = view->GetParentFrame(); f && (!shownOnly || f->IsFrameVisible()) &&
                                               std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    return frames;
}

void Document::UpdateFrameTitles()
{
    for (Frame* frame : ViewFrames(false))
        frame->OnUpdateFrameTitle();
}

void Document::AddView(View* view)
{
    if (!view || view->m_document == this)
        return;
    if (view->m_document)
        view->m_document->RemoveView(view);
    m_views.push_back(view);
    view->m_document = this;
}

void Document::RemoveView(View* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    view->m_document = nullptr;
    if (!m_closing && !m_views.empty())
        UpdateFrameTitles();
    OnChangedViewList();
}

bool Document::IsShown() const
{
    return std::any_of(m_views.begin(), m_views.end(), [](const View* v) { return v->IsShown(); });
}

void Document::UpdateAllViews(View* sender, long hint, const void* object)
{
    // A view may open or close others while it updates: walk a copy, and skip
    // views that left meanwhile.
    std::vector<View*> views = m_views;
    for (View* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, object);
}

void Document::OnChangedViewList()
{
    if (m_views.empty() && m_lockCount == 0 && m_autoDelete && !m_closing)
        OnCloseDocument();
}

void Document::Unlock()
{
    if (m_lockCount > 0)
        --m_lockCount;
    if (m_lockCount == 0 && m_autoDelete && !m_closing && !IsShown())
        OnCloseDocument();
}

bool Document::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    m_file = {};
    SetModifiedFlag(0);
    return true;
}

bool Document::OnOpenDocument(const std::string& path)
{
    return ReadDocumentFile(path, false);
}

bool Document::ReadDocumentFile(const std::string& path, bool keepOnFailure)
{
    bool emptied = !keepOnFailure;
    auto fail = [&](const Exception& e) {
        ReportError(e);
        if (emptied)
            DeleteContents();
        return false;
    };
    try {
        ArchiveReader ar = ArchiveReader::FromFile(path);
        if (keepOnFailure)
            CheckFile(ar);
        emptied = true;
        DeleteContents();
        Load(ar);
        m_file = FileVersion::Of(path, ar.Data());
    } catch (const Exception& e) {
        return fail(e);
    } catch (const std::bad_alloc&) {
        return fail(MemoryError());
    }
    SetModifiedFlag(0);
    return true;
}

bool Document::OnSaveDocument(const std::string& path)
{
    FileVersion written;
    bool ok = RunReportingErrors([&] {
        ArchiveWriter ar;
        Save(ar);
        WriteFileAtomically(path, ar.Data());
        written = FileVersion::Of(path, ar.Data());
    });
    if (ok) {
        // The program's own save is no change from outside.
        m_file = written;
        SetModifiedFlag(0);
    }
    return ok;
}

void Document::OnCloseDocument()
{
    if (m_closing)
        return;
    // Something still holds the document (the problems that use a data
    // file): closing it closes its windows, as closing each of them would,
    // and the document stays for its holders with whatever it holds.
    if (m_lockCount > 0) {
        for (Frame* frame : ViewFrames(true))
            frame->DestroyFrame();
        return;
    }
    m_closing = true;
    const bool autoDelete = m_autoDelete;
    m_autoDelete = false;  // the views leaving below must not close us a second time

    // Each frame that shows us goes, with its views.  A frame is destroyed
    // once; a view without a frame (or one that stays) is detached.
    for (Frame* frame : ViewFrames(false))
        frame->DestroyFrame();
    // The views that are left, each once: nothing a view's leaving does can
    // keep the close going.
    const std::vector<View*> left = m_views;
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        RemoveView(*it);

    DeleteContents();
    m_autoDelete = autoDelete;
    m_closing = false;
    if (autoDelete)
        delete this;
}

void Document::Load(ArchiveReader& ar)
{
    ar.Fail(ArchiveError::ReadOnly);
}

void Document::Save(ArchiveWriter& ar)
{
    (void)ar;
    throw ArchiveError(ArchiveError::WriteOnly, m_pathName);
}

void Document::CheckFile(ArchiveReader& ar)
{
    (void)ar;
}

bool Document::IsFileChanged() const
{
    // A version of another file (one written as a copy) says nothing of this one.
    return m_file.IsKnown() && IsSameFile(m_file.Path(), m_pathName) && m_file.HasChanged();
}

bool Document::AskAboutChangedFile()
{
    if (!IsFileChanged())
        return true;
    const int id = IsModified() ? IDS_FILE_CHANGED_RELOAD_LOSING : IDS_FILE_CHANGED_RELOAD;
    switch (ShowMessageId(id, {PrintableText(m_pathName)}, MbYesNoCancel | MbIconWarning)) {
    case AnswerCancel: return false;
    case AnswerYes: return ReloadFromFile();
    default: KeepOverChangedFile(); return true;
    }
}

bool Document::ReloadFromFile()
{
    if (!ReadDocumentFile(m_pathName, true))
        return false;
    UpdateAllViews(nullptr);
    return true;
}

void Document::KeepOverChangedFile()
{
    m_file = FileVersion::Current(m_pathName);
    SetModifiedFlag(1);
}

bool Document::SaveModified()
{
    if (!IsModified())
        return true;
    // Asked already while everything closes (another document asked on its
    // way): the No holds.
    Application* app = GetApp();
    if (app && app->SaveDeclined(this))
        return true;
    std::string name = !m_pathName.empty() ? m_pathName : !m_title.empty() ? m_title : LoadString(IDS_UNTITLED);
    switch (ShowMessageId(IDS_SAVE_CHANGES, {name}, MbYesNoCancel | MbIconWarning)) {
    case AnswerCancel: return false;
    case AnswerYes: return DoFileSave();
    default:  // No: close without saving
        if (app)
            app->NoteSaveDeclined(this);
        return true;
    }
}

namespace {

// Read-only: no write permission for us, or no write bit at all (a file the
// user marked read-only, which even the superuser should not overwrite
// unasked).
bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

}  // namespace

bool Document::RefusesName(const std::string& path) const
{
    // Its own file, however spelt, is the document's to write.
    if (IsSameFile(path, m_pathName))
        return false;
    const Application* app = GetApp();
    if (!app || !app->FindOpenDocument(path, this))
        return false;
    ShowMessageId(IDS_FILE_IS_OPEN, {PrintableText(FullPathName(path))}, MbOk | MbIconWarning);
    return true;
}

bool Document::DoFileSave()
{
    // A file that exists but may not be written goes through Save As.
    if (!m_pathName.empty() && IsReadOnlyFile(m_pathName))
        return DoSave({});
    return DoSave(m_pathName);
}

bool Document::DoSave(const std::string& path, bool replace)
{
    std::string name = path;
    if (name.empty()) {
        std::string filter, ext;
        if (m_template) {
            filter = m_template->GetDocString(DocTemplate::FilterName);
            ext = m_template->GetDocString(DocTemplate::FilterExt);
        }
        filter += (filter.empty() ? "" : ";;") + LoadString(IDS_ALL_FILES);
        name = !m_pathName.empty() ? m_pathName : m_title;
        if (!name.empty() && !ext.empty() && FileNameOf(name).find('.') == std::string::npos)
            name += ext;
        if (!GetUi().PromptFileName(name, false, LoadString(IDS_SAVE_AS_TITLE), filter, ext,
                                    [this](const std::string& chosen) { return RefusesName(chosen); }) ||
            name.empty())
            return false;
    }
    if (RefusesName(name))
        return false;
    // A copy under another name leaves the document's own file as it was seen.
    const FileVersion own = m_file;
    if (!OnSaveDocument(name))
        return false;
    if (replace)
        SetPathName(name, true);
    else if (!IsSameFile(name, m_pathName))
        m_file = own;
    return true;
}

bool Document::CanCloseFrame(Frame* frame)
{
    for (View* view : m_views)
        if (view->GetParentFrame() != frame)
            return true;  // another window still shows the document
    return SaveModified();
}

bool Document::OnCmdMsg(CommandMessage& msg)
{
    if (DispatchOwn(msg))
        return true;
    return m_template && m_template->OnCmdMsg(msg);
}

}  // namespace fw
