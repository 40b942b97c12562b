// The desktop program as a user meets it: every file named at start opens
// (a missing one is reported and the window comes up anyway), File/Exit and
// the close button end the event loop after the save questions, and the menus
// follow the open documents when windows close.
//
// With VELLUMET_GRAB_DIR set, the menu bar and the Window menu are also saved
// as pictures there (look at them under xvfb-run).
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/DocTemplate.h"
#include "platform/core/Document.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/QtChildFrame.h"
#include "resources/CommandIds.h"
#include "shell/ProblemDoc.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/DockingBar.h"
#include "shell/ui/MainFrame.h"
#include "support/TempDir.h"

namespace {

const std::string kExamples = VELLUMET_TEST_FILES "/../../examples";

// Ends a loop that would otherwise wait for ever (a failing exit path):
// the loop answers 99 instead of hanging the test.
class LoopGuard {
public:
    LoopGuard()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        m_timer.start(60000);
    }

private:
    QTimer m_timer;
};

class StartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"coax.pbm", "coax.mod", "coax.des", "wire.pbm", "wire.mod", "wire.dms"})
            std::filesystem::copy_file(kExamples + "/" + name, Path(name));
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(Path("profile.ini"));
    }
    void TearDown() override
    {
        if (app)
            for (fw::Document* doc : app->GetOpenDocuments())
                doc->SetModifiedFlag(0);
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    CMainFrame* Main() { return app->MainFrame(); }

    QStringList MenuTitles()
    {
        QStringList titles;
        for (QMenu* m : Main()->MenuBarPopups())
            titles << m->title();
        return titles;
    }
    QMenu* Popup(const QString& title)
    {
        for (QMenu* m : Main()->MenuBarPopups())
            if (m->title() == title)
                return m;
        return nullptr;
    }
    // The enabled state of command `id` as its menu item shows it.
    bool ItemEnabled(int id)
    {
        Main()->UpdateActions({Main()->Action(id)});
        return Main()->Action(id)->isEnabled();
    }
    std::vector<fw::QtChildFrame*> VisibleChildren()
    {
        std::vector<fw::QtChildFrame*> out;
        for (fw::QtChildFrame* child : Main()->ChildFrames())
            if (!child->isHidden())
                out.push_back(child);
        return out;
    }
    fw::Document* OpenDocument(const std::string& path)
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            if (doc->GetPathName() == path)
                return doc;
        return nullptr;
    }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};

TEST_F(StartupTest, EveryNamedFileOpensAndAMissingOneDoesNotStopTheStart)
{
    const std::string missing = Path("gone.pbm");
    // A missing problem is offered to be created: not now.
    ui->PushAnswer(fw::AnswerNo);
    ASSERT_TRUE(app->InitInstance({"-nologo", missing, Path("coax.pbm"), Path("wire.pbm"), Path("coax.mod")}));
    // The missing file was named once; the start went on.
    ASSERT_EQ(ui->Texts().size(), 1u);
    EXPECT_NE(ui->Texts()[0].find("gone.pbm"), std::string::npos);
    EXPECT_TRUE(Main()->isVisible());
    for (const char* name : {"coax.pbm", "wire.pbm", "coax.mod"})
        EXPECT_NE(OpenDocument(Path(name)), nullptr) << name;
    EXPECT_EQ(OpenDocument(missing), nullptr);
}

TEST_F(StartupTest, AProblemNamedRelativelyIsKnownByItsFullPathAndSavedUnderItsNewName)
{
    // "vellumet coax.pbm" in the problem's folder.
    fwtest::InFolder startedHere(dir.path().toStdString());
    ASSERT_TRUE(app->InitInstance({"-nologo", "coax.pbm"}));
    QApplication::processEvents();
    fw::Document* problem = OpenDocument(Path("coax.pbm"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(app->RecentFiles().Paths(), std::vector<std::string>{Path("coax.pbm")});
    // Its data file is read from its own folder, and known by its full path too.
    EXPECT_NE(OpenDocument(Path("coax.des")), nullptr);

    // Opened again under other spellings: the same document, one recent entry.
    const std::string folderName = QDir(dir.path()).dirName().toStdString();
    for (const std::string& spelling : {Path("coax.pbm"), std::string("./coax.pbm"), "../" + folderName + "/coax.pbm"})
        EXPECT_EQ(app->OpenDocumentFile(spelling), problem) << spelling;
    int problems = 0;
    for (fw::Document* doc : app->GetOpenDocuments())
        problems += dynamic_cast<CProblemDoc*>(doc) != nullptr;
    EXPECT_EQ(problems, 1);
    EXPECT_EQ(app->RecentFiles().Paths(), std::vector<std::string>{Path("coax.pbm")});

    // Save As: the side bar's caption names the new file.
    ui->PushFileName(Path("other.pbm"));
    EXPECT_TRUE(problem->ExecuteCommand(ID_FILE_SAVE_AS));
    QApplication::processEvents();
    EXPECT_EQ(problem->GetPathName(), Path("other.pbm"));
    QStringList captions;
    for (CDockingBar* bar : Main()->findChildren<CDockingBar*>())
        if (!bar->isHidden())
            captions << bar->windowTitle();
    EXPECT_EQ(captions.join(QLatin1Char('|')).toStdString(), "other.pbm");
    EXPECT_EQ(app->RecentFiles().Get(0), Path("other.pbm"));
    // The file names its model and data relative to itself, as before.
    EXPECT_EQ(fwtest::ReadBytes(Path("other.pbm")).find(dir.path().toStdString()), std::string::npos);
}

// Saves a picture of `widget` as <VELLUMET_GRAB_DIR>/<name>.png when the
// variable is set.
void Grab(QWidget* widget, const char* name)
{
    if (const char* grabDir = std::getenv("VELLUMET_GRAB_DIR"))
        widget->grab().save(QDir(QString::fromLocal8Bit(grabDir)).filePath(QString::fromLatin1(name) + ".png"));
}

TEST_F(StartupTest, ProblemCommandsStayAvailableWhenTheOtherWindowsClose)
{
    ASSERT_TRUE(app->InitInstance({"-nologo", Path("coax.pbm"), Path("wire.pbm"), Path("coax.mod")}));
    QApplication::processEvents();
    // The model window is the one child window shown (the problems live in
    // the side bar; their data documents have hidden windows).
    std::vector<fw::QtChildFrame*> shown = VisibleChildren();
    ASSERT_EQ(shown.size(), 1u);
    Grab(Main(), "startup-main");

    // The user closes the model window.
    shown[0]->close();
    QApplication::processEvents();
    EXPECT_TRUE(VisibleChildren().empty());
    EXPECT_NE(OpenDocument(Path("coax.pbm")), nullptr);

    // The problem's menu is back: it can be solved, closed and saved.
    EXPECT_TRUE(MenuTitles().contains("&Edit")) << MenuTitles().join(' ').toStdString();
    EXPECT_TRUE(MenuTitles().contains("&Window"));
    for (int id : {ID_SOLVE_PROBLEM, ID_ANALYZE_RESULTS, ID_FILE_CLOSE, ID_FILE_SAVE, ID_EDIT_BATCH_SOLVE})
        EXPECT_TRUE(ItemEnabled(id)) << id;
    Grab(Main()->menuBar(), "startup-menubar");

    // The Window menu lists the child windows, and none is open: the problem
    // windows of the side bar are not among them.
    QMenu* window = Popup("&Window");
    ASSERT_NE(window, nullptr);
    emit window->aboutToShow();
    QStringList listed;
    for (QAction* a : window->actions())
        if (!a->isSeparator() && a->data().toInt() == 0 && !a->text().isEmpty())
            listed << a->text();
    EXPECT_TRUE(listed.isEmpty()) << listed.join(' ').toStdString();
    window->adjustSize();
    Grab(window, "startup-window-menu");

    // A click in the other problem's window makes its commands the ones that run.
    fw::QtDockingFrame* other = nullptr;
    for (fw::QtDockingFrame* dock : Main()->findChildren<fw::QtDockingFrame*>())
        if (!dock->isHidden() && dock != Main()->GetActiveDockingFrame())
            other = dock;
    ASSERT_NE(other, nullptr);
    fw::Document* otherProblem = other->GetActiveDocument();
    ASSERT_NE(otherProblem, nullptr);
    QWidget* target = other->widget();
    ASSERT_NE(target, nullptr);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
        target = area->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() - 4));
    QApplication::processEvents();
    fw::Frame* active = Main()->GetActiveDockingFrame();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetActiveDocument(), otherProblem);
}

TEST_F(StartupTest, FileExitEndsTheEventLoopAfterTheSaveQuestions)
{
    ASSERT_TRUE(app->InitInstance({"-nologo", Path("coax.pbm")}));
    fw::Document* problem = OpenDocument(Path("coax.pbm"));
    ASSERT_NE(problem, nullptr);
    problem->SetModifiedFlag(1);
    QPointer<CMainFrame> main = Main();

    // The first Exit is cancelled at the save question: the window stays and
    // the loop goes on; the second is answered No: the loop ends with 0.
    ui->PushAnswers({fw::AnswerCancel, fw::AnswerNo});
    bool stayedAfterCancel = false;
    QTimer::singleShot(0, [&] {
        main->RunCommand(ID_APP_EXIT);
        stayedAfterCancel = main && main->isVisible();
        QTimer::singleShot(0, [&] { main->RunCommand(ID_APP_EXIT); });
    });
    LoopGuard guard;
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(stayedAfterCancel);
    EXPECT_EQ(ui->Messages().size(), 2u);
    EXPECT_TRUE(app->GetOpenDocuments().empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());  // the main window went with its close
}

TEST_F(StartupTest, ClosingTheMainWindowEndsTheEventLoop)
{
    ASSERT_TRUE(app->InitInstance({"-nologo", Path("coax.pbm"), Path("coax.mod")}));
    QTimer::singleShot(0, [this] { Main()->close(); });
    LoopGuard guard;
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(app->GetOpenDocuments().empty());
    EXPECT_TRUE(ui->Texts().empty());  // nothing was modified: no question
}

TEST_F(StartupTest, AClickInTheProblemWindowGivesItTheCommands)
{
    ASSERT_TRUE(app->InitInstance({"-nologo", Path("coax.pbm"), Path("coax.mod")}));
    Main()->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(VisibleChildren().size(), 1u);
    VisibleChildren()[0]->ActivateFrame();
    ASSERT_EQ(Main()->GetActiveDockingFrame(), nullptr);

    // A press on the problem window's view, wherever it lands.
    auto* dock = Main()->findChild<fw::QtDockingFrame*>();
    ASSERT_NE(dock, nullptr);
    QWidget* view = dock->widget();
    ASSERT_NE(view, nullptr);
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    QApplication::processEvents();
    EXPECT_EQ(Main()->GetActiveDockingFrame(), dock);
    EXPECT_TRUE(MenuTitles().contains("&Edit"));
    EXPECT_TRUE(ItemEnabled(ID_SOLVE_PROBLEM));
}

// Every toolbar button shows what the update handlers of its command say now.
void ExpectToolbarFollowsHandlers(CMainFrame* main, const char* when)
{
    for (QAction* a : main->MainToolBar()->actions()) {
        if (a->isSeparator())
            continue;
        const int id = a->data().toInt();
        EXPECT_EQ(main->MainToolBar()->widgetForAction(a)->isEnabled(), fw::GetApp()->QueryCommand(id).enabled)
            << "command " << id << " " << when;
    }
}

// The mean opacity of an icon's picture in one mode.
double MeanAlpha(const QIcon& icon, QIcon::Mode mode)
{
    const QImage image = icon.pixmap(QSize(20, 20), mode).toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum / std::max(1, image.width() * image.height());
}

TEST_F(StartupTest, ToolbarButtonsShowTheStateOfTheirCommandsAtOnce)
{
    ASSERT_TRUE(app->InitInstance({"-nologo", Path("coax.pbm"), Path("coax.mod")}));
    // No idle time has passed: the frame changes themselves updated the bar.
    ExpectToolbarFollowsHandlers(Main(), "with the model window active");
    dynamic_cast<fw::Frame*>(Main()->findChild<fw::QtDockingFrame*>())->ActivateFrame();
    ExpectToolbarFollowsHandlers(Main(), "with the problem window active");
    EXPECT_TRUE(Main()->MainToolBar()->widgetForAction(Main()->Action(ID_FILE_SAVE))->isEnabled());
    // Nothing to cut or print here: the buttons say so, and look so.
    for (int id : {ID_EDIT_CUT, ID_FILE_PRINT}) {
        EXPECT_FALSE(Main()->MainToolBar()->widgetForAction(Main()->Action(id))->isEnabled()) << id;
        const QIcon icon = Main()->Action(id)->icon();
        EXPECT_LT(MeanAlpha(icon, QIcon::Disabled), 0.6 * MeanAlpha(icon, QIcon::Normal)) << id;
    }
}

TEST_F(StartupTest, ChildWindowsCascadeAndRestoreToAUsableSize)
{
    ASSERT_TRUE(app->InitInstance({"-nologo"}));
    Main()->SetMDIMaximized(false);
    ASSERT_NE(app->OpenDocumentFile(Path("coax.mod")), nullptr);
    ASSERT_NE(app->OpenDocumentFile(Path("wire.mod")), nullptr);
    std::vector<fw::QtChildFrame*> shown = VisibleChildren();
    ASSERT_EQ(shown.size(), 2u);
    const QSize area = Main()->MdiArea()->viewport()->size();
    const QRect first = shown[0]->geometry(), second = shown[1]->geometry();
    EXPECT_GE(first.width(), std::min(480, area.width()));
    EXPECT_GE(first.height(), std::min(360, area.height()));
    // One step down and right: both title bars stay in sight.
    EXPECT_GT(second.left(), first.left());
    EXPECT_GT(second.top(), first.top());
    EXPECT_EQ(second.size(), first.size());

    // A window first shown maximized comes back to a usable size.
    for (fw::QtChildFrame* child : shown)
        child->close();
    QApplication::processEvents();
    Main()->SetMDIMaximized(true);
    ASSERT_NE(app->OpenDocumentFile(Path("coax.mod")), nullptr);
    shown = VisibleChildren();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]->isMaximized());
    shown[0]->showNormal();
    EXPECT_GE(shown[0]->width(), std::min(480, area.width()));
    EXPECT_GE(shown[0]->height(), std::min(360, area.height()));
}

}  // namespace
