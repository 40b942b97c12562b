// The desktop program with the results windows and every solver stage
// registered, its profile in a scratch folder: the set-up shared by the
// tests that solve an example and drive its field window.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"
#include "shell/ProblemDoc.h"
#include "postproc/windows/ResultsWindows.h"
#include "shell/SolveControl.h"
#include "shell/ui/DesktopApp.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QTemporaryDir>

template <class Base = testing::Test>
class ResultsAppTest : public Base {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        ResultsFamilies().Clear();
        RegisterResultsWindows();
        RegisterScalarSolverStages();
        RegisterStressSolverStages();
        RegisterHarmonicSolverStages();
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
    }
    void TearDown() override
    {
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClearSolverStages();
        ResultsFamilies().Clear();
    }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};
