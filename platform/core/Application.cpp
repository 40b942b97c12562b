/*
 * Holds the list of document templates and passes file work to them: a path is matched against
 * each template and the best one opens it, while searches, saving and closing walk the same list
 * in registration order. Menu commands are bound to member functions in the constructor and
 * reached through OnCmdMsg, which tries the main frame first. The current application sits in a
 * file-local pointer that GetApp reads, so code anywhere can find it between construction and
 * destruction. A round of save questions shares one list of refusals through m_declined, which is
 * null outside such a round.
 */
#include "platform/core/Application.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/DocTemplate.h"
#include "platform/core/Document.h"
#include "platform/core/Frame.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "resources/ids/CommandsPlatform.h"
#include "resources/ids/StringsPlatform.h"

namespace fw {

namespace {

// Not owned here: the constructor of Application sets it and the destructor clears it.
Application* g_app = nullptr;

}  // namespace

Application* GetApp()
{
    return g_app;
}

// The table gets its full length at once, so SetTemplateAt and GetTemplateAt can index it after a
// range check alone. The memory profile keeps m_profile non-null from the start, which GetProfile
// relies on when it dereferences the pointer.
Application::Application()
    : m_table(kMaxTemplateSlots, nullptr), m_profile(std::make_unique<MemoryProfile>()),
      m_interfaceThread(std::this_thread::get_id())
{
    g_app = this;
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    OnCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](int id) { OnOpenRecentFile(id - ID_FILE_MRU_FIRST); });
    // The command id minus the first id is the position in the recent list. With three recent
    // files the ids at positions 0 to 2 are enabled and get their text; position 3 is disabled and
    // its text is left alone.
    OnUpdateRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, [this](CommandUi& ui) {
        int index = ui.Id() - ID_FILE_MRU_FIRST;
        ui.Enable(index < m_recent.Size());
        if (index < m_recent.Size())
            ui.SetText(m_recent.MenuText(index));
    });
}

Application::~Application()
{
    // Documents go first, while their templates still exist and GetApp still answers this object.
    CloseAllDocuments();
    m_templates.clear();
    // Another Application built later may have taken over the pointer, and then it must stay.
    if (g_app == this)
        g_app = nullptr;
}

DocTemplate* Application::AddDocTemplate(std::unique_ptr<DocTemplate> tmpl)
{
    if (!tmpl)
        return nullptr;
    m_templates.push_back(std::move(tmpl));
    return m_templates.back().get();
}

// The table only points at templates and does not own them; m_templates does. Writing null empties
// a slot, and a second write to a slot replaces the first.
void Application::SetTemplateAt(int index, DocTemplate* tmpl)
{
    if (index < 0 || index >= kMaxTemplateSlots)
        throw std::out_of_range("template slot " + std::to_string(index));
    m_table[static_cast<std::size_t>(index)] = tmpl;
}

DocTemplate* Application::GetTemplateAt(int index) const
{
    if (index < 0 || index >= kMaxTemplateSlots)
        return nullptr;
    return m_table[static_cast<std::size_t>(index)];
}

std::vector<Document*> Application::GetOpenDocuments() const
{
    std::vector<Document*> docs;
    for (const auto& t : m_templates) {
        std::vector<Document*> part = t->GetDocuments();
        docs.insert(docs.end(), part.begin(), part.end());
    }
    return docs;
}

Document* Application::FindOpenDocument(const std::string& path, const Document* except) const
{
    for (const auto& t : m_templates)
        if (Document* doc = t->FindDocument(path, except))
            return doc;
    return nullptr;
}

Document* Application::OpenDocumentFile(const std::string& path, bool addToRecent)
{
    DocTemplate* best = nullptr;
    DocTemplate::Confidence bestMatch = DocTemplate::NoMatch;
    for (const auto& t : m_templates) {
        // The comparison is strict, so among templates with equal confidence the one registered
        // first wins.
        DocTemplate::Confidence match = t->MatchDocType(path);
        if (match > bestMatch) {
            bestMatch = match;
            best = t.get();
        }
    }
    if (!best)
        return nullptr;
    if (bestMatch < DocTemplate::ExtensionMatch) {
        // No template reads this kind of file: say so instead of reporting it
        // as a damaged file of whatever kind comes first.
        ShowMessageId(IDS_UNKNOWN_FILE_TYPE, {path});
        return nullptr;
    }
    return best->OpenDocumentFile(path, true, addToRecent);
}

bool Application::SaveAllModified()
{
    // One round of questions (a nested call joins the running one).
    std::vector<const Document*> declined;
    // The destructor puts the previous list back on every way out, exceptions included. Since
    // round is declared after declined, it is destroyed first, and m_declined never points at a
    // dead vector.
    struct Round {
        std::vector<const Document*>*& current;
        std::vector<const Document*>* const outer;
        ~Round() { current = outer; }
    } round{m_declined, m_declined};
    // A nested call finds the list already set and keeps using it, so its own declined vector
    // stays empty. Only the outermost call tells the documents about a refusal, once for the whole
    // round.
    const bool outermost = !m_declined;
    if (outermost)
        m_declined = &declined;
    for (const auto& t : m_templates)
        if (!t->SaveAllModified()) {
            // Everything stays open, also what agreed to close.
            if (outermost)
                for (const auto& each : m_templates)
                    for (Document* doc : each->GetDocuments())
                        doc->OnCloseRefused();
            return false;
        }
    return true;
}

bool Application::SaveDeclined(const Document* doc) const
{
    return m_declined && std::find(m_declined->begin(), m_declined->end(), doc) != m_declined->end();
}

// Keeps each document in the list at most once, and does nothing when no round is running.
void Application::NoteSaveDeclined(const Document* doc)
{
    if (m_declined && !SaveDeclined(doc))
        m_declined->push_back(doc);
}

// Without this, a new document allocated at the address of a destroyed one would count as already
// answered, because the list compares bare pointers.
void Application::ForgetSaveAnswer(const Document* doc)
{
    if (m_declined)
        m_declined->erase(std::remove(m_declined->begin(), m_declined->end(), doc), m_declined->end());
}

void Application::CloseAllDocuments()
{
    for (const auto& t : m_templates)
        t->CloseAllDocuments();
}

// A null argument is ignored, so the profile in use stays and GetProfile keeps a valid object.
void Application::SetProfile(std::unique_ptr<Profile> profile)
{
    if (profile)
        m_profile = std::move(profile);
}

// Replaces the whole list, so entries added before this call are dropped in favour of those in the
// profile.
void Application::LoadStdProfileSettings(int recentCount)
{
    m_recent = RecentFileList(recentCount);
    m_recent.Load(*m_profile);
}

void Application::SaveStdProfileSettings()
{
    // The list has to be in the profile before Flush, or the flush would miss it.
    m_recent.Save(*m_profile);
    m_profile->Flush();
}

bool Application::OnCmdMsg(CommandMessage& msg)
{
    if (m_mainFrame && m_mainFrame->OnCmdMsg(msg))
        return true;
    return DispatchOwn(msg);
}

void Application::OnFileNew()
{
    std::vector<DocTemplate*> candidates;
    for (const auto& t : m_templates)
        if (!t->GetDocString(DocTemplate::FileNewName).empty())
            candidates.push_back(t.get());
    if (candidates.empty())
        return;
    // The answer is an index into candidates, which leaves out templates without a File/New name,
    // so it can differ from the position in m_templates. A negative or too large answer creates
    // nothing.
    int index = candidates.size() == 1 ? 0 : ChooseNewTemplate(candidates);
    if (index < 0 || index >= static_cast<int>(candidates.size()))
        return;
    candidates[static_cast<std::size_t>(index)]->OpenDocumentFile({});
}

int Application::ChooseNewTemplate(const std::vector<DocTemplate*>& candidates)
{
    return candidates.empty() ? -1 : 0;
}

void Application::OnFileOpen()
{
    std::string path;
    if (!GetUi().PromptFileName(path, true, LoadString(IDS_OPEN_TITLE), FileDialogFilter(), {}))
        return;
    OpenDocumentFile(path);
}

void Application::OnOpenRecentFile(int index)
{
    // A copy, because opening the file may change the list; the entry is afterwards looked up by
    // its path and not by the old index.
    std::string path = m_recent.Get(index);
    if (path.empty())
        return;
    if (!OpenDocumentFile(path)) {
        // A file that cannot be opened leaves the list (wherever it is now).
        const std::vector<std::string>& paths = m_recent.Paths();
        auto it = std::find(paths.begin(), paths.end(), path);
        if (it != paths.end())
            m_recent.Remove(static_cast<int>(it - paths.begin()));
    }
}

void Application::OnAppExit()
{
    // With a main frame, the saving and closing are left to CloseFrame; the steps below serve only
    // an application without one.
    if (m_mainFrame) {
        m_mainFrame->CloseFrame();
        return;
    }
    if (SaveAllModified())
        CloseAllDocuments();
}

std::string Application::FileDialogFilter() const
{
    std::string filter;
    for (const auto& t : m_templates) {
        std::string name = t->GetDocString(DocTemplate::FilterName);
        if (name.empty() || t->GetDocString(DocTemplate::FilterExt).empty())
            continue;
        // Each entry brings its own separator, so the closing "All Files" entry follows directly;
        // with no named template the filter is that entry alone.
        filter += name + ";;";
    }
    return filter + LoadString(IDS_ALL_FILES);
}

QuietScope::QuietScope() : m_app(GetApp())
{
    if (m_app)
        m_old = m_app->SetQuiet(true);
}

// Restoring the old value instead of false lets scopes nest: an inner scope that ends leaves the
// flag set for the outer one.
QuietScope::~QuietScope()
{
    if (m_app)
        m_app->SetQuiet(m_old);
}

}  // namespace fw
