#include "platform/core/DocTemplate.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/core/AsciiCase.h"
#include "platform/core/Document.h"
#include "platform/core/Frame.h"
#include "platform/core/FullPath.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/core/View.h"
#include "resources/ids/StringsPlatform.h"

namespace fw {

namespace {

std::mutex g_kindsMutex;
std::map<std::string, FrameFactory>& FrameKinds()
{
    static std::map<std::string, FrameFactory> kinds;
    return kinds;
}

}  // namespace

void RegisterFrameKind(const std::string& frameKind, FrameFactory factory)
{
    std::lock_guard lock(g_kindsMutex);
    FrameKinds()[frameKind] = std::move(factory);
}

void UnregisterFrameKind(const std::string& frameKind)
{
    std::lock_guard lock(g_kindsMutex);
    FrameKinds().erase(frameKind);
}

const FrameFactory* FindFrameKind(const std::string& frameKind)
{
    std::lock_guard lock(g_kindsMutex);
    auto it = FrameKinds().find(frameKind);
    return it == FrameKinds().end() ? nullptr : &it->second;
}

DocTemplate::DocTemplate(int resourceId, std::string documentKind, std::string frameKind, std::string viewKind,
                         DocumentFactory factory, std::string docString)
    : m_resourceId(resourceId), m_documentKind(std::move(documentKind)), m_frameKind(std::move(frameKind)),
      m_viewKind(std::move(viewKind)), m_factory(std::move(factory)),
      m_docString(docString.empty() ? LoadString(resourceId) : std::move(docString))
{
}

DocTemplate::~DocTemplate()
{
    std::vector<Document*> docs;
    {
        std::lock_guard lock(m_mutex);
        docs.swap(m_documents);
    }
    for (Document* doc : docs) {
        doc->m_template = nullptr;
        delete doc;
    }
}

std::string DocTemplate::GetDocString(DocString index) const
{
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = m_docString.find('\n', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    std::size_t end = m_docString.find('\n', start);
    return m_docString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<Document*> DocTemplate::GetDocuments() const
{
    std::lock_guard lock(m_mutex);
    return m_documents;
}

void DocTemplate::AddDocument(Document* doc)
{
    if (!doc)
        return;
    if (doc->m_template && doc->m_template != this)
        doc->m_template->RemoveDocument(doc);
    std::lock_guard lock(m_mutex);
    if (std::find(m_documents.begin(), m_documents.end(), doc) == m_documents.end())
        m_documents.push_back(doc);
    doc->m_template = this;
}

void DocTemplate::RemoveDocument(Document* doc)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_documents.begin(), m_documents.end(), doc);
    if (it != m_documents.end()) {
        m_documents.erase(it);
        doc->m_template = nullptr;
    }
}

bool DocTemplate::Contains(const Document* doc) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_documents.begin(), m_documents.end(), doc) != m_documents.end();
}

Document* DocTemplate::FindDocument(const std::string& path, const Document* except) const
{
    if (path.empty())
        return nullptr;
    // Documents hold full paths (Document::SetPathName); so does the question.
    // The same spelling is found without asking the file system; another
    // spelling of one file (a link) is found by the file itself.
    const std::string full = FullPathName(path);
    std::lock_guard lock(m_mutex);
    for (Document* doc : m_documents)
        if (doc != except && doc->GetPathName() == full)
            return doc;
    for (Document* doc : m_documents)
        if (doc != except && IsSameFile(doc->GetPathName(), full))
            return doc;
    return nullptr;
}

DocTemplate::Confidence DocTemplate::MatchDocType(const std::string& path, Document** open) const
{
    if (open)
        *open = nullptr;
    if (Document* doc = FindDocument(path)) {
        if (open)
            *open = doc;
        return AlreadyOpen;
    }
    // The extension decides the type whatever its case (files come from
    // other systems); paths themselves compare exactly.  A template without
    // an extension matches by none.
    const std::string ext = GetDocString(FilterExt);
    if (!ext.empty() && EndsWithIgnoringAsciiCase(path, ext))
        return ExtensionMatch;
    return MaybeMatch;
}

Document* DocTemplate::CreateNewDocument()
{
    if (!m_factory)
        return nullptr;
    std::unique_ptr<Document> doc = m_factory();
    if (!doc)
        return nullptr;
    Document* raw = doc.release();
    AddDocument(raw);
    return raw;
}

Frame* DocTemplate::CreateNewFrame(Document* doc, Frame* other)
{
    const FrameFactory* factory = FindFrameKind(m_frameKind);
    if (!factory || !*factory)
        return nullptr;
    Frame* frame = (*factory)(*this, doc, other);
    if (frame)
        frame->SetDocTemplate(this);
    return frame;
}

Document* DocTemplate::OpenDocumentFile(const std::string& given, bool makeVisible, bool addToRecent)
{
    // The file is read under the name the document will keep, so what it
    // resolves relative to its own folder does not depend on the current one.
    const std::string path = FullPathName(given);
    if (Document* open = FindDocument(path)) {
        if (makeVisible) {
            // Bring forward a window that shows it, else show a hidden one
            // (opened for a problem before), else give it a window.
            Frame* frame = nullptr;
            for (View* view : open->GetViews())
                if (view->IsShown()) {
                    frame = view->GetParentFrame();
                    break;
                }
            if (!frame)
                for (View* view : open->GetViews())
                    if ((frame = view->GetParentFrame()) != nullptr)
                        break;
            if (frame)
                frame->ActivateFrame();
            else if ((frame = CreateNewFrame(open, nullptr)) != nullptr)
                frame->InitialUpdateFrame(open, true);
        }
        return open;
    }

    Document* doc = CreateNewDocument();
    if (!doc)
        return nullptr;
    // The frame comes first so that the views exist while the document
    // loads; auto-delete is off meanwhile so a failing frame cannot take the
    // document with it.
    const bool autoDelete = doc->IsAutoDelete();
    doc->SetAutoDelete(false);
    Frame* frame = CreateNewFrame(doc, nullptr);
    doc->SetAutoDelete(autoDelete);

    bool ok;
    if (path.empty()) {
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
    } else {
        WaitCursor wait;
        ok = doc->OnOpenDocument(path);
    }
    if (!ok) {
        // Failed (and reported): the frame and the document go.
        doc->SetAutoDelete(false);
        if (frame)
            frame->DestroyFrame();
        doc->SetAutoDelete(true);
        doc->OnCloseDocument();
        return nullptr;
    }
    if (!path.empty())
        doc->SetPathName(path, addToRecent);
    if (frame)
        frame->InitialUpdateFrame(doc, makeVisible);
    return doc;
}

void DocTemplate::SetDefaultTitle(Document* doc)
{
    std::string name = GetDocString(DocName);
    if (name.empty())
        name = LoadString(IDS_UNTITLED);
    doc->SetTitle(name + std::to_string(++m_untitledCount));
}

bool DocTemplate::SaveAllModified()
{
    for (Document* doc : GetDocuments()) {
        if (!Contains(doc))
            continue;  // closed by an earlier document's save
        if (!doc->SaveModified())
            return false;
    }
    return true;
}

void DocTemplate::CloseAllDocuments()
{
    for (Document* doc : GetDocuments()) {
        if (!Contains(doc))
            continue;  // an earlier document closed it
        doc->OnCloseDocument();
        if (Contains(doc)) {
            // It does not delete itself: the template still owns it.
            RemoveDocument(doc);
            delete doc;
        }
    }
}

}  // namespace fw
