// The main frame: the "Settings" written on close, by the close button or
// File > Exit (also when the close is cancelled), the maximized preference
// of new child windows, and child frames refusing commands while a docking
// frame is active.
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMenu>
#include <QAction>
#include <QRect>
#include <QTemporaryDir>

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/core/DocTemplate.h"
#include "platform/core/Document.h"
#include "platform/core/Profile.h"
#include "platform/core/ScriptedUi.h"
#include "platform/core/View.h"
#include "platform/qt/QtChildFrame.h"
#include "resources/CommandIds.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"

namespace {

constexpr int kTestTemplate = 9901;

// A document that counts the Copy commands it receives.
class CountingDoc : public fw::Document {
public:
    CountingDoc() { OnCommand(ID_EDIT_COPY, [this] { ++copies; }); }
    int copies = 0;
};

// "AppPosition" as the profile holds a window's rectangle.
std::string PositionText(const QRect& r)
{
    return QString("(%1,%2,%3,%4)")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height())
        .toStdString();
}

class MainFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        tmpl = app->AddDocTemplate(std::make_unique<fw::DocTemplate>(
            kTestTemplate, "CountingDoc", "CChildFrame", "TestView",
            [] { return std::make_unique<CountingDoc>(); },
            "\nTest\nTest\nTest Files (*.tst)\n.tst\nVellumet.Test\nTest"));
    }
    void TearDown() override
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            doc->SetModifiedFlag(0);
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CountingDoc* NewDoc() { return dynamic_cast<CountingDoc*>(tmpl->OpenDocumentFile({})); }
    CMainFrame* Main() { return app->MainFrame(); }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
    fw::DocTemplate* tmpl = nullptr;
};

TEST_F(MainFrameTest, CloseWritesTheSettingsAlsoWhenCancelled)
{
    CountingDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(1);
    Main()->setGeometry(40, 50, 700, 500);
    Main()->SetMDIMaximized(false);
    ui->PushAnswer(fw::AnswerCancel);

    EXPECT_FALSE(Main()->close());  // the save question was cancelled
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_TRUE(Main()->isVisible());

    fw::Profile& profile = app->GetProfile();
    const QRect r = Main()->normalGeometry();
    EXPECT_EQ(profile.GetString("Settings", "AppPosition"), PositionText(r));
    EXPECT_EQ(profile.GetInt("Settings", "AppMaximized", -1), 0);
    EXPECT_EQ(profile.GetInt("Settings", "MDIMaximized", -1), 0);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(profile.GetString("Settings", "Folder"), cwd);

    // The stored position is read back as four numbers.
    int rect[4] = {};
    EXPECT_TRUE(CMainApp::ParseAppPosition(profile.GetString("Settings", "AppPosition"), rect));
    EXPECT_EQ(rect[2] - rect[0], r.width());
}

TEST_F(MainFrameTest, FileExitKeepsThePlacementAsTheCloseButtonDoes)
{
    Main()->show();
    Main()->setGeometry(60, 70, 640, 480);
    QApplication::processEvents();
    const QRect r = Main()->normalGeometry();
    fw::Profile& profile = app->GetProfile();
    ASSERT_EQ(profile.GetString("Settings", "AppPosition"), "");

    QAction* exit = Main()->Action(ID_APP_EXIT);
    ASSERT_NE(exit, nullptr);
    Main()->UpdateActions({exit});
    ASSERT_TRUE(exit->isEnabled());
    exit->trigger();
    QApplication::processEvents();

    EXPECT_EQ(profile.GetString("Settings", "AppPosition"), PositionText(r));
    EXPECT_EQ(profile.GetInt("Settings", "AppMaximized", -1), 0);
    EXPECT_EQ(profile.GetInt("Settings", "MDIMaximized", -1), 1);
}

TEST_F(MainFrameTest, NewChildWindowsFollowTheMaximizedPreference)
{
    Main()->SetMDIMaximized(true);
    NewDoc();
    std::vector<fw::QtChildFrame*> frames = Main()->ChildFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0]->isMaximized());

    // Closing the maximized window remembers "maximized".
    Main()->SetMDIMaximized(false);
    frames[0]->DestroyFrame();
    QApplication::processEvents();
    EXPECT_TRUE(Main()->IsMDIMaximized());

    // Quiet work (hidden opens, batch solving) forces nothing.
    {
        fw::QuietScope quiet;
        NewDoc();
    }
    frames = Main()->ChildFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0]->isMaximized());

    // With a window already shown, a new one is not forced either.
    NewDoc();
    frames = Main()->ChildFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[1]->isMaximized());
}

TEST_F(MainFrameTest, ChildFramesRefuseCommandsWhileADockingFrameIsActive)
{
    CountingDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(app->QueryCommand(ID_EDIT_COPY).enabled);
    EXPECT_TRUE(Main()->RunCommand(ID_EDIT_COPY));
    EXPECT_EQ(doc->copies, 1);

    auto* dock = new fw::QtDockingFrame(Main(), 129);
    dock->OnFrameActivated();
    EXPECT_EQ(Main()->GetActiveDockingFrame(), dock);
    EXPECT_EQ(Main()->CurrentMenuResource(), 129);
    EXPECT_FALSE(app->QueryCommand(ID_EDIT_COPY).enabled);
    EXPECT_FALSE(Main()->RunCommand(ID_EDIT_COPY));
    EXPECT_EQ(doc->copies, 1);

    // Activating the child again gives it the commands back.
    Main()->ChildFrames()[0]->OnFrameActivated();
    EXPECT_EQ(Main()->GetActiveDockingFrame(), nullptr);
    EXPECT_TRUE(Main()->RunCommand(ID_EDIT_COPY));
    EXPECT_EQ(doc->copies, 2);
    dock->DestroyFrame();
}

TEST_F(MainFrameTest, TheWindowMenuFollowsTheActiveFrame)
{
    EXPECT_EQ(Main()->CurrentMenuResource(), IDR_MAINFRAME);
    QStringList titles;
    for (QMenu* m : Main()->MenuBarPopups())
        titles << m->title();
    EXPECT_EQ(titles, QStringList({"&File", "&View", "&Help"}));
    // The About command is routed to the application: enabled.
    Main()->UpdateActions({Main()->Action(ID_APP_ABOUT)});
    EXPECT_TRUE(Main()->Action(ID_APP_ABOUT)->isEnabled());
    // Nothing handles Cut here: disabled.
    Main()->UpdateActions({Main()->Action(ID_EDIT_CUT)});
    EXPECT_FALSE(Main()->Action(ID_EDIT_CUT)->isEnabled());
}

}  // namespace
