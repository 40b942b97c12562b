// Input that the user gives while the program is busy reaches the windows
// that are there for it when its turn comes, given one event at a time or
// in one batch (as the window system hands over what was given meanwhile):
// each dialog that the input opens takes what is typed for it, however
// many open one after another, the keys after the one that closes a dialog
// go to the window under it, and no window that the input before is
// closing takes any.  A right click after Ctrl+F4 on a field picture meets
// what is left once its X-Y plot, table or plot legend has gone with it.
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "ui/postproc/ResultsAppFixture.h"

#include "model/ModelDoc.h"
#include "model/ModelRecords.h"
#include "model/ui/ModelView.h"
#include "platform/qt/QtUi.h"
#include "postproc/windows/FieldView.h"
#include "postproc/windows/LegendWndXY.h"
#include "postproc/windows/TableView.h"
#include "postproc/windows/XYPlotView.h"
#include "resources/CommandIds.h"
#include "resources/ids/CommandsPostproc.h"

// Qt after the engine headers: its "slots" keyword macro would empty the
// solver records' member of that name.
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/UserInput.h"

namespace {

using userinput::UserInput;

// Popups and dialogs that come up meanwhile.  A dialog that stays up once
// the input is over waits for input that never comes: it is closed after a
// while, and `leftOpen` tells.
class WindowsThatCameUp : public QObject {
public:
    WindowsThatCameUp()
    {
        qApp->installEventFilter(this);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { Look(); });
        m_watch.start(100);
    }
    ~WindowsThatCameUp() override { qApp->removeEventFilter(this); }

    int menus = 0;
    int dialogs = 0;
    bool leftOpen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (qobject_cast<QMenu*>(watched))
                ++menus;
            else if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->isModal())
                ++dialogs;
        }
        return false;
    }

private:
    void Look()
    {
        // A popup is closed at once: none should have come.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QWidget* modal = QApplication::activeModalWidget();
        m_ticks = modal ? m_ticks + 1 : 0;
        if (modal && m_ticks > 30) {
            leftOpen = true;
            modal->close();
        }
    }

    QTimer m_watch;
    int m_ticks = 0;
};

// The key that types `c` in a number.
int KeyOf(QChar c)
{
    return c == u'.' ? Qt::Key_Period : Qt::Key_0 + (c.unicode() - u'0');
}

class InputWhileBusyTest : public ResultsAppTest<testing::TestWithParam<bool>> {
protected:
    void SetUp() override
    {
        ResultsAppTest<testing::TestWithParam<bool>>::SetUp();
        app->MainFrame()->resize(1200, 800);
        app->MainFrame()->SetMDIMaximized(false);
    }

    bool InOneBatch() const { return GetParam(); }

    // Input from the window system goes through the program's own gate,
    // which this backend puts in place; message boxes stay scripted.
    fw::QtUi gate;
};

// The top vertex of acwire selected, then three times Alt+Return, Ctrl+A,
// a spacing and Return: each Selection Properties sheet opens, takes its
// spacing and closes, and the vertex keeps the last.  In one batch every
// key came before the window system gave the keyboard back to the main
// window after a sheet had gone: Alt+Return reached no shortcut, and Return
// opened the third sheet from the model window, with nothing typed in it.
TEST_P(InputWhileBusyTest, SelectionSheetsOpenedOneAfterAnotherEachTakeWhatIsTypedForThem)
{
    CModelView* view = OpenModel("acwire");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    CModelDoc* doc = view->GetDocument();
    CModelVertex* top = doc->VertexAtPoint(0.0f, 0.05f, 1e-5);
    ASSERT_NE(top, nullptr);
    doc->SelectAtPoint(0.0f, 0.05f, 1e-5, 1);
    ASSERT_TRUE(top->nFlags & VF_SELECTED);
    // The window manager gives the keyboard back to the main window a
    // moment after a sheet has gone; a user types slower than that.
    const userinput::WindowManager windowManager(*app->MainFrame(), 5);
    const WindowsThatCameUp cameUp;
    UserInput input(*app->MainFrame());
    for (const char* spacing : {"0.00018", "0.0001", "0.0002"}) {
        input.Key(Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));
        input.Key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        for (const QChar c : QString::fromLatin1(spacing))
            input.Key(KeyOf(c), Qt::NoModifier, QString(c));
        input.Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    }
    userinput::Give(input, InOneBatch(), 40);
    userinput::PumpUntil([&] { return !QApplication::activeModalWidget(); });
    EXPECT_EQ(cameUp.dialogs, 3);
    EXPECT_FALSE(cameUp.leftOpen) << "a sheet waited for what was typed for it";
    top = doc->VertexAtPoint(0.0f, 0.05f, 1e-5);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->nFlags & VF_USERSPACING);
    EXPECT_FLOAT_EQ(top->fSpacing, 0.0002f);
}

// A Selection Properties sheet up and given the keyboard, then Return,
// Ctrl+A and Delete: the sheet closes, and Ctrl+A and Delete act in the
// model window, which has the keyboard again.  In one batch the window
// system gave every key to the sheet, and the keys after its Return were
// lost with it.
TEST_P(InputWhileBusyTest, KeysTypedAfterTheKeyThatClosesADialogGoToTheWindowUnderIt)
{
    CModelView* view = OpenModel("acwire");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    CModelDoc* doc = view->GetDocument();
    doc->SelectAtPoint(0.0f, 0.05f, 1e-5, 1);
    const userinput::WindowManager windowManager(*app->MainFrame(), 5);
    const WindowsThatCameUp cameUp;
    UserInput open(*app->MainFrame());
    open.Key(Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));
    UserInput typed(*app->MainFrame());
    typed.Key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"))
        .Key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"))
        .Key(Qt::Key_Delete);
    // Typed once the sheet has the keyboard.
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        QWidget* sheet = QApplication::activeModalWidget();
        if (!sheet || QGuiApplication::focusWindow() != sheet->windowHandle())
            return;
        typing.stop();
        if (InOneBatch())
            typed.GiveInOneBatch();
        else
            typed.Give(40);
    });
    typing.start(20);
    open.Give();
    userinput::PumpUntil([&] { return typed.Given() && !QApplication::activeModalWidget(); }, 5000);
    userinput::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(cameUp.dialogs, 1);
    EXPECT_FALSE(cameUp.leftOpen);
    CSelectionStats stats;
    doc->GetSelectionStats(stats);
    EXPECT_EQ(stats.vertices[0].vertices, 0) << "Ctrl+A and Delete did not reach the model window";
    EXPECT_EQ(stats.edges[0].edges, 0);
}

INSTANTIATE_TEST_SUITE_P(OneAtATimeAndInOneBatch, InputWhileBusyTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("InOneBatch") : std::string("OneAtATime");
                         });

// The windows that a field picture's close takes with it, closed once
// control is back in the event loop: its X-Y plot, its table, and the plot's
// legend (with the plot).
class ClosingWindowTest : public ResultsAppTest<testing::TestWithParam<std::tuple<const char*, bool>>> {
protected:
    void SetUp() override
    {
        ResultsAppTest<testing::TestWithParam<std::tuple<const char*, bool>>>::SetUp();
        app->MainFrame()->resize(1200, 800);
        app->MainFrame()->SetMDIMaximized(false);
    }

    fw::QtUi gate;
};

// Ctrl+F4 on the field picture, then a right click in the window that goes
// with it: the window closes, and the click meets what is left there (the
// empty workspace), as it does given a moment later.  In one batch the
// press reached the window on its way out, whose context menu went with it
// inside the menu's own loop (a heap-use-after-free).
TEST_P(ClosingWindowTest, ARightClickAfterCtrlF4MeetsWhatIsLeftOnceTheWindowHasGone)
{
    const std::string kind = std::get<0>(GetParam());
    FieldView* field = OpenExample("acwire");
    ASSERT_NE(field, nullptr);
    field->m_Contour.AddPart()->AddLineOrArc(0.0f, 0.0f, CHitResult{}, 0.01f, 0.0f, CHitResult{}, 0);
    field->m_Contour.Recalculate();
    QWidget* target = nullptr;
    if (kind == "table") {
        TableView* table = field->OnTable();
        ASSERT_NE(table, nullptr);
        target = table->viewport();
    } else {
        field->SendCommand(ID_POST_XY_PLOT);
        dialogtest::Pump();
        XYPlotView* plot = field->FindXYPlot();
        ASSERT_NE(plot, nullptr);
        target = plot;
        if (kind == "legend") {
            const QList<CLegendWndXY*> legends = app->MainFrame()->findChildren<CLegendWndXY*>();
            ASSERT_EQ(legends.size(), 1);
            target = legends.front()->viewport();
        }
    }
    app->MainFrame()->Action(ID_WINDOW_TILE_HORZ)->trigger();
    dialogtest::Pump();
    ASSERT_NE(field->GetParentFrame(), nullptr);
    field->GetParentFrame()->ActivateFrame();
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    dialogtest::Pump();
    ASSERT_TRUE(target->isVisible());
    QPointer<QWidget> closing = target;
    QPointer<QWidget> picture = field;
    const WindowsThatCameUp cameUp;
    UserInput input(*app->MainFrame());
    input.Key(Qt::Key_F4, Qt::ControlModifier).RightClick(target, target->rect().center());
    userinput::Give(input, std::get<1>(GetParam()));
    userinput::PumpUntil([&] { return !closing; });
    EXPECT_FALSE(picture) << "Ctrl+F4 did not close the field picture";
    EXPECT_FALSE(closing) << "the " << kind << " did not go with its field picture";
    EXPECT_EQ(cameUp.menus, 0) << "the right click reached the " << kind << " on its way out";
}

INSTANTIATE_TEST_SUITE_P(PlotTableAndLegend, ClosingWindowTest,
                         testing::Combine(testing::Values("plot", "table", "legend"), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_InOneBatch" : "_OneAtATime");
                         });

}  // namespace
