// Frames: the windows that hold views, as command targets without Qt.
//
// The UI layer implements each kind (the main window, MDI child windows,
// docking frames in the side bars) as a widget that also derives from one of
// these classes; tests implement them as plain objects.  The engine only
// needs what routing and document life need: the active view, visibility,
// activation, title updates and destruction.
//
// Routing of one command (Application::RouteCommand):
//   main frame:  the active docking frame when there is one, else the active
//                child frame; then the main frame's own handlers
//   any frame:   its active view (which passes on to its document), then the
//                frame's own handlers
//   application: after the main frame
// A child frame refuses every command while the main frame has an active
// docking frame, so a data window never takes an Edit command meant for the
// problem window.
#pragma once

#include "platform/core/Command.h"

#include <string>

namespace fw {

class Document;
class DocTemplate;
class View;

class Frame : public CommandTarget {
public:
    Frame() = default;
    // Clears the main frame's active docking frame if it was this one.
    ~Frame() override;

    // The view that gets commands first; null when the frame has none.
    virtual View* GetActiveView() const = 0;
    virtual Document* GetActiveDocument() const;
    // Whether the window is shown (a hidden frame keeps a document's views alive).
    virtual bool IsFrameVisible() const = 0;
    // Brings the frame forward and makes it the active one; shows it when hidden.
    virtual void ActivateFrame() {}
    // Closes the window at once, deleting its views (which leave their
    // documents).  After this call the frame object is gone.
    virtual void DestroyFrame() = 0;
    // The document's title changed.
    virtual void OnUpdateFrameTitle() {}
    // After the document is loaded: every view's OnInitialUpdate, then shows
    // the frame when `makeVisible` (and the document's frames retitle, see
    // Document::FrameNumber).
    virtual void InitialUpdateFrame(Document* doc, bool makeVisible);

    // A close request from the user: asks the active document (CanCloseFrame)
    // and destroys the frame when it may close.  False when it stays.
    virtual bool CloseFrame();

    // The template that built the frame (null for the main frame).
    DocTemplate* GetDocTemplate() const { return m_template; }
    void SetDocTemplate(DocTemplate* t) { m_template = t; }

    // Active view first, then own handlers.
    bool OnCmdMsg(CommandMessage& msg) override;

private:
    DocTemplate* m_template = nullptr;
};

// An MDI child frame (data windows, postprocessor windows).
class ChildFrame : public Frame {
public:
    // Refuses everything while the main frame has an active docking frame.
    bool OnCmdMsg(CommandMessage& msg) override;
};

// The main window: holds the child frames and the docking side bars.
class MainFrame : public Frame {
public:
    ~MainFrame() override;

    // The active MDI child frame, null when none.
    virtual Frame* GetActiveChild() const = 0;

    // The docking frame that is active (the problem window has the focus), or
    // null while an MDI child or nothing is active.  The docking frame sets it
    // when it is activated; a child frame clears it when it is activated.
    void SetActiveDockingFrame(Frame* frame) { m_activeDocking = frame; }
    Frame* GetActiveDockingFrame() const { return m_activeDocking; }
    // The active docking frame when there is one, else the active child.
    Frame* GetActiveFrame() const;

    // The main window's own view: that of the active frame.
    View* GetActiveView() const override;
    // Closing the main window: every document is asked to save; false when
    // one refuses.  Then all documents close.
    bool CloseFrame() override;

    // Active docking frame (or else active child) first, then own handlers.
    bool OnCmdMsg(CommandMessage& msg) override;

private:
    Frame* m_activeDocking = nullptr;
};

}  // namespace fw
