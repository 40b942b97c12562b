// The application object: the document templates (in registration order and
// in an indexed table), the open documents, the recent files, the profile,
// the quiet flag and the end of the command route.
//
// One instance exists at a time (fw::GetApp(); null before it is built).  The
// program's application class derives from it, registers its templates in
// order with AddDocTemplate and stores them in the indexed table
// (SetTemplateAt) where the rest of the program looks them up by number (for
// example the data template of a problem type, the postprocessor templates).
//
// Commands: Execute/QueryCommand on the application route the command through
// the main frame (see Frame.h) and then to the application's own handlers:
// File/New, File/Open, the recent files, File/Save All... and App/Exit.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Command.h"
#include "platform/core/RecentFiles.h"

namespace fw {

class DocTemplate;
class Document;
class MainFrame;
class Profile;

class Application : public CommandTarget {
public:
    // Becomes the current application; the thread that builds it is the
    // interface thread.
    Application();
    // Closes all documents (no questions), drops the templates.
    ~Application() override;

    // --- templates ---
    // Adds a template at the end of the list (the File/New list and the file
    // filters follow this order); the application owns it.
    DocTemplate* AddDocTemplate(std::unique_ptr<DocTemplate> tmpl);
    const std::vector<std::unique_ptr<DocTemplate>>& GetDocTemplates() const { return m_templates; }
    // The indexed table: slot `index` (0..kMaxTemplateSlots-1) names a template
    // of the list, or null.  Out-of-range reads give null; writes throw.
    static constexpr int kMaxTemplateSlots = 64;
    void SetTemplateAt(int index, DocTemplate* tmpl);
    DocTemplate* GetTemplateAt(int index) const;

    // --- documents ---
    // Every open document of every template, in template order.
    std::vector<Document*> GetOpenDocuments() const;
    // The open document of the file `path` in any template, however the path
    // is spelt (DocTemplate::FindDocument), other than `except`; null when none.
    Document* FindOpenDocument(const std::string& path, const Document* except = nullptr) const;
    // Opens a file through the template that fits it best (already open >
    // extension > the first template); null when it failed or no template exists.
    virtual Document* OpenDocumentFile(const std::string& path, bool addToRecent = true);
    // Asks every modified document once, also one that another document
    // asked about on its way (a problem asks about its data): a No holds for
    // the rest of the round.  False at the first refusal.
    bool SaveAllModified();
    // Within SaveAllModified: whether `doc` was answered No already, and
    // noting that it was (Document::SaveModified).  Outside: false, nothing.
    bool SaveDeclined(const Document* doc) const;
    void NoteSaveDeclined(const Document* doc);
    // A document that goes leaves the round (Document's destructor).
    void ForgetSaveAnswer(const Document* doc);
    // Closes every document of every template without questions.
    void CloseAllDocuments();

    // --- windows ---
    MainFrame* GetMainFrame() const { return m_mainFrame; }
    void SetMainFrame(MainFrame* frame) { m_mainFrame = frame; }

    // --- recent files and profile ---
    RecentFileList& RecentFiles() { return m_recent; }
    void AddToRecentFileList(const std::string& path) { m_recent.Add(path); }
    // The profile; a MemoryProfile until SetProfile installs another.
    Profile& GetProfile() { return *m_profile; }
    void SetProfile(std::unique_ptr<Profile> profile);
    // Loads/saves the recent-file list from/to the profile.
    void LoadStdProfileSettings(int recentCount = 8);
    void SaveStdProfileSettings();

    // --- the quiet flag: set during batch work and hidden opens; suppresses
    //     notices, questions and forced maximising.  SetQuiet answers the old value. ---
    bool IsQuiet() const { return m_quiet; }
    bool SetQuiet(bool quiet)
    {
        bool old = m_quiet;
        m_quiet = quiet;
        return old;
    }

    // True on the thread that built the application.
    bool IsInterfaceThread() const { return std::this_thread::get_id() == m_interfaceThread; }

    // --- commands ---
    // The main frame's route, then the application's own handlers.
    bool OnCmdMsg(CommandMessage& msg) override;
    // File/New: a single template creates at once; with several the program
    // chooses (ChooseNewTemplate).
    virtual void OnFileNew();
    // File/Open: asks for a file name (Ui::PromptFileName) and opens it.
    virtual void OnFileOpen();
    // Recent file `index`: opens it; a file that fails to open leaves the list.
    virtual void OnOpenRecentFile(int index);
    // App/Exit: asks the main frame to close, or without one saves and closes all.
    virtual void OnAppExit();
    // Which template File/New uses when there are several: its index in
    // GetDocTemplates(), -1 to cancel.  The default takes the first; the UI
    // application shows a list of the File/New names.
    virtual int ChooseNewTemplate(const std::vector<DocTemplate*>& candidates);

    // The filter for the file dialogs: one "name (*.ext)" entry per template
    // that has one, then "All Files (*)"; entries separated by ";;".
    std::string FileDialogFilter() const;

private:
    std::vector<std::unique_ptr<DocTemplate>> m_templates;
    std::vector<DocTemplate*> m_table;
    MainFrame* m_mainFrame = nullptr;
    RecentFileList m_recent;
    std::unique_ptr<Profile> m_profile;
    bool m_quiet = false;
    std::thread::id m_interfaceThread;
    // The documents answered No in the running SaveAllModified (null outside).
    std::vector<const Document*>* m_declined = nullptr;
};

// The current application; null when none exists.
Application* GetApp();

// Sets the quiet flag for a scope and restores the old value.
class QuietScope {
public:
    QuietScope();
    ~QuietScope();
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    Application* m_app;
    bool m_old = false;
};

}  // namespace fw
