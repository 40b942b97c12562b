// The Window menu of the main window: the open windows numbered, the active
// one checked, and past the ninth a "More Windows..." entry whose list
// reaches every window.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/ScriptedUi.h"
#include "platform/qt/QtChildFrame.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"

namespace {

// A menu resource with a Window popup (the data windows' menu).
constexpr int kMenuWithWindowList = 131;

class WindowMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        Main()->SetMDIMaximized(false);
    }
    void TearDown() override
    {
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CMainFrame* Main() { return app->MainFrame(); }

    // `count` child windows titled "Window 1", "Window 2", ...; the last is active.
    std::vector<fw::QtChildFrame*> OpenWindows(int count)
    {
        std::vector<fw::QtChildFrame*> frames;
        for (int i = 1; i <= count; ++i) {
            auto* frame = new fw::QtChildFrame(Main(), kMenuWithWindowList);
            frame->setWindowTitle(QStringLiteral("Window %1").arg(i));
            frame->ActivateFrame();
            frames.push_back(frame);
        }
        QApplication::processEvents();
        return frames;
    }

    // The Window popup as it opens: its numbered entries ("&1 Window 1"),
    // which of them is checked, and the More Windows entry (null when none).
    struct Listing {
        QStringList entries;
        QStringList checked;
        QAction* more = nullptr;
    };
    Listing OpenWindowMenu()
    {
        Listing out;
        QMenu* window = nullptr;
        for (QMenu* m : Main()->MenuBarPopups())
            if (m->title() == QLatin1String("&Window"))
                window = m;
        if (!window)
            return out;
        emit window->aboutToShow();
        for (QAction* a : window->actions()) {
            if (a->isSeparator() || a->data().toInt() != 0)
                continue;
            if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit()) {
                out.entries << a->text();
                if (a->isChecked())
                    out.checked << a->text();
            } else if (a->text() == QLatin1String("&More Windows...")) {
                out.more = a;
            }
        }
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<CDesktopApp> app;
};

TEST_F(WindowMenuTest, NineWindowsAreListedWithTheActiveOneChecked)
{
    std::vector<fw::QtChildFrame*> frames = OpenWindows(3);
    frames[1]->ActivateFrame();
    Listing menu = OpenWindowMenu();
    EXPECT_EQ(menu.entries, QStringList({"&1 Window 1", "&2 Window 2", "&3 Window 3"}));
    EXPECT_EQ(menu.checked, QStringList({"&2 Window 2"}));
    EXPECT_EQ(menu.more, nullptr);  // all of them are listed

    // Opening the menu again lists them once (the last opening's entries go).
    frames[0]->ActivateFrame();
    menu = OpenWindowMenu();
    EXPECT_EQ(menu.entries.size(), 3);
    EXPECT_EQ(menu.checked, QStringList({"&1 Window 1"}));
}

TEST_F(WindowMenuTest, LaterWindowsAreReachedThroughMoreWindows)
{
    std::vector<fw::QtChildFrame*> frames = OpenWindows(12);
    ASSERT_EQ(Main()->GetActiveChild(), frames[11]);

    // The active twelfth window takes the ninth place, checked; the others
    // wait behind More Windows.
    Listing menu = OpenWindowMenu();
    ASSERT_EQ(menu.entries.size(), 9);
    EXPECT_EQ(menu.entries[7], "&8 Window 8");
    EXPECT_EQ(menu.entries[8], "&9 Window 12");
    EXPECT_EQ(menu.checked, QStringList({"&9 Window 12"}));
    ASSERT_NE(menu.more, nullptr);

    // More Windows lists all twelve with the active one selected; the user
    // picks the tenth and presses OK.
    int listed = -1, selected = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* list = dialog->findChild<QListWidget*>();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (!list || !buttons) {
            dialog->reject();
            return;
        }
        listed = list->count();
        selected = list->currentRow();
        list->setCurrentRow(9);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    menu.more->trigger();
    EXPECT_EQ(listed, 12);
    EXPECT_EQ(selected, 11);
    EXPECT_EQ(Main()->GetActiveChild(), frames[9]);

    // A window among the first nine, once active, is checked in its own place.
    frames[2]->ActivateFrame();
    menu = OpenWindowMenu();
    ASSERT_EQ(menu.entries.size(), 9);
    EXPECT_EQ(menu.entries[8], "&9 Window 9");
    EXPECT_EQ(menu.checked, QStringList({"&3 Window 3"}));

    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    menu.more->trigger();
    EXPECT_EQ(Main()->GetActiveChild(), frames[2]);
}

}  // namespace
