// The Vellumet executable.
//
// With a display the desktop program starts (CDesktopApp).  A batch run
// ("-solve" with problem files) without a display, or in a build without the
// user interface, runs on the console: messages go to standard error, and the
// exit status is 0 only when every named problem was solved.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/AsciiCase.h"
#include "platform/core/ConsoleUi.h"
#include "platform/core/Ui.h"
#include "shell/MainApp.h"
#include "shell/SolveControl.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressDerivatives.h"

#ifdef VELLUMET_WITH_UI
#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "platform/qt/QtUi.h"
#include "shell/ui/DesktopApp.h"
#endif

namespace {

// The batch flag, looked for before anything starts (a batch run without a
// display must not create the Qt application); the full parsing is
// CSolveCommandLineInfo's.
bool IsSolveFlag(const std::string& arg)
{
    return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/') &&
           fw::EqualsIgnoringAsciiCase(std::string_view(arg).substr(1), "solve");
}

#ifdef VELLUMET_WITH_UI
bool HasDisplay()
{
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}
#endif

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
    RegisterStressSolverStages();
    // The arguments after the program name.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    bool batch = false;
    for (const std::string& arg : args)
        batch = batch || IsSolveFlag(arg);

#ifdef VELLUMET_WITH_UI
    if (!batch || HasDisplay()) {
        QApplication qapp(argc, argv);
        // Qt takes the user's locale at start-up; numbers stay in the C locale.
        std::setlocale(LC_NUMERIC, "C");
        QLocale::setDefault(QLocale::c());
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/icon-64.png")));
        fw::SetUi(std::make_unique<fw::QtUi>());
        // Solving threads hand their "solved" notices to the event loop.
        SetInterfacePoster([&qapp](std::function<void()> call) {
            QMetaObject::invokeMethod(&qapp, std::move(call), Qt::QueuedConnection);
        });
        int status = 0;
        {
            CDesktopApp app;
            if (app.InitInstance(args))
                status = QApplication::exec();
            else
                status = batch ? app.BatchExitCode() : 1;
        }
        SetInterfacePoster({});
        fw::SetUi(std::make_unique<fw::ConsoleUi>(std::cerr));
        return status;
    }
#endif
    return RunConsole(args);
}
