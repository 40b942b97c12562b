// The desktop program with the results windows and every solver stage
// registered, its profile in a scratch folder: the set-up shared by the
// tests that solve an example and drive its field window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/ShowDoc.h"
#include "shell/ProblemDoc.h"
#include "postproc/windows/ResultsWindows.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "model/ModelDoc.h"
#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/FieldViewDlg.h"
#include "resources/CommandIds.h"
#include "ui/dialogs/DialogTestSupport.h"

template <class Base = testing::Test>
class ResultsAppTest : public Base {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        ResultsFamilies().Clear();
        // The model window too, so a test can open a model beside its results.
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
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
        // Whatever a test changed goes without a question.
        for (fw::Document* doc : app ? app->GetOpenDocuments() : std::vector<fw::Document*>{})
            doc->SetModifiedFlag(0);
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

    // The model window of the example `name`, made in the scratch folder.
    CModelView* OpenModel(const std::string& name)
    {
        const std::string folder = dir.path().toStdString();
        vmexamples::Make(name, folder, 1.0);
        auto* doc = dynamic_cast<CModelDoc*>(app->OpenDocumentFile(folder + "/" + name + ".mod"));
        dialogtest::Pump();
        for (QMdiSubWindow* w : app->MainFrame()->MdiArea()->subWindowList())
            if (auto* frame = qobject_cast<CModelFrame*>(w))
                if (doc && frame->ModelView() && frame->ModelView()->GetDocument() == doc)
                    return frame->ModelView();
        return nullptr;
    }

    // Window/New Window from the main menu on the active picture `view`:
    // the new picture of the same document, null when none came.
    FieldView* NewWindowOf(FieldView& view)
    {
        QAction* action = app->MainFrame()->Action(ID_WINDOW_NEW);
        if (!action)
            return nullptr;
        action->trigger();
        dialogtest::Pump();
        ShowDoc* doc = view.GetDocument();
        FieldView* copy = nullptr;
        for (fw::View* v : doc ? doc->GetViews() : std::vector<fw::View*>{})
            if (auto* f = dynamic_cast<FieldView*>(v); f && f != &view)
                copy = f;
        return copy;
    }

    // A command that runs a modal `Dialog`, as the user runs it: `run`
    // starts the command, the dialog is driven by `drive`, then OK (or
    // Cancel).  False when no such dialog came up; the dialog closes
    // whatever `drive` does.
    template <class Dialog>
    static bool RunModal(const std::function<void()>& run, const std::function<void(Dialog&)>& drive, bool ok = true)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            driven = true;
            drive(*dlg);
            if (ok && dlg->isVisible())
                dialogtest::Click(dlg->GetDlgItem(fw::IdOk));
            if (dlg->isVisible())
                dlg->OnCancel();
        });
        run();
        return driven;
    }

    // View/Field Picture on the picture (RunModal).
    static bool RunFieldView(FieldView& view, const std::function<void(CFieldViewDlg&)>& drive, bool ok = true)
    {
        return RunModal<CFieldViewDlg>([&] { view.ExecuteCommand(ID_POST_FIELD_PICTURE); }, drive, ok);
    }

    // The harmonic Field View: `degrees` typed in the phase box key by key,
    // with the colour map of quantity `quantity`'s momentary value when
    // given, then `beforeOk` when given, then OK.
    static bool ApplyPhase(FieldView& view, const std::string& degrees, int quantity = -1,
                           const std::function<void()>& beforeOk = {})
    {
        return RunFieldView(view, [&](CFieldViewDlg& dlg) {
            dialogtest::Click(dlg.GetDlgItem(kPhaseEdit));
            dialogtest::Retype(degrees);
            if (quantity >= 0) {
                dlg.SetCurSel(dlg.ListId(), quantity);
                dlg.SendNotify(dlg.ListId(), fw::Notify::ListSelChange);
                dialogtest::Click(dlg.GetDlgItem(kMomentaryRadio));
            }
            if (beforeOk)
                beforeOk();
        });
    }
    static constexpr int kPhaseEdit = 1114, kMomentaryRadio = 1107;

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};
