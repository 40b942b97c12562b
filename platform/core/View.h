// The engine side of a window that shows a document.
//
// A view belongs to one document and one frame.  The document tells its views
// about changes through OnUpdate(sender, hint, object); what a hint means is
// the document's business (a label kind, "the extent changed", ...), object is
// an optional pointer that the hint defines (a label name, a factor).  The UI
// layer implements views as widgets that also derive from fw::View; tests
// implement them as plain objects.
//
// Commands reach a view first (it is the active view of the active frame);
// what it does not handle goes on to its document.
#pragma once

#include "platform/core/Command.h"

namespace fw {

class Document;
class Frame;

class View : public CommandTarget {
public:
    View() = default;
    // Leaves the document (which may then close, see Document::OnChangedViewList).
    ~View() override;

    Document* GetDocument() const { return m_document; }
    Frame* GetParentFrame() const { return m_frame; }
    void SetParentFrame(Frame* frame) { m_frame = frame; }

    // Called once after the frame and the view exist and the document is loaded.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    // The document changed.  `sender` is the view that made the change (it
    // usually has updated itself already), null when the document did.
    virtual void OnUpdate(View* sender, long hint, const void* object);
    // The view became (activate) or stopped being the active view of the main window.
    virtual void OnActivateView(bool activate) { (void)activate; }
    // True when the view's frame is shown.  Views without a frame count as hidden.
    virtual bool IsShown() const;

    // The view first, then its document.
    bool OnCmdMsg(CommandMessage& msg) override;

private:
    friend class Document;  // Document::AddView and RemoveView keep this in step
    Document* m_document = nullptr;
    Frame* m_frame = nullptr;
};

}  // namespace fw
