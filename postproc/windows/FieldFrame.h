// FieldFrame: the child frame of a field picture window.  Beside the picture
// it has two side bars of its own, left and right, each holding small framed
// windows docked one above the other: the local-values window on the left,
// the colour legend on the right.
//
// The frame's content is a small main window of its own whose central widget
// is the view; the side bars are its dock widgets, so they size, float and
// dock against this frame instead of the application's main window.  A bar
// is shown with its first docked window and hidden with its last (the view
// then takes the whole frame); a floating bar has no close box.  A bar's
// title is the docked window's title ("Legend for ", "Values for ")
// followed by the results' file title.  Each docked window has a caption
// row with a collapse/expand button and a close button, as the windows of
// the main window's bars have; a click into a docked window of an inactive
// field window activates that window (its menu comes with it).
//
//   auto* legend = new CLegendWnd(view);
//   OpenDockingChild(frame, IDR_LEGEND_FRAME, 1, legend, true);
#pragma once

#include <QDockWidget>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

#include "foundation/ui/FloatFrame.h"

#include <QMainWindow>
class QVBoxLayout;
class CCaptionButton;
class CFieldFrameBar;
class FieldFrame;

// One docked window in a side bar: the pane and the title it lends its bar.
class CDockingFrameChild : public QFrame {
    Q_OBJECT

public:
    CDockingFrameChild(int resourceId, CFieldFrameBar* bar);
    ~CDockingFrameChild() override;

    CFieldFrameBar* Bar() const { return m_pBar; }
    QWidget* GetActivePane() const { return m_pPane; }
    void SetPane(QWidget* pane);
    // The first line of the frame's resource string ("Legend for ").
    const QString& Title() const { return m_title; }
    // Makes this the host's active docked frame and gives the pane the focus.
    void Activate();
    // The pane asks to go (a pane's own close); the bar takes the frame out
    // and the frame is deleted once control is back in the event loop.
    void CloseFrame();

    // The caption buttons: collapse or expand (20002 or 20003), and close (20001).
    CCaptionButton* ExpandButton() const { return m_pExpandButton; }
    CCaptionButton* CloseButton() const { return m_pCloseButton; }
    // A collapsed frame shows its caption row only.
    bool IsExpanded() const { return m_bExpanded; }
    void SetExpanded(bool expanded);
    // A caption button was clicked (the command id of its glyph).
    void OnCaptionButton(int id);

    // Called when the frame is about to go, before the pane is deleted.
    std::function<void()> onClosing;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CFieldFrameBar* m_pBar;
    QWidget* m_pPane = nullptr;
    QString m_title;
    QVBoxLayout* m_pLayout;
    QWidget* m_pCaption = nullptr;
    CCaptionButton* m_pExpandButton = nullptr;
    CCaptionButton* m_pCloseButton = nullptr;
    bool m_bExpanded = true;
    bool m_bClosing = false;
};

class CFieldFrameBar : public QDockWidget {
    Q_OBJECT

public:
    // side 0 left, 1 right; id 59424 (left) or 59425 (right).
    CFieldFrameBar(FieldFrame* host, int side, int id);

    FieldFrame* Host() const { return m_pHost; }
    int GetDlgCtrlID() const { return m_nId; }
    const std::vector<CDockingFrameChild*>& Frames() const { return m_frames; }
    CDockingFrameChild* CurrentFrame() const { return m_pCurrent; }
    bool IsEmpty() const { return m_frames.empty(); }

    // Takes the frame in at the top and makes it current.
    void AddFrame(CDockingFrameChild* frame);
    // Takes it out; the host's active docked frame moves to the bar's
    // current frame (or none); an empty bar hides.
    void RemoveFrame(CDockingFrameChild* frame);
    void ActivateFrame(CDockingFrameChild* frame);
    // Collapse hands the expanded place to a neighbour: a bar that holds
    // frames always shows one of them expanded.  Expand makes the frame current.
    void CollapseFrame(CDockingFrameChild* frame);
    void ExpandFrame(CDockingFrameChild* frame);
    // The title: the current frame's title and the document part of the host's.
    void UpdateTitle();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTopLevelChanged(bool floating);
    // Collapse and Expand only while another frame shares the bar.
    void UpdateButtons();

    FieldFrame* m_pHost;
    int m_nId;
    std::vector<CDockingFrameChild*> m_frames;  // first = top
    CDockingFrameChild* m_pCurrent = nullptr;
    QWidget* m_pClient;
    QVBoxLayout* m_pLayout;
};

class FieldFrame : public CFloatFrame {
    Q_OBJECT

public:
    FieldFrame(fw::QtMainWindow* main, int menuId);
    ~FieldFrame() override;

    // The view goes into the frame's inner window, between the bars.
    void SetView(fw::ViewParts view);
    QMainWindow* Inner() const { return m_inner.data(); }

    CFieldFrameBar* LeftBar() const { return m_pLeftBar; }
    CFieldFrameBar* RightBar() const { return m_pRightBar; }
    CFieldFrameBar* Bar(int side) const { return side ? m_pRightBar : m_pLeftBar; }

    // The docked frame recorded as active, else the frame itself.
    QWidget* GetActiveFrame() const;
    CDockingFrameChild* ActiveDockedFrame() const { return m_activeDocked.data(); }
    void SetActiveDockedFrame(CDockingFrameChild* frame) { m_activeDocked = frame; }
    // The framework's title, then the titles of the bars.
    void OnUpdateFrameTitle() override;
    // The frame's title after its first blank: the document part.
    QString DocumentPart() const;
    // The client width of the frame's inner window (the share of a bar).
    int ClientWidth() const;

    // Window/New Window: another frame of the same document whose view
    // starts as a copy of this one.
    void OnWindowNew();

private:
    QPointer<QMainWindow> m_inner;
    CFieldFrameBar* m_pLeftBar;
    CFieldFrameBar* m_pRightBar;
    QPointer<CDockingFrameChild> m_activeDocked;
};

// Docks a new framed window of class Pane in the frame's bar (side 0 left,
// 1 right) with the title of frame resource `resourceId`; the frame's pane
// is returned (null when the frame or pane could not be made).
QWidget* OpenDockingChild(FieldFrame& frame, int resourceId, int side, QWidget* pane, bool visible);

// Registers the view kind "FieldView" and the frame kind "FieldFrame".
void RegisterFieldWindowKinds();
