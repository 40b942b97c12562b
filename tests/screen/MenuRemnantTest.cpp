// What the X server shows after a menu closes over the main window while a
// model window draws (as after Window/Tile, when the windows draw again at
// their new sizes and look for Esc on the way): the part the menu covered
// shows the main window again, in a grab of the root window, not the
// widget's own picture of itself.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "model/ui/ModelFrame.h"
#include "model/ui/ModelView.h"
#include "platform/core/Document.h"
#include "platform/core/ScriptedUi.h"
#include "platform/qt/QtUi.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(VELLUMET_TEST_FILES) / ".." / ".." / "examples";

// Lets the program and the X server finish what they are doing: Qt's
// events, a round trip to the server, and the events that came back.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QGuiApplication::sync();
    }
}

// A round trip to the X server on the program's own connection, without
// handling any event: what the server said before it answered (an expose)
// waits in the queue afterwards.
void RoundTrip()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Handles events until `done` holds, for five seconds at most (a loaded
// machine may take its time to draw); whether it came to hold.
bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Settle();
    }
    return true;
}

// The screen as the X server holds it, in `rect` (global coordinates).
QImage Screen(const QRect& rect)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

class MenuRemnantTest : public testing::Test {
protected:
    void SetUp() override
    {
        fw::InstallScriptedUi();
        ASSERT_TRUE(dir.isValid());
        fs::copy_file(kExamples / "coax.mod", fs::path(dir.path().toStdString()) / "coax.mod");
        AddWindowKindRegistrar(&RegisterModelWindowKinds);
        app = std::make_unique<CDesktopApp>();
        app->SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app->InitInstance({"-nologo"}));
        app->MainFrame()->SetMDIMaximized(false);
    }
    void TearDown() override
    {
        for (fw::Document* doc : app->GetOpenDocuments())
            doc->SetModifiedFlag(0);
        app.reset();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    std::unique_ptr<CDesktopApp> app;
};

TEST_F(MenuRemnantTest, AMenuClosedWhileTheModelDrawsLeavesNothingOnTheScreen)
{
    ASSERT_NE(app->OpenDocumentFile(dir.filePath("coax.mod").toStdString()), nullptr);
    CMainFrame* main = app->MainFrame();
    auto* frame = qobject_cast<CModelFrame*>(main->MdiArea()->activeSubWindow());
    ASSERT_NE(frame, nullptr);
    CModelView* view = frame->ModelView();
    for (int i = 0; i < 100 && !main->windowHandle()->isExposed(); ++i)
        Settle();
    Settle();
    ASSERT_LT(frame->geometry().right() + 260, main->MdiArea()->width()) << "the model window leaves room";

    // The Window menu, over the toolbar and the empty part of the
    // workspace beside the model window: nothing else draws there.
    QMenu* windowMenu = nullptr;
    for (QMenu* popup : main->MenuBarPopups())
        if (popup->title() == QLatin1String("&Window"))
            windowMenu = popup;
    ASSERT_NE(windowMenu, nullptr);
    const QRect mainRect(main->mapToGlobal(QPoint(0, 0)), main->size());
    const QImage before = Screen(mainRect);
    windowMenu->popup(main->mapToGlobal(QPoint(main->width() - 250, main->menuBar()->height() + 4)));
    for (int i = 0; i < 100 && !(windowMenu->windowHandle() && windowMenu->windowHandle()->isExposed()); ++i)
        Settle();
    Settle();
    const QRect covered = windowMenu->geometry() & mainRect;
    ASSERT_FALSE(covered.isEmpty());
    const QRect inMain = covered.translated(-mainRect.topLeft());
    ASSERT_TRUE(WaitFor([&] { return Screen(covered) != before.copy(inMain); })) << "the menu is on the screen";

    // The menu closes and the model view draws at once, before the program
    // has handled the server's expose of the uncovered part: that expose
    // comes while the drawing looks for Esc.
    std::unique_ptr<fw::Ui> scripted = fw::SetUi(std::make_unique<fw::QtUi>());
    windowMenu->hide();
    RoundTrip();
    view->InvalidateAll();
    view->viewport()->repaint();
    Settle();
    fw::SetUi(std::move(scripted));

    // The uncovered part may take a moment to be drawn again; a part left
    // as the menu was is never drawn again.
    const QImage expected = before.copy(inMain);
    WaitFor([&] { return Screen(covered) == expected; });
    const QImage after = Screen(covered);
    int wrong = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            wrong += after.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(wrong, 0) << "pixels of the closed menu left on the screen, of " << after.width() * after.height();
    if (const char* grabDir = std::getenv("VELLUMET_GRAB_DIR"))
        Screen(mainRect).save(QDir(QString::fromLocal8Bit(grabDir)).filePath(QStringLiteral("menu-remnant.png")));
}

}  // namespace
