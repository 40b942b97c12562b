// A document: the data of one file, its path and title, its modified flag,
// and the views that show it.
//
// Subclasses (CProblemDoc, CModelDoc, CDataDoc, ShowDoc) override Load and
// Save for their file format, or OnOpenDocument / OnSaveDocument when they
// need more control, and DeleteContents to empty themselves.
//
// Life: a document lives while it is locked (Lock/Unlock count, for example
// the problems that use a data document) or shown (it has views).  When the
// last view goes and the lock count is 0, or the last lock goes and no view
// is left, the document closes itself through OnCloseDocument, which deletes
// it when auto-delete is on (the default).  A document built directly with
// `new` and no template (a linked problem opened by a worker) is deleted by
// whoever built it, or by OnCloseDocument.  A locked document is never
// taken down: OnCloseDocument then closes its shown windows only.  So: never
// touch a document after a call that may have closed it (RemoveView, Unlock,
// OnCloseDocument).
//
// Thread: the interface thread owns template documents; documents built on a
// worker belong to that worker.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Command.h"
#include "platform/core/FileVersion.h"

namespace fw {

class ArchiveReader;
class ArchiveWriter;
class DocTemplate;
class Frame;
class View;

class Document : public CommandTarget {
public:
    Document();
    // Detaches the remaining views (they keep a null document) and leaves the template.
    ~Document() override;

    // --- path, title, modified flag ---
    const std::string& GetPathName() const { return m_pathName; }
    // Sets the path (made full: FullPathName) and the title (the file name);
    // adds the path to the application's recent-file list when asked.
    virtual void SetPathName(const std::string& path, bool addToRecent = true);
    void ClearPathName() { m_pathName.clear(); }
    const std::string& GetTitle() const { return m_title; }
    // Sets the title and lets the frames showing the document update theirs.
    virtual void SetTitle(const std::string& title);
    // The number that tells `frame` apart from the other shown windows of the
    // same kind (made by the same template) on this document: 1, 2, ... in
    // the order of their views, 0 when it is the only one or not shown.  A
    // window's title carries it as ":1", ":2".
    int FrameNumber(const Frame* frame) const;
    // Every frame showing the document updates its title (once each).
    void UpdateFrameTitles();

    virtual bool IsModified() const { return m_modified; }
    // 0 clears, any other value sets the flag (subclasses give values above 1
    // their own meaning, e.g. "the solution is out of date").
    virtual void SetModifiedFlag(int modified = 1) { m_modified = modified != 0; }

    // --- views ---
    void AddView(View* view);
    // Removes the view; the frames that still show the document update their
    // titles (their numbers may change); then OnChangedViewList, which may
    // close this document.
    void RemoveView(View* view);
    const std::vector<View*>& GetViews() const { return m_views; }
    bool HasViews() const { return !m_views.empty(); }
    // True when at least one view lies in a shown frame.
    bool IsShown() const;
    // Tells every view but `sender` (null: all views).
    void UpdateAllViews(View* sender, long hint = 0, const void* object = nullptr);
    // Closes the document when nothing keeps it any more (no view, no lock,
    // auto-delete on).  Subclasses may instead give themselves a hidden frame.
    virtual void OnChangedViewList();

    // --- life ---
    void Lock() { ++m_lockCount; }
    // Drops one lock; at 0 with no view left (and auto-delete on) the document closes.
    void Unlock();
    int LockCount() const { return m_lockCount; }
    bool IsAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(bool on) { m_autoDelete = on; }
    DocTemplate* GetDocTemplate() const { return m_template; }

    // --- file operations (interface thread) ---
    // A new, empty document: DeleteContents, modified flag cleared.
    virtual bool OnNewDocument();
    // Reads `path` with Load and remembers the file as read; a failure is
    // reported through the message-box interface, the contents are emptied
    // and the answer is false.
    virtual bool OnOpenDocument(const std::string& path);
    // Writes the document with Save and puts the bytes on disk atomically; a
    // failure is reported, the old file stays, and the answer is false.  On
    // success the modified flag is cleared and the file is remembered as
    // written.
    virtual bool OnSaveDocument(const std::string& path);
    // Closes every frame that shows the document, empties it, leaves its
    // template and deletes it when auto-delete is on.  A locked document only
    // closes its shown frames (as the user closing each would) and stays,
    // contents and all, for whoever holds it.
    virtual void OnCloseDocument();
    // True while OnCloseDocument takes the document down.
    bool IsClosing() const { return m_closing; }
    virtual void DeleteContents() {}

    // The file format.  The defaults refuse (archive error), so a document
    // that is never read or written from a file need not override them.
    virtual void Load(ArchiveReader& ar);
    virtual void Save(ArchiveWriter& ar);
    // Throws the archive error that Load would throw for `ar`, changing
    // nothing (the reader's position aside): ReloadFromFile asks it before
    // it empties the document.  The default checks nothing.
    virtual void CheckFile(ArchiveReader& ar);

    // The "save changes?" question when the document is modified: Yes saves
    // (DoFileSave), No discards, Cancel keeps the document.  True = go on
    // closing; false = stay (Cancel, or the save failed).
    virtual bool SaveModified();
    // Saves under the current path; Save As when there is none or the file is
    // read-only.
    virtual bool DoFileSave();
    // Saves under `path`; an empty path asks the user for a name first (Save
    // As).  `replace` makes the new name the document's path.  The file of
    // another open document is refused (RefusesName): nothing is written.
    virtual bool DoSave(const std::string& path, bool replace = true);
    // Whether `path` is the file of another open document (of any template,
    // hidden ones included, however spelt: IsSameFile).  Saving there would
    // leave two documents of one file, each saving over the other, so the
    // user is told (naming the file) and the answer is true.  The document's
    // own file is never refused.
    bool RefusesName(const std::string& path) const;

    // --- the file as the program last read or wrote it ---
    // Whether the document's file holds other bytes now than when this
    // document last read it or wrote it: it was changed outside the program
    // (another instance, a script).  False for a document never read or
    // written under its path, and for a file that is missing or cannot be
    // read (those have their own messages where the file is used).
    bool IsFileChanged() const;
    const FileVersion& GetFileVersion() const { return m_file; }
    // For a changed file, the question "%1 has been changed outside the
    // program. Do you want to reload it?" (saying that unsaved changes will
    // be lost when there are any): Yes reloads (ReloadFromFile), No keeps the
    // document as it is (KeepOverChangedFile).  False on Cancel and when the
    // reload failed; true when the file had not changed.
    bool AskAboutChangedFile();
    // Reads the file again and updates the views; the modified flag is
    // cleared.  The file is read and checked (CheckFile) first, so one that
    // cannot be read is reported and leaves the document as it was: false.
    virtual bool ReloadFromFile();
    // Keeps the document over its changed file: the file as it now stands
    // counts as seen, and the document as modified, so its save question
    // comes before the file is replaced.
    virtual void KeepOverChangedFile();

    // The program's exit was refused at some document's question
    // (Application::SaveAllModified): every open document stays, also one
    // whose SaveModified had agreed to close.  Nothing here.
    virtual void OnCloseRefused() {}
    // May `frame` close?  Another frame still showing the document: yes;
    // otherwise the save question.
    virtual bool CanCloseFrame(Frame* frame);

    // Own handlers, then the template's.  Handles File/Save, File/Save As
    // and File/Close for the document.
    bool OnCmdMsg(CommandMessage& msg) override;

protected:
    void SetFileVersion(const FileVersion& version) { m_file = version; }

private:
    // The frames of the document's views, each once, in view order; with
    // `shownOnly` the visible ones only.
    std::vector<Frame*> ViewFrames(bool shownOnly) const;
    // Reads `path` with Load and remembers the file as read.  A failure is
    // reported; it empties the document, or with `keepOnFailure` the file is
    // first checked (CheckFile), so one that cannot be read leaves the
    // document as it was.
    bool ReadDocumentFile(const std::string& path, bool keepOnFailure);

    friend class DocTemplate;  // AddDocument / RemoveDocument keep m_template in step

    std::string m_pathName;
    std::string m_title;
    bool m_modified = false;
    bool m_autoDelete = true;
    bool m_closing = false;  // inside OnCloseDocument: no second close from view removal
    int m_lockCount = 0;
    std::vector<View*> m_views;
    DocTemplate* m_template = nullptr;
    FileVersion m_file;  // the file as last read or written (OnOpenDocument, OnSaveDocument)
};

}  // namespace fw
