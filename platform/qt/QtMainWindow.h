// The main window on Qt: a QMainWindow with an MDI area, the menu bar built
// from menu resources, one QAction per command id, toolbars from toolbar
// resources, a status bar with panes, and the frame side of command routing.
//
// Commands: a triggered action is routed through the application (main frame
// first, see platform/core/Frame.h).  Update handlers run for the items of a
// menu just before it opens, and on idle for the toolbar buttons and the
// actions with a shortcut, so a disabled command can neither be clicked nor
// typed.  Before a command runs its state is asked again: a stale enabled
// state never runs a command that its handlers now refuse.
//
// Activation: a frame becomes active when the user clicks into it or moves
// the focus into it (a child window, a docking frame), never because the
// focus fell into it from a control of a toolbar, the status bar or a menu
// (a control that goes disabled or hidden hands the focus on to whatever
// follows it): such focus goes back to the active frame.  When the active
// child window closes, the child window active before it becomes active,
// maximised when the closed one was.
//
// Menus: the menu bar shows the menu of the active frame (a child frame's or
// docking frame's template resource id).  When the last child window closes,
// the docking frame active last (the problem window) becomes the active frame
// again; with neither, the main window's own menu shows.  The popup "&Window"
// gets the list of the child windows (the problem windows of the side bars
// are not among them; the first nine with the active one checked, then "More
// Windows..." when there are more; a minimised one chosen there is restored),
// and the item ID_FILE_MRU_FIRST stands for the recent-file list.  Toolbar buttons
// take their state from the same update handlers as the menu items, at once
// when the active frame changes.
//
// Keys: the keys of the menu on the menu bar (those its items show, and those
// of the accelerator table with the menu's id) work while that menu shows,
// that is while its frame is active, together with the main window's own
// (menu and table `menuId`, such as F1).  Commands share one action per id
// across the menus, so a key of one window never reaches the command of the
// same id in another window whose menu does not bind it.  The workspace's
// own keys work whatever menu shows: Ctrl+F4 closes the active child window,
// Ctrl+F6 and Ctrl+Tab go to the next child window and Ctrl+Shift+F6 and
// Ctrl+Shift+Tab to the one before, cycling through all of them in the
// Window menu's order.
//
// Arranging: Cascade and Tile place the child windows that are not minimised
// (restoring maximised ones) in the workspace above the row of icons of the
// minimised ones; Arrange Icons lines those icons up along the bottom and
// moves nothing else.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Frame.h"
#include "platform/qt/ResourceScript.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace fw {

class QtChildFrame;
class QtDockingFrame;

class QtMainWindow : public QMainWindow, public MainFrame {
    Q_OBJECT

public:
    // `menuId` names the main window's own menu and accelerators.
    explicit QtMainWindow(int menuId, QWidget* parent = nullptr);
    ~QtMainWindow() override;

    QMdiArea* MdiArea() const { return m_mdi; }
    int DefaultMenuId() const { return m_defaultMenuId; }

    // --- fw::Frame ---
    Frame* GetActiveChild() const override;
    bool IsFrameVisible() const override { return !isHidden(); }
    void DestroyFrame() override;
    void ActivateFrame() override;
    // Every child frame, in creation order.
    std::vector<QtChildFrame*> ChildFrames() const;

    // --- commands ---
    // The one action of command `id` (made on first use: icon from the
    // images, status tip and tool tip from string `id`).
    QAction* Action(int id);
    // Runs the update handlers of the given actions (or of every toolbar
    // button and shortcut action when empty).
    void UpdateActions(const std::vector<QAction*>& actions = {});
    // Routes command `id` as if its menu item had been chosen; false when no
    // handler took it or it is disabled.
    bool RunCommand(int id);

    // --- menus ---
    // Puts menu `id` on the menu bar (the default menu when `id` has none).
    void SetMenuResource(int id);
    int CurrentMenuResource() const { return m_currentMenuId; }
    // The popups of the menu bar now shown, for tests.
    QList<QMenu*> MenuBarPopups() const;

    // --- toolbars ---
    // A toolbar from toolbar resource `resourceId`; its controls (slots of a
    // given width) are filled by `controls` (command id -> widget), empty
    // slots stay empty.  The toolbar's object name is "ToolBar<id>" and its
    // visibility toggles with command `visibilityId` (0: none).
    // `bar` is filled when given (a toolbar class of the program), else made.
    QToolBar* CreateToolBarFromResource(int resourceId, const QString& title, int visibilityId,
                                        const std::map<int, QWidget*>& controls = {}, QToolBar* bar = nullptr);
    // A widget that is enabled and disabled with command `id` on idle (a
    // toolbar's combo box).
    void RegisterCommandWidget(int id, QWidget* widget);
    QToolBar* ToolBarByVisibilityId(int visibilityId) const;

    // --- status bar ---
    // Pane 0 stretches and holds the status texts; pane 1 and later have a
    // fixed width (0 hides them).
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    void SetPaneWidth(int pane, int width);
    int PaneWidth(int pane) const;
    // The idle text of pane 0 ("For Help, press F1").
    QString IdleText() const;

    // --- windows ---
    // The Window menu's More Windows: a list of every child window, the
    // active one selected; the chosen one becomes active.
    void SelectWindow();
    // Activates the shown child window `step` places after (before, when
    // negative) the active one in the Window menu's order, cycling.
    void ActivateNextChild(int step);
    // Closes the active child window as its close button does (the document
    // may ask to save first); nothing while a problem window is active.
    void CloseActiveChild();
    // Each child window that is not minimised one caption height down and
    // right of the one before, all as large as the workspace leaves after
    // the offsets; the active one ends in front.
    void CascadeChildren();
    // The child windows that are not minimised side by side: `horizontal`
    // stacks them one above the other (in columns from four windows on),
    // otherwise they stand next to each other (in rows).
    void TileChildren(bool horizontal);
    // The icons of the minimised child windows in rows along the bottom of
    // the workspace, left to right in the Window menu's order.
    void ArrangeIcons();

signals:
    // The window was closed for good (DestroyFrame: File/Exit or the close
    // button, after the save questions): the program's event loop ends on it.
    void FrameDestroyed();

protected:
    // A close request (window close button, App/Exit).  The default asks
    // the documents through MainFrame::CloseFrame.  Answers whether the
    // window may close.
    virtual bool OnCloseRequest();
    // A child frame is about to be shown for the first time.
    virtual void ShowNewChild(QtChildFrame* child);
    // A visible child frame is about to be destroyed (it is still there).
    virtual void OnChildDestroying(QtChildFrame* child) { (void)child; }

    void closeEvent(QCloseEvent* event) override;
    // Focus that leaves a control of a toolbar, the status bar or a menu
    // goes back to the active frame.
    bool focusNextPrevChild(bool next) override;

private:
    friend class QtChildFrame;
    friend class QtDockingFrame;

    void BuildMenuBar(int id);
    void FillPopup(QMenu* menu, const std::vector<MenuEntry>& entries);
    void OnPopupAboutToShow(QMenu* menu);
    void FillWindowList(QMenu* menu);
    // The shown child windows in the order of the Window menu.
    std::vector<QtChildFrame*> OpenWindows() const;
    // The shown child windows that are minimised, in the Window menu's order.
    std::vector<QtChildFrame*> MinimisedWindows() const;
    // The workspace (the MDI area's inside, without scroll bars).
    QRect Workspace() const;
    // The workspace left to the windows that are not minimised: all of it
    // but the rows of the icons of the minimised ones.
    QRect ArrangeArea() const;
    // The shown child windows that are not minimised, restored when
    // maximised, the active one last.
    std::vector<QtChildFrame*> WindowsToArrange();
    void FillRecentFiles(QMenu* menu);
    void OnActionTriggered(int id);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnSubWindowActivated(QMdiSubWindow* window);
    // Gives the keyboard focus to the active frame's view (to the main
    // window when no frame is active).
    void FocusActiveFrame();
    // While one lives, focus moves and the MDI area's own activations are
    // no activations of a frame (a child window is being taken down).
    class ActivationHold {
    public:
        explicit ActivationHold(QtMainWindow& main) : m_main(main) { ++m_main.m_activationHold; }
        ~ActivationHold() { --m_main.m_activationHold; }
        ActivationHold(const ActivationHold&) = delete;
        ActivationHold& operator=(const ActivationHold&) = delete;

    private:
        QtMainWindow& m_main;
    };
    // The child window to activate when `closing`, the active one, goes:
    // the shown one active last before it; null when none.
    QtChildFrame* NextChildToActivate(const QtChildFrame* closing) const;
    void ApplyState(QAction* action);
    // Binds the main window's own keys and those of menu resource `id`
    // (where both bind a key, menu `id`'s binding holds) and unbinds every
    // other key.
    void BindKeys(int id);
    void RefreshMenuForActiveFrame();
    // No child window is active (the last one closed, or the main window
    // lost the focus).
    void OnNoActiveChild();
    // The problem window to fall back on: the one active last, else the
    // first one shown; null when none is shown.
    QtDockingFrame* FallbackDockingFrame() const;

    QMdiArea* m_mdi = nullptr;
    int m_defaultMenuId = 0;
    int m_currentMenuId = -1;
    std::map<int, QAction*> m_actions;
    std::map<int, std::vector<QMenu*>> m_menuBars;  // popups of each menu resource, built once
    std::vector<QAction*> m_idleActions;           // toolbar buttons
    std::vector<QAction*> m_keyActions;            // the actions with keys now
    std::map<int, QToolBar*> m_toolbarsByVisibility;
    std::vector<std::pair<int, QPointer<QWidget>>> m_commandWidgets;
    std::vector<QLabel*> m_panes;
    QTimer* m_idleTimer = nullptr;
    bool m_running = false;  // inside a command: no idle update re-enters the routing
    bool m_closing = false;
    QPointer<QtDockingFrame> m_lastDocking;  // the docking frame activated last
    int m_activationHold = 0;                // ActivationHold objects alive
};

}  // namespace fw
