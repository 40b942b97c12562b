// CMainFrame: the program's main window.  The main toolbar, the model and
// postprocessor toolbars with their angle boxes, the two-pane status bar and
// the MDI area whose "maximized" preference new child windows follow, and a
// side bar at each edge (59424 left, 59425 right, linked to each other) that
// holds the problem windows; a bar is shown exactly while it holds one.
//
// Closing (the close button or File > Exit) writes the toolbar state and the section "Settings" ("AppPosition",
// "AppMaximized", "Folder", "MDIMaximized"), also when the close is then
// cancelled at a save question.
#pragma once

#include "platform/qt/QtMainWindow.h"

class CAngleToolBar;
class CDockingBar;
class QToolBar;

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_MODEL_TOOLBAR = 148;
inline constexpr int IDR_POST_TOOLBAR = 189;

class CMainFrame : public fw::QtMainWindow {
    Q_OBJECT

public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the bars; false when the main toolbar cannot be made.
    bool OnCreate();

    QToolBar* MainToolBar() const { return m_wndToolBar; }
    CAngleToolBar* ModelToolBar() const { return m_wndModelBar; }
    CAngleToolBar* PostToolBar() const { return m_wndPostBar; }
    CDockingBar* LeftBar() const { return m_wndLeftBar; }
    CDockingBar* RightBar() const { return m_wndRightBar; }

    // The MDI area's "maximized" preference (profile "MDIMaximized").
    bool IsMDIMaximized() const { return m_bMDIMaximized != 0; }
    void SetMDIMaximized(bool on) { m_bMDIMaximized = on ? 1 : 0; }

    // Where a new child window goes when it is not maximized (and where a
    // maximized one is restored to).
    QRect NewChildGeometry() const;

    // Puts the toolbar state back from the profile.
    void LoadBarState();
    void SaveBarState();

    // Asks the save questions and closes: the close button and File > Exit.
    bool CloseFrame() override;

protected:
    // A change of the system colours refreshes the screen pen-and-brush sets.
    void changeEvent(QEvent* event) override;
    void ShowNewChild(fw::QtChildFrame* child) override;
    void OnChildDestroying(fw::QtChildFrame* child) override;

private:
    void ToggleBar(int visibilityId);
    void HideOwnedBar(int visibilityId);
    bool ActiveChildMaximized() const;

    CDockingBar* m_wndRightBar = nullptr;
    CDockingBar* m_wndLeftBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CAngleToolBar* m_wndModelBar = nullptr;
    CAngleToolBar* m_wndPostBar = nullptr;
    int m_bMDIMaximized = 1;
};

// The main frame of the running program; null when none.
CMainFrame* GetMainFrame();
