// The Vellumet executable.
//
// "-h" prints the usage.  A batch run ("-solve" with problem files) always
// runs on the console, display or not: a line per solved problem and the
// final count on standard output, messages and progress on standard error,
// status 0 only when every named problem was solved.  Otherwise the desktop
// program starts (CDesktopApp); without a display it says so and how to
// solve in batch, with status 2.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ConsoleUi.h"
#include "platform/core/Ui.h"
#include "shell/MainApp.h"
#include "shell/SolveControl.h"
#include "postproc/core/ResultsTemplates.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarImport.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressDerivatives.h"
#include "solvers/StressImport.h"

#ifdef VELLUMET_WITH_UI
#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "platform/qt/QtUi.h"
#include "model/ui/ModelFrame.h"
#include "postproc/windows/ResultsWindows.h"
#include "shell/ui/DesktopApp.h"
#endif

namespace {

// A display for the windows: X11, Wayland, or a platform chosen outright
// (for example "offscreen").
bool HasDisplay()
{
#ifdef VELLUMET_WITH_UI
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return false;  // a build without windows
#endif
}

int RunConsole(const std::vector<std::string>& args)
{
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    CMainApp app;
    app.InitInstance(args);
    return app.BatchExitCode();
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    // The solver stages, before anything can be solved.
    RegisterScalarSolverStages();
    RegisterHarmonicSolverStages();
    RegisterStressSolverStages();
    SetSolverStage(kStageImportScalarSources, ImportScalarSources);
    RegisterStressImportStage();
    // The postprocessor families, before start-up registers their templates.
    AddResultsFamilies();
    // The arguments after the program name.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    // Decided before the toolkit is touched: it aborts without a display, and
    // a batch run must never show a window or wait for an answer.
    switch (ChooseStartMode(args, HasDisplay())) {
    case StartMode::Help:
        std::cout << UsageText() << std::endl;
        return 0;
    case StartMode::NeedsDisplay:
        std::cerr << NeedsDisplayText() << std::endl;
        return 2;
    case StartMode::Batch:
        return RunConsole(args);
    case StartMode::Desktop:
        break;
    }

#ifdef VELLUMET_WITH_UI
    QApplication qapp(argc, argv);
    // Qt takes the user's locale at start-up; numbers stay in the C locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon-64.png")));
    fw::SetUi(std::make_unique<fw::QtUi>());
    RegisterResultsWindows();
    // Solving threads hand their "solved" notices to the event loop.
    SetInterfacePoster([&qapp](std::function<void()> call) {
        QMetaObject::invokeMethod(&qapp, std::move(call), Qt::QueuedConnection);
    });
    // The windows of the libraries above the shell's.
    AddWindowKindRegistrar(&RegisterModelWindowKinds);
    int status = 1;
    {
        CDesktopApp app;
        if (app.InitInstance(args))
            status = app.Run();
    }
    SetInterfacePoster({});
    fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
    return status;
#else
    return 2;
#endif
}
