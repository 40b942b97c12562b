// File/Exit with a problem, its model and its data changed (the data also
// open in a window of its own): one question for each document, No holds,
// and Cancel keeps everything open and changed.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "model/ui/ModelFrame.h"
#include "resources/ids/CommandsPlatform.h"
#include "shell/ui/MainFrame.h"
#include "ui/postproc/ResultsAppFixture.h"

// Qt after the engine headers (see ResultsAppFixture.h).
#include <QAction>
#include <QPointer>

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        dialogtest::Pump();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class ExitQuestionsTest : public ResultsAppTest<> {
protected:
    void SetUp() override
    {
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        ResultsAppTest::SetUp();
    }
};

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ExitQuestionsTest, EachChangedDocumentIsAskedAboutOnceAndNoHolds)
{
    const std::string folder = dir.path().toStdString();
    vmexamples::Make("coax", folder, 1.0);
    const std::string pbm = folder + "/coax.pbm", mod = folder + "/coax.mod", des = folder + "/coax.des";
    ASSERT_TRUE(dialogtest::Activate(*app->MainFrame()));
    ASSERT_NE(app->OpenDocumentFile(pbm), nullptr);
    fw::Document* model = app->OpenDocumentFile(mod);
    ASSERT_NE(model, nullptr);
    model->SetModifiedFlag();
    auto* data = dynamic_cast<CDataDoc*>(app->OpenDocumentFile(des));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->NewLabel(LabelBlock), nullptr);
    data->SetModifiedFlag();
    Settle();
    const std::string modBytes = FileBytes(mod), desBytes = FileBytes(des);
    const std::vector<std::string> questions = {"Save changes to " + des + "?", "Save changes to " + mod + "?"};
    QPointer<CMainFrame> main = app->MainFrame();
    QAction* exit = main->Action(ID_APP_EXIT);
    main->UpdateActions({exit});
    ASSERT_TRUE(exit->isEnabled());

    // Cancel at the model: everything stays open and changed.
    ui->PushAnswers({fw::AnswerNo, fw::AnswerCancel});
    exit->trigger();
    Settle();
    EXPECT_EQ(ui->Texts(), questions);
    ASSERT_FALSE(main.isNull());
    EXPECT_EQ(app->GetOpenDocuments().size(), 3u);  // problem, model, data
    EXPECT_TRUE(model->IsModified());
    EXPECT_TRUE(data->IsModified());

    // No to both: asked once each, and nothing is written.
    ui->Clear();
    ui->PushAnswers({fw::AnswerNo, fw::AnswerNo});
    exit->trigger();
    Settle();
    EXPECT_EQ(ui->Texts(), questions);
    EXPECT_EQ(ui->Unscripted(), 0);
    EXPECT_TRUE(main.isNull());
    EXPECT_TRUE(app->GetOpenDocuments().empty());
    EXPECT_EQ(FileBytes(mod), modBytes);
    EXPECT_EQ(FileBytes(des), desBytes);
}

}  // namespace
