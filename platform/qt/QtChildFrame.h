// MDI child frames and docking frames on Qt.
//
// QtChildFrame is an MDI child window that holds one view (the widget built
// for its template's view kind) and shows its template's menu while it is
// active.  QtDockingFrame holds the view of a document shown at the side of
// the main window (the problem window): a plain widget that a side bar of
// the program places and sizes; while it has the focus it is the main
// frame's active docking frame, commands go to it first and child frames
// refuse them.
//
// DestroyFrame deletes the views at once (they leave their documents) and the
// window itself once control is back in the event loop.
#pragma once

#include <QFrame>
#include <QMdiSubWindow>

#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/qt/ViewFactory.h"

namespace fw {

class DocTemplate;
class QtMainWindow;

// The one view of a frame: its widget is the frame's content and goes with
// the frame (or earlier, in DestroyFrame, so the view leaves its document at
// once).
class FrameView {
public:
    // Takes `parts`; the view's frame becomes `frame`.
    void Attach(ViewParts parts, Frame* frame);
    // Deletes the view widget now (the view leaves its document).
    void Destroy();
    View* GetView() const { return m_parts.view; }
    QWidget* Widget() const { return m_parts.widget; }
    // The title of the view's document; empty without one.
    QString DocumentTitle() const;

private:
    ViewParts m_parts;
};

class QtChildFrame : public QMdiSubWindow, public ChildFrame {
    Q_OBJECT

public:
    // Adds itself to the main window's MDI area, hidden until ActivateFrame.
    QtChildFrame(QtMainWindow* main, int menuId);
    ~QtChildFrame() override;

    // Takes the view (its widget becomes the frame's content).
    void SetView(ViewParts view);
    QWidget* ViewWidget() const { return m_view.Widget(); }
    int MenuId() const { return m_menuId; }
    QtMainWindow* MainWindow() const { return m_main; }

    View* GetActiveView() const override { return m_view.GetView(); }
    bool IsFrameVisible() const override { return !isHidden(); }
    void ActivateFrame() override;
    void DestroyFrame() override;
    void OnUpdateFrameTitle() override;

    // The frame became the active child: by default clears the main frame's
    // active docking frame, puts the frame's menu on the menu bar and tells
    // the view.
    virtual void OnFrameActivated();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QtMainWindow* m_main;
    int m_menuId;
    FrameView m_view;
    bool m_shownOnce = false;
    bool m_destroying = false;
};

class QtDockingFrame : public QFrame, public Frame {
    Q_OBJECT

public:
    // A hidden child of the main window until a side bar takes it.
    QtDockingFrame(QtMainWindow* main, int menuId);
    ~QtDockingFrame() override;

    void SetView(ViewParts view);
    int MenuId() const { return m_menuId; }
    QtMainWindow* MainWindow() const { return m_main; }
    // The view's widget (null when the frame has none).
    QWidget* widget() const { return m_view.Widget(); }
    // The title of the frame's document (empty without one).
    QString DocumentTitle() const { return m_view.DocumentTitle(); }

    View* GetActiveView() const override { return m_view.GetView(); }
    bool IsFrameVisible() const override { return !isHidden(); }
    // Shows the frame and activates it (a side bar's frame lets its bar do it).
    void ActivateFrame() override;
    void DestroyFrame() override;
    void OnUpdateFrameTitle() override;

    // The frame got the focus: it becomes the main frame's active docking
    // frame and its menu goes on the menu bar.
    virtual void OnFrameActivated();

protected:
    // Before the views go: a side bar takes the frame out here.
    virtual void OnFrameDestroying() {}
    // A press in the view while the frame is not the active docking frame.
    virtual void OnViewPressed() { OnFrameActivated(); }
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A mouse press in the view activates the frame.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtMainWindow* m_main;
    int m_menuId;
    FrameView m_view;
    bool m_destroying = false;
};

// A frame of class `FrameClass` (QtChildFrame, QtDockingFrame or a program
// class derived from them) with the view of the template's view kind, for a
// frame-kind factory.
template <class FrameClass>
Frame* CreateFrameWithView(QtMainWindow* main, DocTemplate& tmpl, Document* doc)
{
    auto* frame = new FrameClass(main, tmpl.GetResourceId());
    frame->SetDocTemplate(&tmpl);
    frame->SetView(CreateView(tmpl.ViewKind(), doc, frame));
    return frame;
}

}  // namespace fw
