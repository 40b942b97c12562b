// A data file opened on its own in the desktop program: its window shows the
// label tree with the data window's menu, the menu's commands reach the
// tree, and a document that problems hold keeps its tree in a hidden window.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include <gtest/gtest.h>

#include "data/DataDoc.h"
#include "data/LabelKind.h"
#include "data/ui/DataTreeView.h"
#include "platform/core/DocTemplate.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/PropertySheet.h"
#include "platform/qt/QtChildFrame.h"
#include "resources/CommandIds.h"
#include "resources/ids/DialogsLabelSheets.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"
#include "ui/dialogs/DialogTestSupport.h"
#include "ui/platform/QtWarnings.h"

namespace {

void Pump()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

class DataWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui = &fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
    }
    void TearDown() override
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            doc->SetModifiedFlag(0);
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new electrostatics data file with one block label, opened in the program.
    CDataDoc* OpenData(const char* name)
    {
        const std::string path = dir.filePath(name).toStdString();
        ui->PushAnswer(fw::AnswerOk);  // "does not exist. Do you want to create it now?"
        auto* doc = dynamic_cast<CDataDoc*>(app->OpenDocumentFile(path));
        if (doc) {
            doc->GetLabelList(LabelBlock).AddLabel("iron");
            doc->UpdateAllViewsAndProblems(nullptr, 0, nullptr);
        }
        return doc;
    }

    // The label tree of the active data window.
    CDataTreeView* ActiveTree() const
    {
        auto* frame = dynamic_cast<fw::QtChildFrame*>(app->MainFrame()->GetActiveChild());
        return frame ? dynamic_cast<CDataTreeView*>(frame->GetActiveView()) : nullptr;
    }

    QTemporaryDir dir;
    fw::ScriptedUi* ui = nullptr;
    std::unique_ptr<CDesktopApp> app;
};

}  // namespace

TEST_F(DataWindowTest, ADataFileOpensInAWindowWithItsLabelTreeAndMenu)
{
    CDataDoc* doc = OpenData("x.des");
    ASSERT_NE(doc, nullptr);
    Pump();
    auto* frame = dynamic_cast<fw::QtChildFrame*>(app->MainFrame()->GetActiveChild());
    ASSERT_NE(frame, nullptr);
    auto* tree = dynamic_cast<CDataTreeView*>(frame->GetActiveView());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->RootItem()->text(0).toStdString(), "x.des - electrostatics data");
    EXPECT_NE(tree->FindLabelItem("iron", LabelBlock, 0), nullptr);

    EXPECT_EQ(app->MainFrame()->CurrentMenuResource(), 131);
    QStringList titles;
    for (QMenu* popup : app->MainFrame()->MenuBarPopups())
        titles << popup->title();
    EXPECT_TRUE(titles.contains(QStringLiteral("&Insert")));
    if (const char* grab = std::getenv("VELLUMET_GRAB_DIR")) {
        tree->expandAll();
        app->MainFrame()->resize(700, 420);
        Pump();
        app->MainFrame()->grab().save(QString::fromLocal8Bit(grab) + QStringLiteral("/data-window.png"));
    }

    // Insert, as from the menu: a new label whose name is being edited.
    tree->setFocus();
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_INSERT_EDGE_LABEL));
    ASSERT_TRUE(tree->IsEditing());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tree->EditControl(), &esc);
    Pump();
    EXPECT_NE(doc->GetLabelList(LabelEdge).FindLabel("New Label"), nullptr);

    // Edit Delete on the selected label, as from the menu.
    tree->setCurrentItem(tree->FindLabelItem("iron", LabelBlock, 0));
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_EDIT_CLEAR));
    EXPECT_EQ(doc->GetLabelList(LabelBlock).FindLabel("iron"), nullptr);
    EXPECT_EQ(tree->FindLabelItem("iron", LabelBlock, 0), nullptr);
}

TEST_F(DataWindowTest, ALockedDocumentKeepsItsTreeInAHiddenWindow)
{
    CDataDoc* doc = OpenData("held.des");
    ASSERT_NE(doc, nullptr);
    doc->Lock();
    auto* frame = dynamic_cast<fw::QtChildFrame*>(app->MainFrame()->GetActiveChild());
    ASSERT_NE(frame, nullptr);
    frame->DestroyFrame();
    Pump();
    ASSERT_EQ(doc->GetViews().size(), 1u);
    auto* hidden = dynamic_cast<CDataTreeView*>(doc->GetViews()[0]);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_NE(hidden->FindLabelItem("iron", LabelBlock, 0), nullptr);
    doc->Unlock();
}

// A double click on the selected label opens its sheet and nothing else: no
// rename starts, neither while the sheet is open nor after it closes, and
// nothing is printed.  A single click on it still renames it, once the
// double-click interval has passed.
TEST_F(DataWindowTest, ADoubleClickOnTheSelectedLabelOpensItsSheetOnly)
{
    CDataDoc* doc = OpenData("x.des");
    ASSERT_NE(doc, nullptr);
    CDataTreeView* tree = ActiveTree();
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    app->MainFrame()->activateWindow();
    QTreeWidgetItem* item = tree->FindLabelItem("iron", LabelBlock, 0);
    ASSERT_NE(item, nullptr);
    tree->setCurrentItem(item);
    tree->setFocus();
    Pump();
    ASSERT_TRUE(item->isSelected());
    const QRect row = tree->visualItemRect(item);
    const QPoint at(row.left() + tree->iconSize().width() + 10, row.center().y());
    const int interval = QApplication::doubleClickInterval();

    // The user reads the sheet for longer than the double-click interval,
    // gives a permittivity, then OK.
    bool shown = false;
    bool editingUnderSheet = false;
    QTimer user;
    user.setInterval(interval + 200);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto* sheet = dynamic_cast<fw::PropertySheet*>(QApplication::activeModalWidget())) {
            shown = true;
            editingUnderSheet = tree->IsEditing();
            fw::PropertyPage& page = *sheet->GetActivePage();
            page.GotoDlgCtrl(page.GetDlgItem(IDC_MATERIAL_X));
            dialogtest::Pump();
            dialogtest::Paste("3");
            sheet->PressButton(fw::IdOk);
        }
    });
    user.start();
    QtWarnings warnings;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    user.stop();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(editingUnderSheet);
    EXPECT_TRUE(doc->GetLabelList(LabelBlock).FindLabel("iron")->HasProperties()) << "the sheet's OK was taken";
    QTest::qWait(interval + 200);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();

    item = tree->FindLabelItem("iron", LabelBlock, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isSelected());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(tree->IsEditing());
    QTest::qWait(interval + 200);
    ASSERT_TRUE(tree->IsEditing());
    EXPECT_EQ(tree->EditControl()->text(), QStringLiteral("iron"));
    QTest::keyClick(tree->EditControl(), Qt::Key_Escape);
    Pump();
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_TRUE(warnings.Texts().isEmpty()) << warnings.Joined();
}
