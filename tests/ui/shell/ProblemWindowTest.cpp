// The problem windows in the running program: problems opened at start sit
// in the main frame's left bar, one above the other; closing the last hides
// the bar and opening one shows it again; a problem made with the wizard
// (File New) shows there too; the caption buttons work as the user clicks
// them.
//
// With VELLUMET_GRAB_DIR set, the main window with two problems in the bar,
// one collapsed, is saved there (main-two-problems.png).
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/DocTemplate.h"
#include "platform/core/Document.h"
#include "platform/core/ScriptedUi.h"
#include "shell/ProblemDoc.h"
#include "shell/TemplateSlots.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/DockingBar.h"
#include "shell/ui/MainFrame.h"
#include "shell/ui/ProblemSheet.h"
#include "shell/ui/ProblemTreeView.h"

namespace {

const std::string kExamples = VELLUMET_TEST_FILES "/../../examples";

void Pump()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ProblemWindowTest : public testing::Test {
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
        Pump();
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    CMainFrame* Main() { return app->MainFrame(); }
    CDockingBar* Left() { return Main()->LeftBar(); }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};

}  // namespace

TEST_F(ProblemWindowTest, ProblemsSitInTheLeftBarWhichShowsExactlyWhileItHoldsOne)
{
    ASSERT_TRUE(app->InitInstance({"-nologo", Path("coax.pbm"), Path("wire.pbm")}));
    Main()->resize(1200, 800);
    Pump();
    ASSERT_NE(Left(), nullptr);
    ASSERT_EQ(Left()->Frames().size(), 2u);
    EXPECT_FALSE(Left()->isHidden());
    EXPECT_TRUE(Main()->RightBar()->isHidden());
    EXPECT_EQ(Main()->dockWidgetArea(Left()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(Left()->Partner(), Main()->RightBar());
    // The last one opened is on top and active; its view is the problem tree.
    CDockingFrame* top = Left()->Frames().front();
    CDockingFrame* below = Left()->Frames().back();
    EXPECT_EQ(Main()->GetActiveDockingFrame(), top);
    auto* tree = dynamic_cast<CProblemTreeView*>(top->GetActiveView());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->TitleItem()->text(0).toStdString().rfind("wire.pbm - ", 0), 0u);
    EXPECT_EQ(Left()->windowTitle(), "wire.pbm");

    // The user collapses the lower one with its caption button.
    below->ExpandButton()->click();
    EXPECT_FALSE(below->IsExpanded());
    EXPECT_TRUE(top->IsExpanded());
    Pump();
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR"))
        Main()->grab().save(QString::fromLocal8Bit(grab) + QStringLiteral("/main-two-problems.png"));

    // Closing both with their close buttons hides the bar.
    below->CloseButton()->click();
    Pump();
    ASSERT_EQ(Left()->Frames().size(), 1u);
    EXPECT_TRUE(Left()->Frames().front()->IsExpanded());
    Left()->Frames().front()->CloseButton()->click();
    Pump();
    EXPECT_TRUE(Left()->isHidden());
    EXPECT_EQ(Main()->GetActiveDockingFrame(), nullptr);
    EXPECT_EQ(Main()->CurrentMenuResource(), IDR_MAINFRAME);
    // Opening one shows it again.
    ASSERT_NE(app->OpenDocumentFile(Path("coax.pbm")), nullptr);
    EXPECT_FALSE(Left()->isHidden());
    EXPECT_EQ(Left()->Frames().size(), 1u);
}

TEST_F(ProblemWindowTest, AProblemMadeWithTheWizardShowsInTheSideBar)
{
    ASSERT_TRUE(app->InitInstance({"-nologo"}));
    QApplication::setActiveWindow(Main());
    EXPECT_TRUE(Left()->isHidden());
    fw::DocTemplate* problems = ProblemTemplate();
    ASSERT_NE(problems, nullptr);
    const std::string folder = dir.path().toStdString();
    bool drove = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = dynamic_cast<CProblemSheet*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        drove = true;
        sheet->FilePage()->SetDlgItemText(1146, folder);
        sheet->FilePage()->SetDlgItemText(1107, "motor");
        sheet->PressButton(fw::IdWizNext);
        sheet->PressButton(fw::IdWizNext);
        sheet->PressButton(fw::IdWizFinish);
    });
    fw::Document* doc = problems->OpenDocumentFile({});
    Pump();
    EXPECT_TRUE(drove);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), folder + "/motor.pbm");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(std::filesystem::exists(folder + "/motor.pbm"));  // made when saved
    EXPECT_FALSE(Left()->isHidden());
    ASSERT_EQ(Left()->Frames().size(), 1u);
    EXPECT_EQ(Left()->Frames().front()->GetActiveDocument(), doc);
    auto* tree = dynamic_cast<CProblemTreeView*>(Left()->Frames().front()->GetActiveView());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->FileItem(0)->text(0).toStdString(), "Geometry: motor.mod");
    EXPECT_EQ(tree->FileItem(1)->text(0).toStdString(), "Data: motor.des");

    // A wizard cancelled makes no problem and no window.
    QTimer::singleShot(0, [&] {
        if (auto* sheet = dynamic_cast<CProblemSheet*>(QApplication::activeModalWidget()))
            sheet->PressButton(fw::IdCancel);
    });
    EXPECT_EQ(problems->OpenDocumentFile({}), nullptr);
    Pump();
    EXPECT_EQ(Left()->Frames().size(), 1u);
    EXPECT_EQ(problems->GetDocuments().size(), 1u);
}
