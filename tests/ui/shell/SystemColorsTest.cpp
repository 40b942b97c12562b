// The desktop's colours reach the screen pen-and-brush sets: at start-up
// from the application palette, and again when the palette changes while
// the main frame is open.
#include <QApplication>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/DrawStyles.h"
#include "platform/core/ScriptedUi.h"
#include "shell/ui/DesktopApp.h"
#include "shell/ui/MainFrame.h"

namespace {

fw::Color FromQ(const QColor& c)
{
    return fw::Rgb(c.red(), c.green(), c.blue());
}

TEST(SystemColorsTest, ScreenSetsFollowTheApplicationPalette)
{
    fw::InstallScriptedUi();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QPalette original = QApplication::palette();
    {
        // A first palette whose base colour no default has.
        QPalette first = original;
        first.setColor(QPalette::Base, QColor(21, 43, 65));
        QApplication::setPalette(first);

        CDesktopApp app;
        app.SetProfileFile(dir.filePath("profile.ini").toStdString());
        ASSERT_TRUE(app.InitInstance({"-nologo"}));
        ASSERT_NE(app.MainFrame(), nullptr);
        EXPECT_EQ(ColorScreenDrawStyles().Background(), fw::Rgb(21, 43, 65));
        EXPECT_EQ(GetSystemColor(SystemColorRole::WindowText), FromQ(first.color(QPalette::Text)));

        // The system colours change.
        QPalette second = first;
        second.setColor(QPalette::Base, QColor(200, 100, 50));
        QApplication::setPalette(second);
        QApplication::processEvents();
        const fw::Color bg = fw::Rgb(200, 100, 50);
        EXPECT_EQ(ColorScreenDrawStyles().Background(), bg);
        EXPECT_EQ(ColorScreenDrawStyles().GetPen(0).color, bg);
        EXPECT_EQ(ColorScreenDrawStyles().GetPen(8).color, fw::Rgb(200 ^ 255, 100, 50));
        EXPECT_EQ(ColorScreenDrawStyles().GetBrush(1).color, fw::Rgb(200 ^ 128, 100, 50));
        EXPECT_EQ(MonoScreenDrawStyles().GetBrush(0).color, bg);
        QApplication::setPalette(original);
    }
    // With the application gone the fixed defaults serve again.
    EXPECT_EQ(ColorScreenDrawStyles().Background(), fw::kWhite);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
