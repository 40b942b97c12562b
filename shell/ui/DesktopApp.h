// CDesktopApp: the application object of the desktop program.  CMainApp's
// start-up with windows: the profile in QSettings, the main frame and its
// frame kinds, the splash window, the window placement, the About box, the
// Batch Solve dialog, the progress window of solves and the help page.
#pragma once

#include <string>

#include "shell/MainApp.h"

class CMainFrame;
namespace fw {
class QtMainWindow;
}

class CDesktopApp : public CMainApp {
public:
    CDesktopApp();
    ~CDesktopApp() override;

    CMainFrame* MainFrame() const { return m_pMainFrame; }
    // Keep the settings in this INI file instead of the user's profile (tests).
    void SetProfileFile(const std::string& path) { m_profileFile = path; }

    std::unique_ptr<fw::Progress> CreateProgress() override;
    int ChooseNewTemplate(const std::vector<fw::DocTemplate*>& candidates) override;

    // Exposed for the program's start-up and its tests.
    bool CreateMainFrame() override;
    void RestoreWindowPlacement(const int* rect, bool maximized) override;
    bool RunBatchSolveDialog(std::vector<CProblemDoc*>& chosen) override;

protected:
    void InstallProfile() override;
    void ShowSplash(bool enabled) override;
    void OnAppAbout() override;
    void OnHelp() override;

private:
    CMainFrame* m_pMainFrame = nullptr;
    std::string m_profileFile;
};

// Registers the frame kinds of the shell ("CChildFrame", "CDockingFrame")
// and the model window's ("CModelFrame" with its "CModelView"); a kind that
// is already registered is left alone.
void RegisterShellFrameKinds(fw::QtMainWindow* main);
