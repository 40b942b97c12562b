// CDesktopApp: the application object of the desktop program.  CMainApp's
// start-up with windows: the profile in QSettings, the main frame and its
// frame kinds, the splash window, the window placement, the About box, the
// Batch Solve dialog, the progress window of solves and the help page.
#pragma once

#include <QPointer>

#include <string>

#include "shell/MainApp.h"
#include "shell/ui/MainFrame.h"

class CDesktopApp : public CMainApp {
public:
    CDesktopApp();
    ~CDesktopApp() override;

    CMainFrame* MainFrame() const { return m_pMainFrame; }
    // The event loop of the desktop program, after InitInstance answered
    // true: it ends when the main window is closed for good (File/Exit or its
    // close button, after the save questions), and answers the exit status.
    int Run();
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
    // The main frame deletes itself when it is closed for good.
    QPointer<CMainFrame> m_pMainFrame;
    std::string m_profileFile;
};

// The windows of libraries that sit above the shell's (the model window)
// register their frame and view kinds through a registrar that the program
// adds before the main frame is made (app/main.cpp); the shell then calls
// each when it makes the main frame.  Adding one twice adds it once.
using WindowKindRegistrar = void (*)(fw::QtMainWindow* main);
void AddWindowKindRegistrar(WindowKindRegistrar registrar);

// Registers the frame kinds of the added registrars, then those of the shell
// ("CChildFrame", "CDockingFrame", and a plain child frame for "CModelFrame"
// when no registrar made one); a kind that is already registered is left
// alone.
void RegisterShellFrameKinds(fw::QtMainWindow* main);
