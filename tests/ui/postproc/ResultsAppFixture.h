// The desktop program with the results windows and every solver stage
// registered, its profile in a scratch folder: the set-up shared by the
// tests that solve an example and drive its field window.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/ShowDoc.h"
#include "shell/ProblemDoc.h"
#include "postproc/windows/ResultsWindows.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QTemporaryDir>

#include "postproc/windows/FieldView.h"
#include "ui/dialogs/DialogTestSupport.h"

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

    // The example `name` made in the scratch folder, solved, and its results
    // opened through View Results: the field picture's view, nullptr when a
    // step failed.
    FieldView* OpenExample(const std::string& name)
    {
        const std::string folder = dir.path().toStdString();
        vmexamples::Make(name, folder, 1.0);
        auto* problem = dynamic_cast<CProblemDoc*>(
            ProblemTemplate()->OpenDocumentFile(folder + "/" + name + ".pbm", false, false));
        if (!problem || !SolveProblemNow(*problem))
            return nullptr;
        problem->OnAnalyzeResults();
        auto* doc = dynamic_cast<ShowDoc*>(problem->m_pResultsDoc);
        if (!doc || doc->GetViews().empty())
            return nullptr;
        dialogtest::Pump();
        return dynamic_cast<FieldView*>(doc->GetViews()[0]);
    }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};
