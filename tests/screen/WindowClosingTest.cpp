// Closing windows and documents on a real X server, with every kind of
// child window open: the coax problem in its bar, its model window, its
// results with a contour, the table, the X-Y plot and a second field
// window.  Each kind in turn is the active window, and then it is closed
// alone (Ctrl+F4), or its document is closed (File/Close), or its problem is
// closed, or the program ends (File/Exit, which also writes the profile).  The workspace gives the focus to the next
// window while the closed one is taken down, and on a real server the focus
// change reaches the window that takes it at once: nothing may draw a
// window that is half gone meanwhile (the sanitizers see it).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/ui/ModelFrame.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/Frame.h"
#include "platform/core/Profile.h"
#include "platform/core/View.h"
#include "postproc/core/Contour.h"
#include "postproc/windows/FieldFrame.h"
#include "postproc/windows/TableView.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/ids/CommandsPlatform.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/MainFrame.h"
#include "ui/postproc/ResultsAppFixture.h"

// Qt after the engine headers (see ResultsAppFixture.h).
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>

namespace {

enum class Active { Model, Field, Table, Plot, SecondField };
enum class Closing { ActiveChild, Document, Problem, Exit };

struct Case {
    Active active;
    Closing closing;
};

std::string Name(const testing::TestParamInfo<Case>& info)
{
    static const char* const kActive[] = {"Model", "Field", "Table", "Plot", "SecondField"};
    static const char* const kClosing[] = {"CtrlF4", "FileClose", "CloseProblem", "Exit"};
    return std::string(kActive[static_cast<int>(info.param.active)]) + "Active_" +
           kClosing[static_cast<int>(info.param.closing)];
}

// Counts the paints of any widget while it lives: windows that are taken
// down draw nothing before control is back in the event loop.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        dialogtest::Pump();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class WindowClosingTest : public ResultsAppTest<testing::TestWithParam<Case>> {
protected:
    void SetUp() override
    {
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        ResultsAppTest::SetUp();
    }

    CMainFrame* Main() const { return app->MainFrame(); }

    // The windows a user opens on the solved coax, each shown in its turn.
    void OpenEverything()
    {
        const std::string folder = dir.path().toStdString();
        vmexamples::Make("coax", folder, 1.0);
        Main()->resize(1200, 800);
        // The active window, so that the focus moves as the user sees it.
        ASSERT_TRUE(dialogtest::Activate(*Main()));
        problem = dynamic_cast<CProblemDoc*>(app->OpenDocumentFile(folder + "/coax.pbm"));
        ASSERT_NE(problem, nullptr);
        ASSERT_TRUE(SolveProblemNow(*problem));
        ASSERT_NE(app->OpenDocumentFile(folder + "/coax.mod"), nullptr);
        model = dynamic_cast<QMdiSubWindow*>(Main()->GetActiveChild());
        ASSERT_NE(model, nullptr);

        problem->OnAnalyzeResults();
        auto* doc = dynamic_cast<ShowDoc*>(problem->m_pResultsDoc);
        ASSERT_NE(doc, nullptr);
        Settle();
        auto* view = dynamic_cast<FieldView*>(doc->GetViews().front());
        ASSERT_NE(view, nullptr);
        field = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame());
        CContour& contour = view->EditedContour();
        contour.AddPart()->AddLineOrArc(0.0f, 0.0f, CHitResult{}, 0.01f, 0.0f, CHitResult{}, 0);
        contour.Recalculate();
        TableView* tableView = view->OnTable();
        ASSERT_NE(tableView, nullptr);
        table = dynamic_cast<QMdiSubWindow*>(tableView->GetParentFrame());
        Settle();
        view->OnXYPlot();
        Settle();
        ASSERT_NE(view->FindXYPlot(), nullptr);
        plot = dynamic_cast<QMdiSubWindow*>(view->FindXYPlot()->GetParentFrame());
        view->Frame()->OnWindowNew();
        Settle();
        second = dynamic_cast<QMdiSubWindow*>(Main()->GetActiveChild());
        for (QMdiSubWindow* w : {model, field, table, plot, second})
            ASSERT_NE(w, nullptr);
        ASSERT_NE(second, field);
        ASSERT_EQ(ShownWindows(), 5);
    }

    // The data document of the problem has a hidden window of its own.
    int ShownWindows() const
    {
        int shown = 0;
        for (QMdiSubWindow* w : Main()->MdiArea()->subWindowList())
            shown += !w->isHidden();
        return shown;
    }

    QMdiSubWindow* Window(Active which) const
    {
        switch (which) {
        case Active::Model: return model;
        case Active::Field: return field;
        case Active::Table: return table;
        case Active::Plot: return plot;
        case Active::SecondField: return second;
        }
        return nullptr;
    }

    CProblemDoc* problem = nullptr;
    QPointer<QMdiSubWindow> model, field, table, plot, second;
};

TEST_P(WindowClosingTest, ClosingNeverDrawsAWindowThatIsGoing)
{
    ASSERT_NO_FATAL_FAILURE(OpenEverything());
    const Case c = GetParam();
    QPointer<QMdiSubWindow> active = Window(c.active);
    auto* frame = dynamic_cast<fw::Frame*>(active.data());
    ASSERT_NE(frame, nullptr);
    frame->ActivateFrame();
    Settle();
    ASSERT_EQ(Main()->GetActiveChild(), frame);

    switch (c.closing) {
    case Closing::ActiveChild: {
        {
            PaintCounter counter;
            Main()->CloseActiveChild();
            EXPECT_EQ(counter.paints, 0) << "drawn while the window was taken down";
        }
        Settle();
        EXPECT_TRUE(active.isNull());
        // A field window takes its own table and plot along; the rest stay.
        EXPECT_EQ(model.isNull(), c.active == Active::Model);
        EXPECT_GE(ShownWindows(), 2);
        EXPECT_NE(Main()->GetActiveChild(), nullptr);
        break;
    }
    case Closing::Document: {
        {
            PaintCounter counter;
            ASSERT_TRUE(Main()->RunCommand(ID_FILE_CLOSE));
            EXPECT_EQ(counter.paints, 0) << "drawn while the windows were taken down";
        }
        Settle();
        // The model's window goes alone; the results go with all their windows.
        EXPECT_EQ(model.isNull(), c.active == Active::Model);
        for (QMdiSubWindow* w : {field, table, plot, second})
            EXPECT_EQ(w == nullptr, c.active != Active::Model);
        EXPECT_EQ(GetOpenProblems().size(), 1u);
        EXPECT_EQ(problem->m_pResultsDoc == nullptr, c.active != Active::Model);
        break;
    }
    case Closing::Problem: {
        {
            PaintCounter counter;
            problem->ExecuteCommand(ID_FILE_CLOSE);
            EXPECT_EQ(counter.paints, 0) << "drawn while the windows were taken down";
        }
        Settle();
        EXPECT_TRUE(GetOpenProblems().empty());
        // The results go with their problem; the model window stays.
        for (QMdiSubWindow* w : {field, table, plot, second})
            EXPECT_EQ(w, nullptr);
        EXPECT_FALSE(model.isNull());
        break;
    }
    case Closing::Exit: {
        const std::string profileFile = dir.filePath("profile.ini").toStdString();
        QPointer<CMainFrame> main = Main();
        QAction* exit = main->Action(ID_APP_EXIT);
        main->UpdateActions({exit});
        ASSERT_TRUE(exit->isEnabled());
        {
            PaintCounter counter;
            exit->trigger();
            EXPECT_EQ(counter.paints, 0) << "drawn while the windows were taken down";
        }
        Settle();
        EXPECT_TRUE(main.isNull());
        EXPECT_TRUE(app->GetOpenDocuments().empty());
        // What the program keeps of the run is on disk.
        QSettings written(QString::fromStdString(profileFile), QSettings::IniFormat);
        EXPECT_FALSE(written.value(QStringLiteral("Settings/AppPosition")).toString().isEmpty());
        EXPECT_TRUE(written.contains(QStringLiteral("Settings/MDIMaximized")));
        bool recent = false;
        for (const QString& key : written.allKeys())
            recent = recent || written.value(key).toString().endsWith(QStringLiteral("coax.pbm"));
        EXPECT_TRUE(recent) << "the recent files";
        break;
    }
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (Closing closing : {Closing::ActiveChild, Closing::Document, Closing::Problem, Closing::Exit})
        for (Active active : {Active::Model, Active::Field, Active::Table, Active::Plot, Active::SecondField})
            cases.push_back({active, closing});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfChild, WindowClosingTest, testing::ValuesIn(AllCases()), Name);

}  // namespace
