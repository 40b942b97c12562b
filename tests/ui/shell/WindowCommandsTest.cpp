// The workspace's window commands in the running program, with a solved
// problem in the side bar and three child windows: its data window (made
// first, hidden, when the problem opened), which is minimised, and two field
// windows of its results ("Postprocessing coax.pbm:1" and ":2").  The keys go to the next and the previous child window
// through all of them and close the active one; Cascade and Tile arrange the
// windows that are not minimised above the row of icons, Arrange Icons lines
// the icons up and moves nothing else; the Window menu lists the child
// windows only.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The solver stages before any Qt header: Qt's "slots" keyword macro would
// empty the solver records' member of that name.
#include "ui/postproc/ResultsAppFixture.h"

#include "data/DataDoc.h"
#include "platform/qt/QtChildFrame.h"
#include "postproc/core/ShowDoc.h"
#include "resources/CommandIds.h"
#include "shell/ui/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "ui/dialogs/DialogTestSupport.h"

namespace {

class WindowCommandsTest : public ResultsAppTest<> {
protected:
    void SetUp() override
    {
        ResultsAppTest<>::SetUp();
        if (HasFatalFailure())
            return;
        Main()->SetMDIMaximized(false);
        Main()->resize(1200, 900);
        ASSERT_TRUE(dialogtest::Activate(*Main()));

        FieldView* field = OpenExample("coax");
        ASSERT_NE(field, nullptr);
        first = Frame(field);
        Main()->Action(ID_WINDOW_NEW)->trigger();  // as Window > New Window
        dialogtest::Pump();
        ShowDoc* results = field->GetDocument();
        ASSERT_EQ(results->GetViews().size(), 2u);
        second = Frame(dynamic_cast<QWidget*>(results->GetViews()[1]));

        auto* data = dynamic_cast<CDataDoc*>(app->OpenDocumentFile(dir.filePath("coax.des").toStdString()));
        ASSERT_NE(data, nullptr);
        dialogtest::Pump();
        ASSERT_FALSE(data->GetViews().empty());
        third = Frame(dynamic_cast<QWidget*>(data->GetViews()[0]));
        ASSERT_TRUE(first && second && third);
        third->showMinimized();
        // The solve's windows have come and gone: the main window is the active one again.
        ASSERT_TRUE(dialogtest::Activate(*Main()));
        first->ActivateFrame();
        dialogtest::Pump();
        ASSERT_EQ(Main()->GetActiveChild(), first);
        ASSERT_TRUE(first->isAncestorOf(QApplication::focusWidget()));
    }
    void TearDown() override
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            doc->SetModifiedFlag(0);
        ResultsAppTest<>::TearDown();
    }

    CMainFrame* Main() { return app->MainFrame(); }
    QMdiArea* Area() { return Main()->MdiArea(); }
    static fw::QtChildFrame* Frame(QWidget* view)
    {
        for (QWidget* w = view; w; w = w->parentWidget())
            if (auto* frame = qobject_cast<fw::QtChildFrame*>(w))
                return frame;
        return nullptr;
    }
    static std::string Title(QWidget* w) { return w ? w->windowTitle().toStdString() : "(none)"; }
    std::string ActiveTitle() { return Title(dynamic_cast<QWidget*>(Main()->GetActiveChild())); }

    // A key pressed on the keyboard, where the focus is.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        dialogtest::Pump();
    }

    // The Window popup of the menu bar now shown.
    QMenu* WindowMenu()
    {
        for (QMenu* m : Main()->MenuBarPopups())
            if (m->title() == QLatin1String("&Window"))
                return m;
        return nullptr;
    }
    // Chooses the item of the Window menu whose text is `text`, as it opens.
    void ChooseInWindowMenu(const std::string& text)
    {
        QMenu* menu = WindowMenu();
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        QAction* target = nullptr;
        for (QAction* a : menu->actions())
            if (a->text().toStdString() == text)
                target = a;
        ASSERT_NE(target, nullptr) << text;
        target->trigger();
        dialogtest::Pump();
    }
    // The numbered entries of the Window menu as it opens, and the checked one.
    std::vector<std::string> WindowList(std::string* checked = nullptr)
    {
        std::vector<std::string> out;
        QMenu* menu = WindowMenu();
        if (!menu)
            return out;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->text().size() > 1 && a->text().at(0) == QLatin1Char('&') &&
                a->text().at(1).isDigit()) {
                out.push_back(a->text().toStdString());
                if (checked && a->isChecked())
                    *checked = a->text().toStdString();
            }
        return out;
    }
    // Runs the Window menu's command `id` as its item does.
    void RunWindowCommand(int id)
    {
        QAction* action = Main()->Action(id);
        ASSERT_NE(WindowMenu(), nullptr);
        ASSERT_TRUE(WindowMenu()->actions().contains(action));
        emit WindowMenu()->aboutToShow();
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        dialogtest::Pump();
    }

    QRect Workspace() { return Area()->viewport()->rect(); }

    fw::QtChildFrame* first = nullptr;
    fw::QtChildFrame* second = nullptr;
    fw::QtChildFrame* third = nullptr;  // minimised
};

}  // namespace

TEST_F(WindowCommandsTest, TwoWindowsOfOneDocumentAreNumberedAndTheNumberGoesWithTheOther)
{
    EXPECT_EQ(Title(first), "Postprocessing coax.pbm:1");
    EXPECT_EQ(Title(second), "Postprocessing coax.pbm:2");
    EXPECT_EQ(Title(third), "coax.des");
    second->CloseFrame();
    dialogtest::Pump();
    EXPECT_EQ(Title(first), "Postprocessing coax.pbm");
}

TEST_F(WindowCommandsTest, NextAndPreviousWindowKeysCycleThroughEveryChildWindow)
{
    struct Case {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> order;  // the window active after each press, by its place in the Window menu
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Case cases[] = {
        {"Ctrl+F6", Qt::Key_F6, ctrl, {2, 0, 1, 2}},
        {"Ctrl+Tab", Qt::Key_Tab, ctrl, {2, 0, 1, 2}},
        {"Ctrl+Shift+F6", Qt::Key_F6, ctrlShift, {0, 2, 1, 0}},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, ctrlShift, {0, 2, 1, 0}},
        {"Ctrl+Shift+Tab (as Tab)", Qt::Key_Tab, ctrlShift, {0, 2, 1, 0}},
    };
    fw::QtChildFrame* const windows[] = {third, first, second};  // the Window menu's order
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        first->ActivateFrame();
        dialogtest::Pump();
        ASSERT_EQ(Main()->GetActiveChild(), first);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            SCOPED_TRACE(i);
            Press(c.key, c.modifiers);
            EXPECT_EQ(ActiveTitle(), Title(windows[c.order[i]]));
        }
        // Going through the minimised window leaves it minimised.
        EXPECT_TRUE(third->isMinimized());
    }

    // From the problem window the keys go to the child windows too.
    for (QWidget* w : Main()->findChildren<fw::QtDockingFrame*>())
        if (!w->isHidden())
            dynamic_cast<fw::Frame*>(w)->ActivateFrame();
    dialogtest::Pump();
    ASSERT_NE(Main()->GetActiveDockingFrame(), nullptr);
    Press(Qt::Key_F6, ctrl);
    EXPECT_EQ(Main()->GetActiveDockingFrame(), nullptr);
    EXPECT_NE(Main()->GetActiveChild(), nullptr);
}

TEST_F(WindowCommandsTest, CtrlF4ClosesTheActiveChildWindowAfterItsSaveQuestion)
{
    // Another window shows the results: no question.
    second->ActivateFrame();
    dialogtest::Pump();
    QPointer<fw::QtChildFrame> closing(second);
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(closing.isNull() || closing->isHidden());
    second = nullptr;
    EXPECT_TRUE(ui->Messages().empty());
    ASSERT_FALSE(first->isHidden());

    // The changed data asks: Cancel keeps the window, No closes it.
    third->showNormal();
    third->ActivateFrame();
    dialogtest::Pump();
    ASSERT_EQ(Main()->GetActiveChild(), third);
    third->GetActiveDocument()->SetModifiedFlag();
    ui->PushAnswer(fw::AnswerCancel);
    Press(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_NE(ui->Messages()[0].text.find("coax.des"), std::string::npos) << ui->Messages()[0].text;
    EXPECT_FALSE(third->isHidden());
    EXPECT_EQ(Main()->GetActiveChild(), third);
    ui->PushAnswer(fw::AnswerNo);
    QPointer<fw::QtChildFrame> data(third);
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(ui->Messages().size(), 2u);
    EXPECT_TRUE(data.isNull() || data->isHidden());
    third = nullptr;
}

TEST_F(WindowCommandsTest, CascadeAndTileArrangeTheOpenWindowsAboveTheIcons)
{
    const QRect icon = third->geometry();
    const QRect workspace = Workspace();
    ASSERT_GT(icon.height(), 0);
    ASSERT_EQ(icon.bottom(), workspace.bottom()) << "the icon lies at the bottom";
    const int free = workspace.height() - icon.height();  // above the icons' row

    // Cascade: the active window in front, one caption down and right of
    // the other, both as large as the rest of the workspace allows.
    first->ActivateFrame();
    RunWindowCommand(ID_WINDOW_CASCADE);
    const QRect back = second->geometry(), front = first->geometry();
    const int step = front.top() - back.top();
    EXPECT_EQ(back.topLeft(), QPoint(0, 0));
    EXPECT_GE(step, QFontMetrics(QApplication::font()).height()) << "a caption's height";
    EXPECT_LE(step, 60);
    EXPECT_EQ(front.topLeft(), QPoint(step, step));
    for (const QRect& r : {back, front}) {
        EXPECT_EQ(r.width(), workspace.width() - step);
        EXPECT_EQ(r.height(), free - step);
    }
    EXPECT_EQ(third->geometry(), icon) << "the icon stays";
    EXPECT_EQ(Main()->GetActiveChild(), first);
    EXPECT_TRUE(third->isMinimized());

    // Tile: one above the other across the free part.
    RunWindowCommand(ID_WINDOW_TILE_HORZ);
    const QRect top = first->geometry(), below = second->geometry();
    EXPECT_EQ(top.topLeft(), QPoint(0, 0));
    EXPECT_EQ(top.width(), workspace.width());
    EXPECT_EQ(below.width(), workspace.width());
    EXPECT_EQ(below.top(), top.bottom() + 1);
    EXPECT_EQ(below.bottom(), free - 1);
    EXPECT_LE(std::abs(top.height() - below.height()), 1);
    EXPECT_EQ(third->geometry(), icon);
    EXPECT_EQ(Main()->GetActiveChild(), first);

    // A maximised window is restored and arranged with the others.
    second->ActivateFrame();
    second->showMaximized();
    dialogtest::Pump();
    RunWindowCommand(ID_WINDOW_CASCADE);
    EXPECT_FALSE(second->isMaximized());
    EXPECT_EQ(second->geometry(), QRect(QPoint(step, step), front.size())) << "the active one in front";
    EXPECT_EQ(first->geometry(), QRect(QPoint(0, 0), front.size()));
    EXPECT_EQ(Main()->GetActiveChild(), second);
}

TEST_F(WindowCommandsTest, ArrangeIconsLinesUpTheIconsAndMovesNothingElse)
{
    const QRect workspace = Workspace();
    // The user has put the windows and the icon somewhere, and minimises
    // the second window too.
    first->setGeometry(40, 30, 500, 400);
    second->setGeometry(300, 200, 600, 300);
    third->move(350, 120);
    second->showMinimized();
    first->ActivateFrame();
    dialogtest::Pump();
    const QRect window = first->geometry();
    const QSize icon = third->size();

    RunWindowCommand(ID_WINDOW_ARRANGE);
    EXPECT_EQ(first->geometry(), window);
    // In the Window menu's order (the data window first), left to right along the bottom.
    EXPECT_EQ(third->geometry(), QRect(QPoint(0, workspace.bottom() + 1 - icon.height()), icon));
    EXPECT_EQ(second->geometry(), QRect(QPoint(icon.width(), workspace.bottom() + 1 - icon.height()), icon));
    EXPECT_TRUE(second->isMinimized());
    EXPECT_TRUE(third->isMinimized());
    EXPECT_EQ(Main()->GetActiveChild(), first);
}

TEST_F(WindowCommandsTest, TheWindowMenuListsTheChildWindowsAndRestoresAMinimisedOne)
{
    const std::vector<std::string> children = {"&1 coax.des", "&2 Postprocessing coax.pbm:1", "&3 Postprocessing coax.pbm:2"};
    std::string checked;
    EXPECT_EQ(WindowList(&checked), children);
    EXPECT_EQ(checked, children[1]);

    // The minimised data window, chosen by name, comes back and is active.
    ChooseInWindowMenu(children[0]);
    EXPECT_EQ(Main()->GetActiveChild(), third);
    EXPECT_FALSE(third->isMinimized());
    EXPECT_TRUE(third->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(WindowList(&checked), children);
    EXPECT_EQ(checked, children[0]);

    // From the problem window (its own menu) the list is the same, and a
    // choice makes that child window the active one.
    fw::Frame* problem = nullptr;
    for (fw::QtDockingFrame* dock : Main()->findChildren<fw::QtDockingFrame*>())
        if (!dock->isHidden())
            problem = dock;
    ASSERT_NE(problem, nullptr);
    problem->ActivateFrame();
    dialogtest::Pump();
    ASSERT_EQ(Main()->GetActiveDockingFrame(), problem);
    EXPECT_EQ(WindowList(), children);
    ChooseInWindowMenu(children[2]);
    EXPECT_EQ(Main()->GetActiveDockingFrame(), nullptr);
    EXPECT_EQ(Main()->GetActiveChild(), second);
    EXPECT_TRUE(second->isAncestorOf(QApplication::focusWidget()));
}
