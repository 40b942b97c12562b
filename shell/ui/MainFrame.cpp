// The main frame.
#include "shell/ui/MainFrame.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/DrawStyles.h"
#include "platform/core/Application.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/qt/QtChildFrame.h"
#include "resources/CommandIds.h"
#include "resources/StringIds.h"
#include "shell/ui/AngleToolBar.h"
#include "shell/ui/DockingBar.h"

namespace {

const char* const kSettings = "Settings";
const char* const kBarState = "Bar State";

CMainFrame* g_mainFrame = nullptr;

// The current directory, whatever its length.
std::string CurrentDirectory()
{
    std::vector<char> buffer(512);
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (::getcwd(buffer.data(), buffer.size()))
            return buffer.data();
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

fw::Profile* ProfileOrNull()
{
    fw::Application* app = fw::GetApp();
    return app ? &app->GetProfile() : nullptr;
}

}  // namespace

CMainFrame* GetMainFrame() { return g_mainFrame; }

CMainFrame::CMainFrame() : fw::QtMainWindow(IDR_MAINFRAME)
{
    g_mainFrame = this;
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QString::fromStdString(fw::LoadString(IDS_APP_TITLE)));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon-64.png")));
    if (fw::Profile* profile = ProfileOrNull())
        m_bMDIMaximized = profile->GetInt(kSettings, "MDIMaximized", 1);

    // Toolbar visibility, the status bar and the window arrangement.
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_MODEL_TOOLBAR, ID_VIEW_POST_TOOLBAR}) {
        OnCommand(id, [this, id] { ToggleBar(id); });
        OnUpdate(id, [this, id](fw::CommandUi& ui) {
            QToolBar* bar = ToolBarByVisibilityId(id);
            ui.Enable(bar != nullptr);
            ui.SetCheck(bar && !bar->isHidden() ? 1 : 0);
        });
    }
    OnCommand(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(statusBar()->isHidden()); });
    OnUpdate(ID_VIEW_STATUS_BAR, [this](fw::CommandUi& ui) { ui.SetCheck(statusBar()->isHidden() ? 0 : 1); });
    // Cascade and Tile restore a maximised window: the preference takes the
    // state the active window had.
    OnCommand(ID_WINDOW_CASCADE, [this] {
        m_bMDIMaximized = ActiveChildMaximized();
        CascadeChildren();
    });
    for (int id : {ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT})
        OnCommand(id, [this, id] {
            m_bMDIMaximized = ActiveChildMaximized();
            TileChildren(id == ID_WINDOW_TILE_HORZ);
        });
    OnCommand(ID_WINDOW_ARRANGE, [this] { ArrangeIcons(); });
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT, ID_WINDOW_ARRANGE})
        OnUpdate(id, [this](fw::CommandUi& ui) { ui.Enable(GetActiveChild() != nullptr); });

    // With no model window (no postprocessor window) on the route, nobody
    // else answers these: the model (postprocessor) toolbar goes away and
    // pane 1 is hidden.  Those windows show their bar and pane themselves.
    OnUpdate(ID_MODEL_SELECT_MODE, [this](fw::CommandUi& ui) {
        ui.Enable(false);
        HideOwnedBar(ID_VIEW_MODEL_TOOLBAR);
    });
    OnUpdate(ID_POST_LEGEND, [this](fw::CommandUi& ui) {
        ui.Enable(false);
        HideOwnedBar(ID_VIEW_POST_TOOLBAR);
    });
}

CMainFrame::~CMainFrame()
{
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

bool CMainFrame::OnCreate()
{
    // The side bars of the problem windows, kept when their last window
    // closes, and linked to each other.
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    m_wndLeftBar = new CDockingBar(this, ID_LEFT_DOCKING_BAR, Qt::LeftDockWidgetArea);
    m_wndRightBar = new CDockingBar(this, ID_RIGHT_DOCKING_BAR, Qt::RightDockWidgetArea);
    m_wndLeftBar->SetDestroyWhenEmpty(false);
    m_wndRightBar->SetDestroyWhenEmpty(false);
    m_wndLeftBar->LinkPair(m_wndRightBar);

    // The main toolbar.
    m_wndToolBar = CreateToolBarFromResource(IDR_MAINFRAME, QStringLiteral("Standard"), ID_VIEW_TOOLBAR);
    if (!m_wndToolBar)
        return false;
    m_wndToolBar->setObjectName(QStringLiteral("MainToolBar"));

    // The two panes of the status bar: pane 1 starts hidden.
    SetPaneText(0, QString());
    SetPaneText(1, QString());
    SetPaneWidth(1, 0);

    // The model and postprocessor toolbars (a failure leaves them out).
    m_wndModelBar = new CAngleToolBar(QString::fromStdString(fw::LoadString(IDS_MODEL_TOOLBAR)), ID_MODEL_EDGE_ANGLE, this);
    if (!CreateToolBarFromResource(IDR_MODEL_TOOLBAR, m_wndModelBar->windowTitle(), ID_VIEW_MODEL_TOOLBAR,
                                   {{ID_MODEL_EDGE_ANGLE, m_wndModelBar->AngleBox()}}, m_wndModelBar)) {
        delete m_wndModelBar;
        m_wndModelBar = nullptr;
    } else {
        RegisterCommandWidget(ID_MODEL_EDGE_ANGLE, m_wndModelBar->AngleBox());
    }
    m_wndPostBar = new CAngleToolBar(QString::fromStdString(fw::LoadString(IDS_POST_TOOLBAR)), ID_POST_CONTOUR_ANGLE, this);
    if (!CreateToolBarFromResource(IDR_POST_TOOLBAR, m_wndPostBar->windowTitle(), ID_VIEW_POST_TOOLBAR,
                                   {{ID_POST_CONTOUR_ANGLE, m_wndPostBar->AngleBox()}}, m_wndPostBar)) {
        delete m_wndPostBar;
        m_wndPostBar = nullptr;
    } else {
        RegisterCommandWidget(ID_POST_CONTOUR_ANGLE, m_wndPostBar->AngleBox());
    }

    LoadBarState();
    return true;
}

void CMainFrame::LoadBarState()
{
    fw::Profile* profile = ProfileOrNull();
    if (!profile)
        return;
    const std::string state = profile->GetString(kBarState, "State");
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    // A side bar shows exactly while it holds problem windows, whatever the
    // saved state says.
    for (CDockingBar* bar : {m_wndLeftBar, m_wndRightBar})
        if (bar) {
            bar->setVisible(!bar->IsEmpty());
            bar->RecalcLayout();
        }
}

void CMainFrame::SaveBarState()
{
    if (fw::Profile* profile = ProfileOrNull())
        profile->WriteString(kBarState, "State", saveState().toBase64().toStdString());
}

// The close button and File > Exit both end here, so the placement is kept
// however the program ends.
bool CMainFrame::CloseFrame()
{
    fw::Profile* profile = ProfileOrNull();
    if (profile) {
        SaveBarState();
        const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
        profile->WriteInt(kSettings, "AppMaximized", isMaximized() ? 1 : 0);
        profile->WriteString(kSettings, "AppPosition",
                             fw::FormatPrintf("(%d,%d,%d,%d)", r.left(), r.top(), r.left() + r.width(),
                                              r.top() + r.height()));
        profile->WriteString(kSettings, "Folder", CurrentDirectory());
    }
    const int maximized = m_bMDIMaximized;
    const bool closed = fw::QtMainWindow::CloseFrame();
    if (profile) {
        profile->WriteInt(kSettings, "MDIMaximized", maximized);
        profile->Flush();
    }
    if (closed) {
        if (fw::Application* app = fw::GetApp())
            app->SaveStdProfileSettings();
    }
    return closed;
}

void CMainFrame::changeEvent(QEvent* event)
{
    // The application palette carries the system colours; a widget's own
    // palette change follows it.  Refreshing twice is harmless.
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        RefreshScreenDrawStyles();
    fw::QtMainWindow::changeEvent(event);
}

bool CMainFrame::ActiveChildMaximized() const
{
    QMdiSubWindow* active = MdiArea()->activeSubWindow();
    return active && active->isMaximized();
}

QRect CMainFrame::NewChildGeometry() const
{
    // Two thirds of the client area (never smaller than a usable window:
    // before the main window is first shown the area has no real size yet),
    // one title bar down and right of the last child window shown; back to
    // the corner when it would leave the area.
    constexpr int kMinWidth = 480, kMinHeight = 360;  // pixels
    const QSize area = MdiArea()->viewport()->size();
    const QSize size(std::max(kMinWidth, area.width() * 2 / 3), std::max(kMinHeight, area.height() * 2 / 3));
    const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    QPoint pos(0, 0);
    for (fw::QtChildFrame* other : ChildFrames())
        if (!other->isHidden() && !other->isMaximized() && !other->isMinimized())
            pos = other->geometry().topLeft() + QPoint(step, step);
    if (pos.x() + size.width() > std::max(area.width(), size.width()) ||
        pos.y() + size.height() > std::max(area.height(), size.height()))
        pos = QPoint(0, 0);
    return QRect(pos, size);
}

void CMainFrame::ShowNewChild(fw::QtChildFrame* child)
{
    bool anyVisible = false;
    for (fw::QtChildFrame* other : ChildFrames())
        if (other != child && !other->isHidden())
            anyVisible = true;
    fw::Application* app = fw::GetApp();
    const bool quiet = app && app->IsQuiet();
    // The normal geometry comes first, so a window shown maximized is
    // restored to a usable size, and windows shown side by side cascade.
    child->setGeometry(NewChildGeometry());
    if (m_bMDIMaximized && !quiet && !anyVisible)
        child->showMaximized();
    else
        child->show();
}

void CMainFrame::OnChildDestroying(fw::QtChildFrame* child)
{
    (void)child;
    m_bMDIMaximized = ActiveChildMaximized() ? 1 : 0;
}

void CMainFrame::ToggleBar(int visibilityId)
{
    if (QToolBar* bar = ToolBarByVisibilityId(visibilityId))
        bar->setVisible(bar->isHidden());
}

void CMainFrame::HideOwnedBar(int visibilityId)
{
    if (QToolBar* bar = ToolBarByVisibilityId(visibilityId))
        if (!bar->isHidden())
            bar->hide();
    SetPaneText(1, QStringLiteral(" "));
    SetPaneWidth(1, 0);
}
