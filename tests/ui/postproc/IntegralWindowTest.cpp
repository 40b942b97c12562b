// Integral Values in the field window of the solved coaxial capacitor: the
// command waits for a contour, then opens the calculator modally on the
// window's document, which calculates the charge inside a circle round the
// inner conductor (80.26 pF/m at 100 V).
#include <cmath>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "app/tools/ExampleModels.h"
#include "platform/core/ScriptedUi.h"
#include "postproc/core/Contour.h"
#include "postproc/core/ShowDoc.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/IntegralDlg.h"
#include "postproc/windows/ResultsWindows.h"
#include "resources/CommandIds.h"
#include "resources/ids/IntegralIds.h"
#include "shell/ProblemDoc.h"
#include "shell/SolveControl.h"
#include "shell/TemplateSlots.h"
#include "platform/core/DocTemplate.h"
#include "shell/ui/DesktopApp.h"
#include "solvers/HarmonicSolver.h"
#include "solvers/ScalarSolver.h"
#include "solvers/StressSolver.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

// Runs `act` on the calculator once it is up modally (a repeating timer
// looks for it a bounded number of times).
class CalculatorAnswer : public QObject {
public:
    explicit CalculatorAnswer(std::function<void(CIntegralDlg&)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Look(); });
        m_timer.start();
    }
    bool answered = false;

private:
    void Look()
    {
        if (++m_looks > 4000) {
            m_timer.stop();
            return;
        }
        auto* dlg = dynamic_cast<CIntegralDlg*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        m_timer.stop();
        answered = true;
        m_act(*dlg);
    }
    std::function<void(CIntegralDlg&)> m_act;
    QTimer m_timer;
    int m_looks = 0;
};

class IntegralWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        fw::InstallScriptedUi();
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
    std::unique_ptr<CDesktopApp> app;
};

}  // namespace

TEST_F(IntegralWindowTest, TheCommandWaitsForAContourAndOpensTheCalculator)
{
    const std::string folder = dir.path().toStdString();
    vmexamples::Make("coax", folder, 1.0);
    auto* problem =
        dynamic_cast<CProblemDoc*>(ProblemTemplate()->OpenDocumentFile(folder + "/coax.pbm", false, false));
    ASSERT_NE(problem, nullptr);
    ASSERT_TRUE(SolveProblemNow(*problem));
    problem->OnAnalyzeResults();
    auto* doc = dynamic_cast<ShowDoc*>(problem->m_pResultsDoc);
    ASSERT_NE(doc, nullptr);
    dialogtest::Pump();
    auto* view = dynamic_cast<FieldView*>(doc->GetViews()[0]);
    ASSERT_NE(view, nullptr);

    EXPECT_FALSE(view->QueryCommand(ID_POST_INTEGRAL_VALUES).enabled);
    CContour& contour = view->m_Contour;
    CContourPart* p = contour.AddPart();
    const CHitResult none{};
    p->AddLineOrArc(0.02f, 0.0f, none, -0.02f, 0.0f, none, 3.141592653589793);
    p->AddLineOrArc(-0.02f, 0.0f, none, 0.02f, 0.0f, none, 3.141592653589793);
    contour.Recalculate();
    EXPECT_TRUE(view->QueryCommand(ID_POST_INTEGRAL_VALUES).enabled);

    std::string copied;
    CalculatorAnswer answer([&](CIntegralDlg& dlg) {
        QListWidget* list = dlg.QuantityList();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().trimmed() == "Electrical charge")
                list->setCurrentRow(i);
        dialogtest::Pump();
        dialogtest::Click(dlg.GetDlgItem(IDC_INTEGRAL_CALCULATE));
        dlg.ValueList()->setCurrentRow(0);
        copied = dlg.CopyText();
        dlg.EndDialog(fw::IdCancel);
    });
    EXPECT_TRUE(view->SendCommand(ID_POST_INTEGRAL_VALUES));
    EXPECT_TRUE(answer.answered);
    // q = C V = 8.026e-9 C on the meshed capacitor.
    ASSERT_EQ(copied.rfind("Electrical charge\r\n\tq = ", 0), 0u) << copied;
    const double q = std::atof(copied.c_str() + std::string("Electrical charge\r\n\tq = ").size());
    EXPECT_NEAR(q, 8.026e-9, 0.005 * 8.026e-9) << copied;
}
