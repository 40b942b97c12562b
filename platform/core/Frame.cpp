#include "platform/core/Frame.h"

#include "platform/core/Application.h"
#include "platform/core/Document.h"
#include "platform/core/View.h"

namespace fw {

Frame::~Frame()
{
    // A docking frame that goes must not stay the route's first stop.
    if (Application* app = GetApp())
        if (MainFrame* main = app->GetMainFrame(); main && main != this && main->GetActiveDockingFrame() == this)
            main->SetActiveDockingFrame(nullptr);
}

Document* Frame::GetActiveDocument() const
{
    View* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void Frame::InitialUpdateFrame(Document* doc, bool makeVisible)
{
    if (doc) {
        std::vector<View*> views = doc->GetViews();
        for (View* view : views)
            if (view->GetParentFrame() == this)
                view->OnInitialUpdate();
    }
    if (makeVisible) {
        ActivateFrame();
        // Shown now: the document's windows of this kind take their numbers.
        if (doc)
            doc->UpdateFrameTitles();
    }
}

bool Frame::CloseFrame()
{
    Document* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
        return false;
    DestroyFrame();  // the views go; a document left without views closes itself
    return true;
}

bool Frame::OnCmdMsg(CommandMessage& msg)
{
    if (View* view = GetActiveView(); view && view->OnCmdMsg(msg))
        return true;
    return DispatchOwn(msg);
}

bool ChildFrame::OnCmdMsg(CommandMessage& msg)
{
    if (Application* app = GetApp())
        if (MainFrame* main = app->GetMainFrame(); main && main->GetActiveDockingFrame())
            return false;
    return Frame::OnCmdMsg(msg);
}

MainFrame::~MainFrame()
{
    if (Application* app = GetApp(); app && app->GetMainFrame() == this)
        app->SetMainFrame(nullptr);
}

Frame* MainFrame::GetActiveFrame() const
{
    return m_activeDocking ? m_activeDocking : GetActiveChild();
}

View* MainFrame::GetActiveView() const
{
    Frame* frame = GetActiveFrame();
    return frame && frame != this ? frame->GetActiveView() : nullptr;
}

bool MainFrame::CloseFrame()
{
    if (Application* app = GetApp()) {
        if (!app->SaveAllModified())
            return false;
        app->CloseAllDocuments();
    }
    DestroyFrame();
    return true;
}

bool MainFrame::OnCmdMsg(CommandMessage& msg)
{
    if (m_activeDocking) {
        // The docking frame, then the main frame's own handlers: the MDI
        // children are skipped.
        if (m_activeDocking->OnCmdMsg(msg))
            return true;
        return DispatchOwn(msg);
    }
    if (Frame* child = GetActiveChild(); child && child != this && child->OnCmdMsg(msg))
        return true;
    return DispatchOwn(msg);
}

}  // namespace fw
