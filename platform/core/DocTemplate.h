// A document template: one kind of document with the kind of frame and view
// that show it, its file extension and filter, and the documents of that kind
// that are open.
//
// The template string (string-table id = the template's resource id, which
// also names the menu of its windows) has seven '\n'-separated fields:
//   window title \n document name \n File/New name \n filter name \n
//   extension \n registered type id \n registered type name
// for example "\nModel\nGeometric Model\nVellumet Model Files (*.mod)\n.mod\n...".
//
// The engine creates documents through the factory given to the template.
// Frames and views are UI: the UI layer registers a factory per frame kind
// (RegisterFrameKind) that builds the frame and its view for a document.
// Without a registered frame kind (batch runs, engine tests) documents open
// without windows.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Command.h"

namespace fw {

class Document;
class Frame;

class DocTemplate : public CommandTarget {
public:
    enum DocString { WindowTitle = 0, DocName, FileNewName, FilterName, FilterExt, RegFileTypeId, RegFileTypeName };
    enum Confidence { NoMatch = 0, MaybeMatch, ExtensionMatch, AlreadyOpen };

    using DocumentFactory = std::function<std::unique_ptr<Document>()>;

    // `resourceId` names the template string (loaded from the string table when
    // `docString` is empty) and the windows' menu.  The kinds name the
    // document, frame and view classes (the frame kind selects the registered
    // frame factory).
    DocTemplate(int resourceId, std::string documentKind, std::string frameKind, std::string viewKind,
                DocumentFactory factory, std::string docString = {});
    // Closes nothing: the application closes all documents before the
    // templates go; documents still held are deleted here.
    ~DocTemplate() override;

    int GetResourceId() const { return m_resourceId; }
    const std::string& DocumentKind() const { return m_documentKind; }
    const std::string& FrameKind() const { return m_frameKind; }
    const std::string& ViewKind() const { return m_viewKind; }
    // One field of the template string; empty when it has none.
    std::string GetDocString(DocString index) const;

    // --- the open documents of this template.  The interface thread adds and
    //     removes them; a worker may search them (the list is under a lock,
    //     and GetDocuments answers a copy). ---
    std::vector<Document*> GetDocuments() const;
    // Takes a document built elsewhere (with new); from now on the document
    // is deleted by its OnCloseDocument or by this template's destructor.
    void AddDocument(Document* doc);
    // Detaches the document without deleting it (the document's destructor
    // calls this).
    void RemoveDocument(Document* doc);
    // Whether `doc` is one of this template's open documents.
    bool Contains(const Document* doc) const;
    // The open document of the file `path`, however it is spelt (relative to
    // the current folder, with "./" or "..", or through a link: IsSameFile),
    // other than `except`; a document of exactly that full path first.  Null
    // when none.
    Document* FindDocument(const std::string& path, const Document* except = nullptr) const;
    // How well `path` fits this template; `open` gets the document when it is
    // already open.
    Confidence MatchDocType(const std::string& path, Document** open = nullptr) const;

    // --- creation ---
    // A new document of this kind, added to the template.  Null when the
    // factory gives none.
    Document* CreateNewDocument();
    // The frame (with its view) for `doc` through the registered frame kind;
    // null without one.  `other` is a frame to copy from (New Window).
    Frame* CreateNewFrame(Document* doc, Frame* other);
    // Opens `path` (empty: a new untitled document) under its full path
    // (FullPathName): an already open document is brought forward; otherwise a new one is read, its frame
    // created (shown when `makeVisible`), and the path goes to the recent
    // list when `addToRecent`.  Null when the open failed (already reported).
    virtual Document* OpenDocumentFile(const std::string& path, bool makeVisible = true, bool addToRecent = true);
    // "Untitled" names for new documents: the document name and a number.
    void SetDefaultTitle(Document* doc);

    // Asks every modified document; false at the first refusal.
    bool SaveAllModified();
    // Closes every document of this template.
    void CloseAllDocuments();

private:
    int m_resourceId;
    std::string m_documentKind, m_frameKind, m_viewKind;
    DocumentFactory m_factory;
    std::string m_docString;
    mutable std::mutex m_mutex;           // guards m_documents
    std::vector<Document*> m_documents;  // owned: deleted by OnCloseDocument or the destructor
    int m_untitledCount = 0;
};

// --- frame kinds, registered by the UI layer ---

// Builds a frame with its view(s) for `doc`; the frame registers its views
// with the document (Document::AddView) and is hidden until InitialUpdateFrame.
using FrameFactory = std::function<Frame*(DocTemplate& tmpl, Document* doc, Frame* other)>;
void RegisterFrameKind(const std::string& frameKind, FrameFactory factory);
void UnregisterFrameKind(const std::string& frameKind);
// Null when the kind has no factory.
const FrameFactory* FindFrameKind(const std::string& frameKind);

}  // namespace fw
