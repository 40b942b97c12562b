// The desktop application.
#include "shell/ui/DesktopApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>
#include <algorithm>
#include <vector>

#include <QStatusBar>
#include <QUrl>

#include "data/ui/DataTreeView.h"
#include "data/ui/LabelSheets.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/core/Ui.h"
#include "platform/qt/QtChildFrame.h"
#include "platform/qt/QtProfile.h"
#include "platform/qt/QtProgress.h"
#include "platform/qt/QtUi.h"
#include "resources/StringIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ui/AboutDlg.h"
#include "shell/ui/BatchSolveDlg.h"
#include "shell/ui/ChildFrame.h"
#include "shell/ui/DockingBar.h"
#include "shell/ui/ProblemSheet.h"
#include "shell/ui/ProblemTreeView.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/SplashWnd.h"
#include "shell/ui/SystemColors.h"

namespace {

// A static inside the function is built on first use, so a registrar can be added even while other
// global objects are still being initialised.
std::vector<WindowKindRegistrar>& Registrars()
{
    static std::vector<WindowKindRegistrar> registrars;
    return registrars;
}

// The first registration of a kind wins; a later factory for the same name is dropped.
void RegisterIfMissing(const std::string& kind, fw::FrameFactory factory)
{
    if (!fw::FindFrameKind(kind))
        fw::RegisterFrameKind(kind, std::move(factory));
}

// The bar that takes new problem windows: the main frame's left bar (a
// plain main window gets one of its own).
CDockingBar* LeftDockingBar(fw::QtMainWindow* main)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(main); frame && frame->LeftBar())
        return frame->LeftBar();
    // Finds the bar an earlier call made for a plain main window, so further problem windows share
    // it instead of each getting a new one.
    for (CDockingBar* bar : main->findChildren<CDockingBar*>())
        if (bar->GetDlgCtrlID() == ID_LEFT_DOCKING_BAR)
            return bar;
    auto* bar = new CDockingBar(main, ID_LEFT_DOCKING_BAR, Qt::LeftDockWidgetArea);
    // The bar outlives its last frame and can take the next problem window.
    bar->SetDestroyWhenEmpty(false);
    return bar;
}

}  // namespace

void AddWindowKindRegistrar(WindowKindRegistrar registrar)
{
    auto& all = Registrars();
    // Registrars are plain function pointers, so comparing addresses is enough to detect a repeat.
    if (std::find(all.begin(), all.end(), registrar) == all.end())
        all.push_back(registrar);
}

// The factories capture the main window pointer, so the kinds must be unregistered before that
// window is deleted, as ~CDesktopApp does. A second call for another window would leave kinds
// still registered bound to the first one.
void RegisterShellFrameKinds(fw::QtMainWindow* main)
{
    // The windows of the libraries above the shell (the model window) first,
    // so the plain child frame only stands in where none registered.
    for (WindowKindRegistrar registrar : Registrars())
        registrar(main);
    RegisterIfMissing("CChildFrame", [main](fw::DocTemplate& t, fw::Document* d, fw::Frame*) {
        return fw::CreateFrameWithView<CChildFrame>(main, t, d);
    });
    RegisterIfMissing("CModelFrame", [main](fw::DocTemplate& t, fw::Document* d, fw::Frame*) {
        return fw::CreateFrameWithView<CChildFrame>(main, t, d);
    });
    RegisterIfMissing("CDockingFrame", [main](fw::DocTemplate& t, fw::Document* d, fw::Frame*) {
        return CDockingDocTemplate::CreateFrame(main, LeftDockingBar(main), t, d);
    });
}

// Registers what needs no main window. Frame kinds capture the main window and therefore wait for
// CreateMainFrame.
CDesktopApp::CDesktopApp()
{
    // The screen's pen-and-brush sets take the desktop's colours.
    InstallQtDisplaySource();
    RegisterDataViewKinds();
    RegisterScalarLabelSheets();
    RegisterProblemViewKinds();
    InstallProblemSheets();
}

CDesktopApp::~CDesktopApp()
{
    // Documents close before their windows go; then the frame kinds that
    // point at the main window are dropped.
    CloseAllDocuments();
    // These hooks belong to the class, not to an instance, and would otherwise remain set after
    // the application object is gone.
    CProblemDoc::SetNewProblemWizard({});
    CProblemDoc::SetProblemPropertiesSheet({});
    for (const char* kind : {"CChildFrame", "CModelFrame", "CDockingFrame"})
        fw::UnregisterFrameKind(kind);
    // The interface object is reached through a global accessor, so it must let go of the main
    // window before the window is deleted. With another interface the cast gives null and nothing
    // needs undoing.
    if (auto* ui = dynamic_cast<fw::QtUi*>(&fw::GetUi())) {
        ui->SetStatusSink({});
        ui->SetOwnerWindow(nullptr);
    }
    // The base class drops its pointer before the frame dies. The QPointer is already null if the
    // frame deleted itself on closing, and deleting null does nothing.
    SetMainFrame(nullptr);
    delete m_pMainFrame.data();
    RemoveQtDisplaySource();
}

int CDesktopApp::Run()
{
    if (!m_pMainFrame)
        return 1;
    // Only the main window's end ends the program: a message box or dialog
    // that closes while the main window is hidden does not.
    QApplication::setQuitOnLastWindowClosed(false);
    // Quitting hangs on the frame's destruction, not on its hiding. The connection is removed
    // after exec returns, so a frame deleted later by the destructor does not ask for an exit
    // again.
    const QMetaObject::Connection ending = QObject::connect(
        m_pMainFrame.data(), &fw::QtMainWindow::FrameDestroyed, qApp, [] { QCoreApplication::exit(0); });
    const int status = QApplication::exec();
    QObject::disconnect(ending);
    return status;
}

void CDesktopApp::InstallProfile()
{
    // A file name set through SetProfileFile takes precedence, so it must be set before the
    // profile is installed.
    if (!m_profileFile.empty())
        SetProfile(std::make_unique<fw::QtProfile>(m_profileFile));
    else
        SetProfile(std::make_unique<fw::QtProfile>(fw::LoadString(IDS_REGISTRY_KEY), fw::LoadString(IDS_APP_TITLE)));
}

bool CDesktopApp::CreateMainFrame()
{
    auto* frame = new CMainFrame;
    // A frame that fails to create is deleted before it is stored, so m_pMainFrame stays null and
    // Run answers 1.
    if (!frame->OnCreate()) {
        delete frame;
        return false;
    }
    m_pMainFrame = frame;
    SetMainFrame(frame);
    RegisterShellFrameKinds(frame);
    if (auto* ui = dynamic_cast<fw::QtUi*>(&fw::GetUi())) {
        ui->SetOwnerWindow(frame);
        // The sink holds a QPointer because the frame can delete itself while the sink is still
        // installed; texts arriving after that are dropped.
        ui->SetStatusSink([frame = QPointer<CMainFrame>(frame)](const std::string& text) {
            if (!frame)
                return;
            frame->SetPaneText(0, QString::fromStdString(text));
            // repaint draws at once, so the text appears even while a long operation keeps the
            // event loop waiting.
            frame->statusBar()->repaint();
        });
    }
    return true;
}

void CDesktopApp::ShowSplash(bool enabled)
{
    CSplashWnd::EnableSplashScreen(enabled);
    CSplashWnd::ShowSplashScreen(m_pMainFrame);
    // There may be no current splash window, so the pointer is tested before it is used.
    if (CSplashWnd* splash = CSplashWnd::Current())
        splash->SetStartupDone(true);
}

void CDesktopApp::RestoreWindowPlacement(const int* rect, bool maximized)
{
    if (!m_pMainFrame)
        return;
    if (rect) {
        // The stored right and bottom lie one past the last pixel, while QRect's corner is
        // inclusive. {100, 50, 900, 650} becomes 800 by 600.
        QRect r(QPoint(rect[0], rect[1]), QPoint(rect[2] - 1, rect[3] - 1));
        // A stored rectangle that is empty, off every screen or larger than
        // the screen is brought back onto the screen it mostly lies on.
        QScreen* screen = QGuiApplication::screenAt(r.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect avail = screen->availableGeometry();
            // The lower limit is itself capped by the screen, since std::clamp needs low <= high:
            // on a screen 160 wide both limits are 160.
            const int w = std::clamp(r.width(), std::min(200, avail.width()), avail.width());
            const int h = std::clamp(r.height(), std::min(150, avail.height()), avail.height());
            // The size is settled first because the position limit depends on it. On a screen
            // spanning 0 to 1919 a window 800 wide can start at 1120 at most.
            const int x = std::clamp(r.left(), avail.left(), avail.right() - w + 1);
            const int y = std::clamp(r.top(), avail.top(), avail.bottom() - h + 1);
            r = QRect(x, y, w, h);
        }
        // Set before maximizing, so that restoring the window later returns it to this rectangle.
        m_pMainFrame->setGeometry(r);
        if (maximized)
            m_pMainFrame->showMaximized();
        else
            m_pMainFrame->show();
    } else {
        // Without a stored rectangle the window opens at a default size, and the maximized flag is
        // not used.
        m_pMainFrame->resize(1000, 700);
        m_pMainFrame->show();
    }
    m_pMainFrame->repaint();
}

bool CDesktopApp::RunBatchSolveDialog(std::vector<CProblemDoc*>& chosen)
{
    CBatchSolveDlg dlg(GetOpenProblems(), m_pMainFrame);
    // On Cancel the caller's vector is left as it was.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    chosen = dlg.Chosen();
    return true;
}

void CDesktopApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainFrame);
    dlg.exec();
}

void CDesktopApp::OnHelp()
{
    // The program's own help page, installed beside the program or in the
    // shared data folder; without one, say that help is not installed.
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + QStringLiteral("/help/index.html"),
                                     dir + QStringLiteral("/../share/vellumet/help/index.html")}) {
        const QFileInfo info(candidate);
        // A page that exists but cannot be opened counts as missing, and the next place is tried.
        if (info.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath())))
            return;
    }
    CMainApp::OnHelp();
}

std::unique_ptr<fw::Progress> CDesktopApp::CreateProgress()
{
    // Widgets need a QApplication. With a plain QCoreApplication, or none, the base class supplies
    // the progress object.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return CMainApp::CreateProgress();
    return std::make_unique<fw::QtProgress>(fw::LoadString(IDS_TIME_ELAPSED));
}

int CDesktopApp::ChooseNewTemplate(const std::vector<fw::DocTemplate*>& candidates)
{
    QStringList names;
    for (fw::DocTemplate* t : candidates)
        names << QString::fromStdString(t->GetDocString(fw::DocTemplate::FileNewName));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(m_pMainFrame, QStringLiteral("New"), QStringLiteral("&New"), names,
                                                 0, false, &ok);
    if (!ok)
        return -1;
    // The names were added in the order of candidates, so the position of the chosen name is also
    // the index of its template; Cancel answers -1.
    return names.indexOf(chosen);
}
